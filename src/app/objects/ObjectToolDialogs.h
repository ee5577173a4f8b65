#pragma once
// The object calculations ("TObjectCalculationForm", kept for the run) and the bundle adjustment's
// input ("TAxOriInputForm", made per use), registered with the main window by name.
void RegisterObjectToolDialogs();

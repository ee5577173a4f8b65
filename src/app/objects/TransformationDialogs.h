#pragma once
// The coordinate transformation dialog, registered with the main window by name:
// "TPhoto3DtransForm1", made per use with the current object as its source.
void RegisterTransformationDialogs();

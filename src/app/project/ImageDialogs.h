#pragma once
// The image dialogs of the editors library, registered with the main window by name:
// "TImagePropertiesForm" (kept for the run; the caller chooses the page before showing) and
// "TImageListForm". Their results are applied here: the project marked modified and the views and
// tree refreshed, so a command only runs the dialog.
void RegisterImageDialogs();

#pragma once
// The camera dialogs, the browsers and the project information of the editors library, registered
// with the main window by name: "TCameraNewForm", "TEditCameraForm", "TCameraBrowserForm",
// "TBrowserForm" and "TProjectForm". Each dialog's result is applied here (cameras and images
// added, the project marked modified, the views refreshed), so a command only runs the dialog.
void RegisterCameraDialogs();

#pragma once
// Return in a dialog presses the button the dialog's code made its default (setDefault), or the push
// button that has the focus; Return typed into an edit of a dialog without a default presses nothing.

// Installs the program-wide rule once; later calls do nothing. The program and the tests call it
// right after creating the application.
void InstallDialogReturnKey();

#pragma once
// What computation and file code needs of the main window. The main window installs an
// implementation at start-up; with none installed every call is a harmless no-op.

#include <QString>
#include <vector>

class TImageRecord;

// One button of an exercise or of the user tool bar.
struct TButtonAction {
    QString Caption;
    QString MenuPath;  // menu captions from the root, separated by "|"
    QString MenuItem;  // object name of the menu action; empty when none
};

// The main window's record of an exercise or of the user tool bar.
struct TExercise {
    QString Name;
    std::vector<TButtonAction> Buttons;
};

class TevoServices {
public:
    virtual ~TevoServices();

    virtual void ShowProgressBar() {}
    virtual void SetProgressPosition(int /*position 0..100*/) {}
    virtual void HideProgressBar() {}
    // Whether the user asked to stop the computation that shows the progress bar.
    virtual bool ProgressAborted() { return false; }

    // Creates the record when nil, numbers it, loads it and opens its window; returns the record.
    virtual TImageRecord* AddImageToProject(TImageRecord* record, const QString& imageFile, int wantedNumber);
    virtual void ShowImageWindow(TImageRecord* /*record*/) {}
    // The project tree's image branch follows the image list (nothing where there is no tree).
    virtual void UpdateImageTree() {}
    // The camera branch follows the camera list.
    virtual void UpdateCameraTree() {}
    // The running number of default image names (1 at program start, counted up by every new image).
    virtual int NewImageCounter() { return 1; }

    // Four numbers separated by "."; major and minor returned too.
    virtual QString GetFileVersionText(const QString& programFile, int& major, int& minor);
    virtual void OpenManualAt(const QString& /*manualFile*/, const QString& /*topic*/) {}

    // Recreates the user tool bar from the exercise's button actions.
    virtual void BuildButtonToolBar(const TExercise& /*exercise*/) {}

    // The autosave timer: running or stopped, and its interval.
    virtual void SetAutoSaveTimer(bool /*enabled*/, int /*intervalMs*/) {}

    // A protocol could not be written; the message names the file and the reason.
    virtual void ReportProtocolFailure(const QString& /*message*/) {}
    // A plain message box with OK, for computation code that tells the user something.
    virtual void ShowMessage(const QString& /*text*/) {}
    // A short note in the main window's status bar, for a step that otherwise shows nothing; an
    // empty text clears it.
    virtual void ShowStatusNote(const QString& /*text*/) {}
};

// The installed services (never null: a no-op instance when none is installed).
TevoServices& Services();
// Installs the services; nullptr restores the no-op instance. The caller keeps ownership.
void InstallServices(TevoServices* services);

// The user tool bar; empty until the first "Button" line of a parameter block.
TExercise*& UserButtons();
// index < 0 appends an action, otherwise replaces the one at the index (growing the list when needed).
void SetButtonAction(TExercise& exercise, int index, const QString& caption, const QString& menuItem);

// The anaglyph colour dialog belongs to the main program, which installs its runner at start-up:
// shows the dialog modally and returns the preset chosen with OK, -1 otherwise. Nil while none is installed.
using AnaglyphColorsDialogRun = int (*)();
AnaglyphColorsDialogRun& AnaglyphColorsDialog();

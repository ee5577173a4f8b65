#pragma once
// What docked frames, dialogs and image windows may ask of the main window. They reach the window
// only through this interface; the main window implements it.

#include <QString>

#include <cstdint>

#include "Services.h"

class QAction;
class QDialog;
class TFrame;

class TMainServices : public TevoServices {
public:
    ~TMainServices() override;

    // Shows the message of the first failing precondition (Error, OK and Help) and returns false.
    virtual bool CheckPreconditions(std::uint16_t bits, const QString& helpKeyword) = 0;
    virtual void BeginMenuCommand(QAction* item, std::uint8_t value) = 0;
    virtual void EndMenuCommand() = 0;
    virtual void SetNormalMode() = 0;
    virtual void SetWindowsMeasureMode(std::uint8_t mode) = 0;
    virtual void HideRightFrames() = 0;
    virtual void UpdateMenuState() = 0;
    virtual void RefreshViews() = 0;
    virtual void ShowStatusText(int panel, const QString& text) = 0;
    // The docked frame of that slot name (e.g. "FrameImageMeas"); nil when none is registered.
    virtual TFrame* Frame(const QString& name) const = 0;
    // Shows or hides a frame's dock.
    virtual void ShowFrame(TFrame* frame, bool visible) = 0;
    // Whether a command frame (measuring, orientation: tag 0) is shown. An information frame closed
    // meanwhile leaves that frame's command and the image windows' modes as they are.
    virtual bool CommandFrameShown() const { return false; }

    // The help frame shown at a quick-help topic with the manual keyword of its frame.
    virtual void ShowQuickHelp(int /*topic*/, const QString& /*keyword*/) {}
    // The quick-help frame follows a topic only while it is shown.
    virtual void UpdateQuickHelp(int /*topic*/, const QString& /*keyword*/) {}

    // The project tree's branches follow the project's lists (nothing where there is no tree).
    virtual void UpdateProjectTree() {}
    virtual void UpdateObjectTree() {}
    virtual void UpdateModelTree() {}
    // Image windows back to their plain display (-1: all of them); nothing where there are none.
    virtual void ResetImageWindows(int /*index*/) {}
    // Every image's residual statistics computed again from its points.
    virtual void UpdateAllImageStatistics() {}
    // A dialog kept for the whole run (e.g. "TTableDiagForm"), made on first use; nil where none.
    virtual QDialog* SharedDialog(const QString& /*name*/) { return nullptr; }
    // An exercise's working folder: the process's current folder (when it exists) and where the file
    // dialogs start.
    virtual void SetExerciseFolder(const QString& /*folder*/) {}
    // Frees every button of the button tool bar.
    virtual void ClearButtonToolBar() {}
    // Where the main window's file dialogs start: the project's folder, or the exercise's; empty where
    // there is no main window.
    virtual QString FileDialogFolder() const { return {}; }
    // The default size of image windows recomputed from the free area; nothing where there is none.
    virtual void ComputeImageWindowSize() {}
    // Runs the main menu's item of that object name as its click does (nothing while it is greyed,
    // nothing where there is no menu).
    virtual void RunMenuItem(const QString& /*name*/) {}
    // CurrentImage becomes the selected image everywhere: tree, tool-bar list, thumbnails, status
    // panel and the shown frames (nothing where there is no main window).
    virtual void SelectCurrentImage() {}
};

// A main window that does nothing: dialogs and frames that run without one (tests, benchmarks)
// override only what they watch.
class TDetachedMainServices : public TMainServices {
public:
    bool CheckPreconditions(std::uint16_t, const QString&) override { return true; }
    void BeginMenuCommand(QAction*, std::uint8_t) override {}
    void EndMenuCommand() override {}
    void SetNormalMode() override {}
    void SetWindowsMeasureMode(std::uint8_t) override {}
    void HideRightFrames() override {}
    void UpdateMenuState() override {}
    void RefreshViews() override {}
    void ShowStatusText(int, const QString&) override {}
    TFrame* Frame(const QString&) const override { return nullptr; }
    void ShowFrame(TFrame*, bool) override {}
};

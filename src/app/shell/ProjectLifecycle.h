#pragma once
// The open project's life cycle: a new project, opening a project file, saving, closing and
// clearing. The steps run here without widgets; what the user sees of them (tree, caption, frames,
// wait window, save dialog) goes through TProjectHost, which the main window implements.

#include "SaveTransaction.h"
#include "StatusCodes.h"

#include <QString>
#include <QStringList>

#include <cstdint>

class TProjectParameters;

// Sources of OpenProject (the filter index of the "Open project" dialog).
enum ProjectSourceType : int {
    ProjectSourceTevo = 1,
    ProjectSourceTevoImport = 2,
    ProjectSourceStereo = 3,  // ".prj" of the stereo-measurement program
    // Foreign projects, read by the importers of the files library (only into a new project).
    ProjectSourceAiconStudio = 4,
    ProjectSourceAiconDpa = 5,
    ProjectSourceAxOri = 6,
    ProjectSourceBundle = 7,
    ProjectSourceIWitness = 8,
    ProjectSourceAgisoft = 9,
};

// Nothing was opened: no signed-in user, missing file, access refused, cancelled or aborted.
inline constexpr int OpenCancelled = Status::Cancelled;
// A project whose pictures need more bytes than this asks whether to load it without bitmaps.
inline constexpr std::int64_t HighProjectMemory = 500000000;

class TProjectHost {
public:
    virtual ~TProjectHost();

    virtual void RebuildProjectTree() {}  // also sets the project caption
    virtual void UpdateProjectTree() {}
    virtual void SetProjectCaption() {}
    // Selects the tree's root node (the project).
    virtual void SelectProjectNode() {}
    virtual void HideRightFrames() {}
    virtual void UpdateMenuState() {}
    virtual void ShowStatusText(int /*panel*/, const QString& /*text*/) {}
    virtual void ShowProgressBar() {}
    virtual void SetProgressPosition(int /*position*/) {}
    virtual void HideProgressBar() {}
    virtual void AddToHistory(const QString& /*fileName*/) {}
    // Busy cursor and a tree that does not repaint while a project loads.
    virtual void SetBusy(bool /*busy*/) {}
    virtual void ShowWaitMessage(const QString& /*text*/) {}
    // The run the wait window shows next can be stopped by the user with its abort button.
    virtual void AllowWaitAbort() {}
    virtual bool WaitAborted() { return false; }
    virtual void HideWaitMessage() {}
    virtual void CloseSplash() {}
    virtual void SetCurrentFolder(const QString& /*folder*/) {}
    // The main (and overview) window's place from the layout settings.
    virtual void RestoreWindowLayout() {}
    // Shows or hides the information frames by the layout settings.
    virtual void ShowFramesByLayout() {}
    // The image of the first image window, nil when none is open.
    virtual class TImageRecord* FirstWindowImage() { return nullptr; }
    // Selects CurrentImage in the tree and brings its window forward.
    virtual void SelectCurrentImage() {}
    // The save dialog: false when cancelled; archive for the archive filter. reason, when not empty,
    // is the line telling why the project must be saved under another name.
    virtual bool ChooseProjectFile(const QString& /*proposed*/, QString& /*chosen*/, bool& /*archive*/,
                                   const QString& /*reason*/)
    {
        return false;
    }
    // Saves every image with a modified bitmap through the image save dialog; leaving, also those whose
    // picture was changed only in their window.
    virtual void SaveModifiedImages(bool /*leaving*/) {}
    // The project's records are about to be freed (nothing is current any more): every kept frame,
    // form and window lets go of what it holds of the project.
    virtual void ProjectClosing() {}
    // Every image window closes before the project's records go.
    virtual void CloseAllImageWindows() {}
    // A project was opened, created or closed: per-project state of the window starts afresh.
    virtual void ProjectChanged() {}
    // The open dialog of the foreign projects' "Search for it now?" questions: filters, the entry
    // (1-based) chosen first and a proposed file; false when cancelled, else the file and entry.
    virtual bool ChooseImportFile(const QStringList& /*filters*/, int /*preselected*/, const QString& /*proposed*/,
                                  QString& /*chosen*/, int& /*filterIndex*/)
    {
        return false;
    }
};

// The name Save as proposes for a project that cannot be saved where it is: its name in the user's
// documents folder (else the home folder), numbered on until no file has it. A name the project file
// cannot keep (ProjectNameRefusal) is proposed with blanks for the refused characters, in its own
// folder when that can be written.
QString SaveCopyProposal(const QString& fileName);

// Why Save cannot write the project under its own name and goes to Save as: a name the project file
// cannot keep, a sample project (marked write-protected when read), a read-only file or a folder that
// cannot be written. Empty
// when Save may write, or when the project has no file name yet.
QString SaveAsReason(const TProjectParameters& project);
// The message of a save that failed: "Read-only file can not be overwritten" and, on a second line,
// why (the writer's reason; for a sample's own file, SaveAsReason). A reason that names another cause
// (a full disk, a name too long, a link, pipe, device or folder in a file's place) stands alone.
QString SaveFailureText(const TProjectParameters& project, const QString& target, const QString& reason);

// Whether the save dialog asks before `chosen` is written: an existing file other than the project's
// own (`own`, the name it was read or last saved under). Saving onto its own file replaces nothing
// made elsewhere, so Return at every question of Close, Open and Exit saves the project.
bool SaveAsksBeforeReplacing(const QString& chosen, const QString& own);

// The texts of the load-status bits that are set, in bit order; the missing pictures' message names
// the files looked for (the first MissingImagesNamed, then how many more).
inline constexpr int MissingImagesNamed = 5;
QStringList LoadStatusMessages(int loadStatus, const QStringList& missingImages = {});
// The source's name after "Project imported from: ".
QString ProjectSourceName(int type);
// Inserts the line at the top of the description (each open adds its own).
void InsertDescriptionHead(QStringList& description, const QString& line);

class TProjectLifecycle {
public:
    explicit TProjectLifecycle(TProjectHost& host);

    void NewProject();
    // The reader's status, the load-status bits of the images (each reported), or OpenCancelled.
    // Whatever the readers of the project's files leave out (a value that does not read or lies
    // outside its range, a file cut short, a side file that cannot be read), the project opens with
    // the rest and one message names each file, line and value; every caller shows nothing more.
    // Only a project file that cannot be read as a whole opens nothing (with replace: an empty
    // project), its message naming the file. Without replace the project is added whole or not at all.
    int OpenProject(const QString& fileName, bool replace, int type);
    // False when the user cancelled or the write failed (the project then stays open and modified).
    bool SaveOrCloseProject(bool ask, bool save, bool close, bool writeAlways);
    // The Save command: writes under the project's name, or goes to Save as when it has none, is a
    // sample or has a name the file cannot keep (the dialog then shows why). A write-protected file
    // or folder is written and the failure says why. False when cancelled or not written.
    bool SaveProject();
    void ClearProjectData();

    bool Clearing() const { return clearing_; }
    // The status of the last OpenProject's reader (0 when it read the file).
    int LastReaderStatus() const { return lastReaderStatus_; }

private:
    int openProject(const QString& fileName, bool replace, int type);
    int failOpen(int status, bool replace);
    // What finishing a save of the project that was cut short kept ("x.unread"), gathered while the
    // project is opened and told once, whether the open goes on or not.
    void collectRecovered(const QString& file);
    void tellRecovered();
    // The user stopped the open (the wait window's abort, Abort at a question of the open): an added
    // project ends as failOpen does; otherwise the program is as before the open, with the project that
    // was open then opened again from its file (or a new one for a project without a file) when the
    // open has ended, or none.
    // The status bar says so (in the panel of passing notes: the first one names the current image).
    int stoppedOpen(const QString& file, bool replace);
    // Closes the open project without a question: its records go, nothing is current.
    void closeProject();
    // An open closes the open project as the user answers (save or not, or cancel: false) and keeps
    // what to open again if the user stops it.
    bool closeForOpen();
    void selectOpenedData();
    // The window's state after a project was read, native or foreign.
    void finishOpen();
    // Types 4 to 9: the importer, the camera and coordinate step, the search questions.
    int openForeignProject(const QString& file, int type);

    TProjectHost& host_;
    bool clearing_ = false;
    int lastReaderStatus_ = 0;
    TProjectInUse inUse_;   // tells another running copy that opens the project file
    QString recovered_;
    // The project an open replaced, for a stop of that open.
    struct TPreviousProject {
        bool Open = false;
        QString File;
        int Type = 0;  // 0: not a file the program opens again (a foreign import, none)
    };
    TPreviousProject previous_;
    TPreviousProject reopen_;  // what a stopped open opens again
    QString closedFile_;  // the file name of the project closed last
};

// The head of the message that lists what the readers did not take (opened, added).
extern const char* const ProjectOpenedWithNotes;
extern const char* const ProjectAddedWithNotes;

// What the user is told when the project just opened is open in another running copy as well.
extern const char* const ProjectOpenElsewhereWarning;

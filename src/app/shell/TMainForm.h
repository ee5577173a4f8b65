#pragma once
// The main window: a thin shell over the command framework, the project life cycle and the recent
// projects of this library. Image windows live in the MDI area, the docked frames of other
// libraries join through the frame registry.

#include <QHash>
#include <QModelIndex>
#include <QPoint>
#include <QMainWindow>
#include <QPointer>
#include <QStringList>

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "SaveFileDialog.h"
#include "FrameRegistry.h"
#include "ImageWindowHost.h"
#include "LayoutBlock.h"
#include "MainServices.h"
#include "ProjectLifecycle.h"
#include "RecentProjects.h"
#include "Utilities.h"
#include "WindowLayout.h"

class QComboBox;
class QImage;
class QDialog;
class QDockWidget;
class QLabel;
class QMdiArea;
class QMenu;
class QProgressBar;
class QTabWidget;
class QTimer;
class QTreeView;
class TImageRecord;
class TImageWindowManager;
class TProjectTree;
struct TCommandBinding;
struct TMenuState;
class QAbstractButton;
class QLineEdit;
class QToolBar;
class QToolButton;
class TChildForm1;
class QRadioButton;

inline constexpr const char* kProgramTitle = "Tevo 2.5";

class TMainForm : public QMainWindow,
                  public TMainServices,
                  public TProjectHost,
                  public TLayoutHost,
                  public TImageWindowHost {
    Q_OBJECT
public:
    // Creates the window (the program's first command-line argument decides the log file).
    explicit TMainForm(const QStringList& arguments = {}, QWidget* parent = nullptr);
    ~TMainForm() override;

    // The steps of the first showing (run once by showEvent): settings, frames, sign-in, the
    // start project. False when the sign-in was cancelled: the window then closes.
    bool FormShow();
    bool StartedUp() const { return startedUp_; }

    // ---- Project life cycle
    void NewProject();
    int OpenProject(const QString& fileName, bool replace, int type);
    bool SaveOrCloseProject(bool ask, bool save, bool close, bool writeAlways);
    void ClearProjectData();

    // ---- Command framework (frames and dialogs reach these through TMainServices)
    bool CheckPreconditions(std::uint16_t bits, const QString& helpKeyword) override;
    void BeginMenuCommand(QAction* item, std::uint8_t value) override;
    void EndMenuCommand() override;
    void SetNormalMode() override;
    void SetWindowsMeasureMode(std::uint8_t mode) override;
    void HideRightFrames() override;
    void UpdateMenuState() override;
    void RefreshViews() override;
    void ShowStatusText(int panel, const QString& text) override;
    TFrame* Frame(const QString& name) const override;
    void ShowFrame(TFrame* frame, bool visible) override;
    bool CommandFrameShown() const override;
    QString StatusText(int panel) const;
    // Empties the panels that tell of a moment (the cursor read-out, a rectangle's size, why a step
    // is greyed): the next command or the project's close ends that moment.
    void ClearMomentaryStatus();

    // ---- TevoServices
    void ShowProgressBar() override;
    void SetProgressPosition(int position) override;
    void HideProgressBar() override;
    TImageRecord* AddImageToProject(TImageRecord* record, const QString& imageFile, int wantedNumber) override;
    int NewImageCounter() override;
    void ShowImageWindow(TImageRecord* record) override;
    void SetAutoSaveTimer(bool enabled, int intervalMs) override;
    // An error message, shown from the main thread.
    void ReportProtocolFailure(const QString& message) override;
    // A plain message with OK, shown from the main thread.
    void ShowMessage(const QString& text) override;
    // In the momentary panel of the status bar.
    void ShowStatusNote(const QString& text) override;
    // The manual in the user's PDF reader at the topic's destination; a missing reader or manual is told.
    void OpenManualAt(const QString& manualFile, const QString& topic) override;

    // ---- Recent projects, dropped files, backup
    void AddToHistory(const QString& fileName) override;
    void AddToHistory(const QString& fileName, bool append);
    TProjectHistory& History() { return history_; }
    void OpenHistoryEntry(int index);
    void LoadLastProject();
    void HandleDroppedFiles(const QStringList& files);
    void AutoSave();
    void Timer1Timer();
    QTimer* Timer1() const { return timer1_; }
    int Timer1Tag() const { return timer1Tag_; }

    // ---- Frames and dialogs
    const std::vector<TFrame*>& RightFrames() const { return rightFrames_; }
    QDockWidget* DockOf(const TFrame* frame) const;
    // The registered dialog of that name, made on first use and kept; nil when none is registered.
    QDialog* Dialog(const QString& name);
    QDialog* SharedDialog(const QString& name) override { return Dialog(name); }
    // The command table's action of that object name; nil when none.
    QAction* Command(const QString& name) const;

    // ---- Project tree and caption
    void RebuildProjectTree() override;
    void SetProjectCaption() override;
    void SelectProjectNode() override;
    QString ProjectNodeText() const;
    void UpdateProjectTree() override;
    void UpdateCameraTree() override;
    void UpdateImageTree() override;
    void ResetImageWindows(int index) override;
    void UpdateObjectTree() override;
    void UpdateModelTree() override;
    void UpdateImageStateIcons() override;
    void SelectAllImageNodes();
    TProjectTree& ProjectTree() const { return *projectTreeControl_; }

    // Asked after the start-up when "SearchUpdates" is set: true when a newer program is offered.
    void SetNewerVersionCheck(std::function<bool()> check) { newerVersionCheck_ = std::move(check); }

    // ---- Menu commands (TMainFormMenu.cpp) -------------------------------------------------------
    // Command handlers of the command table.
    void NeuesProjekt1Click();
    void Projektvorschau1Click();
    void Projektladen1Click();
    void Projektspeichern1Click();
    void Projektspeichernunter1Click();
    void Projektschliessen1Click();
    void ProjektEigenschaften1Click();
    void HistoryMenu1Click(QAction* item);
    void Beenden1Click();
    void Zuruecksetzen1Click();
    void Einstellungen1Click();
    void KameraListe1Click();
    void KamerasParameter1Click();
    void KameraTabelle1Click();
    void KameraBrowser1Click();
    void Optik1Click();
    void Hilfefenster1Click();
    void Handbuch1Click();
    void Homepage1Click();
    void Fehlermeldungen1Click();
    void Assistent1Click();
    void Uebungen1Click();
    void Anmeldung1Click();
    void Ueber1Click();
    void Updates1Click();
    void Bildladen1Click();
    void MessenBildkoordinaten1Click();

    // ---- Images menu and clipboard (TMainFormImages.cpp) ------------------------------------------
    void Browser1Click();
    void Bildspeichern1Click();
    void AlleBilderspeichern1Click();
    void BilderFiltern1Click();
    void Bilderanlegen1Click();
    void Bildzuordnungen1Click();
    void MiniaturbilderErzeugen1Click();
    void BildEigenschaften1Click();
    void BilderBildkoordinatenLoeschen1Click();
    void Bildverarbeitung1Click();
    void Bilderzeugung1Click();
    void BearbeitenKopieren1Click();
    void BearbeitenEinfuegen1Click();
    void Bildgrafikkopieren1Click();

    // ---- Measure to Processes (TMainFormCommands.cpp) ---------------------------------------------
    // The frame and dialog commands of the table, run by their item's name; false when the name has
    // no table entry.
    bool RunTableCommand(const QString& item);
    // The frame or dialog of the item's table row; empty when it has none.
    static QString TableRowTarget(const QString& item);
    // The entries of the "Open project" dialog, shared by Import > Images from project; types, when
    // given, gets the project type of each entry.
    static QStringList OpenProjectFilters(std::vector<int>* types = nullptr);
    // How the command table serves an item: its own handler, a frame or dialog row of the table, or
    // a frame toggle; None when nothing would run. Requires: what must be registered for it to show;
    // Row: what its table row opens.
    struct TCommandService {
        enum { None, Handler, TableRow, FrameToggle } Kind = None;
        QString Requires;
        QString Row;
    };
    static TCommandService CommandServiceOf(const QString& name);
    void InnereOrientierung1Click();
    void MessenBildmassstab1Click();
    void ObjektePolygone1Click();
    void Grafik3DViewer1Click();
    void ObjekteTriangulation1Click();
    void tbObjectMeasClick() { RunTableCommand(QStringLiteral("MessenObjektkoordinaten1")); }
    // Windows menu: the table and diagram window, modeless.
    void FensterDiagramm1Click();
    // ---- Windows menu (TMainFormWindows.cpp) -----------------------------------------------------
    void FensterUebersichtsbilder1Click();
    void FensterNebeneinander1Click();
    void FensterUebereinander1Click();
    void Kaskadieren1Click();
    void FensterStapeln1Click();
    void FensterAnordnen1Click();
    void FensterAlleverkleinern1Click();
    void FensterAllevergroessern1Click();
    void FensterAlleSchliessen1Click();
    // After an information frame's item showed it: its quick help and focus.
    void FrameToggleShown(const QString& frameName);
    // ---- The button tool bar (TMainFormWindows.cpp)
    void BuildButtonToolBar(const TExercise& exercise) override;
    void ClearButtonToolBar() override;
    void SetExerciseFolder(const QString& folder) override;
    QString FileDialogFolder() const override { return CurrentFolder; }
    void RunMenuItem(const QString& name) override;
    bool UserToolBarVisible() const override;
    void SetUserToolBarVisible(bool visible) override;
    void FensterSchalterleiste1Click();
    void PopupSchalterLaden1Click();
    void PopupSchalterBearbeiten1Click();
    // The bar of the button set (made on first use).
    QToolBar* ButtonToolBar();
    // The sets loaded through the bar's popup, in loading order.
    const std::vector<std::unique_ptr<TExercise>>& ButtonSets() const { return buttonSets_; }

    // ---- Project tree popups (TMainFormPopups.cpp) -------------------------------------------------
    void ProjectTreeViewClick();
    void ProjectTreeViewDblClick();
    // The node at the position (view coordinates) becomes the selected one and its popup shows;
    // returns the popup (nil: none). show false only prepares it (tests).
    QMenu* ProjectTreeViewContextPopup(const QPoint& position, bool show = true);
    // The popup a node's branch has (nil for none).
    QMenu* SelectTreePopupMenu(const QModelIndex& node) const;
    void PopupMenuObjectTreePopup();
    void PopupAlleBilderauswaehlen1Click();
    void PopupNummernauswaehlen1Click();
    void PopupBilddateiOeffnen1Click();
    void PopupLadenundBildfenster1Click();
    void PopupBildfenster1Click();
    void PopupBitmapLaden1Click();
    void PopupBitmapErzeugen1Click();
    void PopupBitmapEntfernen1Click();
    void PopupNeuesBild1Click();
    void PopupBildEntfernen1Click();
    void PopupBildDuplizieren1Click();
    void PopupBildKopieren1Click();
    void PopupBildEinfuegen1Click();
    void PopupObjektEinfuegen1Click();
    void PopupBilderSortieren1Click();
    void PopupObjektSortieren1Click();
    void PopupObjektAktiv1Click();
    void PopupObjektAuswaehlen1Click();
    void PopupBildEigenschaften1Click();
    void PopupBildStereomodellbilden1Click();
    void PopupModellBildertauschen1Click();
    void PopupModelleBilderanzeigen1Click();
    void tbLoadAllImagesClick();
    // Residual statistics of every image.
    void UpdateAllImageStatistics() override;
    // The tree's selected nodes in selection order, and the focused one.
    std::vector<QModelIndex> SelectedTreeNodes() const;
    QModelIndex SelectedTreeNode() const;

    // ---- Tool bars and keys (TMainFormToolBars.cpp) -------------------------------------------------
    void tbLoadLastClick();
    void tbZoom100MouseUp(Qt::MouseButton button);
    void tbZoomFitMouseUp(Qt::MouseButton button);
    void EditZoomKeyUp(int key);
    void ZoomSpinButton1DownClick();
    void ZoomSpinButton1UpClick();
    void cbImageListSelect(const QString& text);
    void tbPreviousImageMouseUp(Qt::MouseButton button);
    void tbNextImageMouseUp(Qt::MouseButton button);
    void Kontrastregler1Click();
    void tbShowXYCoordsClick();
    void tbClearGraphicsClick();
    void sbShowImagePointsClick();
    void sbShowObjectPointsClick();
    void tbShowPointNumbersClick();
    void tbNormalModeClick();
    // Hides the note panel of the overview tab.
    void spClosePanelOverviewClick();
    QWidget* OverviewNotePanel() const { return overviewNote_; }
    void tbMagnifyClick();
    void tbSelectRectClick();
    void tbCursorLineClick();
    void tbPencilClick();
    void tbPipetteClick();
    void PanelColorClick();
    void SchalterHilfe1Click();
    void Timer3Timer();
    void SetPaintColor(TColor color);
    TColor PaintColor() const { return paintColor_; }
    // The key handler shared by the main window, the image windows and the 3D view (shift: bit 0
    // Shift, 1 Alt, 2 Ctrl).
    void HandleShortcutKey(int key, int shift);
    // Every image window in the MDI area, the first opened first.
    std::vector<TChildForm1*> ImageWindowList() const;
    // The screen shots of F11 and F12 go here (CurrentFolder when empty); tests point it elsewhere.
    int ScreenShotCounter = 0;
    // Takes the picture of the whole screen for F11; false when the screen cannot be grabbed.
    std::function<bool(QImage*)> GrabScreen;
    bool MeasureAbortFlag = false;

    // Pattern A: a command frame. Preconditions (bits, help keyword) and the extra check first;
    // then the command begins, the other command frames hide (unless keepOthers) and the frame is
    // prepared (prepare runs first when given) and shown; a frame still visible (Tag 1, or with
    // keepOthers) is hidden instead and its command ended. The command stays begun while the frame shows.
    struct TFrameCommand {
        const char* Item = nullptr;
        std::uint8_t Value = 0;
        std::uint16_t Bits = 0;
        QString HelpKeyword{};
        const char* Frame = nullptr;
        int QuickHelpTopic = -1;
        QString QuickHelpKeyword{};
        bool KeepOthers = false;
        std::function<bool()> Check{};
        std::function<void(TFrame&)> Prepare{};
    };
    // False when a precondition or the check stopped it, or the frame is not there.
    bool RunFrameCommand(const TFrameCommand& command);
    // Pattern B: a registered dialog, begun and ended as the item's command when item is given.
    // The dialog is the kept instance when kept, else made here and freed after. before hands it its
    // inputs; with modifies an OK marks the project modified; after sees the modal result. False
    // (and nothing begun) when no dialog of that name is registered.
    struct TDialogCommand {
        const char* Item = nullptr;
        const char* Dialog = nullptr;
        bool Kept = false;
        bool Modifies = false;
        std::uint8_t Value = 0;  // the command value it begins with
        std::function<void(QDialog&)> Before{};
        std::function<void(QDialog&, int)> After{};
    };
    bool RunDialogCommand(const TDialogCommand& command);
    // Pattern D: a file command. The open or save dialog with the filter entries and title; handle
    // reads or writes the file by the chosen entry's index (1-based) and returns a status; a status
    // other than 0 shows "Error <n> reading file" (or "writing file") with the file and help keyword.
    struct TFileCommand {
        const char* Item = nullptr;
        bool Save = false;
        QString Title{};
        QStringList Filters{};
        QString DefaultSuffix{};
        QString HelpKeyword{};
        bool Modifies = false;
        std::function<int(const QString& file, int filterIndex)> Handle{};
    };
    void RunFileCommand(const TFileCommand& command);

    // The quick help of a topic in the help frame (shown when hidden).
    void ShowQuickHelp(int topic, const QString& keyword) override;
    // The state the enabling rules read, from flags and counts of the program state.
    TMenuState MenuState() const;
    // Controls made after the window (tool bars, panels) join the enabling rules by their names.
    void BindMenuStateTargets();
    // While an exercise runs its buttons follow the menu items they are bound to (empty item: none).
    void SetExerciseButtons(std::vector<std::pair<QAbstractButton*, QString>> buttons);
    QMenu* PopupMenu(const QString& name) const { return popups_.value(name); }
    // ---- Project > Import and Project > Export (TMainFormImportExport.cpp) ------------------------
    void ImportBildkoordinaten1Click();
    void ImportOrientierungen1Click();
    void ImportObjektelemente1Click();
    void ImportPunktwolke1Click();
    void ImportVermaschung1Click();
    void ImportProjektHinzufuegen1Click();
    void ImportBilderausProjekt1Click();
    void ImportPunktkovarinzen1Click();
    void ExportierenProjekt1Click();
    void ExportBildkoordinaten1Click();
    void ExportOrientierungen1Click();
    void ExportPunktwolke1Click();
    void ExportDreiecksvermaschung1Click();
    void ExportObjektelemente1Click();
    // ---- VRML export and viewer (TMainFormVrml.cpp) ---------------------------------------------
    void ExportVRML1Click();
    void GrafikVRMLViewer1Click();
    // The open or save dialog of these commands: false when cancelled, else the file and the chosen
    // entry (1-based). A save dialog given entryExtensions (one per entry, an empty suffix for none)
    // gives the name the chosen entry's extension before it asks whether to replace the file.
    bool ChooseDataFile(bool save, const QString& title, const QStringList& filters, int preselected,
                        const QString& proposed, QString& file, int& filterIndex,
                        const QString& defaultSuffix = QString(),
                        const QList<EntryExtension>& entryExtensions = {});
    // The image chooser of these commands (several images, the current one selected): false when
    // cancelled; activeOnly follows its check box, which is shown only when offerActiveOnly.
    bool ChooseImagesForData(std::vector<TImageRecord*>& chosen, bool& activeOnly, bool offerActiveOnly);
    // The image chooser, then the open or save dialog at its first entry; false when either is cancelled.
    bool ChooseImagesAndDataFile(bool save, const QStringList& filters, std::vector<TImageRecord*>& images,
                                 bool& activeOnly, QString& file, int& filterIndex,
                                 const QList<EntryExtension>& entryExtensions = {});
    bool ChooseImportFile(const QStringList& filters, int preselected, const QString& proposed, QString& chosen,
                          int& filterIndex) override;
    // ---- end of menu commands ---------------------------------------------------------------------

    // ---- TImageWindowHost (status panels and menu state are the services' own)
    void CurrentImageSelected(TImageRecord* record, bool changed) override;
    void HandleShortcutKey(int key, Qt::KeyboardModifiers modifiers) override;
    void PreviousImage() override { tbPreviousImageMouseUp(Qt::LeftButton); }
    void NextImage() override { tbNextImageMouseUp(Qt::LeftButton); }
    void ZoomOriginalSize() override { tbZoom100MouseUp(Qt::LeftButton); }
    void ZoomFit() override { tbZoomFitMouseUp(Qt::LeftButton); }
    void ToggleCursorLine() override { tbCursorLineClick(); }
    void CopyImage() override { BearbeitenKopieren1Click(); }
    void PaintColorChanged(TColor colour) override;
    void UpdateZoomDisplay(bool hasWindow, double scale) override;
    void WindowOpened(TChildForm1* window) override;
    void ThumbnailHighlighted(TChildForm1* window) override;
    bool IsClearingProject() const override { return lifecycle_.Clearing(); }
    void StartImageMeasurement() override;
    bool IsImageMeasurementFrameVisible() const override;
    int RelativeOrientationFrameWidth() const override;
    void MeasuringFrameClosed() override;
    void ImagePointsChanged(TImageRecord* record, int number) override;
    void ObjectPointsChanged(int number) override;
    void ImageProperties() override { BildEigenschaften1Click(); }
    void ShowOptions(int pageTag, int adjustmentSet = -1) override;
    void ShowImagePropertiesPage(int page) override;
    // The image windows' manager; nil when another provider stands in for it (tests).
    TImageWindowManager* ImageWindows() const;
    // ---- Point selection panel and display frames (PanelFramesHost.cpp)
    void UpdateQuickHelp(int topic) override;
    void UpdateQuickHelp(int topic, const QString& keyword) override;
    void ShowHelpFrame(int topic) override;
    // Ctrl+F1 in an image window.
    void OpenTeachingDocument() override;
    void GotoImagePointNumber(TImageRecord* record, int number) override;
    void ObjectPointCaught(int number) override;
    void ShowImageInfo(TImageRecord* record) override;
    void ShowZoomImagesPoint(TImageRecord* record, double x, double y, bool shiftHeld) override;
    void ShowPointImages(int kind, int number) override;
    void UpdateReadouts(const TImageMouse& mouse, TImageRecord* image, const TmcmImage* bitmap, bool onClick,
                        TColor colour) override;
    // The point selection panel under the tree; nil when none is registered.
    QWidget* PointPanel() const { return pointPanel_; }
    // The free area for image windows follows the window's layout.
    void ComputeImageWindowSize();

    std::uint8_t WindowsMeasureMode = 1;
    QString CurrentFolder;
    QStringList TeachingList;
    QString TeachingFolder;  // folder of the teaching file; its relative documents are there

    // The project file named on the command line (empty when none or when it names no file).
    const QString& StartProject() const { return startProject_; }
    bool HasCommandLineArgument() const { return hasArgument_; }

    // TLayoutHost
    std::vector<TMenuItemInfo> MainMenu() const override;
    bool FrameVisible(int frame, bool& visible) const override;
    bool MainWindowPlace(WindowRectRecord& place) const override;
    bool OverviewWindowPlace(WindowRectRecord& place, bool& visible) const override;

protected:
    void showEvent(QShowEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    // The coordinates table refilled with kind 0 (image) or 1 (object points), the number's row selected.
    void pointsChanged(int kind, int number);
    // Asks for image numbers (several at once); false when cancelled.
    bool ChooseImages(std::vector<TImageRecord*>& chosen);
    // TProjectHost
    void SetBusy(bool busy) override;
    void ShowWaitMessage(const QString& text) override;
    void AllowWaitAbort() override;
    bool WaitAborted() override;
    void HideWaitMessage() override;
    void CloseSplash() override;
    void SetCurrentFolder(const QString& folder) override;
    void RestoreWindowLayout() override;
    void restoreOverviewWindow();
    void ShowFramesByLayout() override;
    TImageRecord* FirstWindowImage() override;
    void SelectCurrentImage() override;
    bool ChooseProjectFile(const QString& proposed, QString& chosen, bool& archive, const QString& reason) override;
    void ProjectChanged() override;
    void ProjectClosing() override;
    void CloseAllImageWindows() override;
    void SaveModifiedImages(bool leaving) override;
    void resizeEvent(QResizeEvent* event) override;

    void createCommands();
    void createFrames();
    // Down and check states of the switches and Windows items, and the last project's hint.
    void refreshSwitchStates();
    // A visible point table shows the kind the point selection has checked.
    void refillPointTable();
    void refreshHistoryItems();
    void handleCommand(const TCommandBinding& command);
    bool commandAvailable(const TCommandBinding& command) const;
    void runExerciseFrame(int mode);
    void createToolBars();
    void connectTreeEvents();
    void showImageWindowsOfSelection(bool recomputeEach);
    bool imageNodeWithRecord(const QModelIndex& node) const;
    void stepToImage(int index);
    void fitWindows(bool all);
    // Places a right frame about to be shown beside or over those shown (see JoinRightDock).
    TRightDockJoin joinRightDock(QDockWidget& dock);
    int rightDockNeed(const QDockWidget& dock) const;
    static QString dockTitle(const TFrame& frame);
    void showImagesOfStatus(TImageRecord* image);
    void screenShot(bool whole, bool toFile);


    TProjectLifecycle lifecycle_;
    TProjectHistory history_;
    QString startProject_;
    bool hasArgument_ = false;
    bool startedUp_ = false;
    bool helloShown_ = false;
    bool backupFailureReported_ = false;
    int timer1Tag_ = 0;
    int readerStatusShown_ = 0;

    QMdiArea* mdiArea_ = nullptr;
    QTabWidget* pageControl_ = nullptr;
    QTreeView* projectTree_ = nullptr;
    TProjectTree* projectTreeControl_ = nullptr;
    QComboBox* cbImageList_ = nullptr;
    QWidget* thumbnailPage_ = nullptr;  // ScrollBoxThumbs' contents
    QWidget* overviewNote_ = nullptr;   // Panel1: the note above the overview images
    std::array<QLabel*, 4> statusPanels_{};  // 3: the last click's read-out, or the size of a rectangle being drawn
    QProgressBar* progressBar_ = nullptr;
    QTimer* timer1_ = nullptr;
    std::vector<TFrame*> frames_;             // by slot, nil for slots without a registered frame
    std::vector<QDockWidget*> docks_;         // by slot
    std::vector<TFrame*> rightFrames_;
    QHash<QString, QAction*> commands_;
    QHash<QString, QMenu*> popups_;
    std::vector<QPointer<QObject>> stateTargets_;  // by enabling-rule index; nil where nothing has the name
    std::vector<std::pair<QAction*, const TCommandBinding*>> items_;  // every command item, its binding or nil
    std::vector<std::pair<QPointer<QAbstractButton>, QString>> exerciseButtons_;
    QPointer<QRadioButton> objectPointButton_;
    QPointer<QWidget> pointPanel_;  // "Object point" of the point selection
    QHash<QString, QPointer<QDialog>> dialogs_;
    // The active image window whose image the measuring frames were last prepared for; nil when
    // they were prepared for an image whose window was not the active one.
    QPointer<QWidget> framesWindow_;
    std::vector<QAction*> historyItems_;
    QAction* historyLine_ = nullptr;
    std::unique_ptr<TImageWindowProvider> imageWindows_;
    std::function<bool()> newerVersionCheck_;
    TColor paintColor_ = 0x00FFFFFF;  // the pencil starts white
    QToolBar* toolBar2_ = nullptr;
    QLineEdit* editZoom_ = nullptr;
    QToolButton* panelColor_ = nullptr;
    QTimer* timer3_ = nullptr;
    QTimer* timer4_ = nullptr;
    QToolBar* buttonToolBar_ = nullptr;
    std::vector<std::unique_ptr<TExercise>> buttonSets_;
};

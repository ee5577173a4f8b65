#include "TMainForm.h"
#include "HelpKey.h"
#include "ScrollWheelGuard.h"
#include "WidgetTeardown.h"

#include "CommandContracts.h"

#include "CoordinatesTable.h"
#include "CoordinatesTableFrame.h"
#include "FrameParts.h"
#include "ScreenFit.h"
#include "ViewRules.h"
#include "WindowLayout.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QDialog>
#include <QDir>
#include <QDockWidget>
#include <QFileDialog>
#include <QFileInfo>
#include <QFrame>
#include <QGridLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMdiArea>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QPainter>
#include <QProgressBar>
#include <QRadioButton>
#include <QResizeEvent>
#include <QScrollArea>
#include <QScreen>
#include <QSplitter>
#include <QStatusBar>
#include <QStyle>
#include <QTabWidget>
#include <QThread>
#include <QTimer>
#include <QToolBar>
#include <QTreeView>
#include <QUrl>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>

#include "AlgorithmParameters.h"
#include "ImageRecord.h"
#include "PanelFrames.h"
#include "ChildForm.h"
#include "ImageWindows.h"
#include "MeasureWindows.h"
#include "CommandFramework.h"
#include "QuickHelp.h"
#include "EnglishCaptions.h"
#include "MessageForms.h"
#include "ProjectFile.h"
#include "ModalRun.h"
#include "ParameterFile.h"
#include "ProgramCursors.h"
#include "ProgramState.h"
#include "ProjectTree.h"
#include "SignIn.h"
#include "StartScreen.h"
#include "SelectForms.h"
#include "Services.h"
#include "Settings.h"
#include "StereoModels.h"
#include "StringUnit.h"
#include "TextFiles.h"
#include "TZoomForm1.h"
#include "UiHelpers.h"
#include "UserSettings.h"

namespace {

// The dock's own close (its title bar's x, or the window of a floating frame) goes to the frame,
// which closes as its Close button does: a measuring frame so ends its command. The dock itself
// stays until the frame hides it.
class TDockCloseFilter : public QObject {
public:
    TDockCloseFilter(TFrame& frame, QObject* parent) : QObject(parent), frame_(frame) {}

protected:
    bool eventFilter(QObject* /*watched*/, QEvent* event) override
    {
        if (event->type() != QEvent::Close)
            return false;
        event->ignore();
        frame_.CloseFromDock();
        return true;
    }

private:
    TFrame& frame_;
};

// The MDI area shows the background picture scaled to fill it.
class TBackgroundArea : public QMdiArea {
public:
    using QMdiArea::QMdiArea;
    void SetPicture(const QPixmap& picture)
    {
        picture_ = picture;
        viewport()->update();
    }
    bool HasPicture() const { return !picture_.isNull(); }
    // A click on the picture itself (not on an image window).
    std::function<void()> OnPictureClick;
    std::function<void()> OnResize;

protected:
    void resizeEvent(QResizeEvent* event) override
    {
        QMdiArea::resizeEvent(event);
        if (OnResize)
            OnResize();
    }
    bool viewportEvent(QEvent* event) override
    {
        if (event->type() == QEvent::MouseButtonRelease && !picture_.isNull() && OnPictureClick)
            QTimer::singleShot(0, this, [this] {
                if (OnPictureClick)
                    OnPictureClick();
            });
        return QMdiArea::viewportEvent(event);
    }
    void paintEvent(QPaintEvent* event) override
    {
        if (picture_.isNull()) {
            QMdiArea::paintEvent(event);
            return;
        }
        QPainter painter(viewport());
        painter.drawPixmap(viewport()->rect(), picture_);
    }

private:
    QPixmap picture_;
};

QStringList readTextLines(const QString& fileName)
{
    QStringList lines;
    TTextFile file;
    if (file.Open(fileName, tmRead) != 0)
        return lines;
    QString line;
    while (file.ReadLine(line))
        lines << line;
    file.Close();
    return lines;
}

QString withoutAmpersands(const QString& caption)
{
    QString result;
    RemoveAmpersands(caption, result);
    return result;
}

void collectMenu(const QList<QAction*>& actions, std::vector<TMenuItemInfo>& items)
{
    for (const QAction* action : actions) {
        TMenuItemInfo item;
        item.Caption = action->isSeparator() ? QStringLiteral("-") : action->text();
        item.Visible = action->isVisible();
        item.ObjectName = action->objectName();
        if (const QMenu* menu = action->menu())
            collectMenu(menu->actions(), item.Children);
        items.push_back(std::move(item));
    }
}

}  // namespace

// ---- Creation and destruction -------------------------------------------------------------------

TMainForm::TMainForm(const QStringList& arguments, QWidget* parent) : QMainWindow(parent), lifecycle_(*this)
{
    setObjectName(QStringLiteral("MainForm"));
    setWindowTitle(QString::fromLatin1(kProgramTitle));
    SetMainWindowFont([this] { return font(); });
    // F1 in the windows that are not modal as well (the stereo and table windows).
    InstallHelpKey();
    // The wheel over a closed combo box in a scrolling frame scrolls the frame.
    InstallScrollWheelGuard();

    // Paths first: the log lives in the user's data folder.
    InitApplicationParameters(ApplicationSettings);
    CreateUserFolders(ApplicationSettings);

    const QString firstArgument = arguments.value(1);
    hasArgument_ = arguments.size() > 1;
    LogFileName = LogFileNameFromArgument(firstArgument);
    StartLogFile(QStringLiteral("Tevo Logfile"), true);
    int major = 0, minor = 0;
    WriteLogLine(QStringLiteral("Version: ") +
                 Services().GetFileVersionText(QCoreApplication::applicationFilePath(), major, minor) +
                 QStringLiteral(" EN"));
    WriteLogLine(QStringLiteral("Start"));
    if (hasArgument_ && !firstArgument.contains(QLatin1String("/D="), Qt::CaseInsensitive) &&
        QFileInfo(firstArgument).isFile())
        startProject_ = QFileInfo(firstArgument).absoluteFilePath();

    // The project tree page at the left, the image windows' area beside it.
    auto* splitter = new QSplitter(Qt::Horizontal, this);
    pageControl_ = new QTabWidget(splitter);
    pageControl_->setObjectName(QStringLiteral("PageControl1"));
    projectTree_ = new TProjectTreeView(pageControl_);
    auto* toolBar = addToolBar(QStringLiteral("Tools"));
    toolBar->setObjectName(QStringLiteral("ToolBar1"));
    auto* imageLabel = new QLabel(toolBar);
    imageLabel->setObjectName(QStringLiteral("Label6"));
    imageLabel->setContentsMargins(6, 0, 4, 0);
    toolBar->addWidget(imageLabel);
    cbImageList_ = new QComboBox(toolBar);
    cbImageList_->setMinimumContentsLength(6);
    toolBar->addWidget(cbImageList_);
    projectTreeControl_ = new TProjectTree(*this, *projectTree_, cbImageList_, this);
    connect(projectTreeControl_, &TProjectTree::ImageChosen, this, [this](int number) {
        cbImageListSelect(QString::number(number));
    });
    pageControl_->addTab(projectTree_, QStringLiteral("Project"));
    // The overview tab: a note that closes, above the thumbnails.
    auto* overviewTab = new QWidget(pageControl_);
    overviewTab->setObjectName(QStringLiteral("TabSheetThumbs"));
    auto* overviewLayout = new QVBoxLayout(overviewTab);
    overviewLayout->setContentsMargins(0, 0, 0, 0);
    overviewLayout->setSpacing(0);
    auto* note = new QFrame(overviewTab);
    note->setObjectName(QStringLiteral("Panel1"));
    note->setFrameShape(QFrame::StyledPanel);
    auto* noteLayout = new QHBoxLayout(note);
    noteLayout->setContentsMargins(4, 2, 2, 2);
    auto* noteText = new QLabel(QStringLiteral("Create image windows to show thumb images"), note);
    noteText->setObjectName(QStringLiteral("Label1"));
    noteText->setWordWrap(true);
    auto* closeNote = new QToolButton(note);
    closeNote->setObjectName(QStringLiteral("spClosePanelOverview"));
    closeNote->setText(QStringLiteral("x"));
    closeNote->setAutoRaise(true);
    closeNote->setToolTip(QStringLiteral("Close"));
    connect(closeNote, &QToolButton::clicked, this, &TMainForm::spClosePanelOverviewClick);
    noteLayout->addWidget(noteText, 1);
    noteLayout->addWidget(closeNote, 0, Qt::AlignTop);
    overviewNote_ = note;
    overviewLayout->addWidget(note);
    auto* thumbs = new QScrollArea(overviewTab);
    thumbs->setObjectName(QStringLiteral("ScrollBoxThumbs"));
    thumbs->setToolTip(QStringLiteral("Create image windows to show thumb images"));
    thumbs->setWidgetResizable(true);
    thumbnailPage_ = new QWidget(thumbs);
    thumbnailPage_->setObjectName(QStringLiteral("ThumbnailPage"));
    thumbs->setWidget(thumbnailPage_);
    overviewLayout->addWidget(thumbs, 1);
    pageControl_->addTab(overviewTab, QStringLiteral("Overview images"));
    auto* area = new TBackgroundArea(splitter);
    area->setObjectName(QStringLiteral("MdiArea"));
    mdiArea_ = area;
    // Docks, tool bars and the splitter all change the free area: new windows are sized from it.
    area->OnResize = [this] { ComputeImageWindowSize(); };
    QWidget* leftColumn = pageControl_;
    // The point selection panel sits under the tree when it is registered.
    if (const TreePanelFactory* panel = FindTreePanelFactory()) {
        leftColumn = new QWidget(splitter);
        auto* column = new QVBoxLayout(leftColumn);
        column->setContentsMargins(0, 0, 0, 0);
        column->addWidget(pageControl_, 1);
        pointPanel_ = (*panel)(*this, leftColumn);
        if (pointPanel_)
            column->addWidget(pointPanel_);
    }
    splitter->addWidget(leftColumn);
    splitter->addWidget(mdiArea_);
    splitter->setStretchFactor(1, 1);
    splitter->setSizes({240, 780});
    setCentralWidget(splitter);

    setAcceptDrops(true);
    for (size_t i = 0; i < statusPanels_.size(); ++i) {
        statusPanels_[i] = new QLabel(this);
        statusPanels_[i]->setObjectName(QStringLiteral("StatusPanel%1").arg(i));
        statusPanels_[i]->setMinimumWidth(i == 1 ? 220 : 140);
        statusBar()->addWidget(statusPanels_[i]);
    }
    progressBar_ = new QProgressBar(this);
    progressBar_->setObjectName(QStringLiteral("ProgressBar"));
    progressBar_->setRange(0, 100);
    progressBar_->hide();
    statusBar()->addWidget(progressBar_, 1);
    statusPanels_[0]->setText(QStringLiteral("Normal mode"));
    WindowsMeasureMode = 1;

    LoadProgramCursors();

    NewObjectCounter = 0;
    CommandMode = 0;
    CurrentImage = nullptr;
    InitUserParameters(CurrentUser);
    history_.Clear();
    InstallServices(this);
    InstallLayoutHost(this);

    createCommands();
    SetEnglishCaptions(*this);
    createToolBars();
    connectTreeEvents();
    BindMenuStateTargets();

    timer1_ = new QTimer(this);
    timer1_->setObjectName(QStringLiteral("Timer1"));
    timer1_->setInterval(ApplicationSettings.AutoSaveInterval > 0 ? ApplicationSettings.AutoSaveInterval : 60000);
    connect(timer1_, &QTimer::timeout, this, &TMainForm::Timer1Timer);
    if (ApplicationSettings.AutoSaveOn)
        timer1_->start();

    QStringList recent;
    LoadUserSettings(recent);
    for (const QString& file : recent)
        history_.Add(file, true);
    refreshHistoryItems();
    if (timer1_->interval() != ApplicationSettings.AutoSaveInterval && ApplicationSettings.AutoSaveInterval > 0)
        timer1_->setInterval(ApplicationSettings.AutoSaveInterval);
    WriteLogLine(QStringLiteral("Windows login=") + GetWindowsLoginName());

    area->OnPictureClick = [this, area] {
        const int answer = ShowMessageBox(
            QStringLiteral("If Tevo does not do exactly it should, stay cool and\ra) read the instruction manual or b) "
                           "ask the programmer :-)\rShow background image again?"),
            MessageKind::Confirmation, ButtonSet({MessageButton::Yes, MessageButton::No}));
        if (answer == mrNo) {
            area->SetPicture(QPixmap());
            ApplicationSettings.Background = 0;
        }
    };
    if (ApplicationSettings.Background != 0) {
        const QString background = LocateResourceFile(QStringLiteral("TevoBg.jpg"));
        QPixmap picture;
        if (!background.isEmpty() && picture.load(background))
            area->SetPicture(picture);
    }

    if (const ImageWindowFactory* factory = FindImageWindowFactory())
        imageWindows_ = (*factory)(*this, *mdiArea_);
    else
        imageWindows_ = std::make_unique<TMeasureImageWindows>(*mdiArea_, thumbnailPage_);
    InstallImageWindowHost(this);
    // The zoom window lives as long as the main window.
    InstallZoomWindow(this);
}

TMainForm::~TMainForm()
{
    WriteLogLine(QStringLiteral("End of Tevo"));
    SetMainWindowFont({});
    timer1_->stop();
    SaveUserSettings(history_.Entries());
    ClearProjectData();
    CurrentProject.reset();
    // The windows go before the MDI area that holds them.
    imageWindows_.reset();
    if (&ImageWindowHost() == static_cast<TImageWindowHost*>(this))
        InstallImageWindowHost(nullptr);
    if (&Services() == static_cast<TevoServices*>(this))
        InstallServices(nullptr);
    if (&LayoutHost() == static_cast<TLayoutHost*>(this))
        InstallLayoutHost(nullptr);
    // The base class hides the docks and children after this body; their signals must no longer
    // reach this window, which is by then only a QWidget.
    DisconnectChildrenFrom(this);
}

// ---- First showing ----------------------------------------------------------------------------

void TMainForm::showEvent(QShowEvent* event)
{
    QMainWindow::showEvent(event);
    if (startedUp_)
        return;
    startedUp_ = true;
    if (!FormShow())
        QTimer::singleShot(0, this, &QWidget::close);
}

bool TMainForm::FormShow()
{
    startedUp_ = true;
    // A first start (no size given, none stored yet) takes the screen's available area.
    if (!testAttribute(Qt::WA_Resized)) {
        const QRect area = AvailableScreenArea(this);
        if (!area.isEmpty()) {
            setGeometry(area);
            showMaximized();
        }
    }
    if (ApplicationSettings.HelloForm != 0) {
        HelloForm().ShowStartScreen(this);
        helloShown_ = true;
    }
    RegistrationForm().Tag = 0;

    InitLayoutParameters(LayoutSettings);
    InitAlgorithmParameters(AlgorithmSettings);
    InitFunctionParameters(FunctionSettings);
    if (QFileInfo(ApplicationSettings.ParameterFile).isFile()) {
        int status = 0;
        ReadParameterFile(ApplicationSettings.ParameterFile, status);
    }

    TeachingList.clear();
    const QString teaching = LocateResourceFile(QStringLiteral("Tevoteaching.txt"));
    if (QFileInfo(teaching).isFile()) {
        TeachingList = readTextLines(teaching);
        TeachingFolder = QFileInfo(teaching).absolutePath();
    }

    RebuildProjectTree();
    createFrames();
    // The display switches show the settings just read.
    const std::pair<const char*, bool> switches[] = {{"sbShowImagePoints", LayoutSettings.ImagePoint.Show != 0},
                                                     {"sbShowObjectPoints", LayoutSettings.ObjectPoint.Show != 0},
                                                     {"tbShowPointNumbers", LayoutSettings.ImagePoint.ShowLabels != 0},
                                                     {"tbCursorLine", LayoutSettings.ShowCursorLine != 0}};
    for (const auto& [name, on] : switches)
        if (QAction* action = Command(QLatin1String(name)))
            action->setChecked(on);
    WriteLogLine(QStringLiteral("Initialisation done"));

    // A cancelled sign-in ends the program once the rest of the start-up has run.
    const bool signedIn = SignIn();
    if (signedIn)
        UpdateMenuState();

    if (!startProject_.isEmpty())
        OpenProject(startProject_, true, ProjectSourceTevo);
    else if (!hasArgument_ && ApplicationSettings.LoadLast != 0)
        LoadLastProject();

    SetNormalMode();
    UpdateMenuState();

    if (ApplicationSettings.SearchUpdates != 0 && newerVersionCheck_ && newerVersionCheck_()) {
        const int answer = ShowMessageBox(QStringLiteral("New program version available. Open download site?"),
                                          MessageKind::Confirmation,
                                          ButtonSet({MessageButton::Yes, MessageButton::No}));
        if (answer == mrYes)
            if (QDialog* updates = Dialog(QStringLiteral("TCheckVersionForm")))
                RunModal(*updates);
    }
    setWindowTitle(QStringLiteral("Tevo"));
    CurrentFolder = QDir::currentPath();
    return signedIn;
}

void TMainForm::createFrames()
{
    frames_.assign(FrameSlotCount, nullptr);
    docks_.assign(FrameSlotCount, nullptr);
    rightFrames_.clear();
    // Right frames that cannot share the dock's height come as tabs, named above them.
    setTabPosition(Qt::RightDockWidgetArea, QTabWidget::North);
    std::vector<QDockWidget*> strips;
    for (int i = 0; i < FrameSlotCount; ++i) {
        const TFrameSlot& slot = FrameSlots[static_cast<size_t>(i)];
        const FrameFactory* factory = FindFrameFactory(QLatin1String(slot.Name));
        if (!factory)
            continue;
        auto* dock = new QDockWidget(this);
        dock->setObjectName(QLatin1String(slot.Name) + QStringLiteral("Dock"));
        TFrame* frame = (*factory)(*this, dock);
        if (!frame) {
            delete dock;
            continue;
        }
        frame->setObjectName(QLatin1String(slot.Name));
        // A frame taller than its dock scrolls instead of growing the main window past the screen.
        dock->setWidget(ScrollingFrameHolder(frame, dock, slot.Dock == FrameDock::Bottom));
        dock->setWindowTitle(frame->windowTitle());
        // A frame with its own title row needs no second heading above it.
        if (frame->findChild<QWidget*>(QStringLiteral("spCloseFrame")))
            dock->setTitleBarWidget(new QWidget(dock));
        // A strip of fixed height (contrast, residuals) lies under the other bottom frames at the whole
        // width: beside the point table it was squeezed until its controls scrolled sideways.
        if (slot.Dock == FrameDock::Bottom && frame->maximumHeight() < QWIDGETSIZE_MAX)
            strips.push_back(dock);
        else
            addDockWidget(slot.Dock == FrameDock::Right ? Qt::RightDockWidgetArea : Qt::BottomDockWidgetArea, dock);
        connect(dock, &QDockWidget::visibilityChanged, this, [this] {
            ComputeImageWindowSize();
            refreshSwitchStates();
        });
        dock->installEventFilter(new TDockCloseFilter(*frame, dock));
        frame->InitFrame();
        // Its texts set, the frame may need a wider dock.
        if (auto* holder = qobject_cast<QScrollArea*>(dock->widget()))
            SizeFrameHolder(*holder, slot.Dock == FrameDock::Bottom);
        dock->setWindowTitle(dockTitle(*frame));
        frame->Tag = slot.Tag;
        dock->hide();
        frames_[static_cast<size_t>(i)] = frame;
        docks_[static_cast<size_t>(i)] = dock;
        if (slot.Dock == FrameDock::Right)
            rightFrames_.push_back(frame);
    }
    for (QDockWidget* dock : strips) {
        addDockWidget(Qt::BottomDockWidgetArea, dock, Qt::Vertical);
        dock->hide();
    }
}

TFrame* TMainForm::Frame(const QString& name) const
{
    const int slot = FrameSlotIndex(name);
    return slot < 0 || frames_.empty() ? nullptr : frames_[static_cast<size_t>(slot)];
}

QDockWidget* TMainForm::DockOf(const TFrame* frame) const
{
    for (size_t i = 0; i < frames_.size(); ++i)
        if (frames_[i] && frames_[i] == frame)
            return docks_[i];
    return nullptr;
}

QString TMainForm::dockTitle(const TFrame& frame)
{
    // A frame with its own title row names itself there ("Exercises" or "Assistant").
    if (const auto* panel = frame.findChild<QLabel*>(QStringLiteral("Panel2")); panel && !panel->text().isEmpty())
        return panel->text();
    return frame.windowTitle();
}

int TMainForm::rightDockNeed(const QDockWidget& dock) const
{
    // The least height at which the frame shows every control, its buttons included, and none of
    // its middle parts scrolled.
    const auto* holder = qobject_cast<const QScrollArea*>(dock.widget());
    const QWidget* content = holder && holder->widget() ? holder->widget() : dock.widget();
    int need = content ? FrameFullHeight(*content) : 0;
    if (const QWidget* title = dock.titleBarWidget())
        need += title->sizeHint().height();
    else
        need += style()->pixelMetric(QStyle::PM_TitleBarHeight, nullptr, &dock);
    return need;
}

TRightDockJoin TMainForm::joinRightDock(QDockWidget& dock)
{
    // The frames shown in the right dock, a group of tabs counted once by its tallest frame.
    std::vector<std::vector<QDockWidget*>> groups;
    for (QDockWidget* other : docks_) {
        if (!other || other == &dock || other->isHidden() || other->isFloating() ||
            dockWidgetArea(other) != Qt::RightDockWidgetArea)
            continue;
        const bool grouped = std::any_of(groups.begin(), groups.end(), [other](const auto& g) {
            return std::find(g.begin(), g.end(), other) != g.end();
        });
        if (grouped)
            continue;
        std::vector<QDockWidget*> group{other};
        for (QDockWidget* tab : tabifiedDockWidgets(other))
            if (tab != &dock && !tab->isHidden())
                group.push_back(tab);
        groups.push_back(group);
    }
    std::vector<int> needs;
    std::size_t tallest = 0;
    for (std::size_t g = 0; g < groups.size(); ++g) {
        int need = 0;
        for (const QDockWidget* member : groups[g])
            need = std::max(need, rightDockNeed(*member));
        needs.push_back(need);
        if (need > needs[tallest])
            tallest = g;
    }
    const int room = centralWidget() ? centralWidget()->height() : height();
    const int separator = style()->pixelMetric(QStyle::PM_DockWidgetSeparatorExtent, nullptr, this);
    const TRightDockJoin join = JoinRightDock(needs, rightDockNeed(dock), room, separator);
    // Placed afresh: out of the tabs it may have shared when it was shown last.
    removeDockWidget(&dock);
    if (join == TRightDockJoin::Tab)
        tabifyDockWidget(groups[tallest].front(), &dock);
    else
        addDockWidget(Qt::RightDockWidgetArea, &dock, Qt::Vertical);
    return join;
}

void TMainForm::ShowFrame(TFrame* frame, bool visible)
{
    QDockWidget* dock = DockOf(frame);
    if (!dock)
        return;
    // A right frame shares the dock's height with those shown only where each keeps every control
    // in view; otherwise it comes as a tab of its own on top.
    if (visible && !dock->isFloating() && dockWidgetArea(dock) == Qt::RightDockWidgetArea) {
        // As wide as the frame needs with the texts it shows now, whatever frame narrowed the dock.
        if (auto* holder = qobject_cast<QScrollArea*>(dock->widget()))
            SizeFrameHolder(*holder, false);
        // The title names the frame's tab.
        dock->setWindowTitle(dockTitle(*frame));
        const TRightDockJoin join = dock->isHidden() ? joinRightDock(*dock) : TRightDockJoin::Alone;
        dock->setVisible(true);
        dock->raise();
        if (join == TRightDockJoin::Below)
            resizeDocks({dock}, {rightDockNeed(*dock)}, Qt::Vertical);
    }
    // The focus in a frame that goes would move on to the next widget that takes it: an image window's,
    // whose activation makes its image the current one and moves the project tree to it. It stays
    // with the main window instead. While the main window is not active (a question box just went,
    // the click on Close comes before the window system's activation) the focus it will give back is
    // its own focus widget: a hidden one would hand the activation on to an image window.
    if (!visible && !dock->isHidden())
        for (const QWidget* focus : {QApplication::focusWidget(), focusWidget()})
            if (focus && dock->isAncestorOf(focus)) {
                setFocus(Qt::OtherFocusReason);
                break;
            }
    const bool showing = visible && dock->isHidden();
    dock->setVisible(visible);
    // A bottom frame (the point table) opens a third of the window high or as high as it was, not a
    // few rows (a strip shown before it leaves the dock area no higher); a strip of fixed height (the
    // contrast bar, the residuals) just its own height.
    if (showing && !dock->isFloating() && dockWidgetArea(dock) == Qt::BottomDockWidgetArea) {
        const bool strip = frame->maximumHeight() < QWIDGETSIZE_MAX;
        resizeDocks({dock},
                    {strip ? dock->sizeHint().height() - dock->widget()->sizeHint().height() + frame->maximumHeight()
                           : std::max(dock->height(), height() / 3)},
                    Qt::Vertical);
    }
}

QDialog* TMainForm::Dialog(const QString& name)
{
    if (QDialog* dialog = dialogs_.value(name))
        return dialog;
    const DialogFactory* factory = FindDialogFactory(name);
    if (!factory)
        return nullptr;
    QDialog* dialog = (*factory)(*this, this);
    if (dialog) {
        dialog->setObjectName(name);
        KeepOnScreenWhenShown(*dialog);
        dialogs_.insert(name, dialog);
    }
    return dialog;
}

// ---- Closing ------------------------------------------------------------------------------------

void TMainForm::closeEvent(QCloseEvent* event)
{
    if (CurrentProject && !SaveOrCloseProject(true, CurrentProject->Modified, true, false)) {
        event->ignore();
        return;
    }
    timer1_->stop();
    // Frames and the splash go with the main window.
    for (const auto& dialog : dialogs_)
        if (dialog)
            dialog->hide();
    CloseSplash();
    MessageWindow().hide();
    event->accept();
}

void TMainForm::wheelEvent(QWheelEvent* event)
{
    if ((event->modifiers() & Qt::ControlModifier) && imageWindows_ && imageWindows_->ActiveImage()) {
        imageWindows_->WheelActiveWindow(*event);
        event->accept();
        return;
    }
    QMainWindow::wheelEvent(event);
}

// ---- Command framework --------------------------------------------------------------------------

bool TMainForm::CheckPreconditions(std::uint16_t bits, const QString& helpKeyword)
{
    const QString message = PreconditionMessage(bits, CurrentPreconditionState());
    if (message.isEmpty())
        return true;
    ShowMessageBoxHelp(message, MessageKind::Error, ButtonSet({MessageButton::OK, MessageButton::Help}), helpKeyword);
    return false;
}

void TMainForm::BeginMenuCommand(QAction* item, std::uint8_t value)
{
    CloseSplash();
    if (!item)
        return;
    CommandMode = value;
    timer1_->stop();
    UpdateMenuState();
    ClearMomentaryStatus();
    ShowStatusText(0, withoutAmpersands(item->text()));
    TeachingDocument.clear();
    const QString path = MenuItemPath(item);
    if (!path.isEmpty())
        TeachingDocument = LookUpTeachingDocument(TeachingList, path, TeachingFolder);
    UpdateQuickHelp(18, withoutAmpersands(item->text()));
}

void TMainForm::EndMenuCommand()
{
    ShowStatusText(0, QStringLiteral("Normal mode"));
    // Mends the autosave running against the user's switch: the timer restarts only when it is on.
    if (ApplicationSettings.AutoSaveOn)
        timer1_->start();
    CommandMode = 0;
    UpdateMenuState();
    UpdateQuickHelp(1, QString());
}

void TMainForm::SetNormalMode()
{
    if (QAction* normal = Command(QStringLiteral("tbNormalMode")))
        normal->setChecked(true);
    if (imageWindows_)
        if (TImageRecord* active = imageWindows_->ActiveImage())
            imageWindows_->SetWindowMode(*active, 1);
    if (CurrentImage && CurrentImage->Picture && !CurrentImage->Picture->IsEmpty()) {
        const qint64 pixels = qint64(CurrentImage->Picture->Width()) * CurrentImage->Picture->Height();
        if (!CurrentImage->Histogram || pixels > (*CurrentImage->Histogram)[0].HistCount)
            ComputeImageHistogram(*CurrentImage, nullptr,
                                  QRect(0, 0, CurrentImage->Picture->Width(), CurrentImage->Picture->Height()));
    }
    SetWindowsMeasureMode(1);
    LayoutSettings.ShowCursorLine = 0;
    if (QAction* line = Command(QStringLiteral("tbCursorLine")))
        line->setChecked(false);
    if (pointPanel_)
        if (auto* catchPoint = pointPanel_->findChild<QAbstractButton*>(QStringLiteral("sbCatchPoint")))
            catchPoint->setChecked(false);
    EndMenuCommand();
}

void TMainForm::SetWindowsMeasureMode(std::uint8_t mode)
{
    WindowsMeasureMode = mode;
    if (!imageWindows_)
        return;
    for (int i = 0; i < ProjectImages.Count(); ++i)
        if (TImageRecord* image = ProjectImages.Object(i); image && image->Window)
            imageWindows_->SetWindowMode(*image, mode);
}

bool TMainForm::CommandFrameShown() const
{
    return std::any_of(rightFrames_.begin(), rightFrames_.end(), [this](const TFrame* frame) {
        const QDockWidget* dock = frame->Tag == 0 ? DockOf(frame) : nullptr;
        return dock && !dock->isHidden();
    });
}

void TMainForm::HideRightFrames()
{
    for (TFrame* frame : rightFrames_) {
        if (frame->Tag != 0)
            continue;
        QDockWidget* dock = DockOf(frame);
        if (!dock || dock->isHidden())
            continue;
        // Mends a hidden frame measuring on and holding the project's residuals in its unsaved copy.
        frame->CleanUpFrame();
        dock->hide();
    }
}

void TMainForm::RefreshViews()
{
    if (CurrentImage)
        ShowStatusText(1, QString::number(CurrentImage->ImageNumber) + QLatin1Char(':') +
                              QFileInfo(CurrentImage->ImageFile).fileName());
    else
        ShowStatusText(1, QStringLiteral("No image"));
    refreshSwitchStates();
    // The information frames that show the current state follow it while they are visible.
    const auto refreshFrame = [this](const char* name) {
        if (TFrame* frame = Frame(QLatin1String(name)))
            if (QDockWidget* dock = DockOf(frame); dock && !dock->isHidden())
                frame->RefreshView();
    };
    refreshFrame("Frame3DGraphics");
    refillPointTable();
    for (const char* name : {"FrameImageInfo", "FrameObjectInfo"})
        refreshFrame(name);
    if (pointPanel_)
        if (QWidget* chips = pointPanel_->findChild<QWidget*>(QStringLiteral("PointImageCtrl1")); chips && chips->isVisible())
            chips->update();
    for (const char* name : {"FrameResiduals", "FrameExercise"})
        refreshFrame(name);
    if (overviewNote_)
        overviewNote_->raise();
}

void TMainForm::refillPointTable()
{
    auto* table = dynamic_cast<TFramePoints*>(Frame(QStringLiteral("FramePoints")));
    const QDockWidget* dock = table ? DockOf(table) : nullptr;
    if (dock && !dock->isHidden())
        table->FillTable(objectPointButton_ && objectPointButton_->isChecked() ? ptObjectPoints : ptImagePoints);
}

void TMainForm::refreshSwitchStates()
{
    // The last project's button names it.
    if (QAction* loadLast = Command(QStringLiteral("tbLoadLast"))) {
        loadLast->setToolTip(history_.Count() > 0 ? history_.Caption(0) : EnglishCaption(QStringLiteral("tbLoadLast")));
    }
    // Buttons and Windows items show what is on, however it was switched (a frame's own close too).
    auto shown = [this](const char* name) {
        const TFrame* frame = Frame(QLatin1String(name));
        const QDockWidget* dock = frame ? DockOf(frame) : nullptr;
        return dock && !dock->isHidden();
    };
    const QDialog* overview = dialogs_.value(QStringLiteral("TOverviewForm"));
    const bool overviewShown = overview && overview->isVisible();
    const std::pair<const char*, bool> states[] = {
        {"tbShowXYCoords", shown("FrameCoord1")},
        {"sbShowImagePoints", LayoutSettings.ImagePoint.Show != 0},
        {"sbShowObjectPoints", LayoutSettings.ObjectPoint.Show != 0},
        {"tbShowPointNumbers", LayoutSettings.ObjectPoint.ShowLabels != 0 || LayoutSettings.ImagePoint.ShowLabels != 0},
        {"tbContrastSlider", shown("FrameContrast")},
        {"tbFramePoints", shown("FramePoints")},
        {"FrameKoordinaten1", shown("FrameCoord1")},
        {"FramePunktkoordinaten1", shown("FramePoints")},
        {"FrameGrafikFenster1", shown("Frame3DGraphics")},
        {"FrameBildeigenschaften1", shown("FrameImageInfo")},
        {"FrameObjekteigenschaften1", shown("FrameObjectInfo")},
        // The other two frame toggles are marked alike, so every item says whether its frame is open.
        {"ZoomFenster1", shown("FrameZoomImages")},
        {"FensterResiduen1", shown("FrameResiduals")},
        {"FensterSchalterleiste1", buttonToolBar_ && !buttonToolBar_->isHidden()},
        {"FensterUebersichtsbilder1", overviewShown},
        // The button opens the Image properties frame: following the overview window, it came up
        // again at every click.
        {"tbOverviewWindow", shown("FrameImageInfo")},
    };
    for (const auto& [name, on] : states)
        if (QAction* action = Command(QLatin1String(name))) {
            action->setCheckable(true);
            action->setChecked(on);
        }
}

void TMainForm::ShowStatusText(int panel, const QString& text)
{
    if (panel < 0 || panel >= static_cast<int>(statusPanels_.size()))
        return;
    statusPanels_[static_cast<size_t>(panel)]->setText(text);
    statusPanels_[static_cast<size_t>(panel)]->repaint();
}

void TMainForm::ClearMomentaryStatus()
{
    for (size_t i = 2; i < statusPanels_.size(); ++i)
        statusPanels_[i]->clear();
}

QString TMainForm::StatusText(int panel) const
{
    if (panel < 0 || panel >= static_cast<int>(statusPanels_.size()))
        return {};
    return statusPanels_[static_cast<size_t>(panel)]->text();
}

void TMainForm::ShowProgressBar()
{
    progressBar_->setValue(0);
    progressBar_->show();
}

void TMainForm::SetProgressPosition(int position)
{
    progressBar_->setValue(std::clamp(position, 0, 100));
}

void TMainForm::HideProgressBar()
{
    progressBar_->hide();
}

TImageRecord* TMainForm::AddImageToProject(TImageRecord* record, const QString& imageFile, int wantedNumber)
{
    // The image windows' library does the work; without it no image joins the project.
    if (!imageWindows_)
        return record;
    return imageWindows_->AddImageToProject(record, imageFile, wantedNumber);
}

int TMainForm::NewImageCounter()
{
    const TImageWindowManager* windows = ImageWindows();
    return windows ? windows->NewImageCounter : 1;
}

void TMainForm::ShowImageWindow(TImageRecord* record)
{
    if (imageWindows_)
        imageWindows_->ShowImageWindow(record);
}

void TMainForm::ReportProtocolFailure(const QString& message)
{
    const auto show = [message] {
        ShowMessageBox(message, MessageKind::Error, ButtonSet({MessageButton::OK}));
    };
    if (QThread::currentThread() == thread())
        show();
    else
        QMetaObject::invokeMethod(this, show, Qt::QueuedConnection);
}

void TMainForm::ShowStatusNote(const QString& text)
{
    ShowStatusText(2, text);
}

void TMainForm::ShowMessage(const QString& text)
{
    const auto show = [text] { ShowMessageBox(text, MessageKind::Information, ButtonSet({MessageButton::OK})); };
    if (QThread::currentThread() == thread())
        show();
    else
        QMetaObject::invokeMethod(this, show, Qt::QueuedConnection);
}

void TMainForm::SetAutoSaveTimer(bool enabled, int intervalMs)
{
    if (intervalMs > 0)
        timer1_->setInterval(intervalMs);
    if (enabled)
        timer1_->start();
    else
        timer1_->stop();
}

void TMainForm::OpenManualAt(const QString& manualFile, const QString& topic)
{
    // The services' default does nothing; the shared helper finds the manual and starts the reader.
    ::OpenManualAt(manualFile, topic);
}

// ---- Project life cycle -------------------------------------------------------------------------

void TMainForm::NewProject()
{
    lifecycle_.NewProject();
}

int TMainForm::OpenProject(const QString& fileName, bool replace, int type)
{
    return lifecycle_.OpenProject(fileName, replace, type);
}

bool TMainForm::SaveOrCloseProject(bool ask, bool save, bool close, bool writeAlways)
{
    return lifecycle_.SaveOrCloseProject(ask, save, close, writeAlways);
}

void TMainForm::ClearProjectData()
{
    lifecycle_.ClearProjectData();
}

void TMainForm::SetBusy(bool busy)
{
    if (busy)
        QApplication::setOverrideCursor(Qt::WaitCursor);
    else if (QApplication::overrideCursor())
        QApplication::restoreOverrideCursor();
    projectTree_->setUpdatesEnabled(!busy);
}

void TMainForm::ShowWaitMessage(const QString& text)
{
    MessageWindow().ShowWaitMessage(text);
}

void TMainForm::AllowWaitAbort()
{
    MessageWindow().AllowAbort();
}

bool TMainForm::WaitAborted()
{
    return MessageWindow().isVisible() && MessageWindow().Aborted();
}

void TMainForm::HideWaitMessage()
{
    MessageWindow().hide();
}

void TMainForm::CloseSplash()
{
    if (helloShown_ && HelloForm().isVisible())
        HelloForm().close();
}

void TMainForm::SetCurrentFolder(const QString& folder)
{
    CurrentFolder = folder;
    // Protocols named bare and file dialogs without a folder of their own start in this folder.
    if (QFileInfo(folder).isDir())
        QDir::setCurrent(folder);
}

void TMainForm::RunMenuItem(const QString& name)
{
    if (QAction* item = Command(name))
        item->trigger();
}

void TMainForm::SetExerciseFolder(const QString& folder)
{
    SetCurrentFolder(folder);
}

void TMainForm::RestoreWindowLayout()
{
    restoreOverviewWindow();
    const WindowRectRecord& place = LayoutSettings.MainFormWindowRect;
    if (place.State == 2) {
        showMaximized();
        return;
    }
    if (place.State != 0 || place.Right <= place.Left || place.Bottom <= place.Top)
        return;
    // Kept on a screen: a place stored on a larger or another desktop is moved into this one.
    const QRect rect = KeptInside(QRect(place.Left, place.Top, place.Right - place.Left, place.Bottom - place.Top),
                                  AvailableScreenArea(this));
    showNormal();
    setGeometry(rect);
}

void TMainForm::restoreOverviewWindow()
{
    // The overview window takes its stored place when it exists, and comes up when the layout shows it.
    const bool shown = LayoutSettings.OverviewFormVisible != 0;
    if (!shown && !dialogs_.value(QStringLiteral("TOverviewForm")))
        return;
    QDialog* overview = Dialog(QStringLiteral("TOverviewForm"));
    if (!overview)
        return;
    const WindowRectRecord& place = LayoutSettings.OverviewFormRect;
    if (place.State == 2) {
        overview->setWindowState(Qt::WindowMaximized);
    } else if (place.State == 0 && place.Right > place.Left && place.Bottom > place.Top) {
        overview->setWindowState(Qt::WindowNoState);
        PlaceOnScreen(*overview, QRect(place.Left, place.Top, place.Right - place.Left, place.Bottom - place.Top),
                      *this);
    }
    if (shown) {
        overview->show();
        overview->raise();
    }
}

bool TMainForm::OverviewWindowPlace(WindowRectRecord& place, bool& visible) const
{
    const QDialog* overview = dialogs_.value(QStringLiteral("TOverviewForm"));
    if (!overview)
        return false;
    place.State = overview->isMaximized() ? 2 : (overview->isMinimized() ? 1 : 0);
    const QRect rect = overview->normalGeometry().isValid() ? overview->normalGeometry() : overview->geometry();
    place.Left = rect.left();
    place.Top = rect.top();
    place.Right = rect.left() + rect.width();
    place.Bottom = rect.top() + rect.height();
    visible = overview->isVisible();
    return true;
}

void TMainForm::ShowFramesByLayout()
{
    const std::pair<const char*, std::uint8_t> frames[] = {
        {"FrameCoord1", LayoutSettings.ShowFrameCursor},       {"FramePoints", LayoutSettings.ShowFramePoints},
        {"FrameZoomImages", LayoutSettings.ShowFrameZoom},     {"FrameHelp", LayoutSettings.ShowFrameHelp},
        {"FrameImageInfo", LayoutSettings.ShowFrameImageInfo}, {"FrameObjectInfo", LayoutSettings.ShowFrameObjectInfo},
        {"FrameContrast", LayoutSettings.ShowFrameContrast},
    };
    for (const auto& [name, show] : frames)
        if (TFrame* frame = Frame(QLatin1String(name)))
            ShowFrame(frame, show != 0);
}

TImageRecord* TMainForm::FirstWindowImage()
{
    for (int i = 0; i < ProjectImages.Count(); ++i)
        if (TImageRecord* image = ProjectImages.Object(i); image && image->Window)
            return image;
    return nullptr;
}

void TMainForm::SelectCurrentImage()
{
    if (TImageWindowManager* windows = ImageWindows())
        windows->SelectCurrentImage(CurrentImage);
    if (CurrentImage && CurrentImage->Window)
        ShowImageWindow(CurrentImage);
    RefreshViews();
}

void TMainForm::CloseAllImageWindows()
{
    if (TImageWindowManager* windows = ImageWindows())
        windows->CloseAllImageWindows();
}

void TMainForm::SaveModifiedImages(bool leaving)
{
    TImageWindowManager* windows = ImageWindows();
    if (!windows)
        return;
    for (int i = 0; i < ProjectImages.Count(); ++i)
        if (TImageRecord* image = ProjectImages.Object(i); image && !leaving) {
            if (image->Picture && image->Picture->Modified())
                windows->SaveImageAs(image, true, false);
        } else if (image && HasUnsavedPicture(*image)) {
            // Mends a drawing lost unasked: closing the project frees the windows without their transfer question.
            windows->SaveUnsavedPicture(image);
            // Mends a drawing dropped without a word (its dialog left, another file not replaced): on
            // leaving, the status bar that says so goes with the window.
            if (HasUnsavedPicture(*image))
                ShowMessageBox(QStringLiteral("Image %1: the changed picture was not saved.").arg(image->ImageNumber),
                               MessageKind::Warning, ButtonBit(MessageButton::OK));
        }
}

TImageWindowManager* TMainForm::ImageWindows() const
{
    auto* windows = dynamic_cast<TMeasureImageWindows*>(imageWindows_.get());
    return windows ? &windows->Manager() : nullptr;
}

void TMainForm::ComputeImageWindowSize()
{
    TImageWindowManager* windows = ImageWindows();
    if (!windows)
        return;
    // The MDI area already excludes the project panel, tool bars, docked frames and status bar.
    windows->ComputeImageWindowSize(mdiArea_->width(), mdiArea_->height(), 0, 0, 0, 0, 0);
}

void TMainForm::resizeEvent(QResizeEvent* event)
{
    QMainWindow::resizeEvent(event);
    ComputeImageWindowSize();
}

// ---- Image windows' host -----------------------------------------------------------------------

void TMainForm::CurrentImageSelected(TImageRecord* record, bool changed)
{
    // A selection of several nodes (for a drag or a command) stays; the image combo follows all the same.
    if (projectTree_->selectionModel()->selectedIndexes().size() < 2)
        projectTreeControl_->SelectImage(record);
    else
        projectTreeControl_->SelectComboImage(record);
    // The visible frames follow the new current image.
    auto visible = [this](const char* name) -> TFrame* {
        TFrame* frame = Frame(QLatin1String(name));
        const QDockWidget* dock = frame ? DockOf(frame) : nullptr;
        return dock && !dock->isHidden() ? frame : nullptr;
    };
    // Mends the measuring frames prepared anew (rows, measured point and typed entries lost) when the
    // window of the image they follow is activated again, as by a restore or a return from another program.
    TChildForm1* window = ImageWindowOf(record);
    const bool again = !changed && window && window == ActiveImageWindow && framesWindow_ == window;
    framesWindow_ = window && window == ActiveImageWindow ? window : nullptr;
    if (!again)
        for (const char* name : {"FrameImageMeas", "FrameGCPMeas", "FrameEdgeMeas", "FrameObjectMeas", "FramePolygons"})
            if (TFrame* frame = visible(name))
                frame->PrepareFrame();
    if (TFrame* frame = visible("FrameInterior"))
        frame->CurrentImageChanged();
    if (TFrame* frame = visible("Frame3DGraphics"))
        frame->RefreshView();
    if (changed)
        refillPointTable();
    if (TFrame* frame = visible("FrameImageInfo"))
        frame->RefreshView();
}

void TMainForm::StartImageMeasurement()
{
    MessenBildkoordinaten1Click();
}

bool TMainForm::IsImageMeasurementFrameVisible() const
{
    const TFrame* frame = Frame(QStringLiteral("FrameImageMeas"));
    const QDockWidget* dock = frame ? DockOf(frame) : nullptr;
    return dock && !dock->isHidden();
}

int TMainForm::RelativeOrientationFrameWidth() const
{
    // The MDI area already leaves out the docks shown; a hidden relative orientation frame is about to
    // take its width from the area, unless another right frame holds the dock area open already.
    const TFrame* frame = Frame(QStringLiteral("FrameRelOri"));
    QDockWidget* dock = frame ? DockOf(frame) : nullptr;
    if (!dock || !dock->isHidden())
        return 0;
    auto* self = const_cast<TMainForm*>(this);
    for (QDockWidget* other : findChildren<QDockWidget*>())
        if (other != dock && !other->isHidden() && !other->isFloating()
            && self->dockWidgetArea(other) == Qt::RightDockWidgetArea)
            return 0;
    const int separator = style()->pixelMetric(QStyle::PM_DockWidgetSeparatorExtent, nullptr, this);
    return std::max(dock->width(), dock->sizeHint().width()) + separator;
}

void TMainForm::ImagePointsChanged(TImageRecord* /*record*/, int number)
{
    pointsChanged(0, number);
}

void TMainForm::ObjectPointsChanged(int number)
{
    pointsChanged(1, number);
}

void TMainForm::pointsChanged(int kind, int number)
{
    // The table is a snapshot: a measuring frame that changed points has it refilled with their kind
    // and, for a stored point, the point's row selected.
    auto* table = dynamic_cast<TFramePoints*>(Frame(QStringLiteral("FramePoints")));
    if (!table || !table->isVisible())
        return;
    table->FillTable(kind);
    if (number > 0)
        table->SelectPoint(number);
}

void TMainForm::MeasuringFrameClosed()
{
    // The frame's close ends its command; the measured points count in the images' statistics.
    if (TFrame* frame = Frame(QStringLiteral("FrameImageMeas")))
        ShowFrame(frame, false);
    UpdateAllImageStatistics();
    UpdateImageTree();
    SetNormalMode();
    RefreshViews();
}

// The measuring frames' options button and their "Image coordinates" item; the relative orientation
// frame's options button also chooses its adjustment set.
void TMainForm::ShowOptions(int pageTag, int adjustmentSet)
{
    RunDialogCommand({.Dialog = "TOptionsForm1", .Kept = true,
                      .Before =
                          [pageTag, adjustmentSet](QDialog& dialog) {
                              SetDialogPage(dialog, pageTag);
                              dialog.setProperty("AdjustmentFunction", adjustmentSet);
                          },
                      .After = [this](QDialog&, int) {
                          RefreshViews();
                          if (TImageWindowManager* windows = ImageWindows())
                              windows->RedrawAllImageWindows();
                      }});
}

void TMainForm::ShowImagePropertiesPage(int page)
{
    if (!CurrentImage)
        return;
    RunDialogCommand({.Dialog = "TImagePropertiesForm", .Kept = true, .Modifies = true,
                      .Before = [page](QDialog& dialog) { SetDialogPage(dialog, page); }});
    UpdateImageTree();
}

namespace {
// The project's save dialog asks before replacing another file, never before its own file: Qt's
// question defaults to No, so Return at it looped back into the dialog when saving in place.
class TProjectSaveDialog : public TSaveFileDialog {
public:
    TProjectSaveDialog(QWidget* parent, const QString& own)
        : TSaveFileDialog(parent, QStringLiteral("Save project"),
                          {{QStringLiteral("tvj"), true}, {QStringLiteral("tvj"), true}}),
          own_(own)
    {
    }

protected:
    bool mayWrite(const QString& target) override
    {
        // Mends a name with a line break: the project reopened without its objects, and the next
        // save emptied the object file.
        if (const QString refusal = ProjectNameRefusal(target); !refusal.isEmpty()) {
            ShowMessageBox(refusal, MessageKind::Warning, ButtonBit(MessageButton::OK));
            return false;
        }
        return !SaveAsksBeforeReplacing(target, own_) || ConfirmFileReplace(target);
    }

private:
    QString own_;
};
}  // namespace

bool TMainForm::ChooseProjectFile(const QString& proposed, QString& chosen, bool& archive, const QString& reason)
{
    const QString projectFilter = QStringLiteral("Tevo Project (*.tvj)");
    const QString archiveFilter = QStringLiteral("Project archive (*.tvj)");
    TProjectSaveDialog dialog(this, CurrentProject ? CurrentProject->FileName : QString());
    dialog.setNameFilters({projectFilter, archiveFilter});
    dialog.setDefaultSuffix(QStringLiteral("tvj"));
    const QString folder = proposed.isEmpty() ? CurrentFolder : QFileInfo(proposed).absolutePath();
    if (!folder.isEmpty())
        dialog.setDirectory(folder);
    if (!proposed.isEmpty())
        dialog.selectFile(proposed);
    if (!reason.isEmpty()) {
        // One line under the file fields says why Save came here.
        auto* why = new QLabel(reason, &dialog);
        why->setObjectName(QStringLiteral("SaveAsReason"));
        why->setWordWrap(true);
        if (auto* grid = qobject_cast<QGridLayout*>(dialog.layout()))
            grid->addWidget(why, grid->rowCount(), 0, 1, grid->columnCount());
    }
    if (RunModal(dialog) != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return false;
    chosen = dialog.selectedFiles().first();
    archive = dialog.selectedNameFilter() == archiveFilter;
    return !chosen.isEmpty();
}

void TMainForm::ProjectChanged()
{
    backupFailureReported_ = false;
    if (auto* panel = dynamic_cast<TPointPanelView*>(pointPanel_.data()))
        panel->ResetPointNumber();
}

void TMainForm::ProjectClosing()
{
    // What the status bar said of the project's images goes with them.
    ClearMomentaryStatus();
    // Frames and kept dialogs live for the whole run; none may point into the project that goes,
    // whether it is shown or not.
    for (TFrame* frame : frames_)
        if (frame)
            frame->DropProject();
    if (projectTreeControl_)
        projectTreeControl_->DropProject();
    for (const QPointer<QDialog>& dialog : std::as_const(dialogs_))
        if (auto* bound = dynamic_cast<TProjectBound*>(dialog.data()))
            bound->DropProject();
    DropSelectFormsProject();
}

// ---- Project tree and caption --------------------------------------------------------------------

void TMainForm::SelectProjectNode()
{
    projectTreeControl_->SelectRootNode();
}

void TMainForm::RebuildProjectTree()
{
    projectTreeControl_->RebuildProjectTree(QStringLiteral("Project"));
    SetProjectCaption();
}

void TMainForm::SetProjectCaption()
{
    QString node;
    QString caption = QStringLiteral("Tevo");
    if (CurrentProject) {
        const QString name = QFileInfo(CurrentProject->FileName).fileName();
        node = QStringLiteral("Project: ") + name;
        caption += QStringLiteral(" - ") + name;
    } else {
        node = QStringLiteral("<New project>");
    }
    projectTreeControl_->SetProjectText(node);
    setWindowTitle(caption);
}

QString TMainForm::ProjectNodeText() const
{
    TProjectTreeModel& model = projectTreeControl_->Model();
    return model.data(model.RootIndex()).toString();
}

void TMainForm::UpdateProjectTree()
{
    projectTreeControl_->UpdateProjectTree();
}

void TMainForm::UpdateCameraTree()
{
    projectTreeControl_->UpdateCameraTree();
}

void TMainForm::UpdateImageTree()
{
    projectTreeControl_->UpdateImageTree();
}

void TMainForm::UpdateObjectTree()
{
    projectTreeControl_->UpdateObjectTree();
}

void TMainForm::UpdateModelTree()
{
    projectTreeControl_->UpdateModelTree();
}

void TMainForm::UpdateImageStateIcons()
{
    projectTreeControl_->UpdateImageStateIcons();
}

void TMainForm::SelectAllImageNodes()
{
    projectTreeControl_->SelectAllImageNodes();
}

// ---- Recent projects, dropped files, backup ----------------------------------------------------------

void TMainForm::AddToHistory(const QString& fileName)
{
    AddToHistory(fileName, false);
}

void TMainForm::AddToHistory(const QString& fileName, bool append)
{
    history_.Add(fileName, append);
    refreshHistoryItems();
}

void TMainForm::refreshHistoryItems()
{
    for (int i = 0; i < static_cast<int>(historyItems_.size()); ++i) {
        QAction* item = historyItems_[static_cast<size_t>(i)];
        const bool used = i < history_.Count();
        QString caption = history_.Caption(i);
        caption.replace(QLatin1Char('&'), QStringLiteral("&&"));
        // A hidden entry keeps its design caption ("&1:" .. "&4:", "5:" .. "8:"), which the layout block lists.
        item->setText(used ? (i < 4 ? QStringLiteral("&") : QString()) + caption : EnglishCaption(item->objectName()));
        item->setData(used ? history_.Entries().at(i) : QString());
        item->setVisible(used);
    }
    if (historyLine_)
        historyLine_->setVisible(history_.Count() > 0);
}

void TMainForm::OpenHistoryEntry(int index)
{
    if (index >= 0 && index < static_cast<int>(historyItems_.size()))
        HistoryMenu1Click(historyItems_[static_cast<size_t>(index)]);
}

void TMainForm::LoadLastProject()
{
    OpenHistoryEntry(0);
}

void TMainForm::HandleDroppedFiles(const QStringList& files)
{
    SetNormalMode();
    ::HandleDroppedFiles(files, lifecycle_, *this);
    UpdateProjectTree();
    RefreshViews();
    UpdateMenuState();
}

void TMainForm::dragEnterEvent(QDragEnterEvent* event)
{
    // Files from outside, or images dragged out of the project tree.
    if (event->mimeData()->hasUrls() || event->mimeData()->hasFormat(QLatin1String(TreeDragMimeType)))
        event->acceptProposedAction();
}

void TMainForm::dropEvent(QDropEvent* event)
{
    if (event->mimeData()->hasFormat(QLatin1String(TreeDragMimeType))) {
        event->acceptProposedAction();
        projectTreeControl_->FormDragDrop();
        return;
    }
    QStringList files;
    for (const QUrl& url : event->mimeData()->urls())
        if (url.isLocalFile())
            files << url.toLocalFile();
    event->acceptProposedAction();
    if (!files.isEmpty())
        HandleDroppedFiles(files);
}

void TMainForm::AutoSave()
{
    if (!CurrentProject || !BackupDue(true, CurrentProject->Modified, timer1Tag_))
        return;
    const QString panel = StatusText(2);
    ShowStatusText(2, QStringLiteral("Auto saving"));
    const int status = WriteBackupCopy(*CurrentProject);
    ShowStatusText(2, panel);
    if (status != 0 && !backupFailureReported_) {
        // Told once per project; later ticks keep trying without asking again.
        backupFailureReported_ = true;
        const bool running = timer1_->isActive();
        timer1_->stop();
        ShowMessageBox(QStringLiteral("Backup copy could not be written: ") + BackupFileName(*CurrentProject) +
                           QLatin1Char('\n') + QStringLiteral("Error ") + QString::number(status),
                       MessageKind::Warning, ButtonBit(MessageButton::OK));
        if (running)
            timer1_->start();
    }
}

void TMainForm::Timer1Timer()
{
    AutoSave();
    timer1Tag_ = (timer1Tag_ ^ 1) & 0x7f;
}

// ---- Layout host ---------------------------------------------------------------------------------

std::vector<TMenuItemInfo> TMainForm::MainMenu() const
{
    std::vector<TMenuItemInfo> items;
    collectMenu(menuBar()->actions(), items);
    return items;
}

bool TMainForm::FrameVisible(int frame, bool& visible) const
{
    static const char* const names[DockedFrameCount] = {"FrameCoord1", "FrameHelp", "FrameZoomImages", "FramePoints",
                                                        "FrameContrast", "FrameImageInfo", "FrameObjectInfo"};
    if (frame < 0 || frame >= DockedFrameCount)
        return false;
    const TFrame* f = Frame(QLatin1String(names[frame]));
    const QDockWidget* dock = f ? DockOf(f) : nullptr;
    if (!dock)
        return false;
    visible = !dock->isHidden();
    return true;
}

bool TMainForm::MainWindowPlace(WindowRectRecord& place) const
{
    place.State = isMaximized() ? 2 : (isMinimized() ? 1 : 0);
    const QRect rect = normalGeometry().isValid() ? normalGeometry() : geometry();
    place.Left = rect.left();
    place.Top = rect.top();
    place.Right = rect.left() + rect.width();
    place.Bottom = rect.top() + rect.height();
    return true;
}

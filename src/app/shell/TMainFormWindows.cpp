// The Windows menu: the overview window and the arrangements of the image windows. None of these
// begins a command.

#include "TMainForm.h"

#include <QMenuBar>
#include <QCoreApplication>
#include <QDockWidget>
#include <QFileDialog>
#include <QLayout>
#include <QMenu>
#include <QToolBar>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QRadioButton>
#include <QTabWidget>

#include "ChildForm.h"
#include "CommandContracts.h"
#include "CoordinatesTable.h"
#include "CoordinatesTableFrame.h"
#include "Exercises.h"
#include "Frame3DGraphics.h"
#include "ModalRun.h"
#include "OverviewForm.h"
#include "SelectForms.h"
#include "ImageRecord.h"
#include "ProgramState.h"
#include "ScreenFit.h"
#include "Settings.h"
#include "WindowLayout.h"

namespace {

// Quick help of the information frames whose items show it while the help frame is open.
struct TFrameToggleHelp {
    // Object name of a frame, compared with the name FrameToggleShown receives.
    const char* Frame;
    // Topic and Keyword are handed unchanged to ShowQuickHelp when this frame is shown.
    int Topic;
    const char* Keyword;
};
// The three frame names differ, so at most one entry matches a shown frame.
const TFrameToggleHelp frameToggleHelp[] = {
    {"FrameCoord1", 13, "Fenster_Mauskoordinaten"},
    {"FrameZoomImages", 28, "Fenster_Zoomfenster"},
    {"Frame3DGraphics", 29, "Fenster_Grafikfenster"},
};

// Image windows in image-list order.
std::vector<TChildForm1*> windowsInImageOrder()
{
    // Images without a window are skipped, so an index into the result need not equal the image's
    // index in ProjectImages.
    std::vector<TChildForm1*> windows;
    for (int i = 0; i < ProjectImages.Count(); ++i)
        if (TChildForm1* window = ImageWindowOf(ProjectImages.Object(i)))
            windows.push_back(window);
    return windows;
}

// A window without a subwindow is left alone; showNormal comes first, so a minimised or maximised
// window takes the given rectangle.
void placeWindow(TChildForm1& window, const QRect& rect)
{
    if (QMdiSubWindow* sub = window.SubWindow()) {
        sub->showNormal();
        sub->setGeometry(rect);
        // Moved up into the area: rows past its bottom were out of reach, the area has no scroll bars.
        window.KeepInsideArea();
    }
}

}  // namespace

// The help table is searched first, then the points table and the 3D view get their own steps; a
// name matching none of them does nothing.
void TMainForm::FrameToggleShown(const QString& frameName)
{
    for (const TFrameToggleHelp& help : frameToggleHelp) {
        if (frameName != QLatin1String(help.Frame))
            continue;
        // Quick help appears only if the help frame exists and its dock is not hidden; a closed
        // help frame gets nothing.
        const TFrame* helpFrame = Frame(QStringLiteral("FrameHelp"));
        const QDockWidget* dock = helpFrame ? DockOf(helpFrame) : nullptr;
        if (dock && !dock->isHidden())
            ShowQuickHelp(help.Topic, QLatin1String(help.Keyword));
    }
    // The table shows the kind of points the point selection panel has chosen.
    if (frameName == QLatin1String("FramePoints"))
        refillPointTable();
    if (frameName == QLatin1String("Frame3DGraphics"))
        if (auto* graphics = dynamic_cast<TFrame3DGraphics*>(Frame(frameName))) {
            // The view is set up once shown and laid out: hidden, its panel had no size to fit the object into.
            if (QLayout* own = layout())
                own->activate();
            // Reset1Click runs before Einpassen1Click, and both run after the layout is activated,
            // so the panel already has its size.
            graphics->Reset1Click();
            graphics->Einpassen1Click();
            if (auto* panel = graphics->findChild<QWidget*>(QStringLiteral("Panel5")))
                panel->setFocus();
        }
}

// Whether the overview existed is read before Dialog() is called, so the stored place is applied
// only when the dialog was not yet in dialogs_.
void TMainForm::FensterUebersichtsbilder1Click()
{
    const bool made = dialogs_.contains(QStringLiteral("TOverviewForm"));
    QDialog* overview = Dialog(QStringLiteral("TOverviewForm"));
    if (!overview)
        return;
    if (!made) {
        // A stored place is taken for a normal window only (0 normal, 1 minimised, 2 maximised); a
        // stored minimised state is not given back, or the item would seem to open nothing.
        const WindowRectRecord& place = LayoutSettings.OverviewFormRect;
        // Width and height must be positive: Left 100, Right 600 gives width 500, while Right
        // equal to Left keeps the default place; State 1 matches neither branch.
        if (place.State == 0 && place.Right > place.Left && place.Bottom > place.Top)
            PlaceOnScreen(*overview, QRect(place.Left, place.Top, place.Right - place.Left, place.Bottom - place.Top),
                          *this);
        else if (place.State == 2)
            overview->setWindowState(Qt::WindowMaximized);
    }
    // raise() after show() brings an already open overview in front of other windows;
    // UpdateMenuState follows so the menu reflects the now shown window.
    overview->show();
    overview->raise();
    UpdateMenuState();
}

// dialogs_ may hold no overview, or a null pointer, and the dynamic_cast then yields null; in that
// case nothing is done.
void TMainForm::WindowOpened(TChildForm1* window)
{
    // Once made, the overview follows every new window, shown or not.
    if (auto* overview = dynamic_cast<TOverviewForm*>(dialogs_.value(QStringLiteral("TOverviewForm")).data())) {
        // The thumbnail is added first, and the sort then puts it in its place among the others.
        overview->AddThumbnail(window);
        overview->SortThumbnails();
        // The window became active before its tile existed; unmarked, the tile would miss the active window.
        overview->MarkThumbnail(ActiveImageWindow);
    }
}

// Does nothing while no overview dialog exists.
void TMainForm::ThumbnailHighlighted(TChildForm1* window)
{
    if (auto* overview = dynamic_cast<TOverviewForm*>(dialogs_.value(QStringLiteral("TOverviewForm")).data()))
        overview->MarkThumbnail(window);
}

// Same as FensterUebereinander1Click except for the last argument, true, to TileWindowRects; the
// rectangles come from the viewport size, and rects[i] goes to windows[i] in ImageWindowList
// order.
void TMainForm::FensterNebeneinander1Click()
{
    const std::vector<TChildForm1*> windows = ImageWindowList();
    const std::vector<QRect> rects =
        TileWindowRects(static_cast<int>(windows.size()), mdiArea_->viewport()->size(), true);
    for (size_t i = 0; i < windows.size(); ++i)
        placeWindow(*windows[i], rects[i]);
}

void TMainForm::FensterUebereinander1Click()
{
    const std::vector<TChildForm1*> windows = ImageWindowList();
    const std::vector<QRect> rects =
        TileWindowRects(static_cast<int>(windows.size()), mdiArea_->viewport()->size(), false);
    for (size_t i = 0; i < windows.size(); ++i)
        placeWindow(*windows[i], rects[i]);
}

// Qt cascades every subwindow of the area, image windows and others alike.
void TMainForm::Kaskadieren1Click()
{
    mdiArea_->cascadeSubWindows();
}

// current stays -1 when the current image has no window; StackReferenceIndex then picks the
// reference window from that index and the window count.
void TMainForm::FensterStapeln1Click()
{
    const std::vector<TChildForm1*> windows = windowsInImageOrder();
    int current = -1;
    if (TChildForm1* own = ImageWindowOf(CurrentImage))
        for (size_t i = 0; i < windows.size(); ++i)
            if (windows[i] == own)
                current = static_cast<int>(i);
    const int referenceIndex = StackReferenceIndex(current, static_cast<int>(windows.size()));
    // A negative reference index, for example with no windows at all, leaves every window as it
    // is.
    if (referenceIndex < 0)
        return;
    TChildForm1& reference = *windows[static_cast<size_t>(referenceIndex)];
    // Scale, scroll and size are read once from the reference before the loop, so changes to other
    // windows cannot alter them.
    const TStackReference stack{reference.Scale(), reference.ScrollPosition(), reference.WindowSize()};
    for (TChildForm1* window : windows) {
        if (window != &reference) {
            // The scroll position is set last, after the zoom and the size it belongs to.
            window->ZoomAtPoint(true, stack.Scale, 0, 0);
            window->SetWindowSize(stack.Size);
            window->SetScrollPosition(stack.Scroll);
        }
        // Every window, the reference included, moves to the top-left corner, so the windows lie
        // on top of each other.
        if (QMdiSubWindow* sub = window->SubWindow())
            sub->move(0, 0);
    }
}

// The free width comes from the main window width, the page control's width (0 when it is absent
// or hidden) and the widths of the shown right-hand docks.
void TMainForm::FensterAnordnen1Click()
{
    std::vector<const QDockWidget*> docks;
    for (const TFrame* frame : rightFrames_)
        docks.push_back(DockOf(frame));
    const std::vector<int> frameWidths = ShownDockWidths(*this, docks);
    const int panel = pageControl_ && pageControl_->isVisible() ? pageControl_->width() : 0;
    const int free = ArrangeFreeWidth(width(), panel, frameWidths);
    const std::vector<TChildForm1*> windows = windowsInImageOrder();
    // The stored default window size goes with the count and free width into the rectangles;
    // rects[i] is used for the i-th window in image order.
    const std::vector<QRect> rects = ArrangeWindowRects(static_cast<int>(windows.size()), free,
                                                        LayoutSettings.DefaultWinSizeX, LayoutSettings.DefaultWinSizeY);
    for (size_t i = 0; i < windows.size(); ++i) {
        placeWindow(*windows[i], rects[i]);
        // Each window is repainted right after it is placed.
        windows[i]->Repaint();
    }
}

// Subwindows are minimised in reverse creation order, newest first.
void TMainForm::FensterAlleverkleinern1Click()
{
    const QList<QMdiSubWindow*> subs = mdiArea_->subWindowList(QMdiArea::CreationOrder);
    for (auto it = subs.crbegin(); it != subs.crend(); ++it)
        (*it)->showMinimized();
}

// Every subwindow is returned to its normal state with showNormal, oldest first.
void TMainForm::FensterAllevergroessern1Click()
{
    for (QMdiSubWindow* sub : mdiArea_->subWindowList(QMdiArea::CreationOrder))
        sub->showNormal();
}

// Closes from newest to oldest, then refreshes the menu, because the set of open windows has
// changed.
void TMainForm::FensterAlleSchliessen1Click()
{
    const QList<QMdiSubWindow*> subs = mdiArea_->subWindowList(QMdiArea::CreationOrder);
    for (auto it = subs.crbegin(); it != subs.crend(); ++it)
        (*it)->close();
    UpdateMenuState();
}

// ---- The button tool bar ---------------------------------------------------------------------------

QToolBar* TMainForm::ButtonToolBar()
{
    // The bar is made on the first call only and starts hidden on its own row below the other top
    // tool bars; right-clicking it opens the PopupToolbar menu if that menu exists.
    if (!buttonToolBar_) {
        buttonToolBar_ = new QToolBar(QStringLiteral("Buttons"), this);
        buttonToolBar_->setObjectName(QStringLiteral("ButtonToolBar"));
        buttonToolBar_->setContextMenuPolicy(Qt::CustomContextMenu);
        connect(buttonToolBar_, &QWidget::customContextMenuRequested, this, [this](const QPoint& at) {
            if (QMenu* popup = PopupMenu(QStringLiteral("PopupToolbar")))
                popup->popup(buttonToolBar_->mapToGlobal(at));
        });
        addToolBarBreak(Qt::TopToolBarArea);
        addToolBar(Qt::TopToolBarArea, buttonToolBar_);
        buttonToolBar_->hide();
    }
    return buttonToolBar_;
}

// An exercise with no buttons leaves the bar and the enabling rules as they were.
void TMainForm::BuildButtonToolBar(const TExercise& exercise)
{
    if (exercise.Buttons.empty())
        return;
    // The enabling rules follow exactly the buttons now on the bar.
    SetExerciseButtons(BuildButtonBar(*ButtonToolBar(), exercise, [this](const QString& name) { return Command(name); }));
}

// An empty exercise with no command lookup empties the bar, and the button list behind the
// enabling rules is emptied with it.
void TMainForm::ClearButtonToolBar()
{
    BuildButtonBar(*ButtonToolBar(), TExercise{}, {});
    SetExerciseButtons({});
}

// Reports false without creating the bar while it does not exist yet.
bool TMainForm::UserToolBarVisible() const
{
    return buttonToolBar_ && !buttonToolBar_->isHidden();
}

void TMainForm::SetUserToolBarVisible(bool visible)
{
    ButtonToolBar()->setVisible(visible);
}

// Flips the bar between shown and hidden, creating it first if needed.
void TMainForm::FensterSchalterleiste1Click()
{
    QToolBar* bar = ButtonToolBar();
    bar->setVisible(bar->isHidden());
    RefreshViews();
}

void TMainForm::PopupSchalterLaden1Click()
{
    QFileDialog dialog(this, QStringLiteral("Open file"));
    dialog.setObjectName(QStringLiteral("OpenDialog1"));
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setFileMode(QFileDialog::ExistingFile);
    dialog.setNameFilter(QStringLiteral("Text files (*.txt);;All files (*.*)"));
    // A cancelled dialog or an empty selection only refreshes the menu state.
    if (RunModal(dialog) != QDialog::Accepted || dialog.selectedFiles().isEmpty()) {
        UpdateMenuState();
        return;
    }
    QToolBar* bar = ButtonToolBar();
    bar->show();
    TExerciseList read;
    ReadExerciseFile(dialog.selectedFiles().first(), &read, menuBar()->actions(), QCoreApplication::applicationDirPath());
    if (const QString note = ButtonsLeftOutMessage(read); !note.isEmpty())
        ShowMessageBox(note, MessageKind::Warning, ButtonBit(MessageButton::OK));
    // Read sets are appended to buttonSets_, so sets from earlier loads stay in the list of
    // topics.
    for (auto& set : read)
        buttonSets_.push_back(std::make_unique<TExercise>(static_cast<const TExercise&>(*set)));
    // The bar is emptied before the topic is chosen, so a cancelled choice leaves an empty bar.
    ClearButtonToolBar();
    QStringList names;
    for (const auto& set : buttonSets_)
        names << set->Name;
    TListSelectUse use;
    TListSelectForm& chooser = *use;
    chooser.setWindowTitle(QStringLiteral("Topics"));
    chooser.SourceItems = &names;
    chooser.SelectedIndex = 0;
    chooser.SetMultiSelect(false);
    if (RunModal(chooser) != mrOK || chooser.SelectedItems.isEmpty())
        return;
    // Mends another set built than the chosen row's: a sorted list's row, or the first of two sets of one name.
    const int topic = chooser.SelectedSource;
    if (topic < 0 || topic >= static_cast<int>(buttonSets_.size()))
        return;
    const TExercise& chosen = *buttonSets_[static_cast<size_t>(topic)];
    auto set = std::make_unique<TExercise>();
    set->Name = chosen.Name;
    for (const TButtonAction& action : chosen.Buttons)
        set->Buttons.push_back(action);
    // Kept for the run: the settings writer reads it after this window is gone.
    static std::unique_ptr<TExercise> loadedButtons;
    UserButtons() = set.get();
    loadedButtons = std::move(set);
    BuildButtonToolBar(*loadedButtons);
    UpdateMenuState();
}

// Opens the options dialog on page 6 and refreshes the project tree after it closes.
void TMainForm::PopupSchalterBearbeiten1Click()
{
    RunDialogCommand({.Item = "Einstellungen1", .Dialog = "TOptionsForm1", .Kept = true,
                      .Before = [](QDialog& dialog) { SetDialogPage(dialog, 6); },
                      .After = [this](QDialog&, int) { UpdateProjectTree(); }});
}

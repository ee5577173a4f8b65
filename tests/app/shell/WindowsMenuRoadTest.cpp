// The Windows menu on the demo project: Arrange, Stack, reduce and enlarge, the overview window
// with its tiles, and Close all.

#include <gtest/gtest.h>

#include <QScrollArea>
#include <QAction>
#include <QDockWidget>
#include <QGroupBox>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QLabel>
#include <QTest>

#include <algorithm>

#include "EventLoopChecks.h"
#include "AppTestSupport.h"
#include "ChildForm.h"
#include "CommandContracts.h"
#include "FrameRegistry.h"
#include "ImageRecord.h"
#include "ImageWindows.h"
#include "OverviewForm.h"
#include "ProgramState.h"
#include "Settings.h"
#include "TMainForm.h"
#include "WindowLayout.h"

namespace {

std::vector<TChildForm1*> windowsMenuImageWindows()
{
    std::vector<TChildForm1*> windows;
    for (int i = 0; i < ProjectImages.Count(); ++i)
        if (TChildForm1* window = ImageWindowOf(ProjectImages.Object(i)))
            windows.push_back(window);
    return windows;
}

void windowsMenuTrigger(TMainForm& form, const char* item)
{
    QAction* action = form.Command(QLatin1String(item));
    ASSERT_TRUE(action) << item;
    ASSERT_TRUE(action->isVisible()) << item;
    action->trigger();
    QCoreApplication::processEvents();
}

}  // namespace

TEST(WindowsMenuRoad, ArrangeStackReduceEnlargeAndCloseAll)
{
    DemoRoad road([] { RegisterOverviewForm(); });
    ASSERT_TRUE(road.opened);
    TMainForm& form = *road.form;
    DialogScript& dialogs = road.dialogs;
    std::vector<TChildForm1*> windows = windowsMenuImageWindows();
    ASSERT_EQ(windows.size(), 4u);

    LayoutSettings.DefaultWinSizeX = 200;
    LayoutSettings.DefaultWinSizeY = 150;
    windowsMenuTrigger(form, "FensterAnordnen1");
    // 1400 wide leaves room for all four in the first row, in image-list order.
    for (size_t i = 0; i < windows.size(); ++i) {
        const QRect place = windows[i]->SubWindow()->geometry();
        EXPECT_EQ(place, QRect(1 + 200 * int(i), 1, 200, 150)) << i;
    }

    // Tiling: side by side in creation order over the whole area, then one above the other.
    windowsMenuTrigger(form, "FensterNebeneinander1");
    const std::vector<TChildForm1*> created = form.ImageWindowList();
    for (size_t i = 1; i < created.size(); ++i) {
        const QRect before = created[i - 1]->SubWindow()->geometry();
        const QRect place = created[i]->SubWindow()->geometry();
        EXPECT_EQ(place.left(), before.right() + 1) << i;
        EXPECT_EQ(place.top(), 0);
        EXPECT_EQ(place.height(), before.height());
    }
    windowsMenuTrigger(form, "FensterUebereinander1");
    for (size_t i = 1; i < created.size(); ++i) {
        EXPECT_EQ(created[i]->SubWindow()->geometry().top(), created[i - 1]->SubWindow()->geometry().bottom() + 1) << i;
        EXPECT_EQ(created[i]->SubWindow()->geometry().left(), 0);
    }

    // Stack: the current image's window gives scale, size and scroll to the others, all at 0, 0.
    windows[1]->SubWindow()->resize(330, 260);
    windows[1]->ZoomAtPoint(true, 0.5, 0, 0);
    CurrentImage = windows[1]->Image();
    windowsMenuTrigger(form, "FensterStapeln1");
    for (TChildForm1* window : windows) {
        EXPECT_EQ(window->SubWindow()->pos(), QPoint(0, 0));
        EXPECT_EQ(window->WindowSize(), QSize(330, 260));
        EXPECT_DOUBLE_EQ(window->Scale(), 0.5);
    }

    windowsMenuTrigger(form, "FensterAlleverkleinern1");
    for (TChildForm1* window : windows)
        EXPECT_TRUE(window->SubWindow()->isMinimized());
    windowsMenuTrigger(form, "FensterAllevergroessern1");
    for (TChildForm1* window : windows)
        EXPECT_FALSE(window->SubWindow()->isMinimized());

    windowsMenuTrigger(form, "FensterAlleSchliessen1");
    EXPECT_SOON(form.ImageWindowList().empty());
    EXPECT_EQ(dialogs.pending(), 0);
}

TEST(WindowsMenuRoad, StackWithoutACurrentWindowTakesTheFirstWindow)
{
    DemoRoad road;
    ASSERT_TRUE(road.opened);
    TMainForm& form = *road.form;
    std::vector<TChildForm1*> windows = windowsMenuImageWindows();
    ASSERT_EQ(windows.size(), 4u);
    windows[0]->SubWindow()->resize(310, 210);
    windows[2]->SubWindow()->resize(500, 400);
    CurrentImage = nullptr;
    windowsMenuTrigger(form, "FensterStapeln1");
    for (TChildForm1* window : windows)
        EXPECT_EQ(window->WindowSize(), QSize(310, 210));
}

// Stack moves and sizes the windows only: the current image and the active window stay as they were,
// also when the current image has no window and the first window gives the reference.
TEST(WindowsMenuRoad, StackKeepsTheCurrentImageAndTheActiveWindow)
{
    DemoRoad road;
    ASSERT_TRUE(road.opened);
    TMainForm& form = *road.form;
    std::vector<TChildForm1*> windows = windowsMenuImageWindows();
    ASSERT_EQ(windows.size(), 4u);
    TImageRecord* fourth = windows[3]->Image();
    windows[3]->SubWindow()->close();
    EXPECT_SOON(windowsMenuImageWindows().size() == 3u);
    windows[0]->SubWindow()->resize(310, 210);
    QMdiSubWindow* third = windows[2]->SubWindow();
    form.findChild<QMdiArea*>()->setActiveSubWindow(third);
    CurrentImage = fourth;
    windowsMenuTrigger(form, "FensterStapeln1");
    EXPECT_EQ(CurrentImage, fourth);
    EXPECT_EQ(form.findChild<QMdiArea*>()->activeSubWindow(), third);
    EXPECT_EQ(windows[2]->WindowSize(), QSize(310, 210));
}

TEST(WindowsMenuRoad, OverviewTilesFollowTheImageWindows)
{
    DemoRoad road([] { RegisterOverviewForm(); });
    ASSERT_TRUE(road.opened);
    TMainForm& form = *road.form;
    ASSERT_EQ(windowsMenuImageWindows().size(), 4u);

    windowsMenuTrigger(form, "FensterUebersichtsbilder1");
    auto* overview = dynamic_cast<TOverviewForm*>(form.Dialog(QStringLiteral("TOverviewForm")));
    ASSERT_TRUE(overview);
    EXPECT_SOON(overview->isVisible());
    QCoreApplication::processEvents();
    EXPECT_EQ(overview->TileCount(), 4);
    auto* box = overview->findChild<QScrollArea*>(QStringLiteral("ScrollBoxThumbs"));
    ASSERT_TRUE(box);
    EXPECT_EQ(box->backgroundRole(), QPalette::Highlight);
    // Update makes them from the last image to the first; Sort orders them by number.
    overview->RebuildThumbnails();
    EXPECT_EQ(overview->TileNumbers(), (std::vector<int>{4, 3, 2, 1}));
    // Made anew, no tile is marked until a window becomes active.
    for (int i = 0; i < overview->TileCount(); ++i)
        EXPECT_FALSE(overview->Tile(i)->font().bold()) << "tile " << i;
    overview->SortThumbnails();
    EXPECT_EQ(overview->TileNumbers(), (std::vector<int>{1, 2, 3, 4}));
    EXPECT_EQ(overview->Tile(0)->title(), QStringLiteral("Image 1"));
    QCoreApplication::processEvents();
    // Tiles stand from the top in that order.
    EXPECT_LT(overview->Tile(0)->y(), overview->Tile(1)->y());
    EXPECT_LT(overview->Tile(1)->y(), overview->Tile(2)->y());

    // Activating a window marks its tile alone.
    ImageWindowOf(GetImageRecord(ProjectImages, 2))->FormActivate();
    overview->MarkThumbnail(ImageWindowOf(GetImageRecord(ProjectImages, 2)));
    EXPECT_FALSE(overview->Tile(0)->font().bold());
    EXPECT_TRUE(overview->Tile(1)->font().bold());

    // Two resizes in a row rebuild once, after both.
    const int rebuilds = overview->RebuildCount();
    overview->resize(overview->width() + 30, overview->height());
    overview->resize(overview->width() + 30, overview->height() + 10);
    EXPECT_SOON_EQ(overview->RebuildCount(), rebuilds + 1);
    QCoreApplication::processEvents();
    EXPECT_EQ(overview->RebuildCount(), rebuilds + 1);
    EXPECT_EQ(overview->TileCount(), 4);

    // A closed window loses its tile; a window opened again gets one.
    ImageWindowOf(GetImageRecord(ProjectImages, 1))->SubWindow()->close();
    EXPECT_SOON_EQ(overview->TileCount(), 3);
    std::vector<int> numbers = overview->TileNumbers();
    EXPECT_EQ(std::count(numbers.begin(), numbers.end(), 1), 0);
    form.ShowImageWindow(GetImageRecord(ProjectImages, 1));
    ASSERT_TRUE(ImageWindowOf(GetImageRecord(ProjectImages, 1)));
    EXPECT_SOON_EQ(overview->TileCount(), 4);
    EXPECT_EQ(overview->TileNumbers().front(), 1);

    // Closed and shown again: the same window, one tile per image window.
    overview->close();
    EXPECT_EQ(overview->TileCount(), 0);
    windowsMenuTrigger(form, "FensterUebersichtsbilder1");
    EXPECT_EQ(form.Dialog(QStringLiteral("TOverviewForm")), overview);
    EXPECT_SOON(overview->isVisible());
    EXPECT_EQ(overview->TileCount(), int(form.ImageWindowList().size()));
    // With every image window closed the box keeps its colour.
    for (TChildForm1* window : form.ImageWindowList())
        window->SubWindow()->close();
    EXPECT_SOON_EQ(overview->TileCount(), 0);
    EXPECT_EQ(box->backgroundRole(), QPalette::Highlight);
    overview->close();
}

// Opening a window adds its tile and orders the tiles, shown or not; the first showing finds
// them in order of image number whatever order the windows were opened in.
TEST(WindowsMenuRoad, OverviewTilesStandSortedWhateverTheOpeningOrder)
{
    DemoRoad road([] { RegisterOverviewForm(); });
    ASSERT_TRUE(road.opened);
    TMainForm& form = *road.form;
    for (TChildForm1* window : form.ImageWindowList())
        window->SubWindow()->close();
    EXPECT_SOON(ImageWindowManager()->Windows().empty());
    auto open = [&form](std::initializer_list<int> numbers) {
        for (int number : numbers) {
            form.ShowImageWindow(GetImageRecord(ProjectImages, number));
            ASSERT_TRUE(ImageWindowOf(GetImageRecord(ProjectImages, number))) << number;
        }
        QCoreApplication::processEvents();
    };
    open({3, 1});

    windowsMenuTrigger(form, "FensterUebersichtsbilder1");
    auto* overview = dynamic_cast<TOverviewForm*>(form.Dialog(QStringLiteral("TOverviewForm")));
    ASSERT_TRUE(overview);
    EXPECT_SOON(overview->isVisible());
    EXPECT_EQ(overview->TileNumbers(), (std::vector<int>{1, 3}));
    // Made now, it marks the current image's tile as if it had followed the windows all along.
    ASSERT_EQ(CurrentImage, GetImageRecord(ProjectImages, 1));
    EXPECT_TRUE(overview->Tile(0)->font().bold());
    EXPECT_FALSE(overview->Tile(1)->font().bold());
    // Placed where the layout keeps it, its tiles are made for the width it stands at there.
    for (int i = 0; i < overview->TileCount(); ++i)
        EXPECT_NEAR(overview->Tile(i)->height(), OverviewTileHeight(overview->Tile(i)->width(), 800, 600), 1)
            << "tile " << i << " of width " << overview->Tile(i)->width();

    // Hidden (not closed) the overview keeps following the windows.
    overview->hide();
    open({4, 2});
    EXPECT_EQ(overview->TileNumbers(), (std::vector<int>{1, 2, 3, 4}));
    windowsMenuTrigger(form, "FensterUebersichtsbilder1");
    EXPECT_SOON(overview->isVisible());
    EXPECT_EQ(overview->TileNumbers(), (std::vector<int>{1, 2, 3, 4}));
    EXPECT_EQ(overview->Tile(1)->title(), QStringLiteral("Image 2"));
    // The current image's tile is the marked one, though it became current while the overview was hidden.
    for (int i = 0; i < overview->TileCount(); ++i)
        EXPECT_EQ(overview->Tile(i)->font().bold(), overview->TileNumbers()[size_t(i)] == CurrentImage->ImageNumber)
            << "tile " << i << ", current image " << CurrentImage->ImageNumber;
    overview->hide();
    ImageWindowOf(GetImageRecord(ProjectImages, 3))->FormActivate();
    QCoreApplication::processEvents();
    ASSERT_EQ(CurrentImage, GetImageRecord(ProjectImages, 3));
    windowsMenuTrigger(form, "FensterUebersichtsbilder1");
    EXPECT_SOON(overview->isVisible());
    EXPECT_TRUE(overview->Tile(2)->font().bold());
    EXPECT_FALSE(overview->Tile(1)->font().bold());

    // A tile made while the overview is shown brings its own window forward when clicked.
    ImageWindowOf(GetImageRecord(ProjectImages, 2))->SubWindow()->close();
    EXPECT_SOON(!ImageWindowOf(GetImageRecord(ProjectImages, 2)));
    open({2});
    form.ShowImageWindow(GetImageRecord(ProjectImages, 4));
    QCoreApplication::processEvents();
    const std::vector<int> numbers = overview->TileNumbers();
    const auto two = std::find(numbers.begin(), numbers.end(), 2);
    ASSERT_NE(two, numbers.end());
    auto* picture = overview->Tile(int(two - numbers.begin()))->findChild<QLabel*>();
    ASSERT_TRUE(picture);
    QTest::mouseClick(picture, Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));
    EXPECT_SOON(ActiveImageWindow == ImageWindowOf(GetImageRecord(ProjectImages, 2)));
    overview->close();
}

namespace {

class WindowsMenuFrame : public TFrame {
public:
    using TFrame::TFrame;
    void PrepareFrame() override { ++prepares; }
    int prepares = 0;
};

class WindowsMenuHelpFrame : public TFrame, public TQuickHelpView {
public:
    using TFrame::TFrame;
    void ShowQuickHelpTopic(int topic, const QString& keyword) override { shown << QString::number(topic) + ' ' + keyword; }
    QStringList shown;
};

}  // namespace

TEST(WindowsMenuRoad, FrameItemsToggleWithPreparationAndQuickHelp)
{
    AppEnvironment environment;
    for (const char* name : {"FrameCoord1", "FrameZoomImages", "FrameImageInfo", "Frame3DGraphics"})
        RegisterFrame(QLatin1String(name), [](TMainServices& host, QWidget* parent) { return new WindowsMenuFrame(host, parent); });
    RegisterFrame(QStringLiteral("FrameHelp"),
                  [](TMainServices& host, QWidget* parent) { return new WindowsMenuHelpFrame(host, parent); });
    DialogScript dialogs;
    dialogs.SignIn();
    TMainForm form(QStringList{QStringLiteral("tevo")});
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    auto* help = dynamic_cast<WindowsMenuHelpFrame*>(form.Frame(QStringLiteral("FrameHelp")));
    ASSERT_TRUE(help);
    auto visible = [&](const char* name) { return !form.DockOf(form.Frame(QLatin1String(name)))->isHidden(); };

    // All start hidden, whatever the layout showed.
    for (const char* name : {"FrameCoord1", "FrameZoomImages", "FrameImageInfo", "Frame3DGraphics"})
        form.ShowFrame(form.Frame(QLatin1String(name)), false);
    // With the help frame closed a toggle only shows its frame.
    form.ShowFrame(help, false);
    windowsMenuTrigger(form, "FrameKoordinaten1");
    EXPECT_TRUE(visible("FrameCoord1"));
    EXPECT_TRUE(help->shown.isEmpty());
    windowsMenuTrigger(form, "FrameKoordinaten1");
    EXPECT_FALSE(visible("FrameCoord1"));

    // With it open the frame's quick help follows; hiding asks for none.
    form.ShowFrame(help, true);
    help->shown.clear();
    windowsMenuTrigger(form, "FrameKoordinaten1");
    windowsMenuTrigger(form, "FrameKoordinaten1");
    windowsMenuTrigger(form, "FrameKoordinaten1");
    EXPECT_EQ(help->shown, (QStringList{QStringLiteral("13 Fenster_Mauskoordinaten"), QStringLiteral("13 Fenster_Mauskoordinaten")}));
    // Zoom and graphic windows wait for an image window and a project.
    EXPECT_FALSE(form.Command(QStringLiteral("ZoomFenster1"))->isEnabled());
    EXPECT_FALSE(form.Command(QStringLiteral("FrameGrafikFenster1"))->isEnabled());

    // Image properties needs a current image.
    CurrentImage = nullptr;
    windowsMenuTrigger(form, "FrameBildeigenschaften1");
    EXPECT_FALSE(visible("FrameImageInfo"));
    EXPECT_EQ(static_cast<WindowsMenuFrame*>(form.Frame(QStringLiteral("FrameImageInfo")))->prepares, 0);
}

// A project saved with the overview window open reopens with it shown at its place; saved with it closed, the
// overview stays closed.
TEST(WindowsMenuRoad, TheOverviewWindowComesBackAsTheProjectWasSaved)
{
    DemoRoad road([] { RegisterOverviewForm(); }, 2);
    ASSERT_TRUE(road.opened);
    TMainForm& form = *road.form;
    windowsMenuTrigger(form, "FensterUebersichtsbilder1");
    QDialog* overview = form.Dialog(QStringLiteral("TOverviewForm"));
    ASSERT_TRUE(overview);
    EXPECT_SOON(overview->isVisible());
    const QRect place(60, 70, 420, 310);
    overview->setGeometry(place);
    for (const bool open : {true, false}) {
        SCOPED_TRACE(open);
        if (!open)
            overview->close();
        const QString copy = road.folder.file(open ? QStringLiteral("open.tvj") : QStringLiteral("closed.tvj"));
        road.dialogs.Choose(copy);
        form.Command(QStringLiteral("Projektspeichernunter1"))->trigger();
        ASSERT_FALSE(CurrentProject->Modified);
        form.Command(QStringLiteral("Projektschliessen1"))->trigger();
        ASSERT_FALSE(CurrentProject);
        overview->close();
        LayoutSettings.OverviewFormVisible = open ? 0 : 1;  // what the file says counts, not what is set now
        form.OpenHistoryEntry(0);
        ASSERT_TRUE(CurrentProject && CurrentProject->FileName == copy);
        QCoreApplication::processEvents();
        EXPECT_EQ(overview->isVisible(), open);
        if (open)
            EXPECT_EQ(overview->geometry(), place);
    }
}

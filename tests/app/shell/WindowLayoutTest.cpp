// Arrangement geometry of the Windows menu and the overview tiles' order and height.

#include <gtest/gtest.h>

#include "WindowLayout.h"

#include <QDockWidget>
#include <QMainWindow>
#include <QTest>

TEST(WindowLayout, ArrangeFillsRowsWhileTheFreeWidthReachesPastTheNextWindow)
{
    struct Case {
        int count, free, w, h;
        std::vector<QRect> expected;
    };
    const Case cases[] = {
        // Three in a row at 700, the fourth starts the next row.
        {4, 700, 200, 200, {QRect(1, 1, 200, 200), QRect(201, 1, 200, 200), QRect(401, 1, 200, 200), QRect(1, 201, 200, 200)}},
        // Exactly enough room: 801 - 200 >= 401 + 200 lets a fourth column in, 800 does not.
        {4, 801, 200, 100, {QRect(1, 1, 200, 100), QRect(201, 1, 200, 100), QRect(401, 1, 200, 100), QRect(601, 1, 200, 100)}},
        {4, 800, 200, 100, {QRect(1, 1, 200, 100), QRect(201, 1, 200, 100), QRect(401, 1, 200, 100), QRect(1, 101, 200, 100)}},
        // Too narrow for two: one column.
        {2, 300, 200, 150, {QRect(1, 1, 200, 150), QRect(1, 151, 200, 150)}},
        // Sizes missing from the settings become the default 200.
        {2, 1000, 0, -5, {QRect(1, 1, 200, 200), QRect(201, 1, 200, 200)}},
        {0, 700, 200, 200, {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ArrangeWindowRects(c.count, c.free, c.w, c.h), c.expected) << c.count << " in " << c.free;
}

TEST(WindowLayout, FreeWidthLeavesOutPanelAndVisibleFrames)
{
    EXPECT_EQ(ArrangeFreeWidth(1000, 0, {}), 968);
    EXPECT_EQ(ArrangeFreeWidth(1000, 250, {}), 718);
    EXPECT_EQ(ArrangeFreeWidth(1000, 250, {100, 50}), 568);
}

TEST(WindowLayout, StackTakesTheCurrentWindowElseTheFirst)
{
    struct Case {
        int current, count, expected;
    };
    const Case cases[] = {{2, 4, 2}, {-1, 4, 0}, {7, 4, 0}, {-1, 0, -1}, {0, 0, -1}};
    for (const Case& c : cases)
        EXPECT_EQ(StackReferenceIndex(c.current, c.count), c.expected) << c.current << "/" << c.count;
}

TEST(WindowLayout, TileHeightKeepsThePictureProportions)
{
    struct Case {
        int width, pw, ph, expected;
    };
    // A half goes to the even neighbour: 201 x 1 / 2 = 100.5 gives 100, 203 / 2 = 101.5 gives 102.
    const Case cases[] = {{200, 400, 300, 150}, {200, 300, 400, 267}, {150, 1000, 1, 0}, {200, 0, 300, 200},
                          {200, 400, 0, 200},   {201, 2, 1, 100},     {203, 2, 1, 102}};
    for (const Case& c : cases)
        EXPECT_EQ(OverviewTileHeight(c.width, c.pw, c.ph), c.expected) << c.pw << "x" << c.ph;
}

TEST(WindowLayout, TilesSortByImageNumberKeepingEqualOnesInOrder)
{
    EXPECT_EQ(SortedTileOrder({3, 1, 2}), (std::vector<int>{1, 2, 0}));
    EXPECT_EQ(SortedTileOrder({5, 2, 5, 1}), (std::vector<int>{3, 1, 0, 2}));
    EXPECT_TRUE(SortedTileOrder({}).empty());
}

TEST(WindowLayout, TilingSplitsTheAreaWithoutGapsOrOverlap)
{
    struct Case {
        int count;
        QSize area;
        bool sideBySide;
        std::vector<QRect> expected;
    };
    const Case cases[] = {
        {3, QSize(301, 200), true, {QRect(0, 0, 100, 200), QRect(100, 0, 100, 200), QRect(200, 0, 101, 200)}},
        {2, QSize(300, 201), false, {QRect(0, 0, 300, 100), QRect(0, 100, 300, 101)}},
        {1, QSize(300, 200), true, {QRect(0, 0, 300, 200)}},
        {0, QSize(300, 200), true, {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(TileWindowRects(c.count, c.area, c.sideBySide), c.expected) << c.count;
}

TEST(WindowLayout, AFrameJoinsTheRightDockBelowTheOthersOnlyWhenAllFitElseAsATab)
{
    struct Case {
        std::vector<int> shown;
        int need, height;
        TRightDockJoin expected;
    };
    const Case cases[] = {
        {{}, 900, 600, TRightDockJoin::Alone},               // alone it scrolls, there is nothing to share
        {{200}, 300, 600, TRightDockJoin::Below},            // 200 + 5 + 300 fit 600
        {{200, 90}, 300, 600, TRightDockJoin::Below},        // 200 + 5 + 90 + 5 + 300 = 600 exactly
        {{200, 91}, 300, 600, TRightDockJoin::Tab},          // one pixel too many
        {{420}, 480, 620, TRightDockJoin::Tab},              // exercises and a measuring frame at 1366 x 768
        {{0}, 620, 620, TRightDockJoin::Tab},                // the separator counts too
        {{-10}, 100, 620, TRightDockJoin::Below},            // nonsense heights count as 0
    };
    for (const Case& c : cases)
        EXPECT_EQ(JoinRightDock(c.shown, c.need, c.height, 5), c.expected) << c.need << " in " << c.height;
}

TEST(WindowLayout, AStoredPlaceIsKeptOnTheScreenWithItsFrame)
{
    const QRect screen(0, 0, 1366, 768);
    const QMargins frame(4, 24, 4, 4);
    struct Case {
        const char* what;
        QRect stored, expected;
    };
    const Case cases[] = {
        // The default overview place: full height from the top, title bar above the screen.
        {"full height at the top", QRect(QPoint(800, 0), QPoint(1023, 767)), QRect(800, 24, 224, 740)},
        {"inside", QRect(100, 100, 300, 200), QRect(100, 100, 300, 200)},
        {"past the right edge", QRect(1300, 100, 300, 200), QRect(1062, 100, 300, 200)},
        {"above and left", QRect(-50, -10, 300, 200), QRect(4, 24, 300, 200)},
        {"larger than the screen", QRect(0, 0, 2000, 1000), QRect(4, 24, 1358, 740)},
    };
    for (const Case& c : cases) {
        const QRect place = WindowPlaceOnScreen(c.stored, screen, frame);
        EXPECT_EQ(place, c.expected) << c.what;
        EXPECT_TRUE(screen.contains(place.marginsAdded(frame))) << c.what;
    }
    // Without a screen the place stays as stored.
    EXPECT_EQ(WindowPlaceOnScreen(QRect(5, 5, 10, 10), QRect(), frame), QRect(5, 5, 10, 10));
}

// Arrange leaves room for the frames a user sees: three frames stacked as tabs take one width, a hidden
// frame none, a frame beside them its own.
TEST(WindowLayout, ShownDockWidthsCountATabGroupOnce)
{
    QMainWindow window;
    window.resize(1000, 700);
    std::vector<QDockWidget*> docks;
    for (int i = 0; i < 5; ++i) {
        auto* dock = new QDockWidget(QString::number(i), &window);
        dock->setWidget(new QWidget);
        docks.push_back(dock);
    }
    window.addDockWidget(Qt::RightDockWidgetArea, docks[0]);
    window.tabifyDockWidget(docks[0], docks[1]);
    window.tabifyDockWidget(docks[0], docks[2]);
    window.addDockWidget(Qt::LeftDockWidgetArea, docks[3]);
    window.addDockWidget(Qt::LeftDockWidgetArea, docks[4]);
    docks[4]->hide();
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    const std::vector<int> widths = ShownDockWidths(window, {docks.begin(), docks.end()});
    ASSERT_EQ(widths.size(), 2u);
    EXPECT_EQ(widths[0], docks[0]->width());
    EXPECT_EQ(widths[1], docks[3]->width());
}

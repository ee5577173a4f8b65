#include "ChildForm.h"
#include "Contour.h"
#include "ContourFile.h"
#include "ContourMeasRules.h"
#include "ImageMouse.h"
#include "ImageRecord.h"
#include "MeasureTestSupport.h"
#include "PixelAccess.h"
#include "ProgramState.h"
#include "SyntheticTargets.h"
#include "Transform2D.h"
#include "TFrameEdgeMeas.h"

#include <QAction>
#include <QComboBox>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QGroupBox>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QToolButton>
#include <QtTest/QTest>

#include <gtest/gtest.h>

#include <functional>

namespace {

class ContourFrameTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        CurrentProject = std::make_unique<TProjectParameters>();
        image.ImageNumber = 7;
        image.Picture =
            RenderByArea(100, 100, 200, 50, 4, [](double x, double) { return BlurredStep(40.3 - x, 0.8); });
        CurrentImage = &image;
        frame.InitFrame();
        frame.PrepareFrame();
    }
    void TearDown() override { ResetProgramState(); }

    QStringList Rows() const
    {
        QStringList rows;
        for (int i = 0; i < frame.ListBox1->count(); ++i)
            rows << frame.ListBox1->item(i)->text();
        return rows;
    }
    ImagePointRecord Pixel(double x, double y) const
    {
        ImagePointRecord p;
        p.X = x;
        p.Y = y;
        return p;
    }

    TImageRecord image;
    TFrameEdgeMeas frame;
};

TEST_F(ContourFrameTest, NewRowNodesAndFollowingMarkTheProject)
{
    EXPECT_EQ(frame.GroupBox1->title(), QStringLiteral("Image: 7"));
    EXPECT_EQ(Rows(), QStringList{QStringLiteral("[New contour]")});
    ASSERT_EQ(frame.cbMethods->count(), 3);

    CurrentProject->Modified = false;
    frame.ListClick(0);
    EXPECT_TRUE(CurrentProject->Modified);
    EXPECT_EQ(Rows(), (QStringList{QStringLiteral("Contour 1"), QStringLiteral("[New contour]")}));
    ASSERT_NE(frame.SelectedContour, nullptr);
    EXPECT_EQ(frame.ListBox1->currentRow(), 0);

    frame.cbMethods->setCurrentIndex(0);
    // One node: nothing followed and no state shown.
    frame.TakeMeasuredNode(Pixel(40, 10));
    frame.ButtonMeasureClick();
    EXPECT_TRUE(frame.Label19->isHidden());
    EXPECT_TRUE(frame.SelectedContour->Points.empty());

    CurrentProject->Modified = false;
    frame.TakeMeasuredNode(Pixel(40, 85));
    EXPECT_TRUE(CurrentProject->Modified);
    EXPECT_EQ(frame.Node.PointNumber, 3);
    CurrentProject->Modified = false;
    frame.ButtonMeasureClick();
    EXPECT_TRUE(CurrentProject->Modified);
    EXPECT_FALSE(frame.Label19->isHidden());
    EXPECT_EQ(frame.Label19->text(), QStringLiteral("State=3044"));
    EXPECT_GE(frame.SelectedContour->Points.size(), 14u);
    EXPECT_EQ(image.CurrentContour, frame.SelectedContour);
}

// Clicks in the image window (mode 34) become numbered nodes by the contour method: the node, its
// label and the contour file carry the number the frame held for it, and so does the window's last
// measured point; "Start point and direction" keeps pairs, "Start point" one node.
TEST_F(ContourFrameTest, WindowClicksBecomeNumberedNodes)
{
    SetTransform2D(image.Orientation.ImageToPixel, 0, 1, 0, 0, 0, 1, 0, 0);
    struct Case {
        int method;
        std::vector<double> xs;        // the nodes after four clicks at x = 10, 20, 30, 40
        std::vector<int> numbers;      // their numbers
        std::vector<int> lastNumbers;  // the last measured point's number after each click
        int next;                      // the frame's number for the next node
    } const cases[] = {
        {0, {10, 20, 30, 40}, {1, 2, 3, 4}, {1, 2, 3, 4}, 5},
        {1, {30, 40}, {2, 1}, {1, 1, 2, 1}, 2},
        {2, {40}, {1}, {1, 1, 1, 1}, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.method);
        frame.PrepareFrame();
        frame.NewClick();
        frame.cbMethods->setCurrentIndex(c.method);
        FakeMouseView view(&image);
        TImageMouse mouse(view);
        mouse.SetMeasuringMode(TMeasureMode::MeasureImageContour);
        std::vector<int> lastNumbers;
        for (int i = 1; i <= 4; ++i) {
            Click(mouse, QPoint(10 * i, 5));
            lastNumbers.push_back(mouse.LastMeasuredPoint.PointNumber);
        }
        EXPECT_EQ(lastNumbers, c.lastNumbers);
        std::vector<double> xs;
        std::vector<int> numbers;
        for (const ImagePointRecord& node : frame.SelectedContour->Nodes) {
            xs.push_back(node.X);
            numbers.push_back(node.PointNumber);
        }
        EXPECT_EQ(xs, c.xs);
        EXPECT_EQ(numbers, c.numbers);
        EXPECT_EQ(frame.Node.PointNumber, c.next);
    }

    // The file holds each node with its number: "Contour 1.1" and "Contour 1.2" read back as such.
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    TImageRecord two;
    two.ImageNumber = 7;
    two.Contours = std::make_unique<TKeyedList<TContour>>();
    auto contour = std::make_unique<TContour>();
    contour->Name = QStringLiteral("Contour 1");
    int number = 1;
    TakeContourNode(*contour, 0, Pixel(194, 484), number);
    TakeContourNode(*contour, 0, Pixel(594, 524), number);
    two.Contours->Add(QStringLiteral("Contour 1"), std::move(contour));
    const QString file = folder.filePath(QStringLiteral("demo.con"));
    ASSERT_EQ(WriteContourFile(file, false, &two), 0);
    QFile written(file);
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(written.readAll());
    EXPECT_TRUE(text.contains(QRegularExpression(QStringLiteral("\\n\\s*1 194\\.0+ 484\\.0+\\r?\\n\\s*2 594\\.0+ 524\\.0+"))))
        << text.toStdString();
}

TEST_F(ContourFrameTest, DeleteKeepsTheNewRowAndNamesFollowTheCount)
{
    frame.NewClick();
    frame.NewClick();
    frame.ListBox1->setCurrentRow(0);
    frame.ListClick(0);
    CurrentProject->Modified = false;
    frame.DeleteClick();
    EXPECT_TRUE(CurrentProject->Modified);
    EXPECT_EQ(frame.SelectedContour, nullptr);
    EXPECT_EQ(image.CurrentContour, nullptr);
    EXPECT_EQ(Rows(), (QStringList{QStringLiteral("Contour 2"), QStringLiteral("[New contour]")}));
    // The "[New contour]" row cannot be deleted.
    frame.ListBox1->setCurrentRow(1);
    frame.DeleteClick();
    EXPECT_EQ(frame.ListBox1->count(), 2);
    // One contour left: the new one is "Contour 2" as well.
    frame.NewClick();
    EXPECT_EQ(Rows(), (QStringList{QStringLiteral("Contour 2"), QStringLiteral("Contour 2"),
                                   QStringLiteral("[New contour]")}));

    // Properties only for a contour row.
    int shown = 0;
    frame.ShowProperties = [&shown] { ++shown; };
    frame.ListBox1->setCurrentRow(2);
    frame.PropertiesClick();
    EXPECT_EQ(shown, 0);
    frame.ListBox1->setCurrentRow(1);
    frame.PropertiesClick();
    EXPECT_EQ(shown, 1);
}

// The properties dialog may delete the chosen contour (or another one): afterwards the frame holds
// only a listed contour, and clicks make no node until a contour is chosen.
TEST_F(ContourFrameTest, AContourDeletedInThePropertiesIsNoLongerHeld)
{
    struct Case {
        int chosen;   // row chosen in the frame
        int deleted;  // row the dialog deletes
    } const cases[] = {{0, 0}, {1, 1}, {1, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.chosen * 10 + c.deleted);
        image.Contours.reset();
        image.CurrentContour = nullptr;
        frame.NewClick();
        frame.NewClick();
        frame.ListBox1->setCurrentRow(c.chosen);
        frame.ListClick(c.chosen);
        TContour* kept = image.Contours->Object(1 - c.deleted);
        frame.ShowProperties = [this, &c] {
            // What the dialog's "&Delete" answered Yes does.
            if (image.CurrentContour == image.Contours->Object(c.deleted))
                image.CurrentContour = nullptr;
            image.Contours->Delete(c.deleted);
        };
        frame.PropertiesClick();
        ASSERT_EQ(image.Contours->Count(), 1);
        ASSERT_EQ(frame.SelectedContour, c.chosen == c.deleted ? nullptr : kept);
        frame.TakeMeasuredNode(Pixel(40, 10));
        EXPECT_TRUE(image.CurrentContour == nullptr || image.CurrentContour == kept);
        EXPECT_EQ(kept->Nodes.size(), c.chosen == c.deleted ? 0u : 1u);
        EXPECT_EQ(frame.ListBox1->currentRow(), c.chosen == c.deleted ? -1 : 0);
    }
}

// A new contour, from the "[New contour]" row or from "New", is the frame's selected contour; the
// image's current contour stays the one clicked before until a node goes into the new one.
TEST_F(ContourFrameTest, ANewContourIsSelectedButNotMadeTheImagesCurrentOne)
{
    frame.ListClick(0);  // "[New contour]"
    frame.ListClick(0);  // "Contour 1"
    TContour* clicked = image.CurrentContour;
    ASSERT_NE(clicked, nullptr);
    struct Case {
        const char* name;
        std::function<void()> create;
    } const cases[] = {
        {"new contour row", [this] { frame.ListClick(frame.ListBox1->count() - 1); }},
        {"New", [this] { frame.NewClick(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const int before = image.Contours->Count();
        c.create();
        ASSERT_EQ(image.Contours->Count(), before + 1);
        EXPECT_EQ(frame.SelectedContour, image.Contours->Object(before));
        EXPECT_EQ(frame.ListBox1->currentRow(), before);
        EXPECT_EQ(image.CurrentContour, clicked);
    }
    frame.TakeMeasuredNode(Pixel(40, 10));
    EXPECT_EQ(image.CurrentContour, frame.SelectedContour);
}

// The contours group shows the list and the node and following buttons; New and Delete are
// commands of the list's popup menu only.
TEST_F(ContourFrameTest, TheContoursGroupHasNoNewOrDeleteButtons)
{
    QStringList buttons;
    for (const QPushButton* b : frame.GroupBox3->findChildren<QPushButton*>())
        buttons << b->text();
    EXPECT_EQ(buttons, (QStringList{QStringLiteral("Points"), QStringLiteral("Measure")}));

    // The popup's commands: New adds a contour, Delete removes the chosen one, Properties opens the
    // image properties for it.
    QStringList items;
    for (const QAction* a : frame.PopupMenu2->actions())
        items << a->text();
    EXPECT_EQ(items, (QStringList{QStringLiteral("&New"), QStringLiteral("&Delete"), QStringLiteral("&Properties")}));
    frame.Neu1->trigger();
    frame.Neu1->trigger();
    EXPECT_EQ(Rows(), (QStringList{QStringLiteral("Contour 1"), QStringLiteral("Contour 2"),
                                   QStringLiteral("[New contour]")}));
    int shown = 0;
    frame.ShowProperties = [&shown] { ++shown; };
    frame.ListBox1->setCurrentRow(0);
    frame.ListClick(0);
    frame.Eigenschaften1->trigger();
    EXPECT_EQ(shown, 1);
    frame.Loeschen1->trigger();
    EXPECT_EQ(Rows(), (QStringList{QStringLiteral("Contour 2"), QStringLiteral("[New contour]")}));
}

// The title row's help and options buttons and the overview of the prepared image.
TEST_F(ContourFrameTest, HelpOptionsAndTheOverviewOfThePreparedImage)
{
    std::vector<std::pair<int, QString>> help;
    std::vector<int> pages;
    frame.ShowHelp = [&help](int topic, const QString& keyword) { help.emplace_back(topic, keyword); };
    frame.ShowOptions = [&pages](int page) { pages.push_back(page); };
    QTest::mouseClick(frame.spFrameHelp, Qt::LeftButton);
    QTest::mouseClick(frame.spOptions, Qt::LeftButton);
    ASSERT_EQ(help.size(), 1u);
    EXPECT_EQ(help[0].first, 4);
    EXPECT_EQ(help[0].second, QStringLiteral("Messen_Bildkoordinaten"));
    EXPECT_EQ(pages, std::vector<int>{10});

    // The square picture fitted into the group with its aspect ratio, below the group's title.
    frame.GroupBox1->resize(304, 136);
    frame.PrepareFrame();
    EXPECT_EQ(frame.GroupBox1->title(), QStringLiteral("Image: 7"));
    EXPECT_FALSE(frame.OverviewImageCtrl->isHidden());
    EXPECT_EQ(frame.OverviewImageCtrl->geometry(), QRect(2, 16, 120, 120));

    // An image without a picture leaves the overview empty and keeps the frame image.
    TImageRecord empty;
    empty.ImageNumber = 8;
    CurrentImage = &empty;
    frame.PrepareFrame();
    EXPECT_TRUE(frame.OverviewImageCtrl->isHidden());
    EXPECT_EQ(frame.FrameImage, &image);
    CurrentImage = &image;
}

// Following draws its search over the measuring window until the frame is prepared again.
TEST_F(ContourFrameTest, FollowingLeavesItsSearchMarksOverTheMeasuringWindow)
{
    TChildForm1 window;
    window.resize(100, 100);
    window.SetImage(&image);
    frame.PrepareFrame();
    ASSERT_EQ(frame.MeasureWindow, &window);
    frame.NewClick();
    frame.cbMethods->setCurrentIndex(0);
    frame.TakeMeasuredNode(Pixel(40, 10));
    frame.TakeMeasuredNode(Pixel(40, 85));
    frame.ButtonMeasureClick();
    ASSERT_FALSE(frame.SelectedContour->Points.empty());
    int fresh = 0;
    for (const TContourSearchMark& m : frame.SearchMarks)
        fresh += m.What == TContourSearchMark::NewPoint;
    EXPECT_EQ(fresh, int(frame.SelectedContour->Points.size()));
    ASSERT_TRUE(bool(window.ExtraOverlay));

    // The marks are painted: green around a new point.
    QImage shot(200, 200, QImage::Format_RGB32);
    shot.fill(Qt::black);
    {
        QPainter painter(&shot);
        window.ExtraOverlay(painter, 2.0);
    }
    const ImagePointRecord& p = frame.SelectedContour->Points[3];
    const QPoint corner(int(std::lround(2 * p.X - 2)), int(std::lround(2 * p.Y - 2)));
    bool green = false;
    for (int dy = -1; dy <= 1; ++dy)
        for (int dx = -1; dx <= 1; ++dx)
            green = green || shot.pixelColor(corner + QPoint(dx, dy)) == QColor(Qt::green);
    EXPECT_TRUE(green);

    frame.PrepareFrame();
    EXPECT_TRUE(frame.SearchMarks.empty());
    EXPECT_FALSE(bool(window.ExtraOverlay));
}

}  // namespace

// A row reached with the keys is taken as a click on it: its contour becomes the selected and the
// image's current one, and reaching "[New contour]" makes a contour as its click does.
TEST_F(ContourFrameTest, ARowReachedWithTheKeysIsTakenAsAClick)
{
    frame.ListClick(0);
    frame.ListClick(1);
    ASSERT_EQ(Rows().size(), 3);
    frame.ListBox1->setCurrentRow(0);
    frame.ListClick(0);
    frame.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&frame));
    frame.ListBox1->setFocus();
    struct Step {
        Qt::Key key;
        int contour;  // index of the selected contour afterwards
        int count;    // contours of the image afterwards
    } const steps[] = {{Qt::Key_Down, 1, 2}, {Qt::Key_Up, 0, 2}, {Qt::Key_End, 2, 3}, {Qt::Key_Home, 0, 3}};
    for (const Step& step : steps) {
        SCOPED_TRACE(testing::Message() << "key " << step.key);
        CurrentProject->Modified = false;
        QTest::keyClick(frame.ListBox1, step.key);
        ASSERT_EQ(image.Contours->Count(), step.count);
        EXPECT_EQ(frame.SelectedContour, image.Contours->Object(step.contour));
        EXPECT_EQ(frame.ListBox1->currentRow(), step.contour);
        EXPECT_EQ(CurrentProject->Modified, step.key == Qt::Key_End) << "only a new contour marks the project";
        if (step.key != Qt::Key_End)
            EXPECT_EQ(image.CurrentContour, frame.SelectedContour);
    }
    frame.hide();
}

// The coordinates table without a view: snapshot rows of images and objects, captions and sort
// kinds, the number map, the on/off boxes, deletion and the copied text.

#include <gtest/gtest.h>

#include <QAbstractItemModelTester>

#include <algorithm>

#include "AppTestSupport.h"
#include "CoordinatesTable.h"
#include "ImagePoints.h"
#include "ImageRecord.h"
#include "ObjectPoints.h"
#include "ProgramState.h"
#include "SelectionRows.h"
#include "Settings.h"
#include "Transform2D.h"
#include "Utilities.h"

namespace {

// All state here is global. SetUp resets it, creates a project and fixes the units, decimals, a
// two-colour map and the error ranges that decide row colours. TearDown resets it again so nothing
// carries into other tests.
class CoordinatesTableTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ResetProgramState();
        CurrentProject = std::make_unique<TProjectParameters>();
        LayoutSettings.MetricUnitsImage = 1;  // mm
        LayoutSettings.MetricUnitsObject = 2;  // m
        LayoutSettings.DecimalsImage = 3;
        LayoutSettings.DecimalsObject = 3;
        // With red in the low byte, the left end is green and the right end blue; these are the
        // two colours the row checks expect.
        LayoutSettings.ColorMap = cmTwoColours;
        LayoutSettings.ColorLeft = 0x00FF00;
        LayoutSettings.ColorRight = 0x0000FF;
        LayoutSettings.ImageMinError = 0.0;
        // Image deviations from 0 to 0.01 mm span the palette.
        LayoutSettings.ImageMaxError = 0.01;
        LayoutSettings.ResidualLimit = 0.005;
        LayoutSettings.ObjectMinError = 0.0;
        LayoutSettings.ObjectMaxError = 1.0;
        LayoutSettings.ObjectResidualLimit = 0.5;
    }
    void TearDown() override { ResetProgramState(); }

    // Image n of 1000 x 800 pixels of 0.01 mm, with points (number, x, y, sx, sy).
    TImageRecord* addImage(int number, const std::vector<std::array<double, 5>>& points)
    {
        auto image = std::make_unique<TImageRecord>();
        image->ImageNumber = number;
        image->ImageFile = QStringLiteral("/p/image%1.jpg").arg(number);
        // A pixel of 0.01 mm on 1000 x 800 pixels puts the centre at u 500, v 400. x' = 1.0 gives
        // u = 500 + 1.0 / 0.01 = 600, and v grows as y' falls.
        SetImageToPixelTransform(1000, 800, image->Orientation.ImageToPixel, 0.01, 0.01);
        image->ImagePoints = std::make_unique<TCoordinateListXY>();
        for (const auto& p : points) {
            ImagePointRecord r;
            // Every point gets code 7, which the Code column shows.
            SetImagePoint(int(p[0]), 7, r, p[1], p[2]);
            r.SX = p[3];
            r.SY = p[4];
            AddPointXY(*image->ImagePoints, r);
        }
        TImageRecord* record = image.get();
        // The project list takes ownership, and the returned pointer stays usable while the image
        // is listed.
        AddImageRecord(ProjectImages, std::move(image), false);
        return record;
    }
    TBodyRecord* addBody(const QString& name, const std::vector<std::array<double, 4>>& points)
    {
        // NewBody adds the body to ProjectObjects; points are given as (number, X, Y, Z).
        TBodyRecord* body = ProjectObjects.NewBody(name);
        body->Points = std::make_unique<TCoordinateListXYZ>(body);
        for (const auto& p : points) {
            ObjectPointRecord r;
            SetObjectPoint(int(p[0]), r, p[1], p[2], p[3]);
            AddPointXYZ(*body->Points, r);
        }
        return body;
    }
};

}  // namespace

TEST_F(CoordinatesTableTest, CaptionsCarryTheUnitsAndSortKinds)
{
    EXPECT_EQ(PointTableCaptions(ptImagePoints),
              QStringList({"Point", "Image", "u [px]", "v [px]", "x' [mm]", "y' [mm]", "sx' [mm]", "sy' [mm]", "Code"}));
    EXPECT_EQ(PointTableCaptions(ptObjectPoints),
              QStringList({"Point", "Object", "X [m]", "Y [m]", "Z [m]", "sX [m]", "sY [m]", "sZ [m]", "Code"}));
    // The image number sorts as kind 1, the object name as kind 4, and coordinates and deviations
    // as kind 2.
    const int image[] = {1, 1, 2, 2, 2, 2, 2, 2, 1};
    const int object[] = {1, 4, 2, 2, 2, 2, 2, 2, 1};
    for (int c = 0; c < PointTableColumns; ++c) {
        EXPECT_EQ(PointColumnSortKind(ptImagePoints, c), image[c]) << c;
        EXPECT_EQ(PointColumnSortKind(ptObjectPoints, c), object[c]) << c;
    }
    EXPECT_EQ(PointTableTitle(ptObjectPoints, 3), "Object coordinates: 3 Points");
}

TEST_F(CoordinatesTableTest, RowsOfTheCurrentOrOfEveryRecord)
{
    std::vector<TPointRow> rows;
    // No current image: nothing, and the caller keeps its title.
    addImage(1, {{1, 0.0, 0.0, 0, 0}});
    // With all false only the current record counts; none is set yet, so the call returns false
    // and leaves the list empty.
    EXPECT_FALSE(TakePointRows(ptImagePoints, false, rows));
    EXPECT_TRUE(rows.empty());

    TImageRecord* second = addImage(2, {{5, 1.0, -2.0, 0.003, 0.001}, {6, 0, 0, 0, 0}});
    CurrentImage = second;
    ASSERT_TRUE(TakePointRows(ptImagePoints, false, rows));
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0].Number, 5);
    EXPECT_EQ(rows[0].ImageNumber, 2);
    EXPECT_DOUBLE_EQ(rows[0].Values[0], 600.0);  // u = 500 + 1.0 / 0.01
    EXPECT_DOUBLE_EQ(rows[0].Values[1], 600.0);  // v = 400 + 2.0 / 0.01
    // Values run u, v, x', y', sx', sy', so index 5 is sy'.
    EXPECT_DOUBLE_EQ(rows[0].Values[5], 0.001);
    // e below the limit: the left colour; sx' = sy' = 0 gives the palette's low end.
    EXPECT_EQ(rows[0].Color, 0x00FF00u);
    EXPECT_EQ(rows[1].Color, GetPaletteColor(0, cmTwoColours, 128, 0x00FF00, 0x0000FF));

    ASSERT_TRUE(TakePointRows(ptImagePoints, true, rows));
    ASSERT_EQ(rows.size(), 3u);
    // With all true, images come in list order, so image 1's point comes first.
    EXPECT_EQ(rows[0].ImageNumber, 1);

    // An image that left the list no longer counts as current.
    TImageRecord unlisted;
    CurrentImage = &unlisted;
    // CurrentImage must point at a listed image; this local record is not listed and yields false.
    EXPECT_FALSE(TakePointRows(ptImagePoints, false, rows));
    CurrentImage = nullptr;

    addBody(QStringLiteral("A"), {{1, 1, 2, 3}});
    TBodyRecord* b = addBody(QStringLiteral("B"), {{2, 4, 5, 6}, {3, 7, 8, 9}});
    b->Points->Points[0].SX = 2.0;  // beyond the range: the top of the palette
    EXPECT_FALSE(TakePointRows(ptObjectPoints, false, rows));
    CurrentObject = b;
    // B's first point has SX 2.0, past ObjectMaxError 1.0, so its row takes the right colour.
    ASSERT_TRUE(TakePointRows(ptObjectPoints, false, rows));
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0].ObjectName, "B");
    EXPECT_EQ(rows[0].Color, 0x0000FFu);
    ASSERT_TRUE(TakePointRows(ptObjectPoints, true, rows));
    // All bodies together give A's one point and B's two.
    EXPECT_EQ(rows.size(), 3u);
}

TEST_F(CoordinatesTableTest, ModelFormatsFindsAndSorts)
{
    CurrentImage = addImage(3, {{112, 0.5, 0.25, 0, 0}, {120, -1.25, 0, 0, 0}, {12, 0.125, 3, 0, 0}});
    TPointTableModel model;
    // The tester checks the model's structure on every change and reports problems as warnings.
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Warning);
    std::vector<TPointRow> rows;
    ASSERT_TRUE(TakePointRows(ptImagePoints, false, rows));
    model.Fill(ptImagePoints, rows);
    ASSERT_EQ(model.rowCount(), 3);
    EXPECT_EQ(model.CellText(0, 0), "112");
    EXPECT_EQ(model.CellText(0, 1), "3");
    // u = 500 + 0.5 / 0.01 = 550, shown in pixels with two decimals; x' is shown in mm with the
    // three image decimals.
    EXPECT_EQ(model.CellText(0, 2), "550.00");
    EXPECT_EQ(model.CellText(0, 4), "0.500");
    EXPECT_EQ(model.CellText(0, 8), "7");
    EXPECT_EQ(model.headerData(4, Qt::Horizontal).toString(), "x' [mm]");

    // The whole number, not a part of a caption.
    EXPECT_EQ(model.RowOfNumber(12), 2);
    // Number 1 matches no row, although "112", "120" and "12" all contain it.
    EXPECT_EQ(model.RowOfNumber(1), -1);

    // Sorting is numeric (12, 112, 120), and RowOfNumber follows the rows to their new places.
    model.sort(0, Qt::AscendingOrder);
    EXPECT_EQ(model.CellText(0, 0), "12");
    EXPECT_EQ(model.RowOfNumber(12), 0);
    EXPECT_EQ(model.RowOfNumber(120), 2);
    // x' values of 0.5, 0.125 and -1.25 in descending order put 112 first and 120 last.
    model.sort(4, Qt::DescendingOrder);  // x'
    EXPECT_EQ(model.CellText(0, 0), "112");
    EXPECT_EQ(model.CellText(2, 0), "120");

    // Object names sort as text without regard to case; equal names keep their order.
    addBody(QStringLiteral("beta"), {{1, 0, 0, 0}, {2, 0, 0, 0}});
    addBody(QStringLiteral("Alpha"), {{3, 0, 0, 0}});
    ASSERT_TRUE(TakePointRows(ptObjectPoints, true, rows));
    model.Fill(ptObjectPoints, rows);
    // Ascending order puts Alpha first, then beta's points 1 and 2 in their fill order.
    model.sort(1, Qt::AscendingOrder);
    EXPECT_EQ(model.CellText(0, 1), "Alpha");
    EXPECT_EQ(model.CellText(1, 0), "1");
    EXPECT_EQ(model.CellText(2, 0), "2");
    // Descending order keeps beta's points in the order 1, 2 and moves Alpha last.
    model.sort(1, Qt::DescendingOrder);
    EXPECT_EQ(model.CellText(0, 0), "1");
    EXPECT_EQ(model.CellText(2, 1), "Alpha");
}

// The image coordinates and their deviations are shown in the image unit their captions name (they
// were the stored millimetres under a "[µm]" caption); u and v stay pixels.
TEST_F(CoordinatesTableTest, ImageCoordinatesAreShownInTheCaptionsUnit)
{
    CurrentImage = addImage(3, {{1, -2.02, 0.5, 0.004, 0.0015}});
    // x' is -2.02 mm and sy' is 0.0015 mm. In µm they read -2020 and 1.5; in mm, 0.0015 rounded to
    // three decimals reads 0.002.
    const struct {
        int unit;
        const char* caption;
        const char* x;
        const char* sy;
    } cases[] = {{0, "x' [µm]", "-2020.000", "1.500"}, {1, "x' [mm]", "-2.020", "0.002"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.caption);
        LayoutSettings.MetricUnitsImage = c.unit;
        TPointTableModel model;
        std::vector<TPointRow> rows;
        ASSERT_TRUE(TakePointRows(ptImagePoints, false, rows));
        model.Fill(ptImagePoints, rows);
        EXPECT_EQ(model.headerData(4, Qt::Horizontal).toString(), QString::fromUtf8(c.caption));
        EXPECT_EQ(model.CellText(0, 4), c.x);
        EXPECT_EQ(model.CellText(0, 7), c.sy);
        // u = 500 + (-2.02 / 0.01) = 298.
        EXPECT_EQ(model.CellText(0, 2), "298.00");  // u in pixels whatever the unit
    }
}

TEST_F(CoordinatesTableTest, CheckBoxesWriteThePointsAndMarkTheProject)
{
    TImageRecord* image = addImage(1, {{4, 0, 0, 0, 0}, {9, 0, 0, 0, 0}});
    TBodyRecord* body = addBody(QStringLiteral("Body"), {{9, 1, 1, 1}});
    CurrentImage = image;
    CurrentObject = body;
    struct Case {
        int kind;
        int row;
        std::function<std::uint8_t()> flag;
    };
    // Image row 1 is point 9. Each lambda reads the stored flag after setData.
    const Case cases[] = {
        {ptImagePoints, 1, [&] { return image->ImagePoints->Points[1].PointOff; }},
        {ptObjectPoints, 0, [&] { return body->Points->Points[0].PointOff; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        CurrentProject->Modified = false;
        TPointTableModel model;
        std::vector<TPointRow> rows;
        ASSERT_TRUE(TakePointRows(c.kind, false, rows));
        model.Fill(c.kind, rows);
        // Unchecking sets PointOff to 1 in the stored point and marks the project modified.
        ASSERT_TRUE(model.setData(model.index(c.row, 0), Qt::Unchecked, Qt::CheckStateRole));
        EXPECT_EQ(c.flag(), 1);
        EXPECT_TRUE(CurrentProject->Modified);
        // A new fill shows the box unchecked again; checking clears the flag.
        ASSERT_TRUE(TakePointRows(c.kind, false, rows));
        model.Fill(c.kind, rows);
        EXPECT_EQ(model.data(model.index(c.row, 0), Qt::CheckStateRole).toInt(), Qt::Unchecked);
        ASSERT_TRUE(model.setData(model.index(c.row, 0), Qt::Checked, Qt::CheckStateRole));
        EXPECT_EQ(c.flag(), 0);
    }
    // A row whose point is gone changes nothing and marks nothing.
    TPointTableModel model;
    std::vector<TPointRow> rows;
    ASSERT_TRUE(TakePointRows(ptImagePoints, false, rows));
    model.Fill(ptImagePoints, rows);
    // Row 0 still names point 4, which is deleted before its box is changed.
    DeletePointXY(*image->ImagePoints, 4);
    CurrentProject->Modified = false;
    EXPECT_FALSE(model.setData(model.index(0, 0), Qt::Unchecked, Qt::CheckStateRole));
    EXPECT_FALSE(CurrentProject->Modified);
}

TEST_F(CoordinatesTableTest, DeletingRowsRemovesTheirPointsFromTheirOwnLists)
{
    addImage(1, {{1, 0, 0, 0, 0}, {2, 0, 0, 0, 0}});
    TImageRecord* second = addImage(2, {{1, 0, 0, 0, 0}});
    std::vector<TPointRow> rows;
    ASSERT_TRUE(TakePointRows(ptImagePoints, true, rows));
    // Image 2's point 1 only; then a row whose image is gone.
    TPointRow gone = rows[2];
    gone.ImageNumber = 99;
    // Each row finds its point through its image number. The row for image 99 finds nothing, so
    // only one point is removed.
    EXPECT_EQ(DeletePointRows(ptImagePoints, {rows[2], gone}), 1);
    EXPECT_EQ(second->ImagePoints->Points.size(), 0u);
    EXPECT_EQ(GetImageRecord(ProjectImages, 1)->ImagePoints->Points.size(), 2u);

    TBodyRecord* body = addBody(QStringLiteral("B"), {{5, 0, 0, 0}});
    ASSERT_TRUE(TakePointRows(ptObjectPoints, true, rows));
    // The only object row is B's point 5.
    EXPECT_EQ(DeletePointRows(ptObjectPoints, rows), 1);
    EXPECT_TRUE(body->Points->Points.empty());
}

TEST_F(CoordinatesTableTest, SelectionRowsGoOutAsShownAndComeBackInTheDialogsOrder)
{
    // A stored X of 3250 shows as "3.250" in the cells below.
    CurrentObject = addBody(QStringLiteral("Body"), {{1, 1000, 0, 0}, {2, 2000, 0, 0}, {3, 3250, 0, 0}});
    TPointTableModel model;
    std::vector<TPointRow> rows;
    ASSERT_TRUE(TakePointRows(ptObjectPoints, false, rows));
    model.Fill(ptObjectPoints, rows);
    // Sorted descending, the first selection row is point 3.
    model.sort(0, Qt::DescendingOrder);

    std::vector<TPointRow> snapshot;
    std::vector<SelectionRow> out = PointSelectionRows(model, snapshot);
    ASSERT_EQ(out.size(), 3u);
    EXPECT_EQ(out[0].Caption, "3");
    EXPECT_EQ(out[0].Number, 3);
    // The number serves as the caption, so the cells start with the object name and end with the
    // code.
    EXPECT_EQ(out[0].Cells, QStringList({"Body", "3.250", "0.000", "0.000", "0.000", "0.000", "0.000", "0"}));
    EXPECT_TRUE(out[0].Checked);

    // The dialog sorted them back up, selected 1 and 3 and unchecked 2 and 3; point 3 is gone meanwhile.
    std::reverse(out.begin(), out.end());
    out[0].Selected = true;
    out[1].Checked = false;
    out[2].Checked = false;
    out[2].Selected = true;
    DeletePointXYZ(*CurrentObject->Points, 3);
    std::vector<int> selected;
    int switched = -1;
    // Rows come back in the order of the selection list, and selected holds the indices of the
    // selected entries. switched comes back as 1 because only point 2's box changed; point 3 no
    // longer exists.
    const std::vector<TPointRow> back = PointRowsFromSelection(ptObjectPoints, out, selected, switched);
    ASSERT_EQ(back.size(), 3u);
    EXPECT_EQ(back[0].Number, 1);
    EXPECT_EQ(back[2].Number, 3);
    EXPECT_EQ(selected, std::vector<int>({0, 2}));
    EXPECT_EQ(switched, 1);
    // Points[1] is point 2 once point 3 has been deleted.
    EXPECT_EQ(CurrentObject->Points->Points[1].PointOff, 1);
    EXPECT_FALSE(back[1].On);
    EXPECT_TRUE(back[2].On);  // its point is gone: the box keeps its last word
}

TEST_F(CoordinatesTableTest, CopiedTextUsesTabsCarriageReturnsAndTheSystemSeparator)
{
    // Nothing current and not all: nothing to copy.
    EXPECT_TRUE(PointTableText(ptImagePoints, false, QLatin1Char('.')).isEmpty());
    TImageRecord* image = addImage(4, {{8, 0.5, -0.25, 0.001, 0}});
    CurrentImage = image;
    // Captions drop their units. u = 500 + 0.5 / 0.01 = 550 and v = 400 + 0.25 / 0.01 = 425 print
    // without fixed decimals, and the given separator replaces the decimal point.
    EXPECT_EQ(PointTableText(ptImagePoints, false, QLatin1Char(',')),
              "Point\tImage\tu\tv\tx'\ty'\tsx'\tsy'\tCode\r"
              "8\t4\t550\t425\t0,5\t-0,25\t0,001\t0\t7\r");
    TBodyRecord* body = addBody(QStringLiteral("Roof"), {{3, 1.0 / 3.0, 1e-7, 12345.5}});
    body->Points->Points[0].PointCode = 2;
    // Values print with up to 15 significant digits: 1/3 as 0.333333333333333, and small values in
    // exponent form.
    EXPECT_EQ(PointTableText(ptObjectPoints, true, QLatin1Char('.')),
              "Point\tObject\tX\tY\tZ\tsX\tsY\tsZ\tCode\r"
              "3\tRoof\t0.333333333333333\t1e-07\t12345.5\t0\t0\t0\t2\r");
    // Names outside ASCII come through whole.
    addBody(QStringLiteral("Straße"), {{4, 1e6, -0.1 - 0.2, 0}});
    // -0.1 - 0.2 is not exactly -0.3 as a double but prints as -0.3 at this precision, and 1e6
    // prints in full.
    EXPECT_TRUE(PointTableText(ptObjectPoints, true, QLatin1Char('.'))
                    .endsWith("4\tStraße\t1000000\t-0.3\t0\t0\t0\t0\t0\r"));
}

// The image coordinates page's operations over the point model, the point editor's number rule, the
// image coordinate transformation, interest points and contours.
#include <QLocale>

#include "CameraModel.h"
#include "Contour.h"
#include "ContourFile.h"
#include "ImageCoordinateFile.h"
#include "EditorTestSupport.h"
#include "ImagePointModel.h"
#include "ImagePointRules.h"
#include "ImageRecord.h"
#include "PointMakers.h"
#include "ProgramState.h"
#include "ProjectImageBlocks.h"
#include "ReadNotes.h"
#include "SyntheticCameras.h"

namespace {

// Each test works on the one image member. MakeImage resets the format window and gives the image
// a new point list on each call, so a second call replaces the points instead of adding to them.
class ImagePointRulesTest : public EditorTest {
protected:
    // An image with a 8 x 6 mm window and the points (number, x) at y = number / 10.
    TImageRecord& MakeImage(const std::vector<std::pair<int, double>>& points)
    {
        image.Orientation.Interior.FormatXmin = -4;
        image.Orientation.Interior.FormatXmax = 4;
        image.Orientation.Interior.FormatYmin = -3;
        image.Orientation.Interior.FormatYmax = 3;
        image.ImagePoints = std::make_unique<TCoordinateListXY>();
        for (const auto& [number, x] : points)
            AddPointXY(*image.ImagePoints, ImagePointAt(x, number / 10.0, number));
        return image;
    }
    // Point numbers in list order, which is not the order the sorted view shows.
    std::vector<int> Numbers() const
    {
        std::vector<int> n;
        for (const ImagePointRecord& p : image.ImagePoints->Points)
            n.push_back(p.PointNumber);
        return n;
    }
    // PointIndices maps view rows to list positions, so this yields the number shown in each given
    // row, for example after a sort.
    std::vector<int> RowNumbers(const TImagePointModel& model, const std::vector<int>& rows) const
    {
        std::vector<int> n;
        for (int index : model.PointIndices(rows))
            n.push_back(image.ImagePoints->Points[size_t(index)].PointNumber);
        return n;
    }

    TImageRecord image;
};

TEST_F(ImagePointRulesTest, AfterSortingRowsActOnThePointsTheyShow)
{
    MakeImage({{1, 3.0}, {2, -9.0}, {3, 1.0}, {4, 2.0}, {5, 5.0}});
    TImagePointModel model;
    model.Fill(&image, false, false);
    model.sort(1, Qt::AscendingOrder);  // by x': 2, 3, 4, 1, 5
    EXPECT_EQ(RowNumbers(model, {0, 1, 2, 3, 4}), (std::vector<int>{2, 3, 4, 1, 5}));
    // Column 0 of the first sorted row shows point 2, the one with the smallest x' (-9).
    EXPECT_EQ(model.data(model.index(0, 0), Qt::DisplayRole).toString(), QStringLiteral("2"));

    // Check image format selects the rows of points 3, 4, 1 (x inside -4..4), wherever they stand.
    EXPECT_EQ(RowsInImageFormat(image, model.Rows()), (std::vector<int>{1, 2, 3}));

    // Deleting rows 0 and 1 removes points 2 and 3; the refill shows the rows in list order again.
    DeletePointsAt(*image.ImagePoints, model.PointIndices({0, 1}));
    EXPECT_EQ(Numbers(), (std::vector<int>{1, 4, 5}));
    // Refill drops the sort, which SortColumn then reports as -1.
    model.Refill();
    EXPECT_EQ(RowNumbers(model, {0, 1, 2}), (std::vector<int>{1, 4, 5}));
    EXPECT_EQ(model.SortColumn(), -1);

    // Descending by number; the tick of a row follows its point into the read-back.
    model.sort(0, Qt::DescendingOrder);
    EXPECT_EQ(RowNumbers(model, {0, 1, 2}), (std::vector<int>{5, 4, 1}));
    model.setData(model.index(0, 0), Qt::Unchecked, Qt::CheckStateRole);
    const auto ticks = model.RowTicks();
    // RowTicks pairs a list index with its tick: after the deletion the list is 1, 4, 5, so point
    // 5 sits at index 2 and shows in row 0.
    EXPECT_EQ(ticks[0], std::make_pair(2, false));  // point 5 is the third of the list
    EXPECT_EQ(model.RowOfPoint(2), 0);
}

TEST_F(ImagePointRulesTest, RepeatedNumbersSelectEveryRowOfThem)
{
    MakeImage({{1, 0}, {2, 0}, {2, 0}, {3, 0}, {1, 0}});
    TImagePointModel model;
    model.Fill(&image, false, false);
    // Numbers 1 and 2 each appear twice and 3 only once, so four rows are expected.
    const std::vector<int> rows = RowsWithRepeatedNumbers(image.ImagePoints->Points, model.Rows());
    std::vector<int> numbers = RowNumbers(model, rows);
    // Sorted before comparing, so the test does not depend on the order of the returned rows.
    std::sort(numbers.begin(), numbers.end());
    EXPECT_EQ(numbers, (std::vector<int>{1, 1, 2, 2}));
}

TEST_F(ImagePointRulesTest, CopyTakesRowsLastFirstAndPasteAppendsThem)
{
    MakeImage({{1, 0.1}, {2, 0.2}, {3, 0.3}});
    // Copying rows 0..2 yields the points in reverse, 3, 2, 1.
    const XYcoordinates clipboard = CopyPointsReversed(image.ImagePoints->Points, {0, 1, 2});
    TImageRecord other;
    // The image other has no point list yet; the paste must create one.
    PastePoints(other, clipboard);
    PastePoints(image, clipboard);  // numbers already present are appended as well
    ASSERT_TRUE(other.ImagePoints);
    std::vector<int> pasted;
    for (const ImagePointRecord& p : other.ImagePoints->Points)
        pasted.push_back(p.PointNumber);
    EXPECT_EQ(pasted, (std::vector<int>{3, 2, 1}));
    EXPECT_EQ(Numbers(), (std::vector<int>{1, 2, 3, 3, 2, 1}));
    EXPECT_EQ(image.ImagePoints->Count, 6);
    // Point 1 was pasted last, so it sits at index 2.
    EXPECT_EQ(IndexOfPointXY(*other.ImagePoints, 1), 2);
}

// Paste appends points whose numbers the image has; the save writes them all, and the next open (or an
// import that replaces points) gives every one back, in order, without a word. Before, the second point
// of a number was named and left out, and the points the user pasted were lost.
TEST_F(ImagePointRulesTest, PastedPointsOfNumbersTheImageHasComeBackFromThePointFile)
{
    // Image 1 holds points 1, 2, 3 and image 2 holds points 2, 3. fill places point n of image i
    // at X = n/10 + i and Y = -n/10, so point 2 of image 2 lies at X 1.2.
    const std::vector<std::vector<int>> numbers = {{1, 2, 3}, {2, 3}};
    auto fill = [&] {
        for (size_t i = 0; i < numbers.size(); ++i) {
            TImageRecord& image = *ProjectImages.Object(int(i));
            image.ImagePoints = std::make_unique<TCoordinateListXY>();
            for (int n : numbers[i])
                AddPointXY(*image.ImagePoints, ImagePointAt(n / 10.0 + int(i), -n / 10.0, n));
        }
    };
    // Writes "image/number:X" for every point, in list order, with four decimals.
    auto listed = [] {
        QStringList text;
        for (int i = 0; i < ProjectImages.Count(); ++i)
            for (const ImagePointRecord& p : ProjectImages.Object(i)->ImagePoints->Points)
                text << QStringLiteral("%1/%2:%3").arg(i + 1).arg(p.PointNumber).arg(p.X, 0, 'f', 4);
        return text.join(QLatin1Char(' ')).toStdString();
    };
    for (int number : {1, 2}) {
        auto record = std::make_unique<TImageRecord>();
        record->ImageNumber = number;
        AddImageRecord(ProjectImages, std::move(record), false);
    }
    fill();
    // Rows of image 1 copied, moved a little, and pasted into both images.
    XYcoordinates clipboard = CopyPointsReversed(ProjectImages.Object(0)->ImagePoints->Points, {0, 1, 2});
    // Moving x by 5 mm tells the pasted points apart from the originals that have the same
    // numbers.
    for (ImagePointRecord& p : clipboard)
        p.X += 5;
    for (int i = 0; i < 2; ++i)
        PastePoints(*ProjectImages.Object(i), clipboard);
    const std::string pasted = listed();
    // Image 2 receives all three pasted points, including number 1, which it did not have before.
    ASSERT_EQ(pasted, "1/1:0.1000 1/2:0.2000 1/3:0.3000 1/3:5.3000 1/2:5.2000 1/1:5.1000 "
                      "2/2:1.2000 2/3:1.3000 2/3:5.3000 2/2:5.2000 2/1:5.1000");
    const QString base = temp.file(QStringLiteral("p.tvj"));
    ASSERT_EQ(WriteImageSideFiles(base), 0);
    QString file;
    // The point file read back is the base name with the .pho extension.
    ForceExtension(base, QStringLiteral(".pho"), true, file);

    const struct {
        const char* what;
        bool replace;  // an import that replaces the points of its numbers, into the images as they were
    } cases[] = {{"the open", false}, {"an import replacing points", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The replace case first restores the points as they were before the paste, so the import
        // has to put back the pasted copies of numbers the images still hold. The open case drops
        // the lists entirely.
        if (c.replace)
            fill();
        else
            for (int i = 0; i < 2; ++i)
                ProjectImages.Object(i)->ImagePoints.reset();
        const TReadNotes notes;
        EXPECT_EQ(ImportImageCoordinates(file, nullptr, 0, 0, c.replace), 0);
        // The notes must stay empty: neither read reports anything about repeated numbers.
        EXPECT_TRUE(notes.Empty()) << notes.Text().toStdString();
        EXPECT_EQ(listed(), pasted);
    }
}

TEST_F(ImagePointRulesTest, CellsInPixelsDivideByThePixelSize)
{
    MakeImage({{7, 0.6}});
    image.ImagePoints->Points[0].Y = 0.6;
    image.ImagePoints->Points[0].SX = 0.003;
    struct Case {
        double px, py;
        bool pixel;
        double x, y, sx;
    };
    // With px 0.006 and py 0.004, x 0.6 becomes 100 px, y 0.6 becomes 150 px, and SX 0.003 is
    // divided by px to give 0.5.
    const Case cases[] = {
        {0.006, 0.004, true, 100, 150, 0.5},
        {0.006, 0.004, false, 0.6, 0.6, 0.003},
        {0.0, -1.0, true, 0.6, 0.6, 0.003},  // no pixel size: the values stay in mm
    };
    for (const Case& c : cases) {
        image.Orientation.Interior.Px = c.px;
        image.Orientation.Interior.Py = c.py;
        const TPointDisplay d = MakePointDisplay(image, c.pixel, false);
        const ImagePointRecord& p = image.ImagePoints->Points[0];
        EXPECT_NEAR(PointCellValue(p, 1, d), c.x, 1e-12);
        EXPECT_NEAR(PointCellValue(p, 2, d), c.y, 1e-12);
        EXPECT_NEAR(PointCellValue(p, 4, d), c.sx, 1e-12);
        EXPECT_EQ(PointColumnCaption(1, d), c.pixel ? QStringLiteral("x' [px]") : QStringLiteral("x' [mm]"));
    }
    image.Orientation.Interior.Px = 0.006;
    const TPointDisplay d = MakePointDisplay(image, true, false);
    EXPECT_EQ(PointCellText(image.ImagePoints->Points[0], 1, d), QStringLiteral("100.0000"));
    // Column 6 has an empty caption.
    EXPECT_EQ(PointColumnCaption(6, d), QString());
}

TEST_F(ImagePointRulesTest, TableTextAndNewNumber)
{
    EXPECT_EQ(NewPointNumber(image), 1);
    MakeImage({{4, 1.25}, {9, -2.5}});
    image.ImageNumber = 3;
    image.ImageFile = QStringLiteral("/p/a.png");
    // For points 4 and 9 in image 3, the rule gives 3.
    EXPECT_EQ(NewPointNumber(image), 3);
    image.ImagePoints->Points[1].SX = 1234.5;
    for (const char* decimal : {".", ","}) {
        // Only row 1, point 9, is copied, after a header line; lines end in '\r', and
        // SkipEmptyParts drops the empty piece after the last one.
        const QString text = PointTableText(image, {1}, QLatin1String(decimal));
        const QStringList lines = text.split(QLatin1Char('\r'), Qt::SkipEmptyParts);
        ASSERT_EQ(lines.size(), 2);
        EXPECT_EQ(lines[0], QStringLiteral("Image 3   File name: /p/a.png"));
        // The fields are number, x -2.5, y 0.9 (9/10), code 0, SX 1234.5 and a last 0; there is no
        // group separator in 1234.5.
        const QString expected = QStringLiteral("9\t-2.5000\t0.9000\t0\t1234.5000\t0.0000");
        EXPECT_EQ(lines[1], QString(expected).replace(QLatin1Char('.'), QLatin1String(decimal)));
    }
    // The system's separator by default, as the object table has it.
    EXPECT_EQ(PointTableText(image, {1}), PointTableText(image, {1}, QLocale::system().decimalPoint()));
}

// The copied tables' reals: 4 decimals of at most 15 significant digits, no group separators, the
// separator asked for.
TEST(TableNumberText, FixedFourDecimalsWithTheSeparatorAskedFor)
{
    struct Case {
        double value;
        const char* decimal;
        const char* text;
    } cases[] = {
        {0.0, ".", "0.0000"},
        {-2.5, ",", "-2,5000"},
        {1234567.891, ",", "1234567,8910"},
        {0.00004, ".", "0.0000"},
        {0.00005, ",", "0,0001"},
        {123456789012.34567, ".", "123456789012.3460"},  // 15 significant digits
    };
    for (const Case& c : cases)
        EXPECT_EQ(TableNumberText(c.value, QLatin1String(c.decimal)), QLatin1String(c.text)) << c.value;
}

TEST_F(ImagePointRulesTest, EditorNumberRuleSkipsTheEditedPointsOwnNumber)
{
    MakeImage({{1, 0}, {2, 0}, {3, 0}, {5, 0}});
    const TCoordinateListXY* list = image.ImagePoints.get();
    // The last two arguments say whether an existing point is being edited and which number it
    // has.
    EXPECT_FALSE(IsPointNumberTaken(list, 5, true, 5));   // editing point 5 keeps it
    EXPECT_TRUE(IsPointNumberTaken(list, 3, true, 5));    // but may not take 3
    EXPECT_TRUE(IsPointNumberTaken(list, 5, false, 5));   // a new point may not take 5
    EXPECT_FALSE(IsPointNumberTaken(list, 4, false, 0));
    EXPECT_FALSE(IsPointNumberTaken(nullptr, 5, false, 0));
    // From 1 the numbers 1, 2 and 3 are taken, so the first free number is 4.
    EXPECT_EQ(EditorNextFreeNumber(list, 1), 4);
    EXPECT_EQ(EditorNextFreeNumber(nullptr, 1), 1);
    // Past 2147483647 there is none (the dialog says so), never a wrapped one.
    EXPECT_EQ(EditorNextFreeNumber(list, 2147483646), 2147483647);
    EXPECT_EQ(EditorNextFreeNumber(list, 2147483647), std::nullopt);
}

TEST_F(ImagePointRulesTest, CorrectionSwitchWord)
{
    struct Case {
        const char* name;
        TCorrectionChoice choice;
        uint16_t word;
    };
    // Clears All so that only the ticked parts take part.
    auto selection = [](bool pp, bool radial, bool angular, bool lensMap) {
        TCorrectionChoice c;
        c.All = false;
        c.PrincipalPoint = pp;
        c.Radial = radial;
        c.Angular = angular;
        c.LensMap = lensMap;
        return c;
    };
    // All is left at its default, so these ticks must not change the word.
    TCorrectionChoice allTicked;
    allTicked.Angular = true;
    allTicked.LensMap = true;
    allTicked.PrincipalPoint = true;
    const Case cases[] = {
        {"all", TCorrectionChoice{}, 0x20},
        {"all passes 0x20 whatever is ticked", allTicked, 0x20},
        {"principal point", selection(true, false, false, false), 0x2},
        {"radial", selection(false, true, false, false), 0x4},
        {"angular replaces radial", selection(true, true, true, false), 0x82},
        {"lens map", selection(false, false, false, true), 0x800},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CorrectionSwitches(c.choice), c.word) << c.name;
}

TEST_F(ImagePointRulesTest, CoordinateTransformations)
{
    MakeImage({{1, 1.0}, {2, 2.0}});
    image.ImagePoints->Points[0].SX = 0.1;
    TImageCoordTransform swap;
    swap.Kind = CoordSwap;
    // A swap exchanges the sigmas with the coordinates: point 1 at (1.0, 0.1) with SX 0.1 becomes
    // (0.1, 1.0) with SY 0.1.
    ASSERT_TRUE(TransformImageCoordinates(image, swap));
    ASSERT_EQ(image.ImagePoints->Points.size(), 2u);
    EXPECT_DOUBLE_EQ(image.ImagePoints->Points[0].X, 0.1);
    EXPECT_DOUBLE_EQ(image.ImagePoints->Points[0].Y, 1.0);
    EXPECT_DOUBLE_EQ(image.ImagePoints->Points[0].SY, 0.1);
    // With Append the transformed copies are added after the originals, so the numbers read 1, 2,
    // 1, 2.
    swap.Append = true;
    ASSERT_TRUE(TransformImageCoordinates(image, swap));
    EXPECT_EQ(Numbers(), (std::vector<int>{1, 2, 1, 2}));

    MakeImage({{1, 1.0}, {2, 2.0}});
    TImageCoordTransform linear;
    linear.Kind = CoordLinear;
    // Point 1 at x 1.0 comes out at 0.5 + 2·1.0 = 2.5, and its y of 0.1 is unchanged.
    ReadLinearCoefficients(QStringLiteral("0.5"), QStringLiteral("2"), QStringLiteral("zero"), QString(), linear);
    ASSERT_TRUE(TransformImageCoordinates(image, linear));
    EXPECT_DOUBLE_EQ(image.ImagePoints->Points[0].X, 2.5);
    EXPECT_DOUBLE_EQ(image.ImagePoints->Points[0].Y, 0.1);

    // Selected points only: the others stay.
    MakeImage({{1, 1.0}, {2, 2.0}});
    image.SelectedPoints = std::make_unique<TCoordinateListXY>();
    // Only point 2 is selected, so only it turns: (2.0, 0.2) becomes (0.2, -2.0), while point 1
    // keeps x 1.0.
    AddPointXY(*image.SelectedPoints, image.ImagePoints->Points[1]);
    TImageCoordTransform rotate;
    rotate.Kind = CoordRotate;
    rotate.SelectedOnly = true;
    ASSERT_TRUE(TransformImageCoordinates(image, rotate));
    EXPECT_DOUBLE_EQ(image.ImagePoints->Points[0].X, 1.0);
    EXPECT_DOUBLE_EQ(image.ImagePoints->Points[1].X, 0.2);
    EXPECT_DOUBLE_EQ(image.ImagePoints->Points[1].Y, -2.0);
    image.SelectedPoints.reset();
    // Once the selection list is gone, a selected-only transform is refused.
    EXPECT_FALSE(TransformImageCoordinates(image, rotate));
}

TEST_F(ImagePointRulesTest, CorrectThenApplyRoundTripsAndThePrincipalPointAloneShifts)
{
    image.Orientation.Interior = SyntheticInterior(SyntheticCameraKind::CloseRange);
    const InteriorOrientation& io = image.Orientation.Interior;
    ASSERT_NE(io.Xh, 0.0);
    image.ImagePoints = std::make_unique<TCoordinateListXY>();
    // A grid of points over the image format, numbered 1 upward so the points can be matched
    // before and after.
    image.ImagePoints->Points = FormatGrid(io, 5);
    for (size_t i = 0; i < image.ImagePoints->Points.size(); ++i)
        image.ImagePoints->Points[i].PointNumber = int(i) + 1;
    const XYcoordinates measured = image.ImagePoints->Points;
    TImageCoordTransform t;
    t.Model = ModelCorrect;
    ASSERT_TRUE(TransformImageCoordinates(image, t));
    double moved = 0;
    for (size_t i = 0; i < measured.size(); ++i)
        moved = std::max(moved, std::fabs(image.ImagePoints->Points[i].X - measured[i].X));
    // The correction must really move the points, by more than 1e-3 mm in x for at least one of
    // them, or the round trip would prove nothing.
    EXPECT_GT(moved, 1e-3);
    // Applying the model undoes the correction to within 1e-6 mm.
    t.Model = ModelApply;
    ASSERT_TRUE(TransformImageCoordinates(image, t));
    for (size_t i = 0; i < measured.size(); ++i) {
        EXPECT_NEAR(image.ImagePoints->Points[i].X, measured[i].X, 1e-6);
        EXPECT_NEAR(image.ImagePoints->Points[i].Y, measured[i].Y, 1e-6);
    }

    TCorrectionChoice pp;
    pp.All = false;
    pp.PrincipalPoint = true;
    t.Model = ModelCorrect;
    // With only the principal-point switch set, the correction amounts to subtracting Xh and Yh
    // from the measured points.
    t.Switches = CorrectionSwitches(pp);
    ASSERT_TRUE(TransformImageCoordinates(image, t));
    for (size_t i = 0; i < measured.size(); ++i) {
        EXPECT_NEAR(image.ImagePoints->Points[i].X, measured[i].X - io.Xh, 2e-6);
        EXPECT_NEAR(image.ImagePoints->Points[i].Y, measured[i].Y - io.Yh, 2e-6);
    }
}

TEST_F(ImagePointRulesTest, InterestPointsBecomeImagePoints)
{
    // An image without interest points gives empty text.
    EXPECT_EQ(InterestPointText(image), QString());
    MakeImage({{2, 9.0}});
    image.InterestPoints = {{2, 5, 11, 12, 1.5, 2.5}, {8, 0, 0, 0, -1, -2}};
    // Point 2 already exists at x 9.0; the store overwrites it with x 1.5 and code 5, and adds
    // point 8, which makes 2 stored.
    EXPECT_EQ(StoreInterestPoints(image), 2);
    EXPECT_EQ(Numbers(), (std::vector<int>{2, 8}));
    EXPECT_DOUBLE_EQ(image.ImagePoints->Points[0].X, 1.5);
    EXPECT_EQ(image.ImagePoints->Points[0].PointCode, 5);
    const QStringList lines = InterestPointText(image).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), 2);
    // The first line ends with the third and fourth fields of the interest point, 11 and 12, in
    // fixed-width columns.
    EXPECT_TRUE(lines[0].endsWith(QStringLiteral("        11          12")));
}

TEST_F(ImagePointRulesTest, ContoursAreNamedByCountAndRenamedWithTheirEntry)
{
    TContour* first = AddNewContour(image);
    AddNewContour(image);
    // The first two new contours are named by count, "Contour 1" and "Contour 2"; the first is
    // then renamed "Contour 3".
    ASSERT_TRUE(RenameContour(image, 0, QStringLiteral("Contour 3")));
    // The third new contour is also named by count, so it takes "Contour 3" even though that name
    // is already used, and it becomes the current contour.
    TContour* third = AddNewContour(image);
    EXPECT_EQ(third->Name, QStringLiteral("Contour 3"));
    EXPECT_EQ(image.CurrentContour, third);
    // The renamed contour keeps position 0 under its new key.
    EXPECT_EQ(image.Contours->Key(0), QStringLiteral("Contour 3"));
    EXPECT_EQ(first->Name, QStringLiteral("Contour 3"));
    while (image.Contours->Count() > 0)
        ASSERT_TRUE(DeleteContour(image, 0));
    // Deleting every contour clears the current contour, and deleting from an empty list fails.
    EXPECT_EQ(image.CurrentContour, nullptr);
    EXPECT_FALSE(DeleteContour(image, 0));
}

// New after a Delete names a contour like one the image has: both are saved, and the next open gives
// back every contour with its own nodes, in order, without a word.
TEST_F(ImagePointRulesTest, ContoursOfOneNameComeBackFromTheContourFile)
{
    image.ImageNumber = 4;
    for (int i = 0; i < 3; ++i)
        AddNewContour(image);
    // New contours get Contour 1, 2 and 3; Contour 2 is deleted, and the next New is again named
    // by the count, 3.
    ASSERT_TRUE(DeleteContour(image, 1));
    AddNewContour(image);
    for (int i = 0; i < image.Contours->Count(); ++i)
        for (int k = 0; k <= i; ++k)
            image.Contours->Object(i)->Nodes.push_back(ImagePointAt(i, k, 10 * i + k));
    const QString file = temp.file(QStringLiteral("p.con"));
    ASSERT_EQ(WriteContourFile(file, false, &image), 0);

    TImageRecord opened;
    opened.ImageNumber = 4;
    const std::map<int, TImageRecord*> images{{4, &opened}};
    const TReadNotes notes;
    EXPECT_EQ(ReadContourFile(file, &images), 0);
    EXPECT_TRUE(notes.Empty()) << notes.Text().toStdString();
    ASSERT_TRUE(opened.Contours);
    QStringList read;
    for (int i = 0; i < opened.Contours->Count(); ++i) {
        const TContour& c = *opened.Contours->Object(i);
        read << opened.Contours->Key(i) + QLatin1Char(':') + QString::number(c.Nodes.size()) + QLatin1Char(':') +
                    QString::number(c.Nodes.back().PointNumber);
    }
    EXPECT_EQ(read.join(QLatin1Char(' ')).toStdString(), "Contour 1:1:0 Contour 3:2:11 Contour 3:3:22");
    // After the read, the last contour read is the current one.
    EXPECT_EQ(opened.CurrentContour, opened.Contours->Object(2));
}

}  // namespace

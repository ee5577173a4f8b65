// The analyses on small fixtures: what each one plots, which table columns it fills and which axis
// ranges it sets, including the cases where points, partners or measurements are missing.
#include <gtest/gtest.h>

#include <algorithm>

#include "AnalysisFunctions.h"
#include "Bodies.h"
#include "ImageRecord.h"
#include "ProgramState.h"
#include "RelativeOrientation.h"
#include "StereoModels.h"
#include "DemoProject.h"
#include "ProjectFile.h"
#include "ProjectScan.h"

#include <QFileInfo>
#include "TestSupport.h"

#include <cmath>
#include <memory>

namespace {

// The fixture builds images and bodies in vectors of unique_ptr, so their addresses stay valid
// while input holds raw pointers to them, even as more are added. It also keeps one chart that run
// rebuilds for each analysis.
class AnalysisFunctionsTest : public testing::Test {
protected:
    void SetUp() override
    {
        // The diagram records start from the global layout's defaults, as the program would set
        // them, before a test changes any of them.
        InitDiagrams(records, {}, LayoutSettings);
        input.ImageUnit = 1;
        input.ObjectUnit = 1;
    }

    // Each image starts with an empty point list, a projection centre at height z0 and Ck of -20.
    // The object tests below use c = 20 this way, for example 100 at a distance of 1000 maps to 2.
    TImageRecord& image(int number, double z0 = 1000)
    {
        images.push_back(std::make_unique<TImageRecord>());
        TImageRecord& im = *images.back();
        im.ImageNumber = number;
        im.ImagePoints = std::make_unique<TCoordinateListXY>();
        im.Orientation.Exterior.Z0 = z0;
        im.Orientation.Interior.Ck = -20;
        return im;
    }
    // vx and vy become the point's SX and SY, which the image analyses read as residuals. off sets
    // PointOff, which marks a switched-off point.
    static void point(TImageRecord& im, int number, double x, double y, double vx = 0, double vy = 0, bool off = false)
    {
        ImagePointRecord p;
        SetImagePoint(number, 0, p, x, y);
        p.SX = vx;
        p.SY = vy;
        p.PointOff = off ? 1 : 0;
        AddPointXY(*im.ImagePoints, p);
    }
    TBodyRecord& body(const QString& name)
    {
        bodies.push_back(std::make_unique<TBodyRecord>());
        TBodyRecord& b = *bodies.back();
        b.Body = name;
        b.Points = std::make_unique<TCoordinateListXYZ>(&b);
        return b;
    }
    static void objectPoint(TBodyRecord& b, int number, double x, double y, double z, double sx = 0, double sy = 0,
                            double sz = 0)
    {
        ObjectPointRecord p;
        SetObjectPoint(number, p, x, y, z);
        p.SX = sx;
        p.SY = sy;
        p.SZ = sz;
        AddPointXYZ(*b.Points, p);
    }
    // The polygon list is created on first use, so a body without polygons keeps a null list. The
    // polygon is handed to the list and a reference to the stored one is returned.
    static TPolygonRecord& polygon(TBodyRecord& b, std::vector<int> numbers, bool closed = false)
    {
        if (!b.Polygons)
            b.Polygons = std::make_unique<TPolygonList>();
        auto p = std::make_unique<TPolygonRecord>(0, &b, GraphStyle{});
        for (int n : numbers)
            AddPolygonPoint(*p, n);
        p->Closing = closed;
        return *AddPolygon(*b.Polygons, std::move(p), false);
    }
    // The chart is reset and the record applied before every run, so chart values come only from
    // this analysis. The record is passed by reference, so RunAnalysis may change it.
    TAnalysisResult run(int analysis)
    {
        chart = TChartState{};
        ApplyDiagram(records[std::size_t(analysis)], chart, false);
        return RunAnalysis(analysis, input, records[std::size_t(analysis)], chart);
    }

    DiagramRecords records;
    TAnalysisInput input;
    TChartState chart;
    std::vector<std::unique_ptr<TImageRecord>> images;
    std::vector<std::unique_ptr<TBodyRecord>> bodies;
};

}  // namespace

TEST(AnalysisHistogram, MaximumLandsInTheLastClassAndAZeroRangeInTheFirst)
{
    struct Case {
        std::vector<double> values;
        double x0, x1;
        int classes;
        std::vector<int> nonZero;  // class, count pairs
        int total;
    };
    // Take 0..0.5 in 16 classes, each 0.03125 wide. 0.25 falls into class 8, and 0.5 would be
    // class 16 but lands in the last class, 15. For -1..1 in 4 classes of 0.5: -1 goes to 0, 0.6
    // to 3 and 1 to 3. For a zero range, every value goes to class 0. Values beyond either end are
    // not counted.
    const Case cases[] = {
        {{0.25, 0.5}, 0, 0.5, 16, {8, 1, 15, 1}, 2},
        {{0.5, 0.5, 0.5}, 0, 0.5, 16, {15, 3}, 3},
        {{0, 0, 0}, 0, 0, 20, {0, 3}, 3},
        {{-1, 1, 0.6}, -1, 1, 4, {0, 1, 3, 2}, 3},
        {{2, -2}, -1, 1, 4, {}, 0},
        // Less than one class width below the first class: outside the range, so not counted there.
        {{-1.2, 0.2}, -1, 1, 4, {2, 1}, 1},
        // No class count to divide by: one class takes every value.
        {{0.25, 0.5}, 0, 0.5, 0, {0, 2}, 2},
        {{0.25, 0.5}, 0, 0.5, -3, {0, 2}, 2},
    };
    for (const Case& c : cases) {
        const THistogram h = CountClasses(c.values, c.x0, c.x1, c.classes);
        EXPECT_EQ(h.Total, c.total);
        std::vector<int> nonZero;
        for (int j = 0; j < int(h.Counts.size()); ++j)
            if (h.Counts[std::size_t(j)] != 0)
                nonZero.insert(nonZero.end(), {j, h.Counts[std::size_t(j)]});
        EXPECT_EQ(nonZero, c.nonZero) << c.x0 << ".." << c.x1;
    }
}

TEST_F(AnalysisFunctionsTest, ImagePointsListEveryPointWithInactiveRowsLeftZero)
{
    // Two images of ten points each, with x = p and y = -p. Points 8 to 10 of image 2 are switched
    // off, leaving 17 active rows out of 20.
    for (int n : {1, 2}) {
        TImageRecord& im = image(n);
        for (int p = 1; p <= 10; ++p)
            point(im, p, p, -p, 0.001, 0.002, n == 2 && p > 7);
        input.Images.push_back(&im);
    }
    const TAnalysisResult r = run(0);
    ASSERT_TRUE(r.Drawn);
    const TAnalysisColumn* number = r.Column(QStringLiteral("Pt.No."));
    const TAnalysisColumn* x = r.Column(QStringLiteral("x'"));
    ASSERT_TRUE(number && x && r.Column(QStringLiteral("Image.No.")) && r.Column(QStringLiteral("y'")));
    ASSERT_EQ(x->Values.size(), 20u);
    // The three switched-off points are not placed where they stand; they take the last rows,
    // which stay zero.
    for (int row = 17; row < 20; ++row) {
        EXPECT_EQ(number->Values[std::size_t(row)], 0);
        EXPECT_EQ(x->Values[std::size_t(row)], 0);
    }
    // Row 16 is the last active one: point 7 of image 2.
    EXPECT_EQ(number->Values[16], 7);
    EXPECT_EQ(r.Find(QStringLiteral("Image coordinates"))->Count(), 17);
    EXPECT_FALSE(r.Column(QStringLiteral("sx'"))) << "no vectors asked for";
    // The bottom axis fits the active x values 1..10.
    EXPECT_DOUBLE_EQ(chart.Axes[AxisBottom].Minimum, 1);
    EXPECT_DOUBLE_EQ(chart.Axes[AxisBottom].Maximum, 10);
}

// Residuals versus radius: one row per image point of the selected images, the switched-off ones
// left 0 at the end, as in the image point distribution.
TEST_F(AnalysisFunctionsTest, ResidualsVersusRadiusListEveryPointWithInactiveRowsLeftZero)
{
    // Points at (3p, 4p) have image radius 5p, and residuals (0.003, 0.004) give s' = 0.005.
    for (int n : {1, 2}) {
        TImageRecord& im = image(n);
        for (int p = 1; p <= 10; ++p)
            point(im, p, 3 * p, 4 * p, 0.003, 0.004, n == 2 && p > 7);
        input.Images.push_back(&im);
    }
    input.CoordinateItem = 0;
    const TAnalysisResult r = run(1);
    const TAnalysisColumn* radius = r.Column(QStringLiteral("r'"));
    const TAnalysisColumn* residual = r.Column(QStringLiteral("s'"));
    ASSERT_TRUE(radius && residual);
    ASSERT_EQ(radius->Values.size(), 20u);
    ASSERT_EQ(residual->Values.size(), 20u);
    EXPECT_DOUBLE_EQ(radius->Values[16], 35.0);  // image 2, point 7
    EXPECT_DOUBLE_EQ(residual->Values[16], 0.005);
    for (int row = 17; row < 20; ++row) {
        EXPECT_EQ(radius->Values[std::size_t(row)], 0);
        EXPECT_EQ(residual->Values[std::size_t(row)], 0);
    }
    EXPECT_EQ(r.Find(QStringLiteral("Residuals"))->Count(), 17);
}

// The ranges are the extent of the shown points, not the image's format around them; an axis that
// is not automatic takes its stored values.
TEST_F(AnalysisFunctionsTest, ImagePointDistributionAxesFitThePointsOfFacadeImage7OrTakeFixedValues)
{
    // The project is read into global program state, which is reset here and again at the end so
    // other tests do not see it.
    ResetProgramState();
    TempFolder folder;
    const QString project = CopyExampleProject(folder, QStringLiteral("facade"));
    // Read as a student who did not make it.
    CurrentUser.Name = QStringLiteral("Student");
    CurrentUser.FirstName = QStringLiteral("Any");
    CurrentUser.RegNumber = QStringLiteral("123456");
    CurrentProject = std::make_unique<TProjectParameters>();
    // Status starts nonzero, so the check below only passes if ReadProjectFile writes 0.
    int status = -7;
    ReadProjectFile(CurrentProject.get(), project, status, false);
    ASSERT_EQ(status, 0);
    CurrentProject->FileName = project;
    CurrentProject->Directory = QFileInfo(project).absolutePath() + QLatin1Char('/');
    TImageRecord* seven = GetImageRecord(ProjectImages, 7);
    ASSERT_TRUE(seven);
    int flags = 0;
    LoadProjectImage(ProjectImages.IndexOfObject(seven), false, true, flags, false);  // its points, no picture
    ASSERT_TRUE(seven && seven->ImagePoints);
    const InteriorOrientation& io = seven->Orientation.Interior;
    input.Images = {seven};
    // Point coordinates are divided by the unit factor, so the format limits are divided by the
    // same f before being compared with them.
    for (const int unit : {1, 2}) {  // mm, and a unit of another factor
        SCOPED_TRACE(unit);
        input.ImageUnit = unit;
        const double f = AxisUnitFactor(unit);
        const TAnalysisResult r = run(0);
        ASSERT_TRUE(r.Drawn);
        const TAnalysisSeries* points = r.Find(QStringLiteral("Image coordinates"));
        ASSERT_TRUE(points && points->Count() > 1);
        const auto [minX, maxX] = std::minmax_element(points->X.begin(), points->X.end());
        const auto [minY, maxY] = std::minmax_element(points->Y.begin(), points->Y.end());
        // The points lie well inside the format, so that a range holding it would show.
        ASSERT_GT(*minX - io.FormatXmin / f, 1e-6);
        ASSERT_GT(io.FormatYmax / f - *maxY, 1e-6);
        for (const int axis : {AxisBottom, AxisTop}) {
            EXPECT_TRUE(chart.Axes[std::size_t(axis)].Automatic);
            EXPECT_DOUBLE_EQ(chart.Axes[std::size_t(axis)].Minimum, *minX);
            EXPECT_DOUBLE_EQ(chart.Axes[std::size_t(axis)].Maximum, *maxX);
        }
        for (const int axis : {AxisLeft, AxisRight}) {
            EXPECT_DOUBLE_EQ(chart.Axes[std::size_t(axis)].Minimum, *minY);
            EXPECT_DOUBLE_EQ(chart.Axes[std::size_t(axis)].Maximum, *maxY);
        }
    }
    // With fixed bottom and left axes, the stored -5..7 and -3..2 go onto the chart as they are,
    // not the points' extent.
    records[0].Bottom().Automatic = false;
    records[0].Bottom().Minimum = -5;
    records[0].Bottom().Maximum = 7;
    records[0].Left().Automatic = false;
    records[0].Left().Minimum = -3;
    records[0].Left().Maximum = 2;
    ASSERT_TRUE(run(0).Drawn);
    EXPECT_FALSE(chart.Axes[AxisBottom].Automatic);
    EXPECT_DOUBLE_EQ(chart.Axes[AxisBottom].Minimum, -5);
    EXPECT_DOUBLE_EQ(chart.Axes[AxisBottom].Maximum, 7);
    EXPECT_FALSE(chart.Axes[AxisLeft].Automatic);
    EXPECT_DOUBLE_EQ(chart.Axes[AxisLeft].Minimum, -3);
    EXPECT_DOUBLE_EQ(chart.Axes[AxisLeft].Maximum, 2);
    ResetProgramState();
}

TEST_F(AnalysisFunctionsTest, ImagePointVectorsByModeAndCoordinate)
{
    TImageRecord& im = image(1);
    point(im, 1, 0, 0, 0.003, 0.004);
    input.Images.push_back(&im);
    records[0].VectorFactor = 100;
    struct Case {
        std::uint8_t mode;
        int item;
        std::vector<double> ends;  // x2, y2 per arrow
        double radius;
    };
    // One point at the origin with residuals (0.003, 0.004) and factor 100. In mode 1 with item 0,
    // the arrow ends at (0.3, 0.4); with item 2 only the y part remains, (0, 0.4). In mode 2 with
    // item 3, four arrows are drawn and an ellipse of radius 0.5 = 100 × 0.005, the length of the
    // residual.
    const Case cases[] = {
        {1, 0, {0.3, 0.4}, -1},
        {1, 2, {0, 0.4}, -1},
        {2, 3, {0, 0, 0, 0, 0, 0.5, 0, -0.5}, 0.5},
    };
    for (const Case& c : cases) {
        records[0].VectorMode = c.mode;
        input.CoordinateItem = c.item;
        const TAnalysisResult r = run(0);
        const TAnalysisSeries* arrows = r.Find(QStringLiteral("Vectors"));
        ASSERT_TRUE(arrows);
        std::vector<double> ends;
        for (int i = 0; i < arrows->Count(); ++i)
            ends.insert(ends.end(), {arrows->X2[std::size_t(i)], arrows->Y2[std::size_t(i)]});
        ASSERT_EQ(ends.size(), c.ends.size());
        for (std::size_t i = 0; i < ends.size(); ++i)
            EXPECT_NEAR(ends[i], c.ends[i], 1e-12) << int(c.mode) << "/" << c.item << " end " << i;
        const TAnalysisSeries* bubbles = r.Find(QStringLiteral("Ellipse"));
        if (c.radius < 0) {
            EXPECT_FALSE(bubbles);
        } else {
            ASSERT_TRUE(bubbles);
            EXPECT_NEAR(bubbles->X2.front(), c.radius, 1e-12);
        }
        EXPECT_EQ(r.Column(QStringLiteral("sx'"))->Values.front(), 0.003);
        EXPECT_TRUE(r.VectorScale);
    }
}

TEST_F(AnalysisFunctionsTest, ImagePointsListTheVectorSeriesInEveryVectorMode)
{
    TImageRecord& im = image(1);
    point(im, 1, 0, 0, 0.003, 0.004);
    input.Images.push_back(&im);
    input.CoordinateItem = 0;
    // Mode 3 still lists an empty "Vectors" series so the legend has it, but it adds no residual
    // columns and no ellipse. Mode 0 drops the series and the scale bar.
    records[0].VectorMode = 3;  // a mode without image vectors
    TAnalysisResult r = run(0);
    const TAnalysisSeries* arrows = r.Find(QStringLiteral("Vectors"));
    ASSERT_TRUE(arrows) << "listed in the legend";
    EXPECT_EQ(arrows->Title, QStringLiteral("Vectors"));
    EXPECT_EQ(arrows->Count(), 0);
    EXPECT_FALSE(r.Find(QStringLiteral("Ellipse")));
    EXPECT_FALSE(r.Column(QStringLiteral("sx'")));
    EXPECT_TRUE(r.VectorScale);

    records[0].VectorMode = 0;
    r = run(0);
    EXPECT_FALSE(r.Find(QStringLiteral("Vectors")));
    EXPECT_FALSE(r.VectorScale);
}

TEST_F(AnalysisFunctionsTest, HistogramOfImageResidualsCountsTheLargestValue)
{
    TImageRecord& im = image(1);
    point(im, 1, 0, 0, 0.15, 0.2);  // 0.25 mm
    point(im, 2, 1, 1, 0.3, 0.4);   // 0.5 mm
    input.Images.push_back(&im);
    // Residuals 0.25 and 0.5 mm over 0..0.5 in 16 classes fall into classes 8 and 15, as in
    // CountClasses. Class positions are in µm, so their step is 31.25. The mean uses the class
    // starts 0.25 and 15 × 0.03125 = 0.46875.
    records[2].Axes[AxisBottom].Classes = 16;
    input.CoordinateItem = 0;
    const TAnalysisResult r = run(2);
    ASSERT_TRUE(r.Histogram);
    EXPECT_EQ(r.Total, 2);
    EXPECT_DOUBLE_EQ(r.Maximum, 0.5);
    const TAnalysisColumn* n = r.Column(QStringLiteral("n"));
    ASSERT_TRUE(n);
    ASSERT_EQ(n->Values.size(), 16u);
    EXPECT_EQ(n->Values[8], 1);
    EXPECT_EQ(n->Values[15], 1);
    const TAnalysisColumn* d = r.Column(QStringLiteral("d"));
    EXPECT_NEAR(d->Values[1] - d->Values[0], 0.03125 / 0.001, 1e-9) << "class positions in the axis unit (µm)";
    EXPECT_NEAR(r.Mean, (0.25 + 0.46875) / 2, 1e-12);
    EXPECT_EQ(chart.Axes[AxisLeft].Title, QStringLiteral("Absolute frequency"));

    // Choice "x": symmetric classes; relative frequencies add up to 1.
    input.CoordinateItem = 1;
    input.RelativeFrequency = true;
    const TAnalysisResult rel = run(2);
    EXPECT_NEAR(rel.Column(QStringLiteral("d"))->Values.front(), -0.3 / 0.001, 1e-9);
    double sum = 0;
    for (double v : rel.Column(QStringLiteral("n"))->Values)
        sum += v;
    EXPECT_NEAR(sum, 1.0, 1e-12);
    EXPECT_EQ(chart.Axes[AxisLeft].Title, QStringLiteral("Relative frequency"));

    // A fixed bottom axis gives the class range in its own unit (µm here).
    input.CoordinateItem = 0;
    input.RelativeFrequency = false;
    // A fixed maximum of 400 µm gives classes 25 µm wide, so class 15 starts at 375. The 0.5 mm
    // residual falls outside and is not counted.
    records[2].Axes[AxisBottom].Automatic = false;
    records[2].Axes[AxisBottom].Maximum = 400;
    const TAnalysisResult fixed = run(2);
    EXPECT_EQ(fixed.Total, 1) << "0.5 mm lies beyond a 400 µm range";
    EXPECT_DOUBLE_EQ(fixed.Maximum, 0.4);
    EXPECT_NEAR(fixed.Column(QStringLiteral("d"))->Values[15], 375, 1e-9);
    records[2].Axes[AxisBottom].Automatic = true;

    // Equal values: all in the first class of a zero range.
    TImageRecord& flat = image(2);
    point(flat, 1, 0, 0, 0, 0);
    point(flat, 2, 0, 0, 0, 0);
    input.Images = {&flat};
    input.RelativeFrequency = false;
    input.CoordinateItem = 0;
    const TAnalysisResult zero = run(2);
    EXPECT_EQ(zero.Total, 2);
    EXPECT_EQ(zero.Column(QStringLiteral("n"))->Values.front(), 2);

    // A stored class count below 1 (the options refuse one typed) draws one class.
    for (int classes : {0, -3}) {
        records[2].Axes[AxisBottom].Classes = classes;
        const TAnalysisResult one = run(2);
        EXPECT_EQ(one.Total, 2) << classes;
        ASSERT_TRUE(one.Column(QStringLiteral("n")));
        EXPECT_EQ(one.Column(QStringLiteral("n"))->Values.size(), 1u) << classes;
    }
}

TEST_F(AnalysisFunctionsTest, ImageStatisticsPutTheBottomAxisOnZero)
{
    TImageRecord& a = image(1);
    point(a, 1, 0, 0, 0.001, -0.002);
    TImageRecord& b = image(2);
    point(b, 1, 0, 0, 0.003, 0.001);
    input.Images = {&a, &b};
    // With the left axis fixed at -1..2, zero lies one third of the way up: (0 - (-1)) / (2 -
    // (-1)). The bottom axis is placed at 33.3 % and runs to 2, one per image.
    records[3].Axes[AxisLeft].Automatic = false;
    records[3].Axes[AxisLeft].Minimum = -1;
    records[3].Axes[AxisLeft].Maximum = 2;
    const TAnalysisResult r = run(3);
    ASSERT_TRUE(r.Drawn);
    EXPECT_NEAR(chart.Axes[AxisBottom].PositionPercent, 100.0 / 3, 1e-12);
    EXPECT_DOUBLE_EQ(chart.Axes[AxisBottom].Maximum, 2);
    EXPECT_EQ(r.TableRole, 1);
    ASSERT_EQ(r.Columns.size(), 4u);
    // Image 2 has vx of 0.003 mm, so its rms in µm is 3.
    EXPECT_NEAR(r.Column(QStringLiteral("vx' rms"))->Values[1], 3.0, 1e-9) << "in µm";

    input.Images = {&a};
    EXPECT_FALSE(run(3).Drawn) << "needs two images";
}

TEST_F(AnalysisFunctionsTest, ImageToImageSkipsPointsWithoutPartnerAndSizesColumnsToMatches)
{
    TImageRecord& first = image(1);
    TImageRecord& middle = image(2);
    TImageRecord& last = image(3);
    // The first image has points 1 to 8 at x = p. The last image has the same points at p + 0.5,
    // except 7. That leaves seven pairs, each with a difference of -0.5.
    for (int p = 1; p <= 8; ++p) {
        point(first, p, p, 0);
        if (p != 7)
            point(last, p, p + 0.5, 0);
    }
    point(middle, 1, 0, 0);  // fewest points: the matches are still all listed
    input.Images = {&first, &middle, &last};
    records[6].VectorFactor = 2;
    const TAnalysisResult r = run(6);
    const TAnalysisColumn* numbers = r.Column(QStringLiteral("Pt.No."));
    ASSERT_TRUE(numbers);
    EXPECT_EQ(numbers->Values, (std::vector<double>{1, 2, 3, 4, 5, 6, 8}));
    EXPECT_DOUBLE_EQ(r.Column(QStringLiteral("x2'"))->Values.front(), -0.5) << "holds the difference";
    const TAnalysisSeries* arrows = r.Find(QStringLiteral("Vector"));
    ASSERT_EQ(arrows->Count(), 7);
    // An arrow starts at the first image's x and adds the difference times the vector factor: 1 +
    // (-0.5) × 2 = 0.
    EXPECT_DOUBLE_EQ(arrows->X2.front(), 1 - 0.5 * 2);
}

// The columns run to the smallest point count among the selected images that have points (switched-off
// points counted); the pairs fill the first rows and the rows after them stay 0.
TEST_F(AnalysisFunctionsTest, ImageToImageColumnsRunToTheSmallestPointCountWithZeroRowsAfterThePairs)
{
    struct Case {
        const char* what;
        std::vector<int> firstPoints, lastPoints;  // a negative number is a switched-off point
        int middlePoints;                          // -1: the middle image has no point list
        bool lastWithoutList;
        std::vector<double> numbers;               // "Pt.No." as listed
        bool drawn;
    };
    // For example, with first 1..5 and last {2, 4, 9} there are three rows: pairs 2 and 4, then a
    // row of 0. A switched-off point 2 in the first image is skipped, but it still counts towards
    // the row count. If neither end image has points, nothing is drawn and no columns are made.
    const Case cases[] = {
        {"two pairs among three points", {1, 2, 3, 4, 5}, {2, 4, 9}, 0, false, {2, 4, 0}, true},
        {"switched-off points count", {1, -2, 3}, {1, 2, 3, 4}, 0, false, {1, 3, 0}, true},
        {"an image without points is not counted", {1, 2, 3, 4}, {1, 2, 3, 4}, -1, false, {1, 2, 3, 4}, true},
        {"an empty list is not counted", {1, 2, 3, 4}, {1, 2, 3, 4}, 0, false, {1, 2, 3, 4}, true},
        {"the fewest points in the middle image", {1, 2, 3, 4}, {1, 2, 3, 4}, 2, false, {1, 2, 3, 4}, true},
        {"no partner: rows of 0", {1, 2}, {7, 8, 9}, 0, false, {0, 0}, true},
        {"the last image without points", {1, 2, 3}, {}, 0, true, {0, 0, 0}, true},
        {"no image with points", {}, {}, -1, true, {}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TImageRecord& first = image(1);
        TImageRecord& middle = image(2);
        TImageRecord& last = image(3);
        // A negative number in the case data switches the point off; its absolute value is the
        // point number and its x. All points lie at y = 1.
        for (int p : c.firstPoints)
            point(first, std::abs(p), std::abs(p), 1, 0, 0, p < 0);
        for (int p : c.lastPoints)
            point(last, std::abs(p), std::abs(p) + 0.5, 1, 0, 0, p < 0);
        for (int p = 1; p <= c.middlePoints; ++p)
            point(middle, p, p, 1);
        // A reset list stands for an image that has no point list at all, which differs from an
        // empty one.
        if (c.middlePoints < 0)
            middle.ImagePoints.reset();
        if (c.lastWithoutList)
            last.ImagePoints.reset();
        if (c.firstPoints.empty())
            first.ImagePoints.reset();
        input.Images = {&first, &middle, &last};
        const TAnalysisResult r = run(6);
        EXPECT_EQ(r.Drawn, c.drawn);
        if (!c.drawn) {
            EXPECT_TRUE(r.Columns.empty());
            continue;
        }
        ASSERT_EQ(r.Columns.size(), 5u);
        EXPECT_EQ(r.Column(QStringLiteral("Pt.No."))->Values, c.numbers);
        for (const TAnalysisColumn& column : r.Columns)
            EXPECT_EQ(column.Values.size(), c.numbers.size()) << column.Title.toStdString();
        const std::vector<double>& x1 = r.Column(QStringLiteral("x1'"))->Values;
        const std::vector<double>& dx = r.Column(QStringLiteral("x2'"))->Values;
        for (std::size_t row = 0; row < c.numbers.size(); ++row) {
            EXPECT_DOUBLE_EQ(x1[row], c.numbers[row]) << row;
            EXPECT_DOUBLE_EQ(dx[row], c.numbers[row] != 0 ? -0.5 : 0.0) << row;
        }
    }
}

// A partner point that is switched off in the last image counts as missing: no arrow, its row stays 0.
TEST_F(AnalysisFunctionsTest, ImageToImageTakesASwitchedOffPartnerAsMissing)
{
    TImageRecord& first = image(1);
    TImageRecord& last = image(2);
    for (int p = 1; p <= 3; ++p) {
        point(first, p, p, 0);
        // Point 2 of the last image is switched off, so pairs exist only for 1 and 3. Point 2 of
        // the first image is not drawn either.
        point(last, p, p + 0.5, 0, 0, 0, p == 2);
    }
    input.Images = {&first, &last};
    const TAnalysisResult r = run(6);
    ASSERT_TRUE(r.Column(QStringLiteral("Pt.No.")));
    EXPECT_EQ(r.Column(QStringLiteral("Pt.No."))->Values, (std::vector<double>{1, 3, 0}));
    EXPECT_EQ(r.Find(QStringLiteral("Vector"))->Count(), 2);
    const TAnalysisSeries* points = r.Find(QStringLiteral("Symbol"));
    ASSERT_TRUE(points);
    EXPECT_EQ(points->X, (std::vector<double>{1, 3})) << "point 2 of the first image is not drawn";
}

TEST_F(AnalysisFunctionsTest, ImageToImageWithoutAnyPartnerStillSetsRangesAndTheScaleBar)
{
    TImageRecord& first = image(1);
    TImageRecord& last = image(2);
    // No point of the first image has a partner, since the last image only has point 5. The axes
    // still fit the first image's active points: x 1..3 and y 0..2. The switched-off point at (50,
    // 50) is left out.
    point(first, 1, 1, 0);
    point(first, 2, 3, 2);
    point(first, 3, 50, 50, 0, 0, true);
    point(last, 5, 0, 0);
    input.Images = {&first, &last};
    const TAnalysisResult r = run(6);
    EXPECT_TRUE(r.Drawn);
    EXPECT_TRUE(r.VectorScale);
    EXPECT_EQ(r.Find(QStringLiteral("Vector"))->Count(), 0);
    ASSERT_TRUE(r.Column(QStringLiteral("Pt.No.")));
    EXPECT_EQ(r.Column(QStringLiteral("Pt.No."))->Values, (std::vector<double>{0})) << "one row: the last image's one point";
    EXPECT_TRUE(chart.Axes[AxisBottom].Automatic);
    EXPECT_DOUBLE_EQ(chart.Axes[AxisBottom].Minimum, 1);
    EXPECT_DOUBLE_EQ(chart.Axes[AxisBottom].Maximum, 3);
    EXPECT_DOUBLE_EQ(chart.Axes[AxisLeft].Minimum, 0);
    EXPECT_DOUBLE_EQ(chart.Axes[AxisLeft].Maximum, 2);

    // No active point at all: nothing to fit the axes to.
    TImageRecord& dark = image(3);
    point(dark, 1, 1, 0, 0, 0, true);
    input.Images = {&dark, &last};
    EXPECT_FALSE(run(6).Drawn);
}

TEST_F(AnalysisFunctionsTest, ImageScalesTakeOneMeanPerImageOverAllObjects)
{
    // With Z0 = 1000 and |c| = 20, the point at Z 0 has scale 1000 / 20 = 50. The two points at Z
    // -1000 have 2000 / 20 = 100. The mean runs over all three points of both objects, not per
    // object.
    TImageRecord& im = image(1, 1000);
    input.Images = {&im};
    TBodyRecord& near = body(QStringLiteral("near"));
    objectPoint(near, 1, 0, 0, 0);  // 1000 / 20 = 50
    TBodyRecord& far = body(QStringLiteral("far"));
    objectPoint(far, 1, 0, 0, -1000);  // 2000 / 20 = 100
    objectPoint(far, 2, 0, 0, -1000);
    input.Objects = {&near, &far};
    const TAnalysisResult r = run(7);
    const TAnalysisColumn* scales = r.Column(QStringLiteral("Image scales"));
    ASSERT_TRUE(scales);
    ASSERT_EQ(scales->Values.size(), 1u);
    EXPECT_NEAR(scales->Values[0], (50 + 100 + 100) / 3.0, 1e-9);
    EXPECT_EQ(r.Series.front().Count(), 1);
}

// The scales are drawn as rectangles, whatever symbol the point style has; the points flag shows them.
TEST_F(AnalysisFunctionsTest, ImageScalesAreRectanglesWhateverThePointStyle)
{
    TImageRecord& im = image(1, 1000);
    input.Images = {&im};
    TBodyRecord& near = body(QStringLiteral("near"));
    objectPoint(near, 1, 0, 0, 0);
    input.Objects = {&near};
    records[7].PointStyle.Color = 0x00FF00;
    records[7].PointStyle.Size = 7;
    // Point types 0, 1, 7 and 12, each with show off and on. The series always gets symbol type 0
    // and the record's size 7, and only the show flag decides whether the symbols appear.
    for (const std::uint8_t type : {std::uint8_t(0), std::uint8_t(1), std::uint8_t(7), std::uint8_t(12)}) {
        for (const std::uint8_t show : {std::uint8_t(0), std::uint8_t(1)}) {
            SCOPED_TRACE(int(type) * 10 + show);
            records[7].PointStyle.Type = type;
            records[7].PointStyle.Show = show;
            const TAnalysisResult r = run(7);
            const TAnalysisSeries* scales = r.Find(QStringLiteral("Image scales"));
            ASSERT_TRUE(scales);
            EXPECT_EQ(scales->Symbol.Type, 0);
            EXPECT_EQ(scales->Symbol.Size, 7);
            EXPECT_EQ(scales->ShowSymbols, show != 0);
        }
    }
}

TEST_F(AnalysisFunctionsTest, ObjectToImageStopsPolygonsAtAMissingPoint)
{
    TImageRecord& im = image(1, 1000);
    input.Images = {&im};
    input.Focused = &im;
    TBodyRecord& b = body(QStringLiteral("plate"));
    objectPoint(b, 1, 0, 0, 0);
    objectPoint(b, 2, 100, 0, 0);
    objectPoint(b, 4, 100, 100, 0);
    // Point 3 is missing from the object, so the closed polygon 1-2-3-4 stops after 2 and closes
    // back to 1: three line points. The table lists only the three existing points.
    polygon(b, {1, 2, 3, 4}, true);
    input.Objects = {&b};
    records[8].LineStyle.Show = 1;
    const TAnalysisResult r = run(8);
    ASSERT_TRUE(r.Drawn);
    ASSERT_EQ(r.Series.size(), 2u);
    const TAnalysisSeries& line = r.Series[1];
    EXPECT_EQ(line.Count(), 3) << "points 1 and 2, closed back to 1";
    EXPECT_DOUBLE_EQ(line.X[2], line.X[0]);
    EXPECT_EQ(r.Column(QStringLiteral("x'"))->Values.size(), 3u);
    EXPECT_NEAR(r.Column(QStringLiteral("x'"))->Values[1], 2.0, 1e-12) << "100 at a distance of 1000 with c = 20";
    EXPECT_FALSE(chart.Axes[AxisBottom].Automatic);

    // Without a focused image, nothing is projected and no series is made.
    input.Focused = nullptr;
    EXPECT_TRUE(run(8).Series.empty());
}

TEST_F(AnalysisFunctionsTest, ObjectToImageLeavesTheRowsOfInactivePointsZeroAtTheEnd)
{
    TImageRecord& left = image(1, 1000);
    TImageRecord& right = image(2, 2000);
    input.Images = {&left, &right};
    input.Focused = &left;
    TBodyRecord& b = body(QStringLiteral("plate"));
    objectPoint(b, 1, 100, 0, 0);
    objectPoint(b, 2, 200, 0, 0);
    // Point 2 is switched off. Points 1 and 3 each give one row per image, in point order, and the
    // two rows of point 2 stay zero at the end. Row 3 is 300 × 20 / 2000 = 3 in the right image.
    b.Points->Points.back().PointOff = 1;
    objectPoint(b, 3, 300, 0, 0);
    input.Objects = {&b};
    const TAnalysisResult r = run(8);
    ASSERT_TRUE(r.Drawn);
    EXPECT_EQ(r.Column(QStringLiteral("Pt.No."))->Values, (std::vector<double>{1, 1, 3, 3, 0, 0}));
    const std::vector<double>& x = r.Column(QStringLiteral("x'"))->Values;
    ASSERT_EQ(x.size(), 6u);
    EXPECT_NEAR(x[0], 2.0, 1e-12) << "100 at a distance of 1000 with c = 20";
    EXPECT_NEAR(x[3], 3.0, 1e-12) << "300 at a distance of 2000";
    EXPECT_EQ(x[4], 0.0);
    EXPECT_EQ(x[5], 0.0);
}

TEST_F(AnalysisFunctionsTest, ObjectPointsByViewWithColumnsAndSigmaVectors)
{
    TBodyRecord& b = body(QStringLiteral("wall"));
    objectPoint(b, 1, 1000, 2000, 3000, 0.1, 0.2, 0.3);
    input.Objects = {&b};
    // In the XZ view, the sigma arrow moves along the chart's y by 10 × SY = 2, to 3002, and x
    // stays 1000. The second title line names the view.
    input.CoordinateItem = 1;  // XZ
    records[9].VectorMode = 3;
    records[9].VectorFactor = 10;
    const TAnalysisResult r = run(9);
    ASSERT_TRUE(r.Drawn);
    ASSERT_EQ(r.Columns.size(), 3u);
    EXPECT_EQ(r.Columns[1].Title, QStringLiteral("X"));
    EXPECT_EQ(r.Columns[2].Title, QStringLiteral("Z"));
    EXPECT_DOUBLE_EQ(r.Columns[2].Values[0], 3000);
    const TAnalysisSeries* arrows = r.Find(QStringLiteral("Vectors"));
    ASSERT_TRUE(arrows);
    EXPECT_DOUBLE_EQ(arrows->X2[0], 1000);
    EXPECT_DOUBLE_EQ(arrows->Y2[0], 3000 + 10 * 0.2) << "along y by the sigma of Y";
    EXPECT_EQ(chart.TitleLines.value(1), QStringLiteral("(XZ)"));
}

// The object point distribution and the residuals versus distance list one row per object point
// of the selected objects; the rows of switched-off points stay 0 at the end.
TEST_F(AnalysisFunctionsTest, ObjectColumnsHaveARowForEveryPointWithSwitchedOffRowsZeroAtTheEnd)
{
    TBodyRecord& wall = body(QStringLiteral("wall"));
    TBodyRecord& roof = body(QStringLiteral("roof"));
    // The wall has 7 points with 3, 5 and 6 switched off; the roof has 3. That gives 7 active rows
    // and 3 zero rows. R is 5p, since each point lies at (3p, 4p).
    for (int p = 1; p <= 7; ++p)
        objectPoint(wall, p, 3 * p, 4 * p, 0, 0.1, 0, 0);
    for (int p : {3, 5, 6})
        wall.Points->Points[std::size_t(p - 1)].PointOff = 1;
    for (int p = 11; p <= 13; ++p)
        objectPoint(roof, p, 3 * p, 4 * p, 0, 0.2, 0, 0);
    input.Objects = {&wall, &roof};
    input.CoordinateItem = 0;
    struct Case {
        int analysis;
        QString column;
        std::vector<double> values;
    };
    const Case cases[] = {
        {9, QStringLiteral("Pt.No."), {1, 2, 4, 7, 11, 12, 13, 0, 0, 0}},
        {9, QStringLiteral("X"), {3, 6, 12, 21, 33, 36, 39, 0, 0, 0}},
        {9, QStringLiteral("Y"), {4, 8, 16, 28, 44, 48, 52, 0, 0, 0}},
        {10, QStringLiteral("R"), {5, 10, 20, 35, 55, 60, 65, 0, 0, 0}},
        {10, QStringLiteral("s"), {0.1, 0.1, 0.1, 0.1, 0.2, 0.2, 0.2, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        const TAnalysisResult r = run(c.analysis);
        const TAnalysisColumn* column = r.Column(c.column);
        ASSERT_TRUE(column) << c.analysis << " " << c.column.toStdString();
        ASSERT_EQ(column->Values.size(), c.values.size()) << c.analysis << " " << c.column.toStdString();
        for (std::size_t i = 0; i < c.values.size(); ++i)
            EXPECT_NEAR(column->Values[i], c.values[i], 1e-12) << c.analysis << " " << c.column.toStdString() << " row " << i;
        // Only the 7 active points are drawn, even though the columns hold 10 rows.
        int drawn = 0;
        for (const TAnalysisSeries& s : r.Series)
            if (s.Kind == AnalysisSeriesKind::Points)
                drawn += s.Count();
        EXPECT_EQ(drawn, 7) << c.analysis;
    }
}

// The polygon lines of the object point distribution carry their polygon's line style, so that an
// edit in the chart properties reaches the polygon; those of the object-to-image analysis do not.
TEST_F(AnalysisFunctionsTest, ObjectPointPolygonsCarryTheirPolygonsLineStyle)
{
    TBodyRecord& b = body(QStringLiteral("plate"));
    objectPoint(b, 1, 0, 0, 0);
    objectPoint(b, 2, 100, 0, 0);
    objectPoint(b, 3, 100, 100, 0);
    TPolygonRecord& outline = polygon(b, {1, 2, 3}, true);
    TPolygonRecord& edge = polygon(b, {1, 3});
    input.Objects = {&b};
    records[9].LineStyle.Show = 1;
    const TAnalysisResult r = run(9);
    std::vector<const LineStyleRecord*> carried;
    for (const TAnalysisSeries& s : r.Series)
        if (s.Kind == AnalysisSeriesKind::Line)
            carried.push_back(s.LineStyleRef);
    // The line series point to their polygon's own style, in polygon order. Other series carry no
    // style reference.
    EXPECT_EQ(carried, (std::vector<const LineStyleRecord*>{&outline.PolygonStyle.Line, &edge.PolygonStyle.Line}));
    for (const TAnalysisSeries& s : r.Series)
        if (s.Kind != AnalysisSeriesKind::Line)
            EXPECT_EQ(s.LineStyleRef, nullptr) << s.Title.toStdString();

    TImageRecord& im = image(1, 1000);
    input.Images = {&im};
    input.Focused = &im;
    // The object-to-image analysis draws the same two polygons with no style reference.
    records[8].LineStyle.Show = 1;
    const TAnalysisResult projected = run(8);
    int lines = 0;
    for (const TAnalysisSeries& s : projected.Series)
        if (s.Kind == AnalysisSeriesKind::Line) {
            ++lines;
            EXPECT_EQ(s.LineStyleRef, nullptr) << s.Title.toStdString();
        }
    EXPECT_EQ(lines, 2);
}

// A switched-off point is left out of a polygon's line and the line goes on; a number the object
// lacks ends it. The same in the image view (8) and the plan view (9).
TEST_F(AnalysisFunctionsTest, PolygonLinesSkipSwitchedOffPointsAndEndAtAMissingOne)
{
    struct Case {
        const char* name;
        int analysis;
        std::vector<int> numbers;
        bool secondOff;
        std::vector<std::size_t> drawn;  // indices into the object's point series
    };
    // The point series holds only active points. With 2 off, the points are 1 and 3 at indices 0
    // and 1, and the line joins them. With 5 missing, the line ends after point 1.
    const Case cases[] = {
        {"plan view, 2 off", 9, {1, 2, 3}, true, {0, 1}},
        {"plan view, 5 missing", 9, {1, 5, 3}, false, {0}},
        {"image view, 2 off", 8, {1, 2, 3}, true, {0, 1}},
        {"image view, 5 missing", 8, {1, 5, 3}, false, {0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        bodies.clear();
        images.clear();
        TBodyRecord& b = body(QStringLiteral("plate"));
        objectPoint(b, 1, 0, 0, 0);
        objectPoint(b, 2, 100, 0, 0);
        objectPoint(b, 3, 100, 100, 0);
        b.Points->Points[1].PointOff = c.secondOff ? 1 : 0;
        polygon(b, c.numbers);
        input.Objects = {&b};
        TImageRecord& im = image(1, 1000);
        input.Images = {&im};
        input.Focused = &im;
        records[std::size_t(c.analysis)].LineStyle.Show = 1;
        const TAnalysisResult r = run(c.analysis);
        const TAnalysisSeries* points = nullptr;
        const TAnalysisSeries* line = nullptr;
        for (const TAnalysisSeries& s : r.Series) {
            if (s.Kind == AnalysisSeriesKind::Points && !points)
                points = &s;
            if (s.Kind == AnalysisSeriesKind::Line)
                line = &s;
        }
        ASSERT_TRUE(points && line);
        ASSERT_EQ(points->Count(), c.secondOff ? 2 : 3);
        EXPECT_EQ(line->Count(), int(c.drawn.size()));
        for (std::size_t k = 0; k < c.drawn.size() && k < std::size_t(line->Count()); ++k) {
            EXPECT_DOUBLE_EQ(line->X[k], points->X[c.drawn[k]]);
            EXPECT_DOUBLE_EQ(line->Y[k], points->Y[c.drawn[k]]);
        }
    }
}

TEST_F(AnalysisFunctionsTest, ObjectResidualsByItem)
{
    TBodyRecord& b = body(QStringLiteral("net"));
    objectPoint(b, 1, 3, 4, 0, 1, -2, 2);
    input.Objects = {&b};
    struct Case {
        int item;
        double s;
    };
    // The point has residuals (1, -2, 2). Item 0 gives their length, sqrt(1 + 4 + 4) = 3. Items 1
    // to 3 give |1|, |-2| and |2|. R is 5 for the point (3, 4, 0) in every case.
    for (const Case& c : {Case{0, 3}, Case{1, 1}, Case{2, 2}, Case{3, 2}}) {
        input.CoordinateItem = c.item;
        const TAnalysisResult r = run(10);
        EXPECT_DOUBLE_EQ(r.Column(QStringLiteral("s"))->Values[0], c.s) << c.item;
        EXPECT_DOUBLE_EQ(r.Column(QStringLiteral("R"))->Values[0], 5);
    }
}

TEST_F(AnalysisFunctionsTest, ObjectHistogramCountsEqualValuesInTheLastClass)
{
    TBodyRecord& b = body(QStringLiteral("net"));
    // Four equal dX of 0.5 over 0..0.5 in 16 classes all go to the last class. Class positions
    // here are not scaled, so d[1] is 0.03125.
    for (int p = 1; p <= 4; ++p)
        objectPoint(b, p, p, 0, 0, 0.5, 0, 0);
    input.Objects = {&b};
    input.CoordinateItem = 1;  // dX
    records[11].Axes[AxisBottom].Classes = 16;
    const TAnalysisResult r = run(11);
    EXPECT_EQ(r.Total, 4);
    EXPECT_EQ(r.Column(QStringLiteral("n"))->Values[15], 4);
    EXPECT_NEAR(r.Column(QStringLiteral("d"))->Values[1], 0.03125, 1e-12);
}

TEST_F(AnalysisFunctionsTest, OrientationValuesRelativeToAnImagePlotItAtZero)
{
    TImageRecord& a = image(1, 1000);
    TImageRecord& b = image(2, 1500);
    a.Orientation.Exterior.X0 = 10;
    b.Orientation.Exterior.X0 = 30;
    input.Images = {&a, &b};
    // The first and third exterior flags give the X0 and Z0 columns. Relative to image b, X0
    // values 10 and 30 become -20 and 0, and Z0 values 1000 and 1500 become -500 and 0.
    input.Exterior = {true, false, true, false, false, false};
    input.RelativeToImage = true;
    input.ReferenceImage = &b;
    const TAnalysisResult r = run(5);
    ASSERT_EQ(r.Columns.size(), 2u);
    EXPECT_EQ(r.Columns[0].Title, QStringLiteral("X0"));
    EXPECT_EQ(r.Columns[0].Values, (std::vector<double>{-20, 0}));
    EXPECT_EQ(r.Columns[1].Values, (std::vector<double>{-500, 0}));

    input.Exterior = {};
    // The interior flag for c alone, or no flag at all, gives no series.
    input.Interior = {true, false, false};
    EXPECT_TRUE(run(5).Series.empty()) << "c alone draws nothing";
    input.Interior = {};
    EXPECT_TRUE(run(5).Series.empty());
}

// Each active series takes the chart's next free colour whatever its item; the interior series keep
// their own titles while identifier and column carry the item text.
TEST_F(AnalysisFunctionsTest, OrientationSeriesTakeTheNextFreeColourAndKeepTheirTitles)
{
    TImageRecord& a = image(1, 1000);
    TImageRecord& b = image(2, 1500);
    input.Images = {&a, &b};
    struct Series {
        QString identifier, title;
        TColor color;
    };
    struct Case {
        const char* name;
        std::array<bool, 6> exterior;
        std::array<bool, 3> interior;
        std::vector<Series> series;
    };
    // The first active series takes 0xFF whether it is Phi or Z0, and the following ones take the
    // next colours in turn. The interior series show titles xh and yh, while their identifiers and
    // columns read x'o and y'o.
    const Case cases[] = {
        {"Phi alone", {false, false, false, false, true, false}, {false, false, false}, {{"Phi", "Phi", 0xFF}}},
        {"Z0 and the interior",
         {false, false, true, false, false, false},
         {true, true, true},
         {{"Z0", "Z0", 0xFF}, {"c", "c", 0x8000}, {"x'o", "xh", 0xFF0000}, {"y'o", "yh", 0x80}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        input.Exterior = c.exterior;
        input.Interior = c.interior;
        const TAnalysisResult r = run(5);
        ASSERT_EQ(r.Series.size(), c.series.size());
        ASSERT_EQ(r.Columns.size(), c.series.size());
        for (std::size_t k = 0; k < c.series.size(); ++k) {
            EXPECT_EQ(r.Series[k].Identifier, c.series[k].identifier) << k;
            EXPECT_EQ(r.Series[k].Title, c.series[k].title) << k;
            EXPECT_EQ(r.Series[k].Color, c.series[k].color) << k;
            EXPECT_EQ(r.Columns[k].Title, c.series[k].identifier) << k;
            EXPECT_EQ(r.Columns[k].Color, c.series[k].color) << k;
        }
    }
    // The stereo models' series count their colours the same way.
    TModelRecord model;
    model.ModelName = QStringLiteral("M1");
    model.RightExterior.X0 = 300;
    input.Models = {&model};
    // A single model series likewise takes the first colour, 0xFF.
    input.Exterior = {false, false, false, false, true, false};
    const TAnalysisResult models = run(14);
    ASSERT_EQ(models.Series.size(), 1u);
    EXPECT_EQ(models.Series[0].Color, 0xFFu);
}

// The orientation values of images and of stereo models draw their lines alike: shown by the lines
// flag, in the line style's width and pen style.
TEST_F(AnalysisFunctionsTest, OrientationLinesTakeTheLineStylesWidthAndPenStyle)
{
    TImageRecord& a = image(1, 1000);
    TImageRecord& b = image(2, 1500);
    TModelRecord model;
    model.ModelName = QStringLiteral("M1");
    model.RightExterior.X0 = 300;
    input.Images = {&a, &b};
    input.Models = {&model};
    input.Exterior = {true, false, false, false, true, false};
    struct Case {
        int analysis, show, width, type;
    };
    // Images (5) and models (14), each with the line shown and hidden, in widths 3 and 2 and pen
    // styles 0 to 2. Both series of each run must take all three from the record's line style.
    const Case cases[] = {{5, 1, 3, 1}, {14, 1, 3, 1}, {5, 0, 2, 0}, {14, 0, 2, 0}, {14, 1, 1, 2}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "analysis " << c.analysis << " width " << c.width);
        LineStyleRecord& line = records[std::size_t(c.analysis)].LineStyle;
        line.Show = std::uint8_t(c.show);
        line.LineWidth = c.width;
        line.LineType = std::uint8_t(c.type);
        const TAnalysisResult r = run(c.analysis);
        ASSERT_EQ(r.Series.size(), 2u);
        for (const TAnalysisSeries& s : r.Series) {
            EXPECT_EQ(s.ShowLine, c.show != 0) << s.Identifier.toStdString();
            EXPECT_EQ(s.LineWidth, c.width) << s.Identifier.toStdString();
            EXPECT_EQ(s.PenStyle, c.type) << s.Identifier.toStdString();
        }
    }
}

TEST_F(AnalysisFunctionsTest, CameraPositionsWithOpticalAxisAndNoVectors)
{
    TImageRecord& a = image(1, 1000);
    a.Orientation.Exterior.X0 = 50;
    input.Images = {&a};
    // With the optical axis on and height 0, the axis series passes through X0 = 50 and Zopt is 0.
    // VectorMode 1 still gives no vector series.
    input.ShowOpticalAxis = true;
    input.FootprintHeight = 0;
    records[4].VectorMode = 1;
    const TAnalysisResult r = run(4);
    ASSERT_TRUE(r.Drawn);
    EXPECT_FALSE(r.Find(QStringLiteral("Vectors"))) << "projection centres carry no deviations";
    const TAnalysisSeries* axis = r.Find(QStringLiteral("Optical axis 1"));
    ASSERT_TRUE(axis);
    EXPECT_NEAR(axis->X[1], 50, 1e-9);
    EXPECT_NEAR(r.Column(QStringLiteral("Zopt"))->Values[0], 0, 1e-9);
    EXPECT_DOUBLE_EQ(r.Column(QStringLiteral("X0"))->Values[0], 50);
}

// The camera positions switch the record's points on and take its labels from "Image numbers", so
// the window shows them so when the analysis is chosen again; the table keeps the flag it had.
TEST_F(AnalysisFunctionsTest, CameraPositionsSetTheRecordsPointsAndLabelsFlags)
{
    TImageRecord& a = image(7, 1000);
    input.Images = {&a};
    // Before each run, the record's points are off and its labels are the opposite of
    // ImageNumbers. The run must switch the points on and set the labels from ImageNumbers, while
    // the result's ShowPoints stays false.
    for (const bool numbers : {true, false}) {
        SCOPED_TRACE(numbers);
        records[4].PointStyle.Show = 0;
        records[4].PointStyle.ShowLabels = !numbers;
        input.ImageNumbers = numbers;
        const TAnalysisResult r = run(4);
        ASSERT_TRUE(r.Drawn);
        EXPECT_FALSE(r.ShowPoints);
        EXPECT_EQ(records[4].PointStyle.Show, 1);
        EXPECT_EQ(bool(records[4].PointStyle.ShowLabels), numbers);
        const TAnalysisSeries* cams = r.Find(QStringLiteral("Camera positions"));
        ASSERT_TRUE(cams);
        EXPECT_EQ(cams->ShowLabels, numbers);
    }
}

TEST_F(AnalysisFunctionsTest, FootprintsRunThroughTheFormatCornersAtTheHeight)
{
    TImageRecord& a = image(3, 1000);
    InteriorOrientation& io = a.Orientation.Interior;
    // The format is ±18 by ±12 mm, with Z0 1000 and |c| 20, so the corners lie at ±18 × 50 = 900
    // and ±12 × 50 = 600. A fifth point repeats the first to close the outline.
    io.FormatXmin = -18;
    io.FormatXmax = 18;
    io.FormatYmin = -12;
    io.FormatYmax = 12;
    input.Images = {&a};
    input.ShowFootprints = true;
    const TAnalysisResult r = run(4);
    const TAnalysisSeries* print = r.Find(QStringLiteral("Image 3"));
    ASSERT_TRUE(print);
    ASSERT_EQ(print->Count(), 5);
    for (int i = 0; i < 4; ++i) {
        EXPECT_NEAR(std::fabs(print->X[std::size_t(i)]), 900, 1e-6) << i;
        EXPECT_NEAR(std::fabs(print->Y[std::size_t(i)]), 600, 1e-6) << i;
    }
    EXPECT_DOUBLE_EQ(print->X[4], print->X[0]);
    EXPECT_DOUBLE_EQ(print->Y[4], print->Y[0]);
    EXPECT_NE(print->Y[0], print->Y[1]) << "from (x' min, y' min) to (x' min, y' max)";
}

TEST_F(AnalysisFunctionsTest, ObjectToObjectDrawsOneArrowSeriesPerComparedObject)
{
    TBodyRecord& ref = body(QStringLiteral("ref"));
    TBodyRecord& one = body(QStringLiteral("one"));
    TBodyRecord& two = body(QStringLiteral("two"));
    // "one" is shifted by +1 in x for all three points; "two" is shifted by +1 in y and only has
    // points 1 and 2. The first object is the reference: alone it draws nothing. With the others,
    // each compared object gets its own arrow series in its point colour.
    one.PointStyle.Point.Color = 0xFF;
    two.PointStyle.Point.Color = 0xFF00;
    for (int p = 1; p <= 3; ++p) {
        objectPoint(ref, p, p, 0, 0);
        objectPoint(one, p, p + 1, 0, 0);
        if (p < 3)
            objectPoint(two, p, p, 1, 0);
    }
    input.Objects = {&ref};
    EXPECT_FALSE(run(12).Drawn);
    input.Objects = {&ref, &one, &two};
    const TAnalysisResult r = run(12);
    ASSERT_EQ(r.Series.size(), 3u);
    EXPECT_EQ(r.Series[1].Count(), 3);
    EXPECT_EQ(r.Series[2].Count(), 2);
    EXPECT_EQ(r.Series[1].Color, 0xFFu);
    EXPECT_EQ(r.Series[2].Color, 0xFF00u);
    EXPECT_TRUE(r.Columns.empty());

    // A switched-off point of a compared object has no arrow.
    two.Points->Points[1].PointOff = 1;
    const TAnalysisResult off = run(12);
    ASSERT_EQ(off.Series.size(), 3u);
    EXPECT_EQ(off.Series[1].Count(), 3);
    EXPECT_EQ(off.Series[2].Count(), 1);
}

// A length whose end points the measured object lacks plots at e = 0; one of no extent is left out.
TEST_F(AnalysisFunctionsTest, LengthErrorsOfUnmeasuredLengthsAreZeroAndZeroLengthsLeftOut)
{
    TBodyRecord& nominal = body(QStringLiteral("nominal"));
    TBodyRecord& measured = body(QStringLiteral("measured"));
    objectPoint(nominal, 1, 0, 0, 0);
    objectPoint(nominal, 2, 1000, 0, 0);
    objectPoint(nominal, 3, 0, 500, 0);
    objectPoint(measured, 1, 0, 0, 0);
    objectPoint(measured, 2, 1000.2, 0, 0);
    // Length 1-2 is 1000 nominal and 1000.2 measured, so LME = (1000 - 1000.2) / 1000. Length 1-3
    // is not measured, so its row is 0 at distance 500. Length 1-9 has no end point and gets no
    // row.
    polygon(nominal, {1, 2});  // 1000 measured as 1000.2
    polygon(nominal, {1, 3});  // 3 not measured
    polygon(nominal, {1, 9});  // no length
    input.Objects = {&nominal, &measured};
    const TAnalysisResult r = run(13);
    const TAnalysisColumn* lme = r.Column(QStringLiteral("LME"));
    ASSERT_TRUE(lme);
    ASSERT_EQ(lme->Values.size(), 2u);
    EXPECT_NEAR(lme->Values[0], -0.2 / 1000, 1e-12);
    EXPECT_EQ(lme->Values[1], 0.0);
    const TAnalysisColumn* distance = r.Column(QStringLiteral("Distance"));
    ASSERT_TRUE(distance);
    EXPECT_EQ(distance->Values, (std::vector<double>{1000, 500}));
    const TAnalysisSeries& errors = r.Series.front();
    ASSERT_EQ(errors.Count(), 2);
    // The second error lies at half the first's distance, 500 against 1000, and at e = 0.
    EXPECT_DOUBLE_EQ(errors.X[1], errors.X[0] / 2);
    EXPECT_EQ(errors.Y[1], 0.0);
    EXPECT_TRUE(std::isfinite(chart.Axes[AxisLeft].Minimum));

    // A switched-off measured end point counts as not measured.
    measured.Points->Points[1].PointOff = 1;
    const TAnalysisResult off = run(13);
    ASSERT_TRUE(off.Column(QStringLiteral("LME")));
    EXPECT_EQ(off.Column(QStringLiteral("LME"))->Values, (std::vector<double>{0.0, 0.0}));
}

// Object to object without a reference point and length errors without a length draw nothing and
// leave the axes as they were, instead of ranges from an empty extent.
TEST_F(AnalysisFunctionsTest, ObjectComparisonsWithNothingToPlotLeaveTheAxes)
{
    TBodyRecord& first = body(QStringLiteral("first"));
    TBodyRecord& second = body(QStringLiteral("second"));
    // The first object is empty. For 12 that means no reference point, and for 13 it means no
    // polygon and so no length.
    objectPoint(second, 1, 5, 5, 0);
    input.Objects = {&first, &second};
    for (int analysis : {12, 13}) {
        SCOPED_TRACE(analysis);
        chart = TChartState{};
        ApplyDiagram(records[std::size_t(analysis)], chart, false);
        const TChartState before = chart;
        const TAnalysisResult r = RunAnalysis(analysis, input, records[std::size_t(analysis)], chart);
        EXPECT_FALSE(r.Drawn);
        for (int axis : {AxisLeft, AxisBottom}) {
            // Exact equality is used because the axes must not be touched at all, not merely come
            // out close.
            EXPECT_EQ(chart.Axes[axis].Minimum, before.Axes[axis].Minimum) << axis;
            EXPECT_EQ(chart.Axes[axis].Maximum, before.Axes[axis].Maximum) << axis;
        }
    }
}

TEST_F(AnalysisFunctionsTest, RelativeOrientationSubtractsAConvertedReference)
{
    TModelRecord model;
    model.ModelName = QStringLiteral("M1");
    // The base from X0 100 to 300 is 200 and is scaled to bx = 1. Y0 20 then becomes 20 / 200 =
    // 0.1.
    model.LeftExterior.X0 = 100;
    model.RightExterior.X0 = 300;
    model.RightExterior.Y0 = 20;
    input.Models = {&model};
    input.Exterior = {true, true, false, false, false, false};
    const TAnalysisResult plain = run(14);
    ASSERT_EQ(plain.Columns.size(), 2u);
    EXPECT_NEAR(plain.Columns[0].Values[0], 1.0, 1e-9) << "base scaled to bx = 1";
    EXPECT_NEAR(plain.Columns[1].Values[0], 0.1, 1e-9);

    // Taken relative to the same model, its own values subtract to 0.
    input.RelativeToImage = true;
    input.ReferenceModel = &model;
    const TAnalysisResult relative = run(14);
    EXPECT_NEAR(relative.Columns[0].Values[0], 0, 1e-9);
    EXPECT_NEAR(relative.Columns[1].Values[0], 0, 1e-9);
}

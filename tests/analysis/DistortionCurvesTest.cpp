// Distortion curves and map without a window: flags, sampling and ranges, the exports and table
// columns (with the opposite sign of the diagrams), the map's node grid and colour indexes.

#include <gtest/gtest.h>

#include <QSet>

#include <cmath>
#include <limits>

#include "CameraModel.h"
#include "CameraRecord.h"
#include "DistortionCurves.h"
#include "StringUnit.h"
#include "SyntheticCameras.h"

namespace {
// Starts from InitInteriorOrientation's defaults and sets only the format window. The tests use it
// wherever a camera whose shifts are all zero is wanted, as the flat curve and the "0;0" field row
// show.
InteriorOrientation distortionWindow(double xmin, double xmax, double ymin, double ymax)
{
    InteriorOrientation io;
    InitInteriorOrientation(io);
    io.FormatXmin = xmin;
    io.FormatXmax = xmax;
    io.FormatYmin = ymin;
    io.FormatYmax = ymax;
    return io;
}

// A lens with a clear radial term (barrel distortion that grows with r³).
InteriorOrientation distortionLens()
{
    InteriorOrientation io = SyntheticInterior(SyntheticCameraKind::CloseRange);
    // Putting the principal point at the origin makes the format centre the centre of the radial
    // term. The map's longest vector then lands on a corner at |x| 18, |y| 12, and the colour
    // map's centre pixel has no shift.
    io.Xh = io.Yh = 0;
    return io;
}
}  // namespace

TEST(DistortionCurves, MaxRadiusIsTheFarthestCornerFromThePrincipalPoint)
{
    // Each case gives the window, the principal point and the expected radius. ±18 × ±12 gives
    // hypot(18, 12) ≈ 21.633, and ±4 × ±3 gives 5. Moving xh to 1 makes the corner at x = -4 the
    // farthest, 5 across and 3 up, so hypot(5, 3) ≈ 5.831. An empty window gives 0.
    struct Case {
        double xmin, xmax, ymin, ymax, xh, yh, rmax;
    } cases[] = {
        {-18, 18, -12, 12, 0, 0, 21.633},
        {-4, 4, -3, 3, 0, 0, 5.0},
        {-4, 4, -3, 3, 1, 0, std::hypot(5.0, 3.0)},
        {0, 0, 0, 0, 0, 0, 0},
    };
    for (const Case& c : cases) {
        InteriorOrientation io = distortionWindow(c.xmin, c.xmax, c.ymin, c.ymax);
        io.Xh = c.xh;
        io.Yh = c.yh;
        // The tolerance 5e-4 covers the three decimals of 21.633, the exact value being sqrt(468)
        // ≈ 21.6333.
        EXPECT_NEAR(CurveMaxRadius(io), c.rmax, 5e-4) << c.xmin << " " << c.xh;
    }
    // The direction is atan(width / height), here atan(36 / 24) ≈ 0.983 rad. A window of zero
    // height gives 0, not the π/2 that width over zero would give.
    EXPECT_NEAR(CurveDirection(distortionWindow(-18, 18, -12, 12)), std::atan(36.0 / 24.0), 1e-12);
    EXPECT_EQ(CurveDirection(distortionWindow(-18, 18, 0, 0)), 0.0);
}

TEST(DistortionCurves, CurveFlagsKeepTheRadialTermAndEffect)
{
    InteriorOrientation io = distortionWindow(-1, 1, -1, 1);
    InteriorOrientation withMap = io;
    // Two entries is the smallest table the flag functions accept as a lens map.
    withMap.LensMapTable.resize(2);
    // Read the flags as bits. 0x40 comes only when Effect is set and the third argument allows it.
    // 0x800 comes only when the table holds at least two entries. 0x4 comes with Radial, and also
    // whenever nothing else could be drawn, as with All alone or a lens map without a table.
    struct Case {
        DistortionTerms terms;
        const InteriorOrientation* io;
        bool withEffect;
        std::uint16_t flags;
    } cases[] = {
        {{.Radial = false, .LensMap = false, .All = true, .Effect = false}, &io, true, 0x4},
        {{.Radial = true, .Effect = true}, &io, true, 0x44},
        {{.Radial = true, .Effect = true}, &io, false, 0x4},
        {{.LensMap = true, .Effect = false}, &io, true, 0x4},  // a table of fewer than two entries
        {{.LensMap = true, .Effect = false}, &withMap, true, 0x800},
        {{.Radial = true, .LensMap = true, .Effect = false}, &withMap, false, 0x804},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CurveFlags(c.terms, *c.io, c.withEffect), c.flags);

    const DistortionTerms all{.All = true, .Effect = true};
    // For the map, All expands to 0x1C (0x4 | 0x8 | 0x10), and the map adds 0x2 and 0x40 even with
    // the third argument false. With a two-entry table and the third argument true it also carries
    // 0x800 and 0x80, 0x8DE in all.
    EXPECT_EQ(MapFlags(all, io, false), 0x2 | 0x40 | 0x1C);
    EXPECT_EQ(MapFlags(all, withMap, true), 0x2 | 0x40 | 0x81C | 0x80);
    // The field export keeps only the term bits, without 0x2 or 0x40. Decentring alone is 0x8, and
    // the third argument adds 0x80.
    EXPECT_EQ(FieldExportFlags(all, io, false), 0x1C);
    EXPECT_EQ(FieldExportFlags({.Decentring = true, .All = false}, io, true), 0x8 | 0x80);
    // The names of the chosen terms are joined with " + ", while All gives an empty string.
    EXPECT_EQ(DistortionTermNames({.Radial = true, .Affinity = true, .All = false}),
              QStringLiteral("Rad.sym. distortion + Affinity and shear"));
    EXPECT_EQ(DistortionTermNames({.All = true}), QString());
}

TEST(DistortionCurves, SamplingRunsFromZeroToMaxRadiusAndFindsTheLargestValue)
{
    const InteriorOrientation io = distortionLens();
    const double rmax = CurveMaxRadius(io);
    const CurveSamples s = SampleCurve(io, DistortionRadial, rmax, rmax / 400, false);
    // r grows by the step while it is not past rmax: the last sample may fall a rounding short of it.
    ASSERT_GE(s.R.size(), 400u);
    ASSERT_LE(s.R.size(), 401u);
    EXPECT_EQ(s.R.front(), 0.0);
    EXPECT_LE(s.R.back(), rmax);
    EXPECT_GT(s.R.back(), rmax - rmax / 400);
    // The radial term has no shift at the centre, so the first value is exactly 0.
    EXPECT_EQ(s.Value.front(), 0.0);
    EXPECT_GT(std::abs(s.Largest), 0.0);
    // Lo and Hi are the extremes of the sampled values, and Largest is non-zero for this lens.
    EXPECT_DOUBLE_EQ(s.Lo, *std::min_element(s.Value.begin(), s.Value.end()));
    EXPECT_DOUBLE_EQ(s.Hi, *std::max_element(s.Value.begin(), s.Value.end()));

    // Percent: dr / r · 100, defined as 0 at r = 0.
    const CurveSamples p = SampleCurve(io, DistortionRadial, rmax, rmax / 400, true);
    EXPECT_EQ(p.Value.front(), 0.0);
    // Sample 200 lies near r = rmax / 2, so its percent is the millimetre value divided by that r,
    // times 100.
    EXPECT_NEAR(p.Value[200], s.Value[200] / s.R[200] * 100, 1e-9);
    // No radius: no samples.
    EXPECT_TRUE(SampleCurve(io, DistortionRadial, 0, 0.1, false).R.empty());
}

TEST(DistortionCurves, RadiiThatCannotBeSampledGiveNoSamplesInsteadOfAHugeArray)
{
    const InteriorOrientation io = distortionLens();
    const double inf = std::numeric_limits<double>::infinity();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // Each pair would ask for no real count of samples or far too many. The cases are an infinite
    // radius, 1e303 over a step of 1e303 / 4e12 (4e12 samples), a NaN radius or step, a negative
    // radius, and 1e300 / 1e-300, which overflows to infinity.
    const struct {
        double rmax, step;
    } cases[] = {{inf, inf}, {1e303, 1e303 / 400 / 1e10}, {nan, 0.1}, {-5, 0.1}, {5, nan}, {1e300, 1e-300}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.rmax << " / " << c.step);
        EXPECT_TRUE(SampleCurve(io, DistortionRadial, c.rmax, c.step, false).R.empty());
    }
}

TEST(DistortionCurves, TypedRangesAndEmptyRangesFromTheData)
{
    // Equal typed limits give the default ±0.1 whatever their value. Reversed limits are put in
    // order, so 0.2 and -0.4 become -0.4..0.2.
    struct Case {
        double lo, hi, min, max;
    } typed[] = {{0.3, 0.3, -0.1, 0.1}, {0.2, -0.4, -0.4, 0.2}, {-1, 1, -1, 1}};
    for (const Case& c : typed) {
        CurveRanges ranges;
        SetDistortionRange(ranges, c.lo, c.hi);
        EXPECT_DOUBLE_EQ(ranges.DistortionMin, c.min);
        EXPECT_DOUBLE_EQ(ranges.DistortionMax, c.max);
    }
    CurveRanges ranges;
    SetPercentRange(ranges, 3, -2);
    EXPECT_DOUBLE_EQ(ranges.PercentMin, -2);
    EXPECT_DOUBLE_EQ(ranges.PercentMax, 3);
    SetPercentRange(ranges, 0, 0);  // "-0.00" and "0.00" of a nearly flat lens
    // Equal percent limits give ±1 instead.
    EXPECT_DOUBLE_EQ(ranges.PercentMin, -1);
    EXPECT_DOUBLE_EQ(ranges.PercentMax, 1);

    // A distortion-free camera gives flat zero curves; the range found must stay drawable.
    const InteriorOrientation flat = distortionWindow(-18, 18, -12, 12);
    const CurveSamples p = SampleCurve(flat, DistortionRadial, 21.6, 0.1, true);
    double lo = p.Lo, hi = p.Hi;
    ASSERT_LT(hi - lo, 1e-10);
    // A span below the threshold is replaced by -w..w, with w the third argument, here ±1.
    WidenEmptyRange(lo, hi, 1.0);
    EXPECT_NEAR(lo, -1, 1e-9);
    EXPECT_NEAR(hi, 1, 1e-9);
    double none = 1e30, nothing = -1e30;  // no samples at all
    // An inverted range is replaced as well, here by ±0.1. The 1e30 and -1e30 are what a search
    // over no samples leaves.
    WidenEmptyRange(none, nothing, 0.1);
    EXPECT_DOUBLE_EQ(none, -0.1);
    EXPECT_DOUBLE_EQ(nothing, 0.1);
    double a = 2, b = 5;
    WidenEmptyRange(a, b, 1.0);  // a range with a span stays
    EXPECT_EQ(a, 2);
    EXPECT_EQ(b, 5);

    double axisMin = 0, axisMax = 0;
    // The axis adds 5 % of the span on each side: a span of 4 gives 0.2, so the axis runs
    // -1.2..3.2.
    CurveAxisRange(-1, 3, axisMin, axisMax);
    EXPECT_DOUBLE_EQ(axisMin, -1.2);
    EXPECT_DOUBLE_EQ(axisMax, 3.2);
    // The position is where zero falls, in percent from the lower end: 1.2 of 4.4 is about 27.3 %.
    // When zero lies outside the range, above or below, the position is 50.
    EXPECT_DOUBLE_EQ(CurveAxisPositionPercent(-1.2, 3.2), 1.2 * 100 / 4.4);
    EXPECT_DOUBLE_EQ(CurveAxisPositionPercent(1, 3), 50);
    EXPECT_DOUBLE_EQ(CurveAxisPositionPercent(-3, -1), 50);
}

TEST(DistortionCurves, ExportAndTableCarryTheOppositeSignOfTheDiagrams)
{
    const InteriorOrientation io = distortionLens();
    const double rmax = 20;
    // Rows run from 0 to 20 in steps of rmax / 100 = 0.2, giving 101 rows. Three header lines come
    // first: the title with the image number, the camera line and the column titles.
    const QStringList lines = CurveExportLines(io, DistortionRadial, rmax, 7, QStringLiteral("Cam A"));
    ASSERT_EQ(lines.size(), 3 + 101);
    EXPECT_EQ(lines[0], QStringLiteral("Rad.sym. distortion Image 7"));
    EXPECT_EQ(lines[1], QStringLiteral("Camera: Cam A"));
    EXPECT_EQ(lines[2], QStringLiteral("r [mm];dr [mm];dr [%]"));
    // An empty camera name drops the camera line, leaving two header lines.
    EXPECT_EQ(CurveExportLines(io, DistortionRadial, rmax, 7, QString()).size(), 2 + 101);

    const std::vector<double> radii = CurveTableRadii(rmax);
    const std::vector<double> table = CurveTableValues(io, DistortionRadial, rmax, true);
    const std::vector<double> percent = CurveTableValues(io, DistortionRadial, rmax, false);
    // The table has 100 radii, from 0 to 0.99 rmax, one fewer than the export, which goes on to
    // rmax.
    ASSERT_EQ(radii.size(), 100u);
    ASSERT_EQ(table.size(), 100u);
    EXPECT_DOUBLE_EQ(radii.back(), 0.99 * rmax);

    const CurveSamples diagram = SampleCurve(io, DistortionRadial, rmax, rmax / 100, false);
    // The diagram as "Effect" shows it (the model inverted): the export without "Effect" comes close.
    const CurveSamples effect = SampleCurve(io, DistortionRadial | DistortionCorrect, rmax, rmax / 100, false);
    // Sample i of a diagram stepped by rmax / 100 sits at the radius of row i, so values compare
    // one to one. The export and the table carry the negative of the diagram.
    for (int i : {0, 25, 50, 99}) {
        const QStringList fields = lines[3 + i].split(QLatin1Char(';'));
        ASSERT_EQ(fields.size(), 3);
        double r = 0, dr = 0, p = 0;
        ASSERT_TRUE(TextToFloat(fields[0], r) && TextToFloat(fields[1], dr) && TextToFloat(fields[2], p));
        EXPECT_NEAR(r, radii[std::size_t(i)], 1e-12);
        EXPECT_NEAR(dr, -diagram.Value[std::size_t(i)], 1e-12) << i;
        EXPECT_NEAR(table[std::size_t(i)], -diagram.Value[std::size_t(i)], 1e-12) << i;
        // The last table argument gives millimetres when true and percent when false. The percent
        // is taken from the negated value.
        EXPECT_NEAR(percent[std::size_t(i)], PercentDistortion(-diagram.Value[std::size_t(i)], r), 1e-9);
        EXPECT_NEAR(dr, effect.Value[std::size_t(i)], 0.05 * std::abs(dr) + 1e-9) << i;
        // Beyond the centre the lens leaves a non-zero shift, so the sign comparison above is not
        // trivially met by zeros.
        if (i > 0)
            EXPECT_NE(dr, 0.0);
    }
    const QStringList last = lines.back().split(QLatin1Char(';'));
    double r = 0;
    ASSERT_TRUE(TextToFloat(last[0], r));
    // The last export row lands on rmax itself, which the table never reaches.
    EXPECT_DOUBLE_EQ(r, rmax);
}

TEST(DistortionCurves, CurveExportRunsByStepWhileTheRadiusIsNotPastMaxRadius)
{
    const InteriorOrientation io = distortionLens();
    // 0.007 added up passes 0.7 before the 101st row; 0.1 added up stays just below 10.
    const struct {
        // A negative radius gives no row at all, and zero gives only the centre row.
        double maxRadius;
        int rows;
        double lastRadius;
    } cases[] = {{-10, 0, 0}, {0, 1, 0}, {0.7, 100, 0.693}, {10, 101, 10}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.maxRadius);
        // An empty camera name leaves two header lines, so the rows start at index 2.
        const QStringList lines = CurveExportLines(io, DistortionRadial, c.maxRadius, 1, QString());
        ASSERT_EQ(lines.size(), 2 + c.rows);
        if (c.rows == 0)
            continue;
        // The first row is the centre, where r, dr and percent are all 0.
        EXPECT_TRUE(lines[2].startsWith(QStringLiteral("0;0;0")));
        double r = -1;
        ASSERT_TRUE(TextToFloat(lines.back().section(QLatin1Char(';'), 0, 0), r));
        EXPECT_NEAR(r, c.lastRadius, 1e-12);
    }
}

TEST(DistortionCurves, FieldExportCoversTheWindowOnThePointDistance)
{
    const InteriorOrientation io = distortionWindow(-4, 4, -3, 3);
    // 0x1C passes the term bits directly and 1.0 is the point distance. With both strings empty
    // the header has three lines.
    const QStringList lines = FieldExportLines(io, 0x1C, 1.0, QString(), QString());
    // Header: "Distortion", the (empty) term line and the column titles.
    ASSERT_GE(lines.size(), 3);
    EXPECT_EQ(lines[0], QStringLiteral("Distortion"));
    EXPECT_EQ(lines[1], QString());
    EXPECT_EQ(lines[2], QStringLiteral("x [mm];y [mm];dx [mm];dy [mm]"));
    // x0 = -4 + 0.5, y0 = -3 + 0.5: 8 columns and 6 rows.
    ASSERT_EQ(lines.size(), 3 + 8 * 6);
    // The first point is the lower-left one, and the window camera shifts it by nothing.
    EXPECT_EQ(lines[3], QStringLiteral("-3.5;-2.5;0;0"));
    EXPECT_TRUE(lines.back().startsWith(QStringLiteral("3.5;2.5;")));
    // A window of zero height gives no lines at all, not even a header.
    EXPECT_TRUE(FieldExportLines(distortionWindow(-4, 4, 0, 0), 0x1C, 1.0, QString(), QString()).isEmpty());
}

// A format window far from the origin (the camera reader takes any numbers) where x + s or y + s no longer
// moves: each such row or column gives one point and the export ends.
TEST(DistortionCurves, FieldExportEndsWhereTheStepNoLongerMoves)
{
    // At 1e16 the spacing of doubles is 2, so adding 0.7 leaves the coordinate where it was. The
    // free axis still steps from its lower end plus 0.35: 24 / 0.7 gives 34 rows from -11.65 to
    // 11.45, and 36 / 0.7 gives 51 columns from -17.65 to 17.35.
    const struct {
        double xmin, xmax, ymin, ymax;
        int rows, columns;
    } cases[] = {
        {1e16, 1e16 + 36, -12, 12, 34, 1},
        {-18, 18, 1e16, 1e16 + 24, 1, 51},
        {1e16, 1e16 + 36, 1e16, 1e16 + 24, 1, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.xmin << " " << c.ymin);
        const QStringList lines =
            FieldExportLines(distortionWindow(c.xmin, c.xmax, c.ymin, c.ymax), 0x1C, 0.7, QString(), QString());
        ASSERT_EQ(lines.size(), 3 + c.rows * c.columns);
        QSet<QString> xs, ys;
        // The lines after the three header lines are points. Distinct x texts count the columns
        // and distinct y texts count the rows.
        for (qsizetype i = 3; i < lines.size(); ++i) {
            xs.insert(lines[i].section(QLatin1Char(';'), 0, 0));
            ys.insert(lines[i].section(QLatin1Char(';'), 1, 1));
        }
        EXPECT_EQ(xs.size(), c.columns);
        EXPECT_EQ(ys.size(), c.rows);
    }
}

TEST(DistortionMap, SpacingFromTheFormat)
{
    // MapSpacing turns a width, height and starting spacing into a spacing, and the grid follows
    // from it. At 0.7 mm over 36 × 24, 25 steps fit in each 18 mm half (17.5) and 17 in each 12 mm
    // half (11.9). That gives 2·25 + 1 = 51 by 2·17 + 1 = 35 nodes.
    struct Case {
        double w, h, start;
        bool ok;
        double spacing;
        int nx, ny;
    } cases[] = {
        {36, 24, 0.5, true, 0.7, 51, 35},
        {10, 60, 0.5, true, 1.2, 9, 51},
        {8, 6, 0.25, true, 0.2, 41, 31},  // a half goes to the even tenth
        {8, 6, 0.35, true, 0.4, 21, 15},
        {2, 6, 0.01, true, 0.12, 17, 51},  // below 0.05 mm: the height rule takes over
        {0, 6, 0.5, false, 0.5, 0, 0},
    };
    for (const Case& c : cases) {
        double spacing = c.start;
        // A zero width returns false and the spacing is not used.
        EXPECT_EQ(MapSpacing(c.w, c.h, spacing), c.ok) << c.w << "x" << c.h;
        if (!c.ok)
            continue;
        EXPECT_NEAR(spacing, c.spacing, 1e-12) << c.w << "x" << c.h << " at " << c.start;
        const MapNodeGrid grid = ComputeMapNodes(distortionWindow(-c.w / 2, c.w / 2, -c.h / 2, c.h / 2), 0x1C, spacing);
        EXPECT_EQ(grid.Nx, c.nx);
        EXPECT_EQ(grid.Ny, c.ny);
        ASSERT_EQ(grid.Nodes.size(), std::size_t(c.nx * c.ny));
        EXPECT_TRUE(std::all_of(grid.Nodes.begin(), grid.Nodes.end(), [](const MapNode& n) { return n.Exists; }));
        // Both counts are odd, so this index (for 51 × 35, 17·51 + 25 = 892 of 1785) is the middle
        // node, which must sit on the origin.
        const MapNode& centre = grid.Nodes[std::size_t(c.ny / 2 * c.nx + c.nx / 2)];
        EXPECT_NEAR(centre.X, 0, 1e-12);
        EXPECT_NEAR(centre.Y, 0, 1e-12);
    }
}

TEST(DistortionMap, NodesOfAWindowNotSymmetricAboutTheOrigin)
{
    // 0..36 x 0..24: the grid is still centred on the origin; nodes beyond the window's upper ends do
    // not exist, every row keeps its count, and every existing node lies at or below the ends.
    const InteriorOrientation io = distortionWindow(0, 36, 0, 24);
    const MapNodeGrid grid = ComputeMapNodes(io, 0x1C, 0.7);
    ASSERT_EQ(grid.Nx, 51);
    ASSERT_EQ(grid.Ny, 35);
    ASSERT_EQ(grid.Nodes.size(), 51u * 35u);
    int existing = 0;
    for (const MapNode& node : grid.Nodes) {
        if (!node.Exists)
            continue;
        ++existing;
        EXPECT_LE(node.X, 36 + 1e-9);
        EXPECT_LE(node.Y, 24 + 1e-9);
    }
    // Columns -25..25 and rows -17..17 of 0.7 mm all lie below 36 and 24: the whole grid exists.
    EXPECT_EQ(existing, 51 * 35);
    const MapNodeGrid shifted = ComputeMapNodes(distortionWindow(-30, 6, -20, 4), 0x1C, 0.7);
    int shiftedExisting = 0;
    for (const MapNode& node : shifted.Nodes)
        shiftedExisting += node.Exists ? 1 : 0;
    // x <= 6: columns -25..8 (34), y <= 4: rows -17..5 (23).
    EXPECT_EQ(shiftedExisting, 34 * 23);
    EXPECT_FALSE(shifted.Nodes.back().Exists);
}

TEST(DistortionMap, LongestVectorAndColourIndexes)
{
    const InteriorOrientation io = distortionLens();
    const MapNodeGrid grid = ComputeMapNodes(io, DistortionRadial, 1.0);
    // The grid uses a node spacing of 1 mm over the lens's format.
    ASSERT_GT(grid.LongestShift, 0);
    // A radial term grows outwards: the longest vector sits at a corner.
    EXPECT_DOUBLE_EQ(std::abs(grid.LongestX), 18);
    EXPECT_DOUBLE_EQ(std::abs(grid.LongestY), 12);

    // The index is v · factor / top · 255, held to 0..255. 0.05 of 0.1 gives 127.5, kept as 127,
    // and 0.2 or a factor of 2 reach 255. A zero top gives 255 for any shift and 0 for none, and a
    // negative top gives 0.
    struct Case {
        double v, factor, top;
        int index;
    } cases[] = {
        {0.05, 1, 0.1, 127}, {0.2, 1, 0.1, 255}, {0.05, 2, 0.1, 255}, {0.01, 1, 0, 255},
        {0, 1, 0, 0},        {0.05, 1, -0.1, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(MapColorIndex(c.v, c.factor, c.top), c.index) << c.v << " " << c.top;

    // Starting from 0 the clicks give 1, 2, 1, 2; the Display page's later schemes come back into 0..2.
    const struct {
        int from, to;
    } clicks[] = {{0, 1}, {1, 2}, {2, 1}, {3, 2}, {4, 1}, {5, 2}};
    // Even schemes go to 1 and odd ones to 2.
    for (const auto& c : clicks)
        EXPECT_EQ(NextColorMap(c.from), c.to) << c.from;
}

TEST(DistortionMap, ColourMapColoursEachPixelByItsShift)
{
    const InteriorOrientation io = distortionLens();
    std::vector<TColor> palette(256);
    for (int i = 0; i < 256; ++i)
        palette[std::size_t(i)] = TColor(i);  // red = index
    const int w = 36, h = 24;
    // Pixel (18, 12) maps to the image origin and y grows upwards, so pixel (0, 0) is the corner
    // (-18, 12).
    auto toImage = [](double px, double py, double& x, double& y) {
        x = px - 18;
        y = 12 - py;
    };
    // The two images differ only in the last argument, and the result must not depend on it.
    const QImage one = ComputeColorMap(io, DistortionRadial, w, h, toImage, -0.05, 0.05, 1.0, palette, 1);
    const QImage two = ComputeColorMap(io, DistortionRadial, w, h, toImage, -0.05, 0.05, 1.0, palette, 2);
    ASSERT_EQ(one.size(), QSize(w, h));
    EXPECT_EQ(one, two);
    // The top is the length of the vector (0.05, 0.05) built from the range's limits, about
    // 0.0707.
    const double e = std::sqrt(2 * 0.05 * 0.05);
    for (const QPoint p : {QPoint(18, 12), QPoint(0, 0), QPoint(30, 5)}) {
        double x = 0, y = 0, dx = 0, dy = 0, d3 = 0;
        toImage(p.x(), p.y(), x, y);
        ComputeDistortionShift(x, y, dx, dy, d3, io, DistortionRadial);
        EXPECT_EQ(qRed(one.pixel(p)), MapColorIndex(std::hypot(dx, dy), 1.0, e)) << p.x() << "," << p.y();
    }
    // The centre pixel has no shift, so its index is 0, while the corner has a non-zero index.
    EXPECT_EQ(qRed(one.pixel(18, 12)), 0);
    EXPECT_GT(qRed(one.pixel(0, 0)), 0);
}

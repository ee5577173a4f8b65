// The coordinate run: storing, appending and exporting simulated image points, the format tests,
// exposure and sensor transformation.

#include <gtest/gtest.h>

#include "Bodies.h"
#include "ImageCoordinateSimulation.h"
#include "ImageRecord.h"
#include "ObjectPoints.h"
#include "ProgramState.h"
#include "Settings.h"
#include "StringUnit.h"
#include "SyntheticScene.h"
#include "TestSupport.h"

#include <QFile>
#include <QRegularExpression>

#include <memory>

namespace {

// Test scene of two images looking at one body of 16 object points, so a full run yields 2 × 16 =
// 32 simulated points. The images are owned here, and the body's point list is filled directly.
struct CoordSimScene {
    CoordSimScene()
    {
        // Clears the global program state first, so settings left by an earlier test cannot change
        // the projection or the export.
        ResetProgramState();
        for (int n = 1; n <= 2; ++n) {
            auto image = std::make_unique<TImageRecord>();
            image->ImageNumber = n;
            // Each image gets its own pose: the first and fourth camera values scale with n, so
            // image 1 and image 2 see the grid from different places.
            image->Orientation = synthscene::Camera(40.0 * n, -30.0, 1000.0, 0.01 * n, -0.02, 0.05);
            images.push_back(std::move(image));
        }
        body.Points = std::make_unique<TCoordinateListXYZ>(&body);
        for (int i = 0; i < 4; ++i)
            for (int j = 0; j < 4; ++j) {
                ObjectPointRecord p;
                // A 4 × 4 grid numbered 101 to 116, with X from -240 to 240 in steps of 160, Y
                // from -150 to 150 in steps of 100, and Z = 10(i - j), so the points are not
                // coplanar. For example, i = 3, j = 0 gives point 113 at (240, -150, 30).
                SetObjectPoint(101 + 4 * i + j, p, -240.0 + 160.0 * i, -150.0 + 100.0 * j, 10.0 * (i - j));
                body.Points->Points.push_back(p);
            }
        // The points were pushed into the vector directly, so Count is set by hand and the point
        // index is invalidated before FindPointXYZ looks numbers up.
        body.Points->Count = int(body.Points->Points.size());
        body.Points->InvalidatePointIndex();
    }
    // Raw pointers for the run; they stay valid only while the scene and its unique_ptrs live.
    std::vector<TImageRecord*> all() const { return {images[0].get(), images[1].get()}; }
    std::vector<std::unique_ptr<TImageRecord>> images;
    TBodyRecord body;
};

// Reference projection for one point: the pixel output is thrown away. A failed projection is
// reported through EXPECT_TRUE, but q is still returned.
ImagePointRecord coordSimPlain(const TImageRecord& image, const ObjectPointRecord& p, bool distortion)
{
    ImagePointRecord q, pixel;
    EXPECT_TRUE(ProjectObjectPoint(image, p, q, distortion, pixel));
    return q;
}

}  // namespace

TEST(ImageCoordinateSimulation, OverwriteKeepsOneAppendDoublesPreviewStoresNothing)
{
    CoordSimScene scene;
    // A storing run marks the project modified, so a project must exist; it is reset at the end of
    // the test.
    CurrentProject = std::make_unique<TProjectParameters>();
    TImageCoordinateSimulation s;
    s.Code = 5;
    const std::vector<const TBodyRecord*> objects{&scene.body};

    TSimulatedPoints shown;
    // The fourth argument true makes a preview: all 32 points are counted and handed back in
    // shown, but no image gets points.
    EXPECT_EQ(RunImageCoordinateSimulation(s, objects, scene.all(), true, &shown), 32);
    EXPECT_EQ(shown.size(), 32u);
    // Passes when the image has no point list at all or an empty one.
    EXPECT_FALSE(scene.images[0]->ImagePoints && !scene.images[0]->ImagePoints->Points.empty());
    EXPECT_FALSE(CurrentProject->Modified);

    // The default output replaces an image's points, so two runs still leave 16 per image, not 32.
    for (int run = 0; run < 2; ++run)
        EXPECT_EQ(RunImageCoordinateSimulation(s, objects, scene.all(), false, nullptr), 32);
    EXPECT_TRUE(CurrentProject->Modified);
    for (const auto& image : scene.images) {
        ASSERT_TRUE(image->ImagePoints);
        ASSERT_EQ(image->ImagePoints->Points.size(), 16u);
        for (const ImagePointRecord& p : image->ImagePoints->Points) {
            ObjectPointRecord object;
            ASSERT_GE(FindPointXYZ(*scene.body.Points, p.PointNumber, object), 0);
            // Stored values must equal a projection with distortion, so the default settings apply
            // the interior orientation.
            const ImagePointRecord expected = coordSimPlain(*image, object, true);
            EXPECT_DOUBLE_EQ(p.X, expected.X);
            EXPECT_DOUBLE_EQ(p.Y, expected.Y);
            EXPECT_EQ(p.PointCode, 5);
        }
    }

    // Append adds to what is there: the 16 stored points plus two runs of 16 give 48 per image.
    s.Output = SimulationAppend;
    for (int run = 0; run < 2; ++run)
        RunImageCoordinateSimulation(s, objects, scene.all(), false, nullptr);
    EXPECT_EQ(scene.images[0]->ImagePoints->Points.size(), 48u);
    EXPECT_EQ(scene.images[1]->ImagePoints->Points.size(), 48u);

    // Export only collects; the images stay.
    s.Output = SimulationExport;
    TSimulatedPoints exported;
    EXPECT_EQ(RunImageCoordinateSimulation(s, objects, scene.all(), false, &exported), 32);
    EXPECT_EQ(scene.images[0]->ImagePoints->Points.size(), 48u);
    // Exported points come image by image in the order the images were passed.
    EXPECT_EQ(exported.front().ImageNumber, 1);
    EXPECT_EQ(exported.back().ImageNumber, 2);

    // Nothing selected: nothing counted.
    EXPECT_EQ(RunImageCoordinateSimulation(s, {}, scene.all(), false, nullptr), 0);
    // With no images, the count is 0 just as with no bodies.
    EXPECT_EQ(RunImageCoordinateSimulation(s, objects, {}, false, nullptr), 0);
    // Drops the global project so later tests start without one.
    CurrentProject.reset();
}

TEST(ImageCoordinateSimulation, SwitchesChangeWhatIsKept)
{
    CoordSimScene scene;
    TImageRecord& image = *scene.images[0];
    image.Orientation.Interior.A1 = 2e-5;  // visible distortion
    const std::vector<const TBodyRecord*> objects{&scene.body};
    const std::vector<TImageRecord*> one{&image};

    TImageCoordinateSimulation s;
    // Turning the interior orientation off must move the first point by more than 1e-3 once A1 is
    // non-zero.
    s.ApplyInterior = false;
    TSimulatedPoints plain;
    RunImageCoordinateSimulation(s, objects, one, true, &plain);
    s.ApplyInterior = true;
    TSimulatedPoints distorted;
    RunImageCoordinateSimulation(s, objects, one, true, &distorted);
    ASSERT_EQ(plain.size(), distorted.size());
    EXPECT_GT(std::fabs(plain[0].X - distorted[0].X), 1e-3);

    // An identity sensor transformation and a motion-free exposure change nothing.
    s.Sensor = true;
    s.Exposure = true;
    // A shutter type and time without motion must leave every point where it was, to 1e-12.
    image.OpticShutterType = ShutterVertical;
    image.OpticShutterTime = 0.01;
    TSimulatedPoints same;
    RunImageCoordinateSimulation(s, objects, one, true, &same);
    ASSERT_EQ(same.size(), distorted.size());
    for (size_t i = 0; i < same.size(); ++i) {
        EXPECT_NEAR(same[i].X, distorted[i].X, 1e-12);
        EXPECT_NEAR(same[i].Y, distorted[i].Y, 1e-12);
    }

    // With both on, the sensor transformation moves the exposure point.
    s.Motion.Motion = {1, 60, 0, 0, 0, 0, 0};
    TSimulatedPoints moved;
    RunImageCoordinateSimulation(s, objects, one, true, &moved);
    // An offset Ox of 0.5 must add exactly 0.5 to every X and leave Y alone. This shows the sensor
    // transformation acts on the already moved exposure point.
    s.SensorValues.Ox = 0.5;
    TSimulatedPoints movedAndShifted;
    RunImageCoordinateSimulation(s, objects, one, true, &movedAndShifted);
    ASSERT_EQ(moved.size(), movedAndShifted.size());
    EXPECT_GT(std::fabs(moved[0].X - distorted[0].X), 0.1);
    for (size_t i = 0; i < moved.size(); ++i) {
        EXPECT_NEAR(movedAndShifted[i].X, moved[i].X + 0.5, 1e-12);
        EXPECT_NEAR(movedAndShifted[i].Y, moved[i].Y, 1e-12);
    }

    // Existing image points: only numbers the image has.
    s = TImageCoordinateSimulation{};
    s.ExistingOnly = true;
    // The image has no point list yet, so nothing matches and the count is 0.
    EXPECT_EQ(RunImageCoordinateSimulation(s, objects, one, true, nullptr), 0);
    image.ImagePoints = std::make_unique<TCoordinateListXY>();
    ImagePointRecord have;
    // One existing point, number 106, so only that one of the 16 object points is simulated.
    SetImagePoint(106, 0, have, 0, 0);
    AddPointXY(*image.ImagePoints, have);
    TSimulatedPoints existing;
    EXPECT_EQ(RunImageCoordinateSimulation(s, objects, one, true, &existing), 1);
    EXPECT_EQ(existing[0].PointNumber, 106);
}

TEST(ImageCoordinateSimulation, FormatTestWidensByAShareOfTheFormatForNegativeMinima)
{
    // A 20 x 20 mm format from -10 to +10, camera straight down at 1000 mm with c = 50 (scale 1:20).
    TImageRecord image;
    image.ImageNumber = 1;
    // Camera straight down at 1000 with no rotation; the format bounds of -10 and +10 come from
    // this camera.
    image.Orientation = synthscene::Camera(0, 0, 1000, 0, 0, 0, 200, 200);
    TBodyRecord body;
    body.Points = std::make_unique<TCoordinateListXYZ>(&body);
    struct Case {
        int number;
        double x;       // plain image x
        double shift;   // the sensor's offset
        bool kept;
    };
    const Case cases[] = {
        {1, -9.5, 0.0, true},    // between -10 and -9: kept (a 0.9 * xmin test would drop it)
        {2, -10.5, 0.0, false},  // outside the format
        {3, -11.5, 2.0, true},   // passes the widened pre-test, lands inside
        {4, -12.5, 3.0, false},  // outside the widened pre-test, although it would land inside
        {5, 11.9, -2.0, true},
        {6, 12.1, -3.0, false},
    };
    image.Orientation.Interior.A1 = 0.0;
    TImageCoordinateSimulation s;
    s.CheckFormat = true;
    s.Sensor = true;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.number);
        body.Points->Points.clear();
        ObjectPointRecord p;
        // At scale 1:20, an image x of -9.5 needs object X = -190.
        SetObjectPoint(c.number, p, 20.0 * c.x, 0.0, 0.0);  // scale 1:20
        body.Points->Points.push_back(p);
        body.Points->Count = 1;
        body.Points->InvalidatePointIndex();
        ASSERT_NEAR(coordSimPlain(image, p, false).X, c.x, 1e-9);
        // The shift is applied after the pre-test, so case 3 goes -11.5 → -9.5 and is kept, while
        // case 4 goes -12.5 → -9.5 but is already dropped. The cases put the widened bound between
        // 11.5 and 12.5 on the negative side and between 11.9 and 12.1 on the positive side.
        s.SensorValues.Ox = c.shift;
        TSimulatedPoints kept;
        // Preview mode: kept receives only the points that pass both format tests.
        RunImageCoordinateSimulation(s, {&body}, {&image}, true, &kept);
        EXPECT_EQ(kept.size(), c.kept ? 1u : 0u);
    }
}

TEST(ImageCoordinateSimulation, ExportLayouts)
{
    CoordSimScene scene;
    TImageCoordinateSimulation s;
    s.Output = SimulationExport;
    TSimulatedPoints points;
    RunImageCoordinateSimulation(s, {&scene.body}, scene.all(), false, &points);
    ASSERT_EQ(points.size(), 32u);
    TempFolder folder;

    const QString aicon = folder.file(QStringLiteral("points.phc"));
    // Layout 8 writes one CRLF line per point, ending in the fixed literal, beginning with image
    // and point number, in input order.
    ASSERT_EQ(ExportSimulatedPoints(aicon, 8, points), 0);
    const QStringList lines = QString::fromUtf8(folder.read(QStringLiteral("points.phc"))).split(
        QStringLiteral("\r\n"), Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), 32);
    for (const QString& line : lines)
        EXPECT_TRUE(line.endsWith(QLatin1String("  0.0  0.0  1 1 1"))) << line.toStdString();
    EXPECT_TRUE(lines.front().simplified().startsWith(QLatin1String("1 101 ")));
    EXPECT_TRUE(lines.back().simplified().startsWith(QLatin1String("2 116 ")));

    for (int layout : {6, 7, 10, 11}) {
        SCOPED_TRACE(layout);
        const QString name = folder.file(QStringLiteral("layout%1.txt").arg(layout));
        // The file is filled first, so an empty result proves that layouts 6, 7, 10 and 11
        // truncate the file while still returning 0.
        ASSERT_TRUE(folder.write(QStringLiteral("layout%1.txt").arg(layout), "old contents\r\n"));
        EXPECT_EQ(ExportSimulatedPoints(name, layout, points), 0);
        EXPECT_TRUE(QFile::exists(name));
        EXPECT_TRUE(folder.read(QStringLiteral("layout%1.txt").arg(layout)).isEmpty());
    }

    const QString pho = folder.file(QStringLiteral("points.pho"));
    ASSERT_EQ(ExportSimulatedPoints(pho, 9, points), 0);
    // Layout 9 also writes exactly one CRLF line per point.
    EXPECT_EQ(QString::fromUtf8(folder.read(QStringLiteral("points.pho"))).count(QStringLiteral("\r\n")), 32);
}

// Every written layout by its table: image and point number in width 12, reals in width 12 with 6
// decimals and ".", one blank where the table has a separator whatever the configured separator and
// decimal sign, none between p and q or before the code (width 10) or the AICON literal.
TEST(ImageCoordinateSimulation, ExportLayoutLinesHaveFixedColumns)
{
    CoordSimScene scene;
    TImageCoordinateSimulation s;
    s.Output = SimulationExport;
    s.Code = 7;
    TSimulatedPoints points;
    RunImageCoordinateSimulation(s, {&scene.body}, scene.all(), false, &points);
    ASSERT_EQ(points.size(), 32u);
    // Point 3 gets a negative and a non-zero value in the second pair, so the p and q columns are
    // checked with real content.
    points[3].SX = -0.25;  // a second pair that is not 0
    points[3].SY = 1.5;
    // Its destructor runs even when an ASSERT leaves the test early, resetting the decimal sign
    // and the separator for later tests.
    struct Restore {
        ~Restore()
        {
            ResetDecimalSign();
            ResetProgramState();
        }
    } restore;
    // A separator and decimal sign the export must ignore; neither may appear in the lines.
    LayoutSettings.SeparatorChars = QStringLiteral(";");
    SetDecimalSign(QLatin1Char(','));
    TempFolder folder;
    // Fields: i image, n point, x, y, p, q reals, c code, ' ' one blank, A the AICON literal.
    const struct {
        int layout;
        const char* fields;
    } layouts[] = {{0, "i n x y pqc"}, {1, "i n x y c"}, {2, "n x y c"},   {3, "n x y"},
                   {4, "x y"},         {5, "n x y pqc"}, {8, "i n x y pqA"}, {9, "i n x y pqc"}};
    for (const auto& l : layouts) {
        SCOPED_TRACE(l.layout);
        const QString name = QStringLiteral("layout%1.txt").arg(l.layout);
        ASSERT_EQ(ExportSimulatedPoints(folder.file(name), l.layout, points), 0);
        const QStringList lines = QString::fromUtf8(folder.read(name)).split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
        ASSERT_EQ(lines.size(), 32);
        for (int i = 0; i < 32; ++i) {
            const ImagePointRecord& p = points[size_t(i)];
            // The expected reals are built with QString::arg, independent of the program's
            // decimal-sign setting, in width 12 with 6 decimals.
            const auto real = [](double v) { return QStringLiteral("%1").arg(v, 12, 'f', 6); };
            QString expected;
            // Each field letter adds its column, and a space adds one blank. For example, layout
            // 3, "n x y", gives 12 + 1 + 12 + 1 + 12 = 38 characters.
            for (const char* f = l.fields; *f; ++f) {
                switch (*f) {
                case 'i': expected += QStringLiteral("%1").arg(p.ImageNumber, 12); break;
                case 'n': expected += QStringLiteral("%1").arg(p.PointNumber, 12); break;
                case 'x': expected += real(p.X); break;
                case 'y': expected += real(p.Y); break;
                case 'p': expected += real(p.SX); break;
                case 'q': expected += real(p.SY); break;
                // The code column has width 10 and follows q with no blank.
                case 'c': expected += QStringLiteral("%1").arg(p.PointCode, 10); break;
                case 'A': expected += QStringLiteral("  0.0  0.0  1 1 1"); break;
                default: expected += QLatin1Char(' ');
                }
            }
            ASSERT_EQ(lines[i], expected) << i;
        }
    }
}

TEST(ImageCoordinateSimulation, SaveFilterChoosesLayoutAndExtension)
{
    // A global export setting, reset at the end of the test. With it set to 3, filter 3 yields
    // layout 3.
    LayoutSettings.ExportOptions.FormatsImage = 3;
    struct Case {
        int filter;
        const char* name;
        int layout;
        const char* result;
    };
    // Filter 1 gives layout 9 and forces ".pho", keeping an existing ".PHO" whatever its case.
    // Filter 2 gives 8 and ".phc". Filter 3 adds ".txt" only when there is no extension. Filter 0
    // leaves the name unchanged.
    const Case cases[] = {
        {1, "/d/a", 9, "/d/a.pho"},       {1, "/d/a.txt", 9, "/d/a.pho"}, {1, "/d/a.PHO", 9, "/d/a.PHO"},
        {2, "/d/a", 8, "/d/a.phc"},       {2, "/d/a.pho", 8, "/d/a.phc"}, {3, "/d/a", 3, "/d/a.txt"},
        {3, "/d/a.dat", 3, "/d/a.dat"},   {0, "/d/a", 3, "/d/a"},
    };
    for (const Case& c : cases) {
        QString name = QString::fromLatin1(c.name);
        // The name is passed by reference and rewritten in place.
        EXPECT_EQ(SimulationExportLayout(c.filter, name), c.layout) << c.filter << c.name;
        EXPECT_EQ(name, QString::fromLatin1(c.result));
    }
    ResetProgramState();
}

TEST(ImageCoordinateSimulation, PreviewPositions)
{
    int px = -1, py = -1;
    // Image coordinates have their origin in the centre and y pointing up; preview pixels start
    // top left. So px = (x / 36 + 0.5) × 360 and py = (0.5 - y / 24) × 240, and (0, 0) gives (180,
    // 120).
    ImageToPreview(0, 0, 36, 24, 360, 240, px, py);
    EXPECT_EQ(px, 180);
    EXPECT_EQ(py, 120);
    ImageToPreview(18, 12, 36, 24, 360, 240, px, py);  // top right
    EXPECT_EQ(px, 360);
    EXPECT_EQ(py, 0);
    ImageToPreview(-18, -12, 36, 24, 360, 240, px, py);
    EXPECT_EQ(px, 0);
    EXPECT_EQ(py, 240);
    // A zero format width gives (0, 0) for both coordinates rather than a division by zero.
    ImageToPreview(5, 5, 0, 24, 360, 240, px, py);
    EXPECT_EQ(px, 0);
    EXPECT_EQ(py, 0);
}

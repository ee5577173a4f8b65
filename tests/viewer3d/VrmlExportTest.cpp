// The VRML export: texture choice per triangle, every section against its golden file, the file's
// node set and brace balance, counts, and writing through the save file.
#include "VrmlExport.h"
#include "SyntheticCameras.h"
#include "VrmlText.h"

#include "BodyFixtures.h"
#include "CameraRecord.h"
#include "ImageRecord.h"
#include "Matrix33.h"
#include "PointCloud.h"
#include "ProgramState.h"
#include "Rotations.h"
#include "Settings.h"
#include "TmcmImage.h"
#include "Utilities.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <sstream>

namespace {

// Tests the VRML writer on small synthetic scenes: cameras from vrmlImage looking down on
// triangles in the plane Z = 0, a fixture body with its accuracies set, and layouts from
// vrmlLayout with every section off, so each test switches on only what it checks. Texture tests
// call ChooseTriangleTextures and check the chosen image index (0-based, -1 for none), the count
// of textured triangles and the texture coordinates. Section tests write into a TVrmlSink and
// compare the text with .wrl files in this folder, or parse a whole scene for node names, bracket
// balance and DEF/USE order. The last tests go through WriteVrmlFile, which reads global state set
// here (LayoutSettings, ProjectImages, ReportFolder), so those tests call ResetProgramState.
const QString vrmlDataDir = QStringLiteral(TEVO_TEST_DATA_DIR "/vrml/");

// Compares with the stored file; TEVO_UPDATE_GOLDEN=1 writes it instead (to be reviewed by hand).
void vrmlExpectGolden(const char* name, const std::string& text)
{
    // The golden path is the folder plus the name plus ".wrl". For example, "cameras" reads
    // vrml/cameras.wrl.
    QFile file(vrmlDataDir + QLatin1String(name) + QStringLiteral(".wrl"));
    // In update mode the text is written and the test returns without comparing, so it passes
    // whatever the output is.
    if (qEnvironmentVariableIsSet("TEVO_UPDATE_GOLDEN")) {
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(text.data(), static_cast<qint64>(text.size()));
        return;
    }
    // The name is streamed so that a missing golden file shows which one is missing.
    ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << name;
    // The whole text is compared byte for byte, so any change in number width, spacing or order
    // fails.
    EXPECT_EQ(file.readAll().toStdString(), text) << name;
}

// A camera 36 x 24 mm, principal distance 50, 3600 x 2400 pixels of 0.01 mm, looking down from
// (x0, y0, z0) (the identity rotation looks along -Z).
std::unique_ptr<TImageRecord> vrmlImage(int number, double x0, double y0, double z0)
{
    auto image = std::make_unique<TImageRecord>();
    image->ImageNumber = number;
    image->ImageFile = QStringLiteral("/photos/img%1.jpg").arg(number);
    // The texture name differs from the picture name. The camera-picture test clears it so that
    // the export must make its own bitmap.
    image->TextureFile = QStringLiteral("/photos/$$_img%1.bmp").arg(number);
    InteriorOrientation& io = image->Orientation.Interior;
    io.Ck = -50.0;
    SetFullFrameFormat(io);
    // The pixel counts also normalise texture coordinates: u = pixel x / 3600 and v = 1 - pixel y
    // / 2400.
    io.Sx = 3600;
    io.Sy = 2400;
    // Image millimetres to pixels: x / 0.01 + 1800, -y / 0.01 + 1200.
    image->Orientation.ImageToPixel = TransParameterSet{1800.0, 100.0, 0.0, 1200.0, 0.0, -100.0, 0, 0, 0, 0, 0, 0, 0, 0};
    ExteriorOrientation& eo = image->Orientation.Exterior;
    // Only the projection centre is set. The rotation is left as constructed.
    eo.X0 = x0;
    eo.Y0 = y0;
    eo.Z0 = z0;
    return image;
}

// The list takes ownership of the record. Each fixture's TearDown releases the list with
// ClearImageList.
void vrmlAddImage(TImageListStructure& list, std::unique_ptr<TImageRecord> image)
{
    AddImageRecord(list, std::move(image), false);
}

// A triangle of the plane Z = 0 around (x, y), edge length 2.
TriangleRecord vrmlTriangle(double x, double y, double z = 0.0)
{
    TriangleRecord t;
    t.Vertices = {Vector3{x - 1, y - 1, z}, Vector3{x + 1, y - 1, z}, Vector3{x, y + 1, z}};
    // The normal is +Z whatever z is, facing the cameras placed above.
    t.Normal = Vector3{0, 0, 1};
    return t;
}

// Each test starts from reset global state and releases its own image list afterwards.
class VrmlTextures : public ::testing::Test {
protected:
    void SetUp() override { ResetProgramState(); }
    void TearDown() override { ClearImageList(images); }
    TImageListStructure images;
};

}  // namespace

TEST(VrmlNumbers, FormsOfTheFile)
{
    // Every scientific form is 23 characters: a sign or space, one digit, a point, 14 digits, E,
    // the exponent sign and four exponent digits. The four digits make room for -0120, and zero
    // gets a leading space like a positive value.
    const struct {
        double Value;
        const char* Scientific;
    } scientific[] = {{0.1, " 1.00000000000000E-0001"},
                      {-1234.5, "-1.23450000000000E+0003"},
                      {0.0, " 0.00000000000000E+0000"},
                      {2.5e-120, " 2.50000000000000E-0120"}};
    for (const auto& row : scientific) {
        EXPECT_EQ(VrmlScientific(row.Value), row.Scientific);
        EXPECT_EQ(VrmlScientific(row.Value).size(), 23u);
    }
    // A negative value that rounds to zero is written without a minus sign.
    EXPECT_EQ(VrmlFixed(-0.00001, 4), "0.0000");
    EXPECT_EQ(VrmlFixed(-2.5, 2), "-2.50");
    // Large values stay fixed-point, with no grouping and no switch to an exponent.
    EXPECT_EQ(VrmlFixed(1234567.891, 1), "1234567.9");
    TVrmlSink sink;
    // F12 pads to width 12 with six decimals ("   -1.500000") but does not cut a wider value
    // (1234567.000000). Rgb takes red from the low byte. For 0x0080FF with 3 decimals: FF gives
    // 1.000, 0x80 = 128/255 gives 0.502, and blue is 0.
    sink.F12(-1.5).Put("|").F12(1234567.0).Put("|").I(-42).Put("|").Rgb(0x0080FF, 3);
    EXPECT_EQ(sink.Text(), "   -1.500000|1234567.000000|-42|1.000 0.502 0.000");
}

// Quotes and backslashes in the name get a backslash. With Full false only the part after the last
// slash is kept. A backslash is not a separator, so "/data/a\b.jpg" gives a\\b.jpg.
TEST(VrmlNumbers, UrlNamesAreSlashSeparatedAndEscaped)
{
    const struct {
        const char* File;
        bool Full;
        const char* Url;
    } rows[] = {{"/data/my pics/im\"1\".jpg", true, "/data/my pics/im\\\"1\\\".jpg"},
                {"/data/my pics/im\"1\".jpg", false, "im\\\"1\\\".jpg"},
                {"/data/a\\b.jpg", false, "a\\\\b.jpg"},
                {"plain.jpg", true, "plain.jpg"}};
    for (const auto& row : rows)
        EXPECT_EQ(VrmlUrlName(QString::fromUtf8(row.File), row.Full), QString::fromUtf8(row.Url)) << row.File;
}

// The expected values are 0-based list indices: image 1 is 0, image 2 is 1 and image 3 is 2.
TEST_F(VrmlTextures, ChoiceByModes)
{
    // Image 1 straight above (0, 0), image 2 higher and off to the side, image 3 low above (0, 0).
    vrmlAddImage(images, vrmlImage(1, 0, 0, 100));
    vrmlAddImage(images, vrmlImage(2, 40, 0, 200));
    vrmlAddImage(images, vrmlImage(3, 5, 0, 60));
    TriangleData mesh;
    mesh.Triangles = {vrmlTriangle(0, 0)};
    // MaxAngle is in radians.
    const double deg = std::numbers::pi / 180.0;
    // Axis–ray row: image 2 sees the centroid (0, -1/3, 0) about atan(40/200) = 11.3 degrees off
    // its axis, beyond 6 degrees. Image 3 is at atan(5/60) = 4.8 degrees, and image 1 is nearly on
    // its axis, so image 1 wins. Last row: the ray from G to the point runs along (2000, 0,
    // 10000), the same 0.2 slope as from the point to image 2 at (40, 0, 200).
    const struct {
        const char* Case;
        int Distance, Angle;
        double MaxAngle;
        Vector3 G;
        int Expected;
    } rows[] = {
        {"no conditions: the last visible image", 0, 0, 0.0, {}, 2},
        {"distance in image: nearest the principal point", 1, 0, 0.0, {}, 0},
        {"distance object point - image: the nearest centre", 2, 0, 0.0, {}, 2},
        {"axis - ray: the smallest angle, 6 degrees rule out image 2", 0, 1, 6 * deg, {}, 0},
        {"normal - ray within 12 degrees", 0, 2, 12 * deg, {}, 0},
        {"global centre: all beyond the threshold tie, the last wins", 0, 3, 60 * deg, {0, 0, -100}, 2},
        {"global centre - point ray in line with image 2", 0, 4, 15 * deg, {-2000, 0, -10000}, 1},
    };
    for (const auto& row : rows) {
        TTextureChoice choice;
        choice.DistanceMode = row.Distance;
        choice.AngleMode = row.Angle;
        choice.MaxAngle = row.MaxAngle;
        choice.GlobalCentre = row.G;
        // count starts at -1 so the test proves the call overwrites it.
        int count = -1;
        PolyDataArray data;
        ChooseTriangleTextures(mesh, images, choice, count, data);
        ASSERT_EQ(data.size(), 1u) << row.Case;
        EXPECT_EQ(data[0].Image, row.Expected) << row.Case;
        // count is the number of triangles given an image, here 1 whenever the triangle is
        // textured.
        EXPECT_EQ(count, row.Expected >= 0 ? 1 : 0) << row.Case;
    }
}

TEST_F(VrmlTextures, VisibilityActiveImagesAndTextureCoordinates)
{
    vrmlAddImage(images, vrmlImage(1, 0, 0, 100));
    vrmlAddImage(images, vrmlImage(2, 20, 0, 120));
    TriangleData mesh;
    // Seen by both; seen by image 1 only; a corner on image 2's vanishing plane (Z = 120).
    TriangleRecord onPlane = vrmlTriangle(0, 0);
    onPlane.Vertices[2] = Vector3{0, 1, 120};
    // Triangle 1 at x = -30: its corner (-31, -1) maps to x = -50 * -51 / -120 = -21.25 mm in
    // image 2, outside the 18 mm half-width. In image 1 the same corner maps to -15.5 mm, inside.
    // So only image 1 sees it.
    mesh.Triangles = {vrmlTriangle(0, 0), vrmlTriangle(-30, 0), onPlane};
    int count = 0;
    PolyDataArray data;
    ChooseTriangleTextures(mesh, images, TTextureChoice{}, count, data);
    ASSERT_EQ(data.size(), 3u);
    // Both images see triangle 0, and with no conditions the last visible one (index 1) wins.
    EXPECT_EQ(data[0].Image, 1);
    EXPECT_EQ(data[1].Image, 0);
    EXPECT_EQ(data[2].Image, 0) << "a corner that does not project rules the image out";
    EXPECT_EQ(count, 3);
    // Vertex numbers run over the mesh; the centroid is the mean.
    EXPECT_EQ(data[1].Points[0].PointNumber, 3);
    EXPECT_EQ(data[1].ImagePoints[2].PointNumber, 5);
    EXPECT_NEAR(data[1].Centroid.X, -30.0, 1e-12);
    // The mean of y - 1, y - 1 and y + 1 for y = 0 is -1/3.
    EXPECT_NEAR(data[1].Centroid.Y, -1.0 / 3.0, 1e-12);
    // Corner (-1, -1, 0) of triangle 0 in image 2 at (20, 0, 120): x = -50 * -21 / -120 = -8.75 mm,
    // y = -50 * -1 / -120 mm; pixels 925 and 1200 + 100 * 50 / 120.
    EXPECT_NEAR(data[0].ImagePoints[0].X, 925.0 / 3600.0, 1e-12);
    EXPECT_NEAR(data[0].ImagePoints[0].Y, 1.0 - (1200.0 + 5000.0 / 120.0) / 2400.0, 1e-12);

    // Object(1) is image 2. Once it is inactive, triangle 0 falls back to image 1 (index 0).
    images.Object(1)->ImageActive = false;
    ChooseTriangleTextures(mesh, images, TTextureChoice{}, count, data);
    EXPECT_EQ(data[0].Image, 0) << "an inactive image is never chosen";
}

TEST_F(VrmlTextures, HolesStayUntexturedUnlessFilled)
{
    vrmlAddImage(images, vrmlImage(1, 0, 0, 100));
    vrmlAddImage(images, vrmlImage(2, 200, 0, 100));
    TriangleData mesh;
    // 0 seen by image 1, 2 by image 2, 1 and 3 by none. Filling: 1 is as far from 0 as from 2 and
    // takes the first; 3 is as far from 1 (filled before it) as from 2 and takes 1's image.
    mesh.Triangles = {vrmlTriangle(0, 0), vrmlTriangle(100, 0), vrmlTriangle(200, 0), vrmlTriangle(150, 0)};
    const struct {
        bool Fill;
        int Count;
        int Image1, Image3;
    } rows[] = {{false, 2, -1, -1}, {true, 4, 0, 0}};
    for (const auto& row : rows) {
        TTextureChoice choice;
        choice.FillHoles = row.Fill;
        int count = 0;
        PolyDataArray data;
        ChooseTriangleTextures(mesh, images, choice, count, data);
        EXPECT_EQ(count, row.Count);
        EXPECT_EQ(data[0].Image, 0);
        EXPECT_EQ(data[1].Image, row.Image1) << "equal distances: the first neighbour";
        EXPECT_EQ(data[2].Image, 1);
        EXPECT_EQ(data[3].Image, row.Image3);
        if (row.Fill)
            EXPECT_GT(data[1].ImagePoints[0].X, 1.0) << "coordinates computed in the neighbour's image";
    }
    // Nothing seen at all: filling changes nothing.
    TriangleData far;
    // Both triangles lie far outside every frame, so filling has no textured neighbour to copy
    // from.
    far.Triangles = {vrmlTriangle(1000, 0), vrmlTriangle(1010, 0)};
    TTextureChoice fill;
    fill.FillHoles = true;
    int count = 0;
    PolyDataArray data;
    ChooseTriangleTextures(far, images, fill, count, data);
    EXPECT_EQ(count, 0);
    EXPECT_EQ(data[0].Image, -1);
    EXPECT_EQ(data[1].Image, -1);
}

TEST_F(VrmlTextures, TrianglesOfOneImageShareAShape)
{
    vrmlAddImage(images, vrmlImage(1, 0, 0, 100));
    vrmlAddImage(images, vrmlImage(2, 200, 0, 100));
    // The quotes in image 2's name exercise the url escaping.
    images.Object(1)->ImageFile = QStringLiteral("/photos/say \"cheese\".jpg");
    TriangleData mesh;
    // The triangles at (0, 0) and (4, 2) fall in image 1, the one at (200, 0) in image 2, and the
    // one at (500, 0) in neither, giving 3 textured triangles.
    mesh.Triangles = {vrmlTriangle(0, 0), vrmlTriangle(200, 0), vrmlTriangle(4, 2), vrmlTriangle(500, 0)};
    int count = 0;
    PolyDataArray data;
    ChooseTriangleTextures(mesh, images, TTextureChoice{}, count, data);
    ASSERT_EQ(count, 3);
    TVrmlSink sink;
    // 4 is the number of entries in data. The last argument selects the full-path url over the
    // file name alone.
    WriteTextureModels(sink, data, 4, images, false);
    vrmlExpectGolden("texture_models", sink.Text());
    // Not in the golden file only: the url of the full path.
    TVrmlSink full;
    WriteTextureModels(full, data, 4, images, true);
    EXPECT_NE(full.Text().find("url \"/photos/say \\\"cheese\\\".jpg\""), std::string::npos);
    TVrmlSink none;
    WriteTextureModels(none, PolyDataArray{}, 0, images, false);
    // With no triangles nothing at all is written, not even an empty group.
    EXPECT_TRUE(none.Text().empty());
}

namespace {

// Settings with every colour and size fixed, all sections switched off.
LayoutParameters vrmlLayout()
{
    LayoutParameters l;
    // The defaults are loaded first. Then every flag, colour and size the writer reads is fixed,
    // so the golden files do not follow later changes to the defaults.
    InitLayoutParameters(l);
    // The flags are bytes, so one list of pointers switches them all off.
    for (std::uint8_t* flag : {&l.ShowCameras, &l.ShowCameraImage, &l.ShowCameraNumber, &l.ShowOpticalAxis,
                               &l.ShowFieldOfView, &l.UseCameraSize, &l.ShowImagePoints, &l.ShowPoints,
                               &l.ShowPolygons, &l.ShowTriangles, &l.ShowPointClouds, &l.ShowImageRays, &l.ShowErrors,
                               &l.ShowCoordinateAxes, &l.Texture, &l.FullPathName, &l.ImageSystemLine.Show,
                               &l.RasterLine.Show, &l.ObjectPoint.ShowLabels})
        *flag = 0;
    l.CameraSize = 100.0;
    l.CameraColor = 0x404080;
    l.ImagePoint.Color = 0x00FF00;
    l.ObjectPoint.Color = 0x0000FF;
    l.EpipolarLine.Color = 0xFFFF00;
    l.ImageSystemLine.Color = 0x00FFFF;
    l.TriangulationLine.Color = 0x808080;
    l.PointCloud.Point.Color = 0x123456;
    l.RasterLine.Color = 0xC0C0C0;
    l.BackgroundColor = 0xFFFFFF;
    l.AxisLength = 50.0;
    l.PointSize = 0.5;
    // The ellipsoid test relies on this: its semi-axes are the sigmas times 1000 / 100 = 10.
    l.ErrorScale = 1000.0;
    l.Transparency = 0.5;
    l.PointShape = 0;
    l.ShowObjectResiduals = 0;
    l.ColorMap = 0;
    l.ObjectMinError = 0.0;
    l.ObjectMaxError = 1.0;
    l.ObjectResidualLimit = 0.5;
    l.DistanceMode = 0;
    l.AngleMode = 0;
    l.MaxAngle = 0.0;
    return l;
}

// Three cameras: image 1 inactive, images 2 and 3 on station 1, and image 2 in the same place as
// image 1.
class VrmlScene : public ::testing::Test {
protected:
    void SetUp() override
    {
        ResetProgramState();
        layout = vrmlLayout();
        vrmlAddImage(images, vrmlImage(1, 0, 0, 100));
        vrmlAddImage(images, vrmlImage(2, 0, 0, 100));
        vrmlAddImage(images, vrmlImage(3, 30, -10, 90));
        images.Object(0)->ImageActive = false;
        images.Object(1)->StationNumber = 1;
        images.Object(2)->StationNumber = 1;
        ExteriorOrientation& eo = images.Object(2)->Orientation.Exterior;
        // Image 3 gets a general rotation, so the placement test checks more than the identity.
        RotationMatrix(eo.RotationMatrix, 0, 0.1, -0.2, 0.3);
        auto& points = images.Object(1)->ImagePoints;
        points = std::make_unique<TCoordinateListXY>();
        for (const auto& [number, x, y] : {std::tuple{1, -3.0, 2.0}, {2, 4.5, -1.0}, {99, 0.0, 0.0}}) {
            ImagePointRecord p;
            p.PointNumber = number;
            p.X = x;
            p.Y = y;
            points->Points.push_back(p);
        }
        // The count is kept in step with the vector by hand.
        points->Count = 3;
        body = MakeFixtureBody();
        int i = 0;
        for (ObjectPointRecord& p : body->Points->Points) {
            // The standard deviations grow with the point index, so each point's error figure in
            // the golden files differs.
            p.SX = 0.01 * (i + 1);
            p.SY = 0.02 * (i + 1);
            p.SZ = 0.03;
            // The covariance is diagonal, so the kind-3 ellipsoid of these points is aligned with
            // the axes.
            p.Covariance = Matrix3x3{{2, 0, 0, 0, 3, 0, 0, 0, 4}};
            ++i;
        }
        // Point 2 is switched off, so the golden files also cover a switched-off point.
        body->Points->Points[2].PointOff = 1;
    }
    void TearDown() override { ClearImageList(images); }

    // The scene uses this fixture's images and layout with a fixed stamp, so the header text is
    // reproducible. status receives WriteVrmlScene's result only when given.
    std::string scene(const TBodyStructure* objects, TVrmlCounts& counts, int* status = nullptr)
    {
        TVrmlSink sink;
        TVrmlScene s;
        s.Objects = objects;
        s.Images = &images;
        s.Layout = &layout;
        s.Stamp = QStringLiteral("13.12.2026 06:00:00");
        const int result = WriteVrmlScene(sink, s, counts);
        if (status)
            *status = result;
        return sink.Text();
    }

    LayoutParameters layout;
    TImageListStructure images;
    std::unique_ptr<TBodyRecord> body;
};

// Node type names used in the text (the word before "{"), outside comments and strings.
QStringList vrmlNodeNames(const std::string& text, int& balance, QStringList& badUses)
{
    QStringList names;
    QSet<QString> defined;
    balance = 0;
    std::istringstream lines(text);
    std::string line;
    const QRegularExpression node(QStringLiteral("([A-Za-z][A-Za-z0-9]*)\\s*\\{"));
    const QRegularExpression def(QStringLiteral("\\bDEF\\s+(\\w+)"));
    const QRegularExpression use(QStringLiteral("\\bUSE\\s+(\\w+)"));
    while (std::getline(lines, line)) {
        QString code = QString::fromStdString(line);
        // Quoted strings, with their escapes, go first, so a '#' or brace inside a url neither
        // cuts the line nor shifts the balance.
        code.remove(QRegularExpression(QStringLiteral("\"(\\\\.|[^\"\\\\])*\"")));
        const int hash = code.indexOf(QLatin1Char('#'));
        if (hash >= 0)
            code.truncate(hash);
        for (const QChar c : code)
            balance += c == QLatin1Char('{') || c == QLatin1Char('[') ? 1 : c == QLatin1Char('}') || c == QLatin1Char(']') ? -1 : 0;
        // DEF names on a line are collected before its USE names are checked, so a DEF earlier on
        // the same line also counts.
        for (auto m = def.globalMatch(code); m.hasNext();)
            defined.insert(m.next().captured(1));
        for (auto m = use.globalMatch(code); m.hasNext();) {
            const QString name = m.next().captured(1);
            if (!defined.contains(name))
                badUses << name;
        }
        for (auto m = node.globalMatch(code); m.hasNext();)
            names << m.next().captured(1);
    }
    return names;
}

// These are the node types of the VRML97 standard. The set is built once on first use.
const QSet<QString>& vrml97Nodes()
{
    static const QSet<QString> nodes = [] {
        QSet<QString> s;
        for (const char* n :
             {"Anchor", "Appearance", "AudioClip", "Background", "Billboard", "Box", "Collision", "Color",
              "ColorInterpolator", "Cone", "Coordinate", "CoordinateInterpolator", "Cylinder", "CylinderSensor",
              "DirectionalLight", "ElevationGrid", "Extrusion", "Fog", "FontStyle", "Group", "ImageTexture",
              "IndexedFaceSet", "IndexedLineSet", "Inline", "LOD", "Material", "MovieTexture", "NavigationInfo",
              "Normal", "NormalInterpolator", "OrientationInterpolator", "PixelTexture", "PlaneSensor", "PointLight",
              "PointSet", "PositionInterpolator", "ProximitySensor", "ScalarInterpolator", "Script", "Shape", "Sound",
              "Sphere", "SphereSensor", "SpotLight", "Switch", "Text", "TextureCoordinate", "TextureTransform",
              "TimeSensor", "TouchSensor", "Transform", "Viewpoint", "VisibilitySensor", "WorldInfo"})
            s.insert(QString::fromLatin1(n));
        return s;
    }();
    return nodes;
}

}  // namespace

TEST_F(VrmlScene, CameraSectionGolden)
{
    // Every camera option is on, so the golden file covers the axis, field of view, number,
    // picture and image points.
    layout.UseCameraSize = 1;
    for (std::uint8_t* flag : {&layout.ShowOpticalAxis, &layout.ShowFieldOfView, &layout.ShowCameraNumber,
                               &layout.ShowCameraImage, &layout.ShowImagePoints, &layout.ImageSystemLine.Show})
        *flag = 1;
    TVrmlSink sink;
    WriteVrmlCameras(sink, images, layout);
    vrmlExpectGolden("cameras", sink.Text());
    const std::string& text = sink.Text();
    // Placement must use only VRML97's Transform rotation and translation, not a matrix node.
    EXPECT_EQ(text.find("MatrixTransform"), std::string::npos);
    EXPECT_NE(text.find("# Image 1\n# Image 2\nTransform {\n  children [\n  DEF Camera Group {"), std::string::npos)
        << "an inactive first image writes only its comment";
}

TEST_F(VrmlScene, CameraBoxSizes)
{
    const struct {
        bool UseSize;
        const char* Size;
    } rows[] = {{true, "size 150.00 100.00 25.00"}, {false, "size 100.00 75.00 25.00"}};
    for (const auto& row : rows) {
        layout.UseCameraSize = row.UseSize;
        TVrmlSink sink;
        WriteVrmlCameras(sink, images, layout);
        // The twelve-space indent and the newline make the search match the whole size line.
        EXPECT_NE(sink.Text().find(std::string(12, ' ') + row.Size + "\n"), std::string::npos) << row.Size;
    }
}

TEST_F(VrmlScene, CameraPlacementIsTheRotationOfR)
{
    TVrmlSink sink;
    WriteVrmlCameras(sink, images, layout);
    const QString text = QString::fromStdString(sink.Text());
    const QRegularExpression placement(
        QStringLiteral("\n  rotation (\\S+) (\\S+) (\\S+) (\\S+)\n  translation (\\S+) (\\S+) (\\S+)\n}"));
    QList<QRegularExpressionMatch> matches;
    for (auto it = placement.globalMatch(text); it.hasNext();)
        matches << it.next();
    // Image 1 is inactive, so only images 2 and 3 are placed. matches[1] is image 3.
    ASSERT_EQ(matches.size(), 2);
    const QRegularExpressionMatch& m = matches[1];
    const Vector3 axis{m.captured(1).toDouble(), m.captured(2).toDouble(), m.captured(3).toDouble()};
    const double angle = m.captured(4).toDouble();
    // The translation is image 3's projection centre (30, -10, 90) with six decimals.
    EXPECT_EQ(m.captured(5), QStringLiteral("30.000000"));
    EXPECT_EQ(m.captured(6), QStringLiteral("-10.000000"));
    EXPECT_EQ(m.captured(7), QStringLiteral("90.000000"));
    // Rodrigues' rotation of each basis vector must give R's columns (camera axes in object space).
    const Matrix3x3& R = images.Object(2)->Orientation.Exterior.RotationMatrix;
    for (int c = 1; c <= 3; ++c) {
        const Vector3 e{c == 1 ? 1.0 : 0.0, c == 2 ? 1.0 : 0.0, c == 3 ? 1.0 : 0.0};
        Vector3 cross;
        Vector3Cross(axis, e, cross);
        const double dot = axis.X * e.X + axis.Y * e.Y + axis.Z * e.Z;
        const double cs = std::cos(angle), sn = std::sin(angle);
        // Rodrigues: r = e cos a + (k x e) sin a + k (k . e)(1 - cos a), with k the written axis
        // and a the angle.
        const Vector3 r{e.X * cs + cross.X * sn + axis.X * dot * (1 - cs), e.Y * cs + cross.Y * sn + axis.Y * dot * (1 - cs),
                        e.Z * cs + cross.Z * sn + axis.Z * dot * (1 - cs)};
        // R is indexed from 1 as (row, column), so column c is where basis vector c must land.
        EXPECT_NEAR(r.X, R(1, c), 1e-6);
        EXPECT_NEAR(r.Y, R(2, c), 1e-6);
        EXPECT_NEAR(r.Z, R(3, c), 1e-6);
    }
}

// Accuracy kind 3 draws the covariance's ellipsoid: semi-axes are the standard deviations along the
// principal directions (sigma 2, 1, 0.5 turned 30 degrees about Z), scaled by ErrorScale / 100.
TEST_F(VrmlScene, CovarianceEllipsoidHasTheSigmasAndTheTurn)
{
    layout.ShowErrors = true;
    layout.ShowObjectResiduals = 3;
    const double c = std::cos(M_PI / 6), s = std::sin(M_PI / 6);
    for (ObjectPointRecord& p : body->Points->Points)
        p.Covariance = Matrix3x3{{4 * c * c + s * s, 3 * c * s, 0, 3 * c * s, 4 * s * s + c * c, 0, 0, 0, 0.25}};
    TVrmlSink sink;
    WriteVrmlPoints(sink, *body, 0x00A0FF, layout);
    const std::string text = sink.Text();
    EXPECT_NE(text.find("scale 20.0000 10.0000 5.0000"), std::string::npos) << text;
    // 0.52359878 is pi / 6 in radians, about +Z.
    EXPECT_NE(text.find("rotation 0.00000000 0.00000000 1.00000000 0.52359878"), std::string::npos) << text;
}

TEST_F(VrmlScene, BodySectionsGolden)
{
    // Labels are switched on only for shape 0 with kind 1, so one golden file covers them.
    const auto points = [&](const char* name, int shape, bool errors, int kind) {
        layout.PointShape = shape;
        layout.ShowErrors = errors;
        layout.ShowObjectResiduals = static_cast<std::uint8_t>(kind);
        layout.ObjectPoint.ShowLabels = shape == 0 && kind == 1;
        TVrmlSink sink;
        WriteVrmlPoints(sink, *body, 0x00A0FF, layout);
        vrmlExpectGolden(name, sink.Text());
    };
    points("points_shape0", 0, false, 0);
    points("points_shape0_kind1", 0, true, 1);
    points("points_shape0_kind2", 0, true, 2);
    points("points_shape0_kind3", 0, true, 3);
    points("points_shape1", 1, false, 0);
    points("points_shape2", 2, false, 0);

    TVrmlSink polygons;
    // Both transparencies go into one sink, so the golden file holds every polygon twice.
    for (double transparency : {0.5, 1.0})
        for (int k = 0; k < body->Polygons->Count(); ++k)
            EXPECT_TRUE(WriteVrmlPolygon(polygons, *body, k, transparency));
    vrmlExpectGolden("polygons", polygons.Text());

    TVrmlSink triangles;
    WriteVrmlTriangles(triangles, body->Triangles, layout.TriangulationLine.Color);
    vrmlExpectGolden("triangles", triangles.Text());
    // Triangle 1 uses corners 3, 4 and 5, closes back on 3 and ends with -1.
    EXPECT_NE(triangles.Text().find("       3       4       5       3  -1  #  Triangle\n"), std::string::npos)
        << "each outline closes on its first corner";

    TVrmlSink cloud;
    WriteVrmlPointCloud(cloud, *body, layout.PointCloud.Point.Color);
    vrmlExpectGolden("cloud", cloud.Text());

    TVrmlSink rays;
    EXPECT_EQ(WriteVrmlImageRays(rays, *body, images, layout.ImagePoint.Color), 2);
    vrmlExpectGolden("rays", rays.Text());

    TVrmlSink axes;
    WriteVrmlAxes(axes, layout.AxisLength);
    vrmlExpectGolden("axes", axes.Text());

    // The same grid settings are written with 0 and 2 raster lines. The plane mask 0x0A sets bits
    // 1 and 3.
    for (const auto& [name, n] : {std::pair{"grid_n0", 0}, std::pair{"grid_n2", 2}}) {
        layout.RasterLine.Count = n;
        layout.RasterLine.Value = 10.0;
        layout.GridPlanes = (1u << 1) | (1u << 3);
        TVrmlSink grid;
        WriteVrmlGrid(grid, layout);
        vrmlExpectGolden(name, grid.Text());
    }
}

TEST_F(VrmlScene, PolygonWithAMissingPointIsSkipped)
{
    TPolygonRecord* outline = body->Polygons->Object(0);
    // Point 77 is not in the body's points.
    AddPolygonPoint(*outline, 77);
    TVrmlSink sink;
    // The polygon is dropped whole: the call returns false and writes nothing at all.
    EXPECT_FALSE(WriteVrmlPolygon(sink, *body, 0, 0.5));
    EXPECT_TRUE(sink.Text().empty());
}

TEST_F(VrmlScene, WithoutActiveBodyOnlyTheHeader)
{
    TBodyStructure objects;
    std::unique_ptr<TBodyRecord> owned = std::move(body);
    // AddBody takes the body's pointer by reference, so body is moved out first.
    objects.AddBody(owned, QStringLiteral("Fixture"), true);
    objects.Object(0)->BodyActive = false;
    // Every body section is on, but the only body is inactive, so only the header comes out and
    // every count stays zero.
    layout.ShowPoints = layout.ShowPolygons = layout.ShowTriangles = layout.ShowPointClouds = 1;
    TVrmlCounts counts;
    const std::string text = scene(&objects, counts);
    vrmlExpectGolden("header", text);
    EXPECT_EQ(counts.Points + counts.Polygons + counts.Textures + counts.Rays, 0);

    int status = 0;
    // With no body structure at all nothing is written and the status is VrmlNoObjects.
    EXPECT_TRUE(scene(nullptr, counts, &status).empty());
    EXPECT_EQ(status, VrmlNoObjects);
}

TEST_F(VrmlScene, FullSceneUsesOnlyVrml97NodesAndCountsTotals)
{
    for (std::uint8_t* flag :
         {&layout.ShowCameras, &layout.ShowCameraImage, &layout.ShowCameraNumber, &layout.ShowOpticalAxis,
          &layout.ShowFieldOfView, &layout.ShowImagePoints, &layout.ShowPoints, &layout.ShowPolygons,
          &layout.ShowTriangles, &layout.ShowPointClouds, &layout.ShowImageRays, &layout.ShowErrors,
          &layout.ShowCoordinateAxes, &layout.Texture, &layout.ImageSystemLine.Show, &layout.RasterLine.Show,
          &layout.ObjectPoint.ShowLabels})
        *flag = 1;
    // 0x0E selects grid planes 1, 2 and 3.
    layout.GridPlanes = 0x0E;
    layout.RasterLine.Count = 2;
    layout.RasterLine.Value = 10.0;
    TBodyStructure objects;
    // The mesh lies at Z = 0 below the cameras at Z = 100.
    std::unique_ptr<TBodyRecord> first = std::move(body);
    objects.AddBody(first, QStringLiteral("Fixture"), true);
    std::unique_ptr<TBodyRecord> second = MakeFixtureBody();
    // The second body's polygon 1 gets a point that is not in the body, so it is dropped. That
    // leaves 3 polygons counted across both bodies.
    AddPolygonPoint(*second->Polygons->Object(1), 77);
    objects.AddBody(second, QStringLiteral("Second"), true);
    std::unique_ptr<TBodyRecord> empty = std::make_unique<TBodyRecord>();
    // A body with no lists checks that empty sections do not unbalance the text.
    objects.AddBody(empty, QStringLiteral("Empty"), true);
    // Each accuracy kind draws its own nodes, so each is parsed.
    for (int kind = 1; kind <= 3; ++kind) {
        layout.ShowObjectResiduals = static_cast<std::uint8_t>(kind);
        TVrmlCounts counts;
        const std::string text = scene(&objects, counts);
        int balance = 0;
        QStringList badUses;
        for (const QString& name : vrmlNodeNames(text, balance, badUses))
            EXPECT_TRUE(vrml97Nodes().contains(name)) << name.toStdString();
        EXPECT_EQ(balance, 0);
        EXPECT_TRUE(badUses.isEmpty()) << badUses.join(QLatin1Char(' ')).toStdString();
        EXPECT_EQ(counts.Points, 10) << "every point of the two bodies' lists";
        EXPECT_EQ(counts.Polygons, 3) << "a polygon with a missing point is not counted";
        EXPECT_EQ(counts.Textures, 4);
        EXPECT_EQ(counts.Rays, 4);
        // Writing the scene copies ObjectPoint.Color into the layout's PointColor.
        EXPECT_EQ(layout.PointColor, layout.ObjectPoint.Color);
    }
}

namespace {

// A device whose writes fail after the first bytes, as a full disk does.
class VrmlFullDevice : public QIODevice {
public:
    qint64 readData(char*, qint64) override { return -1; }
    qint64 writeData(const char*, qint64 size) override { return room_ >= size ? (room_ -= size, size) : -1; }

private:
    qint64 room_ = 100;
};

}  // namespace

TEST_F(VrmlScene, WriteErrorsAreReported)
{
    VrmlFullDevice device;
    device.open(QIODevice::WriteOnly);
    TVrmlSink sink(&device);
    // The first line and its newline fit in the 100 bytes, so this flush succeeds.
    sink.Line(0, "#VRML V2.0 utf8");
    EXPECT_TRUE(sink.Flush());
    // 200 bytes exceed the room left, so the flush fails and Failed stays set.
    sink.Put(std::string(200, 'x')).Eol();
    EXPECT_FALSE(sink.Flush());
    EXPECT_TRUE(sink.Failed());

    QTemporaryDir dir;
    TBodyStructure objects;
    TVrmlCounts counts;
    const QString file = dir.filePath(QStringLiteral("scene.wrl"));
    // An empty body structure is not an error: 0 is returned and the header is written.
    EXPECT_EQ(WriteVrmlFile(file, &objects, counts), 0);
    QFile written(file);
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    EXPECT_TRUE(written.readAll().startsWith("#VRML V2.0 utf8\n\n# Created by Tevo\n"));
    EXPECT_EQ(WriteVrmlFile(file, nullptr, counts), VrmlNoObjects);

    // An abort asked for while a large cloud goes out keeps the earlier file as it was.
    std::unique_ptr<TBodyRecord> big = std::make_unique<TBodyRecord>();
    big->PointCloud = std::make_unique<TPointCloud>();
    // 200000 cloud points span several write blocks, so the abort callback is asked more than
    // once.
    big->PointCloud->CloudPoints.resize(200000);
    big->PointCloud->CloudCount = 200000;
    objects.AddBody(big, QStringLiteral("Big"), true);
    // WriteVrmlFile reads the global LayoutSettings, not a layout passed in.
    LayoutSettings.ShowPointClouds = 1;
    int asked = 0;
    // The callback asks to abort on its second call, so VrmlCancelled is returned.
    EXPECT_EQ(WriteVrmlFile(file, &objects, counts, nullptr, [&asked] { return ++asked >= 2; }), VrmlCancelled);
    EXPECT_EQ(asked, 2) << "writing stops at the first block after the abort";
    QFile again(file);
    ASSERT_TRUE(again.open(QIODevice::ReadOnly));
    EXPECT_EQ(again.readAll().indexOf("# Point cloud"), -1);
    EXPECT_EQ(WriteVrmlFile(file, &objects, counts, nullptr, [] { return false; }), 0);
    // Without an abort the whole cloud goes out, past 1 MB.
    EXPECT_GT(QFileInfo(file).size(), 1000000);
    // The folder does not exist, so a non-zero status is returned and no file is created.
    EXPECT_NE(WriteVrmlFile(dir.filePath(QStringLiteral("missing/scene.wrl")), &objects, counts), 0);
    EXPECT_FALSE(QFile::exists(dir.filePath(QStringLiteral("missing/scene.wrl"))));
}

// Two cameras' pictures of the same name in two folders: the export's camera pictures name two bitmaps,
// each with its own picture. Named by the file name alone, both named one bitmap: image 1's.
TEST(VrmlCameraPictures, SameNamedPicturesOfTwoFoldersKeepTheirOwnPictures)
{
    ResetProgramState();
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // The report folder gets a trailing slash and is created before the export.
    ReportFolder = dir.filePath(QStringLiteral("project")) + QLatin1Char('/');
    ASSERT_TRUE(QDir(dir.path()).mkpath(QStringLiteral("project")));
    const int greys[2] = {30, 220};
    for (int k = 0; k < 2; ++k) {
        const QString folder = dir.filePath(QStringLiteral("cam%1").arg(k + 1));
        ASSERT_TRUE(QDir().mkpath(folder));
        // Each camera's picture is one flat grey, 30 or 220, so its bitmap shows whose picture it
        // is.
        TmcmImage picture(40, 30, IF_GREY8);
        for (int y = 0; y < 30; ++y)
            for (int x = 0; x < 40; ++x)
                picture.SetPixel(x, y, std::uint32_t(greys[k]) * 0x010101u);
        auto image = vrmlImage(k + 1, 10.0 * k, 0, 100);
        // Both pictures share one file name in different folders.
        image->ImageFile = folder + QStringLiteral("/IMG_0001.png");
        // With no texture file given, the export must make a bitmap from the picture itself.
        image->TextureFile.clear();
        ASSERT_EQ(picture.SaveToFile(image->ImageFile), 0);
        vrmlAddImage(ProjectImages, std::move(image));
    }
    LayoutSettings = vrmlLayout();
    LayoutSettings.ShowCameras = 1;
    LayoutSettings.ShowCameraImage = 1;
    // Full path names make each url a path that LoadFromFile can open as written.
    LayoutSettings.FullPathName = 1;
    TBodyStructure objects;
    TVrmlCounts counts;
    const QString file = dir.filePath(QStringLiteral("project/scene.wrl"));
    ASSERT_EQ(WriteVrmlFile(file, &objects, counts), 0);
    QFile written(file);
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(written.readAll());
    QStringList urls;
    for (auto it = QRegularExpression(QStringLiteral("url \"([^\"]*\\.bmp)\"")).globalMatch(text); it.hasNext();)
        urls << it.next().captured(1);
    ASSERT_EQ(urls.size(), 2);
    // The two bitmaps must be different files.
    EXPECT_NE(urls[0].toStdString(), urls[1].toStdString());
    for (int k = 0; k < 2; ++k) {
        TmcmImage texture;
        ASSERT_EQ(texture.LoadFromFile(urls[k]), 0) << urls[k].toStdString();
        // The low byte of pixel (0, 0) must be the grey of that camera's own picture.
        EXPECT_EQ(int(texture.Pixel(0, 0) & 0xFF), greys[k]) << "image " << k + 1;
    }
    // Global images and settings are reset so they do not reach later tests.
    ResetProgramState();
}

// The render pass into an image: colours where the headless matrices predict them.
#include "Viewer3D.h"
#include "ViewerSurface.h"

#include "PointCloud.h"
#include "ProgramState.h"
#include "Settings.h"

#include <QGuiApplication>
#include <QImage>

#include <gtest/gtest.h>

#include <GL/gl.h>

#include <cmath>

namespace {

// Side in pixels of the square image and of the viewport that attach() makes fill it; predicted()
// flips rows with glSide - 1, so the image must be rendered at this same size.
constexpr int glSide = 240;

// Channels kept as plain ints so that the tests can subtract and sum them without wrapping.
struct GlRgb {
    int R, G, B;
};

// Reads the pixel at a top-left-origin position, as predicted() returns it, and splits it into
// channels; callers keep x and y inside the image.
GlRgb glPixel(const QImage& image, int x, int y)
{
    const QRgb p = image.pixel(x, y);
    return {qRed(p), qGreen(p), qBlue(p)};
}

// Each test starts from reset program state with axes, raster line, cameras and lenses hidden, so
// only the items the test draws can colour the probed pixels; without an xcb display and GL every
// test is skipped.
class GlRender : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (QGuiApplication::platformName() != QLatin1String("xcb") || !OffscreenGLAvailable())
            GTEST_SKIP() << "no display with GL (run under xvfb-run)";
        // The reset comes before the layout changes, since it would overwrite them; TearDown
        // resets again so the settings and objects a test adds do not reach the next test.
        ResetProgramState();
        LayoutSettings.ShowCoordinateAxes = 0;
        LayoutSettings.RasterLine.Show = 0;
        LayoutSettings.ShowCameras = 0;
        LayoutSettings.ShowLenses = 0;
        LayoutSettings.Shading = 1;
    }
    void TearDown() override { ResetProgramState(); }

    // The viewport fills the image, no margin, the given zoom.
    void attach(TViewport& viewport, double zoom)
    {
        // Left and Bottom at 0 and Width and Height at glSide make viewport coordinates coincide
        // with image pixels; the viewer keeps only a pointer, so the viewport must live until the
        // render and predicted() are done.
        viewport.Left = viewport.Bottom = 0;
        viewport.Width = viewport.Height = glSide;
        viewport.Zoom = zoom;
        viewer.Viewport = &viewport;
    }
    // Renders into a glSide square image; a null image is recorded as a failure but still
    // returned, so the probes that follow also fail rather than crash the test.
    QImage render()
    {
        QImage image = renderer.Render(viewer, QSize(glSide, glSide));
        EXPECT_FALSE(image.isNull());
        return image;
    }
    // Image pixel (top-left origin) of an object point under the last pass's matrices.
    QPoint predicted(double x, double y, double z) const
    {
        // Uses viewer.Matrices(), which hold the last pass, so call it after render(); window y
        // counts up from the bottom, so floor and the flip give the top-down row, e.g. wy 10.7
        // gives row 240 - 1 - 10 = 229.
        double wx = 0, wy = 0;
        EXPECT_TRUE(ProjectToWindow(viewer.Matrices(), *viewer.Viewport, x, y, z, wx, wy));
        return {static_cast<int>(std::floor(wx)), glSide - 1 - static_cast<int>(std::floor(wy))};
    }

    T3Dviewer viewer;
    TOffscreenRenderer renderer;
};

// The colour's non-zero channels dominate the pixel (shading may darken it).
bool glHueMatches(GlRgb p, GlRgb expected)
{
    // The strongest channel is the reference: below 10 the pixel counts as background, a channel
    // wanted at 0 must stay at most half of it, one wanted at 255 at least half, and other values
    // such as green's 128 are not checked; e.g. (200, 190, 30) against yellow: half is 100, R and
    // G pass, B 30 stays below, so it matches.
    const int values[3] = {p.R, p.G, p.B};
    const int wanted[3] = {expected.R, expected.G, expected.B};
    int strongest = 0;
    for (int v : values)
        strongest = std::max(strongest, v);
    if (strongest < 10)
        return false;
    for (int i = 0; i < 3; ++i) {
        if (wanted[i] == 0 && values[i] > strongest / 2)
            return false;
        if (wanted[i] == 255 && values[i] < strongest / 2)
            return false;
    }
    return true;
}

TEST_F(GlRender, TestSceneShowsSphereAndBoxesWherePredicted)
{
    // Layout and scene colours elsewhere in this file are 0xBBGGRR, but these are plain R, G, B
    // triples as read from the image.
    const GlRgb yellow{255, 255, 0}, red{255, 0, 0}, green{0, 128, 0}, blue{0, 0, 255};
    struct Probe {
        double P[3];
        GlRgb Solid;      // mode 1: the plain colour
        bool Face;        // mode 0: inside a box face, where only the background shows
    };
    struct Case {
        int Kind;
        std::vector<Probe> Probes;
    };
    // The probes of each kind lie in one coordinate plane (kind 1 z = 0, kind 2 y = 0, kind 3 x =
    // 0): first the yellow sphere near the origin, then points on two boxes; kind 0 probes only
    // the origin.
    const Case cases[] = {
        {1, {{{-0.3, -0.3, 0}, yellow, false}, {{1.25, 0.25, 0}, red, true}, {{0.25, 1.25, 0}, green, true}}},
        {2, {{{-0.3, 0, -0.3}, yellow, false}, {{1.25, 0, 0.25}, red, true}, {{0.25, 0, 1.25}, blue, true}}},
        {3, {{{0, -0.3, -0.3}, yellow, false}, {{0, 1.25, 0.25}, green, true}, {{0, 0.25, 1.25}, blue, true}}},
        {0, {{{0, 0, 0}, yellow, false}}},
    };
    viewer.TestScene = true;
    for (const Case& c : cases)
        for (int mode = 0; mode <= 2; ++mode) {
            SCOPED_TRACE(testing::Message() << "kind " << c.Kind << " mode " << mode);
            // A fresh viewport per pass, so no zoom or pan left from the previous kind or mode
            // changes the projection.
            TViewport viewport(c.Kind);
            attach(viewport, 50);
            viewer.RenderMode = static_cast<std::uint8_t>(mode);
            const QImage image = render();
            for (const Probe& probe : c.Probes) {
                SCOPED_TRACE(testing::Message() << probe.P[0] << " " << probe.P[1] << " " << probe.P[2]);
                // Predicted after render(), so it uses exactly this pass's matrices.
                const QPoint at = predicted(probe.P[0], probe.P[1], probe.P[2]);
                const GlRgb p = glPixel(image, at.x(), at.y());
                // Mode 1 must give the exact colour within 2; mode 2 only the hue, since shading
                // darkens it; mode 0 checks just the face probes, which must be black, and leaves
                // the sphere probe unchecked.
                if (mode == 1) {
                    EXPECT_NEAR(p.R, probe.Solid.R, 2);
                    EXPECT_NEAR(p.G, probe.Solid.G, 2);
                    EXPECT_NEAR(p.B, probe.Solid.B, 2);
                } else if (mode == 2) {
                    EXPECT_TRUE(glHueMatches(p, probe.Solid)) << p.R << " " << p.G << " " << p.B;
                } else if (probe.Face) {
                    EXPECT_EQ(p.R + p.G + p.B, 0) << p.R << " " << p.G << " " << p.B;
                }
            }
        }
}

TEST_F(GlRender, WireframeDrawsTheBoxEdgesAtThePredictedColumn)
{
    viewer.TestScene = true;
    viewer.RenderMode = 0;
    TViewport viewport(1);
    attach(viewport, 50);
    const QImage image = render();
    // The red box's right edge at X = 1.5, away from the sphere and the axes.
    const QPoint edge = predicted(1.5, 0.25, 0);
    bool found = false;
    // A one-pixel line may fall next to the floored column, so the column and its two neighbours
    // are searched for a clearly red pixel (R > 200, G and B < 60).
    for (int dx = -1; dx <= 1; ++dx) {
        const GlRgb p = glPixel(image, edge.x() + dx, edge.y());
        found = found || (p.R > 200 && p.G < 60 && p.B < 60);
    }
    EXPECT_TRUE(found);
}

TEST_F(GlRender, FloatingMarkIsDrawnFromTheStartAtItsPoint)
{
    // Points are hidden so that only the floating mark can colour the probe; 0x00FFFF is yellow in
    // the 0xBBGGRR order.
    LayoutSettings.ShowPoints = 0;
    LayoutSettings.PointSize = 0.1;
    LayoutSettings.CursorSymbol.Color = 0x00FFFF;  // yellow
    struct Case {
        const char* What;
        bool Move;
        double At[2], Away[2];
    };
    // The order matters: the first case relies on the mark left where the reset put it, and the
    // second, once moved, checks that the origin is then empty.
    const Case cases[] = {
        {"never placed: at the origin", false, {0, 0}, {0.6, -0.4}},
        {"moved: at its point", true, {0.6, -0.4}, {0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.What);
        if (c.Move)
            FloatingMarkPoint = ViewerPoint(c.At[0], c.At[1], 0);
        TViewport viewport(1);
        attach(viewport, 50);
        const QImage image = render();
        const QPoint at = predicted(c.At[0], c.At[1], 0), away = predicted(c.Away[0], c.Away[1], 0);
        EXPECT_TRUE(glHueMatches(glPixel(image, at.x(), at.y()), {255, 255, 0}));
        const GlRgb empty = glPixel(image, away.x(), away.y());
        // The away pixel must be pure background, so a mark drawn in both places would fail.
        EXPECT_EQ(empty.R + empty.G + empty.B, 0);
    }
}

// Replaces the whole scene with one green grid of size 2.0 in each direction; N goes into
// DrawGrid's second argument and stays 0 in the test.
class GlGridViewer : public T3Dviewer {
public:
    int N = 0;
    void DrawScene(int) override { DrawGrid(1u << 1, N, 2.0, 2.0, 0x00FF00); }
};

TEST_F(GlRender, GridWithoutDivisionsLabelsItsAxesAtTwiceTheSize)
{
    GlGridViewer grid;
    TViewport viewport(1);
    viewport.Left = viewport.Bottom = 0;
    viewport.Width = viewport.Height = glSide;
    viewport.Zoom = 20;
    grid.Viewport = &viewport;
    // Rendered directly rather than through render(), because the grid viewer is not the fixture's
    // viewer.
    const QImage image = renderer.Render(grid, QSize(glSide, glSide));
    ASSERT_FALSE(image.isNull());
    // Labels are compared in window coordinates, so the expected spots are projected with the same
    // matrices; 4 is twice the grid size of 2.0 given in DrawGrid.
    double xx = 0, xy = 0, yx = 0, yy = 0;
    ASSERT_TRUE(ProjectToWindow(grid.Matrices(), viewport, 4, 0, 0, xx, xy));
    ASSERT_TRUE(ProjectToWindow(grid.Matrices(), viewport, 0, 4, 0, yx, yy));
    int axisLabels = 0, values = 0;
    // Counts the axis labels and the "0" value labels and fails on any Z label, because the grid
    // lies in the XY plane.
    for (const TViewerLabel& label : grid.Labels()) {
        if (label.Text == QLatin1String("X")) {
            ++axisLabels;
            EXPECT_NEAR(label.X, xx, 1e-3);
            EXPECT_NEAR(label.Y, xy, 1e-3);
        } else if (label.Text == QLatin1String("Y")) {
            ++axisLabels;
            EXPECT_NEAR(label.X, yx, 1e-3);
            EXPECT_NEAR(label.Y, yy, 1e-3);
        } else if (label.Text == QLatin1String("Z")) {
            ADD_FAILURE() << "no Z label for the XY plane";
        } else if (label.Text == QLatin1String("0")) {
            ++values;
        }
    }
    EXPECT_EQ(axisLabels, 2);
    EXPECT_EQ(values, 2);  // one per family, at the centre
    // One line per family through the centre: X = 0 is green, X = 1 (no line) is not.
    const QPoint onLine = [&] {
        double wx = 0, wy = 0;
        // The line X = 0 is sampled at y = 1.3 and the three columns around it are searched; 20
        // pixels to the right must be dark.
        ProjectToWindow(grid.Matrices(), viewport, 0, 1.3, 0, wx, wy);
        return QPoint(static_cast<int>(std::floor(wx)), glSide - 1 - static_cast<int>(std::floor(wy)));
    }();
    bool green = false;
    for (int dx = -1; dx <= 1; ++dx)
        green = green || glPixel(image, onLine.x() + dx, onLine.y()).G > 200;
    EXPECT_TRUE(green);
    EXPECT_LT(glPixel(image, onLine.x() + 20, onLine.y()).G, 50);
}

// Draws one white unit disc at the origin with culling off, so the fan fills whichever way its
// triangles wind.
class GlDiscViewer : public T3Dviewer {
public:
    // 20 segments put rim vertices every 360 / 20 = 18 degrees, the last at 19 × 18 = 342, leaving
    // the wedge from 342 to 360 for the closing triangle.
    int Segments = 20;
    void DrawScene(int) override
    {
        glDisable(GL_CULL_FACE);
        DrawDisc(ViewerPoint(0, 0, 0), Segments, 1.0, 1.0, 0xFFFFFF);
    }
};

TEST_F(GlRender, DiscFanIsClosed)
{
    GlDiscViewer disc;
    TViewport viewport(1);
    viewport.Left = viewport.Bottom = 0;
    viewport.Width = viewport.Height = glSide;
    viewport.Zoom = 100;
    disc.Viewport = &viewport;
    disc.RenderMode = 1;
    const QImage image = renderer.Render(disc, QSize(glSide, glSide));
    ASSERT_FALSE(image.isNull());
    // The wedge between the last rim vertex (342 degrees) and the first (0 degrees) is filled.
    for (const double degrees : {351.0, 345.0, 90.0, 180.0}) {
        SCOPED_TRACE(degrees);
        const double a = degrees * M_PI / 180.0;
        double wx = 0, wy = 0;
        ASSERT_TRUE(ProjectToWindow(disc.Matrices(), viewport, 0.6 * std::sin(a), 0.6 * std::cos(a), 0, wx, wy));
        // Plain truncation instead of floor; the disc's probes project to positive window
        // coordinates, where both give the same pixel.
        const GlRgb p = glPixel(image, static_cast<int>(wx), glSide - 1 - static_cast<int>(wy));
        // RenderMode 1 must give pure white, 3 × 255 = 765, at every probe.
        EXPECT_EQ(p.R + p.G + p.B, 3 * 255);
    }
}

TEST_F(GlRender, TexturedCameraShowsItsImageOnItsBack)
{
    // One image with principal distance -20 and a 36 × 24 format, drawn as a yellow camera of
    // fixed size 2 with number, axis and field of view hidden.
    auto image = std::make_unique<TImageRecord>();
    image->ImageNumber = 1;
    image->Orientation.Interior.Ck = -20;
    image->Orientation.Interior.FormatWidth = 36;
    image->Orientation.Interior.FormatHeight = 24;
    ProjectImages.Add(QStringLiteral("1"), std::move(image));
    LayoutSettings.ShowCameras = 1;
    LayoutSettings.CameraSize = 2;
    LayoutSettings.UseCameraSize = 0;
    LayoutSettings.CameraColor = 0x00FFFF;  // yellow
    LayoutSettings.ShowCameraNumber = 0;
    LayoutSettings.ShowOpticalAxis = 0;
    LayoutSettings.ShowFieldOfView = 0;
    FloatingMarkPoint = ViewerPoint(100, 100, 0);  // the floating mark away from the camera
    TViewport viewport(1);
    attach(viewport, 50);
    struct Case {
        bool ShowImage;
        bool WithBitmap;
        GlRgb Centre;
    };
    // Magenta texture; without it (index -1 or no bitmap) the camera body's own colour.
    const Case cases[] = {{true, true, {255, 0, 255}}, {false, true, {255, 255, 0}}, {true, false, {255, 255, 255}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.ShowImage << c.WithBitmap);
        LayoutSettings.ShowCameraImage = c.ShowImage ? 1 : 0;
        // Each pass resets the texture list to one empty entry before BuildTextures, so the
        // magenta bitmap of the first case does not reach the third.
        viewer.Textures.assign(1, TextureEntry{});
        if (c.WithBitmap) {
            viewer.Textures[0].Bitmap = QImage(16, 16, QImage::Format_RGB32);
            viewer.Textures[0].Bitmap.fill(QColor(255, 0, 255));
        }
        viewer.BuildTextures(0, 0, 0, 0);
        const QImage shot = render();
        const QPoint at = predicted(0.2, -0.2, 0);
        const GlRgb p = glPixel(shot, at.x(), at.y());
        EXPECT_NEAR(p.R, c.Centre.R, 2);
        EXPECT_NEAR(p.G, c.Centre.G, 2);
        EXPECT_NEAR(p.B, c.Centre.B, 2);
    }
}

TEST_F(GlRender, CloudPointLandsOnThePredictedPixel)
{
    // Two white cloud points, off-centre and off the plane; CloudCount is set to match the two
    // entries pushed.
    auto body = std::make_unique<TBodyRecord>();
    body->PointCloud = std::make_unique<TPointCloud>();
    const double points[][3] = {{0.37, -0.61, 0.2}, {-0.8, 0.45, -0.3}};
    for (const auto& xyz : points) {
        PointCloudPoint p;
        p.X = xyz[0];
        p.Y = xyz[1];
        p.Z = xyz[2];
        p.Color = 0xFFFFFF;
        body->PointCloud->CloudPoints.push_back(p);
    }
    body->PointCloud->CloudCount = 2;
    ProjectObjects.AddBody(body, QStringLiteral("Cloud"), true);
    LayoutSettings.ShowPointClouds = 1;
    LayoutSettings.ColoredPointCloud = 1;
    LayoutSettings.ShowPoints = 0;
    LayoutSettings.LimitPointcloud = 0;
    // Every viewport kind with PanX and TransZ set, so the check does not depend on a centred view
    // or a zero depth shift.
    for (const int kind : {0, 1, 2, 3}) {
        SCOPED_TRACE(kind);
        TViewport viewport(kind);
        attach(viewport, 100);
        viewport.PanX = 0.1;
        viewport.TransZ = 0.2;
        const QImage image = render();
        for (const auto& xyz : points) {
            const QPoint at = predicted(xyz[0], xyz[1], xyz[2]);
            // A rasterized point may land one pixel off the floored projection, so the 3 × 3 block
            // around it needs at least one pixel with R above 128.
            int found = 0;
            for (int dy = -1; dy <= 1; ++dy)
                for (int dx = -1; dx <= 1; ++dx)
                    if (glPixel(image, at.x() + dx, at.y() + dy).R > 128)
                        ++found;
            EXPECT_GE(found, 1) << at.x() << "," << at.y();
        }
    }
}

}  // namespace

namespace {

// A body: points 1 (0,0,0), 2 (2,0,0), 3 (0,2,0); polygons "A" 1-2 (red), "B" 1-99 (99 is missing),
// "C" 1-3 (blue), in that order.
TBodyRecord* glPolygonBody()
{
    // Only point 2 gets SX 1.0, the others 0, so it is the one point whose residual is drawn.
    auto body = std::make_unique<TBodyRecord>();
    body->Points = std::make_unique<TCoordinateListXYZ>(body.get());
    const double xyz[3][3] = {{0, 0, 0}, {2, 0, 0}, {0, 2, 0}};
    for (int i = 0; i < 3; ++i) {
        ObjectPointRecord p = ViewerPoint(xyz[i][0], xyz[i][1], xyz[i][2]);
        p.PointNumber = i + 1;
        p.SX = i == 1 ? 1.0 : 0.0;
        AddPointXYZ(*body->Points, p);
    }
    body->BodyColor = 0x00FFFF;
    body->Polygons = std::make_unique<TPolygonList>();
    const struct {
        const char* Name;
        int To;
        TColor Color;
    } polygons[] = {{"A", 2, 0x0000FF}, {"B", 99, 0x00FF00}, {"C", 3, 0xFF0000}};
    for (const auto& p : polygons) {
        GraphStyle style;
        style.Line.Color = p.Color;
        style.Line.LineWidth = 3;
        auto polygon = std::make_unique<TPolygonRecord>(0, body.get(), style);
        polygon->Polygon = QString::fromLatin1(p.Name);
        AddPolygonPoint(*polygon, 1);
        AddPolygonPoint(*polygon, p.To);
        AddPolygon(*body->Polygons, std::move(polygon), true);
    }
    // Returns the record ProjectObjects holds at the returned index, not the local pointer.
    const int index = ProjectObjects.AddBody(body, QStringLiteral("Lines"), true);
    return ProjectObjects.Object(index);
}

TEST_F(GlRender, PolygonsStopAtAMissingPointAndResidualsShowTheirKind)
{
    glPolygonBody();
    LayoutSettings.ShowPolygons = 1;
    LayoutSettings.ShowPoints = 1;
    LayoutSettings.PointSize = 0.1;
    LayoutSettings.SphereSlices = 10;
    LayoutSettings.ShowErrors = 1;
    LayoutSettings.ShowObjectResiduals = 1;  // sphere in the accuracy colour and the error vector
    // Residual factor 1.0, colour scale 0 to 1 and limit 0.5 place the error vector and its colour
    // for point 2's SX of 1.0.
    LayoutSettings.ObjectResidualFactor = 1.0;
    LayoutSettings.ColorMap = cmTwoColours;
    LayoutSettings.ColorLeft = 0xFF00FF;
    LayoutSettings.ColorRight = 0x00FF00;
    LayoutSettings.ObjectMinError = 0;
    LayoutSettings.ObjectMaxError = 1;
    LayoutSettings.ObjectResidualLimit = 0.5;
    TViewport viewport(1);
    attach(viewport, 50);
    // Pans by -0.8 in X and Y so the body, which spans 0 to 2, sits near the centre of the image.
    viewport.PanX = -0.8;  // the body's middle near the centre
    viewport.PanY = -0.8;
    const QImage image = render();
    // Collects the 3 × 3 block around a predicted point; has() accepts any pixel within 2 per
    // channel of the wanted colour.
    const auto near = [&](double x, double y) {
        const QPoint at = predicted(x, y, 0);
        std::vector<GlRgb> around;
        for (int dy = -1; dy <= 1; ++dy)
            for (int dx = -1; dx <= 1; ++dx)
                around.push_back(glPixel(image, at.x() + dx, at.y() + dy));
        return around;
    };
    const auto has = [](const std::vector<GlRgb>& pixels, GlRgb c) {
        for (const GlRgb& p : pixels)
            if (std::abs(p.R - c.R) <= 2 && std::abs(p.G - c.G) <= 2 && std::abs(p.B - c.B) <= 2)
                return true;
        return false;
    };
    EXPECT_TRUE(has(near(1.0, 0.0), {255, 0, 0}));    // "A" is drawn
    // Halfway along "C" must show no blue, because polygon drawing stops at "B"'s missing point
    // and never reaches "C".
    EXPECT_FALSE(has(near(0.0, 1.0), {0, 0, 255}));   // "C" comes after the missing point
    ObjectPointRecord p2 = ViewerPoint(2, 0, 0);
    p2.SX = 1.0;
    // The expected colour comes from AccuracyColor on a point with the same SX, then is split from
    // 0xBBGGRR with red in the low byte.
    const TColor accuracy = AccuracyColor(p2, LayoutSettings);
    const GlRgb vector{static_cast<int>(accuracy & 0xFF), static_cast<int>((accuracy >> 8) & 0xFF),
                       static_cast<int>((accuracy >> 16) & 0xFF)};
    EXPECT_TRUE(has(near(2.6, 0.0), vector));          // the error vector of point 2
    EXPECT_TRUE(has(near(1.0, 1.0), {0, 0, 0}));       // background elsewhere
}

}  // namespace

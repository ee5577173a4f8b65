// The image window's overlay rendered into a picture: residual colours, layer order, cloud thinning
// and error-ellipse axes.
#include "AlgorithmParameters.h"
#include "CanvasDrawing.h"
#include "ImageOverlay.h"
#include "MeasureTestSupport.h"
#include "PointMakers.h"
#include "ProgramState.h"
#include "Settings.h"
#include "SyntheticCameras.h"
#include "Bodies.h"
#include "PointCloud.h"
#include "Utilities.h"
#include "FloatingMark.h"
#include "Transform2D.h"
#include "StereoModels.h"
#include "Units.h"

#include <QImage>

#include <cmath>

#include <gtest/gtest.h>

namespace {

constexpr TColor Blue = 0xFF0000;
constexpr TColor Green = 0x00FF00;
constexpr TColor Magenta = 0xFF00FF;

// Each test starts from a reset program state with its own 100 by 100 image and an empty image
// point list. SetUp copies the global LayoutSettings and TearDown restores it, so a test's layout
// changes never reach the next test. Only image points are shown, as blue squares, and magenta is
// the select colour, so a magenta pixel marks a highlighted item.
class ImageOverlayTest : public testing::Test {
protected:
    void SetUp() override
    {
        // The state is reset before the layout is saved, so saved_ holds the reset state's layout
        // and not something left over from an earlier test.
        ResetProgramState();
        saved_ = LayoutSettings;
        LayoutParameters& L = LayoutSettings;
        // With no pixel-centre shift an image position maps straight onto a pixel, so (20, 20) at
        // scale 1 is pixel (20, 20). The tests that set the shift to 1 expect a half-pixel offset
        // that is applied before scaling.
        L.PixelCenterShift = 0;
        L.ImagePoint = PointStyleRecord{};
        L.ImagePoint.Show = 1;
        L.ImagePoint.Size = 2;  // square of radius 1
        L.ImagePoint.Color = Blue;
        L.SelectColor = Magenta;
        // Residuals and the other point layers are off, so each test turns on only the layer it
        // checks.
        L.ResidualsVisible = 0;
        L.InterestPoint.Show = 0;
        L.ObjectPoint.Show = 0;
        L.PointCloud.Show = 0;
        L.EpipolarLine.Show = 0;
        // The rendered picture is also 100 by 100, so image and picture positions line up at scale
        // 1.
        image_ = MakeImage(1, 100, 100);
        // The list starts empty so that AddPoint can append to it.
        image_->ImagePoints = std::make_unique<TCoordinateListXY>();
    }
    void TearDown() override
    {
        LayoutSettings = saved_;
        ResetProgramState();
    }

    // SX and SY carry the residual vector of the point, which the residual tests draw as vectors
    // or ellipses.
    void AddPoint(int number, double x, double y, double vx, double vy)
    {
        ImagePointRecord p;
        p.PointNumber = number;
        p.X = x;
        p.Y = y;
        p.SX = vx;
        p.SY = vy;
        image_->ImagePoints->Points.push_back(p);
        // The list keeps a separate Count next to its vector, so it is set again after each push
        // to keep the two in step.
        image_->ImagePoints->Count = int(image_->ImagePoints->Points.size());
    }

    // The overlay of the image (the fixture's when nil) on a white 100 x 100 picture.
    QImage Render(const TOverlayState& state = {}, const TImageRecord* image = nullptr)
    {
        // The picture is filled with white first, so any pixel that is not white was painted by
        // the overlay.
        QImage picture(100, 100, QImage::Format_RGB32);
        picture.fill(Qt::white);
        {
            // The canvas sits in its own block, so it is gone before the picture is returned and
            // read.
            TCanvas canvas(&picture);
            DrawOverlay(canvas, image ? *image : *image_, state);
        }
        return picture;
    }

    // Converts a TColor to the QRgb form that QImage::pixel returns, so expectations compare like
    // with like.
    static QRgb Rgb(TColor c) { return ColorToQColor(c).rgb(); }

    LayoutParameters saved_;
    std::unique_ptr<TImageRecord> image_;
};

// Both points get a residual of 10 along x, so their vectors run from (20, 20) and (20, 60) to x =
// 30. Only the colour of the two vectors differs.
TEST_F(ImageOverlayTest, TheSelectedPointsResidualIsInSelectColourTheOthersInThePalette)
{
    LayoutSettings.ResidualsVisible = 1;
    LayoutSettings.ShowResiduals = 1;
    LayoutSettings.ResidualFactor = 1.0;
    LayoutSettings.ImageMinError = 0.0;
    LayoutSettings.ImageMaxError = 20.0;
    AddPoint(1, 20, 20, 10, 0);
    AddPoint(2, 20, 60, 10, 0);
    // Selected is an index into the list, so 0 picks point 1 at (20, 20).
    image_->ImagePoints->Selected = 0;
    TOverlayState state;
    const QImage picture = Render(state);
    // Pixel (25, 20) lies halfway along the selected point's vector.
    EXPECT_EQ(picture.pixel(25, 20), Rgb(Magenta));
    // The expected colour is worked out the same way for the length 10 on the error range 0 to 20,
    // with the layout's own colour map and limit.
    const TColor palette = ValueToPaletteColor(LayoutSettings.ColorMap, LayoutSettings.ColorRight,
                                               LayoutSettings.ColorLeft, 10.0, 0.0, 20.0, LayoutSettings.ResidualLimit);
    EXPECT_EQ(picture.pixel(25, 60), Rgb(palette));
    // This guards against the palette colour happening to be magenta, which would let the check
    // above pass for the wrong reason.
    EXPECT_NE(picture.pixel(25, 60), Rgb(Magenta));
    // The points themselves: the selected one highlighted, the other in its style colour.
    EXPECT_EQ(picture.pixel(21, 61), Rgb(Blue));
}

TEST_F(ImageOverlayTest, ResidualEllipsesTakeThePixelDifferenceAtTheScale)
{
    LayoutSettings.ResidualsVisible = 1;
    // Mode 2 draws the residual as an ellipse instead of a vector.
    LayoutSettings.ShowResiduals = 2;
    LayoutSettings.ResidualFactor = 2.0;
    LayoutSettings.ImageMinError = 0.0;
    LayoutSettings.ImageMaxError = 20.0;
    AddPoint(1, 20, 20, 3, 4);  // pixel difference (6, 8), at scale 2 semi-axes 12 and 16
    TOverlayState state;
    // At scale 2 the point at (20, 20) sits at pixel (40, 40). The horizontal semi-axis of 12 puts
    // the left edge at x = 28, and the vertical one of 16 puts the top at y = 24.
    state.Scale = 2.0;
    const QImage picture = Render(state);
    const QRgb white = QColor(Qt::white).rgb();
    EXPECT_NE(picture.pixel(40 - 12, 40), white);
    EXPECT_NE(picture.pixel(40, 40 - 16), white);
    // Two pixels beyond each edge stay white, so the axes are not larger than 12 and 16.
    EXPECT_EQ(picture.pixel(40 - 14, 40), white);
    EXPECT_EQ(picture.pixel(40, 40 - 18), white);
}

TEST_F(ImageOverlayTest, ALaterLayerCoversAnEarlierOne)
{
    AddPoint(1, 20, 20, 0, 0);
    TOverlayState state;
    // Without an epipolar line, the pixel right of the point is the point's blue square.
    EXPECT_EQ(Render(state).pixel(21, 20), Rgb(Blue));

    LayoutSettings.EpipolarLine = LineStyleRecord{};
    LayoutSettings.EpipolarLine.Show = 1;
    LayoutSettings.EpipolarLine.Color = Green;
    LayoutSettings.EpipolarLine.LineWidth = 1;
    // The green line runs along y = 20 through the point, and it is drawn after the points.
    state.HasEpipolarLine = true;
    state.EpipolarStart.X = 0;
    state.EpipolarStart.Y = 20;
    state.EpipolarEnd.X = 50;
    state.EpipolarEnd.Y = 20;
    const QImage picture = Render(state);
    EXPECT_EQ(picture.pixel(21, 20), Rgb(Green));
    // The pixel below the line keeps the point's colour, so the green above it comes from the line
    // and not from a recoloured point.
    EXPECT_EQ(picture.pixel(20, 21), Rgb(Blue));
    EXPECT_EQ(picture.pixel(90, 20), Rgb(Green));  // the infinite line goes past its end points
}

TEST_F(ImageOverlayTest, TheLastMeasurementAndTheSelectionAreHighlighted)
{
    // Points in the SelectedPoints list and the last measured point are drawn in the select
    // colour. They are checked one pixel right of each position, on the size-2 square.
    image_->SelectedPoints = std::make_unique<TCoordinateListXY>();
    ImagePointRecord p;
    p.X = 30;
    p.Y = 30;
    image_->SelectedPoints->Points.push_back(p);
    ImagePointRecord last;
    last.X = 70;
    last.Y = 40;
    TOverlayState state;
    state.LastMeasuredPoint = &last;
    const QImage picture = Render(state);
    EXPECT_EQ(picture.pixel(31, 30), Rgb(Magenta));
    EXPECT_EQ(picture.pixel(71, 40), Rgb(Magenta));
}

TEST_F(ImageOverlayTest, EllipseEdgePointsSitOnPixelCentresAtTheScale)
{
    const AlgorithmParameters savedAlgorithm = AlgorithmSettings;
    // With the shift of 1 and scale 2, edge point (10, 20) lands on ((10 + 0.5) * 2, (20 + 0.5) *
    // 2) = (21, 41).
    LayoutSettings.PixelCenterShift = 1;
    // Algorithm 3 with PlotResult set makes the overlay plot the stored ellipse edge points.
    // AlgorithmSettings is global, so it is saved above and restored at the end.
    AlgorithmSettings.Algorithm = 3;
    AlgorithmSettings.PlotResult = 1;
    AlgorithmSettings.Ell_Adjustment = 0;
    ImagePointRecord edge;
    edge.X = 10;
    edge.Y = 20;
    AlgorithmSettings.Ell_EdgePoints = {edge};
    AlgorithmSettings.Ellipse = {40, 40, 0, 0, 0};
    TOverlayState state;
    state.Scale = 2.0;
    state.Mode = TMeasureMode::MeasureImagePoints;
    const QImage picture = Render(state);
    // A green plus of half size 7 about (21, 41).
    EXPECT_EQ(picture.pixel(21 - 7, 41), Rgb(Green));
    EXPECT_EQ(picture.pixel(21, 41 - 7), Rgb(Green));
    EXPECT_EQ(picture.pixel(21, 41 + 7), Rgb(Green));
    // One pixel past the left arm's end is not green, so the arm reaches exactly 7 pixels from the
    // centre.
    EXPECT_NE(picture.pixel(20 - 7, 41), Rgb(Green));
    // Not in other modes.
    state.Mode = TMeasureMode::Nothing;
    EXPECT_NE(Render(state).pixel(21, 41 - 7), Rgb(Green));
    AlgorithmSettings = savedAlgorithm;
}

TEST_F(ImageOverlayTest, ContourNodesOfTheCurrentContourAreHighlighted)
{
    // The contour styles copy the blue image point style, and both contour layers are switched
    // off. Even so, the nodes still show.
    LayoutSettings.ContourPoint = LayoutSettings.ImagePoint;
    LayoutSettings.ContourPoint.Show = 0;
    LayoutSettings.ContourLine.Show = 0;
    image_->Contours = std::make_unique<TKeyedList<TContour>>();
    // This builds two one-node contours, C0 at (20, 30) and C1 at (60, 30). C1 becomes the current
    // contour.
    for (int k = 0; k < 2; ++k) {
        auto contour = std::make_unique<TContour>();
        contour->Name = QString("C%1").arg(k);
        ImagePointRecord node;
        node.PointNumber = 1;
        node.X = 20 + 40 * k;
        node.Y = 30;
        contour->Nodes.push_back(node);
        if (k == 1)
            image_->CurrentContour = contour.get();
        // The name is copied first because contour is moved in the same call. Reading
        // contour->Name as an argument next to std::move(contour) could see the pointer already
        // moved out.
        const QString name = contour->Name;
        image_->Contours->Add(name, std::move(contour));
    }
    const QImage picture = Render();
    EXPECT_EQ(picture.pixel(21, 30), Rgb(Blue));
    EXPECT_EQ(picture.pixel(61, 30), Rgb(Magenta));
}

TEST_F(ImageOverlayTest, RasterLinesAreSpacedByTheAxisLengthOverTheCount)
{
    // Count 2, value 5, axis length 10: five lines each way, 5 apart, 10 long.
    const std::vector<TRasterSegment> segments = RasterSegments(2, 5.0, 10.0);
    // The count of 2 at spacing 5 gives lines at -10, -5, 0, 5 and 10. That makes five each way,
    // ten segments in all.
    ASSERT_EQ(segments.size(), 10u);
    for (int i = 0; i < 5; ++i) {
        // The first five segments are vertical (constant X) and the last five horizontal (constant
        // Y), both in ascending order.
        const TRasterSegment& alongY = segments[size_t(i)];
        const TRasterSegment& alongX = segments[size_t(5 + i)];
        EXPECT_DOUBLE_EQ(alongY.X1, -10.0 + 5.0 * i);
        EXPECT_DOUBLE_EQ(alongY.X2, alongY.X1);
        EXPECT_DOUBLE_EQ(alongY.Y2 - alongY.Y1, 10.0);
        EXPECT_DOUBLE_EQ(alongX.Y1, -10.0 + 5.0 * i);
        EXPECT_DOUBLE_EQ(alongX.Y2, alongX.Y1);
        EXPECT_DOUBLE_EQ(alongX.X2 - alongX.X1, 10.0);
    }
    // Without a count only the lines through the origin.
    const std::vector<TRasterSegment> single = RasterSegments(0, 5.0, 10.0);
    ASSERT_EQ(single.size(), 2u);
    EXPECT_DOUBLE_EQ(single[0].X1, 0.0);
}

TEST_F(ImageOverlayTest, CloudThinningDrawsEveryPointBelowTheLimitAndFinishes)
{
    struct Case {
        int count, limit, step;
    };
    // Each case is {count, limit, expected step}. A limit of 0 gives step 1, and a negative limit
    // behaves like its magnitude. A count at or below the limit, or an empty cloud, gives 1, and
    // 1999 at 1000 also gives 1, so the step does not round up.
    const Case cases[] = {{5, 0, 1}, {10000, 1000, 10}, {10000, -1000, 10}, {5, 1000, 1}, {0, 1000, 1}, {1999, 1000, 1}};
    for (const Case& c : cases) {
        const int step = CloudStep(c.count, c.limit);
        EXPECT_EQ(step, c.step) << c.count << " " << c.limit;
    }
    // The indices drawn for 10 000 points at a limit of 1 000: 0, 10 ... 9990.
    std::vector<int> drawn;
    // With step 10 the loop visits 0, 10, ... 9990, which is exactly 1000 indices. The loop also
    // ends, as the test name requires.
    for (int i = 0; i < 10000; i += CloudStep(10000, 1000))
        drawn.push_back(i);
    ASSERT_EQ(drawn.size(), 1000u);
    EXPECT_EQ(drawn[1], 10);
    EXPECT_EQ(drawn.back(), 9990);
}

TEST_F(ImageOverlayTest, ASmallCloudDrawsEveryPointAndLeavesTheOrientation)
{
    // A synthetic aerial orientation, copied into before so the drawing can later be shown to
    // leave it unchanged.
    image_->Orientation = SyntheticImage(SyntheticCameraKind::Aerial, CalibrationBrown, 0);
    const ImageParameterSet before = image_->Orientation;
    auto body = std::make_unique<TBodyRecord>();
    body->PointCloud = std::make_unique<TPointCloud>();
    TPointCloud& cloud = *body->PointCloud;
    // The cloud's point style is the fixture's blue square recoloured green, so cloud points can
    // be told apart from image points.
    cloud.CloudStyle.Point = LayoutSettings.ImagePoint;
    cloud.CloudStyle.Point.Color = Green;
    const XYZcoordinates objects = SyntheticObjectPoints(SyntheticCameraKind::Aerial);
    ASSERT_GE(objects.size(), 5u);
    for (size_t i = 0; i < 5; ++i)
        cloud.CloudPoints.push_back({0, objects[i].X, objects[i].Y, objects[i].Z});
    cloud.CloudCount = 5;
    // AddBody takes ownership of body. As the only body, it is expected at index 0.
    ASSERT_EQ(ProjectObjects.AddBody(body, "cloud", true), 0);
    LayoutSettings.PointCloud.Show = 1;
    // The scale fits the larger sensor side into 90 pixels, so every projected point lands inside
    // the 100-pixel picture.
    const double s = 90.0 / std::max(before.Interior.Sx, before.Interior.Sy);
    TOverlayState state;
    state.Scale = s;
    // A limit above the cloud's size draws every point too (and finishes).
    for (const int limit : {0, 1000}) {
        LayoutSettings.LimitPointcloud = limit;
        const QImage picture = Render(state);
        for (size_t i = 0; i < 5; ++i) {
            ImagePointRecord q, pixel;
            // Each object point is projected and mapped with the same ImageToPixel transform and
            // scale the overlay uses. Its green square is then checked one pixel to the right.
            ASSERT_TRUE(ProjectObjectPoint(*image_, objects[i], q, true, pixel));
            const QPoint at = ImageToScreen(q, image_->Orientation.ImageToPixel, s);
            ASSERT_TRUE(picture.rect().contains(at + QPoint(1, 0)));
            EXPECT_EQ(picture.pixel(at.x() + 1, at.y()), Rgb(Green)) << i << " at limit " << limit;
        }
    }
    // All six exterior parameters must be exactly equal after both renders, since projecting the
    // cloud must not move the camera.
    const ExteriorOrientation& after = image_->Orientation.Exterior;
    EXPECT_EQ(after.X0, before.Exterior.X0);
    EXPECT_EQ(after.Y0, before.Exterior.Y0);
    EXPECT_EQ(after.Z0, before.Exterior.Z0);
    EXPECT_EQ(after.Omega, before.Exterior.Omega);
    EXPECT_EQ(after.Phi, before.Exterior.Phi);
    EXPECT_EQ(after.Kappa, before.Exterior.Kappa);
}

TEST_F(ImageOverlayTest, CovarianceEllipseAxesAreStandardDeviations)
{
    struct Case {
        // a and b are the variances, c the covariance, axis1 and axis2 the expected semi-axes and
        // angle that of the larger axis.
        double a, b, c, axis1, axis2, angle;
    };
    const double pi = std::acos(-1.0);
    // The semi-axes are the square roots of the covariance matrix's eigenvalues. For (5, 5, 3) the
    // eigenvalues are 5 + 3 = 8 and 5 - 3 = 2, giving √8 and √2 at 45 degrees. For (1, 1, 1) they
    // are 2 and 0.
    const Case cases[] = {
        {9.0, 4.0, 0.0, 3.0, 2.0, 0.0},
        {4.0, 9.0, 0.0, 3.0, 2.0, pi / 2},
        {5.0, 5.0, 3.0, std::sqrt(8.0), std::sqrt(2.0), pi / 4},
        {1.0, 1.0, 1.0, std::sqrt(2.0), 0.0, pi / 4},  // singular: the small axis is 0, never NaN
        {0.1, 0.1, 0.1, std::sqrt(0.2), 0.0, pi / 4},
    };
    for (const Case& c : cases) {
        // The outputs start at -1, so a call that leaves them unset fails the checks.
        double a1 = -1, a2 = -1, angle = 0;
        CovarianceEllipse(c.a, c.b, c.c, a1, a2, angle);
        EXPECT_NEAR(a1, c.axis1, 1e-9);
        // The small axis gets a looser tolerance, because near zero it is the square root of a
        // value close to 0.
        EXPECT_NEAR(a2, c.axis2, 1e-7);
        EXPECT_FALSE(std::isnan(a2));
        EXPECT_NEAR(angle, c.angle, 1e-9);
    }
}

}  // namespace

// ---- further layers ------------------------------------------------------------------------------

namespace {

constexpr TColor Red = 0x0000FF;
constexpr TColor Yellow = 0x00FFFF;
constexpr TColor DarkGreen = 0x008000;
constexpr TColor Cyan = 0xFFFF00;

// Every layer's switch off, so that each test shows only what it turns on.
void HideAllLayers()
{
    LayoutParameters& L = LayoutSettings;
    // Each line style and each point style is switched off in turn. The banner, cloud, polygon,
    // residual and deformation layers follow below.
    for (LineStyleRecord* line : {&L.ImageSystemLine, &L.XYZSystemLine, &L.RasterLine, &L.EpipolarLine,
                                  &L.ContourLine, &L.TriangulationLine})
        line->Show = 0;
    for (PointStyleRecord* point : {&L.InterestPoint, &L.ModelPoint, &L.ObjectPoint, &L.CursorSymbol, &L.ContourPoint})
        point->Show = 0;
    L.PointBanner.Show = 0;
    L.PointCloud.Show = 0;
    L.Polygon.Show = 0;
    L.ResidualsVisible = 0;
    L.ObjectResidualsVisible = 0;
    L.DeformationsVisible = 0;
}

LineStyleRecord Line(TColor color)
{
    // A shown line of width 1 in the given colour. Width 1 makes the single pixels on its path
    // predictable.
    LineStyleRecord line;
    line.Show = 1;
    line.Color = color;
    line.LineWidth = 1;
    return line;
}

// A shown point style. The default size of 2 draws a square of radius 1, so tests probe the pixel
// right of a point's centre.
PointStyleRecord Square(TColor color, int size = 2)
{
    PointStyleRecord point;
    point.Show = 1;
    point.Color = color;
    point.Size = size;
    return point;
}

// A vertical image from 100 units above the plane Z = 0 with principal distance 100: object (X, Y, 0)
// lands on image and pixel position (X, Y).
void LookDown(TImageRecord& image)
{
    image.Orientation.Exterior.Z0 = 100;
    // The principal distance is stored negative. Its magnitude equals the height of 100, so the
    // image scale is 1:1, which the banner test reads as m = 1:1.
    image.Orientation.Interior.Ck = -100;
}

// Exact equality on all nine rotation matrix elements (indexed from 1), position, angles, mean
// scale and coordinate system. Rendering must leave the orientation bit for bit the same.
bool SameExterior(const ExteriorOrientation& a, const ExteriorOrientation& b)
{
    for (int i = 1; i <= 3; ++i)
        for (int j = 1; j <= 3; ++j)
            if (a.RotationMatrix(i, j) != b.RotationMatrix(i, j))
                return false;
    return a.X0 == b.X0 && a.Y0 == b.Y0 && a.Z0 == b.Z0 && a.Omega == b.Omega && a.Phi == b.Phi &&
           a.Kappa == b.Kappa && a.MeanScale == b.MeanScale && a.CoordSystem == b.CoordSystem;
}

// Builds on the base fixture with every layer hidden, image points included. It also saves
// FunctionSettings and AlgorithmSettings and points the image straight down, so object (X, Y, 0)
// appears at pixel (X, Y).
class OverlayLayerTest : public ImageOverlayTest {
protected:
    void SetUp() override
    {
        ImageOverlayTest::SetUp();
        HideAllLayers();
        LayoutSettings.ImagePoint.Show = 0;
        savedFunction_ = FunctionSettings;
        savedAlgorithm_ = AlgorithmSettings;
        LookDown(*image_);
    }
    void TearDown() override
    {
        // CurrentModel is cleared because a test may point it at a model on its own stack. Without
        // this, later tests would see a dangling pointer.
        ClearFloatingMark();
        CurrentModel = nullptr;
        FunctionSettings = savedFunction_;
        AlgorithmSettings = savedAlgorithm_;
        ImageOverlayTest::TearDown();
    }

    TBodyRecord* AddBody(const QString& name, const std::vector<ObjectPointRecord>& points)
    {
        auto body = std::make_unique<TBodyRecord>();
        // The point list is given its owning body.
        body->Points = std::make_unique<TCoordinateListXYZ>(body.get());
        for (const ObjectPointRecord& p : points)
            AddPointXYZ(*body->Points, p);
        // The pointer is kept before AddBody takes the unique_ptr, so the test can still reach the
        // body after ownership moves.
        TBodyRecord* kept = body.get();
        EXPECT_GE(ProjectObjects.AddBody(body, name, true), 0);
        return kept;
    }

    QPoint Screen(const ObjectPointRecord& p, double s = 1.0)
    {
        ImagePointRecord q, pixel;
        EXPECT_TRUE(ProjectObjectPoint(*image_, p, q, true, pixel));
        return ImageToScreen(q, image_->Orientation.ImageToPixel, s);
    }

    FunctionParameters savedFunction_;
    AlgorithmParameters savedAlgorithm_;
};

}  // namespace

TEST_F(OverlayLayerTest, ImageAxesPassThroughTheOriginAndHSitsAtThePrincipalPoint)
{
    // Ten pixels per image unit, the image origin at pixel (20, 20), format -2 .. 6 both ways.
    SetTransform2D(image_->Orientation.ImageToPixel, 20, 10, 0, 20, 0, 10, 0, 0);
    InteriorOrientation& io = image_->Orientation.Interior;
    io.FormatXmin = io.FormatYmin = -2;
    io.FormatXmax = io.FormatYmax = 6;
    io.Xh = 0.1;
    // The principal point (0.1, -0.2) maps to pixel (20 + 1, 20 - 2) = (21, 18).
    io.Yh = -0.2;
    image_->OpticImageCircle = 4.0;  // radius 20 pixels about (21, 18)
    LayoutSettings.ImageSystemLine = Line(Red);
    const QRgb red = Rgb(Red), white = QColor(Qt::white).rgb();
    // How many pixels of the ring 20 pixels about the principal point are drawn.
    auto ringPixels = [&](const QImage& picture) {
        int n = 0;
        for (int y = 0; y < picture.height(); ++y)
            for (int x = 0; x < picture.width(); ++x) {
                const double d = std::hypot(x - 21.0, y - 18.0);
                // Pixels within one pixel of the axis lines x = 20 and y = 20 are left out, so the
                // axes crossing the ring are not counted as ring.
                if (d > 18.5 && d < 21 && std::abs(x - 20) > 1 && std::abs(y - 20) > 1 && picture.pixel(x, y) == red)
                    ++n;
            }
        return n;
    };
    for (const int count : {0, 1}) {
        SCOPED_TRACE(count);
        LayoutSettings.ImageSystemLine.Count = count;
        const QImage picture = Render();
        // The axes through the image origin, not through the principal point.
        EXPECT_EQ(picture.pixel(20, 70), red);
        EXPECT_EQ(picture.pixel(20, 95), red);  // infinite: past the format
        EXPECT_EQ(picture.pixel(70, 20), red);
        // At y = 18 (the principal point's row) there is no line, so the x axis runs through the
        // image origin.
        EXPECT_EQ(picture.pixel(70, 18), white);
        EXPECT_EQ(picture.pixel(21, 70), white);
        // "H'": the square of radius 1 about (21, 18), one pixel (0.1 unit) right of the y axis.
        EXPECT_EQ(picture.pixel(22, 17), red);
        EXPECT_EQ(picture.pixel(22, 18), red);
        // Two pixels right of the centre is white, so the mark is the radius-1 square and not
        // something larger.
        EXPECT_EQ(picture.pixel(23, 18), white);
        // The optics circle only with a count, dashed.
        if (count == 0)
            EXPECT_EQ(ringPixels(picture), 0);
        else
            EXPECT_GT(ringPixels(picture), 40);
    }
    LayoutSettings.ImageSystemLine.Show = 0;
    // With the style hidden, the axis pixel is white again.
    EXPECT_EQ(Render().pixel(20, 70), white);
}

TEST_F(OverlayLayerTest, TheMarkOfNothingAndFloatingMarkModesAndTheAxesFloatingMark)
{
    LayoutSettings.CursorSymbol = Square(Red);
    ImagePointRecord mark;
    mark.X = 30;
    mark.Y = 30;
    // With LookDown, object (70, 60, 0) projects to pixel (70, 60). Its square is probed at (71,
    // 60), and the mark's at (31, 30).
    const ObjectPointRecord floating = ObjectPointAt(70, 60, 0, 0);  // projects to (70, 60)
    struct Case {
        TMeasureMode mode;
        bool markSet, floatingPlaced, axesShown;
        bool atMark, atFloating;
        bool oriented = true;
    };
    // Each case is {mode, mark set, floating placed, axes shown, expect at mark, expect at
    // floating, oriented}. An unoriented image is modelled by a CoordSystem of 0.
    const Case cases[] = {
        {TMeasureMode::Nothing, true, false, false, true, false},
        {TMeasureMode::Nothing, false, false, false, false, false},
        {TMeasureMode::Measure3Dmark, true, true, false, false, true},
        {TMeasureMode::Measure3Dmark, true, false, false, false, false},
        {TMeasureMode::MeasureImagePoints, true, true, false, false, false},
        // The object axes' layer carries the floating mark in every mode.
        {TMeasureMode::MeasureImagePoints, true, true, true, false, true},
        // Placed or not: the mark where it was left.
        {TMeasureMode::Nothing, false, false, true, false, true},
        // An image without orientation shows no floating mark at all (not at its origin).
        {TMeasureMode::Measure3Dmark, false, true, false, false, false, false},
        {TMeasureMode::MeasureImagePoints, false, true, true, false, false, false},
    };
    // The test needs an oriented image to start from. The unoriented cases set the system to 0 and
    // it is restored after the loop.
    const int system = image_->Orientation.Exterior.CoordSystem;
    ASSERT_NE(system, 0);
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << int(c.mode) << " mark " << c.markSet << " floating " << c.floatingPlaced
                                        << " axes " << c.axesShown << " oriented " << c.oriented);
        image_->Orientation.Exterior.CoordSystem = c.oriented ? system : 0;
        // The axes style is rebuilt for every case, and its Show follows the case.
        LayoutSettings.XYZSystemLine = Line(Blue);
        LayoutSettings.XYZSystemLine.Show = c.axesShown;
        LayoutSettings.XYZSystemLine.Value = 5;
        if (c.floatingPlaced)
            PlaceFloatingMark(floating);
        else
            ClearFloatingMark();
        TOverlayState state;
        state.Mode = c.mode;
        state.MarkPoint = c.markSet ? &mark : nullptr;
        const QImage picture = Render(state);
        EXPECT_EQ(picture.pixel(31, 30) == Rgb(Red), c.atMark);
        EXPECT_EQ(picture.pixel(71, 60) == Rgb(Red), c.atFloating);
        // Counting red over the whole picture catches a mark drawn anywhere else, such as at the
        // image origin for an unoriented image.
        int red = 0;
        for (int y = 0; y < picture.height(); ++y)
            for (int x = 0; x < picture.width(); ++x)
                red += picture.pixel(x, y) == Rgb(Red);
        EXPECT_EQ(red > 0, c.atMark || c.atFloating) << red << " red pixels";
    }
    image_->Orientation.Exterior.CoordSystem = system;
    // Before any floating-mark measuring the axes' layer shows the mark at the origin.
    FloatingMarkPoint = ObjectPointRecord();
    ClearFloatingMark();
    LayoutSettings.XYZSystemLine.Show = 1;
    {
        TOverlayState state;
        state.Mode = TMeasureMode::MeasureImagePoints;
        const QImage picture = Render(state);
        int red = 0;
        for (int y = 0; y < 6; ++y)
            for (int x = 0; x < 6; ++x)
                red += picture.pixel(x, y) == Rgb(Red);
        EXPECT_GT(red, 0);
    }
    // Hidden cursor symbol (as while the floating mark runs): no mark point, but the running floating
    // mark still shows, in its style.
    LayoutSettings.XYZSystemLine.Show = 0;
    LayoutSettings.CursorSymbol.Show = 0;
    PlaceFloatingMark(floating);
    TOverlayState state;
    state.MarkPoint = &mark;
    state.Mode = TMeasureMode::Nothing;
    // With the cursor symbol hidden, the mark point at (30, 30) leaves no red, in Nothing mode.
    EXPECT_NE(Render(state).pixel(31, 30), Rgb(Red));
    state.Mode = TMeasureMode::Measure3Dmark;
    // In floating-mark mode, the placed floating mark still appears at (71, 60) in the cursor
    // symbol's red.
    EXPECT_EQ(Render(state).pixel(71, 60), Rgb(Red));
}

// A point found by Goto carries its body's style: it is drawn with its number in every mode, the
// number only where the style shows labels.
TEST_F(OverlayLayerTest, AMarkWithItsOwnStyleShowsThePointWithItsNumberInEveryMode)
{
    LayoutSettings.CursorSymbol = Square(Red);
    LayoutSettings.CursorSymbol.Show = 0;  // the mark's cursor symbol off: only the point shows
    ImagePointRecord mark;
    mark.X = 30;
    mark.Y = 30;
    mark.PointNumber = 101;
    const QPoint at = ImageToScreen(mark, image_->Orientation.ImageToPixel, 1.0);
    // Counts the pixels in an inclusive rectangle that satisfy the given predicate.
    auto count = [](const QImage& picture, QRect area, auto&& wanted) {
        int n = 0;
        for (int y = area.top(); y <= area.bottom(); ++y)
            for (int x = area.left(); x <= area.right(); ++x)
                n += wanted(picture.pixel(x, y));
        return n;
    };
    // A 5 by 5 box centred on the mark, large enough for the size-3 square.
    const QRect symbol(at - QPoint(2, 2), QSize(5, 5));
    const QRect label(at + QPoint(4, -4), QSize(40, 24));  // right of the symbol, where the number goes
    struct Case {
        const char* name;
        TMeasureMode mode;
        bool styled, labels;
        bool pointShown, numberShown;
    };
    const Case cases[] = {
        {"Nothing", TMeasureMode::Nothing, true, true, true, true},
        {"measuring object points", TMeasureMode::MeasureObjectPoints, true, true, true, true},
        {"floating mark", TMeasureMode::Measure3Dmark, true, true, true, true},
        {"a style without labels", TMeasureMode::Nothing, true, false, true, false},
        {"no style: the cursor symbol's mark only", TMeasureMode::Nothing, false, true, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh green size-3 style for each case. ShowLabels decides whether the number 101 is
        // drawn.
        PointStyleRecord style = Square(Green, 3);
        style.ShowLabels = c.labels ? 1 : 0;
        TOverlayState state;
        state.Mode = c.mode;
        state.MarkPoint = &mark;
        state.MarkStyle = c.styled ? &style : nullptr;
        const QImage picture = Render(state);
        EXPECT_EQ(count(picture, symbol, [](QRgb p) { return p == Rgb(Green); }) > 0, c.pointShown);
        const int ink = count(picture, label, [](QRgb p) { return p != qRgb(255, 255, 255); });
        // More than 5 non-white pixels in the label area counts as drawn text.
        EXPECT_EQ(ink > 5, c.numberShown) << ink << " pixels of text";
    }
}

TEST_F(OverlayLayerTest, ModelPointsUseTheModelsOrientationAndLeaveTheImagesAsItWas)
{
    auto right = MakeImage(2, 100, 100);
    LookDown(*right);
    TModelRecord model;
    model.LeftImage = image_.get();
    model.RightImage = right.get();
    model.LeftExterior = image_->Orientation.Exterior;
    // The left model camera at X0 = 10 draws each point 10 pixels further left, so (40, 40)
    // appears at (30, 40). The right camera at Y0 = -20 moves points 20 pixels down, so (40, 40)
    // appears at (40, 60).
    model.LeftExterior.X0 = 10;  // the model sees everything 10 units further left
    model.RightExterior = right->Orientation.Exterior;
    model.RightExterior.Y0 = -20;
    model.ModelPoints = std::make_unique<TBodyRecord>();
    model.ModelPoints->Points = std::make_unique<TCoordinateListXYZ>(model.ModelPoints.get());
    AddPointXYZ(*model.ModelPoints->Points, ObjectPointAt(40, 40, 0, 1));
    AddPointXYZ(*model.ModelPoints->Points, ObjectPointAt(60, 20, 0, 2));
    // Point 2, at index 1, is the list's current point and is drawn in the select colour.
    model.ModelPoints->Points->Selected = 1;
    // The model lives on this test's stack. TearDown clears CurrentModel before the model goes
    // away.
    CurrentModel = &model;
    LayoutSettings.ModelPoint = Square(Green);
    struct Case {
        TImageRecord* image;
        QPoint first, second, unmoved;
    };
    const Case cases[] = {{image_.get(), {30, 40}, {50, 20}, {40, 40}}, {right.get(), {40, 60}, {60, 40}, {40, 40}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.image->ImageNumber);
        const ImageParameterSet before = c.image->Orientation;
        const QImage picture = Render({}, c.image);
        EXPECT_EQ(picture.pixel(c.first.x() + 1, c.first.y()), Rgb(Green));
        EXPECT_EQ(picture.pixel(c.second.x() + 1, c.second.y()), Rgb(Magenta));  // the list's current point
        // Nothing green appears where the image's own orientation would put the first point, so
        // only the model's orientation was used.
        EXPECT_NE(picture.pixel(c.unmoved.x() + 1, c.unmoved.y()), Rgb(Green));
        EXPECT_TRUE(SameExterior(c.image->Orientation.Exterior, before.Exterior));
        // Both the exterior and the saved exterior of each image must match their state before the
        // render.
        EXPECT_TRUE(SameExterior(c.image->Orientation.SavedExterior, before.SavedExterior));
    }
    // An image outside the model: its own orientation.
    auto other = MakeImage(3, 100, 100);
    LookDown(*other);
    EXPECT_EQ(Render({}, other.get()).pixel(41, 40), Rgb(Green));
}

TEST_F(OverlayLayerTest, BannerLinesFollowTheContentBits)
{
    LayoutSettings.MetricUnitsObject = 1;  // mm
    LayoutSettings.DecimalsObject = 1;
    // Px is the pixel size used for the GSD line. At scale 1:1 that makes a GSD of 0.01.
    image_->Orientation.Interior.Px = 0.01;
    ObjectPointRecord p = ObjectPointAt(0, 0, 0, 17);  // straight below the centre: D 100, m 1:1 at c = 100
    p.SX = 0.25;
    p.SY = -0.5;
    p.SZ = 1;
    auto mm = [](double v) { return FormatValueUnit(v, LengthFamily, 1, 0, 1, true); };
    struct Case {
        std::uint8_t bits;
        QString text;
    };
    // Each bit adds its own lines, each ending in a carriage return: 1 the number, 2 the
    // coordinates, 4 the SX, SY and SZ values, 8 the distance, 16 the scale and 32 the GSD. Bit 0
    // alone gives an empty text, and combined bits keep this order.
    const Case cases[] = {
        {0, ""},
        {1, "Pt.No.=17\r"},
        {2, "X=" + mm(0) + "\rY=" + mm(0) + "\rZ=" + mm(0) + "\r"},
        {4, "dX=" + mm(0.25) + "\rdY=" + mm(-0.5) + "\rdZ=" + mm(1) + "\r"},
        {8, "D=" + mm(100) + "\r"},
        {16, "m=1:1\r"},
        {32, "GSD=" + mm(0.01) + "\r"},
        {1 | 8 | 16, "Pt.No.=17\rD=" + mm(100) + "\rm=1:1\r"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(BannerText(*image_, p, c.bits), c.text) << int(c.bits);
    // Farther away and off the axis: D = 250, the image point at distance 0.6 * 100 from the centre.
    image_->Orientation.Exterior.Z0 = 200;
    image_->Orientation.Interior.Ck = -80;
    const ObjectPointRecord far = ObjectPointAt(150, 0, 0, 1);  // D = 250, x' = 80 * 150 / 200 = 60, m = 250 / 100
    EXPECT_EQ(BannerText(*image_, far, 8 | 16), "D=" + mm(250) + "\rm=1:" + FormatValueUnit(2.5, 0, 0, 0, 0, false) + "\r");
    // GSD is the pixel size times the scale number: 0.01 * 2.5 = 0.025.
    EXPECT_EQ(BannerText(*image_, far, 32), "GSD=" + mm(0.025) + "\r");
    // This checks that the formatter prints the digits, so the equal strings above are not equal
    // only because both are empty or wrong.
    EXPECT_TRUE(mm(250).contains("250"));
}

TEST_F(OverlayLayerTest, BannersDeformationChainsMeshesAndPolygonsAreDrawnInTheirStyles)
{
    LayoutSettings.ObjectPoint.Show = 1;
    TBodyRecord* first = AddBody("A", {ObjectPointAt(20, 20, 0, 1), ObjectPointAt(80, 80, 0, 2)});
    TBodyRecord* second = AddBody("B", {ObjectPointAt(25, 20, 0, 1)});
    AddBody("C", {ObjectPointAt(25, 30, 0, 1)});
    // Index 2 of the project's body list is C, the third body added.
    TBodyRecord* third = ProjectObjects.Object(2);
    TBodyRecord* off = AddBody("D", {ObjectPointAt(0, 0, 0, 1)});
    // D is inactive, so its point 1 must not join the chain of point number 1.
    off->BodyActive = false;
    for (TBodyRecord* b : {first, second, third}) {
        b->PointStyle.Point = Square(Blue, 1);
        b->PointStyle.Line = Line(Blue);
    }
    // Deformations enlarged twice: (20, 20) -> (30, 20) -> (30, 40), coloured by the 3D distances 5 and 10.
    LayoutParameters& L = LayoutSettings;
    L.DeformationsVisible = 1;
    L.ShowDeformations = 1;
    L.DeformationFactor = 2;
    L.DeformationMinError = 0;
    L.DeformationMaxError = 20;
    // The expected palette colour for a 3D distance r on the deformation range 0 to 20.
    auto colour = [&](double r) {
        return Rgb(ValueToPaletteColor(L.ColorMap, L.ColorRight, L.ColorLeft, r, 0, 20, L.DeformationLimit));
    };
    QImage picture = Render();
    // Every body's points, not only the first body's: B's chain runs from (25, 20) back over A's point.
    EXPECT_EQ(picture.pixel(18, 20), colour(5));
    EXPECT_EQ(picture.pixel(26, 20), colour(5));
    // C's point is 10 from B's, so at factor 2 the link from (30, 20) goes to (30, 40). Pixel (30,
    // 32) lies on it.
    EXPECT_EQ(picture.pixel(30, 32), colour(10));  // C's link starts where B's ended
    EXPECT_NE(picture.pixel(26, 20), QColor(Qt::white).rgb());
    // Nothing towards the inactive body's point: A's chain would go on from (30, 40) to (-20, -20).
    EXPECT_EQ(picture.pixel(20, 28), QColor(Qt::white).rgb());
    L.ShowDeformations = 0;
    EXPECT_EQ(Render().pixel(30, 32), QColor(Qt::white).rgb());

    // Banner: a note box below right of the point, outlined in the banner's line colour.
    L.PointBanner.Show = 1;
    L.PointBanner.Line = Line(Red);
    L.PointBanner.Line.LineWidth = 4;
    L.PointBanner.Brush = bsClear;
    L.BannerContent = 1;
    picture = Render();
    // The point at (80, 80) has a box whose top edge, with the width-4 outline, covers (87, 84).
    EXPECT_EQ(picture.pixel(80 + 4 + 3, 80 + 4), Rgb(Red));  // top edge of the box
    L.PointBanner.Show = 0;

    // A mesh triangle in the mesh's own line style, closed.
    L.TriangulationLine.Show = 1;
    TriangleRecord t;
    // The sides run (50, 50) to (90, 50), (90, 50) to (50, 90) and back to (50, 50). The probes
    // sit at the middle of each side.
    t.Vertices = {Vector3{50, 50, 0}, Vector3{90, 50, 0}, Vector3{50, 90, 0}};
    // The triangle is put on body A and drawn in the mesh's own cyan style, not in the body's
    // blue.
    first->Triangles.Triangles.push_back(t);
    first->Triangles.TriangleCount = 1;
    first->Triangles.MeshStyle.Line = Line(Cyan);
    picture = Render();
    EXPECT_EQ(picture.pixel(70, 50), Rgb(Cyan));
    EXPECT_EQ(picture.pixel(70, 70), Rgb(Cyan));
    EXPECT_EQ(picture.pixel(50, 70), Rgb(Cyan));  // the closing side
    L.TriangulationLine.Show = 0;
    EXPECT_NE(Render().pixel(70, 50), Rgb(Cyan));

    // Polygons: the body's current one highlighted.
    L.Polygon.Show = 1;
    first->Polygons = std::make_unique<TPolygonList>();
    for (int k = 0; k < 2; ++k) {
        auto polygon = std::make_unique<TPolygonRecord>(0, first, first->PointStyle);
        polygon->Polygon = QString("P%1").arg(k);
        polygon->PolygonStyle.Line = Line(k == 0 ? Yellow : DarkGreen);
        // Polygon points refer to A's point numbers 1 and 2, so both polygons run over the same
        // diagonal.
        AddPolygonPoint(*polygon, 1);
        AddPolygonPoint(*polygon, 2);
        AddPolygon(*first->Polygons, std::move(polygon), false);
    }
    first->Polygons->Current = 1;
    picture = Render();
    // Both run from (20, 20) to (80, 80); the second, current one is drawn last in the select colour.
    EXPECT_EQ(picture.pixel(50, 50), Rgb(Magenta));
    first->Polygons->Current = -1;
    // With no current polygon, the later one, P1, is on top in its own dark green.
    EXPECT_EQ(Render().pixel(50, 50), Rgb(DarkGreen));
}

// The selected object point's residual vector and its deformation chain are drawn in the select
// colour, the other points' in the palette colour of their lengths.
TEST_F(OverlayLayerTest, TheSelectedObjectPointsResidualAndDeformationAreInSelectColour)
{
    LayoutParameters& L = LayoutSettings;
    L.ObjectPoint.Show = 1;
    ObjectPointRecord p1 = ObjectPointAt(20, 20, 0, 1), p2 = ObjectPointAt(20, 60, 0, 2);
    // Both points get a residual of 10 in X, so their vectors end at (30, 20) and (30, 60).
    p1.SX = p2.SX = 10;
    TBodyRecord* first = AddBody("A", {p1, p2});
    TBodyRecord* second = AddBody("B", {ObjectPointAt(25, 20, 0, 1)});
    for (TBodyRecord* b : {first, second}) {
        b->PointStyle.Point = Square(Blue, 1);
        b->PointStyle.Line = Line(Blue);
    }
    auto palette = [&](double r, double minimum, double maximum, double limit) {
        return Rgb(ValueToPaletteColor(L.ColorMap, L.ColorRight, L.ColorLeft, r, minimum, maximum, limit));
    };
    struct Case {
        const char* name;
        bool residuals;
        QPoint selectedAt, otherAt;  // on the first point's drawing, on one of another point
        QRgb other;
    };
    // Factor 1 on the 0 to 20 range for residuals. For deformations, factor 2 on the same range.
    L.ObjectResidualFactor = 1;
    L.ObjectMinError = 0;
    L.ObjectMaxError = 20;
    L.ShowObjectResiduals = 1;
    L.ShowDeformations = 1;
    L.DeformationFactor = 2;
    L.DeformationMinError = 0;
    L.DeformationMaxError = 20;
    const Case cases[] = {
        // Vectors of 10 from (20, 20) and (20, 60) to the right.
        {"residuals", true, {27, 20}, {27, 60}, palette(10, 0, 20, L.ObjectResidualLimit)},
        // A's point 1 runs to (30, 20) over B's; B's own chain runs back to (15, 20).
        {"deformations", false, {28, 20}, {17, 20}, palette(5, 0, 20, L.DeformationLimit)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        L.ObjectResidualsVisible = c.residuals;
        L.DeformationsVisible = !c.residuals;
        // Selected 0 is A's point 1 at (20, 20). After the first render, -1 clears the selection.
        first->Points->Selected = 0;
        QImage picture = Render();
        EXPECT_EQ(picture.pixel(c.selectedAt), Rgb(Magenta));
        EXPECT_EQ(picture.pixel(c.otherAt), c.other);
        EXPECT_NE(c.other, Rgb(Magenta));
        first->Points->Selected = -1;
        picture = Render();
        EXPECT_NE(picture.pixel(c.selectedAt), Rgb(Magenta));
        // Without a selection, the same pixel is still drawn, just in a palette colour.
        EXPECT_NE(picture.pixel(c.selectedAt), QColor(Qt::white).rgb());
    }
}

// A switched-off point of another body is no partner: the chain passes over that body as over one
// without the number, while the body's other points still take part.
TEST_F(OverlayLayerTest, ASwitchedOffPartnerEntersNoDeformationChain)
{
    LayoutParameters& L = LayoutSettings;
    L.ObjectPoint.Show = 1;
    L.DeformationsVisible = 1;
    L.ShowDeformations = 1;
    L.DeformationFactor = 2;
    L.DeformationMinError = 0;
    L.DeformationMaxError = 20;
    const QRgb white = QColor(Qt::white).rgb();
    const QRgb five = Rgb(ValueToPaletteColor(L.ColorMap, L.ColorRight, L.ColorLeft, 5, 0, 20, L.DeformationLimit));
    enum class Partner { Active, Off, Absent };
    // B's point 1 as the case says; A's point 1 then links to (30, 20) over B, or to (30, 40) over C only.
    auto render = [&](Partner partner) {
        // The project is cleared on every call, so each picture is built from these three bodies
        // only.
        ProjectObjects.Clear();
        std::vector<ObjectPointRecord> b{ObjectPointAt(65, 60, 0, 2)};
        if (partner != Partner::Absent) {
            b.push_back(ObjectPointAt(25, 20, 0, 1));
            // PointOff switches B's point 1 off while leaving it in the list.
            b.back().PointOff = partner == Partner::Off ? 1 : 0;
        }
        TBodyRecord* bodies[] = {AddBody("A", {ObjectPointAt(20, 20, 0, 1), ObjectPointAt(60, 60, 0, 2)}),
                                 AddBody("B", b), AddBody("C", {ObjectPointAt(25, 30, 0, 1)})};
        for (TBodyRecord* body : bodies) {
            body->PointStyle.Point = Square(Blue, 1);
            body->PointStyle.Line = Line(Blue);
        }
        return Render();
    };
    // The picture with no partner in B is the reference. A switched-off partner must reproduce it
    // pixel for pixel.
    const QImage absent = render(Partner::Absent);
    const struct {
        const char* name;
        Partner partner;
        QRgb overB;  // on A's link to B's point 1
    } cases[] = {
        {"active partner", Partner::Active, five},
        {"switched-off partner", Partner::Off, white},
        {"no partner", Partner::Absent, white},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QImage picture = render(c.partner);
        EXPECT_EQ(picture.pixel(26, 20), c.overB);
        // B's point 2 at (65, 60) is still a partner of A's point 2 at (60, 60). The distance of
        // 5, doubled, gives a link to (70, 60) through (66, 60).
        EXPECT_EQ(picture.pixel(66, 60), five);  // A's point 2 still links to B's
        EXPECT_EQ(picture == absent, c.partner != Partner::Active);
    }
}

TEST_F(OverlayLayerTest, AGriddedCloudDrawsItsCellsAPlainCloudOnlyItsPoints)
{
    auto body = std::make_unique<TBodyRecord>();
    body->PointCloud = std::make_unique<TPointCloud>();
    TPointCloud& cloud = *body->PointCloud;
    // Points are pushed column by column, so the 3 by 3 grid holds x and y from 20, 40 and 60.
    for (int col = 0; col < 3; ++col)
        for (int row = 0; row < 3; ++row)
            cloud.CloudPoints.push_back({0, 20.0 + 20 * col, 20.0 + 20 * row, 0});
    cloud.CloudCount = 9;
    cloud.PointCloudWidth = 3;
    cloud.PointCloudHeight = 3;
    cloud.PointCloudOrder = 0;
    cloud.CloudStyle.Point = Square(Green, 1);
    cloud.CloudStyle.Line = Line(Blue);
    ASSERT_GE(ProjectObjects.AddBody(body, "grid", true), 0);
    LayoutSettings.PointCloud.Show = 1;
    LayoutSettings.LimitPointcloud = 0;
    struct Case {
        double spacing;
        bool cells;
    };
    for (const Case c : {Case{20.0, true}, Case{0.0, false}}) {
        SCOPED_TRACE(c.spacing);
        cloud.PointCloudRasterX = cloud.PointCloudRasterY = c.spacing;
        // After the spacing changes, the raster index is invalidated so the next render does not
        // reuse one built for the old spacing.
        cloud.InvalidateRasterIndex();
        const QImage picture = Render();
        // These pixels lie halfway between neighbouring grid points. They are blue only when cells
        // are drawn.
        for (const QPoint p : {QPoint(20, 30), QPoint(40, 50), QPoint(60, 30), QPoint(30, 20), QPoint(50, 60)})
            EXPECT_EQ(picture.pixel(p) == Rgb(Blue), c.cells) << p.x() << "," << p.y();
        // The cells are drawn over the points.
        EXPECT_EQ(picture.pixel(40, 40), c.cells ? Rgb(Blue) : Rgb(Green));
    }
}

TEST_F(OverlayLayerTest, TheEpipolarCurveIsDrawnWithDistortionTheLineWithout)
{
    LayoutSettings.EpipolarLine = Line(Green);
    XYcoordinates curve;
    for (int i = 0; i <= 4; ++i) {
        ImagePointRecord p;
        p.X = 10 + 10 * i;
        // The curve alternates between y = 20 and y = 40, while its end points both sit at y = 20.
        p.Y = 20 + (i % 2) * 20;  // a zigzag: 20, 40, 20, 40, 20
        curve.push_back(p);
    }
    TOverlayState state;
    state.HasEpipolarLine = true;
    state.EpipolarStart = curve.front();
    state.EpipolarEnd = curve.back();
    state.EpipolarCurve = &curve;
    for (const bool distortion : {true, false}) {
        SCOPED_TRACE(distortion);
        FunctionSettings.EpipolarDistortion = distortion;
        const QImage picture = Render(state);
        // Pixel (15, 30) lies on the stroke from (10, 20) to (20, 40), and only the curve passes
        // there. Pixel (35, 20) is on the straight line between the end points.
        EXPECT_EQ(picture.pixel(15, 30) == Rgb(Green), distortion);  // on the first zigzag stroke
        EXPECT_EQ(picture.pixel(35, 20) == Rgb(Green), !distortion);  // on the straight line
        EXPECT_EQ(picture.pixel(90, 20) == Rgb(Green), !distortion);  // the line runs on past its ends
    }
}

// The straight epipolar line sets the end-mark flag of its style, whose copy draws the image residual
// vectors: drawn after them, it gives them circles from the next paint on; the curve leaves the flag.
TEST_F(OverlayLayerTest, ResidualVectorsEndInCirclesOnceAStraightEpipolarLineWasDrawn)
{
    LayoutSettings.ImagePoint = Square(Blue, 0);
    LayoutSettings.ResidualsVisible = 1;
    LayoutSettings.ShowResiduals = 1;
    LayoutSettings.ResidualFactor = 1.0;
    LayoutSettings.ImageMinError = 0.0;
    LayoutSettings.ImageMaxError = 40.0;
    AddPoint(1, 20, 50, 20, 0);  // the vector runs from (20, 50) to (40, 50)
    // The line runs from (10, 10) to (90, 12), far above the vector at y = 50, so it cannot paint
    // the probed area itself.
    XYcoordinates curve(2);
    curve[0].X = 10;
    curve[0].Y = 10;
    curve[1].X = 90;
    curve[1].Y = 12;
    const QRgb white = QColor(Qt::white).rgb();
    // Something drawn just above the vector's end, where only its end circle reaches.
    auto circled = [white](const QImage& picture) {
        for (int x = 38; x <= 42; ++x)
            for (int y = 44; y <= 47; ++y)
                if (picture.pixel(x, y) != white)
                    return true;
        return false;
    };
    const struct Case {
        const char* name;
        bool line;
        bool distortion;
        bool circles;  // from the second paint on
    } cases[] = {
        {"no epipolar line", false, false, false},
        {"straight line", true, false, true},
        {"curve", true, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The style is rebuilt for each case, so an end-mark flag set by an earlier case does not
        // carry over.
        LayoutSettings.EpipolarLine = Line(Green);
        LayoutSettings.EpipolarLine.LineWidth = 4;  // end circles of radius 4
        FunctionSettings.EpipolarDistortion = c.distortion;
        TOverlayState state;
        state.HasEpipolarLine = c.line;
        state.EpipolarStart = curve.front();
        state.EpipolarEnd = curve.back();
        state.EpipolarCurve = &curve;
        EXPECT_FALSE(circled(Render(state)));
        // The flag is read after the first paint. Only the straight line, drawn with distortion
        // off, sets it.
        EXPECT_EQ(LayoutSettings.EpipolarLine.EndMark != 0, c.circles);
        EXPECT_EQ(circled(Render(state)), c.circles);
    }
}

TEST_F(OverlayLayerTest, CorrelationWindowsAreOutlinedAroundTheLastMeasurement)
{
    FunctionSettings.StereoMatchingMode = 1;
    AlgorithmSettings.PlotWindow = 1;
    // A window of 21 by 11 reaches (21 - 1) / 2 = 10 pixels to each side and 5 up and down. The 61
    // by 41 search window reaches 30 and 20, so its edges pass through (20, 50) and (80, 30).
    AlgorithmSettings.Corr_RefWindowSizeX = 21;
    AlgorithmSettings.Corr_RefWindowSizeY = 11;
    AlgorithmSettings.Corr_SearchWindowSizeX = 61;
    AlgorithmSettings.Corr_SearchWindowSizeY = 41;
    LayoutSettings.CursorSymbol = Square(Red);
    ImagePointRecord last;
    last.X = 50;
    last.Y = 50;
    const QRgb yellow = Rgb(Yellow), green = Rgb(DarkGreen), white = QColor(Qt::white).rgb();
    struct Case {
        TMeasureMode mode;
        int matching;
        double scale;
        bool windows;
    };
    // The windows show only in object-point and monoplotting modes with stereo matching on. They
    // do not show with matching off or in image-point mode.
    const Case cases[] = {
        {TMeasureMode::MeasureObjectPoints, 1, 1.0, true},
        {TMeasureMode::MeasureMonoPlotting, 1, 1.0, true},
        {TMeasureMode::MeasureObjectPoints, 0, 1.0, false},
        {TMeasureMode::MeasureImagePoints, 1, 1.0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.mode));
        FunctionSettings.StereoMatchingMode = std::uint8_t(c.matching);
        TOverlayState state;
        state.Mode = c.mode;
        state.Scale = c.scale;
        state.LastMeasuredPoint = &last;
        const QImage picture = Render(state);
        // The reference window 10 pixels to each side, 5 up and down; the search window 30 and 20.
        EXPECT_EQ(picture.pixel(40, 50) == yellow, c.windows);
        EXPECT_EQ(picture.pixel(60, 50) == yellow, c.windows);
        EXPECT_EQ(picture.pixel(50, 45) == yellow, c.windows);
        EXPECT_EQ(picture.pixel(50, 55) == yellow, c.windows);
        EXPECT_EQ(picture.pixel(39, 50), white);
        EXPECT_EQ(picture.pixel(61, 50), white);
        // A pixel just inside the reference window stays white.
        EXPECT_EQ(picture.pixel(41, 50), white);  // outlines only
        EXPECT_EQ(picture.pixel(20, 50) == green, c.windows);
        EXPECT_EQ(picture.pixel(80, 30) == green, c.windows);
        // The cursor symbol marks the last measurement in every mode except image-point measuring.
        EXPECT_EQ(picture.pixel(51, 50) == Rgb(Red), c.mode != TMeasureMode::MeasureImagePoints);
    }
}

TEST_F(OverlayLayerTest, MeasuredFiducialsAreShownWhileMeasuringTheInteriorOrientation)
{
    LayoutSettings.ImagePoint = Square(Blue);
    LayoutSettings.PixelCenterShift = 1;
    XYcoordinates& marks = image_->Orientation.Interior.RefPoints;
    for (int i = 0; i < 3; ++i) {
        ImagePointRecord m;
        m.PointNumber = i + 1;
        // A PointCode of 0 marks a fiducial as not measured, so mark 2 at (40, 20) is not drawn.
        m.PointCode = i == 1 ? 0 : 1;  // the second one is not measured yet
        m.X = 20 + 20 * i;
        m.Y = 20;
        marks.push_back(m);
    }
    TOverlayState state;
    state.Mode = TMeasureMode::InteriorOrientation;
    // FiducialIndex 2 is the third mark, at (60, 20), which is drawn in the select colour.
    state.FiducialIndex = 2;
    state.Scale = 1.0;
    const QImage picture = Render(state);
    EXPECT_EQ(picture.pixel(21, 21 + 1), Rgb(Blue));  // at the pixel centre (20.5, 20.5)
    EXPECT_NE(picture.pixel(41, 21 + 1), Rgb(Blue));
    EXPECT_EQ(picture.pixel(61, 21 + 1), Rgb(Magenta));
    state.Mode = TMeasureMode::Nothing;
    // Outside interior-orientation mode, the fiducials are not drawn.
    EXPECT_NE(Render(state).pixel(21, 22), Rgb(Blue));
}

TEST_F(ImageOverlayTest, PointsJustOutsideTheViewStillShowTheirLabelsAndVectors)
{
    LayoutSettings.ImagePoint.ShowLabels = 1;
    LayoutSettings.ResidualsVisible = 1;
    LayoutSettings.ShowResiduals = 1;
    LayoutSettings.ResidualFactor = 1.0;
    LayoutSettings.ImageMinError = 0.0;
    LayoutSettings.ImageMaxError = 100.0;
    // The label of point 1234 at x = -4 spills into columns 0 to 29, so more than 10 non-white
    // pixels are expected there.
    AddPoint(1234, -4, 30, 0, 0);     // its label reaches into the picture
    // The vector of 60 at factor 1 runs from (-40, 70) to (20, 70). So (10, 70) is drawn, while
    // (30, 70) beyond its end stays white.
    AddPoint(2, -40, 70, 60, 0);      // outside, its vector ends at (20, 70)
    AddPoint(3, -500, 50, 0, 0);      // far outside: nothing
    const QImage picture = Render();
    const QRgb white = QColor(Qt::white).rgb();
    int label = 0;
    for (int y = 25; y < 50; ++y)
        for (int x = 0; x < 30; ++x)
            label += picture.pixel(x, y) != white;
    EXPECT_GT(label, 10);
    EXPECT_NE(picture.pixel(10, 70), white);
    EXPECT_EQ(picture.pixel(30, 70), white);
}

// The image window's overlay rendered into a picture: residual colours, layer order, cloud thinning
// and error-ellipse axes.
#include "AlgorithmParameters.h"
#include "CanvasDrawing.h"
#include "ImageOverlay.h"
#include "MeasureTestSupport.h"
#include "ProgramState.h"
#include "Settings.h"
#include "SyntheticCameras.h"
#include "Bodies.h"
#include "PointCloud.h"
#include "Utilities.h"

#include <QImage>

#include <cmath>

#include <gtest/gtest.h>

namespace {

constexpr TColor Blue = 0xFF0000;
constexpr TColor Green = 0x00FF00;
constexpr TColor Magenta = 0xFF00FF;

class ImageOverlayTest : public testing::Test {
protected:
    void SetUp() override
    {
        ResetProgramState();
        saved_ = LayoutSettings;
        LayoutParameters& L = LayoutSettings;
        L.PixelCenterShift = 0;
        L.ImagePoint = PointStyleRecord{};
        L.ImagePoint.Show = 1;
        L.ImagePoint.Size = 2;  // square of radius 1
        L.ImagePoint.Color = Blue;
        L.SelectColor = Magenta;
        L.ResidualsVisible = 0;
        L.InterestPoint.Show = 0;
        L.ObjectPoint.Show = 0;
        L.PointCloud.Show = 0;
        L.EpipolarLine.Show = 0;
        image_ = MakeImage(1, 100, 100);
        image_->ImagePoints = std::make_unique<TCoordinateListXY>();
    }
    void TearDown() override
    {
        LayoutSettings = saved_;
        ResetProgramState();
    }

    void AddPoint(int number, double x, double y, double vx, double vy)
    {
        ImagePointRecord p;
        p.PointNumber = number;
        p.X = x;
        p.Y = y;
        p.SX = vx;
        p.SY = vy;
        image_->ImagePoints->Points.push_back(p);
        image_->ImagePoints->Count = int(image_->ImagePoints->Points.size());
    }

    QImage Render(const TOverlayState& state = {})
    {
        QImage picture(100, 100, QImage::Format_RGB32);
        picture.fill(Qt::white);
        {
            TCanvas canvas(&picture);
            DrawOverlay(canvas, *image_, state);
        }
        return picture;
    }

    static QRgb Rgb(TColor c) { return ColorToQColor(c).rgb(); }

    LayoutParameters saved_;
    std::unique_ptr<TImageRecord> image_;
};

TEST_F(ImageOverlayTest, TheSelectedPointsResidualIsInSelectColourTheOthersInThePalette)
{
    LayoutSettings.ResidualsVisible = 1;
    LayoutSettings.ShowResiduals = 1;
    LayoutSettings.ResidualFactor = 1.0;
    LayoutSettings.ImageMinError = 0.0;
    LayoutSettings.ImageMaxError = 20.0;
    AddPoint(1, 20, 20, 10, 0);
    AddPoint(2, 20, 60, 10, 0);
    image_->ImagePoints->Selected = 0;
    TOverlayState state;
    const QImage picture = Render(state);
    EXPECT_EQ(picture.pixel(25, 20), Rgb(Magenta));
    const TColor palette = ValueToPaletteColor(LayoutSettings.ColorMap, LayoutSettings.ColorRight,
                                               LayoutSettings.ColorLeft, 10.0, 0.0, 20.0, LayoutSettings.ResidualLimit);
    EXPECT_EQ(picture.pixel(25, 60), Rgb(palette));
    EXPECT_NE(picture.pixel(25, 60), Rgb(Magenta));
    // The points themselves: the selected one highlighted, the other in its style colour.
    EXPECT_EQ(picture.pixel(21, 61), Rgb(Blue));
}

TEST_F(ImageOverlayTest, ResidualEllipsesTakeThePixelDifferenceAtTheScale)
{
    LayoutSettings.ResidualsVisible = 1;
    LayoutSettings.ShowResiduals = 2;
    LayoutSettings.ResidualFactor = 2.0;
    LayoutSettings.ImageMinError = 0.0;
    LayoutSettings.ImageMaxError = 20.0;
    AddPoint(1, 20, 20, 3, 4);  // pixel difference (6, 8), at scale 2 semi-axes 12 and 16
    TOverlayState state;
    state.Scale = 2.0;
    const QImage picture = Render(state);
    const QRgb white = QColor(Qt::white).rgb();
    EXPECT_NE(picture.pixel(40 - 12, 40), white);
    EXPECT_NE(picture.pixel(40, 40 - 16), white);
    EXPECT_EQ(picture.pixel(40 - 14, 40), white);
    EXPECT_EQ(picture.pixel(40, 40 - 18), white);
}

TEST_F(ImageOverlayTest, ALaterLayerCoversAnEarlierOne)
{
    AddPoint(1, 20, 20, 0, 0);
    TOverlayState state;
    EXPECT_EQ(Render(state).pixel(21, 20), Rgb(Blue));

    LayoutSettings.EpipolarLine = LineStyleRecord{};
    LayoutSettings.EpipolarLine.Show = 1;
    LayoutSettings.EpipolarLine.Color = Green;
    LayoutSettings.EpipolarLine.LineWidth = 1;
    state.HasEpipolarLine = true;
    state.EpipolarStart.X = 0;
    state.EpipolarStart.Y = 20;
    state.EpipolarEnd.X = 50;
    state.EpipolarEnd.Y = 20;
    const QImage picture = Render(state);
    EXPECT_EQ(picture.pixel(21, 20), Rgb(Green));
    EXPECT_EQ(picture.pixel(20, 21), Rgb(Blue));
    EXPECT_EQ(picture.pixel(90, 20), Rgb(Green));  // the infinite line goes past its end points
}

TEST_F(ImageOverlayTest, TheLastMeasurementAndTheSelectionAreHighlighted)
{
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
    LayoutSettings.PixelCenterShift = 1;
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
    EXPECT_NE(picture.pixel(20 - 7, 41), Rgb(Green));
    // Not in other modes.
    state.Mode = TMeasureMode::Nothing;
    EXPECT_NE(Render(state).pixel(21, 41 - 7), Rgb(Green));
    AlgorithmSettings = savedAlgorithm;
}

TEST_F(ImageOverlayTest, ContourNodesOfTheCurrentContourAreHighlighted)
{
    LayoutSettings.ContourPoint = LayoutSettings.ImagePoint;
    LayoutSettings.ContourPoint.Show = 0;
    LayoutSettings.ContourLine.Show = 0;
    image_->Contours = std::make_unique<TKeyedList<TContour>>();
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
    ASSERT_EQ(segments.size(), 10u);
    for (int i = 0; i < 5; ++i) {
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
    const Case cases[] = {{5, 0, 1}, {10000, 1000, 10}, {10000, -1000, 10}, {5, 1000, 1}, {0, 1000, 1}, {1999, 1000, 1}};
    for (const Case& c : cases) {
        const int step = CloudStep(c.count, c.limit);
        EXPECT_EQ(step, c.step) << c.count << " " << c.limit;
    }
    // The indices drawn for 10 000 points at a limit of 1 000: 0, 10 ... 9990.
    std::vector<int> drawn;
    for (int i = 0; i < 10000; i += CloudStep(10000, 1000))
        drawn.push_back(i);
    ASSERT_EQ(drawn.size(), 1000u);
    EXPECT_EQ(drawn[1], 10);
    EXPECT_EQ(drawn.back(), 9990);
}

TEST_F(ImageOverlayTest, ASmallCloudDrawsEveryPointAndLeavesTheOrientation)
{
    image_->Orientation = SyntheticImage(SyntheticCameraKind::Aerial, CalibrationBrown, 0);
    const ImageParameterSet before = image_->Orientation;
    auto body = std::make_unique<TBodyRecord>();
    body->PointCloud = std::make_unique<TPointCloud>();
    TPointCloud& cloud = *body->PointCloud;
    cloud.CloudStyle.Point = LayoutSettings.ImagePoint;
    cloud.CloudStyle.Point.Color = Green;
    const XYZcoordinates objects = SyntheticObjectPoints(SyntheticCameraKind::Aerial);
    ASSERT_GE(objects.size(), 5u);
    for (size_t i = 0; i < 5; ++i)
        cloud.CloudPoints.push_back({0, objects[i].X, objects[i].Y, objects[i].Z});
    cloud.CloudCount = 5;
    ASSERT_EQ(ProjectObjects.AddBody(body, "cloud", true), 0);
    LayoutSettings.PointCloud.Show = 1;
    const double s = 90.0 / std::max(before.Interior.Sx, before.Interior.Sy);
    TOverlayState state;
    state.Scale = s;
    // A limit above the cloud's size draws every point too (and finishes).
    for (const int limit : {0, 1000}) {
        LayoutSettings.LimitPointcloud = limit;
        const QImage picture = Render(state);
        for (size_t i = 0; i < 5; ++i) {
            ImagePointRecord q, pixel;
            ASSERT_TRUE(ProjectObjectPoint(*image_, objects[i], q, true, pixel));
            const QPoint at = ImageToScreen(q, image_->Orientation.ImageToPixel, s);
            ASSERT_TRUE(picture.rect().contains(at + QPoint(1, 0)));
            EXPECT_EQ(picture.pixel(at.x() + 1, at.y()), Rgb(Green)) << i << " at limit " << limit;
        }
    }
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
        double a, b, c, axis1, axis2, angle;
    };
    const double pi = std::acos(-1.0);
    const Case cases[] = {
        {9.0, 4.0, 0.0, 3.0, 2.0, 0.0},
        {4.0, 9.0, 0.0, 3.0, 2.0, pi / 2},
        {5.0, 5.0, 3.0, std::sqrt(8.0), std::sqrt(2.0), pi / 4},
        {1.0, 1.0, 1.0, std::sqrt(2.0), 0.0, pi / 4},  // singular: the small axis is 0, never NaN
        {0.1, 0.1, 0.1, std::sqrt(0.2), 0.0, pi / 4},
    };
    for (const Case& c : cases) {
        double a1 = -1, a2 = -1, angle = 0;
        CovarianceEllipse(c.a, c.b, c.c, a1, a2, angle);
        EXPECT_NEAR(a1, c.axis1, 1e-9);
        EXPECT_NEAR(a2, c.axis2, 1e-7);
        EXPECT_FALSE(std::isnan(a2));
        EXPECT_NEAR(angle, c.angle, 1e-9);
    }
}

}  // namespace

// The image window's overlay repainted over a 1600 x 1000 view of a 6000 x 4000 picture: 10 000
// image points with labels and residual vectors, and a body with a cloud of 1 000 000 points thinned
// to LimitPointcloud (the argument; 0 draws every point). Counters: ms per repaint, cloud points drawn.
//
//   build-bench/bench/overlay_bench

#include "BenchMain.h"
#include "Bodies.h"
#include "CanvasDrawing.h"
#include "ImageOverlay.h"
#include "ImageRecord.h"
#include "PointCloud.h"
#include "ProgramState.h"
#include "Settings.h"
#include "Transform2D.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QImage>
#include <QPainter>

#include <memory>
#include <random>

namespace {

constexpr int kWidth = 6000;
constexpr int kHeight = 4000;
constexpr int kImagePoints = 10000;
constexpr int kCloudPoints = 1000000;
const QSize kView(1600, 1000);

// A vertical image 100 m above the plane Z = 0 (object units mm), principal distance 20 mm, pixel
// size 0.005 mm, the principal point in the picture's centre: the cloud covers the picture.
std::unique_ptr<TImageRecord> MakeScene()
{
    ResetProgramState();
    auto image = std::make_unique<TImageRecord>();
    image->ImageNumber = 1;
    ImageParameterSet& o = image->Orientation;
    o.Interior.Ck = -20;
    o.Interior.Px = o.Interior.Py = 0.005;
    o.Interior.Sx = kWidth;
    o.Interior.Sy = kHeight;
    o.Exterior.Z0 = 100000;
    o.Exterior.CoordSystem = 2;
    SetTransform2D(o.ImageToPixel, kWidth / 2.0, 200, 0, kHeight / 2.0, 0, -200, 0, 0);
    std::mt19937 random(7);
    std::uniform_real_distribution<double> u(-1.0, 1.0);
    // Image points over the picture (15 x 10 mm) with residuals of a few micrometres.
    image->ImagePoints = std::make_unique<TCoordinateListXY>();
    for (int i = 0; i < kImagePoints; ++i) {
        ImagePointRecord p;
        p.PointNumber = i + 1;
        p.X = 15 * u(random);
        p.Y = 10 * u(random);
        p.SX = 0.003 * u(random);
        p.SY = 0.003 * u(random);
        image->ImagePoints->Points.push_back(p);
    }
    image->ImagePoints->Count = kImagePoints;
    // The cloud over the ground seen by the picture (75 x 50 m).
    auto body = std::make_unique<TBodyRecord>();
    body->PointCloud = std::make_unique<TPointCloud>();
    TPointCloud& cloud = *body->PointCloud;
    cloud.CloudPoints.resize(kCloudPoints);
    for (PointCloudPoint& p : cloud.CloudPoints) {
        p.X = 75000 * u(random);
        p.Y = 50000 * u(random);
        p.Z = 100 * u(random);
    }
    cloud.CloudCount = kCloudPoints;
    ProjectObjects.AddBody(body, "cloud", true);

    LayoutParameters& L = LayoutSettings;
    L.ImagePoint.Show = 1;
    L.ResidualsVisible = 1;
    L.ShowResiduals = 1;
    L.ResidualFactor = 1000;
    L.PointCloud.Show = 1;
    return image;
}

void BM_OverlayRepaint(benchmark::State& state)
{
    auto image = MakeScene();
    LayoutSettings.LimitPointcloud = int(state.range(0));
    QImage target(kView, QImage::Format_RGB32);
    TOverlayState overlay;
    overlay.Scale = 1.0;
    // The middle of the picture.
    const QPoint origin((kWidth - kView.width()) / 2, (kHeight - kView.height()) / 2);
    for (auto _ : state) {
        target.fill(Qt::black);
        TCanvas canvas(&target);
        canvas.Painter().translate(-origin);
        DrawOverlay(canvas, *image, overlay);
    }
    state.counters["cloud_drawn"] =
        double((kCloudPoints + CloudStep(kCloudPoints, LayoutSettings.LimitPointcloud) - 1) /
               CloudStep(kCloudPoints, LayoutSettings.LimitPointcloud));
    ResetProgramState();
}
BENCHMARK(BM_OverlayRepaint)->Arg(10000)->Arg(0)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv)
{
    benchmain::OffscreenPlatform();
    QApplication app(argc, argv);
    return benchmain::Run(argc, argv);
}

// The "Graphics" frame's own drawing time, offscreen, the 3D viewer's pass left out (its redraw
// request only counted):
//   BM_GraphicsAllImagesPointView: the image-point view of "All images" with 1,000 images of 100
//     measured points each and 100 reprojected object points per image (target < 20 ms);
//   BM_GraphicsAllImagesMarksOnly: the same marks computed without painting (the projections' share);
//   BM_GraphicsValueChange100k: one up-click on Z0 with an object of 100,000 points, reprojected
//     into the current image: the value written, both views asked to redraw and the image-point
//     view painted (target < 50 ms beyond the viewer's own drawing).
//
//   QT_QPA_PLATFORM=offscreen build/bench/graphics_frame_bench

#include "BenchMain.h"
#include "BenchHost.h"
#include "Bodies.h"
#include "Frame3DGraphics.h"
#include "ImagePoints.h"
#include "ImageRecord.h"
#include "ProgramState.h"
#include "Settings.h"
#include "Transform2D.h"
#include "Viewer3D.h"

#include <benchmark/benchmark.h>

#include <QAction>
#include <QApplication>
#include <QImage>

#include <random>

namespace {

class GraphicsBenchHost : public TBenchHost {
public:
    void ShowFrame(TFrame* frame, bool visible) override { frame->setVisible(visible); }
};

// A camera 10 m above a 20 m x 20 m field looking down, 4000 x 3000 pixels of 5 µm.
void graphicsBenchImage(TImageRecord& image, double x0)
{
    InteriorOrientation& io = image.Orientation.Interior;
    io.Ck = -24.0;
    io.Sx = 4000;
    io.Sy = 3000;
    io.Px = io.Py = 0.005;
    SetImageToPixelTransform(io.Sx, io.Sy, image.Orientation.ImageToPixel, io.Px, io.Py);
    ExteriorOrientation& e = image.Orientation.Exterior;
    e.X0 = x0;
    e.Y0 = 10000.0;
    e.Z0 = 10000.0;
}

int graphicsBenchRedraws = 0;

std::unique_ptr<TFrame3DGraphics> graphicsBenchFrame(GraphicsBenchHost& host, int images, int measured,
                                                     int objectPoints, TImageChoice choice)
{
    ResetProgramState();
    CurrentProject = std::make_unique<TProjectParameters>();
    std::mt19937 random(3);
    std::uniform_real_distribution<double> field(0.0, 20000.0);
    std::uniform_real_distribution<double> format(-9.0, 9.0);
    TBodyRecord* body = ProjectObjects.NewBody(QStringLiteral("Body"));
    body->Points = std::make_unique<TCoordinateListXYZ>(body);
    body->Points->Points.reserve(static_cast<size_t>(objectPoints));
    for (int k = 0; k < objectPoints; ++k) {
        ObjectPointRecord p;
        SetObjectPoint(k + 1, p, field(random), field(random), field(random) * 0.01);
        AddPointXYZ(*body->Points, p);
    }
    for (int i = 0; i < images; ++i) {
        auto image = std::make_unique<TImageRecord>();
        image->ImageNumber = i + 1;
        graphicsBenchImage(*image, 5000.0 + 10.0 * i);
        image->ImagePoints = std::make_unique<TCoordinateListXY>();
        for (int k = 0; k < measured; ++k) {
            ImagePointRecord q;
            SetImagePoint(k + 1, 0, q, format(random), format(random) * 0.75);
            AddPointXY(*image->ImagePoints, q);
        }
        AddImageRecord(ProjectImages, std::move(image), false);
    }
    CurrentImage = ProjectImages.Object(0);
    CurrentObject = body;
    auto frame = std::make_unique<TFrame3DGraphics>(host, nullptr);
    frame->resize(360, 900);
    frame->InitFrame();
    frame->PrepareFrame();
    frame->show();
    frame->Viewer()->RequestRedraw = [] { ++graphicsBenchRedraws; };
    frame->BerechnetePunkte1->trigger();
    frame->AktuellesBild1Click(choice);
    return frame;
}

void BM_GraphicsAllImagesPointView(benchmark::State& state)
{
    GraphicsBenchHost host;
    auto frame = graphicsBenchFrame(host, 1000, 100, 100, TImageChoice::All);
    frame->DrawImagePoints();
    QImage picture(frame->PaintBox1->size(), QImage::Format_RGB32);
    for (auto _ : state) {
        frame->PaintBox1->render(&picture);
        benchmark::DoNotOptimize(picture.constBits());
    }
    state.counters["marks"] = 1000 * 200;
    frame.reset();
    ResetProgramState();
}
BENCHMARK(BM_GraphicsAllImagesPointView)->Unit(benchmark::kMillisecond);

void BM_GraphicsAllImagesMarksOnly(benchmark::State& state)
{
    GraphicsBenchHost host;
    auto frame = graphicsBenchFrame(host, 1000, 100, 100, TImageChoice::All);
    TImagePointMarks marks;
    for (auto _ : state)
        for (int i = 0; i < ProjectImages.Count(); ++i) {
            CollectImagePointMarks(*ProjectImages.Object(i), 0.09, true, true, CurrentObject, frame->SimulationPoint,
                                   marks);
            benchmark::DoNotOptimize(marks.Measured.data());
        }
    frame.reset();
    ResetProgramState();
}
BENCHMARK(BM_GraphicsAllImagesMarksOnly)->Unit(benchmark::kMillisecond);

void BM_GraphicsValueChange100k(benchmark::State& state)
{
    GraphicsBenchHost host;
    auto frame = graphicsBenchFrame(host, 2, 100, 100000, TImageChoice::Current);
    frame->DrawImagePoints();
    QImage picture(frame->PaintBox1->size(), QImage::Format_RGB32);
    graphicsBenchRedraws = 0;
    int steps = 0;
    for (auto _ : state) {
        frame->UpClick(2);
        frame->PaintBox1->render(&picture);
        benchmark::DoNotOptimize(picture.constBits());
        ++steps;
    }
    // One viewer redraw per step, none queued.
    state.counters["viewer_redraws_per_step"] = steps ? double(graphicsBenchRedraws) / steps : 0.0;
    frame.reset();
    ResetProgramState();
}
BENCHMARK(BM_GraphicsValueChange100k)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv)
{
    benchmain::OffscreenPlatform();
    QApplication app(argc, argv);
    return benchmain::Run(argc, argv);
}

// Frame time of the 3D viewer's render pass into an 800 x 600 offscreen framebuffer (glFinish
// included), in one GL context:
//   BM_ViewerCloudFrame/<LimitPointcloud>: a body with a 1,000,000-point coloured cloud, drawn
//     thinned (100000: every tenth point) or whole (0);
//   BM_BareDrawArrays/<limit>: the floor, one glDrawArrays of the same points and colours from
//     arrays packed beforehand;
//   BM_ViewerPointSpheres: 10,000 object points as spheres.
// Needs a display with GL:
//
//   xvfb-run -a -s "-screen 0 1280x1024x24" build-bench/bench/viewer_bench

#include "BenchMain.h"
#include "Bodies.h"
#include "PointCloud.h"
#include "ProgramState.h"
#include "Settings.h"
#include "Viewer3D.h"
#include "ViewerSurface.h"

#include <benchmark/benchmark.h>

#include <QApplication>

#include <GL/gl.h>

#include <random>

namespace {

constexpr int kViewerCloudPoints = 1000000;
constexpr int kViewerSpheres = 10000;
const QSize kViewerFrame(800, 600);

// Made in main and freed before the application, whose platform its context needs.
std::unique_ptr<TOffscreenRenderer> viewerBenchContext;

TOffscreenRenderer& viewerBenchRenderer()
{
    return *viewerBenchContext;
}

std::unique_ptr<TPointCloud> viewerBenchCloud()
{
    auto cloud = std::make_unique<TPointCloud>();
    std::mt19937 random(5);
    std::uniform_real_distribution<double> unit(-100.0, 100.0);
    cloud->CloudPoints.resize(kViewerCloudPoints);
    for (PointCloudPoint& p : cloud->CloudPoints) {
        p.X = unit(random);
        p.Y = unit(random);
        p.Z = unit(random) * 0.1;
        p.Color = static_cast<TColor>(random() & 0xFFFFFF);
    }
    cloud->CloudCount = kViewerCloudPoints;
    return cloud;
}

void viewerBenchView(TViewport& view)
{
    view.Left = view.Bottom = 0;
    view.Width = kViewerFrame.width();
    view.Height = kViewerFrame.height();
    view.Zoom = 2.5;
}

// Times render passes of the container in the benchmark's frame; false, the run skipped, without a
// GL context.
bool viewerBenchTimePasses(benchmark::State& state, TOGLcontainer& container)
{
    TViewport view(0);
    viewerBenchView(view);
    container.Viewport = &view;
    const bool drawn = viewerBenchRenderer().RenderPass(container, kViewerFrame);
    if (drawn) {
        for (auto _ : state)
            viewerBenchRenderer().RenderPass(container, kViewerFrame);
    } else {
        benchstatus::Fail(state, "no GL context (run under xvfb-run)");
    }
    container.Viewport = nullptr;  // the view goes with this call
    return drawn;
}

void viewerBenchSettings()
{
    ResetProgramState();
    LayoutSettings.ShowCoordinateAxes = 0;
    LayoutSettings.RasterLine.Show = 0;
    LayoutSettings.ShowCameras = 0;
    LayoutSettings.ShowLenses = 0;
    LayoutSettings.Shading = 1;
}

void BM_ViewerCloudFrame(benchmark::State& state)
{
    viewerBenchSettings();
    auto body = std::make_unique<TBodyRecord>();
    body->PointCloud = viewerBenchCloud();
    ProjectObjects.AddBody(body, QStringLiteral("Cloud"), true);
    LayoutSettings.ShowPointClouds = 1;
    LayoutSettings.ColoredPointCloud = 1;
    LayoutSettings.ShowPoints = 0;
    LayoutSettings.LimitPointcloud = static_cast<int>(state.range(0));
    T3Dviewer viewer;
    if (!viewerBenchTimePasses(state, viewer))
        return;
    state.counters["points"] = ViewerCloudStep(kViewerCloudPoints, LayoutSettings.LimitPointcloud) == 1
                                   ? kViewerCloudPoints
                                   : kViewerCloudPoints / ViewerCloudStep(kViewerCloudPoints, LayoutSettings.LimitPointcloud);
    ResetProgramState();
}
BENCHMARK(BM_ViewerCloudFrame)->Arg(100000)->Arg(0)->Unit(benchmark::kMillisecond);

// The same points and colours drawn by one glDrawArrays, nothing else in the pass.
class ViewerBareCloud : public TOGLcontainer {
public:
    TCloudBatch Batch;
    void DrawScene(int) override
    {
        glDisable(GL_LIGHTING);
        glPushMatrix();
        glTranslated(Batch.OriginX, Batch.OriginY, Batch.OriginZ);
        glEnableClientState(GL_VERTEX_ARRAY);
        glEnableClientState(GL_COLOR_ARRAY);
        glVertexPointer(3, GL_FLOAT, 0, Batch.Vertices.data());
        glColorPointer(3, GL_UNSIGNED_BYTE, 0, Batch.Colors.data());
        glDrawArrays(GL_POINTS, 0, Batch.Count());
        glDisableClientState(GL_COLOR_ARRAY);
        glDisableClientState(GL_VERTEX_ARRAY);
        glPopMatrix();
    }
};

void BM_BareDrawArrays(benchmark::State& state)
{
    const std::unique_ptr<TPointCloud> cloud = viewerBenchCloud();
    ViewerBareCloud bare;
    PackCloudBatch(*cloud, static_cast<int>(state.range(0)), true, 0, bare.Batch);
    bare.RenderMode = 1;
    if (!viewerBenchTimePasses(state, bare))
        return;
    state.counters["points"] = bare.Batch.Count();
}
BENCHMARK(BM_BareDrawArrays)->Arg(100000)->Arg(0)->Unit(benchmark::kMillisecond);

void BM_ViewerPointSpheres(benchmark::State& state)
{
    viewerBenchSettings();
    auto body = std::make_unique<TBodyRecord>();
    body->Points = std::make_unique<TCoordinateListXYZ>(body.get());
    std::mt19937 random(9);
    std::uniform_real_distribution<double> unit(-100.0, 100.0);
    for (int i = 0; i < kViewerSpheres; ++i) {
        ObjectPointRecord p;
        p.PointNumber = i + 1;
        p.X = unit(random);
        p.Y = unit(random);
        p.Z = unit(random);
        body->Points->Points.push_back(p);
    }
    body->Points->Count = kViewerSpheres;
    body->BodyColor = 0x00FF00;
    ProjectObjects.AddBody(body, QStringLiteral("Spheres"), true);
    LayoutSettings.ShowPoints = 1;
    LayoutSettings.ShowErrors = 0;
    LayoutSettings.PointSize = 1.0;
    LayoutSettings.Shading = 2;
    T3Dviewer viewer;
    if (!viewerBenchTimePasses(state, viewer))
        return;
    state.counters["spheres"] = kViewerSpheres;
    ResetProgramState();
}
BENCHMARK(BM_ViewerPointSpheres)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", qEnvironmentVariableIsEmpty("DISPLAY") ? "offscreen" : "xcb");
    QApplication app(argc, argv);
    viewerBenchContext = std::make_unique<TOffscreenRenderer>();
    const int status = benchmain::Run(argc, argv);
    viewerBenchContext.reset();
    return status;
}

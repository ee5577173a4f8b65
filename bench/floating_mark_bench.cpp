// The floating mark with eight open image windows on 20-megapixel pictures: one step that moves the
// mark (projection, centring and the repaint of every window, painted before the step counts as
// done), and a step while the mouse rests (centred and repainted the same). Counters: repaints per
// step. Target: a moving step under 40 ms.
//
//   build/bench/floating_mark_bench

#include "BenchMain.h"
#include "ChildForm.h"
#include "ImageCtrl.h"
#include "ImageRecord.h"
#include "Settings.h"
#include "StereoMouse.h"

#include <benchmark/benchmark.h>

#include <QApplication>

#include <memory>
#include <vector>

namespace {

constexpr int kWidth = 5477;  // 20.0 megapixels
constexpr int kHeight = 3652;
constexpr int kWindows = 8;

// A vertical view from 1 m above the ground: c = 20 mm, 5 um pixels, object coordinates in mm.
std::unique_ptr<TImageRecord> OrientedImage(int number)
{
    auto image = std::make_unique<TImageRecord>();
    image->ImageNumber = number;
    image->Picture = std::make_unique<TmcmImage>(kWidth, kHeight, IF_GREY8);
    for (int y = 0; y < kHeight; ++y) {
        std::uint8_t* row = image->Picture->ScanLine(y);
        for (int x = 0; x < kWidth; ++x)
            row[x] = std::uint8_t((x ^ y) + number * 17);
    }
    ExteriorOrientation& e = image->Orientation.Exterior;
    e.X0 = 200.0 * number;
    e.Y0 = 0.0;
    e.Z0 = 1000.0;
    e.CoordSystem = 2;
    image->Orientation.Interior.Ck = -20.0;
    TransParameterSet& t = image->Orientation.ImageToPixel;
    t.fill(0.0);
    t[0] = kWidth / 2.0;
    t[1] = 200.0;
    t[3] = kHeight / 2.0;
    t[5] = -200.0;
    return image;
}

// Adapts one TChildForm1 to the TMarkWindow interface the stereo mouse works with, passing each
// call through and counting every repaint into a counter that the Scene owns.
class TBenchMarkWindow : public TMarkWindow {
public:
    explicit TBenchMarkWindow(TChildForm1* window, int* repaints) : window_(window), repaints_(repaints) {}
    const TImageRecord* Image() const override { return window_->Image(); }
    void CenterOnPoint(double x, double y) override { window_->CenterOnPoint(x, y); }
    void Repaint() override
    {
        window_->Repaint();
        ++*repaints_;
    }

private:
    TChildForm1* window_;
    int* repaints_;
};

struct Scene {
    Scene()
    {
        // Each image gets its own window, sized and shown at 800 x 600 before any step is timed.
        for (int k = 0; k < kWindows; ++k) {
            images.push_back(OrientedImage(k + 1));
            auto window = std::make_unique<TChildForm1>();
            window->resize(800, 600);
            window->SetImage(images.back().get());
            window->SizeImageWindow(false, 800, 600, 1.0);
            window->show();
            windows.push_back(std::move(window));
        }
        // Lets the new windows finish showing, so that their first painting is not counted in a
        // step.
        QCoreApplication::processEvents();
        LayoutSettings.MouseMoves = {1, 2, 3};
        LayoutSettings.MouseResolution = 0.1;
        LayoutSettings.WheelResolution = 0.1;
        LayoutSettings.MouseAxisFactors = {1, 1, 1};
        LayoutSettings.FloatingMarkAxes = 7;
        LayoutSettings.CursorSymbol.Show = true;
        // The mouse reads and sets the scene's own cursor field instead of the screen's, so a
        // benchmark moves the mark just by changing cursor.
        mouse.CursorPosition = [this] { return cursor; };
        mouse.SetCursorPosition = [this](QPoint p) { cursor = p; };
        mouse.ScreenSize = [] { return QSize(1920, 1080); };
        mouse.Modifiers = [] { return Qt::KeyboardModifiers(); };
        // Builds fresh adapters on each call, all pointing at the same repaints counter.
        mouse.Windows = [this] {
            std::vector<std::unique_ptr<TMarkWindow>> list;
            for (auto& w : windows)
                list.push_back(std::make_unique<TBenchMarkWindow>(w.get(), &repaints));
            return list;
        };
        SetObjectPoint(0, mouse.MarkPoint, 700.0, 0.0, 0.0);
        mouse.Start(nullptr, 1000000);
    }
    ~Scene()
    {
        // Stopped before the windows go, since the mouse's Windows callback hands out pointers
        // into windows.
        mouse.Stop();
        windows.clear();
    }
    std::vector<std::unique_ptr<TImageRecord>> images;
    std::vector<std::unique_ptr<TChildForm1>> windows;
    TStereoMouse mouse;
    QPoint cursor{960, 540};
    int repaints = 0;
};

benchmain::LazyFixture<Scene> scene;  // freed before the application

// The scene is built on first use, after main has run InitLayoutParameters, so the settings
// written in Scene's constructor are not overwritten.
Scene& TheScene()
{
    return scene.get();
}

void BM_MovingStep(benchmark::State& state)
{
    Scene& s = TheScene();
    // Zeroed per benchmark, so the counter covers only this benchmark's steps.
    s.repaints = 0;
    // Alternating the sign keeps the cursor between two positions 10 pixels apart instead of
    // drifting away over many iterations.
    int sign = 1;
    for (auto _ : state) {
        s.cursor += QPoint(10 * sign, 0);  // 1 mm a step, back and forth
        sign = -sign;
        s.mouse.Step();
        QCoreApplication::processEvents();  // the repaints themselves
    }
    // With kWindows windows, eight repaints per step means every window was repainted once.
    state.counters["repaints_per_step"] = double(s.repaints) / double(state.iterations());
}
BENCHMARK(BM_MovingStep)->Unit(benchmark::kMillisecond)->MinTime(2.0);

void BM_RestingStep(benchmark::State& state)
{
    Scene& s = TheScene();
    s.repaints = 0;
    // The cursor is never moved here, so each step sees the mouse at rest.
    for (auto _ : state) {
        s.mouse.Step();
        QCoreApplication::processEvents();
    }
    state.counters["repaints_per_step"] = double(s.repaints) / double(state.iterations());
}
BENCHMARK(BM_RestingStep)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv)
{
    benchmain::OffscreenPlatform();
    QApplication app(argc, argv);
    InitLayoutParameters(LayoutSettings);
    // Any benchmark's failure status is returned as the exit code.
    const int status = benchmain::Run(argc, argv);
    // Destroys the windows while the QApplication still exists.
    scene.reset();
    return status;
}

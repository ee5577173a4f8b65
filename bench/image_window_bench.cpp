// The image window on a 100-megapixel colour picture: opening (reduced copies built, fitted, first
// paint), repaints of a 1600 x 1000 view at 1/16 and 1/1 through the window, and at 4/1 through the
// renderer itself (the window refuses 4/1 on this picture: more than 2e8 scaled pixels). Counters:
// ms per repaint or open, pyramid_MB (the reduced copies), rss_MB (the process's peak resident size).
//
//   build/bench/image_window_bench

#include "BenchMain.h"
#include "ChildForm.h"
#include "ImageCtrl.h"
#include "ImagePyramid.h"
#include "ImageRecord.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QImage>
#include <QPainter>

#include <sys/resource.h>

#include <memory>

namespace {

constexpr int kWidth = 11548;  // 100.0 megapixels
constexpr int kHeight = 8660;
const QSize kView(1600, 1000);

double PeakRssMB()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss / 1024.0;
}

TImageRecord& Picture()
{
    static std::unique_ptr<TImageRecord> record = [] {
        auto r = std::make_unique<TImageRecord>();
        r->ImageNumber = 1;
        r->Picture = std::make_unique<TmcmImage>(kWidth, kHeight, IF_RGB24);
        for (int y = 0; y < kHeight; ++y) {
            std::uint8_t* row = r->Picture->ScanLine(y);
            for (int x = 0; x < kWidth; ++x) {
                row[3 * x] = std::uint8_t(x);
                row[3 * x + 1] = std::uint8_t(y);
                row[3 * x + 2] = std::uint8_t((x ^ y) >> 3);
            }
        }
        return r;
    }();
    return *record;
}

std::unique_ptr<TChildForm1> OpenWindow()
{
    auto window = std::make_unique<TChildForm1>();
    window->resize(kView);
    window->SetImage(&Picture());
    window->SizeImageWindow(false, kView.width(), kView.height(), 1.0);
    QImage first(kView, QImage::Format_RGB32);
    window->ImageCtrl1->viewport()->render(&first);
    return window;
}

void BM_OpenWindow(benchmark::State& state)
{
    Picture();
    for (auto _ : state) {
        auto window = OpenWindow();
        benchmark::DoNotOptimize(window.get());
        state.counters["pyramid_MB"] = window->Pyramid().MemoryBytes() / 1048576.0;
        Picture().Window = nullptr;
    }
    state.counters["rss_MB"] = PeakRssMB();
}
BENCHMARK(BM_OpenWindow)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_RepaintWindow(benchmark::State& state)
{
    const double scale = state.range(0) == 16 ? 1.0 / 16.0 : 1.0;
    auto window = OpenWindow();
    window->ZoomAtPoint(true, scale, kWidth / 2.0, kHeight / 2.0);
    QImage target(window->ImageCtrl1->viewport()->size(), QImage::Format_RGB32);
    for (auto _ : state)
        window->ImageCtrl1->viewport()->render(&target);
    state.counters["scale"] = window->Scale();
    state.counters["rss_MB"] = PeakRssMB();
    Picture().Window = nullptr;
}
BENCHMARK(BM_RepaintWindow)->Arg(16)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_RenderFourToOne(benchmark::State& state)
{
    TImagePyramid pyramid;
    pyramid.Build(*Picture().Picture);
    QImage target(kView, QImage::Format_RGB32);
    const double scale = 4.0;
    // The middle of the picture.
    const QRect visible(int(kWidth * scale / 2), int(kHeight * scale / 2), kView.width(), kView.height());
    for (auto _ : state) {
        QPainter painter(&target);
        painter.translate(-visible.topLeft());
        RenderPictureView(painter, *Picture().Picture, &pyramid, scale, visible);
    }
    state.counters["rss_MB"] = PeakRssMB();
}
BENCHMARK(BM_RenderFourToOne)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv)
{
    benchmain::OffscreenPlatform();
    QApplication app(argc, argv);
    return benchmain::Run(argc, argv);
}

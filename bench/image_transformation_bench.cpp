// The hand-set image transformation and the distortion-free copy of a 20-megapixel colour picture, in
// megapixels of target per second (counter MPix/s), on 1, 2 and 8 threads (the rows are shared out
// as by the rectification engine; the pictures are the same on any thread count):
//
//   ImageTrans_Rotation/threads     a 10 degree turn with scale 1.1, bilinear, the whole extent
//   DistortionFree_Copy/threads     a barrel-distorted picture resampled distortion-free, bilinear
//
//   build/bench/image_transformation_bench

#include "CameraModel.h"
#include "DistortionFree.h"
#include "ImageRecord.h"
#include "ImageTransformation.h"
#include "PixelAccess.h"
#include "Rectification.h"
#include "Settings.h"
#include "Transform2D.h"

#include "BenchStatus.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <numbers>

namespace {

constexpr int kTransWidth = 5472;  // 20.0 megapixels
constexpr int kTransHeight = 3648;

std::unique_ptr<TImageRecord> transSource()
{
    auto image = std::make_unique<TImageRecord>();
    image->ImageNumber = 1;
    image->Picture = std::make_unique<TmcmImage>(kTransWidth, kTransHeight, IF_RGB24);
    for (int y = 0; y < kTransHeight; ++y) {
        std::uint8_t* row = image->Picture->ScanLine(y);
        for (int x = 0; x < kTransWidth; ++x) {
            row[3 * x] = std::uint8_t(x * 7 + y);
            row[3 * x + 1] = std::uint8_t(x ^ y);
            row[3 * x + 2] = std::uint8_t(y * 3);
        }
    }
    InteriorOrientation& io = image->Orientation.Interior;
    io.Px = io.Py = 0.0044;
    io.Sx = kTransWidth;
    io.Sy = kTransHeight;
    io.A1 = -2e-4;
    SetImageToPixelTransform(kTransWidth, kTransHeight, image->Orientation.ImageToPixel, io.Px, io.Py);
    return image;
}

const TImageRecord& sharedSource()
{
    static const std::unique_ptr<TImageRecord> source = transSource();
    return *source;
}

void ImageTrans_Rotation(benchmark::State& state)
{
    ResetSettings();
    FunctionSettings.ResamplingType = 1;
    LayoutSettings.ImageCorrections = 0;
    SetRectificationThreads(int(state.range(0)));
    const TImageRecord& source = sharedSource();
    ImageTransState trans;
    PrepareImageTrans(trans, source);
    SetImageTransRotation(trans, 10.0 * std::numbers::pi / 180.0, 1.1);
    ImageTransArea area;
    ComputeImageTransArea(source, trans, area);
    TImageRecord target;
    target.Picture = CreateImage(IF_RGB24, area.Width, area.Height, 0);
    for (auto _ : state)
        if (!benchstatus::Check(state, ResampleTransformedImage(&source, &target, area, trans, nullptr),
                                "ResampleTransformedImage"))
            break;
    state.counters["MPix/s"] = benchmark::Counter(double(area.Width) * area.Height * 1e-6 * double(state.iterations()),
                                                  benchmark::Counter::kIsRate);
    ResetRectificationThreads();
}

void DistortionFree_Copy(benchmark::State& state)
{
    ResetSettings();
    FunctionSettings.ResamplingType = 1;
    LayoutSettings.ImageCorrections = DistortionAll;
    SetRectificationThreads(int(state.range(0)));
    const TImageRecord& source = sharedSource();
    DistFreeArea area;
    ComputeDistortionFreeSize(source, dsOriginal, true, false, area);
    for (auto _ : state) {
        TImageRecord target;
        if (!benchstatus::Check(state, RenderDistortionFreeImage(&source, &target, area, false, nullptr),
                                "RenderDistortionFreeImage"))
            break;
    }
    state.counters["MPix/s"] = benchmark::Counter(double(area.Width) * area.Height * 1e-6 * double(state.iterations()),
                                                  benchmark::Counter::kIsRate);
    ResetRectificationThreads();
}

}  // namespace

BENCHMARK(ImageTrans_Rotation)->Arg(1)->Arg(2)->Arg(8)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(DistortionFree_Copy)->Arg(1)->Arg(2)->Arg(8)->Unit(benchmark::kMillisecond)->UseRealTime();

int main(int argc, char** argv) { return benchstatus::RunAll(argc, argv); }

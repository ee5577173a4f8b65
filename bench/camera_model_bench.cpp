// The camera model on the hot path: distortion correction and application, collinearity and image
// rays, for a close-range camera (36 x 24 mm, radial, decentring and affinity terms), a fish-eye
// camera and a camera with a lens-map table. The camera records carry reference marks and a lens map,
// so any copy of them would allocate. Prints the time per call and the heap allocations per call
// in one batch (counted by this program's operator new), which must be 0 (else the run fails, exit
// code 1).
#include <benchmark/benchmark.h>

#include "BenchStatus.h"

#include "BenchHeap.h"
#include "CameraModel.h"
#include "CameraRecord.h"
#include "ImagePoints.h"
#include "ObjectPoints.h"
#include "Orientation.h"
#include "Rotations.h"
#include "Settings.h"

#include <cmath>
#include <string>
#include <cstdlib>
#include <vector>

namespace {

constexpr int PointsPerBatch = 1000;

InteriorOrientation closeRange()
{
    InteriorOrientation io;
    InitInteriorOrientation(io);
    io.Ck = -24.3;
    io.Xh = 0.083;
    io.Yh = -0.114;
    io.FormatXmin = -18;
    io.FormatXmax = 18;
    io.FormatYmin = -12;
    io.FormatYmax = 12;
    io.R0 = 15;
    io.A1 = -2.6e-5;
    io.A2 = 1.8e-8;
    io.A3 = -7e-12;
    io.B1 = 4.6e-6;
    io.B2 = -2.8e-6;
    io.C1 = 1.5e-4;
    io.C2 = -8e-5;
    io.RefPoints.resize(8);
    for (int k = 0; k <= 30; ++k) {
        ImagePointRecord e;
        e.X = 2.0 * k;
        e.Y = 24.3 * std::tan(e.X * 3.14159265358979 / 180.0) * (1.0 - 1e-5 * e.X * e.X);
        io.LensMapTable.push_back(e);
    }
    return io;
}

std::vector<ImagePointRecord> formatPoints()
{
    std::vector<ImagePointRecord> points;
    for (int i = 0; i < PointsPerBatch; ++i) {
        ImagePointRecord p;
        p.X = -17.5 + 35.0 * ((i * 37) % 101) / 100.0;
        p.Y = -11.5 + 23.0 * ((i * 53) % 97) / 96.0;
        points.push_back(p);
    }
    return points;
}

ImageParameterSet orientedImage()
{
    ImageParameterSet S;
    S.Interior = closeRange();
    S.Exterior.X0 = 3.0;
    S.Exterior.Y0 = -2.5;
    S.Exterior.Z0 = 3.5;
    LookAtOrientation({3.0, -2.5, 3.5}, {0, 0, 0.3}, S.Exterior.Omega, S.Exterior.Phi, S.Exterior.Kappa,
                      S.Exterior.RotationMatrix);
    return S;
}

// Time per call, and the allocations of one untimed batch of calls per call.
template <typename Batch>
void run(benchmark::State& state, Batch batch)
{
    const long before = benchheap::allocations.load();
    batch();
    const long allocated = benchheap::allocations.load() - before;
    for (auto _ : state)
        batch();
    const double calls = static_cast<double>(state.iterations()) * PointsPerBatch;
    state.counters["ns/call"] =
        benchmark::Counter(calls, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.counters["allocs/call"] = static_cast<double>(allocated) / PointsPerBatch;
    benchstatus::Expect(state, allocated == 0, std::to_string(allocated) + " heap allocations in one batch");
}

void correctBench(benchmark::State& state, uint16_t flags, double ck)
{
    InteriorOrientation io = closeRange();
    io.Ck = ck;
    const std::vector<ImagePointRecord> points = formatPoints();
    ImagePointRecord q;
    run(state, [&] {
        for (const ImagePointRecord& p : points) {
            CorrectDistortion(p, q, io, flags);
            benchmark::DoNotOptimize(q);
        }
    });
}

void BM_CorrectDistortionAll(benchmark::State& state)
{
    correctBench(state, DistortionAll, -24.3);
}

void BM_CorrectDistortionFisheye(benchmark::State& state)
{
    correctBench(state, DistortionPrincipalPoint | DistortionFisheyeEquidistant, -27.0);
}

void BM_CorrectDistortionLensMapAll(benchmark::State& state)
{
    correctBench(state, DistortionAll | DistortionLensMap, -24.3);
}

void BM_ApplyDistortionAll(benchmark::State& state)
{
    InteriorOrientation io = closeRange();
    const std::vector<ImagePointRecord> points = formatPoints();
    ImagePointRecord q;
    run(state, [&] {
        for (const ImagePointRecord& p : points) {
            ApplyDistortion(p, q, io, DistortionAll);
            benchmark::DoNotOptimize(q);
        }
    });
}

void BM_ObjectToImage(benchmark::State& state)
{
    const ImageParameterSet S = orientedImage();
    std::vector<ObjectPointRecord> points(PointsPerBatch);
    for (int i = 0; i < PointsPerBatch; ++i) {
        points[static_cast<std::size_t>(i)].X = -2.0 + 4.0 * ((i * 37) % 101) / 100.0;
        points[static_cast<std::size_t>(i)].Y = -1.5 + 3.0 * ((i * 53) % 97) / 96.0;
        points[static_cast<std::size_t>(i)].Z = 0.5 * ((i * 17) % 11) / 10.0;
    }
    ImagePointRecord q;
    run(state, [&] {
        for (const ObjectPointRecord& P : points) {
            ObjectToImage(P, S, q);
            benchmark::DoNotOptimize(q);
        }
    });
}

void BM_ImageToObjectAtHeight(benchmark::State& state)
{
    LayoutSettings.ImageCorrections = DistortionAll;
    const ImageParameterSet S = orientedImage();
    const std::vector<ImagePointRecord> points = formatPoints();
    ObjectPointRecord Q;
    run(state, [&] {
        for (const ImagePointRecord& p : points) {
            ImageToObjectAtHeight(p, S, 2, 0.25, Q);
            benchmark::DoNotOptimize(Q);
        }
    });
}

} // namespace

BENCHMARK(BM_CorrectDistortionAll);
BENCHMARK(BM_CorrectDistortionFisheye);
BENCHMARK(BM_CorrectDistortionLensMapAll);
BENCHMARK(BM_ApplyDistortionAll);
BENCHMARK(BM_ObjectToImage);
BENCHMARK(BM_ImageToObjectAtHeight);

TEVO_BENCH_MAIN()

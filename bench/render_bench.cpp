// Synthetic image rendering.
//
// Scene: a wavy surface of 2000 x 1500 mm as a grid mesh of 100,000 triangles, textured by a
// 2000 x 1500 colour picture of a camera straight above it; the target camera (c = 20 mm, pixels of
// 4 um) looks down from 1600 mm, slightly tilted, so every ray meets the mesh.
//   - a 20-megapixel image (5480 x 3650) through the mesh index on 1, 2 and 8 threads (the target:
//     under 10 s on 8 cores);
//   - the index against the plain search through the triangle list, for a 1-megapixel image of a
//     1,000-triangle mesh on all cores: both times, the gain and whether the pixels are the same.
// Every image is checked whole, untimed: the 20-megapixel one against the plain per-pixel renderer
// of the tests (made once), the index's against the list search's; a difference fails the run and
// the program exits with 1.
//
// Run: build/bench/render_bench

#include <benchmark/benchmark.h>

#include "BenchStatus.h"

#include <chrono>
#include <cmath>
#include <cstring>
#include <memory>

#include "Bodies.h"
#include "ImageRecord.h"
#include "Rectification.h"
#include "RendererReference.h"
#include "Rotations.h"
#include "SyntheticRenderer.h"
#include "SyntheticScene.h"
#include "TmcmImage.h"
#include "Transform2D.h"

namespace {

constexpr double kRenderSideX = 2000.0;
constexpr double kRenderSideY = 1500.0;

double renderHeight(double x, double y)
{
    return 30.0 * std::sin(x / 170.0) * std::cos(y / 230.0);
}

// columns x rows cells of two triangles each.
TriangleData renderMesh(int columns, int rows)
{
    TriangleData mesh;
    mesh.Triangles.reserve(size_t(2 * columns * rows));
    const double dx = kRenderSideX / columns, dy = kRenderSideY / rows;
    const auto at = [&](int i, int j) {
        const double x = i * dx, y = j * dy;
        return Vector3{x, y, renderHeight(x, y)};
    };
    for (int j = 0; j < rows; ++j)
        for (int i = 0; i < columns; ++i) {
            TriangleRecord a, b;
            a.Vertices = {at(i, j), at(i + 1, j), at(i + 1, j + 1)};
            b.Vertices = {at(i, j), at(i + 1, j + 1), at(i, j + 1)};
            mesh.Triangles.push_back(a);
            mesh.Triangles.push_back(b);
        }
    mesh.TriangleCount = int(mesh.Triangles.size());
    UpdateTriangleNormals(mesh);
    return mesh;
}

const TmcmImage& renderTexture()
{
    static const TmcmImage picture = [] {
        TmcmImage p(2000, 1500, IF_RGB24);
        for (int y = 0; y < p.Height(); ++y) {
            uint8_t* line = p.ScanLine(y);
            for (int x = 0; x < p.Width(); ++x) {
                line[3 * x] = uint8_t((x * 7 + y * 3) & 0xFF);
                line[3 * x + 1] = uint8_t(((x / 25 + y / 25) & 1) ? 220 : 40);
                line[3 * x + 2] = uint8_t((x ^ y) & 0xFF);
            }
        }
        return p;
    }();
    return picture;
}

// The texture camera: 2000 x 1500 pixels of 10 um, c = 10 mm, 1000 mm above the surface's centre.
TRenderJob renderJob(const TriangleData& mesh, int width, int height)
{
    TRenderJob job;
    job.TexturePicture = &renderTexture();
    job.Texture =
        synthscene::MetricCamera(10.0, 0.01, 2000, 1500, kRenderSideX / 2, kRenderSideY / 2, 1000.0, 0, 0, 0);
    job.Mesh = mesh;
    const double pixel = 0.004 * 5480.0 / width;
    job.Target = synthscene::MetricCamera(20.0, pixel, width, height, kRenderSideX / 2 + 20, kRenderSideY / 2 - 15,
                                          1600.0, 0.02, -0.015, 0.05);
    job.Width = width;
    job.Height = height;
    return job;
}

const TriangleData& largeMesh()
{
    static const TriangleData mesh = renderMesh(250, 200);  // 100,000 triangles
    return mesh;
}

bool renderSamePixels(const TmcmImage& a, const TmcmImage& b)
{
    if (a.Width() != b.Width() || a.Height() != b.Height())
        return false;
    for (int y = 0; y < a.Height(); ++y)
        if (std::memcmp(a.ScanLine(y), b.ScanLine(y), size_t(3 * a.Width())) != 0)
            return false;
    return true;
}

// The plain per-pixel renderer's image of the job, made once.
const TmcmImage& reference20MP(const TRenderJob& job)
{
    static const std::unique_ptr<TmcmImage> picture = renderref::RenderedPicture(job);
    static const TmcmImage none;
    return picture ? *picture : none;
}

void BM_Render20MP(benchmark::State& state)
{
    const int threads = int(state.range(0));
    SetRectificationThreads(threads);
    const TRenderJob job = renderJob(largeMesh(), 5480, 3650);
    int black = 0;
    bool same = false;
    for (auto _ : state) {
        const auto image = RenderSyntheticImage(job);
        if (!image) {
            benchstatus::Fail(state, "nothing rendered");
            break;
        }
        state.PauseTiming();
        black = 0;
        const TmcmImage& p = *image->Picture;
        for (int y = 0; y < p.Height(); y += 37)
            for (int x = 0; x < p.Width(); x += 41)
                black += p.Pixel(x, y) == 0;
        // Every pixel against the plain per-pixel renderer's (made once, on one thread).
        same = renderSamePixels(p, reference20MP(job));
        state.ResumeTiming();
        if (!benchstatus::Expect(state, same, "the 20-megapixel image differs from the per-pixel renderer's"))
            break;
    }
    ResetRectificationThreads();
    state.counters["threads"] = threads;
    state.counters["triangles"] = double(job.Mesh.Triangles.size());
    state.counters["megapixels"] = 5480.0 * 3650.0 / 1e6;
    state.counters["black_samples"] = black;
}

void BM_IndexAgainstListSearch(benchmark::State& state)
{
    ResetRectificationThreads();
    const TRenderJob job = renderJob(renderMesh(25, 20), 1000, 1000);  // 1,000 triangles, 1 MP
    double listSeconds = 0, indexSeconds = 0;
    bool same = false;
    for (auto _ : state) {
        using Clock = std::chrono::steady_clock;
        const auto t0 = Clock::now();
        const auto list = RenderSyntheticImage(job, nullptr, nullptr, nullptr, false);
        const auto t1 = Clock::now();
        const auto index = RenderSyntheticImage(job, nullptr, nullptr, nullptr, true);
        const auto t2 = Clock::now();
        listSeconds = std::chrono::duration<double>(t1 - t0).count();
        indexSeconds = std::chrono::duration<double>(t2 - t1).count();
        same = list && index && renderSamePixels(*list->Picture, *index->Picture);
    }
    state.counters["list_s"] = listSeconds;
    state.counters["index_s"] = indexSeconds;
    state.counters["gain"] = indexSeconds > 0 ? listSeconds / indexSeconds : 0;
    state.counters["same_pixels"] = same ? 1 : 0;
    state.counters["triangles"] = double(job.Mesh.Triangles.size());
    benchstatus::Expect(state, same, "the index and the list search render different pixels");
}

}  // namespace

BENCHMARK(BM_Render20MP)->Arg(1)->Arg(2)->Arg(8)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();
BENCHMARK(BM_IndexAgainstListSearch)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

TEVO_BENCH_MAIN()

// Monoplotting onto a triangle mesh and the triangle grid index.
//
// Mesh: a Delaunay triangulation (TriangulateObject) of 100,000 random terrain points over
// 2 x 2 km, about 200,000 triangles. Image: an aerial camera (c = 153.12 mm) 1500 m above the
// terrain, slightly tilted; 1,000 x 1,000 image points spread over +-100 mm.
//   - index build time;
//   - 1,000,000 rays through the index, first hit in the list and nearest hit (the target: under
//     2 s for the million);
//   - the plain search through the whole list for a few rays, for comparison;
//   - the grid index: time per look-up of the triangle under a position (TriangleGridCell, then
//     PointInTriangle2D over the cell's triangles) for meshes of 2,000 to 200,000 triangles at the
//     same triangle density per cell, for random positions and for positions in raster order; the
//     triangles tested per look-up stay constant (O(1)); random positions over a large mesh add
//     cache misses.
//
// Run: build/bench/monoplot_bench

#include <benchmark/benchmark.h>

#include "BenchStatus.h"

#include <cmath>
#include <cstdio>
#include <map>
#include <memory>
#include <random>
#include <vector>

#include "Bodies.h"
#include "Geometry.h"
#include "ImageRecord.h"
#include "MonoPlotting.h"
#include "Rotations.h"
#include "Triangulation.h"

namespace {

constexpr double Side = 2000.0;

std::unique_ptr<TBodyRecord> terrainBody(int points)
{
    auto body = std::make_unique<TBodyRecord>();
    body->Points = std::make_unique<TCoordinateListXYZ>(body.get());
    std::mt19937 rng(42);
    std::uniform_real_distribution<double> u(0.0, 1.0);
    body->Points->Points.reserve(static_cast<size_t>(points));
    for (int i = 0; i < points; ++i) {
        ObjectPointRecord p;
        const double x = 500000.0 + Side * u(rng), y = 5400000.0 + Side * u(rng);
        SetObjectPoint(i + 1, p, x, y, 250.0 + 40.0 * std::sin(x / 170.0) * std::cos(y / 230.0) + 3.0 * u(rng));
        body->Points->Points.push_back(p);
    }
    body->Points->Count = points;
    body->Points->InvalidatePointIndex();
    int count = 0;
    TriangulateObject(body.get(), TriangulateObjectPoints, count, nullptr);
    return body;
}

TBodyRecord& terrain(int points)
{
    static std::map<int, std::unique_ptr<TBodyRecord>> bodies;
    auto& body = bodies[points];
    if (!body)
        body = terrainBody(points);
    return *body;
}

TBodyRecord& largeTerrain()
{
    return terrain(100000);
}

const TImageRecord& aerialImage()
{
    static const std::unique_ptr<TImageRecord> image = [] {
        auto record = std::make_unique<TImageRecord>();
        ImageParameterSet& S = record->Orientation;
        S.Interior.Ck = -153.12;
        S.Exterior.X0 = 500000.0 + Side / 2;
        S.Exterior.Y0 = 5400000.0 + Side / 2;
        S.Exterior.Z0 = 1750.0;
        RotationMatrix(S.Exterior.RotationMatrix, 0, 0.02, -0.03, 0.4);
        return record;
    }();
    return *image;
}

const std::vector<ImagePointRecord>& imagePoints()
{
    static const std::vector<ImagePointRecord> points = [] {
        std::vector<ImagePointRecord> v;
        v.reserve(1000000);
        for (int i = 0; i < 1000; ++i)
            for (int j = 0; j < 1000; ++j) {
                ImagePointRecord p;
                SetImagePoint(static_cast<int>(v.size()) + 1, 0, p, -100.0 + 0.2 * i, -100.0 + 0.2 * j);
                v.push_back(p);
            }
        return v;
    }();
    return points;
}

void BM_BuildIndex(benchmark::State& state)
{
    const TriangleData& mesh = largeTerrain().Triangles;
    for (auto _ : state) {
        TMonoplotMeshIndex index(mesh);
        benchmark::DoNotOptimize(index.TriangleCount());
    }
    state.counters["triangles"] = static_cast<double>(mesh.Triangles.size());
}

void BM_MillionRays(benchmark::State& state)
{
    const bool nearest = state.range(0) != 0;
    const TMonoplotMeshIndex index(largeTerrain().Triangles);
    const TImageRecord& image = aerialImage();
    const auto& points = imagePoints();
    int hits = 0;
    for (auto _ : state) {
        hits = 0;
        for (const ImagePointRecord& P : points) {
            ObjectPointRecord Q;
            hits += MonoplotOnTriangles(P, &image, index, nearest, Q) == 0;
            benchmark::DoNotOptimize(Q.Z);
        }
    }
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(points.size()));
    state.counters["rays"] = static_cast<double>(points.size());
    state.counters["hits"] = hits;
    state.counters["triangles"] = static_cast<double>(index.TriangleCount());
    state.SetLabel(nearest ? "nearest hit" : "first hit in the list");
}

void BM_PlainSearch(benchmark::State& state)
{
    const bool nearest = state.range(0) != 0;
    const TriangleData& mesh = largeTerrain().Triangles;
    const TImageRecord& image = aerialImage();
    const auto& points = imagePoints();
    constexpr size_t Rays = 50;
    for (auto _ : state)
        for (size_t i = 0; i < Rays; ++i) {
            ObjectPointRecord Q;
            benchmark::DoNotOptimize(MonoplotOnTriangles(points[i * 19997], &image, mesh, nearest, Q));
        }
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(Rays));
    state.SetLabel(nearest ? "nearest hit, per ray" : "first hit in the list, per ray");
}

void BM_GridLookup(benchmark::State& state)
{
    const int points = static_cast<int>(state.range(0));
    TBodyRecord& body = terrain(points);
    TriangleData& mesh = body.Triangles;
    // About two triangles' area per cell whatever the mesh size.
    const double cell = std::sqrt(2.0 * Side * Side / static_cast<double>(mesh.Triangles.size()));
    mesh.GridCellWidth = mesh.GridCellHeight = cell;
    int cells = 0;
    BuildTriangleGrid(0, &body, cells);

    std::mt19937 rng(7);
    std::uniform_real_distribution<double> u(0.0, 1.0);
    // Random positions, or the pixels of a 1024 x 1024 raster row by row as a rectification
    // visits them.
    const bool raster = state.range(1) != 0;
    std::vector<Vector2> positions(raster ? 1 << 20 : 1 << 16);
    const double w = mesh.MaxPoint.X - mesh.MinPoint.X, h = mesh.MaxPoint.Y - mesh.MinPoint.Y;
    for (size_t i = 0; i < positions.size(); ++i)
        positions[i] = raster ? Vector2{mesh.MinPoint.X + w * ((i & 1023) + 0.5) / 1024.0,
                                        mesh.MinPoint.Y + h * ((i >> 10) + 0.5) / 1024.0}
                              : Vector2{mesh.MinPoint.X + w * u(rng), mesh.MinPoint.Y + h * u(rng)};
    size_t next = 0, found = 0, tested = 0, lookups = 0;
    for (auto _ : state) {
        const Vector2& p = positions[next++ & (positions.size() - 1)];
        int column = 0, row = 0;
        int triangle = -1;
        if (TriangleGridCell(mesh, column, row, p.X, p.Y)) {
            for (int t : mesh.TriangleGrid[static_cast<size_t>(row)][static_cast<size_t>(column)].Indexes) {
                ++tested;
                const auto& v = mesh.Triangles[static_cast<size_t>(t)].Vertices;
                if (PointInTriangle2D(p, {v[0].X, v[0].Y}, {v[1].X, v[1].Y}, {v[2].X, v[2].Y})) {
                    triangle = t;
                    break;
                }
            }
        }
        found += triangle >= 0;
        ++lookups;
        benchmark::DoNotOptimize(triangle);
    }
    state.counters["triangles"] = static_cast<double>(mesh.Triangles.size());
    state.counters["cells"] = cells;
    state.counters["tested/lookup"] = static_cast<double>(tested) / static_cast<double>(lookups);
    state.counters["found"] = static_cast<double>(found) / static_cast<double>(lookups);
    state.SetLabel(raster ? "raster order" : "random positions");
}

void BM_GridBuild(benchmark::State& state)
{
    TBodyRecord& body = largeTerrain();
    TriangleData& mesh = body.Triangles;
    mesh.GridCellWidth = mesh.GridCellHeight =
        std::sqrt(2.0 * Side * Side / static_cast<double>(mesh.Triangles.size()));
    int cells = 0;
    for (auto _ : state)
        BuildTriangleGrid(0, &body, cells);
    state.counters["triangles"] = static_cast<double>(mesh.Triangles.size());
    state.counters["cells"] = cells;
}

}  // namespace

BENCHMARK(BM_BuildIndex)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MillionRays)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->MinTime(3.0);
BENCHMARK(BM_PlainSearch)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GridBuild)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GridLookup)->ArgsProduct({{1000, 10000, 100000}, {0, 1}})->Unit(benchmark::kNanosecond);

TEVO_BENCH_MAIN()

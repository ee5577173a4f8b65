// Point clouds from rasters monoplotted onto a mesh (the point cloud frame's runs).
//
// Mesh: a Delaunay triangulation of 100,000 random terrain points over 2 x 2 km, about 200,000
// triangles. Image: an aerial camera (c = 153.12 mm) 1500 m above the terrain, slightly tilted, with
// a 1,000 x 1,000 picture of 0.2 mm pixels.
//   - image raster: every pixel of the 1,000 x 1,000 picture (1,000,000 rays, first hit in the list
//     through the mesh index, colours from the picture), index build included;
//   - object raster: 1,000 x 1,000 vertical lines over the terrain (2 m apart), first triangle of the
//     list through the triangle grid, grid build included.
// Target: each run under 3 s.
//
// Run: build/bench/pointcloud_raster_bench

#include <benchmark/benchmark.h>

#include "BenchStatus.h"

#include <cmath>
#include <memory>
#include <random>

#include "Bodies.h"
#include "ImageRecord.h"
#include "PointCloud.h"
#include "PointCloudRaster.h"
#include "Rotations.h"
#include "TmcmImage.h"
#include "Transform2D.h"
#include "Triangulation.h"

namespace {

constexpr double kRasterSide = 2000.0;
constexpr double kRasterX0 = 500000.0, kRasterY0 = 5400000.0;

const TBodyRecord& rasterTerrain()
{
    static const std::unique_ptr<TBodyRecord> body = [] {
        auto b = std::make_unique<TBodyRecord>();
        b->Points = std::make_unique<TCoordinateListXYZ>(b.get());
        std::mt19937 rng(42);
        std::uniform_real_distribution<double> u(0.0, 1.0);
        constexpr int points = 100000;
        b->Points->Points.reserve(points);
        for (int i = 0; i < points; ++i) {
            ObjectPointRecord p;
            const double x = kRasterX0 + kRasterSide * u(rng), y = kRasterY0 + kRasterSide * u(rng);
            SetObjectPoint(i + 1, p, x, y, 250.0 + 40.0 * std::sin(x / 170.0) * std::cos(y / 230.0) + 3.0 * u(rng));
            b->Points->Points.push_back(p);
        }
        b->Points->Count = points;
        b->Points->InvalidatePointIndex();
        int count = 0;
        TriangulateObject(b.get(), TriangulateObjectPoints, count, nullptr);
        return b;
    }();
    return *body;
}

const TImageRecord& rasterAerialImage()
{
    static const std::unique_ptr<TImageRecord> image = [] {
        auto record = std::make_unique<TImageRecord>();
        SetImageRecordDefaults(*record);
        ImageParameterSet& S = record->Orientation;
        S.Interior.Ck = -153.12;
        S.Exterior.X0 = kRasterX0 + kRasterSide / 2;
        S.Exterior.Y0 = kRasterY0 + kRasterSide / 2;
        S.Exterior.Z0 = 1750.0;
        RotationMatrix(S.Exterior.RotationMatrix, 0, 0.02, -0.03, 0.4);
        SetImageToPixelTransform(1000, 1000, S.ImageToPixel, 0.2, 0.2);
        record->Picture = std::make_unique<TmcmImage>(1000, 1000, IF_RGB24);
        for (int y = 0; y < 1000; ++y)
            for (int x = 0; x < 1000; ++x)
                record->Picture->SetPixel(x, y, TColor((x * 7 + y * 13) & 0xFFFFFF));
        return record;
    }();
    return *image;
}

int rasterHits(const TPointCloud& cloud)
{
    int hits = 0;
    for (int i = 0; i < cloud.CloudCount; ++i) {
        const PointCloudPoint& p = cloud.CloudPoints[size_t(i)];
        hits += p.X != 0.0 || p.Y != 0.0 || p.Z != 0.0;
    }
    return hits;
}

void BM_ImageRaster(benchmark::State& state)
{
    const TBodyRecord& terrain = rasterTerrain();
    const TImageRecord& image = rasterAerialImage();
    TBodyRecord target;
    int status = 0;
    for (auto _ : state)
        status = MonoplotImageRaster(&image, {0, 1000, 0, 1000, 1, 1}, &target, &terrain, {});
    state.counters["status"] = status;
    state.counters["triangles"] = double(terrain.Triangles.Triangles.size());
    state.counters["positions"] = target.PointCloud ? target.PointCloud->CloudCount : 0;
    state.counters["hits"] = target.PointCloud ? rasterHits(*target.PointCloud) : 0;
    if (benchstatus::Check(state, status, "MonoplotImageRaster"))
        benchstatus::Expect(state, state.counters["hits"] > 0, "the image raster hit no terrain");
}

void BM_ObjectRaster(benchmark::State& state)
{
    const TBodyRecord& terrain = rasterTerrain();
    const TImageRecord& image = rasterAerialImage();
    const TObjectRaster raster{kRasterX0, kRasterX0 + kRasterSide, kRasterY0, kRasterY0 + kRasterSide, 2.0, 2.0};
    TBodyRecord target;
    int status = 0;
    for (auto _ : state)
        status = MonoplotObjectRaster(&image, raster, &terrain, {}, &target);
    state.counters["status"] = status;
    state.counters["triangles"] = double(terrain.Triangles.Triangles.size());
    state.counters["positions"] = target.PointCloud ? target.PointCloud->CloudCount : 0;
    state.counters["hits"] = target.PointCloud ? rasterHits(*target.PointCloud) : 0;
    if (benchstatus::Check(state, status, "MonoplotObjectRaster"))
        benchstatus::Expect(state, state.counters["hits"] > 0, "the object raster hit no terrain");
}

}  // namespace

BENCHMARK(BM_ImageRaster)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_ObjectRaster)->Unit(benchmark::kMillisecond)->Iterations(3);

TEVO_BENCH_MAIN()

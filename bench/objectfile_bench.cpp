// Object file with 1,000,000 points and a 1,000,000-point cloud side file: writing and reading each,
// and the native file with both. Prints seconds and MB/s of text per case (targets: each under
// 1.5 s, at least 50 MB/s).
#include <benchmark/benchmark.h>

#include "Bodies.h"
#include "ObjectFile.h"
#include "Orientation.h"
#include "ProgramState.h"
#include "SideFiles.h"

#include <QFileInfo>
#include <QTemporaryDir>

#include <chrono>
#include <cstdio>
#include <random>

namespace {

constexpr int PointCount = 1000000;
constexpr int CloudCount = 1000000;

QTemporaryDir& folder()
{
    static QTemporaryDir dir;
    return dir;
}

QString path(const char* name)
{
    return folder().filePath(QLatin1String(name));
}

// One body with 1,000,000 points (coordinates, deviations, codes) and a cloud of 1,000,000 points.
TBodyStructure& bodies()
{
    static TBodyStructure list;
    if (list.Count() == 0) {
        auto body = std::make_unique<TBodyRecord>();
        body->Points = std::make_unique<TCoordinateListXYZ>(body.get());
        std::mt19937 random(5);
        std::uniform_real_distribution<double> coordinate(-5000.0, 5000.0);
        std::uniform_real_distribution<double> sigma(0.0001, 0.01);
        body->Points->Points.reserve(PointCount);
        for (int i = 0; i < PointCount; ++i) {
            ObjectPointRecord p;
            p.PointNumber = i + 1;
            p.PointCode = i % 7;
            p.PointOff = i % 100 == 0;
            p.X = 6378137.0 + coordinate(random);
            p.Y = coordinate(random);
            p.Z = coordinate(random) / 10.0;
            p.SX = sigma(random);
            p.SY = sigma(random);
            p.SZ = sigma(random);
            body->Points->Points.push_back(p);
        }
        body->Points->Count = PointCount;
        body->PointCloud = std::make_unique<TPointCloud>();
        TPointCloud& cloud = *body->PointCloud;
        cloud.CloudPoints.reserve(CloudCount);
        for (int i = 0; i < CloudCount; ++i)
            cloud.CloudPoints.push_back(PointCloudPoint{TColor(random() & 0xFFFFFF), coordinate(random),
                                                        coordinate(random), coordinate(random) / 100.0});
        cloud.CloudCount = CloudCount;
        UpdateBodyExtents(*body);
        list.AddBody(body, QStringLiteral("Bench"), true);
    }
    return list;
}

double megabytes(const QString& file)
{
    return double(QFileInfo(file).size()) / 1e6;
}

void report(benchmark::State& state, const QString& file)
{
    const double bytes = double(QFileInfo(file).size());
    state.SetBytesProcessed(int64_t(bytes) * int64_t(state.iterations()));
    state.counters["MB"] = bytes / 1e6;
}

void BM_WriteObjectFilePoints(benchmark::State& state)
{
    TBodyStructure& list = bodies();
    const QString file = path("points.xyz");
    for (auto _ : state)
        benchmark::DoNotOptimize(ExportObjects(file, false, false, false, ofInternal, &list, 0, esPoints, nullptr));
    report(state, file);
}
BENCHMARK(BM_WriteObjectFilePoints)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_ReadObjectFilePoints(benchmark::State& state)
{
    const QString file = path("points.xyz");
    ExportObjects(file, false, false, false, ofInternal, &bodies(), 0, esPoints, nullptr);
    for (auto _ : state) {
        TBodyStructure read;
        Transformation3D identity;
        int status = 0;
        benchmark::DoNotOptimize(ReadObjectFile(file, &read, nullptr, ofInternal, status, identity, nullptr));
        if (status != 0 || read.Count() != 1 || read.Object(0)->Points->Count != PointCount)
            state.SkipWithError("points not read back");
    }
    report(state, file);
}
BENCHMARK(BM_ReadObjectFilePoints)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_WriteCloudSideFile(benchmark::State& state)
{
    const QString file = path("cloud.dtm");
    for (auto _ : state)
        benchmark::DoNotOptimize(ExportPointCloud(file, bodies().Object(0), false, ofXYZRGB, false, nullptr));
    report(state, file);
}
BENCHMARK(BM_WriteCloudSideFile)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_ReadCloudSideFile(benchmark::State& state)
{
    const QString file = path("cloud.dtm");
    ExportPointCloud(file, bodies().Object(0), false, ofXYZRGB, false, nullptr);
    TBodyRecord body;
    Transformation3D identity;
    for (auto _ : state) {
        const int status = ImportPointCloud(file, &body, 2, nullptr, identity);
        if (status != 0 || body.PointCloud->CloudCount != CloudCount)
            state.SkipWithError("cloud not read back");
    }
    report(state, file);
}
BENCHMARK(BM_ReadCloudSideFile)->Unit(benchmark::kMillisecond)->Iterations(3);

// The native project save and open: object file and its cloud side file together.
void BM_WriteAndReadNativeWithCloud(benchmark::State& state)
{
    TBodyStructure& list = bodies();
    const QString file = path("project.xyz");
    for (auto _ : state) {
        list.Object(0)->PointCloud->CloudModified = 1;
        ExportObjects(file, false, false, false, ofInternal, &list, 0, esPoints | esPointCloud, nullptr);
        TBodyStructure read;
        Transformation3D identity;
        int status = 0;
        ReadObjectFile(file, &read, nullptr, ofInternal, status, identity, nullptr);
        if (status != 0 || read.Object(0)->PointCloud->CloudCount != CloudCount)
            state.SkipWithError("project not read back");
    }
    const double bytes = double(QFileInfo(file).size() + QFileInfo(path("project.dtm")).size());
    state.SetBytesProcessed(int64_t(2 * bytes) * int64_t(state.iterations()));
}
BENCHMARK(BM_WriteAndReadNativeWithCloud)->Unit(benchmark::kMillisecond)->Iterations(2);

// The figures asked for, each measured once outside the benchmark loop.
template <class F>
double seconds(F&& f)
{
    const auto t0 = std::chrono::steady_clock::now();
    f();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

void printFigures()
{
    TBodyStructure& list = bodies();
    const QString points = path("figures.xyz");
    const QString cloud = path("figures.dtm");
    Transformation3D identity;
    int status = 0;
    const double writePoints =
        seconds([&] { ExportObjects(points, false, false, false, ofInternal, &list, 0, esPoints, nullptr); });
    const double readPoints = seconds([&] {
        TBodyStructure read;
        ReadObjectFile(points, &read, nullptr, ofInternal, status, identity, nullptr);
    });
    const double writeCloud = seconds([&] { ExportPointCloud(cloud, list.Object(0), false, ofXYZRGB, false, nullptr); });
    const double readCloud = seconds([&] {
        TBodyRecord body;
        ImportPointCloud(cloud, &body, 2, nullptr, identity);
    });
    const double mbPoints = megabytes(points);
    const double mbCloud = megabytes(cloud);
    std::printf("\nObject file, %d points (%.1f MB): write %.3f s (%.0f MB/s), read %.3f s (%.0f MB/s)\n", PointCount,
                mbPoints, writePoints, mbPoints / writePoints, readPoints, mbPoints / readPoints);
    std::printf("Cloud side file, %d points (%.1f MB): write %.3f s (%.0f MB/s), read %.3f s (%.0f MB/s)\n",
                CloudCount, mbCloud, writeCloud, mbCloud / writeCloud, readCloud, mbCloud / readCloud);
    std::printf("Targets: each under 1.5 s, at least 50 MB/s.\n");
}

}  // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    printFigures();
    benchmark::Shutdown();
    return 0;
}

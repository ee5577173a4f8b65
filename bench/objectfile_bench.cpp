// Object file with 1,000,000 points and a 1,000,000-point cloud side file: writing and reading each,
// and the native file with both. Prints seconds and MB/s of text per case (targets: each under
// 1.5 s, at least 50 MB/s). Every run checks what it timed: a writer or reader that returns a
// non-zero status, or points read back that are not the written ones (count, and numbers, codes,
// coordinates and deviations of every point to the written digits), fail the run and the program
// exits with 1.
#include <benchmark/benchmark.h>

#include "BenchChecks.h"
#include "BenchStatus.h"

#include "Bodies.h"
#include "ObjectFile.h"
#include "Orientation.h"
#include "ProgramState.h"
#include "SideFiles.h"

#include <QFileInfo>
#include <QTemporaryDir>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <random>
#include <string>

namespace {

// Both counts are used by the generator and by the read-back checks; a file that holds any other
// count fails the run.
constexpr int PointCount = 1000000;
constexpr int CloudCount = 1000000;

QTemporaryDir& folder()
{
    // Created on first use and deleted with its contents when it is destroyed at program exit.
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
    // Built on the first call only; the Count() check keeps later calls from adding a second body.
    static TBodyStructure list;
    if (list.Count() == 0) {
        auto body = std::make_unique<TBodyRecord>();
        body->Points = std::make_unique<TCoordinateListXYZ>(body.get());
        // Fixed seed 5, so the written data is the same in every run.
        std::mt19937 random(5);
        std::uniform_real_distribution<double> coordinate(-5000.0, 5000.0);
        std::uniform_real_distribution<double> sigma(0.0001, 0.01);
        body->Points->Points.reserve(PointCount);
        for (int i = 0; i < PointCount; ++i) {
            ObjectPointRecord p;
            p.PointNumber = i + 1;
            // Codes cycle through 0 to 6, and every hundredth point is switched off, so both
            // fields take more than one value in the file.
            p.PointCode = i % 7;
            p.PointOff = i % 100 == 0;
            // X lies between 6,373,137 and 6,383,137. With seven integer digits, the 15 written
            // significant digits leave eight decimals, which tests whether large coordinates
            // survive the round trip.
            p.X = 6378137.0 + coordinate(random);
            p.Y = coordinate(random);
            // Z spans ±500, and the cloud Z below spans ±50, so the files also hold values of
            // smaller magnitude.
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
        // Extents are updated before the body is added to the list.
        UpdateBodyExtents(*body);
        list.AddBody(body, QStringLiteral("Bench"), true);
    }
    return list;
}

// The native file and the cloud side file write coordinates and deviations in the E-form: 15
// significant digits.
constexpr int WrittenDigits = 15;

// A number with all the digits that tell doubles apart.
std::string Digits(double v)
{
    // "%.17g" prints 17 significant digits, enough to tell any two doubles apart, so a mismatch
    // message shows both values in full.
    char text[32];
    std::snprintf(text, sizeof text, "%.17g", v);
    return text;
}

// The points read back against the written ones: count, and number, switched-off state, code,
// coordinates and deviations of every point (to the written digits).
std::string differsFromWritten(const TBodyRecord* read)
{
    // The reference is always the first body of the generated list.
    const TBodyRecord* written = bodies().Object(0);
    // A null body, or a body without points, fails before any field is read.
    if (!read || !read->Points)
        return "no points read";
    // Both the stored Count and the vector size must equal PointCount; a file that sets only one
    // of them still fails.
    if (read->Points->Count != PointCount || int(read->Points->Points.size()) != PointCount)
        return std::to_string(read->Points->Count) + " points read instead of " + std::to_string(PointCount);
    for (int i = 0; i < PointCount; ++i) {
        const ObjectPointRecord& a = written->Points->Points[size_t(i)];
        const ObjectPointRecord& b = read->Points->Points[size_t(i)];
        // Number, switched-off state and code are integers or flags and must match exactly.
        if (a.PointNumber != b.PointNumber || a.PointOff != b.PointOff || a.PointCode != b.PointCode)
            return "point " + std::to_string(a.PointNumber) + " (index " + std::to_string(i) + ") read back as number " +
                   std::to_string(b.PointNumber) + " code " + std::to_string(b.PointCode) + " off " +
                   std::to_string(b.PointOff);
        // Member pointers let one loop check all six doubles. The first field that differs is
        // reported with its name.
        const double ObjectPointRecord::*fields[6] = {&ObjectPointRecord::X,  &ObjectPointRecord::Y,
                                                      &ObjectPointRecord::Z,  &ObjectPointRecord::SX,
                                                      &ObjectPointRecord::SY, &ObjectPointRecord::SZ};
        const char* const names[6] = {"X", "Y", "Z", "SX", "SY", "SZ"};
        // Doubles are compared only to the 15 written digits. Any difference beyond the 15th digit
        // is accepted.
        for (int k = 0; k < 6; ++k)
            if (!benchchecks::SameToDigits(a.*fields[k], b.*fields[k], WrittenDigits))
                return "point " + std::to_string(a.PointNumber) + "'s " + names[k] + " " + Digits(a.*fields[k]) +
                       " read back as " + Digits(b.*fields[k]) + ", not the value to " +
                       std::to_string(WrittenDigits) + " digits";
    }
    // An empty string means every point matched. Callers use empty() as the pass condition.
    return {};
}

// The cloud read back against the written one: count, colour and coordinates of every point.
std::string cloudDiffers(const TPointCloud* read)
{
    const TPointCloud& written = *bodies().Object(0)->PointCloud;
    if (!read)
        return "no cloud read";
    // CloudCount must be exact, but the vector may be longer than CloudCount. Only the first
    // CloudCount entries are compared.
    if (read->CloudCount != CloudCount || int(read->CloudPoints.size()) < CloudCount)
        return std::to_string(read->CloudCount) + " cloud points read instead of " + std::to_string(CloudCount);
    const auto same = [](double a, double b) { return benchchecks::SameToDigits(a, b, WrittenDigits); };
    for (int i = 0; i < CloudCount; ++i) {
        const PointCloudPoint& a = written.CloudPoints[size_t(i)];
        const PointCloudPoint& b = read->CloudPoints[size_t(i)];
        // Colours are compared on their low 24 bits only, so differing upper bits in the read
        // colour are ignored.
        if ((a.Color & 0xFFFFFF) != (b.Color & 0xFFFFFF) || !same(a.X, b.X) || !same(a.Y, b.Y) || !same(a.Z, b.Z))
            return "cloud point " + std::to_string(i) + " (" + Digits(a.X) + ", " + Digits(a.Y) + ", " + Digits(a.Z) +
                   ") read back as " + Digits(b.X) + ", " + Digits(b.Y) + ", " + Digits(b.Z);
    }
    return {};
}

// Decimal megabytes: bytes divided by 1,000,000.
double megabytes(const QString& file)
{
    return double(QFileInfo(file).size()) / 1e6;
}

void report(benchmark::State& state, const QString& file)
{
    const double bytes = double(QFileInfo(file).size());
    // The file size times the number of iterations lets the library report bytes per second. The
    // "MB" counter shows the size of one file.
    state.SetBytesProcessed(int64_t(bytes) * int64_t(state.iterations()));
    state.counters["MB"] = bytes / 1e6;
}

void BM_WriteObjectFilePoints(benchmark::State& state)
{
    TBodyStructure& list = bodies();
    const QString file = path("points.xyz");
    // Only the export is inside the timed loop. A non-zero status stops the run at once.
    for (auto _ : state)
        if (!benchstatus::Check(state, ExportObjects(file, false, false, false, ofInternal, &list, 0, esPoints, nullptr),
                                "ExportObjects"))
            return;
    TBodyStructure read;
    Transformation3D identity;
    int status = 0;
    // The last file written is read back once, after the timed loop, and the byte figures are
    // reported only if the status and every point check pass.
    const TBodyRecord* body = ReadObjectFile(file, &read, nullptr, ofInternal, status, identity, nullptr);
    if (benchstatus::Check(state, status, "reading the written object file") &&
        benchstatus::Expect(state, differsFromWritten(body).empty(), differsFromWritten(body)))
        report(state, file);
}
BENCHMARK(BM_WriteObjectFilePoints)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_ReadObjectFilePoints(benchmark::State& state)
{
    const QString file = path("points.xyz");
    // Writes its own file before timing, so this case does not depend on the write case having run
    // first.
    if (!benchstatus::Check(state, ExportObjects(file, false, false, false, ofInternal, &bodies(), 0, esPoints, nullptr),
                            "ExportObjects"))
        return;
    for (auto _ : state) {
        // Each iteration reads into a new list, so the reads do not add up in one list.
        TBodyStructure read;
        Transformation3D identity;
        int status = 0;
        const TBodyRecord* body = ReadObjectFile(file, &read, nullptr, ofInternal, status, identity, nullptr);
        // The check of a million points is left out of the timing.
        state.PauseTiming();
        // Exactly one body must be read; otherwise the body count is reported instead of a point
        // difference.
        const std::string wrong = read.Count() != 1 ? "bodies read: " + std::to_string(read.Count())
                                                    : differsFromWritten(body);
        state.ResumeTiming();
        if (!benchstatus::Check(state, status, "ReadObjectFile") || !benchstatus::Expect(state, wrong.empty(), wrong))
            return;
    }
    report(state, file);
}
BENCHMARK(BM_ReadObjectFilePoints)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_WriteCloudSideFile(benchmark::State& state)
{
    const QString file = path("cloud.dtm");
    for (auto _ : state)
        if (!benchstatus::Check(state, ExportPointCloud(file, bodies().Object(0), false, ofXYZRGB, false, nullptr),
                                "ExportPointCloud"))
            return;
    TBodyRecord body;
    Transformation3D identity;
    // The cloud written last is read back once into a separate body, and the byte figures are
    // reported only if that read and its check pass.
    if (benchstatus::Check(state, ImportPointCloud(file, &body, 2, nullptr, identity), "reading the written cloud") &&
        benchstatus::Expect(state, cloudDiffers(body.PointCloud.get()).empty(), cloudDiffers(body.PointCloud.get())))
        report(state, file);
}
BENCHMARK(BM_WriteCloudSideFile)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_ReadCloudSideFile(benchmark::State& state)
{
    const QString file = path("cloud.dtm");
    if (!benchstatus::Check(state, ExportPointCloud(file, bodies().Object(0), false, ofXYZRGB, false, nullptr),
                            "ExportPointCloud"))
        return;
    // Every import goes into the same body, and each read is checked against the written cloud.
    TBodyRecord body;
    Transformation3D identity;
    for (auto _ : state) {
        const int status = ImportPointCloud(file, &body, 2, nullptr, identity);
        state.PauseTiming();
        const std::string wrong = cloudDiffers(body.PointCloud.get());
        state.ResumeTiming();
        if (!benchstatus::Check(state, status, "ImportPointCloud") || !benchstatus::Expect(state, wrong.empty(), wrong))
            return;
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
        // Set again on every iteration, so each export starts from the same flag whatever the
        // previous export left.
        list.Object(0)->PointCloud->CloudModified = 1;
        if (!benchstatus::Check(state,
                                ExportObjects(file, false, false, false, ofInternal, &list, 0, esPoints | esPointCloud,
                                              nullptr),
                                "ExportObjects with the cloud"))
            return;
        TBodyStructure read;
        Transformation3D identity;
        int status = 0;
        const TBodyRecord* body = ReadObjectFile(file, &read, nullptr, ofInternal, status, identity, nullptr);
        state.PauseTiming();
        std::string wrong = differsFromWritten(body);
        // The cloud is checked only when the points matched. This also avoids dereferencing body
        // when nothing was read, because differsFromWritten has already reported the missing
        // points.
        if (wrong.empty())
            wrong = cloudDiffers(body->PointCloud.get());
        state.ResumeTiming();
        if (!benchstatus::Check(state, status, "ReadObjectFile with the cloud") ||
            !benchstatus::Expect(state, wrong.empty(), wrong))
            return;
    }
    // The sum of the object file and its cloud side file. It is doubled below because each
    // iteration both writes and reads them.
    const double bytes = double(QFileInfo(file).size() + QFileInfo(path("project.dtm")).size());
    state.SetBytesProcessed(int64_t(2 * bytes) * int64_t(state.iterations()));
}
BENCHMARK(BM_WriteAndReadNativeWithCloud)->Unit(benchmark::kMillisecond)->Iterations(2);

// Seconds of one call.
template <class F>
double seconds(F&& f)
{
    // A steady clock, so changes to the system clock do not affect the measured time.
    const auto t0 = std::chrono::steady_clock::now();
    f();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

// The figures asked for, each measured once outside the benchmark loop and checked like the runs.
void printFigures()
{
    // Each step is timed once, and its status is kept apart for the check below.
    TBodyStructure& list = bodies();
    const QString points = path("figures.xyz");
    const QString cloud = path("figures.dtm");
    Transformation3D identity;
    int written = 0, read = 0, cloudWritten = 0, cloudRead = 0;
    std::string wrong;
    const double writePoints = seconds(
        [&] { written = ExportObjects(points, false, false, false, ofInternal, &list, 0, esPoints, nullptr); });
    TBodyStructure readList;
    const TBodyRecord* readBody = nullptr;
    const double readPoints =
        seconds([&] { readBody = ReadObjectFile(points, &readList, nullptr, ofInternal, read, identity, nullptr); });
    // The points are checked after the cloud is written and read, but the cloud is compared only
    // if the points passed, so one message is reported.
    wrong = differsFromWritten(readBody);
    const double writeCloud =
        seconds([&] { cloudWritten = ExportPointCloud(cloud, list.Object(0), false, ofXYZRGB, false, nullptr); });
    TBodyRecord body;
    const double readCloud = seconds([&] { cloudRead = ImportPointCloud(cloud, &body, 2, nullptr, identity); });
    if (wrong.empty())
        wrong = cloudDiffers(body.PointCloud.get());
    // Any non-zero status or any difference fails the program, and no figures are printed.
    if (written || read || cloudWritten || cloudRead || !wrong.empty()) {
        benchstatus::FailOutside("figures: statuses " + std::to_string(written) + ", " + std::to_string(read) + ", " +
                                 std::to_string(cloudWritten) + ", " + std::to_string(cloudRead) + "; " + wrong);
        return;
    }
    const double mbPoints = megabytes(points);
    const double mbCloud = megabytes(cloud);
    // MB/s is size divided by seconds: for example, 80 MB written in 1.0 s gives 80 MB/s.
    std::printf("\nObject file, %d points (%.1f MB): write %.3f s (%.0f MB/s), read %.3f s (%.0f MB/s)\n", PointCount,
                mbPoints, writePoints, mbPoints / writePoints, readPoints, mbPoints / readPoints);
    std::printf("Cloud side file, %d points (%.1f MB): write %.3f s (%.0f MB/s), read %.3f s (%.0f MB/s)\n",
                CloudCount, mbCloud, writeCloud, mbCloud / writeCloud, readCloud, mbCloud / readCloud);
    std::printf("Targets: each under 1.5 s, at least 50 MB/s.\n");
}

}  // namespace

int main(int argc, char** argv)
{
    // If any benchmark failed, the program exits with 1 before the figures are printed.
    if (!benchstatus::RunBenchmarks(argc, argv))
        return 1;
    // Runs after the benchmarks, reusing the bodies they built.
    printFigures();
    benchmark::Shutdown();
    // The exit status reflects every failure, whether it was recorded in a run or in printFigures.
    return benchstatus::Verdict();
}

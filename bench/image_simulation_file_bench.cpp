// Memory of an image simulation file with many blocks.
//
// Scene: a textured plane seen by a 640 x 480 camera (8-bit grey, 0.3 MB a picture, as the
// simulation files of the students' exercises); the file renders the same block N times.
//   - "written": every image goes to disk as it is made and only its record is kept (the program's
//     way);
//   - "kept": every image is kept until the file ends (the earlier way, which reached 2.56 GB for
//     20,000 images).
// Printed per case: the growth of the resident memory over the run (largest sample less the size
// before), its growth per image, the milliseconds per image, for "written" the images on disk, and
// the size of an image record (what "written" still keeps per image until the images join the
// project, which keeps the records anyway).
// The written pictures are checked against the rendered ones by the tests; here the count is checked.
//
// Run each case in a process of its own, so that the memory the first case freed does not hide the
// second's, for example:
//   build/bench/image_simulation_file_bench --benchmark_filter=Written/2000
//   build/bench/image_simulation_file_bench --benchmark_filter=Kept/2000
// and /usr/bin/time -v of each for the peak resident size of the whole process.

#include <benchmark/benchmark.h>

#include "BenchStatus.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

#include "Bodies.h"
#include "CameraImports.h"
#include "CameraRecord.h"
#include "ImageRecord.h"
#include "ImageSimulationFile.h"
#include "Rectification.h"
#include "StlFile.h"
#include "SyntheticRenderer.h"
#include "SyntheticScene.h"
#include "TmcmImage.h"

namespace {

// Resident memory of the process in bytes (VmRSS), 0 when not known.
double simBenchResident()
{
    double kb = 0;
    if (FILE* status = std::fopen("/proc/self/status", "r")) {
        char line[256];
        while (std::fgets(line, sizeof line, status))
            if (std::strncmp(line, "VmRSS:", 6) == 0) {
                kb = std::atof(line + 6);
                break;
            }
        std::fclose(status);
    }
    return kb * 1024.0;
}

// Camera, orientation, plane and simulation file of count blocks in the folder; the texture image
// (grey, its picture loaded) in the list.
QString simBenchScene(const QTemporaryDir& folder, int count, TImageListStructure& textures)
{
    TCameraRecord camera;
    camera.Camera = QStringLiteral("1");
    camera.Interior = synthscene::Camera(0, 0, 0, 0, 0, 0, 640, 480).Interior;
    int status = -1;
    WriteIorCamera(folder.filePath(QStringLiteral("camera.ior")), &camera, false, status);
    QFile pose(folder.filePath(QStringLiteral("pose.eor")));
    if (pose.open(QIODevice::WriteOnly))
        pose.write("1 1 20.0 -10.0 950.0 0.02 -0.01 0.1 0\r\n");
    pose.close();
    TBodyRecord plane;
    synthscene::AddRectangle(plane.Triangles, -400, -300, 400, 300, 0);
    WriteStlFile(folder.filePath(QStringLiteral("plane.stl")), plane, StlTriangles, nullptr);

    auto texture = std::make_unique<TImageRecord>();
    texture->ImageNumber = 1;
    texture->ImageFile = folder.filePath(QStringLiteral("texture.png"));
    texture->Orientation = synthscene::Camera(0, 0, 1000);
    texture->Picture = std::make_unique<TmcmImage>(720, 480, IF_GREY8);
    for (int y = 0; y < 480; ++y)
        for (int x = 0; x < 720; ++x)
            texture->Picture->ScanLine(y)[x] = uint8_t((x / 16 + y / 16) % 2 ? 200 : 40);
    AddImageRecord(textures, std::move(texture), false);

    QByteArray text = "NewImage = Simulated\r\nIntOri = camera.ior\r\nExtOri = pose.eor\r\n"
                      "Triangles = plane.stl\r\nTextureImage = texture.png\r\n";
    for (int k = 0; k < count; ++k)
        text += "ENDIMAGE\r\n";
    const QString file = folder.filePath(QStringLiteral("simulation.txt"));
    QFile out(file);
    if (out.open(QIODevice::WriteOnly))
        out.write(text);
    return file;
}

void simBenchRun(benchmark::State& state, bool keep)
{
    const int count = int(state.range(0));
    // Rows render on three threads: the figures are about memory, and the machine may be shared.
    SetRectificationThreads(3);
    QTemporaryDir folder;
    TImageListStructure textures;
    const QString file = simBenchScene(folder, count, textures);
    const QString images = folder.filePath(QStringLiteral("images"));
    QDir().mkpath(images);
    double growth = 0, seconds = 0;
    int made = 0;
    size_t onDisk = 0;
    for (auto _ : state) {
        const double before = simBenchResident();
        double largest = before;
        TSimulatedImageWriter writer(images, QStringLiteral("Simulated"));
        std::vector<TSimulatedImage> kept;
        TRenderJob job;
        made = 0;
        const auto start = std::chrono::steady_clock::now();
        const int status = ReadImageSimulationFile(file, job, textures, [&](TSimulatedImage& image) {
            if (++made % 50 == 0) {
                const double now = simBenchResident();
                largest = now > largest ? now : largest;
            }
            if (keep) {
                kept.push_back(std::move(image));
                return 0;
            }
            return writer.Write(image);
        });
        seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        const double now = simBenchResident();
        largest = now > largest ? now : largest;
        growth = largest - before;
        onDisk = writer.Images().size();
        if (status != 0 || made != count || (!keep && onDisk != size_t(count))) {
            benchstatus::Fail(state, "the file did not render every block");
            break;
        }
    }
    ResetRectificationThreads();
    ClearImageList(textures);
    state.counters["images"] = made;
    state.counters["rss_growth_MB"] = growth / 1e6;
    state.counters["rss_growth_kB_per_image"] = made > 0 ? growth / 1e3 / made : 0;
    state.counters["ms_per_image"] = made > 0 ? 1e3 * seconds / made : 0;
    state.counters["written"] = double(onDisk);
    // What an image's record holds without its picture, for the growth that stays.
    state.counters["record_bytes"] = double(sizeof(TImageRecord));
}

void BM_SimulationFileWritten(benchmark::State& state)
{
    simBenchRun(state, false);
}

void BM_SimulationFileKept(benchmark::State& state)
{
    simBenchRun(state, true);
}

}  // namespace

BENCHMARK(BM_SimulationFileWritten)->Arg(500)->Arg(2000)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();
BENCHMARK(BM_SimulationFileKept)->Arg(500)->Arg(2000)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

TEVO_BENCH_MAIN()

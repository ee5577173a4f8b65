// Growth of imports and exports that once re-read or re-copied whole files per image:
//   Import > Images from project: 1,000 and 4,000 images of a 4,000-image project, read once
//     ("per image" is the earlier way, each image reading the whole file, run for 100 images and
//     1,000 of 4,000);
//   exports of orientations, image coordinates and the AICON set of 2,000 images ("per image" is
//     the earlier way, each image appended by a write of its own that copies the file and syncs it);
//   a button set of 30,000 buttons read (kept to the cap) and a tool bar of 30,000 buttons built
//     and torn down.
// Prints seconds per case.
#include <benchmark/benchmark.h>

#include "BenchStatus.h"

#include "BenchProject.h"

#include "Exercises.h"
#include "ExportAiconProject.h"
#include "ImageCoordinateFile.h"
#include "ImportCommandSteps.h"
#include "OrientationFile.h"
#include "ProgramState.h"
#include "ProjectScan.h"

#include <QApplication>
#include <QFile>
#include <QTemporaryDir>
#include <QToolBar>

#include <chrono>
#include <cstdio>
#include <functional>

namespace {

QTemporaryDir& folder()
{
    static QTemporaryDir dir;
    return dir;
}

QString path(const QString& name)
{
    return folder().filePath(name);
}

// The project in memory with count images of 10 points each.
void buildImages(int count)
{
    TCameraRecord* camera = benchproject::startWithBenchCamera();
    for (int i = 0; i < count; ++i) {
        auto image = std::make_unique<TImageRecord>();
        image->ImageNumber = i + 1;
        image->ImageFile = QStringLiteral("/images/photo%1.jpg").arg(i + 1);
        image->Camera = camera;
        image->Orientation.Interior.CameraName = camera->Camera;
        image->Orientation.Exterior.X0 = 10.0 * i;
        image->ImagePoints = std::make_unique<TCoordinateListXY>();
        for (int n = 0; n < 10; ++n) {
            ImagePointRecord p;
            SetImagePoint(1000 + n, 0, p, 0.1 * n, -0.2 * n);
            image->ImagePoints->Points.push_back(p);
        }
        image->ImagePoints->Count = 10;
        AddImageRecord(ProjectImages, std::move(image), false);
    }
    CurrentProject = std::make_unique<TProjectParameters>();
}

double seconds(const std::function<void()>& run)
{
    const auto start = std::chrono::steady_clock::now();
    run();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void report(benchmark::State& state, double s, const char* what)
{
    state.SetIterationTime(s);
    state.counters["seconds"] = s;
    std::printf("%s: %.3f s\n", what, s);
}

const QString& projectFile()
{
    static const QString file = [] {
        buildImages(4000);
        const QString name = path(QStringLiteral("source.tvj"));
        WriteProjectFile(CurrentProject.get(), name, false);
        return name;
    }();
    return file;
}

QStringList chosen(int count)
{
    QStringList texts;
    for (int i = 0; i < count; ++i)
        texts << QString::number(1 + i * (4000 / count)) + QStringLiteral(" photo");
    return texts;
}

void ImagesFromProjectOnce(benchmark::State& state)
{
    const int count = int(state.range(0));
    const QString file = projectFile();
    for (auto _ : state) {
        benchproject::startWithBenchCamera();
        CurrentProject = std::make_unique<TProjectParameters>();
        ImagesFromProjectResult result;
        const double s = seconds([&] {
            result = ImportImagesFromProject(file, chosen(count), [](int, int) { return RenumberAnswer::Yes; });
        });
        if (result.Added != count)
            benchstatus::Fail(state, "not every image was read");
        report(state, s, count == 1000 ? "images from project, 1,000 of 4,000, read once"
                                       : "images from project, 4,000 of 4,000, read once");
    }
}
BENCHMARK(ImagesFromProjectOnce)->Arg(1000)->Arg(4000)->UseManualTime()->Iterations(1)->Unit(benchmark::kSecond);

// The earlier way: the whole file read for every chosen image.
void ImagesFromProjectPerImage(benchmark::State& state)
{
    const int count = int(state.range(0));
    const QString file = projectFile();
    for (auto _ : state) {
        benchproject::startWithBenchCamera();
        CurrentProject = std::make_unique<TProjectParameters>();
        int added = 0;
        const double s = seconds([&] {
            for (const QString& text : chosen(count)) {
                int status = 0;
                added += ReadProjectImages(file, text.section(QLatin1Char(' '), 0, 0).toInt(), 0, status) ? 1 : 0;
            }
        });
        if (added != count)
            benchstatus::Fail(state, "not every image was read");
        std::printf("(per image, %d of 4,000)\n", count);
        report(state, s, "images from project, read per image");
    }
}
BENCHMARK(ImagesFromProjectPerImage)->Arg(100)->Arg(1000)->UseManualTime()->Iterations(1)->Unit(benchmark::kSecond);

std::vector<TImageRecord*> allImages()
{
    std::vector<TImageRecord*> images;
    for (int i = 0; i < ProjectImages.Count(); ++i)
        images.push_back(ProjectImages.Object(i));
    return images;
}

void Exports2000(benchmark::State& state)
{
    buildImages(2000);
    const auto images = allImages();
    const int which = int(state.range(0));
    for (auto _ : state) {
        int status = 0;
        const double s = seconds([&] {
            switch (which) {
            case 0: status = ExportOrientationsOf(path(QStringLiteral("o.txt")), 1, images, false); break;
            case 1: status = ExportImageCoordinatesOf(path(QStringLiteral("c.txt")), 1, images, false); break;
            case 2: status = ExportAiconProject(path(QStringLiteral("set.pin"))); break;
            }
        });
        if (status != 0)
            benchstatus::Fail(state, "the export failed");
        report(state, s, which == 0   ? "orientations export, 2,000 images, written once"
                         : which == 1 ? "image coordinates export, 2,000 images, written once"
                                      : "AICON set export, 2,000 images, written once");
    }
}
BENCHMARK(Exports2000)->DenseRange(0, 2)->UseManualTime()->Iterations(1)->Unit(benchmark::kSecond);

// The earlier way: every image appended by a write of its own (copy of the file, sync, rename).
void Exports2000PerImage(benchmark::State& state)
{
    buildImages(2000);
    const auto images = allImages();
    const int which = int(state.range(0));
    for (auto _ : state) {
        int status = 0;
        const double s = seconds([&] {
            bool first = true;
            for (const TImageRecord* image : images) {
                if (which == 0)
                    WriteOrientationFile(path(QStringLiteral("o1.txt")), !first, 1, image->ImageNumber,
                                         image->Orientation.Exterior, status);
                else
                    ExportImageCoordinates(path(QStringLiteral("c1.txt")), !first, false, 1, image->ImageNumber,
                                           image->ImagePoints.get(), status);
                first = false;
                if (status != 0)
                    break;
            }
        });
        if (status != 0)
            benchstatus::Fail(state, "the export failed");
        report(state, s, which == 0 ? "orientations export, 2,000 images, per image"
                                    : "image coordinates export, 2,000 images, per image");
    }
}
BENCHMARK(Exports2000PerImage)->DenseRange(0, 1)->UseManualTime()->Iterations(1)->Unit(benchmark::kSecond);

void ButtonSet30000(benchmark::State& state)
{
    const int buttons = 30000;
    QByteArray text = "Exercise=Many\r\nButtons=" + QByteArray::number(buttons) + "\r\n";
    for (int i = 0; i < buttons; ++i)
        text += "Button " + QByteArray::number(i) + " [Project/Open]\r\n";
    const QString file = path(QStringLiteral("buttons.txt"));
    QFile out(file);
    out.open(QIODevice::WriteOnly);
    out.write(text);
    out.close();
    for (auto _ : state) {
        TExerciseList list;
        const double read = seconds([&] { ReadExerciseFile(file, &list, {}, QString()); });
        report(state, read, "button set of 30,000 read (cut to the cap)");
        // The bar itself with every button, as the earlier reader handed them over.
        TExercise all;
        for (int i = 0; i < buttons; ++i)
            all.Buttons.push_back({QStringLiteral("Button %1").arg(i), QString(), QString()});
        QToolBar bar;
        const double build = seconds([&] { BuildButtonBar(bar, all, {}); });
        std::printf("tool bar of 30,000 buttons built: %.3f s\n", build);
        const double teardown = seconds([&] { BuildButtonBar(bar, TExercise{}, {}); });
        std::printf("tool bar of 30,000 buttons torn down: %.3f s\n", teardown);
        const double capped = seconds([&] {
            BuildButtonBar(bar, *list.front(), {});
            BuildButtonBar(bar, TExercise{}, {});
        });
        std::printf("tool bar of the capped set built and torn down: %.3f s\n", capped);
    }
}
BENCHMARK(ButtonSet30000)->UseManualTime()->Iterations(1)->Unit(benchmark::kSecond);

}  // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    return benchstatus::RunAll(argc, argv);
}

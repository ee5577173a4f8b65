// The free-format orientation import on a file of 100,000 lines (image number, X0, Y0, Z0 and three
// angles). Target: the file read into the grid and the table laid out and painted < 0.5 s. Also the
// synchronized matching of 1,000 images through the number index, and the row parses of Accept.

#include "BenchMain.h"
#include "BenchHost.h"
#include "ImageRecord.h"
#include "ImportOrientForm.h"
#include "OrientationImport.h"
#include "ProgramState.h"

#include <QApplication>
#include <QFile>
#include <QTableView>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>
#include <random>

namespace {

constexpr int kOrientImportLines = 100000;
constexpr int kOrientImportImages = 1000;


struct OrientImportFixture {
    QTemporaryDir folder;
    QString file;
    TBenchHost host;
    std::unique_ptr<TImportOrientForm> form;
    std::vector<std::unique_ptr<TImageRecord>> images;

    OrientImportFixture()
    {
        ResetProgramState();
        std::mt19937 random(5);
        std::uniform_real_distribution<double> position(-5000.0, 5000.0);
        std::uniform_real_distribution<double> angle(-3.0, 3.0);
        QByteArray text = "Nr X0 Y0 Z0 Omega Phi Kappa\r\n";
        for (int i = 1; i < kOrientImportLines; ++i)
            text += QStringLiteral("%1 %2 %3 %4 %5 %6 %7\r\n")
                        .arg(i)
                        .arg(position(random), 0, 'f', 4)
                        .arg(position(random), 0, 'f', 4)
                        .arg(position(random), 0, 'f', 4)
                        .arg(angle(random), 0, 'f', 8)
                        .arg(angle(random), 0, 'f', 8)
                        .arg(angle(random), 0, 'f', 8)
                        .toUtf8();
        file = folder.filePath(QStringLiteral("eo.txt"));
        QFile out(file);
        if (out.open(QIODevice::WriteOnly))
            out.write(text);
        for (int i = 0; i < kOrientImportImages; ++i) {
            images.push_back(std::make_unique<TImageRecord>());
            images.back()->ImageNumber = 1 + i * 97;
        }
        form = std::make_unique<TImportOrientForm>(host, nullptr);
        form->resize(900, 600);
    }
};

benchmain::LazyFixture<OrientImportFixture> theOrientImportFixture;  // widgets go before the application

OrientImportFixture& orientImportFixture()
{
    return theOrientImportFixture.get();
}

// The file read, the model reset and the table shown and painted: what opening the dialog costs.
void BM_ReadAndShowGrid(benchmark::State& state)
{
    OrientImportFixture& f = orientImportFixture();
    f.form->FileName = f.file;
    f.form->show();
    QApplication::processEvents();
    for (auto _ : state) {
        f.form->FormShow();
        f.form->StringGrid1->viewport()->repaint();
    }
    state.counters["rows"] = f.form->GridModel().rowCount();
}
BENCHMARK(BM_ReadAndShowGrid)->Unit(benchmark::kMillisecond);

// The number index built and 1,000 images matched against it.
void BM_SynchronizeImages(benchmark::State& state)
{
    OrientImportFixture& f = orientImportFixture();
    TImportOrientState importState;
    importState.ReadInputFile(f.file);
    for (const auto& image : f.images)
        importState.Images.push_back(image.get());
    size_t found = 0;
    for (auto _ : state) {
        importState.SetColumn(0, icImageNumber);  // the index is built anew
        found = importState.SynchronizedImages().size();
    }
    state.counters["matched"] = double(found);
}
BENCHMARK(BM_SynchronizeImages)->Unit(benchmark::kMillisecond);

// Accept for 1,000 selected images: each finds its rows and parses the last valid one.
void BM_AcceptSynchronized(benchmark::State& state)
{
    OrientImportFixture& f = orientImportFixture();
    TImportOrientState importState;
    importState.ReadInputFile(f.file);
    std::vector<TImageRecord*> selected;
    for (const auto& image : f.images)
        selected.push_back(image.get());
    int changed = 0;
    for (auto _ : state)
        changed = importState.AcceptSynchronized(selected);
    state.counters["changed"] = changed;
}
BENCHMARK(BM_AcceptSynchronized)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv)
{
    benchmain::OffscreenPlatform();
    QApplication app(argc, argv);
    const int status = benchmain::Run(argc, argv, [] {
        std::printf("%d lines, %d images; target: read and show the grid < 500 ms\n", kOrientImportLines,
                    kOrientImportImages);
    });
    theOrientImportFixture.reset();
    return status;
}

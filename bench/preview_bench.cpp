// The project preview: listing a folder tree of 10,000 project files (target < 2 s) and the Images
// view's reduced decoding of 100 pictures of 20 megapixels (target < 5 s).
//
//   build/bench/preview_bench   (files go to a temporary folder, ~10,000 small files and ten JPEGs)

#include "BenchMain.h"
#include "ProjectPreview.h"

#include <benchmark/benchmark.h>

#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>

namespace {

constexpr int kProjects = 10000;
constexpr int kFolders = 20;
constexpr int kPictures = 100;
constexpr int kDistinctPictures = 10;

const QTemporaryDir& previewBenchFolder()
{
    // Function-local statics: the folder lives until exit, and the lambda writes its files only on
    // the first call. Both benchmarks share the folder.
    static QTemporaryDir dir;
    static const bool made = [] {
        const QByteArray project = "# bench project\r\n[Images]\r\nImageNumber=1\r\nImageFile=a.jpg\r\n"
                                   "ImageNumber=2\r\nImageFile=b.jpg\r\n";
        // 20 folders of 500 files each make the 10,000 projects.
        for (int f = 0; f < kFolders; ++f) {
            const QString sub = QStringLiteral("folder%1").arg(f);
            QDir(dir.path()).mkpath(sub);
            for (int i = 0; i < kProjects / kFolders; ++i) {
                QFile file(dir.filePath(sub + QStringLiteral("/p%1.tvj").arg(i)));
                if (file.open(QIODevice::WriteOnly))
                    file.write(project);
            }
        }
        // 5472 x 3648 = 19,961,856 pixels. The coloured rectangles step 27 and 18 pixels, so the
        // JPEG has varied content to compress.
        QImage picture(5472, 3648, QImage::Format_RGB888);  // 20 megapixels
        QPainter painter(&picture);
        painter.fillRect(picture.rect(), Qt::darkGray);
        for (int i = 0; i < 200; ++i)
            painter.fillRect(i * 27, i * 18, 300, 200, QColor::fromHsv(i % 360, 200, 220));
        painter.end();
        QDir(dir.path()).mkpath(QStringLiteral("pictures"));
        // Only ten files are written. The 100 pictures reuse them by i % 10, so picture 37 is
        // p7.jpg.
        for (int i = 0; i < kDistinctPictures; ++i)
            picture.save(dir.filePath(QStringLiteral("pictures/p%1.jpg").arg(i)), "JPEG", 85);
        return true;
    }();
    (void)made;
    return dir;
}

void BM_ListProjectTree(benchmark::State& state)
{
    const QString folder = previewBenchFolder().path();
    const FileFilterRecord filter;
    for (auto _ : state) {
        const TPreviewListing listing = ListPreviewProjects(folder, true, filter);
        // Exactly 10,000 rows: every project in the subfolders must be found, and the JPEGs in
        // pictures must not be listed.
        if (listing.Rows.size() != static_cast<size_t>(kProjects))
            benchstatus::Fail(state, "not every project was listed");
        benchmark::DoNotOptimize(listing.Rows.data());
    }
    state.counters["files"] = kProjects;
}
BENCHMARK(BM_ListProjectTree)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_PreviewPictures(benchmark::State& state)
{
    QStringList files;
    for (int i = 0; i < kPictures; ++i)
        files << previewBenchFolder().filePath(QStringLiteral("pictures/p%1.jpg").arg(i % kDistinctPictures));
    for (auto _ : state) {
        for (const TPreviewTile& tile : PreviewTiles(files, QString())) {
            // Decoded at a reduced 196 x 180 tile size; a null image fails the run.
            const QImage picture = DecodePreviewPicture(tile.File, QSize(196, 180));
            if (picture.isNull())
                benchstatus::Fail(state, "a picture did not decode");
            benchmark::DoNotOptimize(picture.constBits());
        }
    }
    state.counters["pictures"] = kPictures;
}
BENCHMARK(BM_PreviewPictures)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

int main(int argc, char** argv)
{
    // The application object exists before any benchmark runs the Qt image and painting code.
    QGuiApplication app(argc, argv);
    return benchmain::Run(argc, argv);
}

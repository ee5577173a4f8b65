// Foreign orientation files of 1,000 images in every format, each applied to the 1,000 images of the
// project as Import > Orientations does (one reading, one image after the other); and Import > Image
// coordinates of a 100,000-point file into 1,000 images. Prints seconds per case (targets: every
// orientation format under 1 s, the image coordinates under 2 s).
#include <benchmark/benchmark.h>

#include "BenchMain.h"
#include "ImageRecord.h"
#include "ImportCommandSteps.h"
#include "ProgramState.h"
#include "Settings.h"

#include <QGuiApplication>
#include <QFile>
#include <QTemporaryDir>

#include <chrono>
#include <cmath>
#include <cstdio>

namespace {

constexpr int ImageCount = 1000;
constexpr int PointCount = 100000;

QTemporaryDir& folder()
{
    static QTemporaryDir dir;
    return dir;
}

QString path(const char* name)
{
    return folder().filePath(QLatin1String(name));
}

void write(const QString& file, const QByteArray& text)
{
    QFile out(file);
    if (out.open(QIODevice::WriteOnly | QIODevice::Truncate))
        out.write(text);
}

QByteArray number(double value)
{
    return QByteArray::number(value, 'f', 9);
}

QString imageName(int k)
{
    return QStringLiteral("IMG_%1").arg(k, 5, 10, QLatin1Char('0'));
}

// The formats' files for images 1..ImageCount, by the dialog's entry.
struct Format {
    const char* Name;
    int Entry;
    const char* File;
};
const Format formats[] = {
    {"AICON DPA-Win", 2, "all.eor"},     {"Ax.Ori", 4, "all.htm"},          {"Bundle", 5, "all.html"},
    {"LPS", 6, "all.dat"},               {"iWitness", 7, "iwitness.txt"},   {"Agisoft XML", 8, "all.xml"},
    {"Agisoft text", 9, "agisoft.txt"},  {"Pix4D", 10, "pix4d.txt"},
};

void writeFiles()
{
    QByteArray eor, axori = "Ax.Ori Version 5\n*** Äussere Orientierungen ***\n1\n2\n3\n4\n5\n", bundle, lps = "header\n";
    QByteArray iwPos = "title\ntitle\nCamera Image X Y Z\n", iwAng = "\nCamera Image Omega Phi Kappa\n";
    QByteArray xml = "<document><chunk><cameras next_id=\"1\">\n", text = "h\nh\n", pix = "camera model\nx\n";
    for (int k = 1; k <= ImageCount; ++k) {
        const QByteArray x = number(100.0 * k), y = number(50.0 + k), z = number(1500.0), a = number(0.001 * k);
        const QByteArray n = QByteArray::number(k), name = imageName(k).toLatin1();
        eor += n + " 1 " + x + " " + y + " " + z + " " + a + " 0 0 0 0 0\n";
        axori += QByteArray::number(k).rightJustified(8, ' ') + "    1 " + x + " " + y + " " + z + "\n" +
                 QByteArray(22, ' ') + a + " 0 0\nsd\nsd\n";
        bundle += "Panorama Img_" + n + "\nhead\nX0 : " + x + "\nY0 : " + y + "\nZ0 : " + z + "\nOmega : " + a +
                  "\nPhi : 0\nKappa : 0\n";
        lps += n + " " + name + ".tif camera           Frame " + number(100.0 * k / 1000) + " " +
               number((50.0 + k) / 1000) + " 1.5 " + a + " 0 0\n";
        iwPos += "  1 " + name + ".jpg " + x + " " + y + " " + z + "\n";
        iwAng += "  1 " + name + ".jpg " + a + " 0 0\n";
        xml += "<camera id=\"" + QByteArray::number(k - 1) + "\" label=\"" + name + "\"><transform>1 0 0 " + x +
               " 0 1 0 " + y + " 0 0 1 " + z + " 0 0 0 1</transform></camera>\n";
        text += name + ".jpg\t" + x + "\t" + y + "\t" + z + "\t" + a + "\t0\t0\t1\t0\t0\t0\t1\t0\t0\t0\t1\n";
        pix += name + ".jpg 4000 3000\n1\n2\n3\n4\n5\n" + x + " " + y + " " + z + "\n1 0 0\n0 1 0\n0 0 1\n";
    }
    xml += "</cameras></chunk></document>\n";
    write(path("all.eor"), eor);
    write(path("all.htm"), axori);
    write(path("all.html"), bundle);
    write(path("all.dat"), lps);
    write(path("iwitness.txt"), iwPos + iwAng);
    write(path("all.xml"), xml);
    write(path("agisoft.txt"), text);
    write(path("pix4d.txt"), pix);

    QByteArray points;
    points.reserve(PointCount * 40);
    for (int i = 0; i < PointCount; ++i) {
        const int image = 1 + i % ImageCount;
        points += QByteArray::number(image) + " " + QByteArray::number(1 + i / ImageCount) + " " +
                  number(0.01 * (i % 300)) + " " + number(-0.02 * (i % 200)) + " 0.001 0.001 0\n";
    }
    write(path("points.pho"), points);
}

std::vector<TImageRecord*> freshImages()
{
    static const bool written = (writeFiles(), true);
    (void)written;
    ResetProgramState();
    std::vector<TImageRecord*> images;
    for (int k = 1; k <= ImageCount; ++k) {
        auto image = std::make_unique<TImageRecord>();
        image->ImageNumber = k;
        image->ImageFile = QStringLiteral("/photos/") + imageName(k) + QStringLiteral(".jpg");
        images.push_back(image.get());
        AddImageRecord(ProjectImages, std::move(image), false);
    }
    return images;
}

double seconds(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void BM_Orientations(benchmark::State& state)
{
    const Format& format = formats[state.range(0)];
    double worst = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto images = freshImages();
        state.ResumeTiming();
        const auto start = std::chrono::steady_clock::now();
        const int status = ImportOrientationsInto(path(format.File), format.Entry, images);
        worst = std::max(worst, seconds(start));
        benchmark::DoNotOptimize(status);
        if (status != 0)
            benchstatus::Fail(state, "import failed");
        if (std::abs(images.back()->Orientation.Exterior.X0 - 100.0 * ImageCount) > 1e-3)
            benchstatus::Fail(state, "last image not applied");
    }
    state.SetLabel(format.Name);
    std::printf("%-14s orientations of %d images: %.3f s (target < 1 s)\n", format.Name, ImageCount, worst);
}
BENCHMARK(BM_Orientations)->DenseRange(0, int(std::size(formats)) - 1)->Iterations(3)->Unit(benchmark::kMillisecond);

void BM_ImageCoordinates(benchmark::State& state)
{
    double worst = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto images = freshImages();
        const std::vector<bool> replace(images.size(), false);
        state.ResumeTiming();
        const auto start = std::chrono::steady_clock::now();
        const int status = ImportImageCoordinatesInto(path("points.pho"), images, replace, 0);
        worst = std::max(worst, seconds(start));
        if (status != 0 || !images.back()->ImagePoints || images.back()->ImagePoints->Count != PointCount / ImageCount)
            benchstatus::Fail(state, "points not read");
    }
    std::printf("image coordinates, %d points into %d images: %.3f s (target < 2 s)\n", PointCount, ImageCount, worst);
}
BENCHMARK(BM_ImageCoordinates)->Iterations(3)->Unit(benchmark::kMillisecond);


}  // namespace

int main(int argc, char** argv)
{
    QGuiApplication application(argc, argv);
    return benchmain::Run(argc, argv);
}

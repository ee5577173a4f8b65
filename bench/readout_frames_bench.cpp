// What follows one mouse move over a 100-megapixel colour picture: the mouse coordinates frame's
// values and texts (pixel grid, colour profile from the last click) and eight zoom boxes of window
// size 255 cutting their squares. Target: < 4 ms together. And the quick-help file: a 1 MB rich-text
// file parsed in < 50 ms.

#include "BenchStatus.h"
#include "ImageRecord.h"
#include "ProgramState.h"
#include "QuickHelp.h"
#include "ReadOut.h"
#include "TmcmImage.h"
#include "ZoomBoxes.h"

#include <benchmark/benchmark.h>

#include <QByteArray>

namespace {

// The picture is 10000 x 10000 in RGB24, so each scan line carries 3 * kWidth bytes of pixel data
// that Scene fills.
constexpr int kWidth = 10000;
constexpr int kHeight = 10000;

// A window link whose close and free do nothing, so the image record can point at a window without
// a real one.
class NoWindow : public TImageWindowLink {
public:
    void CloseImageWindow() override {}
    void FreeImageWindow() override {}
};

// Builds the 100-megapixel record once and hands it to ProjectImages; image keeps a plain pointer
// for the benchmark.
struct Scene {
    NoWindow window;
    TImageRecord* image = nullptr;
    Scene()
    {
        auto record = std::make_unique<TImageRecord>();
        record->ImageNumber = 1;
        record->Picture = std::make_unique<TmcmImage>(kWidth, kHeight, IF_RGB24);
        for (int y = 0; y < kHeight; ++y) {
            std::uint8_t* row = record->Picture->ScanLine(y);
            // Bytes wrap to 8 bits; at y = 0 byte x = 1 gives 31 >> 3 = 3, so neighbouring bytes
            // differ and the zoom squares and profiles read varied values.
            for (int x = 0; x < 3 * kWidth; ++x)
                row[x] = std::uint8_t((x * 31 + y * 17) >> 3);
        }
        record->Orientation.Interior.Ck = -50.0;
        record->Window = &window;
        // The pointer is taken before record is moved into AddImageRecord, since record can no
        // longer be used afterwards.
        image = record.get();
        AddImageRecord(ProjectImages, std::move(record), false);
    }
};

Scene& scene()
{
    // A function-local static: the picture is built on the first call, outside any timed loop, and
    // reused by later calls.
    static Scene s;
    return s;
}

void BM_ReadoutsAndEightZoomBoxes(benchmark::State& state)
{
    Scene& s = scene();
    TZoomBoxes boxes;
    boxes.SetCount(8, 255);
    TCursorReadout cursor;
    cursor.Image = s.image;
    cursor.LastClickPixel = QPoint(5000, 5000);
    cursor.Bitmap = s.image->Picture.get();
    int step = 0;
    // The cursor wanders over a 200 x 150 pixel patch from (5200, 5100), near the last click at
    // (5000, 5000); step 250 gives x = 5250, y = 5200.
    for (auto _ : state) {
        const int x = 5200 + (step % 200);
        const int y = 5100 + (step % 150);
        ++step;
        cursor.U = x;
        cursor.V = y;
        cursor.ImagePoint.X = x * 0.01;
        cursor.ImagePoint.Y = y * 0.01;
        // The colour is read from the picture at the cursor, as a real mouse move would supply it.
        cursor.Color = s.image->Picture->Pixel(x, y);
        const TReadoutValues v = ComputeReadoutValues(cursor, 0);
        QString texts = PixelText(cursor.U, 2) + PixelText(cursor.V, 2);
        for (double value : {v.X, v.Y, v.DX, v.DY, v.X - v.DX, v.Y - v.DY, v.SImage, v.SObject})
            texts += LengthText(value, 1, 3);
        texts += AngleText(v.T, 0, 4) + AngleText(v.A, 0, 4) + ScaleNumberText(v.M) +
                 ScaleNumberText(DistanceScaleNumber(v.SImage, v.SObject));
        const std::vector<TPixelCell> cells = PixelValueCells(*s.image->Picture, x, y);
        const std::vector<TProfileSample> profile = SampleColorProfile(*s.image->Picture, cursor.LastClickPixel, {x, y});
        const QPolygon line = ProfilePolyline(profile, 0, 80);
        boxes.ShowPoint(s.image, x, y);
        // Keeps the texts, cells and polyline alive so the compiler cannot drop their computation.
        benchmark::DoNotOptimize(texts);
        benchmark::DoNotOptimize(cells.data());
        benchmark::DoNotOptimize(line.data());
    }
    // Reports 8 only when the last box is visible, and the first box's display width, or 0 without
    // a display.
    state.counters["boxes_shown"] = boxes.Box(7).Visible ? 8 : 0;
    state.counters["box_px"] = boxes.Box(0).Display ? boxes.Box(0).Display->Width() : 0;
}
BENCHMARK(BM_ReadoutsAndEightZoomBoxes)->Unit(benchmark::kMillisecond);

QByteArray megabyteHelp()
{
    QByteArray rtf = "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Arial;}}{\\colortbl ;\\red255\\green0\\blue0;}\n";
    int section = 0;
    // Sections are appended until the data reaches 1 MiB, so it ends a little above that, plus the
    // closing brace.
    while (rtf.size() < 1024 * 1024) {
        rtf += "\\b [Section" + QByteArray::number(section++) + "]\\b0\\par\n";
        for (int line = 0; line < 8; ++line)
            rtf += "Some \\i quick\\i0  help text with \\cf1 colour\\cf0 , \\'e4 and \\u8364? in line " +
                   QByteArray::number(line) + " of the section.\\par\n";
        rtf += "\\par\n";
    }
    rtf += "}";
    return rtf;
}

void BM_ParseOneMegabyteHelp(benchmark::State& state)
{
    const QByteArray data = megabyteHelp();
    size_t paragraphs = 0;
    for (auto _ : state) {
        // Parsing and the section lookup both run inside the timed loop.
        const std::vector<TRichParagraph> p = ReadRichText(data);
        const TQuickHelpSection s = FindQuickHelpSection(p, QStringLiteral("Section5000"));
        paragraphs = p.size();
        benchmark::DoNotOptimize(s);
    }
    state.counters["bytes"] = double(data.size());
    state.counters["paragraphs"] = double(paragraphs);
}
BENCHMARK(BM_ParseOneMegabyteHelp)->Unit(benchmark::kMillisecond);

}  // namespace

TEVO_BENCH_MAIN()

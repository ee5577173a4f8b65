/*
 * Builds 256-entry byte tables for contrast adjustments and maps pictures through them. Slider
 * positions are turned into parameters, and one table builder per action fills a LookupTable.
 * BuildLookupAction then stores the result into the red, green and blue tables of the chosen
 * channel(s) only, leaving the others as they were. ApplyLookupTables clips a rectangle to both
 * pictures and then does one of two things. It rewrites only the palette of a palette picture, or
 * it maps the rows of a grey or 24-bit picture, splitting them among threads once the area is
 * large enough.
 */
#include "ContrastTables.h"

#include "PixelAccess.h"
#include "TmcmImage.h"
#include "Utilities.h"

#include <QPoint>
#include <QRect>

#include <algorithm>
#include <cmath>
#include <thread>
#include <vector>

// Starts with all three tables as identity, so applying a fresh set leaves the picture unchanged.
TLookupTables::TLookupTables()
{
    IdentityLut(R);
    IdentityLut(G);
    IdentityLut(B);
}

int ContrastOfPosition(int position)
{
    // Position 50 gives 255 - 255 = 0, position 0 gives -255, and position 100 gives 255, which is
    // capped to 254 so BrightnessContrastLut never divides by zero.
    return std::min(position * 510 / 100 - 255, 254);
}

int BrightnessOfPosition(int position)
{
    return position * 510 / 100 - 255;
}

double GammaOfPosition(int position)
{
    // Position 10 gives gamma 1.0; positions 0 and below give 0.1.
    return std::max(position / 10.0, 0.1);
}

int ThresholdOfPosition(int position)
{
    // Position 50 gives 127 by integer division.
    return position * 255 / 100;
}

void IdentityLut(LookupTable& table)
{
    for (int i = 0; i < 256; ++i)
        table[size_t(i)] = std::uint8_t(i);
}

void BrightnessContrastLut(int contrast, int brightness, LookupTable& table)
{
    contrast = std::clamp(contrast, -255, 254);
    // Contrast 0 gives gain 1, contrast 127 gives 255/128, about 1.99, and contrast -255 gives
    // gain 0, so every entry becomes the brightness clamped to 0..255.
    const double gain = contrast >= 0 ? 255.0 / (255 - contrast) : (contrast + 255) / 255.0;
    for (int i = 0; i < 256; ++i)
        table[size_t(i)] = std::uint8_t(std::clamp(RoundPixel(i * gain + brightness), 0, 255));
}

void GammaLut(double gamma, LookupTable& table)
{
    // The negated test also replaces a NaN gamma by 0.1.
    if (!(gamma >= 0.1))
        gamma = 0.1;
    for (int i = 0; i < 256; ++i)
        table[size_t(i)] = std::uint8_t(std::clamp(RoundPixel(255.0 * std::pow(i / 255.0, 1.0 / gamma)), 0, 255));
}

void ThresholdLut(int t, LookupTable& table)
{
    for (int i = 0; i < 256; ++i)
        table[size_t(i)] = i <= t ? 0 : 255;
}

void NegativeLut(LookupTable& table)
{
    for (int i = 0; i < 256; ++i)
        table[size_t(i)] = std::uint8_t(255 - i);
}

void StretchLut(const HistogramChannel& channel, LookupTable& table)
{
    BuildStretchLut(channel.HistMin, channel.HistMax, table);
}

void EqualizeLut(const HistogramChannel& channel, LookupTable& table)
{
    // An empty histogram would divide by zero below, so the table stays the identity.
    if (channel.HistCount <= 0) {
        IdentityLut(table);
        return;
    }
    // The running sum of relative frequencies reaches about 1.0 at entry 255, so the last entry
    // maps to about 255.
    float sum = 0.0f;
    for (int i = 0; i < 256; ++i) {
        sum += float(channel.Counts[i]) / float(channel.HistCount);
        table[size_t(i)] = std::uint8_t(std::clamp(RoundPixel(double(sum) * 255.0), 0, 255));
    }
}

void StoreLut(TLookupTables& tables, std::uint8_t channel, const LookupTable& table)
{
    if (channel == ccRed || channel == ccAll)
        tables.R = table;
    if (channel == ccGreen || channel == ccAll)
        tables.G = table;
    if (channel == ccBlue || channel == ccAll)
        tables.B = table;
}

bool BuildLookupAction(int action, const TContrastSliders& sliders, std::uint8_t channel,
                       const HistogramRecord* histogram, TmcmImageFormat format, int colorMap, unsigned colorLeft,
                       unsigned colorRight, TLookupTables& tables)
{
    // Filled by the single-table actions and stored once at the end; the histogram and
    // false-colour actions write the tables themselves and return early.
    LookupTable table{};
    switch (action) {
    case caBrightnessContrast:
        BrightnessContrastLut(ContrastOfPosition(sliders.Contrast), BrightnessOfPosition(sliders.Brightness), table);
        break;
    case caGamma:
        GammaLut(GammaOfPosition(sliders.Gamma), table);
        break;
    case caThreshold:
        ThresholdLut(ThresholdOfPosition(sliders.Threshold), table);
        break;
    case caPositive:
        // A stretch from 0..255 onto 0..255, so it acts as the identity for the chosen channels.
        BuildStretchLut(0, 255, table);
        break;
    case caNegative:
        NegativeLut(table);
        break;
    case caStretch:
    case caEqualize: {
        // The tables are left untouched when no histogram is given.
        if (!histogram)
            return false;
        // Table 0 red, 1 green, 2 blue.
        LookupTable* targets[3] = {&tables.R, &tables.G, &tables.B};
        for (int c = 0; c < 3; ++c) {
            // The channel codes ccRed..ccBlue are 1..3, so c + 1 selects the matching table index.
            if (channel != ccAll && channel != c + 1)
                continue;
            const HistogramChannel& block = (*histogram)[HistogramBlock(format, size_t(c))];
            if (action == caStretch)
                StretchLut(block, *targets[c]);
            else
                EqualizeLut(block, *targets[c]);
        }
        return true;
    }
    case caFalseColor: {
        LookupTable r{};
        LookupTable g{};
        LookupTable b{};
        // The palette colour of each index i is split into its three components, giving one table
        // per component.
        for (int i = 0; i < 256; ++i) {
            int red = 0;
            int green = 0;
            int blue = 0;
            SplitColorRGB(GetPaletteColor(i, colorMap, 127, colorLeft, colorRight), red, green, blue);
            r[size_t(i)] = std::uint8_t(red);
            g[size_t(i)] = std::uint8_t(green);
            b[size_t(i)] = std::uint8_t(blue);
        }
        if (channel == ccRed || channel == ccAll)
            tables.R = r;
        if (channel == ccGreen || channel == ccAll)
            tables.G = g;
        if (channel == ccBlue || channel == ccAll)
            tables.B = b;
        return true;
    }
    default:
        // Unknown actions write nothing and report false.
        return false;
    }
    StoreLut(tables, channel, table);
    return true;
}

namespace {

void mapGreyRows(const TmcmImage& source, TmcmImage& target, int sx, int sy, int tx, int ty, int w, int y0, int y1,
                 const LookupTable& lut)
{
    const std::uint8_t* t = lut.data();
    for (int y = y0; y < y1; ++y) {
        // The grey format has one byte per pixel, so sx and tx are byte offsets directly.
        const std::uint8_t* s = source.ScanLine(sy + y) + sx;
        std::uint8_t* d = target.ScanLine(ty + y) + tx;
        for (int x = 0; x < w; ++x)
            d[x] = t[s[x]];
    }
}

void mapColourRows(const TmcmImage& source, TmcmImage& target, int sx, int sy, int tx, int ty, int w, int y0, int y1,
                   const TLookupTables& tables)
{
    const std::uint8_t* r = tables.R.data();
    const std::uint8_t* g = tables.G.data();
    const std::uint8_t* b = tables.B.data();
    for (int y = y0; y < y1; ++y) {
        // Each pixel has three bytes, stored blue, green, red, so offsets are three times the
        // column.
        const std::uint8_t* s = source.ScanLine(sy + y) + 3 * sx;
        std::uint8_t* d = target.ScanLine(ty + y) + 3 * tx;
        for (int x = 0; x < w; ++x, s += 3, d += 3) {
            const std::uint8_t bb = s[0];
            const std::uint8_t gg = s[1];
            const std::uint8_t rr = s[2];
            d[0] = b[bb];
            d[1] = g[gg];
            d[2] = r[rr];
        }
    }
}

}  // namespace

bool ApplyLookupTables(const TmcmImage& source, const QRect& rect, TmcmImage& target, const QPoint& at,
                       const TLookupTables& tables, int threads)
{
    if (source.IsEmpty() || target.IsEmpty() || source.ImageFormat() != target.ImageFormat())
        return false;
    // Clip the rectangle to the source, then its landing place to the target.
    QRect area = rect.normalized().intersected(QRect(0, 0, source.Width(), source.Height()));
    if (area.isEmpty())
        return false;
    int tx = at.x() + (area.left() - rect.normalized().left());
    int ty = at.y() + (area.top() - rect.normalized().top());
    int sx = area.left();
    int sy = area.top();
    int w = area.width();
    int h = area.height();
    // A landing point left of or above the target drops that many source columns or rows, keeping
    // source and target aligned.
    if (tx < 0) { sx -= tx; w += tx; tx = 0; }
    if (ty < 0) { sy -= ty; h += ty; ty = 0; }
    w = std::min(w, target.Width() - tx);
    h = std::min(h, target.Height() - ty);
    if (w <= 0 || h <= 0)
        return false;

    if (source.ImageFormat() == IF_PAL8) {
        // The indices stay; their colours go through the tables.
        std::vector<std::uint32_t> palette = source.Palette();
        for (std::uint32_t& colour : palette) {
            int red = 0;
            int green = 0;
            int blue = 0;
            SplitColorRGB(colour, red, green, blue);
            colour = ComposeColor(tables.R[size_t(red)], tables.G[size_t(green)], tables.B[size_t(blue)]);
        }
        // Palette pictures keep their indices, so bytes are copied only into a different picture;
        // in place, only the palette changes.
        if (&source != &target)
            for (int y = 0; y < h; ++y)
                std::copy_n(source.ScanLine(sy + y) + sx, w, target.ScanLine(ty + y) + tx);
        target.SetPalette(palette);
        return true;
    }

    const bool colour = source.ImageFormat() == IF_RGB24;
    auto run = [&](int y0, int y1) {
        if (colour)
            mapColourRows(source, target, sx, sy, tx, ty, w, y0, y1, tables);
        else
            mapGreyRows(source, target, sx, sy, tx, ty, w, y0, y1, tables.R);
    };
    if (threads <= 0)
        threads = int(std::max(1u, std::thread::hardware_concurrency()));
    // Small areas are not worth a thread: about a megabyte per thread at least.
    const long long bytes = 1LL * w * h * (colour ? 3 : 1);
    // For example, 3000 x 2000 RGB is 18,000,000 bytes, which gives at most 17 threads, while 500
    // x 500 grey gives 0 and is raised to 1. There are never more threads than rows.
    threads = int(std::clamp<long long>(std::min<long long>(threads, bytes / (1 << 20)), 1, h));
    if (threads == 1) {
        run(0, h);
        return true;
    }
    std::vector<std::thread> helpers;
    helpers.reserve(size_t(threads - 1));
    // For example, h = 1000 with 3 threads gives blocks of 334: the helpers take rows 334..668 and
    // 668..1000, and the calling thread takes 0..334.
    const int block = (h + threads - 1) / threads;
    for (int t = 1; t < threads; ++t) {
        const int y0 = t * block;
        const int y1 = std::min(h, y0 + block);
        // With rounding up, later blocks can start past the last row, so no helper is started for
        // them.
        if (y0 >= y1)
            break;
        helpers.emplace_back(run, y0, y1);
    }
    // The calling thread does the first block itself and then waits for all helpers before
    // reporting success.
    run(0, std::min(h, block));
    for (std::thread& helper : helpers)
        helper.join();
    return true;
}

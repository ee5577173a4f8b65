/*
 * Draws synthetic test pictures into a TmcmImage and combines two pictures byte by byte.
 * GenerateTestPattern first checks through TestPatternHasSource that the pattern has what it is
 * made from, and turns the three colours into grey triples when 8-bit grey is chosen. It then
 * trims the width for patterns whose columns must come in whole steps, creates the picture and
 * fills it with the background before drawing the chosen pattern. The point patterns pass each
 * target through patternTarget, while pattern 12 resamples the reference picture through
 * patternPolar. TestPatternName builds a name from the pattern's table entry.
 */
#include "TestPatterns.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "Bodies.h"
#include "Geometry.h"
#include "Histograms.h"
#include "ImagePoints.h"
#include "ImageRecord.h"
#include "NameTables.h"
#include "Noise.h"
#include "PixelAccess.h"
#include "Random.h"
#include "TmcmImage.h"
#include "Transform2D.h"
#include "Utilities.h"

namespace {

// Repeats the colour's grey value in all three bytes, so the colour becomes a grey triple; a grey
// value of 100 gives 0x646464.
uint32_t patternGrey(uint32_t colour)
{
    const auto g = static_cast<uint32_t>(ColorToGrey(colour));
    return g | (g << 8) | (g << 16);
}

// Every pixel of one column.
void patternColumn(TmcmImage& picture, int x, uint32_t colour)
{
    for (int y = 0; y < picture.Height(); ++y)
        picture.SetPixel(x, y, colour);
}

// The point patterns call this with their sizes (G1 with G3, or G1 with G2). Ellipse-like shapes
// get half-axes of half the sizes, cone and rectangle the full sizes, and the cross a = sizeX/2
// with b = sizeY/8; sizes 8 and 8 give the cross a = 4 and b = 1. The two drawn-pixel counters are
// discarded.
void patternTarget(TmcmImage& picture, const TestPatternSettings& s, double x, double y, double sizeX, double sizeY,
                   uint32_t background, uint32_t c1, uint32_t c2)
{
    int count0 = 0;
    int count1 = 0;
    // The drawing lets pixel x span x..x+1: targets stood half a pixel up and left of their pixel positions.
    // The drawing reads its sizes per shape; the cross is a square of side sizeX with arms a quarter of sizeY wide.
    double a = sizeX / 2.0, b = sizeY / 2.0;
    if (s.Shape == tpCone || s.Shape == tpRectangle) {
        a = sizeX;
        b = sizeY;
    } else if (s.Shape == tpCross) {
        b = sizeY / 8.0;
    }
    // The cone alone measures from the pixel index itself: a half pixel more put it off its point.
    const double shift = s.Shape == tpCone ? 0.0 : 0.5;
    DrawTargetPattern(&picture, s.Shape, x + shift, y + shift, a, b, 0.0, background, c2, c1, count0, count1, true,
                      true);
}

// Resamples the source around its centre (wr/2, hr/2 in integer division) into 360 columns, one
// per degree, with one row per pixel of radius. Samples that fall outside the source are skipped
// and keep what Create left. Palette pictures copy the source palette, so grey and palette results
// keep their indices.
bool patternPolar(const TmcmImage& source, TmcmImage& picture)
{
    const int wr = source.Width();
    const int hr = source.Height();
    // A picture one pixel wide or high was refused, and the previous pattern then passed as the polar one.
    // Its samples all lie on whole pixels, so the pixel itself is the bilinear value without a neighbour.
    const bool single = wr < 2 || hr < 2;
    // Half the diagonal, rounded: 500 x 400 gives sqrt(410000)/2 = 320.2, so 320 rows.
    const int height = static_cast<int>(std::nearbyint(std::sqrt(double(wr) * wr + double(hr) * hr) / 2.0));
    if (!picture.Create(360, std::max(1, height), source.ImageFormat()))
        return false;
    if (source.ImageFormat() != IF_RGB24)
        picture.SetPalette(source.Palette());
    const bool colour = source.ImageFormat() == IF_RGB24;
    for (int r = 0; r < picture.Height(); ++r) {
        uint8_t* row = picture.ScanLine(r);
        for (int a = 0; a < 360; ++a) {
            const double angle = a * std::numbers::pi / 180.0;
            double x = std::cos(angle) * r + wr / 2;
            double y = std::sin(angle) * r + hr / 2;
            if (x < 0.0 || y < 0.0 || x > wr - 1 || y > hr - 1)
                continue;
            if (single) {
                const TColor c = colour ? NearestColorPixel(source, x, y) : NearestGreyPixel(source, x, y);
                if (colour) {
                    row[3 * a] = static_cast<uint8_t>(c >> 16);
                    row[3 * a + 1] = static_cast<uint8_t>(c >> 8);
                    row[3 * a + 2] = static_cast<uint8_t>(c);
                } else {
                    row[a] = static_cast<uint8_t>(c);
                }
                continue;
            }
            // The last row and column are sampled with their inner neighbours at weight 0.
            x = std::min(x, wr - 1 - 1e-9);
            y = std::min(y, hr - 1 - 1e-9);
            uint8_t g = 0;
            if (colour) {
                const TColor c = InterpolateColorBilinear(source, x, y, g);
                row[3 * a] = static_cast<uint8_t>(c >> 16);
                row[3 * a + 1] = static_cast<uint8_t>(c >> 8);
                row[3 * a + 2] = static_cast<uint8_t>(c);
            } else {
                InterpolateGreyBilinear(source, x, y, g);
                row[a] = g;
            }
        }
    }
    return true;
}

}  // namespace

// Pattern 11 needs both a reference image and an object, and pattern 12 a reference with a
// non-empty picture. Every other pattern always has its source.
bool TestPatternHasSource(const TestPatternSettings& settings, const TImageRecord* reference,
                          const TBodyRecord* object)
{
    if (settings.Pattern == 11)
        return reference && object;
    return settings.Pattern != 12 || (reference && reference->Picture && !reference->Picture->IsEmpty());
}

bool GenerateTestPattern(const TestPatternSettings& s, const TImageRecord* reference, const TBodyRecord* object,
                         TmcmImage& picture, const std::function<void(int)>& progress)
{
    if (!TestPatternHasSource(s, reference, object))
        return false;
    // Not const, because patterns 5, 7 and 8 shrink the width to whole multiples of their steps;
    // Height is kept as given.
    int width = std::max(1, s.Width);
    const int height = std::max(1, s.Height);
    const uint32_t background = s.Grey8 ? patternGrey(s.Background) : s.Background;
    const uint32_t c1 = s.Grey8 ? patternGrey(s.Color1) : s.Color1;
    const uint32_t c2 = s.Grey8 ? patternGrey(s.Color2) : s.Color2;
    const TmcmImageFormat format = s.Grey8 ? IF_GREY8 : IF_RGB24;

    // Patterns whose width follows from their parameters.
    int p = 1;
    int band = 1;
    int n = 0;
    switch (s.Pattern) {
    case 5:
        // Grey wedge: n steps of equal band width. Width 500 with G1 = 3 gives a band of 166 and a
        // width of 498.
        n = std::clamp(s.G1, 2, 256);
        band = std::max(1, width / n);
        width = n * band;
        break;
    case 7:
        // Wave: the half period p lies in 1 .. width/2, and the width becomes a multiple of p;
        // width 500 with p = 8 gives 496.
        p = std::clamp(s.G1, 1, std::max(1, width / 2));
        width = std::max(1, (width / p) * p);
        break;
    case 8:
        // Frequency pattern: n is the largest count with n(n+1) <= width, because groups of 2, 4,
        // ..., 2n columns add up to n(n+1). Width 500 gives sqrt(500.25) - 0.5 = 21.87, so n = 21
        // and the width becomes 462.
        n = static_cast<int>(std::sqrt(width + 0.25) - 0.5);
        width = std::max(1, n * (n + 1));
        break;
    default:
        break;
    }
    // The polar picture takes its size and format from the reference, not from the settings or
    // colours. The source check above has already ensured that reference and its picture exist.
    if (s.Pattern == 12)
        return patternPolar(*reference->Picture, picture);
    if (!picture.Create(width, height, format))
        return false;
    picture.Fill(background);

    switch (s.Pattern) {
    case 1: {  // grid
        const int h = s.G1 / 2;
        const int distance = std::max(1, s.G2);
        for (int k = 0; k < width / distance; ++k)
            for (int j = -h; j <= h; ++j)
                if (const int x = k * distance + j; x >= 0 && x < width)
                    patternColumn(picture, x, c1);
        for (int k = 0; k < height / distance; ++k)
            for (int j = -h; j <= h; ++j)
                if (const int y = k * distance + j; y >= 0 && y < height)
                    for (int x = 0; x < width; ++x)
                        picture.SetPixel(x, y, c1);
        break;
    }
    case 2: {  // chess board; a count above the width still gives squares of one pixel
        // Square side is width/G1; a pixel gets c1 when its column and row parities agree, so the
        // top-left square is c1.
        const int size = std::max(1, width / std::max(1, s.G1));
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                if ((x % (2 * size) < size) == (y % (2 * size) < size))
                    picture.SetPixel(x, y, c1);
        break;
    }
    case 3: {  // raster
        // Each cell of side G1 gets a c1 square of side G1/2 in its top-left corner. An odd G1
        // leaves the larger part as background, and G1 = 1 draws nothing.
        const int size = std::max(1, s.G1);
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                if (x % size < size / 2 && y % size < size / 2)
                    picture.SetPixel(x, y, c1);
        break;
    }
    case 4: {  // point grid
        const int dx = std::max(1, s.G2);
        const int dy = std::max(1, s.G4);
        // Targets lie on a lattice from (0, 0) with steps G2 across and G4 down, sized G1 by G3.
        for (int y = 0; y < height; y += dy)
            for (int x = 0; x < width; x += dx)
                patternTarget(picture, s, x, y, s.G1, s.G3, background, c1, c2);
        break;
    }
    case 5: {  // grey wedge
        // v starts at -step so the first band is 0, and each band adds step up to 255. With n = 5,
        // step 64 gives 0, 64, 128, 192 and 255; n = 2 gives 0 and 255. The wedge ignores the
        // chosen colours.
        const int step = 256 / (n - 1);
        int v = -step;
        for (int x = 0; x < width; ++x) {
            if (x % band == 0)
                v = std::min(255, v + step);
            const auto g = static_cast<uint32_t>(std::max(0, v));
            patternColumn(picture, x, g | (g << 8) | (g << 16));
        }
        break;
    }
    case 6:  // colour scale
        for (int x = 0; x < width; ++x) {
            // Halves go to the even neighbour.
            const int index = static_cast<int>(std::nearbyint(255.0 * x / width));
            uint32_t colour = GetPaletteColor(index, s.Palette, 127, c2, c1);
            patternColumn(picture, x, s.Grey8 ? patternGrey(colour) : colour);
        }
        break;
    case 7: {  // wave pattern
        uint32_t colour = c1;
        for (int x = 0; x < width; ++x) {
            // The smooth wave repeats every 2p columns. The hard wave toggles at each multiple of
            // p, already at x = 0, so the first stripe is c2.
            if (s.Smooth) {
                colour = BlendColors(c2, c1, 0.5 + 0.5 * std::sin(std::numbers::pi * (x % (2 * p)) / p));
            } else if (x % p == 0) {
                colour = colour == c1 ? c2 : c1;
            }
            patternColumn(picture, x, colour);
        }
        break;
    }
    case 8: {  // frequency pattern: groups of 2k columns from the right edge leftwards
        // Group k holds k columns of c2 and then k of c1, laid leftwards from the right edge, so
        // the finest period sits at the right.
        int x = width - 1;
        for (int k = 1; k <= n; ++k) {
            for (int c = 0; c < 2 * k && x >= 0; ++c, --x) {
                uint32_t colour;
                if (s.Smooth)
                    colour = BlendColors(c2, c1, 0.5 + 0.5 * std::sin(std::numbers::pi * c / k));
                else
                    colour = c < k ? c2 : c1;
                patternColumn(picture, x, colour);
            }
        }
        break;
    }
    case 9: {  // Siemens star
        // Only pixels within min(cx, cy) of the centre are painted. The wedge index is the angle
        // divided by pi/G1; even wedges take c1 and odd ones c2.
        const int cx = width / 2;
        const int cy = height / 2;
        const int radius = std::min(cx, cy);
        const int sectors = std::max(1, s.G1);
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x) {
                const double dx = x - cx;
                const double dy = y - cy;
                if (dx * dx + dy * dy > double(radius) * radius)
                    continue;
                const double a = FullCircleArcTan(dy, dx);
                const int k = static_cast<int>(a / (std::numbers::pi / sectors));
                picture.SetPixel(x, y, k % 2 ? c2 : c1);
            }
        break;
    }
    case 10: {  // targets at the measured points of the reference image
        bool any = false;
        // Each measured point goes through the reference's affine ImageToPixel transform. Without
        // any points, a single target marks the picture centre.
        if (reference && reference->ImagePoints) {
            for (const ImagePointRecord& point : reference->ImagePoints->Points) {
                ImagePointRecord pixel;
                TransformPointAffine(point, pixel, reference->Orientation.ImageToPixel);
                patternTarget(picture, s, pixel.X, pixel.Y, s.G1, s.G2, background, c1, c2);
                any = true;
            }
        }
        if (!any)
            patternTarget(picture, s, width / 2, height / 2, s.G1, s.G2, background, c1, c2);
        break;
    }
    case 11:  // targets at the current object's points projected into the reference image
        // The source check guarantees object and reference here; points that ProjectObjectPoint
        // rejects get no target.
        if (object->Points) {
            for (const ObjectPointRecord& point : object->Points->Points) {
                ImagePointRecord image;
                ImagePointRecord pixel;
                if (ProjectObjectPoint(*reference, point, image, true, pixel))
                    patternTarget(picture, s, pixel.X, pixel.Y, s.G1, s.G2, background, c1, c2);
            }
        }
        break;
    case 13: {  // noise about 128
        // One draw per byte, so colour channels vary independently. Values centre on 128, are
        // rounded and clamped to 0..255, and Smooth selects normal noise. Progress is reported
        // every 50 rows.
        const double sigma = std::max(1, s.G1);
        const int channels = s.Grey8 ? 1 : 3;
        const auto draw = [&] {
            const double e = RandomError(true, s.Smooth, sigma, 0.0);
            return static_cast<uint8_t>(std::clamp(std::nearbyint(e + 128.0), 0.0, 255.0));
        };
        for (int y = 0; y < height; ++y) {
            uint8_t* row = picture.ScanLine(y);
            for (int x = 0; x < width * channels; ++x)
                row[x] = draw();
            if (progress && y % 50 == 0)
                progress(static_cast<int>(std::nearbyint(100.0 * y / height)));
        }
        break;
    }
    default:  // 0: empty image
        break;
    }
    return true;
}

bool CombinePictures(const TmcmImage& a, const TmcmImage& b, int operation, TmcmImage& result)
{
    // Clearing first means every refusal returns with an empty result. The result starts as a copy
    // of a and is combined with b in place; palette pictures combine their indices.
    result.Clear();
    if (a.IsEmpty() || b.IsEmpty() || a.Width() != b.Width() || a.Height() != b.Height() ||
        a.ImageFormat() != b.ImageFormat() || operation < 0 || operation > 3)
        return false;
    if (!result.Assign(a))
        return false;
    // Only the pixel bytes of each row are combined, not any row padding. Operation 3 on 200 and
    // 101 gives 150.
    const int bytes = a.Width() * a.BytesPerPixel();
    for (int y = 0; y < a.Height(); ++y) {
        const uint8_t* pb = b.ScanLine(y);
        uint8_t* out = result.ScanLine(y);
        for (int x = 0; x < bytes; ++x) {
            const int u = out[x];
            const int v = pb[x];
            int w = 0;
            switch (operation) {
            case 0: w = std::min(255, u + v); break;
            case 1: w = std::max(0, u - v); break;
            case 2: w = std::abs(u - v); break;
            default: w = (u + v) / 2; break;
            }
            out[x] = static_cast<uint8_t>(w);
        }
    }
    return true;
}

QString TestPatternName(int pattern, int counter)
{
    // An out-of-range pattern gives the counter alone.
    if (pattern < 0 || pattern >= static_cast<int>(TestImageNames.size()))
        return QString::number(counter);
    return TestImageNames[static_cast<size_t>(pattern)] + QString::number(counter);
}

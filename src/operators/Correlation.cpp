/*
 * Finds a reference window inside a search area by the correlation coefficient.
 * LeastSquaresMatching samples the reference window once, and the whole search area as one block.
 * TCorrelator then scores every position row by row, the best position at or above the threshold
 * wins, and a 3x3 weighted centroid can refine it. MatchAlongEpipolar repeats that search at
 * points along a segment. MatchStereo feeds either search from two project images, and
 * MeasureCorrelation feeds it from a template. ComputeCorrelationImage scores every position of a
 * grey picture into a result picture. Positions, window sizes and means travel in and out through
 * the Corr_ fields of AlgorithmParameters, which these routines overwrite.
 */
#include "Correlation.h"

#include "AlgorithmBlock.h"
#include "CorrelationKernel.h"
#include "Matrix.h"
#include "PixelAccess.h"
#include "ProgramState.h"
#include "Settings.h"
#include "StatusCodes.h"
#include "TemplateList.h"
#include "TextFiles.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

// Sample value of a pixel inside the picture by the channel rule.
inline std::uint8_t SampleValue(const TmcmImage& image, int channel, int x, int y)
{
    // Grey pictures give their byte. In colour, channels 1, 2 and 3 give bytes 2, 1 and 0, and any
    // other channel gives the mean of the three.
    if (image.ImageFormat() == IF_GREY8)
        return image.ScanLine(y)[x];
    const std::uint8_t* p = image.ScanLine(y) + 3 * x;
    switch (channel) {
    case 1: return p[2];
    case 2: return p[1];
    case 3: return p[0];
    default: return std::uint8_t((p[0] + p[1] + p[2]) / 3);
    }
}

// The block of columns left .. left + width - 1 and rows top .. top + height - 1, row by row, 0 outside.
void SampleBlock(const TmcmImage& image, int channel, int left, int top, int width, int height,
                 std::vector<std::uint8_t>& values)
{
    // Filled with zeros first, so parts outside the picture, and pictures of other formats, read
    // as 0.
    values.assign(size_t(width) * size_t(height), 0);
    const bool known = image.ImageFormat() == IF_GREY8 || image.ImageFormat() == IF_RGB24;
    if (!known)
        return;
    for (int i = 0; i < height; ++i) {
        const int y = top + i;
        if (y < 0 || y >= image.Height())
            continue;
        // j starts at max(0, -left), so no column left of the picture is read.
        for (int j = std::max(0, -left); j < width && left + j < image.Width(); ++j)
            values[size_t(i) * size_t(width) + size_t(j)] = SampleValue(image, channel, left + j, y);
    }
}

void WriteProtocol(double searchX, double searchY, double x, double y, const MatrixPointer& R, int rows, int cols)
{
    TTextFile file;
    bool opened = false;
    int status = 0;
    // Nothing is written when the protocol file cannot be opened.
    OpenTextFile(file, ProtocolFileName(QStringLiteral("correlation.txt")), tmRewrite, opened, status);
    if (!opened)
        return;
    file.WriteLine(QStringLiteral("xs=%1  ys=%2").arg(searchX).arg(searchY));
    file.WriteLine(QStringLiteral("xr=%1  yr=%2").arg(x, 0, 'f', 3).arg(y, 0, 'f', 3));
    MatrixDebugPrint(file, QStringLiteral("R-Matrix"), R, rows, cols, 8, 4);
    file.Commit();
}

}  // namespace

// Pearson coefficient from the caller's integer means. When either window has no spread the
// denominator is 0 and the result is 0. Example: p = 1,2,3 and q = 2,4,6 with means 2 and 4 give
// 1.
double CorrelationCoefficient(const std::uint8_t* p, const std::uint8_t* q, int n, int meanP, int meanQ)
{
    if (n <= 0)
        return 0.0;
    double spq = 0, spp = 0, sqq = 0;
    for (int k = 0; k < n; ++k) {
        const double dp = p[k] - meanP, dq = q[k] - meanQ;
        spq += dp * dq;
        spp += dp * dp;
        sqq += dq * dq;
    }
    const double denominator = std::sqrt(spp / n) * std::sqrt(sqq / n);
    return denominator > 0 ? (spq / n) / denominator : 0.0;
}

void SampleWindowCentered(const TmcmImage* image, int channel, int cx, int cy, int width, int height, int& count,
                          int& mean, std::uint8_t* values)
{
    // Sizes are rounded up to odd, e.g. a width of 10 becomes 11, and values must hold w * h
    // bytes.
    const int hw = width / 2, hh = height / 2;
    const int w = 2 * hw + 1, h = 2 * hh + 1;
    count = w * h;
    std::int64_t sum = 0;
    for (int i = 0; i < h; ++i)
        for (int j = 0; j < w; ++j) {
            const int x = cx - hw + j, y = cy - hh + i;
            // Pixels outside the picture, or in an unknown format, count as 0 in both the values
            // and the mean.
            std::uint8_t v = 0;
            if (image && x >= 0 && y >= 0 && x < image->Width() && y < image->Height() &&
                (image->ImageFormat() == IF_GREY8 || image->ImageFormat() == IF_RGB24))
                v = SampleValue(*image, channel, x, y);
            values[i * w + j] = v;
            sum += v;
        }
    // The mean is truncated toward zero.
    mean = count > 0 ? int(sum / count) : 0;
}

void LeastSquaresMatching(const TmcmImage* reference, const TmcmImage* search, AlgorithmParameters& c, double& x,
                          double& y, double& bestR, double& spare, int& status)
{
    spare = 0;
    // Without a match, x and y stay at the search centre.
    x = c.Corr_SearchX;
    y = c.Corr_SearchY;
    std::unique_ptr<TmcmImage> greyReference, greySearch;
    reference = OperatorPicture(reference, greyReference);
    search = OperatorPicture(search, greySearch);
    if (!reference || !search || reference->IsEmpty() || search->IsEmpty()) {
        status = Status::NoImageForMatching;
        return;
    }
    // The status stays below threshold until some position reaches Corr_Threshold.
    status = Status::BelowCorrelationThreshold;
    const int dx = c.Corr_SearchWindowSizeX - c.Corr_RefWindowSizeX;
    const int dy = c.Corr_SearchWindowSizeY - c.Corr_RefWindowSizeY;
    // Mends sample buffers sized negatively by a damaged file's reference window: refused as too small.
    if (dx < 0 || dy < 0 || c.Corr_RefWindowSizeX < 0 || c.Corr_RefWindowSizeY < 0) {
        status = Status::SearchWindowTooSmall;
        return;
    }
    bestR = -1;
    // Both window sizes are rounded up to odd, as SampleWindowCentered does.
    const int rw = 2 * (c.Corr_RefWindowSizeX / 2) + 1, rh = 2 * (c.Corr_RefWindowSizeY / 2) + 1;
    std::vector<std::uint8_t> ref(static_cast<size_t>(rw) * size_t(rh));
    int count = 0, mean = 0;
    SampleWindowCentered(reference, c.Corr_Channels, c.Corr_RefX, c.Corr_RefY, rw, rh, count, mean, ref.data());
    c.Corr_RefMean = mean;
    TCorrelationTemplate t;
    t.Assign(ref.data(), rw, rh);

    // hx and hy positions on each side of the search centre. Example: a reference of 11 and a
    // search window of 21 give dx = 10, hx = 5 and 11 positions.
    const int hx = dx / 2, hy = dy / 2;
    const int positionsX = 2 * hx + 1, positionsY = 2 * hy + 1;
    // Every window of the search lies in one block: sampled once.
    const int blockW = positionsX + rw - 1, blockH = positionsY + rh - 1;
    std::vector<std::uint8_t> block;
    SampleBlock(*search, c.Corr_Channels, c.Corr_SearchX - hx - rw / 2, c.Corr_SearchY - hy - rh / 2, blockW, blockH,
                block);
    // R holds a copy of every coefficient, used only for the protocol.
    MatrixPointer R(dy + 1, dx + 1, 0.0);
    TCorrelator correlator(t, positionsX);
    std::vector<const std::uint8_t*> rows(static_cast<size_t>(rh));
    int bestU = 0, bestI = 0;
    std::vector<double> all(static_cast<size_t>(positionsX) * size_t(positionsY));
    for (int i = -hy; i <= hy; ++i) {
        for (int k = 0; k < rh; ++k)
            rows[size_t(k)] = block.data() + size_t(i + hy + k) * size_t(blockW);
        double* r = all.data() + size_t(i + hy) * size_t(positionsX);
        correlator.Line(rows.data(), i > -hy, r);
        for (int u = -hx; u <= hx; ++u) {
            const double ru = r[size_t(u + hx)];
            R[i + hy + 1][u + hx + 1] = ru;
            // Because of the strict >, on equal coefficients the first position in row order is
            // kept.
            if (ru >= c.Corr_Threshold && ru > bestR) {
                status = 0;
                bestR = ru;
                x = c.Corr_SearchX + u;
                y = c.Corr_SearchY + i;
                bestU = u;
                bestI = i;
            }
        }
    }
    {
        // The mean of the last search window, as the search left it.
        int n = 0, m = 0;
        std::vector<std::uint8_t> last(static_cast<size_t>(rw) * size_t(rh));
        // The window is centred on the last position scored, hx and hy past the search centre.
        SampleWindowCentered(search, c.Corr_Channels, c.Corr_SearchX + hx, c.Corr_SearchY + hy, rw, rh, n, m,
                             last.data());
        c.Corr_SearchMean = m;
    }
    // Refinement needs the full 3x3 neighbourhood, so it is applied only when the best position is
    // not on the edge of the grid.
    if (status == 0 && c.Corr_Subpixel && bestU >= 1 - hx && bestU <= hx - 1 && bestI >= 1 - hy &&
        bestI <= hy - 1) {
        // Coefficient-weighted centroid. If every row of the 3x3 holds 0.6, 0.9, 0.9 at u = -1, 0,
        // 1, then su = 0.9 / 7.2 = 0.125 beyond bestU.
        double sr = 0, su = 0, si = 0;
        for (int i = bestI - 1; i <= bestI + 1; ++i)
            for (int u = bestU - 1; u <= bestU + 1; ++u) {
                const double ru = all[size_t(i + hy) * size_t(positionsX) + size_t(u + hx)];
                sr += ru;
                su += u * ru;
                si += i * ru;
            }
        if (std::fabs(sr) > 1e-30) {
            su /= sr;
            si /= sr;
            // Each axis keeps its refined value only when it stays within one step of the best;
            // negative coefficients can push the centroid beyond that.
            if (su >= bestU - 1 && su <= bestU + 1)
                x = c.Corr_SearchX + su;
            if (si >= bestI - 1 && si <= bestI + 1)
                y = c.Corr_SearchY + si;
        }
    }
    if (c.Protocol)
        WriteProtocol(c.Corr_SearchX, c.Corr_SearchY, x, y, R, dy + 1, dx + 1);
}

void MatchAlongEpipolar(const TmcmImage* reference, const TmcmImage* search, AlgorithmParameters& c, double& x,
                        double& y, double& bestR, int& status)
{
    if (!reference || !search || c.Corr_EpipolarSegment.size() < 2) {
        status = Status::NoImageForMatching;
        return;
    }
    status = Status::BelowCorrelationThreshold;
    bestR = -1;
    // Converted once here, not at every search position.
    std::unique_ptr<TmcmImage> greyReference, greySearch;
    reference = OperatorPicture(reference, greyReference);
    search = OperatorPicture(search, greySearch);
    const TPixelPoint start = c.Corr_EpipolarSegment[0], end = c.Corr_EpipolarSegment[1];
    const double ex = end.X - start.X, ey = end.Y - start.Y;
    const double length = std::hypot(ex, ey);
    // A segment of one point has one search position.
    const int steps = length > 0 ? int(std::floor(5 * length + 1e-9)) : 0;
    const double first = length > 0 ? -2.0 : 0.0;
    bool found = false;
    for (int k = 0; k <= steps; ++k) {
        const double t = length > 0 ? first + k / length : 0.0;
        // c is changed by each position and keeps the last one afterwards.
        c.Corr_SearchX = RoundPixel(start.X + t * ex);
        c.Corr_SearchY = RoundPixel(start.Y + t * ey);
        double sx = 0, sy = 0, r = -1, spare = 0;
        int s = 0;
        LeastSquaresMatching(reference, search, c, sx, sy, r, spare, s);
        if (s == 0) {
            found = true;
            if (r > bestR) {
                bestR = r;
                x = sx;
                y = sy;
            }
        } else if (s != Status::BelowCorrelationThreshold) {
            status = s;
            return;
        }
    }
    status = found ? 0 : Status::BelowCorrelationThreshold;
}

namespace {

int MatchStereo(XYcoordinates& points, int count, const TPixelPoint* segment)
{
    // Fewer than two points, a missing or empty picture, or both points in the same image give -1.
    if (count < 2 || points.size() < 2)
        return -1;
    const TImageRecord* first = GetImageRecord(ProjectImages, points[0].ImageNumber);
    const TImageRecord* second = GetImageRecord(ProjectImages, points[1].ImageNumber);
    if (!first || !second || !first->Picture || !second->Picture || first->Picture->IsEmpty() ||
        second->Picture->IsEmpty() || first == second)
        return -1;
    // Mode 1 matches; mode 2 reports the method as not available; any other mode returns 0 and
    // leaves the point where it is.
    switch (FunctionSettings.StereoMatchingMode) {
    case 1: break;
    case 2: return Status::MethodNotAvailable;
    default: return 0;
    }
    // A copy, so the search leaves the global settings untouched apart from Corr_Best below.
    AlgorithmParameters c = AlgorithmSettings;
    c.Corr_Channels = AlgorithmSettings.Channels;
    c.Corr_RefX = RoundPixel(points[0].X);
    c.Corr_RefY = RoundPixel(points[0].Y);
    c.Corr_SearchX = RoundPixel(points[1].X);
    c.Corr_SearchY = RoundPixel(points[1].Y);
    double x = 0, y = 0, r = -1, spare = 0;
    int status = 0;
    if (segment) {
        c.Corr_EpipolarSegment = {segment[0], segment[1]};
        MatchAlongEpipolar(first->Picture.get(), second->Picture.get(), c, x, y, r, status);
    } else {
        LeastSquaresMatching(first->Picture.get(), second->Picture.get(), c, x, y, r, spare, status);
    }
    // Corr_Best receives the best coefficient whatever the status.
    AlgorithmSettings.Corr_Best = r;
    if (status == 0) {
        points[1].X = x;
        points[1].Y = y;
    }
    return status;
}

}  // namespace

int MatchStereoPoint(XYcoordinates& points, int count)
{
    return MatchStereo(points, count, nullptr);
}

int MatchStereoPointOnEpipolar(XYcoordinates& points, int count, TPixelPoint start, TPixelPoint end)
{
    const TPixelPoint segment[2] = {start, end};
    return MatchStereo(points, count, segment);
}

int ComputeCorrelationImage(const TmcmImage* search, const TmcmImage* templ, TmcmImage* result, double threshold,
                            const TProgressCallback& progress)
{
    // The shared abort flag is cleared before the run starts.
    MeasureAbortFlag = false;
    if (!search || !templ || !result || search->IsEmpty() || templ->IsEmpty())
        return Status::NoPicture;
    if (search->ImageFormat() != IF_GREY8 || templ->ImageFormat() != IF_GREY8)
        return Status::PixelFormatRefused;
    const int W = search->Width(), H = search->Height(), w = templ->Width(), h = templ->Height();
    if (w > W || h > H)
        return Status::TemplateTooLarge;
    std::vector<std::uint8_t> values(static_cast<size_t>(w) * size_t(h));
    for (int i = 0; i < h; ++i)
        std::copy_n(templ->ScanLine(i), w, values.begin() + std::ptrdiff_t(i) * w);
    TCorrelationTemplate t;
    t.Assign(values.data(), w, h);

    // The result is built separately and assigned only on success; its border, where no template
    // position is centred, stays 0.
    TmcmImage out(W, H, IF_GREY8);
    if (out.IsEmpty())
        return Status::NoPicture;
    out.SetGreyPalette();
    for (int y = 0; y < H; ++y)
        std::fill_n(out.ScanLine(y), W, 0);
    // Template positions per row. Example: W = 100 and w = 11 give 90 positions.
    const int positions = W - w + 1;
    // Row ranges run in blocks, each with its own correlator and buffers; each block writes only
    // its own output rows i + h / 2.
    const int status = RunRowBlocks(0, H - h + 1, [&](int begin, int end) {
        std::vector<double> r(static_cast<size_t>(positions));
        TCorrelator correlator(t, positions);
        std::vector<const std::uint8_t*> rows(static_cast<size_t>(h));
        for (int i = begin; i < end; ++i) {
            for (int k = 0; k < h; ++k)
                rows[size_t(k)] = search->ScanLine(i + k);
            correlator.Line(rows.data(), i > begin, r.data());
            // The score of the template at (j, i) is written at its centre pixel (j + w / 2, i + h
            // / 2).
            std::uint8_t* o = out.ScanLine(i + h / 2) + w / 2;
            if (threshold == 0) {
                for (int j = 0; j < positions; ++j)
                    o[j] = std::uint8_t(std::max(int(255 * r[size_t(j)]), 0));
            } else {
                for (int j = 0; j < positions; ++j)
                    if (r[size_t(j)] >= threshold)
                        o[j] = 255;
            }
        }
    }, progress);
    if (status != 0)
        return status;
    result->Assign(std::move(out));
    return 0;
}

int MeasureCorrelation(const TmcmImage& image, AlgorithmParameters& s, int cx, int cy, ImagePointRecord& point)
{
    // Without a current template the result is -1, and point and settings stay unchanged.
    const TTemplateRecord* tr = s.CurrentTemplate;
    if (!tr || !tr->TemplateImage || tr->TemplateImage->IsEmpty())
        return -1;
    const TmcmImage& templ = *tr->TemplateImage;
    // The reference window takes the template's size and centre, while the search window sizes
    // stay as set in s.
    s.Corr_RefWindowSizeX = templ.Width();
    s.Corr_RefWindowSizeY = templ.Height();
    s.Corr_RefX = templ.Width() / 2;
    s.Corr_RefY = templ.Height() / 2;
    s.Corr_SearchX = cx;
    s.Corr_SearchY = cy;
    s.Corr_Flag = 1;
    s.Corr_EpipolarRange = 0;
    // The reference is the template chosen on the options' correlation page.
    const TmcmImage* reference = s.Corr_Reference;
    // When no reference is set and the chosen list template is missing or empty, the reference
    // stays null, and LeastSquaresMatching reports that there is no image for matching.
    if (!reference && s.Corr_Template >= 0)
        if (const TTemplateList* list = TemplateListOf(TemplateListTemplates); list && s.Corr_Template < list->Count())
            if (const TTemplateRecord* r = list->Object(s.Corr_Template); r && r->TemplateImage && !r->TemplateImage->IsEmpty())
                reference = r->TemplateImage.get();
    double x = cx, y = cy, r = -1, spare = 0;
    int status = 0;
    LeastSquaresMatching(reference, &image, s, x, y, r, spare, status);
    point.X = x;
    point.Y = y;
    // Both spreads receive spare, which LeastSquaresMatching sets to 0.
    point.SX = spare;
    point.SY = spare;
    return status;
}

/*
 * Finds interest points in an 8-bit grey picture with one of three operators chosen by
 * InterestOperator: Moravec's (0), Förstner's (1) or Susan's (2). ComputeInterestMaps fills a map
 * of per-pixel values over a rectangle. It works block by block through RunRowBlocks: each block
 * slides column sums down its rows in TInterestRows (Susan counts directly), and only the maxima
 * are merged under a lock. FindInterestPoints clips the rectangle and places the maps so every
 * window stays in the picture. It then splits the maps into a raster of cells, keeps each cell's
 * strongest candidates and lets SelectRasterPoints pick spaced points among them before numbering
 * and appending them.
 */
#include "InterestOperators.h"

#include "AlgorithmParameters.h"
#include "TmcmImage.h"

#include <QRect>

#include <algorithm>
#include <climits>
#include <cmath>
#include <mutex>

namespace {

// A row pair of the picture from column left on: the row and the one below it.
struct TRowPair {
    // a is row y from the pair's first column, b row y + 1; each must be readable one pixel past
    // the span, since every column also reads its right neighbour.
    const std::uint8_t* a;
    const std::uint8_t* b;
};

inline std::int32_t Square(std::int32_t v)
{
    return v * v;
}

// Column sums of Moravec's differences move down a row: kind 0 ((g - right)², its rows y - h .. y + h)
// takes in the pair in0 and gives up out; kinds 1 ((g - down)²), 2 ((right - down)²) and 3
// ((g - diagonal)², their rows y - h .. y + h - 1) take in in1 and give up out. A pair of zero rows
// adds or removes nothing.
template <typename S>
void SlideMoravec(TRowPair in0, TRowPair in1, TRowPair out, int span, S* __restrict c0, S* __restrict c1,
                  S* __restrict c2, S* __restrict c3)
{
    // Each square is at most 255² = 65025, so it fits 32 bits before it is converted to S.
    for (int c = 0; c < span; ++c) {
        const std::int32_t g = in1.a[c], gr = in1.a[c + 1], gd = in1.b[c], gg = in1.b[c + 1];
        const std::int32_t o = out.a[c], orr = out.a[c + 1], od = out.b[c], og = out.b[c + 1];
        c0[c] += S(Square(std::int32_t(in0.a[c]) - in0.a[c + 1])) - S(Square(o - orr));
        c1[c] += S(Square(g - gd)) - S(Square(o - od));
        c2[c] += S(Square(gr - gd)) - S(Square(orr - od));
        c3[c] += S(Square(g - gg)) - S(Square(o - og));
    }
}

// Förstner's column sums (g - right)², (g - down)² and (g - right)(g - down) over rows y - h .. y + h.
template <typename S>
void SlideFoerstner(TRowPair in, TRowPair out, int span, S* __restrict k, S* __restrict l, S* __restrict m)
{
    // gx·gy can be negative, so m may fall below zero while k and l, sums of squares, never do.
    for (int c = 0; c < span; ++c) {
        const std::int32_t gx = std::int32_t(in.a[c]) - in.a[c + 1], gy = std::int32_t(in.a[c]) - in.b[c];
        const std::int32_t ox = std::int32_t(out.a[c]) - out.a[c + 1], oy = std::int32_t(out.a[c]) - out.b[c];
        k[c] += S(gx * gx) - S(ox * ox);
        l[c] += S(gy * gy) - S(oy * oy);
        m[c] += S(gx * gy) - S(ox * oy);
    }
}

// Window sums along a row: out[x] = c[x] + .. + c[x + length - 1], one column in, one out.
template <typename S>
void SlideRow(const S* c, int length, int count, S* out)
{
    // With length 3 and c = 1, 2, 3, 4: out[0] = 6, then out[1] = 6 + 4 - 1 = 9; count + length -
    // 1 entries of c are read.
    S s = 0;
    for (int i = 0; i < length; ++i)
        s += c[i];
    out[0] = s;
    for (int x = 1; x < count; ++x) {
        s += c[x + length - 1] - c[x - 1];
        out[x] = s;
    }
}

// Floor of a non-negative sum divided by d. Below 2^31 the quotient in double precision is exact
// enough for its integer part and runs four at a time.
template <typename S>
inline S DivideDown(S v, int d)
{
    // For 64-bit S the integer division truncates, which for a non-negative sum is the floor.
    if constexpr (sizeof(S) == 4)
        return S(double(v) / double(d));
    else
        return v / d;
}

// Rows begin .. end - 1 of a block of maps: the column sums start at begin and move down a row at a
// time; S is 32 bits where no sum can pass 2^31.
template <typename S>
class TInterestRows {
public:
    // w_ is at least 2 and h_ = w_ / 2, so InterestSize 4 and 5 both give h = 2 and windows of 5
    // rows. The column sums start at X0 - h and cover Width + 2h columns; zero_ is one longer
    // because each column also reads its right neighbour.
    TInterestRows(const TmcmImage& image, const AlgorithmParameters& s, TInterestMaps& maps)
        : image_(image), maps_(maps), method_(s.InterestOperator), w_(std::max(s.InterestSize, 2)), h_(w_ / 2),
          vmin_(s.MoravecVmin), wmin_(s.FoerstnerWmin), qmin_(s.FoerstnerQmin),
          span_(maps.Width + 2 * h_), zero_(size_t(span_) + 1, 0)
    {
    }

    void Run(int begin, int end, TInterestMaps& local)
    {
        // Column sums restart from zero in every block, so each block's first row builds its whole
        // window and later rows only add the entering row and drop the leaving one.
        const int kinds = method_ == 0 ? 4 : 3;
        for (int k = 0; k < kinds; ++k) {
            columns_[k].assign(size_t(span_), 0);
            windows_[k].resize(size_t(maps_.Width));
        }
        const TRowPair none{zero_.data(), zero_.data()};
        const int h = h_;
        for (int y = begin; y < end; ++y) {
            if (method_ == 0) {
                // With h = 2 and begin 10, the loop adds kind 0 from rows 8 .. 11 and kinds 1-3
                // from pairs 8 .. 11. The call after it adds only kind 0's row 12, because its in1
                // and out are zero rows. Kind 0 then holds rows 8 .. 12 and the other kinds pairs
                // 8 .. 11.
                if (y == begin) {
                    for (int yy = y - h; yy < y + h; ++yy)
                        SlideMoravec(Pair(yy), Pair(yy), none, span_, C(0), C(1), C(2), C(3));
                    SlideMoravec(Pair(y + h), none, none, span_, C(0), C(1), C(2), C(3));
                } else {
                    // At y = 11, row 13 enters kind 0 and pair 12 enters kinds 1-3. Pair 8 leaves
                    // all kinds, since row 8 was the top of kind 0's window and pair 8 the top of
                    // the others'.
                    SlideMoravec(Pair(y + h), Pair(y + h - 1), Pair(y - h - 1), span_, C(0), C(1), C(2), C(3));
                }
                MoravecRow(y, local);
            } else {
                if (y == begin) {
                    // All 2h + 1 rows of the first window are added; afterwards row y + h enters
                    // and row y - h - 1 leaves.
                    for (int yy = y - h; yy <= y + h; ++yy)
                        SlideFoerstner(Pair(yy), none, span_, C(0), C(1), C(2));
                } else {
                    SlideFoerstner(Pair(y + h), Pair(y - h - 1), span_, C(0), C(1), C(2));
                }
                FoerstnerRow(y, local);
            }
        }
    }

private:
    S* C(int k) { return columns_[k].data(); }
    // Reads rows y and y + 1 from column X0 - h. The maps must sit so that these rows and columns,
    // plus one column past the span, lie in the picture; FindInterestPoints keeps this with its
    // maxX and maxY.
    TRowPair Pair(int y) const
    {
        const int left = maps_.X0 - h_;
        return {image_.ScanLine(y) + left, image_.ScanLine(y + 1) + left};
    }

    void MoravecRow(int y, TInterestMaps& local)
    {
        // For odd w the divisors equal the numbers of terms: w = 5 gives kind 0 5 rows × 4 columns
        // = 20 = d1, kind 1 4 × 5 = 20, and kinds 2 and 3 4 × 4 = 16 = d2.
        const int n = maps_.Width, h = h_, d1 = (w_ - 1) * w_, d2 = (w_ - 1) * (w_ - 1);
        // Kinds 0, 2 and 3 span columns x - h .. x + h - 1, kind 1 x - h .. x + h.
        SlideRow(C(0), 2 * h, n, windows_[0].data());
        SlideRow(C(1), 2 * h + 1, n, windows_[1].data());
        SlideRow(C(2), 2 * h, n, windows_[2].data());
        SlideRow(C(3), 2 * h, n, windows_[3].data());
        const S* w0 = windows_[0].data();
        const S* w1 = windows_[1].data();
        const S* w2 = windows_[2].data();
        const S* w3 = windows_[3].data();
        std::int32_t* out = &maps_.At(maps_.Value, maps_.X0, y);
        S best = 0;
        const S vmin = S(vmin_);
        // v = min over the kinds of sum div d: division is monotone, so the smaller sum of each divisor.
        for (int x = 0; x < n; ++x) {
            const S v = std::min(DivideDown(std::min(w0[x], w1[x]), d1), DivideDown(std::min(w2[x], w3[x]), d2));
            best = std::max(best, v);
            // best is taken before the threshold, so MaxMoravec reports the largest value even
            // when none passes; a value equal to vmin is dropped.
            out[x] = v > vmin ? std::int32_t(std::min<std::int64_t>(v, INT_MAX)) : kNoInterestValue;
        }
        local.MaxMoravec = std::max<std::int64_t>(local.MaxMoravec, best);
    }

    void FoerstnerRow(int y, TInterestMaps& local)
    {
        const int n = maps_.Width, length = 2 * h_ + 1;
        SlideRow(C(0), length, n, windows_[0].data());
        SlideRow(C(1), length, n, windows_[1].data());
        SlideRow(C(2), length, n, windows_[2].data());
        wv_.resize(size_t(n));
        qv_.resize(size_t(n));
        const S* sk = windows_[0].data();
        const S* sl = windows_[1].data();
        const S* sm = windows_[2].data();
        double* wv = wv_.data();
        double* qv = qv_.data();
        double bestW = 0, bestQ = 0;
        for (int x = 0; x < n; ++x) {
            // In 64-bit floating point: K L overflows 32 bits on a strong corner.
            const double K = double(sk[x]), L = double(sl[x]), M = double(sm[x]);
            const double det = K * L - M * M, tr = K + L;
            // A flat window (K + L = 0) gets w = q = 0 instead of a division by zero.
            const bool some = tr > 0;
            const double t = some ? tr : 1.0;
            // K, L ≥ 0 and M² ≤ K L make det ≥ 0, and (K - L)² + 4M² ≥ 0 makes 4 det ≤ tr², so q
            // lies in 0 .. 100. Example: K = L = 100, M = 0 gives det 10000, w = 50 and q = 100; K
            // = 100, L = M = 0 gives w = q = 0.
            const double w = det / t, q = 100.0 * 4.0 * det / (t * t);
            wv[x] = some ? w : 0.0;
            qv[x] = some ? q : 0.0;
            bestW = std::max(bestW, wv[x]);
            bestQ = std::max(bestQ, qv[x]);
        }
        // Rounding is monotone: the rounded largest value is the largest rounded one.
        local.MaxW = std::max<std::int64_t>(local.MaxW, std::llround(bestW));
        local.MaxQ = std::max<std::int64_t>(local.MaxQ, std::llround(bestQ));
        std::int32_t* out = &maps_.At(maps_.Value, maps_.X0, y);
        std::int32_t* out2 = &maps_.At(maps_.Value2, maps_.X0, y);
        const double wmin = double(wmin_), qmin = double(qmin_);
        for (int x = 0; x < n; ++x) {
            // A pixel is kept only when both measures exceed their minima; a rejected pixel gets
            // Value2 0.
            if (wv[x] > wmin && qv[x] > qmin) {
                out[x] = std::int32_t(std::min<std::int64_t>(std::llround(wv[x]), INT_MAX));
                out2[x] = std::int32_t(std::llround(qv[x]));
            } else {
                out[x] = kNoInterestValue;
                out2[x] = 0;
            }
        }
    }

    const TmcmImage& image_;
    TInterestMaps& maps_;
    int method_, w_, h_;
    std::int64_t vmin_, wmin_, qmin_;
    int span_;
    std::vector<std::uint8_t> zero_;
    std::vector<S> columns_[4], windows_[4];
    std::vector<double> wv_, qv_;
};

}  // namespace

// Fills maps.Value (and Value2 for Förstner) over X0 .. X0 + Width - 1 and Y0 .. Y0 + Height - 1,
// together with the chosen operator's maxima. The maps must lie at least h pixels inside the
// picture, with one more to the right and below for Moravec and Förstner. Returns RunRowBlocks's
// status; empty maps return 1000 when an abort is flagged, else 0.
int ComputeInterestMaps(const TmcmImage& image, const AlgorithmParameters& s, TInterestMaps& maps,
                        const TProgressCallback& progress)
{
    const int w = std::max(s.InterestSize, 2), h = w / 2;
    const int d1 = (w - 1) * w;
    const int method = s.InterestOperator, susanThreshold = d1 / 2;
    const size_t size = size_t(std::max(maps.Width, 0)) * size_t(std::max(maps.Height, 0));
    maps.MaxMoravec = maps.MaxW = maps.MaxQ = maps.MaxSusan = 0;
    // Every pixel is written by its row; Susan's map starts empty.
    maps.Value.resize(size);
    if (method == 2)
        std::fill(maps.Value.begin(), maps.Value.end(), kNoInterestValue);
    // Value2 exists only for Förstner; the other operators leave it empty.
    maps.Value2.resize(method == 1 ? size : 0);
    if (size == 0)
        return MeasureAbortFlag ? 1000 : 0;
    // A window of (2h + 1)² differences of at most 255² stays below 2^31 up to 2h + 1 = 181.
    const bool narrow = std::int64_t(2 * h + 1) * (2 * h + 1) * 255 * 255 < 2147483647LL;
    std::mutex lock;
    const int brightness = s.SusanBrightness;
    // Each block writes only its own rows of the maps, so those writes need no lock; only the
    // merge of the maxima is guarded.
    return RunRowBlocks(maps.Y0, maps.Y0 + maps.Height, [&](int begin, int end) {
        TInterestMaps local;
        if (method == 2) {
            for (int y = begin; y < end; ++y)
                for (int x = maps.X0; x < maps.X0 + maps.Width; ++x) {
                    // n counts the (2h + 1)² pixels, the centre included, that lie within
                    // brightness of the centre. With w = 5 the threshold is 20 / 2 = 10, so n = 6
                    // writes 4 and n of 10 or more leaves kNoInterestValue. MaxSusan records the
                    // largest n, not the largest value written.
                    const int g = image.ScanLine(y)[x];
                    int n = 0;
                    for (int j = -h; j <= h; ++j) {
                        const std::uint8_t* row = image.ScanLine(y + j);
                        for (int i = -h; i <= h; ++i)
                            n += std::abs(row[x + i] - g) <= brightness;
                    }
                    local.MaxSusan = std::max<std::int64_t>(local.MaxSusan, n);
                    if (n < susanThreshold)
                        maps.At(maps.Value, x, y) = susanThreshold - n;
                }
        } else if (narrow) {
            // A fresh TInterestRows per block owns its column buffers, so blocks share only the
            // image and the maps.
            TInterestRows<std::int32_t>(image, s, maps).Run(begin, end, local);
        } else {
            TInterestRows<std::int64_t>(image, s, maps).Run(begin, end, local);
        }
        std::lock_guard<std::mutex> guard(lock);
        maps.MaxMoravec = std::max(maps.MaxMoravec, local.MaxMoravec);
        maps.MaxW = std::max(maps.MaxW, local.MaxW);
        maps.MaxQ = std::max(maps.MaxQ, local.MaxQ);
        maps.MaxSusan = std::max(maps.MaxSusan, local.MaxSusan);
    }, progress);
}

// Chains outward from candidate current, which the caller has already chosen. Each pass sets every
// unmarked candidate closer than minDistance to the latest choice to State 2, makes the strongest
// other unmarked candidate State 1 and continues from it. A candidate at the same position
// (distance 0) is not rejected. Each pass raises selected by one; the loop ends when selected
// reaches wanted - 1 or when no candidate is left (best stays -1).
void SelectRasterPoints(RasterArray& candidates, int wanted, int current, int minDistance, int count, int& selected)
{
    count = std::min(count, int(candidates.size()));
    int b = current;
    for (;;) {
        if (b < 0 || b >= count)
            return;
        const TRasterCandidate& from = candidates[size_t(b)];
        int best = -1;
        for (int k = 0; k < count; ++k) {
            TRasterCandidate& c = candidates[size_t(k)];
            if (k == b || c.State != 0)
                continue;
            const double d = std::hypot(double(c.X - from.X), double(c.Y - from.Y));
            if (d > 0 && d < minDistance) {
                c.State = 2;
            } else if (best < 0 || c.Value > candidates[size_t(best)].Value) {
                // A new leader gives the earlier leader's State 1 back as 0, so only the pass's
                // final best stays chosen.
                if (best >= 0)
                    candidates[size_t(best)].State = 0;
                c.State = 1;
                best = k;
            }
        }
        ++selected;
        if (selected >= wanted - 1)
            return;
        b = best;
    }
}

// Returns the number of points appended: 0 for rejected input, an abort, or when append is false.
// It writes back to s the clamped rasters, Susan's threshold and the operator's maxima, whether or
// not it appends.
int FindInterestPoints(const TmcmImage* image, AlgorithmParameters& s, const QRect& rectangle, bool append,
                       InterestPointArray& points, const TProgressCallback& progress)
{
    MeasureAbortFlag = false;
    if (!image || image->IsEmpty() || image->ImageFormat() != IF_GREY8)
        return 0;
    const QRect rect = rectangle.intersected(QRect(0, 0, image->Width(), image->Height()));
    if (rect.isEmpty() || s.InterestOperator > 2)
        return 0;
    if (progress)
        progress(0);
    s.Interest_Xraster = std::max(s.Interest_Xraster, 1);
    s.Interest_Yraster = std::max(s.Interest_Yraster, 1);
    const int w = std::max(s.InterestSize, 2);
    const int h = w / 2;
    const int d1 = (w - 1) * w;
    const int method = s.InterestOperator;
    const int susanThreshold = d1 / 2;
    if (method == 2)
        s.SusanThreshold = susanThreshold;

    // Example: a rect width of 100, h = 2 and 4 raster columns give cw = (100 - 5) / 4 = 23, so
    // the maps start at left + 2 and span 92 columns unless maxX cuts them.
    const int cw = (rect.width() - 2 * h - 1) / s.Interest_Xraster;
    const int ch = (rect.height() - 2 * h - 1) / s.Interest_Yraster;
    if (cw < 1 || ch < 1)
        return 0;
    // Every window and its differences stay inside the picture.
    const int maxX = image->Width() - h - 2, maxY = image->Height() - h - 2;
    TInterestMaps maps;
    maps.X0 = rect.left() + h;
    maps.Y0 = rect.top() + h;
    // maxX = width - h - 2 keeps x + h + 1, the right neighbour of a window's last column, at
    // width - 1 or less; maxY does the same for rows.
    const int x1 = std::min(maps.X0 + s.Interest_Xraster * cw - 1, maxX);
    const int y1 = std::min(maps.Y0 + s.Interest_Yraster * ch - 1, maxY);
    if (x1 < maps.X0 || y1 < maps.Y0)
        return 0;
    maps.Width = x1 - maps.X0 + 1;
    maps.Height = y1 - maps.Y0 + 1;
    const int status = ComputeInterestMaps(
        *image, s, maps, progress ? TProgressCallback([&](int p) { progress(p * 9 / 10); }) : TProgressCallback());
    if (status != 0)
        return 0;
    if (method == 0)
        s.MoravecMax = std::int32_t(std::min<std::int64_t>(maps.MaxMoravec, INT_MAX));
    else if (method == 1) {
        s.FoerstnerWMax = std::int32_t(std::min<std::int64_t>(maps.MaxW, INT_MAX));
        s.FoerstnerQMax = std::int32_t(std::min<std::int64_t>(maps.MaxQ, INT_MAX));
    } else
        s.SusanMax = std::int32_t(maps.MaxSusan);

    InterestPointArray found;
    int number = s.Interest_PointOffset;
    RasterArray cell;
    // Cells are counted from 1; the last cell in a direction can be narrower when x1 or y1 was cut
    // at maxX or maxY.
    for (int cy = 1; cy <= s.Interest_Yraster; ++cy)
        for (int cx = 1; cx <= s.Interest_Xraster; ++cx) {
            const int left = maps.X0 + (cx - 1) * cw, top = maps.Y0 + (cy - 1) * ch;
            const int right = std::min(left + cw - 1, x1), bottom = std::min(top + ch - 1, y1);
            cell.clear();
            // A full cell keeps its strongest candidates: the weakest (the latest of equals) makes way.
            auto weaker = [&](std::int32_t a, std::int32_t b) {
                const TRasterCandidate& ca = cell[size_t(a)];
                const TRasterCandidate& cb = cell[size_t(b)];
                if (ca.Value != cb.Value)
                    return ca.Value > cb.Value;
                return (ca.Y != cb.Y ? ca.Y < cb.Y : ca.X < cb.X);
            };
            std::vector<std::int32_t> order;  // heap of cell indices, weakest on top when full
            bool full = false;
            for (int y = top; y <= bottom; ++y)
                for (int x = left; x <= right; ++x) {
                    const std::int32_t v = maps.At(maps.Value, x, y);
                    if (v == kNoInterestValue)
                        continue;
                    TRasterCandidate c;
                    c.X = x;
                    c.Y = y;
                    c.Value = v;
                    c.Value2 = method == 1 ? maps.At(maps.Value2, x, y) : 0;
                    if (!full) {
                        cell.push_back(c);
                        if (int(cell.size()) == kMaxCellCandidates) {
                            full = true;
                            order.resize(cell.size());
                            for (size_t k = 0; k < order.size(); ++k)
                                order[k] = std::int32_t(k);
                            std::make_heap(order.begin(), order.end(), weaker);
                        }
                    } else if (v > cell[size_t(order.front())].Value) {
                        std::pop_heap(order.begin(), order.end(), weaker);
                        // order holds indices into cell, so the newcomer takes the displaced
                        // candidate's slot and the heap is rebuilt around it; this is why a full
                        // cell loses its reading order until the sort below.
                        cell[size_t(order.back())] = c;
                        std::push_heap(order.begin(), order.end(), weaker);
                    }
                }
            if (cell.empty())
                continue;
            if (full)  // back into the order met
                std::sort(cell.begin(), cell.end(), [](const TRasterCandidate& a, const TRasterCandidate& b) {
                    return a.Y != b.Y ? a.Y < b.Y : a.X < b.X;
                });
            // Ties go to the first candidate in reading order.
            int strongest = 0;
            for (size_t k = 1; k < cell.size(); ++k)
                if (cell[k].Value > cell[size_t(strongest)].Value)
                    strongest = int(k);
            cell[size_t(strongest)].State = 1;
            int selected = 1;
            if (s.Interest_RasterPoints > 1)
                SelectRasterPoints(cell, s.Interest_RasterPoints, strongest, s.Interest_MinDistance, int(cell.size()),
                                   selected);
            // Without append the cell's choice is still made, but no point is kept.
            if (!append)
                continue;
            for (const TRasterCandidate& c : cell)
                if (c.State == 1) {
                    InterestPointRecord p;
                    // Numbers continue from Interest_PointOffset + 1 through all cells in order;
                    // PointCode carries the operator's value and Attribute1 Förstner's q (0 for
                    // the other operators).
                    p.PointNumber = ++number;
                    p.PointCode = c.Value;
                    p.Attribute1 = c.Value2;
                    p.Attribute2 = c.Value3;
                    p.X = c.X;
                    p.Y = c.Y;
                    found.push_back(p);
                }
        }
    if (progress)
        progress(100);
    points.insert(points.end(), found.begin(), found.end());
    return int(found.size());
}

#include "InterestOperators.h"

#include "AlgorithmParameters.h"
#include "TmcmImage.h"

#include <QRect>

#include <algorithm>
#include <climits>
#include <cmath>
#include <mutex>

namespace {

constexpr std::int32_t kNoInterest = INT_MIN;

// Window sums of one kind of pixel difference, row by row: rows y + rowFrom .. y + rowTo and columns
// x + colFrom .. x + colTo of the difference image.
struct TBoxSum {
    int rowFrom, rowTo, colFrom, colTo;
    std::vector<std::int64_t> columns;  // column sums at the current row, indexed from x - h
};

struct TMaps {
    int x0 = 0, y0 = 0, width = 0, height = 0;
    std::vector<std::int32_t> value, value2;
    std::int32_t& At(std::vector<std::int32_t>& m, int x, int y)
    {
        return m[size_t(y - y0) * size_t(width) + size_t(x - x0)];
    }
};

struct TMaxima {
    std::int64_t moravec = 0, w = 0, q = 0, susan = 0;
    void Merge(const TMaxima& o)
    {
        moravec = std::max(moravec, o.moravec);
        w = std::max(w, o.w);
        q = std::max(q, o.q);
        susan = std::max(susan, o.susan);
    }
};

// Difference kinds at pixel (x, y): 0 (g - right)², 1 (g - down)², 2 (right - down)², 3 (g - diagonal)²,
// 4 (g - right)(g - down).
inline std::int32_t Difference(const TmcmImage& image, int kind, int x, int y)
{
    const std::uint8_t* r0 = image.ScanLine(y);
    const std::uint8_t* r1 = image.ScanLine(y + 1);
    const int g = r0[x], gr = r0[x + 1], gd = r1[x], gg = r1[x + 1];
    switch (kind) {
    case 0: return (g - gr) * (g - gr);
    case 1: return (g - gd) * (g - gd);
    case 2: return (gr - gd) * (gr - gd);
    case 3: return (g - gg) * (g - gg);
    default: return (g - gr) * (g - gd);
    }
}

// Window sums of the kinds at every pixel of the rows begin .. end - 1 and columns x0 .. x1.
void BoxSums(const TmcmImage& image, const std::vector<int>& kinds, std::vector<TBoxSum>& boxes, int h, int x0,
             int x1, int begin, int end, const std::function<void(int y, const std::vector<std::vector<std::int64_t>>&)>& row)
{
    const int left = x0 - h, span = x1 - x0 + 1 + 2 * h;
    std::vector<std::vector<std::int64_t>> sums(kinds.size(), std::vector<std::int64_t>(size_t(x1 - x0 + 1)));
    auto addRow = [&](size_t k, int y, int sign) {
        for (int c = 0; c < span; ++c)
            boxes[k].columns[size_t(c)] += sign * Difference(image, kinds[k], left + c, y);
    };
    for (size_t k = 0; k < kinds.size(); ++k) {
        boxes[k].columns.assign(size_t(span), 0);
        for (int y = begin + boxes[k].rowFrom; y <= begin + boxes[k].rowTo; ++y)
            addRow(k, y, 1);
    }
    for (int y = begin; y < end; ++y) {
        for (size_t k = 0; k < kinds.size(); ++k) {
            TBoxSum& b = boxes[k];
            if (y > begin) {
                addRow(k, y + b.rowTo, 1);
                addRow(k, y - 1 + b.rowFrom, -1);
            }
            // Slide along the row: drop the first column, add the next.
            const std::int64_t* col = b.columns.data() + h;  // column of x0
            std::int64_t s = 0;
            for (int c = b.colFrom; c <= b.colTo; ++c)
                s += col[c];
            std::vector<std::int64_t>& out = sums[k];
            for (int x = 0; x <= x1 - x0; ++x) {
                if (x > 0)
                    s += col[x + b.colTo] - col[x - 1 + b.colFrom];
                out[size_t(x)] = s;
            }
        }
        row(y, sums);
    }
}

}  // namespace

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
    const int d1 = (w - 1) * w, d2 = (w - 1) * (w - 1);
    const int method = s.InterestOperator;
    const int susanThreshold = d1 / 2;
    if (method == 2)
        s.SusanThreshold = susanThreshold;

    const int cw = (rect.width() - 2 * h - 1) / s.Interest_Xraster;
    const int ch = (rect.height() - 2 * h - 1) / s.Interest_Yraster;
    if (cw < 1 || ch < 1)
        return 0;
    // Every window and its differences stay inside the picture.
    const int maxX = image->Width() - h - 2, maxY = image->Height() - h - 2;
    TMaps maps;
    maps.x0 = rect.left() + h;
    maps.y0 = rect.top() + h;
    const int x1 = std::min(maps.x0 + s.Interest_Xraster * cw - 1, maxX);
    const int y1 = std::min(maps.y0 + s.Interest_Yraster * ch - 1, maxY);
    if (x1 < maps.x0 || y1 < maps.y0)
        return 0;
    maps.width = x1 - maps.x0 + 1;
    maps.height = y1 - maps.y0 + 1;
    maps.value.assign(size_t(maps.width) * size_t(maps.height), kNoInterest);
    if (method == 1)
        maps.value2.assign(maps.value.size(), 0);

    TMaxima maxima;
    std::mutex maximaLock;
    const std::int64_t vmin = s.MoravecVmin, wmin = s.FoerstnerWmin, qmin = s.FoerstnerQmin;
    const int brightness = s.SusanBrightness;
    const int status = RunRowBlocks(maps.y0, y1 + 1, [&](int begin, int end) {
        TMaxima local;
        if (method == 2) {
            for (int y = begin; y < end; ++y)
                for (int x = maps.x0; x <= x1; ++x) {
                    const int g = image->ScanLine(y)[x];
                    int n = 0;
                    for (int j = -h; j <= h; ++j) {
                        const std::uint8_t* row = image->ScanLine(y + j);
                        for (int i = -h; i <= h; ++i)
                            n += std::abs(row[x + i] - g) <= brightness;
                    }
                    local.susan = std::max<std::int64_t>(local.susan, n);
                    if (n < susanThreshold)
                        maps.At(maps.value, x, y) = susanThreshold - n;
                }
        } else if (method == 0) {
            std::vector<TBoxSum> boxes{{-h, h, -h, h - 1, {}}, {-h, h - 1, -h, h, {}}, {-h, h - 1, -h, h - 1, {}},
                                       {-h, h - 1, -h, h - 1, {}}};
            BoxSums(*image, {0, 1, 2, 3}, boxes, h, maps.x0, x1, begin, end,
                    [&](int y, const std::vector<std::vector<std::int64_t>>& sums) {
                        for (int x = 0; x < maps.width; ++x) {
                            const std::int64_t v = std::min({sums[0][size_t(x)] / d1, sums[1][size_t(x)] / d1,
                                                             sums[2][size_t(x)] / d2, sums[3][size_t(x)] / d2});
                            local.moravec = std::max(local.moravec, v);
                            if (v > vmin)
                                maps.At(maps.value, maps.x0 + x, y) = std::int32_t(std::min<std::int64_t>(v, INT_MAX));
                        }
                    });
        } else {
            std::vector<TBoxSum> boxes{{-h, h, -h, h, {}}, {-h, h, -h, h, {}}, {-h, h, -h, h, {}}};
            BoxSums(*image, {0, 1, 4}, boxes, h, maps.x0, x1, begin, end,
                    [&](int y, const std::vector<std::vector<std::int64_t>>& sums) {
                        for (int x = 0; x < maps.width; ++x) {
                            const double K = double(sums[0][size_t(x)]), L = double(sums[1][size_t(x)]),
                                         M = double(sums[2][size_t(x)]);
                            // In 64-bit floating point: K L overflows 32 bits on a strong corner.
                            const double det = K * L - M * M, tr = K + L;
                            double wv = 0, qv = 0;
                            if (tr > 0) {
                                wv = det / tr;
                                qv = 100.0 * 4.0 * det / (tr * tr);
                            }
                            const std::int64_t wr = std::llround(wv), qr = std::llround(qv);
                            local.w = std::max(local.w, wr);
                            local.q = std::max(local.q, qr);
                            if (wv > double(wmin) && qv > double(qmin)) {
                                maps.At(maps.value, maps.x0 + x, y) = std::int32_t(std::min<std::int64_t>(wr, INT_MAX));
                                maps.At(maps.value2, maps.x0 + x, y) = std::int32_t(qr);
                            }
                        }
                    });
        }
        std::lock_guard<std::mutex> guard(maximaLock);
        maxima.Merge(local);
    }, progress ? TProgressCallback([&](int p) { progress(p * 9 / 10); }) : TProgressCallback());
    if (status != 0)
        return 0;
    if (method == 0)
        s.MoravecMax = std::int32_t(std::min<std::int64_t>(maxima.moravec, INT_MAX));
    else if (method == 1) {
        s.FoerstnerWMax = std::int32_t(std::min<std::int64_t>(maxima.w, INT_MAX));
        s.FoerstnerQMax = std::int32_t(std::min<std::int64_t>(maxima.q, INT_MAX));
    } else
        s.SusanMax = std::int32_t(maxima.susan);

    InterestPointArray found;
    int number = s.Interest_PointOffset;
    RasterArray cell;
    for (int cy = 1; cy <= s.Interest_Yraster; ++cy)
        for (int cx = 1; cx <= s.Interest_Xraster; ++cx) {
            const int left = maps.x0 + (cx - 1) * cw, top = maps.y0 + (cy - 1) * ch;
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
                    const std::int32_t v = maps.At(maps.value, x, y);
                    if (v == kNoInterest)
                        continue;
                    TRasterCandidate c;
                    c.X = x;
                    c.Y = y;
                    c.Value = v;
                    c.Value2 = method == 1 ? maps.At(maps.value2, x, y) : 0;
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
            int strongest = 0;
            for (size_t k = 1; k < cell.size(); ++k)
                if (cell[k].Value > cell[size_t(strongest)].Value)
                    strongest = int(k);
            cell[size_t(strongest)].State = 1;
            int selected = 1;
            if (s.Interest_RasterPoints > 1)
                SelectRasterPoints(cell, s.Interest_RasterPoints, strongest, s.Interest_MinDistance, int(cell.size()),
                                   selected);
            if (!append)
                continue;
            for (const TRasterCandidate& c : cell)
                if (c.State == 1) {
                    InterestPointRecord p;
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

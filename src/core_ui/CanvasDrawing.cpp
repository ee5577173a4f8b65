/*
 * Draws lines, boxes, ellipses, polygons, text and point symbols for the image and layout views
 * through a TCanvas that wraps a QPainter, either borrowed or owned. Callers set the public Pen,
 * Brush and Font fields before each call. Solid pens no wider than one pixel go through integer
 * rasterisers: their pixels are sorted, have duplicates removed and are drawn as points, with
 * fills laid between outline pixels. Other pens are first cut to the visible area and then handed
 * to Qt. The free functions set canvas state, compose symbols, arrows, notes and ellipses, and map
 * image positions through an affine transform and a zoom to the screen. Many of them test the
 * visible area in 64 bits, so that shapes far off the canvas are skipped before any int arithmetic
 * can overflow.
 */
#include "EditText.h"
#include "CanvasDrawing.h"
#include "PlaneViews.h"

#include "Bodies.h"
#include "CameraModel.h"
#include "Geometry.h"
#include "ObjectPoints.h"
#include "Orientation.h"
#include "Settings.h"
#include "Transform2D.h"

#include <QFontMetrics>
#include <QGuiApplication>
#include <QPaintDevice>
#include <QPainter>
#include <QPalette>
#include <QPen>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <functional>

namespace {

// Saturates a 64-bit position to the int range, so a point computed far off the canvas lands on
// the range's edge instead of wrapping round to the other side.
int ClampToInt(int64_t v)
{
    return int(std::clamp<int64_t>(v, INT_MIN, INT_MAX));
}

// p / q rounded to the nearest integer, halves upwards; q > 0. A fixed direction for halves keeps a
// line's pixels the same wherever the line is drawn.
int64_t RoundRatio(__int128 p, __int128 q)
{
    // Division truncates towards zero, so for a negative p the remainder is negative. The two
    // steps below turn f into the floor and r into a non-negative remainder. Example: p = -7, q =
    // 2 gives f = -3, r = -1, then r = 1, f = -4, and 2r >= q rounds -3.5 up to -3.
    __int128 f = p / q;
    __int128 r = p % q;
    if (r < 0) {
        r += q;
        f -= 1;
    }
    if (2 * r >= q)
        f += 1;
    return int64_t(f);
}

// Pixels of the line (x1, y1) -> (x2, y2) without the end pixel, as far as they fall into the clip
// box. At each step along the major axis the minor coordinate is the true line's, rounded (halves
// upwards); the steps outside the box are skipped without being visited.
void RasterLine(int64_t x1, int64_t y1, int64_t x2, int64_t y2, const QRect& clip, std::vector<QPoint>& out)
{
    const int64_t dx = x2 - x1;
    const int64_t dy = y2 - y1;
    if ((dx == 0 && dy == 0) || clip.isEmpty())
        return;
    // Ties (|dx| == |dy|) take x as the major axis. There are n steps i = 0..n-1, one pixel each,
    // so the end pixel is never reached.
    const bool xMajor = std::llabs(dx) >= std::llabs(dy);
    const int64_t n = xMajor ? std::llabs(dx) : std::llabs(dy);
    const int64_t a1 = xMajor ? x1 : y1;
    const int64_t step = (xMajor ? dx : dy) > 0 ? 1 : -1;
    const int64_t m1 = xMajor ? y1 : x1;
    const int64_t dm = xMajor ? dy : dx;
    const int64_t aMin = xMajor ? clip.left() : clip.top();
    const int64_t aMax = xMajor ? clip.right() : clip.bottom();
    const int64_t mMin = xMajor ? clip.top() : clip.left();
    const int64_t mMax = xMajor ? clip.bottom() : clip.right();
    // The minor coordinate at step i is m1 + i*dm/n, rounded. It is computed as one ratio in 128
    // bits, so 64-bit ends cannot overflow the product. Example (0,0)->(4,1): i = 0..3 give 0,
    // 1/4, 2/4, 3/4, rounded to 0, 0, 1, 1.
    auto minor = [&](int64_t i) { return RoundRatio(__int128(m1) * n + __int128(i) * dm, n); };

    // Steps whose major coordinate lies in the box.
    int64_t lo = 0;
    // Keeps only the steps whose major coordinate a1 + step*i lies within aMin..aMax. For a
    // negative step the coordinate is a1 - i, which gives the mirrored bounds.
    int64_t hi = n - 1;
    if (step > 0) {
        lo = std::max(lo, aMin - a1);
        hi = std::min(hi, aMax - a1);
    } else {
        lo = std::max(lo, a1 - aMax);
        hi = std::min(hi, a1 - aMin);
    }
    if (lo > hi)
        return;
    // The minor coordinate is monotonic in the step: narrow by bisection.
    auto firstTrue = [&](int64_t from, int64_t to, const std::function<bool(int64_t)>& pred) {
        int64_t a = from;
        int64_t b = to + 1;
        while (a < b) {
            const int64_t mid = a + (b - a) / 2;
            if (pred(mid))
                b = mid;
            else
                a = mid + 1;
        }
        return a;
    };
    // For a rising minor coordinate, the first step inside the box is the first with minor >=
    // mMin, and the last is one before the first with minor > mMax. A falling one mirrors this.
    // When no step fits, hi ends below lo and the loop draws nothing.
    if (dm >= 0) {
        lo = firstTrue(lo, hi, [&](int64_t i) { return minor(i) >= mMin; });
        hi = firstTrue(lo, hi, [&](int64_t i) { return minor(i) > mMax; }) - 1;
    } else {
        lo = firstTrue(lo, hi, [&](int64_t i) { return minor(i) <= mMax; });
        hi = firstTrue(lo, hi, [&](int64_t i) { return minor(i) < mMin; }) - 1;
    }
    // Every pixel reached here lies inside the clip box, so narrowing its coordinates to int
    // cannot overflow.
    for (int64_t i = lo; i <= hi; ++i) {
        const int64_t a = a1 + step * i;
        const int64_t m = minor(i);
        out.push_back(xMajor ? QPoint(int(a), int(m)) : QPoint(int(m), int(a)));
    }
}

// Outline of the ellipse inscribed in the pixel box x0..x1, y0..y1 (inclusive), by the integer
// midpoint method for boxes of any size: symmetric, touching all four sides.
void RasterEllipse(int64_t x0, int64_t y0, int64_t x1, int64_t y1, std::vector<QPoint>& out)
{
    // a and b are the box width and height minus one; b1 marks an odd b, that is an even row count
    // with two middle rows. dx, dy and err are the midpoint error terms scaled to stay integral.
    int64_t a = x1 - x0;
    const int64_t b = y1 - y0;
    int64_t b1 = b & 1;
    int64_t dx = 4 * (1 - a) * b * b;
    int64_t dy = 4 * (b1 + 1) * a * a;
    int64_t err = dx + dy + b1 * a * a;
    // The walk starts at the middle row or rows (y0 and y1 = y0 - 1 for an even row count) and at
    // the outer columns. Each turn puts the four mirrored pixels, moving rows outwards and columns
    // inwards.
    y0 += (b + 1) / 2;
    y1 = y0 - b1;
    a *= 8 * a;
    b1 = 8 * b * b;
    auto put = [&](int64_t x, int64_t y) { out.emplace_back(int(x), int(y)); };
    // Example box 0..2 by 0..2: the first turn puts (2,1) and (0,1), rows move to 0 and 2, columns
    // to 1; the second puts (1,2) and (1,0), then the columns cross and the walk ends. The
    // duplicates go in SortPixels.
    do {
        put(x1, y0);
        put(x0, y0);
        put(x0, y1);
        put(x1, y1);
        const int64_t e2 = 2 * err;
        if (e2 <= dy) {
            ++y0;
            --y1;
            err += dy += a;
        }
        if (e2 >= dx || 2 * err > dy) {
            ++x0;
            --x1;
            err += dx += b1;
        }
    } while (x0 <= x1);
    // When the columns meet before the rows span the full height b, the remaining rows get pixels
    // one column outside the crossing point.
    while (y0 - y1 < b) {  // the tips of very flat ellipses
        put(x0 - 1, y0);
        put(x1 + 1, y0++);
        put(x0 - 1, y1);
        put(x1 + 1, y1--);
    }
}

// Orders pixels by row, then column, and drops duplicates, such as the mirrored pixels on the axes
// and the shared ends of polygon edges. FillBetweenOutline depends on this order, and DrawPixels
// then puts each pixel once.
void SortPixels(std::vector<QPoint>& pixels)
{
    std::sort(pixels.begin(), pixels.end(), [](const QPoint& p, const QPoint& q) {
        return p.y() != q.y() ? p.y() < q.y() : p.x() < q.x();
    });
    pixels.erase(std::unique(pixels.begin(), pixels.end()), pixels.end());
}

// A convex polygon (in either turning sense, not self-intersecting): its span fill between the
// outline pixels is exact.
bool IsConvex(const std::vector<QPoint>& points)
{
    // Passes when every non-zero turn has the same sign and the x direction of the edges reverses
    // at most twice round the loop. Collinear points and vertical edges count for neither test. A
    // five-pointed star drawn in one stroke turns one way at each vertex but reverses its x
    // direction more often.
    const size_t n = points.size();
    int sign = 0;
    int xTurns = 0;
    int lastDx = 0;
    int firstDx = 0;
    for (size_t i = 0; i < n; ++i) {
        const QPoint& p0 = points[i];
        const QPoint& p1 = points[(i + 1) % n];
        const QPoint& p2 = points[(i + 2) % n];
        // Cross product of the edges p0->p1 and p1->p2, in 64 bits because the differences of two
        // ints may already overflow int products.
        const int64_t cross = int64_t(p1.x() - p0.x()) * (p2.y() - p1.y()) - int64_t(p1.y() - p0.y()) * (p2.x() - p1.x());
        const int s = cross > 0 ? 1 : (cross < 0 ? -1 : 0);
        if (s != 0) {
            if (sign != 0 && s != sign)
                return false;
            sign = s;
        }
        const int dx = p1.x() > p0.x() ? 1 : (p1.x() < p0.x() ? -1 : 0);
        if (dx != 0) {
            if (firstDx == 0)
                firstDx = dx;
            if (lastDx != 0 && dx != lastDx)
                ++xTurns;
            lastDx = dx;
        }
    }
    // Counts the reversal between the last edge and the first, which closes the loop. A triangle
    // (0,0),(4,0),(2,3) has x directions +, -, - and reverses twice in all.
    if (firstDx != 0 && lastDx != firstDx)
        ++xTurns;
    return xTurns <= 2;
}

// Liang-Barsky: false when the segment misses the box.
bool ClipSegment(double& x1, double& y1, double& x2, double& y2, const QRectF& box)
{
    double t0 = 0.0;
    double t1 = 1.0;
    const double dx = x2 - x1;
    const double dy = y2 - y1;
    // Each pair p, q is one box side: p = 0 means the segment runs parallel to that side and lies
    // wholly outside it when q < 0. A negative p gives an entering parameter that raises t0, a
    // positive p a leaving one that lowers t1.
    const double p[4] = {-dx, dx, -dy, dy};
    const double q[4] = {x1 - box.left(), box.right() - x1, y1 - box.top(), box.bottom() - y1};
    for (int i = 0; i < 4; ++i) {
        if (p[i] == 0.0) {
            if (q[i] < 0.0)
                return false;
            continue;
        }
        const double t = q[i] / p[i];
        if (p[i] < 0.0)
            t0 = std::max(t0, t);
        else
            t1 = std::min(t1, t);
        if (t0 > t1)
            return false;
    }
    // The start is kept aside because x1 and y1 are overwritten before the new end is computed
    // from it.
    const double sx = x1;
    const double sy = y1;
    x1 = sx + t0 * dx;
    y1 = sy + t0 * dy;
    x2 = sx + t1 * dx;
    y2 = sy + t1 * dy;
    return true;
}

// Pen modes other than the three inverting ones, pmCopy included, paint normally over the
// destination.
QPainter::CompositionMode CompositionOf(uint8_t mode)
{
    switch (mode) {
    case pmNot:
        return QPainter::RasterOp_NotDestination;
    case pmXor:
        return QPainter::RasterOp_SourceXorDestination;
    case pmNotXor:
        return QPainter::RasterOp_NotSourceXorDestination;
    default:
        return QPainter::CompositionMode_SourceOver;
    }
}

// Largest bounding box side of a polygon filled between its own outline pixels.
constexpr int MaxSpanFillSize = 4096;
// Largest ellipse box side rasterised here; larger ones go through Qt.
constexpr int64_t MaxExactEllipseSize = 65536;

}  // namespace

// A colour whose top byte is 0xFF names a system colour by the index in its low byte; any other is
// read as red in the low byte, then green, then blue.
QColor ColorToQColor(TColor color)
{
    if ((color >> 24) == 0xFF) {
        // System colours by their index, from the application palette.
        const QPalette palette = QGuiApplication::palette();
        switch (color & 0xFF) {
        case 5: return palette.color(QPalette::Base);
        case 7:
        case 8: return palette.color(QPalette::Text);
        case 13: return palette.color(QPalette::Highlight);
        case 14: return palette.color(QPalette::HighlightedText);
        case 16: return palette.color(QPalette::Dark);
        case 17: return palette.color(QPalette::Disabled, QPalette::Text);
        case 18: return palette.color(QPalette::ButtonText);
        case 20: return palette.color(QPalette::Light);
        case 21: return palette.color(QPalette::Shadow);
        case 22: return palette.color(QPalette::Midlight);
        case 23: return palette.color(QPalette::ToolTipText);
        case 24: return palette.color(QPalette::ToolTipBase);
        // System indices not listed fall back to the window colour.
        default: return palette.color(QPalette::Window);
        }
    }
    return QColor(int(color & 0xFF), int((color >> 8) & 0xFF), int((color >> 16) & 0xFF));
}

// ---- TCanvas --------------------------------------------------------------------------------

TCanvas::TCanvas(QPainter& painter) : painter_(&painter)
{
    // Borrows the painter, which must outlive the canvas; the destructor leaves it alone.
    Font.Font = painter.font();
}

TCanvas::TCanvas(QPaintDevice* device)
{
    // With a nil device the owned painter never becomes active, so every drawing call returns at
    // its activity check.
    ownPainter_ = std::make_unique<QPainter>();
    if (device)
        ownPainter_->begin(device);
    painter_ = ownPainter_.get();
    Font.Font = painter_->font();
}

TCanvas::~TCanvas()
{
    // Only an owned painter is ended; a borrowed one stays open for its owner.
    if (ownPainter_ && ownPainter_->isActive())
        ownPainter_->end();
}

// The visible area in the painter's logical coordinates: the device rectangle mapped back through
// the inverse world transform, then cut to the clip region. It is empty when nothing can be drawn,
// and its right and bottom are inclusive.
QRect TCanvas::ClipRect() const
{
    if (!painter_->isActive() || !painter_->device())
        return {};
    const QPaintDevice* device = painter_->device();
    QRect visible = painter_->transform()
                        .inverted()
                        .mapRect(QRectF(0, 0, device->width(), device->height()))
                        .toAlignedRect();
    if (painter_->hasClipping())
        visible &= painter_->clipBoundingRect().toAlignedRect();
    return visible;
}

bool TCanvas::Prepare()
{
    // Runs before each shape, because FillRect, TextOut and SetPixel set their own composition
    // mode, and antialiasing would smear the pixels of the exact rasterisers.
    if (!painter_->isActive())
        return false;
    painter_->setRenderHint(QPainter::Antialiasing, false);
    painter_->setCompositionMode(CompositionOf(Pen.Mode));
    return true;
}

bool TCanvas::ExactPen() const
{
    // Pens that the integer rasterisers draw themselves, pixel for pixel.
    return (Pen.Style == psSolid || Pen.Style == psInsideFrame) && Pen.Width <= 1;
}

void TCanvas::UseQtPen()
{
    if (Pen.Style == psClear) {
        painter_->setPen(Qt::NoPen);
        return;
    }
    QPen pen(ColorToQColor(Pen.Color));
    const int width = std::max(1, Pen.Width);
    if (width == 1) {
        pen.setCosmetic(true);
        pen.setWidth(1);
        pen.setCapStyle(Qt::FlatCap);  // the end pixel stays unpainted, as on the exact path
    } else {
        pen.setWidth(width);
        pen.setCapStyle(Qt::RoundCap);
        pen.setJoinStyle(Qt::RoundJoin);
    }
    // Dash lengths in pixels whatever the width.
    auto pattern = [&](std::initializer_list<qreal> lengths) {
        QList<qreal> scaled;
        for (qreal v : lengths)
            scaled.append(std::max<qreal>(v / width, 0.5));
        pen.setDashPattern(scaled);
    };
    switch (Pen.Style) {
    case psDash: pattern({18, 6}); break;
    case psDot: pattern({3, 3}); break;
    case psDashDot: pattern({9, 6, 3, 6}); break;
    case psDashDotDot: pattern({9, 3, 3, 3, 3, 3}); break;
    default: pen.setStyle(Qt::SolidLine); break;
    }
    painter_->setPen(pen);
}

void TCanvas::UseQtBrush()
{
    static constexpr Qt::BrushStyle styles[] = {Qt::SolidPattern,   Qt::NoBrush,       Qt::HorPattern,
                                                Qt::VerPattern,     Qt::FDiagPattern,  Qt::BDiagPattern,
                                                Qt::CrossPattern,   Qt::DiagCrossPattern};
    // Brush.Style indexes the table; any style from 8 upwards gives no brush.
    const Qt::BrushStyle style = Brush.Style < 8 ? styles[Brush.Style] : Qt::NoBrush;
    painter_->setBrush(QBrush(ColorToQColor(Brush.Color), style));
}

// Puts the pixels with a one-pixel cosmetic pen in the composition mode set by Prepare. It
// replaces the painter's pen, so a later Qt shape must set its own.
void TCanvas::DrawPixels(const std::vector<QPoint>& pixels, TColor color)
{
    if (pixels.empty())
        return;
    QPen pen(ColorToQColor(color));
    pen.setCosmetic(true);
    pen.setWidth(1);
    painter_->setPen(pen);
    painter_->drawPoints(pixels.data(), int(pixels.size()));
}

// With the brush, the pixels of each row between consecutive outline pixels (sorted by row, then
// column), or from the row's first to its last outline pixel when the outline is part of the fill.
void TCanvas::FillBetweenOutline(const std::vector<QPoint>& outline, bool withOutline)
{
    // The outline must already be in SortPixels order. With withOutline, each row is filled from
    // its first outline pixel to its last. Otherwise only the gaps between neighbouring pixels of
    // a row are filled, so the pen's pixels are not painted twice. Example: a row with pixels at
    // 2, 3 and 7 gets 4..6.
    if (Brush.Style == bsClear || outline.empty())
        return;
    UseQtBrush();
    const QBrush brush = painter_->brush();
    if (withOutline) {
        size_t first = 0;
        for (size_t i = 1; i <= outline.size(); ++i) {
            if (i == outline.size() || outline[i].y() != outline[first].y()) {
                const QPoint& p = outline[first];
                painter_->fillRect(QRect(p.x(), p.y(), outline[i - 1].x() - p.x() + 1, 1), brush);
                first = i;
            }
        }
        return;
    }
    for (size_t i = 1; i < outline.size(); ++i) {
        const QPoint& p = outline[i - 1];
        const QPoint& q = outline[i];
        if (p.y() == q.y() && q.x() - p.x() > 1)
            painter_->fillRect(QRect(p.x() + 1, p.y(), q.x() - p.x() - 1, 1), brush);
    }
}

void TCanvas::QtLine(double x1, double y1, double x2, double y2)
{
    // Qt's rasteriser works in a limited coordinate range: cut the line to the visible area first.
    const double margin = std::max(1, Pen.Width) + 2.0;
    // The margin grows with the pen width, so round caps just outside the area still show their
    // visible part.
    const QRectF box = QRectF(ClipRect()).adjusted(-margin, -margin, margin, margin);
    if (!ClipSegment(x1, y1, x2, y2, box))
        return;
    UseQtPen();
    painter_->drawLine(QLineF(x1, y1, x2, y2));
}

void TCanvas::MoveTo(int x, int y)
{
    PenPos = QPoint(x, y);
}

void TCanvas::LineTo(int x, int y)
{
    Line(PenPos.x(), PenPos.y(), x, y);
    // The pen position moves to the end even when nothing is drawn, as with a clear pen or an
    // inactive painter.
    PenPos = QPoint(x, y);
}

// A box given by any two opposite corners, as left <= right and top <= bottom.
static void canvasOrderBox(int& left, int& top, int& right, int& bottom)
{
    if (left > right)
        std::swap(left, right);
    if (top > bottom)
        std::swap(top, bottom);
}

void TCanvas::Line(int64_t x1, int64_t y1, int64_t x2, int64_t y2)
{
    // A clear pen draws no line at all. The exact path takes 64-bit ends and clips them itself, so
    // lines far longer than the view cost only the visible steps.
    if (Pen.Style == psClear || !Prepare())
        return;
    if (ExactPen()) {
        std::vector<QPoint> pixels;
        RasterLine(x1, y1, x2, y2, ClipRect(), pixels);
        DrawPixels(pixels, Pen.Color);
    } else {
        QtLine(double(x1), double(y1), double(x2), double(y2));
    }
}

// Right and bottom are exclusive and taken in 64 bits. Example: 0,0,4,3 fills pixels 1..2 of row 1
// and draws the outline strips around them.
void TCanvas::Rectangle(int left, int top, int right, int bottom)
{
    if (!Prepare())
        return;
    canvasOrderBox(left, top, right, bottom);
    const int64_t w = int64_t(right) - left;
    const int64_t h = int64_t(bottom) - top;
    if (w <= 0 || h <= 0)
        return;
    if (Pen.Style == psClear) {
        // Without a pen the box is one pixel smaller on the right and at the bottom.
        if (w > 1 && h > 1 && Brush.Style != bsClear) {
            UseQtBrush();
            painter_->fillRect(QRect(left, top, int(w - 1), int(h - 1)), painter_->brush());
        }
        return;
    }
    if (w > 2 && h > 2 && Brush.Style != bsClear) {
        UseQtBrush();
        painter_->fillRect(QRect(left + 1, top + 1, int(w - 2), int(h - 2)), painter_->brush());
    }
    if (ExactPen()) {
        // Four strips that do not overlap, so that an inverting pen mode works on each pixel once.
        const QColor color = ColorToQColor(Pen.Color);
        painter_->fillRect(QRect(left, top, int(w), 1), color);
        if (h > 1)
            painter_->fillRect(QRect(left, bottom - 1, int(w), 1), color);
        if (h > 2) {
            painter_->fillRect(QRect(left, top + 1, 1, int(h - 2)), color);
            if (w > 1)
                painter_->fillRect(QRect(right - 1, top + 1, 1, int(h - 2)), color);
        }
    } else {
        UseQtPen();
        painter_->setBrush(Qt::NoBrush);
        // The Qt path uses the same inclusive last column and row as the strips, so both outlines
        // lie on the same pixels.
        painter_->drawRect(QRectF(left, top, double(w - 1), double(h - 1)));
    }
}

void TCanvas::Ellipse(int left, int top, int right, int bottom)
{
    if (!Prepare())
        return;
    canvasOrderBox(left, top, right, bottom);
    const bool noPen = Pen.Style == psClear;
    // The last pixel column and row inside the box; without a pen one less.
    const int64_t x1 = int64_t(right) - (noPen ? 2 : 1);
    const int64_t y1 = int64_t(bottom) - (noPen ? 2 : 1);
    if (x1 < left || y1 < top)
        return;
    // Boxes below MaxExactEllipseSize keep the 64-bit error terms of RasterEllipse in range;
    // larger boxes and wide or dashed pens go to Qt.
    if (x1 - left < MaxExactEllipseSize && y1 - top < MaxExactEllipseSize && (noPen || ExactPen())) {
        std::vector<QPoint> outline;
        RasterEllipse(left, top, x1, y1, outline);
        SortPixels(outline);
        // Without a pen the fill covers the outline pixels as well; with a pen it fills only
        // between them, and the outline is drawn on top.
        FillBetweenOutline(outline, noPen);
        if (!noPen)
            DrawPixels(outline, Pen.Color);
        return;
    }
    UseQtPen();
    UseQtBrush();
    painter_->drawEllipse(QRectF(left, top, double(x1 - left), double(y1 - top)));
}

void TCanvas::Polygon(const std::vector<QPoint>& points)
{
    if (points.empty() || !Prepare())
        return;
    const bool noPen = Pen.Style == psClear;
    const bool exactOutline = noPen || ExactPen();
    // Bounding box of the vertices, built from a one-pixel box at each vertex.
    QRect bounds;
    for (const QPoint& p : points)
        bounds |= QRect(p, QSize(1, 1));
    // The span fill is used only for convex outlines, where each row meets the outline in one run.
    // Others are filled by Qt with the odd-even rule.
    const bool spanFill = Brush.Style != bsClear && exactOutline && bounds.width() <= MaxSpanFillSize &&
                          bounds.height() <= MaxSpanFillSize && IsConvex(points);
    std::vector<QPoint> outline;
    const size_t n = points.size();
    if (spanFill) {
        // The edges in full, for the fill between them.
        const QRect all = bounds.adjusted(-1, -1, 1, 1);
        for (size_t i = 0; i < n; ++i)
            RasterLine(points[i].x(), points[i].y(), points[(i + 1) % n].x(), points[(i + 1) % n].y(), all, outline);
        // A single vertex gives a zero-length edge, which RasterLine skips, so the point is added
        // by hand.
        if (n == 1)
            outline.push_back(points[0]);
        SortPixels(outline);
        FillBetweenOutline(outline, noPen);
        if (!noPen)
            DrawPixels(outline, Pen.Color);
        return;
    }
    if (Brush.Style != bsClear) {
        painter_->setPen(Qt::NoPen);
        UseQtBrush();
        painter_->drawPolygon(points.data(), int(points.size()), Qt::OddEvenFill);
    }
    if (noPen)
        return;
    if (exactOutline) {
        const QRect clip = ClipRect();
        for (size_t i = 0; i < n; ++i)
            RasterLine(points[i].x(), points[i].y(), points[(i + 1) % n].x(), points[(i + 1) % n].y(), clip, outline);
        // The lone vertex is added only when visible, as RasterLine would have clipped it.
        if (n == 1 && clip.contains(points[0]))
            outline.push_back(points[0]);
        SortPixels(outline);
        DrawPixels(outline, Pen.Color);
    } else {
        UseQtPen();
        painter_->setBrush(Qt::NoBrush);
        painter_->drawPolygon(points.data(), int(points.size()));
    }
}

void TCanvas::Polyline(const std::vector<QPoint>& points)
{
    // Each segment leaves out its end pixel, so shared vertices are drawn once and the polyline's
    // last point stays unpainted.
    for (size_t i = 1; i < points.size(); ++i)
        Line(points[i - 1].x(), points[i - 1].y(), points[i].x(), points[i].y());
}

void TCanvas::FillRect(int left, int top, int right, int bottom)
{
    if (Brush.Style == bsClear || !painter_->isActive())
        return;
    canvasOrderBox(left, top, right, bottom);
    if (left == right || top == bottom)
        return;
    painter_->setRenderHint(QPainter::Antialiasing, false);
    painter_->setCompositionMode(QPainter::CompositionMode_SourceOver);
    UseQtBrush();
    painter_->fillRect(QRect(left, top, int(int64_t(right) - left), int(int64_t(bottom) - top)), painter_->brush());
}

QFont TCanvas::TextFont() const
{
    // NonAntialiased turns antialiasing off and Antialiased or a higher quality prefers it; other
    // qualities keep the font's own strategy.
    QFont font = Font.Font;
    if (Font.Quality == FontQualityNonAntialiased)
        font.setStyleStrategy(QFont::NoAntialias);
    else if (Font.Quality >= FontQualityAntialiased)
        font.setStyleStrategy(QFont::PreferAntialias);
    return font;
}

int TCanvas::TextWidth(const QString& text) const
{
    const QFont font = TextFont();
    // The device's metrics are used when there is one, so measured widths match the resolution the
    // text is drawn at.
    return (painter_->device() ? QFontMetrics(font, painter_->device()) : QFontMetrics(font)).horizontalAdvance(text);
}

int TCanvas::TextHeight(const QString& /*text*/) const
{
    // The cell height of the font, whatever the characters.
    const QFont font = TextFont();
    return (painter_->device() ? QFontMetrics(font, painter_->device()) : QFontMetrics(font)).height();
}

// (x, y) is the top-left corner of the text cell; the baseline lies one ascent below it.
// Escapement is in tenths of a degree, counterclockwise on screen, hence the negative Qt rotation.
// save and restore keep the caller's transform, font and pen.
void TCanvas::TextOut(int x, int y, const QString& text)
{
    if (!painter_->isActive())
        return;
    const QFont font = TextFont();
    const QFontMetrics metrics(font, painter_->device());
    painter_->save();
    painter_->setCompositionMode(QPainter::CompositionMode_SourceOver);
    painter_->translate(x, y);
    if (Font.Escapement != 0)
        painter_->rotate(-Font.Escapement / 10.0);
    if (Brush.Style == bsSolid)
        painter_->fillRect(QRect(0, 0, metrics.horizontalAdvance(text), metrics.height()), ColorToQColor(Brush.Color));
    painter_->setFont(font);
    painter_->setPen(ColorToQColor(Font.Color));
    painter_->drawText(QPointF(0, metrics.ascent()), text);
    painter_->restore();
}

// The box is filled with the brush, then the text is clipped to it. The text's own corner (x, y)
// is independent of the box.
void TCanvas::TextRect(int left, int top, int right, int bottom, int x, int y, const QString& text)
{
    if (!painter_->isActive())
        return;
    canvasOrderBox(left, top, right, bottom);
    if (left == right || top == bottom)
        return;
    const QRect box(left, top, right - left, bottom - top);
    FillRect(left, top, right, bottom);
    const QFont font = TextFont();
    const QFontMetrics metrics(font, painter_->device());
    painter_->save();
    painter_->setCompositionMode(QPainter::CompositionMode_SourceOver);
    painter_->setClipRect(box, painter_->hasClipping() ? Qt::IntersectClip : Qt::ReplaceClip);
    painter_->setFont(font);
    painter_->setPen(ColorToQColor(Font.Color));
    painter_->drawText(QPointF(x, y + metrics.ascent()), text);
    painter_->restore();
}

void TCanvas::SetPixel(int x, int y, TColor color)
{
    if (!painter_->isActive())
        return;
    // Source replaces the pixel whatever Pen.Mode is. The mode stays set until the next Prepare or
    // FillRect.
    painter_->setCompositionMode(QPainter::CompositionMode_Source);
    painter_->fillRect(QRect(x, y, 1, 1), ColorToQColor(color));
}

// ---- lines, rectangles and symbols -----------------------------------------------------------

void DrawLine(TCanvas& canvas, QPoint p1, QPoint p2, TColor color)
{
    // The colour stays set on the canvas after the call.
    canvas.Pen.Color = color;
    canvas.MoveTo(p1.x(), p1.y());
    canvas.LineTo(p2.x(), p2.y());
}

void DrawLineXY(TCanvas& canvas, int x1, int y1, int x2, int y2, TColor color)
{
    canvas.Pen.Color = color;
    canvas.MoveTo(x1, y1);
    canvas.LineTo(x2, y2);
}

void DrawSegment(TCanvas& canvas, int x1, int y1, int x2, int y2)
{
    canvas.MoveTo(x1, y1);
    canvas.LineTo(x2, y2);
}

void DrawStraightLine(TCanvas& canvas, QPoint p1, QPoint p2, TColor color, uint8_t kind)
{
    canvas.Pen.Color = color;
    // 64 bits: the extended ends leave the Integer range for any longer direction.
    const int64_t dx = int64_t(p2.x()) - p1.x();
    const int64_t dy = int64_t(p2.y()) - p1.y();
    switch (kind) {
    case LineKindSegment:
        DrawLine(canvas, p1, p2, color);
        break;
    case LineKindInfinite:
        canvas.Line(p1.x() - 10000 * dx, p1.y() - 10000 * dy, p2.x() + 10000 * dx, p2.y() + 10000 * dy);
        break;
    case LineKindRay:
        canvas.Line(p1.x(), p1.y(), p2.x() + 10000 * dx, p2.y() + 10000 * dy);
        break;
    // An unknown kind draws nothing.
    default:
        break;
    }
}

void DrawArrowLine(TCanvas& canvas, int x1, int y1, int x2, int y2, TColor color, bool headAtStart, bool headAtEnd,
                   int width, int headSize, uint8_t brushStyle)
{
    canvas.Pen.Color = color;
    canvas.Pen.Width = width;
    canvas.Pen.Style = psSolid;
    canvas.Brush.Style = brushStyle;
    canvas.Brush.Color = color;
    DrawLineXY(canvas, x1, y1, x2, y2, color);
    // The line takes the given width, and the heads are always drawn with a one-pixel pen, which
    // stays set afterwards.
    canvas.Pen.Width = 1;
    const double theta = FullCircleArcTan(double(x2) - x1, double(y2) - y1);
    const double C = headSize * std::cos(theta);
    const double S = headSize * std::sin(theta);
    // In 64 bits: an end far off the canvas (at the Integer range's edge) takes no overflowing head.
    const auto head = [&](int x, int y, int sign) {
        const auto corner = [&](double dx, double dy) {
            return QPoint(ClampToInt(x + int64_t(sign) * RoundToInt(dx)), ClampToInt(y + int64_t(sign) * RoundToInt(dy)));
        };
        canvas.Polygon({QPoint(x, y), corner(C + S / 2, S - C / 2), corner(C - S / 2, S + C / 2)});
    };
    if (headAtEnd)
        head(x2, y2, -1);
    if (headAtStart)
        head(x1, y1, 1);
    // The brush is left clear, while Pen.Width stays 1.
    canvas.Brush.Style = bsClear;
}

void ClearCanvas(TCanvas& canvas, TColor color)
{
    canvas.Brush.Style = bsSolid;
    canvas.Brush.Color = color;
    // ClipRect's right and bottom are inclusive, FillRect's exclusive, hence the +1. The brush is
    // left solid in the given colour.
    const QRect clip = canvas.ClipRect();
    if (!clip.isEmpty())
        canvas.FillRect(clip.left(), clip.top(), clip.right() + 1, clip.bottom() + 1);
}

void DrawRectangle(TCanvas& canvas, QPoint p1, QPoint p2, TColor penColor, TColor fillColor)
{
    canvas.Pen.Color = penColor;
    // clNone gives an outline without fill; any other fill colour gives a filled box without
    // outline, since FillRect draws no pen. The brush ends clear either way.
    if (fillColor == clNone) {
        canvas.Brush.Style = bsClear;
        canvas.Rectangle(p1.x(), p1.y(), p2.x(), p2.y());
    } else {
        canvas.Brush.Style = bsSolid;
        canvas.Brush.Color = fillColor;
        canvas.FillRect(p1.x(), p1.y(), p2.x(), p2.y());
    }
    canvas.Brush.Style = bsClear;
}

void DrawRectOutline(TCanvas& canvas, QPoint p1, QPoint p2, TColor color)
{
    canvas.Pen.Color = color;
    // Each side leaves out its end pixel, which the next side starts on, so every corner is drawn
    // exactly once.
    canvas.MoveTo(p1.x(), p1.y());
    canvas.LineTo(p2.x(), p1.y());
    canvas.LineTo(p2.x(), p2.y());
    canvas.LineTo(p1.x(), p2.y());
    canvas.LineTo(p1.x(), p1.y());
}

namespace {

// Whether the box (right and bottom exclusive) meets the canvas's visible area. In 64 bits: a
// position saturated far off the canvas is left out instead of overflowing what is added to it.
bool MeetsVisibleArea(const TCanvas& canvas, int64_t left, int64_t top, int64_t right, int64_t bottom)
{
    const QRect clip = canvas.ClipRect();
    return !clip.isEmpty() && left <= clip.right() && right > clip.left() && top <= clip.bottom() && bottom > clip.top();
}

// Whether text written at (x, y) may show, whatever its escapement.
bool TextMayShow(const TCanvas& canvas, int64_t x, int64_t y, const QString& text)
{
    // width + height + 1 bounds how far rotated text can reach from its corner in any direction.
    const int64_t reach = int64_t(canvas.TextWidth(text)) + canvas.TextHeight(text) + 1;
    return MeetsVisibleArea(canvas, x - reach, y - reach, x + reach + 1, y + reach + 1);
}

void PlusLines(TCanvas& c, int x, int y, int r)
{
    // The +1 is needed because the end pixel is left out, so the arms cover x - r..x + r
    // inclusive.
    DrawSegment(c, x - r, y, x + r + 1, y);
    DrawSegment(c, x, y - r, x, y + r + 1);
}

void CrossLines(TCanvas& c, int x, int y, int r)
{
    DrawSegment(c, x - r, y - r, x + r + 1, y + r + 1);
    // The second diagonal runs from upper right to lower left, ending one past x - r for the same
    // reason.
    DrawSegment(c, x + r, y - r, x - r - 1, y + r + 1);
}

}  // namespace

void DrawPointSymbol(TCanvas& canvas, int x, int y, TColor color, int r, uint8_t style)
{
    canvas.Pen.Color = color;
    canvas.Pen.Width = 1;
    canvas.Pen.Style = psSolid;
    // Mends a symbol far off the canvas overflowing its corners and drawing a box across the view.
    r = std::clamp(r, -INT_MAX / 4, INT_MAX / 4);
    const int64_t reach = std::abs(int64_t(r)) + 1;
    if (!MeetsVisibleArea(canvas, int64_t(x) - reach, int64_t(y) - reach, int64_t(x) + reach + 1,
                          int64_t(y) + reach + 1)) {
        // A skipped filled symbol still leaves the brush clear, as a drawn one does.
        if (style == SymbolFilledSquare || style == SymbolFilledCircle)
            canvas.Brush.Style = bsClear;
        return;
    }
    // The box spans 2r + 1 pixels centred on (x, y), right and bottom exclusive. Example: x = 10,
    // r = 2 gives pixels 8..12.
    const int left = x - r;
    const int top = y - r;
    const int right = x + r + 1;
    const int bottom = y + r + 1;
    switch (style) {
    case SymbolSquare:
        canvas.Rectangle(left, top, right, bottom);
        break;
    case SymbolCircle:
        canvas.Ellipse(left, top, right, bottom);
        break;
    case SymbolTriangleUp:
        canvas.Polygon({QPoint(x - r, y + r), QPoint(x + r + 1, y + r), QPoint(x, y - r)});
        break;
    case SymbolTriangleDown:
        canvas.Polygon({QPoint(x - r, y - r), QPoint(x + r + 1, y - r), QPoint(x, y + r)});
        break;
    case SymbolPlus:
        PlusLines(canvas, x, y, r);
        break;
    case SymbolDiagonalCross:
        CrossLines(canvas, x, y, r);
        break;
    case SymbolStar:
        PlusLines(canvas, x, y, r);
        CrossLines(canvas, x, y, r);
        break;
    case SymbolRhombus:
        canvas.Polygon({QPoint(x - r, y), QPoint(x, y + r), QPoint(x + r, y), QPoint(x, y - r)});
        break;
    // Only this style ignores r.
    case SymbolPixel:
        canvas.SetPixel(x, y, color);
        break;
    case SymbolFilledSquare:
        canvas.Brush.Style = bsSolid;
        canvas.Brush.Color = color;
        canvas.Rectangle(left, top, right, bottom);
        canvas.Brush.Style = bsClear;
        break;
    case SymbolFilledCircle:
        canvas.Brush.Style = bsSolid;
        canvas.Brush.Color = color;
        canvas.Ellipse(left, top, right, bottom);
        canvas.Brush.Style = bsClear;
        break;
    case SymbolCircleWithPlus:
        canvas.Ellipse(left, top, right, bottom);
        PlusLines(canvas, x, y, r);
        break;
    case SymbolDoubleCircle: {
        canvas.Ellipse(left, top, right, bottom);
        const int h = r / 2;
        canvas.Ellipse(x - h, y - h, x + h + 1, y + h + 1);
        break;
    }
    // An unknown style draws nothing.
    default:
        break;
    }
}

void DrawStyleSymbol(TCanvas& canvas, int x, int y, const PointStyleRecord& style)
{
    canvas.Brush.Color = style.BrushColor;
    canvas.Brush.Style = style.BrushType;
    // Size counts from 1, so Size 3 gives r = 2, a five-pixel symbol.
    DrawPointSymbol(canvas, x, y, style.Color, style.Size - 1, style.Type);
}

void DrawLabelledSymbol(TCanvas& canvas, QPoint p, const PointStyleRecord& style, const QString& text, bool selected)
{
    PointStyleRecord shown = style;
    if (selected)
        shown.Color = LayoutSettings.SelectColor;
    DrawStyleSymbol(canvas, p.x(), p.y(), shown);
    // Selection changes the colour of the symbol and its label, not whether the label shows. The
    // label's corner lies half a size below and to the right of the point.
    if (!text.isEmpty() && style.ShowLabels != 0) {
        canvas.Font.Color = shown.Color;
        const int64_t x = int64_t(p.x()) + shown.Size / 2;
        const int64_t y = int64_t(p.y()) + shown.Size / 2;
        if (TextMayShow(canvas, x, y, text))
            canvas.TextOut(int(x), int(y), text);
    }
}

// ---- image positions at a zoom ---------------------------------------------------------------

namespace {

TransParameterSet IdentityTransform()
{
    TransParameterSet t{};
    InitTransform2D(t, 1.0, 1.0);
    return t;
}

}  // namespace

// Image to pixel through the affine transform, an optional half-pixel shift when PixelCenterShift
// is set, then scaling by the zoom.
QPoint ImageToScreen(const ImagePointRecord& point, const TransParameterSet& imageToPixel, double zoom)
{
    ImagePointRecord pixel;
    TransformPointAffine(point, pixel, imageToPixel);
    if (LayoutSettings.PixelCenterShift != 0) {
        pixel.X += 0.5;
        pixel.Y += 0.5;
    }
    QPoint screen;
    XYToPointScaled(pixel, screen, zoom);
    return screen;
}

void DrawImagePointSymbol(const ImagePointRecord& point, const TransParameterSet& imageToPixel, TCanvas& canvas,
                          const PointStyleRecord& style, const QString& text, double zoom, bool selected)
{
    DrawLabelledSymbol(canvas, ImageToScreen(point, imageToPixel, zoom), style, text, selected);
}

void DrawImagePointText(const ImagePointRecord& point, const TransParameterSet& imageToPixel, TCanvas& canvas,
                        const QString& text, TColor color, double zoom, bool selected)
{
    // The position is mapped without the PixelCenterShift step of ImageToScreen. The pen is reset
    // to solid width 1 after the text.
    ImagePointRecord pixel;
    TransformPointAffine(point, pixel, imageToPixel);
    if (selected)
        color = LayoutSettings.SelectColor;
    QPoint screen;
    XYToPointScaled(pixel, screen, zoom);
    DrawTextBlock(canvas, screen.x(), screen.y(), color, text);
    canvas.Pen.Style = psSolid;
    canvas.Pen.Width = 1;
}

void DrawImageLine(const ImagePointRecord& p1, const ImagePointRecord& p2, const TransParameterSet& imageToPixel,
                   TCanvas& canvas, const LineStyleRecord& style, double zoom, uint8_t kind)
{
    const QPoint s1 = ImageToScreen(p1, imageToPixel, zoom);
    const QPoint s2 = ImageToScreen(p2, imageToPixel, zoom);
    canvas.Pen.Width = style.LineWidth;
    canvas.Pen.Style = style.LineType;
    DrawStraightLine(canvas, s1, s2, style.Color, kind);
    // End marks are circles whose radius is the line width.
    if (style.EndMark != 0) {
        DrawPointSymbol(canvas, s1.x(), s1.y(), style.Color, style.LineWidth, SymbolCircle);
        DrawPointSymbol(canvas, s2.x(), s2.y(), style.Color, style.LineWidth, SymbolCircle);
    }
}

void DrawImagePolyline(const XYcoordinates& points, int count, const TransParameterSet& imageToPixel,
                       TCanvas& canvas, const LineStyleRecord& style, double zoom, bool closed)
{
    // Count 0 would read the point before the first when closed.
    if (count < 1 || size_t(count) > points.size())
        return;
    for (int i = 0; i + 1 < count; ++i)
        DrawImageLine(points[i], points[i + 1], imageToPixel, canvas, style, zoom, LineKindSegment);
    // The closing segment joins the first point to the last one used.
    if (closed)
        DrawImageLine(points[0], points[count - 1], imageToPixel, canvas, style, zoom, LineKindSegment);
}

void DrawPixelPolyline(const XYcoordinates& points, int count, TCanvas& canvas, const LineStyleRecord& style,
                       double zoom, bool closed)
{
    DrawImagePolyline(points, count, IdentityTransform(), canvas, style, zoom, closed);
}

void DrawImageEllipse(const ImagePointRecord& centre, const TransParameterSet& imageToPixel, TCanvas& canvas,
                      const LineStyleRecord& style, double semiAxisX, double semiAxisY, double zoom, bool withAxes)
{
    const QPoint c = ImageToScreen(centre, imageToPixel, zoom);
    // The semi-axes as vectors through the linear part of the pixel transformation, at the zoom.
    auto radius = [&](double length) {
        // Non-finite radii become 0, and others are clamped to INT_MAX / 4 as DrawPointSymbol
        // does. Example: zoom 2, semi-axis 3 and a transform column of length 0.5 give 3 pixels.
        const double r = std::fabs(zoom * length);
        return std::isfinite(r) ? std::clamp(RoundToInt(r), 0, INT_MAX / 4) : 0;
    };
    const int sx = radius(semiAxisX * std::hypot(imageToPixel[1], imageToPixel[4]));
    const int sy = radius(semiAxisY * std::hypot(imageToPixel[2], imageToPixel[5]));
    canvas.Pen.Width = style.LineWidth;
    canvas.Pen.Style = style.LineType;
    DrawErrorEllipse(canvas, c.x(), c.y(), sx, sy, 0.0, style.Color, withAxes);
}

// ---- ellipses --------------------------------------------------------------------------------

void DrawErrorEllipse(TCanvas& canvas, int cx, int cy, int sx, int sy, double angle, TColor color, bool withAxes)
{
    canvas.Brush.Style = bsClear;
    canvas.Pen.Color = color;
    canvas.Pen.Width = 1;
    const int64_t x = cx;
    const int64_t y = cy;
    // A practically zero angle takes the exact axis-aligned ellipse; the axes are then dashed, and
    // dotted on the rotated path.
    if (std::fabs(angle) < 1e-30) {
        canvas.Ellipse(ClampToInt(x - sx), ClampToInt(y - sy), ClampToInt(x + sx), ClampToInt(y + sy));
        if (withAxes) {
            canvas.Pen.Style = psDash;
            canvas.Line(x - sx, y, x + sx, y);
            canvas.Line(x, y - sy, x, y + sy);
            canvas.Pen.Style = psSolid;
        }
        return;
    }
    int count = 0;
    std::vector<QPoint> outline;
    BuildEllipsePolygon(cx, cy, count, sx, sy, angle, outline);
    // The first and last polygon pixels both come from the sample at u = 0, so count - 1 segments
    // close the outline.
    for (int i = 0; i + 1 < count; ++i)
        canvas.Line(outline[i].x(), outline[i].y(), outline[i + 1].x(), outline[i + 1].y());
    if (withAxes) {
        const double c = std::cos(angle);
        const double s = std::sin(angle);
        const int64_t ax = RoundToInt(sx * c);
        const int64_t ay = RoundToInt(sx * s);
        const int64_t bx = RoundToInt(sy * s);
        const int64_t by = RoundToInt(sy * c);
        canvas.Pen.Style = psDot;
        // Screen y points down, so the rotated major axis subtracts its y part where the angle
        // adds it.
        canvas.Line(x + ax, y - ay, x - ax, y + ay);
        canvas.Line(x - bx, y - by, x + bx, y + by);
        canvas.Pen.Style = psSolid;
    }
}

void BuildEllipsePolygon(double cx, double cy, int& count, double sx, double sy, double angle,
                         std::vector<QPoint>& pixels)
{
    pixels.clear();
    count = 0;
    const double a = std::fabs(sx);
    const double b = std::fabs(sy);
    // Semi-axes above MaxEllipseSemiAxis, or NaN, give an empty polygon with count 0.
    if (!(a <= MaxEllipseSemiAxis) || !(b <= MaxEllipseSemiAxis))  // also NaN
        return;
    if (a == 0.0 && b == 0.0)  // no shape to sample
        return;
    // One quarter from (0, b) to (a, 0); a sample is kept when it has moved a whole pixel both ways.
    std::vector<std::pair<double, double>> kept;
    auto add = [&](double x, double y) {
        if (kept.empty() || (std::fabs(x - kept.back().first) >= 1.0 && std::fabs(y - kept.back().second) >= 1.0))
            kept.emplace_back(x, y);
    };
    // Samples every half unit along the longer semi-axis. Example: a = 2, b = 1 keeps only (0,1)
    // and (2,0), since the samples between move less than a pixel in y, and gives 8 pixels. A zero
    // semi-axis keeps only the first sample.
    if (a >= b) {
        for (int k = 0; 0.5 * k <= a; ++k) {
            const double x = 0.5 * k;
            add(x, std::sqrt(std::max(0.0, 1.0 - x * x / (a * a)) * b * b));
        }
    } else {
        // From |sy| down: starting at a negative sy would sample nothing and lose the outline.
        for (int k = 0; b - 0.5 * k >= 0.0; ++k) {
            const double y = b - 0.5 * k;
            add(std::sqrt(std::max(0.0, 1.0 - y * y / (b * b)) * a * a), y);
        }
    }
    const double c = std::cos(angle);
    const double s = std::sin(angle);
    // Rotates by angle with y pointing down, then shifts to the centre.
    auto transform = [&](double u, double v) {
        return QPoint(RoundToInt(u * c + v * s + cx), RoundToInt(-u * s + v * c + cy));
    };
    const int n = int(kept.size());
    pixels.resize(size_t(4) * n);
    // The quarter is mirrored into the other three in travel order, the second and fourth
    // reversed, so the pixels form one continuous loop.
    for (int i = 0; i < n; ++i) {
        const double u = kept[i].first;
        const double v = kept[i].second;
        pixels[i] = transform(u, v);
        pixels[2 * n - 1 - i] = transform(u, -v);
        pixels[2 * n + i] = transform(-u, -v);
        pixels[4 * n - 1 - i] = transform(-u, v);
    }
    count = 4 * n;
}

// ---- text ------------------------------------------------------------------------------------

void DrawColoredText(TCanvas& canvas, QPoint p, TColor color, const QString& text)
{
    canvas.Font.Color = color;
    canvas.TextOut(p.x(), p.y(), text);
}

TCanvasFont CreateRotatedFont(const TCanvasFont& font, int escapement, int quality)
{
    TCanvasFont rotated = font;
    rotated.Escapement = escapement;
    rotated.Quality = quality;
    return rotated;
}

void DrawRotatedText(TCanvas& canvas, int x, int y, double angle, TColor color, const QString& text)
{
    canvas.Font.Color = color;
    canvas.Brush.Style = bsClear;
    const TCanvasFont previous = canvas.Font;
    // Radians to tenths of a degree, at 57.29... degrees per radian.
    canvas.Font = CreateRotatedFont(previous, RoundToInt(angle * 57.295779513082320877 * 10), FontQualityProof);
    const int half = canvas.TextWidth(text) / 2;
    // Steps back half the text width along the rotated baseline, so the text is centred on (x, y);
    // screen y points down, hence the plus for the sine part.
    canvas.TextOut(x - RoundToInt(std::cos(angle) * half), y + RoundToInt(std::sin(angle) * half), text);
    // The font is restored, while Font.Color keeps the given colour.
    canvas.Font = previous;
}

namespace {

// Pieces that run up to and including each carriage return; at least one.
QStringList SplitNoteRows(const QString& text)
{
    QStringList rows;
    int start = 0;
    const int n = int(text.size());
    // A carriage return as the last character does not split, so there is no empty trailing row.
    // Example: "ab\rcd" gives "ab\r" and "cd"; empty text gives one empty row.
    for (int i = 0; i + 1 < n; ++i) {
        if (text.at(i) == QLatin1Char('\r')) {
            rows.append(text.mid(start, i + 1 - start));
            start = i + 1;
        }
    }
    rows.append(text.mid(start));
    return rows;
}

}  // namespace

void DrawTextBlock(TCanvas& canvas, int x, int y, TColor color, const QString& text)
{
    const QStringList lines = SplitTextLines(text);
    // Rows are spaced by the cell height of the font, measured on "1".
    const int h = canvas.TextHeight(QStringLiteral("1"));
    canvas.Brush.Style = bsClear;
    canvas.Font.Color = color;
    canvas.Pen.Color = color;
    for (int k = 0; k < lines.size(); ++k) {
        const int64_t row = int64_t(y) + int64_t(k) * h;
        if (TextMayShow(canvas, x, row, lines[k]))
            canvas.TextOut(x, int(row), lines[k]);
    }
    // Leaves the pen in copy mode, the brush clear and the font colour 0 for later calls.
    canvas.Pen.Mode = pmCopy;
    canvas.Brush.Style = bsClear;
    canvas.Font.Color = 0;
}

void DrawNoteBox(TCanvas& canvas, const ImagePointRecord& point, const GraphStyle& style, const QString& text,
                 bool selected)
{
    canvas.Font.Color = 0;
    // The note is as wide as twenty digits, whatever its text, and each row is one font cell high.
    const int W = canvas.TextWidth(QStringLiteral("12345678901234567890"));
    const int h = canvas.TextHeight(QStringLiteral("1"));
    canvas.Brush.Style = style.Brush;
    canvas.Brush.Color = style.BrushColor;
    canvas.Pen.Color = selected ? style.Point.Color : style.Line.Color;
    canvas.Pen.Style = psSolid;
    canvas.Pen.Width = 1;
    const int L = style.Line.LineWidth;
    const int x = RoundToInt(point.X);
    const int y = RoundToInt(point.Y);
    const QStringList rows = SplitNoteRows(text);
    // A note far off the canvas is left out: its corners would leave the Integer range.
    const int64_t reach = std::abs(int64_t(L)) + W + int64_t(h) * rows.size() + 1;
    if (!MeetsVisibleArea(canvas, int64_t(x) - reach, int64_t(y) - reach, int64_t(x) + reach + 1, int64_t(y) + reach + 1)) {
        canvas.Brush.Style = bsClear;
        return;
    }
    // A leader line runs from the point to the box corner, L pixels down and right.
    canvas.MoveTo(x, y);
    canvas.LineTo(x + L, y + L);
    for (int k = 0; k < rows.size(); ++k) {
        // Line ends are not glyphs: the row shows the text between them.
        QString shown = rows[k];
        shown.remove(QLatin1Char('\r'));
        shown.remove(QLatin1Char('\n'));
        // Each row's box is filled with the note's brush, and the text is inset two pixels.
        canvas.TextRect(x + L, y + L + k * h, x + L + W, y + L + (k + 1) * h, x + L + 2, y + L + k * h, shown);
    }
    // The frame is drawn after the rows with a clear brush, so it does not cover the text.
    canvas.Brush.Style = bsClear;
    canvas.Rectangle(x + L, y + L, x + L + W, y + L + h * int(rows.size()));
}

// ---- object polygons -------------------------------------------------------------------------

void DrawPolygonInImage(TCanvas& canvas, const TPolygonRecord* polygon, const TCoordinateListXYZ* points,
                        const ImageParameterSet& parameters, double zoom, bool selected)
{
    if (!polygon || !points)
        return;
    // A count beyond the stored numbers draws nothing, as does any vertex missing from the point
    // list.
    const int n = polygon->PointCount;
    if (n < 0 || size_t(n) > polygon->PointNumbers.size())
        return;
    std::vector<QPoint> vertices;
    vertices.reserve(size_t(n));
    for (int i = 0; i < n; ++i) {
        ObjectPointRecord objectPoint;
        if (FindPointXYZ(*points, polygon->PointNumbers[size_t(i)], objectPoint) < 0)
            return;
        ImagePointRecord projected;
        bool projectedOk = false;
        // Systems 1 and 2 project directly and 3 goes through the reference plane; any other
        // system gives no position and leaves the polygon out.
        switch (parameters.Exterior.CoordSystem) {
        case 1:
        case 2:
            projectedOk = ObjectToImage(objectPoint, parameters, projected);
            break;
        case 3: {
            // Same plane as projected points use, so vertices and points agree on XZ and YZ images.
            ImagePointRecord inPlane;
            ObjectPointToPlanePoint(objectPoint, parameters.Exterior.ReferencePlane, inPlane);
            projectedOk = PlaneProjectiveForward(inPlane, projected, parameters);
            break;
        }
        default:
            break;
        }
        // A vertex without an image position leaves the whole polygon out, as a missing one does.
        if (!projectedOk)
            return;
        // The copy is made per vertex, so whatever ApplyDistortion writes into it never carries
        // over to the next vertex.
        InteriorOrientation interior = parameters.Interior;  // the fish-eye terms may write into it
        ImagePointRecord distorted;
        ApplyDistortion(projected, distorted, interior, LayoutSettings.ImageCorrections);
        QPoint pixel;
        TransformPointAffineRounded(distorted, pixel, parameters.ImageToPixel);
        QPoint screen;
        ScalePoint(pixel, screen, zoom);
        vertices.push_back(screen);
    }
    const GraphStyle& style = polygon->PolygonStyle;
    // Only colour and width are set; the pen style stays whatever the canvas had.
    canvas.Pen.Color = selected ? LayoutSettings.SelectColor : style.Line.Color;
    canvas.Pen.Width = style.Line.LineWidth;
    canvas.Brush.Color = style.BrushColor;
    canvas.Brush.Style = style.Brush;
    // A closing polygon is filled with the style's brush; an open one is only a line through the
    // vertices.
    if (polygon->Closing)
        canvas.Polygon(vertices);
    else
        canvas.Polyline(vertices);
    // Vertex symbols carry no labels and are never drawn as selected.
    if (style.Point.Show != 0) {
        for (const QPoint& v : vertices)
            DrawLabelledSymbol(canvas, v, style.Point, QString(), false);
    }
}

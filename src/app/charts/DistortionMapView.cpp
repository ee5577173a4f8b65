/*
 * A widget that draws the distortion of a camera's interior orientation over its image format. It
 * shows two title lines, a colour scale bar, an optional picture, a cached colour map, a circle of
 * radius R0, node markers, distortion vectors, grids of the start and end points, the coordinate
 * axes and the principal point. Image coordinates pass through the affine ImageToPixel into
 * picture pixels and are then scaled into MapRect. SetScene replaces the scene, recomputes the
 * colour map only when its inputs changed, and repaints; a resize recomputes it as well. The bits
 * of scene_.Options choose which layers are painted.
 */
#include "DistortionMapView.h"

#include <QMouseEvent>
#include <QPainter>

#include <algorithm>
#include <cmath>

#include "ImagePoints.h"
#include "NumericEdit.h"
#include "Settings.h"
#include "StringUnit.h"
#include "Transform2D.h"
#include "Units.h"
#include "Utilities.h"

namespace {
// Height of one bar row. MapRect keeps four rows free under the map, and the scale bar occupies
// the second row from the bottom.
constexpr int kMapBarHeight = 17;

QColor mapViewColor(TColor c)
{
    return QColor(int(c & 0xFF), int((c >> 8) & 0xFF), int((c >> 16) & 0xFF));
}

// Format extent divided by pixel size gives the picture width in pixels. For example, a format
// from -12 to 12 with Px 0.006 gives 4000. The result is 0 when Px is zero, and callers treat 0 as
// "no map".
double mapViewPictureWidth(const InteriorOrientation& io)
{
    return io.Px != 0 ? (io.FormatXmax - io.FormatXmin) / io.Px : 0;
}

double mapViewPictureHeight(const InteriorOrientation& io)
{
    return io.Py != 0 ? (io.FormatYmax - io.FormatYmin) / io.Py : 0;
}
}  // namespace

// 256 colours, one per colour index, so index 0 is the left end of the scale bar and 255 the right
// end.
std::vector<TColor> DistortionPalette(int kind, TColor left, TColor right)
{
    std::vector<TColor> palette(256);
    for (int i = 0; i < 256; ++i)
        palette[std::size_t(i)] = GetPaletteColor(i, kind, 127, left, right);
    return palette;
}

TDistortionMapView::TDistortionMapView(QWidget* parent) : QWidget(parent)
{
    // paintEvent first fills the whole rectangle white, so Qt need not erase the background.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setMinimumSize(200, 200);
}

void TDistortionMapView::SetScene(DistortionMapScene scene)
{
    scene_ = std::move(scene);
    updateColorMap();
    update();
}

QRect TDistortionMapView::MapRect() const
{
    // Empty for an invalid scene, and every layer below the titles is then skipped.
    if (!scene_.Valid)
        return {};
    const double wpx = mapViewPictureWidth(scene_.Interior);
    const double hpx = mapViewPictureHeight(scene_.Interior);
    const int textHeight = QFontMetrics(scene_.Font, this).height();
    QRect rect;
    // The map keeps the picture's aspect ratio inside the area left after the two title lines and
    // the margins. For example, a 400×400 widget gives an area of 368 × (400 − 68 − 16) = 316,
    // starting at y = 2·textHeight + 16.
    FitRectToAspect(QPoint(16, 2 * textHeight + 16), width() - 32, height() - 4 * kMapBarHeight - 16,
                    int(std::lround(wpx)), int(std::lround(hpx)), rect);
    return rect;
}

QRect TDistortionMapView::ScaleBarRect() const
{
    // 256 pixels wide, one column per palette entry, centred but at least 40 pixels from the left
    // edge so the "0" label fits. For example, a 300-pixel-wide widget gives (300 − 256) / 2 = 22,
    // which is raised to 40.
    const int left = std::max(40, (width() - 256) / 2);
    return QRect(left, height() - 2 * kMapBarHeight, 256, kMapBarHeight);
}

// The map is checked first, then the scale bar, and otherwise the whole widget.
QRect TDistortionMapView::PaintBoxAt(const QPoint& pos) const
{
    const QRect map = MapRect();
    if (map.contains(pos))
        return map;
    const QRect bar = ScaleBarRect();
    if (bar.contains(pos))
        return bar;
    return rect();
}

// Returns map-relative pixels, not widget coordinates; paintEvent translates the painter to the
// map's top-left before using them.
QPoint TDistortionMapView::ImageToMapPoint(double x, double y) const
{
    const QRect map = MapRect();
    const double wpx = mapViewPictureWidth(scene_.Interior);
    const double hpx = mapViewPictureHeight(scene_.Interior);
    // Returns (0, 0) when there is no map or the picture size is zero, so callers never divide by
    // zero.
    if (map.isEmpty() || wpx == 0 || hpx == 0)
        return {};
    ImagePointRecord p, q;
    p.X = x;
    p.Y = y;
    TransformPointAffine(p, q, scene_.ImageToPixel);
    // Picture pixels are scaled by the map-to-picture ratio separately in x and y.
    return QPoint(int(std::lround(q.X * map.width() / wpx)), int(std::lround(q.Y * map.height() / hpx)));
}

// Collects every input that changes the colour map: flags, map size, scale, palette, interior
// orientation terms, the transform and the lens map table. Equal keys mean the cached image can be
// reused.
std::vector<double> TDistortionMapView::colorMapKey() const
{
    const InteriorOrientation& io = scene_.Interior;
    const QRect map = MapRect();
    std::vector<double> key = {double(scene_.Flags), double(map.width()), double(map.height()), scene_.ColorFactor,
                               scene_.DistortionMin, scene_.DistortionMax, double(scene_.Palette),
                               double(scene_.PaletteLeft), double(scene_.PaletteRight), io.Xh, io.Yh, io.R0, io.K0,
                               io.A1, io.A2, io.A3, io.A4, io.A5, io.A6, io.A7, io.B1, io.B2, io.C1, io.C2, io.C3,
                               io.Ck, io.Focal, io.Px, io.Py, io.FormatXmin, io.FormatXmax, io.FormatYmin,
                               io.FormatYmax, double(io.LensMapTable.size()), double(io.Model)};
    // The transform's values are appended first, then each lens map point as X and Y.
    key.insert(key.end(), scene_.ImageToPixel.begin(), scene_.ImageToPixel.end());
    for (const ImagePointRecord& p : io.LensMapTable) {
        key.push_back(p.X);
        key.push_back(p.Y);
    }
    return key;
}

void TDistortionMapView::updateColorMap()
{
    // Bit 0x40 is the colour map layer. When it is off, the image and the key are dropped, so
    // turning it back on always recomputes.
    if (!scene_.Valid || !(scene_.Options & 0x40)) {
        colorMap_ = QImage();
        colorMapKey_.clear();
        return;
    }
    std::vector<double> key = colorMapKey();
    // A cache hit needs both an equal key and an existing image; an empty result from the last
    // call is retried.
    if (key == colorMapKey_ && !colorMap_.isNull())
        return;
    // The key is stored before the emptiness check below.
    colorMapKey_ = std::move(key);
    const QRect map = MapRect();
    const double wpx = mapViewPictureWidth(scene_.Interior);
    const double hpx = mapViewPictureHeight(scene_.Interior);
    if (map.isEmpty() || wpx == 0 || hpx == 0) {
        colorMap_ = QImage();
        return;
    }
    // The picture-to-image transformation is affine: three points give it for every pixel.
    const double sx = map.width() / wpx;
    const double sy = map.height() / hpx;
    auto back = [this, sx, sy](double px, double py, double& x, double& y) {
        ImagePointRecord p, q;
        p.X = px / sx;
        p.Y = py / sy;
        TransformPointAffineInverse(p, q, scene_.ImageToPixel);
        x = q.X;
        y = q.Y;
    };
    // Inverting the transform at pixels (0,0), (1,0) and (0,1) gives an origin and the two column
    // steps (ax, ay) and (bx, by). Each pixel then maps to x0 + px·ax + py·bx with no inverse per
    // pixel.
    double x0 = 0, y0 = 0, x1 = 0, y1 = 0, x2 = 0, y2 = 0;
    back(0, 0, x0, y0);
    back(1, 0, x1, y1);
    back(0, 1, x2, y2);
    const double ax = x1 - x0, ay = y1 - y0, bx = x2 - x0, by = y2 - y0;
    const MapPixelToImage toImage = [=](double px, double py, double& x, double& y) {
        x = x0 + px * ax + py * bx;
        y = y0 + px * ay + py * by;
    };
    colorMap_ = ComputeColorMap(scene_.Interior, scene_.Flags, map.width(), map.height(), toImage, scene_.DistortionMin,
                                scene_.DistortionMax, scene_.ColorFactor,
                                DistortionPalette(scene_.Palette, scene_.PaletteLeft, scene_.PaletteRight), 2);
    // Counts the real recomputations, so cache hits can be told apart from them.
    ++computations_;
}

void TDistortionMapView::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // Map width and height are part of the key, so a size change produces a new colour map at the
    // new size.
    updateColorMap();
}

void TDistortionMapView::mousePressEvent(QMouseEvent* event)
{
    // A press on the scale bar calls PaletteClicked when it is set; the event is still passed to
    // QWidget.
    if (ScaleBarRect().contains(event->position().toPoint()) && PaletteClicked)
        PaletteClicked();
    QWidget::mousePressEvent(event);
}

void TDistortionMapView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), Qt::white);
    painter.setFont(scene_.Font);
    const int textHeight = painter.fontMetrics().height();
    painter.setPen(Qt::blue);
    // Both title lines are drawn even for an invalid scene, before the early return.
    painter.drawText(QRect(0, 1, width(), textHeight), Qt::AlignHCenter, QStringLiteral("Distortion"));
    painter.drawText(QRect(0, textHeight + 1, width(), textHeight), Qt::AlignHCenter, scene_.TermNames);
    const QRect map = MapRect();
    if (!scene_.Valid || map.isEmpty())
        return;
    const InteriorOrientation& io = scene_.Interior;
    const std::uint8_t options = scene_.Options;

    // Colour scale bar and its labels.
    if (options & 0xC0) {
        // Drawn when either the colour map (0x40) or the coloured vectors (0x80) are on, since
        // both use the palette.
        const QRect bar = ScaleBarRect();
        const std::vector<TColor> palette = DistortionPalette(scene_.Palette, scene_.PaletteLeft, scene_.PaletteRight);
        for (int x = 0; x < 256; ++x) {
            painter.setPen(mapViewColor(palette[std::size_t(x)]));
            painter.drawLine(bar.left() + x, bar.top(), bar.left() + x, bar.bottom());
        }
        // The right-hand label is the length of (DistortionMin, DistortionMax) divided by
        // ColorFactor. For example, min 3 and max 4 give 5, and ColorFactor 2 makes the label 2.5.
        const double e = std::sqrt(scene_.DistortionMin * scene_.DistortionMin + scene_.DistortionMax * scene_.DistortionMax);
        const double top = e / scene_.ColorFactor;
        const int d = SignificantDecimals(scene_.Decimals, top);
        painter.setPen(Qt::black);
        const QString zero = FloatToText(0, d, 0.0);
        // The zero label ends 4 pixels before the bar, right-aligned; the top value starts 3
        // pixels after it.
        painter.drawText(QRect(0, bar.top() + 2, bar.left() - 4, textHeight), Qt::AlignRight, zero);
        painter.drawText(QPoint(bar.right() + 3, bar.top() + 2 + painter.fontMetrics().ascent()), FloatToText(0, d, top));
    }

    // From here on, drawing is in map coordinates, which are the coordinates ImageToMapPoint
    // returns.
    painter.translate(map.topLeft());
    painter.setPen(QColor(128, 128, 128));
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(0, 0, map.width(), map.height());
    if ((options & 0x20) && !scene_.Picture.isNull())
        painter.drawImage(QRect(0, 0, map.width(), map.height()), scene_.Picture);
    // The colour map was computed at the map's size, so it is drawn unscaled, while the picture
    // above is stretched into the map.
    if ((options & 0x40) && !colorMap_.isNull())
        painter.drawImage(0, 0, colorMap_);

    // The circle is centred on the coordinate origin, not on the principal point, with radius R0.
    // It is drawn through opposite corners and normalized because y may run downwards.
    if ((options & 0x10) && io.R0 > 0) {
        painter.setPen(QPen(QColor(128, 128, 128), 1, Qt::DashLine));
        painter.drawEllipse(QRect(ImageToMapPoint(-io.R0, io.R0), ImageToMapPoint(io.R0, -io.R0)).normalized());
    }

    // Nodes: start and end points in map pixels and their colours.
    const MapNodeGrid& grid = scene_.Nodes;
    const std::size_t n = grid.Nodes.size();
    std::vector<QPoint> start(n), end(n);
    std::vector<QColor> colour(n);
    // With 0x80, nodes are coloured from the palette by their vector length; otherwise every node
    // uses NodeColor.
    const std::vector<TColor> palette = (options & 0x80) ? DistortionPalette(scene_.Palette, scene_.PaletteLeft,
                                                                             scene_.PaletteRight)
                                                         : std::vector<TColor>();
    for (std::size_t i = 0; i < n; ++i) {
        const MapNode& node = grid.Nodes[i];
        if (!node.Exists)
            continue;
        // Start and end points share the nodes' indexing. Nodes that do not exist keep a default
        // point and are never drawn.
        start[i] = ImageToMapPoint(node.X, node.Y);
        end[i] = ImageToMapPoint(node.X + node.Dx * scene_.VectorScale, node.Y + node.Dy * scene_.VectorScale);
        // The vector end is the node displaced by its distortion times VectorScale, and its colour
        // index comes from the vector length.
        const int c = MapColorIndex(std::hypot(node.Dx, node.Dy), scene_.ColorFactor, scene_.DistortionMax);
        colour[i] = mapViewColor(palette.empty() ? scene_.NodeColor : palette[std::size_t(c)]);
    }
    // Bit 0x1 draws a 5×5 blue square at each node.
    if (options & 0x1) {
        painter.setPen(Qt::blue);
        for (std::size_t i = 0; i < n; ++i)
            if (grid.Nodes[i].Exists)
                painter.drawRect(QRect(start[i] - QPoint(2, 2), start[i] + QPoint(2, 2)));
    }
    // Bit 0x2 draws each vector from the node to its scaled end.
    if (options & 0x2) {
        for (std::size_t i = 0; i < n; ++i)
            if (grid.Nodes[i].Exists) {
                painter.setPen(colour[i]);
                painter.drawLine(start[i], end[i]);
            }
    }
    if (options & 0xC) {
        // Lines only between nodes that exist: a window off the origin has rows with fewer nodes.
        auto exists = [&grid](std::size_t i) { return grid.Nodes[i].Exists; };
        auto line = [&painter, &exists](const std::vector<QPoint>& p, std::size_t a, std::size_t b, const QColor& c) {
            if (!exists(a) || !exists(b))
                return;
            painter.setPen(c);
            painter.drawLine(p[a], p[b]);
        };
        const auto nx = std::size_t(grid.Nx);
        for (int r = 0; r + 1 < grid.Ny; ++r)
            for (int c = 0; c + 1 < grid.Nx; ++c) {
                // Nodes are stored row by row: a is the cell's top-left node, a + 1 its right
                // neighbour, and b and b + 1 the two nodes one row below. Each cell draws all four
                // edges, so shared edges are drawn twice.
                const std::size_t a = std::size_t(r) * nx + std::size_t(c);
                const std::size_t b = a + nx;
                if (options & 0x4) {
                    line(start, a, a + 1, Qt::blue);
                    line(start, a + 1, b + 1, Qt::blue);
                    line(start, b, b + 1, Qt::blue);
                    line(start, b, a, Qt::blue);
                }
                // Bit 0x8 draws the grid of displaced end points. Each edge takes the colour of
                // one of the cell's four nodes.
                if (options & 0x8) {
                    line(end, a, a + 1, colour[a]);
                    line(end, a + 1, b + 1, colour[a + 1]);
                    line(end, b, b + 1, colour[b]);
                    line(end, b, a, colour[b + 1]);
                }
            }
    }

    // Axes with their extents and the principal point.
    painter.setPen(Qt::black);
    // The axes are the lines x = 0 and y = 0, each spanning the format extent.
    painter.drawLine(ImageToMapPoint(0, io.FormatYmin), ImageToMapPoint(0, io.FormatYmax));
    painter.drawLine(ImageToMapPoint(io.FormatXmin, 0), ImageToMapPoint(io.FormatXmax, 0));
    const QFontMetrics metrics = painter.fontMetrics();
    const int d = scene_.Decimals;
    const QPoint yMin = ImageToMapPoint(0, io.FormatYmin);
    const QPoint yMax = ImageToMapPoint(0, io.FormatYmax);
    const QPoint xMin = ImageToMapPoint(io.FormatXmin, 0);
    const QPoint xMax = ImageToMapPoint(io.FormatXmax, 0);
    painter.drawText(yMin + QPoint(1, -1 - metrics.descent()), FloatToText(0, d, io.FormatYmin));
    painter.drawText(yMax + QPoint(1, metrics.ascent()), FloatToText(0, d, io.FormatYmax));
    painter.drawText(xMin + QPoint(1, 1 + metrics.ascent()), FloatToText(0, d, io.FormatXmin));
    const QString xMaxText = FloatToText(0, d, io.FormatXmax);
    // The label at the right end is shifted left by its own width plus 2 pixels so it stays inside
    // the map.
    painter.drawText(xMax + QPoint(-2 - metrics.horizontalAdvance(xMaxText), 1 + metrics.ascent()), xMaxText);
    const QPoint h = ImageToMapPoint(io.Xh, io.Yh);
    painter.setPen(QColor(0, 128, 0));
    // The principal point (Xh, Yh) is marked with a green 9×9 square labelled H.
    painter.drawRect(QRect(h - QPoint(4, 4), h + QPoint(4, 4)));
    painter.drawText(h + QPoint(1, 1 + metrics.ascent()), QStringLiteral("H"));
}

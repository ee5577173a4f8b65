#pragma once
// Drawing on a canvas: segments, lines and rays, arrows, rectangles, point symbols (also from style
// records, with labels), image points and lines given in image coordinates at a zoom, axis-parallel
// and rotated ellipses, rotated and multi-line text, note boxes and object polygons projected into an
// image. Every routine sets the pen, brush and font properties it needs and keeps nothing between
// calls; what it leaves on the canvas is said with each routine.
//
// TCanvas carries pen, brush and font state over a QPainter. Its primitives follow the usual raster
// conventions of image overlays: a line's end point is not painted; rectangles and ellipses are given
// by a bounding box whose right and bottom are exclusive; all geometry is whole pixels without
// antialiasing. Solid one-pixel pens are rasterised here, so their pixels are exactly predictable:
// along a line each pixel is the true line's position rounded to the nearest whole pixel (halves
// towards larger coordinates), so a line covers the same pixels in both directions and looks the
// same wherever it is drawn; ellipses are symmetric and touch all four sides of their box. Wide
// and dashed pens go through Qt.

#include "CameraRecord.h"  // TransParameterSet
#include "ImagePoints.h"   // XYcoordinates
#include "Utilities.h"     // TColor

#include <QFont>
#include <QPoint>
#include <QRect>
#include <QString>

#include <cstdint>
#include <memory>
#include <vector>

class QPainter;
class QPaintDevice;
class TCoordinateListXYZ;
class TPolygonRecord;
struct GraphStyle;
struct ImageParameterSet;
struct LineStyleRecord;
struct PointStyleRecord;

// Pen styles as the style records store them.
enum TPenStyle : uint8_t {
    psSolid = 0,
    psDash = 1,
    psDot = 2,
    psDashDot = 3,
    psDashDotDot = 4,
    psClear = 5,
    psInsideFrame = 6,  // drawn as solid
};

// Brush styles as the style records store them; hatches leave the background showing through.
enum TBrushStyle : uint8_t {
    bsSolid = 0,
    bsClear = 1,
    bsHorizontal = 2,
    bsVertical = 3,
    bsFDiagonal = 4,   // "\"
    bsBDiagonal = 5,   // "/"
    bsCross = 6,
    bsDiagCross = 7,
};

// How pen and brush combine with what is already there (raster devices only).
enum TPenMode : uint8_t {
    pmCopy = 0,
    pmNot = 1,     // inverts the destination
    pmXor = 2,
    pmNotXor = 3,  // drawing twice restores the picture (rubber bands)
};

struct TCanvasPen {
    TColor Color = 0;
    int Width = 1;
    uint8_t Style = psSolid;
    uint8_t Mode = pmCopy;
};

struct TCanvasBrush {
    TColor Color = 0xFFFFFF;
    uint8_t Style = bsSolid;
};

// Font quality values of CreateRotatedFont.
inline constexpr int FontQualityDefault = 0;
inline constexpr int FontQualityProof = 2;
inline constexpr int FontQualityNonAntialiased = 3;
inline constexpr int FontQualityAntialiased = 4;

struct TCanvasFont {
    QFont Font;
    TColor Color = 0;
    int Escapement = 0;  // tenths of a degree, counter-clockwise on screen
    int Quality = FontQualityDefault;
};

class TCanvas {
public:
    // Draws through a painter that the caller keeps active (a widget's paint event).
    explicit TCanvas(QPainter& painter);
    // Opens its own painter on the device and ends it when destroyed.
    explicit TCanvas(QPaintDevice* device);
    ~TCanvas();
    TCanvas(const TCanvas&) = delete;
    TCanvas& operator=(const TCanvas&) = delete;

    TCanvasPen Pen;
    TCanvasBrush Brush;
    TCanvasFont Font;
    QPoint PenPos;

    QPainter& Painter() { return *painter_; }
    // The visible area in canvas coordinates (Qt convention: right() and bottom() inclusive).
    QRect ClipRect() const;

    void MoveTo(int x, int y);
    // Line from PenPos to (x, y) without the end pixel; PenPos := (x, y).
    void LineTo(int x, int y);
    // The same for end points that may lie far outside the canvas; PenPos is not changed.
    void Line(int64_t x1, int64_t y1, int64_t x2, int64_t y2);
    // Outline with the pen, inside with the brush. Corners in any order.
    void Rectangle(int left, int top, int right, int bottom);
    void Ellipse(int left, int top, int right, int bottom);
    // Closed outline with the pen, inside with the brush.
    void Polygon(const std::vector<QPoint>& points);
    // Open: the last point is not painted.
    void Polyline(const std::vector<QPoint>& points);
    // The box with the brush only; corners in any order.
    void FillRect(int left, int top, int right, int bottom);
    // The text cell's top left corner at (x, y), turned by the font's escapement about that corner;
    // a solid brush fills the cell first.
    void TextOut(int x, int y, const QString& text);
    // Text at (x, y) clipped to the box; a brush that is not clear fills the box first.
    void TextRect(int left, int top, int right, int bottom, int x, int y, const QString& text);
    int TextWidth(const QString& text) const;
    int TextHeight(const QString& text) const;
    // One pixel in the colour, whatever the pen mode.
    void SetPixel(int x, int y, TColor color);

private:
    bool Prepare();
    bool ExactPen() const;
    void DrawPixels(const std::vector<QPoint>& pixels, TColor color);
    void FillBetweenOutline(const std::vector<QPoint>& outline, bool withOutline);
    void QtLine(double x1, double y1, double x2, double y2);
    void UseQtPen();
    void UseQtBrush();
    QFont TextFont() const;

    std::unique_ptr<QPainter> ownPainter_;
    QPainter* painter_ = nullptr;
};

// TColor (0x00BBGGRR, a high byte 0xFF naming a system colour) as a Qt colour.
QColor ColorToQColor(TColor color);

// ---- lines, rectangles and symbols -----------------------------------------------------------

inline constexpr uint8_t LineKindSegment = 0;
inline constexpr uint8_t LineKindInfinite = 1;
inline constexpr uint8_t LineKindRay = 2;

// Symbol styles (the Type of a point style); the box of radius r is (x - r, y - r, x + r + 1, y + r + 1).
enum PointSymbolStyle : uint8_t {
    SymbolSquare = 0,
    SymbolCircle = 1,
    SymbolTriangleUp = 2,
    SymbolTriangleDown = 3,
    SymbolPlus = 4,
    SymbolDiagonalCross = 5,
    SymbolStar = 6,
    SymbolRhombus = 7,
    SymbolPixel = 8,
    SymbolFilledSquare = 9,
    SymbolFilledCircle = 10,
    SymbolCircleWithPlus = 11,
    SymbolDoubleCircle = 12,
};

void DrawLine(TCanvas& canvas, QPoint p1, QPoint p2, TColor color);
void DrawLineXY(TCanvas& canvas, int x1, int y1, int x2, int y2, TColor color);
// With the current pen.
void DrawSegment(TCanvas& canvas, int x1, int y1, int x2, int y2);
// Kind 0 the segment, 1 the line through both points, 2 the ray from p1 through p2 (each extended
// 10000 times p2 - p1); any other kind only sets the pen colour.
void DrawStraightLine(TCanvas& canvas, QPoint p1, QPoint p2, TColor color, uint8_t kind);
// A line of the width with triangular heads (as long and as wide as headSize) filled with the brush
// style in the colour. Leaves the pen solid with width 1 and the brush clear.
void DrawArrowLine(TCanvas& canvas, int x1, int y1, int x2, int y2, TColor color, bool headAtStart,
                   bool headAtEnd, int width, int headSize, uint8_t brushStyle);
// Brush solid in the colour over the whole visible area (left so).
void ClearCanvas(TCanvas& canvas, TColor color);
// Fill colour clNone: the outline in the pen colour; else the box filled without outline. Leaves the
// brush clear.
void DrawRectangle(TCanvas& canvas, QPoint p1, QPoint p2, TColor penColor, TColor fillColor);
// The selection frame through both corners.
void DrawRectOutline(TCanvas& canvas, QPoint p1, QPoint p2, TColor color);
// The symbol of the style with radius r; filled styles use the current brush. Leaves the pen solid
// with width 1 (and the brush clear after the filled square and circle). Styles above 12 draw nothing.
void DrawPointSymbol(TCanvas& canvas, int x, int y, TColor color, int r, uint8_t style);
// The style's symbol with radius Size - 1 and its brush.
void DrawStyleSymbol(TCanvas& canvas, int x, int y, const PointStyleRecord& style);
// The symbol (in SelectColor when selected) and, when the style shows labels, the text beside it.
void DrawLabelledSymbol(TCanvas& canvas, QPoint p, const PointStyleRecord& style, const QString& text,
                        bool selected);

// ---- image positions at a zoom ---------------------------------------------------------------

// The screen position of an image point: pixel position by imageToPixel, + 0.5 with PixelCenterShift,
// times the zoom, rounded.
QPoint ImageToScreen(const ImagePointRecord& point, const TransParameterSet& imageToPixel, double zoom);

void DrawImagePointSymbol(const ImagePointRecord& point, const TransParameterSet& imageToPixel, TCanvas& canvas,
                          const PointStyleRecord& style, const QString& text, double zoom, bool selected);
// Text block at the point's zoomed pixel position (no centre shift). Leaves the pen solid, width 1.
void DrawImagePointText(const ImagePointRecord& point, const TransParameterSet& imageToPixel, TCanvas& canvas,
                        const QString& text, TColor color, double zoom, bool selected);
// A line of the style's colour, width and pen style; circles of radius LineWidth at both ends when
// the style's EndMark is set.
void DrawImageLine(const ImagePointRecord& p1, const ImagePointRecord& p2, const TransParameterSet& imageToPixel,
                   TCanvas& canvas, const LineStyleRecord& style, double zoom, uint8_t kind);
// Segments through the first count points (and back to the first when closed); nothing when the
// array is shorter than count.
void DrawImagePolyline(const XYcoordinates& points, int count, const TransParameterSet& imageToPixel,
                       TCanvas& canvas, const LineStyleRecord& style, double zoom, bool closed);
// The same for points that hold pixel positions.
void DrawPixelPolyline(const XYcoordinates& points, int count, TCanvas& canvas, const LineStyleRecord& style,
                       double zoom, bool closed);
// An axis-parallel ellipse about the centre with semi-axes in image units.
void DrawImageEllipse(const ImagePointRecord& centre, const TransParameterSet& imageToPixel, TCanvas& canvas,
                      const LineStyleRecord& style, double semiAxisX, double semiAxisY, double zoom,
                      bool withAxes);

// ---- ellipses --------------------------------------------------------------------------------

// Largest semi-axis in pixels of a rotated ellipse; a larger one has no outline.
inline constexpr double MaxEllipseSemiAxis = 10000.0;

// Semi-axes sx, sy (pixels) turned by angle (radians, counter-clockwise on screen). Angle 0 draws the
// canvas ellipse, else the polygon of BuildEllipsePolygon; the axes dashed (angle 0) or dotted.
// Leaves the brush clear and the pen width 1 (and solid after axes).
void DrawErrorEllipse(TCanvas& canvas, int cx, int cy, int sx, int sy, double angle, TColor color,
                      bool withAxes);
// The closed outline polygon of a rotated ellipse; its last point repeats the first. Empty when a
// semi-axis exceeds MaxEllipseSemiAxis or both are 0.
void BuildEllipsePolygon(double cx, double cy, int& count, double sx, double sy, double angle,
                         std::vector<QPoint>& pixels);

// ---- text ------------------------------------------------------------------------------------

void DrawColoredText(TCanvas& canvas, QPoint p, TColor color, const QString& text);
// The text turned by the angle (radians, counter-clockwise on screen) and centred on (x, y) along its
// base line. Leaves the brush clear.
void DrawRotatedText(TCanvas& canvas, int x, int y, double angle, TColor color, const QString& text);
// The font turned by escapement (tenths of a degree) with the quality.
TCanvasFont CreateRotatedFont(const TCanvasFont& font, int escapement, int quality);
// Lines (ended by CR, LF or CR LF) one text height apart from (x, y). Leaves the pen mode copy, the
// brush clear and the font colour black.
void DrawTextBlock(TCanvas& canvas, int x, int y, TColor color, const QString& text);
// A leader from the point (a pixel position) to a box of text rows, one row per carriage return,
// 20 digits wide. Leaves the font colour black and the brush clear.
void DrawNoteBox(TCanvas& canvas, const ImagePointRecord& point, const GraphStyle& style, const QString& text,
                 bool selected);

// ---- object polygons -------------------------------------------------------------------------

// The polygon's vertices (object points of the list) projected into the image by its orientation and
// distortion, at the zoom; filled when closing. Nothing when a vertex is missing or cannot be
// projected.
void DrawPolygonInImage(TCanvas& canvas, const TPolygonRecord* polygon, const TCoordinateListXYZ* points,
                        const ImageParameterSet& parameters, double zoom, bool selected);

/*
 * Pixel-exact tests for the canvas drawing routines: lines and rays, arrows, rectangles, clearing,
 * point symbols and labels, image-to-screen rounding, polylines, ellipses, text blocks, rotated
 * text, note boxes and polygons of object points projected into images. Paint draws through a
 * TCanvas onto a white RGB32 QImage whose painter may be translated, so parts at negative canvas
 * coordinates become visible. Art and Rows turn pictures into rows of letter codes for readable
 * comparisons, while PixelsOf, Painted, Bounds and Shifted reduce them to sets of canvas
 * coordinates. Several drawing calls read LayoutSettings, so the fixture resets settings around
 * each test, and many tests record the pen and brush afterwards to check the state each routine
 * leaves behind.
 */
#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>

#include "Bodies.h"
#include "BodyFixtures.h"
#include "CanvasDrawing.h"
#include "ObjectPoints.h"
#include "Orientation.h"
#include "Settings.h"
#include "SyntheticCameras.h"
#include "Transform2D.h"

#include <climits>
#include <cmath>
#include <functional>
#include <set>
#include <string>
#include <utility>

namespace {

// TColor keeps red in the lowest byte, so Red is 0x0000FF and Blue 0xFF0000.
constexpr TColor White = 0xFFFFFF;
constexpr TColor Red = 0x0000FF;
constexpr TColor Green = 0x00FF00;
constexpr TColor Blue = 0xFF0000;
constexpr TColor Black = 0x000000;

using PixelSet = std::set<std::pair<int, int>>;

// A white picture painted through a canvas whose origin lies at `origin` of the picture.
QImage Paint(QSize size, const std::function<void(TCanvas&)>& draw, QPoint origin = {})
{
    // RGB32 so pixel() values compare directly with QColor::rgb().
    QImage image(size, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    // Translating the painter lets parts drawn at negative canvas coordinates land inside the
    // picture.
    painter.translate(origin);
    {
        // The canvas lives in its own block so it is done with the painter before painter.end().
        TCanvas canvas(painter);
        draw(canvas);
    }
    painter.end();
    return image;
}

QRgb Rgb(TColor color)
{
    // Goes through the same conversion as the canvas, so colours compare bit for bit.
    return ColorToQColor(color).rgb();
}

char Code(QRgb pixel)
{
    if (pixel == Rgb(White))
        return '.';
    if (pixel == Rgb(Red))
        return 'R';
    if (pixel == Rgb(Blue))
        return 'B';
    if (pixel == Rgb(Green))
        return 'G';
    if (pixel == Rgb(Black))
        return 'K';
    // Any colour not listed, such as an antialiased edge, shows as '?', so a stray blend fails the
    // comparison visibly.
    return '?';
}

// The picture (or the area of it) as rows of colour codes.
std::string Art(const QImage& image, QRect area = {})
{
    // A null area stands for the whole picture; rows and columns are inclusive of the bottom and
    // right edge.
    if (area.isNull())
        area = image.rect();
    std::string art;
    for (int y = area.top(); y <= area.bottom(); ++y) {
        for (int x = area.left(); x <= area.right(); ++x)
            art += Code(image.pixel(x, y));
        art += '\n';
    }
    return art;
}

std::string Rows(std::initializer_list<const char*> rows)
{
    // Each string becomes one row ended by a newline, the format Art produces.
    std::string art;
    for (const char* row : rows)
        art += std::string(row) + '\n';
    return art;
}

// The pixels of the colour, in canvas coordinates.
PixelSet PixelsOf(const QImage& image, TColor color, QPoint origin = {})
{
    // Coordinates are taken relative to origin, i.e. canvas coordinates as passed to the drawing
    // calls.
    PixelSet set;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (image.pixel(x, y) == Rgb(color))
                set.insert({x - origin.x(), y - origin.y()});
    return set;
}

// Everything that is not white.
PixelSet Painted(const QImage& image, QPoint origin = {})
{
    // Like PixelsOf but for any non-white pixel, so stray colours are caught too.
    PixelSet set;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (image.pixel(x, y) != Rgb(White))
                set.insert({x - origin.x(), y - origin.y()});
    return set;
}

QRect Bounds(const PixelSet& set)
{
    // The union of one-pixel rectangles; an empty set leaves a null QRect.
    QRect r;
    for (const auto& [x, y] : set)
        r |= QRect(x, y, 1, 1);
    return r;
}

PixelSet Shifted(const PixelSet& set, int dx, int dy)
{
    // Lets a line drawn at an offset be compared with the original moved by the same offset.
    PixelSet out;
    for (const auto& [x, y] : set)
        out.insert({x + dx, y + dy});
    return out;
}

TransParameterSet Identity()
{
    TransParameterSet t{};
    // Scale factors 1 and 1, so image coordinates come out as pixels, as the image-position cases
    // show.
    InitTransform2D(t, 1.0, 1.0);
    return t;
}

ImagePointRecord At(double x, double y)
{
    // A record with only X and Y set, for the calls that take image positions.
    ImagePointRecord p;
    p.X = x;
    p.Y = y;
    return p;
}

class CanvasDrawingTest : public ::testing::Test {
protected:
    // Drawing reads LayoutSettings, which several tests change, so settings are reset before and
    // after each test.
    void SetUp() override { ResetSettings(); }
    void TearDown() override { ResetSettings(); }
};

}  // namespace

// ---- lines -------------------------------------------------------------------------------------

TEST_F(CanvasDrawingTest, SegmentsLeaveTheirEndPixelAndCoverTheSamePixelsInEitherDirection)
{
    // The end pixel is left out: (0, 0) to (5, 0) covers x 0..4, and a zero-length segment paints
    // nothing.
    struct Case {
        QPoint p1, p2;
        PixelSet expected;
    };
    // (0, 0) to (4, 2) and its reverse pick the same middle pixels (1, 1) and (2, 1), so the two
    // directions differ only in the omitted end.
    const std::vector<Case> cases = {
        {{0, 0}, {5, 0}, {{0, 0}, {1, 0}, {2, 0}, {3, 0}, {4, 0}}},
        {{1, 6}, {1, 2}, {{1, 6}, {1, 5}, {1, 4}, {1, 3}}},
        {{0, 0}, {3, 3}, {{0, 0}, {1, 1}, {2, 2}}},
        {{0, 0}, {4, 2}, {{0, 0}, {1, 1}, {2, 1}, {3, 2}}},
        {{4, 2}, {0, 0}, {{4, 2}, {3, 2}, {2, 1}, {1, 1}}},
        {{1, 1}, {6, 4}, {{1, 1}, {2, 2}, {3, 2}, {4, 3}, {5, 3}}},
        {{2, 2}, {2, 2}, {}},
    };
    for (const Case& c : cases) {
        const QImage image = Paint({8, 8}, [&](TCanvas& canvas) { DrawLine(canvas, c.p1, c.p2, Red); });
        EXPECT_EQ(PixelsOf(image, Red), c.expected) << c.p1.x() << "," << c.p1.y() << " -> " << c.p2.x() << ","
                                                   << c.p2.y() << "\n" << Art(image);
    }
    // Any line, both ways round, drawn anywhere: the same pixels apart from the unpainted end.
    const std::vector<std::pair<QPoint, QPoint>> lines = {
        {{0, 0}, {7, 3}}, {{0, 5}, {3, 0}}, {{0, 0}, {2, 7}}, {{6, 1}, {0, 4}}, {{1, 0}, {4, 5}}};
    // Adding the omitted end to each direction gives the same set, and shifting both ends shifts
    // every pixel by the same amount.
    for (const auto& [a, b] : lines) {
        const PixelSet forward = PixelsOf(Paint({20, 20}, [&](TCanvas& c) { DrawLine(c, a, b, Red); }), Red);
        const PixelSet backward = PixelsOf(Paint({20, 20}, [&](TCanvas& c) { DrawLine(c, b, a, Red); }), Red);
        PixelSet f = forward;
        f.insert({b.x(), b.y()});
        PixelSet g = backward;
        g.insert({a.x(), a.y()});
        EXPECT_EQ(f, g);
        for (const QPoint shift : {QPoint(1, 0), QPoint(0, 1), QPoint(3, 5)}) {
            const PixelSet moved = PixelsOf(
                Paint({20, 20}, [&](TCanvas& c) { DrawLine(c, a + shift, b + shift, Red); }), Red);
            EXPECT_EQ(moved, Shifted(forward, shift.x(), shift.y()));
        }
    }
}

TEST_F(CanvasDrawingTest, StraightLineKindsDrawSegmentLineOrRay)
{
    // Draws a line of the given kind in red and returns its red pixels.
    auto draw = [](QPoint p1, QPoint p2, uint8_t kind) {
        return PixelsOf(Paint({10, 10}, [&](TCanvas& c) { DrawStraightLine(c, p1, p2, Red, kind); }), Red);
    };
    // A segment stops before p2; an infinite line crosses the whole canvas both ways; a ray starts
    // at p1 and runs past p2 to the edge, leaving x below 5 untouched.
    EXPECT_EQ(draw({2, 2}, {4, 4}, LineKindSegment), (PixelSet{{2, 2}, {3, 3}}));
    PixelSet diagonal;
    for (int k = 0; k < 10; ++k)
        diagonal.insert({k, k});
    EXPECT_EQ(draw({2, 2}, {3, 3}, LineKindInfinite), diagonal);
    EXPECT_EQ(draw({5, 5}, {6, 5}, LineKindRay), (PixelSet{{5, 5}, {6, 5}, {7, 5}, {8, 5}, {9, 5}}));
    // Directions whose 10000-fold leaves the Integer range still give the line.
    PixelSet row;
    for (int k = 0; k < 10; ++k)
        row.insert({k, 5});
    EXPECT_EQ(draw({3, 5}, {300003, 5}, LineKindInfinite), row);

    // Kind 3 is none of the three and paints nothing, yet the pen colour is still set to red.
    const QImage image = Paint({10, 10}, [](TCanvas& c) {
        c.Pen.Color = Blue;
        DrawStraightLine(c, {1, 1}, {8, 8}, Red, 3);
        EXPECT_EQ(c.Pen.Color, Red);
    });
    EXPECT_TRUE(Painted(image).empty());
}

TEST_F(CanvasDrawingTest, ArrowHeadsAreTrianglesAsLongAndWideAsTheHeadSize)
{
    // (0, 0) -> (100, 0), head size 10: the end head (100, 0), (90, 5), (90, -5); the start head
    // (0, 0), (10, -5), (10, 5).
    const QPoint origin(0, 5);
    TCanvasPen penAfter;
    TCanvasBrush brushAfter;
    const QImage image = Paint(
        {101, 11},
        [&](TCanvas& c) {
            // Heads at both ends, pen width 1, head size 10, solid brush.
            DrawArrowLine(c, 0, 0, 100, 0, Red, true, true, 1, 10, bsSolid);
            penAfter = c.Pen;
            brushAfter = c.Brush;
        },
        origin);
    // The end head fills the triangle from x 90 to its tip at x 100.
    EXPECT_EQ(Art(image, QRect(90, 0, 11, 11)), Rows({
                                                   "R..........",
                                                   "RRR........",
                                                   "RRRRR......",
                                                   "RRRRRRR....",
                                                   "RRRRRRRRR..",
                                                   "RRRRRRRRRRR",
                                                   "RRRRRRRRRR.",
                                                   "RRRRRRRR...",
                                                   "RRRRRR.....",
                                                   "RRRR.......",
                                                   "RR.........",
                                               }));
    EXPECT_EQ(Art(image, QRect(0, 0, 11, 11)), Rows({
                                                  "..........R",
                                                  "........RRR",
                                                  "......RRRRR",
                                                  "....RRRRRRR",
                                                  "..RRRRRRRRR",
                                                  "RRRRRRRRRRR",
                                                  ".RRRRRRRRRR",
                                                  "...RRRRRRRR",
                                                  ".....RRRRRR",
                                                  ".......RRRR",
                                                  ".........RR",
                                              }));
    // Between the heads, x 11 to 89, only the shaft remains, identical to a plain line.
    EXPECT_EQ(Art(image, QRect(11, 0, 79, 11)), Art(Paint({79, 11}, [](TCanvas& c) {
                                                    DrawLineXY(c, 0, 5, 79, 5, Red);
                                                })));
    // Afterwards the pen is width 1 and solid and the brush is clear.
    EXPECT_EQ(penAfter.Width, 1);
    EXPECT_EQ(penAfter.Style, psSolid);
    EXPECT_EQ(brushAfter.Style, bsClear);

    // Downwards: (0, 100), (-5, 90), (5, 90).
    const QImage down = Paint(
        {11, 101}, [](TCanvas& c) { DrawArrowLine(c, 0, 0, 0, 100, Red, false, true, 1, 10, bsSolid); },
        QPoint(5, 0));
    EXPECT_EQ(Art(down, QRect(0, 90, 11, 11)), Rows({
                                                   "RRRRRRRRRRR",
                                                   ".RRRRRRRRRR",
                                                   ".RRRRRRRRR.",
                                                   "..RRRRRRRR.",
                                                   "..RRRRRRR..",
                                                   "...RRRRRR..",
                                                   "...RRRRR...",
                                                   "....RRRR...",
                                                   "....RRR....",
                                                   ".....RR....",
                                                   ".....R.....",
                                               }));
    EXPECT_EQ(Art(down, QRect(0, 0, 11, 2)), Rows({".....R.....", ".....R....."}));  // no head at the start

    // A clear brush leaves the outline of the head.
    const QImage hollow = Paint(
        {101, 11}, [](TCanvas& c) { DrawArrowLine(c, 0, 0, 100, 0, Red, false, true, 1, 10, bsClear); },
        origin);
    EXPECT_EQ(Art(hollow, QRect(90, 0, 11, 11)), Rows({
                                                    "R..........",
                                                    "RRR........",
                                                    "R..RR......",
                                                    "R....RR....",
                                                    "R......RR..",
                                                    "RRRRRRRRRRR",
                                                    "R.......RR.",
                                                    "R.....RR...",
                                                    "R...RR.....",
                                                    "R.RR.......",
                                                    "RR.........",
                                                }));
}

// ---- rectangles and clearing ---------------------------------------------------------------------

TEST_F(CanvasDrawingTest, RectanglesOutlineOrFillTheirBoxWithoutTheRightAndBottomEdge)
{
    TCanvasBrush after;
    // With clNone as fill the outline covers x 1..4 and y 1..3, leaving out the right and bottom
    // coordinates 5 and 4; the blue brush set beforehand ends clear.
    const QImage outline = Paint({7, 6}, [&](TCanvas& c) {
        c.Brush = {Blue, bsSolid};
        DrawRectangle(c, {1, 1}, {5, 4}, Red, clNone);
        after = c.Brush;
    });
    EXPECT_EQ(Art(outline), Rows({".......", ".RRRR..", ".R..R..", ".RRRR..", ".......", "......."}));
    EXPECT_EQ(after.Style, bsClear);

    // Corners in any order; no outline.
    const QImage filled = Paint({7, 6}, [&](TCanvas& c) {
        // Corners given in reverse give the same box; with a fill colour the whole box is that
        // colour.
        DrawRectangle(c, {5, 4}, {1, 1}, Red, Blue);
        after = c.Brush;
    });
    EXPECT_EQ(Art(filled), Rows({".......", ".BBBB..", ".BBBB..", ".BBBB..", ".......", "......."}));
    EXPECT_EQ(after.Style, bsClear);

    // DrawRectOutline includes both corners it is given: (4, 3) and (1, 1) give the same frame as
    // DrawRectangle's (1, 1), (5, 4).
    const QImage frame = Paint({7, 6}, [](TCanvas& c) { DrawRectOutline(c, {4, 3}, {1, 1}, Red); });
    EXPECT_EQ(Art(frame), Rows({".......", ".RRRR..", ".R..R..", ".RRRR..", ".......", "......."}));
}

TEST_F(CanvasDrawingTest, SelectionFrameInNotXorModeIsUndoneByDrawingItAgain)
{
    QImage image(12, 10, QImage::Format_RGB32);
    image.fill(Qt::white);
    // A blue pixel on the frame's top edge shows the mode works on coloured pixels, not only white
    // ones.
    image.setPixel(3, 2, Rgb(Blue));
    const QImage before = image;
    {
        TCanvas canvas(&image);
        // pmNotXor combines the pen with what is there, so drawing the identical outline a second
        // time restores the picture.
        canvas.Pen.Mode = pmNotXor;
        DrawRectOutline(canvas, {2, 2}, {9, 7}, Black);
    }
    EXPECT_NE(image, before);
    // Both given corners, (2, 2) and (9, 7), change, so the frame includes them.
    EXPECT_NE(image.pixel(2, 2), before.pixel(2, 2));
    EXPECT_NE(image.pixel(9, 7), before.pixel(9, 7));
    {
        TCanvas canvas(&image);
        canvas.Pen.Mode = pmNotXor;
        DrawRectOutline(canvas, {2, 2}, {9, 7}, Black);
    }
    EXPECT_EQ(image, before);
}

TEST_F(CanvasDrawingTest, ClearCanvasFillsTheVisibleAreaAndLeavesTheBrushSolid)
{
    QImage image(10, 8, QImage::Format_RGB32);
    image.fill(Qt::white);
    {
        QPainter painter(&image);
        // The clip rectangle limits the clear to x 2..5 and y 3..4.
        painter.setClipRect(QRect(2, 3, 4, 2));
        TCanvas canvas(painter);
        ClearCanvas(canvas, Blue);
        // Clearing leaves the brush solid in the clearing colour.
        EXPECT_EQ(canvas.Brush.Style, bsSolid);
        EXPECT_EQ(canvas.Brush.Color, Blue);
    }
    PixelSet expected;
    for (int y = 3; y < 5; ++y)
        for (int x = 2; x < 6; ++x)
            expected.insert({x, y});
    EXPECT_EQ(Painted(image), expected);
    EXPECT_EQ(PixelsOf(image, Blue), expected);

    const QImage whole = Paint({6, 5}, [](TCanvas& c) { ClearCanvas(c, Red); });
    // Without a clip all 6 x 5 = 30 pixels are cleared.
    EXPECT_EQ(PixelsOf(whole, Red).size(), 30u);
}

// ---- symbols --------------------------------------------------------------------------------------

TEST_F(CanvasDrawingTest, PointSymbolsCoverThePixelsOfTheirStyle)
{
    // Radius r about (4, 4), pen red, the canvas brush solid blue beforehand.
    struct Case {
        // Symbol style, radius and the expected picture about (4, 4).
        uint8_t style;
        int r;
        std::string art;
    };
    const std::string empty = Rows({".........", ".........", ".........", ".........", ".........", ".........",
                                    ".........", ".........", "........."});
    // Outlined symbols are filled with the canvas brush (B); the pixel and filled styles do not
    // show it, and styles 13 and 255 draw nothing.
    const std::vector<Case> cases = {
        {SymbolSquare, 1,
         Rows({".........", ".........", ".........", "...RRR...", "...RBR...", "...RRR...", ".........",
               ".........", "........."})},
        {SymbolSquare, 0,
         Rows({".........", ".........", ".........", ".........", "....R....", ".........", ".........",
               ".........", "........."})},
        {SymbolCircle, 2,
         Rows({".........", ".........", "...RRR...", "..RBBBR..", "..RBBBR..", "..RBBBR..", "...RRR...",
               ".........", "........."})},
        {SymbolCircle, 1,
         Rows({".........", ".........", ".........", "....R....", "...RBR...", "....R....", ".........",
               ".........", "........."})},
        {SymbolTriangleUp, 2,
         Rows({".........", ".........", "....R....", "....RR...", "...RBBR..", "...RBBR..", "..RRRRRR.",
               ".........", "........."})},
        {SymbolTriangleDown, 2,
         Rows({".........", ".........", "..RRRRRR.", "...RBBR..", "...RBBR..", "....RR...", "....R....",
               ".........", "........."})},
        {SymbolPlus, 2,
         Rows({".........", ".........", "....R....", "....R....", "..RRRRR..", "....R....", "....R....",
               ".........", "........."})},
        {SymbolDiagonalCross, 2,
         Rows({".........", ".........", "..R...R..", "...R.R...", "....R....", "...R.R...", "..R...R..",
               ".........", "........."})},
        {SymbolStar, 2,
         Rows({".........", ".........", "..R.R.R..", "...RRR...", "..RRRRR..", "...RRR...", "..R.R.R..",
               ".........", "........."})},
        {SymbolRhombus, 2,
         Rows({".........", ".........", "....R....", "...RBR...", "..RBBBR..", "...RBR...", "....R....",
               ".........", "........."})},
        {SymbolPixel, 2,
         Rows({".........", ".........", ".........", ".........", "....R....", ".........", ".........",
               ".........", "........."})},
        {SymbolFilledSquare, 1,
         Rows({".........", ".........", ".........", "...RRR...", "...RRR...", "...RRR...", ".........",
               ".........", "........."})},
        {SymbolFilledCircle, 2,
         Rows({".........", ".........", "...RRR...", "..RRRRR..", "..RRRRR..", "..RRRRR..", "...RRR...",
               ".........", "........."})},
        {SymbolCircleWithPlus, 2,
         Rows({".........", ".........", "...RRR...", "..RBRBR..", "..RRRRR..", "..RBRBR..", "...RRR...",
               ".........", "........."})},
        {SymbolDoubleCircle, 2,
         Rows({".........", ".........", "...RRR...", "..RBRBR..", "..RRBRR..", "..RBRBR..", "...RRR...",
               ".........", "........."})},
        {13, 2, empty},
        {255, 2, empty},
    };
    for (const Case& c : cases) {
        TCanvasPen pen;
        TCanvasBrush brush;
        const QImage image = Paint({9, 9}, [&](TCanvas& canvas) {
            canvas.Brush = {Blue, bsSolid};
            // A green, wide, dotted pen beforehand shows that the symbol sets its own pen.
            canvas.Pen = {Green, 3, psDot, pmCopy};
            DrawPointSymbol(canvas, 4, 4, Red, c.r, c.style);
            pen = canvas.Pen;
            brush = canvas.Brush;
        });
        EXPECT_EQ(Art(image), c.art) << "style " << int(c.style) << " radius " << c.r;
        // Every style leaves the pen red, width 1 and solid.
        EXPECT_EQ(pen.Color, Red);
        EXPECT_EQ(pen.Width, 1);
        EXPECT_EQ(pen.Style, psSolid);
        // Only the two filled styles leave the brush clear; the others keep the solid blue brush.
        const bool clearsBrush = c.style == SymbolFilledSquare || c.style == SymbolFilledCircle;
        EXPECT_EQ(brush.Style, clearsBrush ? bsClear : bsSolid) << "style " << int(c.style);
    }
}

TEST_F(CanvasDrawingTest, StyleSymbolsUseRadiusSizeMinusOneAndTheirOwnBrush)
{
    // Draws the style's symbol at (3, 3) over a green solid canvas brush, which the style's own
    // brush replaces.
    PointStyleRecord style;
    style.Color = Red;
    style.Type = SymbolSquare;
    style.BrushColor = Blue;
    style.BrushType = bsSolid;
    auto draw = [&] {
        return Art(Paint({7, 7}, [&](TCanvas& c) {
            c.Brush = {Green, bsSolid};
            DrawStyleSymbol(c, 3, 3, style);
        }));
    };
    style.Size = 1;
    // Size 1 gives radius 0, a single pixel; size 2 gives radius 1, a 3 x 3 square.
    EXPECT_EQ(draw(), Rows({".......", ".......", ".......", "...R...", ".......", ".......", "......."}));
    style.Size = 2;
    EXPECT_EQ(draw(), Rows({".......", ".......", "..RRR..", "..RBR..", "..RRR..", ".......", "......."}));
    style.BrushType = bsClear;
    // A clear style brush leaves the inside white.
    EXPECT_EQ(draw(), Rows({".......", ".......", "..RRR..", "..R.R..", "..RRR..", ".......", "......."}));
}

TEST_F(CanvasDrawingTest, LabelsAreWrittenOnlyWhenTheStyleShowsThemAndTakeTheSelectionColour)
{
    LayoutSettings.SelectColor = Green;
    PointStyleRecord style;
    style.Color = Red;
    style.Size = 5;
    style.Type = SymbolPixel;
    style.BrushType = bsClear;
    const QPoint p(4, 4);
    QRect cell;
    auto draw = [&](const QString& text, bool selected) {
        return Paint({60, 40}, [&](TCanvas& c) {
            c.Font.Quality = FontQualityNonAntialiased;  // glyph pixels in the exact colour
            DrawLabelledSymbol(c, p, style, text, selected);
            // The label's cell starts 2 pixels right of and below the symbol and is as large as
            // the text.
            cell = QRect(p.x() + 2, p.y() + 2, c.TextWidth(text), c.TextHeight(text));
        });
    };

    style.ShowLabels = 0;
    // ShowLabels 0 draws the symbol pixel only.
    EXPECT_EQ(Painted(draw(QStringLiteral("12"), false)), (PixelSet{{4, 4}}));

    style.ShowLabels = 1;
    for (const bool selected : {false, true}) {
        const QImage image = draw(QStringLiteral("12"), selected);
        const TColor color = selected ? Green : Red;
        PixelSet label = PixelsOf(image, color);
        // Erasing the symbol pixel from the colour's set succeeds, so the symbol takes the
        // selection colour too and the rest is the label.
        EXPECT_EQ(label.erase({4, 4}), 1u);
        ASSERT_FALSE(label.empty());
        EXPECT_TRUE(cell.contains(Bounds(label))) << Art(image);
        // Symbol and label account for every painted pixel.
        EXPECT_EQ(Painted(image).size(), label.size() + 1);  // nothing in another colour
    }
    // Empty text adds nothing beside the symbol.
    EXPECT_EQ(Painted(draw(QString(), false)), (PixelSet{{4, 4}}));
}

// A point projected from near the camera's plane lands billions of pixels off the view: its screen
// position saturates at the Integer range's edge, and nothing of it is drawn (nor does its symbol's
// box wrap round into one across the canvas). Near the edge a symbol and its label show as far as
// they fall inside.
TEST_F(CanvasDrawingTest, PointsFarOffTheCanvasAreNotDrawnAndThoseAtItsEdgeShowTheirVisiblePart)
{
    // With the pixel-centre shift on, far positions get the extra half pixel before rounding as
    // well.
    LayoutSettings.PixelCenterShift = 1;
    PointStyleRecord style;
    style.Color = Red;
    style.Size = 4;
    style.BrushColor = Blue;
    style.BrushType = bsSolid;
    style.ShowLabels = 1;
    GraphStyle note;
    note.Line.Color = Red;
    note.Line.LineWidth = 4;
    note.Brush = bsSolid;
    const QString label = QStringLiteral("9");
    struct Far {
        ImagePointRecord at;
        double zoom;
    };
    // Points 1e13 off the canvas in each direction, plus two at zoom 2 and 0.5, all beyond the int
    // range once on screen.
    const Far far[] = {{At(1e13, 20), 1.0}, {At(20, 1e13), 1.0}, {At(-1e13, 20), 1.0},
                       {At(20, -1e13), 1.0}, {At(2.8e13, -5.6e12), 2.0}, {At(1e13, 1e13), 0.5}};
    for (const Far& f : far) {
        // Every symbol type from square to double circle.
        for (uint8_t type = SymbolSquare; type <= SymbolDoubleCircle; ++type) {
            style.Type = type;
            TCanvasBrush brush;
            const QImage image = Paint({40, 30}, [&](TCanvas& c) {
                DrawImagePointSymbol(f.at, Identity(), c, style, label, f.zoom, false);
                brush = c.Brush;
                DrawImagePointText(f.at, Identity(), c, QStringLiteral("9\r9"), Red, f.zoom, false);
                // The note box at the same far point must not draw either.
                DrawNoteBox(c, f.at, note, label, false);
            });
            EXPECT_EQ(Painted(image), PixelSet()) << f.at.X << "," << f.at.Y << " symbol " << int(type);
            const bool clearsBrush = type == SymbolFilledSquare || type == SymbolFilledCircle;
            // The brush rule of the symbols holds even when nothing is drawn.
            EXPECT_EQ(brush.Style, clearsBrush ? bsClear : bsSolid) << "symbol " << int(type);
        }
    }
    // The positions a caller rounded itself, at either edge of the Integer range.
    style.Type = SymbolSquare;
    // Positions already at INT_MAX or INT_MIN draw nothing.
    for (const QPoint p : {QPoint(INT_MAX, 5), QPoint(INT_MIN, 5), QPoint(5, INT_MAX), QPoint(5, INT_MIN)}) {
        const QImage image = Paint({40, 30}, [&](TCanvas& c) { DrawLabelledSymbol(c, p, style, label, false); });
        EXPECT_EQ(Painted(image), PixelSet()) << p.x() << "," << p.y();
    }

    // Across the left edge: the right column of the square and the label beside it.
    style.ShowLabels = 0;
    // Size 4 is radius 3, so the square round -3 spans x -6..0 and y 7..13; only column 0 lies on
    // the canvas.
    const QImage edge = Paint({40, 30}, [&](TCanvas& c) { DrawStyleSymbol(c, -3, 10, style); });
    EXPECT_EQ(PixelsOf(edge, Red), (PixelSet{{0, 7}, {0, 8}, {0, 9}, {0, 10}, {0, 11}, {0, 12}, {0, 13}}));
    style.ShowLabels = 1;
    const QImage labelled = Paint({40, 30}, [&](TCanvas& c) {
        c.Font.Quality = FontQualityNonAntialiased;
        // The label starts at x -4 and, three characters wide, reaches into the picture.
        DrawLabelledSymbol(c, QPoint(-6, 10), style, QStringLiteral("999"), false);
    });
    EXPECT_FALSE(PixelsOf(labelled, Red).empty()) << Art(labelled);
}

// ---- image positions ------------------------------------------------------------------------------

TEST_F(CanvasDrawingTest, ScreenPositionsShiftToPixelCentresBeforeZoomingAndRoundHalvesToEven)
{
    TransParameterSet picture{};
    SetImageToPixelTransform(100, 80, picture, 0.5, 0.25);  // column 50 + 2 x, row 40 - 4 y
    struct Case {
        ImagePointRecord point;
        // Held by reference; picture and identity outlive the cases.
        const TransParameterSet& transform;
        double zoom;
        uint8_t shift;
        QPoint expected;
    };
    const TransParameterSet identity = Identity();
    // Shift 1 adds half a pixel before the zoom: (10 + 0.5) * 2 = 21 and (20 + 0.5) * 2 = 41,
    // while shift 0 gives 20 and 40. Through picture, 5 maps to column 60 and 2.5 to row 30, and
    // with the shift the halves 60.5 and 30.5 round to even.
    const std::vector<Case> cases = {
        {At(10, 20), identity, 2.0, 1, {21, 41}},
        {At(10, 20), identity, 2.0, 0, {20, 40}},
        {At(0.25, 0.75), identity, 2.0, 1, {2, 2}},    // 1.5 and 2.5
        {At(0.25, 0.75), identity, 2.0, 0, {0, 2}},    // 0.5 and 1.5
        {At(5, 2.5), picture, 1.0, 1, {60, 30}},       // 60.5 and 30.5
        {At(5.5, 2.25), picture, 1.0, 1, {62, 32}},    // 61.5 and 31.5
        {At(5, 2.5), picture, 0.5, 0, {30, 15}},
        {At(-5, -2.5), picture, 1.0, 0, {40, 50}},
    };
    for (const Case& c : cases) {
        LayoutSettings.PixelCenterShift = c.shift;
        EXPECT_EQ(ImageToScreen(c.point, c.transform, c.zoom), c.expected)
            << c.point.X << "," << c.point.Y << " zoom " << c.zoom << " shift " << int(c.shift);
    }

    PointStyleRecord style;
    style.Color = Red;
    style.Size = 1;
    style.Type = SymbolPixel;
    // DrawImagePointSymbol lands on the pixel ImageToScreen gives for each shift.
    for (const uint8_t shift : {uint8_t(1), uint8_t(0)}) {
        LayoutSettings.PixelCenterShift = shift;
        const QImage image = Paint({50, 50}, [&](TCanvas& c) {
            DrawImagePointSymbol(At(10, 20), identity, c, style, QString(), 2.0, false);
        });
        const PixelSet expected = shift ? PixelSet{{21, 41}} : PixelSet{{20, 40}};
        EXPECT_EQ(Painted(image), expected);
    }
}

TEST_F(CanvasDrawingTest, ImagePointTextStartsAtTheZoomedPixelWithoutCentreShift)
{
    // The text ignores the centre shift: at zoom 2 it starts at (20, 40), not (21, 41).
    LayoutSettings.PixelCenterShift = 1;
    LayoutSettings.SelectColor = Green;
    for (const bool selected : {false, true}) {
        QRect cell;
        TCanvasPen pen;
        const QImage image = Paint({80, 80}, [&](TCanvas& c) {
            c.Font.Quality = FontQualityNonAntialiased;
            // A wide dashed pen beforehand; the text call leaves it solid and width 1.
            c.Pen.Width = 4;
            c.Pen.Style = psDash;
            DrawImagePointText(At(10, 20), Identity(), c, QStringLiteral("88"), Red, 2.0, selected);
            cell = QRect(20, 40, c.TextWidth(QStringLiteral("88")), c.TextHeight(QStringLiteral("88")));
            pen = c.Pen;
        });
        const PixelSet text = PixelsOf(image, selected ? Green : Red);
        ASSERT_FALSE(text.empty());
        // Only text pixels are painted.
        EXPECT_EQ(Painted(image).size(), text.size());
        EXPECT_TRUE(cell.contains(Bounds(text))) << Art(image);
        EXPECT_EQ(pen.Style, psSolid);
        EXPECT_EQ(pen.Width, 1);
    }
}

// ---- image lines ----------------------------------------------------------------------------------

TEST_F(CanvasDrawingTest, ImageLinesCarryCirclesAtTheirEndsWhenTheStyleAsks)
{
    LayoutSettings.PixelCenterShift = 0;
    LineStyleRecord style;
    style.Color = Red;
    style.LineWidth = 1;
    style.LineType = psSolid;
    // EndMark 1 puts a small circle round each end.
    style.EndMark = 1;
    const QImage image = Paint({11, 9}, [&](TCanvas& c) {
        c.Brush.Style = bsClear;
        DrawImageLine(At(2, 4), At(8, 4), Identity(), c, style, 1.0, LineKindSegment);
    });
    // Radius-1 circles about (2, 4) and (8, 4); the line leaves out its end pixel, which is why
    // (8, 4) stays white.
    EXPECT_EQ(Art(image), Rows({
                              "...........",
                              "...........",
                              "...........",
                              "..R.....R..",
                              ".RRRRRRR.R.",
                              "..R.....R..",
                              "...........",
                              "...........",
                              "...........",
                          }));
    style.EndMark = 0;
    const QImage plain = Paint({11, 9}, [&](TCanvas& c) {
        DrawImageLine(At(2, 4), At(8, 4), Identity(), c, style, 1.0, LineKindSegment);
    });
    // Without end marks only the segment remains, x 2..7.
    EXPECT_EQ(PixelsOf(plain, Red), (PixelSet{{2, 4}, {3, 4}, {4, 4}, {5, 4}, {6, 4}, {7, 4}}));
}

TEST_F(CanvasDrawingTest, PolylinesDrawTheirSegmentsAndCloseFromTheFirstToTheLastPoint)
{
    LayoutSettings.PixelCenterShift = 0;
    LineStyleRecord style;
    style.Color = Red;
    style.LineWidth = 1;
    const XYcoordinates triangle = {At(1, 1), At(6, 1), At(6, 4)};
    // Closing adds the edge from the last point (6, 4) back to the first (1, 1); the count 3 uses
    // all three points.
    const QImage closed = Paint({8, 6}, [&](TCanvas& c) { DrawPixelPolyline(triangle, 3, c, style, 1.0, true); });
    EXPECT_EQ(Art(closed), Rows({"........", ".RRRRRR.", "..RR..R.", "....RRR.", "........", "........"}));
    const QImage open = Paint({8, 6}, [&](TCanvas& c) { DrawPixelPolyline(triangle, 3, c, style, 1.0, false); });
    EXPECT_EQ(Art(open), Rows({"........", ".RRRRRR.", "......R.", "......R.", "........", "........"}));
    // Count 2 uses only the first two points; zoom 2 takes them to (2, 2) and (12, 2), and the end
    // pixel is left out.
    const QImage zoomed = Paint({16, 12}, [&](TCanvas& c) { DrawPixelPolyline(triangle, 2, c, style, 2.0, false); });
    EXPECT_EQ(Bounds(PixelsOf(zoomed, Red)), QRect(2, 2, 10, 1));

    // Two points closed: the same segment twice, which an exclusive-or pen undoes.
    const XYcoordinates pair = {At(1, 1), At(6, 3)};
    // An exclusive-or pen shows whether a segment was drawn an odd or even number of times.
    auto xorDraw = [&](int count, bool close) {
        return Paint({8, 6}, [&](TCanvas& c) {
            c.Pen.Mode = pmXor;
            DrawPixelPolyline(pair, count, c, style, 1.0, close);
        });
    };
    EXPECT_FALSE(Painted(xorDraw(2, false)).empty());
    EXPECT_TRUE(Painted(xorDraw(2, true)).empty());
    // Fewer points than the count, or no count at all: nothing.
    for (const int count : {3, 0, -1})
        EXPECT_TRUE(Painted(xorDraw(count, true)).empty()) << count;

    // Image coordinates go through the pixel transformation.
    TransParameterSet picture{};
    SetImageToPixelTransform(10, 10, picture, 1.0, 1.0);  // column 5 + x, row 5 - y
    const QImage image = Paint({10, 10}, [&](TCanvas& c) {
        // (-3, 2) and (2, 2) map to pixels (2, 3) and (7, 3); the end pixel is left out.
        DrawImagePolyline({At(-3, 2), At(2, 2)}, 2, picture, c, style, 1.0, false);
    });
    EXPECT_EQ(PixelsOf(image, Red), (PixelSet{{2, 3}, {3, 3}, {4, 3}, {5, 3}, {6, 3}}));
}

// ---- ellipses -------------------------------------------------------------------------------------

TEST_F(CanvasDrawingTest, CanvasEllipsesAreSymmetricAndTouchEverySideOfTheirBox)
{
    struct Case {
        QRect box;  // left, top, right, bottom as given to the canvas
        std::string art;
    };
    // The box's right and bottom edge are excluded, so (1, 1)-(2, 2) is a single pixel; reversed
    // corners give the same ellipse.
    const std::vector<Case> cases = {
        {QRect(QPoint(1, 1), QPoint(2, 2)), Rows({"R"})},
        {QRect(QPoint(1, 1), QPoint(3, 3)), Rows({"RR", "RR"})},
        {QRect(QPoint(1, 1), QPoint(4, 4)), Rows({".R.", "RBR", ".R."})},
        {QRect(QPoint(1, 1), QPoint(5, 5)), Rows({".RR.", "RBBR", "RBBR", ".RR."})},
        {QRect(QPoint(1, 1), QPoint(6, 6)), Rows({".RRR.", "RBBBR", "RBBBR", "RBBBR", ".RRR."})},
        {QRect(QPoint(6, 6), QPoint(1, 1)), Rows({".RRR.", "RBBBR", "RBBBR", "RBBBR", ".RRR."})},
        {QRect(QPoint(1, 1), QPoint(8, 3)), Rows({"RRRRRRR", "RRRRRRR"})},
    };
    for (const Case& c : cases) {
        const QImage image = Paint({10, 8}, [&](TCanvas& canvas) {
            canvas.Pen.Color = Red;
            canvas.Brush = {Blue, bsSolid};
            canvas.Ellipse(c.box.left(), c.box.top(), c.box.right(), c.box.bottom());
        });
        // The box without its right and bottom coordinate; abs keeps the size positive for the
        // reversed box, whose QRect width is negative.
        const QRect area(1, 1, std::abs(c.box.width() - 1), std::abs(c.box.height() - 1));
        EXPECT_EQ(Art(image, area), c.art) << Art(image);
        // The painted bounds equal that area, so the ellipse touches each side.
        EXPECT_EQ(Bounds(Painted(image)), area);
    }

    // A larger one: mirror-symmetric both ways, an outline of single-pixel steps round a filled inside.
    const QImage image = Paint({44, 24}, [](TCanvas& c) {
        c.Pen.Color = Red;
        c.Brush = {Blue, bsSolid};
        // Box x 2..41, y 2..21, so mirror pixels are at 43 - x and 23 - y.
        c.Ellipse(2, 2, 42, 22);
    });
    const PixelSet outline = PixelsOf(image, Red);
    EXPECT_EQ(Bounds(Painted(image)), QRect(2, 2, 40, 20));
    for (const auto& [x, y] : outline) {
        EXPECT_EQ(outline.count({43 - x, y}), 1u);
        EXPECT_EQ(outline.count({x, 23 - y}), 1u);
        int neighbours = 0;
        for (int dy = -1; dy <= 1; ++dy)
            for (int dx = -1; dx <= 1; ++dx)
                neighbours += (dx || dy) && outline.count({x + dx, y + dy});
        // At least two neighbours each: the outline has no loose ends.
        EXPECT_GE(neighbours, 2) << x << "," << y;
    }
    // The centre is filled.
    EXPECT_EQ(Code(image.pixel(22, 12)), 'B');
}

TEST_F(CanvasDrawingTest, ErrorEllipseAtAngleZeroIsTheCanvasEllipseWithDashedAxes)
{
    const QImage reference = Paint({30, 30}, [](TCanvas& c) {
        c.Pen.Color = Red;
        c.Brush.Style = bsClear;
        // Centre (10, 10) with semi-axes 6 and 4 gives the box 4..16 by 6..14.
        c.Ellipse(4, 6, 16, 14);
    });
    TCanvasPen pen;
    TCanvasBrush brush;
    const QImage plain = Paint({30, 30}, [&](TCanvas& c) {
        c.Brush = {Blue, bsSolid};
        c.Pen.Width = 3;
        // Drawn over a blue solid brush with a width-3 pen, yet it matches the clear-brush
        // reference and leaves the pen at width 1.
        DrawErrorEllipse(c, 10, 10, 6, 4, 0.0, Red, false);
        pen = c.Pen;
        brush = c.Brush;
    });
    EXPECT_EQ(Art(plain), Art(reference));
    EXPECT_EQ(pen.Width, 1);
    EXPECT_EQ(brush.Style, bsClear);

    const QImage axes = Paint({30, 30}, [&](TCanvas& c) {
        DrawErrorEllipse(c, 10, 10, 6, 4, 0.0, Red, true);
        pen = c.Pen;
    });
    // With axes, the major axis adds x 4..15 on row 10 and the minor axis y 6..13 on column 10,
    // ends left out.
    PixelSet expected = PixelsOf(reference, Red);
    for (int x = 4; x < 16; ++x)
        expected.insert({x, 10});
    for (int y = 6; y < 14; ++y)
        expected.insert({10, y});
    EXPECT_EQ(PixelsOf(axes, Red), expected) << Art(axes);
    EXPECT_EQ(pen.Style, psSolid);
}

TEST_F(CanvasDrawingTest, EllipsePolygonSamplesOneQuarterAndMirrorsItRoundTheCentre)
{
    int count = -1;
    std::vector<QPoint> pixels;
    // Quarter samples (0, 2) and (3.5, 0.968): the other samples move less than a pixel both ways.
    BuildEllipsePolygon(10, 20, count, 4, 2, 0.0, pixels);
    // Eight vertices: the sampled quarter and its mirrors, ending on the first point again.
    EXPECT_EQ(count, 8);
    const std::vector<QPoint> flat = {{10, 22}, {14, 21}, {14, 19}, {10, 18}, {10, 18}, {6, 19}, {6, 21}, {10, 22}};
    EXPECT_EQ(pixels, flat);

    // Taller than wide: sampled along y; a negative semi-axis is its length.
    BuildEllipsePolygon(0, 0, count, 2, 4, 0.0, pixels);
    const std::vector<QPoint> tall = pixels;
    const std::vector<QPoint> expectedTall = {{0, 4}, {1, 3}, {1, -3}, {0, -4}, {0, -4}, {-1, -3}, {-1, 3}, {0, 4}};
    EXPECT_EQ(tall, expectedTall);
    // Negative semi-axes give the same polygon.
    BuildEllipsePolygon(0, 0, count, -2, -4, 0.0, pixels);
    EXPECT_EQ(pixels, tall);

    // Turned by a quarter turn counter-clockwise on screen: (u, v) goes to (v, -u).
    BuildEllipsePolygon(0, 0, count, 2, 4, M_PI / 2, pixels);
    ASSERT_EQ(pixels.size(), tall.size());
    for (size_t i = 0; i < tall.size(); ++i)
        EXPECT_EQ(pixels[i], QPoint(tall[i].y(), -tall[i].x())) << i;

    // Semi-axes of 20000 or 10001, zero size or NaN produce no polygon: count 0 and the vector
    // cleared although it held a point.
    for (const auto& [sx, sy] : {std::pair{20000.0, 5.0}, std::pair{5.0, 10001.0}, std::pair{0.0, 0.0},
                                 std::pair{std::nan(""), 3.0}}) {
        count = -1;
        pixels = {QPoint(1, 1)};
        BuildEllipsePolygon(0, 0, count, sx, sy, 0.3, pixels);
        EXPECT_EQ(count, 0) << sx << " " << sy;
        EXPECT_TRUE(pixels.empty());
    }
}

TEST_F(CanvasDrawingTest, TurnedErrorEllipseFollowsItsCurveAndAnOversizedOneShowsOnlyItsAxes)
{
    const double angle = 0.5;
    const double c = std::cos(angle);
    const double s = std::sin(angle);
    // Semi-axes 20 and 8 turned by 0.5 rad about (30, 30).
    const QImage image = Paint({61, 61}, [&](TCanvas& canvas) { DrawErrorEllipse(canvas, 30, 30, 20, 8, angle, Red, false); });
    const PixelSet outline = PixelsOf(image, Red);
    // Enough pixels for a curve rather than a few scattered points.
    EXPECT_GT(outline.size(), 70u);
    for (const auto& [x, y] : outline) {
        int neighbours = 0;  // a closed curve
        for (int ny = -1; ny <= 1; ++ny)
            for (int nx = -1; nx <= 1; ++nx)
                neighbours += (nx || ny) && outline.count({x + nx, y + ny});
        EXPECT_GE(neighbours, 2) << x << "," << y;
        // Back into the ellipse's own axes.
        const double dx = x - 30;
        const double dy = y - 30;
        // Screen y grows downwards, so turning back by the angle uses these signs.
        const double u = dx * c - dy * s;
        const double v = dx * s + dy * c;
        EXPECT_NEAR(std::hypot(u / 20, v / 8), 1.0, 0.2) << x << "," << y;
    }
    // The outline reaches the end of the major axis, up and to the right on screen for a positive angle.
    double nearest = 1e9;
    for (const auto& [x, y] : outline)
        nearest = std::min(nearest, std::hypot(x - (30 + 20 * c), y - (30 - 20 * s)));
    EXPECT_LE(nearest, 1.5);

    const QImage huge = Paint({41, 41}, [&](TCanvas& canvas) {
        // A semi-axis of 20000 gives no polygon; with axes on, only the two axes are drawn.
        DrawErrorEllipse(canvas, 20, 20, 20000, 5, angle, Red, true);
    });
    const PixelSet axes = PixelsOf(huge, Red);
    ASSERT_FALSE(axes.empty());
    int far = 0;
    for (const auto& [x, y] : axes) {
        const double dx = x - 20;
        const double dy = y - 20;
        const double offMajor = std::fabs(dx * s + dy * c);   // distance from the major axis
        const double offMinor = std::fabs(dx * c - dy * s);   // distance from the minor axis
        // Each pixel lies on the major axis, or on the minor axis within its length 5 plus a
        // pixel.
        EXPECT_TRUE(offMajor <= 1.0 || (offMinor <= 1.0 && std::hypot(dx, dy) <= 6.0)) << x << "," << y;
        far += std::hypot(dx, dy) > 15.0;
    }
    // The major axis reaches more than 15 pixels from the centre, out towards the canvas edge.
    EXPECT_GT(far, 0);
    const QImage hugeWithoutAxes = Paint({41, 41}, [&](TCanvas& canvas) {
        DrawErrorEllipse(canvas, 20, 20, 20000, 5, angle, Red, false);
    });
    // Without axes an oversized ellipse draws nothing.
    EXPECT_TRUE(Painted(hugeWithoutAxes).empty());
}

TEST_F(CanvasDrawingTest, ImageEllipseRadiiAreTheSemiAxesThroughThePixelTransformAtTheZoom)
{
    // No pixel-centre shift, so centres map without the extra half pixel.
    LayoutSettings.PixelCenterShift = 0;
    TransParameterSet halfPixels{};
    SetImageToPixelTransform(20, 20, halfPixels, 0.5, 0.5);  // column 10 + 2 x, row 10 - 2 y
    struct Case {
        TransParameterSet transform;
        ImagePointRecord centre;
        double semiX, semiY, zoom;
        QRect box;  // left, top, right, bottom of the canvas ellipse
    };
    // Radii are semi-axis times pixel scale times zoom: 3 * 2 = 6 and 2 * 2 = 4 about (20, 20) in
    // the first case; in the last, (1, 1) maps to (12, 8), doubled to (24, 16), with radii 1.25 *
    // 2 * 2 = 5 and 4.
    const std::vector<Case> cases = {
        {Identity(), At(10, 10), 3.0, 2.0, 2.0, QRect(QPoint(14, 16), QPoint(26, 24))},
        {Identity(), At(10, 10), -3.0, 2.0, 2.0, QRect(QPoint(14, 16), QPoint(26, 24))},
        {halfPixels, At(0, 0), 3.0, 2.0, 1.0, QRect(QPoint(4, 6), QPoint(16, 14))},
        {halfPixels, At(1, 1), 1.25, 1.0, 2.0, QRect(QPoint(19, 12), QPoint(29, 20))},  // radii 5 and 4
    };
    for (const Case& c : cases) {
        LineStyleRecord style;
        style.Color = Red;
        style.LineWidth = 1;
        const QImage drawn = Paint({40, 40}, [&](TCanvas& canvas) {
            DrawImageEllipse(c.centre, c.transform, canvas, style, c.semiX, c.semiY, c.zoom, false);
        });
        const QImage expected = Paint({40, 40}, [&](TCanvas& canvas) {
            canvas.Pen.Color = Red;
            canvas.Brush.Style = bsClear;
            canvas.Ellipse(c.box.left(), c.box.top(), c.box.right(), c.box.bottom());
        });
        EXPECT_EQ(Art(drawn), Art(expected)) << c.semiX << " " << c.semiY << " zoom " << c.zoom;
    }
}

TEST_F(CanvasDrawingTest, ConcavePolygonsAndHugeEllipsesAreFilledAndClippedByQt)
{
    const QImage ell = Paint({11, 11}, [](TCanvas& c) {
        c.Pen.Color = Red;
        c.Brush = {Blue, bsSolid};
        // An L-shaped polygon; its outline includes the vertices at x 9 and y 9, unlike the canvas
        // ellipse's box.
        c.Polygon({{1, 1}, {9, 1}, {9, 4}, {4, 4}, {4, 9}, {1, 9}});
    });
    EXPECT_EQ(Art(ell), Rows({
                            "...........",
                            ".RRRRRRRRR.",
                            ".RBBBBBBBR.",
                            ".RBBBBBBBR.",
                            ".RBBRRRRRR.",
                            ".RBBR......",
                            ".RBBR......",
                            ".RBBR......",
                            ".RBBR......",
                            ".RRRR......",
                            "...........",
                        }));

    // A circle of radius 100000 whose top passes through the picture.
    const QImage arc = Paint({20, 20}, [](TCanvas& c) {
        c.Pen.Color = Red;
        c.Brush = {Blue, bsSolid};
        // Centre x 10, top at y 5: row 4 stays white, row 5 is outline and row 10 fill across the
        // whole width.
        c.Ellipse(-99990, 5, 100010, 200005);
    });
    for (int x = 0; x < 20; ++x) {
        EXPECT_EQ(Code(arc.pixel(x, 4)), '.') << x;
        EXPECT_EQ(Code(arc.pixel(x, 5)), 'R') << x;
        EXPECT_EQ(Code(arc.pixel(x, 10)), 'B') << x;
    }
}

// ---- pens that Qt draws ----------------------------------------------------------------------------

TEST_F(CanvasDrawingTest, WideAndDashedPensKeepTheirShape)
{
    const QImage wide = Paint({20, 11}, [](TCanvas& c) {
        // A 3-pixel pen covers rows 4..6 about y 5.
        c.Pen.Width = 3;
        DrawLineXY(c, 4, 5, 15, 5, Red);
    });
    const QRect bounds = Bounds(PixelsOf(wide, Red));
    EXPECT_EQ(bounds.top(), 4);
    EXPECT_EQ(bounds.bottom(), 6);
    EXPECT_LE(bounds.left(), 4);
    EXPECT_GE(bounds.right(), 15);

    const QImage dashed = Paint({60, 3}, [](TCanvas& c) {
        // With this dash pattern pixels 0 and 17 fall in the first dash, 20 in the gap and 30 in
        // the next dash.
        c.Pen.Style = psDash;
        DrawLineXY(c, 0, 1, 60, 1, Red);
    });
    const PixelSet dashes = PixelsOf(dashed, Red);
    EXPECT_EQ(dashes.count({0, 1}), 1u);
    EXPECT_EQ(dashes.count({17, 1}), 1u);
    EXPECT_EQ(dashes.count({20, 1}), 0u);  // in the gap after the first dash
    EXPECT_EQ(dashes.count({30, 1}), 1u);

    const QImage none = Paint({10, 10}, [](TCanvas& c) {
        // A clear pen draws no line and no rectangle outline; the default white fill is invisible
        // on white.
        c.Pen.Style = psClear;
        DrawLineXY(c, 0, 1, 9, 1, Red);
        c.Rectangle(2, 2, 8, 8);  // the white default brush only
    });
    EXPECT_TRUE(Painted(none).empty());
}

// ---- text -----------------------------------------------------------------------------------------

TEST_F(CanvasDrawingTest, TextBlocksWriteOneLinePerLineEndOneTextHeightApart)
{
    int h = 0;
    TCanvasPen pen;
    TCanvasBrush brush;
    TColor fontColor = Red;
    const QImage image = Paint({120, 160}, [&](TCanvas& c) {
        c.Font.Quality = FontQualityNonAntialiased;
        c.Pen.Mode = pmXor;
        c.Brush = {Green, bsSolid};
        h = c.TextHeight(QStringLiteral("1"));
        // \r\n, \n and \r each end one line, giving four lines; the final \n adds none.
        DrawTextBlock(c, 5, 7, Blue, QStringLiteral("8\r\n8\n8\r8\n"));
        pen = c.Pen;
        brush = c.Brush;
        fontColor = c.Font.Color;
    });
    ASSERT_GT(h, 0);
    const PixelSet text = PixelsOf(image, Blue);
    // The solid green brush is not used as a background behind the text.
    EXPECT_EQ(Painted(image).size(), text.size());  // no background behind the text
    // Each line k has pixels in the band starting at 7 + k * h.
    for (int k = 0; k < 4; ++k) {
        int inBand = 0;
        for (const auto& [x, y] : text)
            inBand += y >= 7 + k * h && y < 7 + (k + 1) * h;
        EXPECT_GT(inBand, 0) << "line " << k;
    }
    EXPECT_LT(Bounds(text).bottom(), 7 + 4 * h);  // the final line end adds no line
    EXPECT_GE(Bounds(text).left(), 5);
    // Afterwards the pen mode is copy, the brush clear and the font colour black.
    EXPECT_EQ(pen.Mode, pmCopy);
    EXPECT_EQ(brush.Style, bsClear);
    EXPECT_EQ(fontColor, Black);
}

TEST_F(CanvasDrawingTest, RotatedTextIsCentredOnItsPointAlongTheTurnedBaseLine)
{
    // Ten characters, so the level text is clearly wider than high.
    const QString text = QStringLiteral("8888888888");
    int w = 0;
    int h = 0;
    TCanvasFont fontAfter;
    TCanvasBrush brushAfter;
    auto draw = [&](double angle) {
        return Paint({200, 200}, [&](TCanvas& c) {
            c.Font.Quality = FontQualityNonAntialiased;
            c.Brush = {Green, bsSolid};
            w = c.TextWidth(text);
            h = c.TextHeight(text);
            DrawRotatedText(c, 100, 100, angle, Red, text);
            fontAfter = c.Font;
            brushAfter = c.Brush;
        });
    };
    const QRect level = Bounds(Painted(draw(0.0)));
    ASSERT_FALSE(level.isEmpty());
    // At angle 0 the text is centred horizontally on x 100 and lies below it within one text
    // height.
    EXPECT_NEAR(level.center().x(), 100, 2);
    EXPECT_GE(level.top(), 100);
    EXPECT_LE(level.bottom(), 100 + h);
    EXPECT_GT(level.width(), level.height());
    // The brush ends clear, the escapement back at 0 and the font colour red.
    EXPECT_EQ(brushAfter.Style, bsClear);
    EXPECT_EQ(fontAfter.Escapement, 0);
    EXPECT_EQ(fontAfter.Color, Red);

    // A quarter turn: the text reads upwards, its top edge on the vertical through the point.
    const QRect upright = Bounds(Painted(draw(M_PI / 2)));
    ASSERT_FALSE(upright.isEmpty());
    EXPECT_NEAR(upright.center().y(), 100, 2);
    EXPECT_GE(upright.left(), 100);
    EXPECT_LE(upright.right(), 100 + h);
    EXPECT_GT(upright.height(), upright.width());
    EXPECT_GE(upright.height(), w - 4);
    EXPECT_EQ(fontAfter.Escapement, 0);

    // CreateRotatedFont copies the font and sets the given escapement and quality.
    const TCanvasFont turned = CreateRotatedFont(fontAfter, 900, FontQualityProof);
    EXPECT_EQ(turned.Escapement, 900);
    EXPECT_EQ(turned.Quality, FontQualityProof);
    EXPECT_EQ(turned.Font, fontAfter.Font);
}

TEST_F(CanvasDrawingTest, NoteBoxesHangOnALeaderWithOneRowPerCarriageReturn)
{
    GraphStyle style;
    style.Line.Color = Red;
    style.Line.LineWidth = 4;
    style.Point.Color = Green;
    style.Brush = bsClear;
    int W = 0;
    int h = 0;
    TCanvasBrush brushAfter;
    TColor fontAfter = Red;
    auto draw = [&](const QString& text, bool selected) {
        return Paint({200, 120}, [&](TCanvas& c) {
            c.Font.Quality = FontQualityNonAntialiased;
            DrawNoteBox(c, At(10.5, 20.4), style, text, selected);  // rounds to (10, 20)
            W = c.TextWidth(QStringLiteral("12345678901234567890"));
            h = c.TextHeight(QStringLiteral("1"));
            brushAfter = c.Brush;
            fontAfter = c.Font.Color;
        });
    };
    // Expected frame pixels: a four-pixel diagonal leader from the point to (13, 23), and a box
    // from (14, 24) as wide as twenty characters and rows text heights high.
    auto frame = [&](int rows) {
        PixelSet set = {{10, 20}, {11, 21}, {12, 22}, {13, 23}};  // the leader
        const int left = 14, top = 24, right = 14 + W - 1, bottom = 24 + rows * h - 1;
        for (int x = left; x <= right; ++x) {
            set.insert({x, top});
            set.insert({x, bottom});
        }
        for (int y = top; y <= bottom; ++y) {
            set.insert({left, y});
            set.insert({right, y});
        }
        return set;
    };

    const QImage empty = draw(QString(), false);
    // Empty text still gets one row, and the frame is one pixel wide despite the line width of 4.
    EXPECT_EQ(PixelsOf(empty, Red), frame(1));
    EXPECT_EQ(Painted(empty).size(), frame(1).size());
    EXPECT_EQ(brushAfter.Style, bsClear);
    EXPECT_EQ(fontAfter, Black);

    // \r\n makes two rows; selected, leader and frame turn green, and the black text starts at x
    // 16.
    const QImage two = draw(QStringLiteral("88\r\n88"), true);
    EXPECT_EQ(PixelsOf(two, Green), frame(2));
    const PixelSet text = PixelsOf(two, Black);
    int firstRow = 0;
    int secondRow = 0;
    for (const auto& [x, y] : text) {
        EXPECT_GE(x, 16);
        firstRow += y > 24 && y < 24 + h;
        secondRow += y > 24 + h && y < 24 + 2 * h;
    }
    EXPECT_GT(firstRow, 0);
    EXPECT_GT(secondRow, 0);

    // A brush fills the rows inside the frame.
    style.Brush = bsSolid;
    style.BrushColor = Blue;
    const QImage filled = draw(QStringLiteral("8"), false);
    EXPECT_EQ(PixelsOf(filled, Red), frame(1));
    // Inside the frame is blue, just outside it white.
    EXPECT_EQ(Code(filled.pixel(14 + W - 3, 24 + h / 2)), 'B');
    EXPECT_EQ(Code(filled.pixel(14 + W + 1, 24 + h / 2)), '.');
}

// ---- object polygons ------------------------------------------------------------------------------

TEST_F(CanvasDrawingTest, PolygonsOfObjectPointsAreProjectedIntoTheImage)
{
    const std::unique_ptr<TBodyRecord> body = MakeFixtureBody();
    TPolygonRecord* outline = body->Polygons->Find(QStringLiteral("Outline"));  // 1 2 3 4, closed
    ASSERT_NE(outline, nullptr);
    outline->PolygonStyle.Line.Color = Red;
    outline->PolygonStyle.Line.LineWidth = 1;
    outline->PolygonStyle.Brush = bsSolid;
    outline->PolygonStyle.BrushColor = Blue;
    outline->PolygonStyle.Point.Show = 0;

    // A plane projective image whose pixels are (1 + 2 X, 1 + 2 Y): corners (1, 1), (7, 1), (7, 9), (1, 9).
    ImageParameterSet image;
    image.Exterior.CoordSystem = 3;
    SetTransform2D(image.ImageToPixel, 1, 2, 0, 1, 0, 2, 0, 0);
    LayoutSettings.SelectColor = Green;

    auto draw = [&](const TPolygonRecord* polygon, const TCoordinateListXYZ* points, double zoom, bool selected) {
        return Paint({20, 24}, [&](TCanvas& c) { DrawPolygonInImage(c, polygon, points, image, zoom, selected); });
    };
    // Fill pixels strictly inside the frame x 1..7, y 1..9.
    PixelSet inside;
    for (int y = 2; y < 9; ++y)
        for (int x = 2; x < 7; ++x)
            inside.insert({x, y});
    PixelSet border;
    for (int x = 1; x <= 7; ++x) {
        border.insert({x, 1});
        border.insert({x, 9});
    }
    for (int y = 1; y <= 9; ++y) {
        border.insert({1, y});
        border.insert({7, y});
    }
    const QImage filled = draw(outline, body->Points.get(), 1.0, false);
    // The outline includes every corner.
    EXPECT_EQ(PixelsOf(filled, Red), border) << Art(filled);
    EXPECT_EQ(PixelsOf(filled, Blue), inside);

    // Zoomed after rounding to whole pixels: the corners double.
    const QImage zoomed = draw(outline, body->Points.get(), 2.0, true);
    // Selected, the polygon is green and its corners sit at twice their pixels.
    EXPECT_EQ(Bounds(PixelsOf(zoomed, Green)), QRect(QPoint(2, 2), QPoint(14, 18)));

    // Open polygons are polylines without a fill; vertex symbols come on top.
    outline->Closing = false;
    outline->PolygonStyle.Point.Show = 1;
    outline->PolygonStyle.Point.Type = SymbolPixel;
    outline->PolygonStyle.Point.Size = 1;
    outline->PolygonStyle.Point.Color = Black;
    // Open: the black vertex symbols lie on top of the line at the four corners.
    const QImage open = draw(outline, body->Points.get(), 1.0, false);
    EXPECT_TRUE(PixelsOf(open, Blue).empty());
    EXPECT_EQ(PixelsOf(open, Black), (PixelSet{{1, 1}, {7, 1}, {7, 9}, {1, 9}}));
    EXPECT_EQ(PixelsOf(open, Red).count({1, 5}), 0u);  // no closing edge

    // Missing pieces draw nothing.
    EXPECT_TRUE(Painted(draw(nullptr, body->Points.get(), 1.0, false)).empty());
    EXPECT_TRUE(Painted(draw(outline, nullptr, 1.0, false)).empty());
    // Appending point number 99 leaves the whole polygon undrawn.
    AddPolygonPoint(*outline, 99);
    EXPECT_TRUE(Painted(draw(outline, body->Points.get(), 1.0, false)).empty());
    outline->PointNumbers.pop_back();
    outline->PointCount = 5;  // more vertices than numbers
    EXPECT_TRUE(Painted(draw(outline, body->Points.get(), 1.0, false)).empty());
    outline->PointCount = 4;
    // CoordSystem 0 draws nothing.
    image.Exterior.CoordSystem = 0;
    EXPECT_TRUE(Painted(draw(outline, body->Points.get(), 1.0, false)).empty());
}

TEST_F(CanvasDrawingTest, PolygonVerticesOfAnOrientedImageLieWhereTheCameraSeesThem)
{
    const ImageParameterSet image = SyntheticImage(SyntheticCameraKind::CloseRange, CalibrationDefault, 0);
    const XYZcoordinates objectPoints = SyntheticObjectPoints(SyntheticCameraKind::CloseRange);
    // The camera's own projection of the object points, with the layout's image corrections.
    const XYcoordinates seen = SyntheticPhotograph(image, objectPoints, LayoutSettings.ImageCorrections);
    ASSERT_GE(seen.size(), 4u);

    TCoordinateListXYZ list;
    for (const ObjectPointRecord& p : objectPoints)
        AddPointXYZ(list, p);
    GraphStyle style;
    style.Line.Color = Red;
    style.Line.LineWidth = 1;
    style.Brush = bsClear;
    style.Point.Show = 1;
    style.Point.Type = SymbolPixel;
    style.Point.Size = 1;
    style.Point.Color = Blue;
    TPolygonRecord polygon(0, nullptr, style);
    // A small zoom so the image fits the canvas.
    const double zoom = 0.02;
    PixelSet expected;
    for (size_t i = 0; i < 4; ++i) {
        AddPolygonPoint(polygon, seen[i].PointNumber);
        QPoint pixel;
        TransformPointAffineRounded(seen[i], pixel, image.ImageToPixel);
        // Expected vertex: the photographed image point rounded to a pixel, then zoomed and
        // rounded again.
        expected.insert({int(std::nearbyint(pixel.x() * zoom)), int(std::nearbyint(pixel.y() * zoom))});
    }
    const QImage drawn = Paint({130, 90}, [&](TCanvas& c) { DrawPolygonInImage(c, &polygon, &list, image, zoom, false); });
    // The vertex symbols fall exactly where the camera sees the points.
    EXPECT_EQ(PixelsOf(drawn, Blue), expected) << Art(drawn);
    EXPECT_FALSE(PixelsOf(drawn, Red).empty());
}

TEST_F(CanvasDrawingTest, PolygonsOnAnXZPlaneImageUseTheImagesReferencePlane)
{
    // Vertices in the XZ plane (Y arbitrary); the image maps plane (u, v) = (X, Z) to pixel (1 + 2u, 1 + 2v).
    TCoordinateListXYZ points;
    const double xz[4][2] = {{1, 1}, {3, 1}, {3, 4}, {1, 4}};
    for (int i = 0; i < 4; ++i) {
        ObjectPointRecord p;
        // Y is 7 for every vertex; the image's reference plane uses only X and Z.
        SetObjectPoint(i + 1, p, xz[i][0], 7.0, xz[i][1]);
        AddPointXYZ(points, p);
    }
    GraphStyle style;
    InitGraphStyle(style);
    TPolygonRecord polygon(0, nullptr, style);
    for (int i = 1; i <= 4; ++i)
        AddPolygonPoint(polygon, i);
    polygon.Closing = false;
    polygon.PolygonStyle.Brush = bsClear;
    polygon.PolygonStyle.Line.Color = Red;
    polygon.PolygonStyle.Line.LineWidth = 1;
    polygon.PolygonStyle.Point.Show = 1;
    polygon.PolygonStyle.Point.Type = SymbolPixel;
    polygon.PolygonStyle.Point.Size = 1;
    polygon.PolygonStyle.Point.Color = Black;

    ImageParameterSet image;
    image.Exterior.CoordSystem = 3;
    // ReferencePlane 1 picks the XZ plane: (1, 1), (3, 1), (3, 4), (1, 4) map to (3, 3), (7, 3),
    // (7, 9), (3, 9).
    image.Exterior.ReferencePlane = 1;
    SetTransform2D(image.ImageToPixel, 1, 2, 0, 1, 0, 2, 0, 0);
    const QImage drawn = Paint({20, 24}, [&](TCanvas& c) { DrawPolygonInImage(c, &polygon, &points, image, 1.0, false); });
    EXPECT_EQ(PixelsOf(drawn, Black), (PixelSet{{3, 3}, {7, 3}, {7, 9}, {3, 9}})) << Art(drawn);
}

// The formulas of the manual are laid out in boxes: fractions stand above and below their rule,
// scripts are raised or lowered and smaller, matrices line up their columns, aligned lines line up
// at &, and a notation the layout does not know is an error that names it.

#include "MathFormula.h"

#include <QFont>
#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

namespace {

// Every test lays out with this one family and a 10-point size, so comparisons across layouts,
// such as display against text size, measure like against like.
QFont formulaFont()
{
    QFont font(QStringLiteral("DejaVu Serif"));
    font.setPointSizeF(10);
    return font;
}

MathFormula layOut(const QString& tex, bool display = true)
{
    MathFormula formula;
    QString error;
    QImage device(10, 10, QImage::Format_RGB32);
    device.setDotsPerMeterX(11811);  // 300 dpi, as the manual's pages
    device.setDotsPerMeterY(11811);
    // EXPECT rather than ASSERT, because gtest's ASSERT macros only work in functions returning
    // void; a failed layout is reported with the TeX and the error, and the formula is still
    // returned for the caller's own checks.
    EXPECT_TRUE(LayOutFormula(tex, display, formulaFont(), &device, formula, error)) << tex.toStdString() << ": "
                                                                                       << error.toStdString();
    return formula;
}

// The first box of the kind, depth first, with its origin relative to the root's.
const MathBox* find(const MathBox& box, MathBox::Role kind, QPointF* at = nullptr, QPointF origin = {})
{
    // A match returns at once, so a box of the same kind nested inside it is never reached; at
    // receives the origin summed so far.
    if (box.Kind == kind) {
        if (at)
            *at = origin;
        return &box;
    }
    // At[i] is child i's origin relative to its parent, so adding the offsets along the path gives
    // the origin relative to the root: a child at (5, -3) holding a child at (2, 1) puts the
    // second at (7, -2).
    for (size_t i = 0; i < box.Children.size(); ++i)
        if (const MathBox* found = find(box.Children[i], kind, at, origin + box.At[i]))
            return found;
    return nullptr;
}

// The glyph boxes in drawing order.
void glyphs(const MathBox& box, std::vector<const MathBox*>& out)
{
    // A box is recorded before its children are visited, so the result is in pre-order.
    if (box.Kind == MathBox::Role::Glyphs)
        out.push_back(&box);
    for (const MathBox& child : box.Children)
        glyphs(child, out);
}

}  // namespace

TEST(MathFormula, AFractionStandsAboveAndBelowItsRuleAndIsTallerThanItsParts)
{
    // The same checks must hold whether the formula stands on its own or within the text.
    for (const bool display : {true, false}) {
        SCOPED_TRACE(display);
        const MathFormula f = layOut(QStringLiteral("\\frac{B c}{p_x}"), display);
        const MathBox* fraction = find(f.Box, MathBox::Role::Fraction);
        ASSERT_TRUE(fraction);
        ASSERT_EQ(fraction->Children.size(), 2u);
        const MathBox& num = fraction->Children[0];
        const MathBox& den = fraction->Children[1];
        // The fraction's height must exceed its two parts stacked, so there is room for the rule
        // and the gaps.
        EXPECT_GT(fraction->Height(), num.Height() + den.Height());
        // The numerator's bottom above the rule, the denominator's top below it.
        const QRectF rule = fraction->Shape.boundingRect();
        // y grows downward from the baseline, so a smaller y is higher. The numerator's lowest
        // point, its origin plus its descent, must lie above the rule's top.
        EXPECT_LT(fraction->At[0].y() + num.Descent, rule.top());
        EXPECT_GT(fraction->At[1].y() - den.Ascent, rule.bottom());
        // The rule lies above the baseline (on the axis), as wide as the wider part.
        EXPECT_LT(rule.bottom(), 0);
        EXPECT_GE(rule.width(), std::max(num.Width, den.Width));
    }
    // Within the text the parts are set smaller than in a formula of its own.
    const MathFormula display = layOut(QStringLiteral("\\frac{a}{b}"), true);
    const MathFormula inText = layOut(QStringLiteral("\\frac{a}{b}"), false);
    // The same fraction must come out taller as a display formula than within the text.
    EXPECT_GT(display.Box.Height(), inText.Box.Height());
}

TEST(MathFormula, ScriptsAreRaisedOrLoweredAndSmaller)
{
    struct Case {
        const char* Tex;
        bool Sup, Sub;
    };
    // Each case gives the TeX and which of the superscript and subscript it should produce. "r'^2"
    // puts a prime before the superscript.
    const Case cases[] = {{"x^{2}", true, false}, {"x_i", false, true}, {"\\sigma_0^2", true, true},
                          {"r'^2", true, false},   {"X_{0}", false, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Tex);
        const MathFormula f = layOut(QString::fromUtf8(c.Tex));
        const MathBox* scripts = find(f.Box, MathBox::Role::Scripts);
        ASSERT_TRUE(scripts);
        // The Scripts box always has three children, base, superscript and subscript, with an
        // Empty box standing for an absent script.
        ASSERT_EQ(scripts->Children.size(), 3u);
        const MathBox& base = scripts->Children[0];
        std::vector<const MathBox*> baseGlyphs;
        glyphs(base, baseGlyphs);
        ASSERT_FALSE(baseGlyphs.empty());
        // The base's first glyph gives the reference size for the scripts.
        const double baseSize = baseGlyphs.front()->Font.pointSizeF();
        for (const int part : {1, 2}) {
            const bool present = part == 1 ? c.Sup : c.Sub;
            const MathBox& script = scripts->Children[size_t(part)];
            EXPECT_EQ(script.Kind != MathBox::Role::Empty, present) << part;
            if (!present)
                continue;
            std::vector<const MathBox*> scriptGlyphs;
            glyphs(script, scriptGlyphs);
            ASSERT_FALSE(scriptGlyphs.empty());
            // A script must be set below 80% of the base's point size.
            EXPECT_LT(scriptGlyphs.front()->Font.pointSizeF(), baseSize * 0.8) << part;
            // Scripts begin after at least 90% of the base's width, which allows a small kern
            // without letting a script sit over the base.
            EXPECT_GE(scripts->At[size_t(part)].x(), base.Width * 0.9) << part;
            if (part == 1)  // raised: its baseline above the base's
                EXPECT_LT(scripts->At[1].y(), -0.3 * base.Ascent);
            else
                EXPECT_GT(scripts->At[2].y(), 0.0);
        }
        if (c.Sup && c.Sub) {  // the superscript's bottom above the subscript's top
            // With both scripts present they must not overlap vertically.
            EXPECT_LT(scripts->At[1].y() + scripts->Children[1].Descent, scripts->At[2].y() - scripts->Children[2].Ascent);
        }
    }
}

TEST(MathFormula, LettersAreItalicNumbersAndUprightTextAreNot)
{
    // Latin letters and lowercase Greek are expected in italic. Numbers, operators, \mathrm,
    // uppercase Greek, function names and \text are upright. The text keeps its leading space as
    // one glyph run, while spaces in the source produce no glyphs.
    const MathFormula f = layOut(QStringLiteral("x + 12.5 \\mathrm{d} \\Delta \\omega \\cos\\kappa \\text{ mm}"));
    std::vector<const MathBox*> g;
    glyphs(f.Box, g);
    std::vector<std::pair<QString, bool>> seen;
    for (const MathBox* box : g)
        seen.emplace_back(box->Text, box->Font.italic());
    const std::vector<std::pair<QString, bool>> expected{
        {QStringLiteral("x"), true},      {QStringLiteral("+"), false}, {QStringLiteral("12.5"), false},
        {QStringLiteral("d"), false},     {QStringLiteral("Δ"), false}, {QStringLiteral("ω"), true},
        {QStringLiteral("cos"), false},   {QStringLiteral("κ"), true},  {QStringLiteral(" mm"), false}};
    EXPECT_EQ(seen, expected);
}

TEST(MathFormula, MatrixCellsAreCentredInTheirColumnsAndRowsStandApart)
{
    // The first matrix mixes widths from "1" to "3000" and a fraction, so centring is actually
    // exercised; the second adds scripts.
    for (const char* tex : {"\\begin{pmatrix} 1 & 200 & x \\\\ 3000 & y & \\frac{a}{b} \\end{pmatrix}",
                            "R = \\begin{bmatrix} r_{11} & r_{12} \\\\ r_{21} & r_{22}^2 \\end{bmatrix}"}) {
        SCOPED_TRACE(tex);
        const MathFormula f = layOut(QString::fromUtf8(tex));
        const MathBox* matrix = find(f.Box, MathBox::Role::Matrix);
        ASSERT_TRUE(matrix);
        // Children are in row-major order, Columns cells to a row, so cell (r, c) is at index r *
        // Columns + c.
        const size_t columns = size_t(matrix->Columns);
        ASSERT_GE(columns, 2u);
        ASSERT_EQ(matrix->Children.size() % columns, 0u);
        const size_t rows = matrix->Children.size() / columns;
        ASSERT_EQ(rows, 2u);
        for (size_t c = 0; c < columns; ++c) {
            // Column c's centre comes from its first-row cell; each later row's cell there must
            // share it within 0.01.
            const double centre = matrix->At[c].x() + matrix->Children[c].Width / 2;
            for (size_t r = 1; r < rows; ++r) {
                const size_t i = r * columns + c;
                EXPECT_NEAR(matrix->At[i].x() + matrix->Children[i].Width / 2, centre, 0.01) << r << "," << c;
            }
        }
        for (size_t r = 0; r < rows; ++r)
            for (size_t c = 1; c < columns; ++c) {
                const size_t i = r * columns + c;
                // A strict gap is required: each cell starts right of the previous cell's right
                // edge.
                EXPECT_GT(matrix->At[i].x(), matrix->At[i - 1].x() + matrix->Children[i - 1].Width) << r << "," << c;
            }
        // The second row's tallest cell below the first row's deepest.
        double firstBottom = -1e9, secondTop = 1e9;
        for (size_t c = 0; c < columns; ++c) {
            firstBottom = std::max(firstBottom, matrix->At[c].y() + matrix->Children[c].Descent);
            secondTop = std::min(secondTop, matrix->At[columns + c].y() - matrix->Children[columns + c].Ascent);
        }
        EXPECT_LT(firstBottom, secondTop);
        // The fences reach over the whole matrix.
        const MathBox* fence = find(f.Box, MathBox::Role::Fence);
        ASSERT_TRUE(fence);
        // The fence's shape must be at least as tall as the matrix it encloses.
        EXPECT_GE(fence->Shape.boundingRect().height(), matrix->Height());
    }
}

TEST(MathFormula, AlignedLinesLineUpAtTheAmpersand)
{
    // The & alignment is checked both inside an aligned environment and at the top level of a
    // display formula.
    for (const char* tex : {"\\begin{aligned} x' &= -c \\frac{r_{11}}{r_{13}} \\\\ \\sigma_0 &= \\sqrt{\\frac{v^T P v}{r}} "
                            "\\end{aligned}",
                            "Z &= \\frac{B c}{p_x} \\\\ p_x &= x' - x''"}) {
        SCOPED_TRACE(tex);
        const MathFormula f = layOut(QString::fromUtf8(tex));
        const MathBox* lines = find(f.Box, MathBox::Role::Lines);
        ASSERT_TRUE(lines);
        ASSERT_EQ(lines->Columns, 2);
        // Two lines of two parts each: [0] and [1] are the first line's left and right sides, [2]
        // and [3] the second's.
        ASSERT_EQ(lines->Children.size(), 4u);
        // Left sides end where the right sides begin, on every line.
        EXPECT_NEAR(lines->At[0].x() + lines->Children[0].Width, lines->At[2].x() + lines->Children[2].Width, 0.01);
        EXPECT_NEAR(lines->At[1].x(), lines->At[3].x(), 0.01);
        // The second line's baseline must lie below the first line's lowest point.
        EXPECT_GT(lines->At[2].y(), lines->At[0].y() + lines->Children[0].Descent);
    }
    // Lines without & are centred one under the other.
    const MathFormula centred = layOut(QStringLiteral("a + b \\\\ c"));
    const MathBox* lines = find(centred.Box, MathBox::Role::Lines);
    ASSERT_TRUE(lines);
    // Without & each line is one child, and their centres must coincide.
    EXPECT_NEAR(lines->At[0].x() + lines->Children[0].Width / 2, lines->At[1].x() + lines->Children[1].Width / 2, 0.01);
}

TEST(MathFormula, RootsFencesAndAccentsEncloseTheirContent)
{
    const MathFormula root = layOut(QStringLiteral("\\sqrt{q_{xx}}"));
    const MathBox* r = find(root.Box, MathBox::Role::Root);
    ASSERT_TRUE(r);
    // The root sign must make the box taller and wider than its content.
    EXPECT_GT(r->Ascent, r->Children[0].Ascent);
    EXPECT_GT(r->Width, r->Children[0].Width);
    // The shape's top must lie above the top of the content.
    EXPECT_LT(r->Shape.boundingRect().top(), -r->Children[0].Ascent);  // the bar above the content

    const MathFormula fenced = layOut(QStringLiteral("\\left( \\frac{\\partial F}{\\partial X_0} \\right)"));
    const MathBox* fence = find(fenced.Box, MathBox::Role::Fence);
    ASSERT_TRUE(fence);
    const QRectF delimiters = fence->Shape.boundingRect();
    // The delimiters must cover the content from its top to its bottom, measured from its offset
    // At[0].
    EXPECT_LE(delimiters.top(), fence->At[0].y() - fence->Children[0].Ascent);
    EXPECT_GE(delimiters.bottom(), fence->At[0].y() + fence->Children[0].Descent);

    const MathFormula hat = layOut(QStringLiteral("\\hat{x} = \\bar{X}"));
    const MathBox* accent = find(hat.Box, MathBox::Role::Accent);
    ASSERT_TRUE(accent);
    // The accent's mark must lie wholly above the accented letter's top.
    EXPECT_LT(accent->Shape.boundingRect().bottom(), -accent->Children[0].Ascent);
}

TEST(MathFormula, TheTagIsKeptApartFromTheFormula)
{
    const MathFormula f = layOut(QStringLiteral("Z = \\frac{B c}{p_x} \\tag{3}"));
    // The tag's text is returned in Tag and produces no glyph box of its own.
    EXPECT_EQ(f.Tag, QStringLiteral("3"));
    std::vector<const MathBox*> g;
    glyphs(f.Box, g);
    for (const MathBox* box : g)
        EXPECT_NE(box->Text, QStringLiteral("3"));
}

TEST(MathFormula, NotationsNotUnderstoodAreNamed)
{
    struct Case {
        const char* Tex;
        bool Display;
        const char* Says;
    };
    const Case cases[] = {
        {"\\frca{a}{b}", true, "unknown command \\frca"},
        {"x^{2", true, "missing }"},
        {"x}", true, "unmatched }"},
        {"\\frac{a}", true, "\\frac without its argument"},
        {"\\left( x", true, "\\left without \\right"},
        {"x \\right)", true, "\\right without \\left"},
        {"\\begin{pmatrix} a \\end{bmatrix}", true, "ended by \\end{bmatrix}"},
        {"\\begin{cases} a \\end{cases}", true, "unknown environment"},
        {"\\begin{pmatrix} a & b", true, "without \\end{pmatrix}"},
        {"a & b", false, "& outside an environment"},
        {"a \\\\ b", false, "\\\\ in a formula within the text"},
        {"x^2^3", true, "double superscript"},
        {"x \\tag{1}", false, "\\tag in a formula within the text"},
        {"\\left< x \\right>", true, "unknown delimiter"},
        {"a $ b", true, "\"$\" inside a formula"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Tex);
        const QString error = CheckFormula(QString::fromUtf8(c.Tex), c.Display);
        EXPECT_TRUE(error.contains(QString::fromUtf8(c.Says))) << error.toStdString();
    }
    // These must pass within the text, the stricter mode; an escaped \$ passes where a bare $ is
    // refused.
    for (const char* fine : {"\\sigma_0 = \\sqrt{\\frac{v^T P v}{r}}", "s = \\sigma_0 \\sqrt{q}", "\\$ 5",
                             "\\sum_{i=1}^{n} p_i v_i^2", "\\cos\\varphi \\cdot \\sin\\omega \\pm \\infty"}) {
        SCOPED_TRACE(fine);
        // The second call only supplies the message printed on failure.
        EXPECT_TRUE(CheckFormula(QString::fromUtf8(fine), false).isEmpty()) << CheckFormula(QString::fromUtf8(fine), false).toStdString();
    }
}

TEST(MathFormula, DrawingPutsInkWithinTheBox)
{
    const MathFormula f = layOut(QStringLiteral("\\sigma_0 = \\sqrt{\\frac{v^{T} P v}{n - u}}"));
    // A 10-pixel margin on every side, at the layout's 300-dpi resolution, so ink outside the box
    // can land on the image and be counted.
    QImage image(int(f.Box.Width) + 20, int(f.Box.Height()) + 20, QImage::Format_RGB32);
    image.setDotsPerMeterX(11811);
    image.setDotsPerMeterY(11811);
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.setPen(Qt::black);
    // With the baseline at 10 + Ascent, the box's top-left corner falls at (10, 10).
    DrawFormula(painter, f.Box, QPointF(10, 10 + f.Box.Ascent));
    painter.end();
    int inside = 0, outside = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            // Only dark pixels count as ink.
            if (qGray(image.pixel(x, y)) > 128)
                continue;
            // The box is widened by 2 pixels on each side to allow for antialiased edges.
            const bool within = x >= 8 && x <= 12 + f.Box.Width && y >= 8 && y <= 12 + f.Box.Height();
            (within ? inside : outside)++;
        }
    // More than 200 ink pixels shows that the formula was actually drawn, not merely kept off the
    // margin.
    EXPECT_GT(inside, 200);
    EXPECT_EQ(outside, 0);
}

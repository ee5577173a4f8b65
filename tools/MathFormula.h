#pragma once
// Formulas of the manual and the worksheets, written in a small part of LaTeX's notation, parsed into
// nodes, laid out in boxes with the fonts' metrics and drawn with QPainter, so that the PDF keeps
// them as vector text. No TeX installation is needed.
//
// Understood: letters (italic), numbers (upright), ^ and _ with a group or one character, ' and '',
// { } groups, \frac \sqrt \left \right with ( ) [ ] | \{ \} and ., the environments matrix, pmatrix,
// bmatrix, vmatrix and aligned, \mathrm \text \mathbf, \hat \bar \dot \tilde, the Greek letters, the
// usual operators, relations and function names (\sin, \cos ...), \sum \prod, spaces \, \; \: \quad
// \qquad \!, and \tag{n}. Lines split by \\ are set one under the other, aligned at & when present.

#include <QFont>
#include <QPainterPath>
#include <QPointF>
#include <QString>

#include <vector>

class QPaintDevice;
class QPainter;

struct MathBox {
    enum class Role { Empty, Row, Glyphs, Fraction, Root, Scripts, Fence, Matrix, Accent, Lines, Space, Operator };
    Role Kind = Role::Empty;
    double Width = 0;
    double Ascent = 0;   // above the baseline
    double Descent = 0;  // below it
    // Glyphs (and Operator): the text in its font, drawn at the box's baseline origin.
    QString Text;
    QFont Font;
    // Lines drawn by the box itself (fraction rule, radical, fences, accents), in box coordinates
    // with y growing downwards from the baseline; filled or stroked with PenWidth.
    QPainterPath Shape;
    bool Filled = false;
    double PenWidth = 0;
    // The parts, each placed with its baseline origin at At[i]. Scripts hold base, superscript and
    // subscript (Empty where missing); a fraction numerator and denominator; a matrix or lines box
    // its cells row by row (Columns per row).
    std::vector<MathBox> Children;
    std::vector<QPointF> At;
    int Columns = 0;

    double Height() const { return Ascent + Descent; }
};

struct MathFormula {
    MathBox Box;
    QString Tag;  // from \tag{...}, display formulas only
};

// Checks the notation without laying it out: empty when understood, else what is wrong.
QString CheckFormula(const QString& tex, bool display);

// Parses and lays out the formula in the font's size for the device's resolution (nullptr: the
// screen). display: set as a formula of its own (larger operators, fractions in full size).
// Returns false and the reason in error when the notation is not understood.
bool LayOutFormula(const QString& tex, bool display, const QFont& font, const QPaintDevice* device,
                   MathFormula& formula, QString& error);

// Draws the box with its baseline origin at origin.
void DrawFormula(QPainter& painter, const MathBox& box, const QPointF& origin);

#pragma once
// Owner-drawn pattern lists and colour panels of the drawing-style editors: a symbol list draws
// each point symbol, a line list each pen pattern across the list's width, a brush list each fill
// pattern.

#include "Utilities.h"  // TColor

#include <QComboBox>
#include <QPushButton>

#include <cstdint>

enum class PatternKind : std::uint8_t { Symbol, Line, Brush };

class TPatternCombo : public QComboBox {
    Q_OBJECT
public:
    // count: number of entries (13 symbols, 12 for the stereo mark, 7 pen patterns, 8 brushes).
    TPatternCombo(PatternKind kind, int count, QWidget* parent = nullptr);
    PatternKind Kind() const { return kind_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    PatternKind kind_;
};

// Pen style of a line pattern index 0..6 (solid, dash, dot, dash-dot, dash-dot-dot, none,
// inside frame) and brush style of a brush pattern index 0..7.
Qt::PenStyle PenStyleOfLineType(int lineType);
Qt::BrushStyle BrushStyleOfPattern(int brush);

// A colour field; a click opens the colour dialog preset to the colour and takes the choice.
class TColorPanel : public QPushButton {
    Q_OBJECT
public:
    explicit TColorPanel(QWidget* parent = nullptr);
    TColor Color() const { return color_; }
    void SetColor(TColor color);

signals:
    // After the user chose a colour in the dialog.
    void ColorChosen(TColor color);

private:
    void choose();
    TColor color_ = 0;
};

QColor ToQColor(TColor color);
TColor FromQColor(const QColor& color);

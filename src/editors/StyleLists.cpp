#include "StyleLists.h"

#include "CanvasDrawing.h"
#include "ModalRun.h"

#include <QColorDialog>
#include <QPainter>
#include <QPixmap>

QColor ToQColor(TColor color)
{
    return QColor(color & 0xFF, (color >> 8) & 0xFF, (color >> 16) & 0xFF);
}

TColor FromQColor(const QColor& color)
{
    return static_cast<TColor>(color.red() | (color.green() << 8) | (color.blue() << 16));
}

Qt::PenStyle PenStyleOfLineType(int lineType)
{
    static constexpr Qt::PenStyle styles[] = {Qt::SolidLine,      Qt::DashLine, Qt::DotLine, Qt::DashDotLine,
                                              Qt::DashDotDotLine, Qt::NoPen,    Qt::SolidLine};
    return lineType >= 0 && lineType < 7 ? styles[lineType] : Qt::SolidLine;
}

Qt::BrushStyle BrushStyleOfPattern(int brush)
{
    static constexpr Qt::BrushStyle styles[] = {Qt::SolidPattern, Qt::NoBrush,       Qt::HorPattern,
                                                Qt::VerPattern,   Qt::FDiagPattern,  Qt::BDiagPattern,
                                                Qt::CrossPattern, Qt::DiagCrossPattern};
    return brush >= 0 && brush < 8 ? styles[brush] : Qt::SolidPattern;
}

namespace {

QPixmap patternPicture(PatternKind kind, int index)
{
    const int w = 48, h = 16;
    QPixmap picture(w, h);
    picture.fill(Qt::white);
    QPainter painter(&picture);
    switch (kind) {
    case PatternKind::Symbol: {
        TCanvas canvas(painter);
        DrawPointSymbol(canvas, w / 2, h / 2, 0, 5, static_cast<std::uint8_t>(index));
        break;
    }
    case PatternKind::Line:
        painter.setPen(QPen(Qt::black, 1, PenStyleOfLineType(index)));
        painter.drawLine(2, h / 2, w - 3, h / 2);
        break;
    case PatternKind::Brush:
        painter.setPen(Qt::black);
        painter.setBrush(QBrush(Qt::black, BrushStyleOfPattern(index)));
        painter.drawRect(2, 2, w - 5, h - 5);
        break;
    }
    return picture;
}

}  // namespace

TPatternCombo::TPatternCombo(PatternKind kind, int count, QWidget* parent) : QComboBox(parent), kind_(kind)
{
    setIconSize(QSize(48, 16));
    for (int i = 0; i < count; ++i)
        addItem(QIcon(patternPicture(kind, i)), QString());
}

TColorPanel::TColorPanel(QWidget* parent) : QPushButton(parent)
{
    setFixedSize(40, 20);
    connect(this, &QPushButton::clicked, this, &TColorPanel::choose);
    SetColor(0);
}

void TColorPanel::SetColor(TColor color)
{
    color_ = color;
    setStyleSheet(QStringLiteral("background-color: %1; border: 1px solid gray;").arg(ToQColor(color).name()));
}

void TColorPanel::choose()
{
    QColorDialog dialog(ToQColor(color_), this);
    if (RunModal(dialog) != mrOK && dialog.result() != QDialog::Accepted)
        return;
    SetColor(FromQColor(dialog.selectedColor()));
    emit ColorChosen(color_);
}

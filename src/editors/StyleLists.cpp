/*
 * Maps TColor values to and from QColor and maps pattern indices to Qt pen and brush styles. It
 * also provides the combo box and colour button that the style editors use. TPatternCombo fills
 * itself with one picture per index, drawn by patternPicture. Line lists instead paint the pen
 * pattern directly: through LinePatternDelegate in the drop-down and through paintEvent in the
 * closed box. TColorPanel shows its colour through a style sheet and emits ColorChosen only after
 * the user picks in the colour dialog.
 */
#include "StyleLists.h"

#include "CanvasDrawing.h"
#include "ModalRun.h"

#include <QApplication>
#include <QColorDialog>
#include <QPainter>
#include <QPixmap>
#include <QStyleOptionComboBox>
#include <QStylePainter>
#include <QStyledItemDelegate>

QColor ToQColor(TColor color)
{
    // TColor keeps red in the low byte, green in the next and blue in the third; higher bits are
    // ignored. Example: 0x00FF00 gives QColor(0, 255, 0), and 0x0000FF gives pure red.
    return QColor(color & 0xFF, (color >> 8) & 0xFF, (color >> 16) & 0xFF);
}

TColor FromQColor(const QColor& color)
{
    // This is the inverse of ToQColor. Alpha is dropped, so the result has no bits above the blue
    // byte.
    return static_cast<TColor>(color.red() | (color.green() << 8) | (color.blue() << 16));
}

Qt::PenStyle PenStyleOfLineType(int lineType)
{
    static constexpr Qt::PenStyle styles[] = {Qt::SolidLine,      Qt::DashLine, Qt::DotLine, Qt::DashDotLine,
                                              Qt::DashDotDotLine, Qt::NoPen,    Qt::SolidLine};
    // Index 6 draws solid like index 0. Any index outside 0 to 6 also falls back to a solid line
    // rather than reading past the table.
    return lineType >= 0 && lineType < 7 ? styles[lineType] : Qt::SolidLine;
}

Qt::BrushStyle BrushStyleOfPattern(int brush)
{
    static constexpr Qt::BrushStyle styles[] = {Qt::SolidPattern, Qt::NoBrush,       Qt::HorPattern,
                                                Qt::VerPattern,   Qt::FDiagPattern,  Qt::BDiagPattern,
                                                Qt::CrossPattern, Qt::DiagCrossPattern};
    // Indices outside 0 to 7 fall back to a solid fill rather than reading past the table.
    return brush >= 0 && brush < 8 ? styles[brush] : Qt::SolidPattern;
}

namespace {

// A symbol drawn at size 11 reaches 11 pixels to each side of its centre and one more to the right
// and below.
constexpr int SymbolSize = 11;

QSize patternPictureSize(PatternKind kind)
{
    // Symbol pictures are 2 * 11 + 4 = 26 pixels high, room for a size-11 symbol centred inside a
    // one-pixel frame. Line and brush pictures are 48 by 16.
    return kind == PatternKind::Symbol ? QSize(48, 2 * SymbolSize + 4) : QSize(48, 16);
}

// frame: the list's colour, around a symbol's white box.
QPixmap patternPicture(PatternKind kind, int index, const QColor& frame)
{
    const int w = patternPictureSize(kind).width(), h = patternPictureSize(kind).height();
    QPixmap picture(w, h);
    picture.fill(Qt::white);
    QPainter painter(&picture);
    switch (kind) {
    case PatternKind::Symbol: {
        painter.setPen(frame);
        painter.setBrush(Qt::white);
        painter.drawRect(0, 0, w - 1, h - 1);
        TCanvas canvas(painter);
        // The symbol is centred at (24, 13) of the 48 by 26 picture.
        DrawPointSymbol(canvas, w / 2, h / 2, 0, SymbolSize, static_cast<std::uint8_t>(index));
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

// The item's pen pattern as a black line of width 1 across the whole rectangle, at its middle.
void drawLinePattern(QPainter& painter, const QRect& rect, int lineType)
{
    painter.save();
    painter.setPen(QPen(Qt::black, 1, PenStyleOfLineType(lineType)));
    const int y = rect.top() + rect.height() / 2;
    painter.drawLine(rect.left(), y, rect.right(), y);
    painter.restore();
}

// The drop-down items of a line list: the background as the style draws it, then the line.
class LinePatternDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        QStyleOptionViewItem item = option;
        initStyleOption(&item, index);
        // Icon, text and decoration are removed before the style draws, so only the background and
        // the selection highlight remain under the line.
        item.icon = QIcon();
        item.text.clear();
        item.features &= ~QStyleOptionViewItem::HasDecoration;
        const QStyle* style = item.widget ? item.widget->style() : QApplication::style();
        style->drawControl(QStyle::CE_ItemViewItem, &item, painter, item.widget);
        // The line spans option.rect, the full item width. Its pattern comes from the row index,
        // which equals the entry index set up in the constructor.
        drawLinePattern(*painter, option.rect, index.row());
    }
};

}  // namespace

TPatternCombo::TPatternCombo(PatternKind kind, int count, QWidget* parent) : QComboBox(parent), kind_(kind)
{
    // The pictures also give the list its size; a line list draws its lines itself, list-wide.
    setIconSize(patternPictureSize(kind));
    for (int i = 0; i < count; ++i)
        addItem(QIcon(patternPicture(kind, i, palette().color(QPalette::Base))), QString());
    if (kind == PatternKind::Line)
        setItemDelegate(new LinePatternDelegate(this));
}

void TPatternCombo::paintEvent(QPaintEvent* event)
{
    if (kind_ != PatternKind::Line) {
        QComboBox::paintEvent(event);
        return;
    }
    QStylePainter painter(this);
    QStyleOptionComboBox option;
    initStyleOption(&option);
    // Icon and text are cleared so the closed box draws only its frame and arrow before the line
    // goes into the edit field. With no current item (-1), the field stays empty.
    option.currentIcon = QIcon();
    option.currentText.clear();
    painter.drawComplexControl(QStyle::CC_ComboBox, option);
    if (currentIndex() >= 0)
        drawLinePattern(painter,
                        style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, this),
                        currentIndex());
}

TColorPanel::TColorPanel(QWidget* parent) : QPushButton(parent)
{
    setFixedSize(40, 20);
    connect(this, &QPushButton::clicked, this, &TColorPanel::choose);
    // The panel starts at colour 0. SetColor does not emit ColorChosen, so a colour set from code
    // never looks like a user choice.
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
    // The colour is taken when either RunModal returns mrOK or the dialog's result is Accepted.
    // Otherwise the panel keeps its colour and emits nothing.
    if (RunModal(dialog) != mrOK && dialog.result() != QDialog::Accepted)
        return;
    SetColor(FromQColor(dialog.selectedColor()));
    emit ColorChosen(color_);
}

// Markdown laid out on pages with Qt's text document, as the manual and the worksheets are printed.

#include "MarkdownPages.h"

#include "MathFormula.h"

#include <QAbstractTextDocumentLayout>
#include <QColor>
#include <QFile>
#include <QDir>
#include <QFont>
#include <QFontMetricsF>
#include <QImage>
#include <QImageReader>
#include <QPainter>
#include <QSvgRenderer>
#include <QTextObjectInterface>
#include <QUrl>
#include <QPaintDevice>
#include <QRegularExpression>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextDocumentFragment>
#include <QTextFrame>
#include <QTextLayout>
#include <QTextList>
#include <QTextTable>
#include <QTextBoundaryFinder>

#include <algorithm>
#include <cmath>
#include <memory>

namespace {

const QChar kMarkOpen(0xE000);
const QChar kMarkClose(0xE001);
// Formulas within the text, formulas of their own and figures, each followed by its number.
const QChar kInlineOpen(0xE002);
const QChar kInlineClose(0xE003);
const QChar kDisplayOpen(0xE004);
const QChar kDisplayClose(0xE005);
const QChar kFigureOpen(0xE006);
const QChar kFigureClose(0xE007);

constexpr int kFormulaObject = QTextFormat::UserObject + 1;
constexpr int kVectorFigureObject = QTextFormat::UserObject + 2;
constexpr int kObjectIndex = QTextFormat::UserProperty + 1;
// A block kept on the page of the block after it (headings, figures above their caption).
constexpr int kKeepWithNext = QTextFormat::UserProperty + 2;
// A block moved to the next page to keep it with the block after it (not a chapter's page break).
constexpr int kMovedToNextPage = QTextFormat::UserProperty + 3;

// Draws the formulas and the vector figures placed in the text. Formulas within the text are
// centred on the line's middle by the layout (Qt gives an inline object no depth below the baseline
// otherwise), so each is given a height that puts its own baseline on the line's.
class MarkdownObjects : public QObject, public QTextObjectInterface {
    Q_OBJECT
    Q_INTERFACES(QTextObjectInterface)

public:
    MarkdownObjects(QTextDocument& doc, const MarkdownSources& sources, QPaintDevice& device)
        : QObject(&doc), device_(device)
    {
        QFont font(QStringLiteral("DejaVu Serif"));
        font.setPointSizeF(doc.defaultFont().pointSizeF());
        font.setStyleStrategy(doc.defaultFont().styleStrategy());
        tagFont_ = font;
        for (const MarkdownFormula& source : sources.Formulas) {
            MathFormula formula;
            QString error;
            LayOutFormula(source.Tex, source.Display, font, &device, formula, error);  // checked when read
            formulas_.push_back(std::move(formula));
        }
        for (const MarkdownFigure& figure : sources.Figures)
            figures_.push_back(figure.Path.endsWith(QLatin1String(".svg"), Qt::CaseInsensitive)
                                   ? std::make_unique<QSvgRenderer>(figure.Path)
                                   : nullptr);
        doc.documentLayout()->registerHandler(kFormulaObject, this);
        doc.documentLayout()->registerHandler(kVectorFigureObject, this);
        calibrate(doc);
    }

    QTextCharFormat formulaFormat(int index, bool display) const
    {
        QTextCharFormat format;
        format.setObjectType(kFormulaObject);
        format.setProperty(kObjectIndex, index);
        if (!display)
            format.setVerticalAlignment(QTextCharFormat::AlignMiddle);
        return format;
    }

    QSvgRenderer* vectorFigure(int index) const
    {
        return index >= 0 && index < int(figures_.size()) ? figures_[size_t(index)].get() : nullptr;
    }

    // The size of a figure in the layout's pixels: its own (by its resolution) but no wider than
    // the text and no taller than most of a page.
    QSizeF figureSize(QSizeF natural, const QTextDocument& doc) const
    {
        const double widest = doc.pageSize().width() * 0.98;
        const double tallest = doc.pageSize().height() * 0.6;
        double scale = 1.0;
        if (natural.width() > widest)
            scale = widest / natural.width();
        if (natural.height() * scale > tallest)
            scale = tallest / natural.height();
        return natural * scale;
    }

    QSizeF intrinsicSize(QTextDocument* doc, int position, const QTextFormat& format) override
    {
        const int index = format.intProperty(kObjectIndex);
        if (format.objectType() == kVectorFigureObject) {
            QSvgRenderer* svg = vectorFigure(index);
            if (!svg)
                return QSizeF();
            // SVG sizes are in pixels of 96 to the inch.
            return figureSize(QSizeF(svg->defaultSize()) * (device_.logicalDpiX() / 96.0), *doc);
        }
        if (index < 0 || index >= int(formulas_.size()))
            return QSizeF();
        const MathFormula& f = formulas_[size_t(index)];
        if (format.toCharFormat().verticalAlignment() == QTextCharFormat::AlignMiddle)
            return QSizeF(f.Box.Width, 2 * std::max(f.Box.Ascent - shift_, f.Box.Descent + shift_));
        return QSizeF(std::max(f.Box.Width + tagWidth(f) * 2, available(*doc, position)), f.Box.Height());
    }

    void drawObject(QPainter* painter, const QRectF& rect, QTextDocument*, int, const QTextFormat& format) override
    {
        const int index = format.intProperty(kObjectIndex);
        if (format.objectType() == kVectorFigureObject) {
            if (QSvgRenderer* svg = vectorFigure(index))
                svg->render(painter, rect);
            return;
        }
        if (index < 0 || index >= int(formulas_.size()))
            return;
        const MathFormula& f = formulas_[size_t(index)];
        painter->save();
        painter->setPen(Qt::black);
        if (format.toCharFormat().verticalAlignment() == QTextCharFormat::AlignMiddle) {
            DrawFormula(*painter, f.Box, QPointF(rect.left(), rect.top() + rect.height() / 2 + shift_));
        } else {
            const double baseline = rect.top() + f.Box.Ascent;
            DrawFormula(*painter, f.Box, QPointF(rect.left() + (rect.width() - f.Box.Width) / 2, baseline));
            if (!f.Tag.isEmpty()) {
                painter->setFont(tagFont_);
                const QString tag = QLatin1Char('(') + f.Tag + QLatin1Char(')');
                const double width = QFontMetricsF(tagFont_, painter->device()).horizontalAdvance(tag);
                painter->drawText(QPointF(rect.right() - width, baseline), tag);
            }
        }
        painter->restore();
    }

private:
    double tagWidth(const MathFormula& f) const
    {
        if (f.Tag.isEmpty())
            return 0;
        return QFontMetricsF(tagFont_, &device_).horizontalAdvance(QLatin1Char('(') + f.Tag + QStringLiteral(") "));
    }

    // The width a display formula has: the text's, less the indent of its list or block.
    static double available(const QTextDocument& doc, int position)
    {
        const QTextBlock block = doc.findBlock(position);
        if (QTextCursor(block).currentTable())
            return 0;
        double indent = block.blockFormat().leftMargin() + block.blockFormat().indent() * doc.indentWidth();
        if (const QTextList* list = block.textList())
            indent += list->format().indent() * doc.indentWidth();
        return std::max(0.0, doc.pageSize().width() - indent - 2 * doc.documentMargin());
    }

    // How far the layout puts an object centred on the line above the middle of its height.
    void calibrate(const QTextDocument& doc)
    {
        QTextDocument probe;
        probe.setDefaultFont(doc.defaultFont());
        probe.documentLayout()->setPaintDevice(&device_);
        probe.documentLayout()->registerHandler(kFormulaObject, this);
        formulas_.emplace_back();
        formulas_.back().Box.Ascent = 500;
        formulas_.back().Box.Descent = 500;
        formulas_.back().Box.Width = 10;
        QTextCursor(&probe).insertText(QString(QChar::ObjectReplacementCharacter),
                                       formulaFormat(int(formulas_.size()) - 1, false));
        probe.documentLayout()->documentSize();
        const QTextLine line = probe.begin().layout()->lineAt(0);
        if (line.isValid())
            shift_ = (line.ascent() - line.descent()) / 2;
        formulas_.pop_back();
        probe.documentLayout()->unregisterHandler(kFormulaObject, this);
    }

    QPaintDevice& device_;
    QFont tagFont_;
    std::vector<MathFormula> formulas_;
    std::vector<std::unique_ptr<QSvgRenderer>> figures_;
    double shift_ = 0;
};

double tableUnit(const QPaintDevice* device);

int pageOf(double y, double pageHeight)
{
    return int(std::floor(y / pageHeight));
}

// Where a block is read: its first line; a table at its first row (Qt moves the rows of a table that
// does not begin on a page to the next one without moving the table's frame).
double readTop(const QTextDocument& doc, const QTextBlock& block)
{
    if (const QTextTable* table = QTextCursor(block).currentTable())
        return LineTop(doc, table->cellAt(0, 0).firstPosition());
    return LineTop(doc, block.position());
}

double lastLineTop(const QTextDocument& doc, const QTextBlock& block)
{
    const QTextLayout* layout = block.layout();
    if (!layout || layout->lineCount() == 0)
        return LineTop(doc, block.position());
    return doc.documentLayout()->blockBoundingRect(block).top() + layout->lineAt(layout->lineCount() - 1).y();
}

// The top of the first and the bottom of the last line of the blocks from first to last.
std::pair<double, double> linesSpan(const QTextDocument& doc, QTextBlock first, const QTextBlock& last)
{
    double top = 1e300, bottom = -1e300;
    for (QTextBlock block = first; block.isValid() && block.position() <= last.position(); block = block.next()) {
        const QTextLayout* layout = block.layout();
        const double y = doc.documentLayout()->blockBoundingRect(block).top();
        for (int i = 0; layout && i < layout->lineCount(); ++i) {
            top = std::min(top, y + layout->lineAt(i).y());
            bottom = std::max(bottom, y + layout->lineAt(i).y() + layout->lineAt(i).height());
        }
    }
    return {top, bottom};
}

bool startsPage(const QTextBlock& block)
{
    return block.blockFormat().pageBreakPolicy() & QTextFormat::PageBreak_AlwaysBefore;
}

void breakBefore(const QTextBlock& block)
{
    QTextBlockFormat format = block.blockFormat();
    format.setPageBreakPolicy(QTextFormat::PageBreak_AlwaysBefore);
    format.setProperty(kMovedToNextPage, true);
    QTextCursor(block).setBlockFormat(format);
}

// A block (or table) moved to the next page that the block before it now follows there goes on after
// it: a break of its own would leave that block alone on its page.
void followOnto(const QTextBlock& block)
{
    if (QTextTable* table = QTextCursor(block).currentTable()) {
        QTextTableFormat format = table->format();
        if (!format.boolProperty(kMovedToNextPage))
            return;
        format.setPageBreakPolicy(QTextFormat::PageBreak_Auto);
        format.clearProperty(kMovedToNextPage);
        table->setFormat(format);
        return;
    }
    QTextBlockFormat format = block.blockFormat();
    if (!format.boolProperty(kMovedToNextPage))
        return;
    format.setPageBreakPolicy(QTextFormat::PageBreak_Auto);
    format.clearProperty(kMovedToNextPage);
    QTextCursor(block).setBlockFormat(format);
}

// Keeps the first row of the table that runs over a page's foot, but is less than half a page high,
// whole on the next page: an empty line at the end of the row before it reaches down to where the
// row's last line on this page ends (which Qt let stand, so the empty line fits too), and the row's
// cells, which then all begin below that, go to the next page (as Qt moves a row whose cells all
// begin there). Where the row is the header or the first below it, the table starts on the next
// page. inserted gets the position of a block put in. False when every row keeps to its page.
bool keepTableRowsWhole(QTextDocument& doc, QTextTable& table, double pageHeight, std::vector<int>& inserted)
{
    // The lines of a cell, as (top, bottom) in the document.
    auto cellLines = [&doc](const QTextTableCell& cell) {
        std::vector<std::pair<double, double>> lines;
        for (QTextBlock block = doc.findBlock(cell.firstPosition());
             block.isValid() && block.position() <= cell.lastPosition(); block = block.next()) {
            const QTextLayout* layout = block.layout();
            const double y = doc.documentLayout()->blockBoundingRect(block).top();
            for (int i = 0; layout && i < layout->lineCount(); ++i)
                lines.emplace_back(y + layout->lineAt(i).y(), y + layout->lineAt(i).y() + layout->lineAt(i).height());
        }
        return lines;
    };
    for (int r = 0; r < table.rows(); ++r) {
        std::vector<std::pair<double, double>> lines;
        for (int c = 0; c < table.columns(); ++c) {
            const QTextTableCell cell = table.cellAt(r, c);
            if (cell.row() != r || cell.column() != c || cell.rowSpan() > 1)
                continue;
            const std::vector<std::pair<double, double>> more = cellLines(cell);
            lines.insert(lines.end(), more.begin(), more.end());
        }
        if (lines.empty())
            continue;
        const auto [first, last] = std::minmax_element(lines.begin(), lines.end());
        const int page = pageOf(first->first, pageHeight);
        if (page == pageOf(last->first, pageHeight) || last->second - first->first > pageHeight / 2)
            continue;
        if (r <= table.format().headerRowCount()) {
            QTextTableFormat format = table.format();
            if (format.pageBreakPolicy() & QTextFormat::PageBreak_AlwaysBefore)
                continue;
            format.setPageBreakPolicy(QTextFormat::PageBreak_AlwaysBefore);
            format.setProperty(kMovedToNextPage, true);
            table.setFormat(format);
            return true;
        }
        double foot = 0;  // the bottom of the row's last line on this page
        for (const auto& [top, bottom] : lines)
            if (pageOf(top, pageHeight) == page)
                foot = std::max(foot, bottom);
        const QTextTableCell above = table.cellAt(r - 1, 0);
        const std::vector<std::pair<double, double>> aboveLines = cellLines(above);
        QTextCursor end = above.lastCursorPosition();
        // Qt sets margins and line heights in pixels of 96 to the inch.
        const double unit = tableUnit(doc.documentLayout()->paintDevice());
        const double from = (aboveLines.empty() ? 0 : aboveLines.back().second) + end.blockFormat().bottomMargin() * unit;
        if (aboveLines.empty() || foot <= from)
            continue;
        QTextBlockFormat spacer;
        spacer.setLineHeight((foot - from) / unit, QTextBlockFormat::FixedHeight);
        end.insertBlock(spacer, end.charFormat());
        inserted.push_back(end.position() - 1);
        return true;
    }
    return false;
}

// What belongs together is not parted by a page's foot: a heading (and a figure) and the block after
// it, a paragraph that ends in a colon and what it introduces, a short list (a third of a page at
// most: the questions of a sheet), a table row. Each change moves what follows it, so the document
// is laid out again after each, until nothing moves; what comes before a change stays as it is.
// Returns the positions at which a block was put in, each as the document stood then.
std::vector<int> keepTogether(QTextDocument& doc, double pageHeight)
{
    std::vector<int> inserted;
    for (int pass = 0; pass < 200; ++pass) {
        LayOutDocument(doc);
        bool moved = false;
        std::vector<const QTextTable*> tables;
        for (QTextBlock block = doc.begin(); block.isValid() && !moved; block = block.next()) {
            if (QTextTable* table = QTextCursor(block).currentTable()) {
                if (std::find(tables.begin(), tables.end(), table) == tables.end()) {
                    tables.push_back(table);
                    moved = keepTableRowsWhole(doc, *table, pageHeight, inserted);
                }
                continue;
            }
            if (startsPage(block))
                continue;
            if (QTextList* list = block.textList(); list && list->item(0) == block) {
                const auto [top, bottom] = linesSpan(doc, block, list->item(list->count() - 1));
                if (pageOf(top, pageHeight) != pageOf(bottom - 1, pageHeight) && bottom - top <= pageHeight / 3) {
                    breakBefore(block);
                    moved = true;
                    continue;
                }
            }
            const QTextBlockFormat format = block.blockFormat();
            const bool introduces = block.text().trimmed().endsWith(QLatin1Char(':'));
            if (format.headingLevel() < 1 && !format.boolProperty(kKeepWithNext) && !introduces)
                continue;
            QTextBlock next = block.next();
            while (next.isValid() && next.text().isEmpty() && !QTextCursor(next).currentTable())
                next = next.next();
            if (!next.isValid())
                continue;
            // A paragraph that runs over the page's foot is read on from its last line.
            const double here = introduces ? lastLineTop(doc, block) : LineTop(doc, block.position());
            if (pageOf(here, pageHeight) == pageOf(readTop(doc, next), pageHeight))
                continue;
            breakBefore(block);
            followOnto(next);
            moved = true;
        }
        if (!moved)
            break;
    }
    return inserted;
}

// Qt draws every line of a paragraph whose box reaches into the page being drawn, the lines of the
// neighbouring page included: clipped away on paper, they are still text of the page, which readers
// find, copy and extract twice. So a paragraph that runs over a page's foot is cut into two where its
// lines change page; the lines keep their places (the second part starts the next page, as they did).
// Returns the positions at which a block was inserted, in increasing order.
std::vector<int> splitParagraphsAtPageBreaks(QTextDocument& doc, double pageHeight)
{
    std::vector<int> cuts;
    for (QTextBlock block = doc.begin(); block.isValid(); block = block.next()) {
        const QTextLayout* layout = block.layout();
        if (!layout || layout->lineCount() < 2)
            continue;
        const double top = doc.documentLayout()->blockBoundingRect(block).top();
        int page = int(std::floor((top + layout->lineAt(0).y()) / pageHeight));
        for (int i = 1; i < layout->lineCount(); ++i) {
            const QTextLine line = layout->lineAt(i);
            const int linePage = int(std::floor((top + line.y()) / pageHeight));
            if (linePage != page)
                cuts.push_back(block.position() + line.textStart());
            page = linePage;
        }
    }
    // From the end, so that the positions still to cut stay where they are.
    for (auto it = cuts.rbegin(); it != cuts.rend(); ++it) {
        QTextCursor cursor(&doc);
        cursor.setPosition(*it);
        const QTextBlockFormat previous = cursor.blockFormat();
        cursor.insertBlock();
        QTextBlock rest = cursor.block();
        // The rest of a list item is no item of its own: no second bullet, the item's indent.
        if (QTextList* list = rest.textList())
            list->remove(rest);
        QTextBlockFormat format = rest.blockFormat();
        format.setTopMargin(0);
        format.setTextIndent(0);
        // A table cell goes on over the page's foot by itself.
        if (!cursor.currentTable())
            format.setPageBreakPolicy(QTextFormat::PageBreak_AlwaysBefore);
        cursor.setBlockFormat(format);
        QTextBlockFormat first = previous;
        first.setBottomMargin(0);
        QTextCursor(rest.previous()).setBlockFormat(first);
    }
    for (size_t i = 0; i < cuts.size(); ++i)
        cuts[i] += int(i);  // each earlier cut moved the later ones on by its separator
    return cuts;
}

// Tables read from Markdown get thin ruled cells (half a point: the layout counts in the device's
// pixels) and a little room around the text.
void styleTables(QTextDocument& doc)
{
    const QPaintDevice* device = doc.documentLayout()->paintDevice();
    const double rule = 0.5 * (device ? device->logicalDpiY() : 72) / 72.0;
    for (QTextBlock block = doc.begin(); block.isValid(); block = block.next()) {
        QTextCursor cursor(block);
        QTextTable* table = cursor.currentTable();
        if (!table)
            continue;
        QTextTableFormat format = table->format();
        format.setBorder(rule);
        format.setBorderCollapse(true);
        format.setBorderBrush(QColor(140, 140, 140));
        format.setCellPadding(4);
        format.setCellSpacing(0);
        format.setWidth(QTextLength(QTextLength::PercentageLength, 100));
        // Markdown tables have one header row; it is repeated on each page the table runs over.
        format.setHeaderRowCount(1);
        table->setFormat(format);
    }
}

// The room the columns need, their text at scale.
double tableWidth(const std::vector<double>& columns, double overhead, double scale)
{
    double width = 0;
    for (const double column : columns)
        width += column * scale + overhead;
    return width;
}

// The largest font scale, in steps of a twentieth down to the smallest a table is set in, at which
// the columns fit; 0 when none does.
double fittingScale(const std::vector<double>& columns, double overhead, double available)
{
    for (int step = 20; step >= int(std::lround(kSmallestTableFont * 20)); --step)
        if (tableWidth(columns, overhead, step / 20.0) <= available)
            return step / 20.0;
    return 0;
}

// Splits the columns (in order) into as few runs as fit beside the key width, then evens the runs
// out: the narrowest limit that still needs no more runs.
std::vector<std::vector<int>> cutColumns(const std::vector<int>& order, const std::vector<double>& widths,
                                         double key, double available)
{
    auto runs = [&](double limit) {
        std::vector<std::vector<int>> out;
        double width = 0;
        for (const int c : order) {
            if (out.empty() || (width + widths[size_t(c)] > limit && width > 0)) {
                out.emplace_back();
                width = key;
            }
            out.back().push_back(c);
            width += widths[size_t(c)];
        }
        return out;
    };
    const size_t fewest = runs(available).size();
    double low = key, high = available;
    for (int i = 0; i < 40; ++i) {
        const double middle = (low + high) / 2;
        (runs(middle).size() <= fewest ? high : low) = middle;
    }
    return runs(high);
}

// The words of a text that hold a digit, [start, end): numbers with their sign, decimal point and
// the signs stuck to them ("-0.0100000000", "(x0,"). They are never broken across lines, although
// Qt's line breaker would break some ("0." above "0100000000").
std::vector<std::pair<int, int>> numberWords(const QString& text)
{
    std::vector<std::pair<int, int>> words;
    for (int i = 0; i < text.size();) {
        if (text[i].isSpace()) {
            ++i;
            continue;
        }
        int end = i;
        bool digit = false;
        while (end < text.size() && !text[end].isSpace())
            digit = text[end++].isDigit() || digit;
        if (digit)
            words.emplace_back(i, end);
        i = end;
    }
    return words;
}

bool withinNumber(const std::vector<std::pair<int, int>>& numbers, int position)
{
    return std::any_of(numbers.begin(), numbers.end(),
                       [position](const auto& word) { return word.first < position && position < word.second; });
}

// The widths of a cell's text in the layout's pixels: its widest piece that cannot be broken across
// lines (between two of the places where the text may break, none within a number), and its
// paragraphs each on one line. A little generous: the layout rounds glyph positions on its own.
struct CellWidths {
    double Least = 0;
    double Natural = 0;
};

CellWidths measureCell(const QTextTableCell& cell, const QFont& font, QPaintDevice* device)
{
    CellWidths widths;
    for (auto it = cell.begin(); !it.atEnd(); ++it) {
        const QTextBlock block = it.currentBlock();
        const QString text = block.text();
        if (text.trimmed().isEmpty())
            continue;
        QTextLayout layout(text, font, device);
        layout.setFormats(block.textFormats());
        layout.beginLayout();
        QTextLine line = layout.createLine();
        line.setLineWidth(1e6);
        layout.endLayout();
        widths.Natural = std::max(widths.Natural, line.naturalTextWidth());
        const std::vector<std::pair<int, int>> numbers = numberWords(text);
        QTextBoundaryFinder breaks(QTextBoundaryFinder::Line, text);
        int start = 0;
        for (qsizetype at = breaks.toNextBoundary(); at >= 0; at = breaks.toNextBoundary()) {
            if (at < text.size() && withinNumber(numbers, int(at)))
                continue;
            int end = int(at);
            while (end > start && text[end - 1].isSpace())
                --end;
            widths.Least = std::max(widths.Least, line.cursorToX(end) - line.cursorToX(start));
            start = int(at);
        }
    }
    auto generous = [](double width) { return width > 0 ? width * 1.02 + 2 : 0.0; };
    return CellWidths{generous(widths.Least), generous(std::max(widths.Least, widths.Natural))};
}

// Qt counts a table's padding, rules and fixed widths in pixels of 96 to the inch, the text in the
// device's pixels.
double tableUnit(const QPaintDevice* device)
{
    return device ? device->logicalDpiX() / 96.0 : 1.0;
}

// What a column takes besides its text, and the width its columns share, in the device's pixels.
double columnOverhead(const QTextTableFormat& format, const QPaintDevice* device)
{
    return (2 * format.cellPadding() + format.border()) * tableUnit(device);
}

double tableRoom(const QTextDocument& doc, QTextTable& table)
{
    const QPaintDevice* device = doc.documentLayout()->paintDevice();
    // A few pixels spare: a table wider than its room is laid out again with words broken anywhere.
    return doc.documentLayout()->frameBoundingRect(&table).width() - 2 * table.format().border() * tableUnit(device) - 4;
}

// Qt gives a column no less than its widest piece by its own line breaking, which breaks "0.0100000000"
// after "0.", so each column gets its width: at least its widest number or word, then the rest of the
// table's width in equal shares up to what its text takes on one line (as Qt shares it), what is left
// over still by its text's width.
void setColumnWidths(QTextTable& table, double room, QPaintDevice* device, const QFont& font)
{
    QTextTableFormat format = table.format();
    const double overhead = columnOverhead(format, device);
    std::vector<double> least(size_t(table.columns()), 0.0), natural(least);
    for (int r = 0; r < table.rows(); ++r)
        for (int c = 0; c < table.columns(); ++c) {
            const QTextTableCell cell = table.cellAt(r, c);
            if (cell.row() != r || cell.column() != c || cell.columnSpan() > 1)
                continue;
            const CellWidths w = measureCell(cell, font, device);
            least[size_t(c)] = std::max(least[size_t(c)], w.Least);
            natural[size_t(c)] = std::max(natural[size_t(c)], w.Natural);
        }
    std::vector<double> width(least.size());
    double left = room;
    for (size_t c = 0; c < least.size(); ++c) {
        width[c] = least[c] + overhead;
        left -= width[c];
    }
    for (int round = 0; round < 100 && left > 0.5; ++round) {
        size_t open = 0;
        for (size_t c = 0; c < least.size(); ++c)
            open += width[c] < natural[c] + overhead ? 1 : 0;
        if (open == 0)
            break;
        const double share = left / double(open);
        for (size_t c = 0; c < least.size(); ++c) {
            const double more = std::min(share, natural[c] + overhead - width[c]);
            if (more > 0) {
                width[c] += more;
                left -= more;
            }
        }
    }
    double naturalSum = 0;
    for (size_t c = 0; c < least.size(); ++c)
        naturalSum += natural[c] + overhead;
    QList<QTextLength> widths;
    for (size_t c = 0; c < least.size(); ++c) {
        if (left > 0.5 && naturalSum > 0)
            width[c] += left * (natural[c] + overhead) / naturalSum;
        // With collapsed borders Qt's column takes its rule too (half on each side, within its
        // padding): a width less the rule broke a column's widest number ("10. / 5").
        widths.append(QTextLength(QTextLength::FixedLength, width[c] / tableUnit(device)));
    }
    format.setColumnWidthConstraints(widths);
    table.setFormat(format);
}

// A line of a table's cell that starts within a number (where Qt's line breaker saw a place to
// break) starts before the number instead: the blank before it becomes a line separator. The
// column is as wide as its widest number, so the number fits on a line of its own. Positions in the
// document stay where they are.
void keepNumbersWhole(QTextDocument& doc)
{
    for (int pass = 0; pass < 20; ++pass) {
        LayOutDocument(doc);
        bool changed = false;
        for (QTextBlock block = doc.begin(); block.isValid(); block = block.next()) {
            const QTextLayout* layout = block.layout();
            if (!layout || layout->lineCount() < 2 || !QTextCursor(block).currentTable())
                continue;
            const QString text = block.text();
            const std::vector<std::pair<int, int>> numbers = numberWords(text);
            for (int i = 1; i < layout->lineCount(); ++i) {
                const int start = layout->lineAt(i).textStart();
                const auto word = std::find_if(numbers.begin(), numbers.end(), [start](const auto& w) {
                    return w.first < start && start < w.second;
                });
                if (word == numbers.end() || word->first == 0 || text[word->first - 1] != QLatin1Char(' '))
                    continue;
                QTextCursor blank(block);
                blank.setPosition(block.position() + word->first - 1);
                blank.setPosition(block.position() + word->first, QTextCursor::KeepAnchor);
                const QTextCharFormat format = blank.charFormat();
                blank.insertText(QString(QChar::LineSeparator), format);
                changed = true;
                break;  // the block's lines are laid out anew
            }
        }
        if (!changed)
            return;
    }
}

void copyCell(const QTextTableCell& from, const QTextTableCell& to)
{
    QTextTableCell target = to;
    target.setFormat(from.format());
    QTextCursor source = from.firstCursorPosition();
    QTextCursor into = to.firstCursorPosition();
    into.setBlockFormat(source.blockFormat());
    source.setPosition(from.lastCursorPosition().position(), QTextCursor::KeepAnchor);
    if (source.hasSelection())
        into.insertFragment(source.selection());
}

// Sets each table so that no number of a cell is broken across lines (see FitTable): a smaller font,
// or the table replaced by its turned copy or by the parts it is cut into.
void fitTables(QTextDocument& doc)
{
    std::vector<QTextTable*> tables;
    for (QTextBlock block = doc.begin(); block.isValid(); block = block.next())
        if (QTextTable* table = QTextCursor(block).currentTable();
            table && std::find(tables.begin(), tables.end(), table) == tables.end())
            tables.push_back(table);
    if (tables.empty())
        return;
    LayOutDocument(doc);
    QPaintDevice* device = doc.documentLayout()->paintDevice();
    const double basePoints = doc.defaultFont().pointSizeF();
    for (QTextTable* table : tables) {
        const QTextTableFormat format = table->format();
        std::vector<std::vector<double>> cells(size_t(table->rows()), std::vector<double>(size_t(table->columns()), 0.0));
        for (int r = 0; r < table->rows(); ++r)
            for (int c = 0; c < table->columns(); ++c) {
                const QTextTableCell cell = table->cellAt(r, c);
                if (cell.row() != r || cell.column() != c)
                    continue;  // spanned
                cells[size_t(r)][size_t(c)] = measureCell(cell, doc.defaultFont(), device).Least;
            }
        const double available = tableRoom(doc, *table);
        const TableFit fit = FitTable(cells, columnOverhead(format, device), available);

        if (fit.FontScale < 1) {
            QTextCursor all = table->firstCursorPosition();
            all.setPosition(table->lastCursorPosition().position(), QTextCursor::KeepAnchor);
            QTextCharFormat smaller;
            smaller.setFontPointSize(basePoints * fit.FontScale);
            all.mergeCharFormat(smaller);
        }
        if (!fit.Turned && fit.Parts.empty()) {
            setColumnWidths(*table, available, device, doc.defaultFont());
            continue;
        }
        // The new tables go after the old one, which then goes.
        std::vector<std::vector<std::vector<std::pair<int, int>>>> grids;  // [table][row][column] = source cell
        if (fit.Turned) {
            grids.emplace_back();
            for (int c = 0; c < table->columns(); ++c) {
                grids.back().emplace_back();
                for (int r = 0; r < table->rows(); ++r)
                    grids.back().back().emplace_back(r, c);
            }
        }
        for (const std::vector<int>& part : fit.Parts) {
            grids.emplace_back();
            for (int r = 0; r < table->rows(); ++r) {
                grids.back().emplace_back();
                for (const int c : part)
                    grids.back().back().emplace_back(r, c);
            }
        }
        QTextCursor at(&doc);
        at.setPosition(table->lastPosition() + 1);
        for (size_t g = 0; g < grids.size(); ++g) {
            const auto& grid = grids[g];
            QTextTableFormat partFormat = format;
            partFormat.setHeaderRowCount(fit.Turned ? 0 : format.headerRowCount());
            if (g > 0)
                partFormat.setTopMargin(doc.defaultFont().pointSizeF() * device->logicalDpiY() / 72.0);
            QTextTable* copy = at.insertTable(int(grid.size()), int(grid.front().size()), partFormat);
            for (size_t r = 0; r < grid.size(); ++r)
                for (size_t c = 0; c < grid[r].size(); ++c)
                    copyCell(table->cellAt(grid[r][c].first, grid[r][c].second), copy->cellAt(int(r), int(c)));
            setColumnWidths(*copy, available, device, doc.defaultFont());
            at.setPosition(copy->lastPosition() + 1);
        }
        table->removeRows(0, table->rows());
    }
    keepNumbersWhole(doc);
}

// Each chapter starts on a new page; headings get room above them. Margins are in layout pixels.
void styleHeadings(QTextDocument& doc)
{
    bool first = true;
    for (QTextBlock block = doc.begin(); block.isValid(); block = block.next()) {
        const int level = block.blockFormat().headingLevel();
        if (level < 1)
            continue;
        QTextBlockFormat format = block.blockFormat();
        if (level == 1 && !first)
            format.setPageBreakPolicy(QTextFormat::PageBreak_AlwaysBefore);
        format.setTopMargin(level == 1 ? 0 : level == 2 ? 36 : 24);
        format.setBottomMargin(level == 1 ? 30 : 10);
        QTextCursor(block).setBlockFormat(format);
        first = false;
    }
}

}  // namespace

TableFit FitTable(const std::vector<std::vector<double>>& cells, double overhead, double available)
{
    TableFit fit;
    const size_t rows = cells.size();
    size_t columnCount = 0;
    for (const std::vector<double>& row : cells)
        columnCount = std::max(columnCount, row.size());
    if (rows == 0 || columnCount == 0)
        return fit;
    std::vector<double> columns(columnCount, 0.0);
    for (const std::vector<double>& row : cells)
        for (size_t c = 0; c < row.size(); ++c)
            columns[c] = std::max(columns[c], row[c]);
    if (const double scale = fittingScale(columns, overhead, available); scale > 0) {
        fit.FontScale = scale;
        return fit;
    }
    // One row below the header: each column becomes a row, its header beside its value.
    if (rows == 2) {
        std::vector<double> turned(2, 0.0);
        for (size_t c = 0; c < columnCount; ++c)
            for (size_t r = 0; r < 2; ++r)
                turned[r] = std::max(turned[r], c < cells[r].size() ? cells[r][c] : 0.0);
        if (const double scale = fittingScale(turned, overhead, available); scale > 0) {
            fit.FontScale = scale;
            fit.Turned = true;
            return fit;
        }
    }
    const bool repeatKey = rows > 2 && columnCount > 2;
    std::vector<int> order;
    std::vector<double> widths;
    for (size_t c = 0; c < columnCount; ++c) {
        widths.push_back(columns[c] + overhead);
        if (!repeatKey || c > 0)
            order.push_back(int(c));
    }
    const double key = repeatKey ? widths[0] : 0;
    fit.Parts = cutColumns(order, widths, key, available);
    for (std::vector<int>& part : fit.Parts) {
        if (repeatKey)
            part.insert(part.begin(), 0);
        // A column too wide on its own takes the font down as far as it must.
        std::vector<double> partColumns;
        for (const int c : part)
            partColumns.push_back(columns[size_t(c)]);
        const double text = tableWidth(partColumns, 0, 1);
        const double room = available - tableWidth(partColumns, overhead, 0);
        if (text > room && text > 0)
            fit.FontScale = std::min(fit.FontScale, std::max(0.5, std::floor(room / text * 20) / 20));
    }
    return fit;
}

QString MarkAnchors(const QString& text, std::vector<QStringList>& anchors, QStringList& unplaced)
{
    // A keyword may hold blanks (the options dialog's page names).
    static const QRegularExpression markLine(QStringLiteral("^\\s*(\\{#[^{}]+\\}\\s*)+$"));
    static const QRegularExpression mark(QStringLiteral("\\{#([^{}]+)\\}"));
    static const QRegularExpression lead(
        QStringLiteral("^(\\s{0,3}#{1,6}\\s+|\\s*(?:[-*+]|\\d+[.)])\\s+|\\s*\\|\\s*|\\s*)"));
    QStringList out;
    QStringList pending;
    const QStringList lines = QString(text).remove(QLatin1Char('\r')).split(QLatin1Char('\n'));
    for (int i = 0; i < lines.size(); ++i) {
        QString line = lines[i];
        if (markLine.match(line).hasMatch()) {
            for (auto it = mark.globalMatch(line); it.hasNext();)
                pending.append(it.next().captured(1));
            continue;
        }
        if (!pending.isEmpty() && !line.trimmed().isEmpty()) {
            const int at = int(lead.match(line).capturedLength());
            line.insert(at, kMarkOpen + QString::number(anchors.size()) + kMarkClose);
            anchors.push_back(pending);
            pending.clear();
        }
        out.append(line);
    }
    unplaced = pending;
    return out.join(QLatin1Char('\n'));
}

QString ReadMarkedMarkdown(const QFileInfoList& files, std::vector<QStringList>& anchors, QString& error)
{
    MarkdownSources sources;
    if (!ReadMarkedMarkdown(files, sources, error))
        return QString();
    anchors = std::move(sources.Anchors);
    return sources.Text;
}

double LineTop(const QTextDocument& doc, int position)
{
    const QTextBlock block = doc.findBlock(position);
    const QRectF rect = doc.documentLayout()->blockBoundingRect(block);
    double y = rect.top();
    if (const QTextLayout* layout = block.layout()) {
        const QTextLine line = layout->lineForTextPosition(position - block.position());
        if (line.isValid())
            y += line.y();
    }
    return y;
}

void StyleDocument(QTextDocument& doc, QPaintDevice& device, const QSizeF& page)
{
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPointSizeF(10);
    // No ligatures: a reader that finds, copies or extracts the text gets "fi", not one sign for it.
    font.setStyleStrategy(QFont::PreferNoShaping);
    doc.setDefaultFont(font);
    doc.documentLayout()->setPaintDevice(&device);
    doc.setPageSize(page);
}

int LayOutDocument(QTextDocument& doc)
{
    // From scratch: after several changes (formats, removed markers) the lazy layout keeps some blocks
    // without lines, which then take no room and are never drawn.
    doc.markContentsDirty(0, doc.characterCount());
    doc.documentLayout()->blockBoundingRect(doc.lastBlock());
    return doc.pageCount();
}

std::vector<int> LayOutMarkdown(QTextDocument& doc, const QString& markdown, int markers, QPaintDevice& device,
                                const QSizeF& page)
{
    MarkdownSources sources;
    sources.Text = markdown;
    sources.Anchors.resize(size_t(std::max(markers, 0)));
    return LayOutMarkdown(doc, sources, device, page);
}

namespace {

QString markerText(QChar open, size_t index, QChar close)
{
    return open + QString::number(qsizetype(index)) + close;
}

// Replaces the $...$ of one paragraph (its lines joined) by markers; code spans stay as they are,
// \$ is a dollar.
QString takeInlineFormulas(const QString& paragraph, const QString& fileName, int firstLine, MarkdownSources& sources,
                           QStringList& errors)
{
    auto lineOf = [&](qsizetype at) { return firstLine + int(paragraph.left(at).count(QLatin1Char('\n'))); };
    auto where = [&](qsizetype at) { return fileName + QLatin1Char(':') + QString::number(lineOf(at)); };
    QString out;
    qsizetype k = 0;
    while (k < paragraph.size()) {
        const QChar c = paragraph[k];
        if (c == QLatin1Char('`')) {
            qsizetype run = k;
            while (run < paragraph.size() && paragraph[run] == QLatin1Char('`'))
                ++run;
            const QString ticks = paragraph.mid(k, run - k);
            const qsizetype close = paragraph.indexOf(ticks, run);
            const qsizetype end = close < 0 ? run : close + ticks.size();
            out += paragraph.mid(k, end - k);
            k = end;
            continue;
        }
        if (c == QLatin1Char('\\') && k + 1 < paragraph.size()) {
            out += paragraph.mid(k, 2);
            k += 2;
            continue;
        }
        if (c != QLatin1Char('$')) {
            out += c;
            ++k;
            continue;
        }
        qsizetype close = k + 1;
        while (close < paragraph.size() && paragraph[close] != QLatin1Char('$'))
            close += paragraph[close] == QLatin1Char('\\') ? 2 : 1;
        if (close >= paragraph.size()) {
            errors.append(where(k) + QStringLiteral(": a $ opens a formula that is not closed (a dollar is written \\$)"));
            return out + paragraph.mid(k);
        }
        const QString tex = paragraph.mid(k + 1, close - k - 1);
        if (tex.trimmed().isEmpty()) {
            errors.append(where(k) + QStringLiteral(": empty formula (a dollar is written \\$)"));
        } else if (const QString error = CheckFormula(tex, false); !error.isEmpty()) {
            errors.append(where(k) + QStringLiteral(": ") + error);
        }
        out += markerText(kInlineOpen, sources.Formulas.size(), kInlineClose);
        sources.Formulas.push_back(MarkdownFormula{QString(tex).replace(QLatin1Char('\n'), QLatin1Char(' ')), false, where(k)});
        k = close + 1;
    }
    return out;
}

// Why a line that starts with ">" (a block quote) stands there by accident; empty when it may be a
// quote. A quote written on purpose follows a blank line, a heading, a mark or another quote line;
// one that goes on from a line of text cuts that paragraph short. Either way it is no quote when it
// closes a parenthesis it does not open: the rest of a menu path "(Project > Open project)" that the
// wrapping put at the start of a line, which loses its ">".
QString accidentalQuote(const QString& line, const QString& previous)
{
    static const QRegularExpression quote(QStringLiteral("^(\\s*)>"));
    static const QRegularExpression notText(QStringLiteral("^\\s*(>|#{1,6}(\\s|$)|\\||\\{#|\\$\\$|```|~~~|!\\[)"));
    const QRegularExpressionMatch m = quote.match(line);
    if (!m.hasMatch())
        return {};
    const QString leading = previous.left(previous.size() - QString(previous).remove(QRegularExpression(QStringLiteral("^\\s+"))).size());
    // Four blanks deeper than the text above: that text goes on, ">" and all.
    if (!previous.trimmed().isEmpty() && m.capturedLength(1) >= leading.size() + 4)
        return {};
    int depth = 0;
    for (const QChar c : line) {
        depth += c == QLatin1Char('(') ? 1 : c == QLatin1Char(')') ? -1 : 0;
        if (depth < 0)
            return QStringLiteral("a line starting with \">\" closes a parenthesis it does not open: a menu path broken "
                                  "before its \">\"? Rewrap it so that \">\" does not start the line");
    }
    if (!previous.trimmed().isEmpty() && !notText.match(previous).hasMatch())
        return QStringLiteral("a line starting with \">\" cuts the paragraph above short as a block quote: rewrap it "
                              "so that \">\" does not start the line (a quote follows a blank line)");
    return {};
}

}  // namespace

QString ExtractFormulasAndFigures(const QString& text, const QString& fileName, const QStringList& folders,
                                  MarkdownSources& sources, QStringList& errors)
{
    static const QRegularExpression figureLine(QStringLiteral("^(\\s*)!\\[([^\\]]*)\\]\\(([^)\\s]+)\\)\\s*$"));
    static const QRegularExpression fenceLine(QStringLiteral("^\\s*(```|~~~)"));
    const QStringList lines = QString(text).remove(QLatin1Char('\r')).split(QLatin1Char('\n'));
    QStringList out;
    QStringList paragraph;
    int paragraphLine = 0;
    auto flush = [&] {
        if (paragraph.isEmpty())
            return;
        out.append(takeInlineFormulas(paragraph.join(QLatin1Char('\n')), fileName, paragraphLine, sources, errors)
                       .split(QLatin1Char('\n')));
        paragraph.clear();
    };
    // A formula or figure is a paragraph of its own.
    auto ownParagraph = [&](const QString& line) {
        if (!out.isEmpty() && !out.last().trimmed().isEmpty())
            out.append(QString());
        out.append(line);
        out.append(QString());
    };
    auto where = [&](int i) { return fileName + QLatin1Char(':') + QString::number(i + 1); };
    QString fence;
    for (int i = 0; i < lines.size(); ++i) {
        const QString& line = lines[i];
        if (!fence.isEmpty()) {
            out.append(line);
            if (line.trimmed().startsWith(fence))
                fence.clear();
            continue;
        }
        if (const QRegularExpressionMatch m = fenceLine.match(line); m.hasMatch()) {
            flush();
            fence = m.captured(1);
            out.append(line);
            continue;
        }
        if (const QString why = accidentalQuote(line, i > 0 ? lines[i - 1] : QString()); !why.isEmpty())
            errors.append(where(i) + QStringLiteral(": ") + why);
        const QString indent = line.left(line.size() - QString(line).remove(QRegularExpression(QStringLiteral("^\\s+"))).size());
        if (line.trimmed() == QLatin1String("$$")) {
            flush();
            int close = i + 1;
            while (close < lines.size() && lines[close].trimmed() != QLatin1String("$$"))
                ++close;
            if (close >= lines.size()) {
                errors.append(where(i) + QStringLiteral(": the formula opened by $$ is not closed by a line holding only $$"));
                break;
            }
            const QString tex = lines.mid(i + 1, close - i - 1).join(QLatin1Char('\n'));
            if (tex.trimmed().isEmpty())
                errors.append(where(i) + QStringLiteral(": empty formula"));
            else if (const QString error = CheckFormula(tex, true); !error.isEmpty())
                errors.append(where(i) + QStringLiteral(": ") + error);
            ownParagraph(indent + markerText(kDisplayOpen, sources.Formulas.size(), kDisplayClose));
            sources.Formulas.push_back(MarkdownFormula{tex, true, where(i)});
            i = close;
            continue;
        }
        if (const QRegularExpressionMatch m = figureLine.match(line); m.hasMatch()) {
            flush();
            QString path;
            for (const QString& folder : folders) {
                path = QDir(folder).absoluteFilePath(m.captured(3));
                if (QFileInfo(path).isFile())
                    break;
            }
            if (!QFileInfo(path).isFile())
                errors.append(where(i) + QStringLiteral(": figure not found: ") + m.captured(3));
            else if (!path.endsWith(QLatin1String(".svg"), Qt::CaseInsensitive) && QImageReader(path).size().isEmpty())
                errors.append(where(i) + QStringLiteral(": figure not readable: ") + m.captured(3));
            ownParagraph(indent + markerText(kFigureOpen, sources.Figures.size(), kFigureClose));
            sources.Figures.push_back(MarkdownFigure{m.captured(2).trimmed(), path, where(i)});
            continue;
        }
        if (line.trimmed().isEmpty()) {
            flush();
            out.append(line);
            continue;
        }
        if (paragraph.isEmpty())
            paragraphLine = i + 1;
        paragraph.append(line);
    }
    flush();
    return out.join(QLatin1Char('\n'));
}

bool ReadMarkedMarkdown(const QFileInfoList& files, MarkdownSources& sources, QString& error,
                        const QStringList& figureFolders)
{
    QStringList errors;
    struct Link {
        QString Target, Where;
    };
    std::vector<Link> links;
    static const QRegularExpression link(QStringLiteral("\\]\\(#([^)]+)\\)"));
    for (const QFileInfo& info : files) {
        QFile file(info.absoluteFilePath());
        if (!file.open(QIODevice::ReadOnly)) {
            error = QStringLiteral("cannot read ") + info.absoluteFilePath();
            return false;
        }
        const QString text = QString::fromUtf8(file.readAll());
        const QStringList lines = QString(text).remove(QLatin1Char('\r')).split(QLatin1Char('\n'));
        for (int i = 0; i < lines.size(); ++i)
            for (auto it = link.globalMatch(lines[i]); it.hasNext();)
                links.push_back(Link{it.next().captured(1), info.fileName() + QLatin1Char(':') + QString::number(i + 1)});
        const QString extracted = ExtractFormulasAndFigures(text, info.absoluteFilePath(),
                                                            QStringList{info.absolutePath()} + figureFolders, sources, errors);
        QStringList unplaced;
        sources.Text += MarkAnchors(extracted, sources.Anchors, unplaced) + QStringLiteral("\n\n");
        if (!unplaced.isEmpty())
            errors.append(info.fileName() + QStringLiteral(": keyword marks at the end of the file name nothing: ") +
                          unplaced.join(u' '));
    }
    QStringList keywords;
    for (const QStringList& names : sources.Anchors)
        keywords += names;
    for (const Link& l : links)
        if (!keywords.contains(QUrl::fromPercentEncoding(l.Target.toUtf8())))
            errors.append(l.Where + QStringLiteral(": link to a keyword that is not marked: #") + l.Target);
    error = errors.join(QLatin1Char('\n'));
    return errors.isEmpty();
}

std::vector<int> LayOutMarkdown(QTextDocument& doc, const MarkdownSources& sources, QPaintDevice& device,
                                const QSizeF& page)
{
    doc.setMarkdown(sources.Text, QTextDocument::MarkdownDialectGitHub);
    StyleDocument(doc, device, page);
    auto* objects = new MarkdownObjects(doc, sources, device);  // the document owns it
    styleTables(doc);
    styleHeadings(doc);

    static const QRegularExpression object(QStringLiteral("([\\x{E002}\\x{E004}\\x{E006}])(\\d+)[\\x{E003}\\x{E005}\\x{E007}]"));
    for (QTextCursor found = doc.find(object, 0); !found.isNull(); found = doc.find(object, found.position())) {
        const QString marker = found.selectedText();
        const QChar kind = marker.front();
        const int index = marker.mid(1).chopped(1).toInt();
        if (kind == kInlineOpen) {
            found.insertText(QString(QChar::ObjectReplacementCharacter), objects->formulaFormat(index, false));
            continue;
        }
        QTextBlockFormat block = found.blockFormat();
        block.setAlignment(Qt::AlignHCenter);
        block.setTopMargin(18);
        block.setBottomMargin(18);
        if (kind == kDisplayOpen) {
            found.insertText(QString(QChar::ObjectReplacementCharacter), objects->formulaFormat(index, true));
            found.setBlockFormat(block);
            continue;
        }
        const MarkdownFigure& figure = sources.Figures[size_t(index)];
        found.removeSelectedText();
        if (objects->vectorFigure(index)) {
            QTextCharFormat format;
            format.setObjectType(kVectorFigureObject);
            format.setProperty(kObjectIndex, index);
            found.insertText(QString(QChar::ObjectReplacementCharacter), format);
        } else {
            const QImage image(figure.Path);
            const double dpm = image.dotsPerMeterX() > 0 ? image.dotsPerMeterX() : 3780;
            const double pixels = device.logicalDpiX() / 0.0254 / dpm;  // layout pixels per image pixel
            const QSizeF size = objects->figureSize(QSizeF(image.size()) * pixels, doc);
            const QString name = QStringLiteral("figure:") + QString::number(index);
            doc.addResource(QTextDocument::ImageResource, QUrl(name), image);
            // Qt's image handler counts the sizes in pixels of 96 to the inch on other devices.
            const double toFormat = 96.0 / device.logicalDpiX();
            QTextImageFormat format;
            format.setName(name);
            format.setWidth(size.width() * toFormat);
            format.setHeight(size.height() * toFormat);
            found.insertImage(format);
        }
        block.setBottomMargin(6);
        block.setProperty(kKeepWithNext, true);
        found.setBlockFormat(block);
        // The caption below, in smaller italics.
        QTextBlockFormat captionBlock;
        captionBlock.setAlignment(Qt::AlignHCenter);
        captionBlock.setBottomMargin(24);
        QTextCharFormat captionChars;
        captionChars.setFontItalic(true);
        captionChars.setFontPointSize(9);
        found.movePosition(QTextCursor::EndOfBlock);
        found.insertBlock(captionBlock, captionChars);
        found.insertText(figure.Caption, captionChars);
    }

    fitTables(doc);

    std::vector<int> positions(sources.Anchors.size(), -1);
    static const QRegularExpression marker(QString(kMarkOpen) + QStringLiteral("(\\d+)") + kMarkClose);
    for (QTextCursor found = doc.find(marker, 0); !found.isNull(); found = doc.find(marker, found.position())) {
        const int index = found.selectedText().mid(1).chopped(1).toInt();
        const int position = found.selectionStart();
        found.removeSelectedText();
        if (index >= 0 && index < int(positions.size()))
            positions[size_t(index)] = position;
    }
    for (const int at : keepTogether(doc, page.height()))
        for (int& position : positions)
            if (position >= at)
                ++position;
    for (const int cut : splitParagraphsAtPageBreaks(doc, page.height()))
        for (int& position : positions)
            if (position >= cut)
                ++position;
    LayOutDocument(doc);
    return positions;
}

#include "MarkdownPages.moc"

// Markdown laid out on pages with Qt's text document, as the manual and the worksheets are printed.

#include "MarkdownPages.h"

#include <QAbstractTextDocumentLayout>
#include <QColor>
#include <QFile>
#include <QFont>
#include <QPaintDevice>
#include <QRegularExpression>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextFrame>
#include <QTextLayout>
#include <QTextTable>

#include <algorithm>

namespace {

const QChar kMarkOpen(0xE000);
const QChar kMarkClose(0xE001);

// A heading left at the foot of a page, its text on the next, moves to the next page too. Moving one
// shifts the ones after it, so the pass repeats until nothing moves.
void keepHeadingsWithText(QTextDocument& doc, double pageHeight)
{
    for (int pass = 0; pass < 50; ++pass) {
        LayOutDocument(doc);
        bool moved = false;
        for (QTextBlock block = doc.begin(); block.isValid() && block.next().isValid(); block = block.next()) {
            QTextBlockFormat format = block.blockFormat();
            if (format.headingLevel() < 1 || format.pageBreakPolicy() & QTextFormat::PageBreak_AlwaysBefore)
                continue;
            const double here = LineTop(doc, block.position());
            // A table's cells have places of their own; the table's frame tells where it starts.
            const QTextTable* table = QTextCursor(block.next()).currentTable();
            // A paragraph pushed over the page's foot keeps its box and moves its lines: the first
            // line tells where it is read.
            const double next = table ? doc.documentLayout()->frameBoundingRect(const_cast<QTextTable*>(table)).top()
                                      : LineTop(doc, block.next().position());
            if (int(here / pageHeight) == int(next / pageHeight))
                continue;
            format.setPageBreakPolicy(QTextFormat::PageBreak_AlwaysBefore);
            QTextCursor(block).setBlockFormat(format);
            moved = true;
            break;
        }
        if (!moved)
            return;
    }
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
        table->setFormat(format);
    }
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
    QString markdown;
    for (const QFileInfo& info : files) {
        QFile file(info.absoluteFilePath());
        if (!file.open(QIODevice::ReadOnly)) {
            error = QStringLiteral("cannot read ") + info.absoluteFilePath();
            return QString();
        }
        QStringList unplaced;
        markdown += MarkAnchors(QString::fromUtf8(file.readAll()), anchors, unplaced) + QStringLiteral("\n\n");
        if (!unplaced.isEmpty()) {
            error = info.fileName() + QStringLiteral(": keyword marks at the end of the file name nothing: ") +
                    unplaced.join(u' ');
            return QString();
        }
    }
    return markdown;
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
    doc.setMarkdown(markdown, QTextDocument::MarkdownDialectGitHub);
    StyleDocument(doc, device, page);
    styleTables(doc);
    styleHeadings(doc);
    std::vector<int> positions(size_t(std::max(markers, 0)), -1);
    static const QRegularExpression marker(QString(kMarkOpen) + QStringLiteral("(\\d+)") + kMarkClose);
    for (QTextCursor found = doc.find(marker, 0); !found.isNull(); found = doc.find(marker, found.position())) {
        const int index = found.selectedText().mid(1).chopped(1).toInt();
        const int position = found.selectionStart();
        found.removeSelectedText();
        if (index >= 0 && index < markers)
            positions[size_t(index)] = position;
    }
    keepHeadingsWithText(doc, page.height());
    LayOutDocument(doc);
    return positions;
}

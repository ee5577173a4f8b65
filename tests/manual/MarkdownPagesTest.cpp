// The page layout of the manual and the worksheets keeps every paragraph: each block of text is laid
// out in lines and takes its own room below the one before, so that none is left out of the PDF or
// drawn over another.

#include "MarkdownPages.h"

#include <QAbstractTextDocumentLayout>
#include <QBuffer>
#include <QDir>
#include <QFontMetricsF>
#include <QPageSize>
#include <QPdfWriter>
#include <QRegularExpression>
#include <QTextBlock>
#include <QTextBoundaryFinder>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextLayout>
#include <QTextList>
#include <QTextTable>

#include <gtest/gtest.h>

#include <climits>
#include <cmath>

namespace {

struct MarkdownSource {
    QString Name;
    MarkdownSources Sources;
};

// The figures are looked up as the build does: in docs/manual and among the diagrams it drew.
MarkdownSource markdownFromFiles(const QString& name, const QFileInfoList& files)
{
    MarkdownSource source{name, {}};
    QString error;
    EXPECT_TRUE(ReadMarkedMarkdown(files, source.Sources, error,
                                   {QStringLiteral(TEVO_SOURCE_DIR) + QStringLiteral("/docs/manual"),
                                    QStringLiteral(TEVO_DIAGRAMS_DIR)}))
        << error.toStdString();
    return source;
}

// A line of a table's cell that starts within a number (Qt's line breaker breaks "0.0100000000" after
// "0."), where the text may not break at all (Qt breaks a word anywhere when it does not fit its
// column: "39.019400" above "48"), or that runs out of its cell. Empty: none.
QString brokenCellLine(const QTextBlock& block)
{
    const QTextLayout* layout = block.layout();
    const QString text = block.text();
    static const QRegularExpression number(QStringLiteral("\\S*\\d\\S*"), QRegularExpression::UseUnicodePropertiesOption);
    QTextBoundaryFinder breaks(QTextBoundaryFinder::Line, text);
    for (int i = 0; layout && i < layout->lineCount(); ++i) {
        const QTextLine line = layout->lineAt(i);
        if (line.naturalTextWidth() > line.width() + 0.5)
            return QStringLiteral("runs out of its cell: ") + text;
        const int start = line.textStart();
        const QString broken = text.left(start) + QStringLiteral(" / ") + text.mid(start);
        if (i == 0)
            continue;
        for (auto it = number.globalMatch(text); it.hasNext();) {
            const QRegularExpressionMatch m = it.next();
            if (m.capturedStart() < start && start < m.capturedEnd())
                return QStringLiteral("number broken: ") + broken;
        }
        breaks.setPosition(start);
        if (!(breaks.boundaryReasons() & (QTextBoundaryFinder::BreakOpportunity | QTextBoundaryFinder::MandatoryBreak)))
            return QStringLiteral("word broken: ") + broken;
    }
    return QString();
}

// The tables of the document: each cell's lines start where the text may break, and fit the cell.
void checkTables(const QTextDocument& doc)
{
    for (QTextBlock block = doc.begin(); block.isValid(); block = block.next())
        if (QTextCursor(block).currentTable())
            EXPECT_EQ(brokenCellLine(block).toStdString(), "");
}

struct A4Pages {
    QBuffer Buffer;
    QPdfWriter Writer{&Buffer};
    QSizeF Page;
    A4Pages()
    {
        Buffer.open(QIODevice::WriteOnly);
        Writer.setResolution(300);
        Writer.setPageSize(QPageSize(QPageSize::A4));
        Writer.setPageMargins(QMarginsF(0, 0, 0, 0));
        const double mm = 300 / 25.4;
        Page = QSizeF(Writer.width() - 40 * mm, Writer.height() - 52 * mm);
    }
};

// Lays the source out on A4 as the builder does and checks every block; returns the page count.
int checkLayout(const MarkdownSource& source)
{
    SCOPED_TRACE(source.Name.toStdString());
    A4Pages a4;
    QPdfWriter& writer = a4.Writer;
    QTextDocument doc;
    const std::vector<int> places = LayOutMarkdown(doc, source.Sources, writer, a4.Page);
    for (const int place : places)
        EXPECT_GE(place, 0);
    checkTables(doc);

    int blocks = 0;
    double bottom = 0;  // of the last block outside a table
    for (QTextBlock block = doc.begin(); block.isValid(); block = block.next()) {
        if (block.text().trimmed().isEmpty())
            continue;
        ++blocks;
        const QTextLayout* layout = block.layout();
        if (!layout) {
            ADD_FAILURE() << "no layout: " << block.text().toStdString();
            continue;
        }
        EXPECT_GT(layout->lineCount(), 0) << block.text().toStdString();
        if (QTextCursor(block).currentTable())
            continue;
        const QRectF rect = doc.documentLayout()->blockBoundingRect(block);
        EXPECT_GE(rect.top(), bottom - 0.5) << block.text().toStdString();
        EXPECT_GE(rect.height(), layout->lineCount() * QFontMetricsF(doc.defaultFont(), &writer).height() * 0.9)
            << block.text().toStdString();
        bottom = rect.bottom();
    }
    EXPECT_GT(blocks, 3);
    return doc.pageCount();
}

}  // namespace

// After the formats of tables and headings were set and the keyword markers removed, the lazy layout
// left list items without lines (in the manual and four of the worksheets): they took no room and
// never reached the page. Tables of numbers wider than the page broke their numbers across lines
// (worksheets 1 and 8, teacher's sheet 3).
TEST(MarkdownPages, EveryBlockOfTheManualAndTheWorksheetsIsLaidOutInItsOwnRoom)
{
    const QString root = QStringLiteral(TEVO_SOURCE_DIR);
    const QStringList filter{QStringLiteral("*.md")};
    const QFileInfoList chapters = QDir(root + QStringLiteral("/docs/manual")).entryInfoList(filter, QDir::Files, QDir::Name);
    ASSERT_FALSE(chapters.isEmpty());
    EXPECT_GT(checkLayout(markdownFromFiles(QStringLiteral("manual"), chapters)), 40);

    const QFileInfoList sheets = QDir(root + QStringLiteral("/data/worksheets")).entryInfoList(filter, QDir::Files, QDir::Name);
    ASSERT_FALSE(sheets.isEmpty());
    for (const QFileInfo& sheet : sheets)
        checkLayout(markdownFromFiles(sheet.fileName(), {sheet}));
}

// The choice for a table too wide for its numbers: a smaller font down to a fifth less, then turned
// when it has one row below its header, else cut into parts that repeat the first column when there
// are several rows to tell apart. Widths in any unit; each column takes 10 besides its text.
TEST(MarkdownPages, ATableTooWideShrinksItsFontTurnsOrIsCut)
{
    auto grid = [](int rows, std::vector<double> widths, double header = -1) {
        std::vector<std::vector<double>> cells(size_t(rows), widths);
        if (header >= 0)
            std::fill(cells[0].begin(), cells[0].end(), header);
        return cells;
    };
    struct Case {
        const char* Name;
        std::vector<std::vector<double>> Cells;
        double FontScale;
        bool Turned;
        std::vector<std::vector<int>> Parts;
    };
    const Case cases[] = {
        {"fits as written", grid(3, {100, 100, 100, 100}), 1.0, false, {}},
        {"a tenth too wide", grid(3, std::vector<double>(6, 170)), 0.9, false, {}},
        {"the header is the widest", grid(2, {100, 100, 100}, 400), 0.8, false, {}},
        {"one row far too wide", grid(2, std::vector<double>(8, 150), 50), 1.0, true, {}},
        {"rows far too wide", grid(4, std::vector<double>(8, 150)), 1.0, false, {{0, 1, 2, 3, 4}, {0, 5, 6, 7}}},
        {"two wide columns", grid(5, {700, 700}), 1.0, false, {{0}, {1}}},
        {"a column too wide alone", grid(3, {100, 1500, 100}), 0.6, false, {{0, 1}, {0, 2}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        const TableFit fit = FitTable(c.Cells, 10, 1000);
        EXPECT_DOUBLE_EQ(fit.FontScale, c.FontScale);
        EXPECT_EQ(fit.Turned, c.Turned);
        EXPECT_EQ(fit.Parts, c.Parts);
    }
}

// The tables whose numbers were broken ("0. / 0100000000" on worksheet 1, "39.019400 / 48" on the
// teacher's sheet 3, "2001.02313 / 13797" on worksheet 8) and two wider ones, laid out on A4 as the
// builder does: no cell's number breaks, and the table keeps its cells (turned: one row per column,
// the header first; cut: the first column again in each part).
TEST(MarkdownPages, NoNumberOfATableIsBrokenAcrossLines)
{
    auto numbers = [](int columns, int rows, const char* header, const char* value) {
        QString text = QStringLiteral("|");
        for (int c = 0; c < columns; ++c)
            text += QStringLiteral(" %1%2 |").arg(QLatin1String(header)).arg(c);
        text += QStringLiteral("\n|") + QStringLiteral("---|").repeated(columns) + QLatin1Char('\n');
        for (int r = 0; r < rows; ++r) {
            text += QLatin1Char('|');
            for (int c = 0; c < columns; ++c)
                text += QStringLiteral(" %1%2 |").arg(QLatin1String(value)).arg(r * columns + c, 3, 10, QLatin1Char('0'));
            text += QLatin1Char('\n');
        }
        return text;
    };
    struct Case {
        const char* Name;
        QString Table;
        int Tables;   // after the layout
        int Columns;  // of the first
    };
    const Case cases[] = {
        {"worksheet 1",
         QStringLiteral("| a0 | a1 | a2 | b0 | b1 | b2 |\n|---|---|---|---|---|---|\n"
                        "| -4.0000000000 | 0.0100000000 | 0.0000000000 | 3.0000000000 | 0.0000000000 | -0.0100000000 |\n"),
         1, 6},
        {"teacher's sheet 3, in a list",
         QStringLiteral("1. The resections:\n\n"
                        "  | Image | Xo [m] | Yo [m] | Zo [m] | ω [°] | φ [°] | κ [°] | Iterations |\n"
                        "  |---|---|---|---|---|---|---|---|\n"
                        "  | 1 | -0.760000 | -1.130000 | 2.420000 | 39.01940048 | -30.51498340 | 0.00000000 | 3 |\n"
                        "  | 3 | 2.760000 | 2.630000 | 2.340000 | -40.00625601 | 31.04108162 | 0.00000000 | 3 |\n"),
         1, 8},
        {"worksheet 8",
         QStringLiteral("| X0 [m] | Y0 [m] | Z0 [m] | Omega [°] | Phi [°] | Kappa [°] | m |\n|---|---|---|---|---|---|---|\n"
                        "| 4.99721622 | -12.50062225 | 4.50002060 | 90.0000859572 | -0.0131966358 | 0.0007129172 | "
                        "2001.0231313797 |\n"),
         1, 2},
        {"one row of twelve numbers", numbers(12, 1, "Parameter", "-1234.5678901"), 1, 2},
        {"three rows of nine numbers", numbers(9, 3, "Parameter", "-12.345678"), 2, 0},
        // The number column as narrow as its widest number, the text column taking the rest.
        {"a narrow column beside a long text",
         QStringLiteral("| Where | No. |\n|---|---|\n| A text that fills the width of the page and more, so that "
                        "the column beside it gets no more room than its numbers need | 10.5 |\n"),
         1, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        A4Pages a4;
        MarkdownSources sources;
        sources.Text = QStringLiteral("# Sheet\n\nThe values:\n\n") + c.Table + QStringLiteral("\nText after.\n");
        QTextDocument doc;
        LayOutMarkdown(doc, sources, a4.Writer, a4.Page);
        checkTables(doc);

        std::vector<QTextTable*> tables;
        QStringList cellTexts;
        for (QTextBlock block = doc.begin(); block.isValid(); block = block.next())
            if (QTextTable* table = QTextCursor(block).currentTable()) {
                if (std::find(tables.begin(), tables.end(), table) == tables.end())
                    tables.push_back(table);
                cellTexts.append(block.text().replace(QChar::LineSeparator, QLatin1Char(' ')));
            }
        ASSERT_EQ(int(tables.size()), c.Tables);
        if (c.Columns > 0)
            EXPECT_EQ(tables.front()->columns(), c.Columns);
        // Every cell of the source is there; a cut table repeats only its first column.
        int rows = 0;
        int columns = 0;
        QStringList header;
        for (const QString& line : c.Table.split(QLatin1Char('\n'))) {
            if (!line.trimmed().startsWith(QLatin1Char('|')) || line.contains(QLatin1String("---")))
                continue;
            ++rows;
            const QStringList texts = line.trimmed().split(QLatin1Char('|'), Qt::SkipEmptyParts);
            columns = int(texts.size());
            for (const QString& text : texts) {
                EXPECT_TRUE(cellTexts.contains(text.trimmed())) << text.toStdString();
                if (rows == 1)
                    header.append(text.trimmed());
            }
        }
        // Turned: the header down the first column.
        if (tables.front()->columns() == 2 && columns > 2)
            for (int r = 0; r < columns; ++r)
                EXPECT_EQ(tables.front()->cellAt(r, 0).firstCursorPosition().block().text(), header[r]);
        int cells = 0;
        for (const QTextTable* table : tables)
            cells += table->rows() * table->columns();
        EXPECT_EQ(cells, rows * columns + (int(tables.size()) - 1) * rows);
        if (tables.size() > 1)
            for (const QTextTable* table : tables) {
                EXPECT_EQ(table->cellAt(0, 0).firstCursorPosition().block().text(), QStringLiteral("Parameter0"));
                EXPECT_EQ(table->format().headerRowCount(), 1);
            }
    }
}

namespace {

// The pages the lines of a block stand on, first and last.
std::pair<int, int> blockPages(const QTextDocument& doc, const QTextBlock& block, double pageHeight)
{
    const QTextLayout* layout = block.layout();
    const double top = doc.documentLayout()->blockBoundingRect(block).top();
    int first = INT_MAX, last = INT_MIN;
    for (int i = 0; layout && i < layout->lineCount(); ++i) {
        const int page = int(std::floor((top + layout->lineAt(i).y()) / pageHeight));
        first = std::min(first, page);
        last = std::max(last, page);
    }
    return {first, last};
}

}  // namespace

// Worksheet 1's protocol table stood on the page after the sentence that introduces it, the units
// table cut a row in two over a page's foot, and worksheet 5's last question stood alone on a page.
// Each piece is set after more and more lines of text, so that it meets the page's foot at every
// place: a heading, a paragraph ending in a colon and the table or list it introduces start on one
// page, a short list stays on one page, and no row of a table is cut.
TEST(MarkdownPages, APageFootPartsNoHeadingIntroductionShortListOrTableRow)
{
    QString rows;
    for (int r = 1; r <= 8; ++r)
        rows += QStringLiteral("| Row %1 with a text long enough to take three lines of its column: the fields "
                               "of Edit > Options > Display, Measure > Spatial intersection, Orientation > Resection, "
                               "Objects > 3D transformation and Simulation > Noise, each with its unit | %2 |\n")
                    .arg(r)
                    .arg(r * 1.5);
    struct Case {
        const char* Name;
        QString Piece;
    };
    const Case cases[] = {
        {"heading, introduction and table",
         QStringLiteral("## The protocol\n\nThe protocol gives the transformation:\n\n| a0 | a1 |\n|---|---|\n| -4.0 | 0.01 |\n")},
        {"short list", QStringLiteral("## Questions\n\n1. Why does a digital camera need no fiducial marks?\n"
                                      "2. How large is the image format in millimetres, and what is the field of view?\n"
                                      "3. Which image coordinates does the pixel (800, 600) have?\n")},
        {"table rows", QStringLiteral("The fields:\n\n| Where | No. |\n|---|---|\n") + rows},
    };
    A4Pages a4;
    const QSizeF page(a4.Page.width(), 1400);
    for (const Case& c : cases) {
        for (int filler = 0; filler < 24; ++filler) {
            SCOPED_TRACE(std::string(c.Name) + ", lines before: " + std::to_string(filler));
            MarkdownSources sources;
            sources.Text = QStringLiteral("# Sheet\n\n");
            for (int i = 0; i < filler; ++i)
                sources.Text += QStringLiteral("Line %1 of the text before.\n\n").arg(i);
            sources.Text += c.Piece + QStringLiteral("\nText after.\n");
            QTextDocument doc;
            LayOutMarkdown(doc, sources, a4.Writer, page);
            checkTables(doc);
            for (QTextBlock block = doc.begin(); block.isValid(); block = block.next()) {
                const QString text = block.text().trimmed();
                if (text.isEmpty())
                    continue;
                if (const QTextTable* table = QTextCursor(block).currentTable()) {
                    // The lines of the block's row all on one page.
                    const QTextTableCell cell = table->cellAt(block.position());
                    int first = INT_MAX, last = INT_MIN;
                    for (int col = 0; col < table->columns(); ++col) {
                        const QTextTableCell other = table->cellAt(cell.row(), col);
                        for (QTextBlock b = doc.findBlock(other.firstPosition());
                             b.isValid() && b.position() <= other.lastPosition(); b = b.next()) {
                            const auto [f, l] = blockPages(doc, b, page.height());
                            if (f <= l) {
                                first = std::min(first, f);
                                last = std::max(last, l);
                            }
                        }
                    }
                    EXPECT_EQ(first, last) << "row cut: " << text.toStdString();
                    continue;
                }
                const bool heading = block.blockFormat().headingLevel() > 1;
                if (heading || text.endsWith(QLatin1Char(':'))) {
                    QTextBlock next = block.next();
                    while (next.isValid() && next.text().trimmed().isEmpty())
                        next = next.next();
                    ASSERT_TRUE(next.isValid());
                    EXPECT_EQ(blockPages(doc, block, page.height()).second, blockPages(doc, next, page.height()).first)
                        << text.toStdString() << " / " << next.text().toStdString();
                }
                if (const QTextList* list = block.textList(); list && list->item(0) == block)
                    EXPECT_EQ(blockPages(doc, block, page.height()).first,
                              blockPages(doc, list->item(list->count() - 1), page.height()).second)
                        << "list cut: " << text.toStdString();
            }
        }
    }
}

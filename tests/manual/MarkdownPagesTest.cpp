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
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextLayout>

#include <gtest/gtest.h>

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

// Lays the source out on A4 as the builder does and checks every block; returns the page count.
int checkLayout(const MarkdownSource& source)
{
    SCOPED_TRACE(source.Name.toStdString());
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    QPdfWriter writer(&buffer);
    writer.setResolution(300);
    writer.setPageSize(QPageSize(QPageSize::A4));
    writer.setPageMargins(QMarginsF(0, 0, 0, 0));
    const double mm = 300 / 25.4;
    const QSizeF page(writer.width() - 40 * mm, writer.height() - 52 * mm);
    QTextDocument doc;
    const std::vector<int> places = LayOutMarkdown(doc, source.Sources, writer, page);
    for (const int place : places)
        EXPECT_GE(place, 0);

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
// never reached the page.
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

// Makes the exercise worksheets of data/worksheets: each Markdown sheet there becomes a PDF of the same
// base name beside it (A4, the sheet's headings, lists and tables as Qt's Markdown reader lays them out).
//
//   tevo_make_worksheets <folder>
//
// The PDFs are committed with their sources, as the demo's pictures are, so that the program finds
// them without a build step of its own.

#include "OutputFile.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QPageLayout>
#include <QPageSize>
#include <QPdfWriter>
#include <QTextDocument>

#include <cstdio>

namespace {

int makeWorksheet(const QString& source)
{
    QFile in(source);
    if (!in.open(QIODevice::ReadOnly)) {
        std::fprintf(stderr, "cannot read %s\n", qPrintable(source));
        return 2;
    }
    const QString text = QString::fromUtf8(in.readAll());
    QTextDocument document;
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPointSizeF(10.5);
    document.setDefaultFont(font);
    document.setMarkdown(text);

    QBuffer pdf;
    pdf.open(QIODevice::WriteOnly);
    {
        QPdfWriter writer(&pdf);
        writer.setCreator(QStringLiteral("Tevo"));
        writer.setTitle(QFileInfo(source).completeBaseName());
        writer.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF(20, 18, 20, 18),
                                         QPageLayout::Millimeter));
        writer.setResolution(300);
        // Laid out in points on the page's printable area, so that the text fills the page width.
        document.setPageSize(writer.pageLayout().paintRectPoints().size());
        document.print(&writer);
    }
    const QFileInfo info(source);
    const QString target = info.absolutePath() + QLatin1Char('/') + info.completeBaseName() + QStringLiteral(".pdf");
    QString message;
    const int status = WriteOutputFile(target, pdf.data(), &message);
    if (status != 0)
        std::fprintf(stderr, "%s: %s\n", qPrintable(target), qPrintable(message));
    else
        std::printf("%s\n", qPrintable(target));
    return status;
}

}  // namespace

int main(int argc, char** argv)
{
    QGuiApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: tevo_make_worksheets <folder>\n");
        return 64;
    }
    const QDir folder(QString::fromLocal8Bit(argv[1]));
    const QStringList sheets = folder.entryList({QStringLiteral("*.md")}, QDir::Files, QDir::Name);
    if (sheets.isEmpty()) {
        std::fprintf(stderr, "no worksheets in %s\n", argv[1]);
        return 2;
    }
    int failed = 0;
    for (const QString& sheet : sheets)
        failed += makeWorksheet(folder.filePath(sheet)) != 0;
    return failed == 0 ? 0 : 1;
}

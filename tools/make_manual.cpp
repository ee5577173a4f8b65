// Builds the user manual "Tevomanual.EN.pdf" from the Markdown chapters of docs/manual: the files
// are read in name order, laid out on A4 with a title page, a table of contents and page numbers,
// and written with Qt's PDF writer. A line holding only "{#Keyword}" marks names the heading or
// paragraph below it; every such keyword becomes a named destination of the PDF, so that the
// program can open the reader at it. Qt's writer keeps no destinations of its own, so they are
// added, together with an outline of the chapters, as an incremental update of the file. Beside the
// manual goes the page of every destination (ManualPages.h), for readers that take only a page.
//
// Formulas ($...$ and $$ blocks) are typeset, figures ("![Caption](figures/name.png)") placed with
// their caption; a figure is looked up beside the Markdown, then in each --figures folder (where the
// build puts the figures it makes). The contents and the links to keywords ("[text](#Keyword)") are
// links to their places. A wrong formula, a missing figure or a link to no keyword stops the build
// with "file:line: error: ...".
//
// With --sheet it makes a single document of one Markdown file the same way (an exercise's
// worksheet): no title page and no contents, every page numbered, titled by its first heading.
//
//   tevo_make_manual [--figures <folder>]... <manual folder> <output.pdf> [version]
//   tevo_make_manual [--figures <folder>]... --sheet <sheet.md> <output.pdf>

#include "ManualPages.h"
#include "MarkdownPages.h"
#include "OutputFile.h"

#include <QAbstractTextDocumentLayout>
#include <QBuffer>
#include <QDir>
#include <QGuiApplication>
#include <QPainter>
#include <QPdfWriter>
#include <QRegularExpression>
#include <QStringDecoder>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextTable>

#include <cmath>
#include <cstdio>
#include <algorithm>
#include <map>
#include <numeric>
#include <vector>

namespace {

constexpr int kResolution = 300;  // dots per inch of the layout
constexpr double kMarginMm = 20.0;
constexpr double kFooterMm = 12.0;

struct Heading {
    int Level = 0;
    QString Title;
    int Page = 0;    // physical page, 0-based
    double Top = 0;  // in PDF points from the page's bottom
};

struct Destination {
    QStringList Names;
    int Page = 0;
    double Top = 0;
};

void fail(const QString& text)
{
    std::fprintf(stderr, "tevo_make_manual: %s\n", qPrintable(text));
    std::exit(1);
}

QByteArray pdfName(const QByteArray& bytes)
{
    QByteArray name("/");
    for (const char c : bytes) {
        const auto b = static_cast<unsigned char>(c);
        if (b > 0x20 && b < 0x7F && !QByteArray("()<>[]{}/%#").contains(c))
            name += c;
        else
            name += '#' + QByteArray::number(b, 16).rightJustified(2, '0').toUpper();
    }
    return name;
}

// The bytes of a PDF literal string "(...)" without its parentheses, escapes resolved.
QByteArray literalString(const QByteArray& text)
{
    QByteArray bytes;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] != '\\' || i + 1 >= text.size()) {
            bytes += text[i];
            continue;
        }
        const char c = text[++i];
        if (c >= '0' && c <= '7') {
            int value = 0, digits = 0;
            for (; digits < 3 && i < text.size() && text[i] >= '0' && text[i] <= '7'; ++digits, ++i)
                value = value * 8 + (text[i] - '0');
            --i;
            bytes += char(value);
        } else {
            bytes += c == 'n' ? '\n' : c == 'r' ? '\r' : c == 't' ? '\t' : c;
        }
    }
    return bytes;
}

// The text of a link's address as Qt wrote it: UTF-8, or one byte a letter where the address is not
// UTF-8 (Qt writes "#Vorwärtsschnitt" so), so that keywords beyond ASCII are found as well.
QString linkTarget(const QByteArray& bytes)
{
    QStringDecoder utf8(QStringDecoder::Utf8);
    const QString text = utf8(bytes);
    return utf8.hasError() ? QString::fromLatin1(bytes) : text;
}

// Contents entries link to their headings by this name and the heading's number.
const QString kHeadingLink = QStringLiteral("heading:");

// A text string in UTF-16 with its byte-order mark, as hex: any letter survives.
QByteArray pdfText(const QString& text)
{
    QByteArray bytes("\xFE\xFF", 2);
    for (const QChar c : text) {
        bytes += char(c.unicode() >> 8);
        bytes += char(c.unicode() & 0xFF);
    }
    return '<' + bytes.toHex().toUpper() + '>';
}

// Keyword names as the readers look them up: poppler's glib front end (evince) passes the UTF-8
// bytes, its Qt front end (okular) and pdf.js one byte per letter; a name with letters beyond
// ASCII is entered in both spellings.
std::vector<QByteArray> nameSpellings(const QString& keyword)
{
    std::vector<QByteArray> spellings{keyword.toUtf8()};
    bool latin1 = true;
    for (const QChar c : keyword)
        latin1 = latin1 && c.unicode() <= 0xFF;
    if (latin1 && keyword.toLatin1() != spellings.front())
        spellings.push_back(keyword.toLatin1());
    return spellings;
}

QByteArray capture(const QByteArray& pdf, const char* pattern, qsizetype from = 0)
{
    const QRegularExpression re(QString::fromLatin1(pattern));
    const QRegularExpressionMatch m = re.match(QString::fromLatin1(pdf), from);
    return m.hasMatch() ? m.captured(1).toLatin1() : QByteArray();
}

// Appends the destinations, the outline and a catalog that names both, with their own cross
// reference section and trailer, to the file Qt wrote. A reader opens with the outline shown if asked.
QByteArray addDestinations(QByteArray pdf, const std::vector<Destination>& destinations,
                           const std::vector<Heading>& headings, bool showOutline)
{
    const qsizetype trailerAt = pdf.lastIndexOf("trailer");
    const QByteArray rootId = capture(pdf, "/Root (\\d+) 0 R", trailerAt);
    const QByteArray infoId = capture(pdf, "/Info (\\d+) 0 R", trailerAt);
    const int size = capture(pdf, "/Size (\\d+)", trailerAt).toInt();
    const QByteArray previous = capture(pdf, "startxref\\s+(\\d+)", trailerAt);
    if (rootId.isEmpty() || size <= 0 || previous.isEmpty())
        fail(QStringLiteral("the PDF writer's trailer was not understood"));

    const qsizetype catalogAt = pdf.indexOf("\n" + rootId + " 0 obj");
    const qsizetype catalogOpen = pdf.indexOf("<<", catalogAt);
    const qsizetype catalogEnd = pdf.indexOf("endobj", catalogAt);
    const qsizetype catalogClose = pdf.lastIndexOf(">>", catalogEnd);
    if (catalogAt < 0 || catalogOpen < 0 || catalogClose <= catalogOpen)
        fail(QStringLiteral("the PDF writer's catalog was not understood"));
    const QByteArray catalogEntries = pdf.mid(catalogOpen + 2, catalogClose - catalogOpen - 2);

    const qsizetype pagesAt = pdf.indexOf("/Type /Pages");
    const qsizetype kidsOpen = pdf.indexOf('[', pdf.indexOf("/Kids", pagesAt));
    const qsizetype kidsClose = pdf.indexOf(']', kidsOpen);
    std::vector<QByteArray> pages;
    static const QRegularExpression kid(QStringLiteral("(\\d+) 0 R"));
    for (auto it = kid.globalMatch(QString::fromLatin1(pdf.mid(kidsOpen, kidsClose - kidsOpen))); it.hasNext();)
        pages.push_back(it.next().captured(1).toLatin1());
    if (pages.empty())
        fail(QStringLiteral("the PDF writer's page list was not understood"));

    auto destArray = [&pages](int page, double top) {
        const int index = std::clamp(page, 0, int(pages.size()) - 1);
        return "[" + pages[size_t(index)] + " 0 R /XYZ 0 " + QByteArray::number(top, 'f', 1) + " null]";
    };

    std::vector<QByteArray> objects;  // numbered from size on
    auto reserve = [&objects, size]() {
        objects.emplace_back();
        return size + int(objects.size()) - 1;
    };
    auto ref = [](int id) { return QByteArray::number(id) + " 0 R"; };

    // Destinations, one dictionary of names.
    const int destsId = reserve();
    std::map<QByteArray, QByteArray> names;
    for (const Destination& d : destinations)
        for (const QString& keyword : d.Names)
            for (const QByteArray& spelling : nameSpellings(keyword)) {
                if (!names.emplace(spelling, destArray(d.Page, d.Top)).second)
                    fail(QStringLiteral("keyword declared twice: ") + keyword);
            }
    QByteArray dests("<<\n");
    for (const auto& [name, array] : names)
        dests += pdfName(name) + ' ' + array + '\n';
    dests += ">>";
    objects[size_t(destsId - size)] = dests;

    // Links: Qt writes a link of the text as an address ("/URI (#Keyword)"); those that name a
    // keyword or a heading become links to the place in the document, as a reader follows them.
    std::map<int, QByteArray> replaced;
    static const QRegularExpression linkObject(
        QStringLiteral("\\n(\\d+) 0 obj\\s*<<\\s*/Type /Annot\\s*/Subtype /Link[^>]*?/A <<[^>]*?/URI \\((#(?:[^()\\\\]|\\\\.)*)\\)\\s*>>\\s*>>"));
    const QString text = QString::fromLatin1(pdf.left(trailerAt));
    for (auto it = linkObject.globalMatch(text); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        const QString target = linkTarget(QByteArray::fromPercentEncoding(literalString(m.captured(2).toLatin1()))).mid(1);
        QByteArray destination;
        if (target.startsWith(kHeadingLink)) {
            const int index = target.mid(kHeadingLink.size()).toInt();
            if (index >= 0 && index < int(headings.size()))
                destination = destArray(headings[size_t(index)].Page, headings[size_t(index)].Top);
        } else if (names.count(target.toUtf8())) {
            destination = pdfName(target.toUtf8());
        }
        if (destination.isEmpty())
            fail(QStringLiteral("a link to a place the document does not have: #") + target);
        QByteArray annotation = m.captured(0).toLatin1();
        annotation = annotation.mid(annotation.indexOf("<<"));
        const qsizetype action = annotation.indexOf("/A <<");
        annotation = annotation.left(action) + "/Dest " + destination + "\n>>";
        replaced[m.captured(1).toInt()] = annotation;
    }

    // Outline: chapters with their sections.
    const int outlineId = reserve();
    struct Item {
        int Id = 0;
        const Heading* H = nullptr;
        std::vector<Item> Children;
    };
    std::vector<Item> top;
    for (const Heading& h : headings) {
        if (h.Level == 1 || top.empty())
            top.push_back(Item{reserve(), &h, {}});
        else if (h.Level == 2)
            top.back().Children.push_back(Item{reserve(), &h, {}});
    }
    auto writeItems = [&](const std::vector<Item>& items, int parent, auto&& self) -> void {
        for (size_t i = 0; i < items.size(); ++i) {
            const Item& item = items[i];
            QByteArray o = "<<\n/Title " + pdfText(item.H->Title) + "\n/Parent " + ref(parent) + '\n';
            if (i > 0)
                o += "/Prev " + ref(items[i - 1].Id) + '\n';
            if (i + 1 < items.size())
                o += "/Next " + ref(items[i + 1].Id) + '\n';
            if (!item.Children.empty()) {
                o += "/First " + ref(item.Children.front().Id) + "\n/Last " + ref(item.Children.back().Id) +
                     "\n/Count -" + QByteArray::number(qsizetype(item.Children.size())) + '\n';
                self(item.Children, item.Id, self);
            }
            o += "/Dest " + destArray(item.H->Page, item.H->Top) + "\n>>";
            objects[size_t(item.Id - size)] = o;
        }
    };
    writeItems(top, outlineId, writeItems);
    QByteArray outline("<<\n/Type /Outlines\n");
    if (!top.empty())
        outline += "/First " + ref(top.front().Id) + "\n/Last " + ref(top.back().Id) + "\n/Count " +
                   QByteArray::number(qsizetype(top.size())) + '\n';
    outline += ">>";
    objects[size_t(outlineId - size)] = outline;

    const QByteArray catalog = "<<" + catalogEntries + "/Dests " + ref(destsId) + "\n/Outlines " + ref(outlineId) +
                               (showOutline ? "\n/PageMode /UseOutlines\n>>" : "\n>>");

    if (!pdf.endsWith('\n'))
        pdf += '\n';
    auto entry = [](qsizetype offset) {
        return QByteArray::number(offset).rightJustified(10, '0') + " 00000 n \n";
    };
    replaced[rootId.toInt()] = catalog;
    std::map<int, qsizetype> replacedOffsets;
    for (const auto& [id, body] : replaced) {
        replacedOffsets[id] = pdf.size();
        pdf += QByteArray::number(id) + " 0 obj\n" + body + "\nendobj\n";
    }
    std::vector<qsizetype> offsets;
    for (size_t i = 0; i < objects.size(); ++i) {
        offsets.push_back(pdf.size());
        pdf += QByteArray::number(size + int(i)) + " 0 obj\n" + objects[i] + "\nendobj\n";
    }
    const qsizetype xref = pdf.size();
    pdf += "xref\n";
    for (const auto& [id, offset] : replacedOffsets)
        pdf += QByteArray::number(id) + " 1\n" + entry(offset);
    pdf += QByteArray::number(size) + ' ' + QByteArray::number(qsizetype(objects.size())) + '\n';
    for (const qsizetype offset : offsets)
        pdf += entry(offset);
    pdf += "trailer\n<<\n/Size " + QByteArray::number(size + qsizetype(objects.size())) + "\n/Root " + rootId +
           " 0 R\n";
    if (!infoId.isEmpty())
        pdf += "/Info " + infoId + " 0 R\n";
    pdf += "/Prev " + previous + "\n>>\nstartxref\n" + QByteArray::number(xref) + "\n%%EOF\n";
    return pdf;
}

}  // namespace

int main(int argc, char** argv)
{
    // Layout and PDF writing need fonts, never a screen.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    bool sheet = false;
    QStringList figureFolders;
    QStringList positional;
    for (int i = 1; i < argc; ++i) {
        if (qstrcmp(argv[i], "--sheet") == 0)
            sheet = true;
        else if (qstrcmp(argv[i], "--figures") == 0 && i + 1 < argc)
            figureFolders.append(QString::fromLocal8Bit(argv[++i]));
        else
            positional.append(QString::fromLocal8Bit(argv[i]));
    }
    if (sheet ? positional.size() != 2 : positional.size() < 2 || positional.size() > 3) {
        std::fprintf(stderr, "usage: tevo_make_manual [--figures <folder>]... <manual folder> <output.pdf> [version]\n"
                             "       tevo_make_manual [--figures <folder>]... --sheet <sheet.md> <output.pdf>\n");
        return 64;
    }
    const QString source = positional[0];
    const QString target = positional[1];
    const QString version = positional.value(2);

    // ---- Sources --------------------------------------------------------------------------------
    const QFileInfoList files = sheet ? QFileInfoList{QFileInfo(source)}
                                      : QDir(source).entryInfoList({QStringLiteral("*.md")}, QDir::Files, QDir::Name);
    if (files.isEmpty())
        fail(QStringLiteral("no chapters in ") + source);
    MarkdownSources sources;
    QString error;
    if (!ReadMarkedMarkdown(files, sources, error, figureFolders)) {
        for (const QString& line : error.split(QLatin1Char('\n')))
            std::fprintf(stderr, "%s: error: %s\n", qPrintable(line.section(QStringLiteral(": "), 0, 0)),
                         qPrintable(line.section(QStringLiteral(": "), 1)));
        return 1;
    }
    const std::vector<QStringList>& anchors = sources.Anchors;

    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    QPdfWriter writer(&buffer);
    writer.setResolution(kResolution);
    writer.setPageSize(QPageSize(QPageSize::A4));
    writer.setPageMargins(QMarginsF(0, 0, 0, 0));
    writer.setCreator(QStringLiteral("Tevo"));
    const double mm = kResolution / 25.4;
    const double margin = kMarginMm * mm;
    const QSizeF content(writer.width() - 2 * margin, writer.height() - 2 * margin - kFooterMm * mm);
    const double pageHeightPt = writer.pageLayout().fullRect(QPageLayout::Point).height();
    auto toPoints = [&](double yInPage) { return pageHeightPt - (margin + yInPage) * 72.0 / kResolution; };

    // ---- Body -----------------------------------------------------------------------------------
    QTextDocument body;
    const std::vector<int> anchorPositions = LayOutMarkdown(body, sources, writer, content);
    for (size_t i = 0; i < anchors.size(); ++i)
        if (anchorPositions[i] < 0)
            fail(QStringLiteral("the place of the keywords was lost: ") + anchors[i].join(u' '));
    const int bodyPages = body.pageCount();

    std::vector<Heading> headings;
    for (QTextBlock block = body.begin(); block.isValid(); block = block.next()) {
        const int level = block.blockFormat().headingLevel();
        if (level < 1 || level > 2 || block.text().trimmed().isEmpty())
            continue;
        const double y = LineTop(body, block.position());
        const int page = int(std::floor(y / content.height()));
        headings.push_back(Heading{level, block.text().trimmed(), page, toPoints(y - page * content.height()) + 6});
    }

    // A sheet is titled by its first heading, as the reader's window and tab show it.
    QString documentTitle = QStringLiteral("Tevo Instruction manual");
    if (sheet) {
        const auto first = std::find_if(headings.begin(), headings.end(), [](const Heading& h) { return h.Level == 1; });
        documentTitle = first != headings.end() ? first->Title : files.front().completeBaseName();
    }
    writer.setTitle(documentTitle);

    // ---- Title page and contents (the manual only) ------------------------------------------------
    QTextDocument title;
    title.setHtml(QStringLiteral("<div align=\"center\"><p style=\"font-size:120pt\">&nbsp;</p><p><span style=\"font-size:40pt; "
                                 "font-weight:bold\">Tevo</span></p><p style=\"font-size:16pt\">Photogrammetric "
                                 "calculation and teaching</p><p style=\"margin-top:240px; font-size:22pt\">Instruction "
                                 "manual</p><p style=\"margin-top:120px; font-size:12pt\">%1</p></div>")
                      .arg(version.isEmpty() ? QString() : QStringLiteral("Version ") + version));
    StyleDocument(title, writer, content);
    LayOutDocument(title);

    QTextDocument contents;
    int contentsPages = sheet ? 0 : 1;
    for (int round = 0; round < 4 && !sheet; ++round) {
        contents.clear();
        StyleDocument(contents, writer, content);
        QTextCursor cursor(&contents);
        QTextBlockFormat headFormat;
        headFormat.setBottomMargin(12);
        QTextCharFormat headChars;
        headChars.setFontPointSize(18);
        headChars.setFontWeight(QFont::Bold);
        cursor.setBlockFormat(headFormat);
        cursor.insertText(QStringLiteral("Contents"), headChars);
        cursor.insertBlock(QTextBlockFormat(), QTextCharFormat());
        QTextTableFormat tableFormat;
        tableFormat.setBorder(0);
        tableFormat.setCellPadding(1);
        tableFormat.setWidth(QTextLength(QTextLength::PercentageLength, 100));
        tableFormat.setColumnWidthConstraints(
            {QTextLength(QTextLength::PercentageLength, 90), QTextLength(QTextLength::PercentageLength, 10)});
        QTextTable* table = cursor.insertTable(int(headings.size()), 2, tableFormat);
        for (size_t i = 0; i < headings.size(); ++i) {
            const Heading& h = headings[i];
            QTextCharFormat chars;
            chars.setFontWeight(h.Level == 1 ? QFont::Bold : QFont::Normal);
            chars.setAnchor(true);
            chars.setAnchorHref(QLatin1Char('#') + kHeadingLink + QString::number(qsizetype(i)));
            QTextBlockFormat left;
            left.setIndent(h.Level - 1);
            left.setTopMargin(h.Level == 1 ? 6 : 0);
            QTextCursor cell = table->cellAt(int(i), 0).firstCursorPosition();
            cell.setBlockFormat(left);
            cell.insertText(h.Title, chars);
            QTextBlockFormat right;
            right.setAlignment(Qt::AlignRight);
            right.setTopMargin(left.topMargin());
            cell = table->cellAt(int(i), 1).firstCursorPosition();
            cell.setBlockFormat(right);
            cell.insertText(QString::number(1 + contentsPages + h.Page + 1), chars);
        }
        if (LayOutDocument(contents) == contentsPages)
            break;
        contentsPages = contents.pageCount();
    }

    // ---- Pages ----------------------------------------------------------------------------------
    const int firstBodyPage = sheet ? 0 : 1 + contentsPages;
    QPainter painter(&writer);
    int physical = 0;
    QFont footerFont(QStringLiteral("DejaVu Sans"));
    footerFont.setPointSizeF(9);
    footerFont.setStyleStrategy(QFont::PreferNoShaping);
    auto drawPage = [&](QTextDocument& doc, int page) {
        if (physical > 0)
            writer.newPage();
        painter.save();
        painter.translate(margin, margin - page * content.height());
        const QRectF clip(0, page * content.height(), content.width(), content.height());
        painter.setClipRect(clip);
        QAbstractTextDocumentLayout::PaintContext context;
        context.clip = clip;
        doc.documentLayout()->draw(&painter, context);
        painter.restore();
        if (physical > 0 || sheet) {  // the title page goes without a number
            painter.setFont(footerFont);
            painter.setPen(Qt::black);
            painter.drawText(QRectF(margin, writer.height() - margin - kFooterMm * mm / 2, content.width(), kFooterMm * mm / 2),
                             Qt::AlignHCenter | Qt::AlignBottom, QString::number(physical + 1));
        }
        ++physical;
    };
    if (!sheet)
        drawPage(title, 0);
    for (int p = 0; p < contentsPages; ++p)
        drawPage(contents, p);
    for (int p = 0; p < bodyPages; ++p)
        drawPage(body, p);
    painter.end();

    for (Heading& h : headings)
        h.Page += firstBodyPage;
    std::vector<Destination> destinations;
    for (size_t i = 0; i < anchors.size(); ++i) {
        const double y = LineTop(body, anchorPositions[i]);
        const int page = int(std::floor(y / content.height()));
        destinations.push_back(Destination{anchors[i], firstBodyPage + page, toPoints(y - page * content.height()) + 6});
    }

    QString message;
    const int status = WriteOutputFile(target, addDestinations(buffer.data(), destinations, headings, !sheet), &message);
    if (status != 0)
        fail(QStringLiteral("error %1 writing %2: %3").arg(status).arg(target, message));
    if (!sheet) {
        std::vector<std::pair<QString, int>> pages;
        for (const Destination& d : destinations)
            for (const QString& keyword : d.Names)
                pages.emplace_back(keyword, d.Page + 1);
        const QString pagesFile = ManualPagesFile(target);
        if (const int pagesStatus = WriteOutputFile(pagesFile, ManualPagesText(pages), &message); pagesStatus != 0)
            fail(QStringLiteral("error %1 writing %2: %3").arg(pagesStatus).arg(pagesFile, message));
    }
    std::printf("%s: %d pages, %d keywords\n", qPrintable(QFileInfo(target).fileName()), physical,
                int(std::accumulate(anchors.begin(), anchors.end(), qsizetype(0),
                                    [](qsizetype n, const QStringList& l) { return n + l.size(); })));
    return 0;
}

// The manual's builder on a small manual of its own: formulas, a figure, a link to a keyword and
// a table longer than a page. The PDF links its contents and its cross-references to their places,
// holds the picture, repeats a table's header row on each page, and a formula or figure that is
// wrong stops the build with the file and line.

#include "MarkdownPages.h"

#include <QAbstractTextDocumentLayout>
#include <QDir>
#include <QGlyphRun>
#include <QTextBlock>
#include <QTextLayout>
#include <QTextList>
#include <QFile>
#include <QImage>
#include <QPaintEngine>
#include <QPainter>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTextDocument>

#include <gtest/gtest.h>

#include <map>

namespace {

const QString kBuilder = QStringLiteral(TEVO_MAKE_MANUAL);

void writeText(const QString& path, const QString& text)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(text.toUtf8());
}

QString longTable(int rows)
{
    QString table = QStringLiteral("| Number | Text | Square |\n|---|---|---|\n");
    for (int i = 1; i <= rows; ++i)
        table += QStringLiteral("| %1 | row %1 | %2 |\n").arg(i).arg(i * i);
    return table;
}

struct BuilderRun {
    int Exit = -1;
    QString Errors;
    QByteArray Pdf;
};

BuilderRun build(const QStringList& arguments, const QString& output)
{
    QProcess process;
    process.start(kBuilder, arguments);
    BuilderRun run;
    if (!process.waitForFinished(120000)) {
        process.kill();
        process.waitForFinished();
        return run;
    }
    run.Exit = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    run.Errors = QString::fromUtf8(process.readAllStandardError());
    QFile pdf(output);
    if (pdf.open(QIODevice::ReadOnly))
        run.Pdf = pdf.readAll();
    return run;
}

// The newest version of each object (the builder appends an update to what Qt wrote).
std::map<int, QByteArray> newestObjects(const QByteArray& pdf)
{
    std::map<int, QByteArray> objects;
    static const QRegularExpression object(QStringLiteral("(?:^|\\n)(\\d+) 0 obj\\b"));
    const QString text = QString::fromLatin1(pdf);
    for (auto it = object.globalMatch(text); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        const qsizetype end = pdf.indexOf("endobj", m.capturedEnd());
        objects[m.captured(1).toInt()] = pdf.mid(m.capturedEnd(), end - m.capturedEnd());
    }
    return objects;
}

// Records the text drawn on a page, with its height on the device.
class TextRecorder : public QPaintEngine {
public:
    TextRecorder() : QPaintEngine(QPaintEngine::AllFeatures) {}
    bool begin(QPaintDevice*) override { return true; }
    bool end() override { return true; }
    void updateState(const QPaintEngineState&) override {}
    void drawPixmap(const QRectF&, const QPixmap&, const QRectF&) override {}
    void drawPath(const QPainterPath&) override {}
    void drawPolygon(const QPointF*, int, PolygonDrawMode) override {}
    void drawTextItem(const QPointF& p, const QTextItem& item) override
    {
        Texts.emplace_back(state->transform().map(p).y(), item.text());
    }
    Type type() const override { return User; }
    std::vector<std::pair<double, QString>> Texts;
};

class RecordingDevice : public QPaintDevice {
public:
    QPaintEngine* paintEngine() const override { return &engine_; }
    TextRecorder& Recorder() { return engine_; }

protected:
    int metric(PaintDeviceMetric m) const override
    {
        switch (m) {
        case PdmWidth: return 2480;
        case PdmHeight: return 3508;
        case PdmWidthMM: return 210;
        case PdmHeightMM: return 297;
        case PdmDpiX: case PdmDpiY: case PdmPhysicalDpiX: case PdmPhysicalDpiY: return 300;
        case PdmDepth: return 32;
        case PdmNumColors: return 1 << 24;
        case PdmDevicePixelRatio: return 1;
        case PdmDevicePixelRatioScaled: return int(devicePixelRatioFScale());
        }
        return 0;
    }

private:
    mutable TextRecorder engine_;
};

// Draws page p of doc as the builder does (the page's part of the document, clipped to it) and
// returns the texts drawn, with their heights on the page.
std::vector<std::pair<double, QString>> drawPage(RecordingDevice& device, QTextDocument& doc, int p, const QSizeF& page)
{
    device.Recorder().Texts.clear();
    QPainter painter(&device);
    painter.translate(0, -p * page.height());
    const QRectF clip(0, p * page.height(), page.width(), page.height());
    painter.setClipRect(clip);
    QAbstractTextDocumentLayout::PaintContext context;
    context.clip = clip;
    doc.documentLayout()->draw(&painter, context);
    painter.end();
    return device.Recorder().Texts;
}

}  // namespace

// Qt drew the lines of a paragraph that runs over a page's foot on both pages, clipped away on the
// one they do not belong to: a reader found, copied and extracted them twice (twenty lines of the
// manual). And "fi", "ff", "fl" were set as one sign each, which a search for "first" or "different"
// does not find in every reader.
TEST(ManualBuilder, EachLineIsDrawnOnItsOwnPageOnlyAndLettersStaySingle)
{
    QString text = QStringLiteral("# Pages\n\n");
    int words = 0;
    auto sentences = [&words](int count) {
        QString s;
        for (int i = 0; i < count; ++i)
            s += QStringLiteral("Word%1 of an office file, different and first. ").arg(++words);
        return s;
    };
    for (int paragraph = 0; paragraph < 5; ++paragraph)
        text += sentences(14) + QStringLiteral("\n\n");
    text += QStringLiteral("- ") + sentences(40) + QStringLiteral("\n- ") + sentences(2) + QStringLiteral("\n\n");
    text += QStringLiteral("| Key | Text |\n|---|---|\n| a | ") + sentences(40) + QStringLiteral(" |\n\n");
    text += QStringLiteral("{#Ziel}\n## Target\n\n") + sentences(3) + QStringLiteral("\n");
    MarkdownSources sources;
    QStringList unplaced;
    sources.Text = MarkAnchors(text, sources.Anchors, unplaced);
    ASSERT_EQ(sources.Anchors.size(), 1u);

    RecordingDevice device;
    const QSizeF page(1600, 1000);
    QTextDocument doc;
    const std::vector<int> places = LayOutMarkdown(doc, sources, device, page);
    const int pages = doc.pageCount();
    ASSERT_GE(pages, 5);

    std::map<QString, int> drawn;  // each word, how often
    int outside = 0;
    static const QRegularExpression word(QStringLiteral("Word\\d+"));
    for (int p = 0; p < pages; ++p)
        for (const auto& [y, item] : drawPage(device, doc, p, page)) {
            if (y < 0 || y > page.height())
                ++outside;
            for (auto it = word.globalMatch(item); it.hasNext();)
                ++drawn[it.next().captured(0)];
        }
    EXPECT_EQ(outside, 0) << "text drawn beyond its page";
    EXPECT_EQ(int(drawn.size()), words);
    for (const auto& [w, count] : drawn)
        EXPECT_EQ(count, 1) << w.toStdString();

    // A cut list item is still one item, and the keyword still names its heading.
    int items = 0;
    for (QTextBlock block = doc.begin(); block.isValid(); block = block.next())
        items += block.textList() ? 1 : 0;
    EXPECT_EQ(items, 2);
    ASSERT_EQ(places.size(), 1u);
    EXPECT_EQ(doc.findBlock(places[0]).text().toStdString(), "Target");

    // The text is set in the document's font (and a formula's letters in theirs): one glyph for each
    // letter and space.
    const QString letters = doc.begin().next().text();
    QTextLayout line(letters, doc.defaultFont(), &device);
    line.beginLayout();
    line.createLine().setLineWidth(1e6);
    line.endLayout();
    qsizetype glyphs = 0;
    for (const QGlyphRun& run : line.glyphRuns())
        glyphs += run.glyphIndexes().size();
    EXPECT_EQ(glyphs, letters.size()) << letters.left(60).toStdString();
}

TEST(ManualBuilder, ContentsAndCrossReferencesLinkToTheirPlacesAndFiguresAreEmbedded)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString manual = dir.filePath(QStringLiteral("manual"));
    ASSERT_TRUE(QDir().mkpath(manual + QStringLiteral("/figures")));
    QImage picture(400, 250, QImage::Format_RGB32);
    picture.fill(QColor(30, 90, 200));
    picture.setDotsPerMeterX(11811);
    picture.setDotsPerMeterY(11811);
    ASSERT_TRUE(picture.save(manual + QStringLiteral("/figures/picture.png")));
    writeText(manual + QStringLiteral("/10-first.md"),
              QStringLiteral("# First\n\nThe depth $Z = \\frac{B c}{p_x}$ follows from the parallax, see "
                             "[the table](#Tabelle) and [the notes](#Übersicht).\n\n$$\n\\sigma_0 = \\sqrt{\\frac{v^T P v}{r}} \\tag{1}\n$$\n\n"
                             "![A picture](figures/picture.png)\n"));
    writeText(manual + QStringLiteral("/20-second.md"),
              QStringLiteral("# Second\n\n{#Tabelle}\n## The table\n\n") + longTable(60) +
                  QStringLiteral("\n\n{#Übersicht}\n## Notes\n\nA keyword beyond ASCII.\n"));
    const QString output = dir.filePath(QStringLiteral("out.pdf"));
    const BuilderRun run = build({manual, output}, output);
    ASSERT_EQ(run.Exit, 0) << run.Errors.toStdString();

    const std::map<int, QByteArray> objects = newestObjects(run.Pdf);
    int toKeyword = 0, toKeywordBeyondAscii = 0, toPlace = 0, addresses = 0, images = 0;
    for (const auto& [id, body] : objects) {
        if (body.contains("/Subtype /Image"))
            ++images;
        if (!body.contains("/Subtype /Link"))
            continue;
        if (body.contains("/URI"))
            ++addresses;
        if (body.contains("/Dest /Tabelle"))
            ++toKeyword;
        if (body.contains("/Dest /#C3#9Cbersicht"))
            ++toKeywordBeyondAscii;
        if (QRegularExpression(QStringLiteral("/Dest \\[\\d+ 0 R /XYZ")).match(QString::fromLatin1(body)).hasMatch())
            ++toPlace;
    }
    EXPECT_EQ(addresses, 0) << "links left as addresses, which readers open outside the document";
    EXPECT_EQ(toKeyword, 1);
    EXPECT_EQ(toKeywordBeyondAscii, 1) << "a link to a keyword with a letter beyond ASCII";
    EXPECT_GE(toPlace, 4 * 2) << "each contents entry (four headings) links by its title and its page number";
    EXPECT_EQ(images, 1);
}

TEST(ManualBuilder, WrongFormulasFiguresAndLinksStopTheBuildWithFileAndLine)
{
    struct Case {
        const char* Text;
        int Line;
        const char* Says;
    };
    const Case cases[] = {
        {"# Sheet\n\nText.\n\nThe value $\\frca{a}{b}$ here.\n", 5, "unknown command \\frca"},
        {"# Sheet\n\n$$\nx = \\left( a\n$$\n", 3, "\\left without \\right"},
        {"# Sheet\n\nText\n\n$$\nx = 1\n", 5, "the formula opened by $$ is not closed"},
        {"# Sheet\n\nIt costs $5 only.\n", 3, "a $ opens a formula that is not closed"},
        {"# Sheet\n\n\n![Missing](figures/none.png)\n", 4, "figure not found: figures/none.png"},
        {"# Sheet\n\nSee [there](#Nowhere).\n", 3, "link to a keyword that is not marked: #Nowhere"},
        // A menu path wrapped before its ">" starts a block quote: the ">" is lost, the rest indented.
        {"# Sheet\n\nAn exercise that opens a project (Project\n> Open project) goes on.\n", 4,
         "a line starting with \">\" closes a parenthesis it does not open"},
        {"# Sheet\n\n1. Open it with Project\n   > Open project and go on.\n", 4,
         "a line starting with \">\" cuts the paragraph above short as a block quote"},
        {"# Sheet\n\nText.\n\n> Project > Open project) opens it.\n", 5,
         "a line starting with \">\" closes a parenthesis it does not open"},
    };
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Says);
        const QString sheet = dir.filePath(QStringLiteral("Sheet.md"));
        writeText(sheet, QString::fromUtf8(c.Text));
        const QString output = dir.filePath(QStringLiteral("sheet.pdf"));
        QFile::remove(output);
        const BuilderRun run = build({QStringLiteral("--sheet"), sheet, output}, output);
        EXPECT_NE(run.Exit, 0);
        // "file:line: error: what", as compilers say it.
        EXPECT_TRUE(run.Errors.contains(QStringLiteral("Sheet.md:%1: error: ").arg(c.Line) + QString::fromUtf8(c.Says)))
            << run.Errors.toStdString();
        EXPECT_FALSE(QFile::exists(output));
    }
    // Dollars written \$ and code spans are no formulas; quotes after a blank line, a heading or a
    // quote line, a ">" deep in a paragraph's continuation and ">" in a fenced block are no accidents.
    const QString sheet = dir.filePath(QStringLiteral("Fine.md"));
    writeText(sheet, QStringLiteral("# Sheet\n\nIt costs \\$5, the file `$$Tevo$$.wrl` stays.\n\n"
                                    "> A quote (with a note)\n> on two lines.\n\n## Heading\n> Quoted at once.\n\n"
                                    "A paragraph\n        > goes on here.\n\n```\nx\n> y)\n```\n"));
    const QString output = dir.filePath(QStringLiteral("fine.pdf"));
    const BuilderRun run = build({QStringLiteral("--sheet"), sheet, output}, output);
    EXPECT_EQ(run.Exit, 0) << run.Errors.toStdString();
}

TEST(ManualBuilder, ATableHeaderRowIsRepeatedOnEachPageTheTableRunsOver)
{
    MarkdownSources sources;
    sources.Text = QStringLiteral("# Table\n\nSome text.\n\n") + longTable(60);
    RecordingDevice device;
    const QSizeF page(2000, 1200);
    QTextDocument doc;
    LayOutMarkdown(doc, sources, device, page);
    const int pages = doc.pageCount();
    ASSERT_GE(pages, 3);
    for (int p = 0; p < pages; ++p) {
        SCOPED_TRACE(p);
        device.Recorder().Texts.clear();
        QPainter painter(&device);
        painter.translate(0, -p * page.height());
        const QRectF clip(0, p * page.height(), page.width(), page.height());
        painter.setClipRect(clip);
        QAbstractTextDocumentLayout::PaintContext context;
        context.clip = clip;
        doc.documentLayout()->draw(&painter, context);
        painter.end();
        // The first text of the table on this page is its header.
        std::vector<std::pair<double, QString>> texts;
        for (const auto& [y, text] : device.Recorder().Texts)
            if (y >= 0 && y < page.height() && !text.trimmed().isEmpty() && text != QLatin1String("Table") &&
                text != QLatin1String("Some text."))
                texts.emplace_back(y, text.trimmed());
        std::sort(texts.begin(), texts.end());
        ASSERT_FALSE(texts.empty());
        EXPECT_EQ(texts.front().second.toStdString(), "Number");
    }
}

// The manual's builder on a small manual of its own: formulas, a figure, a link to a keyword and
// a table longer than a page. The PDF links its contents and its cross-references to their places,
// holds the picture, repeats a table's header row on each page, and a formula or figure that is
// wrong stops the build with the file and line.

#include "MarkdownPages.h"

#include <QAbstractTextDocumentLayout>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QPaintEngine>
#include <QPainter>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTextDocument>

#include <gtest/gtest.h>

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

}  // namespace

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
                             "[the table](#Tabelle).\n\n$$\n\\sigma_0 = \\sqrt{\\frac{v^T P v}{r}} \\tag{1}\n$$\n\n"
                             "![A picture](figures/picture.png)\n"));
    writeText(manual + QStringLiteral("/20-second.md"),
              QStringLiteral("# Second\n\n{#Tabelle}\n## The table\n\n") + longTable(60));
    const QString output = dir.filePath(QStringLiteral("out.pdf"));
    const BuilderRun run = build({manual, output}, output);
    ASSERT_EQ(run.Exit, 0) << run.Errors.toStdString();

    const std::map<int, QByteArray> objects = newestObjects(run.Pdf);
    int toKeyword = 0, toPlace = 0, addresses = 0, images = 0;
    for (const auto& [id, body] : objects) {
        if (body.contains("/Subtype /Image"))
            ++images;
        if (!body.contains("/Subtype /Link"))
            continue;
        if (body.contains("/URI"))
            ++addresses;
        if (body.contains("/Dest /Tabelle"))
            ++toKeyword;
        if (QRegularExpression(QStringLiteral("/Dest \\[\\d+ 0 R /XYZ")).match(QString::fromLatin1(body)).hasMatch())
            ++toPlace;
    }
    EXPECT_EQ(addresses, 0) << "links left as addresses, which readers open outside the document";
    EXPECT_EQ(toKeyword, 1);
    EXPECT_GE(toPlace, 3 * 2) << "each contents entry (three headings) links by its title and its page number";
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
    // Dollars written \$ and code spans are no formulas.
    const QString sheet = dir.filePath(QStringLiteral("Fine.md"));
    writeText(sheet, QStringLiteral("# Sheet\n\nIt costs \\$5, the file `$$Tevo$$.wrl` stays.\n"));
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

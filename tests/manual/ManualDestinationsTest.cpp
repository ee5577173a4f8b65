// The built manual holds a named destination for every help keyword the sources pass to the manual
// and for every status code the program can show, so that no Help button, "?" button or "Error
// codes" button opens the reader at a place that does not exist. The keywords and codes are read
// from the sources when the test runs, so one added later without its place in the manual fails here.

#include "ManualPages.h"
#include "OptionsModel.h"
#include "StatusCodes.h"
#include "UiHelperRules.h"

#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <map>
#include <set>

namespace {

const QString kSourceDir = QStringLiteral(TEVO_SOURCE_DIR);
const QString kManualPdf = QStringLiteral(TEVO_MANUAL_PDF);

// ---- Reading the destinations of the PDF --------------------------------------------------------

struct PdfDestinations {
    std::map<QByteArray, QByteArray> PageOf;  // name (raw bytes) -> object number of its page
    std::set<QByteArray> Pages;               // object numbers of the page objects
    std::vector<QByteArray> PageOrder;        // object numbers of the pages as the reader counts them
    QString Error;
};

QByteArray captureIn(const QByteArray& text, const char* pattern)
{
    const QRegularExpressionMatch m = QRegularExpression(QString::fromLatin1(pattern)).match(QString::fromLatin1(text));
    return m.hasMatch() ? m.captured(1).toLatin1() : QByteArray();
}

QByteArray decodeName(const QString& name)
{
    QByteArray bytes;
    const QByteArray raw = name.toLatin1();
    for (qsizetype i = 0; i < raw.size(); ++i) {
        if (raw[i] == '#' && i + 2 < raw.size()) {
            bytes += char(raw.mid(i + 1, 2).toInt(nullptr, 16));
            i += 2;
        } else {
            bytes += raw[i];
        }
    }
    return bytes;
}

// Follows the cross-reference sections from the newest back through /Prev (the newest entry of an
// object wins), then reads the catalog's /Dests dictionary.
PdfDestinations ReadPdfDestinations(const QString& path)
{
    PdfDestinations result;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        result.Error = QStringLiteral("cannot read ") + path;
        return result;
    }
    const QByteArray pdf = file.readAll();
    std::map<int, qsizetype> offsets;
    QByteArray root;
    qsizetype xref = captureIn(pdf.mid(pdf.lastIndexOf("startxref")), "startxref\\s+(\\d+)").toLongLong();
    std::set<qsizetype> seen;
    while (xref > 0 && xref < pdf.size() && seen.insert(xref).second && pdf.mid(xref, 4) == "xref") {
        qsizetype p = xref + 4;
        while (p < pdf.size()) {
            while (p < pdf.size() && std::isspace(static_cast<unsigned char>(pdf[p])))
                ++p;
            if (pdf.mid(p, 7) == "trailer")
                break;
            const qsizetype eol = pdf.indexOf('\n', p);
            const QList<QByteArray> head = pdf.mid(p, eol - p).simplified().split(' ');
            if (eol < 0 || head.size() != 2) {
                result.Error = QStringLiteral("cross-reference section not understood");
                return result;
            }
            p = eol + 1;
            const int first = head[0].toInt();
            const int count = head[1].toInt();
            for (int k = 0; k < count; ++k, p += 20)
                if (pdf.at(p + 17) == 'n')
                    offsets.try_emplace(first + k, pdf.mid(p, 10).toLongLong());
        }
        const QByteArray trailer = pdf.mid(p, pdf.indexOf("startxref", p) - p);
        if (root.isEmpty())
            root = captureIn(trailer, "/Root (\\d+) 0 R");
        const QByteArray previous = captureIn(trailer, "/Prev (\\d+)");
        xref = previous.isEmpty() ? 0 : previous.toLongLong();
    }
    auto object = [&](const QByteArray& id) -> QByteArray {
        const auto it = offsets.find(id.toInt());
        if (it == offsets.end())
            return {};
        return pdf.mid(it->second, pdf.indexOf("endobj", it->second) - it->second);
    };
    for (const auto& [id, offset] : offsets) {
        const QByteArray text = object(QByteArray::number(id));
        if (QRegularExpression(QStringLiteral("/Type\\s*/Page(?![s\\w])")).match(QString::fromLatin1(text)).hasMatch())
            result.Pages.insert(QByteArray::number(id));
    }
    const QByteArray pagesId = captureIn(object(root), "/Pages (\\d+) 0 R");
    const QByteArray pagesObject = object(pagesId);
    const qsizetype kidsAt = pagesObject.indexOf("/Kids");
    static const QRegularExpression kid(QStringLiteral("(\\d+) 0 R"));
    for (auto it = kid.globalMatch(QString::fromLatin1(
             pagesObject.mid(kidsAt, pagesObject.indexOf(']', kidsAt) - kidsAt)));
         kidsAt >= 0 && it.hasNext();)
        result.PageOrder.push_back(it.next().captured(1).toLatin1());
    const QByteArray destsId = captureIn(object(root), "/Dests (\\d+) 0 R");
    if (destsId.isEmpty()) {
        result.Error = QStringLiteral("the catalog has no /Dests");
        return result;
    }
    static const QRegularExpression entry(QStringLiteral("/([^\\s/\\[\\]<>(){}%]+)\\s*\\[\\s*(\\d+) 0 R"));
    for (auto it = entry.globalMatch(QString::fromLatin1(object(destsId))); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        result.PageOf[decodeName(m.captured(1))] = m.captured(2).toLatin1();
    }
    return result;
}

// ---- Collecting keywords and codes from the sources ---------------------------------------------

// The code of every source file (comments removed), by its path below src/.
std::map<QString, QString> SourceFiles()
{
    std::map<QString, QString> files;
    QDirIterator it(kSourceDir + QStringLiteral("/src"), {QStringLiteral("*.cpp"), QStringLiteral("*.h")}, QDir::Files,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        QFile file(it.next());
        // Comments quote keywords and codes as examples; only code counts.
        static const QRegularExpression lineComment(QStringLiteral("//[^\n]*"));
        if (file.open(QIODevice::ReadOnly))
            files[file.fileName().mid(kSourceDir.size() + 5)] = QString::fromUtf8(file.readAll()).remove(lineComment);
    }
    return files;
}

QStringList SourceTexts()
{
    QStringList texts;
    for (const auto& [path, text] : SourceFiles())
        texts.append(text);
    return texts;
}

void collect(const QString& text, const QRegularExpression& re, std::set<QString>& into)
{
    for (auto it = re.globalMatch(text); it.hasNext();) {
        const QString found = it.next().captured(1);
        if (!found.endsWith(QLatin1Char('_')))  // a prefix the code completes
            into.insert(found);
    }
}

// Literals of the manual's areas wherever they stand (tables of keywords too), and any literal
// handed straight to the manual, a frame's "?" button, the quick help or a help-keyword variable.
std::set<QString> HelpKeywordsInSources(const QStringList& texts)
{
    static const QRegularExpression areaLiteral(QStringLiteral(
        "\"((?:Bilder|Entzerrung|Extras|Fehler|Fenster|Grafik|Hilfe|Kameras|Messen|Objekte|Orientierung|Projekt|"
        "Prozesse|Simulation)_[^\"\\s\\\\]*)\""));
    static const QRegularExpression helpLiteral(QStringLiteral(
        "(?:OpenManualAt\\([^,;]*,|AddTitleRow\\([^,;]*,|ShowQuickHelpTopic\\([^,;]*,|[Hh]elp\\w*\\s*=)\\s*"
        "(?:QStringLiteral\\(|QLatin1String\\()?\"([^\"\\s]+)\""));
    std::set<QString> keywords;
    for (const QString& text : texts) {
        collect(text, areaLiteral, keywords);
        collect(text, helpLiteral, keywords);
    }
    // The options dialog builds its keywords from the page names.
    for (int node = 0; node < OptionsPageCount; ++node)
        keywords.insert(OptionsHelpKeyword(ChooseOptionsPage(node).HelpTopicSuffix));
    return keywords;
}

// Status numbers written out where a status is made or read: the four-digit codes that code
// returns, stores, compares or switches on, named constants that hold one, and the codes message
// boxes pass as their help context. Every one of them belongs in the status table, under its name.
std::set<int> LiteralStatusCodes(const QString& text)
{
    static const QString number = QStringLiteral("(-?\\b[1-9]\\d{3})\\b(?![.\\d])");
    static const QRegularExpression made(QStringLiteral(
        "(?:\\breturn|\\b[Ss]tatus\\w*\\s*=|\\b[Rr]esult\\s*=|\\b[Ee]rr\\w*\\s*=|==|!=|\\?|\\bcase|"
        "\\?[^;:?]*:|\\b(?:setError\\(\\w+,|fail\\(|stop\\())\\s*") + number);
    // Limits, sizes, times and point codes that are not statuses.
    static const QRegularExpression constant(
        QStringLiteral("\\bconstexpr int (?!k?Max|\\w*(?:Limit|Lines|Length|Steps|Code|Delay|Size|MB|Ms)\\b)"
                       "\\w+\\s*=\\s*") +
        number);
    static const QRegularExpression helpContext(QStringLiteral("\\}\\)\\s*,\\s*") + number + QStringLiteral("\\s*\\)"));
    // Four-digit numbers that are not statuses: 1033 is the locale number of US English, 1024 the
    // picture width of an image block without one.
    static const std::set<int> notStatusNumbers{1024, 1033};
    std::set<int> codes;
    for (const QRegularExpression* re : {&made, &constant, &helpContext})
        for (auto it = re->globalMatch(text); it.hasNext();) {
            const int code = it.next().captured(1).toInt();
            if (!notStatusNumbers.count(code))
                codes.insert(code);
        }
    return codes;
}

// The names of the status table's header with their numbers.
std::map<QString, int> NamedStatusCodes()
{
    QFile file(kSourceDir + QStringLiteral("/src/core/StatusCodes.h"));
    std::map<QString, int> names;
    if (!file.open(QIODevice::ReadOnly))
        return names;
    static const QRegularExpression named(QStringLiteral("inline constexpr int (\\w+) = (-?\\d+);"));
    for (auto it = named.globalMatch(QString::fromUtf8(file.readAll())); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        names[m.captured(1)] = m.captured(2).toInt();
    }
    return names;
}

// The {#keyword} marks of the manual's pages.
std::set<QString> ManualMarks()
{
    std::set<QString> marks;
    static const QRegularExpression mark(QStringLiteral("\\{#([^}\\s]+)\\}"));
    QDirIterator it(kSourceDir + QStringLiteral("/docs/manual"), {QStringLiteral("*.md")}, QDir::Files);
    while (it.hasNext()) {
        QFile file(it.next());
        if (file.open(QIODevice::ReadOnly))
            collect(QString::fromUtf8(file.readAll()), mark, marks);
    }
    return marks;
}

class ManualDestinations : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        pdf_ = new PdfDestinations(ReadPdfDestinations(kManualPdf));
        texts_ = new QStringList(SourceTexts());
    }
    static void TearDownTestSuite()
    {
        delete pdf_;
        delete texts_;
    }
    static bool has(const QString& keyword) { return pdf_->PageOf.count(keyword.toUtf8()) > 0; }

    static PdfDestinations* pdf_;
    static QStringList* texts_;
};

PdfDestinations* ManualDestinations::pdf_ = nullptr;
QStringList* ManualDestinations::texts_ = nullptr;

TEST_F(ManualDestinations, EveryHelpKeywordOfTheSourcesHasItsPlace)
{
    ASSERT_TRUE(pdf_->Error.isEmpty()) << pdf_->Error.toStdString();
    const std::set<QString> keywords = HelpKeywordsInSources(*texts_);
    // The scan must see the known roads, or it sees nothing at all.
    for (const char* known : {"Messen_Bildkoordinaten", "Hilfe_Übungen", "Hilfe_Fehlermeldungen", "Fehler",
                              "Schalterleisten", "Projektbaum", "Extras_PunkteFiltern_Dreiecke"})
        EXPECT_TRUE(keywords.count(QString::fromUtf8(known))) << known;
    QStringList missing;
    for (const QString& keyword : keywords)
        if (!has(ManualDestination(keyword)))
            missing.append(keyword);
    EXPECT_TRUE(missing.isEmpty()) << missing.size() << " keywords without a place in the manual:\n"
                                   << missing.join(QLatin1Char('\n')).toStdString();
}

// Every code of the status table has its text and its place in the manual, which a message box's
// Help button (help context n) and the manual's pages (the {#Fehler_n} marks) both find.
TEST_F(ManualDestinations, EveryStatusCodeTheProgramCanShowIsDescribed)
{
    ASSERT_TRUE(pdf_->Error.isEmpty()) << pdf_->Error.toStdString();
    const std::set<QString> marks = ManualMarks();
    ASSERT_TRUE(marks.count(QStringLiteral("Fehler_2010")));
    QStringList missing;
    for (const TStatusEntry& entry : StatusTable()) {
        const QString keyword = StatusManualKeyword(entry.Code);
        EXPECT_FALSE(QString::fromLatin1(entry.Text).trimmed().isEmpty()) << entry.Code;
        if (entry.Code != 0)
            EXPECT_EQ(ManualDestination(QString::number(entry.Code)), keyword);
        if (!marks.count(keyword) || !has(keyword))
            missing.append(keyword);
    }
    EXPECT_TRUE(missing.isEmpty()) << missing.size() << " status codes without a description:\n"
                                   << missing.join(QLatin1Char('\n')).toStdString();
}

// A status is made and read by its name: a number written out in the code (a return, an
// assignment, a comparison, a named constant of its own, a message box's help context) would be a
// code the table, the batch report and the manual do not know. Every name stands in the table.
TEST_F(ManualDestinations, StatusCodesAreWrittenOnlyInTheTable)
{
    // The scan sees each way a status is written.
    const std::set<int> sample = LiteralStatusCodes(QStringLiteral(
        "return 2010; status = -2002; Result = 3051; err = 2001; if (s != 5007) case 1004: x ? 5003 : 0;"
        "constexpr int kNoMemory = 5003; constexpr int kRowLimit = 1000; ButtonSet({OK}), -1008); fail(4004)"
        "status = found ? 0 : 2012; return 1033; mark(1001, x, y); double d = 1000.0;"));
    EXPECT_EQ(sample, (std::set<int>{-2002, -1008, 1004, 2001, 2010, 2012, 3051, 4004, 5003, 5007}));

    QStringList written;
    for (const auto& [path, text] : SourceFiles()) {
        if (path.startsWith(QStringLiteral("core/StatusCodes.")))
            continue;
        for (const int code : LiteralStatusCodes(text))
            written.append(path + QStringLiteral(": ") + QString::number(code));
    }
    EXPECT_TRUE(written.isEmpty()) << written.size() << " status numbers outside the table:\n"
                                   << written.join(QLatin1Char('\n')).toStdString();

    std::set<int> inTable;
    for (const TStatusEntry& entry : StatusTable())
        inTable.insert(entry.Code);
    const std::map<QString, int> names = NamedStatusCodes();
    EXPECT_GT(names.size(), 50u);
    for (const auto& [name, code] : names)
        EXPECT_TRUE(inTable.count(code)) << name.toStdString() << " = " << code << " has no row in the table";
    EXPECT_EQ(names.size(), inTable.size());
}

TEST_F(ManualDestinations, KeywordsBeyondAsciiAreFoundInEitherSpelling)
{
    ASSERT_TRUE(pdf_->Error.isEmpty()) << pdf_->Error.toStdString();
    // evince looks the name up in UTF-8, okular and browsers one byte per letter.
    int checked = 0;
    for (const auto& [name, page] : pdf_->PageOf) {
        const QString keyword = QString::fromUtf8(name);
        bool ascii = true;
        for (const QChar c : keyword)
            ascii = ascii && c.unicode() < 0x80;
        if (ascii || keyword.toUtf8() != name || keyword.contains(QChar::ReplacementCharacter))
            continue;
        ++checked;
        const auto latin1 = pdf_->PageOf.find(keyword.toLatin1());
        ASSERT_NE(latin1, pdf_->PageOf.end()) << name.toStdString();
        EXPECT_EQ(latin1->second, page) << name.toStdString();
    }
    EXPECT_GT(checked, 0);
    EXPECT_TRUE(has(QString::fromUtf8("Hilfe_Übungen")));
}

// E-Learning and Ctrl+F1 open the teaching file's documents at their places: every command listed
// there names the manual with a destination it holds.
TEST_F(ManualDestinations, EveryTeachingDocumentNamesAPlaceOfTheManual)
{
    ASSERT_TRUE(pdf_->Error.isEmpty()) << pdf_->Error.toStdString();
    QFile file(kSourceDir + QStringLiteral("/data/Tevoteaching.txt"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    int entries = 0;
    for (const QString& line : QString::fromUtf8(file.readAll()).remove(QLatin1Char('\r')).split(QLatin1Char('\n'))) {
        if (line.trimmed().isEmpty() || line.startsWith(QLatin1Char('#')))
            continue;
        ++entries;
        const QString value = line.section(QLatin1Char('='), 1).trimmed();
        const QString document = value.section(QLatin1Char('#'), 0, 0);
        const QString place = value.section(QLatin1Char('#'), 1);
        EXPECT_EQ(document, QFileInfo(kManualPdf).fileName()) << line.toStdString();
        EXPECT_FALSE(place.isEmpty()) << line.toStdString();
        EXPECT_TRUE(has(place)) << line.toStdString();
    }
    EXPECT_GT(entries, 50);
}

TEST_F(ManualDestinations, EveryDestinationLeadsToAPage)
{
    ASSERT_TRUE(pdf_->Error.isEmpty()) << pdf_->Error.toStdString();
    ASSERT_FALSE(pdf_->PageOf.empty());
    for (const auto& [name, page] : pdf_->PageOf)
        EXPECT_TRUE(pdf_->Pages.count(page)) << name.toStdString() << " -> " << page.toStdString();
}

// Readers that open a document only at a page (mupdf, qpdfview) are given the page of the
// destination from the file beside the manual: it names each destination's page as the PDF does.
TEST_F(ManualDestinations, ThePagesFileGivesEachDestinationItsPage)
{
    ASSERT_TRUE(pdf_->Error.isEmpty()) << pdf_->Error.toStdString();
    ASSERT_FALSE(pdf_->PageOrder.empty());
    const QString pagesFile = ManualPagesFile(kManualPdf);
    ASSERT_TRUE(QFileInfo(pagesFile).isFile()) << pagesFile.toStdString();
    int checked = 0;
    for (const auto& [name, page] : pdf_->PageOf) {
        const QString keyword = QString::fromUtf8(name);
        if (keyword.toUtf8() != name || keyword.contains(QChar::ReplacementCharacter))
            continue;  // the one-byte spelling of a keyword beyond ASCII
        const auto at = std::find(pdf_->PageOrder.begin(), pdf_->PageOrder.end(), page);
        ASSERT_NE(at, pdf_->PageOrder.end()) << name.toStdString();
        EXPECT_EQ(ManualPageOf(pagesFile, keyword), int(at - pdf_->PageOrder.begin()) + 1) << name.toStdString();
        ++checked;
    }
    EXPECT_GT(checked, 100);
    // Past the title page and the contents.
    EXPECT_GT(ManualPageOf(pagesFile, QStringLiteral("Messen_Bildkoordinaten")), 3);
    EXPECT_EQ(ManualPageOf(pagesFile, QStringLiteral("No_such_place")), 0);
}

}  // namespace

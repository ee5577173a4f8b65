// The built manual holds a named destination for every help keyword the sources pass to the manual
// and for every status code the program can show, so that no Help button, "?" button or "Error
// codes" button opens the reader at a place that does not exist. The keywords and codes are read
// from the sources when the test runs, so one added later without its place in the manual fails here.

#include "OptionsModel.h"
#include "UiHelperRules.h"

#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <gtest/gtest.h>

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

QStringList SourceTexts()
{
    QStringList texts;
    QDirIterator it(kSourceDir + QStringLiteral("/src"), {QStringLiteral("*.cpp"), QStringLiteral("*.h")}, QDir::Files,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        QFile file(it.next());
        // Comments quote keywords and codes as examples; only code counts.
        static const QRegularExpression lineComment(QStringLiteral("//[^\n]*"));
        if (file.open(QIODevice::ReadOnly))
            texts.append(QString::fromUtf8(file.readAll()).remove(lineComment));
    }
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

// Status codes: the four-digit codes that code returns or stores as a status, the named status
// constants, and the codes message boxes pass as their help context.
std::set<int> StatusCodesInSources(const QStringList& texts)
{
    static const QRegularExpression returned(
        QStringLiteral("(?:\\breturn|\\b[Ss]tatus\\w*\\s*=|\\b[Rr]esult\\s*=|\\b[Ee]rror\\w*\\s*=)\\s*(-?\\b[1-9]\\d{3})\\b"));
    static const QRegularExpression constant(QStringLiteral("\\bconstexpr int (\\w+)\\s*=\\s*(-?[1-9]\\d{3})\\s*;"));
    // Limits, sizes, times and point codes that are not statuses.
    static const QRegularExpression notStatus(
        QStringLiteral("^k?Max|(Limit|Lines|Delay|Steps|Candidates|Code|MB|Ms|Size)$"));
    // Four-digit numbers returned that are not statuses: 1033 is the locale number of US English.
    static const std::set<int> notStatusNumbers{1033};
    static const QRegularExpression helpContext(QStringLiteral("\\}\\)\\s*,\\s*(-?\\d+)\\s*\\)"));
    std::set<int> codes;
    for (const QString& text : texts) {
        for (auto it = returned.globalMatch(text); it.hasNext();) {
            const int code = it.next().captured(1).toInt();
            if (!notStatusNumbers.count(code))
                codes.insert(code);
        }
        for (auto it = constant.globalMatch(text); it.hasNext();) {
            const QRegularExpressionMatch m = it.next();
            if (!notStatus.match(m.captured(1)).hasMatch())
                codes.insert(m.captured(2).toInt());
        }
        for (auto it = helpContext.globalMatch(text); it.hasNext();) {
            const int code = it.next().captured(1).toInt();
            if (code != 0)
                codes.insert(code);
        }
    }
    return codes;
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

TEST_F(ManualDestinations, EveryStatusCodeTheProgramCanShowIsDescribed)
{
    ASSERT_TRUE(pdf_->Error.isEmpty()) << pdf_->Error.toStdString();
    const std::set<int> codes = StatusCodesInSources(*texts_);
    for (const int known : {1004, 2001, -2002, 3051, 5003, -1008})
        EXPECT_TRUE(codes.count(known)) << known;
    QStringList missing;
    for (const int code : codes)
        if (!has(ManualDestination(QString::number(code))))
            missing.append(ManualDestination(QString::number(code)));
    EXPECT_TRUE(missing.isEmpty()) << missing.size() << " status codes without a description:\n"
                                   << missing.join(QLatin1Char('\n')).toStdString();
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

}  // namespace

/*
 * Tests the quick help chain. ReadRichText turns RTF or plain-text bytes into paragraphs of
 * formatted runs. QuickHelpSectionName maps a topic number to a section name. FindQuickHelpSection
 * finds the paragraph range under a bracketed heading. LoadQuickHelp combines these through a
 * TQuickHelpCache and gives either the section's lines or a message line. QuickHelpHtml renders
 * the runs as HTML.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "QuickHelp.h"
#include "TestSupport.h"

namespace {

QStringList plain(const std::vector<TRichParagraph>& paragraphs)
{
    QStringList lines;
    for (const TRichParagraph& p : paragraphs)
        lines << p.PlainText();
    return lines;
}

// The strings are joined with '\n' and read as plain text, so each one becomes its own paragraph,
// blank lines included.
std::vector<TRichParagraph> lines(const QStringList& texts)
{
    return ReadRichText(texts.join(QLatin1Char('\n')).toUtf8());
}

}  // namespace

TEST(QuickHelpRichText, ReadsParagraphsWithTheirFormatsAndSkipsTablesAndUnknownWords)
{
    // The font table, color table and \* destination produce no text, so the four \par give four
    // paragraphs. The color table opens with an empty entry, so \cf1 is (255,0,0) and \cf2 is
    // (0,0,255).
    const QByteArray rtf =
        "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Arial;}}{\\colortbl ;\\red255\\green0\\blue0;\\red0\\green0\\blue255;}\n"
        "{\\*\\generator Writer 1.0;}\\viewkind4\\pard\\f0\\fs20 [StartProject]\\par\n"
        "Plain \\b bold\\b0  \\i italic\\i0  \\ul under\\ulnone  \\cf1 red\\cf0  end\\par\n"
        "{\\b group}after \\'e4\\u8364?\\tab x\\par\n"
        "\\cf2 blue \\{brace\\}\\\\\\par\n"
        "}";
    const std::vector<TRichParagraph> p = ReadRichText(rtf);
    ASSERT_EQ(p.size(), 4u);
    EXPECT_EQ(p[0].PlainText(), QStringLiteral("[StartProject]"));
    EXPECT_EQ(p[1].PlainText(), QStringLiteral("Plain bold italic under red end"));
    EXPECT_EQ(p[2].PlainText(), QStringLiteral("groupafter ä€\tx"));
    EXPECT_EQ(p[3].PlainText(), QStringLiteral("blue {brace}\\"));

    struct Expect { QString text; bool b, i, u, colored; std::uint32_t color; };
    // A new run starts at each format change. The space after a control word only ends the word,
    // so "\b0  \i" leaves one " " run. Red (255,0,0) is expected as 0x0000FF, with red in the low
    // byte. \cf0 clears HasColor.
    const Expect runs[] = {{QStringLiteral("Plain "), false, false, false, false, 0},
                           {QStringLiteral("bold"), true, false, false, false, 0},
                           {QStringLiteral(" "), false, false, false, false, 0},
                           {QStringLiteral("italic"), false, true, false, false, 0},
                           {QStringLiteral(" "), false, false, false, false, 0},
                           {QStringLiteral("under"), false, false, true, false, 0},
                           {QStringLiteral(" "), false, false, false, false, 0},
                           {QStringLiteral("red"), false, false, false, true, 0x0000FF},
                           {QStringLiteral(" end"), false, false, false, false, 0}};
    ASSERT_EQ(p[1].Runs.size(), std::size(runs));
    for (size_t k = 0; k < std::size(runs); ++k) {
        SCOPED_TRACE(k);
        const TRichRun& r = p[1].Runs[k];
        EXPECT_EQ(r.Text, runs[k].text);
        EXPECT_EQ(r.Bold, runs[k].b);
        EXPECT_EQ(r.Italic, runs[k].i);
        EXPECT_EQ(r.Underline, runs[k].u);
        EXPECT_EQ(r.HasColor, runs[k].colored);
        if (r.HasColor)
            EXPECT_EQ(r.Color, runs[k].color);
    }
    // The group's bold ends with the group.
    ASSERT_GE(p[2].Runs.size(), 2u);
    EXPECT_TRUE(p[2].Runs[0].Bold);
    EXPECT_FALSE(p[2].Runs[1].Bold);
    EXPECT_EQ(p[3].Runs[0].Color, 0xFF0000u);
}

TEST(QuickHelpRichText, PlainTextFilesAndBrokenInputStillGiveLines)
{
    // CRLF and LF both end a line; an inner empty line is kept, but the final newline adds no
    // paragraph.
    EXPECT_EQ(plain(ReadRichText("a\r\nb\n\nc\n")), (QStringList{"a", "b", "", "c"}));
    // Windows-1252 when the bytes are not UTF-8.
    EXPECT_EQ(plain(ReadRichText("gr\xfc\xdf")), QStringList{QStringLiteral("grüß")});
    // Unbalanced braces, a cut escape and a huge parameter neither crash nor hang.
    EXPECT_EQ(plain(ReadRichText("{\\rtf1 a}}}\\par b\\'")), (QStringList{"a", "b"}));
    // The oversized \fs parameter is dropped without affecting the text, giving "xy".
    EXPECT_EQ(plain(ReadRichText("{\\rtf1 x\\fs99999999999999 y")), QStringList{"xy"});
    EXPECT_TRUE(ReadRichText("").empty());
}

TEST(QuickHelpSections, SectionNamesFollowTheTopics)
{
    // Topic 18 builds the name from the given text; topics 2, 4 and 38 have fixed names and ignore
    // it; 39 and -1 give an empty name.
    EXPECT_EQ(QuickHelpSectionName(18, QStringLiteral("New project")), QStringLiteral("Menu_New project"));
    EXPECT_EQ(QuickHelpSectionName(4, QString()), QStringLiteral("MeasureImagePoints"));
    EXPECT_EQ(QuickHelpSectionName(2, QStringLiteral("ignored")), QStringLiteral("StartProject"));
    EXPECT_EQ(QuickHelpSectionName(38, QString()), QStringLiteral("MeasureGCP"));
    EXPECT_TRUE(QuickHelpSectionName(39, QString()).isEmpty());
    EXPECT_TRUE(QuickHelpSectionName(-1, QString()).isEmpty());
}

TEST(QuickHelpSections, SectionRulesTable)
{
    struct Case {
        const char* what;
        QStringList file;
        QString name;
        QStringList expected;
        bool found;
    };
    const Case cases[] = {
        {"own lines only", {"[A]", "a1", "a2", "[B]", "b1"}, "A", {"a1", "a2"}, true},
        {"heading without regard to case", {"x", "[MeasureImagePoints]", "m"}, "measureimagepoints", {"m"}, true},
        {"last section to the end without its empty lines", {"[A]", "a", "[B]", "b1", "", "b2", "", "  ", "\t"},
         "B", {"b1", "", "b2"}, true},
        {"heading on the last line", {"[A]", "a", "[B]"}, "B", {}, true},
        {"heading before the last line keeps it", {"[A]", "[B]", "[C]"}, "B", {"[C]"}, true},
        {"empty section", {"[A]", "[B]", "b", "c"}, "A", {}, true},
        {"first of two equal headings", {"[A]", "1", "[A]", "2"}, "A", {"1"}, true},
        {"line with a bracket inside does not end it", {"[A]", "see [B]", "[B]"}, "A", {"see [B]"}, true},
        {"missing", {"[A]", "a"}, "Z", {}, false},
        {"menu section", {"[Menu_New project]", "Creates a project.", "[Menu_Open]"}, "Menu_New project",
         {"Creates a project."}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::vector<TRichParagraph> p = lines(c.file);
        const TQuickHelpSection s = FindQuickHelpSection(p, c.name);
        // A negative Heading means the section was not found. First to End is a half-open range of
        // paragraph indexes.
        EXPECT_EQ(s.Heading >= 0, c.found);
        if (!c.found)
            continue;
        QStringList got;
        for (int k = s.First; k < s.End; ++k)
            got << p[size_t(k)].PlainText();
        EXPECT_EQ(got, c.expected);
    }
}

TEST(QuickHelpFile, MessagesForMissingFileMissingSectionAndUnreadableFile)
{
    TempFolder folder;
    TQuickHelpCache cache;
    const QString missing = folder.file(QStringLiteral("none.rtf"));
    EXPECT_EQ(plain(LoadQuickHelp(cache, missing, 2, {})), QStringList{"Help file not found: " + missing});

    ASSERT_TRUE(folder.write(QStringLiteral("help.rtf"), "{\\rtf1 [StartProject]\\par Start here.\\par}"));
    const QString file = folder.file(QStringLiteral("help.rtf"));
    EXPECT_EQ(plain(LoadQuickHelp(cache, file, 2, {})), QStringList{"Start here."});
    // Topic 4 maps to MeasureImagePoints, which this file lacks, so the message replaces the text.
    EXPECT_EQ(plain(LoadQuickHelp(cache, file, 4, {})), QStringList{"No quick help available for this function"});

    // A folder of the help file's name cannot be read as a file.
    const QString dirName = folder.file(QStringLiteral("dir.rtf"));
    ASSERT_TRUE(QDir().mkpath(dirName));
    EXPECT_EQ(plain(LoadQuickHelp(cache, dirName, 2, {})), QStringList{"File could not be loaded: " + dirName});
}

TEST(QuickHelpFile, ReadAgainOnlyWhenTheFileChanges)
{
    TempFolder folder;
    TQuickHelpCache cache;
    ASSERT_TRUE(folder.write(QStringLiteral("h.rtf"), "[StartProject]\nold\n"));
    const QString file = folder.file(QStringLiteral("h.rtf"));
    EXPECT_EQ(plain(LoadQuickHelp(cache, file, 2, {})), QStringList{"old"});
    EXPECT_EQ(plain(LoadQuickHelp(cache, file, 1, {})), QStringList{"No quick help available for this function"});
    // The second call read no file: the cache reused the paragraphs for another topic of the same
    // file.
    EXPECT_EQ(cache.Loads(), 1);
    ASSERT_TRUE(folder.write(QStringLiteral("h.rtf"), "[StartProject]\nnew text\n"));
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::ReadWrite));
    // Moving the modification time 5 s forward makes the rewrite visible to the cache without
    // waiting for the clock to advance.
    f.setFileTime(QFileInfo(file).lastModified().addSecs(5), QFileDevice::FileModificationTime);
    f.close();
    EXPECT_EQ(plain(LoadQuickHelp(cache, file, 2, {})), QStringList{"new text"});
    EXPECT_EQ(cache.Loads(), 2);
}

TEST(QuickHelpFile, HtmlKeepsFormatsAndEscapesText)
{
    const auto p = ReadRichText("{\\rtf1{\\colortbl;\\red0\\green128\\blue0;}\\b a<b\\b0 \\cf1\\i c&\\par}");
    const QString html = QuickHelpHtml(p);
    EXPECT_TRUE(html.contains(QStringLiteral("<b>a&lt;b</b>"))) << html.toStdString();
    // Italic wraps the color span, and (0,128,0) appears in HTML order as #008000, unlike the
    // low-byte-red order of Color.
    EXPECT_TRUE(html.contains(QStringLiteral("<i><span style=\"color:#008000\">c&amp;</span></i>"))) << html.toStdString();
}

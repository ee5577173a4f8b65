// Reading text and numbers: numbers that are there but do not read are never taken for text or 0,
// lines have a length limit, and files in encodings the program does not read give a status.
#include "StringUnit.h"
#include "TestSupport.h"
#include "TextFiles.h"
#include "ReadNotes.h"
#include "StatusCodes.h"

#include <QDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <limits>
#include <utility>
#include <vector>

namespace {

class TextReading : public ::testing::Test {
protected:
    void SetUp() override { ResetDecimalSign(); }
    void TearDown() override { ResetDecimalSign(); }
    TempFolder dir;
};

TEST_F(TextReading, NumbersTakeThePointAndNothingOutOfRange)
{
    struct Case {
        const char* text;
        bool ok;
        double value;
    };
    const Case cases[] = {
        {"1,5", false, 0},  // the program-wide sign is a point
        {"-35,5", false, 0},
        {"2,5e3", false, 0},
        {"1.5", true, 1.5},
        {",5", false, 0},
        {",2,3", false, 0},
        {"1,5,5", false, 0},
        {"1,5.5", false, 0},
        {"1e400", false, 0},
        {"-1e400", false, 0},
        {"1e-400", true, 0},
        {"1E+9999", false, 0},  // beyond a long double too
        {"-1e99999", false, 0},
        {"1e-99999", true, 0},
        {"1.79769313486232E+0308", true, std::numeric_limits<double>::max()},
        {"1.8E+0308", false, 0},
        {"nan", false, 0},
        {"-inf", false, 0},
        {"Infinity", false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        double v = 42;
        EXPECT_EQ(TextToFloat(QString::fromLatin1(c.text), v), c.ok);
        EXPECT_EQ(v, c.ok ? c.value : 42.0);
        QString line = QStringLiteral("Ck=") + QString::fromLatin1(c.text);
        double k = 42;
        EXPECT_EQ(ReadKeyFloat(QLatin1Char('='), line, QStringLiteral("CK"), k), c.ok);
        EXPECT_EQ(k, c.ok ? c.value : 0.0);
    }
    double v = 0;
    EXPECT_FALSE(TextToFloat(QString(2000, QLatin1Char('9')), v));  // longer than any number
}

TEST_F(TextReading, NumberLikeTokensAreToldFromWords)
{
    for (const char* meant : {"1e400", "nan", "-NaN", "inf", "+Inf", "1,5,5", "-1.2.3", ".5x", "0x10", "12abc"})
        EXPECT_TRUE(IsNumberLike(QString::fromLatin1(meant))) << meant;
    for (const char* word : {"A", "Pt12", "-", "--", ".", "", "x1", "e5", "Point"})
        EXPECT_FALSE(IsNumberLike(QString::fromLatin1(word))) << word;
}

// An image point line in the project's layout: a number that does not read ends the line with -1
// instead of being passed over, which shifted every later column.
TEST_F(TextReading, PointColumnsNeverShiftPastANumberThatDoesNotRead)
{
    struct Case {
        const char* line;
        int status;
        int number;
        double x, y, sx, sy;
        int code;
    };
    const Case cases[] = {
        {"1 5 1,5 2,5 0,1 0,2 3", -1, 5, -7, -7, -7, -7, -7},  // a decimal comma is no point
        {"1 5 1.5 2.5 0.1 0.2 3", 0, 5, 1.5, 2.5, 0.1, 0.2, 3},
        {"1 5 name 1.5 2.5 0.1 0.2 3", 0, 5, 1.5, 2.5, 0.1, 0.2, 3},  // a text column is passed over
        {"1 5 nan 2.5 0.1 0.2 3", -1, 5, -7, -7, -7, -7, -7},
        {"1 5 1.5 inf 0.1 0.2 3", -1, 5, 1.5, -7, -7, -7, -7},
        {"1 5 1e400 2.5 0.1 0.2 3", -1, 5, -7, -7, -7, -7, -7},
        {"1 5 1.5 2.5 0.1 0.2 1e10", -1, 5, 1.5, 2.5, 0.1, 0.2, -7},  // beyond an integer
        {"1 5 1.5.1 2.5 0.1 0.2 3", -1, 5, -7, -7, -7, -7, -7},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        int image = -7, number = -7, code = -7;
        double x = -7, y = -7, z = -7, sx = -7, sy = -7, sz = -7;
        EXPECT_EQ(ParsePointColumns(QString::fromLatin1(c.line), QStringLiteral("IPXYxyC"), image, number, code, x, y, z,
                                    sx, sy, sz),
                  c.status);
        EXPECT_EQ(image, 1);
        EXPECT_EQ(number, c.number);
        EXPECT_EQ(x, c.x);
        EXPECT_EQ(y, c.y);
        EXPECT_EQ(sx, c.sx);
        EXPECT_EQ(sy, c.sy);
        EXPECT_EQ(code, c.code);
    }
}

// Every line end an editor shows as one ends one line, so line numbers are the editor's; a line that
// is no text (a NUL byte, beyond the length limit) is named and left out, and the lines after it
// still read. Both once ended the whole file with status 100, and CR CR LF gave an empty line more.
TEST_F(TextReading, LineEndsAndLinesThatAreNoTextCostOnlyThatLine)
{
    const QByteArray big(2 << 20, '7');  // a 2 MB line
    struct Case {
        const char* what;
        QByteArray bytes;
        std::vector<std::pair<int, QString>> lines;  // line number, text
        std::vector<int> noted;                       // line numbers named and left out
    };
    const std::vector<std::pair<int, QString>> abc = {{1, "a"}, {2, "b"}, {3, ""}, {4, "c"}};
    const Case cases[] = {
        {"LF", "a\nb\n\nc\n", abc, {}},
        {"CR LF", "a\r\nb\r\n\r\nc", abc, {}},
        {"CR CR LF", "a\r\r\nb\r\r\n\r\r\nc\r\r\n", abc, {}},
        {"CR", "a\rb\r\rc\r", abc, {}},
        {"CR CR LF across a chunk", QByteArray(65535, 'y') + "\r\r\nz\r\r\n", {{1, QString(65535, QLatin1Char('y'))}, {2, "z"}}, {}},
        {"CR CR | LF across a chunk", QByteArray(65534, 'y') + "\r\r\nz", {{1, QString(65534, QLatin1Char('y'))}, {2, "z"}}, {}},
        {"CR CR and no LF: two lines", "a\r\rb", {{1, "a"}, {2, ""}, {3, "b"}}, {}},
        {"a NUL mid-file", QByteArray("a\r\nb\0c\r\nd\r\n", 11), {{1, "a"}, {3, "d"}}, {2}},
        {"a NUL in the last line", QByteArray("a\nb\0", 4), {{1, "a"}}, {2}},
        {"an overlong line mid-file", "first\r\n" + big + "\r\nlast\r\n", {{1, "first"}, {3, "last"}}, {2}},
        {"an overlong line at the end", "first\n" + big, {{1, "first"}}, {2}},
        {"an overlong line, then CR CR LF", "x\r\r\n" + big + "\r\r\ny", {{1, "x"}, {3, "y"}}, {2}},
        {"a line of the limit still reads", QByteArray(MaxTextLineBytes, 'x') + "\r\nend",
         {{1, QString(MaxTextLineBytes, QLatin1Char('x'))}, {2, "end"}}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(dir.write(QStringLiteral("lines.txt"), c.bytes));
        TReadNotes notes;
        TTextFile file;
        ASSERT_EQ(file.Open(dir.file(QStringLiteral("lines.txt")), tmRead), tsOk);
        std::vector<std::pair<int, QString>> read;
        QString line;
        while (file.ReadLine(line))
            read.emplace_back(file.LineNumber(), line);
        EXPECT_TRUE(file.Eof());
        EXPECT_EQ(read, c.lines);
        // Read again, asking Eof before each line: it is true only when no line that is text is left.
        ASSERT_EQ(file.Reset(), tsOk);
        read.clear();
        while (!file.Eof()) {
            ASSERT_TRUE(file.ReadLine(line));
            read.emplace_back(file.LineNumber(), line);
        }
        EXPECT_FALSE(file.ReadLine(line));
        EXPECT_EQ(file.Close(), tsOk);
        EXPECT_EQ(read, c.lines);
        std::vector<int> noted;
        for (const TReadNote& note : notes.Notes()) {
            EXPECT_EQ(note.File, dir.file(QStringLiteral("lines.txt")));
            EXPECT_FALSE(note.Why.isEmpty());
            EXPECT_LE(note.Text.size(), 80);
            noted.push_back(note.Line);
        }
        EXPECT_EQ(noted, c.noted);
    }

    // Over a line's worth of bytes holding a NUL is binary data, not a damaged line: the reading ends
    // there with status 100 (a huge binary file is not read through to its end).
    ASSERT_TRUE(dir.write(QStringLiteral("binary.txt"), "x\r\n" + big + QByteArray(1, '\0') + "\r\ny"));
    {
        TTextFile file;
        ASSERT_EQ(file.Open(dir.file(QStringLiteral("binary.txt")), tmRead), tsOk);
        QString line;
        ASSERT_TRUE(file.ReadLine(line));
        EXPECT_EQ(line, QStringLiteral("x"));
        EXPECT_FALSE(file.ReadLine(line));
        EXPECT_EQ(file.Close(), tsReadError);
    }

    // The readers built on the line reader read on past such a line.
    ASSERT_TRUE(dir.write(QStringLiteral("map.txt"), QByteArray("1 2\r\r\n3\0 4\r\r\n5 6\r\r\n", 19)));
    XYcoordinates table;
    int status = -5;
    ReadLensMapFile(dir.file(QStringLiteral("map.txt")), table, status);
    EXPECT_EQ(status, tsOk);
    ASSERT_EQ(table.size(), 2u);
    EXPECT_EQ(table[1].X, 5.0);
}

// A file of which most of what was read cannot be placed (lines that are no text: zeros with a line
// feed now and then, what a crash or a damaged disk leaves; lines its reader named) is given up once
// GiveUpAtUnplacedLines such lines outnumber the lines placed or outweigh them in bytes, and the file is
// named as not read whole. A share, not a run: a line of text, an empty line or "#" between them does
// not start the count again, so gigabytes of such lines are not read to their end. A file in which
// they are few is read whole. Before, only a run of them in a row ended the reading.
TEST_F(TextReading, AFileMostlyUnplaceableIsGivenUp)
{
    const auto nulLines = [](int count, int bytes = 20) {
        QByteArray text;
        for (int i = 0; i < count; ++i)
            text += QByteArray(bytes, '\0') + "\n";
        return text;
    };
    const auto repeat = [](const QByteArray& part, int count) {
        QByteArray text;
        for (int i = 0; i < count; ++i)
            text += part;
        return text;
    };
    const QString why = QStringLiteral("%1 of the %2 lines read are no text or cannot be placed; the rest of the file "
                                       "is not read");
    const int limit = GiveUpAtUnplacedLines;
    const QByteArray text = "a line of text that the reader places\n";
    struct Case {
        const char* what;
        QByteArray bytes;  // empty: the sparse file
        int lines;         // lines handed out
        int status;
        int stoppedAt;  // the line the note names, 0: no such note
        QString stop;   // its reason
    };
    const Case cases[] = {
        {"one line short of the limit", "a\n" + nulLines(limit - 1) + "b\n", 2, tsOk, 0, QString()},
        {"a run of the limit", "a\n" + nulLines(limit) + "b\n", 1, tsReadError, limit + 1, why.arg(limit).arg(limit + 1)},
        {"text between two runs", nulLines(600) + "a\n" + nulLines(600) + "b\n", 1, tsReadError, limit + 1,
         why.arg(limit).arg(limit + 1)},
        {"an empty line or \"#\" after every 500th", repeat(nulLines(500) + "\n#\n", 3), 2, tsReadError, limit + 2,
         why.arg(limit).arg(limit)},
        {"two lines of text after each, most bytes no text", repeat(nulLines(1, 2000) + "p\nq\n", limit + 10),
         2 * limit - 2, tsReadError, 3 * limit - 2, why.arg(limit).arg(3 * limit - 2)},
        {"fewer than the lines of text", repeat(nulLines(1) + text + text, limit + 10), 2 * (limit + 10), tsOk, 0,
         QString()},
        {"4 GB, a line feed every 1,000,000 bytes", QByteArray(), 0, tsReadError, limit, why.arg(limit).arg(limit)},
        // Lines of text the reader names (here the test, as a reader does) count as well.
        {"lines the reader names", repeat("junk\n", limit + 500), limit, tsReadError, limit + 1, why.arg(limit).arg(limit)},
        {"lines the reader names, fewer than those placed", repeat("junk\n" + text + text, limit + 10),
         3 * (limit + 10), tsOk, 0, QString()},
    };
    const QString path = dir.file(QStringLiteral("zeros.xyz"));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.bytes.isEmpty())
            ASSERT_TRUE(WriteSparseLines(path, qint64(4) << 30, 1000000));
        else
            ASSERT_TRUE(dir.write(QStringLiteral("zeros.xyz"), c.bytes));
        const TReadNotes notes;
        TTextFile file;
        ASSERT_EQ(file.Open(path, tmRead), tsOk);
        int lines = 0;
        QString line;
        while (file.ReadLine(line)) {
            ++lines;
            if (line == QLatin1String("junk"))
                NoteNotTaken(path, file.LineNumber(), line, QStringLiteral("the line holds no key"));
        }
        EXPECT_EQ(lines, c.lines);
        // Not a byte further than the limit.
        if (c.bytes.isEmpty())
            EXPECT_LT(file.BytesRead(), qint64(limit + 1) * 1000000);
        EXPECT_EQ(file.Close(), c.status);
        const bool named = std::any_of(notes.Notes().begin(), notes.Notes().end(), [&](const TReadNote& n) {
            return n.File == path && n.Line == c.stoppedAt && n.Why == c.stop;
        });
        EXPECT_EQ(named, c.stoppedAt > 0) << notes.Text().toStdString();
        if (c.stoppedAt > 0)
            EXPECT_TRUE(notes.Text().contains(ReadNoteLine(TReadNote{path, c.stoppedAt, QString(), c.stop})));
    }
    QFile::remove(path);
}

// While a check of the user's abort lives, every read asks it; once it says so, the reading ends
// with status 1000 and no later read of a file goes on.
TEST_F(TextReading, AnAbortEndsEveryRead)
{
    QByteArray bytes;
    for (int i = 0; i < 20000; ++i)
        bytes += "1 2.0 3.0 4.0\n";  // a few blocks of bytes
    ASSERT_TRUE(dir.write(QStringLiteral("points.txt"), bytes));
    const QString path = dir.file(QStringLiteral("points.txt"));
    const auto readAll = [&](int& status) {
        TTextFile file;
        status = file.Open(path, tmRead);
        int lines = 0;
        QString line;
        while (file.ReadLine(line))
            ++lines;
        if (status == tsOk)
            status = file.Close();
        return lines;
    };
    int asked = 0;
    int status = -5;
    {
        const TReadAbortCheck check([&] { return ++asked > 1; });
        EXPECT_LT(readAll(status), 20000);
        EXPECT_EQ(status, Status::Cancelled);
        EXPECT_TRUE(ReadAborted());
        const int askedBefore = asked;
        EXPECT_EQ(readAll(status), 0);  // the next file stops as well; the answer is not asked again
        EXPECT_EQ(status, Status::Cancelled);
        EXPECT_EQ(asked, askedBefore);
    }
    EXPECT_FALSE(ReadAborted());
    EXPECT_EQ(readAll(status), 20000);
    EXPECT_EQ(status, tsOk);
    const TReadAbortCheck never([] { return false; });
    EXPECT_EQ(readAll(status), 20000);
    EXPECT_EQ(status, tsOk);
}

TEST_F(TextReading, FilesInWideEncodingsGiveAStatus)
{
    const QString text = QStringLiteral("Camera=Wide\r\nCk=-35\r\n");
    auto utf16 = [&](bool bigEndian, bool bom) {
        QByteArray out = bom ? (bigEndian ? QByteArray("\xFE\xFF") : QByteArray("\xFF\xFE")) : QByteArray();
        for (const QChar c : text) {
            const char hi = char(c.unicode() >> 8), lo = char(c.unicode() & 0xFF);
            out += bigEndian ? QByteArray(1, hi) + QByteArray(1, lo) : QByteArray(1, lo) + QByteArray(1, hi);
        }
        return out;
    };
    QByteArray utf32le("\xFF\xFE\0\0", 4);
    for (const QChar c : text)
        utf32le += QByteArray(1, char(c.unicode())) + QByteArray(3, '\0');
    struct Case {
        const char* name;
        QByteArray bytes;
        int status;
    };
    const Case cases[] = {
        {"UTF-16 LE with BOM", utf16(false, true), tsReadError},
        {"UTF-16 BE with BOM", utf16(true, true), tsReadError},
        // Without a mark every line holds NUL bytes: each is named and none is taken.
        {"UTF-16 LE without BOM", utf16(false, false), tsOk},
        {"UTF-32 LE with BOM", utf32le, tsReadError},
        {"UTF-32 BE with BOM", QByteArray("\0\0\xFE\xFF\0\0\0C", 8), tsReadError},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(dir.write(QStringLiteral("wide.txt"), c.bytes));
        const TReadNotes notes;
        TTextFile file;
        int status = file.Open(dir.file(QStringLiteral("wide.txt")), tmRead);
        QString line;
        int lines = 0;
        while (status == tsOk && file.ReadLine(line))
            ++lines;
        if (status == tsOk)
            status = file.Close();
        EXPECT_EQ(status, c.status);
        EXPECT_EQ(lines, 0);
        EXPECT_EQ(notes.Empty(), c.status != tsOk);
    }
}

// Every line that is not blank gives an entry of its first two numbers, or is named and left out: a
// line cut short to one number would otherwise be an entry of radius 0, a line of words pass unseen.
TEST_F(TextReading, LensMapRefusesLinesWhoseNumbersDoNotRead)
{
    const QString before = QDir::currentPath();
    struct Case {
        const char* text;
        int status;
        int entries;
        int notedLine;  // the line named first; 0 for none
    };
    const Case cases[] = {
        {"1.5 2.5\r\n3.5 4.5 7\r\n\r\n  \r\n", 0, 2, 0},
        {"1.5 2.5\r\n3.5 4.5\r\n\r\nX Y\r\n", tsFieldUnreadable, 2, 4},
        {"Angle Radius\r\n0 0\r\n\r\n10 5.2\r\n20 10.9\r\n", tsFieldUnreadable, 3, 1},
        {"0 0\r\n10 5.2\r\n20\r\n30 16.9\r\n", tsFieldUnreadable, 3, 3},  // cut short: no (20, 0)
        {"0 0\r\n10 abc\r\n20 10.9\r\n", tsFieldUnreadable, 2, 2},
        {"1.5 2.5\r\n3,5 4,5\r\n", tsFieldUnreadable, 1, 2},  // the map's decimal point is "."
        {"1.5 2.5\r\n1e400 4.5\r\n5 6\r\n", tsFieldUnreadable, 2, 2},
        {"nan 2.5\r\n", tsFieldUnreadable, 0, 1},
        {"1 inf\r\n", tsFieldUnreadable, 0, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        ASSERT_TRUE(dir.write(QStringLiteral("map.txt"), c.text));
        XYcoordinates table;
        int status = -5;
        const TReadNotes notes;
        ReadLensMapFile(dir.file(QStringLiteral("map.txt")), table, status);
        EXPECT_EQ(status, c.status);
        EXPECT_EQ(int(table.size()), c.entries);
        ASSERT_EQ(notes.Empty(), c.notedLine == 0);
        if (c.notedLine > 0)
            EXPECT_EQ(notes.Notes().front().Line, c.notedLine);
    }
    EXPECT_EQ(QDir::currentPath(), before);
}

}  // namespace

/*
 * Exercises the text file layer through gtest. TTextFile reading decides between UTF-8 and
 * Windows-1252 line by line and accepts CR LF, LF or CR. Writing goes out in UTF-8 with CR LF and
 * reaches the target only on Commit. Other tests cover the numeric statuses of Open, OpenTextFile
 * and TryOpenTextFile, the line and point-table helpers, protocol names and the stamped user
 * header, and the log file. The fixture resets the text-file, settings and format state before and
 * after each test and points the user data folder into a fresh TempFolder, because several tests
 * change globals such as ReportFolder, LogFileName, CurrentUser or the access key.
 */
#include <gtest/gtest.h>

#include "FakeServices.h"
#include "Settings.h"
#include "StringUnit.h"
#include "TestSupport.h"
#include "TextFiles.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <sys/stat.h>
#include <unistd.h>

namespace {

// Fixture for most tests; the TextFilesTokens tests use plain TEST and get neither the resets nor
// a temporary folder.
class TextFiles : public ::testing::Test {
protected:
    void SetUp() override
    {
        ResetTextFiles();
        ResetSettings();
        ResetFormatSettings();
        // The folder does not exist yet; ProtocolFileName is expected to create it. The trailing
        // slash matters because later expectations build paths by appending names directly to this
        // value.
        ApplicationSettings.UserDataDirectory = tmp.file(QStringLiteral("userdata")) + QLatin1Char('/');
    }
    // The same resets run again so globals changed by one test do not reach the next test or
    // another suite.
    void TearDown() override
    {
        ResetTextFiles();
        ResetSettings();
        ResetFormatSettings();
    }

    // Every line of the file, read through TTextFile.
    QStringList readLines(const QString& name)
    {
        TTextFile file;
        // EXPECT rather than ASSERT, because gtest's ASSERT macros only work in functions
        // returning void; a failed open still yields the list read so far.
        EXPECT_EQ(file.Open(name, tmRead), 0);
        QStringList lines;
        QString line;
        // ReadLine returns false at the end without producing a line. A final line without a line
        // end therefore appears once, and an empty file gives an empty list.
        while (file.ReadLine(line))
            lines << line;
        EXPECT_EQ(file.Close(), 0);
        return lines;
    }

    // The lines of a protocol holding only the stamped user header, split at CR LF (the rest after
    // the last line end included).
    QStringList stampedHeaderLines(const QString& name, const UserParameters& identity)
    {
        TTextFile file;
        EXPECT_EQ(file.Open(tmp.file(name), tmRewrite), 0);
        WriteReportUserHeader(file, identity, true);
        // Only Commit puts the written bytes in place, so tmp.read must come after it.
        EXPECT_EQ(file.Commit(), 0);
        // Splitting at CR LF leaves the empty rest after the last line end as an extra element, so
        // six header lines give seven elements.
        return QString::fromUtf8(tmp.read(name)).split(u"\r\n"_qs);
    }

    QString writeText(const QString& name, const QByteArray& bytes)
    {
        // The raw bytes are written without any encoding step, so each test controls the exact
        // byte sequence; the full path is returned for Open.
        EXPECT_TRUE(tmp.write(name, bytes));
        return tmp.file(name);
    }

    // Each fixture instance gets its own folder, which is why the folderEntries checks can expect
    // exact lists.
    TempFolder tmp;
};

bool isRoot()
{
    // Tests relying on permission bits skip when the effective user id is 0.
    return ::geteuid() == 0;
}

QStringList folderEntries(const QString& folder)
{
    // Hidden files are included, so a hidden leftover beside the target would still show;
    // subfolders are left out.
    return QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot);
}

}  // namespace

// ---- Reading -------------------------------------------------------------------------------------

TEST_F(TextFiles, ReadsUtf8OrWindows1252WithAnyLineEnd)
{
    struct Case {
        const char* what;
        QByteArray bytes;
        QStringList lines;
    };
    // Each expected list shows how its bytes decode. A line that is not valid UTF-8, such as an
    // overlong form or a sequence cut off at the end, is read as Windows-1252 character by
    // character instead.
    const Case cases[] = {
        {"UTF-8 with BOM", "\xEF\xBB\xBFGr\xC3\xBC\xC3\x9F" "e\r\n12\xC2\xB0\r\n", {u"Grüße"_qs, u"12°"_qs}},
        {"UTF-8 without BOM", "\xE2\x82\xAC 5\nx", {u"€ 5"_qs, u"x"_qs}},
        {"Windows-1252", "Gr\xFC\xDF" "e\r\n\x80 5\x96\r\n", {u"Grüße"_qs, u"€ 5–"_qs}},
        {"an overlong form is no UTF-8", "\xC0\xAF", {u"À¯"_qs}},
        {"a cut sequence at the end is no UTF-8", "ab\xE2\x82", {u"abâ‚"_qs}},
        {"CR LF, LF and CR", "a\r\nb\nc\rd", {"a", "b", "c", "d"}},
        {"empty lines kept", "\r\n\r\nx\r\n\r\n", {"", "", "x", ""}},
        {"empty file", "", {}},
    };
    // Every case rewrites the same file name; writeText replaces the previous content.
    for (const Case& c : cases) {
        // SCOPED_TRACE adds the case label to any failure message inside the loop.
        SCOPED_TRACE(c.what);
        EXPECT_EQ(readLines(writeText(QStringLiteral("in.txt"), c.bytes)), c.lines);
    }
}

TEST_F(TextFiles, EncodingIsDecidedForEachLine)
{
    // A file written in UTF-8 and touched by a single-byte editor: the Windows-1252 byte far behind
    // the first read chunk changes nothing in the lines written in UTF-8, before or after it.
    QByteArray bytes = "\xC3\xBC\r\n";
    for (int i = 0; i < 20000; ++i)
        bytes += "0123456789\r\n";
    bytes += "# \xDC" "bung \x80\r\nAccessInfo=\xC3\x9F\xE2\x90\x8A\xC2\x81\r\n";
    const QStringList lines = readLines(writeText(QStringLiteral("mixed.txt"), bytes));
    // One UTF-8 line, 20000 digit lines, the Windows-1252 line and the final UTF-8 line make
    // 20003.
    ASSERT_EQ(lines.size(), 20003);
    EXPECT_EQ(lines.front(), u"ü"_qs);
    // Index 20001 is the Windows-1252 line; its single bytes decode to Ü and €.
    EXPECT_EQ(lines[20001], u"# Übung €"_qs);
    // The last line is valid UTF-8, including a U+0081 control character, so it decodes as UTF-8
    // even though it comes right after a Windows-1252 line.
    EXPECT_EQ(lines.back(), u"AccessInfo=ß\u240A\u0081"_qs);
}

TEST_F(TextFiles, LinesSpanningReadChunksStayWhole)
{
    // Line ends and multi-byte characters placed around every likely chunk border.
    QByteArray bytes;
    QStringList expected;
    int n = 0;
    // Lines are added until the file passes 300000 bytes, crossing several 64 KiB borders at
    // shifting offsets.
    while (bytes.size() < 300000) {
        // Line n holds n%7+1 two-byte 'ä', then its number, then n%5 'x'. For example n=8 gives
        // 'ää8xxx', so the positions of multi-byte characters vary from border to border.
        const QString line = QString(n % 7 + 1, QChar(u'ä')) + QString::number(n) + QString(n % 5, u'x');
        // Line ends rotate through CR LF, LF and CR by n%3. A lone CR must end its line without
        // swallowing the first character of the next one.
        bytes += line.toUtf8() + (n % 3 == 0 ? "\r\n" : n % 3 == 1 ? "\n" : "\r");
        expected << line;
        ++n;
    }
    // A long line with CR LF exactly across 64 KiB.
    const qsizetype fill = 65536 - bytes.size() % 65536 - 1;
    // fill brings the size to one byte short of a 64 KiB multiple, so the CR is the last byte of
    // one block and the LF the first of the next. For example, a size of 300010 gives fill 27669
    // and a CR at offset 327679.
    bytes += QByteArray(fill, 'y') + "\r\nlast";
    expected << QString(fill, u'y') << u"last"_qs;
    EXPECT_EQ(readLines(writeText(QStringLiteral("long.txt"), bytes)), expected);
}

TEST_F(TextFiles, ResetReturnsToTheFirstLineAfterTheBom)
{
    const QString name = writeText(QStringLiteral("bom.txt"), "\xEF\xBB\xBF" "first\r\nsecond\r\n");
    TTextFile file;
    ASSERT_EQ(file.Open(name, tmRead), 0);
    QString line;
    // Both lines are read, reaching the end of the file.
    ASSERT_TRUE(file.ReadLine(line));
    ASSERT_TRUE(file.ReadLine(line));
    // Eof is already true after the last line, before any ReadLine fails.
    EXPECT_TRUE(file.Eof());
    EXPECT_FALSE(file.ReadLine(line));
    EXPECT_EQ(line, u"second"_qs);  // untouched at the end
    // Reset returns 0 and restarts after the BOM, so the first line read again does not start with
    // the BOM character.
    EXPECT_EQ(file.Reset(), 0);
    EXPECT_FALSE(file.Eof());
    ASSERT_TRUE(file.ReadLine(line));
    EXPECT_EQ(line, u"first"_qs);
}

// ---- Writing -------------------------------------------------------------------------------------

TEST_F(TextFiles, WritesUtf8WithoutBomAndCrLf)
{
    const QString name = tmp.file(QStringLiteral("out.txt"));
    TTextFile file;
    ASSERT_EQ(file.Open(name, tmRewrite), 0);
    // Write adds no line end, so its text shares a line with the following WriteLine.
    file.Write(u"Grüße "_qs);
    file.WriteLine(u"12.5°"_qs);
    // WriteLine without text writes a bare CR LF, giving an empty line.
    file.WriteLine();
    file.WriteLine(u"€"_qs);
    EXPECT_EQ(file.Commit(), 0);
    // The expected bytes start directly with the text: no BOM is written, and every line ends in
    // CR LF.
    EXPECT_EQ(tmp.read(QStringLiteral("out.txt")), QByteArray("Gr\xC3\xBC\xC3\x9F" "e 12.5\xC2\xB0\r\n\r\n\xE2\x82\xAC\r\n"));
}

TEST_F(TextFiles, PreviousFileSurvivesAnAbandonedWrite)
{
    const QString name = writeText(QStringLiteral("keep.txt"), "old content\r\n");
    {
        TTextFile file;
        ASSERT_EQ(file.Open(name, tmRewrite), 0);
        file.WriteLine(u"half"_qs);
        // While the file is open for rewriting, the target still holds the old bytes; the new
        // lines sit elsewhere until Commit.
        EXPECT_EQ(tmp.read(QStringLiteral("keep.txt")), QByteArray("old content\r\n"));
        // Cancel drops the pending content and leaves the target as it was.
        file.Cancel();
    }
    {
        TTextFile file;  // never committed: gone with the object
        // Append mode behaves the same way: content that was never committed is dropped when the
        // object is destroyed.
        ASSERT_EQ(file.Open(name, tmAppend), 0);
        file.WriteLine(u"half"_qs);
    }
    EXPECT_EQ(tmp.read(QStringLiteral("keep.txt")), QByteArray("old content\r\n"));
    EXPECT_EQ(folderEntries(tmp.path()), QStringList{u"keep.txt"_qs});  // no temporary file left
}

TEST_F(TextFiles, AppendKeepsTheOldBytesAndAddsLines)
{
    // The old bytes contain a lone Windows-1252 byte and no final line end. Appending keeps them
    // byte for byte, without re-encoding, and the new text continues the unfinished last line.
    const QString name = writeText(QStringLiteral("log.txt"), "alt \xFC\r\nno end");
    TTextFile file;
    ASSERT_EQ(file.Open(name, tmAppend), 0);
    file.WriteLine(u" + neu"_qs);
    ASSERT_EQ(file.Commit(), 0);
    EXPECT_EQ(tmp.read(QStringLiteral("log.txt")), QByteArray("alt \xFC\r\nno end + neu\r\n"));
}

// ---- Statuses ------------------------------------------------------------------------------------

TEST_F(TextFiles, OpenReportsMissingFilesFoldersAndFoldersGivenAsFiles)
{
    const QString plain = writeText(QStringLiteral("plain.txt"), "x\r\n");
    QDir(tmp.path()).mkdir(QStringLiteral("folder"));
    struct Case {
        QString name;
        int mode;
        int status;
    };
    const QString missingFile = tmp.file(QStringLiteral("missing.txt"));
    const QString missingFolder = tmp.file(QStringLiteral("nofolder/x.txt"));
    const QString underFile = plain + QStringLiteral("/x.txt");
    const QString folder = tmp.file(QStringLiteral("folder"));
    // Statuses by case: -1 for an empty name or the unknown mode 3, 2 for a missing file in read
    // or append mode, 3 for a missing folder or a path below a plain file, 5 for a folder given as
    // the file, and 0 otherwise. A rewrite of a missing file succeeds because it creates the file.
    const Case cases[] = {
        {QString(), tmRead, -1},  {plain, 3, -1},
        {missingFile, tmRead, 2}, {missingFile, tmAppend, 2},
        {missingFolder, tmRead, 3}, {missingFolder, tmRewrite, 3}, {missingFolder, tmAppend, 3},
        {underFile, tmRead, 3},   {underFile, tmRewrite, 3},   {underFile, tmAppend, 3},
        {folder, tmRead, 5},      {folder, tmRewrite, 5},      {folder, tmAppend, 5},
        {plain, tmRead, 0},       {plain, tmAppend, 0},        {missingFile, tmRewrite, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name.toStdString() + " mode " + std::to_string(c.mode));
        TTextFile file;
        bool opened = true;
        // The start values are the opposite of any expected result, so the call must set both
        // outputs.
        int status = 12345;
        // opened must be true exactly when status is 0, and IsOpen must agree with it.
        OpenTextFile(file, c.name, c.mode, opened, status);
        EXPECT_EQ(status, c.status);
        EXPECT_EQ(opened, c.status == 0);
        EXPECT_EQ(file.IsOpen(), c.status == 0);
        // Cancel runs for every case, so the successful rewrite of the missing file leaves nothing
        // behind.
        file.Cancel();
    }
    EXPECT_FALSE(QFileInfo::exists(missingFile));  // the cancelled rewrite created nothing
    EXPECT_TRUE(QFileInfo(folder).isDir());
}

TEST_F(TextFiles, OpenReportsFilesWithoutPermission)
{
    if (isRoot())
        GTEST_SKIP() << "permission bits do not stop the superuser";
    const QString locked = writeText(QStringLiteral("locked.txt"), "secret\r\n");
    const QString readOnly = writeText(QStringLiteral("readonly.txt"), "keep\r\n");
    // No permission bits at all: the file can be neither read nor written.
    QFile::setPermissions(locked, QFileDevice::Permissions());
    // Owner read only, so any opening for writing must fail.
    QFile::setPermissions(readOnly, QFileDevice::ReadOwner);
    QDir(tmp.path()).mkdir(QStringLiteral("closed"));
    const QString closed = tmp.file(QStringLiteral("closed"));
    // Without the write bit on the folder, no new file can be made inside it.
    QFile::setPermissions(closed, QFileDevice::ReadOwner | QFileDevice::ExeOwner);

    // Every permission refusal returns 5, whether reading or writing was asked for.
    EXPECT_EQ(TryOpenTextFile(locked, tmRead), 5);
    EXPECT_EQ(TryOpenTextFile(locked, tmAppend), 5);
    EXPECT_EQ(TryOpenTextFile(readOnly, tmRewrite), 5);
    EXPECT_EQ(TryOpenTextFile(readOnly, tmAppend), 5);
    EXPECT_EQ(TryOpenTextFile(closed + QStringLiteral("/new.txt"), tmRewrite), 5);
    // Rights are restored so the files and folder left in the temporary folder can be removed
    // again.
    QFile::setPermissions(closed, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    QFile::setPermissions(locked, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
}

TEST_F(TextFiles, ReadErrorGivesStatus100)
{
    // The process's own memory file: opening works, reading its unmapped first page fails.
    const QString name = QStringLiteral("/proc/self/mem");
    QFile probe(name);
    // A plain QFile open is tried first, and the test is skipped where even that fails.
    if (!probe.open(QIODevice::ReadOnly))
        GTEST_SKIP() << "no readable " << name.toStdString();
    probe.close();
    TTextFile file;
    bool opened = true;
    int status = 0;
    // OpenTextFile already reads from the file, so the failing read shows in the status of the
    // open itself.
    OpenTextFile(file, name, tmRead, opened, status);
    EXPECT_EQ(status, 100);
    EXPECT_FALSE(opened);
}

TEST_F(TextFiles, DiskFullGivesStatus101AndKeepsThePreviousFile)
{
    const QByteArray old(3000, 'o');
    const QString name = writeText(QStringLiteral("big.txt"), old);
    {
        // Limits the size of written files to 2000 bytes for this scope, below the 3000-byte file
        // already present.
        FileSizeLimit limit(2000);
        ASSERT_TRUE(limit.ok());
        // Appending copies the old content first: the copy does not fit.
        TTextFile file;
        bool opened = true;
        int status = 0;
        OpenTextFile(file, name, tmAppend, opened, status);
        EXPECT_EQ(status, 101);
        EXPECT_FALSE(opened);

        // Rewriting fails while writing; the status stays and the commit reports it.
        ASSERT_EQ(file.Open(name, tmRewrite), 0);
        // 100 lines of 50 characters plus CR LF come to 5200 bytes, well past the limit.
        for (int i = 0; i < 100; ++i)
            file.WriteLine(QString(50, u'n'));
        // The write error is kept from the failing write onward, and Commit returns it instead of
        // replacing the file.
        EXPECT_EQ(file.Commit(), 101);
    }
    // Neither failure touched the original 3000 bytes, and the only entry left in the folder is
    // the original file.
    EXPECT_EQ(tmp.read(QStringLiteral("big.txt")), old);
    EXPECT_EQ(folderEntries(tmp.path()), QStringList{u"big.txt"_qs});
}

TEST_F(TextFiles, WritingToADeviceOrPipeIsRefused)
{
    // A device is never written (nor replaced): the open is refused before anything is touched.
    if (QFileInfo::exists(QStringLiteral("/dev/full"))) {
        TTextFile file;
        // A device is refused with 5, the same status as missing permission.
        EXPECT_EQ(file.Open(QStringLiteral("/dev/full"), tmRewrite), 5);
        EXPECT_FALSE(file.IsOpen());
    }
    const QString fifo = tmp.file(QStringLiteral("pipe"));
    // A named pipe with owner read and write, created beside where a temporary file would go.
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    TTextFile file;
    EXPECT_EQ(file.Open(fifo, tmRewrite), 5);
    EXPECT_EQ(folderEntries(tmp.path()), QStringList());  // no temporary left beside it
}

TEST_F(TextFiles, FailedCommitReportsAndRemovesTheTemporaryFile)
{
    const QString name = writeText(QStringLiteral("target.txt"), "old\r\n");
    TTextFile file;
    ASSERT_EQ(file.Open(name, tmRewrite), 0);
    file.WriteLine(u"new"_qs);
    // Another program puts a folder with content in the file's place before the save ends.
    ASSERT_TRUE(QFile::remove(name));
    ASSERT_TRUE(QDir(tmp.path()).mkpath(QStringLiteral("target.txt/inner")));
    // Commit cannot put the file in place of a folder that has content, and reports 101.
    EXPECT_EQ(file.Commit(), 101);
    // The folder that took the file's place, with its content, is left as it is.
    EXPECT_TRUE(QFileInfo(tmp.file(QStringLiteral("target.txt/inner"))).isDir());
    // An empty list means no temporary file remains; the new folder is not listed, since only
    // files are.
    EXPECT_EQ(folderEntries(tmp.path()), QStringList());
}

TEST_F(TextFiles, TryOpenNeverChangesTheFile)
{
    const QString name = writeText(QStringLiteral("data.txt"), "content\r\n");
    // Checking an existing file for rewrite or append gives 0 and leaves its bytes as they are.
    EXPECT_EQ(TryOpenTextFile(name, tmRewrite), 0);
    EXPECT_EQ(TryOpenTextFile(name, tmAppend), 0);
    EXPECT_EQ(TryOpenTextFile(name, tmRead), 0);
    EXPECT_EQ(tmp.read(QStringLiteral("data.txt")), QByteArray("content\r\n"));
    // Checking a missing file for rewrite gives 0 without creating it.
    EXPECT_EQ(TryOpenTextFile(tmp.file(QStringLiteral("new.txt")), tmRewrite), 0);
    EXPECT_FALSE(QFileInfo::exists(tmp.file(QStringLiteral("new.txt"))));
    // An empty name gives -1 here as well, as in OpenTextFile.
    EXPECT_EQ(TryOpenTextFile(QString(), tmRead), -1);
}

// ---- Line helpers --------------------------------------------------------------------------------

TEST_F(TextFiles, DataLinesSkipBlanksAndComments)
{
    TTextFile file;
    // The leading comment, the empty line and the blanks-only line are skipped, and the value line
    // is trimmed at both ends.
    ASSERT_EQ(file.Open(writeText(QStringLiteral("d.txt"), "# head\r\n\r\n   \r\n  value = 1  \r\n#x\r\n"), tmRead), 0);
    QString line = u"before"_qs;
    EXPECT_TRUE(ReadDataLine(file, line));
    EXPECT_EQ(line, u"value = 1"_qs);
    EXPECT_FALSE(ReadDataLine(file, line));  // only a comment is left
    // When only a comment follows, the line is cleared before false is returned.
    EXPECT_EQ(line, QString());
    line = u"kept"_qs;
    EXPECT_FALSE(ReadDataLine(file, line));  // at the end: untouched
    EXPECT_EQ(line, u"kept"_qs);
}

TEST_F(TextFiles, TabLinesAndLineCounts)
{
    TTextFile file;
    ASSERT_EQ(file.Open(writeText(QStringLiteral("t.txt"), "a b\r\n1\t2\r\nnext\r\n"), tmRead), 0);
    // With 0, FindTabLine searches from the current position for a line containing a tab and stops
    // right after it.
    EXPECT_TRUE(FindTabLine(file, 0));
    QString line;
    ASSERT_TRUE(file.ReadLine(line));
    EXPECT_EQ(line, u"next"_qs);  // positioned after the tab line
    // With no further tab line, it returns false and puts the file back at its start.
    EXPECT_FALSE(FindTabLine(file, 0));
    ASSERT_TRUE(file.ReadLine(line));
    EXPECT_EQ(line, u"a b"_qs);  // back at the start
    // CountTextLines counts from the current position, here the two lines after 'a b'. It then
    // resets the file, so the next call counts all three.
    EXPECT_EQ(CountTextLines(file), 2);
    EXPECT_EQ(CountTextLines(file), 3);  // the count reset the file
    ASSERT_TRUE(file.ReadLine(line));
    // With -1 no tab line is reported even though the next line has one, and the file is again at
    // its start.
    EXPECT_FALSE(FindTabLine(file, -1));
    ASSERT_TRUE(file.ReadLine(line));
    EXPECT_EQ(line, u"a b"_qs);
}

TEST_F(TextFiles, LinesWithTextIgnoreLetterCase)
{
    const QString name = writeText(QStringLiteral("c.txt"), "Camera one\r\nno\r\nCAMERA two\r\ncamera\r\n");
    // Without the flag, any line containing the text counts, whatever its letter case: three lines
    // here.
    EXPECT_EQ(CountLinesWithText(name, u"camera"_qs, false), 3);
    // With the flag, only the line that equals the text apart from letter case counts, here
    // 'camera'.
    EXPECT_EQ(CountLinesWithText(name, u"cAmErA"_qs, true), 1);
    EXPECT_EQ(CountLinesWithText(name, u"lens"_qs, false), 0);
    // An empty search text gives 1 whether or not the file exists, while a missing file gives 0
    // for any other text.
    EXPECT_EQ(CountLinesWithText(name, QString(), false), 1);
    EXPECT_EQ(CountLinesWithText(tmp.file(QStringLiteral("none.txt")), QString(), false), 1);
    EXPECT_EQ(CountLinesWithText(tmp.file(QStringLiteral("none.txt")), u"x"_qs, false), 0);
}

TEST_F(TextFiles, FileSizesAreSummedAndUnopenableFilesCountZero)
{
    writeText(QStringLiteral("a.bin"), QByteArray(10, 'a'));
    writeText(QStringLiteral("b.bin"), QByteArray(2500, 'b'));
    const QStringList names{tmp.file(QStringLiteral("a.bin")), tmp.file(QStringLiteral("b.bin")),
                            tmp.file(QStringLiteral("missing.bin")), tmp.path()};
    // 10 + 2500; the missing name and the folder each add 0.
    EXPECT_EQ(SumFileSizes(names), 2510);
}

TEST_F(TextFiles, LensMapTakesTheFirstTwoNumbersOfEachLine)
{
    XYcoordinates table(3);
    int status = 0;
    // A missing map file sets status 2 and leaves the prefilled three entries alone.
    ReadLensMapFile(tmp.file(QStringLiteral("none.map")), table, status);
    EXPECT_EQ(status, 2);
    EXPECT_EQ(table.size(), 3u);  // untouched

    // Three data lines: the third number of the second line is ignored, tabs and blanks both
    // separate, and blank lines at the end add nothing.
    const QString name = writeText(QStringLiteral("lens.map"), "0 0\r\n10.5\t1.25 99\r\n  20  2.5\r\n\r\n  \r\n");
    ReadLensMapFile(name, table, status);
    EXPECT_EQ(status, 0);
    ASSERT_EQ(table.size(), 3u);  // trailing blank lines add no entry
    // Entry i comes from data line i, so the second line fills index 1.
    EXPECT_DOUBLE_EQ(table[1].X, 10.5);
    EXPECT_DOUBLE_EQ(table[1].Y, 1.25);
    EXPECT_DOUBLE_EQ(table[2].X, 20.0);
    EXPECT_DOUBLE_EQ(table[2].Y, 2.5);
}

// ---- Point tables --------------------------------------------------------------------------------

TEST(TextFilesTokens, NextTokenSplitsOnTheFirstSeparatorFoundFromTheSecondCharacter)
{
    struct Case {
        QString line;
        QString token;
        QString rest;
        bool result;
    };
    // By these cases, leading blanks are skipped, then blank, comma and tab are tried in that
    // order. The first of them occurring after position 0 splits the line, and the rest keeps the
    // separator. An occurrence at position 0 counts as none, so ',2,3' stays whole. A blanks-only
    // line returns false and clears both strings.
    const Case cases[] = {
        {u"1,2,3"_qs, u"1"_qs, u",2,3"_qs, true},
        {u",2,3"_qs, u",2,3"_qs, QString(), true},
        {u"  1,5 2,5"_qs, u"1,5"_qs, u" 2,5"_qs, true},
        {u"a\tb,c"_qs, u"a\tb"_qs, u",c"_qs, true},  // the comma comes before the tab in the set
        {u"7\t8"_qs, u"7"_qs, u"\t8"_qs, true},
        {u"   "_qs, QString(), QString(), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line.toStdString());
        QString line = c.line;
        // The token starts as 'old' to show that every call overwrites it.
        QString token = u"old"_qs;
        EXPECT_EQ(NextToken(line, token), c.result);
        EXPECT_EQ(token, c.token);
        EXPECT_EQ(line, c.rest);
    }
}

TEST(TextFilesTokens, PointColumnsFollowTheLayout)
{
    // Resets the decimal sign so these cases do not depend on one left by an earlier test.
    ResetDecimalSign();
    struct Case {
        QString line;
        QString layout;
        int status;
        int image, number, code;
        double x, y, z, sx, sy, sz;
    };
    // Start values: image 1, number 2, code 3, X..z = -1.
    const Case cases[] = {
        {u"12 A 1.5 2.5"_qs, u"PXY"_qs, 0, 1, 12, 3, 1.5, 2.5, -1, -1, -1, -1},
        {u"12 1.5 2.5"_qs, u"PXYC"_qs, 0, 1, 12, 3, 1.5, 2.5, -1, -1, -1, -1},
        {u"1.5 2.5 3.5"_qs, u"PXY"_qs, -1, 1, 2, 3, -1, -1, -1, -1, -1, -1},
        {u"4 7 10 20 30 0.1 0.2 0.3 9"_qs, u"IPXYZxyzC"_qs, 0, 4, 7, 9, 10, 20, 30, 0.1, 0.2, 0.3},
        {u"7 skip 10 20"_qs, u"P-Y"_qs, 0, 1, 7, 3, -1, 20, -1, -1, -1, -1},
        {u"5 10 x"_qs, u"PXY"_qs, -1, 1, 5, 3, 10, -1, -1, -1, -1, -1},
        // After the first comma the rest begins with a comma and stays one token.
        {u"5,1.5,2.5"_qs, u"PXY"_qs, -1, 1, 5, 3, -1, -1, -1, -1, -1, -1},
        {QString(), u"PXY"_qs, -1, 1, 2, 3, -1, -1, -1, -1, -1, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line.toStdString() + " / " + c.layout.toStdString());
        // Start values detect which outputs a case assigns; every field not in the layout must
        // keep them.
        int image = 1, number = 2, code = 3;
        double x = -1, y = -1, z = -1, sx = -1, sy = -1, sz = -1;
        EXPECT_EQ(ParsePointColumns(c.line, c.layout, image, number, code, x, y, z, sx, sy, sz), c.status);
        EXPECT_EQ(image, c.image);
        EXPECT_EQ(number, c.number);
        EXPECT_EQ(code, c.code);
        EXPECT_DOUBLE_EQ(x, c.x);
        EXPECT_DOUBLE_EQ(y, c.y);
        EXPECT_DOUBLE_EQ(z, c.z);
        EXPECT_DOUBLE_EQ(sx, c.sx);
        EXPECT_DOUBLE_EQ(sy, c.sy);
        EXPECT_DOUBLE_EQ(sz, c.sz);
    }
}

TEST_F(TextFiles, PointLinesStopAtTableEndsAndPassOverSections)
{
    // An empty line, a point line, a section line, a blanks-only line, a table end starting with
    // '---' and one more point line.
    const QString name = writeText(QStringLiteral("p.pho"),
                                   "\r\n3 101 1.5 -2.5 7\r\n*** Section ***\r\n   \r\n--- end\r\n102 1 2\r\n");
    TTextFile file;
    ASSERT_EQ(file.Open(name, tmRead), 0);
    int image = 0;
    ImagePointRecord point;
    EXPECT_EQ(ReadPointLine(file, image, point, QString()), 0);  // blank line passed, layout IPXYC
    EXPECT_EQ(image, 3);
    EXPECT_EQ(point.PointNumber, 101);
    EXPECT_DOUBLE_EQ(point.X, 1.5);
    EXPECT_DOUBLE_EQ(point.Y, -2.5);
    EXPECT_EQ(point.PointCode, 7);

    ImagePointRecord prepared;
    prepared.PointNumber = 55;
    // A section line returns 0 without changing the point.
    EXPECT_EQ(ReadPointLine(file, image, prepared, u"PXY"_qs), 0);
    EXPECT_EQ(prepared.PointNumber, 55);  // the section line leaves the point as prepared
    EXPECT_EQ(ReadPointLine(file, image, prepared, u"PXY"_qs), -1);  // a line of blanks does not parse
    // A line starting with '---' ends the table and returns -99.
    EXPECT_EQ(ReadPointLine(file, image, prepared, u"PXY"_qs), -99);
    // Reading can go on after a table end; the next line parses normally.
    EXPECT_EQ(ReadPointLine(file, image, prepared, u"PXY"_qs), 0);
    EXPECT_EQ(prepared.PointNumber, 102);
    EXPECT_EQ(ReadPointLine(file, image, prepared, u"PXY"_qs), -1);  // end of the file
}

// ---- Protocols -----------------------------------------------------------------------------------

TEST_F(TextFiles, ProtocolsGoToTheProjectOrTheUserDataFolder)
{
    const QString data = ApplicationSettings.UserDataDirectory;
    // The user data folder does not exist before the first protocol name is asked for.
    EXPECT_FALSE(QFileInfo::exists(data));
    // With no ReportFolder set, the protocol goes into the user data folder.
    EXPECT_EQ(ProtocolFileName(u"resection.txt"_qs), data + u"resection.txt"_qs);
    EXPECT_TRUE(QFileInfo(data).isDir());  // made ready for the protocol

    ReportFolder = tmp.path() + u"/project/"_qs;
    // A ReportFolder with or without a trailing slash gives exactly one separator before the name.
    EXPECT_EQ(ProtocolFileName(u"interior 12.txt"_qs), ReportFolder + u"interior 12.txt"_qs);
    ReportFolder = tmp.path() + u"/project"_qs;
    EXPECT_EQ(ProtocolFileName(u"bestfit.txt"_qs), tmp.path() + u"/project/bestfit.txt"_qs);
    const QString chosen = tmp.file(QStringLiteral("elsewhere/3Dtrans.txt"));
    // An absolute name is returned as given, whatever ReportFolder holds.
    EXPECT_EQ(ProtocolFileName(chosen), chosen);

    ReportFolder.clear();
    ApplicationSettings.UserDataDirectory.clear();
    // With both folders empty, the result is still an absolute path ending in the name.
    const QString fallback = ProtocolFileName(u"relative.txt"_qs);
    EXPECT_TRUE(QDir::isAbsolutePath(fallback));
    EXPECT_TRUE(fallback.endsWith(u"/relative.txt"_qs));
}

TEST_F(TextFiles, AProtocolThatIsNotWrittenIsToldWithItsFileAndReason)
{
    // Works for the superuser too: permission bits of folders do not stop him, so the protocol's
    // folder is a file, and the protocol itself is marked read-only by its owner's bit.
    FakeServices services;
    // A plain file named 'project'; used as ReportFolder, it makes the protocol's folder
    // impossible to create.
    const QString folderAsFile = writeText(QStringLiteral("project"), "a file, not a folder");
    const QString protocol = tmp.file(QStringLiteral("intersection.txt"));
    writeText(QStringLiteral("intersection.txt"), "earlier run\r\n");
    struct Case {
        const char* what;
        QString folder;
        int mode;  // of the earlier protocol
        int status;
        QString reason;
    };
    // A failure is told through protocolFailures only when it differs from the previous outcome. A
    // repeat is not told again, and a success in between makes the next failure be told again. The
    // message returned always names the file.
    const Case cases[] = {
        {"the folder is a file", folderAsFile, 0644, 3, QStringLiteral("does not exist")},
        {"a read-only protocol", tmp.path(), 0444, 5, QStringLiteral("is read-only")},
        {"the next run fails alike: told once", tmp.path(), 0444, 5, QString()},
        {"written again", tmp.path(), 0644, 0, QString()},
        {"failing after a success is told again", tmp.path(), 0444, 5, QStringLiteral("is read-only")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ReportFolder = c.folder;
        // Each case sets the earlier protocol's mode bits before writing.
        ASSERT_EQ(::chmod(QFile::encodeName(protocol).constData(), static_cast<mode_t>(c.mode)), 0);
        // Each case checks only the failures told during its own call.
        services.protocolFailures.clear();
        QString message;
        EXPECT_EQ(WriteUserProtocol(QStringLiteral("intersection.txt"), QStringLiteral("this run\r\n"), &message),
                  c.status);
        if (c.status == 0) {
            EXPECT_EQ(message, QString());
            EXPECT_TRUE(tmp.read(QStringLiteral("intersection.txt")).endsWith("this run\r\n"));
            continue;
        }
        // The message carries the path with native separators.
        const QString path = QDir::toNativeSeparators(ProtocolFileName(QStringLiteral("intersection.txt")));
        EXPECT_TRUE(message.contains(path)) << message.toStdString();
        if (c.reason.isEmpty()) {
            EXPECT_EQ(services.protocolFailures, QStringList());
        } else {
            EXPECT_TRUE(message.contains(c.reason)) << message.toStdString();
            EXPECT_EQ(services.protocolFailures, QStringList{message});
        }
    }
    ::chmod(QFile::encodeName(protocol).constData(), 0644);
    // The file used as the folder still holds its 20 bytes: nothing was written into it or over
    // it.
    EXPECT_EQ(QFileInfo(folderAsFile).size(), 20);
}

TEST_F(TextFiles, ReportHeaderLayout)
{
    UserParameters identity;
    identity.Name = u"Müller"_qs;
    identity.FirstName = u"Anna"_qs;
    identity.RegNumber = u"4711"_qs;
    identity.Info = u"x#Q!z"_qs;
    // The access time feeds the stamp line of the stamped header.
    CurrentUser.AccessTime = EncodeDateTime(QDate(2024, 3, 5), QTime(14, 7, 9));

    const QString plain = tmp.file(QStringLiteral("plain.txt"));
    TTextFile file;
    ASSERT_EQ(file.Open(plain, tmRewrite), 0);
    // Without the stamp, the header is just the name line and the registration line.
    WriteReportUserHeader(file, identity, false);
    ASSERT_EQ(file.Commit(), 0);
    EXPECT_EQ(tmp.read(QStringLiteral("plain.txt")), QByteArray("Name: M\xC3\xBCller Anna\r\nReg. number: 4711\r\n"));

    const QStringList lines = stampedHeaderLines(QStringLiteral("stamped.txt"), identity);
    ASSERT_EQ(lines.size(), 7);  // six lines and the empty rest after the last line end
    EXPECT_EQ(lines[0], u"Name: Müller Anna"_qs);
    EXPECT_EQ(lines[1], u"Reg. number: 4711"_qs);
    // The 19-character time text becomes a 39-character stamp line.
    EXPECT_EQ(lines[2].size(), 2 * 19 + 1);
    QString stamp;
    // Unscrambling with the current access key gives back the time as dd.MM.yyyy hh:mm:ss.
    UnscrambleText(lines[2], AccessKey(), stamp);
    EXPECT_EQ(stamp, u"05.03.2024 14:07:09"_qs);
    // Info is written as it stands.
    EXPECT_EQ(lines[3], u"x#Q!z"_qs);
    // The header ends with two empty lines.
    EXPECT_EQ(lines[4], QString());
    EXPECT_EQ(lines[5], QString());
    // The access key has 15 characters.
    EXPECT_EQ(AccessKey().size(), 15);
}

// A packed identity can hold control characters, line ends among them (a name with "Ö" scrambled
// with a time holding "7" gives a CR), and another access key can put them into the stamp: the header
// keeps its six lines, holds no control character, and both values decode back.
TEST_F(TextFiles, ReportHeaderWritesScrambledControlCharactersAsText)
{
    // Info carries CR, LF, NUL and 0x1C, each of which could break the line layout if written raw.
    const QString info = QStringLiteral("a\rb\nc") + QChar(0) + QChar(0x1C) + QStringLiteral("d");
    UserParameters identity;
    identity.Name = u"Özdemir"_qs;
    identity.FirstName = u"Jürgen"_qs;
    identity.RegNumber = u"4711"_qs;
    identity.Info = info;
    CurrentUser.AccessTime = EncodeDateTime(QDate(2024, 3, 5), QTime(14, 7, 9));
    SetAccessKey(QString(15, QChar(0xF0)));  // shifts the blank and the points below 0x20 (reset after the test)

    const QStringList lines = stampedHeaderLines(QStringLiteral("controls.txt"), identity);
    ASSERT_EQ(lines.size(), 7);
    // Every character of the six header lines must be 0x20 or above.
    for (int i = 0; i < 6; ++i)
        for (const QChar c : lines[i])
            EXPECT_GE(c.unicode(), 0x20) << "line " << i;
    QString stamp;
    // DecodeAccessValue turns the written text form back into the scrambled value before
    // unscrambling.
    UnscrambleText(DecodeAccessValue(lines[2]), AccessKey(), stamp);
    EXPECT_EQ(stamp, u"05.03.2024 14:07:09"_qs);
    // Info comes back exactly, control characters included.
    EXPECT_EQ(DecodeAccessValue(lines[3]), info);
    EXPECT_EQ(lines[4], QString());
}

TEST_F(TextFiles, ReportHeaderWithNobodySignedIn)
{
    const UserParameters nobody{};
    CurrentUser = nobody;
    const QStringList lines = stampedHeaderLines(QStringLiteral("anon.txt"), nobody);
    ASSERT_EQ(lines.size(), 7);
    // An empty name and first name still give 'Name:' followed by two blanks.
    EXPECT_EQ(lines[0], u"Name:  "_qs);
    EXPECT_EQ(lines[1], u"Reg. number: "_qs);
    QString stamp;
    UnscrambleText(lines[2], AccessKey(), stamp);
    // Even with no access time set, the stamp line decodes to a full date and time.
    EXPECT_EQ(stamp, u"30.12.1899 00:00:00"_qs);
    // An empty Info gives an empty line.
    EXPECT_EQ(lines[3], QString());
}

// ---- Log -----------------------------------------------------------------------------------------

TEST_F(TextFiles, LogLinesCarryDateAndTime)
{
    // A fixed date and time format, so the pattern below can match the log lines exactly.
    SetSystemFormatSettings({u"dd.MM.yyyy"_qs, u"hh:mm:ss"_qs});
    LogFileName = tmp.file(QStringLiteral("logs/tevo.log"));  // the folder is made by the start
    writeText(QStringLiteral("old.log"), "");
    // true rewrites the log; the start line is its first line.
    StartLogFile(u"Tevo started"_qs, true);
    WriteLogLine(u"Validate: 1"_qs);
    // A successful start leaves LogFileName as given.
    ASSERT_EQ(LogFileName, tmp.file(QStringLiteral("logs/tevo.log")));
    const QByteArray bytes = tmp.read(QStringLiteral("logs/tevo.log"));
    const QRegularExpression layout(QStringLiteral(
        "^(\\d\\d\\.\\d\\d\\.\\d{4} \\d\\d:\\d\\d:\\d\\d): Tevo started\r\n"
        "(\\d\\d\\.\\d\\d\\.\\d{4} \\d\\d:\\d\\d:\\d\\d): Validate: 1\r\n$"));
    const auto match = layout.match(QString::fromUtf8(bytes));
    ASSERT_TRUE(match.hasMatch()) << bytes.toStdString();
    const QDateTime logged = QDateTime::fromString(match.captured(1), u"dd.MM.yyyy hh:mm:ss"_qs);
    // The logged time must lie within 5 seconds of now.
    EXPECT_LE(std::llabs(logged.secsTo(QDateTime::currentDateTime())), 5);

    // A line is appended in place: the log is not replaced by a copy for every line.
    struct stat before {}, after {};
    ASSERT_EQ(::stat(QFile::encodeName(LogFileName).constData(), &before), 0);
    WriteLogLine(u"third"_qs);
    ASSERT_EQ(::stat(QFile::encodeName(LogFileName).constData(), &after), 0);
    // The same inode before and after shows the line was appended to the existing file rather than
    // written to a new copy.
    EXPECT_EQ(before.st_ino, after.st_ino);
    EXPECT_TRUE(QString::fromUtf8(tmp.read(QStringLiteral("logs/tevo.log"))).endsWith(u": third\r\n"_qs));

    StartLogFile(u"again"_qs, true);  // rewrite empties the log
    EXPECT_TRUE(QString::fromUtf8(tmp.read(QStringLiteral("logs/tevo.log"))).endsWith(u": again\r\n"_qs));
    // After a rewrite start, the log holds only the start line.
    EXPECT_EQ(QString::fromUtf8(tmp.read(QStringLiteral("logs/tevo.log"))).count(u"\r\n"_qs), 1);
    // false appends the start line to the existing log, giving two lines.
    StartLogFile(u"more"_qs, false);
    EXPECT_EQ(QString::fromUtf8(tmp.read(QStringLiteral("logs/tevo.log"))).count(u"\r\n"_qs), 2);
}

TEST_F(TextFiles, UnwritableLogSwitchesLoggingOff)
{
    const QString plain = writeText(QStringLiteral("plain.txt"), "x");
    LogFileName = plain + QStringLiteral("/tevo.log");  // its folder is a file
    // The start cannot create the log and clears LogFileName, which switches logging off.
    StartLogFile(u"start"_qs, true);
    EXPECT_TRUE(LogFileName.isEmpty());
    // With logging off, WriteLogLine writes nothing anywhere.
    WriteLogLine(u"nothing"_qs);
    EXPECT_EQ(tmp.read(QStringLiteral("plain.txt")), QByteArray("x"));

    // A log that has gone away is not made again by a single line, and logging stays on.
    LogFileName = tmp.file(QStringLiteral("gone.log"));
    WriteLogLine(u"line"_qs);
    EXPECT_FALSE(QFileInfo::exists(LogFileName));
    EXPECT_FALSE(LogFileName.isEmpty());
    // Appending to a missing log at the start turns it off.
    StartLogFile(u"start"_qs, false);
    EXPECT_TRUE(LogFileName.isEmpty());
}

// The name after "/D=" with its folders, below the user's data folder; a ".." part would leave it.
TEST_F(TextFiles, LogFileNameStaysInTheUserDataFolder)
{
    const QString data = ApplicationSettings.UserDataDirectory;
    struct Case {
        QString argument;
        QString name;
    };
    // No '/D=' or an empty name gives tevo.log. The letter after the slash may be either case.
    // Backslashes become slashes, '.' parts, doubled and leading slashes drop, and any '..' part
    // falls back to tevo.log. When '/D=' appears anywhere, the name is taken from the fourth
    // character of the argument.
    const Case cases[] = {
        {QString(), u"tevo.log"_qs},
        {u"project.tvj"_qs, u"tevo.log"_qs},
        {u"/D=course.log"_qs, u"course.log"_qs},
        {u"/d=day 2.log"_qs, u"day 2.log"_qs},
        {u"/D="_qs, u"tevo.log"_qs},
        {u"/D=logs/run.log"_qs, u"logs/run.log"_qs},
        {u"/D=logs\\week 3\\run.log"_qs, u"logs/week 3/run.log"_qs},
        {u"/D=./logs//run.log"_qs, u"logs/run.log"_qs},
        {u"/D=/logs/run.log"_qs, u"logs/run.log"_qs},
        {u"/D=../../etc/cron.d/x"_qs, u"tevo.log"_qs},
        {u"/D=logs/../../x.log"_qs, u"tevo.log"_qs},
        {u"/D=logs/.."_qs, u"tevo.log"_qs},
        {u"ab/D=run.log"_qs, u"D=run.log"_qs},  // from the fourth character, wherever "/D=" stands
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.argument.toStdString());
        // Every result lies below the user data folder.
        EXPECT_EQ(LogFileNameFromArgument(c.argument), data + c.name);
    }
}

TEST_F(TextFiles, StreamsDoNotBlockTheOpen)
{
    // A pipe without a writer (or reader) would block, a device may never end: refused at once.
    const QString fifo = tmp.file(QStringLiteral("pipe"));
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    // Opening the pipe for reading or appending returns 5 at once instead of waiting for the other
    // end.
    EXPECT_EQ(TryOpenTextFile(fifo, tmRead), 5);
    EXPECT_EQ(TryOpenTextFile(fifo, tmAppend), 5);  // nobody reads it
    if (QFileInfo::exists(QStringLiteral("/dev/zero")))
        EXPECT_EQ(TryOpenTextFile(QStringLiteral("/dev/zero"), tmRead), 5);
}

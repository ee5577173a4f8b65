/*
 * Tests the start-up settings code against stores kept in a temporary folder: an INI QSettings
 * file for the registry and a CRLF text user file. They also cover the recent-file history, the
 * scrambled login times, Windows version codes, desktop Exec quoting, project type registration,
 * default-program lookup from desktop MIME files and program commands. The settings live in shared
 * globals (ApplicationSettings, CurrentUser, HintFlags), so each fixture resets them before and
 * after every test. Where both stores are read, the registry is read first and the user file
 * second, so the file's values win.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QSettings>
#include <QStandardPaths>

#include <sys/stat.h>

#include "ProgramState.h"
#include "ProgramCommands.h"
#include "ProjectAccess.h"
#include "Settings.h"
#include "StringUnit.h"
#include "TestSupport.h"
#include "TextFiles.h"
#include "UserSettings.h"

namespace {

// Returns the text that DateTimeToText writes into its out parameter, using the German settings,
// so tests can compare times at the precision the text shows instead of comparing raw doubles.
QString german(double value)
{
    QString text;
    DateTimeToText(true, GermanFormatSettings(), text, value);
    return text;
}

// Does the reverse of german(): it parses Latin-1 text with the same German settings, so expected
// times in the case tables can be written as readable text.
double germanTime(const char* text)
{
    return TextToDateTime(QString::fromLatin1(text), true, GermanFormatSettings());
}

// Every store of a test lives in its own temporary folder: a QSettings file in INI form stands for
// the user's settings, and the platform folders are the test ones.
class UserSettingsTest : public ::testing::Test {
protected:
    // Test mode is switched on before anything asks QStandardPaths for a folder. Both global
    // states are reset so no value leaks in from an earlier test. The user file path is only named
    // here and not created, so a test that never writes it sees a missing file.
    void SetUp() override
    {
        QStandardPaths::setTestModeEnabled(true);
        ResetProgramState();
        ResetUserSettingsState();
        registry = std::make_unique<QSettings>(folder.file(QStringLiteral("registry.ini")), QSettings::IniFormat);
        userFile = folder.file(QStringLiteral("Tevo.pui"));
        program = folder.writeProgram(QStringLiteral("reader"));
    }
    // Resets again and turns test mode off so that tests outside this fixture, which share the
    // same globals, start from defaults and real platform folders.
    void TearDown() override
    {
        ResetProgramState();
        ResetUserSettingsState();
        QStandardPaths::setTestModeEnabled(false);
    }
    // Prefixes every key with the group that the read and write functions use; later checks read
    // keys such as "Software/Tevo/Hints" straight from the store.
    void setRegistry(const QString& key, const QVariant& value)
    {
        registry->setValue(QStringLiteral("Software/Tevo/") + key, value);
    }
    // Lines are joined with CRLF and stored as UTF-8, with no line end after the last line.
    void writeUserFile(const QStringList& lines) { folder.write(QStringLiteral("Tevo.pui"), lines.join("\r\n").toUtf8()); }

    TempFolder folder;
    // Owned by the fixture and recreated in every SetUp, so each test writes to a fresh INI file.
    std::unique_ptr<QSettings> registry;
    QString userFile;
    QString program;
    // The history list handed to the read and write functions; each test fills or checks it.
    QStringList history;
};

}  // namespace

// A path read from the registry is kept only if that program exists. A path from the user file is
// taken exactly as written, even when it names nothing, and an empty value there switches the
// program off.
TEST_F(UserSettingsTest, ProgramPathsFromTheRegistryMustExistButTheFileIsTakenAsItStands)
{
    // The path is never created, so it stands for a program that has been removed.
    const QString missing = folder.file(QStringLiteral("gone"));
    struct Case {
        QString registryValue;
        bool withFile;
        QString fileValue;
        QString expected;
    } cases[] = {
        {missing, false, {}, QString()},         // a vanished program is ignored
        {program, false, {}, program},           // an existing one is taken
        {program, true, missing, missing},       // the file's path wins unchanged
        {program, true, QString(), QString()},   // "PDFreader=" switches the reader off
    };
    // Each case resets the state, clears the history and deletes the user file, so a file from the
    // previous case cannot override this case's registry value.
    for (const Case& c : cases) {
        ResetProgramState();
        history.clear();
        QFile::remove(userFile);
        // PDFreader and Browser get the same value, so one expected value covers both keys.
        setRegistry(QStringLiteral("PDFreader"), c.registryValue);
        setRegistry(QStringLiteral("Browser"), c.registryValue);
        ReadRegistrySettings(*registry, history);
        // The file is read after the registry, so in the third case the registry's existing
        // program gives way to the file's missing path.
        if (c.withFile) {
            writeUserFile({QStringLiteral("PDFreader=") + c.fileValue, QStringLiteral("Browser=") + c.fileValue});
            ReadUserSettings(userFile);
        }
        EXPECT_EQ(ApplicationSettings.PDFreader, c.expected) << c.registryValue.toStdString();
        EXPECT_EQ(ApplicationSettings.Browser, c.expected) << c.registryValue.toStdString();
    }
}

TEST_F(UserSettingsTest, FileNumbersReplaceRegistryNumbersOnlyWhenTheyRead)
{
    setRegistry(QStringLiteral("LoadWindows"), 0);
    setRegistry(QStringLiteral("LoadLast"), 1);
    // Registry values are reduced to eight bits: 257 is 0x101, and only its low byte 0x01 remains,
    // which is why HelloForm is expected to be 1.
    setRegistry(QStringLiteral("HelloForm"), 257);  // kept in 8 bits
    setRegistry(QStringLiteral("Background"), 0);
    ReadRegistrySettings(*registry, history);
    EXPECT_EQ(ApplicationSettings.LoadWindows, 0);
    EXPECT_EQ(ApplicationSettings.LoadLast, 1);
    EXPECT_EQ(ApplicationSettings.HelloForm, 1);
    EXPECT_EQ(ApplicationSettings.Background, 0);

    // "yes" is not a number, so LoadLast keeps its registry value. " 0 " shows that blanks around
    // a number are accepted. SearchUpdates was never in the registry, so only the file sets it.
    writeUserFile({"LoadWindows=2", "LoadLast=yes", "HelloForm= 0 ", "SearchUpdates=1"});
    ReadUserSettings(userFile);
    EXPECT_EQ(ApplicationSettings.LoadWindows, 2);
    EXPECT_EQ(ApplicationSettings.LoadLast, 1);  // unreadable: the earlier value stays
    EXPECT_EQ(ApplicationSettings.HelloForm, 0);
    EXPECT_EQ(ApplicationSettings.Background, 0);  // absent from the file
    EXPECT_EQ(ApplicationSettings.SearchUpdates, 1);
}

// The password prompt's password comes from the settings and never goes back into them.
TEST_F(UserSettingsTest, ThePasswordIsReadFromTheSettingsAndNeverWritten)
{
    // The reset state already holds a non-empty default password before any store is read.
    const QString standard = ApplicationSettings.LoginPassword;
    EXPECT_FALSE(standard.isEmpty());
    // Reading a registry that has no LoginPassword key leaves the default in place.
    ReadRegistrySettings(*registry, history);
    EXPECT_EQ(ApplicationSettings.LoginPassword, standard);
    setRegistry(QStringLiteral("LoginPassword"), QStringLiteral("kept-elsewhere"));
    ReadRegistrySettings(*registry, history);
    EXPECT_EQ(ApplicationSettings.LoginPassword, QStringLiteral("kept-elsewhere"));

    // The settings are written to a separate INI file, so the only place "kept-elsewhere" could
    // appear is in what WriteRegistrySettings itself wrote.
    QSettings written(folder.file(QStringLiteral("written.ini")), QSettings::IniFormat);
    WriteRegistrySettings(written, history);
    // Guards the loop below: with no keys it would pass without checking anything.
    EXPECT_FALSE(written.allKeys().isEmpty());
    for (const QString& key : written.allKeys())
        EXPECT_NE(written.value(key).toString(), QStringLiteral("kept-elsewhere")) << key.toStdString();
    // A return of 0 means the user file was written. The file is then searched as raw bytes, so
    // the password cannot hide under some other key.
    EXPECT_EQ(WriteUserSettings(userFile, history), 0);
    QFile file(userFile);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_FALSE(file.readAll().contains("kept-elsewhere"));
}

// Without ImageFile no FileN key is read. On the second read, File2 (empty) and File3 (no
// extension) are skipped, while File1, still in the store from the first step, and File4 are both
// taken. That gives two equal entries, in key order.
TEST_F(UserSettingsTest, HistoryIsReadOnlyBehindAnImageFile)
{
    setRegistry(QStringLiteral("File1"), QStringLiteral("/p/a.tvj"));
    ReadRegistrySettings(*registry, history);
    EXPECT_TRUE(history.isEmpty());

    setRegistry(QStringLiteral("ImageFile"), QStringLiteral("/p/img.bmp"));
    setRegistry(QStringLiteral("File2"), QString());
    setRegistry(QStringLiteral("File3"), QStringLiteral("/p/noextension"));
    setRegistry(QStringLiteral("File4"), QStringLiteral("/p/a.tvj"));
    ReadRegistrySettings(*registry, history);
    EXPECT_EQ(history, QStringList({"/p/a.tvj", "/p/a.tvj"}));
    EXPECT_EQ(ApplicationSettings.ImageFile, QStringLiteral("/p/img.bmp"));
}

// Ten adds to a list capped at MaxHistoryCount leave the newest entry first. Adding an entry that
// is already in the list moves it to the front without a second copy and without growing the list.
TEST_F(UserSettingsTest, HistoryListKeepsEightMostRecentFirst)
{
    QStringList list;
    for (int i = 1; i <= 10; ++i)
        AddToHistoryList(list, QStringLiteral("/p/%1.tvj").arg(i), false);
    ASSERT_EQ(list.size(), MaxHistoryCount);
    EXPECT_EQ(list.first(), QStringLiteral("/p/10.tvj"));
    AddToHistoryList(list, QStringLiteral("/p/5.tvj"), false);
    EXPECT_EQ(list.size(), MaxHistoryCount);
    EXPECT_EQ(list.first(), QStringLiteral("/p/5.tvj"));
    EXPECT_EQ(list.count(QStringLiteral("/p/5.tvj")), 1);
    // Neither an empty path nor a name without a folder or extension changes the front of the
    // list.
    AddToHistoryList(list, QString(), false);
    AddToHistoryList(list, QStringLiteral("project"), false);
    EXPECT_EQ(list.first(), QStringLiteral("/p/5.tvj"));
}

// Hints are stored as one '0' or '1' per flag, and the written text is as long as the vector:
// three flags {true, false, true} give "101".
TEST_F(UserSettingsTest, HintsComeFromTheRegistryOnly)
{
    setRegistry(QStringLiteral("Hints"), QStringLiteral("0110"));
    ReadRegistrySettings(*registry, history);
    EXPECT_EQ(HintFlags, (std::vector<bool>{false, true, true, false}));

    HintFlags = {true, false, true};
    WriteRegistrySettings(*registry, history);
    EXPECT_EQ(registry->value(QStringLiteral("Software/Tevo/Hints")).toString(), QStringLiteral("101"));
}

// The plain text is "first time!x#last time", scrambled with the access text as key. With no
// separator, or a separator at position 0, nothing is unpacked and both outputs stay untouched. A
// first part that does not parse becomes 0 while the last time is still taken.
TEST_F(UserSettingsTest, LoginWithoutSeparatorLeavesTheSignInTimesAlone)
{
    const QString access = QStringLiteral("01.02.2021 10:00:00");
    CurrentUser.RegistrationTime = 11;
    CurrentUser.LastLoginTime = 12;
    struct Case {
        QString plain;
        bool unpacked;
        double first;
        double last;
    } cases[] = {
        {QStringLiteral("02.01.2020 08:00:00!x#03.01.2021 09:30:00"), true, germanTime("02.01.2020 08:00:00"),
         germanTime("03.01.2021 09:30:00")},
        {QStringLiteral("02.01.2020 08:00:00"), false, 11, 12},
        {QStringLiteral("!x#03.01.2021 09:30:00"), false, 11, 12},  // the separator must follow a first character
        {QStringLiteral("nonsense!x#03.01.2021 09:30:00"), true, 0, germanTime("03.01.2021 09:30:00")},
    };
    for (const Case& c : cases) {
        QString login;
        ScrambleText(c.plain, access, login);
        // Both outputs start at 11 and 12 in every case, so an unchanged value shows that
        // UnpackLoginTimes did not write it.
        double first = 11;
        double last = 12;
        EXPECT_EQ(UnpackLoginTimes(login, access, first, last), c.unpacked) << c.plain.toStdString();
        EXPECT_DOUBLE_EQ(first, c.first) << c.plain.toStdString();
        EXPECT_DOUBLE_EQ(last, c.last) << c.plain.toStdString();
    }
}

// Whatever WriteRegistrySettings stores must come back the same after both states are reset and
// the registry is read again.
TEST_F(UserSettingsTest, RegistryKeepsSettingsIdentityAndHistoryAcrossRuns)
{
    ApplicationSettings.PDFreader = program;
    ApplicationSettings.Browser = program;
    ApplicationSettings.LoadWindows = 2;
    ApplicationSettings.SearchUpdates = 1;
    // ImageFile must be set, because the history is read back only when an image file is present.
    ApplicationSettings.ImageFile = QStringLiteral("/img/a.jpg");
    CurrentUser.Name = QStringLiteral("Müller");
    CurrentUser.FirstName = QStringLiteral("Anna");
    CurrentUser.RegNumber = QStringLiteral("123456");
    CurrentUser.RegistrationTime = germanTime("01.03.2020 08:00:00");
    CurrentUser.LastLoginTime = germanTime("05.04.2021 17:45:10");
    HintFlags = {false, true};
    history = {QStringLiteral("/p/one.tvj"), QStringLiteral("/p/two.tvj")};
    WriteRegistrySettings(*registry, history);
    // Writing records the current access time both in CurrentUser.AccessTime and, as German text,
    // under the Access key.
    const QString access = registry->value(QStringLiteral("Software/Tevo/Access")).toString();
    EXPECT_EQ(german(CurrentUser.AccessTime), access);
    // With a history of two entries, File3 is written empty, so slots left over from a longer
    // earlier list do not come back.
    EXPECT_EQ(registry->value(QStringLiteral("Software/Tevo/File3")).toString(), QString());

    // Both states are reset, so every value checked below can only have come from the registry.
    ResetProgramState();
    ResetUserSettingsState();
    QStringList restored;
    ReadRegistrySettings(*registry, restored);
    EXPECT_EQ(ApplicationSettings.PDFreader, program);
    EXPECT_EQ(ApplicationSettings.LoadWindows, 2);
    EXPECT_EQ(ApplicationSettings.SearchUpdates, 1);
    EXPECT_EQ(restored, history);
    EXPECT_EQ(HintFlags, (std::vector<bool>{false, true}));
    EXPECT_EQ(CurrentUser.Name, QStringLiteral("Müller"));
    EXPECT_EQ(CurrentUser.FirstName, QStringLiteral("Anna"));
    EXPECT_EQ(CurrentUser.RegNumber, QStringLiteral("123456"));
    EXPECT_EQ(german(CurrentUser.RegistrationTime), QStringLiteral("01.03.2020 08:00:00"));
    EXPECT_EQ(german(CurrentUser.LastLoginTime), QStringLiteral("05.04.2021 17:45:10"));
    EXPECT_EQ(german(CurrentUser.AccessTime), access);
}

// The user file holds one key=value line per setting in a fixed order. All eight FileN lines are
// written even when the history has one entry. The identity travels in the Info and Login lines.
TEST_F(UserSettingsTest, UserFileHoldsItsLinesInOrderAndReadsBack)
{
    ApplicationSettings.ProgramDirectory = QStringLiteral("/opt/tevo/");
    ApplicationSettings.PDFreader = QStringLiteral("/usr/bin/reader");
    ApplicationSettings.HelloForm = 1;
    CurrentUser.Name = QStringLiteral("Berg");
    CurrentUser.FirstName = QStringLiteral("Jo");
    CurrentUser.RegNumber = QStringLiteral("77");
    history = {QStringLiteral("/p/x.tvj")};
    ASSERT_EQ(WriteUserSettings(userFile, history), 0);

    TTextFile file;
    ASSERT_EQ(file.Open(userFile, tmRead), 0);
    QStringList keys;
    QString line;
    while (file.ReadLine(line))
        keys << line.section(QLatin1Char('='), 0, 0);
    file.Close();
    EXPECT_EQ(keys, QStringList({"ProgramDir", "PDFreader", "Browser", "Background", "HelloForm", "LoadLast",
                                 "LoadWindows", "SearchUpdates", "ImageFile", "Access", "Info", "Login", "File1",
                                 "File2", "File3", "File4", "File5", "File6", "File7", "File8"}));

    // Only the program state is reset, so the identity checked below must have been read back from
    // the file.
    ResetProgramState();
    ReadUserSettings(userFile);
    EXPECT_EQ(ApplicationSettings.PDFreader, QStringLiteral("/usr/bin/reader"));
    EXPECT_EQ(ApplicationSettings.HelloForm, 1);
    EXPECT_EQ(CurrentUser.Name, QStringLiteral("Berg"));
    EXPECT_EQ(CurrentUser.FirstName, QStringLiteral("Jo"));
    EXPECT_EQ(CurrentUser.RegNumber, QStringLiteral("77"));
}

// Each attempt fills the name with code points from 200 to 239, starting one higher each time. Up
// to 200 attempts are made until the scrambled Info or Login written to the file contains a CR or
// LF.
TEST_F(UserSettingsTest, ScrambledIdentityWithLineBreaksSurvivesTheUserFile)
{
    // Letters such as "Ü" scrambled with the digits of the access time wrap round to control codes,
    // line breaks included; such a value must not break the file into lines that lose the identity.
    bool found = false;
    for (int attempt = 0; attempt < 200 && !found; ++attempt) {
        QString letters;
        for (int k = 0; k < 12; ++k)
            letters += QChar(char16_t(200 + (attempt + k) % 40));
        CurrentUser.Name = QStringLiteral("Ü") + letters;
        CurrentUser.FirstName = letters.left(6);
        CurrentUser.RegNumber = QStringLiteral("%1").arg(1000 + attempt);
        ASSERT_EQ(WriteUserSettings(userFile, history), 0);
        const QString both = CurrentUser.Info + CurrentUser.Login;
        found = both.contains(QLatin1Char('\r')) || both.contains(QLatin1Char('\n'));
    }
    // Makes sure the read-back below really deals with a line break inside a value.
    ASSERT_TRUE(found);
    const QString name = CurrentUser.Name;
    // Whatever registration time the write left is captured, so it can be compared as text after
    // reading.
    const double registered = CurrentUser.RegistrationTime;
    ResetProgramState();
    ReadUserSettings(userFile);
    EXPECT_EQ(CurrentUser.Name, name);
    EXPECT_EQ(german(CurrentUser.RegistrationTime), german(registered));
}

// A user file that does not exist leaves the registry's values as they are.
TEST_F(UserSettingsTest, MissingUserFileKeepsTheRegistryValues)
{
    setRegistry(QStringLiteral("LoadLast"), 1);
    ReadRegistrySettings(*registry, history);
    ReadUserSettings(folder.file(QStringLiteral("none.pui")));
    EXPECT_EQ(ApplicationSettings.LoadLast, 1);
}

// A file that does not read whole changes nothing and says so; one that reads takes the program paths
// as they stand: an empty or a missing line switches the program off.
TEST_F(UserSettingsTest, UnreadableUserFileKeepsTheProgramPathsAndAReadOneTakesThemAsTheyStand)
{
    // Each broken file must be rejected as a whole: no program path changes and the log says the
    // file could not be read. This holds even when the PDFreader= and Browser= lines come before
    // the overlong line.
    const QString log = folder.file(QStringLiteral("tevo.log"));
    struct Case {
        const char* what;
        QByteArray bytes;
        const char* logged;
    };
    // A run of MaxTextLineBytes + 1 or more bytes with no line end makes a line too long to read.
    const std::vector<Case> cases = {
        {"binary data before the keys", QByteArray("Hello") + QByteArray(MaxTextLineBytes + 1, 0) + "x\r\nPDFreader=\r\nBrowser=\r\n",
         "could not be read"},
        {"binary data after the keys", "PDFreader=\r\nBrowser=\r\nImageFile=" + QByteArray(MaxTextLineBytes + 10, '\0') + "\r\n",
         "could not be read"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ApplicationSettings.PDFreader = QStringLiteral("/opt/pdf");
        ApplicationSettings.Browser = QStringLiteral("/opt/browser");
        ASSERT_TRUE(folder.write(QStringLiteral("Tevo.pui"), c.bytes));
        QFile::remove(log);
        // The log name is set before StartLogFile so the message lands in the temporary folder,
        // and it is cleared after each case so later tests write no log.
        LogFileName = log;
        StartLogFile(QStringLiteral("start"), true);
        ReadUserSettings(userFile);
        EXPECT_EQ(ApplicationSettings.PDFreader, QStringLiteral("/opt/pdf"));
        EXPECT_EQ(ApplicationSettings.Browser, QStringLiteral("/opt/browser"));
        EXPECT_TRUE(QString::fromUtf8(folder.read(QStringLiteral("tevo.log"))).contains(QLatin1String(c.logged)));
        LogFileName.clear();
    }
    // An empty line switches the program off.
    writeUserFile({QStringLiteral("PDFreader="), QStringLiteral("Browser=/opt/other")});
    // Once the file reads, an empty PDFreader value clears the reader, while Browser takes its new
    // path.
    ReadUserSettings(userFile);
    EXPECT_EQ(ApplicationSettings.PDFreader, QString());
    EXPECT_EQ(ApplicationSettings.Browser, QStringLiteral("/opt/other"));
    // So does a missing line: the manual items are greyed.
    ApplicationSettings.PDFreader = QStringLiteral("/opt/pdf");
    // A PDFreader line that is missing clears the reader just as an empty one does. The Browser
    // case that follows shows the same for Browser.
    writeUserFile({QStringLiteral("Background=1"), QStringLiteral("Browser=/opt/other")});
    ReadUserSettings(userFile);
    EXPECT_EQ(ApplicationSettings.PDFreader, QString());
    EXPECT_EQ(ApplicationSettings.Browser, QStringLiteral("/opt/other"));
    ApplicationSettings.Browser = QStringLiteral("/opt/browser");
    writeUserFile({QStringLiteral("Background=1")});
    ReadUserSettings(userFile);
    EXPECT_EQ(ApplicationSettings.Browser, QString());
}

// Each row gives a platform flag, major and minor version and a service-pack text, and
// combinations not in the table give 0. The rows for 4.10 show that the service-pack text, blanks
// included, changes the code from 2 to 3.
TEST(WindowsVersion, CodesFollowThePlatformTable)
{
    struct Case {
        bool nt;
        int major;
        int minor;
        const char* servicePack;
        int code;
    } cases[] = {
        {false, 4, 0, "", 1},  {false, 4, 10, " A ", 3}, {false, 4, 10, "", 2}, {false, 4, 90, "", 4},
        {false, 4, 5, "", 0},  {true, 4, 0, "", 5},      {true, 5, 1, "", 7},   {true, 6, 1, "", 10},
        {true, 6, 3, "", 12},  {true, 10, 0, "", 0},     {true, 5, 3, "", 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(WindowsVersionCode(c.nt, c.major, c.minor, QString::fromLatin1(c.servicePack)), c.code)
            << c.nt << " " << c.major << "." << c.minor;
#ifndef Q_OS_WIN
    EXPECT_EQ(GetWindowsVersionCode(), 0);  // registration runs here
#endif
}

// A path with nothing to quote is returned unchanged. Every other path must split back into one
// argument, with a trailing %f as a second argument.
TEST(DesktopExec, ArgumentsAreQuotedAndSplitBack)
{
    const QString plain = QStringLiteral("/usr/bin/tevo");
    EXPECT_EQ(QuoteDesktopExecArgument(plain), plain);
    const QString paths[] = {QStringLiteral("/opt/my tools/tevo"), QStringLiteral("/opt/a\"b$c`d\\e/tevo"),
                             QStringLiteral("/opt/100%/tevo")};
    for (const QString& path : paths) {
        // Quotes and escapes go; "%" stays doubled until the field codes are expanded.
        QStringList split;
        ASSERT_TRUE(SplitDesktopExec(QuoteDesktopExecArgument(path) + QStringLiteral(" %f"), split));
        ASSERT_EQ(split.size(), 2) << path.toStdString();
        // A copy is made because QString::replace changes the string it is called on. The expected
        // argument keeps '%' doubled, as SplitDesktopExec leaves it.
        EXPECT_EQ(split[0], QString(path).replace(QStringLiteral("%"), QStringLiteral("%%")));
        EXPECT_EQ(split[1], QStringLiteral("%f"));
    }
    // A path with a blank is wrapped in double quotes.
    EXPECT_EQ(QuoteDesktopExecArgument(QStringLiteral("/opt/my tools/tevo")), QStringLiteral("\"/opt/my tools/tevo\""));
}

// The extension is accepted with or without its dot. The second call finds the files already
// correct and reports no change. The program path contains a blank, so the Exec line must quote
// it.
TEST_F(UserSettingsTest, ProjectTypeIsRegisteredWithAQuotedProgram)
{
    const QString data = folder.file(QStringLiteral("share"));
    const QString programPath = folder.file(QStringLiteral("my tools/tevo"));
    bool changed = false;
    ASSERT_EQ(RegisterProjectFileTypeIn(QStringLiteral(".tvj"), programPath, data, &changed), 0);
    EXPECT_TRUE(changed);
    ASSERT_EQ(RegisterProjectFileTypeIn(QStringLiteral("tvj"), programPath, data, &changed), 0);
    EXPECT_FALSE(changed);  // nothing to refresh on the next start

    QFile mime(data + QStringLiteral("/mime/packages/tevo-tvj.xml"));
    ASSERT_TRUE(mime.open(QIODevice::ReadOnly));
    const QString xml = QString::fromUtf8(mime.readAll());
    EXPECT_TRUE(xml.contains(QStringLiteral("<glob pattern=\"*.tvj\"/>")));
    EXPECT_TRUE(xml.contains(ProjectMimeTypeName(QStringLiteral("tvj"))));

    QFile desktop(data + QStringLiteral("/applications/") + ProjectDesktopFileName());
    ASSERT_TRUE(desktop.open(QIODevice::ReadOnly));
    QString exec;
    QString mimeLine;
    // The Exec value is the text after the five characters "Exec=".
    for (const QString& line : QString::fromUtf8(desktop.readAll()).split(QLatin1Char('\n'))) {
        if (line.startsWith(QLatin1String("Exec=")))
            exec = line.mid(5);
        if (line.startsWith(QLatin1String("MimeType=")))
            mimeLine = line;
    }
    EXPECT_EQ(mimeLine, QStringLiteral("MimeType=") + ProjectMimeTypeName(QStringLiteral(".tvj")) + QLatin1Char(';'));
    QStringList split;
    // The Exec value is first unescaped as a desktop string and then split by the Exec quoting
    // rules. It must yield the program path as one argument followed by %f.
    ASSERT_TRUE(SplitDesktopExec(UnescapeDesktopString(exec), split));
    EXPECT_EQ(split, QStringList({programPath, QStringLiteral("%f")}));
}

TEST_F(UserSettingsTest, AssociatedProgramIsTheDesktopDefault)
{
    const QString config = folder.file(QStringLiteral("config"));
    const QString data = folder.file(QStringLiteral("data"));
    QDir().mkpath(config);
    QDir().mkpath(data + QStringLiteral("/applications"));
    const QString readerPath = folder.file(QStringLiteral("pdf tools/view"));
    QDir().mkpath(folder.file(QStringLiteral("pdf tools")));
    folder.writeProgram(QStringLiteral("pdf tools/view"));
    folder.write(QStringLiteral("data/applications/viewer.desktop"),
                 "[Desktop Entry]\nType=Application\nName=Viewer\nExec=\"" + readerPath.toUtf8() + "\" %U\n");
    folder.write(QStringLiteral("data/applications/gone.desktop"),
                 "[Desktop Entry]\nExec=" + folder.file(QStringLiteral("nothing")).toUtf8() + " %f\n");

    // No MIME cache and no defaults exist yet, and viewer.desktop declares no type, so nothing is
    // found.
    EXPECT_EQ(FindAssociatedProgramIn(QStringLiteral("pdf"), {config}, {data}), QString());

    // The cache maps application/pdf to viewer.desktop. Its quoted program is returned as a bare
    // path, without quotes or %U.
    folder.write(QStringLiteral("data/applications/mimeinfo.cache"), "[MIME Cache]\napplication/pdf=viewer.desktop;\n");
    EXPECT_EQ(FindAssociatedProgramIn(QStringLiteral("pdf"), {config}, {data}), readerPath);

    // The user's default comes first; a default whose program is gone is passed over.
    folder.write(QStringLiteral("config/mimeapps.list"),
                 "[Added Associations]\napplication/pdf=other.desktop;\n"
                 "[Default Applications]\napplication/pdf=gone.desktop;viewer.desktop;\n");
    // The user's default list is tried first. gone.desktop is passed over because its program does
    // not exist, so viewer.desktop is used. A leading dot on the extension is accepted.
    EXPECT_EQ(FindAssociatedProgramIn(QStringLiteral(".pdf"), {config}, {data}), readerPath);
    // An extension with no mapping anywhere gives an empty result.
    EXPECT_EQ(FindAssociatedProgramIn(QStringLiteral("htm"), {config}, {data}), QString());
}

// A desktop without its MIME cache and without defaults: a program whose entry declares the type
// is found, one of the type's own name before one of an alias; hidden entries, entries that need a
// terminal, entries of other types and entries whose program is gone are not.
TEST_F(UserSettingsTest, AssociatedProgramWithoutCacheIsAnEntryDeclaringTheType)
{
    // No config folder is passed, so only the entries in the data folder can match.
    const QString data = folder.file(QStringLiteral("data"));
    QDir().mkpath(data + QStringLiteral("/applications"));
    const QString readerPath = folder.writeProgram(QStringLiteral("reader"));
    const QByteArray reader = readerPath.toUtf8();
    folder.write(QStringLiteral("data/applications/a-hidden.desktop"),
                 "[Desktop Entry]\nExec=" + reader + " %f\nMimeType=application/pdf;\nHidden=true\n");
    folder.write(QStringLiteral("data/applications/b-gone.desktop"),
                 "[Desktop Entry]\nExec=" + folder.file(QStringLiteral("nothing")).toUtf8() +
                     " %f\nMimeType=application/pdf;\n");
    // An image viewer claiming the alias only comes after any entry of the type's own name.
    folder.write(QStringLiteral("data/applications/a-images.desktop"),
                 "[Desktop Entry]\nExec=" + folder.file(QStringLiteral("images")).toUtf8() +
                     " %F\nMimeType=image/png;image/pdf;\n");
    folder.writeProgram(QStringLiteral("images"));
    folder.write(QStringLiteral("data/applications/a-terminal.desktop"),
                 "[Desktop Entry]\nExec=" + reader + " %f\nTerminal=true\nMimeType=application/pdf;\n");
    folder.write(QStringLiteral("data/applications/c-text.desktop"),
                 "[Desktop Entry]\nExec=" + reader + " %f\nMimeType=text/plain;\n");
    // With only the hidden, missing-program, terminal, text and alias entries present, the alias
    // entry a-images is the one match.
    EXPECT_EQ(FindAssociatedProgramIn(QStringLiteral("pdf"), {}, {data}), folder.file(QStringLiteral("images")));
    // d-viewer names application/pdf itself, so it wins over the alias entry whose file name sorts
    // earlier. The missing program in its action section does not count, because only the main
    // entry's Exec is used.
    folder.write(QStringLiteral("data/applications/d-viewer.desktop"),
                 "[Desktop Entry]\nType=Application\nExec=" + reader + " %U\nMimeType=image/png;application/pdf;\n"
                 "[Desktop Action New]\nExec=" + folder.file(QStringLiteral("nothing")).toUtf8() + "\n");
    EXPECT_EQ(FindAssociatedProgramIn(QStringLiteral("pdf"), {}, {data}), readerPath);
    EXPECT_EQ(FindAssociatedProgramIn(QStringLiteral("htm"), {}, {data}), QString());
}

// ---- Exec lines, program commands and the files they come from ----------------------------------

TEST(DesktopExec, LinesSplitByTheQuotingRulesOrAreRefused)
{
    struct Case {
        const char* exec;
        bool valid;
        QStringList arguments;
    } cases[] = {
        {"okular %U", true, {"okular", "%U"}},
        {"\"/opt/my tools/reader\" --page=1   %f", true, {"/opt/my tools/reader", "--page=1", "%f"}},
        {"prog \"a\\\"b\\`c\\$d\\\\e\"", true, {"prog", "a\"b`c$d\\e"}},
        {"prog \"100%%\" 100%%", true, {"prog", "100%%", "100%%"}},
        {"env WINEPREFIX=\"/home/u/.wine\" wine start /ProgIDOpen Reader.Document %f", true,
         {"env", "WINEPREFIX=/home/u/.wine", "wine", "start", "/ProgIDOpen", "Reader.Document", "%f"}},
        {"prog \"\" x", true, {"prog", "", "x"}},
        {"sh -c 'okular \"$1\"' sh %f", false, {}},  // single quotes are reserved
        {"prog \"open", false, {}},
        {"prog \"a$b\"", false, {}},
        {"prog a\\ b", false, {}},
        {"prog \"%f\"", false, {}},  // no field code inside quotes
        {"prog \"a\\x\"", false, {}},
        {"prog >/tmp/out %f", false, {}},
        {"prog %f; rm x", false, {}},
    };
    for (const Case& c : cases) {
        QStringList arguments;
        EXPECT_EQ(SplitDesktopExec(QString::fromUtf8(c.exec), arguments), c.valid) << c.exec;
        if (c.valid)
            EXPECT_EQ(arguments, c.arguments) << c.exec;
    }
    EXPECT_EQ(UnescapeDesktopString(QStringLiteral("a\\sb\\\\c\\$d\\te")), QStringLiteral("a b\\c\\$d\te"));
}

namespace {

// Programs of the tests: a reader in a folder with a blank, a link to a shell under a reader's name.
class ProgramCommandsTest : public ::testing::Test {
protected:
    // "viewer" is a link to /bin/sh, so a shell under another name can be tested. env is looked up
    // on the search path and may be empty, which the tests check before using it.
    void SetUp() override
    {
        QDir().mkpath(folder.file(QStringLiteral("pdf tools")));
        reader = folder.writeProgram(QStringLiteral("pdf tools/reader"));
        QFile::link(QStringLiteral("/bin/sh"), folder.file(QStringLiteral("viewer")));
        env = QStandardPaths::findExecutable(QStringLiteral("env"));
    }
    // Gives the entry a fixed location, name and icon, so %k, %c and %i expand to known text.
    TDesktopEntry entry(const QString& exec) const
    {
        TDesktopEntry e;
        e.Location = folder.file(QStringLiteral("reader.desktop"));
        e.Name = QStringLiteral("PDF Reader");
        e.Icon = QStringLiteral("reader-icon");
        e.Exec = exec;
        return e;
    }
    // The reader's path contains a blank, so it must be quoted to stay one argument.
    QString quotedReader() const { return QuoteDesktopExecArgument(reader); }

    TempFolder folder;
    QString reader;
    QString env;
};

}  // namespace

// Each accepted entry starts its whole argument list with the document as one argument, and the
// setting made of it starts the same; refused entries would run a shell, a command text or the
// document itself, or break the rules.
TEST_F(ProgramCommandsTest, DesktopEntriesGiveTheirWholeCommandOrNone)
{
    // The env cases need a real env on the search path.
    ASSERT_FALSE(env.isEmpty());
    const QString document = QStringLiteral("/home/u/my work/sheet 1.pdf");
    const QString r = quotedReader();
    struct Case {
        QString exec;
        // %i expands to "--icon" plus the icon name, %c to the entry's name and %k to its
        // location. "100%%" becomes "100%", and deprecated codes are removed. For env lines the
        // program is env, and the reader becomes one of its arguments.
        QString program;        // empty: refused
        QStringList arguments;  // as started, document included
    } cases[] = {
        {r + " %U", reader, {document}},
        {r + " %d %D %n %N %v %m %u", reader, {document}},  // deprecated codes dropped
        {r + " %i --title=%c --from=%k 100%% %F", reader,
         {"--icon", "reader-icon", "--title=PDF Reader", "--from=" + folder.file("reader.desktop"), "100%", document}},
        {r + " --file=%f", reader, {"--file=" + document}},
        {r + " run org.example.Reader @@ %f @@", reader, {"run", "org.example.Reader", "@@", document, "@@"}},
        {"env LANG=C " + r + " %f", env, {"LANG=C", reader, document}},
        {"env -u DISPLAY -C /tmp BAMF=x " + r + " %u", env, {"-u", "DISPLAY", "-C", "/tmp", "BAMF=x", reader, document}},
        // Shells and command texts.
        {"sh -c \"okular \\\"\\$1\\\"\" sh %f", {}, {}},
        {"/bin/sh %f", {}, {}},
        {"bash " + r + " %f", {}, {}},
        {folder.file("viewer") + " %f", {}, {}},  // a shell under another name
        {"env LANG=C sh -c \"x\" sh %f", {}, {}},
        {"env -S \"sh -c x\" %f", {}, {}},
        {"env %f", {}, {}},
        {"env LANG=C %f", {}, {}},
        {"nohup %f", {}, {}},
        {"setsid bash %f", {}, {}},
        {"python3 %f", {}, {}},
        // Broken lines, no document, no program.
        {r + " %f %u", {}, {}},
        {r + " --files=%F", {}, {}},
        {r + " %x", {}, {}},
        {r + " %", {}, {}},
        {r + " %i%f", {}, {}},
        {r, {}, {}},
        {"%f " + r, {}, {}},
        {"/etc/passwd %f", {}, {}},
        {"no-such-program-here %f", {}, {}},
        {"pdf/reader %f", {}, {}},
        {"env LANG=C no-such-program-here %f", {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.exec.toStdString());
        TProgramCommand command;
        const bool accepted = CommandOfDesktopEntry(entry(c.exec), command);
        // An entry counts as accepted exactly when its case names a program.
        EXPECT_EQ(accepted, !c.program.isEmpty());
        if (!accepted)
            continue;
        EXPECT_EQ(command.Program, c.program);
        EXPECT_EQ(CommandArguments(command, {document}), c.arguments);
        // The setting made of it starts the same.
        const QString setting = ProgramCommandText(command);
        TProgramCommand again;
        ASSERT_TRUE(ParseProgramCommand(setting, again)) << setting.toStdString();
        EXPECT_EQ(again.Program, c.program);
        EXPECT_EQ(CommandArguments(again, {document}), c.arguments);
        EXPECT_EQ(CommandProgram(setting), c.program);
    }
}

TEST_F(ProgramCommandsTest, SettingsNameAnExecutableProgramOrACommand)
{
    // An entry whose Exec is just the reader and %f gives a bare command, and its setting text is
    // the plain path with no quotes.
    TDesktopEntry tryExec = entry(quotedReader() + QStringLiteral(" %f"));
    TProgramCommand command;
    ASSERT_TRUE(CommandOfDesktopEntry(tryExec, command));
    EXPECT_TRUE(command.Bare);
    EXPECT_EQ(ProgramCommandText(command), reader);  // a reader that takes the document alone stays a path
    // A TryExec naming a file that does not exist refuses the entry.
    tryExec.TryExec = folder.file(QStringLiteral("gone"));
    EXPECT_FALSE(CommandOfDesktopEntry(tryExec, command));

    // A bare path receives the whole document list. A command with extra arguments or a field code
    // takes only "/d.pdf" from it. Non-programs, shells, env alone, links to a shell, missing
    // files and empty or blank settings give no program.
    struct Case {
        QString setting;
        QString program;  // empty: refused
        QStringList arguments;
    } cases[] = {
        {reader, reader, {"--named-dest=x", "/d.pdf"}},  // a path with a blank, named alone
        {quotedReader() + " --fullscreen", reader, {"--fullscreen", "/d.pdf"}},  // the document at the end
        {env + " LANG=C " + quotedReader() + " %f", env, {"LANG=C", reader, "/d.pdf"}},
        {"/etc/passwd", {}, {}},  // not a program
        {"/bin/sh", {}, {}},
        {env, {}, {}},            // env would start the document
        {folder.file("viewer"), {}, {}},
        {folder.file("gone"), {}, {}},
        {QString(), {}, {}},
        {"   ", {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.setting.toStdString());
        EXPECT_EQ(ParseProgramCommand(c.setting, command), !c.program.isEmpty());
        EXPECT_EQ(CommandProgram(c.setting), c.program);
        if (!c.program.isEmpty())
            EXPECT_EQ(CommandArguments(command, {"--named-dest=x", "/d.pdf"}), c.arguments);
    }
}

// Only regular files with a .pdf extension, in any case, whose content starts like a PDF are
// accepted. A folder, a FIFO, a missing file, a script and a four-byte "%PDF" are refused.
TEST_F(ProgramCommandsTest, OnlyPdfDocumentsAreHandedToTheReader)
{
    folder.write(QStringLiteral("sheet.pdf"), "%PDF-1.5\n%\xE2\xE3\xCF\xD3\n");
    folder.write(QStringLiteral("SHEET2.PDF"), "%PDF-1.4\n");
    folder.write(QStringLiteral("script.pdf"), "#!/bin/sh\necho run\n");
    folder.write(QStringLiteral("sheet.txt"), "%PDF-1.4\n");
    folder.write(QStringLiteral("short.pdf"), "%PDF");
    QDir().mkpath(folder.file(QStringLiteral("folder.pdf")));
    // Opening a FIFO for reading blocks until a writer appears, so the test would hang if
    // IsPdfDocument read it before checking its type.
    ASSERT_EQ(mkfifo(QFile::encodeName(folder.file(QStringLiteral("fifo.pdf"))).constData(), 0600), 0);
    struct Case {
        const char* name;
        bool pdf;
    } cases[] = {
        {"sheet.pdf", true},   {"SHEET2.PDF", true},  {"script.pdf", false}, {"sheet.txt", false},
        {"short.pdf", false},  {"folder.pdf", false}, {"fifo.pdf", false},   {"missing.pdf", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(IsPdfDocument(folder.file(QString::fromLatin1(c.name))), c.pdf) << c.name;
}

// Start-up reads the desktop's lists and entries: a FIFO in their place is not waited for, a huge
// entry is not read, and hostile entries are passed over for the next usable one.
TEST_F(ProgramCommandsTest, AssociatedProgramSkipsFifosHugeFilesAndHostileEntries)
{
    const QString config = folder.file(QStringLiteral("config"));
    const QString data = folder.file(QStringLiteral("data"));
    QDir().mkpath(config);
    QDir().mkpath(data + QStringLiteral("/applications"));
    const QByteArray r = quotedReader().toUtf8();
    // Writes an entry that declares application/pdf with the given Exec text.
    const auto desktop = [&](const char* name, const QByteArray& exec) {
        folder.write(QStringLiteral("data/applications/") + QLatin1String(name),
                     "[Desktop Entry]\nType=Application\nName=X\nExec=" + exec + "\nMimeType=application/pdf;\n");
    };
    // A quoted reader path cannot go inside the sh -c string, so its quotes are stripped before it
    // is placed there.
    desktop("shell.desktop", "sh -c \"" + QByteArray(r).replace('"', "") + " \\\\\"\\\\$1\\\\\"\" sh %f");
    desktop("env-shell.desktop", "env LANG=C bash %f");
    desktop("passwd.desktop", "/etc/passwd %f");
    desktop("good.desktop", "env LANG=C " + r + " --page-label=1 %f");
    // 200 MB without a line end, as a sparse file: skipped by its size.
    {
        QFile huge(data + QStringLiteral("/applications/huge.desktop"));
        ASSERT_TRUE(huge.open(QIODevice::WriteOnly));
        huge.write("[Desktop Entry]\nExec=" + r + " %f\nMimeType=application/pdf;\n");
        // Resizing gives 200 << 20 = 209715200 bytes without writing them, so the file is sparse
        // and cheap to create.
        ASSERT_TRUE(huge.resize(200LL << 20));
    }
    ASSERT_EQ(mkfifo(QFile::encodeName(data + QStringLiteral("/applications/fifo.desktop")).constData(), 0600), 0);
    ASSERT_EQ(mkfifo(QFile::encodeName(config + QStringLiteral("/mimeapps.list")).constData(), 0600), 0);
    ASSERT_EQ(mkfifo(QFile::encodeName(data + QStringLiteral("/applications/mimeinfo.cache")).constData(), 0600), 0);
    // The default list names, in order, an entry outside the folder, the FIFO, the huge entry,
    // three refused entries and finally good.desktop, so only the last one can win.
    folder.write(QStringLiteral("data/applications/mimeapps.list"),
                 "[Default Applications]\napplication/pdf=../../../etc/x.desktop;fifo.desktop;huge.desktop;"
                 "shell.desktop;env-shell.desktop;passwd.desktop;good.desktop;\n");

    const QString found = FindAssociatedProgramIn(QStringLiteral("pdf"), {config}, {data});
    // The found value is the full command text, not a bare path, because the entry passes more
    // than the document, and env is quoted like any other program.
    EXPECT_EQ(found, QuoteDesktopExecArgument(env) + " LANG=C " + quotedReader() + " --page-label=1 %f");
    EXPECT_EQ(CommandProgram(found), env);

    // Without any default the entries that declare the type are tried by name: the same one wins.
    QFile::remove(data + QStringLiteral("/applications/mimeapps.list"));
    // With the default list gone, the entries that declare the type are tried by name, and every
    // other one is still refused.
    EXPECT_EQ(FindAssociatedProgramIn(QStringLiteral("pdf"), {config}, {data}), found);

    QByteArray bytes;
    // Both the FIFO and the oversize file are refused, and the output buffer is left empty.
    EXPECT_FALSE(ReadSmallRegularFile(config + QStringLiteral("/mimeapps.list"), MaxDesktopFileBytes, bytes));
    EXPECT_FALSE(ReadSmallRegularFile(data + QStringLiteral("/applications/huge.desktop"), MaxDesktopFileBytes, bytes));
    EXPECT_TRUE(bytes.isEmpty());
    // A normal entry within MaxDesktopFileBytes is read whole.
    EXPECT_TRUE(ReadSmallRegularFile(data + QStringLiteral("/applications/good.desktop"), MaxDesktopFileBytes, bytes));
    EXPECT_TRUE(bytes.startsWith("[Desktop Entry]"));
}

/*
 * Tests how the program's settings pass between a registry-like store, the user file and the
 * global program state, and how it registers its project file type and finds desktop programs for
 * a file type. Each fixture test gets a fresh temporary folder that holds an INI-form QSettings
 * file, the user-file path and a small script standing for an existing program, and the global
 * state is reset before and after it. Values are typically read from the store first with
 * ReadRegistrySettings, and ReadUserSettings then lays the user file over them, so the cases check
 * which source wins and what survives a bad file. The free tests check pure helpers: version
 * codes, quoting of desktop Exec arguments and lookup of associated programs.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QSettings>
#include <QStandardPaths>

#include "ProgramState.h"
#include "ProjectAccess.h"
#include "Settings.h"
#include "StringUnit.h"
#include "TestSupport.h"
#include "TextFiles.h"
#include "UserSettings.h"

namespace {

// Renders a date-time value as German-format text, so stored times can be compared with literals
// such as "01.03.2020 08:00:00" instead of as doubles.
QString german(double value)
{
    QString text;
    DateTimeToText(true, GermanFormatSettings(), text, value);
    return text;
}

// The reverse of german: parses German-format text into a date-time value, used to build the
// expected times.
double germanTime(const char* text)
{
    return TextToDateTime(QString::fromLatin1(text), true, GermanFormatSettings());
}

// Every store of a test lives in its own temporary folder: a QSettings file in INI form stands for
// the user's settings, and the platform folders are the test ones.
class UserSettingsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // In test mode QStandardPaths points at test folders, so nothing in the user's real
        // locations is read or changed.
        QStandardPaths::setTestModeEnabled(true);
        // Both global states are cleared, so values left by an earlier test cannot pass for values
        // read here.
        ResetProgramState();
        ResetUserSettingsState();
        // The INI file stands for the settings store; setRegistry writes keys into it, and they
        // stay there until the test ends.
        registry = std::make_unique<QSettings>(folder.file(QStringLiteral("registry.ini")), QSettings::IniFormat);
        userFile = folder.file(QStringLiteral("Tevo.pui"));
        // The reader script exists on disk because a program path from the store is kept only when
        // its file exists.
        program = folder.file(QStringLiteral("reader"));
        folder.write(QStringLiteral("reader"), "#!/bin/sh\n");
    }
    // The state is reset again and test mode switched off, so later suites see normal paths and a
    // clean state.
    void TearDown() override
    {
        ResetProgramState();
        ResetUserSettingsState();
        QStandardPaths::setTestModeEnabled(false);
    }
    // Prefixes each key with the group the read and write functions use, so tests can name keys as
    // the file does.
    void setRegistry(const QString& key, const QVariant& value)
    {
        registry->setValue(QStringLiteral("Software/Tevo/") + key, value);
    }
    // Joins the lines with CR LF and overwrites Tevo.pui, so each call replaces the whole user
    // file.
    void writeUserFile(const QStringList& lines) { folder.write(QStringLiteral("Tevo.pui"), lines.join("\r\n").toUtf8()); }

    TempFolder folder;
    std::unique_ptr<QSettings> registry;
    QString userFile;
    QString program;
    // The recent-file list that ReadRegistrySettings fills and WriteRegistrySettings stores.
    QStringList history;
};

}  // namespace

TEST_F(UserSettingsTest, ProgramPathsFromTheRegistryMustExistButTheFileIsTakenAsItStands)
{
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
    for (const Case& c : cases) {
        // Each case starts with a fresh state and no user file, so the value checked cannot be
        // left over from the case before.
        ResetProgramState();
        history.clear();
        QFile::remove(userFile);
        // Both keys get the same value, so one expected value covers PDFreader and Browser.
        setRegistry(QStringLiteral("PDFreader"), c.registryValue);
        setRegistry(QStringLiteral("Browser"), c.registryValue);
        ReadRegistrySettings(*registry, history);
        if (c.withFile) {
            writeUserFile({QStringLiteral("PDFreader=") + c.fileValue, QStringLiteral("Browser=") + c.fileValue});
            // The file's values are laid over the store's; in the third case a path that does not
            // exist is still taken, so only store paths are checked on disk.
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
    setRegistry(QStringLiteral("HelloForm"), 257);  // kept in 8 bits
    setRegistry(QStringLiteral("Background"), 0);
    ReadRegistrySettings(*registry, history);
    EXPECT_EQ(ApplicationSettings.LoadWindows, 0);
    EXPECT_EQ(ApplicationSettings.LoadLast, 1);
    // Only the low 8 bits of 257 are kept: 257 - 256 = 1.
    EXPECT_EQ(ApplicationSettings.HelloForm, 1);
    EXPECT_EQ(ApplicationSettings.Background, 0);

    // "HelloForm= 0 " shows that blanks around a number are accepted and it reads as 0;
    // SearchUpdates appears only in the file.
    writeUserFile({"LoadWindows=2", "LoadLast=yes", "HelloForm= 0 ", "SearchUpdates=1"});
    ReadUserSettings(userFile);
    EXPECT_EQ(ApplicationSettings.LoadWindows, 2);
    EXPECT_EQ(ApplicationSettings.LoadLast, 1);  // unreadable: the earlier value stays
    EXPECT_EQ(ApplicationSettings.HelloForm, 0);
    EXPECT_EQ(ApplicationSettings.Background, 0);  // absent from the file
    EXPECT_EQ(ApplicationSettings.SearchUpdates, 1);
}

TEST_F(UserSettingsTest, HistoryIsReadOnlyBehindAnImageFile)
{
    setRegistry(QStringLiteral("File1"), QStringLiteral("/p/a.tvj"));
    ReadRegistrySettings(*registry, history);
    EXPECT_TRUE(history.isEmpty());

    // File1 written above is still in the store, so this second read sees File1 to File4.
    setRegistry(QStringLiteral("ImageFile"), QStringLiteral("/p/img.bmp"));
    setRegistry(QStringLiteral("File2"), QString());
    setRegistry(QStringLiteral("File3"), QStringLiteral("/p/noextension"));
    setRegistry(QStringLiteral("File4"), QStringLiteral("/p/a.tvj"));
    ReadRegistrySettings(*registry, history);
    // The empty File2 and the extensionless File3 are dropped, and the repeated /p/a.tvj from
    // File1 and File4 is kept twice.
    EXPECT_EQ(history, QStringList({"/p/a.tvj", "/p/a.tvj"}));
    EXPECT_EQ(ApplicationSettings.ImageFile, QStringLiteral("/p/img.bmp"));
}

TEST_F(UserSettingsTest, HistoryListKeepsEightMostRecentFirst)
{
    QStringList list;
    // Ten additions, each put at the front.
    for (int i = 1; i <= 10; ++i)
        AddToHistoryList(list, QStringLiteral("/p/%1.tvj").arg(i), false);
    // The list stops growing at MaxHistoryCount, with the newest addition first.
    ASSERT_EQ(list.size(), MaxHistoryCount);
    EXPECT_EQ(list.first(), QStringLiteral("/p/10.tvj"));
    // Adding a name already in the list moves it to the front without a second copy, so the size
    // stays the same.
    AddToHistoryList(list, QStringLiteral("/p/5.tvj"), false);
    EXPECT_EQ(list.size(), MaxHistoryCount);
    EXPECT_EQ(list.first(), QStringLiteral("/p/5.tvj"));
    EXPECT_EQ(list.count(QStringLiteral("/p/5.tvj")), 1);
    // Neither an empty name nor a bare "project" takes the front place.
    AddToHistoryList(list, QString(), false);
    AddToHistoryList(list, QStringLiteral("project"), false);
    EXPECT_EQ(list.first(), QStringLiteral("/p/5.tvj"));
}

TEST_F(UserSettingsTest, HintsComeFromTheRegistryOnly)
{
    // One flag per character: "0110" gives four flags, the middle two set.
    setRegistry(QStringLiteral("Hints"), QStringLiteral("0110"));
    ReadRegistrySettings(*registry, history);
    EXPECT_EQ(HintFlags, (std::vector<bool>{false, true, true, false}));

    // The user file's key list holds no Hints key, so the flags only go to the store, one
    // character each.
    HintFlags = {true, false, true};
    WriteRegistrySettings(*registry, history);
    EXPECT_EQ(registry->value(QStringLiteral("Software/Tevo/Hints")).toString(), QStringLiteral("101"));
}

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
    // Cases with a separator set both times; the two cases without a usable separator return false
    // and leave the markers 11 and 12 untouched.
    for (const Case& c : cases) {
        QString login;
        // The login is scrambled with the access text as key; UnpackLoginTimes must be given the
        // same access text to undo it.
        ScrambleText(c.plain, access, login);
        double first = 11;
        double last = 12;
        // In the "nonsense" case the first part does not parse, yet unpacking succeeds, first
        // becomes 0 and last is still read.
        EXPECT_EQ(UnpackLoginTimes(login, access, first, last), c.unpacked) << c.plain.toStdString();
        EXPECT_DOUBLE_EQ(first, c.first) << c.plain.toStdString();
        EXPECT_DOUBLE_EQ(last, c.last) << c.plain.toStdString();
    }
}

TEST_F(UserSettingsTest, RegistryKeepsSettingsIdentityAndHistoryAcrossRuns)
{
    ApplicationSettings.PDFreader = program;
    ApplicationSettings.Browser = program;
    ApplicationSettings.LoadWindows = 2;
    ApplicationSettings.SearchUpdates = 1;
    ApplicationSettings.ImageFile = QStringLiteral("/img/a.jpg");
    CurrentUser.Name = QStringLiteral("Müller");
    CurrentUser.FirstName = QStringLiteral("Anna");
    CurrentUser.RegNumber = QStringLiteral("123456");
    CurrentUser.RegistrationTime = germanTime("01.03.2020 08:00:00");
    CurrentUser.LastLoginTime = germanTime("05.04.2021 17:45:10");
    HintFlags = {false, true};
    history = {QStringLiteral("/p/one.tvj"), QStringLiteral("/p/two.tvj")};
    WriteRegistrySettings(*registry, history);
    // WriteRegistrySettings stores CurrentUser.AccessTime as German text under Access; the next
    // check ties the two together.
    const QString access = registry->value(QStringLiteral("Software/Tevo/Access")).toString();
    EXPECT_EQ(german(CurrentUser.AccessTime), access);
    // File3 reads back empty because the history holds only two entries.
    EXPECT_EQ(registry->value(QStringLiteral("Software/Tevo/File3")).toString(), QString());

    // Everything is reset so that each restored value can only have come from the store.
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

TEST_F(UserSettingsTest, UserFileHoldsItsLinesInOrderAndReadsBack)
{
    ApplicationSettings.ProgramDirectory = QStringLiteral("/opt/tevo/");
    ApplicationSettings.PDFreader = QStringLiteral("/usr/bin/reader");
    ApplicationSettings.HelloForm = 1;
    CurrentUser.Name = QStringLiteral("Berg");
    CurrentUser.FirstName = QStringLiteral("Jo");
    CurrentUser.RegNumber = QStringLiteral("77");
    history = {QStringLiteral("/p/x.tvj")};
    // WriteUserSettings returns 0 when the file was written, which the test requires.
    ASSERT_EQ(WriteUserSettings(userFile, history), 0);

    TTextFile file;
    ASSERT_EQ(file.Open(userFile, tmRead), 0);
    QStringList keys;
    QString line;
    // Takes the text before the first '=' as the key, so an '=' inside a value does not change the
    // key.
    while (file.ReadLine(line))
        keys << line.section(QLatin1Char('='), 0, 0);
    file.Close();
    // The file holds twenty keys in this fixed order; File1 to File8 are written even though the
    // history has one entry.
    EXPECT_EQ(keys, QStringList({"ProgramDir", "PDFreader", "Browser", "Background", "HelloForm", "LoadLast",
                                 "LoadWindows", "SearchUpdates", "ImageFile", "Access", "Info", "Login", "File1",
                                 "File2", "File3", "File4", "File5", "File6", "File7", "File8"}));

    ResetProgramState();
    ReadUserSettings(userFile);
    EXPECT_EQ(ApplicationSettings.PDFreader, QStringLiteral("/usr/bin/reader"));
    EXPECT_EQ(ApplicationSettings.HelloForm, 1);
    EXPECT_EQ(CurrentUser.Name, QStringLiteral("Berg"));
    EXPECT_EQ(CurrentUser.FirstName, QStringLiteral("Jo"));
    EXPECT_EQ(CurrentUser.RegNumber, QStringLiteral("77"));
}

TEST_F(UserSettingsTest, ScrambledIdentityWithLineBreaksSurvivesTheUserFile)
{
    // Letters such as "Ü" scrambled with the digits of the access time wrap round to control codes,
    // line breaks included; such a value must not break the file into lines that lose the identity.
    bool found = false;
    // Up to 200 attempts with different letters, until the scrambled Info or Login holds a CR or
    // LF.
    for (int attempt = 0; attempt < 200 && !found; ++attempt) {
        QString letters;
        // Twelve code points cycling through 200 to 239: attempt 0 gives 200 to 211, attempt 35
        // gives 235 to 239 and then 200 to 206.
        for (int k = 0; k < 12; ++k)
            letters += QChar(char16_t(200 + (attempt + k) % 40));
        CurrentUser.Name = QStringLiteral("Ü") + letters;
        CurrentUser.FirstName = letters.left(6);
        // The registration number changes with each attempt as well, so each attempt writes a
        // different identity.
        CurrentUser.RegNumber = QStringLiteral("%1").arg(1000 + attempt);
        ASSERT_EQ(WriteUserSettings(userFile, history), 0);
        // Info and Login are read after WriteUserSettings, which fills them with the scrambled
        // forms it writes.
        const QString both = CurrentUser.Info + CurrentUser.Login;
        found = both.contains(QLatin1Char('\r')) || both.contains(QLatin1Char('\n'));
    }
    ASSERT_TRUE(found);
    const QString name = CurrentUser.Name;
    // Kept before the reset; the read-back time is compared as German text, to the second that the
    // format shows.
    const double registered = CurrentUser.RegistrationTime;
    ResetProgramState();
    ReadUserSettings(userFile);
    EXPECT_EQ(CurrentUser.Name, name);
    EXPECT_EQ(german(CurrentUser.RegistrationTime), german(registered));
}

TEST_F(UserSettingsTest, MissingUserFileKeepsTheRegistryValues)
{
    setRegistry(QStringLiteral("LoadLast"), 1);
    ReadRegistrySettings(*registry, history);
    // A user file that does not exist changes nothing the store has set.
    ReadUserSettings(folder.file(QStringLiteral("none.pui")));
    EXPECT_EQ(ApplicationSettings.LoadLast, 1);
}

TEST_F(UserSettingsTest, UnreadableOrIncompleteUserFileKeepsTheProgramPathsAndSaysSo)
{
    const QString log = folder.file(QStringLiteral("tevo.log"));
    struct Case {
        const char* what;
        QByteArray bytes;
        const char* logged;
    };
    // Two of the files begin with empty PDFreader= and Browser= lines, which a readable file would
    // take as switching both programs off; the paths surviving shows that such a file is dropped
    // as a whole, not read up to the fault.
    const std::vector<Case> cases = {
        {"NUL byte", QByteArray("PDFreader=\r\nBrowser=\r\nHello") + QByteArray(1, 0) + "x\r\n",
         "could not be read"},
        {"over-long line", "PDFreader=\r\nBrowser=\r\nImageFile=" + QByteArray(MaxTextLineBytes + 10, 'a') + "\r\n",
         "could not be read"},
        {"keys missing", "Background=1\r\n", "has no PDFreader, Browser"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Known paths are set before each case, so a changed value shows that the broken file was
        // taken.
        ApplicationSettings.PDFreader = QStringLiteral("/opt/pdf");
        ApplicationSettings.Browser = QStringLiteral("/opt/browser");
        ASSERT_TRUE(folder.write(QStringLiteral("Tevo.pui"), c.bytes));
        // The old log is removed, so the check finds only the message written for this case.
        QFile::remove(log);
        // The log goes into the test folder and is cleared after each case, so later tests do not
        // write there.
        LogFileName = log;
        StartLogFile(QStringLiteral("start"), true);
        ReadUserSettings(userFile);
        EXPECT_EQ(ApplicationSettings.PDFreader, QStringLiteral("/opt/pdf"));
        EXPECT_EQ(ApplicationSettings.Browser, QStringLiteral("/opt/browser"));
        EXPECT_TRUE(QString::fromUtf8(folder.read(QStringLiteral("tevo.log"))).contains(QLatin1String(c.logged)));
        LogFileName.clear();
    }
    // An empty line still switches the program off.
    writeUserFile({QStringLiteral("PDFreader="), QStringLiteral("Browser=/opt/other")});
    ReadUserSettings(userFile);
    EXPECT_EQ(ApplicationSettings.PDFreader, QString());
    EXPECT_EQ(ApplicationSettings.Browser, QStringLiteral("/opt/other"));
}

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
    // Off Windows the live query reports 0.
    EXPECT_EQ(GetWindowsVersionCode(), 0);  // registration runs here
#endif
}

TEST(DesktopExec, ArgumentsAreQuotedAndSplitBack)
{
    const QString plain = QStringLiteral("/usr/bin/tevo");
    // A path with nothing to quote passes through as it is.
    EXPECT_EQ(QuoteDesktopExecArgument(plain), plain);
    // Each path holds a character that needs quoting in an Exec line: a blank, a double quote, a
    // dollar, a backquote, a backslash or a percent sign.
    const QString paths[] = {QStringLiteral("/opt/my tools/tevo"), QStringLiteral("/opt/a\"b$c`d\\e/tevo"),
                             QStringLiteral("/opt/100%/tevo")};
    for (const QString& path : paths) {
        // The field code " %f" is appended, so splitting must yield exactly the path and the code,
        // without merging or splitting the path.
        const QStringList split = SplitDesktopExec(QuoteDesktopExecArgument(path) + QStringLiteral(" %f"));
        ASSERT_EQ(split.size(), 2) << path.toStdString();
        EXPECT_EQ(split[0], path);
        EXPECT_EQ(split[1], QStringLiteral("%f"));
    }
    // A blank makes the whole argument double-quoted.
    EXPECT_EQ(QuoteDesktopExecArgument(QStringLiteral("/opt/my tools/tevo")), QStringLiteral("\"/opt/my tools/tevo\""));
}

TEST_F(UserSettingsTest, ProjectTypeIsRegisteredWithAQuotedProgram)
{
    const QString data = folder.file(QStringLiteral("share"));
    const QString programPath = folder.file(QStringLiteral("my tools/tevo"));
    bool changed = false;
    // The program path holds a blank, so the Exec line written must quote it.
    ASSERT_EQ(RegisterProjectFileTypeIn(QStringLiteral(".tvj"), programPath, data, &changed), 0);
    EXPECT_TRUE(changed);
    // "tvj" without the dot names the same type, so the second registration finds the files as
    // they are and reports no change.
    ASSERT_EQ(RegisterProjectFileTypeIn(QStringLiteral("tvj"), programPath, data, &changed), 0);
    EXPECT_FALSE(changed);  // nothing to refresh on the next start

    QFile mime(data + QStringLiteral("/mime/packages/tevo-tvj.xml"));
    ASSERT_TRUE(mime.open(QIODevice::ReadOnly));
    const QString xml = QString::fromUtf8(mime.readAll());
    EXPECT_TRUE(xml.contains(QStringLiteral("<glob pattern=\"*.tvj\"/>")));
    // ProjectMimeTypeName is given "tvj" here and ".tvj" below; both must name the MIME type in
    // the package.
    EXPECT_TRUE(xml.contains(ProjectMimeTypeName(QStringLiteral("tvj"))));

    QFile desktop(data + QStringLiteral("/applications/") + ProjectDesktopFileName());
    ASSERT_TRUE(desktop.open(QIODevice::ReadOnly));
    QString exec;
    QString mimeLine;
    for (const QString& line : QString::fromUtf8(desktop.readAll()).split(QLatin1Char('\n'))) {
        if (line.startsWith(QLatin1String("Exec=")))
            exec = line.mid(5);
        if (line.startsWith(QLatin1String("MimeType=")))
            mimeLine = line;
    }
    EXPECT_EQ(mimeLine, QStringLiteral("MimeType=") + ProjectMimeTypeName(QStringLiteral(".tvj")) + QLatin1Char(';'));
    // Splitting the Exec line gives the program path with its blank intact, followed by %f.
    EXPECT_EQ(SplitDesktopExec(exec), QStringList({programPath, QStringLiteral("%f")}));
}

TEST_F(UserSettingsTest, AssociatedProgramIsTheDesktopDefault)
{
    const QString config = folder.file(QStringLiteral("config"));
    const QString data = folder.file(QStringLiteral("data"));
    QDir().mkpath(config);
    QDir().mkpath(data + QStringLiteral("/applications"));
    const QString readerPath = folder.file(QStringLiteral("pdf tools/view"));
    QDir().mkpath(folder.file(QStringLiteral("pdf tools")));
    folder.write(QStringLiteral("pdf tools/view"), "#!/bin/sh\n");
    folder.write(QStringLiteral("data/applications/viewer.desktop"),
                 "[Desktop Entry]\nType=Application\nName=Viewer\nExec=\"" + readerPath.toUtf8() + "\" %U\n");
    folder.write(QStringLiteral("data/applications/gone.desktop"),
                 "[Desktop Entry]\nExec=" + folder.file(QStringLiteral("nothing")).toUtf8() + " %f\n");

    // With neither a MIME cache nor a user default, no program is found even though viewer.desktop
    // exists.
    EXPECT_EQ(FindAssociatedProgramIn(QStringLiteral("pdf"), {config}, {data}), QString());

    // The cache maps application/pdf to viewer.desktop, and the result is its Exec program without
    // the quotes and %U.
    folder.write(QStringLiteral("data/applications/mimeinfo.cache"), "[MIME Cache]\napplication/pdf=viewer.desktop;\n");
    EXPECT_EQ(FindAssociatedProgramIn(QStringLiteral("pdf"), {config}, {data}), readerPath);

    // The user's default comes first; a default whose program is gone is passed over.
    folder.write(QStringLiteral("config/mimeapps.list"),
                 "[Added Associations]\napplication/pdf=other.desktop;\n"
                 "[Default Applications]\napplication/pdf=gone.desktop;viewer.desktop;\n");
    // gone.desktop is listed first but its program is missing, so viewer.desktop is taken;
    // other.desktop under Added Associations is not; ".pdf" with a dot works as well.
    EXPECT_EQ(FindAssociatedProgramIn(QStringLiteral(".pdf"), {config}, {data}), readerPath);
    // No entry or default names an htm type, so nothing is found.
    EXPECT_EQ(FindAssociatedProgramIn(QStringLiteral("htm"), {config}, {data}), QString());
}

// A desktop without its MIME cache and without defaults: a program whose entry declares the type
// is found, one of the type's own name before one of an alias; hidden entries, entries that need a
// terminal, entries of other types and entries whose program is gone are not.
TEST_F(UserSettingsTest, AssociatedProgramWithoutCacheIsAnEntryDeclaringTheType)
{
    const QString data = folder.file(QStringLiteral("data"));
    QDir().mkpath(data + QStringLiteral("/applications"));
    const QString readerPath = folder.file(QStringLiteral("reader"));
    folder.write(QStringLiteral("reader"), "#!/bin/sh\n");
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
    folder.write(QStringLiteral("images"), "#!/bin/sh\n");
    folder.write(QStringLiteral("data/applications/a-terminal.desktop"),
                 "[Desktop Entry]\nExec=" + reader + " %f\nTerminal=true\nMimeType=application/pdf;\n");
    folder.write(QStringLiteral("data/applications/c-text.desktop"),
                 "[Desktop Entry]\nExec=" + reader + " %f\nMimeType=text/plain;\n");
    // The hidden, missing, terminal and text entries are all passed over, leaving the image viewer
    // that claims the alias.
    EXPECT_EQ(FindAssociatedProgramIn(QStringLiteral("pdf"), {}, {data}), folder.file(QStringLiteral("images")));
    // d-viewer sorts after a-images yet wins, because it names application/pdf itself; the Exec in
    // its action group points at a missing file, and the result shows only the Desktop Entry
    // group's Exec is used.
    folder.write(QStringLiteral("data/applications/d-viewer.desktop"),
                 "[Desktop Entry]\nType=Application\nExec=" + reader + " %U\nMimeType=image/png;application/pdf;\n"
                 "[Desktop Action New]\nExec=" + folder.file(QStringLiteral("nothing")).toUtf8() + "\n");
    EXPECT_EQ(FindAssociatedProgramIn(QStringLiteral("pdf"), {}, {data}), readerPath);
    EXPECT_EQ(FindAssociatedProgramIn(QStringLiteral("htm"), {}, {data}), QString());
}

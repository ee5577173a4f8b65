/*
 * Loads and saves the user's preferences and identity in two stores: the native settings store,
 * and a key=value text file that is read after the store, so its values replace the store's. Both
 * stores share the byte-switch table, the history keys File1 onward and the identity scheme. In
 * that scheme the time written as Access is the key that scrambles Info and Login, so every save
 * stamps a new time and packs both again. Start-up also registers the project file type with the
 * desktop through MIME and desktop-entry files. It looks up the programs that open htm, pdf and
 * wrl files in the desktop's association lists. Each loading and saving step is wrapped, so an
 * exception ends only that step.
 */
#include "UserSettings.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QMimeDatabase>
#include <QOperatingSystemVersion>
#include <QProcess>
#include <QSettings>
#include <QStandardPaths>
#include <QSysInfo>

#include "OutputFile.h"
#include "ProgramCommands.h"
#include "ProjectAccess.h"
#include "Settings.h"
#include "StringUnit.h"
#include "TextFiles.h"

#ifdef Q_OS_UNIX
#include <pwd.h>
#include <unistd.h>
#endif

#include <exception>
#include <utility>

// Holds one flag per character of the stored "Hints" string, in order, where only '1' sets a flag.
// It is shared by reading, writing and ResetUserSettingsState.
std::vector<bool> HintFlags;

namespace {

const QString loginSeparator = QStringLiteral("!x#");

// Date-times are stored as text in the German format settings, both as values and as the
// scrambling key. Reading and writing must therefore go through these same two helpers.
QString germanText(double value)
{
    QString text;
    DateTimeToText(true, GermanFormatSettings(), text, value);
    return text;
}

double germanValue(const QString& text)
{
    return TextToDateTime(text, true, GermanFormatSettings());
}

// The whole trimmed text as a whole number, kept in 8 bits.
bool readByte(const QString& text, std::uint8_t& value)
{
    int number = 0;
    if (!TextToInt(text.trimmed(), number))
        return false;
    // Only the low 8 bits are kept, e.g. 300 becomes 44 and -1 becomes 255. A text that is no
    // whole number leaves value unchanged.
    value = static_cast<std::uint8_t>(number);
    return true;
}

// The switches stored as 8-bit numbers, with their keys, in the order of the file.
struct ByteSetting {
    const char* key;
    std::uint8_t ApplicationParameters::*field;
};
// Reading and writing in both stores loop over this table, so a switch added here is stored and
// read everywhere without further code.
const ByteSetting byteSettings[] = {
    {"Background", &ApplicationParameters::Background},   {"HelloForm", &ApplicationParameters::HelloForm},
    {"LoadLast", &ApplicationParameters::LoadLast},       {"LoadWindows", &ApplicationParameters::LoadWindows},
    {"SearchUpdates", &ApplicationParameters::SearchUpdates},
};

QString historyKey(int k)
{
    // k counts from 1, so File1 is the newest entry, history[0].
    return QStringLiteral("File%1").arg(k);
}

void logIdentity()
{
    WriteLogLine(QStringLiteral("Info=") + CurrentUser.Info);
    WriteLogLine(QStringLiteral("User=") + CurrentUser.Name + QLatin1Char(' ') + CurrentUser.FirstName
                 + QLatin1Char(' ') + CurrentUser.RegNumber);
}

}  // namespace

void AddToHistoryList(QStringList& history, const QString& fileName, bool append)
{
    // Names without an extension are ignored, e.g. "notes" is skipped while "notes.tvj" is kept.
    if (fileName.isEmpty() || QFileInfo(fileName).suffix().isEmpty())
        return;
    // Loading appends to keep the stored order. Otherwise the name moves to the front without
    // duplicates, e.g. [a, b, c] with b gives [b, a, c].
    if (append) {
        history.append(fileName);
    } else {
        history.removeAll(fileName);
        history.prepend(fileName);
    }
    // The oldest entries fall off the end once the list exceeds MaxHistoryCount.
    while (history.size() > MaxHistoryCount)
        history.removeLast();
}

// ---- Identity ----------------------------------------------------------------------------------

bool UnpackLoginTimes(const QString& login, const QString& key, double& first, double& last)
{
    QString plain;
    UnscrambleText(login, key, plain);
    const int at = plain.indexOf(loginSeparator);
    // at is -1 without the separator and 0 when the first time is empty. In both cases first and
    // last stay untouched.
    if (at < 1)
        return false;
    first = germanValue(plain.left(at));
    last = germanValue(plain.mid(at + loginSeparator.size()));
    return true;
}

void ApplyStoredIdentity(const QString& access, const QString& info, const QString& login)
{
    // The key is the access text exactly as stored, even when it parses to zero. Only when no
    // access text is given is the current AccessTime turned into text and used.
    QString key = access;
    if (!access.isEmpty()) {
        const double time = germanValue(access);
        // A zero time counts as unreadable and leaves AccessTime as it was.
        if (time != 0) {
            CurrentUser.AccessTime = time;
            WriteLogLine(QStringLiteral("Access=") + access);
        }
    } else {
        key = germanText(CurrentUser.AccessTime);
    }
    if (!info.isEmpty()) {
        CurrentUser.Info = info;
        bool released = false;
        UnpackUserIdentity(info, key, CurrentUser.Name, CurrentUser.FirstName, CurrentUser.RegNumber, released);
        logIdentity();
    }
    if (!login.isEmpty()) {
        CurrentUser.Login = login;
        UnpackLoginTimes(login, key, CurrentUser.RegistrationTime, CurrentUser.LastLoginTime);
    }
}

QString StampUserIdentity()
{
    const QDateTime now = QDateTime::currentDateTime();
    // AccessTime is set to now before anything is packed, so Info and Login are scrambled with the
    // very text that is returned and written as Access. Storing one without the others would make
    // reading back fail.
    CurrentUser.AccessTime = EncodeDateTime(now.date(), now.time());
    const QString access = germanText(CurrentUser.AccessTime);
    CurrentUser.Info = PackUserIdentity(CurrentUser, access);
    ScrambleText(germanText(CurrentUser.RegistrationTime) + loginSeparator + germanText(CurrentUser.LastLoginTime),
                 access, CurrentUser.Login);
    return access;
}

// ---- Registry ----------------------------------------------------------------------------------

std::unique_ptr<QSettings> OpenRegistrySettings()
{
    return std::make_unique<QSettings>(QSettings::NativeFormat, QSettings::UserScope, QStringLiteral("Tevo"),
                                       QStringLiteral("Tevo"));
}

void ReadRegistrySettings(QSettings& registry, QStringList& history)
{
    registry.beginGroup(QLatin1String(RegistryGroup));
    const auto text = [&](const char* key) { return registry.value(QLatin1String(key)).toString(); };
    const auto has = [&](const char* key) { return registry.contains(QLatin1String(key)); };

    for (const ByteSetting& setting : byteSettings) {
        // Only keys that are present are read, so an absent switch keeps the value already in
        // ApplicationSettings.
        if (has(setting.key))
            readByte(text(setting.key), ApplicationSettings.*setting.field);
    }
    // A program that has gone since it was stored, or that cannot be started, is not taken.
    if (has("PDFreader") && !CommandProgram(text("PDFreader")).isEmpty())
        ApplicationSettings.PDFreader = text("PDFreader");
    // A browser that no longer yields a startable command keeps the value found on the desktop.
    if (has("Browser") && !CommandProgram(text("Browser")).isEmpty())
        ApplicationSettings.Browser = text("Browser");
    if (has("Hints")) {
        const QString hints = text("Hints");
        // The flags are rebuilt from the string, e.g. "1001" gives four flags with the first and
        // last set.
        HintFlags.assign(static_cast<size_t>(hints.size()), false);
        for (int i = 0; i < hints.size(); ++i)
            HintFlags[static_cast<size_t>(i)] = hints[i] == QLatin1Char('1');
    }
    if (has("ImageFile")) {
        // The File entries are read only when ImageFile is present. AddToHistoryList skips any
        // empty entry.
        ApplicationSettings.ImageFile = text("ImageFile");
        for (int k = 1; k <= MaxHistoryCount; ++k)
            AddToHistoryList(history, registry.value(historyKey(k)).toString(), true);
    }
    // This runs whether or not the keys exist. Absent keys read as empty strings, and
    // ApplyStoredIdentity then changes nothing.
    ApplyStoredIdentity(text("Access"), text("Info"), text("Login"));
    // Read only: the password is never written back or logged.
    if (has("LoginPassword"))
        ApplicationSettings.LoginPassword = text("LoginPassword");
    registry.endGroup();
}

void WriteRegistrySettings(QSettings& registry, const QStringList& history)
{
    WriteLogLine(QStringLiteral("Write registry: ") + (registry.isWritable() ? QLatin1Char('1') : QLatin1Char('0')));
    registry.beginGroup(QLatin1String(RegistryGroup));
    registry.setValue(QStringLiteral("ProgramDir"), ApplicationSettings.ProgramDirectory);
    registry.setValue(QStringLiteral("PDFreader"), ApplicationSettings.PDFreader);
    registry.setValue(QStringLiteral("Browser"), ApplicationSettings.Browser);
    // Each switch is stored as an int so that both stores hold a plain number.
    for (const ByteSetting& setting : byteSettings)
        registry.setValue(QLatin1String(setting.key), static_cast<int>(ApplicationSettings.*setting.field));
    QString hints;
    for (bool flag : HintFlags)
        hints += flag ? QLatin1Char('1') : QLatin1Char('0');
    registry.setValue(QStringLiteral("Hints"), hints);
    registry.setValue(QStringLiteral("ImageFile"), ApplicationSettings.ImageFile);
    // StampUserIdentity must run before Info and Login are written, since it renews both with the
    // new Access time as key.
    registry.setValue(QStringLiteral("Access"), StampUserIdentity());
    registry.setValue(QStringLiteral("Info"), CurrentUser.Info);
    registry.setValue(QStringLiteral("Login"), CurrentUser.Login);
    for (int k = 1; k <= MaxHistoryCount; ++k)
        registry.setValue(historyKey(k), history.value(k - 1));
    registry.endGroup();
    registry.sync();
}

// ---- User settings file ------------------------------------------------------------------------

void ReadUserSettings(const QString& fileName)
{
    // A missing file is a silent no-op and keeps everything read from the native store.
    if (fileName.isEmpty() || !QFileInfo(fileName).isFile())
        return;
    QHash<QString, QString> values;
    TTextFile file;
    int status = file.Open(fileName, tmRead);
    if (status == tsOk) {
        QString line;
        while (file.ReadLine(line)) {
            const int at = line.indexOf(QLatin1Char('='));
            // Lines without '=' or starting with it are skipped. For a repeated key the first line
            // wins, e.g. "Browser=a" then "Browser=b" keeps a.
            if (at > 0 && !values.contains(line.left(at)))
                values.insert(line.left(at), line.mid(at + 1));
        }
        // The status of closing counts as well, so a read error found at close also leaves
        // everything unchanged.
        status = file.Close();
    }
    // A file that does not read whole (a NUL byte, an over-long line) changes nothing.
    if (status != tsOk) {
        WriteLogLine(QStringLiteral("User settings file \"") + fileName + QStringLiteral("\" could not be read (") +
                     QString::number(status) + QStringLiteral("): the settings it holds were not taken"));
        return;
    }
    // The program paths are taken as they stand: an empty or missing line switches the program off.
    ApplicationSettings.PDFreader = values.value(QStringLiteral("PDFreader"));
    ApplicationSettings.Browser = values.value(QStringLiteral("Browser"));
    // Unlike the native store, every switch is attempted here, whether or not its line exists.
    for (const ByteSetting& setting : byteSettings)
        readByte(values.value(QLatin1String(setting.key)), ApplicationSettings.*setting.field);
    ApplicationSettings.ImageFile = values.value(QStringLiteral("ImageFile"));
    // Scrambled values may hold control characters; the file carries them as control pictures.
    ApplyStoredIdentity(values.value(QStringLiteral("Access")), DecodeAccessValue(values.value(QStringLiteral("Info"))),
                        DecodeAccessValue(values.value(QStringLiteral("Login"))));
}

int WriteUserSettings(const QString& fileName, const QStringList& history)
{
    // The identity is stamped before the file is opened, so CurrentUser is renewed even when
    // writing fails.
    const QString access = StampUserIdentity();
    TTextFile file;
    int status = file.Open(fileName, tmRewrite);
    if (status != tsOk)
        return status;
    const auto line = [&](const QString& key, const QString& value) { file.WriteLine(key + QLatin1Char('=') + value); };
    line(QStringLiteral("ProgramDir"), ApplicationSettings.ProgramDirectory);
    line(QStringLiteral("PDFreader"), ApplicationSettings.PDFreader);
    line(QStringLiteral("Browser"), ApplicationSettings.Browser);
    for (const ByteSetting& setting : byteSettings)
        line(QLatin1String(setting.key), QString::number(ApplicationSettings.*setting.field));
    line(QStringLiteral("ImageFile"), ApplicationSettings.ImageFile);
    line(QStringLiteral("Access"), access);
    line(QStringLiteral("Info"), EncodeAccessValue(CurrentUser.Info));
    line(QStringLiteral("Login"), EncodeAccessValue(CurrentUser.Login));
    for (int k = 1; k <= MaxHistoryCount; ++k)
        line(historyKey(k), history.value(k - 1));
    return file.Commit();
}

// ---- Start and end -----------------------------------------------------------------------------

void LoadUserSettings(QStringList& history)
{
    try {
        // Association lookups run before the native store is read, so stored programs that can
        // still be started replace the ones found on the desktop.
        RegisterProjectFileType(QStringLiteral(".tvj"), QCoreApplication::applicationFilePath());
        // The browser is overwritten with an empty string when no association is found.
        FindAssociatedProgram(QStringLiteral("htm"), ApplicationSettings.Browser);
        FindAssociatedProgram(QStringLiteral("pdf"), ApplicationSettings.PDFreader);
        FindAssociatedProgram(QStringLiteral("wrl"), ApplicationSettings.VrmlViewer);
        auto registry = OpenRegistrySettings();
        ReadRegistrySettings(*registry, history);
    } catch (const std::exception&) {
        // Start-up goes on with what was read.
    }
    // This is a separate try, so a failure in the native store does not keep the file from being
    // read.
    try {
        ReadUserSettings(ApplicationSettings.UserSettingsFile);
    } catch (const std::exception&) {
    }
    // No sign-in stored in either place: nobody has registered on this computer, the sign-in offers
    // "Register".
    if (CurrentUser.Login.isEmpty())
        CurrentUser.RegistrationTime = 0;
}

void SaveUserSettings(const QStringList& history)
{
    try {
        // The native store is written first. Each store then carries its own fresh Access stamp,
        // with Info and Login packed to match it.
        auto registry = OpenRegistrySettings();
        WriteRegistrySettings(*registry, history);
        const QString file = ApplicationSettings.UserSettingsFile;
        // The file is written only when its folder exists or can be made. The result of writing is
        // not checked.
        if (!file.isEmpty() && MakeOutputFolder(QFileInfo(file).absolutePath()) == 0)
            WriteUserSettings(file, history);
    } catch (const std::exception&) {
    }
}

// ---- Platform ----------------------------------------------------------------------------------

QString GetWindowsLoginName()
{
#ifdef Q_OS_UNIX
    // The effective user's account name is preferred. The environment is used only when there is
    // no account entry.
    if (const passwd* entry = getpwuid(geteuid()); entry && entry->pw_name)
        return QString::fromLocal8Bit(entry->pw_name);
#endif
    // USER is tried before USERNAME, so when both are set USER wins.
    QString name = qEnvironmentVariable("USER");
    if (name.isEmpty())
        name = qEnvironmentVariable("USERNAME");
    return name;
}

std::uint8_t WindowsVersionCode(bool ntPlatform, int major, int minor, const QString& servicePack)
{
    // Example traces: not NT with minor 10 and service pack " A " gives 3. NT major 5 minor 1
    // gives 7, and major 6 minor 3 gives 12. Anything not in the table gives 0.
    if (!ntPlatform) {
        switch (minor) {
        case 0: return 1;
        case 10: return servicePack.trimmed() == QLatin1String("A") ? 3 : 2;
        case 90: return 4;
        default: return 0;
        }
    }
    if (major == 4)
        return 5;
    if (major == 5 && minor >= 0 && minor <= 2)
        return static_cast<std::uint8_t>(6 + minor);
    if (major == 6 && minor >= 0 && minor <= 3)
        return static_cast<std::uint8_t>(9 + minor);
    return 0;
}

std::uint8_t GetWindowsVersionCode()
{
    const QOperatingSystemVersion os = QOperatingSystemVersion::current();
    if (os.type() != QOperatingSystemVersion::Windows)
        return 0;
    // This is always treated as NT without a service pack. A major version outside 4 to 6, e.g.
    // 10, gives 0.
    return WindowsVersionCode(true, os.majorVersion(), os.minorVersion(), QString());
}

namespace {

QString bareExtension(const QString& extension)
{
    // The text after the first dot is kept, e.g. ".tvj" gives "tvj" and "a.b.c" gives "b.c".
    // Without a dot the text stays as it is.
    const int dot = extension.indexOf(QLatin1Char('.'));
    return dot < 0 ? extension : extension.mid(dot + 1);
}

// Writes the file unless it already holds the bytes; changed tells whether it was written. What is
// there is read only as a small regular file: start-up never waits on a FIFO put in its place.
bool writeWhole(const QString& fileName, const QByteArray& bytes, bool& changed)
{
    // A missing, oversized or non-regular file counts as different and is rewritten.
    if (QByteArray existing; ReadSmallRegularFile(fileName, MaxDesktopFileBytes, existing) && existing == bytes)
        return true;
    // changed is only ever set, never cleared, so a single flag can collect the result of several
    // calls.
    changed = true;
    return MakeOutputFolder(QFileInfo(fileName).absolutePath()) == 0 && WriteOutputFile(fileName, bytes) == 0;
}

QString xmlEscaped(const QString& text)
{
    return text.toHtmlEscaped();
}

// Escapes of a desktop entry string value: the backslash itself.
QString desktopStringEscaped(const QString& text)
{
    QString result = text;
    // For example, a\b becomes a\\b.
    result.replace(QLatin1Char('\\'), QStringLiteral("\\\\"));
    return result;
}

void refreshDesktopCaches(const QString& dataFolder)
{
    // Both tools are looked up on PATH and started detached. A missing tool is skipped, and
    // nothing waits for either one or checks its result.
    const QString mime = QStandardPaths::findExecutable(QStringLiteral("update-mime-database"));
    if (!mime.isEmpty())
        QProcess::startDetached(mime, {dataFolder + QStringLiteral("mime")});
    const QString desktop = QStandardPaths::findExecutable(QStringLiteral("update-desktop-database"));
    if (!desktop.isEmpty())
        QProcess::startDetached(desktop, {dataFolder + QStringLiteral("applications")});
}

}  // namespace

QString ProjectMimeTypeName(const QString& extension)
{
    // For example, ".TVJ" gives the fixed prefix followed by "tvj".
    return QStringLiteral("application/x-tevo-") + bareExtension(extension).toLower();
}

QString ProjectDesktopFileName()
{
    return QStringLiteral("tevo.desktop");
}

int RegisterProjectFileTypeIn(const QString& extension, const QString& programPath, const QString& dataFolder,
                              bool* changed)
{
    bool written = false;
    if (changed)
        *changed = false;
    const QString ext = bareExtension(extension);
    // 5 is returned both for bad arguments and for failed writes; 0 means both files are as
    // wanted.
    if (ext.isEmpty() || programPath.isEmpty())
        return 5;
    QString folder;
    AddPathDelimiter(dataFolder, folder);
    const QString mimeName = ProjectMimeTypeName(ext);
    // Both values are XML-escaped, so characters like & or < cannot break the document.
    const QString mimeXml =
        QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                       "<mime-info xmlns=\"http://www.freedesktop.org/standards/shared-mime-info\">\n"
                       "  <mime-type type=\"%1\">\n"
                       "    <comment>Tevo project</comment>\n"
                       "    <glob pattern=\"*.%2\"/>\n"
                       "  </mime-type>\n"
                       "</mime-info>\n")
            .arg(xmlEscaped(mimeName), xmlEscaped(ext.toLower()));
    // The program path is first quoted as a single Exec argument, then its backslashes are doubled
    // for the string escape. %f lets the desktop pass one file.
    const QString entry = QStringLiteral("[Desktop Entry]\n"
                                         "Type=Application\n"
                                         "Name=Tevo\n"
                                         "Exec=%1 %f\n"
                                         "MimeType=%2;\n"
                                         "Terminal=false\n")
                              .arg(desktopStringEscaped(QuoteDesktopExecArgument(programPath)), mimeName);
    // The desktop entry is not written when the MIME file fails. written collects a change in
    // either file.
    const bool ok =
        writeWhole(folder + QStringLiteral("mime/packages/tevo-") + ext.toLower() + QStringLiteral(".xml"),
                   mimeXml.toUtf8(), written)
        && writeWhole(folder + QStringLiteral("applications/") + ProjectDesktopFileName(), entry.toUtf8(), written);
    if (changed)
        *changed = written;
    return ok ? 0 : 5;
}

void RegisterProjectFileType(const QString& extension, const QString& programPath)
{
    // GetWindowsVersionCode gives 0 off Windows, so registration goes ahead there. On Windows,
    // codes 10 to 12 (major 6, minor 1 to 3) return here.
    if (GetWindowsVersionCode() >= 10)
        return;
    QString folder;
    AddPathDelimiter(QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation), folder);
    // The caches are refreshed only when the registration changed (a first run, a moved program).
    bool changed = false;
    // The caches are refreshed only on a change, which keeps each start from spawning the tools.
    if (RegisterProjectFileTypeIn(extension, programPath, folder, &changed) == 0 && changed)
        refreshDesktopCaches(folder);
}

namespace {

// The desktop file ids listed for the MIME type in a section of a mimeapps.list or mimeinfo.cache
// (read only as a small regular file).
QStringList listedApplications(const QString& listFile, const QString& section, const QString& mimeName)
{
    QStringList ids;
    QByteArray bytes;
    // An unreadable, missing or oversized list yields no ids.
    if (!ReadSmallRegularFile(listFile, MaxDesktopFileBytes, bytes))
        return ids;
    bool inSection = false;
    for (const QString& raw : QString::fromUtf8(bytes).split(QLatin1Char('\n'))) {
        const QString line = raw.trimmed();
        if (line.startsWith(QLatin1Char('['))) {
            // Each header line starts a section, and only lines under the exact header asked for
            // count, however often it appears.
            inSection = line == section;
            continue;
        }
        const qsizetype at = line.indexOf(QLatin1Char('='));
        // For example, "application/pdf = a.desktop;b.desktop;" gives [a.desktop, b.desktop].
        if (inSection && at > 0 && line.left(at).trimmed() == mimeName) {
            for (const QString& id : line.mid(at + 1).split(QLatin1Char(';'), Qt::SkipEmptyParts))
                ids << id.trimmed();
        }
    }
    return ids;
}

QString findDesktopFile(const QString& id, const QStringList& dataFolders)
{
    // A desktop file id is a file name; nothing outside the applications folders.
    if (!id.endsWith(QLatin1String(".desktop")) || id.contains(QLatin1Char('/')) || id.startsWith(QLatin1Char('.')))
        return QString();
    // The first data folder that holds the file wins, in the order given.
    for (const QString& folder : dataFolders) {
        const QString path = QDir(folder).filePath(QStringLiteral("applications/") + id);
        if (QFileInfo(path).isFile())
            return path;
    }
    return QString();
}

// The setting for the program of a desktop entry that can open a document: not hidden, not one
// that needs a terminal (started without one it would end unseen), of the MIME type when one is
// given, with an Exec line the program can be started with (ProgramCommands.h). Empty otherwise.
QString programOfDesktopFile(const QString& desktopFile, const QString& mimeName = QString())
{
    TDesktopEntry entry;
    // Hidden or terminal entries are refused before the Exec line is looked at.
    if (!ReadDesktopEntry(desktopFile, entry) || entry.Hidden || entry.Terminal)
        return QString();
    // An entry without any Type is accepted.
    if (!entry.Type.isEmpty() && entry.Type != QLatin1String("Application"))
        return QString();
    if (!mimeName.isEmpty() && !entry.MimeTypes.contains(mimeName))
        return QString();
    TProgramCommand command;
    if (!CommandOfDesktopEntry(entry, command))
        return QString();
    return ProgramCommandText(command);
}

}  // namespace

QString FindAssociatedProgramIn(const QString& extension, const QStringList& configFolders,
                                const QStringList& dataFolders)
{
    const QString ext = bareExtension(extension);
    if (ext.isEmpty())
        return QString();
    // Only the extension decides, through the dummy name "x." + ext, and no file content is read.
    const QMimeType mime = QMimeDatabase().mimeTypeForFile(QStringLiteral("x.") + ext, QMimeDatabase::MatchExtension);
    // The default type means the extension is unknown, so nothing is looked up.
    if (!mime.isValid() || mime.isDefault())
        return QString();
    QStringList lists;
    for (const QString& folder : configFolders)
        lists << QDir(folder).filePath(QStringLiteral("mimeapps.list"));
    for (const QString& folder : dataFolders)
        lists << QDir(folder).filePath(QStringLiteral("applications/mimeapps.list"));
    // The desktop's defaults first, then any program that declares the type.
    const QString defaults = QStringLiteral("[Default Applications]");
    const QString cache = QStringLiteral("[MIME Cache]");
    QList<std::pair<QString, QString>> sources;
    // The sources are tried in this order: each mimeapps.list default section, config folders
    // before data folders, then each data folder's mimeinfo.cache.
    for (const QString& list : lists)
        sources.append({list, defaults});
    for (const QString& folder : dataFolders)
        sources.append({QDir(folder).filePath(QStringLiteral("applications/mimeinfo.cache")), cache});
    QStringList names{mime.name()};
    names << mime.aliases();
    for (const auto& [list, section] : sources) {
        for (const QString& name : names) {
            for (const QString& id : listedApplications(list, section, name)) {
                const QString desktopFile = findDesktopFile(id, dataFolders);
                if (desktopFile.isEmpty())
                    continue;
                // No MIME check is made here, because being listed for the type is taken as its
                // claim.
                const QString program = programOfDesktopFile(desktopFile);
                if (!program.isEmpty())
                    return program;
            }
        }
    }
    // Without the desktop's cache (its tools not installed) the installed entries themselves tell;
    // the type's own name before its aliases (an image viewer may claim "image/pdf" only).
    for (const QString& name : names) {
        for (const QString& folder : dataFolders) {
            const QDir applications(QDir(folder).filePath(QStringLiteral("applications")));
            // Entries are sorted by file name, so among several that match, the alphabetically
            // first in the earliest folder wins.
            for (const QString& entry :
                 applications.entryList({QStringLiteral("*.desktop")}, QDir::Files, QDir::Name)) {
                const QString program = programOfDesktopFile(applications.filePath(entry), name);
                if (!program.isEmpty())
                    return program;
            }
        }
    }
    return QString();
}

void FindAssociatedProgram(const QString& extension, QString& programPath)
{
    // programPath is overwritten even when nothing is found, and is then left empty.
    programPath = FindAssociatedProgramIn(extension,
                                          QStandardPaths::standardLocations(QStandardPaths::GenericConfigLocation),
                                          QStandardPaths::standardLocations(QStandardPaths::GenericDataLocation));
}

void ResetUserSettingsState()
{
    // Only the hint flags are reset; ApplicationSettings and CurrentUser are left as they are.
    HintFlags.clear();
}

#include "ProjectAccess.h"

#include "ProgramState.h"
#include "ProjectFile.h"
#include "Settings.h"
#include "StringUnit.h"
#include "TextFiles.h"

#include <QDate>
#include <QFileInfo>
#include <QLocale>
#include <QTime>

namespace {

const QString identitySeparator = QStringLiteral("!x#");

// Cuts the text before the separator off the front; false (line untouched) without a separator.
bool cutAtSeparator(QString& line, QString& token)
{
    const qsizetype p = line.indexOf(identitySeparator);
    if (p < 0)
        return false;
    token = line.left(p);
    line.remove(0, p + identitySeparator.size());
    return true;
}

QString dateText(double date)
{
    QDate d;
    QTime t;
    if (!DecodeDateTime(date, d, t))
        return QString();
    return d.toString(SystemFormatSettings().ShortDateFormat);
}

QString timeText(double time)
{
    QDate d;
    QTime t;
    if (!DecodeDateTime(time, d, t))
        return QString();
    return t.toString(SystemFormatSettings().LongTimeFormat);
}

QString normalised(const QString& text)
{
    return text.trimmed().toUpper();
}

bool sameIdentity(const QString& name, const QString& firstName, const QString& regNumber)
{
    return normalised(name) == normalised(CurrentUser.Name) && normalised(firstName) == normalised(CurrentUser.FirstName) &&
           normalised(regNumber) == normalised(CurrentUser.RegNumber);
}

// The value begins with a release prefix: 9 characters that unscramble with the access key to a
// number filled up with "*".
bool hasReleasePrefix(const QString& value)
{
    if (value.size() <= 9)
        return false;
    QString prefix;
    UnscrambleText(value.left(9), AccessKey(), prefix);
    prefix.remove(QLatin1Char('*'));
    int length = 0;
    return TextToInt(prefix, length);
}

}  // namespace

QString PackUserIdentity(const UserParameters& identity, const QString& key)
{
    QString result;
    ScrambleText(ToScrambleAlphabet(identity.Name + identitySeparator + identity.FirstName + identitySeparator +
                                    identity.RegNumber),
                 key, result);
    return result;
}

bool UnpackUserIdentity(const QString& value, const QString& key, QString& name, QString& firstName,
                        QString& regNumber, bool& released)
{
    released = false;
    name.clear();
    firstName.clear();
    regNumber.clear();
    QString rest = value;
    QString prefix;
    UnscrambleText(value.left(9), AccessKey(), prefix);
    prefix.remove(QLatin1Char('*'));
    int length = 0;
    if (value.size() > 9 && TextToInt(prefix, length) && value.size() - 9 == length) {
        released = true;
        rest = value.mid(9);
        if (CurrentProject)
            CurrentProject->Unblocked = true;
    }
    QString plain;
    UnscrambleText(rest, key, plain);
    plain = FromScrambleAlphabet(plain);
    QString token;
    if (cutAtSeparator(plain, token))
        name = token;
    if (cutAtSeparator(plain, token))
        firstName = token;
    regNumber = plain;
    return released || (!name.isEmpty() && !firstName.isEmpty() && !regNumber.isEmpty());
}

bool IsUserIdentityComplete(const UserParameters& identity)
{
    return !identity.Name.trimmed().isEmpty() && !identity.FirstName.trimmed().isEmpty() &&
           !identity.RegNumber.trimmed().isEmpty();
}

bool ParseAccessTime(const QString& value, const QLocale& locale, QString& plain)
{
    UnscrambleText(value, AccessKey(), plain);
    if (plain.trimmed().isEmpty())
        return false;
    const TFormatSettings attempts[] = {SystemFormatSettings(), FormatSettingsOfLocale(locale),
                                        GermanFormatSettings()};
    for (const TFormatSettings& settings : attempts)
        if (TextToDateTime(plain, false, settings) != 0)
            return true;
    return false;
}

bool CheckDoNotDeleteName(const QString& fileName, const QString& value)
{
    QString plain;
    UnscrambleText(value, AccessKey(), plain);
    QString date, time, stored;
    if (!cutAtSeparator(plain, date) || !cutAtSeparator(plain, time) || !cutAtSeparator(plain, stored))
        return true;
    return FromScrambleAlphabet(stored) == FileNameOnly(fileName);
}

bool CheckDoNotDeleteFull(const TProjectParameters& project, const QString& value)
{
    QString plain;
    UnscrambleText(value, AccessKey(), plain);
    QString date, time, stored;
    if (!cutAtSeparator(plain, date) || !cutAtSeparator(plain, time) || !cutAtSeparator(plain, stored))
        return false;
    return date == dateText(project.CreationDate) && FromScrambleAlphabet(stored) == FileNameOnly(project.FileName);
}

int CheckProjectAccess(const QString& fileName, bool validated)
{
    if (validated)
        return 0;
    TTextFile file;
    int status = OpenTextFile(file, fileName, tmRead);
    if (status != tsOk)
        return status;
    bool nameMismatch = true;
    bool checkRequired = true;
    bool identityInvalid = true;
    // Which access lines were met, and whether those met read as access lines do.
    int linesSeen = 0;
    bool timeReadable = false;
    bool identityReadable = false;
    QString accessTime, name, firstName, regNumber;
    QString raw;
    while (file.ReadLine(raw)) {
        QString line = raw.trimmed();
        if (line.startsWith(QLatin1Char('#')))
            continue;
        QString value;
        QString probe = line;
        if (ReadKeyString(QLatin1Char('='), probe, QStringLiteral("AccessTime"), value)) {
            linesSeen |= 1;
            identityInvalid = !ParseAccessTime(DecodeAccessValue(value), QLocale::system(), accessTime);
            timeReadable = !identityInvalid;
        } else if (probe = line, ReadKeyString(QLatin1Char('='), probe, QStringLiteral("AccessInfo"), value)) {
            linesSeen |= 2;
            bool released = false;
            const QString decoded = DecodeAccessValue(value);
            const bool ok = UnpackUserIdentity(decoded, accessTime, name, firstName, regNumber, released);
            checkRequired = !released;
            identityInvalid = !ok;
            // Unscrambled with its own save time an identity always holds both separators,
            // whoever saved it; without them the value or the time is damaged. A release prefix
            // that does not fit is no release and is refused as any other identity.
            QString plain;
            UnscrambleText(decoded, accessTime, plain);
            identityReadable = released || plain.count(identitySeparator) >= 2 || hasReleasePrefix(decoded);
        } else if (probe = line, ReadKeyString(QLatin1Char('='), probe, QStringLiteral("DoNotDelete"), value)) {
            linesSeen |= 4;
            nameMismatch = !CheckDoNotDeleteName(fileName, DecodeAccessValue(value));
            WriteLogLine(QStringLiteral("FinalCheck=") + (nameMismatch ? QLatin1Char('0') : QLatin1Char('1')));
        }
    }
    // A file that does not read to its end (a NUL byte, a line beyond all measure) says so.
    status = file.Close();
    if (status != tsOk)
        return status;
    // The writer ends every project file with the access lines: a file without any was cut off
    // before them (or is empty), which is damage, not another user's project.
    if (linesSeen == 0) {
        WriteLogLine(QStringLiteral("Validation=no access lines"));
        return ProjectFileDamaged;
    }
    if (!checkRequired)
        return 0;
    // Access lines that are there but do not read: a damaged file, not another user's.
    if (linesSeen != 0 && (linesSeen != 7 || !timeReadable || !identityReadable)) {
        WriteLogLine(QStringLiteral("Validation=damaged access lines"));
        return AccessLinesDamaged;
    }
    UserParameters stored;
    stored.Name = name;
    stored.FirstName = firstName;
    stored.RegNumber = regNumber;
    const bool mismatch =
        identityInvalid || !IsUserIdentityComplete(stored) || !sameIdentity(name, firstName, regNumber);
    WriteLogLine(QStringLiteral("Validation=") + regNumber + QStringLiteral("<>") + CurrentUser.RegNumber);
    return nameMismatch || mismatch ? AccessRefused : 0;
}

QString ProjectAccessMessage(int status)
{
    switch (status) {
    case 0: return QString();
    case AccessRefused: return QStringLiteral("No permission to read the project file");
    case AccessLinesDamaged:
        return QStringLiteral("The project file is damaged: its access lines (AccessTime, AccessInfo, DoNotDelete) "
                              "do not read");
    case ProjectFileDamaged:
        return QStringLiteral("The project file is damaged: it is empty, cut short or does not read to its end");
    default: return QStringLiteral("Error ") + QString::number(status) + QStringLiteral(" reading the project file");
    }
}

void WriteAccessLines(TTextFile& file, const TProjectParameters& project, const QString& fileName, bool exportCopy)
{
    QString saveTime;
    DateTimeToText(true, GermanFormatSettings(), saveTime, project.CreationDate + project.CreationTime);
    QString scrambled;
    ScrambleText(saveTime, AccessKey(), scrambled);
    file.WriteLine(QStringLiteral("AccessTime=") + EncodeAccessValue(scrambled));
    file.WriteLine(QStringLiteral("AccessInfo=") + EncodeAccessValue(PackUserIdentity(CurrentUser, saveTime)));
    // The project's autosave copy and an exported copy hold the project's own name: they open only
    // under it. A project without a name has none to hold: its copy keeps its own, or it could never
    // be opened.
    const bool backup = !project.FileName.isEmpty() &&
                        (exportCopy || QFileInfo(fileName).absoluteFilePath() ==
                                           QFileInfo(AutoSaveFileName(project)).absoluteFilePath());
    const QString stored = FileNameOnly(backup ? project.FileName : fileName);
    const QString plain = dateText(project.CreationDate) + identitySeparator + timeText(project.CreationTime) +
                          identitySeparator + ToScrambleAlphabet(stored) + identitySeparator + CurrentUser.Info;
    ScrambleText(plain, AccessKey(), scrambled);
    file.WriteLine(QStringLiteral("DoNotDelete=") + EncodeAccessValue(scrambled));
}

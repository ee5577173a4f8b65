/*
 * Gathers the shared interface rules into plain functions over texts, files and reader commands:
 * column sort comparisons, selection by a typed number list, the manual's destination, file and
 * reader arguments, a recursive file search and the version stamp lookup. Sorting rests on
 * sortValue, which reads a text by column kind; CompareSortTexts and SortConversionError both go
 * through it, so a text reads the same way in both. ManualCommandArguments first classifies the
 * reader by program name, or by an argument ahead of the document for wrapper commands. It then
 * builds arguments for before and after the document and splices them around the document's place
 * in the command line. The version lookup scans a file in chunks for the marker and accepts only
 * text that ParseFileVersion reads as four parts.
 */
#include "UiHelperRules.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QUrl>

#include "Settings.h"
#include "StringUnit.h"
#include "TextFiles.h"

#include <algorithm>
#include <cctype>
#include <optional>

namespace {

// The value of a text by the column kind, or nothing when it does not read as one.
std::optional<double> sortValue(int kind, const QString& text)
{
    // Kind 4 is compared as text by the caller and never reaches here; any other unknown kind
    // reads nothing.
    switch (kind) {
    case 1: {
        int value = 0;
        return TextToInt(text, value) ? std::optional<double>(value) : std::nullopt;
    }
    case 2: {
        double value = 0;
        return TextToFloat(text, value) ? std::optional<double>(value) : std::nullopt;
    }
    case 3: {
        const double value = TextToDateTime(text, false, SystemFormatSettings());
        // A text whose date reads as exactly zero is counted as unreadable, so it sorts with the
        // texts that are no date.
        return value != 0 ? std::optional<double>(value) : std::nullopt;
    }
    case 5: {
        bool ok = false;
        // Only kind 5 trims and uses the system locale, so "1,5" reads as 1.5 only where the
        // locale takes a comma.
        const double value = QLocale::system().toDouble(text.trimmed(), &ok);
        return ok ? std::optional<double>(value) : std::nullopt;
    }
    default:
        return std::nullopt;
    }
}

int signOf(int value)
{
    // Gives -1, 0 or +1: signOf(-7) is 0 - 1 = -1 and signOf(0) is 0.
    return (value > 0) - (value < 0);
}

}  // namespace

int CompareSortTexts(int kind, int sign, const QString& text1, const QString& text2)
{
    // A negative Tag names the same kind, and any sign is reduced to its direction, so a sign of 5
    // acts as +1.
    kind = std::abs(kind);
    sign = signOf(sign);
    // Both sides are upper-cased before a case-sensitive compare, so "a" against "B" compares "A"
    // with "B" and gives -1 times sign.
    if (kind == 4)
        return sign * signOf(QString::compare(text1.toUpper(), text2.toUpper(), Qt::CaseSensitive));
    if (kind != 1 && kind != 2 && kind != 3 && kind != 5)
        return 0;
    const std::optional<double> value1 = sortValue(kind, text1);
    const std::optional<double> value2 = sortValue(kind, text2);
    // Unreadable rows gather at the end whatever the direction.
    if (!value1 || !value2)
        return sign == 0 ? 0 : (value1.has_value() ? 0 : 1) - (value2.has_value() ? 0 : 1);
    // With values 3 and 7 and sign -1: (0 - 1) * -1 = 1, so 3 comes after 7 in descending order.
    return sign * ((*value1 > *value2) - (*value1 < *value2));
}

QString SortConversionError(int kind, const QStringList& texts)
{
    // A single row, or none, is never sorted, so it raises no error even when unreadable.
    if (std::abs(kind) != 5 || texts.size() < 2)
        return {};
    for (const QString& text : texts)
        if (!sortValue(5, text))
            return FloatConversionError(text);
    return {};
}

QString FloatConversionError(const QString& text)
{
    return QStringLiteral("'%1' is not a valid floating point value").arg(text);
}

QString IntegerConversionError(const QString& text)
{
    return QStringLiteral("'%1' is not a valid integer value").arg(text);
}

NumberSelection NumberSelectionKind(const QString& numberText)
{
    const QString upper = numberText.toUpper();
    // Matched as a substring of the upper-cased entry, and checked before "NONE", so "all or none"
    // selects all.
    if (upper.contains(QLatin1String("ALL")))
        return NumberSelection::All;
    if (upper.contains(QLatin1String("NONE")))
        return NumberSelection::None;
    return NumberSelection::Numbers;
}

std::vector<bool> NumberSelectionMarks(const QString& numberText, const PointNumberArray& numbers,
                                       const QStringList& entries)
{
    const NumberSelection kind = NumberSelectionKind(numberText);
    // Every mark starts as the All answer, so All marks each entry and None leaves each unmarked.
    std::vector<bool> marks(static_cast<size_t>(entries.size()), kind == NumberSelection::All);
    if (kind != NumberSelection::Numbers)
        return marks;
    for (int number : numbers) {
        // Only the first entry with that exact decimal text is marked; numbers with no entry are
        // ignored, and a repeated number marks the same entry again.
        const qsizetype at = entries.indexOf(QString::number(number));
        if (at >= 0)
            marks[static_cast<size_t>(at)] = true;
    }
    return marks;
}

// ---- Manual ------------------------------------------------------------------------------------

QString ManualDestination(const QString& keyword)
{
    // An empty keyword gives no destination, which the reader argument builders treat as "open the
    // document only".
    if (keyword.isEmpty())
        return QString();
    if (keyword.startsWith(QLatin1Char('#')))
        return QString(keyword).remove(QLatin1Char('#'));
    int number = 0;
    // A keyword that reads as a whole number, for example "12", becomes "Fehler_12".
    if (TextToInt(keyword, number))
        return QStringLiteral("Fehler_") + QString(keyword).remove(QLatin1Char('#'));
    return QString(keyword).remove(QLatin1Char('#'));
}

namespace {

enum class ManualReaderKind {
    DocumentOnly,
    NamedDestOption,  // --named-dest=name before the document
    Fragment,         // document#name
    PageFragment,     // document#page
    PlusDestination,  // +name after the document
    PageAfter,        // the page after the document
    PageOption,       // --page=page before the document
    Browser,
    Acrobat,
};

ManualReaderKind manualReaderKind(const QString& reader)
{
    // By the program's own name: "/usr/bin/evince", "C:/.../AcroRd32.exe"; a sandboxed reader by
    // the last part of its application id ("org.gnome.Evince", "org.kde.okular").
    QString name = QFileInfo(reader).fileName().toLower();
    // "AcroRd32.exe" becomes "acrord32", which is in the table below.
    if (name.endsWith(QLatin1String(".exe")))
        name.chop(4);
    static const std::pair<const char*, ManualReaderKind> kinds[] = {
        {"evince", ManualReaderKind::NamedDestOption},
        {"atril", ManualReaderKind::NamedDestOption},
        {"xreader", ManualReaderKind::NamedDestOption},
        {"okular", ManualReaderKind::Fragment},
        // qpdfview reads "#" and digits as a page; any other "#" stays part of the file name.
        {"qpdfview", ManualReaderKind::PageFragment},
        {"xpdf", ManualReaderKind::PlusDestination},
        {"xpdf.real", ManualReaderKind::PlusDestination},
        {"mupdf", ManualReaderKind::PageAfter},
        {"mupdf-x11", ManualReaderKind::PageAfter},
        {"mupdf-gl", ManualReaderKind::PageAfter},
        {"zathura", ManualReaderKind::PageOption},
        {"firefox", ManualReaderKind::Browser},
        {"firefox-esr", ManualReaderKind::Browser},
        {"chromium", ManualReaderKind::Browser},
        {"chromium-browser", ManualReaderKind::Browser},
        {"google-chrome", ManualReaderKind::Browser},
        {"google-chrome-stable", ManualReaderKind::Browser},
        {"microsoft-edge", ManualReaderKind::Browser},
        {"msedge", ManualReaderKind::Browser},
        {"acroread", ManualReaderKind::Acrobat},
        {"acrord32", ManualReaderKind::Acrobat},
        {"acrobat", ManualReaderKind::Acrobat},
    };
    // The text after the last dot: "org.kde.okular" gives "okular". The whole name is tried first,
    // so "xpdf.real" matches its own entry.
    const QString lastPart = name.section(QLatin1Char('.'), -1);
    for (const QString& candidate : {name, lastPart})
        for (const auto& [known, kind] : kinds)
            if (candidate == QLatin1String(known))
                return kind;
    return ManualReaderKind::DocumentOnly;
}

// The reader a command starts: its program, or for a program that starts another (flatpak run, env)
// the first argument before the document that names a known reader.
ManualReaderKind manualReaderKind(const TProgramCommand& command)
{
    const ManualReaderKind own = manualReaderKind(command.Program);
    // A bare command, or a program that is itself a known reader, is classified by the program
    // alone.
    if (own != ManualReaderKind::DocumentOnly || command.Bare)
        return own;
    // Only arguments ahead of the document are looked at, so a name appearing after it does not
    // choose the reader.
    for (int i = 0; i < command.DocumentIndex && i < command.Arguments.size(); ++i)
        if (const ManualReaderKind kind = manualReaderKind(command.Arguments[i]); kind != ManualReaderKind::DocumentOnly)
            return kind;
    return ManualReaderKind::DocumentOnly;
}

}  // namespace

QStringList ManualCommandArguments(const TProgramCommand& command, const QString& keyword, const QString& document,
                                   int page)
{
    const QString destination = ManualDestination(keyword);
    // A page of 0 or below gives no page text, and the page readers below then get the document
    // alone.
    const QString pageText = page > 0 ? QString::number(page) : QString();
    QString target = document;
    QStringList before, after;
    switch (manualReaderKind(command)) {
    case ManualReaderKind::NamedDestOption:
        if (!destination.isEmpty())
            before << QStringLiteral("--named-dest=") + destination;
        break;
    case ManualReaderKind::Fragment:
        // okular takes what follows the last "#" of a path that does not exist as the destination.
        if (!destination.isEmpty())
            target += QLatin1Char('#') + destination;
        break;
    case ManualReaderKind::PageFragment:
        // Page readers add the page only when the keyword also gave a destination.
        if (!destination.isEmpty() && !pageText.isEmpty())
            target += QLatin1Char('#') + pageText;
        break;
    case ManualReaderKind::PlusDestination:
        if (!destination.isEmpty())
            after << QLatin1Char('+') + destination;
        break;
    case ManualReaderKind::PageAfter:
        if (!destination.isEmpty() && !pageText.isEmpty())
            after << pageText;
        break;
    case ManualReaderKind::PageOption:
        if (!destination.isEmpty() && !pageText.isEmpty())
            before << QStringLiteral("--page=") + pageText;
        break;
    case ManualReaderKind::Browser: {
        // Browsers need an absolute file address; the destination goes in the fragment and the
        // whole address is fully percent-encoded.
        QUrl url = QUrl::fromLocalFile(QFileInfo(document).absoluteFilePath());
        if (!destination.isEmpty())
            url.setFragment(QStringLiteral("nameddest=") + destination);
        target = url.toString(QUrl::FullyEncoded);
        break;
    }
    case ManualReaderKind::Acrobat: {
        QString parameters = QStringLiteral("pagemode=bookmarks&toolbar=1&statusbar=1&zoom=100");
        if (!destination.isEmpty())
            parameters += QStringLiteral("&nameddest=") + destination;
        // "/A" and its parameter string are two separate arguments, both ahead of the document.
        before << QStringLiteral("/A") << parameters;
        break;
    }
    case ManualReaderKind::DocumentOnly:
        break;
    }
    if (command.Bare)
        return before + QStringList{target} + after;

    // A command line: the destination goes around the document's place among its arguments, outside
    // the "@@" marks around the files flatpak hands into its sandbox.
    QStringList arguments = CommandArguments(command, {target});
    qsizetype first = command.DocumentIndex, last = command.DocumentIndex;
    // When the document index falls outside the built arguments, they are returned as they are and
    // the destination is dropped.
    if (first < 0 || first >= arguments.size())
        return arguments;
    // With arguments [run, app, @@, doc, @@] and document index 3, first becomes 2 and last 4, so
    // before-arguments land ahead of the opening "@@" and after-arguments follow the closing one.
    if (first > 0 && arguments[first - 1].startsWith(QLatin1String("@@"))) {
        --first;
        for (qsizetype i = last + 1; i < arguments.size(); ++i)
            if (arguments[i] == QLatin1String("@@")) {
                last = i;
                break;
            }
    }
    // The after-arguments are inserted first: they sit at or past last + 1, so first keeps
    // pointing at the right place for the before-arguments.
    for (qsizetype i = 0; i < after.size(); ++i)
        arguments.insert(last + 1 + i, after[i]);
    for (qsizetype i = 0; i < before.size(); ++i)
        arguments.insert(first + i, before[i]);
    return arguments;
}

QStringList ManualArguments(const QString& reader, const QString& keyword, const QString& document, int page)
{
    TProgramCommand command;
    command.Program = reader;
    return ManualCommandArguments(command, keyword, document, page);
}

QString LocateManualFile(const QString& fileName, const QStringList& folders, QString* missingPath)
{
    // A teaching document names its file with its folder.
    if (QDir::isAbsolutePath(fileName)) {
        // An absolute name is checked as given, without searching folders or dropping ".EN".
        if (QFileInfo(fileName).isFile())
            return fileName;
        if (missingPath)
            *missingPath = fileName;
        return QString();
    }
    const QString direct = LocateResourceFile(fileName, folders);
    if (QFileInfo(direct).isFile())
        return direct;
    QString reduced = fileName;
    // Only the first ".EN" is removed, with case: "Manual.EN.pdf" is tried again as "Manual.pdf".
    const qsizetype at = reduced.indexOf(QLatin1String(".EN"));
    if (at >= 0)
        reduced.remove(at, 3);
    const QString fallback = LocateResourceFile(reduced, folders);
    if (QFileInfo(fallback).isFile())
        return fallback;
    // The path reported as missing is that of the reduced name.
    if (missingPath)
        *missingPath = fallback;
    return QString();
}

bool IsWebAddress(const QString& address)
{
    const QUrl url(address.trimmed());
    const QString scheme = url.scheme().toLower();
    return url.isValid() && (scheme == QLatin1String("http") || scheme == QLatin1String("https"))
           && !url.host().isEmpty();
}

QString ProductWebSite()
{
    return QStringLiteral("https://www.tevo-photogrammetry.org/tevo/index.php?l=en");
}

// ---- File search -------------------------------------------------------------------------------

namespace {

int searchFolder(const QString& folder, const QString& mask, FileSearchResults& results, bool recurse,
                 bool withFolder, const FileFilterRecord& filter)
{
    // folder must end in a delimiter, because file and sub-folder names are appended straight to
    // it.
    QDir dir(folder);
    if (!dir.exists())
        return 0;
    int examined = 0;
    // Hidden and system files are included and visited in name order.
    const QFileInfoList files = dir.entryInfoList({mask}, QDir::Files | QDir::Hidden | QDir::System, QDir::Name);
    for (const QFileInfo& info : files) {
        ++examined;
        const QDateTime modified = info.lastModified();
        const TDateTime time = EncodeDateTime(modified.date(), modified.time());
        if (filter.Active) {
            // Both date bounds are inclusive. A file must also hold the filter text in at least
            // one line, so an empty or unreadable file is dropped under an active filter.
            if (time < filter.DateFrom || time > filter.DateTo)
                continue;
            if (CountLinesWithText(info.absoluteFilePath(), filter.Text, true) <= 0)
                continue;
        }
        TFileSearchRecord record;
        record.Time = time;
        record.Size = info.size();
        record.ReadOnly = !info.isWritable();
        record.Hidden = info.isHidden();
        record.Name = withFolder ? folder + info.fileName() : info.fileName();
        results.push_back(record);
    }
    if (recurse) {
        // Followed, a link to a parent folder listed the same files over and over.
        const QStringList folders =
            dir.entryList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System | QDir::NoSymLinks, QDir::Name);
        for (const QString& name : folders)
            examined += searchFolder(folder + name + QLatin1Char('/'), mask, results, recurse, withFolder, filter);
    }
    return examined;
}

}  // namespace

int SearchFiles(const QString& folder, const QString& mask, FileSearchResults& results, bool recurse,
                bool clearFirst, bool withFolder, const FileFilterRecord& filter)
{
    // Results are cleared before the empty-folder check, so clearing happens even when nothing is
    // searched.
    if (clearFirst)
        results.clear();
    if (folder.isEmpty())
        return 0;
    QString start;
    AddPathDelimiter(folder, start);
    return searchFolder(start, mask, results, recurse, withFolder, filter);
}

// ---- Version text ------------------------------------------------------------------------------

namespace {
// Kept in the program file so that another copy of it can be asked for its version.
[[gnu::used]] const char programVersionStamp[] = "TevoFileVersion=" TEVO_VERSION_TEXT;
// Files are read 1048576 bytes at a time.
constexpr qint64 chunkSize = 1 << 20;
constexpr qsizetype longestVersion = 23;  // "65535.65535.65535.65535"

// The version after the first marker that is followed by a readable version; empty when none.
QString findVersionStamp(QFile& input)
{
    const QByteArray marker(FileVersionMarker);
    QByteArray window;
    for (;;) {
        const QByteArray piece = input.read(chunkSize);
        // The piece is the last one when the read returns nothing or the file end has been
        // reached.
        const bool last = piece.isEmpty() || input.atEnd();
        window += piece;
        // By default only the last marker length plus 23 bytes stay for the next round, enough for
        // a marker cut between pieces to be whole next time: a full window of 1048576 bytes keeps
        // the final 39.
        qsizetype keepFrom = std::max<qsizetype>(0, window.size() - marker.size() - longestVersion);
        for (qsizetype at = window.indexOf(marker); at >= 0; at = window.indexOf(marker, at + 1)) {
            const qsizetype from = at + marker.size();
            // A marker too close to the window's end while more data follows is kept whole, with
            // the rest after it, and read again once the next piece arrives.
            if (window.size() - from <= longestVersion && !last) {
                keepFrom = std::min(keepFrom, at);  // the numbers may run into the next piece
                break;
            }
            qsizetype end = from;
            // At most 24 digits or dots are taken. Text that does not parse as a version leaves
            // the search to go on at the next marker.
            while (end < window.size() && end - from <= longestVersion
                   && (std::isdigit(static_cast<unsigned char>(window[end])) || window[end] == '.'))
                ++end;
            const QString text = QString::fromLatin1(window.mid(from, end - from));
            std::array<std::uint16_t, 4> parts{};
            if (ParseFileVersion(text, parts))
                return text;
        }
        if (last)
            return QString();
        window = window.mid(keepFrom);
    }
}
}  // namespace

bool ParseFileVersion(const QString& text, std::array<std::uint16_t, 4>& parts)
{
    const QStringList tokens = text.split(QLatin1Char('.'));
    // Exactly four parts are needed; an empty part, a non-number or a value above 65535 rejects
    // the whole text.
    if (tokens.size() != 4)
        return false;
    for (int i = 0; i < 4; ++i) {
        bool ok = false;
        const uint value = tokens[i].toUInt(&ok);
        if (!ok || value > 0xFFFF)
            return false;
        parts[static_cast<size_t>(i)] = static_cast<std::uint16_t>(value);
    }
    return true;
}

bool GetFileVersionText(const QString& file, int& major, int& minor, QString& text)
{
    QString found;
    if (file.isEmpty()) {
        // An empty file name reads the program's own embedded stamp, skipping past the marker.
        found = QString::fromLatin1(programVersionStamp + qstrlen(FileVersionMarker));
    } else {
        QFile input(file);
        if (!input.open(QIODevice::ReadOnly))
            return false;
        found = findVersionStamp(input);
    }
    std::array<std::uint16_t, 4> parts{};
    // On failure major, minor and text are left untouched.
    if (!ParseFileVersion(found, parts))
        return false;
    major = parts[0];
    minor = parts[1];
    text = QStringLiteral("%1.%2.%3.%4").arg(parts[0]).arg(parts[1]).arg(parts[2]).arg(parts[3]);
    return true;
}

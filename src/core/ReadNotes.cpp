/*
 * Thread-local registries join note-makers to whatever collects their notes: each TReadNotes and
 * TFilesReadRecording adds itself while it lives. addReadNote passes every note to the log, up to
 * a cap. It also adds the note's file to each recording's NotWhole set and adds the note to each
 * open collection. The log count and the set of files named not whole restart when the outermost
 * collection is made. The Note functions only build the TReadNote and decide whether it names a
 * whole file or part.
 */
#include "ReadNotes.h"

#include "SaveTransaction.h"
#include "StatusCodes.h"
#include "TextFiles.h"

#include <QDir>
#include <QFileInfo>

#include <algorithm>

const char* const NoteUnreadable = "the value does not read";
const char* const NoteOutOfRange = "the value lies outside its range";
const char* const NoteRefused = "a value is missing, does not read or lies outside its range";

namespace {

// Raw pointers: each object removes itself in its destructor.
thread_local std::vector<TReadNotes*> collections;
thread_local std::vector<TFilesRead*> recordings;
// Notes written to the log since the outermost collection began (or, without one, ever): a file
// full of damage must not fill the log.
thread_local int logged = 0;
// Files named as not read whole, with why, since the outermost collection began: the status 100 a
// reader then names them with says no more.
thread_local QSet<QString> namedNotWhole;
constexpr int loggedAtMost = 200;
constexpr qsizetype textShownAtMost = 80;

}  // namespace

TReadNotes::TReadNotes()
{
    // Only the outermost collection restarts the counters; without any collection the log cap,
    // once reached, stays reached.
    if (collections.empty()) {
        logged = 0;
        namedNotWhole.clear();
    }
    collections.push_back(this);
}

TReadNotes::~TReadNotes()
{
    // Found rather than popped, so collections may end in any order.
    const auto it = std::find(collections.begin(), collections.end(), this);
    if (it != collections.end())
        collections.erase(it);
}

QString TReadNotes::Text() const
{
    // Mends a body or file left out being listed after, or hidden behind, the lines left out before it.
    QStringList lines;
    // Two passes put whole-file and part notes first: kept [line note A, file note B] prints B,
    // then A.
    for (const bool whole : {true, false})
        for (const TReadNote& note : kept_)
            if (note.Whole == whole)
                lines << ReadNoteLine(note);
    // For example 15 counted notes with 10 kept end with "... and 5 more".
    if (count_ > static_cast<int>(kept_.size()))
        lines << QStringLiteral("... and %1 more").arg(count_ - static_cast<int>(kept_.size()));
    return lines.join(QLatin1Char('\n'));
}

QString ReadNoteLine(const TReadNote& note)
{
    const QString file = QDir::toNativeSeparators(note.File);
    if (note.Line <= 0 && note.Text.isEmpty())
        return file + QStringLiteral(": ") + note.Why;
    QString text = note.Text;
    // A text longer than 80 characters is cut to 80 and followed by "...".
    if (text.size() > textShownAtMost)
        text = text.left(textShownAtMost) + QStringLiteral("...");
    QString where = file;
    if (note.Line > 0)
        where += QStringLiteral(", line ") + QString::number(note.Line);
    if (text.isEmpty())
        return where + QStringLiteral(": ") + note.Why;
    return where + QStringLiteral(": \"") + text + QStringLiteral("\" was not taken: ") + note.Why;
}

void addReadNote(TReadNote note, bool notWhole)
{
    // The flag passed in overrides whatever Whole the caller set.
    note.Whole = notWhole;
    const QString& file = note.File;
    // A note without a file name enters no recording.
    if (!recordings.empty() && !file.isEmpty()) {
        const QString key = FilesReadKey(file);
        for (TFilesRead* record : recordings)
            record->NotWhole.insert(key);
    }
    if (logged < loggedAtMost) {
        ++logged;
        // Every logged note carries the status FieldUnreadable, whatever its kind.
        WriteLogLine(QStringLiteral("Not taken (status ") + QString::number(Status::FieldUnreadable) +
                     QStringLiteral("): ") + ReadNoteLine(note));
    }
    for (TReadNotes* collection : collections) {
        // A file read once per image (a camera file) is named once.
        const bool known = std::any_of(collection->kept_.begin(), collection->kept_.end(), [&](const TReadNote& k) {
            // All four fields must match; only kept notes are compared, so a repeat after the
            // limit is counted again.
            return k.File == note.File && k.Line == note.Line && k.Text == note.Text && k.Why == note.Why;
        });
        if (known)
            continue;
        // The first ReadNotesListed notes are kept whatever they are; after that only whole notes,
        // up to ReadNotesListed more. For example, after 10 line notes an 11th line note is only
        // counted, while a following file note is still kept and makes wholeKept_ 1.
        if (collection->count_ < ReadNotesListed) {
            collection->kept_.push_back(note);
        } else if (notWhole && collection->wholeKept_ < ReadNotesListed) {
            ++collection->wholeKept_;
            collection->kept_.push_back(note);
        }
        ++collection->count_;
    }
}

void NoteNotTaken(const QString& file, int line, const QString& text, const QString& why)
{
    // Only a note that has a line number goes to NoteUnplacedLine.
    if (line > 0)
        NoteUnplacedLine(file, line);
    addReadNote(TReadNote{file, line, text.trimmed(), why}, false);
}

void NotePartLeftOut(const QString& file, int line, const QString& text, const QString& why)
{
    addReadNote(TReadNote{file, line, text.trimmed(), why}, true);
}

void NoteFileNotWhole(const QString& file, int line, const QString& why)
{
    // Remembered so that a later read error for the same file name adds no second note.
    namedNotWhole.insert(file);
    addReadNote(TReadNote{file, line, QString(), why}, true);
}

namespace {

QString fileNotReadWhy(const QString& file, int status)
{
    // Mends a pipe or a device named as a file being told as a file that is not there.
    const QFileInfo info(ReadPathOf(file));
    // Only an existing path that is no regular file gets this wording; otherwise the status is
    // named, with its text in parentheses when StatusText gives one.
    if (!file.isEmpty() && info.exists() && !info.isFile())
        return info.isDir() ? QStringLiteral("the file could not be read: it is a folder")
                            : QStringLiteral("the file could not be read: it is no regular file (a pipe or a device)");
    const QString text = StatusText(status);
    return QStringLiteral("the file could not be read: error ") + QString::number(status) +
           (text.isEmpty() ? QString() : QStringLiteral(" (") + text + QLatin1Char(')'));
}

}  // namespace

QString FileNotReadText(const QString& file, int status)
{
    return ReadNoteLine(TReadNote{file, 0, QString(), fileNotReadWhy(file, status)});
}

void NoteFileNotRead(const QString& file, int status)
{
    // Only tsReadError is dropped, and only for the file name exactly as NoteFileNotWhole was
    // given it.
    if (status == tsReadError && namedNotWhole.contains(file))
        return;
    addReadNote(TReadNote{file, 0, QString(), fileNotReadWhy(file, status)}, true);
}

QString FilesReadKey(const QString& file)
{
    // An empty name stays empty; otherwise the path is made absolute and cleaned, so "a/../b.txt"
    // read in /w becomes "/w/b.txt".
    return file.isEmpty() ? QString() : QDir::cleanPath(QFileInfo(file).absoluteFilePath());
}

void NoteFileRead(const QString& file)
{
    if (recordings.empty() || file.isEmpty())
        return;
    const QString key = FilesReadKey(file);
    for (TFilesRead* record : recordings)
        record->Read.insert(key);
}

TFilesReadRecording::TFilesReadRecording(std::shared_ptr<TFilesRead> record) : record_(std::move(record))
{
    // A nil record is never registered, so its destructor finds nothing to remove.
    if (record_)
        recordings.push_back(record_.get());
}

TFilesReadRecording::~TFilesReadRecording()
{
    const auto it = std::find(recordings.begin(), recordings.end(), record_.get());
    if (record_ && it != recordings.end())
        recordings.erase(it);
}

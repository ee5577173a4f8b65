#pragma once
// What the readers of the program's files did not take. A value that does not read or lies outside
// its range keeps the field's value (or leaves its item out), a file cut short is read as far as it
// goes, and the rest is read: one damaged value never costs the user the whole project. Each such
// place is noted with its file, line and text; the note goes to the log and to every collection
// open on this thread, from which the command that read the files tells the user in one message.

#include <QHash>
#include <QSet>
#include <QString>

#include <memory>
#include <vector>

struct TReadNote {
    QString File;  // the file read
    int Line = 0;  // 1 for the first line; 0 for the file as a whole
    QString Text;  // what was not taken, as it stands in the file
    QString Why;   // why, and what became of it
    bool Whole = false;  // a file or a part of it (a body) left out as a whole, not a line
};

// The reasons most readers give.
extern const char* const NoteUnreadable;  // "the value does not read"
extern const char* const NoteOutOfRange;  // "the value lies outside its range"
extern const char* const NoteRefused;     // "a value is missing, does not read or lies outside its range"

void NoteNotTaken(const QString& file, int line, const QString& text, const QString& why);
// A file whose reading stopped at the line (0: before any) and of which the rest is not taken. Such a
// note is listed even after ReadNotesListed others: the user learns which files were not read whole.
void NoteFileNotWhole(const QString& file, int line, const QString& why);
// A file that could not be read as a whole: its open or read status.
void NoteFileNotRead(const QString& file, int status);
// A part of the file left out as a whole (a body that did not read to its end), named with the line
// that began it; listed like a file not read whole.
void NotePartLeftOut(const QString& file, int line, const QString& text, const QString& why);
// "<file>: the file could not be read: error <n> (<text of n>)".
QString FileNotReadText(const QString& file, int status);

// What the user reads of a note: "<file>, line <n>: "<text>" was not taken: <why>", for a note
// without text "<file>, line <n>: <why>", or for the file as a whole "<file>: <why>". The file with
// native separators; a long text is shortened.
QString ReadNoteLine(const TReadNote& note);

inline constexpr int ReadNotesListed = 10;

// Collects the notes made on this thread while it lives; collections may nest, each gets every note.
class TReadNotes {
public:
    TReadNotes();
    ~TReadNotes();
    TReadNotes(const TReadNotes&) = delete;
    TReadNotes& operator=(const TReadNotes&) = delete;

    int Count() const { return count_; }
    bool Empty() const { return count_ == 0; }
    // The first ReadNotesListed notes, and every note of a file or a part not read whole (up to as
    // many more), in the order they came.
    const std::vector<TReadNote>& Notes() const { return kept_; }
    // One line per kept note, those of files and parts not read whole first, then "... and <n> more"
    // for the rest; empty without notes.
    QString Text() const;

private:
    friend void addReadNote(TReadNote, bool);
    std::vector<TReadNote> kept_;
    int count_ = 0;
    int wholeKept_ = 0;  // notes of files not read whole kept beyond the first ones
};

// Which files a reading took in: each file a text reader opened, and each file a note named (one that
// did not read whole). An open of a project keeps one for its saves, which keep a file the project
// did not read whole before they write over it. Paths are absolute and clean.
struct TFilesRead {
    QSet<QString> Read;
    QSet<QString> NotWhole;
    // The project file the open read, and whether it was not read whole (a file its damaged lines no
    // longer name is then no file the open never met).
    QString ProjectFile;
    bool ProjectNotWhole = false;
};

// The absolute, clean path the records keep.
QString FilesReadKey(const QString& file);
// A text reader opened the file: every record taking files on this thread learns so.
void NoteFileRead(const QString& file);

// While it lives, the files opened and noted on this thread go into the record as well.
class TFilesReadRecording {
public:
    explicit TFilesReadRecording(std::shared_ptr<TFilesRead> record);
    ~TFilesReadRecording();
    TFilesReadRecording(const TFilesReadRecording&) = delete;
    TFilesReadRecording& operator=(const TFilesReadRecording&) = delete;

private:
    std::shared_ptr<TFilesRead> record_;
};

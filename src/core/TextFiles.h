#pragma once
// Text files of every reader, writer and protocol, the program's log and the protocol header.
//
// Reading: each line UTF-8 when its bytes are valid UTF-8, otherwise Windows-1252 (a leading BOM is
// skipped), so one byte of a single-byte editor changes no other line; lines may end with LF, CR LF,
// CR CR LF (what a second conversion of line ends leaves) or CR. Writing: UTF-8 without BOM, lines ended by CR LF.
// A writer never touches the file it replaces until it is committed: the text goes to a temporary
// file that then takes the file's place in one rename, so a failed or abandoned write keeps the
// previous file whole. Appending copies the old content into the new file first. During a save of
// many files (TSaveTransaction) a writer writes into that save, which commits all files at once.
//
// A line longer than MaxTextLineBytes (bytes of the file) or holding a NUL byte is no line of a text
// file of ours: it is noted (ReadNotes: file, line number, why) and left out, and reading goes on with
// the next line, having held at most that much of it in memory. A UTF-16 or UTF-32 byte-order mark
// (a file in an encoding the program does not read) refuses the file with status 100; an overlong
// line holding a NUL byte (binary data) ends the reading there with status 100, and a note names the
// file as not read whole. So does a file of which most of what was read cannot be placed: once the
// lines that are no text and the lines its reader named (NoteNotTaken) number GiveUpAtUnplacedLines
// and outnumber the lines of text placed, or their bytes outweigh the bytes of text (a share, which a
// line of text between them does not reset; blank and "#" lines count for neither).
//
// While a TReadAbortCheck lives, every read of a file on its thread asks it now and then whether
// the user stopped the work: a read stopped so ends with Status::Cancelled.
//
// File statuses: 0 success, 2 file not found, 3 path not found, 5 access denied, 100 read error or
// unexpected end, 101 write error (disk full and the like); -1 unusable input (no name, a line that
// does not parse), -99 an end-of-table line.

#include "ImagePoints.h"
#include "StatusCodes.h"

#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <memory>

class QFile;
struct UserParameters;

enum TextFileStatus : int {
    tsOk = 0,
    tsFileNotFound = Status::FileNotFound,
    tsPathNotFound = Status::PathNotFound,
    tsAccessDenied = Status::AccessDenied,
    tsReadError = Status::ReadError,
    tsWriteError = Status::WriteError,
    tsFieldUnreadable = Status::FieldUnreadable,  // a value that is there but does not read, or lies outside its range
    tsUnusable = Status::NothingRead,
    tsEndOfTable = Status::EndOfTable,
};

inline constexpr qsizetype MaxTextLineBytes = qsizetype(1) << 20;
// Lines that cannot be placed (see above) from which on a file read mostly so is given up.
inline constexpr int GiveUpAtUnplacedLines = 1000;

// A reader named the line of the file as not taken: a file being read on this thread counts it among
// the lines that cannot be placed (once per line). Called by NoteNotTaken.
void NoteUnplacedLine(const QString& file, int line);

// While it lives, the reads of files on this thread end (Status::Cancelled) once the question says the
// user stopped the work; the question is asked at each block of bytes read, and from then on no
// line of any file is read and no file opens for reading. Checks may nest: any
// of them stops the reads. Once it said so, the check holds the answer.
class TReadAbortCheck {
public:
    explicit TReadAbortCheck(std::function<bool()> aborted);
    ~TReadAbortCheck();
    TReadAbortCheck(const TReadAbortCheck&) = delete;
    TReadAbortCheck& operator=(const TReadAbortCheck&) = delete;
    // The user stopped the work (asked now, unless the answer was given before).
    bool Aborted();
    // The answer given before, without asking.
    bool Stopped() const;

private:
    std::function<bool()> aborted_;
    bool stopped_ = false;
};
// Whether a check living on this thread says the reads are to stop (each is asked).
bool ReadAborted();
// Whether one of them said so already: then no file opens for reading and no line is read.
bool ReadStopped();

enum TextFileMode : int {
    tmRead = 0,     // read from the start
    tmRewrite = 1,  // create, or replace the file's content on commit
    tmAppend = 2,   // add to an existing file (it must exist)
};

class TTextFile {
public:
    TTextFile();
    ~TTextFile();  // an uncommitted writer is abandoned: the previous file stays
    TTextFile(const TTextFile&) = delete;
    TTextFile& operator=(const TTextFile&) = delete;
    TTextFile(TTextFile&&) noexcept;
    TTextFile& operator=(TTextFile&&) noexcept;

    // Opens the file in the mode (TextFileMode); a file still open is closed first (a writer
    // abandoned). Returns the status, which Status() keeps; on failure nothing stays open.
    int Open(const QString& name, int mode);
    bool IsOpen() const;
    bool IsWriter() const;
    QString FileName() const;
    // 0, or the first error since Open; a writer that failed ignores further writes.
    int Status() const;

    // Reading. False at the end of the file or on a read error (Status() 100); the line is then
    // left as it was. Lines that are no text (see above) are noted and passed over.
    bool ReadLine(QString& line);
    // True when no line is left (also after a read error and for writers).
    bool Eof();
    // Back to the first line; the status.
    int Reset();
    // The number of the line ReadLine gave last (1 for the first line of the file, as an editor
    // counts it; lines passed over count); 0 before any.
    int LineNumber() const;
    // Bytes of the file read so far (up to the next line) and left to read; 0 for writers.
    qint64 BytesRead() const;
    qint64 BytesLeft() const;

    // Writing; text is written as it stands, WriteLine adds CR LF.
    void Write(const QString& text);
    void WriteLine(const QString& text = QString());

    // Ends a writer: with no error so far the new content takes the file's place. Returns the final
    // status; after any error the previous file is kept. Ends a reader with its status.
    int Commit();
    // Commit for a writer, the end of reading for a reader.
    int Close();
    // Ends a writer without touching the file; what was written is dropped.
    void Cancel();

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};

// ---- Opening --------------------------------------------------------------------------------

// opened := false, status := -1 when the name is empty or the mode unknown; otherwise the file is
// opened in the mode and opened := (status == 0). Close the file only when opened.
void OpenTextFile(TTextFile& file, const QString& name, int mode, bool& opened, int& status);
// The same for the callers that only need the status: tsOk when the file opened.
int OpenTextFile(TTextFile& file, const QString& name, int mode);
// Opens a file for reading without blocking on a pipe or device: 0, 2, 3, or 5 for a folder, pipe,
// device or anything else that is not a regular file (a stream may never end). Every reader of
// files the project names opens them through this.
int OpenRegularFile(const QString& name, QFile& file);
// The status an open in the mode would give. The file itself is never changed: a test for writing
// neither creates nor empties it.
int TryOpenTextFile(const QString& name, int mode);

// The file status of an operating-system error number; otherwise for numbers without one.
int FileStatusOfErrno(int error, int otherwise);
// The same for the creation of a new file, where a missing entry is a folder on the way: 3, not 2.
int FileStatusOfCreateErrno(int error, int otherwise);
// True for a regular file, and for a file the save in progress on this thread has written: the
// test of a writer that appends to what an earlier step of the same save wrote.
bool WrittenFileExists(const QString& name);

// ---- Reading lines --------------------------------------------------------------------------

// False at the end of the file (line untouched). Otherwise reads trimmed lines until one is not
// empty and does not begin with "#"; true with that line, false with an empty line at the end.
bool ReadDataLine(TTextFile& file, QString& line);
// count >= 0: reads on to the first line holding a tab (true, the file stays after it); at the end
// of the file false with the file back at its start. count < 0: back to the start, false.
bool FindTabLine(TTextFile& file, int count);
// Lines from here to the end of the file; the file is then back at its start.
int CountTextLines(TTextFile& file);
// Lines of the file holding the text, letter case ignored; with firstOnly at most 1. An empty text
// gives 1 without opening anything, a file that does not open gives 0.
int CountLinesWithText(const QString& name, const QString& text, bool firstOnly);
// Sum of the sizes in bytes of the named files; a file that cannot be opened counts 0.
int64_t SumFileSizes(const QStringList& names);

// Lens map: one entry per line with X, Y the line's first two numbers (blank separated, read as
// TextToFloat reads). Blank lines give no entry; a line whose first two columns are not two numbers
// (one number, words, a number that does not read) gives none either, is named (NoteNotTaken) and
// makes the status 1004 once the file is read. On a failed open the table is untouched.
void ReadLensMapFile(const QString& name, XYcoordinates& table, int& status);

// Notes in the log how many lines of the file a reader refused because a value in them did not
// read; nothing for a count of 0.
void LogRefusedLines(const QString& fileName, int count);

// ---- Point tables ---------------------------------------------------------------------------

inline const QString DefaultTokenSeparators = QStringLiteral(" ,\t");

// Trims the line, cuts the next token off its front and returns true when the token is not empty.
// The first separator (in the order of the set) whose first occurrence is at the second character
// or later ends the token; the separator stays on the line. A blank therefore splits before a
// comma: "1,5 2,5" gives "1,5" and "2,5".
bool NextToken(QString& line, QString& token, const QString& separators = DefaultTokenSeparators);

// Reads the line's columns by the layout's letters, left to right:
//   I image number, P point number, C point code (integers);
//   X, Y, Z coordinates, x, y, z standard deviations (reals); any other letter skips a column.
// Text columns that are not numbers are passed over: words (two or more characters, no digit) always,
// other text as far as the line holds more columns than the layout has letters; otherwise, and for a
// column meant as a number that does not read (IsNumberLike: out of range, NaN, infinite, mistyped),
// the column does not read, so the columns never shift. A column
// that does not read ends the storing:
// the status is 0 when every column read so far was stored, else -1; a line with fewer columns than
// letters ends with the status of its last column.
int ParsePointColumns(QString line, QString layout, int& imageNumber, int& pointNumber, int& pointCode,
                      double& x, double& y, double& z, double& sx, double& sy, double& sz);

// A line of measured marks (camera fiducials, an image's reference marks): point number, x, y and
// an optional code, nothing but numbers. False, the mark untouched, when one of them is missing or
// does not read: no text column is passed over and no column's value goes into another's field.
bool ParseMarkLine(const QString& line, ImagePointRecord& mark);

// The next line that is not empty (blanks count as content); empty at the end or on a read error.
QString NextNonEmptyLine(TTextFile& file);
// Reads the next line that is not empty (blanks count as content) and parses it into the point
// (an empty layout means "IPXYC"). A line holding "**" leaves the point as prepared (0), a line
// holding "---" gives -99. A read error gives its status.
int ReadPointLine(TTextFile& file, int& imageNumber, ImagePointRecord& point, const QString& layout);

// ---- Protocols ------------------------------------------------------------------------------

// The folder into which protocols are written: the open project's folder with a trailing
// separator; empty while no project is open.
extern QString ReportFolder;

// Where a protocol of the given name goes: a bare or relative name into ReportFolder, or, with no
// project open, into the per-user data folder (created when missing); an absolute path stays.
QString ProtocolFileName(const QString& name);

// The per-user data folder with a trailing "/": the application settings' folder, else the
// platform's application data folder.
QString UserDataFolder();

// The key of the scrambled values shared by the protocol header and the project's access lines;
// a setting with a built-in default of 15 characters.
QString AccessKey();
void SetAccessKey(const QString& key);

// Writes the identity at the top of a protocol: "Name: " name first name, "Reg. number: " number;
// with the stamp also the signed-in user's access time (German format, scrambled with AccessKey()),
// the identity's Info and two empty lines. The two scrambled texts are written as EncodeAccessValue
// writes them (control characters as control pictures).
void WriteReportUserHeader(TTextFile& file, const UserParameters& identity, bool withStamp);
// A protocol written in one go into the protocol folder: the signed-in user's header with the stamp,
// then the text. 0 or the file status; a protocol that cannot be written does not stop the
// calculation, but the user is told (the services' ReportProtocolFailure, once until it is written
// again) with the file and the reason, which message also receives.
int WriteUserProtocol(const QString& name, const QString& text, QString* message = nullptr);
// The end of a protocol written otherwise (path as ProtocolFileName made it, status of its writing):
// a failure is told as WriteUserProtocol tells it, once until the protocol is written again; the
// message, empty for a success.
QString ReportProtocolStatus(const QString& path, int status);

// ---- Log ------------------------------------------------------------------------------------

// The log file; empty: logging is off.
extern QString LogFileName;

// The log file name for the program's first command-line argument: the per-user data folder and
// "tevo.log", or, when the argument holds "/D=" (letter case ignored), the argument from its fourth
// character on, its folders below the data folder; a name with a ".." part gives "tevo.log".
QString LogFileNameFromArgument(const QString& firstArgument);

// Appends "<date and time>: <text>" to the log (system date and time format). A log that cannot be
// written is left alone.
void WriteLogLine(const QString& text);
// Writes the same line, first emptying the log when rewrite is set; any failure turns logging off
// (LogFileName := empty). The log's folder is created when missing.
void StartLogFile(const QString& text, bool rewrite);

// Back to the start state: no log, no report folder, the built-in access key.
void ResetTextFiles();

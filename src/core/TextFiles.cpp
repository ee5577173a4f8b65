#include "TextFiles.h"

#include "OutputFile.h"
#include "ReadNotes.h"
#include "SaveTransaction.h"
#include "ReaderGuards.h"
#include "Services.h"
#include "Settings.h"
#include "StringUnit.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QRegularExpression>
#include <QStandardPaths>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <mutex>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

QString ReportFolder;
QString LogFileName;

namespace {

const QString builtInAccessKey = QStringLiteral("Tevo-Access-Key");

// The protocols whose failure the user was told, with that failure: told once, not after every
// calculation that fails to write it again; a protocol written starts afresh.
std::mutex toldProtocolFailuresMutex;
QHash<QString, QString> toldProtocolFailures;
QString accessKey = builtInAccessKey;

constexpr qint64 chunkSize = 1 << 16;

// The lines of a file being read that its reader named as not taken (NoteNotTaken): each one counts
// once, in the order the reading meets them.
struct TUnplacedLines {
    QString file;
    int lastNamed = 0;  // the line named last
    int named = 0;
};
thread_local std::vector<TUnplacedLines*> unplacedCounts;
// Bytes of a line that is left out which its note shows at the most.
constexpr qsizetype noteTextBytes = 4096;

// Unicode of the Windows-1252 codes 0x80..0x9F; the five codes without a character keep their value.
constexpr std::array<char16_t, 32> textCp1252High = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

QString fromWindows1252(const char* bytes, qsizetype n)
{
    QString text(n, Qt::Uninitialized);
    QChar* out = text.data();
    for (qsizetype i = 0; i < n; ++i) {
        const auto b = static_cast<unsigned char>(bytes[i]);
        out[i] = (b >= 0x80 && b <= 0x9F) ? QChar(textCp1252High[b - 0x80]) : QChar(char16_t(b));
    }
    return text;
}

// Checks UTF-8 well-formedness over a stream of chunks (no overlong forms, no surrogates, nothing
// beyond U+10FFFF).
class Utf8Validator {
public:
    void feed(const char* bytes, qsizetype n)
    {
        for (qsizetype i = 0; i < n && ok_; ++i) {
            const auto b = static_cast<unsigned char>(bytes[i]);
            if (need_ == 0) {
                if (b < 0x80)
                    continue;
                lo_ = 0x80;
                hi_ = 0xBF;
                if (b >= 0xC2 && b <= 0xDF)
                    need_ = 1;
                else if (b == 0xE0)
                    need_ = 2, lo_ = 0xA0;
                else if (b == 0xED)
                    need_ = 2, hi_ = 0x9F;
                else if (b >= 0xE1 && b <= 0xEF)
                    need_ = 2;
                else if (b == 0xF0)
                    need_ = 3, lo_ = 0x90;
                else if (b >= 0xF1 && b <= 0xF3)
                    need_ = 3;
                else if (b == 0xF4)
                    need_ = 3, hi_ = 0x8F;
                else
                    ok_ = false;
            } else {
                if (b < lo_ || b > hi_) {
                    ok_ = false;
                    break;
                }
                lo_ = 0x80;
                hi_ = 0xBF;
                --need_;
            }
        }
    }
    bool valid() const { return ok_ && need_ == 0; }

private:
    int need_ = 0;
    unsigned char lo_ = 0x80;
    unsigned char hi_ = 0xBF;
    bool ok_ = true;
};

// Each line on its own: UTF-8 when its bytes are valid UTF-8, else Windows-1252. A file that a
// single-byte editor touched keeps the lines it did not touch (the access lines of a project among
// them) as they were written; a file that is valid UTF-8 as a whole reads as UTF-8 throughout.
QString decodeTextLine(const char* bytes, qsizetype n)
{
    qsizetype i = 0;
    while (i < n && static_cast<unsigned char>(bytes[i]) < 0x80)
        ++i;
    if (i == n)
        return QString::fromLatin1(bytes, n);
    Utf8Validator validator;
    validator.feed(bytes + i, n - i);
    return validator.valid() ? QString::fromUtf8(bytes, n) : fromWindows1252(bytes, n);
}

bool hasBom(const QByteArray& bytes)
{
    return bytes.startsWith("\xEF\xBB\xBF");
}

// UTF-16 (either order) and UTF-32 (either order) byte-order marks.
bool hasWideBom(const char* bytes, qint64 n)
{
    const QByteArray head = QByteArray::fromRawData(bytes, qsizetype(std::min<qint64>(n, 4)));
    return head.startsWith("\xFF\xFE") || head.startsWith("\xFE\xFF") || head.startsWith(QByteArray("\0\0\xFE\xFF", 4));
}

}  // namespace

namespace {

thread_local std::vector<TReadAbortCheck*> abortChecks;

}  // namespace

TReadAbortCheck::TReadAbortCheck(std::function<bool()> aborted) : aborted_(std::move(aborted))
{
    abortChecks.push_back(this);
}

TReadAbortCheck::~TReadAbortCheck()
{
    const auto it = std::find(abortChecks.begin(), abortChecks.end(), this);
    if (it != abortChecks.end())
        abortChecks.erase(it);
}

bool TReadAbortCheck::Aborted()
{
    if (!stopped_ && aborted_)
        stopped_ = aborted_();
    return stopped_;
}

bool ReadAborted()
{
    bool aborted = false;
    for (TReadAbortCheck* check : abortChecks)
        aborted = check->Aborted() || aborted;
    return aborted;
}

bool TReadAbortCheck::Stopped() const
{
    return stopped_;
}

bool ReadStopped()
{
    return std::any_of(abortChecks.begin(), abortChecks.end(), [](const TReadAbortCheck* c) { return c->Stopped(); });
}

int FileStatusOfErrno(int error, int otherwise)
{
    switch (error) {
    case ENOENT: return tsFileNotFound;
    case ENOTDIR:
    case ENAMETOOLONG:
    case ELOOP: return tsPathNotFound;
    case EACCES:
    case EPERM:
    case EROFS:
    case EISDIR:
    case ETXTBSY:
    case EBUSY:
    case ENXIO: return tsAccessDenied;
    case ENOSPC:
    case EDQUOT:
    case EFBIG: return tsWriteError;
    default: return otherwise;
    }
}

int FileStatusOfCreateErrno(int error, int otherwise)
{
    return error == ENOENT ? int(tsPathNotFound) : FileStatusOfErrno(error, otherwise);
}

namespace {

// 0 for an existing file; else why it cannot be opened: a missing file, a missing or unusable
// folder, or a folder given as a file.
int statusOfMissingOrDirectory(const QString& name)
{
    const QFileInfo info(name);
    if (info.isDir())
        return tsAccessDenied;
    if (info.exists())
        return tsOk;
    const QFileInfo parent(info.absolutePath());
    if (!parent.exists() || !parent.isDir())
        return tsPathNotFound;
    if (!parent.isExecutable())
        return tsAccessDenied;
    return tsFileNotFound;
}

// Opens with the system call so that its error number tells why it failed.
int openDescriptor(const QString& name, int flags, int& fd)
{
    const QByteArray path = QFile::encodeName(name);
    fd = ::open(path.constData(), flags | O_CLOEXEC);
    if (fd >= 0)
        return tsOk;
    return FileStatusOfErrno(errno, tsAccessDenied);
}

bool isRegularDescriptor(int fd)
{
    struct stat st {};
    return ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
}

QString folderWithSlash(const QString& folder)
{
    if (folder.isEmpty() || folder.endsWith(QLatin1Char('/')) || folder.endsWith(QLatin1Char('\\')))
        return folder;
    return folder + QLatin1Char('/');
}

}  // namespace

int OpenRegularFile(const QString& fileName, QFile& file)
{
    // A project read from a save that was cut short reads that save's files.
    const QString name = ReadPathOf(fileName);
    int st = statusOfMissingOrDirectory(name);
    if (st != tsOk)
        return st;
    int fd = -1;
    // Not blocking: a pipe without a writer must not hang the open.
    st = openDescriptor(name, O_RDONLY | O_NONBLOCK, fd);
    if (st != tsOk)
        return st == tsFileNotFound ? statusOfMissingOrDirectory(name) : st;
    if (!isRegularDescriptor(fd)) {
        ::close(fd);
        return tsAccessDenied;
    }
    if (!file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        return tsAccessDenied;
    }
    return tsOk;
}

// ---- TTextFile ---------------------------------------------------------------------------------

struct TTextFile::Impl {
    QString name;
    int mode = tmRead;
    int status = tsOk;

    // Reading: in chunks; the encoding is decided for each line.
    QFile input;
    qint64 bomSize = 0;
    QByteArray buffer;
    qsizetype pos = 0;
    bool exhausted = false;  // nothing more to read from the device
    int line = 0;            // the number of the line ReadLine gave last
    int scanned = 0;         // lines of the file passed since the start
    // What was read, for the share that cannot be placed: lines that are no text (left out here), lines
    // of text that carry something (not blank, not "#"), and the lines of those its reader named.
    int leftOutLines = 0;
    qint64 leftOutBytes = 0;
    int dataLines = 0;
    qint64 dataBytes = 0;
    TUnplacedLines unplaced;
    // A line Eof read ahead to learn whether one is left (lines that are no text are passed over).
    bool hasPending = false;
    QString pending;
    int pendingNumber = 0;

    // Writing: through the shared output file (a temporary renamed into place, or the save in
    // progress).
    TOutputFile output;

    // A reader let go without a close (a moved-over file) leaves no count behind.
    ~Impl() { countUnplaced(false); }

    bool reading() const { return mode == tmRead && input.isOpen(); }
    bool writing() const { return output.IsOpen(); }

    int openRead();
    int openWrite();
    int readHead();
    int rewind();
    bool fill();
    bool next(QString& text, int& number);
    void stopNoText(int lineNumber, const QString& why);
    bool mostUnplaced() const;
    void countUnplaced(bool on);
    QString decode(const char* bytes, qsizetype n) const { return decodeTextLine(bytes, n); }
    void closeAll();
};

int TTextFile::Impl::openRead()
{
    if (ReadStopped())
        return Status::Cancelled;
    int st = OpenRegularFile(name, input);
    if (st != tsOk)
        return st;
    st = readHead();
    if (st != tsOk)
        return st;
    st = rewind();
    if (st == tsOk) {
        NoteFileRead(name);
        countUnplaced(true);
    }
    return st;
}

void TTextFile::Impl::countUnplaced(bool on)
{
    const auto it = std::find(unplacedCounts.begin(), unplacedCounts.end(), &unplaced);
    if (it != unplacedCounts.end())
        unplacedCounts.erase(it);
    unplaced.file = name;
    if (on)
        unplacedCounts.push_back(&unplaced);
}

// Most of what was read cannot be placed: at least GiveUpAtUnplacedLines lines that are no text or
// that the reader named, and more of them than lines placed, or more bytes that are no text than bytes
// of text. Blank and comment lines count for neither.
bool TTextFile::Impl::mostUnplaced() const
{
    const int notPlaced = leftOutLines + unplaced.named;
    if (notPlaced < GiveUpAtUnplacedLines)
        return false;
    const int placed = std::max(0, dataLines - unplaced.named);
    return notPlaced > placed || leftOutBytes > dataBytes;
}

// The byte-order mark: a UTF-8 one is skipped, a wide one refuses the file.
int TTextFile::Impl::readHead()
{
    std::array<char, 4> head{};
    const qint64 n = input.read(head.data(), head.size());
    if (n < 0)
        return tsReadError;
    if (hasWideBom(head.data(), n))
        return tsReadError;
    bomSize = n >= 3 && hasBom(QByteArray::fromRawData(head.data(), 3)) ? 3 : 0;
    return tsOk;
}

int TTextFile::Impl::rewind()
{
    buffer.clear();
    exhausted = false;
    pos = 0;
    line = 0;
    scanned = 0;
    leftOutLines = 0;
    leftOutBytes = 0;
    dataLines = 0;
    dataBytes = 0;
    unplaced.lastNamed = 0;
    unplaced.named = 0;
    hasPending = false;
    pending.clear();
    if (!input.seek(bomSize))
        return tsReadError;
    return tsOk;
}

// Reads the next chunk behind what is left in the buffer; false on a read error.
bool TTextFile::Impl::fill()
{
    if (exhausted)
        return true;
    if (ReadAborted()) {
        exhausted = true;
        status = Status::Cancelled;
        return false;
    }
    if (pos > 0) {
        buffer.remove(0, pos);
        pos = 0;
    }
    const qsizetype old = buffer.size();
    buffer.resize(old + chunkSize);
    const qint64 n = input.read(buffer.data() + old, chunkSize);
    if (n < 0) {
        buffer.resize(old);
        exhausted = true;
        status = tsReadError;
        return false;
    }
    buffer.resize(old + n);
    if (n == 0)
        exhausted = true;
    return true;
}

int TTextFile::Impl::openWrite()
{
    if (!ActiveSaveTransaction() && QFileInfo(name).isDir())
        return tsAccessDenied;
    if (mode == tmAppend && !ActiveSaveTransaction()) {
        const int st = statusOfMissingOrDirectory(name);
        if (st != tsOk)
            return st;
    }
    return output.Open(name, mode == tmAppend);
}

void TTextFile::Impl::closeAll()
{
    countUnplaced(false);
    output.Cancel();
    if (input.isOpen())
        input.close();
    buffer.clear();
    pos = 0;
    exhausted = false;
}

TTextFile::TTextFile() : d(std::make_unique<Impl>()) {}

TTextFile::~TTextFile()
{
    if (d)
        d->closeAll();
}

TTextFile::TTextFile(TTextFile&&) noexcept = default;
TTextFile& TTextFile::operator=(TTextFile&&) noexcept = default;

int TTextFile::Open(const QString& name, int mode)
{
    if (!d)
        d = std::make_unique<Impl>();
    d->closeAll();
    d->name = name;
    d->mode = mode;
    d->status = tsOk;
    int st = tsUnusable;
    try {
        if (name.isEmpty() || mode < tmRead || mode > tmAppend)
            st = tsUnusable;
        else if (mode == tmRead)
            st = d->openRead();
        else
            st = d->openWrite();
    } catch (...) {
        st = mode == tmRead ? tsReadError : tsWriteError;
    }
    if (st != tsOk)
        d->closeAll();
    d->status = st;
    return st;
}

bool TTextFile::IsOpen() const
{
    return d && (d->reading() || d->writing());
}

bool TTextFile::IsWriter() const
{
    return d && d->writing();
}

QString TTextFile::FileName() const
{
    return d ? d->name : QString();
}

int TTextFile::Status() const
{
    return d ? d->status : tsOk;
}

// The next line that is text, with its number; lines that are not are noted and passed over. False
// at the end of the file or on a read error (status 100).
bool TTextFile::Impl::next(QString& out, int& number)
{
    Impl& f = *this;
    for (;;) {
        // One line of the file: from f.pos to its end (LF, CR LF, CR CR LF or CR).
        qsizetype scan = f.pos;
        qsizetype dropped = 0;  // bytes of an overlong line let go already
        QString head;           // the start of an overlong line, for its note
        bool nul = false;
        bool found = false;     // a line, possibly empty, ends before the end of the file
        qsizetype end = 0;
        qsizetype next = 0;
        for (;;) {
            const char* data = f.buffer.constData();
            const qsizetype size = f.buffer.size();
            end = scan;
            while (end < size && data[end] != '\n' && data[end] != '\r')
                ++end;
            if (!nul && std::memchr(data + scan, '\0', size_t(end - scan)))
                nul = true;
            if (dropped + (end - f.pos) > MaxTextLineBytes) {
                if (nul) {
                    // More than a line's worth of bytes that are no text: no text file from here on.
                    f.stopNoText(0, QString());
                    return false;
                }
                // No line of a text file of ours: only its start is kept for the note.
                if (dropped == 0)
                    head = f.decode(data + f.pos, std::min<qsizetype>(end - f.pos, 80));
                if (end == size) {
                    dropped += size - f.pos;
                    f.pos = size;
                    if (f.exhausted)
                        break;
                    if (!f.fill())
                        return false;
                    scan = f.pos;
                    continue;
                }
            }
            if (end < size) {
                // A CR needs the two bytes after it: CR LF and CR CR LF end one line.
                if (data[end] == '\r' && end + 2 >= size && !f.exhausted) {
                    const qsizetype consumed = end - f.pos;
                    if (!f.fill())
                        return false;
                    scan = f.pos + consumed;
                    continue;
                }
                next = end + 1;
                if (data[end] == '\r') {
                    if (next < size && data[next] == '\n')
                        next += 1;
                    else if (next + 1 < size && data[next] == '\r' && data[next + 1] == '\n')
                        next += 2;
                }
                found = true;
                break;
            }
            if (f.exhausted)
                break;
            const qsizetype consumed = size - f.pos;
            if (!f.fill())
                return false;
            scan = f.pos + consumed;
        }
        const char* data = f.buffer.constData();
        if (!found) {
            end = next = f.buffer.size();
            if (f.pos >= end && dropped == 0)
                return false;
        }
        ++f.scanned;
        // Mends a file that is mostly lines no reader can place (zeros with a line feed now and then, an
        // empty line or "#" between them) being read to its end, however large: once most of what was
        // read cannot be placed the reading ends, and the file is named as not read whole.
        const auto giveUp = [&f] {
            if (!f.mostUnplaced())
                return false;
            const int notPlaced = f.leftOutLines + f.unplaced.named;
            f.stopNoText(f.scanned, QStringLiteral("%1 of the %2 lines read are no text or cannot be placed; the rest "
                                                   "of the file is not read")
                                        .arg(notPlaced)
                                        .arg(notPlaced + std::max(0, f.dataLines - f.unplaced.named)));
            return true;
        };
        const auto leftOut = [&f, &dropped, &next] {
            ++f.leftOutLines;
            f.leftOutBytes += dropped + (next - f.pos);
            // The line is named here: its reader's own note of it does not count it again.
            f.unplaced.lastNamed = std::max(f.unplaced.lastNamed, f.scanned);
        };
        if (dropped > 0 || end - f.pos > MaxTextLineBytes) {
            head.replace(QChar(0), QChar(0x2400));
            leftOut();
            NoteNotTaken(f.name, f.scanned, head,
                         QStringLiteral("the line is longer than %1 bytes; it is left out").arg(MaxTextLineBytes));
            f.pos = next;
            if (giveUp())
                return false;
            continue;
        }
        if (nul) {
            // One NUL byte (a damaged sector, a stray binary byte) costs that line, not the file. Only
            // the line's start is decoded for the note: a long line of zeros costs no more than that.
            QString text = f.decode(data + f.pos, std::min<qsizetype>(end - f.pos, noteTextBytes));
            leftOut();
            f.pos = next;
            text.replace(QChar(0), QChar(0x2400));
            NoteNotTaken(f.name, f.scanned, text, QStringLiteral("the line holds a NUL byte; it is left out"));
            if (giveUp())
                return false;
            continue;
        }
        // Lines the reader named since the last line are counted now: a file read mostly so ends here.
        if (giveUp())
            return false;
        qsizetype first = f.pos;
        while (first < end && (data[first] == ' ' || data[first] == '\t'))
            ++first;
        if (first < end && data[first] != '#') {
            ++f.dataLines;
            f.dataBytes += next - f.pos;
        }
        QString text = f.decode(data + f.pos, end - f.pos);
        f.pos = next;
        out = text;
        number = f.scanned;
        return true;
    }
}

// Ends the reading with status 100; a reason given names the file as not read whole (the readers
// name a file whose reading failed, but not why).
void TTextFile::Impl::stopNoText(int lineNumber, const QString& why)
{
    if (!why.isEmpty())
        NoteFileNotWhole(name, lineNumber, why);
    status = tsReadError;
    buffer.clear();
    pos = 0;
    exhausted = true;
}

void NoteUnplacedLine(const QString& file, int line)
{
    for (TUnplacedLines* count : unplacedCounts)
        if (line > count->lastNamed && count->file == file) {
            count->lastNamed = line;
            ++count->named;
        }
}

bool TTextFile::ReadLine(QString& line)
{
    if (!d || !d->reading() || d->status != tsOk)
        return false;
    // The user stopped the work: no further line of any file, also none read ahead already.
    if (ReadStopped()) {
        d->status = Status::Cancelled;
        return false;
    }
    try {
        if (d->hasPending) {
            d->hasPending = false;
            line = std::move(d->pending);
            d->line = d->pendingNumber;
            return true;
        }
        QString text;
        int number = 0;
        if (!d->next(text, number))
            return false;
        line = std::move(text);
        d->line = number;
        return true;
    } catch (...) {
        d->status = tsReadError;
        return false;
    }
}

int TTextFile::LineNumber() const
{
    return d && d->mode == tmRead ? d->line : 0;
}

qint64 TTextFile::BytesRead() const
{
    if (!d || !d->reading())
        return 0;
    return d->input.pos() - (d->buffer.size() - d->pos);
}

qint64 TTextFile::BytesLeft() const
{
    if (!d || !d->reading())
        return 0;
    return std::max<qint64>(0, d->input.size() - BytesRead());
}

bool TTextFile::Eof()
{
    if (!d || !d->reading() || d->status != tsOk)
        return true;
    if (ReadStopped()) {
        d->status = Status::Cancelled;
        return true;
    }
    try {
        if (d->hasPending)
            return false;
        // Only a line that is text counts: the rest of the file may hold none.
        d->hasPending = d->next(d->pending, d->pendingNumber);
        return !d->hasPending;
    } catch (...) {
        d->status = tsReadError;
        return true;
    }
}

int TTextFile::Reset()
{
    if (!d || !d->reading())
        return d ? d->status : tsOk;
    const int st = d->rewind();
    if (st != tsOk)
        d->status = st;
    return d->status;
}

void TTextFile::Write(const QString& text)
{
    if (!d || !d->writing() || d->status != tsOk)
        return;
    try {
        const QByteArray bytes = text.toUtf8();
        if (d->output.Device()->write(bytes) != bytes.size())
            d->status = tsWriteError;
    } catch (...) {
        d->status = tsWriteError;
    }
}

void TTextFile::WriteLine(const QString& text)
{
    Write(text + QLatin1String("\r\n"));
}

int TTextFile::Commit()
{
    if (!d)
        return tsOk;
    int st = d->status;
    if (d->writing())
        st = d->output.Commit(st);
    d->closeAll();
    d->status = st;
    return st;
}

int TTextFile::Close()
{
    return Commit();
}

void TTextFile::Cancel()
{
    if (d)
        d->closeAll();
}

// ---- Opening -----------------------------------------------------------------------------------

void OpenTextFile(TTextFile& file, const QString& name, int mode, bool& opened, int& status)
{
    opened = false;
    status = tsUnusable;
    if (name.isEmpty() || mode < tmRead || mode > tmAppend)
        return;
    status = file.Open(name, mode);
    opened = status == tsOk;
}

int OpenTextFile(TTextFile& file, const QString& name, int mode)
{
    bool opened = false;
    int status = tsUnusable;
    OpenTextFile(file, name, mode, opened, status);
    return status;
}

int TryOpenTextFile(const QString& name, int mode)
{
    TTextFile file;
    bool opened = false;
    int status = tsUnusable;
    OpenTextFile(file, name, mode, opened, status);
    // Cancelled, not closed: a probe in write mode emptied the very file it asked about.
    file.Cancel();
    return status;
}

bool WrittenFileExists(const QString& name)
{
    if (QFileInfo(name).isFile())
        return true;
    const TSaveTransaction* transaction = ActiveSaveTransaction();
    return transaction && transaction->Writes(name);
}

// ---- Reading lines -----------------------------------------------------------------------------

bool ReadDataLine(TTextFile& file, QString& line)
{
    if (file.Eof())
        return false;
    QString text;
    while (file.ReadLine(text)) {
        text = text.trimmed();
        if (!text.isEmpty() && !text.startsWith(QLatin1Char('#'))) {
            line = text;
            return true;
        }
    }
    line.clear();
    return false;
}

bool FindTabLine(TTextFile& file, int count)
{
    if (count >= 0) {
        QString text;
        while (file.ReadLine(text)) {
            if (text.contains(QLatin1Char('\t')))
                return true;
        }
    }
    file.Reset();
    return false;
}

int CountTextLines(TTextFile& file)
{
    int count = 0;
    QString text;
    while (file.ReadLine(text))
        ++count;
    file.Reset();
    return count;
}

int CountLinesWithText(const QString& name, const QString& text, bool firstOnly)
{
    if (text.isEmpty())
        return 1;
    TTextFile file;
    if (file.Open(name, tmRead) != tsOk)
        return 0;
    const QString wanted = text.toUpper();
    int count = 0;
    QString line;
    while (file.ReadLine(line)) {
        if (line.toUpper().contains(wanted)) {
            ++count;
            if (firstOnly)
                break;
        }
    }
    file.Close();
    return count;
}

int64_t SumFileSizes(const QStringList& names)
{
    int64_t sum = 0;
    for (const QString& name : names) {
        QFile file(name);
        if (QFileInfo(name).isFile() && file.open(QIODevice::ReadOnly))
            sum += file.size();
    }
    return sum;
}

static void readLensMapFile(const QString& name, XYcoordinates& table, int& status)
{
    TTextFile file;
    bool opened = false;
    OpenTextFile(file, name, tmRead, opened, status);
    if (!opened)
        return;
    table.clear();
    int refused = 0;
    QString line;
    while (file.ReadLine(line)) {
        const QStringList numbers = line.split(QRegularExpression(QStringLiteral("[ \t]+")), Qt::SkipEmptyParts);
        if (numbers.isEmpty())
            continue;  // a blank line is no entry of the table
        ImagePointRecord entry;
        // A line without two numbers in front gave an entry with a radius or angle of 0: named, left out.
        if (numbers.size() < 2 || !TextToFloat(numbers[0], entry.X) || !TextToFloat(numbers[1], entry.Y)) {
            NoteNotTaken(name, file.LineNumber(), line.trimmed(),
                         QLatin1String(NoteRefused) + QStringLiteral("; the line is left out"));
            ++refused;
            continue;
        }
        table.push_back(entry);
    }
    status = file.Close();
    if (status == tsOk && refused > 0)
        status = tsFieldUnreadable;
}

void LogRefusedLines(const QString& fileName, int count)
{
    if (count > 0)
        WriteLogLine(fileName + QStringLiteral(": ") + QString::number(count) +
                     QStringLiteral(" line(s) refused, a number in them did not read"));
}

void ReadLensMapFile(const QString& name, XYcoordinates& table, int& status)
{
    status = CatchAllocationFailure([&] {
        readLensMapFile(name, table, status);
        return status;
    });
}

// ---- Point tables ------------------------------------------------------------------------------

bool NextToken(QString& line, QString& token, const QString& separators)
{
    line = line.trimmed();
    qsizetype cut = -1;
    for (const QChar separator : separators) {
        const qsizetype p = line.indexOf(separator);
        if (p >= 1) {
            cut = p;
            break;
        }
    }
    if (cut < 0) {
        token = line;
        line.clear();
    } else {
        token = line.left(cut);
        line.remove(0, cut);
    }
    return !token.isEmpty();
}

int ParsePointColumns(QString line, QString layout, int& imageNumber, int& pointNumber, int& pointCode,
                      double& x, double& y, double& z, double& sx, double& sy, double& sz)
{
    int status = tsUnusable;
    bool ok = true;
    // Text columns are passed over as far as the line holds more columns than the layout has
    // letters, and words (two or more characters, no digit) always: a damaged number where a number
    // is due ("O.63", "Q0.63", "--0.63", "x" for "0.63") does not read, instead of the next column's
    // value being taken for it.
    auto isWord = [](const QString& token) {
        return token.size() >= 2 && std::none_of(token.begin(), token.end(), [](QChar c) { return c.isDigit(); });
    };
    qsizetype skippable = 0;
    {
        QString rest = line, token;
        while (NextToken(rest, token))
            ++skippable;
        skippable = std::max<qsizetype>(0, skippable - layout.size());
    }
    while (!layout.isEmpty()) {
        QString token;
        if (!NextToken(line, token))
            break;
        double probe = 0.0;
        // A garbled number ("1.5x") ends the skipping: passed over, its neighbour filled the wrong field.
        while ((skippable > 0 || isWord(token)) && !TextToFloat(token, probe) && !IsNumberLike(token) &&
               !line.isEmpty()) {
            NextToken(line, token);
            skippable = std::max<qsizetype>(0, skippable - 1);
        }
        auto readInt = [&](int& target) {
            int value = 0;
            if (!ok)
                return;
            if (TextToInt(token, value))
                target = value;
            else
                ok = false;
        };
        auto readFloat = [&](double& target) {
            double value = 0.0;
            if (!ok)
                return;
            if (TextToFloat(token, value))
                target = value;
            else
                ok = false;
        };
        switch (layout.front().unicode()) {
        case 'I': readInt(imageNumber); break;
        case 'P': readInt(pointNumber); break;
        case 'C': readInt(pointCode); break;
        case 'X': readFloat(x); break;
        case 'Y': readFloat(y); break;
        case 'Z': readFloat(z); break;
        case 'x': readFloat(sx); break;
        case 'y': readFloat(sy); break;
        case 'z': readFloat(sz); break;
        default: break;
        }
        layout.remove(0, 1);
        status = ok ? tsOk : tsUnusable;
    }
    return status;
}

bool ParseMarkLine(const QString& line, ImagePointRecord& mark)
{
    QString rest = line, token;
    QStringList columns;
    while (columns.size() < 4 && NextToken(rest, token))
        columns << token;
    ImagePointRecord read;
    if (columns.size() < 3 || !TextToInt(columns[0], read.PointNumber) || !TextToFloat(columns[1], read.X) ||
        !TextToFloat(columns[2], read.Y))
        return false;
    if (columns.size() == 4 && !TextToInt(columns[3], read.PointCode))
        return false;
    mark = read;
    return true;
}

QString NextNonEmptyLine(TTextFile& file)
{
    QString text;
    while (file.ReadLine(text))
        if (!text.isEmpty())
            return text;
    return QString();
}

int ReadPointLine(TTextFile& file, int& imageNumber, ImagePointRecord& point, const QString& layout)
{
    const QString line = NextNonEmptyLine(file);
    const int status = file.Status();
    if (status != tsOk)
        return status;
    if (line.contains(QLatin1String("**")))
        return status;
    if (line.contains(QLatin1String("---")))
        return tsEndOfTable;
    double z = 0.0, sz = 0.0;
    return ParsePointColumns(line, layout.isEmpty() ? QStringLiteral("IPXYC") : layout, imageNumber,
                             point.PointNumber, point.PointCode, point.X, point.Y, z, point.SX, point.SY, sz);
}

// ---- Protocols ---------------------------------------------------------------------------------

QString UserDataFolder()
{
    QString folder = ApplicationSettings.UserDataDirectory;
    if (folder.isEmpty())
        folder = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    if (folder.isEmpty())
        folder = QDir::homePath();
    return folderWithSlash(folder);
}

QString ProtocolFileName(const QString& name)
{
    if (name.isEmpty() || QDir::isAbsolutePath(name))
        return name;
    if (!ReportFolder.isEmpty())
        return folderWithSlash(ReportFolder) + name;
    const QString folder = UserDataFolder();
    MakeOutputFolder(folder);  // a refused folder shows when the protocol is written
    return folder + name;
}

QString AccessKey()
{
    return accessKey;
}

void SetAccessKey(const QString& key)
{
    accessKey = key;
}

void WriteReportUserHeader(TTextFile& file, const UserParameters& identity, bool withStamp)
{
    file.WriteLine(QStringLiteral("Name: ") + identity.Name + QLatin1Char(' ') + identity.FirstName);
    file.WriteLine(QStringLiteral("Reg. number: ") + identity.RegNumber);
    if (!withStamp)
        return;
    QString stamp;
    DateTimeToText(true, GermanFormatSettings(), stamp, CurrentUser.AccessTime);
    QString scrambled;
    ScrambleText(stamp, AccessKey(), scrambled);
    // Scrambled texts may hold control characters (line ends among them): written as the project's
    // access lines write them, so the header keeps its lines and the protocol stays text.
    file.WriteLine(EncodeAccessValue(scrambled));
    file.WriteLine(EncodeAccessValue(identity.Info));
    file.WriteLine();
    file.WriteLine();
}

int WriteUserProtocol(const QString& name, const QString& text, QString* message)
{
    const QString path = ProtocolFileName(name);
    TTextFile file;
    bool opened = false;
    int status = 0;
    OpenTextFile(file, path, tmRewrite, opened, status);
    if (opened) {
        WriteReportUserHeader(file, CurrentUser, true);
        file.Write(text);
        status = file.Commit();
    }
    const QString failure = ReportProtocolStatus(path, status);
    if (message)
        *message = failure;
    return status;
}

QString ReportProtocolStatus(const QString& path, int status)
{
    const QString key = QDir::cleanPath(QFileInfo(path).absoluteFilePath());
    QString failure;
    if (status != tsOk) {
        failure = LastOutputFailure(path);
        if (failure.isEmpty())
            failure = QLatin1Char('"') + QDir::toNativeSeparators(path) + QStringLiteral("\" could not be written (error ") +
                      QString::number(status) + QStringLiteral(").");
        failure = QStringLiteral("The protocol of this calculation was not written:\r") + failure;
        bool tell = false;
        {
            const std::lock_guard<std::mutex> lock(toldProtocolFailuresMutex);
            tell = toldProtocolFailures.value(key) != failure;
            toldProtocolFailures.insert(key, failure);
        }
        if (tell)
            Services().ReportProtocolFailure(failure);
    } else {
        const std::lock_guard<std::mutex> lock(toldProtocolFailuresMutex);
        toldProtocolFailures.remove(key);
    }
    return failure;
}

// ---- Log ---------------------------------------------------------------------------------------

namespace {

QString logLine(const QString& text)
{
    const QDateTime now = QDateTime::currentDateTime();
    QString stamp;
    DateTimeToText(false, SystemFormatSettings(), stamp, EncodeDateTime(now.date(), now.time()));
    return stamp + QStringLiteral(": ") + text;
}

}  // namespace

QString LogFileNameFromArgument(const QString& firstArgument)
{
    QString name = QStringLiteral("tevo.log");
    if (firstArgument.contains(QLatin1String("/D="), Qt::CaseInsensitive)) {
        // The argument from its fourth character on, below the user's data folder.
        QStringList parts = firstArgument.mid(3).trimmed().split(QRegularExpression(QStringLiteral("[/\\\\]")),
                                                                  Qt::SkipEmptyParts);
        parts.removeAll(QStringLiteral("."));
        // A ".." part would put the log outside the data folder, where it may overwrite any file: refused.
        if (!parts.isEmpty() && !parts.contains(QStringLiteral("..")))
            name = parts.join(QLatin1Char('/'));
    }
    return UserDataFolder() + name;
}

void WriteLogLine(const QString& text)
{
    if (LogFileName.isEmpty())
        return;
    const TSaveScope noSave(nullptr);  // the log is no part of a save
    try {
        // One line appended in place: the earlier lines stay whatever happens to this write, and a
        // long log is not copied again for every line.
        AppendToOutputFile(LogFileName, (logLine(text) + QStringLiteral("\r\n")).toUtf8());
    } catch (...) {
    }
}

void StartLogFile(const QString& text, bool rewrite)
{
    if (LogFileName.isEmpty())
        return;
    int status = tsWriteError;
    const TSaveScope noSave(nullptr);
    try {
        MakeOutputFolder(QFileInfo(LogFileName).absolutePath());
        TTextFile file;
        status = file.Open(LogFileName, rewrite ? tmRewrite : tmAppend);
        if (status == tsOk) {
            file.WriteLine(logLine(text));
            status = file.Commit();
        }
    } catch (...) {
        status = tsWriteError;
    }
    if (status != tsOk)
        LogFileName.clear();
}

void ResetTextFiles()
{
    {
        const std::lock_guard<std::mutex> lock(toldProtocolFailuresMutex);
        toldProtocolFailures.clear();
    }
    LogFileName.clear();
    ReportFolder.clear();
    accessKey = builtInAccessKey;
}

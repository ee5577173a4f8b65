#include "OutputFile.h"

#include "SaveTransaction.h"
#include "TextFiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QRandomGenerator>
#include <QSet>

#include <array>
#include <cerrno>
#include <dirent.h>
#include <fcntl.h>
#include <mutex>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

namespace {

std::function<int(const char*, const QString&)>& outputFaultHook()
{
    static std::function<int(const char*, const QString&)> hook;
    return hook;
}

QByteArray pathBytes(const QString& path)
{
    return QFile::encodeName(path);
}

QString quotedPath(const QString& path)
{
    return QLatin1Char('"') + QDir::toNativeSeparators(path) + QLatin1Char('"');
}

const QLatin1String nothingWritten(" nothing was written.");

// ": " and, where the system's error says more, why, before what follows.
QString causeOf(int error)
{
    const QString cause = WriteFailureCause(error);
    return cause.isEmpty() ? QStringLiteral(":") : QStringLiteral(": ") + cause + QLatin1Char(';');
}

// ---- Temporaries of the output file -------------------------------------------------------------

const QLatin1String temporarySuffix(".tevo-out");
constexpr int temporaryTokenLength = 8;
const char temporaryTokenCharacters[] = "abcdefghijklmnopqrstuvwxyz0123456789";

// The target's name as its temporaries carry it: shortened so that the temporary's name stays
// within the file system's limit of 255 bytes.
QString temporaryBaseName(const QString& fileName)
{
    QString name = fileName;
    while (!name.isEmpty() && pathBytes(name).size() > 200)
        name.chop(1);
    return name;
}

// ".~" + the target's name + "."; the random part and the suffix follow.
QString temporaryStem(const QString& target)
{
    const QFileInfo info(target);
    return info.path() + QStringLiteral("/.~") + temporaryBaseName(info.fileName()) + QLatin1Char('.');
}

// Whether a name of the folder is a temporary of this function: ".~" name "." random part
// ".tevo-out". A name without the random part is not ours (the user's, or an older version's).
bool isOutputTemporaryName(const QByteArray& name)
{
    const QByteArray suffix(temporarySuffix.data(), temporarySuffix.size());
    const qsizetype tokenAt = name.size() - suffix.size() - temporaryTokenLength;
    return name.startsWith(".~") && name.endsWith(suffix) && tokenAt >= 4 && name[tokenAt - 1] == '.' &&
           IsOwnFileToken(QString::fromLatin1(name.mid(tokenAt, temporaryTokenLength)));
}

bool sameEntry(int fd, const QByteArray& path)
{
    struct stat open {};
    struct stat named {};
    return ::fstat(fd, &open) == 0 && ::lstat(path.constData(), &named) == 0 && open.st_dev == named.st_dev &&
           open.st_ino == named.st_ino;
}

// Removes the temporaries that writers which died left in the folder, once per folder and process;
// nothing in its sub-folders.
void sweepDeadTemporaries(const QString& folder)
{
    static std::mutex mutex;
    static QSet<QString> swept;
    {
        const std::lock_guard<std::mutex> lock(mutex);
        if (swept.contains(folder))
            return;
        swept.insert(folder);
    }
    const QByteArray folderBytes = pathBytes(folder);
    DIR* dir = ::opendir(folderBytes.constData());
    if (!dir)
        return;
    while (const dirent* entry = ::readdir(dir)) {
        const QByteArray name(entry->d_name);
        if (!isOutputTemporaryName(name))
            continue;
        const QByteArray path = folderBytes + '/' + name;
        const int fd = TakeDeadFile(QFile::decodeName(path));
        if (fd < 0)
            continue;
        ::unlink(path.constData());
        ::close(fd);
    }
    ::closedir(dir);
}

// Creates a temporary for the target under a name no other write uses, exclusively and never
// through a link, and locks it. 0 with fd and the name, or the status.
int createTemporary(const QString& target, QString& temporary, int& fd)
{
    sweepDeadTemporaries(QFileInfo(target).path());
    return CreateOwnFile(temporaryStem(target), temporarySuffix, temporary, fd);
}

// ---- Failed writes -------------------------------------------------------------------------------

std::mutex failuresMutex;
QHash<QString, QString>& failedWrites()
{
    static QHash<QString, QString> failures;
    return failures;
}

void noteOutcome(const QString& target, const QString& failure)
{
    if (target.isEmpty())
        return;
    const std::lock_guard<std::mutex> lock(failuresMutex);
    if (failure.isEmpty())
        failedWrites().remove(target);
    else
        failedWrites().insert(target, failure);
}

}  // namespace

QString LastOutputFailure(const QString& target)
{
    if (target.isEmpty())
        return {};
    const QString key = QDir::cleanPath(QFileInfo(target).absoluteFilePath());
    const std::lock_guard<std::mutex> lock(failuresMutex);
    return failedWrites().value(key);
}

void SetSaveFaultHook(std::function<int(const char*, const QString&)> hook)
{
    outputFaultHook() = std::move(hook);
}

int OutputFaultStep(const char* step, const QString& file, int* error)
{
    if (error)
        *error = 0;
    const int result = outputFaultHook() ? outputFaultHook()(step, file) : 0;
    if (result >= 0)
        return result;
    // A negative result is the system's error number the step fails with.
    if (error)
        *error = -result;
    return FileStatusOfErrno(-result, tsWriteError);
}

QString WriteFailureCause(int error)
{
    // Mends a full disk told as a read-only file and a name too long as one that cannot be reached.
    switch (error) {
    case ENOSPC:
    case EDQUOT: return QStringLiteral("the disk is full");
    case ENAMETOOLONG: return QStringLiteral("the name is too long");
    default: return {};
    }
}

int FailedWriteError(const QFile& device)
{
    // Qt tells no space left on the device as a resource error; other ways of writing (straight to
    // the descriptor, a quota) show in the file system's free space.
    if (device.error() == QFileDevice::ResourceError)
        return ENOSPC;
    struct statvfs space {};
    if (device.handle() >= 0 && ::fstatvfs(device.handle(), &space) == 0 && space.f_bavail == 0)
        return ENOSPC;
    return 0;
}

QString ShortFileNamePart(const QString& name, int maxBytes)
{
    const QByteArray bytes = name.toUtf8();
    if (bytes.size() <= maxBytes)
        return name;
    // FNV-1a: the same in every process and version, which the names of a save's files rely on.
    quint32 hash = 2166136261u;
    for (const char c : bytes)
        hash = (hash ^ static_cast<unsigned char>(c)) * 16777619u;
    const QString mark = QLatin1Char('~') + QStringLiteral("%1").arg(hash, 8, 16, QLatin1Char('0'));
    QString head;
    qsizetype used = 0;
    for (qsizetype i = 0; i < name.size();) {
        const qsizetype n = name[i].isHighSurrogate() && i + 1 < name.size() ? 2 : 1;
        const qsizetype size = QStringView(name).mid(i, n).toUtf8().size();
        if (used + size > maxBytes - mark.size())
            break;
        head += QStringView(name).mid(i, n);
        used += size;
        i += n;
    }
    return head + mark;
}

QString OwnFileToken()
{
    QString token;
    // From the system: a process and the copies it forks never draw the same names.
    for (int i = 0; i < temporaryTokenLength; ++i)
        token += QLatin1Char(temporaryTokenCharacters[QRandomGenerator::system()->bounded(
            int(sizeof(temporaryTokenCharacters) - 1))]);
    return token;
}

bool IsOwnFileToken(QStringView text)
{
    if (text.size() != temporaryTokenLength)
        return false;
    for (const QChar c : text)
        if (!((c >= QLatin1Char('a') && c <= QLatin1Char('z')) || (c >= QLatin1Char('0') && c <= QLatin1Char('9'))))
            return false;
    return true;
}

int CreateOwnFile(const QString& stem, const QString& suffix, QString& path, int& fd, QString* token)
{
    fd = -1;
    for (int attempt = 0; attempt < 100; ++attempt) {
        const QString part = OwnFileToken();
        path = stem + part + suffix;
        const QByteArray name = pathBytes(path);
        fd = ::open(name.constData(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
        if (fd < 0) {
            if (errno == EEXIST)
                continue;
            // A missing folder was told as a missing file (2).
            return FileStatusOfCreateErrno(errno, tsAccessDenied);
        }
        // Where locks are not supported the sweep cannot lock either and leaves it alone. Not
        // waiting: whoever holds a file this call has just made (a sweep, another user) keeps it.
        int locked;
        do
            locked = ::flock(fd, LOCK_EX | LOCK_NB);
        while (locked != 0 && errno == EINTR);
        if ((locked != 0 && errno != EWOULDBLOCK) || (locked == 0 && sameEntry(fd, name))) {
            if (token)
                *token = part;
            return tsOk;
        }
        // A sweep took it between its creation and the lock, or another holds it: another name.
        if (locked != 0 && sameEntry(fd, name))
            ::unlink(name.constData());
        ::close(fd);
        fd = -1;
    }
    return tsAccessDenied;
}

int TakeDeadFile(const QString& pathName)
{
    const QByteArray path = pathBytes(pathName);
    struct stat named {};
    // Only what the program makes: a regular file of this user that is not read-only.
    if (::lstat(path.constData(), &named) != 0 || !S_ISREG(named.st_mode) || named.st_uid != ::geteuid() ||
        !(named.st_mode & S_IWUSR))
        return -1;
    const int fd = ::open(path.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return -1;
    struct stat open {};
    if (::fstat(fd, &open) != 0 || open.st_dev != named.st_dev || open.st_ino != named.st_ino ||
        ::flock(fd, LOCK_EX | LOCK_NB) != 0 || !sameEntry(fd, path)) {
        ::close(fd);
        return -1;
    }
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    return fd;
}

int OutputEntryStatus(const QString& path, QString& reason, const QString& consequence)
{
    struct stat s {};
    if (::lstat(pathBytes(path).constData(), &s) != 0) {
        const int error = errno;
        if (error == ENOENT)
            return tsOk;
        const int st = FileStatusOfErrno(error, tsAccessDenied);
        reason = quotedPath(path) +
                 (WriteFailureCause(error).isEmpty() ? QStringLiteral(" cannot be reached:")
                                                     : QStringLiteral(" cannot be written") + causeOf(error)) +
                 consequence;
        return st;
    }
    if (S_ISREG(s.st_mode)) {
        // Permission bits do not stop the rename that replaces the file, nor the superuser: the
        // owner's write permission is the user's "read-only", as the project's properties set it.
        const bool readOnly = !(s.st_mode & S_IWUSR) ||
                              (::faccessat(AT_FDCWD, pathBytes(path).constData(), W_OK, AT_EACCESS) != 0 && errno == EACCES);
        if (!readOnly)
            return tsOk;
        reason = quotedPath(path) + QStringLiteral(" is read-only:") + consequence;
        return tsAccessDenied;
    }
    if (S_ISLNK(s.st_mode))
        reason = quotedPath(path) + QStringLiteral(" is a symbolic link, not a file:") + consequence;
    else if (S_ISDIR(s.st_mode))
        reason = quotedPath(path) + QStringLiteral(" is a folder where a file belongs:") + consequence;
    else
        reason = quotedPath(path) + QStringLiteral(" is a device or pipe, not a file:") + consequence;
    return tsAccessDenied;
}

bool IsRealFolder(const QString& path)
{
    struct stat s {};
    return ::lstat(pathBytes(path).constData(), &s) == 0 && S_ISDIR(s.st_mode);
}

void SyncFolder(const QString& folder)
{
    const int fd = ::open(pathBytes(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}

bool WriteAllToDescriptor(int fd, const char* data, std::size_t size)
{
    while (size > 0) {
        const ssize_t n = ::write(fd, data, size);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        data += n;
        size -= static_cast<std::size_t>(n);
    }
    return true;
}

int OpenRegularDescriptor(const QString& path, int& fd)
{
    fd = ::open(pathBytes(path).constData(), O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return FileStatusOfErrno(errno, tsAccessDenied);
    struct stat s {};
    if (::fstat(fd, &s) != 0 || !S_ISREG(s.st_mode)) {
        ::close(fd);
        fd = -1;
        return tsAccessDenied;
    }
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    return tsOk;
}

int CopyDescriptor(int in, int out)
{
    std::array<char, 1 << 16> chunk;
    for (;;) {
        const ssize_t n = ::read(in, chunk.data(), chunk.size());
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return tsReadError;
        }
        if (n == 0)
            return tsOk;
        if (!WriteAllToDescriptor(out, chunk.data(), static_cast<std::size_t>(n)))
            return FileStatusOfErrno(errno, tsWriteError);
    }
}

int CheckOutputTarget(const QString& target, QString* message)
{
    QString reason;
    const QString absolute = QDir::cleanPath(QFileInfo(target).absoluteFilePath());
    int st = tsOk;
    if (target.isEmpty()) {
        st = tsPathNotFound;
        reason = QStringLiteral("No file name was given:") + nothingWritten;
    } else if (!QFileInfo(QFileInfo(absolute).path()).isDir()) {
        st = tsPathNotFound;
        reason = QStringLiteral("The folder of ") + quotedPath(absolute) + QStringLiteral(" does not exist:") + nothingWritten;
    } else {
        st = OutputEntryStatus(absolute, reason, nothingWritten);
    }
    if (message)
        *message = reason;
    return st;
}

int MakeOutputFolder(const QString& folderName, QString* message)
{
    QString reason;
    int st = tsOk;
    const QString folder = QDir::cleanPath(QFileInfo(folderName).absoluteFilePath());
    if (folderName.isEmpty()) {
        st = tsPathNotFound;
        reason = QStringLiteral("No folder name was given:") + nothingWritten;
    } else {
        // Levels from the deepest existing one down; each made here is checked as it is made.
        QStringList missing;
        QString level = folder;
        struct stat s {};
        while (::lstat(pathBytes(level).constData(), &s) != 0 && errno == ENOENT) {
            missing.prepend(level);
            const QString up = QFileInfo(level).path();
            if (up == level)
                break;
            level = up;
        }
        if (missing.isEmpty()) {
            if (!S_ISDIR(s.st_mode)) {
                st = tsAccessDenied;
                reason = quotedPath(folder) + (S_ISLNK(s.st_mode) ? QStringLiteral(" is a symbolic link, not a folder:")
                                                                  : QStringLiteral(" is no folder:")) +
                         nothingWritten;
            }
        } else if (!S_ISDIR(s.st_mode) || level == missing.front()) {
            // New levels go only into a real folder: one made inside a link would lie elsewhere.
            st = S_ISLNK(s.st_mode) ? tsAccessDenied : tsPathNotFound;
            reason = quotedPath(level) + (S_ISLNK(s.st_mode) ? QStringLiteral(" is a symbolic link, not a folder:")
                                                             : QStringLiteral(" is no folder:")) +
                     nothingWritten;
        }
        for (qsizetype i = 0; st == tsOk && i < missing.size(); ++i) {
            if (::mkdir(pathBytes(missing[i]).constData(), 0777) == 0)
                continue;
            const int error = errno;
            if (!(error == EEXIST && IsRealFolder(missing[i]))) {
                st = error == EEXIST ? tsAccessDenied : FileStatusOfErrno(error, tsAccessDenied);
                reason = quotedPath(missing[i]) + QStringLiteral(" could not be created as a folder") + causeOf(error) +
                         nothingWritten;
            }
        }
    }
    if (message)
        *message = reason;
    return st;
}

// ---- TOutputFile -------------------------------------------------------------------------------

struct TOutputFile::Impl {
    QString target;
    QString temporary;
    std::unique_ptr<QFile> device;
    TSaveTransaction* save = nullptr;
    int status = tsOk;
    QString message;

    int fail(int st, const QString& why, int error = 0)
    {
        if (status == tsOk) {
            status = st;
            message = why.isEmpty()
                          ? quotedPath(target) + QStringLiteral(" could not be written") + causeOf(error) + nothingWritten
                          : why;
            if (!save && !ActiveSaveTransaction())  // a save tells its own failure as a whole
                noteOutcome(target, message);
        }
        return status;
    }
    void drop()
    {
        if (device && save) {
            save->Drop(device);
        } else if (device) {
            // Removed while still locked: no sweep can take a name that another write has made.
            ::unlink(pathBytes(temporary).constData());
            device->close();
            device.reset();
        }
        device.reset();
        save = nullptr;
    }
};

TOutputFile::TOutputFile() : d(std::make_unique<Impl>()) {}

TOutputFile::~TOutputFile()
{
    Cancel();
}

int TOutputFile::Open(const QString& targetName, bool append)
{
    Cancel();
    d->status = tsOk;
    d->message.clear();
    d->target = targetName.isEmpty() ? targetName : QDir::cleanPath(QFileInfo(targetName).absoluteFilePath());
    try {
        if (TSaveTransaction* transaction = ActiveSaveTransaction()) {
            const int st = transaction->Open(d->target, append, d->device);
            if (st != tsOk)
                return d->fail(st, transaction->Message());
            d->save = transaction;
            return tsOk;
        }
        QString reason;
        if (const int st = CheckOutputTarget(d->target, &reason))
            return d->fail(st, reason);
        struct stat s {};
        const bool exists = ::lstat(pathBytes(d->target).constData(), &s) == 0;
        if (append && !exists)
            return d->fail(tsFileNotFound, quotedPath(d->target) + QStringLiteral(" does not exist:") + nothingWritten);
        int error = 0;
        if (const int st = OutputFaultStep("create", d->target, &error))
            return d->fail(st, QString(), error);
        int fd = -1;
        if (const int st = createTemporary(d->target, d->temporary, fd))
            return d->fail(st, QString(), errno);
        const QByteArray temporary = pathBytes(d->temporary);
        if (exists) {
            ::fchmod(fd, s.st_mode & 07777);  // the new file keeps the old one's permissions
            if (append) {
                int in = -1;
                int st = OpenRegularDescriptor(d->target, in);
                if (st == tsOk) {
                    st = CopyDescriptor(in, fd);
                    ::close(in);
                }
                if (st != tsOk) {
                    ::unlink(temporary.constData());
                    ::close(fd);
                    return d->fail(st, QString());
                }
            }
        }
        d->device = std::make_unique<QFile>();
        if (!d->device->open(fd, QIODevice::WriteOnly | (append ? QIODevice::Append : QIODevice::NotOpen),
                             QFileDevice::AutoCloseHandle)) {
            ::unlink(temporary.constData());
            ::close(fd);
            d->device.reset();
            return d->fail(tsWriteError, QString());
        }
        return tsOk;
    } catch (...) {
        d->drop();
        return d->fail(tsWriteError, QString());
    }
}

bool TOutputFile::IsOpen() const
{
    return d->device != nullptr;
}

QFile* TOutputFile::Device() const
{
    return d->device.get();
}

int TOutputFile::Commit(int status)
{
    if (!d->device) {
        if (d->status == tsOk)
            d->fail(status != tsOk ? status : tsWriteError, QString());
        return d->status;
    }
    if (d->save) {
        const int st = d->save->Finish(d->device, status);
        if (st != tsOk)
            d->fail(st, d->save->Message());
        d->save = nullptr;
        return st == tsOk ? d->status : st;
    }
    int st = status;
    int error = 0;
    try {
        if (st == tsOk)
            st = OutputFaultStep("write", d->target, &error);
        if (st == tsOk && (!d->device->flush() || d->device->error() != QFileDevice::NoError))
            st = tsWriteError;
        if (st == tsOk && ::fsync(d->device->handle()) != 0) {
            error = errno;
            st = FileStatusOfErrno(error, tsWriteError);
        }
        if (st != tsOk && error == 0)
            error = FailedWriteError(*d->device);
        QString reason;
        // The last look before the rename: the target may have been swapped meanwhile.
        // A target swapped meanwhile is a write that failed, told with the reason.
        if (st == tsOk && OutputEntryStatus(d->target, reason, nothingWritten) != tsOk)
            st = tsWriteError;
        if (st == tsOk)
            st = OutputFaultStep("rename", d->target);
        if (st == tsOk && ::rename(pathBytes(d->temporary).constData(), pathBytes(d->target).constData()) != 0) {
            error = errno;
            st = FileStatusOfErrno(error, tsWriteError);
        }
        if (st != tsOk)
            ::unlink(pathBytes(d->temporary).constData());
        // Closed (and unlocked) only now: until the rename no sweep may take the temporary.
        d->device->close();
        d->device.reset();
        if (st == tsOk) {
            SyncFolder(QFileInfo(d->target).path());
            noteOutcome(d->target, QString());
            return tsOk;
        }
        return d->fail(st, reason, error);
    } catch (...) {
        d->drop();
        return d->fail(tsWriteError, QString());
    }
}

void TOutputFile::Cancel()
{
    d->drop();
}

int TOutputFile::Status() const
{
    return d->status;
}

QString TOutputFile::Message() const
{
    return d->message;
}

QString TOutputFile::Target() const
{
    return d->target;
}

int WriteOutputFile(const QString& target, const QByteArray& bytes, QString* message)
{
    return WriteOutputFile(
        target,
        [&bytes](QIODevice& device) { return device.write(bytes) == bytes.size() ? tsOk : int(tsWriteError); },
        message);
}

int WriteOutputFile(const QString& target, const std::function<int(QIODevice&)>& write, QString* message)
{
    TOutputFile file;
    int st = file.Open(target);
    if (st == tsOk) {
        try {
            st = write(*file.Device());
        } catch (...) {
            st = tsWriteError;
        }
        st = file.Commit(st);
    }
    if (message)
        *message = st == tsOk ? QString() : file.Message();
    return st;
}

int AppendToOutputFile(const QString& target, const QByteArray& bytes)
{
    const int fd = ::open(pathBytes(target).constData(), O_WRONLY | O_APPEND | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return FileStatusOfErrno(errno, tsAccessDenied);
    struct stat s {};
    int st = tsOk;
    if (::fstat(fd, &s) != 0 || !S_ISREG(s.st_mode) || !(s.st_mode & S_IWUSR))
        st = tsAccessDenied;
    else if (!WriteAllToDescriptor(fd, bytes.constData(), static_cast<std::size_t>(bytes.size())))
        st = FileStatusOfErrno(errno, tsWriteError);
    ::close(fd);
    return st;
}

#include "OutputFile.h"

#include "SaveTransaction.h"
#include "TextFiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <array>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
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

}  // namespace

void SetSaveFaultHook(std::function<int(const char*, const QString&)> hook)
{
    outputFaultHook() = std::move(hook);
}

int OutputFaultStep(const char* step, const QString& file)
{
    return outputFaultHook() ? outputFaultHook()(step, file) : 0;
}

int OutputEntryStatus(const QString& path, QString& reason, const QString& consequence)
{
    struct stat s {};
    if (::lstat(pathBytes(path).constData(), &s) != 0) {
        if (errno == ENOENT)
            return tsOk;
        const int st = FileStatusOfErrno(errno, tsAccessDenied);
        reason = quotedPath(path) + QStringLiteral(" cannot be reached:") + consequence;
        return st;
    }
    if (S_ISREG(s.st_mode))
        return tsOk;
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
                reason = quotedPath(missing[i]) + QStringLiteral(" could not be created as a folder:") + nothingWritten;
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

    int fail(int st, const QString& why)
    {
        if (status == tsOk) {
            status = st;
            message = why.isEmpty() ? quotedPath(target) + QStringLiteral(" could not be written:") + nothingWritten : why;
        }
        return status;
    }
    void drop()
    {
        if (device && save) {
            save->Drop(device);
        } else if (device) {
            device->close();
            device.reset();
            ::unlink(pathBytes(temporary).constData());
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
        if (const int st = OutputFaultStep("create", d->target))
            return d->fail(st, QString());
        const QFileInfo info(d->target);
        d->temporary = info.path() + QStringLiteral("/.~") + info.fileName() + QStringLiteral(".tevo-out");
        const QByteArray temporary = pathBytes(d->temporary);
        ::unlink(temporary.constData());  // left by a write that died; a link there goes itself
        int fd = ::open(temporary.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
        if (fd < 0)
            return d->fail(FileStatusOfErrno(errno, tsAccessDenied), QString());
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
                    ::close(fd);
                    ::unlink(temporary.constData());
                    return d->fail(st, QString());
                }
            }
        }
        d->device = std::make_unique<QFile>();
        if (!d->device->open(fd, QIODevice::WriteOnly | (append ? QIODevice::Append : QIODevice::NotOpen),
                             QFileDevice::AutoCloseHandle)) {
            ::close(fd);
            d->device.reset();
            ::unlink(temporary.constData());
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
    try {
        if (st == tsOk)
            st = OutputFaultStep("write", d->target);
        if (st == tsOk && (!d->device->flush() || d->device->error() != QFileDevice::NoError))
            st = tsWriteError;
        if (st == tsOk && ::fsync(d->device->handle()) != 0)
            st = FileStatusOfErrno(errno, tsWriteError);
        d->device->close();
        d->device.reset();
        QString reason;
        // The last look before the rename: the target may have been swapped meanwhile.
        // A target swapped meanwhile is a write that failed, told with the reason.
        if (st == tsOk && OutputEntryStatus(d->target, reason, nothingWritten) != tsOk)
            st = tsWriteError;
        if (st == tsOk)
            st = OutputFaultStep("rename", d->target);
        if (st == tsOk && ::rename(pathBytes(d->temporary).constData(), pathBytes(d->target).constData()) != 0)
            st = FileStatusOfErrno(errno, tsWriteError);
        if (st == tsOk) {
            SyncFolder(QFileInfo(d->target).path());
            return tsOk;
        }
        ::unlink(pathBytes(d->temporary).constData());
        return d->fail(st, reason);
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
    if (::fstat(fd, &s) != 0 || !S_ISREG(s.st_mode))
        st = tsAccessDenied;
    else if (!WriteAllToDescriptor(fd, bytes.constData(), static_cast<std::size_t>(bytes.size())))
        st = FileStatusOfErrno(errno, tsWriteError);
    ::close(fd);
    return st;
}

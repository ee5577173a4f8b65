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

struct TSaveTransaction::Entry {
    QString target;
    QString temporary;
    bool complete = false;  // written whole, flushed and synced
    bool created = false;   // the open writer made the temporary (dropping it loses nothing else)
    QFile* device = nullptr;
};

namespace {

thread_local TSaveTransaction* activeTransaction = nullptr;

std::function<int(const char*, const QString&)>& faultHook()
{
    static std::function<int(const char*, const QString&)> hook;
    return hook;
}

int step(const char* name, const QString& file)
{
    return faultHook() ? faultHook()(name, file) : 0;
}

const QLatin1String journalHeader("Tevo save journal 1");
const QLatin1String journalEnd("end");

QByteArray encoded(const QString& path)
{
    return QFile::encodeName(path);
}

QString cleanAbsolute(const QString& path)
{
    return QDir::cleanPath(QFileInfo(path).absoluteFilePath());
}

QString temporaryOf(const QString& target, const QString& name)
{
    const QFileInfo info(target);
    return info.path() + QLatin1Char('/') + SaveTemporaryPrefix(name) + QStringLiteral("f.") + info.fileName();
}

QString journalOf(const QString& folder, const QString& name)
{
    return folder + QLatin1Char('/') + SaveTemporaryPrefix(name) + QStringLiteral("journal");
}

// Whether an entry may be replaced by a file of the save: absent or a regular file.
int entryKind(const QString& path, QString& reason)
{
    struct stat s {};
    if (::lstat(encoded(path).constData(), &s) != 0)
        return errno == ENOENT ? tsOk : FileStatusOfErrno(errno, tsAccessDenied);
    if (S_ISREG(s.st_mode))
        return tsOk;
    const QString quoted = QLatin1Char('"') + path + QLatin1Char('"');
    if (S_ISLNK(s.st_mode))
        reason = quoted + QStringLiteral(" is a symbolic link, not a file of the project folder: nothing was saved.");
    else if (S_ISDIR(s.st_mode))
        reason = quoted + QStringLiteral(" is a folder where a file belongs: nothing was saved.");
    else
        reason = quoted + QStringLiteral(" is a device or pipe, not a file of the project folder: nothing was saved.");
    return tsAccessDenied;
}

bool isRealFolder(const QString& path)
{
    struct stat s {};
    return ::lstat(encoded(path).constData(), &s) == 0 && S_ISDIR(s.st_mode);
}

void syncFolder(const QString& folder)
{
    const int fd = ::open(encoded(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}

bool writeAll(int fd, const char* data, size_t size)
{
    while (size > 0) {
        const ssize_t n = ::write(fd, data, size);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        data += n;
        size -= static_cast<size_t>(n);
    }
    return true;
}

// Opens a file for reading only when it is a regular file (a pipe must not hang the save).
int openRegularForReading(const QString& path, int& fd)
{
    fd = ::open(encoded(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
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

// Copies what is left of the open file in into out; 0, 100 or 101.
int copyDescriptor(int in, int out)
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
        if (!writeAll(out, chunk.data(), static_cast<size_t>(n)))
            return FileStatusOfErrno(errno, tsWriteError);
    }
}

// A target of a journal: a file name in the folder or in one of its sub-folders.
bool validJournalTarget(const QString& relative)
{
    const QStringList parts = relative.split(QLatin1Char('/'));
    if (parts.isEmpty() || parts.size() > 2)
        return false;
    for (const QString& part : parts)
        if (part.isEmpty() || part == QLatin1String(".") || part == QLatin1String(".."))
            return false;
    return true;
}

// Puts the temporaries of a committed save in their targets' places and removes the journal.
int applyJournal(const QString& folder, const QString& name, const QStringList& targets)
{
    QStringList folders{folder};
    for (const QString& relative : targets) {
        const QString target = folder + QLatin1Char('/') + relative;
        const QString temporary = temporaryOf(target, name);
        struct stat s {};
        if (::lstat(encoded(temporary).constData(), &s) != 0)
            continue;  // already in its place
        if (!S_ISREG(s.st_mode)) {
            ::unlink(encoded(temporary).constData());
            continue;
        }
        if (const int st = step("rename", target))
            return st;
        // Replaces the folder entry; a link found there is replaced, never followed.
        if (::rename(encoded(temporary).constData(), encoded(target).constData()) != 0)
            return FileStatusOfErrno(errno, tsWriteError);
        const QString parent = QFileInfo(target).path();
        if (!folders.contains(parent))
            folders << parent;
    }
    for (const QString& f : folders)
        syncFolder(f);
    const QString journal = journalOf(folder, name);
    if (const int st = step("done", journal))
        return st;
    if (::unlink(encoded(journal).constData()) != 0 && errno != ENOENT)
        return FileStatusOfErrno(errno, tsWriteError);
    syncFolder(folder);
    return tsOk;
}

// Removes the temporaries of the save's name from the folder and its sub-folders.
void removeTemporaries(const QString& folder, const QString& name)
{
    const QString prefix = SaveTemporaryPrefix(name);
    QStringList folders{folder};
    const QDir root(folder);
    for (const QString& sub : root.entryList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden | QDir::NoSymLinks))
        folders << root.filePath(sub);
    for (const QString& f : folders) {
        const QDir dir(f);
        // No name filter: a project's name may hold wildcard characters.
        for (const QString& entry : dir.entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot))
            if (entry.startsWith(prefix))
                ::unlink(encoded(dir.filePath(entry)).constData());  // never a folder; a link itself goes
    }
}

}  // namespace

QString SaveTemporaryPrefix(const QString& name)
{
    return QStringLiteral(".~") + name + QStringLiteral(".tevo-save.");
}

void SetSaveFaultHook(std::function<int(const char*, const QString&)> hook)
{
    faultHook() = std::move(hook);
}

TSaveTransaction* ActiveSaveTransaction()
{
    return activeTransaction;
}

TSaveScope::TSaveScope(TSaveTransaction* transaction) : previous_(activeTransaction)
{
    activeTransaction = transaction;
}

TSaveScope::~TSaveScope()
{
    activeTransaction = previous_;
}

int RecoverSave(const QString& folderName, const QString& name)
{
    try {
        const QString folder = cleanAbsolute(folderName);
        const QString journal = journalOf(folder, name);
        struct stat s {};
        if (::lstat(encoded(journal).constData(), &s) == 0) {
            QStringList targets;
            bool valid = false;
            int fd = -1;
            if (S_ISREG(s.st_mode) && s.st_size < (64 << 20) && openRegularForReading(journal, fd) == tsOk) {
                QFile file;
                if (file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
                    const QStringList lines = QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'));
                    // Written whole before its rename; a journal that is not is no commit of ours.
                    valid = lines.size() >= 3 && lines.front() == journalHeader && lines.back().isEmpty() &&
                            lines[lines.size() - 2] == journalEnd;
                    for (qsizetype i = 1; valid && i + 2 < lines.size(); ++i) {
                        valid = validJournalTarget(lines[i]);
                        const QString parent = QFileInfo(folder + QLatin1Char('/') + lines[i]).path();
                        valid = valid && (parent == folder || isRealFolder(parent));
                        targets << lines[i];
                    }
                } else {
                    ::close(fd);
                }
            }
            if (valid) {
                if (const int st = applyJournal(folder, name, targets))
                    return st;
            } else {
                ::unlink(encoded(journal).constData());
            }
        }
        removeTemporaries(folder, name);
        return tsOk;
    } catch (...) {
        return tsWriteError;
    }
}

TSaveTransaction::TSaveTransaction(const QString& folder, const QString& name)
    : folder_(cleanAbsolute(folder)), name_(name)
{
    // A save of the same name must not leave its temporaries to an older journal.
    if (const int st = RecoverSave(folder_, name_))
        Fail(st, QStringLiteral("An interrupted save in \"") + folder_ + QStringLiteral("\" could not be finished."));
}

TSaveTransaction::~TSaveTransaction()
{
    if (activeTransaction == this)
        activeTransaction = nullptr;
    Abandon();
}

TSaveTransaction::Entry* TSaveTransaction::entryOf(const QFile* device)
{
    for (auto& e : entries_)
        if (device && e->device == device)
            return e.get();
    return nullptr;
}

int TSaveTransaction::checkTarget(const QString& target, QString& reason) const
{
    const QString parent = QFileInfo(target).path();
    if (parent != folder_ && (QFileInfo(parent).path() != folder_ || !isRealFolder(parent))) {
        reason = QLatin1Char('"') + target + QStringLiteral("\" lies outside the project folder: nothing was saved.");
        return tsAccessDenied;
    }
    return entryKind(target, reason);
}

int TSaveTransaction::CheckTarget(const QString& targetName)
{
    const QString target = cleanAbsolute(targetName);
    QString reason;
    const int st = checkTarget(target, reason);
    if (st != tsOk)
        Fail(st, reason.isEmpty() ? QLatin1Char('"') + target + QStringLiteral("\" cannot be written.") : reason);
    return st;
}

bool TSaveTransaction::Writes(const QString& target) const
{
    const QString t = cleanAbsolute(target);
    for (const auto& e : entries_)
        if (e->target == t)
            return true;
    return false;
}

QStringList TSaveTransaction::Targets() const
{
    QStringList targets;
    for (const auto& e : entries_)
        targets << e->target;
    return targets;
}

void TSaveTransaction::Fail(int status, const QString& message)
{
    if (status_ != 0 || status == 0)
        return;
    status_ = status;
    message_ = message;
}

void TSaveTransaction::OnAbandon(std::function<void()> undo)
{
    if (!done_)
        undo_.push_back(std::move(undo));
}

int TSaveTransaction::Open(const QString& targetName, bool append, std::unique_ptr<QFile>& device)
{
    device.reset();
    if (done_)
        return tsAccessDenied;
    if (status_ != 0)
        return status_;
    const QString target = cleanAbsolute(targetName);
    try {
        QString reason;
        if (const int st = checkTarget(target, reason)) {
            Fail(st, reason.isEmpty() ? QLatin1Char('"') + target + QStringLiteral("\" cannot be written.") : reason);
            return st;
        }
        Entry* entry = nullptr;
        for (auto& e : entries_)
            if (e->target == target)
                entry = e.get();
        const QString failed = QLatin1Char('"') + target + QStringLiteral("\" could not be written.");
        int fd = -1;
        if (entry) {
            if (entry->device) {
                Fail(tsAccessDenied, failed);
                return tsAccessDenied;
            }
            fd = ::open(encoded(entry->temporary).constData(),
                        O_WRONLY | O_NOFOLLOW | O_CLOEXEC | (append ? O_APPEND : O_TRUNC));
            if (fd < 0) {
                const int st = FileStatusOfErrno(errno, tsWriteError);
                Fail(st, failed);
                return st;
            }
            entry->created = false;
        } else {
            struct stat s {};
            const bool exists = ::lstat(encoded(target).constData(), &s) == 0;
            if (append && !exists)
                return tsFileNotFound;
            if (const int st = step("create", target)) {
                Fail(st, failed);
                return st;
            }
            auto fresh = std::make_unique<Entry>();
            fresh->target = target;
            fresh->temporary = temporaryOf(target, name_);
            const QByteArray temporary = encoded(fresh->temporary);
            ::unlink(temporary.constData());  // left by a save that died
            fd = ::open(temporary.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
            if (fd < 0) {
                const int st = FileStatusOfErrno(errno, tsWriteError);
                Fail(st, failed);
                return st;
            }
            fresh->created = true;
            entry = fresh.get();
            entries_.push_back(std::move(fresh));
            if (exists) {
                ::fchmod(fd, s.st_mode & 07777);  // the new file keeps the old one's permissions
                if (append) {
                    int in = -1;
                    int st = openRegularForReading(target, in);
                    if (st == tsOk) {
                        st = copyDescriptor(in, fd);
                        ::close(in);
                    }
                    if (st != tsOk) {
                        ::close(fd);
                        Fail(st, failed);
                        return st;
                    }
                }
            }
        }
        auto file = std::make_unique<QFile>();
        if (!file->open(fd, QIODevice::WriteOnly | (append ? QIODevice::Append : QIODevice::NotOpen),
                        QFileDevice::AutoCloseHandle)) {
            ::close(fd);
            Fail(tsWriteError, failed);
            return tsWriteError;
        }
        entry->complete = false;
        entry->device = file.get();
        device = std::move(file);
        return tsOk;
    } catch (...) {
        Fail(tsWriteError, QLatin1Char('"') + target + QStringLiteral("\" could not be written."));
        return tsWriteError;
    }
}

int TSaveTransaction::Finish(std::unique_ptr<QFile>& device, int status)
{
    Entry* entry = entryOf(device.get());
    if (!entry) {
        device.reset();
        return status != 0 ? status : tsWriteError;
    }
    try {
        if (status == 0)
            status = step("write", entry->target);
        if (status == 0 && (!device->flush() || device->error() != QFileDevice::NoError))
            status = tsWriteError;
        if (status == 0 && ::fsync(device->handle()) != 0)
            status = FileStatusOfErrno(errno, tsWriteError);
    } catch (...) {
        status = tsWriteError;
    }
    device->close();
    device.reset();
    entry->device = nullptr;
    if (status != 0) {
        Fail(status, QLatin1Char('"') + entry->target + QStringLiteral("\" could not be written: nothing was saved."));
        return status;
    }
    entry->complete = true;
    return tsOk;
}

void TSaveTransaction::Drop(std::unique_ptr<QFile>& device)
{
    Entry* entry = entryOf(device.get());
    if (device)
        device->close();
    device.reset();
    if (!entry)
        return;
    entry->device = nullptr;
    if (!entry->created) {
        // What this save wrote for it earlier is gone with it.
        Fail(tsWriteError, QLatin1Char('"') + entry->target + QStringLiteral("\" was not written whole."));
        return;
    }
    ::unlink(encoded(entry->temporary).constData());
    for (auto it = entries_.begin(); it != entries_.end(); ++it)
        if (it->get() == entry) {
            entries_.erase(it);
            break;
        }
}

int TSaveTransaction::MakeFolder(const QString& folderName)
{
    if (done_)
        return tsAccessDenied;
    if (status_ != 0)
        return status_;
    const QString folder = cleanAbsolute(folderName);
    if (QFileInfo(folder).path() != folder_) {
        Fail(tsAccessDenied, QLatin1Char('"') + folder + QStringLiteral("\" lies outside the project folder: nothing was saved."));
        return tsAccessDenied;
    }
    struct stat s {};
    if (::lstat(encoded(folder).constData(), &s) == 0) {
        if (S_ISDIR(s.st_mode))
            return tsOk;
        Fail(tsAccessDenied, QLatin1Char('"') + folder +
                                 (S_ISLNK(s.st_mode) ? QStringLiteral("\" is a symbolic link, not a folder of the project: nothing was saved.")
                                                     : QStringLiteral("\" is no folder: nothing was saved.")));
        return tsAccessDenied;
    }
    if (::mkdir(encoded(folder).constData(), 0777) != 0) {
        const int st = FileStatusOfErrno(errno, tsAccessDenied);
        Fail(st, QLatin1Char('"') + folder + QStringLiteral("\" could not be created: nothing was saved."));
        return st;
    }
    return tsOk;
}

int TSaveTransaction::Copy(const QString& source, const QString& target)
{
    int in = -1;
    if (const int st = openRegularForReading(source, in))
        return st;
    std::unique_ptr<QFile> out;
    int st = Open(target, false, out);
    if (st == tsOk) {
        st = copyDescriptor(in, out->handle());
        st = Finish(out, st);
    }
    ::close(in);
    return st;
}

void TSaveTransaction::Abandon()
{
    if (done_)
        return;
    done_ = true;
    for (auto& e : entries_) {
        if (e->device)
            e->device->close();
        ::unlink(encoded(e->temporary).constData());
    }
    entries_.clear();
    // Latest change first.
    for (auto it = undo_.rbegin(); it != undo_.rend(); ++it)
        (*it)();
    undo_.clear();
}

int TSaveTransaction::Commit()
{
    if (done_)
        return status_ != 0 ? status_ : tsAccessDenied;
    if (status_ == 0)
        for (const auto& e : entries_)
            if (!e->complete)
                Fail(tsWriteError, QLatin1Char('"') + e->target + QStringLiteral("\" was not written whole."));
    const QString journal = journalOf(folder_, name_);
    const QString fresh = journal + QStringLiteral(".new");
    auto failed = [&](int st, const QString& message) {
        Fail(st, message);
        ::unlink(encoded(fresh).constData());
        Abandon();
        return status_;
    };
    if (status_ != 0)
        return failed(status_, message_);
    try {
        const QString notCommitted = QStringLiteral("The save's journal could not be written: nothing was saved.");
        if (const int st = step("journal", journal))
            return failed(st, notCommitted);
        QByteArray text = QByteArray(journalHeader.data(), journalHeader.size()) + '\n';
        for (const auto& e : entries_)
            text += e->target.mid(folder_.size() + 1).toUtf8() + '\n';
        text += QByteArray(journalEnd.data(), journalEnd.size()) + '\n';
        const QByteArray freshName = encoded(fresh);
        ::unlink(freshName.constData());
        const int fd = ::open(freshName.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
        if (fd < 0)
            return failed(FileStatusOfErrno(errno, tsWriteError), notCommitted);
        const bool written = writeAll(fd, text.constData(), static_cast<size_t>(text.size())) && ::fsync(fd) == 0;
        const int writeErrno = errno;
        ::close(fd);
        if (!written)
            return failed(FileStatusOfErrno(writeErrno, tsWriteError), notCommitted);

        // The last look before the commit: every target still a regular file or absent.
        for (const auto& e : entries_) {
            QString reason;
            if (const int st = checkTarget(e->target, reason))
                return failed(st, reason);
        }
        if (const int st = step("commit", journal))
            return failed(st, notCommitted);
        if (::rename(freshName.constData(), encoded(journal).constData()) != 0)
            return failed(FileStatusOfErrno(errno, tsWriteError), notCommitted);
        syncFolder(folder_);
    } catch (...) {
        return failed(tsWriteError, QStringLiteral("The save could not be committed."));
    }
    // Committed: from here on the save is finished, now or by the next open.
    done_ = true;
    undo_.clear();
    QStringList targets;
    for (const auto& e : entries_)
        targets << e->target.mid(folder_.size() + 1);
    entries_.clear();
    const int st = applyJournal(folder_, name_, targets);
    if (st != 0) {
        status_ = st;
        message_ = QStringLiteral("The save was committed but not completed in \"") + folder_ +
                   QStringLiteral("\"; it is completed when the project is opened again.");
    }
    return st;
}

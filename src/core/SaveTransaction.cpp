#include "SaveTransaction.h"

#include "OutputFile.h"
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
    bool remove = false;    // the commit removes the target instead of replacing it
    QFile* device = nullptr;
};

namespace {

thread_local TSaveTransaction* activeTransaction = nullptr;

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
    return OutputEntryStatus(path, reason, QStringLiteral(" nothing was saved."));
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
    for (const QString& line : targets) {
        if (line.startsWith(QLatin1Char('/'))) {
            // A member the save has no data for: only a regular file goes, a link itself is kept.
            const QString target = folder + line;
            struct stat s {};
            if (::lstat(encoded(target).constData(), &s) == 0 && S_ISREG(s.st_mode)) {
                if (const int st = OutputFaultStep("rename", target))
                    return st;
                if (::unlink(encoded(target).constData()) != 0 && errno != ENOENT)
                    return FileStatusOfErrno(errno, tsWriteError);
            }
            continue;
        }
        const QString relative = line;
        const QString target = folder + QLatin1Char('/') + relative;
        const QString temporary = temporaryOf(target, name);
        struct stat s {};
        if (::lstat(encoded(temporary).constData(), &s) != 0)
            continue;  // already in its place
        if (!S_ISREG(s.st_mode)) {
            ::unlink(encoded(temporary).constData());
            continue;
        }
        if (const int st = OutputFaultStep("rename", target))
            return st;
        // Replaces the folder entry; a link found there is replaced, never followed.
        if (::rename(encoded(temporary).constData(), encoded(target).constData()) != 0)
            return FileStatusOfErrno(errno, tsWriteError);
        const QString parent = QFileInfo(target).path();
        if (!folders.contains(parent))
            folders << parent;
    }
    for (const QString& f : folders)
        SyncFolder(f);
    const QString journal = journalOf(folder, name);
    if (const int st = OutputFaultStep("done", journal))
        return st;
    if (::unlink(encoded(journal).constData()) != 0 && errno != ENOENT)
        return FileStatusOfErrno(errno, tsWriteError);
    SyncFolder(folder);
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
            if (S_ISREG(s.st_mode) && s.st_size < (64 << 20) && OpenRegularDescriptor(journal, fd) == tsOk) {
                QFile file;
                if (file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
                    const QStringList lines = QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'));
                    // Written whole before its rename; a journal that is not is no commit of ours.
                    valid = lines.size() >= 3 && lines.front() == journalHeader && lines.back().isEmpty() &&
                            lines[lines.size() - 2] == journalEnd;
                    for (qsizetype i = 1; valid && i + 2 < lines.size(); ++i) {
                        const QString relative = lines[i].startsWith(QLatin1Char('/')) ? lines[i].mid(1) : lines[i];
                        valid = validJournalTarget(relative);
                        const QString parent = QFileInfo(folder + QLatin1Char('/') + relative).path();
                        valid = valid && (parent == folder || IsRealFolder(parent));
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
    if (parent != folder_ && (QFileInfo(parent).path() != folder_ || !IsRealFolder(parent))) {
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
        if (e->target == t && !e->remove)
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
            if (entry->device || entry->remove) {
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
            if (const int st = OutputFaultStep("create", target)) {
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
                    int st = OpenRegularDescriptor(target, in);
                    if (st == tsOk) {
                        st = CopyDescriptor(in, fd);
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
            status = OutputFaultStep("write", entry->target);
        if (status == 0 && (!device->flush() || device->error() != QFileDevice::NoError))
            status = tsWriteError;
    } catch (...) {
        status = tsWriteError;
    }
    // Synced once at the commit: a file appended to piece by piece is not forced to disk each time.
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
    if (const int st = OpenRegularDescriptor(source, in))
        return st;
    std::unique_ptr<QFile> out;
    int st = Open(target, false, out);
    if (st == tsOk) {
        st = CopyDescriptor(in, out->handle());
        st = Finish(out, st);
    }
    ::close(in);
    return st;
}

int TSaveTransaction::Remove(const QString& targetName)
{
    if (done_)
        return tsAccessDenied;
    if (status_ != 0)
        return status_;
    const QString target = cleanAbsolute(targetName);
    QString reason;
    if (const int st = checkTarget(target, reason)) {
        Fail(st, reason);
        return st;
    }
    for (const auto& e : entries_)
        if (e->target == target) {
            Fail(tsAccessDenied, QLatin1Char('"') + target + QStringLiteral("\" is both written and removed: nothing was saved."));
            return tsAccessDenied;
        }
    auto entry = std::make_unique<Entry>();
    entry->target = target;
    entry->remove = true;
    entry->complete = true;
    entries_.push_back(std::move(entry));
    return tsOk;
}

int WriteAsOneSet(const QString& folder, const QString& name, const std::function<int(TSaveTransaction&)>& write,
                  QString* message)
{
    if (TSaveTransaction* active = ActiveSaveTransaction()) {
        const int st = write(*active);
        if (message)
            *message = active->Message();
        return st;
    }
    TSaveTransaction set(folder, name);
    int st = tsOk;
    {
        const TSaveScope scope(&set);
        try {
            st = write(set);
        } catch (...) {
            st = tsWriteError;
        }
    }
    if (st != tsOk) {
        set.Fail(st, QStringLiteral("Nothing was written."));
        set.Abandon();
    } else {
        st = set.Commit();
    }
    if (message)
        *message = st == tsOk ? QString() : set.Message();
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
        if (!e->remove)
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
        for (const auto& e : entries_) {
            if (e->remove)
                continue;
            const int fd = ::open(encoded(e->temporary).constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
            const bool synced = fd >= 0 && ::fsync(fd) == 0;
            const int syncErrno = errno;
            if (fd >= 0)
                ::close(fd);
            if (!synced)
                return failed(FileStatusOfErrno(syncErrno, tsWriteError),
                              QLatin1Char('"') + e->target + QStringLiteral("\" could not be written: nothing was saved."));
        }
        if (const int st = OutputFaultStep("journal", journal))
            return failed(st, notCommitted);
        QByteArray text = QByteArray(journalHeader.data(), journalHeader.size()) + '\n';
        for (const auto& e : entries_)
            text += (e->remove ? QByteArray("/") : QByteArray()) + e->target.mid(folder_.size() + 1).toUtf8() + '\n';
        text += QByteArray(journalEnd.data(), journalEnd.size()) + '\n';
        const QByteArray freshName = encoded(fresh);
        ::unlink(freshName.constData());
        const int fd = ::open(freshName.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
        if (fd < 0)
            return failed(FileStatusOfErrno(errno, tsWriteError), notCommitted);
        const bool written = WriteAllToDescriptor(fd, text.constData(), static_cast<size_t>(text.size())) && ::fsync(fd) == 0;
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
        if (const int st = OutputFaultStep("commit", journal))
            return failed(st, notCommitted);
        if (::rename(freshName.constData(), encoded(journal).constData()) != 0)
            return failed(FileStatusOfErrno(errno, tsWriteError), notCommitted);
        SyncFolder(folder_);
    } catch (...) {
        return failed(tsWriteError, QStringLiteral("The save could not be committed."));
    }
    // Committed: from here on the save is finished, now or by the next open.
    done_ = true;
    undo_.clear();
    QStringList targets;
    for (const auto& e : entries_)
        targets << (e->remove ? QStringLiteral("/") : QString()) + e->target.mid(folder_.size() + 1);
    entries_.clear();
    const int st = applyJournal(folder_, name_, targets);
    if (st != 0) {
        status_ = st;
        message_ = QStringLiteral("The save was committed but not completed in \"") + folder_ +
                   QStringLiteral("\"; it is completed when the project is opened again.");
    }
    return st;
}

#include "SaveTransaction.h"

#include "OutputFile.h"
#include "TextFiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <array>
#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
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

const QLatin1String journalHeader("Tevo save journal 2");
const QLatin1String journalEnd("end");
const QLatin1String pendingSuffix(".pending");
const QLatin1String journalSuffix(".journal");

QByteArray encoded(const QString& path)
{
    return QFile::encodeName(path);
}

QString cleanAbsolute(const QString& path)
{
    return QDir::cleanPath(QFileInfo(path).absoluteFilePath());
}

// The journal's name up to its random part.
QString journalStem(const QString& folder, const QString& name)
{
    return folder + QLatin1Char('/') + SaveTemporaryPrefix(name);
}

QString temporaryOf(const QString& target, const QString& name, const QString& token)
{
    const QFileInfo info(target);
    return info.path() + QLatin1Char('/') + SaveTemporaryPrefix(name) + token + QStringLiteral(".f.") + info.fileName();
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

// Commits into one folder one after the other, so that two saves of one project never mix their
// files. Where the folder cannot be locked (some shares) the commit goes on without.
class TFolderLock {
public:
    explicit TFolderLock(const QString& folder)
        : fd_(::open(encoded(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC))
    {
        if (fd_ < 0)
            return;
        int locked;
        do
            locked = ::flock(fd_, LOCK_EX);
        while (locked != 0 && errno == EINTR);
    }
    ~TFolderLock()
    {
        if (fd_ >= 0)
            ::close(fd_);
    }
    TFolderLock(const TFolderLock&) = delete;
    TFolderLock& operator=(const TFolderLock&) = delete;

private:
    int fd_;
};

// The journal's targets (a removal with a leading "/"), those that lie inside the folder; false
// when the text is no journal of ours. committed: it was ended.
bool parseJournal(const QByteArray& text, const QString& folder, QStringList& targets, bool& committed)
{
    targets.clear();
    committed = false;
    // Killed while its first line was written: a journal that names nothing yet.
    if (QByteArray(journalHeader.data(), journalHeader.size()).append('\n').startsWith(text))
        return true;
    QStringList lines = QString::fromUtf8(text).split(QLatin1Char('\n'));
    if (lines.isEmpty() || lines.front() != journalHeader)
        return false;
    // A line without its line end was cut off while it was written.
    lines.removeLast();
    for (qsizetype i = 1; i < lines.size(); ++i) {
        if (lines[i] == journalEnd) {
            committed = i + 1 == lines.size();
            break;
        }
        const QString relative = lines[i].startsWith(QLatin1Char('/')) ? lines[i].mid(1) : lines[i];
        if (!validJournalTarget(relative))
            continue;
        const QString parent = QFileInfo(folder + QLatin1Char('/') + relative).path();
        if (parent == folder || IsRealFolder(parent))
            targets << lines[i];
    }
    return true;
}

QByteArray readDescriptor(int fd)
{
    QByteArray text;
    std::array<char, 1 << 16> chunk;
    ::lseek(fd, 0, SEEK_SET);
    while (text.size() < (64 << 20)) {
        const ssize_t n = ::read(fd, chunk.data(), chunk.size());
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        text.append(chunk.data(), n);
    }
    return text;
}

// Puts the temporaries of a committed save in their targets' places and removes the journal.
int applyJournal(const QString& folder, const QString& name, const QString& token, const QStringList& targets,
                 const QString& journal)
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
        const QString target = folder + QLatin1Char('/') + line;
        const QString temporary = temporaryOf(target, name, token);
        struct stat s {};
        // Already in its place, dropped by the save, or not the save's own file.
        if (::lstat(encoded(temporary).constData(), &s) != 0 || !S_ISREG(s.st_mode))
            continue;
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
    if (const int st = OutputFaultStep("done", journal))
        return st;
    if (::unlink(encoded(journal).constData()) != 0 && errno != ENOENT)
        return FileStatusOfErrno(errno, tsWriteError);
    SyncFolder(folder);
    return tsOk;
}

// Removes the temporaries that the journal of a save that never committed names: regular files of
// this user, only where the save wrote.
void removeNamedTemporaries(const QString& folder, const QString& name, const QString& token, const QStringList& targets)
{
    for (const QString& line : targets) {
        if (line.startsWith(QLatin1Char('/')))
            continue;
        const QByteArray temporary = encoded(temporaryOf(folder + QLatin1Char('/') + line, name, token));
        struct stat s {};
        if (::lstat(temporary.constData(), &s) == 0 && S_ISREG(s.st_mode) && s.st_uid == ::geteuid())
            ::unlink(temporary.constData());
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
        const QString prefix = SaveTemporaryPrefix(name);
        // The journals of this name: prefix, random part, ".pending" or ".journal".
        QStringList journals;
        const QDir dir(folder);
        for (const QString& entry : dir.entryList(QDir::Files | QDir::Hidden | QDir::System)) {
            if (!entry.startsWith(prefix))
                continue;
            const QString rest = entry.mid(prefix.size());
            const qsizetype dot = rest.indexOf(QLatin1Char('.'));
            if (dot < 0 || !IsOwnFileToken(QStringView(rest).left(dot)))
                continue;
            const QString suffix = rest.mid(dot);
            if (suffix == pendingSuffix || suffix == journalSuffix)
                journals << entry;
        }
        if (journals.isEmpty())
            return tsOk;
        const TFolderLock lock(folder);
        int status = tsOk;
        for (const QString& entry : journals) {
            const QString journal = dir.filePath(entry);
            // A journal still locked is a live save's.
            const int fd = TakeDeadFile(journal);
            if (fd < 0)
                continue;
            const QString token = entry.mid(prefix.size(), entry.indexOf(QLatin1Char('.'), prefix.size()) - prefix.size());
            QStringList targets;
            bool committed = false;
            if (parseJournal(readDescriptor(fd), folder, targets, committed)) {
                if (committed && entry.endsWith(journalSuffix)) {
                    if (const int st = applyJournal(folder, name, token, targets, journal))
                        status = st;
                } else {
                    removeNamedTemporaries(folder, name, token, targets);
                    ::unlink(encoded(journal).constData());
                }
            }
            ::close(fd);
        }
        return status;
    } catch (...) {
        return tsWriteError;
    }
}

TSaveTransaction::TSaveTransaction(const QString& folder, const QString& name)
    : folder_(cleanAbsolute(folder)), name_(name)
{
    // Whatever a save of that name that died left is finished or cleared first.
    if (const int st = RecoverSave(folder_, name_)) {
        Fail(st, QStringLiteral("An interrupted save in \"") + folder_ + QStringLiteral("\" could not be finished."));
        return;
    }
    // The save's own journal, held locked until the save is over.
    const int st = CreateOwnFile(journalStem(folder_, name_), pendingSuffix, journal_, journalFd_, &token_);
    if (st != tsOk || !note(journalHeader)) {
        Fail(st != tsOk ? st : int(tsWriteError),
             QLatin1Char('"') + folder_ + QStringLiteral("\" cannot be written: nothing was saved."));
        if (journalFd_ >= 0) {
            ::unlink(encoded(journal_).constData());
            ::close(journalFd_);
            journalFd_ = -1;
        }
    }
}

TSaveTransaction::~TSaveTransaction()
{
    if (activeTransaction == this)
        activeTransaction = nullptr;
    Abandon();
    if (journalFd_ >= 0)
        ::close(journalFd_);
}

bool TSaveTransaction::note(const QString& line)
{
    const QByteArray text = line.toUtf8() + '\n';
    return journalFd_ >= 0 && WriteAllToDescriptor(journalFd_, text.constData(), static_cast<std::size_t>(text.size()));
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
            fresh->temporary = temporaryOf(target, name_, token_);
            const QByteArray temporary = encoded(fresh->temporary);
            // Named in the journal before it exists, so that a save that dies leaves nothing unnamed.
            if (!note(target.mid(folder_.size() + 1))) {
                Fail(tsWriteError, failed);
                return tsWriteError;
            }
            // The save's own name: a file found under it is not the save's and stays.
            fd = ::open(temporary.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
            if (fd < 0) {
                const int st = errno == EEXIST ? int(tsAccessDenied) : FileStatusOfErrno(errno, tsWriteError);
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
    if (!note(QLatin1Char('/') + target.mid(folder_.size() + 1))) {
        Fail(tsWriteError, QLatin1Char('"') + target + QStringLiteral("\" could not be removed: nothing was saved."));
        return tsWriteError;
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
    // The journal last: until it goes, it names what may be left.
    if (journalFd_ >= 0) {
        ::unlink(encoded(journal_).constData());
        ::close(journalFd_);
        journalFd_ = -1;
    }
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
    auto failed = [&](int st, const QString& message) {
        Fail(st, message);
        Abandon();
        return status_;
    };
    if (status_ != 0)
        return failed(status_, message_);
    const QString committed = journalStem(folder_, name_) + token_ + journalSuffix;
    // Held from the last look to the last rename: another save's commit waits.
    std::unique_ptr<TFolderLock> folderLock;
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
        if (const int st = OutputFaultStep("journal", committed))
            return failed(st, notCommitted);
        if (!note(journalEnd) || ::fsync(journalFd_) != 0)
            return failed(FileStatusOfErrno(errno, tsWriteError), notCommitted);

        folderLock = std::make_unique<TFolderLock>(folder_);
        // The last look before the commit: every target still a regular file or absent.
        for (const auto& e : entries_) {
            QString reason;
            if (const int st = checkTarget(e->target, reason))
                return failed(st, reason);
        }
        if (const int st = OutputFaultStep("commit", committed))
            return failed(st, notCommitted);
        if (::rename(encoded(journal_).constData(), encoded(committed).constData()) != 0)
            return failed(FileStatusOfErrno(errno, tsWriteError), notCommitted);
        journal_ = committed;
        SyncFolder(folder_);
    } catch (...) {
        return failed(tsWriteError, QStringLiteral("The save could not be committed."));
    }
    // Committed: from here on the save is finished, now or by the next save or open.
    done_ = true;
    undo_.clear();
    QStringList targets;
    for (const auto& e : entries_)
        targets << (e->remove ? QStringLiteral("/") : QString()) + e->target.mid(folder_.size() + 1);
    entries_.clear();
    const int st = applyJournal(folder_, name_, token_, targets, journal_);
    // Unlocked only now: a journal left by a failure is the next open's to finish.
    ::close(journalFd_);
    journalFd_ = -1;
    if (st != 0) {
        status_ = st;
        message_ = QStringLiteral("The save was committed but not completed in \"") + folder_ +
                   QStringLiteral("\"; it is completed when the project is opened again.");
    }
    return st;
}

// ---- TProjectInUse -----------------------------------------------------------------------------
// Open-file-description locks: every holder's shared lock shows to every other holder, in another
// process or not, and closing some other descriptor of the file does not drop it.

namespace {

bool lockDescriptor(int fd, short type, bool wait)
{
    struct flock lock {};
    lock.l_type = type;
    lock.l_whence = SEEK_SET;
    int result;
    do
        result = ::fcntl(fd, wait ? F_OFD_SETLKW : F_OFD_SETLK, &lock);
    while (result != 0 && wait && errno == EINTR);
    return result == 0;
}

bool sameFile(int fd, const QString& path)
{
    struct stat open {};
    struct stat named {};
    return ::fstat(fd, &open) == 0 && ::lstat(encoded(path).constData(), &named) == 0 && open.st_dev == named.st_dev &&
           open.st_ino == named.st_ino;
}

}  // namespace

TProjectInUse::~TProjectInUse()
{
    Release();
}

bool TProjectInUse::Hold(const QString& projectFile)
{
    const QString file = cleanAbsolute(projectFile);
    if (file == file_ && fd_ >= 0) {
        struct flock probe {};
        probe.l_type = F_WRLCK;
        probe.l_whence = SEEK_SET;
        return ::fcntl(fd_, F_OFD_GETLK, &probe) == 0 && probe.l_type != F_UNLCK;
    }
    Release();
    file_ = file;
    const QFileInfo info(file);
    lock_ = info.path() + QStringLiteral("/.~") + info.fileName() + QStringLiteral(".tevo-open");
    const QByteArray lock = encoded(lock_);
    // A mark removed by its last holder between our open and our lock: once more with a new one.
    for (int attempt = 0; attempt < 10 && fd_ < 0; ++attempt) {
        int fd = ::open(lock.constData(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0666);
        if (fd < 0)
            fd = ::open(lock.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);  // another user's mark
        if (fd < 0)
            return false;
        struct stat s {};
        if (::fstat(fd, &s) != 0 || !S_ISREG(s.st_mode) || !lockDescriptor(fd, F_RDLCK, true)) {
            ::close(fd);
            return false;
        }
        if (sameFile(fd, lock_))
            fd_ = fd;
        else
            ::close(fd);
    }
    if (fd_ < 0)
        return false;
    // Our own shared lock never conflicts with a probe through the same descriptor.
    struct flock probe {};
    probe.l_type = F_WRLCK;
    probe.l_whence = SEEK_SET;
    return ::fcntl(fd_, F_OFD_GETLK, &probe) == 0 && probe.l_type != F_UNLCK;
}

void TProjectInUse::Release()
{
    if (fd_ >= 0) {
        // The last holder removes the mark; with another still holding it, it stays.
        if (lockDescriptor(fd_, F_WRLCK, false) && sameFile(fd_, lock_))
            ::unlink(encoded(lock_).constData());
        ::close(fd_);
    }
    fd_ = -1;
    file_.clear();
    lock_.clear();
}

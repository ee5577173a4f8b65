#include "SaveTransaction.h"

#include "OutputFile.h"
#include "ReadNotes.h"
#include "TextFiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <fcntl.h>
#include <grp.h>
#include <mutex>
#include <optional>
#include <pwd.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/xattr.h>
#include <thread>
#include <unistd.h>

struct TSaveTransaction::Entry {
    QString target;
    QString temporary;
    bool complete = false;  // written whole, flushed and synced
    bool created = false;   // the open writer made the temporary (dropping it loses nothing else)
    bool remove = false;    // the commit removes the target instead of replacing it
    bool fresh = false;     // a name no file had: the commit never puts it over a file that took it since
    QFile* device = nullptr;
};

namespace {

thread_local TSaveTransaction* activeTransaction = nullptr;
thread_local TProjectReadScope* activeRead = nullptr;
std::atomic<int> lockWaitMilliseconds{5000};

const QLatin1String journalHeader("Tevo save journal 3");
// Written before journals recorded their targets' identities: rolled forward as they are.
const QLatin1String unrecordedJournalHeader("Tevo save journal 2");
const QLatin1String journalEnd("end");
const QLatin1String pendingSuffix(".pending");
const QLatin1String journalSuffix(".journal");
// An identity line: "//" + the target's identity + " " + its temporary's + " " + the target line.
const QLatin1String identityMark("//");
const QLatin1String absent("-");

// The file system's limit of a name, in bytes; the save's name within a temporary's name is kept
// short enough that every name that fitted whole still does.
constexpr int nameLimit = 255;
constexpr int saveNameLimit = 113;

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
    const QString stem = SaveTemporaryPrefix(name) + token + QStringLiteral(".f.");
    const int room = nameLimit - static_cast<int>(stem.toUtf8().size());
    return info.path() + QLatin1Char('/') + stem + ShortFileNamePart(info.fileName(), room);
}

// What an entry is now: device, inode, size and modification time; "-" when there is none. A
// rename keeps all four, a new file or a new write changes them.
QString identityOf(const QString& path)
{
    struct stat s {};
    if (::lstat(encoded(path).constData(), &s) != 0)
        return absent;
    return QStringLiteral("%1:%2:%3:%4.%5")
        .arg(quint64(s.st_dev))
        .arg(quint64(s.st_ino))
        .arg(qint64(s.st_size))
        .arg(qint64(s.st_mtim.tv_sec))
        .arg(qint64(s.st_mtim.tv_nsec));
}

// Whether two identities are of one file by what a folder keeps wherever it is mounted: the size
// and the modification time. A remount or another port gives the file system another device
// number, and some file systems number their files anew at each mount; moved to another device,
// a file system may keep its times only to two seconds.
// Mends a committed save dropped when its folder came back under another device number.
bool sameIdentity(const QString& a, const QString& b)
{
    if (a == b)
        return true;
    const QStringList x = a.split(QLatin1Char(':'));
    const QStringList y = b.split(QLatin1Char(':'));
    if (x.size() != 4 || y.size() != 4 || x[2] != y[2])
        return false;
    if (x[0] == y[0])
        return x[3] == y[3];
    const auto nanoseconds = [](const QString& time, bool& ok) {
        const qsizetype dot = time.indexOf(QLatin1Char('.'));
        bool seconds = false;
        bool fraction = false;
        const qint64 t = time.left(dot).toLongLong(&seconds) * 1000000000 + time.mid(dot + 1).toLongLong(&fraction);
        ok = dot > 0 && seconds && fraction;
        return t;
    };
    bool ok = false;
    bool okToo = false;
    const qint64 t = nanoseconds(x[3], ok);
    const qint64 u = nanoseconds(y[3], okToo);
    return ok && okToo && std::llabs(t - u) < 2000000000;
}

QString userName(uid_t uid)
{
    struct passwd entry {};
    struct passwd* found = nullptr;
    std::array<char, 4096> buffer;
    if (::getpwuid_r(uid, &entry, buffer.data(), buffer.size(), &found) == 0 && found && found->pw_name)
        return QString::fromLocal8Bit(found->pw_name);
    return QString::number(uid);
}

// Whether an entry may be replaced by a file of the save: absent or a regular file.
int entryKind(const QString& path, QString& reason)
{
    return OutputEntryStatus(path, reason, QStringLiteral(" nothing was saved."));
}

// ": nothing was saved." and, where the system's error tells more, why before it.
QString nothingSaved(int error)
{
    const QString cause = WriteFailureCause(error);
    return (cause.isEmpty() ? QStringLiteral(": ") : QStringLiteral(": ") + cause + QStringLiteral("; ")) +
           QStringLiteral("nothing was saved.");
}

QString notWritten(const QString& target, int error)
{
    return QLatin1Char('"') + target + QStringLiteral("\" could not be written") + nothingSaved(error);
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

std::chrono::steady_clock::time_point lockDeadline()
{
    return std::chrono::steady_clock::now() + std::chrono::milliseconds(lockWaitMilliseconds.load());
}

// Tries lock until it succeeds or the deadline passes; true when it got it (or when locks are not
// supported there, which leaves the caller to go on without).
template <typename TryLock>
bool lockBefore(std::chrono::steady_clock::time_point deadline, TryLock tryLock)
{
    auto pause = std::chrono::microseconds(500);
    for (;;) {
        const int result = tryLock();
        if (result >= 0)
            return true;
        if (std::chrono::steady_clock::now() >= deadline)
            return false;
        std::this_thread::sleep_for(pause);
        pause = std::min<std::chrono::microseconds>(pause * 2, std::chrono::milliseconds(10));
    }
}

// flock without waiting: 1 taken, 0 not supported here, -1 held by another.
int tryFlock(int fd, int operation)
{
    for (;;) {
        if (::flock(fd, operation | LOCK_NB) == 0)
            return 1;
        if (errno == EINTR)
            continue;
        return errno == EWOULDBLOCK ? -1 : 0;
    }
}

// Commits into one folder one after the other, so that two saves of one project never mix their
// files, and never while a project of the folder is read. Where the folder cannot be locked (some
// shares) the commit goes on without.
class TFolderLock {
public:
    explicit TFolderLock(const QString& folder)
        : folder_(folder), fd_(::open(encoded(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC))
    {
    }
    ~TFolderLock()
    {
        if (fd_ >= 0)
            ::close(fd_);
    }
    TFolderLock(const TFolderLock&) = delete;
    TFolderLock& operator=(const TFolderLock&) = delete;

    // 0, or 5 with the message naming who holds the folder past the wait limit.
    int Lock(QString& message)
    {
        if (fd_ < 0 || lockBefore(lockDeadline(), [this] { return tryFlock(fd_, LOCK_EX); }))
            return tsOk;
        message = QLatin1Char('"') + folder_ + QStringLiteral("\" is locked by ") + LockHolders(folder_) +
                  QStringLiteral(", which reads or saves a project there.");
        return tsAccessDenied;
    }

private:
    QString folder_;
    int fd_;
};

// A journal as read: its targets (a removal with a leading "/") that lie inside the folder and, once
// committed, what each target and its temporary were at the commit.
struct TJournal {
    bool committed = false;
    bool recorded = false;  // written with identities
    QStringList targets;
    QSet<QString> fresh;  // targets under a name no file had ("./" lines): put in place replacing nothing
    QHash<QString, std::pair<QString, QString>> identities;  // target line -> (target's, temporary's)
};

// False when the text is no journal of ours.
bool parseJournal(const QByteArray& text, const QString& folder, TJournal& journal)
{
    journal = TJournal();
    // Killed while its first line was written: a journal that names nothing yet.
    for (const QLatin1String& header : {journalHeader, unrecordedJournalHeader})
        if (QByteArray(header.data(), header.size()).append('\n').startsWith(text))
            return true;
    QStringList lines = QString::fromUtf8(text).split(QLatin1Char('\n'));
    if (lines.isEmpty() || (lines.front() != journalHeader && lines.front() != unrecordedJournalHeader))
        return false;
    const bool recorded = lines.front() == journalHeader;
    // A line without its line end was cut off while it was written.
    lines.removeLast();
    for (qsizetype i = 1; i < lines.size(); ++i) {
        if (lines[i] == journalEnd) {
            journal.committed = i + 1 == lines.size();
            break;
        }
        if (recorded && lines[i].startsWith(identityMark)) {
            const QString rest = lines[i].mid(identityMark.size());
            const qsizetype first = rest.indexOf(QLatin1Char(' '));
            const qsizetype second = first < 0 ? -1 : rest.indexOf(QLatin1Char(' '), first + 1);
            if (second > 0)
                journal.identities.insert(rest.mid(second + 1), {rest.left(first), rest.mid(first + 1, second - first - 1)});
            continue;
        }
        const bool fresh = lines[i].startsWith(QLatin1String("./"));
        const QString relative = fresh ? lines[i].mid(2) : lines[i].startsWith(QLatin1Char('/')) ? lines[i].mid(1) : lines[i];
        if (!validJournalTarget(relative))
            continue;
        const QString parent = QFileInfo(folder + QLatin1Char('/') + relative).path();
        if (parent == folder || IsRealFolder(parent)) {
            journal.targets << (fresh ? relative : lines[i]);
            if (fresh)
                journal.fresh.insert(relative);
        }
    }
    journal.recorded = recorded && journal.committed;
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

// Reads a journal that this process does not hold (a live save's, another user's); owner is set
// even when it cannot be read.
bool readJournalFile(const QString& path, const QString& folder, TJournal& journal, uid_t& owner,
                     QByteArray* bytes = nullptr)
{
    struct stat s {};
    owner = ::lstat(encoded(path).constData(), &s) == 0 ? s.st_uid : ::geteuid();
    int fd = -1;
    if (OpenRegularDescriptor(path, fd) != tsOk)
        return false;
    const QByteArray text = readDescriptor(fd);
    ::close(fd);
    if (bytes)
        *bytes = text;
    return parseJournal(text, folder, journal);
}

// Whether every target of a committed journal is still as the commit left it: its temporary not
// yet in its place and the target as recorded, or already in its place. A journal written without
// identities cannot tell and counts as unchanged.
bool stillAsCommitted(const QString& folder, const QString& name, const QString& token, const TJournal& journal)
{
    if (!journal.recorded)
        return true;
    for (const QString& line : journal.targets) {
        const auto it = journal.identities.constFind(line);
        if (it == journal.identities.constEnd())
            return false;
        const auto& [target, temporary] = it.value();
        if (line.startsWith(QLatin1Char('/'))) {
            const QString now = identityOf(folder + line);
            if (!sameIdentity(now, target) && now != absent)
                return false;
            continue;
        }
        const QString path = folder + QLatin1Char('/') + line;
        const QString targetNow = identityOf(path);
        const QString temporaryNow = identityOf(temporaryOf(path, name, token));
        // A file under a name no file had goes where no file is: whatever took that name since stays.
        if (journal.fresh.contains(line)) {
            if (!sameIdentity(temporaryNow, temporary) && temporaryNow != absent)
                return false;
            continue;
        }
        const bool waiting = sameIdentity(temporaryNow, temporary) && sameIdentity(targetNow, target);
        const bool inPlace = temporaryNow == absent && sameIdentity(targetNow, temporary);
        if (!waiting && !inPlace)
            return false;
    }
    return true;
}

// The groups of the user, the main group first; none known for a user without an entry.
std::vector<gid_t> groupsOf(uid_t uid)
{
    struct passwd entry {};
    struct passwd* found = nullptr;
    std::array<char, 4096> buffer;
    if (::getpwuid_r(uid, &entry, buffer.data(), buffer.size(), &found) != 0 || !found || !found->pw_name)
        return {};
    std::vector<gid_t> groups(64);
    for (int attempt = 0; attempt < 4; ++attempt) {
        int count = static_cast<int>(groups.size());
        if (::getgrouplist(found->pw_name, found->pw_gid, groups.data(), &count) >= 0) {
            groups.resize(static_cast<size_t>(count));
            return groups;
        }
        groups.resize(static_cast<size_t>(std::max(count, 2 * static_cast<int>(groups.size()))));
    }
    return {found->pw_gid};
}

// Whether the folder's access control list lets the user write and search it (POSIX rules); none
// when the folder has no list, and its permission bits tell.
std::optional<bool> accessListLetsChange(const QString& path, const struct stat& folder, uid_t uid,
                                         const std::vector<gid_t>& groups)
{
    std::array<unsigned char, 8192> list;
    const ssize_t size = ::getxattr(encoded(path).constData(), "system.posix_acl_access", list.data(), list.size());
    const auto word = [&](ssize_t at, int bytes) {
        quint32 v = 0;
        for (int i = bytes - 1; i >= 0; --i)
            v = (v << 8) | list[static_cast<size_t>(at + i)];
        return v;
    };
    if (size < 4 || word(0, 4) != 2 || (size - 4) % 8 != 0)
        return std::nullopt;
    enum : quint32 { userObject = 1, user = 2, groupObject = 4, group = 8, mask = 0x10, other = 0x20 };
    constexpr int writeAndSearch = 3;
    int owner = 0, named = -1, others = 0, limit = 7;
    std::vector<int> groupGrants;
    const auto member = [&](quint32 gid) { return std::find(groups.begin(), groups.end(), gid_t(gid)) != groups.end(); };
    for (ssize_t at = 4; at < size; at += 8) {
        const quint32 tag = word(at, 2);
        const int perm = static_cast<int>(word(at + 2, 2) & 7);
        const quint32 id = word(at + 4, 4);
        if (tag == userObject)
            owner = perm;
        else if (tag == user && id == uid)
            named = perm;
        else if ((tag == groupObject && member(folder.st_gid)) || (tag == group && member(id)))
            groupGrants.push_back(perm);
        else if (tag == mask)
            limit = perm;
        else if (tag == other)
            others = perm;
    }
    const auto lets = [&](int perm) { return (perm & writeAndSearch) == writeAndSearch; };
    if (folder.st_uid == uid)
        return lets(owner);
    if (named >= 0)
        return lets(named & limit);
    if (!groupGrants.empty())
        return std::any_of(groupGrants.begin(), groupGrants.end(), [&](int perm) { return lets(perm & limit); });
    return lets(others);
}

// Whether the user may make and remove entries in the folder (by its access control list or its
// permission bits).
bool mayChangeFolder(const QString& path, const struct stat& folder, uid_t uid, const std::vector<gid_t>& groups)
{
    if (uid == 0)
        return true;
    // A folder shared through an access list: a save of a user it lets in is no stranger's.
    if (const std::optional<bool> lets = accessListLetsChange(path, folder, uid, groups))
        return *lets;
    if (folder.st_uid == uid)
        return (folder.st_mode & S_IWUSR) && (folder.st_mode & S_IXUSR);
    if (std::find(groups.begin(), groups.end(), folder.st_gid) != groups.end())
        return (folder.st_mode & S_IWGRP) && (folder.st_mode & S_IXGRP);
    return (folder.st_mode & S_IWOTH) && (folder.st_mode & S_IXOTH);
}

// Whether the user may replace or remove the entry (absent: make it) in the folder.
bool mayReplaceEntry(const QString& path, uid_t uid, const std::vector<gid_t>& groups)
{
    const QString parent = QFileInfo(path).path();
    struct stat folder {};
    if (::stat(encoded(parent).constData(), &folder) != 0 || !S_ISDIR(folder.st_mode) ||
        !mayChangeFolder(parent, folder, uid, groups))
        return false;
    struct stat entry {};
    // A sticky folder (a shared one) lets only the entry's owner or the folder's replace it.
    if ((folder.st_mode & S_ISVTX) && uid != 0 && folder.st_uid != uid &&
        ::lstat(encoded(path).constData(), &entry) == 0 && entry.st_uid != uid)
        return false;
    return true;
}

// Whether the owner of another user's committed journal could have made the save it records: put
// each of its files in its target's place (or removed the target). A journal that could not be read
// counts where its owner may change the folder's project file.
// Mends another user's journal that stopped or replaced a project its owner could not have saved.
bool writerCouldSave(uid_t owner, const QString& folder, const QString& name, const QString& token,
                     const TJournal* journal)
{
    if (owner == 0)
        return true;
    const std::vector<gid_t> groups = groupsOf(owner);
    const QString projectFile = name + QStringLiteral(".tvj");
    if (!journal)
        return mayReplaceEntry(folder + QLatin1Char('/') + projectFile, owner, groups);
    // Every save of the project writes its project file: a journal without it is no save of this
    // project (one forged in a shared folder), and neither stops a save nor is read.
    if (!journal->targets.contains(projectFile))
        return false;
    for (const QString& line : journal->targets) {
        const bool removed = line.startsWith(QLatin1Char('/'));
        const QString target = folder + (removed ? line : QLatin1Char('/') + line);
        if (!mayReplaceEntry(target, owner, groups))
            return false;
        if (removed)
            continue;
        // The file that takes the target's place is the writer's own: its temporary, or the target
        // once it is in place.
        struct stat file {};
        if (::lstat(encoded(temporaryOf(target, name, token)).constData(), &file) != 0 &&
            ::lstat(encoded(target).constData(), &file) != 0)
            return false;
        if (!S_ISREG(file.st_mode) || file.st_uid != owner)
            return false;
    }
    return true;
}

// A rename that replaces nothing: 0, or the error (EEXIST when the name is taken).
int renameWithoutReplacing(const QByteArray& from, const QByteArray& to)
{
    if (::renameat2(AT_FDCWD, from.constData(), AT_FDCWD, to.constData(), RENAME_NOREPLACE) == 0)
        return 0;
    if (errno != EINVAL && errno != ENOSYS && errno != ENOTSUP)
        return errno;
    // A file system without it: a second name, which never replaces, then the first one goes.
    if (::link(from.constData(), to.constData()) == 0) {
        ::unlink(from.constData());
        return 0;
    }
    if (errno != EPERM && errno != ENOTSUP && errno != EMLINK)
        return errno;
    // Nor links: the name is taken first, so that the rename replaces only what was made for it.
    const int fd = ::open(to.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0)
        return errno;
    ::close(fd);
    if (::rename(from.constData(), to.constData()) == 0)
        return 0;
    const int error = errno;
    ::unlink(to.constData());
    return error;
}

// The file a kept copy ("x.unread", "x.2.unread" ...) keeps: the save's target of that name.
QString keptFileOf(const QString& kept, const QStringList& targets)
{
    const QLatin1String suffix(".unread");
    if (!kept.endsWith(suffix))
        return kept;
    const QString base = kept.chopped(suffix.size());
    const auto isTarget = [&](const QString& r) { return targets.contains(r) || targets.contains(QLatin1Char('/') + r); };
    if (isTarget(base))
        return base;
    const qsizetype dot = base.lastIndexOf(QLatin1Char('.'));
    bool number = false;
    if (dot > 0)
        base.mid(dot + 1).toInt(&number);
    return number ? base.left(dot) : base;
}

// A file placed under a name no file had: the file it keeps, the name it was to take and the one it took.
struct TPlaced {
    QString File;
    QString Intended;
    QString Taken;
};

// Puts the temporaries of a committed save in their targets' places and removes the journal. A target
// under a name no file had replaces nothing: when a file took that name meanwhile, it takes the next
// free one of its kind (placed tells where it went).
int applyJournal(const QString& folder, const QString& name, const QString& token, const QStringList& targets,
                 const QSet<QString>& fresh, const QString& journal, std::vector<TPlaced>* placed = nullptr)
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
        if (fresh.contains(line)) {
            // Mends a kept file put in place by a plain rename over a file another program wrote under its name.
            const QString file = folder + QLatin1Char('/') + keptFileOf(line, targets);
            QString taken;
            for (int n = 0; taken.isEmpty(); ++n) {
                const QString candidate = n == 0 ? target
                                                 : file + (n == 1 ? QString() : QLatin1Char('.') + QString::number(n)) +
                                                       QStringLiteral(".unread");
                if (n > 0 && candidate == target)
                    continue;
                if (n > 1000)
                    return tsAccessDenied;
                const int error = renameWithoutReplacing(encoded(temporary), encoded(candidate));
                if (error == 0)
                    taken = candidate;
                else if (error != EEXIST)
                    return FileStatusOfErrno(error, tsWriteError);
            }
            if (placed)
                placed->push_back({file, target, taken});
        } else if (::rename(encoded(temporary).constData(), encoded(target).constData()) != 0) {
            // Replaces the folder entry; a link found there is replaced, never followed.
            return FileStatusOfErrno(errno, tsWriteError);
        }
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

// Removes the temporaries that the journal of a save that never committed (or whose targets have
// changed since) names: regular files of this user, only where the save wrote.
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

// A journal of the name in the folder: its path, its random part, and whether it was committed.
struct TJournalFile {
    QString path;
    QString token;
    bool committed = false;
};

QList<TJournalFile> journalsOf(const QString& folder, const QString& name)
{
    // The journals of this name: prefix, random part, ".pending" or ".journal".
    const QString prefix = SaveTemporaryPrefix(name);
    QList<TJournalFile> journals;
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
            journals.append({dir.filePath(entry), rest.left(dot), suffix == journalSuffix});
    }
    return journals;
}

// What recoveries kept ("x.unread") while they finished saves that died, until the open or save of
// that project tells the user.
struct TRecoveredKept {
    QString Folder;
    QString Name;
    TSaveTransaction::TKept Kept;
};
std::mutex recoveredMutex;
std::vector<TRecoveredKept> recoveredKept;

void noteKeptByRecovery(const QString& folder, const QString& name, const std::vector<TPlaced>& placed)
{
    const std::lock_guard<std::mutex> lock(recoveredMutex);
    for (const TPlaced& p : placed)
        recoveredKept.push_back({folder, name, {p.File, p.Taken, true}});
}

// Finishes or clears, with the folder locked, what saves of the name that died left: 0 or the status
// of a rename that failed; othersUnfinished receives the owners of other users' committed saves that
// stay in the way.
int recoverLocked(const QString& folder, const QString& name, std::vector<uid_t>& othersUnfinished)
{
    int status = tsOk;
    for (const TJournalFile& file : journalsOf(folder, name)) {
        // A journal still locked is a live save's.
        const int fd = TakeDeadFile(file.path);
        if (fd < 0) {
            // Nobody else finishes another user's committed save: it stays in the way, unless it is
            // known that its targets have changed since and it can never be finished.
            TJournal journal;
            uid_t owner = 0;
            const bool read = file.committed && readJournalFile(file.path, folder, journal, owner);
            if (file.committed && owner != ::geteuid() &&
                (!read || (journal.committed && stillAsCommitted(folder, name, file.token, journal))) &&
                writerCouldSave(owner, folder, name, file.token, read ? &journal : nullptr))
                othersUnfinished.push_back(owner);
            continue;
        }
        TJournal journal;
        if (parseJournal(readDescriptor(fd), folder, journal)) {
            if (journal.committed && file.committed && stillAsCommitted(folder, name, file.token, journal)) {
                std::vector<TPlaced> placed;
                if (const int st = applyJournal(folder, name, file.token, journal.targets, journal.fresh, file.path, &placed))
                    status = st;
                noteKeptByRecovery(folder, name, placed);
            } else {
                // Never committed, or overtaken by what changed its targets since its commit.
                removeNamedTemporaries(folder, name, file.token, journal.targets);
                ::unlink(encoded(file.path).constData());
            }
        }
        ::close(fd);
    }
    return status;
}

// A process that runs (neither gone nor a zombie, whose descriptors are closed).
bool livingProcess(qint64 pid)
{
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return false;
    const QByteArray text = stat.readAll();
    const qsizetype end = text.lastIndexOf(')');
    return end >= 0 && end + 2 < text.size() && text[end + 2] != 'Z' && text[end + 2] != 'X';
}

QString unfinishedBy(const QString& folder, uid_t owner)
{
    return QStringLiteral("A save of this project by user ") + userName(owner) + QStringLiteral(" was cut short in \"") +
           folder + QStringLiteral("\" after it was decided; only that user can finish it, by opening the project.");
}

}  // namespace

QString SaveTemporaryPrefix(const QString& name)
{
    return QStringLiteral(".~") + ShortFileNamePart(name, saveNameLimit) + QStringLiteral(".tevo-save.");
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

std::vector<TSaveTransaction::TKept> TakeKeptByRecovery(const QString& folder, const QString& name)
{
    const QString clean = cleanAbsolute(folder);
    std::vector<TSaveTransaction::TKept> kept;
    const std::lock_guard<std::mutex> lock(recoveredMutex);
    for (auto it = recoveredKept.begin(); it != recoveredKept.end();) {
        if (it->Folder == clean && it->Name == name) {
            kept.push_back(it->Kept);
            it = recoveredKept.erase(it);
        } else {
            ++it;
        }
    }
    return kept;
}

int RecoverSave(const QString& folderName, const QString& name, QString* message)
{
    try {
        const QString folder = cleanAbsolute(folderName);
        if (journalsOf(folder, name).isEmpty())
            return tsOk;
        QString why;
        TFolderLock lock(folder);
        int status = lock.Lock(why);
        std::vector<uid_t> othersUnfinished;
        if (status == tsOk)
            status = recoverLocked(folder, name, othersUnfinished);
        if (!othersUnfinished.empty()) {
            status = tsAccessDenied;
            why = unfinishedBy(folder, othersUnfinished.front());
        }
        if (status != tsOk && why.isEmpty())
            why = QStringLiteral("An interrupted save in \"") + folder + QStringLiteral("\" could not be finished.");
        if (message)
            *message = why;
        return status;
    } catch (...) {
        return tsWriteError;
    }
}

void SetLockWaitLimit(int milliseconds)
{
    lockWaitMilliseconds = std::max(0, milliseconds);
}

int LockWaitLimit()
{
    return lockWaitMilliseconds;
}

QString LockHolders(const QString& path)
{
    const QString nobodyKnown = QStringLiteral("another program");
    try {
        struct stat target {};
        if (::stat(encoded(path).constData(), &target) != 0)
            return nobodyKnown;
        const qint64 self = ::getpid();
        QList<qint64> pids;
        // Locks with their process: "1: FLOCK  ADVISORY  WRITE 1234 fe:00:5678 0 EOF" (a waiter has "->").
        QFile locks(QStringLiteral("/proc/locks"));
        if (locks.open(QIODevice::ReadOnly | QIODevice::Text)) {
            const QString id = QStringLiteral("%1:%2:%3")
                                   .arg(major(target.st_dev), 2, 16, QLatin1Char('0'))
                                   .arg(minor(target.st_dev), 2, 16, QLatin1Char('0'))
                                   .arg(quint64(target.st_ino));
            for (const QByteArray& line : locks.readAll().split('\n')) {
                if (line.contains("->"))
                    continue;
                const QStringList fields = QString::fromLatin1(line).simplified().split(QLatin1Char(' '));
                if (fields.size() < 6 || fields[5].compare(id, Qt::CaseInsensitive) != 0)
                    continue;
                // The process that took a lock may have ended while a child it started holds it on.
                const qint64 pid = fields[4].toLongLong();
                if (pid > 0 && pid != self && !pids.contains(pid) && livingProcess(pid))
                    pids << pid;
            }
        }
        // Locks that do not tell a living process (those of open file descriptions, those of an
        // ended process): whoever has it open.
        if (pids.isEmpty()) {
            const QDir proc(QStringLiteral("/proc"));
            for (const QString& entry : proc.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
                bool number = false;
                const qint64 pid = entry.toLongLong(&number);
                if (!number || pid == self)
                    continue;
                const QDir fds(proc.filePath(entry + QStringLiteral("/fd")));
                for (const QString& fd : fds.entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot)) {
                    struct stat open {};
                    if (::stat(encoded(fds.filePath(fd)).constData(), &open) == 0 && open.st_dev == target.st_dev &&
                        open.st_ino == target.st_ino) {
                        pids << pid;
                        break;
                    }
                }
            }
        }
        QStringList holders;
        for (const qint64 pid : pids) {
            const QString dir = QStringLiteral("/proc/%1").arg(pid);
            struct stat process {};
            QString user = QStringLiteral("unknown");
            if (::stat(encoded(dir).constData(), &process) == 0)
                user = userName(process.st_uid);
            QFile comm(dir + QStringLiteral("/comm"));
            const QString program = comm.open(QIODevice::ReadOnly) ? QString::fromLocal8Bit(comm.readAll()).trimmed() : QString();
            holders << QStringLiteral("user ") + user + QStringLiteral(" (program ") +
                           (program.isEmpty() ? QStringLiteral("unknown") : program) + QStringLiteral(", process ") +
                           QString::number(pid) + QLatin1Char(')');
        }
        return holders.isEmpty() ? nobodyKnown : holders.join(QStringLiteral("; "));
    } catch (...) {
        return nobodyKnown;
    }
}

// ---- TProjectReadScope ------------------------------------------------------------------------

TProjectReadScope::TProjectReadScope(const QString& projectFile)
{
    try {
        const QFileInfo info(projectFile);
        folder_ = cleanAbsolute(info.absolutePath());
        name_ = info.completeBaseName();
        if (activeRead && activeRead->folder_ == folder_ && activeRead->name_ == name_) {
            nested_ = true;
            status_ = activeRead->status_;
            message_ = activeRead->message_;
            return;
        }
        previous_ = activeRead;
        activeRead = this;
        fd_ = ::open(encoded(folder_).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (fd_ < 0)
            return;  // nothing to lock: the reading itself tells what is wrong
        const auto deadline = lockDeadline();
        std::vector<uid_t> othersUnfinished;
        bool recovered = false;
        // What saves that died left is finished or cleared first, with the folder to itself.
        if (!journalsOf(folder_, name_).isEmpty() && lockBefore(deadline, [this] { return tryFlock(fd_, LOCK_EX); })) {
            recoverLocked(folder_, name_, othersUnfinished);
            recovered = true;
        }
        if (!lockBefore(deadline, [this] { return tryFlock(fd_, LOCK_SH); })) {
            status_ = tsAccessDenied;
            message_ = QLatin1Char('"') + folder_ + QStringLiteral("\" is locked by ") + LockHolders(folder_) +
                       QStringLiteral(", which saves a project there: the project was not opened. Try again later.");
            ::close(fd_);
            fd_ = -1;
            return;
        }
        // Shared, the lock keeps every commit out: a committed journal seen now belongs to a save
        // that died, and its files are read where it left them.
        for (const TJournalFile& file : journalsOf(folder_, name_)) {
            TJournal journal;
            uid_t owner = 0;
            QByteArray bytes;
            if (!file.committed || !readJournalFile(file.path, folder_, journal, owner, &bytes) || !journal.committed ||
                !stillAsCommitted(folder_, name_, file.token, journal) ||
                (owner != ::geteuid() && !writerCouldSave(owner, folder_, name_, file.token, &journal)))
                continue;
            for (const QString& line : journal.targets) {
                const bool removed = line.startsWith(QLatin1Char('/'));
                const QString target = folder_ + (removed ? line : QLatin1Char('/') + line);
                const QString temporary = temporaryOf(target, name_, file.token);
                if (removed || QFileInfo::exists(temporary))
                    redirect_.insert(target, temporary);
            }
            journalName_ = QFileInfo(file.path).fileName();
            journalBytes_ = bytes;
            if (owner != ::geteuid())
                message_ = unfinishedBy(folder_, owner) +
                           QStringLiteral(" The project is opened as that save left it and cannot be saved here until then.");
            else if (::access(encoded(folder_).constData(), W_OK) != 0)
                message_ = QStringLiteral("The folder \"") + folder_ +
                           QStringLiteral("\" cannot be written: the project is opened read-only, as the save that was cut "
                                          "short there left it.");
            else if (recovered)
                message_ = QStringLiteral("A save that was cut short in \"") + folder_ +
                           QStringLiteral("\" could not be finished: the project is opened as it left it.");
            break;
        }
    } catch (...) {
        status_ = tsReadError;
        message_ = QStringLiteral("The project in \"") + folder_ + QStringLiteral("\" could not be read.");
    }
}

void RecordProjectReads(std::shared_ptr<TFilesRead> record)
{
    if (activeRead && record)
        activeRead->recording_ = std::make_unique<TFilesReadRecording>(std::move(record));
}

TProjectReadScope::~TProjectReadScope()
{
    if (nested_)
        return;
    recording_.reset();
    if (fd_ >= 0)
        ::close(fd_);
    for (const int fd : held_)
        ::close(fd);
    if (activeRead == this)
        activeRead = previous_;
}

bool TProjectReadScope::Release(const QStringList& laterReads)
{
    // Mends a reader that held the folder while its pictures loaded, failing saves of other projects there.
    if (nested_)
        return false;
    if (fd_ < 0)
        return true;
    // Each held file costs a descriptor: a project with more keeps the folder locked instead.
    constexpr qsizetype heldLimit = 256;
    if (laterReads.size() > heldLimit)
        return false;
    QHash<QString, QString> read;
    std::vector<int> held;
    bool whole = true;
    for (const QString& path : laterReads) {
        if (path.isEmpty())
            continue;
        const QString key = cleanAbsolute(path);
        const int fd = ::open(encoded(readPathOf(path)).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0) {
            if (errno == ENOENT || errno == ENOTDIR)
                read.insert(key, QStringLiteral("/dev/null/") + QFileInfo(key).fileName());  // missing, whatever comes
            else
                whole = false;
            continue;
        }
        held.push_back(fd);
        const QString open = QStringLiteral("/proc/self/fd/%1").arg(fd);
        struct stat s {};
        if (::fstat(fd, &s) != 0 || !S_ISREG(s.st_mode) || !QFileInfo(open).isFile()) {
            whole = false;
            continue;
        }
        read.insert(key, open);
    }
    if (!whole) {
        for (const int fd : held)
            ::close(fd);
        return false;
    }
    for (auto it = read.constBegin(); it != read.constEnd(); ++it)
        redirect_.insert(it.key(), it.value());
    held_.insert(held_.end(), held.begin(), held.end());
    ::close(fd_);
    fd_ = -1;
    return true;
}

bool TProjectReadScope::holdsThisJournal(const QString& folder) const
{
    if (const auto it = sameFolders_.constFind(folder); it != sameFolders_.constEnd())
        return it.value();
    bool same = false;
    int fd = -1;
    if (OpenRegularDescriptor(folder + QLatin1Char('/') + journalName_, fd) == tsOk) {
        same = readDescriptor(fd) == journalBytes_;
        ::close(fd);
    }
    sameFolders_.insert(folder, same);
    return same;
}

QString TProjectReadScope::readPathOf(const QString& path) const
{
    const QString clean = cleanAbsolute(path);
    if (const auto it = redirect_.constFind(clean); it != redirect_.constEnd())
        return it.value();
    if (journalName_.isEmpty())
        return path;
    // A file of the save named by the path the save was made under, while the folder is read by
    // another (a link, another mount): the save's file of this folder, when the path leads into this
    // same folder (it holds this very journal) or nowhere.
    // Mends a save cut short read through another path to its folder opening mixed.
    QString base = clean;
    QString tail;
    for (int depth = 0; depth < 2; ++depth) {
        const qsizetype slash = base.lastIndexOf(QLatin1Char('/'));
        if (slash <= 0)
            break;
        tail = tail.isEmpty() ? base.mid(slash + 1) : base.mid(slash + 1) + QLatin1Char('/') + tail;
        base = base.left(slash);
        if (base == folder_)
            break;
        const auto it = redirect_.constFind(folder_ + QLatin1Char('/') + tail);
        if (it != redirect_.constEnd() && (!QFileInfo::exists(clean) || holdsThisJournal(base)))
            return it.value();
    }
    return path;
}

QString ReadPathOf(const QString& path)
{
    const TProjectReadScope* scope = activeRead;
    if (!scope || scope->redirect_.isEmpty() || path.isEmpty())
        return path;
    return scope->readPathOf(path);
}

TSaveTransaction::TSaveTransaction(const QString& folder, const QString& name)
    : folder_(cleanAbsolute(folder)), name_(name)
{
    // Whatever a save of that name that died left is finished or cleared first; a save never goes
    // past a committed one that stays.
    QString why;
    if (const int st = RecoverSave(folder_, name_, &why)) {
        Fail(st, why + QStringLiteral(" Nothing was saved."));
        return;
    }
    // The save's own journal, held locked until the save is over.
    const int st = CreateOwnFile(journalStem(folder_, name_), pendingSuffix, journal_, journalFd_, &token_);
    const bool started = st == tsOk && note(journalHeader);
    const int error = errno;
    if (!started) {
        Fail(st != tsOk ? st : FileStatusOfErrno(error, tsWriteError),
             QLatin1Char('"') + folder_ + QStringLiteral("\" cannot be written") + nothingSaved(error));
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

void TSaveTransaction::KeepBeforeReplacing(std::function<bool(const QString&)> keep)
{
    keep_ = std::move(keep);
}

void TSaveTransaction::WriteOnlyNamesStartingWith(const QString& prefix)
{
    ownPrefix_ = prefix;
}

int TSaveTransaction::checkOwnName(const QString& target)
{
    if (ownPrefix_.isEmpty() || target.mid(folder_.size() + 1).section(QLatin1Char('/'), 0, 0).startsWith(ownPrefix_))
        return tsOk;
    Fail(tsAccessDenied, QLatin1Char('"') + target + QStringLiteral("\" is no file of this save's own: nothing was saved."));
    return tsAccessDenied;
}

int TSaveTransaction::keepBefore(const QString& target)
{
    if (!keep_)
        return tsOk;
    for (const TKept& k : kept_)
        if (k.File == target)
            return tsOk;
    struct stat s {};
    if (::lstat(encoded(target).constData(), &s) != 0 || !S_ISREG(s.st_mode) || !keep_(target))
        return tsOk;
    const auto taken = [&](const QString& name) {
        for (const auto& e : entries_)
            if (e->target == name)
                return true;
        return false;
    };
    QString kept;
    int error = 0;
    for (int n = 1;; ++n) {
        kept = target + (n == 1 ? QString() : QLatin1Char('.') + QString::number(n)) + QStringLiteral(".unread");
        struct stat k {};
        if (::lstat(encoded(kept).constData(), &k) != 0) {
            error = errno;
            if (error == ENOENT && !taken(kept))
                break;
            if (error != ENOENT) {
                const int st = FileStatusOfErrno(error, tsWriteError);
                Fail(st, QLatin1Char('"') + target + QStringLiteral("\" could not be kept as it was") + nothingSaved(error));
                return st;
            }
        }
        if (n >= 1000) {
            Fail(tsAccessDenied, QLatin1Char('"') + target + QStringLiteral("\" could not be kept as it was: no free name "
                                                                            "beside it. Nothing was saved."));
            return tsAccessDenied;
        }
    }
    if (const int st = OutputFaultStep("create", kept, &error)) {
        Fail(st, notWritten(kept, error));
        return st;
    }
    auto entry = std::make_unique<Entry>();
    entry->target = kept;
    entry->temporary = temporaryOf(kept, name_, token_);
    entry->fresh = true;
    // Marked as a name no file had: it is put in place replacing nothing.
    if (!note(QStringLiteral("./") + kept.mid(folder_.size() + 1))) {
        error = errno;
        const int st = FileStatusOfErrno(error, tsWriteError);
        Fail(st, notWritten(kept, error));
        return st;
    }
    const QByteArray temporary = encoded(entry->temporary);
    // The file itself under a second name costs nothing and is the file byte for byte; a copy where
    // the file system has no links.
    if (::link(encoded(target).constData(), temporary.constData()) != 0) {
        int in = -1;
        int st = OpenRegularDescriptor(target, in);
        int fd = -1;
        if (st == tsOk) {
            fd = ::open(temporary.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
            if (fd < 0)
                st = errno == EEXIST ? int(tsAccessDenied) : FileStatusOfCreateErrno(errno, tsWriteError);
        }
        if (st == tsOk) {
            st = CopyDescriptor(in, fd);
            error = st == tsOk ? 0 : errno;
            ::fchmod(fd, s.st_mode & 07777);
        } else {
            error = errno;
        }
        if (in >= 0)
            ::close(in);
        if (fd >= 0 && ::close(fd) != 0 && st == tsOk) {
            error = errno;
            st = FileStatusOfErrno(error, tsWriteError);
        }
        if (st != tsOk) {
            if (fd >= 0)
                ::unlink(temporary.constData());
            Fail(st, notWritten(kept, error));
            return st;
        }
    }
    entry->created = true;
    entry->complete = true;
    entries_.push_back(std::move(entry));
    kept_.push_back({target, kept});
    return tsOk;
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
        if (const int st = checkOwnName(target))
            return st;
        Entry* entry = nullptr;
        for (auto& e : entries_)
            if (e->target == target)
                entry = e.get();
        if (!entry)
            if (const int st = keepBefore(target))
                return st;
        const QString failed = notWritten(target, 0);
        int fd = -1;
        if (entry) {
            if (entry->device || entry->remove) {
                Fail(tsAccessDenied, failed);
                return tsAccessDenied;
            }
            fd = ::open(encoded(entry->temporary).constData(),
                        O_WRONLY | O_NOFOLLOW | O_CLOEXEC | (append ? O_APPEND : O_TRUNC));
            if (fd < 0) {
                const int error = errno;
                const int st = FileStatusOfErrno(error, tsWriteError);
                Fail(st, notWritten(target, error));
                return st;
            }
            entry->created = false;
        } else {
            struct stat s {};
            const bool exists = ::lstat(encoded(target).constData(), &s) == 0;
            if (append && !exists)
                return tsFileNotFound;
            int error = 0;
            if (const int st = OutputFaultStep("create", target, &error)) {
                Fail(st, notWritten(target, error));
                return st;
            }
            auto fresh = std::make_unique<Entry>();
            fresh->target = target;
            fresh->temporary = temporaryOf(target, name_, token_);
            const QByteArray temporary = encoded(fresh->temporary);
            // Named in the journal before it exists, so that a save that dies leaves nothing unnamed.
            if (!note(target.mid(folder_.size() + 1))) {
                error = errno;
                const int st = FileStatusOfErrno(error, tsWriteError);
                Fail(st, notWritten(target, error));
                return st;
            }
            // The save's own name: a file found under it is not the save's and stays.
            fd = ::open(temporary.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
            if (fd < 0) {
                error = errno;
                const int st = error == EEXIST ? int(tsAccessDenied) : FileStatusOfCreateErrno(error, tsWriteError);
                Fail(st, notWritten(target, error));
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
                        error = st == tsOk ? 0 : errno;
                        ::close(in);
                    }
                    if (st != tsOk) {
                        ::close(fd);
                        Fail(st, notWritten(target, error));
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
        Fail(tsWriteError, notWritten(target, 0));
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
    int error = 0;
    try {
        if (status == 0)
            status = OutputFaultStep("write", entry->target, &error);
        if (status == 0 && (!device->flush() || device->error() != QFileDevice::NoError))
            status = tsWriteError;
        if (status != 0 && error == 0)
            error = FailedWriteError(*device);
    } catch (...) {
        status = tsWriteError;
    }
    // Synced once at the commit: a file appended to piece by piece is not forced to disk each time.
    device->close();
    device.reset();
    entry->device = nullptr;
    if (status != 0) {
        Fail(status, notWritten(entry->target, error));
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
    if (const int st = checkOwnName(folder))
        return st;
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
    if (const int st = checkOwnName(target))
        return st;
    if (const int st = keepBefore(target))
        return st;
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
        const auto notCommitted = [](int error) {
            return QStringLiteral("The save's journal could not be written") + nothingSaved(error);
        };
        for (const auto& e : entries_) {
            if (e->remove)
                continue;
            const int fd = ::open(encoded(e->temporary).constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
            const bool synced = fd >= 0 && ::fsync(fd) == 0;
            const int syncErrno = errno;
            if (fd >= 0)
                ::close(fd);
            if (!synced)
                return failed(FileStatusOfErrno(syncErrno, tsWriteError), notWritten(e->target, syncErrno));
        }
        int error = 0;
        if (const int st = OutputFaultStep("journal", committed, &error))
            return failed(st, notCommitted(error));

        folderLock = std::make_unique<TFolderLock>(folder_);
        QString locked;
        if (const int st = folderLock->Lock(locked))
            return failed(st, locked + QStringLiteral(" Nothing was saved."));
        // The last look before the commit: every target still a regular file or absent. A name chosen
        // because no file had it replaces nothing when it is put in place, whatever took it meanwhile.
        for (const auto& e : entries_) {
            if (e->fresh)
                continue;
            QString reason;
            if (const int st = checkTarget(e->target, reason))
                return failed(st, reason);
        }
        // What the commit replaces, so that a recovery never rolls this save over a newer one.
        for (const auto& e : entries_) {
            const QString line = (e->remove ? QStringLiteral("/") : QString()) + e->target.mid(folder_.size() + 1);
            if (!note(identityMark + identityOf(e->target) + QLatin1Char(' ') +
                      (e->remove ? QString(absent) : identityOf(e->temporary)) + QLatin1Char(' ') + line)) {
                error = errno;
                return failed(FileStatusOfErrno(error, tsWriteError), notCommitted(error));
            }
        }
        if (!note(journalEnd) || ::fsync(journalFd_) != 0) {
            error = errno;
            return failed(FileStatusOfErrno(error, tsWriteError), notCommitted(error));
        }
        if (const int st = OutputFaultStep("commit", committed, &error))
            return failed(st, notCommitted(error));
        if (::rename(encoded(journal_).constData(), encoded(committed).constData()) != 0) {
            error = errno;
            return failed(FileStatusOfErrno(error, tsWriteError), notCommitted(error));
        }
        journal_ = committed;
        committed_ = true;
        SyncFolder(folder_);
    } catch (...) {
        return failed(tsWriteError, QStringLiteral("The save could not be committed."));
    }
    // Committed: from here on the save is finished, now or by the next save or open.
    done_ = true;
    undo_.clear();
    QStringList targets;
    QSet<QString> fresh;
    for (const auto& e : entries_) {
        targets << (e->remove ? QStringLiteral("/") : QString()) + e->target.mid(folder_.size() + 1);
        if (e->fresh)
            fresh.insert(targets.back());
    }
    entries_.clear();
    std::vector<TPlaced> placed;
    const int st = applyJournal(folder_, name_, token_, targets, fresh, journal_, &placed);
    for (const TPlaced& p : placed)
        for (TKept& k : kept_)
            if (k.KeptAs == p.Intended) {
                k.KeptAs = p.Taken;
                k.Placed = true;
            }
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

// Without waiting: 1 taken, 0 not supported here, -1 held by another.
int tryLockDescriptor(int fd, short type)
{
    struct flock lock {};
    lock.l_type = type;
    lock.l_whence = SEEK_SET;
    for (;;) {
        if (::fcntl(fd, F_OFD_SETLK, &lock) == 0)
            return 1;
        if (errno == EINTR)
            continue;
        return errno == EAGAIN || errno == EACCES ? -1 : 0;
    }
}

// Without waiting: true when taken.
bool lockDescriptor(int fd, short type)
{
    return tryLockDescriptor(fd, type) > 0;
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
    message_.clear();
    file_ = file;
    const QFileInfo info(file);
    lock_ = info.path() + QStringLiteral("/.~") + ShortFileNamePart(info.fileName(), nameLimit - 12) +
            QStringLiteral(".tevo-open");
    const QByteArray lock = encoded(lock_);
    // A mark removed by its last holder between our open and our lock: once more with a new one.
    for (int attempt = 0; attempt < 10 && fd_ < 0; ++attempt) {
        int fd = ::open(lock.constData(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0666);
        if (fd < 0)
            fd = ::open(lock.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);  // another user's mark
        if (fd < 0)
            return false;
        struct stat s {};
        if (::fstat(fd, &s) != 0 || !S_ISREG(s.st_mode)) {
            ::close(fd);
            return false;
        }
        // The user's own mark is waited for a while (its last holder may be removing it); another
        // user's is not waited for at all: whoever locks it must not stop this program.
        int locked = tryLockDescriptor(fd, F_RDLCK);
        if (locked < 0 && s.st_uid == ::geteuid())
            lockBefore(lockDeadline(), [&] { return locked = tryLockDescriptor(fd, F_RDLCK); });
        if (locked <= 0) {
            if (locked < 0)
                message_ = QStringLiteral("The mark \"") + lock_ +
                           QStringLiteral("\" that tells other running copies of Tevo that this project is open is locked by ") +
                           LockHolders(lock_) + QStringLiteral(": they are not told that it is open here.");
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
        if (lockDescriptor(fd_, F_WRLCK) && sameFile(fd_, lock_))
            ::unlink(encoded(lock_).constData());
        ::close(fd_);
    }
    fd_ = -1;
    file_.clear();
    lock_.clear();
}

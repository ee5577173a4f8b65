#pragma once
// A save of many files that takes effect as a whole or not at all.
//
// Each save has a journal of its own, made for it alone (".~" + the save's name + ".tevo-save." +
// a random part + ".pending", created exclusively and locked by the save while it runs). Every file
// of the save is written to a temporary beside its target that carries the save's random part
// (".~" + name + ".tevo-save." + random part + ".f." + the target's name; a name too long for the
// file system is shortened and marked with a hash of it), and the journal names the target before
// the temporary is made. The commit syncs the temporaries, records in the journal what each target
// and its temporary are at that moment (device, inode, size, modification time), ends the journal
// and renames it to ".journal": that one rename decides the save. The temporaries then take their
// targets' places, one rename each, and the journal is removed. Two saves of one project (two
// running copies of the program) each commit their own whole set, one after the other.
//
// A save that died leaves its journal unlocked. The next save or open of that name (RecoverSave)
// rolls a committed journal forward while its targets are still as it recorded them, by what the
// folder keeps through a remount (size and modification time; a newer save or the user changed
// them meanwhile: it is dropped instead), and removes the temporaries an uncommitted one names; a
// journal still locked belongs to a live save and is left alone, and so is every file no journal
// names. A committed journal that cannot be finished (another user's, a folder that cannot be
// written) stops every save of that name until it is finished: a save never goes past it. Another
// user's journal counts only where that user could have replaced its targets (the folder's
// permissions or access list, a sticky folder's owners); elsewhere the targets are read and saved
// over, and the journal is left where it is.
//
// Commits and readers of one folder take turns through a lock on the folder: a commit holds it
// alone from its last look to its last rename, a reader of a project (TProjectReadScope) shares it
// with other readers from before the recovery to after the last of the project's own files (those
// it reads after its pictures it holds open as they were). A lock that another process
// holds is waited for a bounded time (LockWaitLimit); then the save or the open fails and says who
// holds it.
//
// Only regular files inside the save's folder (and its direct sub-folders) are written: a target
// that is a symbolic link, a folder, a device, a pipe or a read-only file, or that lies elsewhere,
// is refused (status 5) and nothing is written through it. The final rename replaces a folder entry; it never writes
// into what an entry points to.
//
// While a transaction is active on a thread (TSaveScope), every text-file and image writer of that
// thread writes through it.

#include <QByteArray>
#include <QHash>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <vector>

class QFile;
class TFilesReadRecording;
struct TFilesRead;

class TSaveTransaction {
public:
    // folder: where the save writes; name: the save's name (the project file's base name), which
    // names its temporaries and journal. An earlier save of that name that died is finished or
    // cleared first; when that cannot be done (RecoverSave) this save fails with its reason.
    TSaveTransaction(const QString& folder, const QString& name);
    ~TSaveTransaction();  // not committed: the temporaries are removed and the undo steps run
    TSaveTransaction(const TSaveTransaction&) = delete;
    TSaveTransaction& operator=(const TSaveTransaction&) = delete;

    // Opens the temporary file that is to take the target's place. With append it starts with the
    // target's content, or with what this save already wrote for it. 0, or the status (5 for a
    // target that is not a regular file of the folder, 2 when there is nothing to append to).
    int Open(const QString& target, bool append, std::unique_ptr<QFile>& device);
    // Ends a writer: status is the writer's own (0 when all was written). The temporary is flushed,
    // synced and closed. Any failure fails the whole save. Returns the final status.
    int Finish(std::unique_ptr<QFile>& device, int status);
    // Ends a writer without keeping what it wrote.
    void Drop(std::unique_ptr<QFile>& device);
    // Creates a sub-folder of the save's folder (an existing one is kept, and a new one stays when
    // the save fails: an empty folder is harmless). 5 when the name is taken by a link or a file.
    int MakeFolder(const QString& folder);
    // Copies a regular file into the save under the target's name.
    int Copy(const QString& source, const QString& target);
    // Removes the target (a regular file or nothing) when the save commits: a member of a set the
    // save has no data for.
    int Remove(const QString& target);

    // 0 when the save may write the target; otherwise the save fails with the reason (status 5 for
    // a link, folder, device or pipe, or a place outside the folder).
    int CheckTarget(const QString& target);
    // True when the save writes the target.
    bool Writes(const QString& target) const;
    // The targets, in the order they were first written.
    QStringList Targets() const;

    // Fails the save (the first failure is kept).
    void Fail(int status, const QString& message);
    int Status() const { return status_; }
    QString Message() const { return message_; }

    // A step that puts back what the save changed in memory, run when the save is not committed.
    void OnAbandon(std::function<void()> undo);

    // Before the save first writes over or removes a file for which keep(file) holds, it keeps that
    // file byte for byte under a name no file has beside it: the file's name + ".unread", else +
    // ".2.unread", ".3.unread" ... (a link to it where the file system allows, else a copy). The kept
    // file is put in place by a rename that replaces nothing: a file that took the name meanwhile
    // stays, and the kept one takes the next free name (Kept tells which after the commit).
    void KeepBeforeReplacing(std::function<bool(const QString& file)> keep);
    struct TKept {
        QString File;    // the file written over
        QString KeptAs;  // where its old content is kept
        bool Placed = false;  // put in place by the commit (else the next open or save of the project does it)
    };
    // What this save kept so far, in order.
    const std::vector<TKept>& Kept() const { return kept_; }
    // Every target's file name (its first part below the folder) must begin with the prefix: any
    // other target fails the save (status 5). For a save that has files of its own only.
    void WriteOnlyNamesStartingWith(const QString& prefix);
    // True once the save was decided (its journal renamed), even when putting its files in place
    // failed afterwards: then the next save or open of that name completes it.
    bool Committed() const { return committed_; }

    // Commits every file at once; 0, or the status of the failure (nothing changed when it came
    // before the journal's rename). A failure after it leaves the journal for the next open.
    int Commit();
    // Drops every temporary; the previous files stay.
    void Abandon();

    struct Entry;

private:
    Entry* entryOf(const QFile* device);
    int checkTarget(const QString& target, QString& reason) const;
    int checkOwnName(const QString& target);
    int keepBefore(const QString& target);
    bool note(const QString& line);

    QString folder_;
    QString name_;
    QString token_;    // the random part of the journal's and the temporaries' names
    QString journal_;  // the pending journal, locked while journalFd_ is open
    int journalFd_ = -1;
    std::vector<std::unique_ptr<Entry>> entries_;
    std::vector<std::function<void()>> undo_;
    int status_ = 0;
    QString message_;
    bool done_ = false;
    bool committed_ = false;
    std::function<bool(const QString&)> keep_;
    std::vector<TKept> kept_;
    QString ownPrefix_;
};

// The transaction the writers of this thread go through; nullptr when none.
TSaveTransaction* ActiveSaveTransaction();

// Makes the transaction the active one of this thread for the scope's life; nullptr suspends the
// active one (for the log, which is no part of any save).
class TSaveScope {
public:
    explicit TSaveScope(TSaveTransaction* transaction);
    ~TSaveScope();
    TSaveScope(const TSaveScope&) = delete;
    TSaveScope& operator=(const TSaveScope&) = delete;

private:
    TSaveTransaction* previous_;
};

// Finishes what saves of that name that died left in the folder: a committed journal is rolled
// forward (or dropped when its targets changed since its commit), the temporaries a journal of a
// save that never committed names are removed. A live save's journal and temporaries stay. 0, or
// the status (the message, when given, tells it): 5 when the folder stays locked by another process
// past the wait limit or a committed journal cannot be taken (another user's save), the status of a
// rename that failed (the journal then stays).
int RecoverSave(const QString& folder, const QString& name, QString* message = nullptr);

// What finishing saves of that name that died (RecoverSave, a save, the open of the project) kept
// since last asked, in the order put in place: each file written over and where its old content
// went. Asked once: the list is emptied.
std::vector<TSaveTransaction::TKept> TakeKeptByRecovery(const QString& folder, const QString& name);

// How long a lock that another process holds is waited for (the folder's lock, the in-use mark's
// lock), in milliseconds; then the save or the open gives up and says who holds it.
void SetLockWaitLimit(int milliseconds);
int LockWaitLimit();

// Who holds a lock on the file or folder or has it open, other than this process: "user NAME
// (program PROGRAM, process PID)", several joined by "; "; "another program" when the system does
// not tell.
QString LockHolders(const QString& path);

// The reading of one project (its file and every side file) as one save: while it lives, no save of
// the folder commits. It waits (bounded) for the folder's shared lock, finishes or clears first what
// saves of that name that died left, and, where a committed save cannot be finished (another user's,
// a folder that cannot be written), lets the readers read that save's files where it left them
// (ReadPathOf). Scopes of the same project nest: an inner one only shares the outer one's state.
class TProjectReadScope {
public:
    explicit TProjectReadScope(const QString& projectFile);
    ~TProjectReadScope();
    TProjectReadScope(const TProjectReadScope&) = delete;
    TProjectReadScope& operator=(const TProjectReadScope&) = delete;

    // 0, or why the project cannot be read now (5: the folder stays locked by another process).
    int Status() const { return status_; }
    // The failure, or what the user is to know about what is read (a save that was cut short is
    // read where it left its files); empty otherwise.
    QString Message() const { return message_; }
    // Lets saves of the folder commit again while the project goes on reading what is no part of any
    // save (its pictures): each file named, which the project reads later, is held open as it is now
    // and read from there (one that does not exist stays missing). False, with the folder still
    // locked, when they cannot all be held.
    bool Release(const QStringList& laterReads);

private:
    friend void RecordProjectReads(std::shared_ptr<TFilesRead> record);
    QString readPathOf(const QString& path) const;
    bool holdsThisJournal(const QString& folder) const;

    QString folder_;
    QString name_;
    int fd_ = -1;
    TProjectReadScope* previous_ = nullptr;
    bool nested_ = false;
    int status_ = 0;
    QString message_;
    QHash<QString, QString> redirect_;  // target -> the file to read in its place
    std::vector<int> held_;             // the files read later, held open since Release
    QString journalName_;               // the cut-short save read where it left its files
    QByteArray journalBytes_;
    mutable QHash<QString, bool> sameFolders_;  // other paths seen: whether they lead into this folder
    std::unique_ptr<TFilesReadRecording> recording_;  // what the project's readers take in

    friend QString ReadPathOf(const QString& path);
};

// The files read and noted on this thread go into the record until the outermost read scope of this
// thread ends (the open of a project reads its side files after its project file); without one, nothing.
void RecordProjectReads(std::shared_ptr<TFilesRead> record);

// The file a reader opens for the path: the path itself, or, while a read scope reads a save that was
// cut short after its commit, that save's temporary (a path that does not exist for a file the save
// removes), also where the save names its file by the path it was saved under and the folder is read
// through another (a link, another mount).
QString ReadPathOf(const QString& path);

// Runs write with a save over the folder active on this thread and commits it; a non-zero status of
// write abandons it. A file written piece by piece (appended to) is then written once and synced
// once. Inside a save already active, write goes into that one. 0 or the status; message (when
// given) tells a failure.
int WriteAsOneSet(const QString& folder, const QString& name, const std::function<int(TSaveTransaction&)>& write,
                  QString* message = nullptr);

// The save's temporaries and journal are named with this prefix (+ the save's random part + ".").
QString SaveTemporaryPrefix(const QString& name);

// Marks a project as open in this process for as long as it is held (a lock on ".~" + the
// project file's name + ".tevo-open" beside it, the name shortened like a save's temporaries), so
// that another running copy of the program that opens it learns so. Best effort: where the folder is
// not writable or locks are not supported, nothing is marked and nobody is told. A mark locked
// elsewhere is waited for a bounded time when it is the user's own and not at all when it is
// another user's; then nothing is marked and Message says who holds it.
class TProjectInUse {
public:
    TProjectInUse() = default;
    ~TProjectInUse();
    TProjectInUse(const TProjectInUse&) = delete;
    TProjectInUse& operator=(const TProjectInUse&) = delete;

    // Holds the project file (letting go of one held before); true when another holder (another
    // running copy of the program) holds it too.
    bool Hold(const QString& projectFile);
    // Lets go; the mark goes with the last process that held it.
    void Release();
    QString Held() const { return file_; }
    // Why the last Hold marked nothing although it could have; empty otherwise.
    QString Message() const { return message_; }

private:
    QString file_;
    QString message_;
    QString lock_;
    int fd_ = -1;
};

// For tests: called at every step of a save with the step ("create", "write", "journal", "commit",
// "rename", "done") and the file concerned; a positive result makes the step fail with that status,
// a negative one as the system would with that error number negated (-ENOSPC: the disk is full).
// nullptr removes the hook.
void SetSaveFaultHook(std::function<int(const char* step, const QString& file)> hook);

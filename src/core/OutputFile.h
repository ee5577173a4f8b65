#pragma once
// The one way the program writes a file.
//
// A target that is a symbolic link (dangling or not), a folder, a device, a pipe or a socket is
// refused with status 5 and a message: nothing is written through it. So is a read-only file (its
// owner's write permission cleared, or not writable for this user): the program never replaces
// what the user protected. The new content goes to a temporary beside the target, made for this
// write alone (".~" + the target's name + "." + a random part + ".tevo-out", created exclusively,
// never through a link, and locked while it is written), is flushed and synced, and then takes the
// target's place in one rename, which replaces the folder entry and never writes into what it
// points to. Two writers of one file each rename their own whole file, so the last rename wins and
// each status tells the truth. A failed or interrupted write keeps the previous file whole and
// removes its temporary; one left by a writer that died goes with the next write into its folder:
// only a regular file of this user with the full name of a temporary (the random part included)
// that no live writer holds locked, and never one in another folder.
// Every failure gives its status (2, 3, 5, 100, 101) and a message; none is reported as success.
//
// While a save of many files is active on the thread (TSaveTransaction), a writer writes into that
// save instead, which commits all its files at once.
//
// Folders the program creates to write into (chips, textures, the per-user data folder) are made
// with MakeOutputFolder, which refuses a link or a file in the folder's place.

#include <QByteArray>
#include <QString>

#include <cstddef>
#include <functional>
#include <memory>

class QFile;
class QIODevice;
class TSaveTransaction;

// 0 when the program may write the target: absent, or a regular file that is not read-only (not
// through a link), in an existing folder. Otherwise 3 (no such folder) or 5 with the reason in
// message.
int CheckOutputTarget(const QString& target, QString* message = nullptr);

// Makes the folder with its missing parents; an existing folder is kept. 5 when a link, a file or
// anything else stands in the place of the folder or of a level it would create.
int MakeOutputFolder(const QString& folder, QString* message = nullptr);

class TOutputFile {
public:
    TOutputFile();
    ~TOutputFile();  // not committed: the temporary goes, the previous file stays
    TOutputFile(const TOutputFile&) = delete;
    TOutputFile& operator=(const TOutputFile&) = delete;

    // Opens the temporary that is to take the target's place; with append it starts with the
    // target's content (the target must exist: 2 otherwise). 0 or the status.
    int Open(const QString& target, bool append = false);
    bool IsOpen() const;
    // The device to write to while open; nullptr otherwise.
    QFile* Device() const;
    // Ends the write: with status 0 and every byte written the new file takes the target's place.
    // status is the writer's own (non-zero: nothing is committed). Returns the final status.
    int Commit(int status = 0);
    // Drops what was written; the target stays as it was.
    void Cancel();

    int Status() const;
    // Why it failed, naming the file; empty after success.
    QString Message() const;
    QString Target() const;

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};

// Writes the bytes as the whole new content of the target. 0 or the status (message set).
int WriteOutputFile(const QString& target, const QByteArray& bytes, QString* message = nullptr);
// Lets write fill the file through the device (QImageWriter and the like); write returns 0 or a
// status. The file takes the target's place only when write returned 0 and all was written.
int WriteOutputFile(const QString& target, const std::function<int(QIODevice&)>& write,
                    QString* message = nullptr);

// Adds the bytes at the end of the target in place (the program's log, where copying the whole
// file for each line would grow without bound); the target must be a regular file, never a link,
// and not read-only.
int AppendToOutputFile(const QString& target, const QByteArray& bytes);

// Why the last write of the target in this process failed, when none has succeeded since; empty
// otherwise. A window that shows the file (a protocol) tells this instead of passing an earlier
// run's file off as the current one.
QString LastOutputFailure(const QString& target);

// ---- Shared with the save of many files ------------------------------------------------------

// 0 when the entry is absent or a regular file that is not read-only; otherwise 5 with the reason:
// the quoted path, what it is, and the consequence ("nothing was written.").
int OutputEntryStatus(const QString& path, QString& reason, const QString& consequence);
// True when the path is a folder and not a link to one.
bool IsRealFolder(const QString& path);
void SyncFolder(const QString& folder);
bool WriteAllToDescriptor(int fd, const char* data, std::size_t size);
// Opens for reading only a regular file (a pipe must not hang the writer).
int OpenRegularDescriptor(const QString& path, int& fd);
// Copies what is left of in into out; 0, 100 or 101.
int CopyDescriptor(int in, int out);
// The test hook of SetSaveFaultHook: 0, or the status the step fails with; error receives the
// system's error number a step fails with as the system would (0 otherwise).
int OutputFaultStep(const char* step, const QString& file, int* error = nullptr);
// Why the system refused a write, in the user's words, where that tells more than that it failed:
// "the disk is full" (no space left, the user's quota used up), "the name is too long"; empty
// otherwise.
QString WriteFailureCause(int error);
// The system's error behind a failed write through the device: that of a full disk when the device
// or its file system says so, else 0.
int FailedWriteError(const QFile& device);

// A file of the program's own beside the files it writes (a temporary, a save's journal) is named
// with a random part made for it alone, created exclusively and never through a link, and locked
// by its writer for as long as the writer needs it. One that can be taken (TakeDeadFile) has no
// writer any more.

// The name as a part of a longer file name of at most maxBytes bytes in UTF-8: unchanged when it
// fits, else cut at a character's end and followed by "~" and eight hexadecimal digits of a hash of
// the whole name, so that two long names that begin alike stay apart.
QString ShortFileNamePart(const QString& name, int maxBytes);

// The random part: eight of a-z and 0-9.
QString OwnFileToken();
bool IsOwnFileToken(QStringView text);
// Creates stem + random part + suffix exclusively (never through a link) and locks it. 0 with the
// descriptor, the path and the random part, or the status.
int CreateOwnFile(const QString& stem, const QString& suffix, QString& path, int& fd, QString* token = nullptr);
// The descriptor of a file a writer that died left, locked now by this process: a regular file
// (never a link) of this user that no live process holds locked; -1 otherwise. The caller removes
// it while it holds the descriptor, then closes it.
int TakeDeadFile(const QString& path);

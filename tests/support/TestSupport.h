#pragma once
// Shared fixtures and small helpers for the tests.
#include <QString>
#include <cstddef>
#include <functional>
#include <map>
#include <string>
#include <QTemporaryDir>

#include <sys/types.h>

class TImageRecord;

// Adds an image of that number, nothing else set, to the project's images; returns it.
TImageRecord* AddNumberedImage(int number);

// Every entry below the folder: regular files with their bytes, links with their targets, folders
// as "folder".
std::map<QString, QByteArray> FolderSnapshot(const QString& folder);
// The entries that differ between two snapshots, joined by commas; empty when none.
std::string ChangedEntries(const std::map<QString, QByteArray>& before, const std::map<QString, QByteArray>& after);

// A fresh temporary folder per test, removed afterwards.
class TempFolder {
public:
    TempFolder();
    QString path() const { return dir_.path(); }
    QString file(const QString& name) const;  // path of a file inside the folder
    bool write(const QString& name, const QByteArray& bytes) const;
    QByteArray read(const QString& name) const;
    // Writes a small shell script that the user may execute (a stand-in for a program); its path.
    QString writeProgram(const QString& name) const;

private:
    QTemporaryDir dir_;
};

// A small JPEG whose header carries make "Tevo", model "T1" and these exposure data (EXIF).
struct ExifExposure {
    quint32 TimeNumerator = 1;
    quint32 TimeDenominator = 125;
    quint32 FNumberTimes10 = 56;
    quint32 Iso = 200;
    quint32 FocalLength = 50;  // mm
};
QByteArray JpegWithExif(const ExifExposure& exposure = {});

// Makes (or replaces) the file as a sparse file of the size holding zeros, with a line feed as every
// `every`-th byte (what a crash or a damaged disk may leave); false when it could not be made.
bool WriteSparseLines(const QString& path, qint64 size, qint64 every);

// Lowers the largest file this process may write while it lives; writes beyond it fail as on a
// full disk (also for root, whom permissions do not stop).
class FileSizeLimit {
public:
    explicit FileSizeLimit(long long bytes);
    ~FileSizeLimit();
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;
    bool ok() const { return ok_; }

private:
    unsigned long long oldSoft_ = 0;
    void (*oldHandler_)(int) = nullptr;
    bool ok_ = false;
};

// Runs write in a child process that dies with exit code 9 at the k-th step the save fault hook
// reports, as a killed program would; returns the child's exit code, -1 when it did not exit normally.
int ExitCodeWhenKilledAtSaveStep(size_t k, const std::function<void()>& write);

// Runs body in a child process as another local user (the superuser becomes uid; any other user
// stays itself), with a umask of 0 so that the users can replace each other's files; returns body's
// result as the child's exit code, -1 when it did not exit normally.
int ExitCodeAsUser(uid_t uid, const std::function<int()>& body);

// A child process standing for another running copy of the program: it runs body, which may call
// pause() once to stop there until the parent lets it go on; body's result is the exit code.
class PausingChild {
public:
    explicit PausingChild(const std::function<int(const std::function<void()>& pause)>& body);
    ~PausingChild();  // lets it go on and waits for it
    PausingChild(const PausingChild&) = delete;
    PausingChild& operator=(const PausingChild&) = delete;
    // Waits until the child stands at its pause; false when it ended without one.
    bool Paused();
    // Lets it go on and waits for its end: its exit code, -1 when it did not exit normally.
    int Finish();
    pid_t Pid() const { return pid_; }

private:
    pid_t pid_ = -1;
    int ready_ = -1;
    int go_ = -1;
    int code_ = -1;
};

/*
 * Helpers for tests that use files and processes. They cover a temporary folder, sparse files with
 * newlines at intervals, and a file-size limit that puts back the previous soft limit and SIGXFSZ
 * handler. A small JPEG carries a hand-built Exif block. Three fork-based runners report a child's
 * exit code, or -1 when forking or waiting fails or the child does not exit normally. PausingChild
 * links parent and child through two pipes: the child reports a pause on one and waits for the go
 * on the other. FolderSnapshot and ChangedEntries compare a folder's contents before and after.
 */
#include "TestSupport.h"
#include <unistd.h>
#include <sys/wait.h>
#include "SaveTransaction.h"

#include "ImageRecord.h"
#include "ProgramState.h"

#include <QBuffer>
#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QStringList>
#include <QFile>
#include <QImage>
#include <QtEndian>

#include <csignal>
#include <cstring>
#include <grp.h>
#include <sys/resource.h>
#include <sys/stat.h>

TempFolder::TempFolder() = default;

QString TempFolder::file(const QString& name) const
{
    return QDir(dir_.path()).filePath(name);
}

bool TempFolder::write(const QString& name, const QByteArray& bytes) const
{
    QFile f(file(name));
    if (!f.open(QIODevice::WriteOnly))
        return false;
    // The write succeeds only when every byte has been written.
    return f.write(bytes) == bytes.size();
}

QString TempFolder::writeProgram(const QString& name) const
{
    const QString path = file(name);
    // Writes a shell script that exits with 0, then adds the owner's execute bit. It returns an
    // empty string when the file cannot be written.
    if (!write(name, "#!/bin/sh\nexit 0\n"))
        return QString();
    QFile::setPermissions(path, QFile::permissions(path) | QFileDevice::ExeUser);
    return path;
}

QByteArray TempFolder::read(const QString& name) const
{
    QFile f(file(name));
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return f.readAll();
}

bool WriteSparseLines(const QString& path, qint64 size, qint64 every)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || !file.resize(size))
        return false;
    // Newlines go at bytes every - 1, 2 * every - 1, and so on. For example, size 10 and every 4
    // give newlines at bytes 3 and 7. An every of 0 makes the first seek go to -1, and the seek
    // fails.
    for (qint64 at = every - 1; at < size; at += every)
        if (!file.seek(at) || file.write("\n", 1) != 1)
            return false;
    return true;
}

FileSizeLimit::FileSizeLimit(long long bytes)
{
    // With SIGXFSZ ignored, a write past the limit fails with an error instead of ending the
    // process.
    oldHandler_ = std::signal(SIGXFSZ, SIG_IGN);
    rlimit limit{};
    ::getrlimit(RLIMIT_FSIZE, &limit);
    oldSoft_ = limit.rlim_cur;
    // Only the soft limit changes. setrlimit fails, leaving ok_ false, if bytes is above the hard
    // limit.
    limit.rlim_cur = static_cast<rlim_t>(bytes);
    ok_ = ::setrlimit(RLIMIT_FSIZE, &limit) == 0;
}

FileSizeLimit::~FileSizeLimit()
{
    rlimit limit{};
    ::getrlimit(RLIMIT_FSIZE, &limit);
    limit.rlim_cur = static_cast<rlim_t>(oldSoft_);
    ::setrlimit(RLIMIT_FSIZE, &limit);
    std::signal(SIGXFSZ, oldHandler_);
}

QByteArray JpegWithExif(const ExifExposure& exposure)
{
    // The TIFF header takes 8 bytes. IFD0 follows with a count and three 12-byte entries at 10, 22
    // and 34. The Exif IFD at 56 has four entries at 58 to 94. The three rationals fill 110 to
    // 133, which makes 134 bytes.
    QByteArray tiff(134, '\0');
    auto u16 = [&](int at, quint16 v) { qToLittleEndian(v, tiff.data() + at); };
    auto u32 = [&](int at, quint32 v) { qToLittleEndian(v, tiff.data() + at); };
    auto entry = [&](int at, quint16 tag, quint16 type, quint32 count, quint32 value) {
        u16(at, tag);
        u16(at + 2, type);
        u32(at + 4, count);
        u32(at + 8, value);
    };
    tiff[0] = 'I';
    tiff[1] = 'I';
    u16(2, 42);
    u32(4, 8);
    u16(8, 3);                                   // IFD0
    entry(10, 0x010F, 2, 5, 50);                 // Make at 50
    // A count of 3 fits in the 4-byte value field, so the model text is stored right there at
    // bytes 30 and 31. The third byte stays zero.
    entry(22, 0x0110, 2, 3, 0);                  // Model inline
    tiff[30] = 'T';
    tiff[31] = '1';
    entry(34, 0x8769, 4, 1, 56);                 // Exif IFD at 56
    std::memcpy(tiff.data() + 50, "Tevo", 5);
    u16(56, 4);
    entry(58, 0x829A, 5, 1, 110);                // ExposureTime
    entry(70, 0x829D, 5, 1, 118);                // FNumber
    // The SHORT value is written little-endian into the 4-byte field, so the ISO value lands in
    // the field's first two bytes.
    entry(82, 0x8827, 3, 1, exposure.Iso);                // ISOSpeedRatings
    entry(94, 0x920A, 5, 1, 126);                // FocalLength
    // Numerator and denominator pairs: the exposure time, the f-number times 10 over 10, and the
    // focal length over 1.
    const quint32 rationals[] = {exposure.TimeNumerator, exposure.TimeDenominator, exposure.FNumberTimes10, 10,
                                 exposure.FocalLength, 1};
    for (int k = 0; k < 6; ++k)
        u32(110 + 4 * k, rationals[k]);
    QByteArray app1("\xFF\xE1", 2);
    // The segment length counts its own 2 bytes, "Exif\0\0" and the TIFF block: 2 + 6 + 134 = 142.
    // It is written high byte first. The explicit length 6 is needed to keep the two NUL bytes.
    const quint16 length = quint16(2 + 6 + tiff.size());
    app1.append(char(length >> 8)).append(char(length & 0xFF)).append("Exif\0\0", 6).append(tiff);
    QImage picture(16, 16, QImage::Format_RGB32);
    picture.fill(Qt::gray);
    QByteArray jpeg;
    QBuffer buffer(&jpeg);
    buffer.open(QIODevice::WriteOnly);
    picture.save(&buffer, "JPG");
    // The APP1 segment goes right after the JPEG's first two bytes, ahead of everything the
    // encoder wrote.
    return jpeg.left(2) + app1 + jpeg.mid(2);
}

TImageRecord* AddNumberedImage(int number)
{
    auto image = std::make_unique<TImageRecord>();
    image->ImageNumber = number;
    // The pointer is taken before ownership moves into ProjectImages.
    TImageRecord* record = image.get();
    AddImageRecord(ProjectImages, std::move(image), false);
    return record;
}

int ExitCodeWhenKilledAtSaveStep(size_t k, const std::function<void()>& write)
{
    const pid_t child = fork();
    if (child < 0)
        return -1;
    if (child == 0) {
        size_t calls = 0;
        // The hook counts calls from 0, and at call k the child stops at once with exit code 9.
        // Otherwise it returns 0. If write finishes first, the child exits with 0, so a result of
        // 0 means the save made no more than k calls to the hook.
        SetSaveFaultHook([&](const char*, const QString&) {
            if (calls++ == k)
                _exit(9);
            return 0;
        });
        write();
        _exit(0);
    }
    int status = 0;
    if (waitpid(child, &status, 0) != child || !WIFEXITED(status))
        return -1;
    return WEXITSTATUS(status);
}

int ExitCodeAsUser(uid_t uid, const std::function<int()>& body)
{
    const pid_t child = fork();
    if (child < 0)
        return -1;
    if (child == 0) {
        // Privileges are dropped only when running as root and the target uid is not 0. Groups are
        // cleared and the gid set to the same number before setuid, because setgid can no longer
        // succeed once root is given up. Any failure exits with 125.
        if (::geteuid() == 0 && uid != 0 && (::setgroups(0, nullptr) != 0 || ::setgid(uid) != 0 || ::setuid(uid) != 0))
            _exit(125);
        ::umask(0);
        // Only the low 8 bits of the body's result reach the parent through WEXITSTATUS.
        _exit(body());
    }
    int status = 0;
    if (waitpid(child, &status, 0) != child || !WIFEXITED(status))
        return -1;
    return WEXITSTATUS(status);
}

PausingChild::PausingChild(const std::function<int(const std::function<void()>& pause)>& body)
{
    int ready[2];
    int go[2];
    if (pipe(ready) != 0)
        return;
    if (pipe(go) != 0) {
        close(ready[0]);
        close(ready[1]);
        return;
    }
    pid_ = fork();
    if (pid_ == 0) {
        close(ready[0]);
        close(go[1]);
        const auto pause = [&] {
            char c = 'p';
            (void)!write(ready[1], &c, 1);
            (void)!read(go[0], &c, 1);
        };
        _exit(body(pause));
    }
    // The parent closes the child's ends. This lets Paused see end-of-file, and return false, when
    // the child exits without pausing.
    close(ready[1]);
    close(go[0]);
    ready_ = ready[0];
    go_ = go[1];
}

PausingChild::~PausingChild()
{
    Finish();
}

bool PausingChild::Paused()
{
    char c = 0;
    // Blocks until the child pauses or ends, and is true only when a pause byte arrived.
    return pid_ > 0 && read(ready_, &c, 1) == 1;
}

int PausingChild::Finish()
{
    // Writing to go releases a paused child. Closing it also lets a later pause in the child read
    // end-of-file and continue. The descriptors are reset to -1, so a second Finish only returns
    // the stored code.
    if (go_ >= 0) {
        const char c = 'g';
        (void)!write(go_, &c, 1);
        close(go_);
        go_ = -1;
    }
    if (ready_ >= 0) {
        close(ready_);
        ready_ = -1;
    }
    if (pid_ > 0) {
        int status = 0;
        // The code is -1 when waiting fails or the child did not exit normally.
        code_ = waitpid(pid_, &status, 0) == pid_ && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        pid_ = -1;
    }
    return code_;
}

// Every entry below the folder: regular files with their bytes, links with their targets.
std::map<QString, QByteArray> FolderSnapshot(const QString& folder)
{
    std::map<QString, QByteArray> entries;
    // Hidden and system entries are included, and subfolders are searched. Keys are paths relative
    // to the folder.
    QDirIterator it(folder, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        const QFileInfo info = it.fileInfo();
        const QString key = QDir(folder).relativeFilePath(path);
        // The link test comes first because isFile also follows links to files.
        if (info.isSymLink()) {
            entries[key] = "link to " + QFile::encodeName(info.symLinkTarget());
        } else if (info.isFile()) {
            QFile file(path);
            // A file that cannot be opened is recorded as "unreadable", so a change in readability
            // counts as a change.
            entries[key] = file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("unreadable");
        } else {
            entries[key] = "folder";
        }
    }
    return entries;
}

// The entries that differ between two snapshots.
std::string ChangedEntries(const std::map<QString, QByteArray>& before, const std::map<QString, QByteArray>& after)
{
    QStringList changed;
    // Entries that changed or disappeared are listed by name, and entries only in after get "
    // (new)". Both come out in the maps' sorted key order.
    for (const auto& [name, bytes] : before)
        if (!after.count(name) || after.at(name) != bytes)
            changed << name;
    for (const auto& [name, bytes] : after)
        if (!before.count(name))
            changed << name + QStringLiteral(" (new)");
    return changed.join(QStringLiteral(", ")).toStdString();
}


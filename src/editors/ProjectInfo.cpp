/*
 * Provides the widget-free figures used by the project dialog. FormatMegabytes turns byte counts
 * into megabyte text, and ReadMemoryStatus reads two Linux /proc texts and hands them to
 * ParseMemoryStatus. That function picks named kilobyte fields out of them. The read-only helpers
 * read and set the file's owner write permission.
 */
#include "ProjectInfo.h"

#include <QByteArray>
#include <QFile>
#include <QFileInfo>
#include <QList>

#include "StringUnit.h"

QString FormatMegabytes(double bytes, int decimals)
{
    // Example: 3145728 bytes gives 3.0, which FloatToText formats with the given decimals before "
    // MB" is appended.
    return FloatToText(0, decimals, bytes / 1024.0 / 1024.0) + QStringLiteral(" MB");
}

namespace {
// "Key:   1234 kB" -> bytes; 0 when absent.
double kilobyteField(const QByteArray& text, const QByteArray& key)
{
    for (const QByteArray& line : text.split('\n')) {
        // The colon is part of the match, so a key cannot match a longer key that merely begins
        // with the same letters.
        if (!line.startsWith(key + ':'))
            continue;
        // Example: "MemTotal:   16384 kB" becomes "16384 kB" after simplified(), and its first
        // word times 1024 gives 16777216 bytes.
        const QList<QByteArray> parts = line.mid(key.size() + 1).simplified().split(' ');
        bool ok = false;
        const double value = parts.value(0).toDouble(&ok);
        // Only the first matching line is used, and a value that is not a number gives 0.
        return ok ? value * 1024.0 : 0.0;
    }
    return 0.0;
}

QByteArray readProcFile(const char* name)
{
    QFile file(QString::fromLatin1(name));
    // A file that cannot be opened yields an empty text, so each field read from it becomes 0.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}
}  // namespace

TMemoryStatus ParseMemoryStatus(const QByteArray& meminfo, const QByteArray& status)
{
    TMemoryStatus m;
    m.Total = kilobyteField(meminfo, "MemTotal");
    m.Available = kilobyteField(meminfo, "MemAvailable");
    m.WorkingSet = kilobyteField(status, "VmRSS");
    return m;
}

TMemoryStatus ReadMemoryStatus()
{
    return ParseMemoryStatus(readProcFile("/proc/meminfo"), readProcFile("/proc/self/status"));
}

bool IsFileReadOnly(const QString& file)
{
    const QFileInfo info(file);
    // The owner's bit, not the user's: the user's answers "may I", and root may always write.
    return info.exists() && !(info.permissions() & QFileDevice::WriteOwner);
}

bool SetFileReadOnly(const QString& file, bool readOnly)
{
    QFile f(file);
    if (!f.exists())
        return false;
    QFileDevice::Permissions p = f.permissions();
    if (readOnly)
        p &= ~(QFileDevice::WriteOwner | QFileDevice::WriteUser | QFileDevice::WriteGroup | QFileDevice::WriteOther);
    else
        p |= QFileDevice::WriteOwner;
    return f.setPermissions(p);
}

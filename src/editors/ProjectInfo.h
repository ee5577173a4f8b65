#pragma once
// The project information dialog's figures without widgets: megabyte texts, the machine's and the
// program's memory, and the read-only attribute of the project file.
#include <QString>

// bytes / 1024 / 1024 with the decimals and " MB".
QString FormatMegabytes(double bytes, int decimals);

// Physical memory of the machine and the program's resident set, in bytes; 0 where unknown.
struct TMemoryStatus {
    double Total = 0.0;
    double Available = 0.0;
    double WorkingSet = 0.0;
};
// The one platform-specific place: /proc/meminfo and /proc/self/status on Linux.
TMemoryStatus ReadMemoryStatus();
// Parses the two /proc texts (exposed for tests).
TMemoryStatus ParseMemoryStatus(const QByteArray& meminfo, const QByteArray& status);

// The file's read-only attribute (no write permission for its owner); false for a missing file.
bool IsFileReadOnly(const QString& file);
// Sets or clears write permission for the owner (and takes it from everyone when read-only).
bool SetFileReadOnly(const QString& file, bool readOnly);

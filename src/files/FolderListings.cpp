#include "FolderListings.h"

#include "SaveTransaction.h"

#include <QDirIterator>
#include <QFileInfo>

namespace {

// The key that finds a name on a file system that ignores letter case or composes accents.
QString looseKey(const QString& name)
{
    return name.normalized(QString::NormalizationForm_C).toCaseFolded();
}

}  // namespace

TFolderListings::TFolderListings(int directLookups) : directLookups_(directLookups) {}

bool TFolderListings::Exists(const QString& path)
{
    // A file of a save that was cut short is where that save left it.
    if (const QString read = ReadPathOf(path); read != path)
        return QFileInfo::exists(read);
    const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
    const QString name = path.mid(slash + 1);
    bool plainName = slash >= 0 && !name.isEmpty() && name != QLatin1String(".") && name != QLatin1String("..");
#ifdef Q_OS_WIN
    plainName = plainName && !path.contains(QLatin1Char('\\'));
#endif
    if (!plainName)
        return QFileInfo::exists(path);
    const QString folder = slash == 0 ? QStringLiteral("/") : path.left(slash);
    Folder& entry = folders_[folder];
    if (entry.state == Folder::Unlisted) {
        if (entry.asked < directLookups_) {
            ++entry.asked;
            return QFileInfo::exists(path);
        }
        list(folder, entry);
    }
    switch (entry.state) {
    case Folder::Absent: return false;
    case Folder::Listed:
        if (entry.names.contains(name))
            return true;
        if (entry.others.contains(name) || entry.others.contains(looseKey(name)))
            return QFileInfo::exists(path);
        return false;
    default: return QFileInfo::exists(path);
    }
}

void TFolderListings::list(const QString& folder, Folder& entry)
{
    const QFileInfo info(folder);
    if (!info.exists() || !info.isDir()) {
        entry.state = Folder::Absent;  // nothing can be found under it
        return;
    }
    if (!info.isReadable() || !info.isExecutable()) {
        entry.state = Folder::AskEachFile;
        return;
    }
    QDirIterator it(folder, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    while (it.hasNext()) {
        it.next();
        const QString name = it.fileName();
        // A link may point nowhere: exists() follows it.
        if (it.fileInfo().isSymLink())
            entry.others.insert(name);
        else
            entry.names.insert(name);
        entry.others.insert(looseKey(name));
    }
    entry.state = Folder::Listed;
}

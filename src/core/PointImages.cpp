/*
 * Keeps small images of points in a list keyed by the point number's text and loads them from
 * image files. Saves them as JPEG at quality 100, either to a given file or to a name built from
 * object, point and image in a default folder. In both cases the target folder is created first.
 */
#include "PointImages.h"
#include "OutputFile.h"

#include "PixelAccess.h"
#include "StringUnit.h"
#include "TextFiles.h"

#include <QDir>
#include <QFileInfo>

namespace {

// Chips without a file name go below the project folder, or the per-user data folder without a project.
QString DefaultChipFolder()
{
    const QString base = ReportFolder.isEmpty() ? UserDataFolder() : ReportFolder;
    return QDir(base).filePath(QStringLiteral("PointImages"));
}

}  // namespace

void AddPointImage(TPointImageList& list, int pointNumber, std::unique_ptr<TmcmImage> picture, bool replace)
{
    if (!picture)
        return;
    const QString key = QString::number(pointNumber);
    if (replace) {
        // With replace, the entry IndexOf finds for this number is removed before the new picture
        // is added.
        const int existing = list.IndexOf(key);
        if (existing >= 0)
            list.Delete(existing);
    }
    list.Add(key, std::move(picture));
}

std::unique_ptr<TmcmImage> LoadPointImage(const TPointImageList&, int pointNumber, const QString& file)
{
    // Returns nullptr for a number that is not positive, no file name, a missing file, a load
    // status other than 0 or an empty image; the list is not consulted.
    if (pointNumber <= 0 || file.isEmpty() || !QFileInfo::exists(file))
        return nullptr;
    auto picture = std::make_unique<TmcmImage>();
    if (picture->LoadFromFile(file) != 0 || picture->IsEmpty())
        return nullptr;
    return picture;
}

int SavePointImage(const TPointImageList&, const QString& objectName, const QString& pointName,
                   const QString& imageName, TmcmImage* picture, const QString& fileName)
{
    if (!picture || picture->IsEmpty())
        return -1;
    // Compression and quality are set on the caller's picture itself and stay set after the call.
    picture->SetCompression(CP_JPEG);
    picture->SetQuality(100);
    QString target = fileName;
    if (target.isEmpty()) {
        const QString folder = DefaultChipFolder();
        // A non-zero status from creating the folder is returned instead of saving.
        if (const int st = MakeOutputFolder(folder))
            return st;
        target = QDir(folder).filePath(QStringLiteral("O=") + SafeFileNamePart(objectName) + QStringLiteral(" P=") +
                                       SafeFileNamePart(pointName) + QStringLiteral(" I=") + SafeFileNamePart(imageName) +
                                       QStringLiteral(".jpg"));
    } else {
        const QString folder = QFileInfo(target).absolutePath();
        if (const int st = MakeOutputFolder(folder))
            return st;
    }
    return SaveImageFile(picture, target);
}

void DeletePointImage(TPointImageList& list, int index)
{
    list.Delete(index);
}

void ClearPointImages(TPointImageList& list)
{
    // Deleting from the end keeps the indexes of the entries still to delete valid.
    for (int i = list.Count() - 1; i >= 0; --i)
        DeletePointImage(list, i);
}

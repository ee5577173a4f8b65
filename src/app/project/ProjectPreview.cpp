/*
 * Lists the project files of a folder for the preview window and builds what the window shows:
 * rows with name, full path, time and image count, the count text, the Details lines, the picture
 * tiles, pictures decoded to a box, and the start folder. ListPreviewProjects calls the optional
 * test hook, searches ".tvj" then ".prj" files into one result list, then scans each found file
 * for its image count until abort is set. Every join of folder and name goes through
 * PreviewFolder, so the folder always ends in one separator.
 */
#include "ProjectPreview.h"

#include <QDir>
#include <QFileInfo>
#include <QImageReader>

#include "ProgramState.h"
#include "ProjectScan.h"

QString PreviewFolder(const QString& folder)
{
    // An empty folder stays empty, so a name joined to it stays as given; "/data/p" becomes
    // "/data/p/" while "/data/p/" is kept.
    if (folder.isEmpty() || folder.endsWith(QLatin1Char('/')) || folder.endsWith(QLatin1Char('\\')))
        return folder;
    return folder + QLatin1Char('/');
}

QString PreviewFullPath(const QString& folder, const QString& name)
{
    // For example folder "/a" and name "b/c.tvj" give "/a/b/c.tvj"; an absolute name ignores the
    // folder.
    if (QFileInfo(name).isAbsolute())
        return name;
    return PreviewFolder(folder) + name;
}

namespace {
std::function<void(const QString&)>& listingHook()
{
    // A function-local static: one hook for the process, built on first use and empty until
    // SetPreviewListingHook sets it.
    static std::function<void(const QString&)> hook;
    return hook;
}
}  // namespace

void SetPreviewListingHook(std::function<void(const QString& folder)> hook)
{
    listingHook() = std::move(hook);
}

TPreviewListing ListPreviewProjects(const QString& folder, bool subFolders, const FileFilterRecord& filter,
                                    const std::atomic_bool* abort)
{
    TPreviewListing listing;
    const QString base = PreviewFolder(folder);
    if (listingHook())
        listingHook()(base);
    FileSearchResults results;
    // Both searches fill the same results, so every ".tvj" row comes before every ".prj" row;
    // Examined is the sum of both counts.
    listing.Examined = SearchFiles(base, QStringLiteral("*.tvj"), results, subFolders, true, subFolders, filter);
    listing.Examined += SearchFiles(base, QStringLiteral("*.prj"), results, subFolders, false, subFolders, filter);
    listing.Rows.reserve(results.size());
    for (const TFileSearchRecord& found : results) {
        // The flag is read only between scanned files, not during the searches; rows already
        // scanned are kept and returned with Aborted set.
        if (abort && abort->load()) {
            listing.Aborted = true;
            break;
        }
        TPreviewRow row;
        // Names found below the folder are shown relative to it.
        row.Name = subFolders ? QDir(base).relativeFilePath(found.Name) : QFileInfo(found.Name).fileName();
        // The full path is rebuilt from the shown name, so "sub/x.tvj" found below "/a/" becomes
        // "/a/sub/x.tvj".
        row.FullPath = PreviewFullPath(base, row.Name);
        row.Time = found.Time;
        // ScanProject's status and memory results are not used here; only the image count goes
        // into the row.
        int status = 0;
        std::int64_t memory = 0;
        ScanProject(row.FullPath, QString(), row.Images, status, memory);
        listing.Rows.push_back(std::move(row));
    }
    return listing;
}

QString PreviewCountText(const TPreviewListing& listing)
{
    // For example 3 rows kept out of 5 files examined give "3 of 5 Files"; an aborted listing
    // shows fewer rows.
    return QString::number(listing.Rows.size()) + QStringLiteral(" of ") + QString::number(listing.Examined) +
           QStringLiteral(" Files");
}

QStringList PreviewDetailsLines(const TProjectParameters& project)
{
    QStringList lines{QStringLiteral("Number of images: ") + QString::number(project.ImageCount),
                      QStringLiteral("Number of cameras: ") + QString::number(project.CameraCount),
                      QStringLiteral("Number of objects: ") + QString::number(project.ObjectCount)};
    // With no description, or an empty one, only the three count lines remain; otherwise a heading
    // line and then the text as a line of its own.
    if (project.Description && !project.Description->isEmpty()) {
        lines << QStringLiteral("Description: ");
        lines << *project.Description;
    }
    return lines;
}

std::vector<TPreviewTile> PreviewTiles(const QStringList& imageFiles, const QString& projectFolder)
{
    std::vector<TPreviewTile> tiles;
    // Walks backwards so the last image gives the first tile; the caption is k + 1, so with three
    // files the first tile is captioned 3, and a missing file leaves a gap in the captions.
    for (int k = static_cast<int>(imageFiles.size()) - 1; k >= 0; --k) {
        // Read against the process's folder, a relative image name left the preview without thumbnails.
        const QString file = QFileInfo(imageFiles[k]).isRelative() ? QDir(projectFolder).filePath(imageFiles[k])
                                                                    : imageFiles[k];
        if (QFileInfo::exists(file))
            tiles.push_back({k + 1, file});
    }
    return tiles;
}

QImage DecodePreviewPicture(const QString& file, QSize box, QSize* fullSize)
{
    QImageReader reader(file);
    // The size comes from the file's header without decoding; when it is unknown the box is
    // ignored and the picture decodes at its own size.
    const QSize full = reader.size();
    if (fullSize)
        *fullSize = full;
    // Small pictures grow to the box as large ones shrink to it.
    if (full.isValid() && box.width() > 0 && box.height() > 0)
        reader.setScaledSize(full.scaled(box, Qt::KeepAspectRatio).expandedTo(QSize(1, 1)));
    return reader.read();
}

QString PreviewTileHint(const QString& file, QSize pictureSize)
{
    return QFileInfo(file).fileName() + QStringLiteral(" (") + QString::number(pictureSize.width()) +
           QStringLiteral(" x ") + QString::number(pictureSize.height()) + QLatin1Char(')');
}

QString PreviewStartFolder(const QString& projectFile)
{
    // Falls back to the current folder both when no project is open and when its folder is no
    // longer a directory.
    const QString folder = projectFile.isEmpty() ? QString() : QFileInfo(projectFile).absolutePath();
    if (!folder.isEmpty() && QFileInfo(folder).isDir())
        return folder;
    return QDir::currentPath();
}

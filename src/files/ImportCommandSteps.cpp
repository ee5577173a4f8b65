/*
 * Carries out the file side of the import and export commands on images and bodies. When a
 * progress callback is given, image coordinate and orientation imports first copy what they may
 * change on each image, and they put those copies back if the callback asks to stop. For image
 * coordinates, layouts without an image column are read once per image. Layouts that name the
 * image are read once per replace flag, and the points of project images outside that reading are
 * set aside meanwhile. Exports run every image's writer inside one WriteAsOneSet call, while body
 * and project imports wrap their readers in CatchAllocationFailure.
 */
#include "ImportCommandSteps.h"

#include "Bodies.h"
#include "ImageCoordinateFile.h"
#include "ImageRecord.h"
#include "OrientationFile.h"
#include "OrientationImports.h"
#include "PointCloud.h"
#include "ProgramState.h"
#include "ProjectScan.h"
#include "ReaderGuards.h"
#include "SaveTransaction.h"
#include "Settings.h"
#include "SideFiles.h"
#include "StatusCodes.h"
#include "StlFile.h"
#include "StringUnit.h"
#include "TextFiles.h"

#include <QDate>
#include <QFileInfo>
#include <QTime>

#include <algorithm>
#include <memory>
#include <unordered_set>

namespace {

// Layout code 10: panorama blocks of a bundle protocol, read by ImportPanoramaImagePoints, which
// takes no replace flag.
constexpr int panoramaLayout = 10;

void importStepStampNow(TBodyRecord& body)
{
    // Marks the body as modified at the current local date and time.
    body.BodyModified = EncodeDateTime(QDate::currentDate(), QTime::currentTime());
}

// Layouts whose lines name their image, so one reading serves every image.
bool namesImage(int layout)
{
    switch (layout) {
    case 2:
    case 3:
    case 4:
    case 5: return false;
    case 11: return LayoutSettings.ImportOptions.ImageLayout.contains(QLatin1Char('I'), Qt::CaseInsensitive);
    default: return true;
    }
}

int readOne(const QString& fileName, TImageRecord* image, bool replace, int layout)
{
    // Passing the image's own number makes the reader take only that image's lines; the panorama
    // path ignores replace.
    if (layout == panoramaLayout)
        return ImportPanoramaImagePoints(fileName, image, image->ImageNumber);
    return ImportImageCoordinates(fileName, image, image->ImageNumber, layout, replace);
}

// One reading for a group of images: the points the file holds for other images of the project
// are put back as they were.
int readGroup(const QString& fileName, const std::vector<TImageRecord*>& group, bool replace, int layout)
{
    // The reading below uses image number 0 and so fills every image its lines name. Lists of
    // images outside the group are moved aside first and moved back afterwards, so whatever the
    // reading put into them is dropped.
    std::unordered_set<const TImageRecord*> members(group.begin(), group.end());
    std::vector<std::pair<TImageRecord*, std::unique_ptr<TCoordinateListXY>>> kept;
    kept.reserve(size_t(ProjectImages.Count()));
    for (int i = 0; i < ProjectImages.Count(); ++i) {
        TImageRecord* image = ProjectImages.Object(i);
        if (!members.count(image))
            kept.emplace_back(image, std::move(image->ImagePoints));
    }
    const int status = layout == panoramaLayout ? ImportPanoramaImagePoints(fileName, nullptr, 0)
                                                : ImportImageCoordinates(fileName, nullptr, 0, layout, replace);
    for (auto& [image, points] : kept)
        image->ImagePoints = std::move(points);
    // Only the group's lists changed, so only their residuals are computed again.
    for (TImageRecord* image : group)
        ComputeResidualRMS(*image);
    return status;
}

// What an import may change on an image, kept so that an abort puts it back exactly.
struct ImportStepSnapshot {
    TImageRecord* Image = nullptr;
    std::unique_ptr<TCoordinateListXY> Points;
    ImageParameterSet Orientation;
    QString ImageFile;
    QString ImageFolder;
    // RMS X, RMS Y, max X, max Y, in that order.
    double Residuals[4] = {};
};

// Null and repeated pointers are skipped, so each image is restored once. The points are deep
// copies; an image without a list keeps a null Points and gets a null list back.
std::vector<ImportStepSnapshot> importStepSnapshot(const std::vector<TImageRecord*>& images)
{
    std::vector<ImportStepSnapshot> kept;
    kept.reserve(images.size());
    std::unordered_set<const TImageRecord*> seen;
    for (TImageRecord* image : images) {
        if (!image || !seen.insert(image).second)
            continue;
        ImportStepSnapshot& s = kept.emplace_back();
        s.Image = image;
        if (image->ImagePoints)
            s.Points = std::make_unique<TCoordinateListXY>(*image->ImagePoints);
        s.Orientation = image->Orientation;
        s.ImageFile = image->ImageFile;
        s.ImageFolder = image->ImageFolder;
        s.Residuals[0] = image->ResidualRMSX;
        s.Residuals[1] = image->ResidualRMSY;
        s.Residuals[2] = image->ResidualMaxX;
        s.Residuals[3] = image->ResidualMaxY;
    }
    return kept;
}

void importStepRestore(std::vector<ImportStepSnapshot>& kept)
{
    for (ImportStepSnapshot& s : kept) {
        TImageRecord* image = s.Image;
        // Moves the points out, so a snapshot can be restored only once.
        image->ImagePoints = std::move(s.Points);
        image->Orientation = s.Orientation;
        image->ImageFile = s.ImageFile;
        image->ImageFolder = s.ImageFolder;
        image->ResidualRMSX = s.Residuals[0];
        image->ResidualRMSY = s.Residuals[1];
        image->ResidualMaxX = s.Residuals[2];
        image->ResidualMaxY = s.Residuals[3];
    }
}

// Percent of done out of total steps; true without a progress callback.
bool importStepGoOn(const ImportProgress& progress, size_t done, size_t total)
{
    // A total of 0 counts as 1 to avoid dividing by zero; for example, 3 done of 8 reports 37.
    return !progress || progress(int(100 * done / std::max<size_t>(total, 1)));
}

}  // namespace

int ImportCoordinateLayout(int filterIndex)
{
    switch (filterIndex) {
    case 1: return 0;
    case 2: return 8;
    case 3: return 7;
    default: return LayoutSettings.ImportOptions.FormatsImage;
    }
}

// Example: A has points and answers Yes, giving true. B has none and gets false, since All has not
// been given yet. C answers All, giving true, and D then gets true without being asked. A No gives
// false and the asking goes on.
std::vector<bool> DecideOverwrite(const std::vector<TImageRecord*>& images,
                                  const std::function<OverwriteAnswer(TImageRecord&)>& ask)
{
    std::vector<bool> replace;
    replace.reserve(images.size());
    bool all = false;
    for (TImageRecord* image : images) {
        const bool hasPoints = image->ImagePoints && image->ImagePoints->Count > 0;
        if (hasPoints && !all) {
            const OverwriteAnswer answer = ask(*image);
            all = answer == OverwriteAnswer::All;
            replace.push_back(answer != OverwriteAnswer::No);
        } else {
            replace.push_back(all);
        }
    }
    return replace;
}

int ImportImageCoordinatesInto(const QString& fileName, const std::vector<TImageRecord*>& images,
                               const std::vector<bool>& replace, int layout, const ImportProgress& progress)
{
    if (LayoutSettings.ImportOptions.FormatsImage == panoramaLayout)
        layout = panoramaLayout;
    // Only a cancellable import pays for the copies.
    std::vector<ImportStepSnapshot> kept;
    // Without a callback, kept stays empty and aborted never becomes true, because importStepGoOn
    // then always returns true.
    if (progress)
        kept = importStepSnapshot(images);
    bool aborted = false;
    const int status = CatchAllocationFailure([&] {
        // Holds the most recent non-zero status, so a later success does not hide an earlier
        // failure.
        int last = 0;
        if (!namesImage(layout)) {
            for (size_t i = 0; i < images.size(); ++i) {
                if (!importStepGoOn(progress, i, images.size())) {
                    aborted = true;
                    return last;
                }
                // A replace vector shorter than images counts as false for the missing entries.
                if (const int status = readOne(fileName, images[i], i < replace.size() && replace[i], layout))
                    last = status;
            }
        } else {
            size_t done = 0;
            // At most two readings: first the images without replace, then those with it. Example:
            // 5 images, 2 with replace; the first group of 3 reads after reporting 0%, the second
            // after reporting 60%.
            for (const bool flag : {false, true}) {
                std::vector<TImageRecord*> group;
                for (size_t i = 0; i < images.size(); ++i)
                    if ((i < replace.size() && replace[i]) == flag && images[i])
                        group.push_back(images[i]);
                if (group.empty())
                    continue;
                if (!importStepGoOn(progress, done, images.size())) {
                    aborted = true;
                    return last;
                }
                if (const int status = readGroup(fileName, group, flag, layout))
                    last = status;
                done += group.size();
            }
        }
        // Even after every reading, a stop at the final 100% report restores the images.
        aborted = !importStepGoOn(progress, 1, 1);
        return last;
    });
    if (aborted) {
        importStepRestore(kept);
        return ImportStepAborted;
    }
    return status;
}

int ImportOrientationsInto(const QString& fileName, int filterIndex, const std::vector<TImageRecord*>& images,
                           const ImportProgress& progress)
{
    std::vector<ImportStepSnapshot> kept;
    if (progress)
        kept = importStepSnapshot(images);
    // Entry 1 reads the native file again for each image; every other entry loads the text once
    // and applies it image by image.
    int last = 0;
    TImportText text;
    if (filterIndex != 1)
        LoadImportText(fileName, text);
    for (size_t i = 0; i < images.size(); ++i) {
        if (!importStepGoOn(progress, i, images.size())) {
            importStepRestore(kept);
            return ImportStepAborted;
        }
        int status = 0;
        if (filterIndex == 1)
            ReadOrientationFile(fileName, images[i], status);
        else
            ImportOrientationByFilterIndex(filterIndex, text, images[i], status);
        if (status != 0)
            last = status;
    }
    // A stop at the final report still undoes all images.
    if (!importStepGoOn(progress, 1, 1)) {
        importStepRestore(kept);
        return ImportStepAborted;
    }
    return last;
}

// The file as one set of its folder: appended image by image into one temporary that is synced and
// put in place once (the earlier way copied and synced the whole file for every image).
static int exportWrittenOnce(const QString& fileName, const std::function<int()>& write)
{
    const QFileInfo info(fileName);
    // The transaction object is not used; the writer's status is handed to WriteAsOneSet as the
    // result.
    return WriteAsOneSet(info.absolutePath(), info.fileName(), [&](TSaveTransaction&) { return write(); });
}

int ExportOrientationsOf(const QString& fileName, int layout, const std::vector<TImageRecord*>& images,
                         bool activeOnly)
{
    return exportWrittenOnce(fileName, [&] {
        // Mends an old file's content kept when the first chosen image is inactive: the first image written rewrites.
        bool first = true;
        for (const TImageRecord* image : images) {
            // Skipped images do not clear first, so the next written image still rewrites the
            // file.
            if (activeOnly && !image->ImageActive)
                continue;
            int status = 0;
            WriteOrientationFile(fileName, !first, layout, image->ImageNumber, image->Orientation.Exterior, status);
            if (status != 0)
                return status;
            first = false;
        }
        return 0;
    });
}

int ExportImageCoordinatesOf(const QString& fileName, int layout, const std::vector<TImageRecord*>& images,
                             bool activeOnly)
{
    static const TCoordinateListXY none;
    return exportWrittenOnce(fileName, [&] {
        // activeOnly is handed on as skipOff, so it leaves out points that are switched off, not
        // inactive images. Each image after the first appends.
        for (size_t i = 0; i < images.size(); ++i) {
            const TImageRecord* image = images[i];
            int status = 0;
            // Mends an old file's content kept and appended to when an image has no points: nil wrote nothing.
            ExportImageCoordinates(fileName, i > 0, activeOnly, layout, image->ImageNumber,
                                   image->ImagePoints ? image->ImagePoints.get() : &none, status);
            if (status != 0)
                return status;
        }
        return 0;
    });
}

// ---- Import > Point cloud, Triangular mesh, Point covariances ------------------------------------

int ImportPointCloudEntry(const QString& fileName, int filterIndex, TBodyRecord* body, TevoServices* progress,
                          bool* replaced)
{
    if (replaced)
        *replaced = false;
    // Entries other than 1 and 2 return before the file is touched, and *replaced stays false.
    if (filterIndex != 1 && filterIndex != 2)
        return Status::NoReader;
    // The reader empties the cloud once the file opens; whatever follows, the cloud is new.
    const bool opens = body && TryOpenTextFile(fileName, tmRead) == tsOk;
    // Entry 2 (with colours) is read as format 2, and entry 1 as format 0.
    const int format = filterIndex == 2 ? 2 : 0;
    const int status = CatchAllocationFailure([&] {
        return ImportPointCloud(fileName, body, format, progress, LayoutSettings.ImportOptions.Transformation);
    });
    if (replaced)
        *replaced = opens;
    // On success the cloud takes the file's name. After a failure on a file that opened, the cloud
    // is only marked modified.
    if (status == 0 && body && body->PointCloud) {
        body->PointCloud->PointCloud = fileName;
        importStepStampNow(*body);
    } else if (opens && body && body->PointCloud) {
        // Unmarked, the next save kept the old cloud file and the cloud read in part was lost.
        body->PointCloud->CloudModified = 1;
    }
    return status;
}

int ImportTriangleMeshEntry(const QString& fileName, int filterIndex, TBodyRecord* body, TevoServices* progress,
                            int& count)
{
    // Reset first, so every early return reports 0 triangles.
    count = 0;
    if (filterIndex != 1 && filterIndex != 2)
        return Status::NoReader;
    if (!body)
        return Status::Cancelled;
    int status = 0;
    // The readers report through status; a non-zero result here comes only from an allocation
    // failure and replaces that status.
    const int failed = CatchAllocationFailure([&] {
        if (filterIndex == 1) {
            count = ImportTriangleMesh(fileName, LayoutSettings.ImportOptions.TransformUnits != 0, true, body, status,
                                       progress);
        } else {
            int vertices = 0;
            // The vertex count is not used.
            ReadStlFile(fileName, &ProjectObjects, body, progress, status, count, vertices);
        }
        return 0;
    });
    if (failed != 0)
        status = failed;
    if (status == 0)
        importStepStampNow(*body);
    return status;
}

int ImportPointCovariancesEntry(const QString& fileName, int filterIndex, TBodyRecord* body)
{
    const int kind = filterIndex == 2 ? cfCovariancesSigma0 : cfCovariances;
    int read = -1;
    // An allocation failure returns -1, the same value as a file that does not open.
    if (CatchAllocationFailure([&] {
            read = ImportPointCovariances(fileName, body, kind);
            return 0;
        }) != 0)
        return -1;
    // Only a positive count makes the file the body's covariance file.
    if (read > 0)
        body->BodyCovariances = fileName;
    return read;
}

// ---- Import > Images from project ---------------------------------------------------------------

ImagesFromProjectResult ImportImagesFromProject(const QString& fileName, const QStringList& chosen,
                                                const std::function<RenumberAnswer(int, int)>& ask,
                                                TevoServices* progress)
{
    ImagesFromProjectResult result;
    // The numbers are settled first, then the file is read once for all chosen images.
    std::map<int, int> wanted;
    std::unordered_set<int> assigned;
    auto taken = [&](int number) { return ImageNumberExists(ProjectImages, number) || assigned.count(number) > 0; };
    bool askFirst = true;
    for (const QString& text : chosen) {
        bool isNumber = false;
        // The text before the first blank is the number; for example, "12 left" gives 12. Texts
        // that do not parse, and numbers already settled, are skipped.
        const int number = text.trimmed().section(QLatin1Char(' '), 0, 0).toInt(&isNumber);
        if (!isNumber || wanted.count(number))
            continue;
        int newNumber = 0;
        if (taken(number)) {
            // Example: 5 is taken, 6 is taken and 7 is free, so ask is called with (5, 7). A
            // negative number starts the search at 1.
            int proposed = std::max(number, 0) + 1;
            while (taken(proposed))
                ++proposed;
            // After an All, every later clash takes its proposed number without a call to ask.
            const RenumberAnswer answer = askFirst ? ask(number, proposed) : RenumberAnswer::All;
            if (answer == RenumberAnswer::Abort) {
                result.Aborted = true;  // the images settled before it still come in
                break;
            }
            if (answer == RenumberAnswer::No)
                continue;
            if (answer == RenumberAnswer::All)
                askFirst = false;
            newNumber = proposed;
        }
        wanted[number] = newNumber;
        // A kept number is reserved as well, so a later clash is not offered it.
        assigned.insert(newNumber != 0 ? newNumber : number);
    }
    // With nothing settled, the file is not read and Read stays false.
    if (wanted.empty())
        return result;
    // The reader says 1006 for every whole project file (its other blocks), so only the images count.
    int status = 0;
    bool aborted = false;
    // Added is the size of the set the reader returns.
    result.Added = int(ReadProjectImageSet(fileName, wanted, progress, aborted, status).size());
    result.Read = !aborted;
    result.Aborted = result.Aborted || aborted;
    return result;
}

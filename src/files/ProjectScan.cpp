/*
 * Reads project files in passes of different depth. A quick scan lists the image blocks and
 * estimates the memory their pictures will need, or counts lines matching a search text. A summary
 * collects counts for a preview. Two readers take one image block, or a chosen set of blocks, into
 * ProjectImages through the image-block keyword reader. LoadProjectImage then loads a listed
 * image's picture, older camera file and coordinates and reports problems as bits in statusFlags.
 * Each public reader runs its static worker inside CatchAllocationFailure and returns the status
 * the wrapper gives back.
 */
#include "ProjectScan.h"

#include "CameraFile.h"
#include "FolderListings.h"
#include "ImageCoordinateFile.h"
#include "ImageRecord.h"
#include "InteriorOrientation.h"
#include "ObjectFile.h"
#include "ParameterFile.h"
#include "ProgramState.h"
#include "ProjectImageBlocks.h"
#include "ReaderGuards.h"
#include "SaveTransaction.h"
#include "Services.h"
#include "Settings.h"
#include "StatusCodes.h"
#include "StringUnit.h"
#include "TextFiles.h"

#include <QDir>
#include <QFileInfo>
#include <QSet>

#include <limits>

namespace {

// What the memory estimate needs of one image block.
struct ScannedImage {
    // Set once a block has started; size keys seen before the first block are not counted.
    bool open = false;
    std::int64_t width = 0;
    std::int64_t height = 0;
    // Three channels unless an ImageColor line in the block says otherwise.
    std::int64_t channels = 3;
    // Holds only the low byte of the block's ImageMode value.
    int mode = 0;
};

// Sizes come from the file: products and sums stop at the largest value instead of overflowing.
std::int64_t saturatedProduct(std::int64_t a, std::int64_t b)
{
    std::int64_t product = 0;
    // An overflowing product is returned as the int64 maximum, so a huge block cannot wrap the
    // estimate to a small or negative value.
    return __builtin_mul_overflow(a, b, &product) ? std::numeric_limits<std::int64_t>::max() : product;
}

std::int64_t saturatedSum(std::int64_t a, std::int64_t b)
{
    std::int64_t sum = 0;
    return __builtin_add_overflow(a, b, &sum) ? std::numeric_limits<std::int64_t>::max() : sum;
}

// Bytes of the image's picture under the loading mode.
std::int64_t pictureMemory(const ScannedImage& image)
{
    const std::int64_t bytes = saturatedProduct(saturatedProduct(image.width, image.height), image.channels);
    // Under LoadWindows 0 or 1 every picture counts twice. Under 2 a mode-1 image counts once, a
    // mode-2 image twice and any other mode not at all. Example: 4000 × 3000 × 3 is 36,000,000
    // bytes, counted as 72,000,000 under setting 1.
    switch (ApplicationSettings.LoadWindows) {
    case 0:
    case 1: return saturatedProduct(2, bytes);
    case 2: return image.mode == 1 ? bytes : (image.mode == 2 ? saturatedProduct(2, bytes) : 0);
    default: return 0;
    }
}

}  // namespace

static std::unique_ptr<QStringList> scanProject(const QString& fileName, const QString& searchText, int& imageCount,
                                                int& status, std::int64_t& memory)
{
    imageCount = 0;
    status = 0;
    memory = 0;
    TTextFile file;
    bool opened = false;
    int openStatus = tsOk;
    // A file that does not open yields no list, and the outputs keep the zeros set above.
    OpenTextFile(file, fileName, tmRead, opened, openStatus);
    if (!opened)
        return nullptr;
    auto list = std::make_unique<QStringList>();
    const QString search = searchText.toUpper();
    // listed keeps each entry once, while imageCount counts every block: two blocks numbered 4
    // give a count of 2 but a single "4" in the list.
    QSet<QString> listed;
    ScannedImage image;
    // Adds the finished block's picture memory, then restores the defaults so the next block
    // starts fresh.
    auto finishImage = [&] {
        if (image.open)
            memory = saturatedSum(memory, pictureMemory(image));
        image = ScannedImage{};
    };
    auto startImage = [&](const QString& entry) {
        finishImage();
        image.open = true;
        ++imageCount;
        if (!listed.contains(entry)) {
            listed.insert(entry);
            list->append(entry);
        }
    };
    QString raw;
    while (file.ReadLine(raw)) {
        const QString line = raw.trimmed();
        if (line.startsWith(QLatin1Char('#')))
            continue;
        // The comparison is made on upper-cased text, so case is ignored; in search mode status
        // counts matching lines and no keys are examined.
        if (!search.isEmpty()) {
            if (line.toUpper().contains(search))
                ++status;
            continue;
        }
        const QString key = KeyOfLine(line);
        const QString value = ValueOfLine(line);
        int v = 0;
        // An ImageNumber whose value does not read starts no block, so the lines after it still
        // apply to the block before.
        if (key == QLatin1String("IMAGENUMBER")) {
            if (ParameterInt(value, v))
                startImage(QString::number(v));
        } else if (key == QLatin1String("IMAGENAME")) {
            startImage(value);
        } else if (!image.open) {
            continue;
        } else if (key == QLatin1String("IMAGEMODE")) {
            if (ParameterInt(value, v))
                image.mode = v & 0xFF;
        } else if (key == QLatin1String("IMAGECOLOR")) {
            // Colour 3 means one channel and 7 means three; any other value leaves the channel
            // count unchanged.
            if (ParameterInt(value, v) && (v == 3 || v == 7))
                image.channels = v == 3 ? 1 : 3;
        } else if (key == QLatin1String("IMAGEWIDTH")) {
            if (ParameterInt(value, v))
                image.width = std::max(v, 0);
        } else if (key == QLatin1String("IMAGEHEIGHT")) {
            if (ParameterInt(value, v))
                image.height = std::max(v, 0);
        }
    }
    // The last block has no following start to close it, so it is closed here.
    finishImage();
    // A read that fails after opening ends the scan with its status and no list, whatever was found.
    if (const int closed = file.Close(); closed != tsOk) {
        imageCount = 0;
        memory = 0;
        status = closed;
        return nullptr;
    }
    // A search returns an empty list and zero counts, with status holding the number of hits.
    if (!search.isEmpty()) {
        list->clear();
        imageCount = 0;
        memory = 0;
    }
    return list;
}

std::unique_ptr<QStringList> ScanProject(const QString& fileName, const QString& searchText, int& imageCount,
                                         int& status, std::int64_t& memory)
{
    // If the worker does not return, result stays nullptr and the status is whatever the wrapper
    // gives back.
    std::unique_ptr<QStringList> result = nullptr;
    status = CatchAllocationFailure([&] {
        result = scanProject(fileName, searchText, imageCount, status, memory);
        return status;
    });
    return result;
}

static int readProjectSummary(const QString& fileName, TProjectParameters& project)
{
    TTextFile file;
    int status = OpenTextFile(file, fileName, tmRead);
    if (status != tsOk)
        return status;
    project.ImageCount = 0;
    project.CameraCount = 0;
    project.ObjectCount = 0;
    // The list is created on first use and emptied on every read, so repeated summaries do not
    // pile up file names.
    if (!project.ImageFiles)
        project.ImageFiles = std::make_unique<QStringList>();
    project.ImageFiles->clear();
    int imageLines = 0;
    int numberLines = 0;
    QString raw;
    while (file.ReadLine(raw)) {
        const QString line = raw.trimmed();
        if (line.startsWith(QLatin1Char('#')))
            continue;
        const QString key = KeyOfLine(line);
        const QString value = ValueOfLine(line);
        int v = 0;
        if (key == QLatin1String("IMAGE")) {
            if (ParameterInt(value, v))
                ++imageLines;
        } else if (key == QLatin1String("IMAGENUMBER")) {
            if (ParameterInt(value, v))
                ++numberLines;
        } else if (key == QLatin1String("CAMERAS")) {
            // A later Cameras line replaces an earlier one.
            if (ParameterInt(value, v))
                project.CameraCount = v;
        } else if (key == QLatin1String("OBJECTFILE")) {
            // Mends a wrong object count in the preview: a relative name read against the process's folder.
            QString objectFile = value;
            // A relative name is resolved against the project file's folder. If nothing is there,
            // the name's last part, with backslashes made slashes, is tried beside the project
            // file: "old\obj.txt" becomes "obj.txt" in that folder.
            if (!QFileInfo(objectFile).isAbsolute())
                objectFile = QFileInfo(fileName).absoluteDir().filePath(objectFile);
            if (!QFileInfo::exists(objectFile))
                objectFile = QFileInfo(fileName).absoluteDir().filePath(QFileInfo(QString(value).replace(QLatin1Char('\\'), QLatin1Char('/'))).fileName());
            project.ObjectCount = CountBodiesInFile(objectFile);
        } else if (key == QLatin1String("DESCRIPTION")) {
            // A count that does not read, or is negative, skips only the key line, so the lines
            // after it are read as ordinary lines.
            if (!ParameterInt(value, v) || v < 0)
                continue;
            if (!project.Description)
                project.Description = std::make_unique<QStringList>();
            QString text;
            // Description lines are taken untrimmed, and the loop stops early if the file ends.
            for (int i = 0; i < v && file.ReadLine(text); ++i)
                project.Description->append(text);
        } else if (key == QLatin1String("IMAGEFILE")) {
            project.ImageFiles->append(value);
        }
    }
    // Blocks may be counted by Image or by ImageNumber lines, and the larger count wins: 5 Image
    // lines and no ImageNumber lines give 5.
    project.ImageCount = std::max(imageLines, numberLines);
    return file.Close();  // a read that fails after opening: its status, not a summary of part of the file
}

int ReadProjectSummary(const QString& fileName, TProjectParameters& project)
{
    return CatchAllocationFailure([&] { return readProjectSummary(fileName, project); });
}

static TImageRecord* readProjectImages(const QString& fileName, int imageNumber, int newNumber, int& status)
{
    TTextFile file;
    bool opened = false;
    OpenTextFile(file, fileName, tmRead, opened, status);
    if (!opened)
        return nullptr;
    // A successful open resets status; from here on it holds the last problem any line reported.
    status = tsOk;
    TParameterReader reader(file);
    TImageRecord* image = nullptr;
    TImageRecord* taken = nullptr;
    const QString folder = QFileInfo(fileName).absolutePath();
    TFolderListings listings;
    QString raw;
    while (reader.ReadRawLine(raw)) {
        const QString line = raw.trimmed();
        if (line.isEmpty() || line.startsWith(QLatin1Char('#')))
            continue;
        int blockStatus = tsOk;
        // Every line goes through the keyword reader, which takes only the block numbered
        // imageNumber when that is not 0.
        ReadImageKeyword(reader, line, imageNumber, blockStatus, image, false, newNumber, folder, &listings);
        // The first image the reader creates is the one returned, even when later blocks follow.
        if (image && !taken)
            taken = image;
        // A line the reader accepted but that carries no image-block key belongs to the rest of
        // the project and marks the status as rejected.
        if (blockStatus != tsOk)
            status = blockStatus;
        else if (!IsImageBlockKey(line))
            status = Status::ProjectLineRejected;
    }
    file.Close();
    return taken;
}

TImageRecord* ReadProjectImages(const QString& fileName, int imageNumber, int newNumber, int& status)
{
    TImageRecord* result = nullptr;
    status = CatchAllocationFailure([&] {
        result = readProjectImages(fileName, imageNumber, newNumber, status);
        return status;
    });
    return result;
}

static std::vector<TImageRecord*> readProjectImageSet(const QString& fileName, const std::map<int, int>& wanted,
                                                      TevoServices* progress, bool& aborted, int& status)
{
    std::vector<TImageRecord*> added;
    TTextFile file;
    bool opened = false;
    OpenTextFile(file, fileName, tmRead, opened, status);
    if (!opened)
        return added;
    status = tsOk;
    TParameterReader reader(file);
    TImageRecord* image = nullptr;
    const QString folder = QFileInfo(fileName).absolutePath();
    TFolderListings listings;
    // The key that a sample ImageNumber line yields identifies block starts without comparing text
    // on every line.
    const int numberKey = ImageBlockKeyOf(QStringLiteral("ImageNumber=1"));
    // At least 1, so an empty file cannot lead to a division by zero in the progress step.
    const double total = double(std::max<qint64>(1, file.BytesLeft()));
    int shown = -1;
    if (progress)
        progress->ShowProgressBar();
    QString raw;
    while (reader.ReadRawLine(raw)) {
        const QString line = raw.trimmed();
        if (line.isEmpty() || line.startsWith(QLatin1Char('#')))
            continue;
        const int key = ImageBlockKeyOf(line);
        // A line without an image-block key sets the rejected status but leaves the current block
        // open.
        if (key < 0) {
            status = Status::ProjectLineRejected;
            continue;
        }
        int blockStatus = tsOk;
        if (key == numberKey) {
            int number = 0;
            // A number that does not read, or one not in wanted, makes the whole block be skipped.
            const auto found = ParameterInt(ValueOfLine(line), number) ? wanted.find(number) : wanted.end();
            if (found == wanted.end()) {
                image = nullptr;  // a block nobody chose: its lines are passed over
                continue;
            }
            // The block's own number serves as the filter, so the reader accepts it, and wanted's
            // value gives the number the image gets in the project (0 keeps its own).
            ReadImageBlockLine(reader, line, key, number, blockStatus, image, false, found->second, folder, &listings);
            if (image)
                added.push_back(image);
            if (progress) {
                // Progress is measured in bytes read at each block start: 3,000 of 12,000 gives
                // 25. The bar is told only when the percentage changes.
                const int position = int(100.0 * double(file.BytesRead()) / total);
                if (position != shown)
                    progress->SetProgressPosition(shown = position);
                if (progress->ProgressAborted()) {
                    aborted = true;
                    break;
                }
            }
        } else if (image) {
            // Lines inside a chosen block go in with no filter and no new number.
            ReadImageBlockLine(reader, line, key, 0, blockStatus, image, false, 0, folder, &listings);
        }
        if (blockStatus != tsOk)
            status = blockStatus;
    }
    file.Close();
    if (progress)
        progress->HideProgressBar();
    // On abort, each image added in this pass is found again by its pointer and deleted, last
    // added first, and the returned vector is emptied.
    if (aborted) {
        // Stopped: the project stays as it was.
        for (auto it = added.rbegin(); it != added.rend(); ++it)
            for (int i = ProjectImages.Count() - 1; i >= 0; --i)
                if (ProjectImages.Object(i) == *it) {
                    DeleteImageRecord(ProjectImages, i);
                    break;
                }
        added.clear();
    }
    return added;
}

std::vector<TImageRecord*> ReadProjectImageSet(const QString& fileName, const std::map<int, int>& wanted,
                                               TevoServices* progress, bool& aborted, int& status)
{
    // Reset here because the worker only ever sets it to true.
    aborted = false;
    std::vector<TImageRecord*> result;
    status = CatchAllocationFailure([&] {
        result = readProjectImageSet(fileName, wanted, progress, aborted, status);
        return status;
    });
    return result;
}

namespace {

// A camera file named by an older project (the image's camera name is then a path).
QString olderCameraFile(const TImageRecord& image)
{
    const QString& name = image.Orientation.Interior.CameraName;
    // Only a non-empty absolute name counts as a camera file; a plain camera name yields an empty
    // string.
    return !name.isEmpty() && QFileInfo(name).isAbsolute() ? name : QString();
}

}  // namespace

QStringList ProjectImageSideFiles(int index, bool skipCoordinates)
{
    QStringList files;
    // An invalid index or a null entry gives an empty list.
    const TImageRecord* image = ProjectImages.IsValidIndex(index) ? ProjectImages.Object(index) : nullptr;
    if (!image)
        return files;
    if (const QString camera = olderCameraFile(*image); !camera.isEmpty())
        files << camera;
    if (!skipCoordinates && !image->ImageCoords.isEmpty())
        files << image->ImageCoords;
    return files;
}

void LoadProjectImage(int index, bool replace, bool noBitmap, int& statusFlags, bool skipCoordinates)
{
    if (!ProjectImages.IsValidIndex(index) || !ProjectImages.Object(index))
        return;
    TImageRecord& image = *ProjectImages.Object(index);
    // The image becomes current before anything is loaded.
    CurrentImage = &image;
    WriteLogLine(QStringLiteral("Loading image: ") + image.ImageFile);
    TevoServices& services = Services();

    image.ImageFolder.clear();
    const InteriorOrientation& io = image.Orientation.Interior;
    // Loading a picture sets the pixel counts from it: the stored ones are kept for the comparison.
    const int storedSx = io.Sx;
    const int storedSy = io.Sy;
    if (!image.ImageFile.isEmpty() && QFileInfo(image.ImageFile).isFile()) {
        const QString folder = QFileInfo(image.ImageFile).path();
        image.ImageFolder = folder.isEmpty() ? QDir::currentPath() : QFileInfo(image.ImageFile).absolutePath();
        // An image is large when either stored pixel count exceeds 10000; a large image is loaded
        // without showing a window.
        const bool large = storedSx > 10000 || storedSy > 10000;
        const int loadWindows = ApplicationSettings.LoadWindows;
        if (!noBitmap) {
            // Setting 1 loads and shows every small image. Otherwise mode-1 and large images are
            // loaded without a window, and small mode-2 images are loaded and shown only under
            // setting 0. Under setting 2 a small mode-2 image is not loaded here.
            if (loadWindows == 1 && !large) {
                if (LoadImagePicture(image))
                    services.ShowImageWindow(&image);
            } else {
                if (large || image.ImageMode == 1)
                    LoadImagePicture(image);
                if (image.ImageMode == 2 && !large && loadWindows < 2)
                    if (LoadImagePicture(image))
                        services.ShowImageWindow(&image);
            }
        }
        // The picture's size is compared with the counts stored before loading; an absent or empty
        // picture sets no flag.
        if (image.Picture && !image.Picture->IsEmpty() &&
            (image.Picture->Width() != storedSx || image.Picture->Height() != storedSy))
            statusFlags |= ProjectImageSizeDiffers;
    } else if (!image.ImageFile.isEmpty()) {
        // A named file that cannot be found is flagged; an empty name is not.
        statusFlags |= ProjectImageFileMissing;
    }

    const QString cameraFile = olderCameraFile(image);
    // The existence test uses the path ReadPathOf gives; the camera is read into a fresh record
    // that the slot owns.
    if (!cameraFile.isEmpty() && QFileInfo(ReadPathOf(cameraFile)).isFile()) {
        TCameraSlot slot;
        auto camera = std::make_unique<TCameraRecord>();
        InitCameraRecord(*camera, 0);
        slot.SetOwned(std::move(camera));
        int status = tsOk;
        ImportCamera(cameraFile, slot, 0, status, true);
        if (status == tsOk && slot.Camera) {
            // The camera step names its problem by the number of its bit (9: the sizes differ).
            if (const int problem = AssignCameraToImage(slot.Camera, &image); problem > 0 && problem < 16)
                statusFlags |= 1 << problem;
        } else {
            // Set when the read failed or the slot was left without a camera.
            statusFlags |= ProjectImageCameraUnread;
        }
    }

    // A file read past named damaged lines was read: flag 8 would call it unreadable and offer a search.
    if (!skipCoordinates && !image.ImageCoords.isEmpty() && QFileInfo(ReadPathOf(image.ImageCoords)).isFile())
        if (!ImageCoordinatesReadThrough(
                ImportImageCoordinates(image.ImageCoords, &image, image.ImageNumber, 0, replace)))
            statusFlags |= ProjectImageCoordinatesUnread;
}

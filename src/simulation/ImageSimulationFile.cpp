/*
 * Reads an image simulation file line by line, collecting keyword values into one render job, and
 * at each line starting with ENDIMAGE reads the named camera, orientation, mesh and texture into
 * that job, renders one image and hands it to a sink. The job is shared by all blocks, so a block
 * that leaves out a key reuses the previous block's file. TSimulatedImageWriter is such a sink.
 * Write saves each picture under a free name in its folder and keeps the record without pixels.
 * AddTo then numbers the kept images into a list, or Discard deletes their files; both reset the
 * name bookkeeping.
 */
#include "ImageSimulationFile.h"

#include "Bodies.h"
#include "CameraImports.h"
#include "ImageIO.h"
#include "ImageRecord.h"
#include "OrientationImports.h"
#include "StatusCodes.h"
#include "StlFile.h"
#include "StringUnit.h"
#include "SyntheticRenderer.h"
#include "TextFiles.h"
#include "TmcmImage.h"
#include "Transform2D.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>

namespace {


QString imageSimFilePath(const QDir& folder, const QString& name)
{
    if (name.isEmpty())
        return QString();  // opens as "not found" instead of the folder
    // Absolute names pass unchanged; relative ones are joined to the simulation file's folder, so
    // "cam.txt" beside /data/sim.txt becomes /data/cam.txt.
    return QFileInfo(name).isAbsolute() ? name : folder.filePath(name);
}

// An exact absolute-path match returns at once; otherwise the first record whose bare file name
// equals the name's, ignoring case, is returned. Records without a file are skipped, and null
// means neither test matched.
const TImageRecord* imageSimTexture(const TImageListStructure& textures, const QString& path, const QString& name)
{
    const QString wanted = QFileInfo(path).absoluteFilePath();
    const QString bare = QFileInfo(name).fileName();
    const TImageRecord* byName = nullptr;
    for (int i = 0; i < textures.Count(); ++i) {
        const TImageRecord* image = textures.Object(i);
        if (!image || image->ImageFile.isEmpty())
            continue;
        if (QFileInfo(image->ImageFile).absoluteFilePath() == wanted)
            return image;
        // Only the first name match is remembered, so later images of the same file name in other
        // folders cannot displace it.
        if (!byName && FileNameOnly(image->ImageFile).compare(bare, Qt::CaseInsensitive) == 0)
            byName = image;
    }
    return byName;
}

// Reads the block's files into the job and renders it.
int imageSimRenderBlock(const QDir& folder, TRenderJob& job, const TImageListStructure& textures,
                        const TSimulatedImageSink& sink, TevoServices* progress, const std::atomic<bool>* abort)
{
    int status = 0;
    // Each reader reports through status, and any non-zero value ends the block; fields already
    // set in the job by earlier steps stay as they are.
    ReadInteriorOrientationNumeric(imageSimFilePath(folder, job.CameraFile), job.Target.Interior, status);
    if (status != 0)
        return status;
    TImageRecord orientation;
    orientation.ImageNumber = 0;
    const int read = ImportAiconOrientations(imageSimFilePath(folder, job.OrientationFile), &orientation, status,
                                             AiconRadians, false, false);
    if (status != 0)
        return status;
    // A readable orientation file that yields no entry is refused as well, since the exterior
    // orientation below would otherwise be the empty record's.
    if (read == 0)
        return Status::FieldUnreadable;
    job.Target.Exterior = orientation.Orientation.Exterior;
    TBodyRecord body;
    int facets = 0, vertices = 0;
    ReadStlFile(imageSimFilePath(folder, job.TriangleFile), nullptr, &body, nullptr, status, facets, vertices);
    if (status != 0)
        return status;
    job.Mesh = body.Triangles;
    const TImageRecord* texture =
        imageSimTexture(textures, imageSimFilePath(folder, job.TextureFile), job.TextureFile);
    if (!texture || !texture->Picture || texture->Picture->IsEmpty())
        return RenderNoTexture;
    // The job only borrows the picture, which stays owned by the list's record, so the textures
    // list must outlive the render call.
    job.TexturePicture = texture->Picture.get();
    job.Texture = texture->Orientation;
    // The job is reused across blocks, so bodies left from a previous block are removed here.
    job.TextureBodies.clear();
    const InteriorOrientation& io = job.Target.Interior;
    // The negated comparisons also refuse NaN pixel sizes, because NaN > 0 is false.
    if (io.Sx < 1 || io.Sy < 1 || !(io.Px > 0.0) || !(io.Py > 0.0))
        return Status::FieldUnreadable;
    job.Width = io.Sx;
    job.Height = io.Sy;
    // A size from the camera file beyond the limits is refused before rendering; the job keeps the
    // size for the message.
    if (const int tooLarge = RenderSizeStatus(job); tooLarge != 0)
        return tooLarge;
    // The camera file gives the format in image units: pixels of Px x Py, centred, y up.
    SetImageToPixelTransform(io.Sx, io.Sy, job.Target.ImageToPixel, io.Px, io.Py);
    std::unique_ptr<TImageRecord> image = RenderSyntheticImage(job, progress, abort, &status);
    if (!image)
        return status;
    TSimulatedImage made{std::move(image), job.NewImageName};
    // Without a sink the image is dropped and the block counts as done; otherwise the sink's
    // status becomes the block's, and a non-zero one ends the reading loop.
    return sink ? sink(made) : 0;
}

}  // namespace

int ReadImageSimulationFile(const QString& fileName, TRenderJob& job, const TImageListStructure& textures,
                            const TSimulatedImageSink& sink, TevoServices* progress,
                            const std::atomic<bool>* abort)
{
    TTextFile file;
    bool opened = false;
    int status = 0;
    OpenTextFile(file, fileName, tmRead, opened, status);
    if (!opened)
        return status;
    const QDir folder = QFileInfo(fileName).absoluteDir();
    QString text;
    // Reading stops at end of file or as soon as a block or the sink returns non-zero; later lines
    // are never read.
    while (status == 0 && file.ReadLine(text)) {
        QString line = text.trimmed();
        // A '#' anywhere skips the whole line, so a key line whose value contains '#' is ignored
        // too.
        if (line.contains(QLatin1Char('#')))
            continue;
        // Matched by prefix without regard to case, so "EndImage 3" also closes a block.
        if (line.toUpper().startsWith(QLatin1String("ENDIMAGE"))) {
            status = imageSimRenderBlock(folder, job, textures, sink, progress, abort);
            continue;
        }
        // "key = value": keys without regard to case, blanks around both ignored.
        const qsizetype separator = line.indexOf(QLatin1Char('='));
        // No '=' (-1) or an empty key ('=' first, 0) skips the line; unknown keys fall through the
        // chain below unused.
        if (separator <= 0)
            continue;
        const QString key = line.left(separator).trimmed();
        const QString value = line.mid(separator + 1).trimmed();
        const auto is = [&key](const char* name) { return key.compare(QLatin1String(name), Qt::CaseInsensitive) == 0; };
        if (is("NewImage"))
            job.NewImageName = value;
        else if (is("IntOri"))
            job.CameraFile = value;
        else if (is("ExtOri"))
            job.OrientationFile = value;
        else if (is("Triangles"))
            job.TriangleFile = value;
        else if (is("TextureImage"))
            job.TextureFile = value;
    }
    const int closed = file.Close();
    // A close error is reported only when reading succeeded and the close status is neither 0 nor
    // tsOk, so an earlier block error is never masked.
    if (status == 0 && closed != 0 && closed != tsOk)
        status = closed;
    return status;
}

TSimulatedImageWriter::TSimulatedImageWriter(const QString& folder, const QString& defaultName)
    : folder_(folder), defaultName_(defaultName)
{
}

// Suffixes are tried from next_[key], where the last search for this name stopped: three blocks
// named "cube" give cube.png, then cube_2.png (next becomes 3), then a search starting at
// cube_3.png.
QString TSimulatedImageWriter::freeFileName(const QString& name)
{
    QString base = SafeFileNamePart(name.trimmed().isEmpty() ? defaultName_ : name.trimmed());
    QString extension = QStringLiteral(".png");
    // A name that already carries an image extension keeps it, split off at the last dot; any
    // other name gets ".png".
    if (FileFormatFromName(base) != FF_DETECT) {
        const qsizetype dot = base.lastIndexOf(QLatin1Char('.'));
        extension = base.mid(dot);
        base.truncate(dot);
    }
    const QDir folder(folder_);
    // The key and taken_ both use lower case, so names differing only in case count as the same
    // file.
    const QString key = (base + extension).toLower();
    int& next = next_[key];
    QString candidate = base + extension;
    // Names taken before are passed over from where the last search ended, so many blocks of one
    // name cost no more than one look each.
    while (taken_.count(candidate.toLower()) || QFileInfo::exists(folder.filePath(candidate))) {
        next = std::max(next, 2);
        candidate = base + QLatin1Char('_') + QString::number(next++) + extension;
    }
    taken_.insert(candidate.toLower());
    return folder.filePath(candidate);
}

int TSimulatedImageWriter::Write(TSimulatedImage& image)
{
    if (!image.Image || !image.Image->Picture || image.Image->Picture->IsEmpty())
        return RenderNoPicture;
    TImageRecord& record = *image.Image;
    const TmcmImage& picture = *record.Picture;
    const QString file = freeFileName(image.Name);
    const int status = WriteImageFile(file, picture, FileFormatFromName(file), CP_NOCOMP, 95);
    if (status != 0)
        return status;
    record.ImageFile = file;
    // The size is taken while picture still refers into record.Picture; the reset below releases
    // it, so these two steps cannot swap.
    TakePictureSize(record, picture.Width(), picture.Height());
    record.Modified = true;
    record.Picture.reset();
    // The caller's TSimulatedImage is left without its record after the move.
    images_.push_back(std::move(image));
    return 0;
}

int TSimulatedImageWriter::AddTo(TImageListStructure& list)
{
    std::unordered_set<int> used;
    for (int i = 0; i < list.Count(); ++i)
        if (const TImageRecord* image = list.Object(i))
            used.insert(image->ImageNumber);
    // Numbers start at 1 and skip any in the list or just given: a list holding 1, 2 and 4 gives
    // the new images 3, 5 and 6.
    int number = 1;
    int added = 0;
    for (TSimulatedImage& s : images_) {
        while (used.count(number))
            ++number;
        s.Image->ImageNumber = number;
        used.insert(number);
        AddImageRecord(list, std::move(s.Image), false);
        ++added;
    }
    images_.clear();
    // Files written stay on disk, so a later run still avoids them through the existence check
    // even with this bookkeeping cleared.
    taken_.clear();
    next_.clear();
    return added;
}

void TSimulatedImageWriter::Discard()
{
    // Only images still held lose their files; after AddTo images_ is empty and nothing is
    // deleted.
    for (const TSimulatedImage& s : images_)
        if (s.Image)
            QFile::remove(s.Image->ImageFile);
    images_.clear();
    taken_.clear();
    next_.clear();
}

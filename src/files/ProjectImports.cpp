/*
 * Imports whole projects of other programs into the open project's lists one step at a time. Each
 * step appends a line to the summary and sets its error bit when its status is not 0. Cameras come
 * in through a TCameraSlot and the orientation step creates the images. Only after that does
 * nameCoordinateFiles point every listed image at the coordinate file, so orientations must be
 * read before it. Sibling files are found by swapping the extension. The AICON import runs every
 * step whatever came before, while the others return after a failed camera or orientation step.
 */
#include "ProjectImports.h"

#include "Bodies.h"
#include "CameraImports.h"
#include "CameraScaling.h"
#include "ImageCoordinateFile.h"
#include "ImageRecord.h"
#include "InteriorOrientation.h"
#include "ObjectFile.h"
#include "OrientationImports.h"
#include "ProgramState.h"
#include "ReaderGuards.h"
#include "SaveTransaction.h"
#include "ExportAiconProject.h"
#include "Settings.h"
#include "StringUnit.h"
#include "TextFiles.h"

#include <QDir>
#include <QFileInfo>

namespace {

const QChar cr = QLatin1Char('\r');

// One summary line: the count, the label as written (with its leading blank where it has one), the
// step's status in brackets.
QString step(int count, const char* label, int status)
{
    // Example: step(12, " Bildern", 0) gives CR followed by "12 Bildern [0]"; a label with no
    // leading blank, such as "Images", follows the count directly.
    return cr + QString::number(count) + QLatin1String(label) + QStringLiteral(" [") + QString::number(status) +
           QLatin1Char(']');
}

// Every image's coordinate file: the points are read when the project's images load.
void nameCoordinateFiles(const QString& file)
{
    // Null entries are passed over; every other image in the list gets the same name, including
    // images that were in the project before the import.
    for (int i = 0; i < ProjectImages.Count(); ++i)
        if (TImageRecord* image = ProjectImages.Object(i))
            image->ImageCoords = file;
}

// Bodies the object reader added, and its status into the summary and the bits.
void readObjects(const QString& file, int format, std::uint16_t& errorBits, QString& summary)
{
    // The count taken before reading lets the summary report only the bodies this file added, not
    // those the project already held.
    const int before = ProjectObjects.Count();
    int status = 0;
    Transformation3D identity;
    InitTransform3D(identity);
    ReadObjectFile(file, &ProjectObjects, nullptr, format, status, identity, nullptr);
    summary += step(ProjectObjects.Count() - before, " Objekte", status);
    if (status != 0)
        errorBits |= ImportErrorObjects;
}


}  // namespace

QString ImportSiblingFile(const QString& fileName, const QString& extension)
{
    const QFileInfo info(fileName);
    const QString suffix = info.suffix();
    // Only the last suffix is cut: "/p/job.v2.ior" has suffix "ior", so the base is "/p/job.v2". A
    // name without a suffix, such as "/p/job", is kept whole and gets the extension appended.
    const QString base = suffix.isEmpty() ? fileName : fileName.left(fileName.size() - suffix.size() - 1);
    return base + extension;
}

void ImportAiconProject(const QString& fileName, bool gon, std::uint16_t& errorBits, QString& summary)
{
    summary = QStringLiteral("Aicon-Projekt importiert mit");
    errorBits = 0;
    // These settings are set before any file is read, so every later step sees pixel system 1 with
    // pixel correction off.
    FunctionSettings.PixelSystem = 1;
    FunctionSettings.PixelCorrection = 0;
    const QString folder = QFileInfo(fileName).absolutePath();
    // An export of the set that was killed after its commit is finished first.
    RecoverSave(folder, AiconSetName(fileName));

    TCameraSlot slot;
    int status = 0, count = 0;
    // status and count are overwritten by each step, so each summary line must be written before
    // the next call.
    ImportIorCameras(ImportSiblingFile(fileName, QStringLiteral(".ior")), slot, 2, status, count, true);
    summary += step(count, " Kameras", status);
    if (status != 0)
        errorBits |= ImportErrorCameras;

    // gon selects the angle unit handed to the orientation reader; the returned count is the image
    // number the summary reports.
    int orientations = ImportAiconOrientations(ImportSiblingFile(fileName, QStringLiteral(".eor")), nullptr, status,
                                               gon ? AiconGon : AiconRadians, true, true);
    summary += step(orientations, " Bildern", status);
    if (status != 0)
        errorBits |= ImportErrorOrientations;

    // The ".phc" file is only named here; the main window reads it with the project's images.
    LayoutSettings.ImportOptions.FormatsImage = 8;
    nameCoordinateFiles(ImportSiblingFile(fileName, QStringLiteral(".phc")));
    summary += step(orientations, " Bildkoordinaten", status);
    if (status != 0)
        errorBits |= ImportErrorImageCoordinates;

    readObjects(ImportSiblingFile(fileName, QStringLiteral(".obc")), ofAicon, errorBits, summary);

    // The image list is looked for in the project file's folder; a failure here only sets its bit
    // and adds no summary line.
    ImportAiconImageList(ImportSiblingFile(fileName, QStringLiteral(".pin")), folder, status);
    if (status != 0)
        errorBits |= ImportErrorImageList;
}

void ImportAxOriProject(const QString& fileName, std::uint16_t& errorBits, QString& summary)
{
    summary = QStringLiteral("Ax.Ori-Projekt importiert mit");
    errorBits = 0;
    TCameraSlot slot;
    int status = 0, count = 0;
    // Every step reads the same protocol file, which holds cameras, orientations, coordinates and
    // objects together.
    ImportAxOriCameras(fileName, slot, true, status, count);
    summary += step(count, " Kameras", status);
    if (status != 0) {
        errorBits |= ImportErrorCameras;  // without the bit the ended import would open as a success
        return;
    }
    count = ImportAxOriOrientations(fileName, nullptr, status, true);
    summary += step(count, " Bildern", status);
    if (status != 0) {
        errorBits |= ImportErrorOrientations;
        return;
    }
    LayoutSettings.ImportOptions.FormatsImage = 7;
    nameCoordinateFiles(fileName);
    readObjects(fileName, ofAxOri, errorBits, summary);
}

void ImportBundleProject(const QString& fileName, std::uint16_t& errorBits, QString& summary)
{
    summary = QStringLiteral("Bundle-Projekt importiert mit");
    errorBits = 0;
    TCameraSlot slot;
    int status = 0, count = 0;
    ImportBundleCameras(fileName, slot, true, status, count);
    summary += step(count, " Kameras", status);
    if (status != 0) {
        errorBits |= ImportErrorCameras;  // without the bit the ended import would open as a success
        return;
    }
    count = ImportBundleOrientations(fileName, nullptr, status);
    summary += step(count, " Bildern", status);
    if (status != 0) {
        errorBits |= ImportErrorOrientations;
        return;
    }
    // The bundle protocol also serves as every image's coordinate file; its points are then read
    // at once, and a nonzero result sets only the coordinate bit.
    nameCoordinateFiles(fileName);
    // Points lost after a line that does not read would otherwise go unsaid.
    if (ImportPanoramaImagePoints(fileName, nullptr, 0) != 0)
        errorBits |= ImportErrorImageCoordinates;
    readObjects(fileName, ofBundleDresden, errorBits, summary);
}

void ImportIWitnessProject(const QString& fileName, std::uint16_t& errorBits, QString& summary, QString& title)
{
    summary = QStringLiteral("iWitness project imported with");
    errorBits = 0;
    const QString folder = QFileInfo(fileName).absolutePath();
    TCameraSlot slot;
    int status = 0;
    ImportIWitnessCamera(fileName, slot, true, status);
    // The camera line always reports one camera, whatever the step read.
    summary += step(1, "Cameras", status);
    if (status != 0) {
        errorBits |= ImportErrorCameras;
        return;
    }
    const int count = ImportIWitnessOrientations(fileName, nullptr, status, true, true);
    summary += step(count, "Images", status);
    if (status != 0) {
        errorBits |= ImportErrorOrientations;
        return;
    }
    // title is filled only here, after both the camera and orientation steps have succeeded.
    ImportIWitnessImageList(fileName, folder, title, status);
    if (status != 0)
        errorBits |= ImportErrorImageList;
}

int ImportIWitnessImageList(const QString& fileName, const QString& imageFolder, QString& title, int& status)
{
    TImportText text;
    // The load status is passed on; an export with no lines returns 0 and leaves title as it was.
    status = LoadImportText(fileName, text);
    if (text.Lines.isEmpty())
        return 0;
    const QStringList& lines = text.Lines;
    title = lines.value(0) + cr + lines.value(1);
    const QString folder = imageFolder.isEmpty() ? QFileInfo(fileName).absolutePath() : imageFolder;
    qsizetype i = 0;
    // The table starts after the first header line; if there is no header, i reaches the end and
    // no image is set.
    while (i < lines.size() && !IsIWitnessHeader(lines[i]))
        ++i;
    int count = 0;
    for (int k = 1; i + k < lines.size(); ++k) {
        const QString& line = lines[i + k];
        if (IsIWitnessHeader(line))
            break;
        // The first two characters are dropped and the rest is split at blanks: the first word
        // must read as a camera number, and the second is the file name.
        const QStringList words = line.mid(2).trimmed().split(QLatin1Char(' '), Qt::SkipEmptyParts);
        int camera = 0;
        if (words.size() < 2 || !TextToInt(words[0], camera))
            continue;
        TImageRecord* image = GetImageRecord(ProjectImages, k);
        if (!image)
            continue;
        image->ImageFile = ResolveImportedImageFile(folder, words[1]);
        image->ImageFolder = QFileInfo(image->ImageFile).absolutePath();
        ++count;
    }
    return count;
}

void ImportAgisoftProject(const QString& fileName, std::uint16_t& errorBits, QString& summary)
{
    summary = QStringLiteral("Agisoft project imported with");
    errorBits = 0;
    const QString xml = ImportSiblingFile(fileName, QStringLiteral(".xml"));
    TCameraSlot slot;
    int status = 0, count = 0;
    ImportAgisoftSensors(xml, slot, true, status, count);
    summary += step(count, "Cameras", status);
    if (status != 0) {
        errorBits |= ImportErrorCameras;
        return;
    }
    TCameraRecord* camera = count > 0 ? slot.Camera : nullptr;
    if (camera)
        ScaleCameraByPixelSize(camera, (camera->Interior.Px + camera->Interior.Py) / 2.0);
    const int images = ImportAgisoftXmlOrientations(xml, nullptr, status, true, true);
    summary += step(images, "Images", status);
    if (status != 0) {
        errorBits |= ImportErrorOrientations;
        return;
    }
    // Only as many of the list's first images as the orientation step reported get the camera:
    // with 5 orientations and 3 project images, images 0 to 2 get it.
    if (camera)
        for (int i = 0; i < images && i < ProjectImages.Count(); ++i)
            AssignCameraToImage(camera, ProjectImages.Object(i));
}

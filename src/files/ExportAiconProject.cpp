#include "ExportAiconProject.h"

#include "Bodies.h"
#include "CameraImports.h"
#include "ImageCoordinateFile.h"
#include "ImageRecord.h"
#include "ObjectFile.h"
#include "OrientationFile.h"
#include "ProgramState.h"
#include "ProjectImports.h"
#include "ReaderGuards.h"
#include "TextFiles.h"

#include <QFileInfo>

namespace {

QString right3(int value)
{
    return QString::number(value).rightJustified(3, QLatin1Char(' '));
}

int exportAicon(const QString& fileName)
{
    const QString pin = ImportSiblingFile(fileName, QStringLiteral(".pin"));
    const QString ior = ImportSiblingFile(fileName, QStringLiteral(".ior"));
    const QString phc = ImportSiblingFile(fileName, QStringLiteral(".phc"));
    const QString eor = ImportSiblingFile(fileName, QStringLiteral(".eor"));
    TTextFile list;
    int status = list.Open(pin, tmRewrite);
    if (status != tsOk)
        return status;
    for (int i = 0; i < ProjectImages.Count(); ++i) {
        const TImageRecord* image = ProjectImages.Object(i);
        const bool append = i > 0;
        // The image's own camera model, so that each image keeps what it was computed with.
        TCameraRecord camera;
        camera.Camera = image->Orientation.Interior.CameraName;
        camera.Interior = image->Orientation.Interior;
        WriteIorCamera(ior, &camera, append, status);
        if (status != tsOk)
            return status;
        static const TCoordinateListXY none;
        ExportImageCoordinates(phc, append, false, 8, image->ImageNumber,
                               image->ImagePoints ? image->ImagePoints.get() : &none, status);
        if (status != tsOk)
            return status;
        WriteOrientationFile(eor, append, ofEorLine, image->ImageNumber, image->Orientation.Exterior, status);
        if (status != tsOk)
            return status;
        if (image->Picture || QFileInfo(image->ImageFile).isFile()) {
            const InteriorOrientation& io = image->Orientation.Interior;
            const int width = image->Picture ? image->Picture->Width() : io.Sx;
            const int height = image->Picture ? image->Picture->Height() : io.Sy;
            list.WriteLine(QString::number(image->ImageNumber) + QStringLiteral("  ") + QString::number(width) +
                           QStringLiteral("  ") + QString::number(height) + QStringLiteral("  ") + right3(0) +
                           right3(0) + right3(0) + right3(0) + QStringLiteral("  ") + image->ImageFile);
        }
    }
    status = list.Close();
    if (status != tsOk)
        return status;
    if (ProjectObjects.Count() == 0)
        return tsOk;
    status = ExportObjects(ImportSiblingFile(fileName, QStringLiteral(".obc")), false, false, false, ofAicon,
                           &ProjectObjects, -1, esPoints, nullptr);
    // A project whose bodies hold no points has nothing for the list: not an error of the set.
    return status == tsUnusable ? int(tsOk) : status;
}

}  // namespace

int ExportAiconProject(const QString& fileName)
{
    return CatchAllocationFailure([&] { return exportAicon(fileName); });
}

#include "ExportAiconProject.h"

#include "Bodies.h"
#include "CameraImports.h"
#include "ImageCoordinateFile.h"
#include "ImageRecord.h"
#include "ObjectFile.h"
#include "ProgramState.h"
#include "ProjectImports.h"
#include "ReaderGuards.h"
#include "SaveTransaction.h"
#include "Rotations.h"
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
    TTextFile orientations;
    status = orientations.Open(eor, tmRewrite);
    if (status != tsOk)
        return status;
    // Cameras are numbered in the set: each camera once in the ".ior", its number in the ".eor" lines,
    // so that the images find their camera again when the set is read.
    QStringList cameraNames;
    const QString two = QStringLiteral("  ");
    for (int i = 0; i < ProjectImages.Count(); ++i) {
        const TImageRecord* image = ProjectImages.Object(i);
        const bool append = i > 0;
        const QString name = image->Orientation.Interior.CameraName;
        qsizetype cameraIndex = cameraNames.indexOf(name);
        if (cameraIndex < 0) {
            cameraIndex = cameraNames.size();
            cameraNames << name;
            TCameraRecord camera;
            camera.Camera = QString::number(cameraIndex + 1);
            const TCameraRecord* listed = ProjectCameras.Find(name);
            camera.Interior = listed ? listed->Interior : image->Orientation.Interior;
            WriteIorCamera(ior, &camera, cameraIndex > 0, status);
            if (status != tsOk)
                return status;
        }
        static const TCoordinateListXY none;
        ExportImageCoordinates(phc, append, false, 8, image->ImageNumber,
                               image->ImagePoints ? image->ImagePoints.get() : &none, status);
        if (status != tsOk)
            return status;
        // Angles of order 0, whatever order the image was computed in: the set's readers take them so,
        // and angles of another order would give them a wrongly turned image.
        const ExteriorOrientation& e = image->Orientation.Exterior;
        double omega = e.Omega, phi = e.Phi, kappa = e.Kappa;
        if (e.RotationOrder != 0) {
            bool ok = false;
            RotationAngles(e.RotationMatrix, omega, phi, kappa, 0, ok);
        }
        orientations.WriteLine(QString::number(image->ImageNumber) + two + QString::number(cameraIndex + 1) + two +
                               CameraFileReal(e.X0) + two + CameraFileReal(e.Y0) + two + CameraFileReal(e.Z0) + two +
                               CameraFileReal(omega) + two + CameraFileReal(phi) + two + CameraFileReal(kappa) +
                               QStringLiteral("  0  0  0"));
        // An image whose bitmap is not loaded (added without windows) is listed too, sized by its camera,
        // or the set would lose it.
        if (image->Picture || QFileInfo(image->ImageFile).isFile()) {
            const InteriorOrientation& io = image->Orientation.Interior;
            const int width = image->Picture ? image->Picture->Width() : io.Sx;
            const int height = image->Picture ? image->Picture->Height() : io.Sy;
            list.WriteLine(QString::number(image->ImageNumber) + QStringLiteral("  ") + QString::number(width) +
                           QStringLiteral("  ") + QString::number(height) + QStringLiteral("  ") + right3(0) +
                           right3(0) + right3(0) + right3(0) + QStringLiteral("  ") + image->ImageFile);
        }
    }
    status = orientations.Close();
    if (status != tsOk)
        return status;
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

QString AiconSetName(const QString& fileName)
{
    return QFileInfo(ImportSiblingFile(fileName, QStringLiteral(".pin"))).completeBaseName() + QStringLiteral(".aicon");
}

int ExportAiconProject(const QString& fileName)
{
    // The members go in as one set: a failure or a kill leaves the whole old set, and a member the
    // project has no data for (an earlier ".obc" beside a project without points) goes with it.
    const QString folder = QFileInfo(fileName).absolutePath();
    return WriteAsOneSet(folder, AiconSetName(fileName), [&](TSaveTransaction& set) {
        const int status = CatchAllocationFailure([&] { return exportAicon(fileName); });
        if (status != tsOk)
            return status;
        for (const QString& extension : {QStringLiteral(".pin"), QStringLiteral(".ior"), QStringLiteral(".phc"),
                                         QStringLiteral(".eor"), QStringLiteral(".obc")}) {
            const QString member = ImportSiblingFile(fileName, extension);
            if (!set.Writes(member) && QFileInfo(member).exists())
                if (const int st = set.Remove(member))
                    return st;
        }
        return int(tsOk);
    });
}

/*
 * Prepares example projects for tests. It copies an example folder's files, except its README,
 * into a temporary folder and gives the copies owner read and write permission. It can also orient
 * an image by resection on the points the image shares with a control body. The copy returns the
 * path of the project file for the caller to open.
 */
#include "DemoProject.h"

#include "Bodies.h"
#include "ImagePoints.h"
#include "ImageRecord.h"
#include "ObjectPoints.h"
#include "PointMakers.h"
#include "Resection.h"
#include "TestSupport.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

QString CopyExampleProject(const TempFolder& folder, const QString& name)
{
    const QDir example(QStringLiteral(TEVO_EXAMPLES_DIR "/") + name);
    for (const QString& file : example.entryList(QDir::Files))
        if (file != QLatin1String("README.md"))
            QFile::copy(example.filePath(file), folder.file(file));
    // Copies keep the read-only mark of an installed original; the tests change their copies.
    for (const QString& file : QDir(folder.path()).entryList(QDir::Files))
        QFile(folder.file(file)).setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    return folder.file(name + QStringLiteral(".tvj"));
}

QString CopyDemoProject(const TempFolder& folder)
{
    return CopyExampleProject(folder, QStringLiteral("demo"));
}

void ResectOnControlPoints(TImageRecord& image, const TBodyRecord& control)
{
    TCoordinateListXY imagePoints;
    TCoordinateListXYZ objectPoints;
    // Only control points that also have an image point are paired. Both lists grow together, so
    // imagePoints and objectPoints stay aligned index by index.
    for (const ObjectPointRecord& p : control.Points->Points) {
        ImagePointRecord q;
        if (FindPointXY(*image.ImagePoints, p.PointNumber, q) >= 0) {
            AddPointXY(imagePoints, CorrectedImagePoint(image, q));
            AddPointXYZ(objectPoints, p);
        }
    }
    // The resection works on a copy of the orientation. Only the exterior part is written back,
    // and only after status 0.
    ImageParameterSet par = image.Orientation;
    int status = -7;
    double sigma0 = 1.0;
    ObjectPointRecord deviations;
    ComputeResection(&image, imagePoints, objectPoints, par, 1, imagePoints.Count, UnknownTranslation | UnknownRotation,
                     status, 0, sigma0, deviations);
    // ASSERT_EQ returns from this void function on failure, so the image's orientation stays
    // unchanged.
    ASSERT_EQ(status, 0);
    image.Orientation.Exterior = par.Exterior;
}

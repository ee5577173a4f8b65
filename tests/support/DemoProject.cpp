#include "DemoProject.h"

#include "Bodies.h"
#include "ImagePoints.h"
#include "ImageRecord.h"
#include "ObjectPoints.h"
#include "Resection.h"
#include "TestSupport.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

QString CopyDemoProject(const TempFolder& folder)
{
    const QDir demo(QStringLiteral(TEVO_EXAMPLES_DIR "/demo"));
    for (const QString& name : demo.entryList(QDir::Files))
        if (name != QLatin1String("README.md"))
            QFile::copy(demo.filePath(name), folder.file(name));
    // Copies keep the read-only mark of an installed original; the tests change their copies.
    for (const QString& name : QDir(folder.path()).entryList(QDir::Files))
        QFile(folder.file(name)).setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    return folder.file(QStringLiteral("demo.tvj"));
}

void ResectOnControlPoints(TImageRecord& image, const TBodyRecord& control)
{
    TCoordinateListXY imagePoints;
    TCoordinateListXYZ objectPoints;
    for (const ObjectPointRecord& p : control.Points->Points) {
        ImagePointRecord q;
        if (FindPointXY(*image.ImagePoints, p.PointNumber, q) >= 0) {
            AddPointXY(imagePoints, q);
            AddPointXYZ(objectPoints, p);
        }
    }
    ImageParameterSet par = image.Orientation;
    int status = -7;
    double sigma0 = 1.0;
    ObjectPointRecord deviations;
    ComputeResection(&image, imagePoints, objectPoints, par, 1, imagePoints.Count, UnknownTranslation | UnknownRotation,
                     status, 0, sigma0, deviations);
    ASSERT_EQ(status, 0);
    image.Orientation.Exterior = par.Exterior;
}

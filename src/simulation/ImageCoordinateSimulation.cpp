#include "ImageCoordinateSimulation.h"

#include "Bodies.h"
#include "ImageRecord.h"
#include "ObjectPoints.h"
#include "ProgramState.h"
#include "Settings.h"
#include "StringUnit.h"
#include "TextFiles.h"

#include <QFileInfo>

#include <cmath>

namespace {

// A simulated point's line in an export layout: integers right-aligned in their widths (image and
// point number 12, code 10), reals right-aligned in width 12 with 6 decimals and ".", one blank where
// the layout has a separator whatever the configured one, none between p and q or before what follows
// them. Empty for the layouts that are only read (6, 7, 10, 11).
QString imageCoordSimLine(const ImagePointRecord& p, int layout)
{
    auto real = [](double value) {
        QString text = FloatToText(12, 6, value);
        if (DecimalSign() != QLatin1Char('.'))
            text.replace(DecimalSign(), QLatin1Char('.'));
        return text;
    };
    const QChar blank = QLatin1Char(' ');
    const QString image = IntToText(p.ImageNumber, 12), point = IntToText(p.PointNumber, 12);
    const QString xy = real(p.X) + blank + real(p.Y), pq = real(p.SX) + real(p.SY);
    const QString code = IntToText(p.PointCode, 10);
    switch (layout) {
    case 0:
    case 9: return image + blank + point + blank + xy + blank + pq + code;
    case 1: return image + blank + point + blank + xy + blank + code;
    case 2: return point + blank + xy + blank + code;
    case 3: return point + blank + xy;
    case 4: return xy;
    case 5: return point + blank + xy + blank + pq + code;
    case 8: return image + blank + point + blank + xy + blank + pq + QStringLiteral("  0.0  0.0  1 1 1");
    default: return QString();
    }
}

// The simulated point of one object point in one image; false when it is left out.
bool imageCoordSimPoint(const TImageCoordinateSimulation& s, const TImageRecord& image, const ObjectPointRecord& point,
                    ImagePointRecord& A)
{
    ImagePointRecord pixel;
    if (s.CheckFormat) {
        // Multiplying the bounds (0.9 xmin, 1.1 xmax) moved a negative minimum inward: points inside the format were lost.
        ImagePointRecord plain;
        if (!ProjectObjectPoint(image, point, plain, false, pixel) || !IsInImageFormat(image, plain, 0.1))
            return false;
    }
    if (s.Exposure) {
        ExposureSettings exposure = s.Motion;
        exposure.ExposureTime = image.OpticShutterTime;
        exposure.ShutterType = image.OpticShutterType;
        if (ExposurePoint(image.Orientation, point, exposure, s.ApplyInterior, A) != ExposurePointOk)
            return false;
    } else if (!ProjectObjectPoint(image, point, A, s.ApplyInterior, pixel)) {
        return false;
    }
    // Each image's own principal distance: the current image's c put other cameras' points off their place.
    if (s.Sensor)
        ApplySensorTransformation(s.SensorValues, image.Orientation.Interior.Ck, A);
    if (s.ExistingOnly) {
        ImagePointRecord existing;
        if (!image.ImagePoints || FindPointXY(*image.ImagePoints, A.PointNumber, existing) < 0)
            return false;
    }
    if (s.CheckFormat && !IsInImageFormat(image, A, 0.0))
        return false;
    A.PointNumber = point.PointNumber;
    A.PointCode = s.Code;
    A.ImageNumber = image.ImageNumber;
    A.SX = A.SY = 0.0;
    return true;
}

// The name with its extension replaced by (or, without one, given) the wanted one.
QString imageCoordSimSuffix(const QString& name, const QString& suffix, const QString& wanted)
{
    if (suffix.compare(wanted, Qt::CaseInsensitive) == 0)
        return name;
    const QString base = suffix.isEmpty() ? name : name.left(name.size() - suffix.size() - 1);
    return base + QLatin1Char('.') + wanted;
}

}  // namespace

int RunImageCoordinateSimulation(const TImageCoordinateSimulation& settings,
                                 const std::vector<const TBodyRecord*>& objects,
                                 const std::vector<TImageRecord*>& images, bool preview, TSimulatedPoints* points)
{
    int count = 0;
    bool stored = false;
    for (const TBodyRecord* object : objects) {
        if (!object || !object->Points || object->Points->Points.empty())
            continue;
        for (TImageRecord* image : images) {
            if (!image)
                continue;
            for (const ObjectPointRecord& point : object->Points->Points) {
                ImagePointRecord A;
                if (!imageCoordSimPoint(settings, *image, point, A))
                    continue;
                ++count;
                if (points)
                    points->push_back(A);
                if (preview || settings.Output == SimulationExport)
                    continue;
                if (!image->ImagePoints)
                    image->ImagePoints = std::make_unique<TCoordinateListXY>();
                if (settings.Output == SimulationAppend)
                    AddPointXY(*image->ImagePoints, A);
                else
                    AddOrReplacePointXY(*image->ImagePoints, A);
                image->Modified = true;
                stored = true;
            }
        }
    }
    if (stored && CurrentProject)
        CurrentProject->Modified = true;
    return count;
}

int SimulationExportLayout(int filterIndex, QString& fileName)
{
    const QString suffix = QFileInfo(fileName).suffix();
    switch (filterIndex) {
    case 1:
        fileName = imageCoordSimSuffix(fileName, suffix, QStringLiteral("pho"));
        return 9;
    case 2:
        fileName = imageCoordSimSuffix(fileName, suffix, QStringLiteral("phc"));
        return 8;
    case 3:
        if (suffix.isEmpty())
            fileName += QStringLiteral(".txt");
        return LayoutSettings.ExportOptions.FormatsImage;
    default:
        return LayoutSettings.ExportOptions.FormatsImage;
    }
}

int ExportSimulatedPoints(const QString& fileName, int layout, const TSimulatedPoints& points)
{
    TTextFile file;
    if (const int status = file.Open(fileName, tmRewrite))
        return status;
    for (const ImagePointRecord& p : points) {
        const QString line = imageCoordSimLine(p, layout);
        if (!line.isEmpty())
            file.WriteLine(line);
    }
    return file.Close();
}

void ImageToPreview(double x, double y, double W, double H, int pw, int ph, int& px, int& py)
{
    if (W == 0.0 || H == 0.0) {
        px = py = 0;
        return;
    }
    // No offsets of 2 and 8 pixels: they put the origin off the box centre and the bottom 8 rows outside it.
    px = int(std::lrint(pw * x / W)) + pw / 2;
    py = ph - (int(std::lrint(ph * y / H)) + ph / 2);
}

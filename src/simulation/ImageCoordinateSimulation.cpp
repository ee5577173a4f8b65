#include "ImageCoordinateSimulation.h"

#include "Bodies.h"
#include "ImageCoordinateFile.h"
#include "ImageRecord.h"
#include "ObjectPoints.h"
#include "ProgramState.h"
#include "Settings.h"
#include "StringUnit.h"
#include "TextFiles.h"

#include <QFileInfo>

#include <cmath>

namespace {

// A line of layouts 0 and 9: image and point number, x, y, p, q (reals in width 12 with 6 decimals
// and "."), code; one blank between columns whatever the configured separator, none between p and q
// or before the code.
QString imageCoordSimInternalLine(const ImagePointRecord& p)
{
    auto real = [](double value) {
        QString text = FloatToText(12, 6, value);
        if (DecimalSign() != QLatin1Char('.'))
            text.replace(DecimalSign(), QLatin1Char('.'));
        return text;
    };
    const QChar blank = QLatin1Char(' ');
    return IntToText(p.ImageNumber, 12) + blank + IntToText(p.PointNumber, 12) + blank + real(p.X) + blank +
           real(p.Y) + blank + real(p.SX) + real(p.SY) + IntToText(p.PointCode, 10);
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
    if (layout == 0 || layout == 9) {
        TTextFile file;
        if (const int status = file.Open(fileName, tmRewrite))
            return status;
        for (const ImagePointRecord& p : points)
            file.WriteLine(imageCoordSimInternalLine(p));
        return file.Close();
    }
    TCoordinateListXY list;
    list.Points = points;
    list.Count = int(points.size());
    int status = 0;
    ExportImageCoordinates(fileName, false, false, layout, 0, &list, status);
    return status;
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

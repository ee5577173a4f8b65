// Makes the demo project of examples/demo: a digital camera of 800 x 600 pixels, four convergent
// images of a target field (bright circular targets on a dark background), their image points, the
// control points and, as a check, the true coordinates of the new points. The images carry
// approximate orientations, so that a resection of each image and an intersection of the new points
// reproduce the field.
//
//   tevo_make_demo <folder>
//
// The project is a sample: its header marks it write-protected (it is saved only under another
// name) and it is released for every user.

#include "Bodies.h"
#include "ExampleProjects.h"
#include "CameraModel.h"
#include "Histograms.h"
#include "ImageRecord.h"
#include "InteriorOrientation.h"
#include "ObjectPoints.h"
#include "ParameterFile.h"
#include "ProgramState.h"
#include "ProjectAccess.h"
#include "ProjectFile.h"
#include "Rotations.h"
#include "Settings.h"
#include "StereoModels.h"
#include "StringUnit.h"
#include "TextFiles.h"
#include "TmcmImage.h"

#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>

#include <cmath>
#include <cstdio>
#include <memory>
#include <vector>

namespace {

constexpr int width = 800;
constexpr int height = 600;
constexpr double pixelSize = 0.01;      // mm
constexpr double principalDistance = 8.0;  // mm
constexpr double metre = 1000.0;        // object coordinates are in mm
constexpr double targetRadius = 0.025 * metre;

struct Target {
    int number;
    double x, y, z;
};

// A 5 x 4 grid on the floor and four targets on posts; the corners and the posts are control points.
std::vector<Target> targetField()
{
    std::vector<Target> field;
    int newNumber = 101;
    for (int row = 0; row < 4; ++row)
        for (int column = 0; column < 5; ++column) {
            const bool corner = (row == 0 || row == 3) && (column == 0 || column == 4);
            const int number = corner ? 1 + (row == 3) * 2 + (column == 4) : newNumber++;
            field.push_back({number, 0.5 * metre * column, 0.5 * metre * row, 0.0});
        }
    field.push_back({5, 0.25 * metre, 0.25 * metre, 0.4 * metre});
    field.push_back({6, 1.75 * metre, 0.25 * metre, 0.4 * metre});
    field.push_back({7, 0.25 * metre, 1.25 * metre, 0.4 * metre});
    field.push_back({8, 1.75 * metre, 1.25 * metre, 0.4 * metre});
    return field;
}

bool isControlPoint(int number)
{
    return number < 100;
}

}  // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: tevo_make_demo <folder>\n");
        return 64;
    }
    QDir folder;
    if (!StartExampleProject(argv[1], folder))
        return 1;

    auto camera = std::make_unique<TCameraRecord>();
    InitCameraRecord(*camera, 0);
    camera->Camera = QStringLiteral("DemoCamera");
    camera->FormatName = QStringLiteral("mm");
    SetDigitalCameraInterior(camera->Interior, width, height, pixelSize, principalDistance);
    const InteriorOrientation& io = camera->Interior;
    TCameraRecord* demoCamera = AddProjectCamera(std::move(camera));

    const std::vector<Target> field = targetField();
    TBodyRecord* control = NewPointBody(QStringLiteral("Control points"));
    TBodyRecord* check = NewPointBody(QStringLiteral("New points"));
    for (const Target& t : field) {
        ObjectPointRecord p;
        SetObjectPoint(t.number, p, t.x, t.y, t.z);
        AddPointXYZ(*(isControlPoint(t.number) ? control : check)->Points, p);
    }
    CurrentObject = control;

    const Vector3 centre{1.0 * metre, 0.75 * metre, 0.1 * metre};
    const Vector3 stations[] = {{-1.2 * metre, -1.6 * metre, 3.0 * metre},
                                {3.3 * metre, -1.5 * metre, 3.1 * metre},
                                {3.2 * metre, 3.1 * metre, 2.9 * metre},
                                {-1.1 * metre, 3.0 * metre, 3.2 * metre}};
    for (int k = 0; k < 4; ++k) {
        auto image = std::make_unique<TImageRecord>();
        image->ImageNumber = k + 1;
        image->ImageFile = folder.filePath(QStringLiteral("demo%1.png").arg(k + 1));
        image->ImageDescription = QStringLiteral("Station %1").arg(k + 1);
        AssignCameraToImage(demoCamera, image.get());

        // The true orientation makes the points and the picture.
        ImageParameterSet truth = image->Orientation;
        ExteriorOrientation& e = truth.Exterior;
        double omega = 0, phi = 0, kappa = 0;
        Matrix3x3 R;
        const Vector3 station{centre.X + 0.8 * (stations[k].X - centre.X), centre.Y + 0.8 * (stations[k].Y - centre.Y),
                              centre.Z + 0.8 * (stations[k].Z - centre.Z)};
        LookAtOrientation(station, centre, omega, phi, kappa, R);
        e.X0 = station.X;
        e.Y0 = station.Y;
        e.Z0 = station.Z;
        e.Omega = omega;
        e.Phi = phi;
        e.Kappa = kappa;
        e.RotationOrder = 0;
        e.CoordSystem = 2;
        RotationMatrix(e.RotationMatrix, 0, omega, phi, kappa);

        TmcmImage picture(width, height, IF_GREY8);
        picture.Fill(0x001E1E1E);
        image->ImagePoints = std::make_unique<TCoordinateListXY>();
        for (const Target& t : field) {
            ObjectPointRecord p;
            SetObjectPoint(t.number, p, t.x, t.y, t.z);
            ImagePointRecord q;
            if (!ObjectToImage(p, truth, q) || std::fabs(q.X) > io.FormatXmax || std::fabs(q.Y) > io.FormatYmax)
                continue;
            q.PointNumber = t.number;
            AddPointXY(*image->ImagePoints, q);
            // The target's size in the picture from its distance along the viewing direction.
            const double dx = t.x - e.X0, dy = t.y - e.Y0, dz = t.z - e.Z0;
            const double depth = std::fabs(dx * e.RotationMatrix.e[2] + dy * e.RotationMatrix.e[5] +
                                           dz * e.RotationMatrix.e[8]);
            const double radius = targetRadius * principalDistance / depth / pixelSize;
            // Pixel coordinates put a pixel's centre on its whole number; the pattern's pixel (x, y)
            // covers the square from (x, y) to (x + 1, y + 1), so its centre lies half a pixel further.
            const double column = 0.5 * width + q.X / pixelSize + 0.5;
            const double row = 0.5 * height - q.Y / pixelSize + 0.5;
            int background = 0, covered = 0;
            DrawTargetPattern(&picture, tpEllipse, column, row, radius, radius, 0.0, 0x001E1E1E, 0, 0x00E6E6E6,
                              background, covered);
        }
        if (picture.SaveToFile(image->ImageFile) != 0) {
            std::fprintf(stderr, "cannot write %s\n", qPrintable(image->ImageFile));
            return 1;
        }

        // Approximate values for the resection.
        image->Orientation.Exterior =
            ApproximateOrientation(e, 0.15 * metre, -0.1 * metre, 0.2 * metre, 0.02, -0.03, 0.05);
        AddImageRecord(ProjectImages, std::move(image), false);
    }

    const QStringList description{
        QStringLiteral("Demo project: four images of a target field of 2.0 x 1.5 m with eight control points"),
        QStringLiteral("(1 to 8) and sixteen new points (101 to 116, their true coordinates in the body \"New points\")."),
        QStringLiteral("The images carry approximate orientations: orient them by resection, then intersect.")};
    if (!WriteExampleProject(folder, QStringLiteral("demo.tvj"), description))
        return 1;
    return 0;
}

// The 1,000-image benchmark project: 1,000 images with 100 image points each, one camera and a
// body of 100,000 object points, and the reader's way of opening it. Shared by the benchmarks of
// the project file and of the main window's opening.
#pragma once

#include "Bodies.h"
#include "ImageCoordinateFile.h"
#include "ObjectPoints.h"
#include "ParameterFile.h"
#include "ProgramState.h"
#include "ProjectFile.h"
#include "ProjectScan.h"
#include "Settings.h"
#include "StereoModels.h"
#include "StringUnit.h"

#include <memory>

namespace benchproject {

inline constexpr int imageCount = 1000;
inline constexpr int pointsPerImage = 100;
inline constexpr int objectPointCount = 100000;

inline void signIn()
{
    CurrentUser.Name = QStringLiteral("Bench");
    CurrentUser.FirstName = QStringLiteral("Mark");
    CurrentUser.RegNumber = QStringLiteral("1");
}

// The project in memory; every image names imageFile with its number unless pictureFile is given.
// Fresh program state, signed in, with the one camera of the benchmark projects.
inline TCameraRecord* startWithBenchCamera()
{
    ResetParameterFile();
    ResetStereoModels();
    ResetProgramState();
    signIn();
    auto camera = std::make_unique<TCameraRecord>();
    InitCameraRecord(*camera, 0);
    camera->Camera = QStringLiteral("Bench camera");
    return AddProjectCamera(std::move(camera));
}

inline void buildProject(const QString& pictureFile = QString())
{
    TCameraRecord* listed = startWithBenchCamera();
    for (int i = 0; i < imageCount; ++i) {
        auto image = std::make_unique<TImageRecord>();
        image->ImageNumber = i + 1;
        image->ImageFile = pictureFile.isEmpty() ? QStringLiteral("/images/photo%1.jpg").arg(i + 1) : pictureFile;
        image->Camera = listed;
        image->Orientation.Exterior.X0 = 10.0 * i;
        image->ImagePoints = std::make_unique<TCoordinateListXY>();
        image->ImagePoints->Points.reserve(pointsPerImage);
        for (int n = 0; n < pointsPerImage; ++n) {
            ImagePointRecord p;
            SetImagePoint(1000 + n, 0, p, 0.123 * n - 6.0, -0.087 * n + 4.0);
            image->ImagePoints->Points.push_back(p);
        }
        image->ImagePoints->Count = pointsPerImage;
        AddImageRecord(ProjectImages, std::move(image), false);
    }
    TBodyRecord* body = ProjectObjects.NewBody(QStringLiteral("Points"));
    if (!body->Points)
        body->Points = std::make_unique<TCoordinateListXYZ>(body);
    body->Points->Points.reserve(objectPointCount);
    for (int n = 0; n < objectPointCount; ++n) {
        ObjectPointRecord p;
        SetObjectPoint(n + 1, p, 0.01 * n, 1000.0 - 0.02 * n, 0.5 * (n % 100));
        body->Points->Points.push_back(p);
    }
    body->Points->Count = objectPointCount;
    CurrentProject = std::make_unique<TProjectParameters>();
}

// Fresh program state, signed in, and the project file read with its settings blocks, cameras and image
// blocks; the reader's status.
inline int readProjectFile(const QString& path)
{
    ResetParameterFile();
    ResetStereoModels();
    ResetProgramState();
    signIn();
    CurrentProject = std::make_unique<TProjectParameters>();
    int status = 0;
    ReadProjectFile(CurrentProject.get(), path, status, false);
    return status;
}

// What opening needs of the files: the project file with its settings blocks, cameras, image blocks
// and object file, then every image completed without pictures, and the image coordinate file read
// once. Returns the first failing status.
inline int openWithReader(const QString& path)
{
    const int status = readProjectFile(path);
    if (status != 0)
        return status;
    int flags = 0;
    for (int i = 0; i < ProjectImages.Count(); ++i)
        LoadProjectImage(i, false, true, flags, true);
    QString pho;
    ForceExtension(path, QStringLiteral(".pho"), true, pho);
    return ImportImageCoordinates(pho, nullptr, 0, 0, false);
}

}  // namespace benchproject

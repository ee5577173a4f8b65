#pragma once
// The facade example as the truth tables use it: a copy opened as a user who is not its maker, with
// the image points of every image read, and the orientations its pictures were rendered with
// (facade-true.ori beside the project). Header only: the tests that use it link the files library.

#include "DemoProject.h"
#include "ImageRecord.h"
#include "OrientationFile.h"
#include "ProgramState.h"
#include "ProjectFile.h"
#include "ProjectScan.h"
#include "StereoModels.h"
#include "TestSupport.h"

#include <QFileInfo>

#include <memory>

// The program as before an open: no project, its lists, settings and models gone.
inline void CloseFacadeCopy()
{
    ResetProgramState();
    ResetStereoModels();
}

// Opens a copy of the facade project in the folder (pictures only when asked); 0 or the status.
inline int OpenFacadeCopy(const TempFolder& folder, bool pictures = false)
{
    const QString project = CopyExampleProject(folder, QStringLiteral("facade"));
    CloseFacadeCopy();
    CurrentUser.Name = QStringLiteral("Student");
    CurrentUser.FirstName = QStringLiteral("Any");
    CurrentUser.RegNumber = QStringLiteral("123456");
    CurrentProject = std::make_unique<TProjectParameters>();
    int status = -7;
    ReadProjectFile(CurrentProject.get(), project, status, false);
    if (status > 0)
        return status;
    CurrentProject->FileName = project;
    CurrentProject->Directory = QFileInfo(project).absolutePath() + QLatin1Char('/');
    ReportFolder = CurrentProject->Directory;
    int flags = 0;
    for (int i = 0; i < ProjectImages.Count(); ++i)
        LoadProjectImage(i, false, !pictures, flags, false);
    return 0;
}

// The exterior orientation image `number` was rendered with; CoordSystem 0 when the file lacks it.
inline ExteriorOrientation FacadeTrueOrientation(const TempFolder& folder, int number)
{
    TImageRecord record;
    record.ImageNumber = number;
    int status = -7;
    if (ReadOrientationFile(folder.file(QStringLiteral("facade-true.ori")), &record, status) != 1 || status != 0)
        return ExteriorOrientation{};
    return record.Orientation.Exterior;
}

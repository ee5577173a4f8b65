/*
 * Builds example projects through the program's shared global state: StartExampleProject must run
 * first to prepare the folder and clear that state, then the caller fills cameras, images and
 * bodies with helpers such as SetDigitalCameraInterior, ApproximateOrientation and NewPointBody.
 * WriteExampleProject finally writes the whole state as a project file and rewrites it through
 * EditTextLines, which ReleaseForEveryone uses.
 */
#include "ExampleProjects.h"

#include "Bodies.h"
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

#include <QFile>
#include <QRegularExpression>

#include <cstdio>
#include <memory>

bool StartExampleProject(const char* argument, QDir& folder)
{
    // The argument is decoded in the local 8-bit encoding; an existing folder is reused, otherwise
    // it is created with its parents.
    folder = QDir(QString::fromLocal8Bit(argument));
    if (!folder.exists() && !QDir().mkpath(folder.path())) {
        std::fprintf(stderr, "cannot create %s\n", argument);
        return false;
    }
    // The resets come before the layout settings, which ResetProgramState would otherwise
    // overwrite.
    ResetParameterFile();
    ResetStereoModels();
    ResetProgramState();
    LayoutSettings.IgnorePathNames = 1;  // the example moves with its folder
    LayoutSettings.ImagePoint.Show = 1;  // a first look shows the measured points
    return true;
}

// Interior for a sensor of w × h pixels of size px and principal distance c; e.g. 6000 × 4000 at
// 0.004 gives a format of ±12 by ±8, width 24 and height 16, with Ck stored as -c.
void SetDigitalCameraInterior(InteriorOrientation& io, int w, int h, double px, double c)
{
    io.Ck = -c;
    io.Focal = c;
    io.Sx = w;
    io.Sy = h;
    io.Px = io.Py = px;
    io.FormatXmax = 0.5 * w * px;
    io.FormatXmin = -io.FormatXmax;
    io.FormatYmax = 0.5 * h * px;
    io.FormatYmin = -io.FormatYmax;
    io.FormatWidth = io.FormatXmax - io.FormatXmin;
    io.FormatHeight = io.FormatYmax - io.FormatYmin;
}

ExteriorOrientation ApproximateOrientation(const ExteriorOrientation& truth, double dx, double dy, double dz,
                                           double dOmega, double dPhi, double dKappa)
{
    ExteriorOrientation start = truth;
    start.X0 += dx;
    start.Y0 += dy;
    start.Z0 += dz;
    start.Omega += dOmega;
    start.Phi += dPhi;
    start.Kappa += dKappa;
    // The matrix is rebuilt from the shifted angles so that it agrees with them rather than with
    // the truth.
    RotationMatrix(start.RotationMatrix, 0, start.Omega, start.Phi, start.Kappa);
    return start;
}

bool WriteExampleProject(const QDir& folder, const QString& fileName, const QStringList& description)
{
    // The project writer keeps a camera file that is there and numbers the new one: a second run
    // replaces what the first one wrote instead.
    for (int i = 0; i < ProjectCameras.Count(); ++i) {
        // Matches the camera key's file with an optional numeric suffix, e.g. for "Cam1" it
        // matches "Cam1.cam" and "Cam1_2.cam" but not "Cam10.cam".
        const QRegularExpression written(QStringLiteral("^") + QRegularExpression::escape(ProjectCameras.Key(i)) +
                                         QStringLiteral("(_\\d+)?\\.cam$"));
        for (const QString& name : folder.entryList({QStringLiteral("*.cam")}, QDir::Files))
            if (written.match(name).hasMatch())
                QFile::remove(folder.filePath(name));
    }
    CurrentProject = std::make_unique<TProjectParameters>();
    CurrentProject->Description = std::make_unique<QStringList>(description);
    const QString path = folder.filePath(fileName);
    const int status = WriteProjectFile(CurrentProject.get(), path, false);
    // Fails when writing or the rewrite fails; in the latter case the message shows status 0.
    if (status != 0 || !ReleaseForEveryone(path)) {
        std::fprintf(stderr, "writing the project failed: %d\n", status);
        return false;
    }
    std::printf("project written to %s\n", qPrintable(path));
    return true;
}

TBodyRecord* NewPointBody(const QString& name)
{
    // NewBody may return null; a points list is made only when the body has none.
    TBodyRecord* body = ProjectObjects.NewBody(name);
    if (body && !body->Points)
        body->Points = std::make_unique<TCoordinateListXYZ>(body);
    return body;
}

// Reads every line into memory and closes the file before applying edit to each line and
// rewriting; returns false when either open fails, otherwise the result of Commit.
bool EditTextLines(const QString& path, const std::function<void(QString&)>& edit)
{
    TTextFile in;
    if (in.Open(path, tmRead) != tsOk)
        return false;
    QStringList lines;
    QString line;
    while (in.ReadLine(line))
        lines << line;
    in.Close();
    for (QString& l : lines)
        edit(l);
    TTextFile out;
    if (out.Open(path, tmRewrite) != tsOk)
        return false;
    for (const QString& l : lines)
        out.WriteLine(l);
    return out.Commit() == tsOk;
}

bool ReleaseForEveryone(const QString& path)
{
    // Header lines of the program get one more '#'; an AccessInfo value is decoded from after the
    // 11-character key, prefixed with its length padded with '*' to four characters (7 characters
    // give "7***") and scrambled with AccessKey(), then encoded again.
    return EditTextLines(path, [](QString& l) {
        if (l.startsWith(QStringLiteral("# Tevo ")))
            l.prepend(QLatin1Char('#'));
        if (!l.startsWith(QStringLiteral("AccessInfo=")))
            return;
        const QString value = DecodeAccessValue(l.mid(11));
        QString prefix;
        ScrambleText(QString::number(value.size()).leftJustified(4, QLatin1Char('*')), AccessKey(), prefix);
        l = QStringLiteral("AccessInfo=") + EncodeAccessValue(prefix + value);
    });
}

/*
 * Builds a test project into the global program state, marks every stored part with one generation
 * number, and later reads that number back to check that an opened project is one save throughout.
 * The save tests call SignInGenerationUser and BuildGenerationProject, then StampGeneration before
 * each save; after a reopen, ProjectGeneration checks each part and SaveLeftovers lists any files
 * a save left behind. StampGeneration and ProjectGeneration both look the body up under the name
 * "Fixture", so the body that BuildGenerationProject adds must carry that name. ProjectGeneration
 * checks the same fixed counts that BuildGenerationProject creates: five points and one contour
 * node per image, and one point-image chip.
 */
#include "SaveGenerations.h"

#include "BodyFixtures.h"
#include "CameraRecord.h"
#include "Contour.h"
#include "ImageRecord.h"
#include "PointImages.h"
#include "ProgramState.h"
#include "ProjectFile.h"
#include "SaveTransaction.h"
#include "Settings.h"
#include "TmcmImage.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>

// Fills the global CurrentUser, which saving and opening then find already set.
void SignInGenerationUser()
{
    CurrentUser.Name = QStringLiteral("Muster");
    CurrentUser.FirstName = QStringLiteral("Max");
    CurrentUser.RegNumber = QStringLiteral("4711");
}

// Each image gets five points and a one-node contour "rim", and the camera is shared by all
// images. Calling it twice adds to the global lists instead of replacing them.
void BuildGenerationProject(const QString& folder, int images)
{
    const QDir dir(folder);
    auto camera = std::make_unique<TCameraRecord>();
    InitCameraRecord(*camera, 0);
    camera->Camera = QStringLiteral("Gen camera");
    camera->CameraFile = dir.filePath(QStringLiteral("gen.cam"));
    camera->Interior.Ck = -24.5;
    // The camera is handed over to the project list, and the returned pointer is what every image
    // below refers to.
    TCameraRecord* listed = AddProjectCamera(std::move(camera));
    for (int i = 0; i < images; ++i) {
        auto image = std::make_unique<TImageRecord>();
        image->ImageNumber = i + 1;
        image->ImageFile = dir.filePath(QStringLiteral("gen%1.jpg").arg(i + 1));
        // The picture is written only when it is missing, so a second build in the same folder
        // keeps the existing file. Its content is one short text line.
        if (!QFile::exists(image->ImageFile)) {
            QFile picture(image->ImageFile);
            if (picture.open(QIODevice::WriteOnly))
                picture.write("picture\r\n");
        }
        image->Camera = listed;
        image->ImagePoints = std::make_unique<TCoordinateListXY>();
        // Point numbers run from 1 to 5. ProjectGeneration requires exactly these five points in
        // each image.
        for (int n = 1; n <= 5; ++n) {
            ImagePointRecord p;
            SetImagePoint(n, n, p, 0, n + i);
            AddPointXY(*image->ImagePoints, p);
        }
        image->Contours = std::make_unique<TKeyedList<TContour>>();
        auto contour = std::make_unique<TContour>();
        contour->Name = QStringLiteral("rim");
        ImagePointRecord node;
        // A single node, because ProjectGeneration requires the contour to hold exactly one.
        SetImagePoint(1, 0, node, 0, i);
        contour->Nodes.push_back(node);
        image->Contours->Add(QStringLiteral("rim"), std::move(contour));
        AddImageRecord(ProjectImages, std::move(image), false);
    }
    std::unique_ptr<TBodyRecord> body = MakeFixtureBody();
    body->PointImages = std::make_unique<TPointImageList>();
    // An 8 by 6 grey chip for point 3 is the body's only point image. ProjectGeneration checks for
    // a count of exactly one.
    auto chip = std::make_unique<TmcmImage>(8, 6, IF_GREY8);
    chip->Fill(0x808080);
    AddPointImage(*body->PointImages, 3, std::move(chip), false);
    // The name is copied out before the call, because AddBody receives the owning pointer itself.
    const QString name = body->Body;
    ProjectObjects.AddBody(body, name, true);
    // Assumes the body just added is the first object in the list.
    CurrentObject = ProjectObjects.Object(0);
    // A fresh parameter set without a description. A project is not of any generation until
    // StampGeneration runs.
    CurrentProject = std::make_unique<TProjectParameters>();
}

// Writes the number as the X of image points and contour nodes and as the Z of body points, mesh
// vertices and cloud points. ProjectGeneration reads the same fields.
void StampGeneration(int generation)
{
    const double g = generation;
    if (!CurrentProject)
        CurrentProject = std::make_unique<TProjectParameters>();
    // The description's first line is "Generation N", which ProjectGeneration parses from its
    // second space-separated field.
    CurrentProject->Description = std::make_unique<QStringList>(QStringList{QStringLiteral("Generation %1").arg(generation)});
    for (int i = 0; i < ProjectImages.Count(); ++i) {
        TImageRecord* image = ProjectImages.Object(i);
        if (image->ImagePoints)
            for (ImagePointRecord& p : image->ImagePoints->Points)
                p.X = g;
        if (image->Contours)
            for (int c = 0; c < image->Contours->Count(); ++c)
                for (ImagePointRecord& node : image->Contours->Object(c)->Nodes)
                    node.X = g;
    }
    // If no body is named "Fixture", the body is left unmarked, and ProjectGeneration then reports
    // "body".
    if (TBodyRecord* body = ProjectObjects.Find(QStringLiteral("Fixture"))) {
        if (body->Points)
            for (ObjectPointRecord& p : body->Points->Points)
                p.Z = g;
        for (TriangleRecord& t : body->Triangles.Triangles)
            for (Vector3& v : t.Vertices)
                v.Z = g;
        if (body->PointCloud) {
            for (PointCloudPoint& p : body->PointCloud->CloudPoints)
                p.Z = g;
            // The cloud's points were changed in place, so the cloud's own modified flag is set as
            // well.
            body->PointCloud->CloudModified = 1;
        }
    }
}

// The checks run in a fixed order, and the first part that is missing or disagrees ends the check
// with -1 and its reason.
int ProjectGeneration(QString& reason)
{
    if (!CurrentProject || !CurrentProject->Description || CurrentProject->Description->isEmpty()) {
        reason = QStringLiteral("no description");
        return -1;
    }
    bool ok = false;
    // section takes everything from the second field onward, so "Generation 7" gives "7".
    // "Generation 7 x" gives "7 x", which fails toInt and ends the check.
    const int generation = CurrentProject->Description->front().section(QLatin1Char(' '), 1).toInt(&ok);
    if (!ok) {
        reason = QStringLiteral("description ") + CurrentProject->Description->front();
        return -1;
    }
    const double g = generation;
    // Sets a reason such as "image 2 contour is not of generation 7" and returns -1.
    auto differs = [&](const QString& what) {
        reason = what + QStringLiteral(" is not of generation %1").arg(generation);
        return -1;
    };
    // An empty image list counts as a mismatch, so a project with all its images lost cannot pass.
    if (ProjectImages.Count() == 0)
        return differs(QStringLiteral("image list"));
    for (int i = 0; i < ProjectImages.Count(); ++i) {
        const TImageRecord* image = ProjectImages.Object(i);
        const QString which = QStringLiteral("image %1").arg(image->ImageNumber);
        // The doubles are compared exactly. This works because only whole numbers are stamped and
        // they must come back unchanged.
        if (!image->ImagePoints || image->ImagePoints->Points.size() != 5)
            return differs(which + QStringLiteral(" points"));
        for (const ImagePointRecord& p : image->ImagePoints->Points)
            if (p.X != g)
                return differs(which + QStringLiteral(" point"));
        if (!image->Contours || image->Contours->Count() != 1 || image->Contours->Object(0)->Nodes.size() != 1 ||
            image->Contours->Object(0)->Nodes[0].X != g)
            return differs(which + QStringLiteral(" contour"));
    }
    const TBodyRecord* body = ProjectObjects.Find(QStringLiteral("Fixture"));
    if (!body || !body->Points || body->Points->Points.size() != 5)
        return differs(QStringLiteral("body"));
    for (const ObjectPointRecord& p : body->Points->Points)
        if (p.Z != g)
            return differs(QStringLiteral("object point"));
    // The counts are fixed: two triangles and twelve cloud points.
    if (body->Triangles.Triangles.size() != 2)
        return differs(QStringLiteral("mesh"));
    for (const TriangleRecord& t : body->Triangles.Triangles)
        for (const Vector3& v : t.Vertices)
            if (v.Z != g)
                return differs(QStringLiteral("mesh vertex"));
    if (!body->PointCloud || body->PointCloud->CloudPoints.size() != 12)
        return differs(QStringLiteral("cloud"));
    for (const PointCloudPoint& p : body->PointCloud->CloudPoints)
        if (p.Z != g)
            return differs(QStringLiteral("cloud point"));
    // Only the count of point images is checked, because the chip carries no generation number.
    if (!body->PointImages || body->PointImages->Count() != 1)
        return differs(QStringLiteral("point images"));
    return generation;
}

// Walks the folder recursively, including hidden and system entries and sub-folders themselves. It
// collects the full path of each entry whose name contains ".tevo-save.", and an empty list means
// the save left nothing behind.
QStringList SaveLeftovers(const QString& folder)
{
    QStringList left;
    QDirIterator it(folder, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        if (it.fileName().contains(QStringLiteral(".tevo-save.")))
            left << path;
    }
    return left;
}

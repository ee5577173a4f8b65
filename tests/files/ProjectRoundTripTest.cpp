// A whole project through the project file: built in memory, saved, the program state cleared,
// opened again; every stored field comes back, and resection and intersection on the reopened
// project give the results they gave before.

#include "AlgorithmParameters.h"
#include "Bodies.h"
#include "CameraModel.h"
#include "FakeServices.h"
#include "FileTestHosts.h"
#include "ImageRecord.h"
#include "InteriorOrientation.h"
#include "Intersection.h"
#include "ParameterFile.h"
#include "PointMakers.h"
#include "ProgramState.h"
#include "ProjectFile.h"
#include "Resection.h"
#include "Rotations.h"
#include "Settings.h"
#include "StereoModels.h"
#include "TestSupport.h"
#include "TextFiles.h"

#include <gtest/gtest.h>

#include <QDir>

#include <cmath>
#include <map>

namespace {

// Values that the 15-digit number form and the 10-decimal coordinate form keep exactly.
double decimal(double v)
{
    // Rounds to six decimals: 1.23456789 gives round(1234567.89) / 1e6 = 1.234568.
    return std::round(v * 1e6) / 1e6;
}

// Each of the three vectors has one entry per image, in the order of ProjectImages; the
// intersected points are keyed by point number.
struct Results {
    std::vector<ExteriorOrientation> orientations;
    std::vector<double> sigma0;
    std::vector<int> status;
    std::map<int, ObjectPointRecord> points;
};

class ProjectRoundTripTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ResetEverything();
        // Every reset is followed by a sign-in, here and in the test before reopening, so saving
        // and opening run under the same user.
        signIn();
    }
    void TearDown() override { ResetEverything(); }

    static void signIn()
    {
        CurrentUser.Name = QStringLiteral("Muster");
        CurrentUser.FirstName = QStringLiteral("Max");
        CurrentUser.RegNumber = QStringLiteral("4711");
    }

    static TBodyRecord* newBody(const QString& name)
    {
        TBodyRecord* body = ProjectObjects.NewBody(name);
        // A body without a point list gets one, constructed with the body; a null body from
        // NewBody is returned as it is.
        if (body && !body->Points)
            body->Points = std::make_unique<TCoordinateListXYZ>(body);
        return body;
    }

    void build()
    {
        // Distinct settings values that the parameter-file comparison after reopening must find
        // again.
        LayoutSettings.ZoomFactor = 12;
        FunctionSettings.AdjustmentPar[ResectionAdjustment].MaxIterations = 33;
        AlgorithmSettings.CatchRadius = 21;

        auto camera = std::make_unique<TCameraRecord>();
        InitCameraRecord(*camera, 0);
        camera->Camera = QStringLiteral("Camera A");
        InteriorOrientation& io = camera->Interior;
        io.Ck = -24.5;
        io.Focal = 24.5;
        io.Xh = io.Yh = 0.0;
        io.Px = io.Py = 0.0625;
        io.Sx = 640;
        io.Sy = 480;
        io.FormatXmin = -20.0;
        io.FormatXmax = 20.0;
        io.FormatYmin = -15.0;
        io.FormatYmax = 15.0;
        io.FormatWidth = 40.0;
        io.FormatHeight = 30.0;
        io.Pr = 24.5;  // zero panorama values are read as their defaults
        io.Ps = 6.25;
        TCameraRecord* listed = AddProjectCamera(std::move(camera));

        TBodyRecord* control = newBody(QStringLiteral("Control"));
        TBodyRecord* fresh = newBody(QStringLiteral("New points"));
        TBodyRecord* mesh = newBody(QStringLiteral("Surface"));
        std::vector<ObjectPointRecord> all;
        // Fourteen points: i 0 to 7 become control points 1 to 8, and i 8 to 13 become new points
        // 101 to 106. All coordinates are multiples of 1/8; for i = 9, point 102 lies at (-1 +
        // 0.25 * 4 + 0.125 * 1, -0.75 + 0.375 * 1, 0.125 * 0) = (0.125, -0.375, 0).
        for (int i = 0; i < 14; ++i) {
            ObjectPointRecord p;
            const int number = i < 8 ? i + 1 : 101 + (i - 8);
            SetObjectPoint(number, p, -1.0 + 0.25 * (i % 5) + 0.125 * (i / 7), -0.75 + 0.375 * (i / 5), 0.125 * (i % 3));
            AddPointXYZ(*(i < 8 ? control : fresh)->Points, p);
            all.push_back(p);
        }
        // Two triangles sharing the edge from (1, 0, 0.25) to (0, 1, 0.5); TriangleCount is kept
        // equal to the list size, and the normals are computed from the vertices.
        TriangleRecord t1, t2;
        t1.Vertices = {Vector3{0, 0, 0}, Vector3{1, 0, 0.25}, Vector3{0, 1, 0.5}};
        t2.Vertices = {Vector3{1, 0, 0.25}, Vector3{1, 1, 0.75}, Vector3{0, 1, 0.5}};
        mesh->Triangles.Triangles = {t1, t2};
        mesh->Triangles.TriangleCount = 2;
        UpdateTriangleNormals(mesh->Triangles);
        ObjectPointRecord corner;
        // Point 900 gives the mesh body a point of its own; the mesh is made current, which the
        // reopened project does not keep, as the check after reading shows.
        SetObjectPoint(900, corner, 0.5, 0.5, 0.5);
        AddPointXYZ(*mesh->Points, corner);
        CurrentObject = mesh;

        // Two images looking at the field from -X and from -Y, rotations with exact entries.
        const Matrix3x3 rotations[2] = {Matrix3x3{{0.36, 0.48, -0.8, -0.8, 0.6, 0.0, 0.48, 0.64, 0.6}},
                                         Matrix3x3{{1.0, 0.0, 0.0, 0.0, 0.6, -0.8, 0.0, 0.8, 0.6}}};
        // Centres 4 units along -X and along -Y, 3 above the points.
        const Vector3 centres[2] = {{-4.0, 0.0, 3.0}, {0.0, -4.0, 3.0}};
        for (int k = 0; k < 2; ++k) {
            auto image = std::make_unique<TImageRecord>();
            image->ImageNumber = 11 + k;
            // Both picture files are created so that the reopened project finds them.
            image->ImageFile = folder.file(QStringLiteral("image%1.jpg").arg(k + 1));
            EXPECT_TRUE(WriteLines(image->ImageFile, {QStringLiteral("x")}));
            AssignCameraToImage(listed, image.get());
            ExteriorOrientation& e = image->Orientation.Exterior;
            e.RotationMatrix = rotations[k];
            e.X0 = centres[k].X;
            e.Y0 = centres[k].Y;
            e.Z0 = centres[k].Z;
            bool ok = false;
            // The angles follow from the matrix and are rounded, so the values written are the
            // values read back.
            RotationAngles(e.RotationMatrix, e.Omega, e.Phi, e.Kappa, 0, ok);
            e.Omega = decimal(e.Omega);
            e.Phi = decimal(e.Phi);
            e.Kappa = decimal(e.Kappa);
            image->ImagePoints = std::make_unique<TCoordinateListXY>();
            for (const ObjectPointRecord& p : all) {
                ImagePointRecord q;
                // Each image measures all 14 points, projected through the true orientation and
                // rounded to six decimals; a point that does not project fails the test.
                ASSERT_TRUE(ObjectToImage(p, image->Orientation, q));
                SetImagePoint(p.PointNumber, 0, q, decimal(q.X), decimal(q.Y));
                AddPointXY(*image->ImagePoints, q);
            }
            // The start values of the resection: the orientation moved a little.
            e.X0 += 0.25;
            e.Z0 -= 0.125;
            AddImageRecord(ProjectImages, std::move(image), false);
        }

        auto model = std::make_unique<TModelRecord>();
        model->ModelName = QStringLiteral("Stereo pair");
        model->LeftImage = ProjectImages.Object(0);
        model->RightImage = ProjectImages.Object(1);
        model->ModelOriented = 1;
        model->Method = 1;
        model->NumModelPoints = 8;
        model->MeanYparallax = 0.003;
        model->iv_bx = 1.5;
        model->iv_kappa2 = -0.25;
        // Copied after the shift, so the model holds the start orientations, not the true ones.
        model->LeftExterior = ProjectImages.Object(0)->Orientation.Exterior;
        model->RightExterior = ProjectImages.Object(1)->Orientation.Exterior;
        SetObjectPoint(3, model->StartPoint, 0.5, -0.25, 1.75);
        TModelRecord* raw = model.get();
        // ProjectModels takes the model; the raw pointer kept beforehand is what CurrentModel
        // points at.
        ProjectModels.Add(raw->ModelName, std::move(model));
        CurrentModel = raw;

        CurrentProject = std::make_unique<TProjectParameters>();
        CurrentProject->Description = std::make_unique<QStringList>(QStringList{QStringLiteral("Round trip")});
    }

    // Resection of every image on the control points, then intersection of the new points.
    Results compute()
    {
        Results r;
        const TBodyRecord* control = ProjectObjects.Find(QStringLiteral("Control"));
        const TBodyRecord* fresh = ProjectObjects.Find(QStringLiteral("New points"));
        EXPECT_TRUE(control && fresh);
        if (!control || !fresh)
            return r;
        // Each image is resected on the control points it measured; a point that FindPointXY does
        // not find (a result below 0) is skipped.
        for (int i = 0; i < ProjectImages.Count(); ++i) {
            TImageRecord* image = ProjectImages.Object(i);
            TCoordinateListXY imagePoints;
            TCoordinateListXYZ objectPoints;
            for (const ObjectPointRecord& p : control->Points->Points) {
                ImagePointRecord q;
                if (FindPointXY(*image->ImagePoints, p.PointNumber, q) < 0)
                    continue;
                AddPointXY(imagePoints, q);
                AddPointXYZ(objectPoints, p);
            }
            ImageParameterSet par = image->Orientation;
            // -7 is only a start value, so the expected status 0 is met only when ComputeResection
            // sets it.
            int status = -7;
            double sigma0 = 0.0;
            ObjectPointRecord deviations;
            // Only translation and rotation are given as unknowns.
            ComputeResection(image, imagePoints, objectPoints, par, 1, imagePoints.Count,
                             UnknownTranslation | UnknownRotation, status, 0, sigma0, deviations);
            // The result is stored in the image; because the test saves before computing, the file
            // keeps the shifted start values, and the reopened project resects from the same
            // start.
            image->Orientation.Exterior = par.Exterior;
            r.orientations.push_back(par.Exterior);
            r.sigma0.push_back(sigma0);
            r.status.push_back(status);
        }
        // Each new point is intersected from all measurements of it in the project, and the result
        // is stored under its number.
        for (const ObjectPointRecord& truth : fresh->Points->Points) {
            TCoordinateListXY measurements = ProjectMeasurementsOf(truth.PointNumber);
            ObjectPointRecord p;
            p.PointNumber = truth.PointNumber;
            double relative = 0.0, spatial = 0.0;
            EXPECT_EQ(ForwardIntersection(&measurements, p, true, relative, spatial), 0);
            r.points[truth.PointNumber] = p;
        }
        return r;
    }

    TempFolder folder;
    FakeServices services;
};

QStringList settingsLines(const QString& file)
{
    // Writes the settings to the named file and returns its lines without the third one, so two
    // writes at different times compare equal.
    ApplicationSettings.ParameterFile = file;
    EXPECT_EQ(WriteParameterFile(), 0);
    QStringList lines = FileLines(file);
    lines.removeAt(2);  // the date
    return lines;
}

}  // namespace

TEST_F(ProjectRoundTripTest, EveryFieldComesBackAndTheComputationsAgree)
{
    build();
    const QString path = folder.file(QStringLiteral("e2e.tvj"));
    // The project is saved before anything is computed, so the file holds the shifted start
    // orientations.
    ASSERT_EQ(WriteProjectFile(CurrentProject.get(), path, false), 0);

    // What was saved.
    std::vector<std::unique_ptr<TImageRecord>> images;
    // The expected values are snapshots of what was saved, taken before compute changes the
    // orientations.
    QStringList cameras;
    for (int i = 0; i < ProjectImages.Count(); ++i) {
        QString camera;
        images.push_back(SnapshotImage(*ProjectImages.Object(i), camera));
        cameras << camera;
    }
    std::vector<XYZcoordinates> bodies;
    QStringList bodyNames;
    for (int i = 0; i < ProjectObjects.Count(); ++i) {
        bodies.push_back(ProjectObjects.Object(i)->Points->Points);
        bodyNames << ProjectObjects.Object(i)->Body;
    }
    // The mesh is the third body, the one created third in build.
    const TriangleList triangles = ProjectObjects.Object(2)->Triangles.Triangles;
    const TModelRecord& model = *ProjectModels.Object(0);
    const ExteriorOrientation modelLeft = model.LeftExterior;
    const double ivBx = model.iv_bx;
    const InteriorOrientation cameraInterior = ProjectCameras.Object(0)->Interior;
    const QStringList settings = settingsLines(folder.file(QStringLiteral("before.ini")));

    // Reports go into the temporary folder; the folder is set again after the reset, before the
    // second compute.
    ReportFolder = folder.path() + QLatin1Char('/');
    const Results before = compute();
    for (int status : before.status)
        EXPECT_EQ(status, 0);

    // Everything is cleared and the user signed in again, so the project is rebuilt from the file
    // alone.
    ResetEverything();
    signIn();
    ASSERT_EQ(OpenProjectForTest(path), 0);

    // Settings, camera, images with their points.
    EXPECT_EQ(settingsLines(folder.file(QStringLiteral("after.ini"))), settings);
    ASSERT_EQ(ProjectCameras.Count(), 1);
    EXPECT_EQ(ProjectCameras.Object(0)->Camera, QStringLiteral("Camera A"));
    EXPECT_EQ(ProjectCameras.Object(0)->Interior.Ck, cameraInterior.Ck);
    EXPECT_EQ(ProjectCameras.Object(0)->Interior.Px, cameraInterior.Px);
    ASSERT_EQ(ProjectImages.Count(), 2);
    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE(i);
        const TImageRecord& e = *images[static_cast<size_t>(i)];
        const TImageRecord& a = *ProjectImages.Object(i);
        ExpectSameImageBlock(e, a, cameras[i]);
        ASSERT_TRUE(a.ImagePoints);
        ASSERT_EQ(a.ImagePoints->Points.size(), e.ImagePoints->Points.size());
        for (size_t n = 0; n < e.ImagePoints->Points.size(); ++n) {
            EXPECT_EQ(a.ImagePoints->Points[n].PointNumber, e.ImagePoints->Points[n].PointNumber);
            EXPECT_EQ(a.ImagePoints->Points[n].X, e.ImagePoints->Points[n].X);
            EXPECT_EQ(a.ImagePoints->Points[n].Y, e.ImagePoints->Points[n].Y);
        }
    }

    // Objects, the mesh, the current object, the model.
    ASSERT_EQ(ProjectObjects.Count(), 3);
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        const TBodyRecord* body = ProjectObjects.Object(i);
        EXPECT_EQ(body->Body, bodyNames[i]);
        ASSERT_TRUE(body->Points);
        ASSERT_EQ(body->Points->Points.size(), bodies[static_cast<size_t>(i)].size());
        for (size_t n = 0; n < bodies[static_cast<size_t>(i)].size(); ++n) {
            const ObjectPointRecord& pe = bodies[static_cast<size_t>(i)][n];
            const ObjectPointRecord& pa = body->Points->Points[n];
            EXPECT_EQ(pa.PointNumber, pe.PointNumber);
            EXPECT_EQ(pa.X, pe.X);
            EXPECT_EQ(pa.Y, pe.Y);
            EXPECT_EQ(pa.Z, pe.Z);
        }
    }
    const TriangleList& reread = ProjectObjects.Object(2)->Triangles.Triangles;
    ASSERT_EQ(reread.size(), triangles.size());
    for (size_t t = 0; t < triangles.size(); ++t)
        for (size_t v = 0; v < 3; ++v) {
            EXPECT_EQ(reread[t].Vertices[v].X, triangles[t].Vertices[v].X);
            EXPECT_EQ(reread[t].Vertices[v].Y, triangles[t].Vertices[v].Y);
            EXPECT_EQ(reread[t].Vertices[v].Z, triangles[t].Vertices[v].Z);
        }
    // Written before the object file, "CurrentObject=" finds no object yet when it is read.
    EXPECT_EQ(CurrentObject, nullptr);
    ASSERT_EQ(ProjectModels.Count(), 1);
    const TModelRecord& m = *ProjectModels.Object(0);
    // The current model is restored as the one model read, by address.
    EXPECT_EQ(CurrentModel, &m);
    EXPECT_EQ(m.ModelName, QStringLiteral("Stereo pair"));
    EXPECT_EQ(m.LeftImage, ProjectImages.Object(0));
    EXPECT_EQ(m.RightImage, ProjectImages.Object(1));
    EXPECT_EQ(m.ModelOriented, 1);
    EXPECT_EQ(m.iv_bx, ivBx);
    EXPECT_EQ(m.LeftExterior.X0, modelLeft.X0);
    EXPECT_EQ(m.LeftExterior.Kappa, modelLeft.Kappa);
    for (int j = 0; j < 9; ++j)
        EXPECT_EQ(m.LeftExterior.RotationMatrix.e[j], modelLeft.RotationMatrix.e[j]);
    ASSERT_TRUE(CurrentProject->Description);
    EXPECT_EQ(CurrentProject->Description->value(0), QStringLiteral("Round trip"));

    // The same computations give the same results.
    ReportFolder = folder.path() + QLatin1Char('/');
    const Results after = compute();
    // Results must be exactly equal, not merely near: the reopened project gives the same numbers
    // as the one built in memory.
    ASSERT_EQ(after.orientations.size(), before.orientations.size());
    for (size_t i = 0; i < before.orientations.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(after.status[i], before.status[i]);
        EXPECT_EQ(after.sigma0[i], before.sigma0[i]);
        const ExteriorOrientation& a = after.orientations[i];
        const ExteriorOrientation& b = before.orientations[i];
        EXPECT_EQ(a.X0, b.X0);
        EXPECT_EQ(a.Y0, b.Y0);
        EXPECT_EQ(a.Z0, b.Z0);
        EXPECT_EQ(a.Omega, b.Omega);
        EXPECT_EQ(a.Phi, b.Phi);
        EXPECT_EQ(a.Kappa, b.Kappa);
    }
    ASSERT_EQ(after.points.size(), before.points.size());
    for (const auto& [number, p] : before.points) {
        SCOPED_TRACE(number);
        const ObjectPointRecord& q = after.points.at(number);
        EXPECT_EQ(q.X, p.X);
        EXPECT_EQ(q.Y, p.Y);
        EXPECT_EQ(q.Z, p.Z);
        EXPECT_EQ(q.SX, p.SX);
    }
    // And they are right: the resected centres are the true ones and the new points where they were.
    EXPECT_NEAR(after.orientations[0].X0, -4.0, 1e-3);
    // Image 1 started from its true Y0 but with Z0 moved by 0.125, and its resected Y0 must also
    // lie within 1e-3 of -4.
    EXPECT_NEAR(after.orientations[1].Y0, -4.0, 1e-3);
    const TBodyRecord* fresh = ProjectObjects.Find(QStringLiteral("New points"));
    // Each new point must be intersected within 1e-3 of where build put it.
    for (const ObjectPointRecord& truth : fresh->Points->Points) {
        const ObjectPointRecord& q = after.points.at(truth.PointNumber);
        EXPECT_NEAR(q.X, truth.X, 1e-3);
        EXPECT_NEAR(q.Y, truth.Y, 1e-3);
        EXPECT_NEAR(q.Z, truth.Z, 1e-3);
    }
}

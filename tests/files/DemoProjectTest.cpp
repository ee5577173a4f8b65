// The demo project of examples/demo (made by tools/make_demo.cpp): it opens for every user, its
// pictures show the targets where the image points are, and resection plus intersection reproduce
// the target field.

#include "Bodies.h"
#include "FakeServices.h"
#include "FileTestHosts.h"
#include "ImageRecord.h"
#include "Intersection.h"
#include "PictureChecks.h"
#include "PointMakers.h"
#include "ProgramState.h"
#include "Resection.h"
#include "Settings.h"
#include "StringUnit.h"
#include "TestSupport.h"
#include "TextFiles.h"
#include "Transform2D.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cmath>

namespace {

// Path of the demo project, built from the test data folder; the object file demo.xyz that the
// first test reads sits in the same folder.
const QString demoProject = QStringLiteral(TEVO_TEST_DATA_DIR "/../../examples/demo/demo.tvj");

// Every test starts and ends with the whole program state reset, and has its own temporary folder
// and a FakeServices instance that lives as long as the test.
class DemoProjectTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Starts from the same state that TearDown leaves, so no earlier test can change what the
        // demo opens into.
        ResetEverything();
        // Someone other than the maker of the demo.
        CurrentUser.Name = QStringLiteral("Student");
        CurrentUser.FirstName = QStringLiteral("Any");
        CurrentUser.RegNumber = QStringLiteral("123456");
    }
    // Resets again after the test, so the opened demo project does not carry over into the next
    // test.
    void TearDown() override { ResetEverything(); }

    // The third test points ReportFolder here, so reports from its computations are written into
    // this temporary folder and not beside the demo.
    TempFolder reports;
    FakeServices services;
};

}  // namespace

TEST_F(DemoProjectTest, OpensForEveryUserAsAWriteProtectedSample)
{
    // OpenProjectForTest gives 0 only when the read status is 0 and no load flag is set, so a
    // failed read or an unread side file stops the test here.
    ASSERT_EQ(OpenProjectForTest(demoProject), 0);
    EXPECT_TRUE(CurrentProject->WriteProtected);
    EXPECT_TRUE(CurrentProject->Unblocked);
    ASSERT_EQ(ProjectCameras.Count(), 1);
    ASSERT_EQ(ProjectImages.Count(), 4);
    ASSERT_EQ(ProjectObjects.Count(), 2);
    // "CurrentObject=" stands before the object file: it finds no object yet (the main window then makes
    // the first one current).
    EXPECT_EQ(CurrentObject, nullptr);
    // Opening changes no object: each keeps the time of its last change that the object file names.
    QFile objects(QFileInfo(demoProject).dir().filePath(QStringLiteral("demo.xyz")));
    ASSERT_TRUE(objects.open(QIODevice::ReadOnly));
    // The timestamp is the text after the first "BodyModified " up to the next carriage return;
    // the file is read as Latin-1.
    const QString named = QString::fromLatin1(objects.readAll()).section(QStringLiteral("BodyModified "), 1, 1).section(u'\r', 0, 0);
    // The assertion below treats any value not above 0 as a failed parse and prints the raw text.
    const TDateTime stored = TextToDateTime(named, true, GermanFormatSettings());
    ASSERT_GT(stored, 0.0) << named.toStdString();
    // A tolerance of 1/86400 is one second when the value counts days.
    for (int i = 0; i < ProjectObjects.Count(); ++i)
        EXPECT_NEAR(ProjectObjects.Object(i)->BodyModified, stored, 1.0 / 86400.0) << ProjectObjects.Key(i).toStdString();
    for (int i = 0; i < ProjectImages.Count(); ++i) {
        const TImageRecord* image = ProjectImages.Object(i);
        EXPECT_EQ(image->Camera, ProjectCameras.Object(0));
        ASSERT_TRUE(image->ImagePoints);
        // Each of the four images must have at least 20 image points before its targets are
        // checked and the resection is run.
        EXPECT_GE(image->ImagePoints->Points.size(), 20u);
    }
}

TEST_F(DemoProjectTest, PicturesShowTheTargetsAtTheImagePoints)
{
    ASSERT_EQ(OpenProjectForTest(demoProject), 0);
    int checked = 0;
    for (int i = 0; i < ProjectImages.Count(); ++i) {
        TImageRecord& image = *ProjectImages.Object(i);
        // A null result fails the test and reports the index of the image.
        ASSERT_NE(LoadImagePicture(image), nullptr) << i;
        EXPECT_EQ(image.Picture->Width(), 800);
        EXPECT_EQ(image.Picture->Height(), 600);
        const auto& points = image.ImagePoints->Points;
        for (const ImagePointRecord& p : points) {
            ImagePointRecord pixel;
            // Converts the point from image coordinates to pixel coordinates with the image's own
            // affine image-to-pixel coefficients.
            TransformPointAffine(p, pixel, image.Orientation.ImageToPixel);
            // Targets that stand alone in the picture.
            bool alone = true;
            // A point with another point within 0.2 image units is skipped, because both bright
            // spots could fall in one search window and pull the centroid between them.
            for (const ImagePointRecord& q : points)
                if (q.PointNumber != p.PointNumber && std::hypot(q.X - p.X, q.Y - p.Y) < 0.2)
                    alone = false;
            double cx = 0, cy = 0;
            // Points that are crowded, or where BrightCentroid finds nothing, are skipped rather
            // than failed; the count below guards against skipping too many.
            if (!alone || !BrightCentroid(*image.Picture, pixel.X, pixel.Y, 8, 0x1E, cx, cy))
                continue;
            // The centroid counts pixel x as spanning x..x+1; the program's pixel coordinates put its
            // centre at x.
            EXPECT_NEAR(cx - 0.5, pixel.X, 0.15) << "image " << i << " point " << p.PointNumber;
            EXPECT_NEAR(cy - 0.5, pixel.Y, 0.15) << "image " << i << " point " << p.PointNumber;
            ++checked;
        }
    }
    // Requiring more than 60 checks keeps the test from passing when most points were skipped.
    EXPECT_GT(checked, 60);
}

TEST_F(DemoProjectTest, ResectionAndIntersectionGiveTheTargetField)
{
    ASSERT_EQ(OpenProjectForTest(demoProject), 0);
    // The trailing slash is added to the temporary folder path before it becomes the report
    // folder.
    ReportFolder = reports.path() + QLatin1Char('/');
    const TBodyRecord* control = ProjectObjects.Find(QStringLiteral("Control points"));
    const TBodyRecord* fresh = ProjectObjects.Find(QStringLiteral("New points"));
    ASSERT_TRUE(control && fresh);
    for (int i = 0; i < ProjectImages.Count(); ++i) {
        TImageRecord* image = ProjectImages.Object(i);
        TCoordinateListXY imagePoints;
        TCoordinateListXYZ objectPoints;
        // Each control point is paired with its measurement in this image, so the two lists stay
        // aligned index for index.
        for (const ObjectPointRecord& p : control->Points->Points) {
            ImagePointRecord q;
            // A negative result means this image has no measurement of the point, and the point is
            // left out.
            if (FindPointXY(*image->ImagePoints, p.PointNumber, q) >= 0) {
                AddPointXY(imagePoints, q);
                AddPointXYZ(objectPoints, p);
            }
        }
        // At least six pairs are needed before solving for translation and rotation.
        ASSERT_GE(imagePoints.Count, 6) << i;
        // The resection starts from the stored orientation and writes its result into the copy
        // par; the image itself changes only when the exterior is copied back below.
        ImageParameterSet par = image->Orientation;
        // Status starts out non-zero, so the check passes only if the call sets it to 0.
        int status = -7;
        double sigma0 = 1.0;
        ObjectPointRecord deviations;
        // Uses pairs 1 through Count and solves only for translation and rotation, so the interior
        // orientation stays as stored.
        ComputeResection(image, imagePoints, objectPoints, par, 1, imagePoints.Count,
                         UnknownTranslation | UnknownRotation, status, 0, sigma0, deviations);
        EXPECT_EQ(status, 0) << i;
        EXPECT_LT(sigma0, 1e-6) << i;
        // Only the exterior orientation is copied back, so the intersection below combines the new
        // positions and rotations with the stored interior orientation.
        image->Orientation.Exterior = par.Exterior;
    }
    for (const ObjectPointRecord& truth : fresh->Points->Points) {
        // Collects this point's measurements from all project images, which now carry the
        // orientations just solved.
        TCoordinateListXY measurements = ProjectMeasurementsOf(truth.PointNumber);
        ObjectPointRecord p;
        p.PointNumber = truth.PointNumber;
        double relative = 0.0, spatial = 0.0;
        // The intersection must return 0 and land within 1e-6 of the stored coordinates of each
        // new point.
        ASSERT_EQ(ForwardIntersection(&measurements, p, true, relative, spatial), 0) << truth.PointNumber;
        EXPECT_NEAR(p.X, truth.X, 1e-6) << truth.PointNumber;
        EXPECT_NEAR(p.Y, truth.Y, 1e-6) << truth.PointNumber;
        EXPECT_NEAR(p.Z, truth.Z, 1e-6) << truth.PointNumber;
    }
}

// The facade example of examples/facade (made by tools/make_facade.cpp): it opens for every user, its
// pictures show the targets where the image points are, a resection of each image on the control
// points gives the orientation its picture was rendered with, the check points intersect where they
// are, and rectifications of two images onto the wall show the same bricks.

#include "Bodies.h"
#include "DemoProject.h"
#include "ImageRecord.h"
#include "Intersection.h"
#include "ObjectPoints.h"
#include "OrientationFile.h"
#include "ParameterFile.h"
#include "PictureChecks.h"
#include "PointMakers.h"
#include "ProgramState.h"
#include "ProjectFile.h"
#include "ProjectScan.h"
#include "Rectification.h"
#include "Settings.h"
#include "StereoModels.h"
#include "TestSupport.h"
#include "TmcmImage.h"
#include "Transform2D.h"
#include "Utilities.h"

#include <QFileInfo>

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <utility>
#include <vector>

namespace {

class FacadeProjectTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ResetProgramState();
        ResetParameterFile();
        ResetRectificationThreads();
        // Someone other than the maker of the example.
        CurrentUser.Name = QStringLiteral("Student");
        CurrentUser.FirstName = QStringLiteral("Any");
        CurrentUser.RegNumber = QStringLiteral("123456");
        project = CopyExampleProject(folder, QStringLiteral("facade"));
    }
    void TearDown() override
    {
        ResetProgramState();
        ResetParameterFile();
    }

    // Reads the project as a user who is not its maker; the pictures are loaded.
    int open()
    {
        CurrentProject = std::make_unique<TProjectParameters>();
        int status = -7;
        ReadProjectFile(CurrentProject.get(), project, status, false);
        if (status != 0)
            return status;
        CurrentProject->FileName = project;
        CurrentProject->Directory = QFileInfo(project).absolutePath() + QLatin1Char('/');
        ReportFolder = CurrentProject->Directory;
        int flags = 0;
        for (int i = 0; i < ProjectImages.Count(); ++i) {
            LoadProjectImage(i, false, true, flags, false);
            if (!LoadImagePicture(*ProjectImages.Object(i)))
                return 2;
        }
        return 0;
    }

    // The orientation the image's picture was rendered with, kept beside the project.
    ExteriorOrientation truth(const TImageRecord& image)
    {
        TImageRecord record;
        record.ImageNumber = image.ImageNumber;
        int status = -7;
        EXPECT_EQ(ReadOrientationFile(folder.file(QStringLiteral("facade-true.ori")), &record, status), 1);
        EXPECT_EQ(status, 0);
        return record.Orientation.Exterior;
    }

    const TBodyRecord& body(const char* name)
    {
        const TBodyRecord* b = ProjectObjects.Find(QString::fromLatin1(name));
        EXPECT_TRUE(b && b->Points) << name;
        return *b;
    }

    TempFolder folder;
    QString project;
};

// Grey values of the wall between the ground floor and the first floor, rectified from one image onto
// the facade plane Y = 0 at 5 mm.
std::vector<double> rectifiedWall(TImageRecord* image, int& width, int& height)
{
    constexpr double step = 5.0;
    width = 581;   // X 1000 .. 3900 mm: seen by both images of the stereo pair, left of the balcony
    height = 221;  // Z 2650 .. 3750 mm: bricks between the window surrounds
    TImageRecord target;
    target.Picture = std::make_unique<TmcmImage>(width, height, IF_RGB24);
    RectificationParameters p;
    p.Images = {image};
    p.Target = &target;
    p.Area.SpacingX = p.Area.SpacingY = step;
    p.Area.MinX = 1000.0;
    p.Area.MaxX = 1000.0 + (width - 0.5) * step;
    p.Area.MinY = 2650.0;
    p.Area.MaxY = 2650.0 + (height - 0.5) * step;
    p.Area.MinZ = 0.0;
    p.Area.PixelWidth = width;
    p.Area.PixelHeight = height;
    p.Resampling = 1;
    p.Window = QRect(0, 0, width, height);
    p.Options.RectificationMethod = rmExteriorOrientation;
    p.Options.CoordinatePlane = 1;  // XZ
    p.DistortionFlags = LayoutSettings.ImageCorrections;
    EXPECT_EQ(RectifyImages(p, nullptr), 0);
    std::vector<double> grey;
    for (int r = 0; r < height; ++r)
        for (int c = 0; c < width; ++c)
            grey.push_back(ColorToGrey(target.Picture->Pixel(c, r)));
    return grey;
}

// Normalised cross-correlation of a with b shifted by dx columns and dy rows, over the part both cover.
double correlation(const std::vector<double>& a, const std::vector<double>& b, int width, int height, int dx, int dy)
{
    double sa = 0, sb = 0, saa = 0, sbb = 0, sab = 0;
    int n = 0;
    for (int r = std::max(0, -dy); r < std::min(height, height - dy); ++r)
        for (int c = std::max(0, -dx); c < std::min(width, width - dx); ++c) {
            const double x = a[size_t(r) * width + c], y = b[size_t(r + dy) * width + c + dx];
            sa += x;
            sb += y;
            saa += x * x;
            sbb += y * y;
            sab += x * y;
            ++n;
        }
    const double va = saa - sa * sa / n, vb = sbb - sb * sb / n;
    return (sab - sa * sb / n) / std::sqrt(va * vb);
}

}  // namespace

TEST_F(FacadeProjectTest, OpensForEveryUserWithCameraPointsModelAndPictures)
{
    ASSERT_EQ(open(), 0);
    EXPECT_TRUE(CurrentProject->WriteProtected);
    EXPECT_TRUE(CurrentProject->Unblocked);
    ASSERT_EQ(ProjectCameras.Count(), 1);
    const TCameraRecord* camera = ProjectCameras.Object(0);
    EXPECT_NE(camera->Interior.A1, 0.0);  // a camera with distortion
    EXPECT_EQ(body("Control points").Points->Points.size(), 12u);
    EXPECT_EQ(body("Check points").Points->Points.size(), 10u);
    // The surface of the house, read from its side file, for orthophotos.
    EXPECT_GT(body("Facade model").Triangles.Triangles.size(), 300u);
    ASSERT_EQ(ProjectImages.Count(), 8);
    ASSERT_EQ(ProjectModels.Count(), 1);
    EXPECT_EQ(ProjectModels.Object(0)->LeftImage, GetImageRecord(ProjectImages, 7));
    EXPECT_EQ(ProjectModels.Object(0)->RightImage, GetImageRecord(ProjectImages, 8));
    for (int i = 0; i < ProjectImages.Count(); ++i) {
        const TImageRecord* image = ProjectImages.Object(i);
        SCOPED_TRACE(testing::Message() << "image " << image->ImageNumber);
        EXPECT_EQ(image->Camera, camera);
        EXPECT_EQ(image->Picture->Width(), 1600);
        EXPECT_EQ(image->Picture->Height(), 1200);
        int control = 0;
        for (const ImagePointRecord& q : image->ImagePoints->Points)
            control += q.PointNumber < 100;
        EXPECT_GE(control, 6);
    }
}

TEST_F(FacadeProjectTest, PicturesShowTheTargetsAtTheImagePoints)
{
    ASSERT_EQ(open(), 0);
    int checked = 0;
    double sumX = 0.0, sumY = 0.0;
    for (int i = 0; i < ProjectImages.Count(); ++i) {
        const TImageRecord& image = *ProjectImages.Object(i);
        const ExteriorOrientation e = truth(image);
        const InteriorOrientation& io = image.Orientation.Interior;
        for (const ImagePointRecord& q : image.ImagePoints->Points) {
            ObjectPointRecord p;
            const TBodyRecord& owner = body(q.PointNumber < 100 ? "Control points" : "Check points");
            ASSERT_GE(FindPointXYZ(*owner.Points, q.PointNumber, p), 0);
            if (p.Z < 100.0)
                continue;  // targets on the wall and the balcony face the cameras; those on the ground do not
            const double distance = std::hypot(p.X - e.X0, p.Y - e.Y0, p.Z - e.Z0);
            const double radius = 50.0 * std::fabs(io.Ck) / distance / io.Px;  // of the white disc, pixels
            ImagePointRecord pixel;
            TransformPointAffine(q, pixel, image.Orientation.ImageToPixel);
            double cx = 0, cy = 0;
            // The white disc: brighter than middle grey.
            ASSERT_TRUE(BrightCentroid(*image.Picture, pixel.X, pixel.Y, int(1.5 * radius), 128, cx, cy));
            // The centroid counts pixel x as spanning x..x+1; the program's pixel coordinates put its
            // centre at x.
            // A thresholded centroid of a disc seen at an angle is not quite its projected centre; a
            // common shift of half a pixel is what this guards against.
            EXPECT_NEAR(cx - 0.5, pixel.X, 0.35) << "image " << image.ImageNumber << " point " << q.PointNumber;
            EXPECT_NEAR(cy - 0.5, pixel.Y, 0.35) << "image " << image.ImageNumber << " point " << q.PointNumber;
            sumX += cx - 0.5 - pixel.X;
            sumY += cy - 0.5 - pixel.Y;
            ++checked;
        }
    }
    EXPECT_GT(checked, 60);
    EXPECT_NEAR(sumX / checked, 0.0, 0.05);
    EXPECT_NEAR(sumY / checked, 0.0, 0.05);
}

TEST_F(FacadeProjectTest, ResectionGivesTheTrueOrientationAndTheCheckPointsIntersectWhereTheyAre)
{
    ASSERT_EQ(open(), 0);
    const TBodyRecord& control = body("Control points");
    for (int i = 0; i < ProjectImages.Count(); ++i) {
        TImageRecord& image = *ProjectImages.Object(i);
        SCOPED_TRACE(testing::Message() << "image " << image.ImageNumber);
        const ExteriorOrientation start = image.Orientation.Exterior;
        ResectOnControlPoints(image, control);
        const ExteriorOrientation& e = image.Orientation.Exterior;
        const ExteriorOrientation t = truth(image);
        // The approximate values start half a metre away.
        EXPECT_GT(std::hypot(start.X0 - t.X0, start.Y0 - t.Y0, start.Z0 - t.Z0), 300.0);
        EXPECT_NEAR(e.X0, t.X0, 5.0);
        EXPECT_NEAR(e.Y0, t.Y0, 5.0);
        EXPECT_NEAR(e.Z0, t.Z0, 5.0);
        for (int r = 1; r <= 3; ++r)
            for (int c = 1; c <= 3; ++c)
                EXPECT_NEAR(e.RotationMatrix(r, c), t.RotationMatrix(r, c), 3e-4) << r << c;
    }
    int intersected = 0;
    for (const ObjectPointRecord& known : body("Check points").Points->Points) {
        TCoordinateListXY measurements = ProjectMeasurementsOf(known.PointNumber);
        if (measurements.Count < 2)
            continue;
        ObjectPointRecord p;
        p.PointNumber = known.PointNumber;
        double relative = 0.0, spatial = 0.0;
        ASSERT_EQ(ForwardIntersection(&measurements, p, true, relative, spatial), 0) << known.PointNumber;
        EXPECT_NEAR(p.X, known.X, 5.0) << known.PointNumber;
        EXPECT_NEAR(p.Y, known.Y, 5.0) << known.PointNumber;
        EXPECT_NEAR(p.Z, known.Z, 5.0) << known.PointNumber;
        ++intersected;
    }
    EXPECT_EQ(intersected, 10);
}

TEST_F(FacadeProjectTest, RectificationsOfTwoImagesOntoTheWallShowTheSameBricks)
{
    ASSERT_EQ(open(), 0);
    const TBodyRecord& control = body("Control points");
    struct Pair {
        int left, right;
    };
    // Standing left and right, from across the street left and right, the stereo pair.
    for (const Pair pair : {Pair{1, 3}, Pair{4, 5}, Pair{7, 8}}) {
        SCOPED_TRACE(testing::Message() << "images " << pair.left << " and " << pair.right);
        TImageRecord* a = GetImageRecord(ProjectImages, pair.left);
        TImageRecord* b = GetImageRecord(ProjectImages, pair.right);
        ASSERT_TRUE(a && b);
        ResectOnControlPoints(*a, control);
        ResectOnControlPoints(*b, control);
        int width = 0, height = 0;
        const std::vector<double> first = rectifiedWall(a, width, height);
        const std::vector<double> second = rectifiedWall(b, width, height);
        // The best match over shifts of up to 3 cm lies within a pixel (5 mm) of no shift.
        double best = -1.0;
        int bestDx = 99, bestDy = 99;
        for (int dy = -6; dy <= 6; ++dy)
            for (int dx = -6; dx <= 6; ++dx)
                if (const double r = correlation(first, second, width, height, dx, dy); r > best) {
                    best = r;
                    bestDx = dx;
                    bestDy = dy;
                }
        EXPECT_LE(std::abs(bestDx), 1);
        EXPECT_LE(std::abs(bestDy), 1);
        const double match = correlation(first, second, width, height, 0, 0);
        EXPECT_GT(match, 0.9);
        // Bricks of random tone: where the bond repeats (a brick along, a course up with the half-brick
        // offset, two courses up) the wall matches far worse, so a matcher does not lock onto a neighbour.
        for (auto [dx, dy] : {std::pair{50, 0}, std::pair{25, 16}, std::pair{0, 32}})
            EXPECT_LT(correlation(first, second, width, height, dx, dy), 0.7) << dx << " " << dy;
    }
}

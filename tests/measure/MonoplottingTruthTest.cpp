// Monoplotting on the facade's mesh (body "Facade model") against the truth: an image oriented as its
// picture was rendered, every target it sees taken as the object point frame takes a click (free of
// distortion and principal point) and intersected with the mesh as the frame's method "Monoplotting
// TIN" does; the point must be the target. Likewise the method "Projective transformation" with the
// wall's plane block, and the point cloud frame's image raster, pixel by pixel.

#include "Bodies.h"
#include "FacadeTruth.h"
#include "ObjectPointCompute.h"
#include "ObjectPoints.h"
#include "PointCloud.h"
#include "PointCloudRaster.h"
#include "PointMakers.h"
#include "ProjectiveTrans.h"
#include "Settings.h"
#include "Transform2D.h"
#include "TruthRows.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace {

TEST(MonoplottingTruth, EveryTargetOfEveryImageOnTheFacadeMesh)
{
    TempFolder folder;
    ASSERT_EQ(OpenFacadeCopy(folder), 0);
    const TBodyRecord* mesh = ProjectObjects.Find(QStringLiteral("Facade model"));
    ASSERT_TRUE(mesh && mesh->Triangles.TriangleCount > 0);
    // Targets are exact, image points rounded to 0.0001 mm: at 13 m and c = 8 mm that is 0.16 mm
    // across the ray, more along it where the ray meets the ground at a grazing angle.
    struct Case {
        int image;
        double tolerance;  // mm
    };
    const Case cases[] = {{1, 0.5}, {2, 0.5}, {3, 0.5}, {4, 0.5}, {5, 0.5}, {6, 0.5}, {7, 0.5}, {8, 0.5}};
    for (const Case& k : cases) {
        SCOPED_TRACE(k.image);
        TImageRecord* image = GetImageRecord(ProjectImages, k.image);
        ASSERT_TRUE(image && image->ImagePoints);
        image->Orientation.Exterior = FacadeTrueOrientation(folder, k.image);
        int targets = 0;
        for (const ImagePointRecord& measured : image->ImagePoints->Points) {
            ObjectPointRecord truth;
            bool known = false;
            for (const char* name : {"Control points", "Check points"})
                known = known || FindPointXYZ(*ProjectObjects.Find(QString::fromLatin1(name))->Points,
                                              measured.PointNumber, truth) >= 0;
            ASSERT_TRUE(known) << measured.PointNumber;
            TObjectMeasSession session;
            TObjectMeasInput in;
            in.Method = 3;
            in.Image = image;
            in.InputObject = mesh;
            in.Measured = CorrectedImagePoint(*image, measured);
            const TObjectMeasResult r = ComputeObjectPoint(session, in);
            EXPECT_EQ(r.Status, 0) << measured.PointNumber;
            const std::string where = "mesh, image " + std::to_string(k.image);
            const std::string point = "point " + std::to_string(measured.PointNumber);
            ExpectNearTruth(where, point + " X", truth.X, r.Point.X, k.tolerance);
            ExpectNearTruth(where, point + " Y", truth.Y, r.Point.Y, k.tolerance);
            ExpectNearTruth(where, point + " Z", truth.Z, r.Point.Z, k.tolerance);
            ++targets;
        }
        EXPECT_GE(targets, 12);
    }
    CloseFacadeCopy();
}

// Image 7 given the plane block of the wall (plane XZ) fitted through its wall targets: every wall
// target, check points too, comes back at its X, Y = 0 and Z, as the frame stores it.
TEST(MonoplottingTruth, TheProjectiveMethodOnTheFacadeWall)
{
    TempFolder folder;
    ASSERT_EQ(OpenFacadeCopy(folder), 0);
    TImageRecord* image = GetImageRecord(ProjectImages, 7);
    ASSERT_TRUE(image && image->ImagePoints);
    std::vector<std::pair<ImagePointRecord, ObjectPointRecord>> wall;
    for (const ImagePointRecord& measured : image->ImagePoints->Points)
        for (const char* name : {"Control points", "Check points"}) {
            ObjectPointRecord truth;
            if (FindPointXYZ(*ProjectObjects.Find(QString::fromLatin1(name))->Points, measured.PointNumber, truth) >= 0 &&
                truth.Y == 0.0)
                wall.emplace_back(CorrectedImagePoint(*image, measured), truth);
        }
    ASSERT_GE(wall.size(), 8u);
    XYcoordinates plane, corrected;
    for (const auto& [point, truth] : wall) {
        ImagePointRecord q;
        SetImagePointXY(q, truth.X, truth.Z);
        plane.push_back(q);
        corrected.push_back(point);
    }
    int n = int(plane.size()), status = -1;
    double sigma = 0.0;
    AdjustProjectiveTransformation(plane, corrected, n, sigma, status, 0, nullptr,
                                   image->Orientation.Exterior.ProjectivePar);
    ASSERT_EQ(status, 0);
    image->Orientation.Exterior.ReferencePlane = 1;  // XZ
    for (const auto& [point, truth] : wall) {
        TObjectMeasSession session;
        TObjectMeasInput in;
        in.Method = 4;
        in.Image = image;
        in.Measured = point;
        const TObjectMeasResult r = ComputeObjectPoint(session, in);
        EXPECT_EQ(r.Status, 0) << truth.PointNumber;
        const std::string target = "point " + std::to_string(truth.PointNumber);
        ExpectNearTruth("projective, wall of image 7", target + " X", truth.X, r.Point.X, 1.0);
        ExpectNearTruth("projective, wall of image 7", target + " Y", 0.0, r.Point.Y, 1e-9);
        ExpectNearTruth("projective, wall of image 7", target + " Z", truth.Z, r.Point.Z, 1.0);
    }
    CloseFacadeCopy();
}

// The point cloud frame's image raster over the facade mesh around every target of an image: each
// pixel's point is where that pixel sees the mesh (it projects back onto its pixel, distortion and
// principal point included), and the pixel nearest a target gives the target.
TEST(MonoplottingTruth, TheImageRasterPutsEachPixelsPointWhereThePixelSeesTheMesh)
{
    TempFolder folder;
    ASSERT_EQ(OpenFacadeCopy(folder), 0);
    const TBodyRecord* mesh = ProjectObjects.Find(QStringLiteral("Facade model"));
    ASSERT_TRUE(mesh && mesh->Triangles.TriangleCount > 0);
    for (const int number : {1, 7}) {
        SCOPED_TRACE(number);
        TImageRecord* image = GetImageRecord(ProjectImages, number);
        ASSERT_TRUE(image && image->ImagePoints);
        image->Orientation.Exterior = FacadeTrueOrientation(folder, number);
        ASSERT_NE(image->Orientation.Interior.Xh, 0.0);  // the principal point lies off the origin
        int targets = 0;
        for (const ImagePointRecord& measured : image->ImagePoints->Points) {
            ObjectPointRecord truth;
            bool known = false;
            for (const char* name : {"Control points", "Check points"})
                known = known || FindPointXYZ(*ProjectObjects.Find(QString::fromLatin1(name))->Points,
                                              measured.PointNumber, truth) >= 0;
            ASSERT_TRUE(known) << measured.PointNumber;
            ImagePointRecord at;
            TransformPointAffine(measured, at, image->Orientation.ImageToPixel);
            const int x0 = int(std::floor(at.X)), y0 = int(std::floor(at.Y));
            TBodyRecord cloud;
            ASSERT_EQ(MonoplotImageRaster(image, {x0, x0 + 2, y0, y0 + 2, 1, 1}, &cloud, mesh, {}), RasterDone);
            ASSERT_EQ(cloud.PointCloud->CloudCount, 4);
            const int nearest = (int(std::lround(at.Y)) - y0) * 2 + int(std::lround(at.X)) - x0;
            for (int k = 0; k < 4; ++k) {
                const PointCloudPoint& p = cloud.PointCloud->CloudPoints[std::size_t(k)];
                ObjectPointRecord Q;
                SetObjectPoint(0, Q, p.X, p.Y, p.Z);
                ImagePointRecord projected, pixel;
                ASSERT_TRUE(ProjectObjectPoint(*image, Q, projected, true, pixel));
                const std::string where = "raster, image " + std::to_string(number);
                const std::string point = "point " + std::to_string(measured.PointNumber);
                ExpectNearTruth(where, point + " pixel " + std::to_string(k) + " column", x0 + k % 2, pixel.X, 0.1);
                ExpectNearTruth(where, point + " pixel " + std::to_string(k) + " row", y0 + k / 2, pixel.Y, 0.1);
                if (k == nearest) {
                    // Half a pixel at most off the target, some 8 mm on the facade.
                    const double off = std::hypot(p.X - truth.X, p.Y - truth.Y, p.Z - truth.Z);
                    EXPECT_LT(off, 10.0) << measured.PointNumber;
                    PrintTruthRow(where, point + " nearest pixel's distance from the target", 0.0, off, 10.0,
                                  off < 10.0);
                }
            }
            ++targets;
        }
        EXPECT_GE(targets, 12);
    }
    CloseFacadeCopy();
}

}  // namespace

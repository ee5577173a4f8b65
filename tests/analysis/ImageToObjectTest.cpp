// Image points into object points: Z = c, the three transformations, distortion removal, the target
// object found or made, and Overwrite.

#include <gtest/gtest.h>

#include "Bodies.h"
#include "CameraModel.h"
#include "ImageRecord.h"
#include "ImageToObject.h"
#include "Rotations.h"
#include "Transform2D.h"

#include <cmath>
#include <functional>
#include <memory>
#include <numbers>

namespace {

// One image, numbered 4, with principal distance -50 and one point 3 at (1.5, -2). The
// transformations below start from the vector (1.5, -2, -50).
std::unique_ptr<TImageRecord> imageToObjectImage()
{
    auto image = std::make_unique<TImageRecord>();
    image->ImageNumber = 4;
    image->Orientation.Interior.Ck = -50.0;
    image->ImagePoints = std::make_unique<TCoordinateListXY>();
    ImagePointRecord p;
    p.PointNumber = 3;
    p.X = 1.5;
    p.Y = -2.0;
    AddPointXY(*image->ImagePoints, p);
    return image;
}

ObjectPointRecord imageToObjectPoint(const TBodyRecord& body, int number)
{
    ObjectPointRecord p;
    // FindPointXYZ gives a negative index for a missing point. EXPECT is used rather than ASSERT,
    // since a gtest ASSERT cannot return a value.
    EXPECT_GE(FindPointXYZ(*body.Points, number, p), 0) << number;
    return p;
}

}  // namespace

TEST(ImageToObject, TransformationsOfOnePoint)
{
    struct Case {
        const char* what;
        ImageToObjectTransform transform;
        std::function<void(ExteriorOrientation&)> set;
        bool skipped;
        double X, Y, Z;
    };
    // In the exterior case, rotating (1.5, -2, -50) gives (2, 1.5, -50), scale 2 gives (4, 3,
    // -100), and adding (100, 200, 300) gives (104, 203, 200). The projective cases take (1.5, -2)
    // to plane coordinates (1, -2) and place them by the reference plane: XY with Z 0, XZ as (1,
    // 0, -2) and YZ as (0, 1, -2).
    const Case cases[] = {
        {"none: Z is the principal distance", itoNone, [](ExteriorOrientation&) {}, false, 1.5, -2.0, -50.0},
        {"unit exterior orientation", itoExterior, [](ExteriorOrientation&) {}, false, 1.5, -2.0, -50.0},
        {"exterior: X0 + m R p",
         itoExterior,
         [](ExteriorOrientation& e) {
             e.MeanScale = 2;
             e.X0 = 100;
             e.Y0 = 200;
             e.Z0 = 300;
             RotationMatrix(e.RotationMatrix, 0, 0, 0, std::numbers::pi / 2);  // x -> y, y -> -x
         },
         false, 104.0, 203.0, 200.0},
        {"projective inverse: Z 0",
         itoProjective,
         [](ExteriorOrientation& e) { SetTransform2D(e.ProjectivePar, 1, 0.5, 0, -1, 0, 0.5, 0, 0); },
         false, 1.0, -2.0, 0.0},
        {"projective inverse of an XZ plane: Y 0",
         itoProjective,
         [](ExteriorOrientation& e) {
             SetTransform2D(e.ProjectivePar, 1, 0.5, 0, -1, 0, 0.5, 0, 0);
             e.ReferencePlane = 1;
         },
         false, 1.0, 0.0, -2.0},
        {"projective inverse of a YZ plane: X 0",
         itoProjective,
         [](ExteriorOrientation& e) {
             SetTransform2D(e.ProjectivePar, 1, 0.5, 0, -1, 0, 0.5, 0, 0);
             e.ReferencePlane = 2;
         },
         false, 0.0, 1.0, -2.0},
        {"singular projective skipped",
         itoProjective,
         [](ExteriorOrientation& e) { SetTransform2D(e.ProjectivePar, 0, 0, 0, 0, 0, 0, 0, 0); },
         true, 0, 0, 0},
    };
    for (const Case& c : cases) {
        auto image = imageToObjectImage();
        c.set(image->Orientation.Exterior);
        TBodyStructure objects;
        const ImageToObjectResult result =
            ImageToObject(image.get(), objects, QStringLiteral("Image 4"), {false, c.transform, false});
        ASSERT_TRUE(result.Target) << c.what;
        EXPECT_EQ(result.Skipped, c.skipped ? 1 : 0) << c.what;
        // A skipped point still leaves a target object behind, only an empty one.
        EXPECT_EQ(result.Target->Points->Count, c.skipped ? 0 : 1) << c.what;
        if (c.skipped)
            continue;
        const ObjectPointRecord p = imageToObjectPoint(*result.Target, 3);
        EXPECT_NEAR(p.X, c.X, 1e-12) << c.what;
        EXPECT_NEAR(p.Y, c.Y, 1e-12) << c.what;
        EXPECT_NEAR(p.Z, c.Z, 1e-12) << c.what;
        EXPECT_GT(p.TimeStamp, 0.0) << c.what;
    }
}

TEST(ImageToObject, DistortionCorrectionGivesBackTheIdealPoint)
{
    auto image = imageToObjectImage();
    InteriorOrientation& interior = image->Orientation.Interior;
    interior.A1 = 2e-4;
    interior.B1 = 1e-4;
    ImagePointRecord ideal, measured;
    ideal.PointNumber = 3;
    ideal.X = 6.0;
    ideal.Y = -4.0;
    InteriorOrientation copy = interior;
    // This adds the model's distortion to the ideal point, a copy of the interior being passed,
    // and the correction must take it off again.
    ApplyDistortion(ideal, measured, copy, DistortionAll);
    ASSERT_GT(std::hypot(measured.X - ideal.X, measured.Y - ideal.Y), 1e-3) << "the fixture must distort";
    image->ImagePoints->Points[0] = measured;

    TBodyStructure objects;
    // The first option turns distortion removal on. The raw run keeps the measured point, the
    // corrected run returns the ideal point within 1e-6, and Z stays the principal distance.
    ImageToObject(image.get(), objects, QStringLiteral("raw"), {false, itoNone, false});
    ImageToObject(image.get(), objects, QStringLiteral("corrected"), {true, itoNone, false});
    TBodyRecord *raw = nullptr, *corrected = nullptr;
    ASSERT_GE(objects.GetBody(QStringLiteral("raw"), raw), 0);
    ASSERT_GE(objects.GetBody(QStringLiteral("corrected"), corrected), 0);
    EXPECT_DOUBLE_EQ(imageToObjectPoint(*raw, 3).X, measured.X);
    const ObjectPointRecord p = imageToObjectPoint(*corrected, 3);
    EXPECT_NEAR(p.X, ideal.X, 1e-6);
    EXPECT_NEAR(p.Y, ideal.Y, 1e-6);
    EXPECT_EQ(p.Z, -50.0);
}

TEST(ImageToObject, ExistingPointsKeptUnlessOverwrite)
{
    auto image = imageToObjectImage();
    TBodyStructure objects;
    // The first run creates object "Image 4" with point 3 at x 1.5.
    ImageToObject(image.get(), objects, QStringLiteral("Image 4"), {});
    image->ImagePoints->Points[0].X = 9.0;
    ImagePointRecord second;
    second.PointNumber = 8;
    AddPointXY(*image->ImagePoints, second);

    // Without Overwrite, the new point 8 is added and point 3 keeps its old x, though the image
    // now says 9. No second object is made.
    ImageToObjectResult again = ImageToObject(image.get(), objects, QStringLiteral("Image 4"), {});
    EXPECT_FALSE(again.Created);
    EXPECT_EQ(again.Added, 1);
    EXPECT_EQ(again.Kept, 1);
    EXPECT_EQ(imageToObjectPoint(*again.Target, 3).X, 1.5);
    EXPECT_EQ(objects.Count(), 1);

    ImageToObjectOptions overwrite;
    overwrite.Overwrite = true;
    // With Overwrite both points count as replaced, and the object's extent takes the new x of 9.
    again = ImageToObject(image.get(), objects, QStringLiteral("Image 4"), overwrite);
    EXPECT_EQ(again.Replaced, 2);
    EXPECT_EQ(again.Target->Points->Count, 2);
    EXPECT_EQ(imageToObjectPoint(*again.Target, 3).X, 9.0);
    EXPECT_EQ(again.Target->Points->MaxX, 9.0) << "the extent follows replaced points";
}

TEST(ImageToObject, NothingWithoutImagePointsOrName)
{
    TBodyStructure objects;
    auto image = imageToObjectImage();
    // A null image, an empty name and an image without a point list each give no target and create
    // nothing.
    EXPECT_FALSE(ImageToObject(nullptr, objects, QStringLiteral("A"), {}).Target);
    EXPECT_FALSE(ImageToObject(image.get(), objects, QString(), {}).Target);
    image->ImagePoints.reset();
    EXPECT_FALSE(ImageToObject(image.get(), objects, QStringLiteral("A"), {}).Target);
    EXPECT_EQ(objects.Count(), 0);

    // A body of that name without a point list is used and gets one.
    auto body = std::make_unique<TBodyRecord>();
    TBodyRecord* existing = body.get();
    ASSERT_GE(objects.AddBody(body, QStringLiteral("Image 4"), true), 0);
    // An existing body without points is reused rather than created anew, and it gets a list
    // holding the one point.
    const ImageToObjectResult result = ImageToObject(imageToObjectImage().get(), objects, QStringLiteral("Image 4"), {});
    EXPECT_EQ(result.Target, existing);
    EXPECT_FALSE(result.Created);
    ASSERT_TRUE(existing->Points);
    EXPECT_EQ(existing->Points->Count, 1);
    EXPECT_EQ(ImageToObjectName(QStringLiteral("12")), QStringLiteral("Image 12"));
}

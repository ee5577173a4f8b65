// The ellipse operator on the facade's own pictures against the truth: every target of an image,
// started on its true projection and a pixel and a half beside it, is either measured near that
// projection, with its precision, or refused with a status; never handed on as a success that lies
// pixels away without one.

#include "AlgorithmParameters.h"
#include "FacadeTruth.h"
#include "MeasureOperators.h"
#include "Transform2D.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

TEST(EllipseFacadeTruth, EveryTargetIsMeasuredOnItsProjectionOrRefused)
{
    TempFolder folder;
    ASSERT_EQ(OpenFacadeCopy(folder), 0);
    struct Start {
        double dx, dy;  // pixels off the true projection
    };
    const Start starts[] = {{0.0, 0.0}, {1.4, -0.7}, {-0.8, 1.3}};
    int measured = 0;
    for (const int number : {4, 5}) {
        SCOPED_TRACE(number);
        TImageRecord* image = GetImageRecord(ProjectImages, number);
        ASSERT_TRUE(image && image->ImagePoints && LoadImagePicture(*image));
        for (const ImagePointRecord& target : image->ImagePoints->Points) {
            // The image points are the targets' true projections (rounded to 0.0001 mm).
            ImagePointRecord truth;
            TransformPointAffine(target, truth, image->Orientation.ImageToPixel);
            for (const Start& start : starts) {
                AlgorithmParameters settings;
                InitAlgorithmParameters(settings);
                settings.Algorithm = 3;
                ImagePointRecord p;
                p.X = truth.X + start.dx;
                p.Y = truth.Y + start.dy;
                if (MeasureImagePoint(image->Picture.get(), settings, p) != 0)
                    continue;
                ++measured;
                // The small targets' edges are found to a pixel or so (rays from an origin near the rim).
                EXPECT_LT(std::hypot(p.X - truth.X, p.Y - truth.Y), 2.0)
                    << "point " << target.PointNumber << " from " << start.dx << ", " << start.dy;
                EXPECT_GT(p.SX, 0.0) << "point " << target.PointNumber;
                EXPECT_GT(p.SY, 0.0) << "point " << target.PointNumber;
            }
        }
    }
    EXPECT_GT(measured, 40);
    CloseFacadeCopy();
}

}  // namespace

// The overview marks of the fiducial and control point frames: where the squares land on the reduced
// picture, which one is the selected, and that unmeasured fiducials sit at the origin.
#include "ImageRecord.h"
#include "OverviewMarks.h"
#include "Transform2D.h"

#include <gtest/gtest.h>

namespace {

TEST(OverviewMarks, FactorFromOverviewToBitmap)
{
    EXPECT_DOUBLE_EQ(OverviewFactor(200, 1.0, 800), 0.25);
    EXPECT_DOUBLE_EQ(OverviewFactor(200, 2.0, 800), 0.5);  // the overview zoomed in
    EXPECT_EQ(OverviewFactor(200, 1.0, 0), 0.0);
}

TEST(OverviewMarks, FiducialsScaledRoundedAndTheCurrentSelected)
{
    XYcoordinates measured(4);
    SetImagePointXY(measured[0], 100.0, 40.0);
    SetImagePointXY(measured[1], 702.0, 38.0);  // 175.5 and 9.5 on the overview: rounded to even
    SetImagePointXY(measured[2], 697.0, 561.0);
    // measured[3] unmeasured: zero
    const std::vector<TOverviewMark> marks = FiducialOverviewMarks(measured, 0.25, 2);
    ASSERT_EQ(marks.size(), 4u);
    struct Case {
        QPoint centre;
        TOverviewMarkKind kind;
    };
    const Case expected[] = {{{25, 10}, TOverviewMarkKind::Point},
                             {{176, 10}, TOverviewMarkKind::Point},
                             {{174, 140}, TOverviewMarkKind::Selected},
                             {{0, 0}, TOverviewMarkKind::Point}};
    for (size_t i = 0; i < marks.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(marks[i].Box, QRect(expected[i].centre - QPoint(3, 3), expected[i].centre + QPoint(3, 3)));
        EXPECT_EQ(marks[i].Kind, expected[i].kind);
    }
    EXPECT_TRUE(FiducialOverviewMarks({}, 0.25, 0).empty());
}

TEST(OverviewMarks, ImagePointsThroughThePixelTransformationThenInterestPoints)
{
    TImageRecord image;
    // Image coordinates in mm about the centre of an 800 x 600 picture, 0.01 mm pixels, rows downwards.
    SetTransform2D(image.Orientation.ImageToPixel, 400.0, 100.0, 0.0, 300.0, 0.0, -100.0, 0.0, 0.0);
    image.ImagePoints = std::make_unique<TCoordinateListXY>();
    ImagePointRecord p;
    SetImagePoint(1, 0, p, 0.0, 0.0);
    AddPointXY(*image.ImagePoints, p);
    SetImagePoint(2, 0, p, -2.0, 1.0);
    AddPointXY(*image.ImagePoints, p);
    image.ImagePoints->Selected = 1;
    InterestPointRecord interest;
    interest.X = 4.0;
    interest.Y = -3.0;
    image.InterestPoints.push_back(interest);

    const std::vector<TOverviewMark> marks = ImagePointOverviewMarks(image, 0.25);
    ASSERT_EQ(marks.size(), 3u);
    EXPECT_EQ(marks[0].Box, QRect(QPoint(97, 72), QPoint(103, 78)));  // centre (100, 75)
    EXPECT_EQ(marks[0].Kind, TOverviewMarkKind::Point);
    EXPECT_EQ(marks[1].Box, QRect(QPoint(47, 47), QPoint(53, 53)));  // pixel (200, 200)
    EXPECT_EQ(marks[1].Kind, TOverviewMarkKind::Selected);
    EXPECT_EQ(marks[2].Box, QRect(QPoint(199, 149), QPoint(201, 151)));  // pixel (800, 600), 1 px about
    EXPECT_EQ(marks[2].Kind, TOverviewMarkKind::Interest);

    TImageRecord bare;
    EXPECT_TRUE(ImagePointOverviewMarks(bare, 0.25).empty());
}

}  // namespace

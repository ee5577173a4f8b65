#include "Contour.h"
#include "ContourMeasRules.h"
#include "ImagePoints.h"
#include "ImageRecord.h"
#include "PictureMakers.h"
#include "PixelAccess.h"
#include "SyntheticTargets.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

ImagePointRecord ContourNodeAt(double x, double y)
{
    ImagePointRecord p;
    p.X = x;
    p.Y = y;
    return p;
}

std::vector<double> ContourNodeXs(const TContour& c)
{
    std::vector<double> xs;
    for (const auto& p : c.Nodes)
        xs.push_back(p.X);
    return xs;
}

TEST(ContourMeasRules, NewNamesFollowTheNumberOfContours)
{
    TImageRecord image;
    EXPECT_EQ(NewContourName(image), QStringLiteral("Contour 1"));
    TContour* first = AddFrameContour(image);
    AddFrameContour(image);
    TContour* third = AddFrameContour(image);
    EXPECT_EQ(first->Name, QStringLiteral("Contour 1"));
    EXPECT_EQ(third->Name, QStringLiteral("Contour 3"));
    // Making a contour leaves the image's current contour alone.
    EXPECT_EQ(image.CurrentContour, nullptr);
    image.CurrentContour = first;
    AddFrameContour(image);
    EXPECT_EQ(image.CurrentContour, first);
    image.Contours->Delete(3);
    // After deleting "Contour 2" two contours are left: the next is "Contour 3" again.
    image.Contours->Delete(1);
    EXPECT_EQ(AddFrameContour(image)->Name, QStringLiteral("Contour 3"));
    EXPECT_EQ(AddFrameContour(image)->Name, QStringLiteral("Contour 4"));
    EXPECT_EQ(image.Contours->Count(), 4);
    EXPECT_EQ(image.Contours->Key(1), QStringLiteral("Contour 3"));
    EXPECT_EQ(image.Contours->Key(2), QStringLiteral("Contour 3"));
}

TEST(ContourMeasRules, ClickedNodesByMethod)
{
    struct Case {
        int method;
        std::vector<double> expected;
        std::vector<int> numbers;  // each node keeps the number it was taken with
        int nodeNumber;
    };
    // Clicks at x = 1, 2, 3, 4.
    const Case cases[] = {
        {0, {1, 2, 3, 4}, {1, 2, 3, 4}, 5},
        {1, {3, 4}, {2, 1}, 2},  // pairs: the third click starts a new pair
        {2, {4}, {1}, 1},        // every click replaces the node
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.method);
        TContour c;
        int number = 1;
        for (int i = 1; i <= 4; ++i)
            TakeContourNode(c, k.method, ContourNodeAt(i, 10), number);
        EXPECT_EQ(ContourNodeXs(c), k.expected);
        std::vector<int> numbers;
        for (const auto& p : c.Nodes)
            numbers.push_back(p.PointNumber);
        EXPECT_EQ(numbers, k.numbers);
        EXPECT_EQ(number, k.nodeNumber);
    }
    TContour pair;
    int number = 1;
    for (int i = 1; i <= 3; ++i)
        TakeContourNode(pair, 1, ContourNodeAt(i, 10), number);
    EXPECT_EQ(ContourNodeXs(pair), (std::vector<double>{3}));
}

TEST(ContourMeasRules, FollowByMethod)
{
    // Bright left of x = 40.3.
    const auto image =
        RenderByArea(100, 100, 200, 50, 4, [](double x, double) { return BlurredStep(40.3 - x, 0.8); });
    TContour c;
    c.Image = image.get();
    int number = 1;

    // One node: nothing followed, no state.
    TakeContourNode(c, 0, ContourNodeAt(40, 10), number);
    EXPECT_EQ(FollowFrameContour(c, 0, 10), 0);
    EXPECT_TRUE(c.Points.empty());

    // Two pairs: down to y = 50, then on to y = 85, each ending at its end node.
    TakeContourNode(c, 0, ContourNodeAt(40, 50), number);
    TakeContourNode(c, 0, ContourNodeAt(40, 85), number);
    EXPECT_EQ(FollowFrameContour(c, 0, 10), 3044);
    EXPECT_EQ(c.Mode, 0);
    ASSERT_GE(c.Points.size(), 14u);
    EXPECT_NEAR(c.Points.back().Y, 85, 5);
    for (const auto& p : c.Points)
        EXPECT_NEAR(p.X, 40.3, 0.3);

    // Start point: the edge found around the node, followed both ways up to the picture's borders.
    TContour s;
    s.Image = image.get();
    TakeContourNode(s, 2, ContourNodeAt(41, 50), number);
    EXPECT_EQ(FollowFrameContour(s, 2, 10), 3044);
    ASSERT_FALSE(s.Points.empty());
    double minY = 1e9, maxY = -1e9;
    for (const auto& p : s.Points) {
        EXPECT_NEAR(p.X, 40.3, 0.3);
        minY = std::min(minY, p.Y);
        maxY = std::max(maxY, p.Y);
    }
    EXPECT_LT(minY, 20);
    EXPECT_GT(maxY, 80);
}

// A palette picture is followed by the grey values of its colours: the contour is the one of its grey
// picture, although its indices are scrambled grey values.
TEST(ContourMeasRules, PalettePictureFollowsTheGreyEdge)
{
    const auto grey =
        RenderByArea(100, 100, 200, 50, 4, [](double x, double) { return BlurredStep(40.3 - x, 0.8); });
    const auto palette = ScrambledPalettePicture(*grey);
    const struct {
        int method;
        std::vector<ImagePointRecord> nodes;
    } cases[] = {{0, {ContourNodeAt(40, 10), ContourNodeAt(40, 85)}}, {2, {ContourNodeAt(41, 50)}}};
    for (const auto& row : cases) {
        SCOPED_TRACE(row.method);
        TContour fromGrey, fromPalette;
        fromGrey.Image = grey.get();
        fromPalette.Image = palette.get();
        int greyNumber = 1, paletteNumber = 1;
        for (const auto& node : row.nodes) {
            TakeContourNode(fromGrey, row.method, node, greyNumber);
            TakeContourNode(fromPalette, row.method, node, paletteNumber);
        }
        const int greyStatus = FollowFrameContour(fromGrey, row.method, 10);
        ASSERT_GE(fromGrey.Points.size(), 10u);
        EXPECT_EQ(FollowFrameContour(fromPalette, row.method, 10), greyStatus);
        EXPECT_EQ(fromPalette.Image, palette.get());
        ASSERT_EQ(fromPalette.Points.size(), fromGrey.Points.size());
        for (std::size_t i = 0; i < fromGrey.Points.size(); ++i) {
            EXPECT_DOUBLE_EQ(fromPalette.Points[i].X, fromGrey.Points[i].X) << i;
            EXPECT_DOUBLE_EQ(fromPalette.Points[i].Y, fromGrey.Points[i].Y) << i;
        }
    }
}

}  // namespace

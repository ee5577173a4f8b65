#include "Contour.h"
#include "ContourFollowing.h"
#include "ImagePoints.h"
#include "PixelAccess.h"
#include "SyntheticTargets.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

namespace {

constexpr double kContourDiscX = 60.3, kContourDiscY = 59.6, kContourDiscR = 35.0;

// A bright disc on a dark ground, edges blurred a little as in a real picture.
std::unique_ptr<TmcmImage> ContourDisc()
{
    return RenderByArea(120, 120, 210, 40, 4, [](double x, double y) {
        return BlurredStep(kContourDiscR - std::hypot(x - kContourDiscX, y - kContourDiscY), 0.8);
    });
}

// Bright left of x = edgeX, dark right, over the whole height.
std::unique_ptr<TmcmImage> ContourVerticalEdge(double edgeX)
{
    return RenderByArea(100, 100, 200, 50, 4, [edgeX](double x, double) { return BlurredStep(edgeX - x, 0.8); });
}

ImagePointRecord ContourPoint(double x, double y)
{
    ImagePointRecord p;
    p.X = x;
    p.Y = y;
    return p;
}

TContour ContourOn(const TmcmImage& image, int mode)
{
    TContour c;
    c.Image = &image;
    c.Mode = std::uint8_t(mode);
    return c;
}

double DiscError(const ImagePointRecord& p)
{
    return std::fabs(std::hypot(p.X - kContourDiscX, p.Y - kContourDiscY) - kContourDiscR);
}

TEST(ContourFollowing, StepPointNeedsOnePixel)
{
    ImagePointRecord p = ContourPoint(-7, -7);
    EXPECT_FALSE(ContourStepPoint(ContourPoint(10, 10), ContourPoint(10.6, 10.6), 5, p));
    EXPECT_EQ(p.X, -7);
    ASSERT_TRUE(ContourStepPoint(ContourPoint(10, 10), ContourPoint(13, 14), -10, p));
    EXPECT_DOUBLE_EQ(p.X, 4);
    EXPECT_DOUBLE_EQ(p.Y, 2);
}

TEST(ContourFollowing, CircleInEveryModeFollowsTheEdgeAndCloses)
{
    const auto image = ContourDisc();
    const ImagePointRecord start = ContourPoint(kContourDiscX + kContourDiscR, kContourDiscY);
    struct Case {
        int mode;
        int stepWidth;
        ImagePointRecord second;
        int status;
    };
    const Case cases[] = {
        {1, 5, ContourPoint(start.X, start.Y - 6), 0},
        {2, 5, ContourPoint(start.X, start.Y + 6), 0},
        {1, 8, ContourPoint(start.X, start.Y + 6), 0},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(testing::Message() << "mode " << k.mode << " step " << k.stepWidth);
        TContour c = ContourOn(*image, k.mode);
        c.StepWidth = k.stepWidth;
        c.PointCounter = 100;
        EXPECT_EQ(FollowContour(c, start, k.second), k.status);
        EXPECT_EQ(c.VisitMask, nullptr);
        // Once round: the circumference in steps, give or take the closing gap.
        const double steps = 2 * M_PI * kContourDiscR / k.stepWidth;
        EXPECT_GT(double(c.Points.size()), steps - 3);
        EXPECT_LT(double(c.Points.size()), steps + 3);
        double worst = 0;
        for (const auto& p : c.Points)
            worst = std::max(worst, DiscError(p));
        EXPECT_LT(worst, 0.3);
        ASSERT_FALSE(c.Points.empty());
        EXPECT_EQ(c.Points.front().PointNumber, 101);
        EXPECT_EQ(c.Points.back().PointNumber, 100 + int(c.Points.size()));
        EXPECT_EQ(c.PointCounter, 100 + int(c.Points.size()));
        EXPECT_LT(std::hypot(c.Points.back().X - start.X, c.Points.back().Y - start.Y), c.CatchRadius);
    }
}

TEST(ContourFollowing, StraightEdgeEndsAtTheEndNode)
{
    const auto image = ContourVerticalEdge(40.3);
    TContour c = ContourOn(*image, 0);
    const ImagePointRecord end = ContourPoint(40, 85);
    EXPECT_EQ(FollowContour(c, ContourPoint(40, 10), end), 3044);
    ASSERT_GE(c.Points.size(), 14u);
    for (const auto& p : c.Points)
        EXPECT_NEAR(p.X, 40.3, 0.3);
    EXPECT_LT(std::hypot(c.Points.back().X - end.X, c.Points.back().Y - end.Y), c.CatchRadius);
    EXPECT_GE(std::hypot(c.Points[c.Points.size() - 2].X - end.X, c.Points[c.Points.size() - 2].Y - end.Y),
              c.CatchRadius);
    // Followed again, the new points go after the old ones.
    const std::size_t first = c.Points.size();
    EXPECT_EQ(FollowContour(c, ContourPoint(40, 10), end), 3044);
    EXPECT_EQ(c.Points.size(), 2 * first);
    EXPECT_EQ(c.Points.back().PointNumber, int(2 * first));
}

// The observer sees each cross profile across the travel, each predicted step point and each new
// point as it is stored.
TEST(ContourFollowing, SearchMarksReportProfilesStepsAndNewPoints)
{
    const auto image = ContourVerticalEdge(40.3);
    TContour c = ContourOn(*image, 0);
    std::vector<TContourSearchMark> marks;
    SetContourSearchObserver([&marks](const TContourSearchMark& m) { marks.push_back(m); });
    FollowContour(c, ContourPoint(40, 10), ContourPoint(40, 85));
    SetContourSearchObserver({});
    std::vector<ImagePointRecord> fresh;
    int profiles = 0, steps = 0;
    for (const TContourSearchMark& m : marks) {
        if (m.What == TContourSearchMark::NewPoint) {
            fresh.push_back(ContourPoint(m.X1, m.Y1));
        } else if (m.What == TContourSearchMark::Profile) {
            ++profiles;
            // Across the (nearly vertical) travel, the contour's profile length long.
            EXPECT_LT(std::fabs(m.Y2 - m.Y1), 0.1 * c.ProfileLength);
            EXPECT_NEAR(std::hypot(m.X2 - m.X1, m.Y2 - m.Y1), c.ProfileLength, 1e-9);
        } else {
            ++steps;
            EXPECT_NEAR(m.X1, 40.3, 1.0);  // predicted on the way to the end node
        }
    }
    ASSERT_EQ(fresh.size(), c.Points.size());
    for (size_t i = 0; i < fresh.size(); ++i) {
        EXPECT_DOUBLE_EQ(fresh[i].X, c.Points[i].X);
        EXPECT_DOUBLE_EQ(fresh[i].Y, c.Points[i].Y);
    }
    EXPECT_GE(profiles, int(c.Points.size()));
    EXPECT_GE(steps, int(c.Points.size()) - 1);

    // Without an observer nothing is reported.
    marks.clear();
    FollowContour(c, ContourPoint(40, 10), ContourPoint(40, 85));
    EXPECT_TRUE(marks.empty());
}

TEST(ContourFollowing, StopsAndStatuses)
{
    const auto edge = ContourVerticalEdge(40.3);
    const auto disc = ContourDisc();
    const auto flatImage = CreateImage(IF_GREY8, 60, 60, 128);
    struct Case {
        const char* name;
        const TmcmImage* image;
        int mode;
        int maxPoints;
        int catchRadius;
        ImagePointRecord start, second;
        int status;
        int minPoints, maxPointsStored;
    };
    const ImagePointRecord onDisc = ContourPoint(kContourDiscX + kContourDiscR, kContourDiscY);
    const Case cases[] = {
        {"second point under a pixel away", edge.get(), 1, 10000, 5, ContourPoint(40, 50), ContourPoint(40.5, 50.7),
         3043, 0, 0},
        {"no edge at the start", flatImage.get(), 1, 10000, 5, ContourPoint(30, 30), ContourPoint(30, 20), 3043, 0, 0},
        {"one point at most", edge.get(), 1, 1, 5, ContourPoint(40, 50), ContourPoint(40, 40), 3042, 1, 1},
        {"four points at most", edge.get(), 0, 4, 5, ContourPoint(40, 10), ContourPoint(40, 90), 3042, 4, 4},
        // The edge runs out at the picture's border: the shortened steps fall back onto the run.
        {"edge leaves the picture", edge.get(), 1, 0, 5, ContourPoint(40, 50), ContourPoint(40, 40), 3044, 8, 13},
        // Never closed by the catch radius: the run meets its own path and stops after one round.
        {"no limit, circling", disc.get(), 1, 0, 0, onDisc, ContourPoint(onDisc.X, onDisc.Y - 6), 3044, 40, 50},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        TContour c = ContourOn(*k.image, k.mode);
        c.MaxPoints = k.maxPoints;
        c.CatchRadius = k.catchRadius;
        EXPECT_EQ(FollowContour(c, k.start, k.second), k.status);
        EXPECT_GE(int(c.Points.size()), k.minPoints);
        EXPECT_LE(int(c.Points.size()), k.maxPointsStored);
    }
    TContour none;
    EXPECT_EQ(FollowContour(none, ContourPoint(1, 1), ContourPoint(9, 9)), 3043);
}

// A bright wedge with its tip at (70, 50) and sides at 30 degrees from the axis: following one side
// into the tip needs a turn of 150 degrees.
TEST(ContourFollowing, SharpCornerStops)
{
    const double t = std::tan(M_PI / 6);
    const auto image = RenderByArea(100, 100, 220, 30, 4, [t](double x, double y) {
        return BlurredStep(std::min(70 - x, (70 - x) * t - std::fabs(y - 50)) * std::cos(M_PI / 6), 0.8);
    });
    TContour c = ContourOn(*image, 1);
    const double y0 = 50 - 50 * t;  // the upper side at x = 20
    EXPECT_EQ(FollowContour(c, ContourPoint(20, y0), ContourPoint(25, y0 + 5 * t)), 3044);
    ASSERT_GE(c.Points.size(), 5u);
    // Stopped at the tip, not followed back along the lower side.
    const auto& last = c.Points.back();
    EXPECT_LT(std::hypot(last.X - 70, last.Y - 50), 10);
    int onLowerSide = 0;
    for (const auto& p : c.Points)
        onLowerSide += p.Y > 52 ? 1 : 0;
    EXPECT_LE(onLowerSide, 1);
}

}  // namespace

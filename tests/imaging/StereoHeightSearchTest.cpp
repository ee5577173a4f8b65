// The height search of the floating mark over an injected correlation: which heights it evaluates,
// which one it chooses, and the search on a real synthetic pair with a correlation that peaks where
// the two windows show the same ground point.

#include <gtest/gtest.h>

#include "ImageRecord.h"
#include "ProgramState.h"
#include "StereoHeightSearch.h"
#include "StereoWindowModel.h"
#include "SyntheticCameras.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <memory>

namespace {

// A projection that only records heights, leaving out those in `outside`.
StereoMarkProjection stereoHeightProbe(std::vector<double>& seen, std::vector<int> outside = {}, double z0 = 0,
                                 double step = 1)
{
    return [&seen, outside, z0, step](const ObjectPointRecord& mark, QPointF& l, QPointF& r) {
        seen.push_back(mark.Z);
        const int index = static_cast<int>(std::lrint((mark.Z - z0) / step));
        l = QPointF(index, 0);
        r = QPointF(index, 0);
        return std::find(outside.begin(), outside.end(), index) == outside.end();
    };
}

}  // namespace

// n = 5 evaluates 10 heights, Z0 - 5 step .. Z0 + 4 step; the result keeps an eleventh entry, never
// evaluated, which stays 0 and is not chosen even when 0 reaches the threshold.
TEST(StereoHeightSearch, EvaluatesTwoNHeightsBelowTheTopOne)
{
    std::vector<double> seen;
    ObjectPointRecord mark;
    mark.Z = 100.0;
    const StereoHeightResult result = SearchBestHeight(
        mark, 0.5, 5, 0.7, stereoHeightProbe(seen, {}, 100.0, 0.5), [](QPoint, QPoint) { return 0.2; });
    ASSERT_EQ(seen.size(), 10u);
    EXPECT_DOUBLE_EQ(seen.front(), 97.5);
    EXPECT_DOUBLE_EQ(seen.back(), 102.0);
    EXPECT_EQ(result.Heights.size(), 11u);
    ASSERT_EQ(result.Coefficients.size(), 11u);
    EXPECT_EQ(result.Coefficients[10], 0.0);
    EXPECT_FALSE(result.Evaluated[10]);
    std::vector<double> again;
    const StereoHeightResult negative = SearchBestHeight(
        mark, 0.5, 5, 0.0, stereoHeightProbe(again, {}, 100.0, 0.5), [](QPoint, QPoint) { return -0.3; });
    EXPECT_EQ(negative.Best, -1);
    EXPECT_DOUBLE_EQ(negative.Z, 100.0);
    // Nothing reaches the threshold: the mark keeps its height and the status shows the threshold.
    EXPECT_EQ(result.Best, -1);
    EXPECT_DOUBLE_EQ(result.Z, 100.0);
    EXPECT_EQ(StereoHeightStatus(result), QStringLiteral("r=0.70"));
}

TEST(StereoHeightSearch, ChoosesTheLastBestHeightAndLeavesOutHeightsOffThePictures)
{
    struct Case {
        const char* name;
        std::map<int, double> r;    // coefficient by step offset -n..n (others 0.1)
        std::vector<int> outside;   // offsets where the mark leaves a picture
        int wantOffset;             // -99: none
        double wantR;
    };
    const Case cases[] = {
        {"single peak", {{2, 0.9}}, {}, 2, 0.9},
        {"tie goes to the later height", {{-1, 0.8}, {3, 0.8}}, {}, 3, 0.8},
        {"exactly the threshold counts", {{-3, 0.6}}, {}, -3, 0.6},
        {"best is off the picture", {{1, 0.95}, {-2, 0.7}}, {1}, -2, 0.7},
        {"only off the picture reaches it", {{4, 0.99}}, {4}, -99, 0.6},
        {"last height counts too", {{4, 0.65}}, {}, 4, 0.65},
        {"Z0 + n step is not evaluated", {{5, 0.99}}, {}, -99, 0.6},
    };
    for (const Case& c : cases) {
        std::vector<double> seen;
        ObjectPointRecord mark;
        mark.Z = 10.0;
        int visited = 0;
        const StereoHeightResult result = SearchBestHeight(
            mark, 2.0, 5, 0.6, stereoHeightProbe(seen, c.outside, 10.0, 2.0),
            [&c](QPoint l, QPoint) {
                const auto it = c.r.find(l.x());
                return it == c.r.end() ? 0.1 : it->second;
            },
            [&visited](int, const ObjectPointRecord&, QPoint, QPoint) { ++visited; });
        EXPECT_EQ(visited, 10 - static_cast<int>(c.outside.size())) << c.name;
        if (c.wantOffset == -99) {
            EXPECT_EQ(result.Best, -1) << c.name;
            EXPECT_DOUBLE_EQ(result.Z, 10.0) << c.name;
        } else {
            EXPECT_EQ(result.Best, c.wantOffset + 5) << c.name;
            EXPECT_DOUBLE_EQ(result.Z, 10.0 + 2.0 * c.wantOffset) << c.name;
        }
        EXPECT_DOUBLE_EQ(result.BestR, c.wantR) << c.name;
        for (int off : c.outside)
            EXPECT_FALSE(result.Evaluated[size_t(off + 5)]) << c.name;
    }
}

TEST(StereoHeightSearch, DiagramFollowsTheCoefficients)
{
    StereoHeightResult result;
    result.Coefficients = {0.1, 0.5, 0.9};
    result.Threshold = 0.6;
    result.Best = 2;
    result.BestR = 0.9;
    const StereoHeightDiagram d = MakeStereoHeightDiagram(result);
    EXPECT_EQ(d.AxisXTo, QPoint(106, 200));
    ASSERT_EQ(d.Curve.size(), 3u);
    EXPECT_EQ(d.Curve[1], QPoint(102, 150));
    EXPECT_EQ(d.ThresholdFrom.y(), 140);
    EXPECT_TRUE(d.HasBest);
    EXPECT_EQ(d.BestFrom, QPoint(104, 200));
    EXPECT_EQ(d.BestTo, QPoint(104, 110));
}

TEST(StereoHeightSearch, FakeCorrelationPeakingTwoStepsBelowMovesTheMarkThere)
{
    ResetProgramState();
    auto left = std::make_unique<TImageRecord>();
    auto right = std::make_unique<TImageRecord>();
    left->Orientation = SyntheticImage(SyntheticCameraKind::Aerial, CalibrationDefault, 0);
    right->Orientation = SyntheticImage(SyntheticCameraKind::Aerial, CalibrationDefault, 1);
    TStereoState state;
    state.Left = left.get();
    state.Right = right.get();
    ObjectPointRecord ground;
    SetObjectPoint(1, ground, 950.0, 800.0, 250.0);
    const double step = 3.0;
    ObjectPointRecord mark = ground;
    mark.Z = ground.Z - 2.0 * step;  // the surface lies two steps above the mark
    // The correlation of two windows falls with the distance of their centres from the surface
    // point's true positions.
    QPointF trueLeft, trueRight;
    ASSERT_TRUE(ProjectMarkInside(state, ground, trueLeft, trueRight));
    const auto correlate = [&](QPoint l, QPoint r) {
        const double d = std::hypot(l.x() - trueLeft.x(), l.y() - trueLeft.y()) +
                         std::hypot(r.x() - trueRight.x(), r.y() - trueRight.y());
        return std::exp(-d / 20.0);
    };
    const auto project = [&state](const ObjectPointRecord& p, QPointF& l, QPointF& r) {
        return ProjectMarkInside(state, p, l, r);
    };
    const StereoHeightResult result = SearchBestHeight(mark, step, 5, 0.5, project, correlate);
    ASSERT_EQ(result.Best, 7);
    EXPECT_DOUBLE_EQ(result.Z, mark.Z + 2.0 * step);
    EXPECT_GT(result.BestR, 0.5);

    // Far out of the right picture the mark is left out at every height: it stays.
    ObjectPointRecord off;
    SetObjectPoint(1, off, -3000.0, 800.0, 250.0);
    const StereoHeightResult none = SearchBestHeight(off, step, 5, 0.5, project, [](QPoint, QPoint) { return 1.0; });
    EXPECT_EQ(none.Best, -1);
    EXPECT_DOUBLE_EQ(none.Z, 250.0);
}

// The relative-orientation frame's state: point lists keeping their ticks, numbering of points measured
// in the two images in either order, the pairs handed to the adjustment, the normal case with its
// protocol in the report folder, the method cycle, and saving the working copy into the model.
#include <gtest/gtest.h>

#include <climits>

#include "RelativeOrientationState.h"
#include "StereoPairFixture.h"
#include "TestSupport.h"
#include "TextFiles.h"

#include <QFile>

#include <cmath>
#include <vector>

namespace {

class RelativeOrientationStateTest : public OrientationProtocolTest {
protected:
    void SetUp() override
    {
        OrientationProtocolTest::SetUp();
        FunctionSettings.AdjustmentPar[RelativeAdjustment].PrintLevel = 1;
        FunctionSettings.AdjustmentPar[RelativeAdjustment].MaxIterations = 20;
    }
};

std::vector<int> Numbers(const TCoordinateListXY& list)
{
    std::vector<int> numbers;
    for (const ImagePointRecord& p : list.Points)
        numbers.push_back(p.PointNumber);
    return numbers;
}

TEST(RelativeOrientationChecks, RefillKeepsTicksOfNumbersStillThereAndTransferMatchesByNumber)
{
    TCoordinateListXY points;
    for (int n : {3, 1, 7}) {
        ImagePointRecord p;
        p.PointNumber = n;
        AddPointXY(points, p);
    }
    TCheckList list{{1, true}, {7, false}, {9, true}};
    RefillCheckList(list, &points);
    ASSERT_EQ(list.size(), 3u);
    EXPECT_EQ(list[0].Number, 3);
    EXPECT_FALSE(list[0].Ticked);  // new
    EXPECT_TRUE(list[1].Ticked);   // 1 kept its tick
    EXPECT_FALSE(list[2].Ticked);  // 7 kept its blank

    TCheckList other{{7, true}, {3, true}, {5, true}};
    EXPECT_EQ(TransferTicks(list, other), 0);  // only 1 is ticked in the sender, and other lacks it
    for (const TCheckItem& item : other)
        EXPECT_FALSE(item.Ticked);
    list[0].Ticked = true;  // 3
    EXPECT_EQ(TransferTicks(list, other), 1);
    EXPECT_TRUE(other[1].Ticked);

    SetAllTicked(other, 2);
    EXPECT_TRUE(other[0].Ticked && !other[1].Ticked && other[2].Ticked);
}

TEST(RelativeOrientationChecks, MethodLabelCyclesWithinTheFiveMethods)
{
    const struct {
        uint8_t from, to;
    } cases[] = {{0, 1}, {1, 2}, {2, 0}, {3, 4}, {4, 0}, {9, 0}};
    for (const auto& c : cases)
        EXPECT_EQ(NextRelOriMethod(c.from), c.to) << int(c.from);
}

TEST_F(RelativeOrientationStateTest, MeasuredPointsGetOneNumberInBothImagesInEitherOrder)
{
    // Sides in the order measured; the numbers each image then holds; the next number. Past
    // 2147483647 there is none: the number stays and the state says so.
    const struct {
        const char* name;
        std::vector<int> sides;
        std::vector<int> left, right;
        int next;
        int start = 1;
        bool noFreeNumber = false;
    } cases[] = {
        {"left then right", {0, 1}, {1}, {1}, 2},
        {"right then left", {1, 0}, {1}, {1}, 2},
        {"left twice replaces", {0, 0}, {1}, {}, 1},
        {"two pairs mixed", {0, 1, 1, 0}, {1, 2}, {1, 2}, 3},
        {"a pair below the largest", {0, 1}, {INT_MAX - 1}, {INT_MAX - 1}, INT_MAX, INT_MAX - 1},
        {"a pair at the largest", {0, 1}, {INT_MAX}, {INT_MAX}, INT_MAX, INT_MAX, true},
    };
    for (const auto& c : cases) {
        TImageRecord left, right;
        left.ImageNumber = 1;
        right.ImageNumber = 2;
        TModelRecord model;
        model.LeftImage = &left;
        model.RightImage = &right;
        TRelOriState state;
        ASSERT_TRUE(state.Prepare(&model));
        EXPECT_EQ(state.CurrentNumber, 1) << c.name;
        state.CurrentNumber = c.start;
        double x = 0.0;
        for (int side : c.sides) {
            ImagePointRecord measured;
            SetImagePointXY(measured, x += 1.0, 2.0);
            EXPECT_EQ(state.StoreModelPoint(side == 0 ? &left : &right, measured), side) << c.name;
        }
        EXPECT_EQ(left.ImagePoints ? Numbers(*left.ImagePoints) : std::vector<int>{}, c.left) << c.name;
        EXPECT_EQ(right.ImagePoints ? Numbers(*right.ImagePoints) : std::vector<int>{}, c.right) << c.name;
        EXPECT_EQ(state.CurrentNumber, c.next) << c.name;
        EXPECT_EQ(state.NoFreeNumber, c.noFreeNumber) << c.name;
        // The newly measured point is ticked in its list.
        for (const TCheckItem& item : state.Left)
            EXPECT_TRUE(item.Ticked) << c.name;
    }
}

TEST_F(RelativeOrientationStateTest, PrepareStartsAboveBothImagesAndTicksCommonNumbers)
{
    StereoPairFixture pair;
    ImagePointRecord extra;
    for (int number : {1, 2, 5000}) {  // only in the right image
        extra.PointNumber = number;
        AddPointXY(*pair.Right->ImagePoints, extra);
    }
    TRelOriState state;
    ASSERT_TRUE(state.Prepare(pair.Model.get()));
    EXPECT_EQ(state.CurrentNumber, 3);  // the larger of the first free numbers (1 left, 3 right)
    EXPECT_EQ(state.Left.size(), pair.Left->ImagePoints->Points.size());
    for (const TCheckItem& item : state.Right)
        EXPECT_EQ(item.Ticked, item.Number > 2 && item.Number != 5000 &&
                                   IndexOfPointXY(*pair.Left->ImagePoints, item.Number) >= 0);
    EXPECT_FALSE(state.ValuesToSave);
    EXPECT_FALSE(state.Prepare(nullptr));
}

TEST_F(RelativeOrientationStateTest, DependentPairsOrientTheSyntheticPairAndSaveIntoTheModel)
{
    StereoPairFixture pair;
    TRelOriState state;
    ASSERT_TRUE(state.Prepare(pair.Model.get()));
    const int pairs = state.CollectPointPairs(StereoPairFixture::Flags);
    ASSERT_GE(pairs, 5);
    EXPECT_TRUE(state.CanCalculate());
    EXPECT_EQ(state.Calculate(StereoPairFixture::Flags, 1), 0);
    EXPECT_TRUE(state.ValuesToSave);
    EXPECT_LT(state.Working()->MeanYparallax, 1e-6);
    EXPECT_TRUE(QFile::exists(folder_.file(QStringLiteral("relative.txt"))));
    // The model is untouched until saved.
    EXPECT_EQ(pair.Model->ModelOriented, 0);
    EXPECT_FALSE(pair.Model->ModelPoints);

    // Unticking a pair on one side removes it.
    state.Right[0].Ticked = false;
    EXPECT_EQ(state.CollectPointPairs(StereoPairFixture::Flags), pairs - 1);

    state.Save();
    EXPECT_EQ(pair.Model->ModelOriented, 1);
    ASSERT_TRUE(pair.Model->ModelPoints && pair.Model->ModelPoints->Points);
    EXPECT_EQ(int(pair.Model->ModelPoints->Points->Points.size()), pairs);
    EXPECT_NE(pair.Model->ModelPoints.get(), state.Working()->ModelPoints.get());
    EXPECT_DOUBLE_EQ(pair.Model->RightExterior.Y0, state.Working()->RightExterior.Y0);
    EXPECT_EQ(pair.Left->Orientation.Exterior.CoordSystem, 1);
    EXPECT_EQ(pair.Model->LeftPoints, nullptr);  // the pairs stay with the frame
}

// A point switched off in either image's list stays out of the orientation: one point 0.3 mm off
// spoils the y-parallaxes until it is switched off, then 61 points fit again.
TEST_F(RelativeOrientationStateTest, APointSwitchedOffInAnImageListIsLeftOut)
{
    FunctionSettings.AdjustmentPar[RelativeAdjustment].OutlierDetection = 0;
    for (int side : {0, 1}) {
        StereoPairFixture pair;
        TCoordinateListXY& left = *pair.Left->ImagePoints;
        TRelOriState state;
        ASSERT_TRUE(state.Prepare(pair.Model.get()));
        ASSERT_EQ(state.CollectPointPairs(StereoPairFixture::Flags), 62);
        ImagePointRecord& bad = left.Points[size_t(IndexOfPointXY(left, state.Working()->LeftPoints->Points[0].PointNumber))];
        bad.Y += 0.3;
        ASSERT_EQ(state.Calculate(StereoPairFixture::Flags, 0), 0);
        EXPECT_EQ(state.Working()->NumModelPoints, 62);
        EXPECT_NEAR(state.Working()->MeanYparallax, 0.033665, 1e-6);

        TCoordinateListXY& switched = side == 0 ? left : *pair.Right->ImagePoints;
        switched.Points[size_t(IndexOfPointXY(switched, bad.PointNumber))].PointOff = 1;
        ASSERT_TRUE(state.Prepare(pair.Model.get()));  // as after "Display coordinates"
        ASSERT_EQ(state.Calculate(StereoPairFixture::Flags, 0), 0) << side;
        EXPECT_EQ(state.Working()->NumModelPoints, 61) << side;
        EXPECT_LT(state.Working()->MeanYparallax, 1e-6) << side;
    }
}

// The working copy starts without the model's initial values and a save leaves them in the model;
// refilled from another model (the model dialog made it current), it saves into that one and takes
// none of the first model's points along.
TEST_F(RelativeOrientationStateTest, InitialValuesStayWithTheModelAndAReloadFollowsAnotherModel)
{
    StereoPairFixture pair;
    pair.Model->iv_bx = 1.0;
    pair.Model->iv_by = 0.04;
    pair.Model->iv_kappa2 = 0.02;
    TRelOriState state;
    ASSERT_TRUE(state.Prepare(pair.Model.get()));
    EXPECT_EQ(state.Working()->iv_bx, 0.0);
    EXPECT_EQ(state.Working()->iv_by, 0.0);
    EXPECT_EQ(state.Working()->iv_kappa2, 0.0);
    ASSERT_EQ(state.Calculate(StereoPairFixture::Flags, 0), 0);
    EXPECT_EQ(state.Working()->iv_bx, 1.0);
    const double computedBy = state.Working()->iv_by;
    EXPECT_NE(computedBy, 0.04);
    state.Save();
    EXPECT_EQ(pair.Model->ModelOriented, 1);
    EXPECT_EQ(pair.Model->iv_by, 0.04);
    EXPECT_EQ(pair.Model->iv_kappa2, 0.02);

    // The same model again: the computed values and points stay in the working copy, but the blocks
    // are the model's again, so nothing is offered for saving (Yes would mark the old blocks oriented).
    ASSERT_TRUE(state.Calculate(StereoPairFixture::Flags, 0) == 0 && state.Working()->ModelPoints);
    pair.Model->RightExterior.X0 = 0.0;
    state.Reload(pair.Model.get());
    EXPECT_EQ(state.Working()->iv_by, computedBy);
    EXPECT_TRUE(state.Working()->ModelPoints);
    EXPECT_EQ(state.Working()->RightExterior.X0, 0.0);
    EXPECT_FALSE(state.ValuesToSave);
    EXPECT_FALSE(state.SaveMissing().isEmpty());

    TModelRecord other;
    other.ModelName = QStringLiteral("Other");
    other.LeftImage = pair.Left.get();
    other.RightImage = pair.Right.get();
    other.Method = 2;
    state.Reload(&other);
    EXPECT_EQ(state.Source(), &other);
    EXPECT_EQ(state.Working()->ModelName, QStringLiteral("Other"));
    EXPECT_FALSE(state.Working()->ModelPoints);
    ASSERT_EQ(state.Calculate(StereoPairFixture::Flags, 0), 0);
    state.Save();
    EXPECT_EQ(other.ModelOriented, 1);
    EXPECT_FALSE(other.ModelPoints);
    state.Reload(nullptr);
    EXPECT_EQ(state.Source(), &other);
}

TEST_F(RelativeOrientationStateTest, TooFewPairsGiveTheComputationsStatusAndNothingToSave)
{
    StereoPairFixture pair;
    TRelOriState state;
    ASSERT_TRUE(state.Prepare(pair.Model.get()));
    // Four of the common numbers stay ticked.
    int kept = 0;
    for (TCheckItem& item : state.Left)
        item.Ticked = item.Ticked && kept++ < 4;
    EXPECT_EQ(state.CollectPointPairs(StereoPairFixture::Flags), 4);
    EXPECT_FALSE(state.CanCalculate());
    EXPECT_EQ(state.Calculate(StereoPairFixture::Flags, 0), -1);
    EXPECT_FALSE(state.ValuesToSave);
}

TEST_F(RelativeOrientationStateTest, NormalCaseWithoutPointsTakesTheBaseAndWritesItsProtocolIntoTheReportFolder)
{
    const struct {
        double base;
        double bx;
        const char* line;
    } cases[] = {{0.0, 1.0, "bx=   1.00000"}, {2.5, 2.5, "bx=   2.50000"}};
    for (const auto& c : cases) {
        TImageRecord left, right;
        left.ImageNumber = 3;
        right.ImageNumber = 4;
        TModelRecord model;
        model.LeftImage = &left;
        model.RightImage = &right;
        model.Method = 2;
        model.ApproxBaseLength = c.base;
        model.iv_omega2 = 0.3;
        TRelOriState state;
        ASSERT_TRUE(state.Prepare(&model));
        EXPECT_EQ(state.MinimumPoints(), 0);
        EXPECT_TRUE(state.CanCalculate());
        QFile::remove(folder_.file(QStringLiteral("relative.txt")));
        EXPECT_EQ(state.Calculate(0x1, 1), 0);
        const TModelRecord& w = *state.Working();
        EXPECT_DOUBLE_EQ(w.iv_bx, c.bx);
        EXPECT_EQ(w.iv_omega2, 0.0);
        EXPECT_EQ(w.ModelOriented, 1);
        EXPECT_DOUBLE_EQ(w.RightExterior.X0, 1.0);
        EXPECT_TRUE(state.ValuesToSave);
        const QString protocol = QString::fromUtf8(folder_.read(QStringLiteral("relative.txt")));
        EXPECT_TRUE(protocol.contains(QStringLiteral("Method: Stereo normal case"))) << protocol.toStdString();
        EXPECT_TRUE(protocol.contains(QLatin1String(c.line))) << protocol.toStdString();
        EXPECT_TRUE(protocol.contains(QStringLiteral("by=   0.00000  bz=   0.00000  om2=   0.00000")));
    }
}

TEST_F(RelativeOrientationStateTest, DeletingARowRemovesTheNumberFromBothImages)
{
    StereoPairFixture pair;
    TRelOriState state;
    ASSERT_TRUE(state.Prepare(pair.Model.get()));
    const int number = state.Left[2].Number;
    const size_t leftCount = state.Left.size(), rightCount = state.Right.size();
    ASSERT_TRUE(state.DeletePoint(0, 2));
    EXPECT_LT(IndexOfPointXY(*pair.Left->ImagePoints, number), 0);
    EXPECT_LT(IndexOfPointXY(*pair.Right->ImagePoints, number), 0);
    EXPECT_EQ(state.Left.size(), leftCount - 1);
    EXPECT_EQ(state.Right.size(), rightCount - 1);
    EXPECT_FALSE(state.DeletePoint(1, int(rightCount)));
}

TEST_F(RelativeOrientationStateTest, ResetAndTheMethodCycleOfDirectInput)
{
    TModelRecord model;
    TRelOriState state;
    ASSERT_TRUE(state.Prepare(&model));
    state.Working()->iv_by = 0.4;
    state.ResetParameters();
    EXPECT_EQ(state.Working()->iv_bx, 1.0);
    EXPECT_EQ(state.Working()->iv_by, 0.0);
    state.Working()->Method = 3;
    EXPECT_FALSE(state.MethodEditable());
    state.CycleMethod();
    EXPECT_EQ(state.Working()->Method, 4);
    EXPECT_TRUE(state.MethodEditable());
}

// Only a calculation with status 0 is offered for saving; a warning, like an error, leaves the flag
// as it was.
TEST_F(RelativeOrientationStateTest, OnlyACleanCalculationIsOfferedForSaving)
{
    StereoPairFixture pair;
    TRelOriState state;
    ASSERT_TRUE(state.Prepare(pair.Model.get()));
    const struct {
        int status;
        bool before;
        bool after;
    } cases[] = {{0, false, true},     {-2002, false, false}, {-3005, false, false},
                 {-1, false, false},   {2003, false, false},  {-2002, true, true}};
    for (const auto& c : cases) {
        state.ValuesToSave = c.before;
        int handed = -99;
        state.Adjust = [&c, &handed](TModelRecord& model, int printLevel) {
            handed = printLevel;
            model.iv_by = 0.25;
            return c.status;
        };
        EXPECT_EQ(state.Calculate(StereoPairFixture::Flags, 3), c.status);
        EXPECT_EQ(handed, 3) << c.status;
        EXPECT_EQ(state.ValuesToSave, c.after) << c.status << " after " << c.before;
        EXPECT_GE(state.Working()->LeftPoints ? state.Working()->LeftPoints->Points.size() : 0u, 5u);
    }
}

}  // namespace

// Absolute orientation of a stereo model: refused without a relative orientation, too few pairs,
// the synthetic pair oriented relatively and then absolutely back onto its true exterior
// orientations, and what applying does to the images' orientation types.
#include <gtest/gtest.h>

#include "AbsoluteOrientation.h"
#include "RelativeOrientation.h"
#include "RelativeOrientationState.h"
#include "StereoPairFixture.h"
#include "TestSupport.h"
#include "TextFiles.h"

#include <QFile>

namespace {

// SetUp runs before each test, so every test starts from these adjustment settings on top of the
// protocol fixture's own.
class AbsoluteOrientationTest : public OrientationProtocolTest {
protected:
    void SetUp() override
    {
        OrientationProtocolTest::SetUp();
        FunctionSettings.AdjustmentPar[RelativeAdjustment].MaxIterations = 20;
        FunctionSettings.AdjustmentPar[AbsoluteAdjustment].MaxIterations = 20;
        FunctionSettings.AdjustmentPar[AbsoluteAdjustment].PrintLevel = 1;
        FunctionSettings.AdjustmentPar[AbsoluteAdjustment].MaxError = 0.0;
    }
};

// Compares the six exterior parameters, with one tolerance for the position and another for the
// angles; CoordSystem is checked separately by the callers.
void ExpectSameOrientation(const ExteriorOrientation& a, const ExteriorOrientation& b, double position, double angle)
{
    EXPECT_NEAR(a.X0, b.X0, position);
    EXPECT_NEAR(a.Y0, b.Y0, position);
    EXPECT_NEAR(a.Z0, b.Z0, position);
    EXPECT_NEAR(a.Omega, b.Omega, angle);
    EXPECT_NEAR(a.Phi, b.Phi, angle);
    EXPECT_NEAR(a.Kappa, b.Kappa, angle);
}

// Without ModelOriented set, and with no model at all, the call answers NoRelativeOrientation.
// Once the model counts as oriented, two point pairs are refused with 2003, and no protocol file
// has been written by then.
TEST_F(AbsoluteOrientationTest, RefusedWithoutRelativeOrientationAndWithTooFewPairs)
{
    StereoPairFixture pair;
    XYZcoordinates a(4), b(4);
    ExteriorOrientation parameters;
    double sigma0 = 0.0;
    EXPECT_EQ(ComputeAbsoluteOrientation(pair.Model.get(), a, b, parameters, sigma0, QStringLiteral("3Dtrans.txt")),
              NoRelativeOrientation);
    EXPECT_EQ(ComputeAbsoluteOrientation(nullptr, a, b, parameters, sigma0, QStringLiteral("3Dtrans.txt")),
              NoRelativeOrientation);
    pair.Model->ModelOriented = 1;
    a.resize(2);
    b.resize(2);
    EXPECT_EQ(ComputeAbsoluteOrientation(pair.Model.get(), a, b, parameters, sigma0, QStringLiteral("3Dtrans.txt")), 2003);
    EXPECT_FALSE(QFile::exists(folder_.file(QStringLiteral("3Dtrans.txt"))));
}

// The relative orientation is computed and saved first, the images are then disturbed, and the
// absolute orientation must bring both back onto the fixture's true orientations from the
// number-matched model and control points.
TEST_F(AbsoluteOrientationTest, RelativeThenAbsoluteGivesBothImagesTheirTrueOrientation)
{
    StereoPairFixture pair;
    TRelOriState state;
    ASSERT_TRUE(state.Prepare(pair.Model.get()));
    ASSERT_EQ(state.Calculate(StereoPairFixture::Flags, 0), 0);
    state.Save();
    // The images start from somewhere else.
    for (TImageRecord* image : {pair.Left.get(), pair.Right.get()}) {
        image->Orientation.Exterior.X0 += 50.0;
        image->Orientation.Exterior.Kappa += 0.2;
        image->Orientation.Exterior.CoordSystem = 1;
    }

    XYZcoordinates model, control;
    ASSERT_GE(PairPointsByNumber(*pair.Model->ModelPoints->Points, *pair.Control->Points, model, control), 3);
    ExteriorOrientation parameters;
    // Starts at -1 so the check below proves the call wrote sigma0; the synthetic points are
    // exact, so it must end near zero.
    double sigma0 = -1.0;
    ASSERT_EQ(ComputeAbsoluteOrientation(pair.Model.get(), model, control, parameters, sigma0,
                                         QStringLiteral("3Dtrans.txt")),
              0);
    EXPECT_TRUE(QFile::exists(folder_.file(QStringLiteral("3Dtrans.txt"))));
    EXPECT_LT(sigma0, 1e-4);

    ApplyAbsoluteOrientation(*pair.Model, parameters, pair.Control.get(), true);
    ExpectSameOrientation(pair.Left->Orientation.Exterior, pair.TruthLeft.Exterior, 1e-4, 1e-7);
    ExpectSameOrientation(pair.Right->Orientation.Exterior, pair.TruthRight.Exterior, 1e-4, 1e-7);
    // Applying with the last argument true sets both images' CoordSystem to 2.
    EXPECT_EQ(pair.Left->Orientation.Exterior.CoordSystem, 2);
    EXPECT_EQ(pair.Right->Orientation.Exterior.CoordSystem, 2);
    EXPECT_EQ(pair.Model->ControlBody, pair.Control.get());
    EXPECT_DOUBLE_EQ(pair.Model->AbsoluteOrientation.X0, parameters.X0);

    // The model points land on the control points.
    TCoordinateListXYZ transformed;
    // The destination starts empty, so every model point is added and the count equals
    // model.size().
    EXPECT_EQ(TransformPointsInto(model, parameters, transformed, false), int(model.size()));
    for (size_t i = 0; i < control.size(); ++i)
        EXPECT_NEAR(transformed.Points[i].X, control[i].X, 1e-4);
}

// The identity transform copies each model block onto its image unchanged, and with false the
// types 1 and 3 stay as they were.
TEST_F(AbsoluteOrientationTest, IdentityKeepsTheModelBlocksAndOkKeepsTheTypes)
{
    StereoPairFixture pair;
    SetModelExterior(pair.Model->LeftExterior, 1, 0, 0, 0, 0, 0, 0, 0);
    SetModelExterior(pair.Model->RightExterior, 1, 0, 1, 0.1, -0.1, 0.02, 0.03, -0.04);
    pair.Left->Orientation.Exterior.CoordSystem = 1;
    pair.Right->Orientation.Exterior.CoordSystem = 3;
    ExteriorOrientation identity;
    ApplyAbsoluteOrientation(*pair.Model, identity, nullptr, false);
    ExpectSameOrientation(pair.Left->Orientation.Exterior, pair.Model->LeftExterior, 1e-12, 1e-12);
    ExpectSameOrientation(pair.Right->Orientation.Exterior, pair.Model->RightExterior, 1e-12, 1e-12);
    EXPECT_EQ(pair.Left->Orientation.Exterior.CoordSystem, 1);
    EXPECT_EQ(pair.Right->Orientation.Exterior.CoordSystem, 3);

    // A model with one image orients that image alone.
    pair.Model->RightImage = nullptr;
    const ExteriorOrientation rightBefore = pair.Right->Orientation.Exterior;
    ExteriorOrientation shifted;
    shifted.X0 = 5.0;
    ApplyAbsoluteOrientation(*pair.Model, shifted, nullptr, true);
    EXPECT_DOUBLE_EQ(pair.Left->Orientation.Exterior.X0, 5.0);
    EXPECT_EQ(pair.Right->Orientation.Exterior.X0, rightBefore.X0);
}

TEST_F(AbsoluteOrientationTest, TransformIntoKeepsExistingNumbersUnlessOverwriting)
{
    XYZcoordinates points(2);
    SetObjectPoint(1, points[0], 1, 1, 1);
    SetObjectPoint(2, points[1], 2, 2, 2);
    ExteriorOrientation shift;
    shift.X0 = 10.0;
    // The destination already holds point 2 at X = -5. Without overwrite only point 1 is added
    // (count 1) and point 2 keeps -5; with overwrite both are written (count 2) and point 2
    // becomes 2 + 10 = 12. Point 1 becomes 1 + 10 = 11 in both rounds.
    for (bool overwrite : {false, true}) {
        TCoordinateListXYZ destination;
        ObjectPointRecord old;
        SetObjectPoint(2, old, -5, -5, -5);
        AddPointXYZ(destination, old);
        EXPECT_EQ(TransformPointsInto(points, shift, destination, overwrite), overwrite ? 2 : 1);
        ObjectPointRecord p;
        ASSERT_GE(FindPointXYZ(destination, 2, p), 0);
        EXPECT_DOUBLE_EQ(p.X, overwrite ? 12.0 : -5.0);
        ASSERT_GE(FindPointXYZ(destination, 1, p), 0);
        EXPECT_DOUBLE_EQ(p.X, 11.0);
    }
}

}  // namespace

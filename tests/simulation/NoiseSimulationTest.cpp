// One-off noise on project data: sigma 0 counts without changing, uniform errors stay within
// +-sigma, the distortion switch and the terms' own flags, the counts per mode and the modified flag.

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "Bodies.h"
#include "ImageRecord.h"
#include "NoiseSimulation.h"
#include "ObjectPoints.h"
#include "ProgramState.h"
#include "Random.h"
#include "Rotations.h"
#include "Settings.h"

namespace {

// An image with n measured points at (i, -i).
TImageRecord* oneOffNoiseImage(int number, int points)
{
    // A record with zero points keeps ImagePoints empty. The tests use such a record to check that
    // image-coordinate mode skips it.
    auto record = std::make_unique<TImageRecord>();
    record->ImageNumber = number;
    if (points > 0) {
        record->ImagePoints = std::make_unique<TCoordinateListXY>();
        for (int i = 1; i <= points; ++i) {
            ImagePointRecord p;
            p.PointNumber = i;
            p.X = i;
            p.Y = -i;
            record->ImagePoints->Points.push_back(p);
        }
        record->ImagePoints->Count = points;
    }
    // The pointer is taken before the move. The record then belongs to ProjectImages, and the
    // pointer stays usable until ResetProgramState clears it.
    TImageRecord* raw = record.get();
    AddImageRecord(ProjectImages, std::move(record), false);
    return raw;
}

}  // namespace

TEST(NoiseSimulation, SigmaZeroCountsButChangesNothing)
{
    ResetProgramState();
    CurrentProject = std::make_unique<TProjectParameters>();
    TImageRecord* a = oneOffNoiseImage(1, 3);
    // In the orientation modes b still counts: the expected counts are 2 for exterior and
    // interior, against 3 image points and 1 object point.
    TImageRecord* b = oneOffNoiseImage(2, 0);  // no points: skipped, not counted
    a->Orientation.Exterior.X0 = 10;
    TBodyRecord* body = ProjectObjects.NewBody(QStringLiteral("Pts"));
    body->Points = std::make_unique<TCoordinateListXYZ>(body);
    ObjectPointRecord q;
    SetObjectPoint(1, q, 1, 2, 3);
    AddPointXYZ(*body->Points, q);
    // A body without points adds nothing to the object-point count.
    TBodyRecord* empty = ProjectObjects.NewBody(QStringLiteral("Empty"));
    FunctionParameters s;  // every sigma 0
    struct Case {
        int mode;
        int count;
    };
    for (const Case c : {Case{NoiseImageCoordinates, 3}, Case{NoiseObjectCoordinates, 1},
                         Case{NoiseExteriorOrientation, 2}, Case{NoiseInteriorOrientation, 2}}) {
        // Cleared before each mode, so every mode shows it sets Modified even when sigma 0 changes
        // no value.
        CurrentProject->Modified = false;
        EXPECT_EQ(ApplyNoise({.Mode = c.mode}, {a, b}, {body, empty}, s), c.count) << c.mode;
        EXPECT_TRUE(CurrentProject->Modified) << c.mode;
    }
    EXPECT_EQ(a->ImagePoints->Points[2].X, 3.0);
    EXPECT_EQ(a->ImagePoints->Points[2].Y, -3.0);
    EXPECT_EQ(body->Points->Points[0].Z, 3.0);
    EXPECT_EQ(a->Orientation.Exterior.X0, 10.0);
    // Ck still holds the value a new record starts with.
    EXPECT_EQ(a->Orientation.Interior.Ck, -20.0);
    // Nothing selected: nothing counted, the project stays unmodified.
    CurrentProject->Modified = false;
    // b has no points and no body is passed, so there is nothing to change and Modified stays
    // false.
    EXPECT_EQ(ApplyNoise({.Mode = NoiseImageCoordinates}, {b}, {}, s), 0);
    EXPECT_FALSE(CurrentProject->Modified);
    ResetProgramState();
}

TEST(NoiseSimulation, UniformErrorsStayWithinSigma)
{
    ResetProgramState();
    // A fixed seed makes the 2000 draws repeatable, so the thresholds below always see the same
    // numbers.
    SeedProgramRandom(3);
    TImageRecord* image = oneOffNoiseImage(1, 2000);
    FunctionParameters s;
    s.SigmaXpic.Value = 0.5;
    s.SigmaYpic.Value = 0.25;
    EXPECT_EQ(ApplyNoise({.Mode = NoiseImageCoordinates, .Gaussian = false}, {image}, {}, s), 2000);
    double largestX = 0, largestY = 0;
    for (const ImagePointRecord& p : image->ImagePoints->Points) {
        // The points lie at (i, -i), so the error in X is X minus the point number and the error
        // in Y is Y plus it.
        largestX = std::max(largestX, std::fabs(p.X - p.PointNumber));
        largestY = std::max(largestY, std::fabs(p.Y + p.PointNumber));
    }
    EXPECT_LE(largestX, 0.5);
    EXPECT_GT(largestX, 0.45);  // the band is used, not a constant shift
    EXPECT_LE(largestY, 0.25);
    EXPECT_TRUE(image->Modified);
    // Gaussian errors are not truncated: of 2000 draws some lie beyond 2 sigma.
    TImageRecord* other = oneOffNoiseImage(2, 2000);
    ApplyNoise({.Mode = NoiseImageCoordinates, .Gaussian = true}, {other}, {}, s);
    int beyond = 0;
    for (const ImagePointRecord& p : other->ImagePoints->Points)
        beyond += std::fabs(p.X - p.PointNumber) > 1.0 ? 1 : 0;
    // Two sigma is 1.0 here. About 4.6 percent of normal draws, roughly 90 of 2000, lie beyond it,
    // so more than 10 holds easily.
    EXPECT_GT(beyond, 10);
    ResetProgramState();
}

TEST(NoiseSimulation, OrientationsAndDistortionTerms)
{
    ResetProgramState();
    SeedProgramRandom(5);
    TImageRecord* a = oneOffNoiseImage(1, 0);
    TImageRecord* b = oneOffNoiseImage(2, 0);
    FunctionParameters s;
    s.NoiseKappa.Value = 0.01;
    s.NoiseX0.Value = 1.0;
    // Both images are counted even though neither has points.
    EXPECT_EQ(ApplyNoise({.Mode = NoiseExteriorOrientation}, {a, b}, {}, s), 2);
    const ExteriorOrientation& e = a->Orientation.Exterior;
    EXPECT_NE(e.Kappa, 0.0);
    EXPECT_NE(e.X0, 0.0);
    // Omega has sigma 0 and stays exactly 0.
    EXPECT_EQ(e.Omega, 0.0);
    Matrix3x3 R;
    RotationMatrix(R, 0, e.Omega, e.Phi, e.Kappa);
    // The stored matrix must match one rebuilt from the noisy angles, so applying noise also
    // updates it.
    EXPECT_NEAR(e.RotationMatrix(1, 2), R(1, 2), 1e-15);

    // Without "Distortion" the terms stay; with it only the active ones change.
    s.PrincDistNoise.Value = 0.01;
    s.A1Noise = {true, 1e-5};
    s.B1Noise = {false, 1e-5};
    // Without Distortion, only Ck takes noise, and A1 stays 0 even though its flag is on.
    EXPECT_EQ(ApplyNoise({.Mode = NoiseInteriorOrientation}, {a}, {}, s), 1);
    EXPECT_NE(a->Orientation.Interior.Ck, -20.0);
    EXPECT_EQ(a->Orientation.Interior.A1, 0.0);
    // With Distortion, A1, which is active, changes, while B1, whose flag is off, stays 0.
    EXPECT_EQ(ApplyNoise({.Mode = NoiseInteriorOrientation, .Distortion = true}, {a}, {}, s), 1);
    EXPECT_NE(a->Orientation.Interior.A1, 0.0);
    EXPECT_EQ(a->Orientation.Interior.B1, 0.0);
    ResetProgramState();
}

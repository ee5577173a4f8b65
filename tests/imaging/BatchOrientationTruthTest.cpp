// The batch orientation step against the truth: on a copy of the facade example, whose pictures were
// rendered from known orientations (facade-true.ori), each choice of initial values runs the space
// resection of images 1 to 8 on the control points. Whatever the start, the adjustment must land on
// the truth; with position and rotation unknown it leaves the image's interior as it was, and with the
// principal point unknown too, the interior it stores is the camera's, not a leftover correction.

#include "BatchSteps.h"

#include "FacadeTruth.h"
#include "Settings.h"
#include "TruthRows.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

struct BatchStartCase {
    const char* name;
    const char* id;              // the test's name
    std::uint8_t approximation;  // 0 "Old orientations", 1 "Automatic", 2 "DLT"
    std::uint8_t calibration;    // 0 "None", 1 "Single image", 2 "Mean values": the image takes the estimate
    std::uint8_t unknowns = UnknownTranslation | UnknownRotation;
};

class BatchOrientationTruth : public ::testing::TestWithParam<BatchStartCase> {
protected:
    void SetUp() override { ASSERT_EQ(OpenFacadeCopy(folder), 0); }
    void TearDown() override { CloseFacadeCopy(); }
    TempFolder folder;
};

TEST_P(BatchOrientationTruth, EveryStartGivesTheTruePositionAndKeepsTheInterior)
{
    const BatchStartCase& k = GetParam();
    FunctionSettings.ResectionMethod = 0;
    FunctionSettings.ResectionUnknowns = k.unknowns;
    TFuncOrientation step;
    step.Name = QStringLiteral("Orientation (Space resection)");
    step.Method = 0;
    step.SourceObject = QStringLiteral("Control points");
    step.Approximation = k.approximation;
    step.Unknowns = k.unknowns;
    step.Calibration = k.calibration;
    std::vector<InteriorOrientation> interiors;
    for (int number = 1; number <= 8; ++number) {
        const TImageRecord* image = GetImageRecord(ProjectImages, number);
        ASSERT_TRUE(image) << number;
        step.Images.push_back(number);
        interiors.push_back(image->Orientation.Interior);
    }
    TBatchContext context;
    context.ReportLevel = 0;
    ASSERT_EQ(RunOrientationStep(step, context), 0) << k.name;
    for (int number = 1; number <= 8; ++number) {
        const TImageRecord* image = GetImageRecord(ProjectImages, number);
        const ExteriorOrientation truth = FacadeTrueOrientation(folder, number);
        ASSERT_EQ(truth.CoordSystem, 2) << number;
        const ExteriorOrientation& e = image->Orientation.Exterior;
        const std::string row = std::string(k.name) + ", image " + std::to_string(number);
        // With c and the principal point unknown, the image points' rounding to 0.0001 mm alone moves the
        // centre along the view by up to about 18 mm (the single image frame's truth rows show the same).
        const double tolerance = (k.unknowns & UnknownPrincipal) ? 15.0 : 1.0;
        ExpectNearTruth(row, "X0", truth.X0, e.X0, tolerance);
        ExpectNearTruth(row, "Y0", truth.Y0, e.Y0, tolerance);
        ExpectNearTruth(row, "Z0", truth.Z0, e.Z0, tolerance);
        const InteriorOrientation& before = interiors[static_cast<std::size_t>(number - 1)];
        const InteriorOrientation& after = image->Orientation.Interior;
        if (k.unknowns & UnknownPrincipal) {
            // The camera's principal point (0.012, -0.008 mm) and principal distance (-8 mm).
            ExpectNearTruth(row, "x0", 0.012, after.Xh, 0.005);
            ExpectNearTruth(row, "y0", -0.008, after.Yh, 0.005);
            ExpectNearTruth(row, "ck", before.Ck, after.Ck, 0.01);
            EXPECT_NEAR(before.Xh, 0.012, 1e-9) << row;
            EXPECT_NEAR(before.Yh, -0.008, 1e-9) << row;
            continue;
        }
        EXPECT_EQ(after.Ck, before.Ck) << row;
        EXPECT_EQ(after.Xh, before.Xh) << row;
        EXPECT_EQ(after.Yh, before.Yh) << row;
    }
    if (!(k.unknowns & UnknownPrincipal))
        EXPECT_EQ(step.WorkingSet.Interior.Ck, interiors.back().Ck) << k.name;
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(Starts, BatchOrientationTruth, ::testing::Values(
    BatchStartCase{"old orientations", "OldOrientations", 0, 0},
    BatchStartCase{"automatic", "Automatic", 1, 0},
    BatchStartCase{"DLT", "Dlt", 2, 0},
    BatchStartCase{"DLT, single image calibration", "DltSingleImage", 2, 1},
    BatchStartCase{"principal point unknown, single image calibration", "PrincipalPointSingleImage", 0, 1,
                   UnknownTranslation | UnknownRotation | UnknownPrincipal},
    BatchStartCase{"principal point unknown, mean values", "PrincipalPointMeanValues", 0, 2,
                   UnknownTranslation | UnknownRotation | UnknownPrincipal}),
    [](const ::testing::TestParamInfo<BatchStartCase>& info) { return std::string(info.param.id); });
// clang-format on

}  // namespace

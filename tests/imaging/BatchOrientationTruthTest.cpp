// The batch orientation step against the truth: on a copy of the facade example, whose pictures were
// rendered from known orientations (facade-true.ori), each choice of initial values runs the space
// resection of images 1 to 8 on the control points with position and rotation unknown. Whatever the
// start, the adjustment must land on the truth and leave the image's interior as it was.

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
    std::uint8_t calibration;    // 0 "None", 1 "Single image": the image takes the working interior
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
    FunctionSettings.ResectionUnknowns = UnknownTranslation | UnknownRotation;
    TFuncOrientation step;
    step.Name = QStringLiteral("Orientation (Space resection)");
    step.Method = 0;
    step.SourceObject = QStringLiteral("Control points");
    step.Approximation = k.approximation;
    step.Unknowns = UnknownTranslation | UnknownRotation;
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
        ExpectNearTruth(row, "X0", truth.X0, e.X0, 1.0);
        ExpectNearTruth(row, "Y0", truth.Y0, e.Y0, 1.0);
        ExpectNearTruth(row, "Z0", truth.Z0, e.Z0, 1.0);
        const InteriorOrientation& before = interiors[static_cast<std::size_t>(number - 1)];
        const InteriorOrientation& after = image->Orientation.Interior;
        EXPECT_EQ(after.Ck, before.Ck) << row;
        EXPECT_EQ(after.Xh, before.Xh) << row;
        EXPECT_EQ(after.Yh, before.Yh) << row;
    }
    EXPECT_EQ(step.WorkingSet.Interior.Ck, interiors.back().Ck) << k.name;
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(Starts, BatchOrientationTruth, ::testing::Values(
    BatchStartCase{"old orientations", "OldOrientations", 0, 0},
    BatchStartCase{"automatic", "Automatic", 1, 0},
    BatchStartCase{"DLT", "Dlt", 2, 0},
    BatchStartCase{"DLT, single image calibration", "DltSingleImage", 2, 1}),
    [](const ::testing::TestParamInfo<BatchStartCase>& info) { return std::string(info.param.id); });
// clang-format on

}  // namespace

// The control point store rule: the two sides, Warning by the object list, Overwrite, the number
// advancing by the image list, and the object browse steps.
#include "Bodies.h"
#include "GCPMeasRules.h"
#include "ImageRecord.h"
#include "ProgramState.h"

#include <gtest/gtest.h>

namespace {

// Each test starts from reset global state with a fresh current project and a body named Control.
// The point to save is image point 5 at (1, 2), paired with object point 5 at (10, 20, 30). The
// image record is default-constructed.
class GCPMeasRules : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Resetting here and again in TearDown keeps one test's global project, bodies or current
        // image from leaking into the next.
        ResetProgramState();
        CurrentProject = std::make_unique<TProjectParameters>();
        object = ProjectObjects.NewBody(QStringLiteral("Control"));
        SetImagePoint(5, 0, imagePoint, 1.0, 2.0);
        SetObjectPoint(5, objectPoint, 10.0, 20.0, 30.0);
    }
    void TearDown() override { ResetProgramState(); }

    TImageRecord image;
    TBodyRecord* object = nullptr;
    ImagePointRecord imagePoint;
    ObjectPointRecord objectPoint;
};

TEST_F(GCPMeasRules, OverwriteOffTwiceGivesTwoPoints)
{
    TGCPSaveOptions o;
    o.Overwrite = false;
    // With Overwrite off, saving the same number twice appends a second entry on both the image
    // and the object side.
    SaveControlPoint(image, object, imagePoint, objectPoint, o, nullptr);
    SaveControlPoint(image, object, imagePoint, objectPoint, o, nullptr);
    EXPECT_EQ(image.ImagePoints->Count, 2);
    EXPECT_EQ(object->Points->Count, 2);
    // With Overwrite on, a third save of number 5 replaces an entry instead of adding one: the
    // count stays 2 and the entry at index 0 is left selected.
    o.Overwrite = true;
    SaveControlPoint(image, object, imagePoint, objectPoint, o, nullptr);
    EXPECT_EQ(image.ImagePoints->Count, 2);
    EXPECT_EQ(image.ImagePoints->Selected, 0);
}

TEST_F(GCPMeasRules, WarningAsksByTheObjectList)
{
    TGCPSaveOptions o;
    o.Warning = true;
    o.SaveObject = false;  // only the image side, yet the object list decides
    struct Case {
        const char* name;
        bool inImage, inObject, objectList;
        bool asked;
    };
    // The callback is expected only when the number is already in the object's list, or in the
    // image list when the object has no list at all.
    const Case cases[] = {
        {"number only in the image list, object has a list", true, false, true, false},
        {"number in the object list", false, true, true, true},
        {"object without a list: the image list decides", true, false, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Both lists are dropped so each case builds only its own points, with nothing left over
        // from the previous case.
        image.ImagePoints.reset();
        object->Points.reset();
        if (c.inImage) {
            image.ImagePoints = std::make_unique<TCoordinateListXY>();
            AddPointXY(*image.ImagePoints, imagePoint);
        }
        if (c.objectList) {
            object->Points = std::make_unique<TCoordinateListXYZ>(object);
            if (c.inObject)
                AddPointXYZ(*object->Points, objectPoint);
        }
        bool asked = false;
        // The callback declines by returning false, so a case that asks must also report nothing
        // saved.
        TGCPSaveOutcome out = SaveControlPoint(image, object, imagePoint, objectPoint, o, [&] {
            asked = true;
            return false;
        });
        EXPECT_EQ(asked, c.asked);
        EXPECT_EQ(out.Saved, !c.asked);
    }
}

TEST_F(GCPMeasRules, TheNumberAdvancesByTheImageList)
{
    // The image list holds only number 6. NextNumber becomes 7, one past it, even though number 5
    // is saved and the image side is not stored.
    image.ImagePoints = std::make_unique<TCoordinateListXY>();
    ImagePointRecord six;
    SetImagePoint(6, 0, six, 0, 0);
    AddPointXY(*image.ImagePoints, six);
    TGCPSaveOptions o;
    o.SaveImage = false;  // only the object point is stored
    TGCPSaveOutcome out = SaveControlPoint(image, object, imagePoint, objectPoint, o, nullptr);
    EXPECT_TRUE(out.Saved);
    EXPECT_EQ(out.NextNumber, 7);
    EXPECT_EQ(image.ImagePoints->Count, 1);
    EXPECT_TRUE(CurrentProject->Modified);

    // With both sides off nothing is stored: NextNumber stays at the incoming 5, and Modified,
    // cleared just before, stays false.
    o.SaveObject = false;
    CurrentProject->Modified = false;
    TGCPSaveOutcome none = SaveControlPoint(image, object, imagePoint, objectPoint, o, nullptr);
    EXPECT_FALSE(none.Saved);
    EXPECT_EQ(none.NextNumber, 5);
    EXPECT_FALSE(CurrentProject->Modified);
}

TEST_F(GCPMeasRules, WithoutACurrentObjectOnlyTheImageSide)
{
    TGCPSaveOptions o;
    // With a null object and default options, the image side is still stored into a newly created
    // list.
    TGCPSaveOutcome out = SaveControlPoint(image, nullptr, imagePoint, objectPoint, o, nullptr);
    EXPECT_TRUE(out.Saved);
    EXPECT_EQ(image.ImagePoints->Count, 1);
}

// Arguments are step, current index and count. Ends are clamped, and an empty list gives -1 for
// any step.
TEST(GCPMeasBrowse, ObjectStepsKeepTheEnds)
{
    // step: 0 first, 1 previous, 2 next, 3 last
    EXPECT_EQ(StepObjectSelection(0, 2, 0), -1);
    // From no selection (-1) in a list of 4, last gives index 3.
    EXPECT_EQ(StepObjectSelection(3, -1, 4), 3);
    EXPECT_EQ(StepObjectSelection(1, 0, 4), 0);
    EXPECT_EQ(StepObjectSelection(2, 3, 4), 3);
    EXPECT_EQ(StepObjectSelection(2, 1, 4), 2);
    EXPECT_EQ(StepObjectSelection(1, 2, 4), 1);
}

}  // namespace

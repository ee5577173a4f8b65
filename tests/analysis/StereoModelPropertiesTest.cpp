// The stereo model dialog's rules: new model names, the relative-to-exterior conversion with its base
// length, model points on the clipboard, the per-axis transformation, and model points handed to the
// project's objects as a copy of their own.
#include <gtest/gtest.h>

#include "Bodies.h"
#include "ImageRecord.h"
#include "ProgramState.h"
#include "RelativeOrientation.h"
#include "StereoModelProperties.h"
#include "StereoModels.h"

#include <memory>
#include <vector>

namespace {

// Fixture for the tests below, which share the global ProjectModels, ProjectObjects,
// CurrentObject, SelectedObjects and PointClipboard. Resetting and clearing them before and after
// every test keeps models, objects or copied points from one test out of another's counts.
class StereoModelPropertiesTest : public testing::Test {
protected:
    void SetUp() override
    {
        ResetProgramState();
        ResetStereoModels();
        PointClipboard.clear();
    }
    void TearDown() override
    {
        PointClipboard.clear();
        ResetStereoModels();
        ResetProgramState();
    }
};

// Appends one point to the model's point body. On a fresh TModelRecord the later tests read
// model.ModelPoints->Points right after this call, so ModelPointBody must create the body and its
// list when they are missing.
void AddModelPoint(TModelRecord& model, int number, double x, double y, double z)
{
    ObjectPointRecord p;
    SetObjectPoint(number, p, x, y, z);
    AddPointXYZ(*ModelPointBody(model).Points, p);
}

// The counter starts at 1 and a model named Model2 is already stored. NewStereoModel advances the
// counter to 2 and names the new model Model2 regardless, so the list holds two entries with the
// new one at index 1.
TEST_F(StereoModelPropertiesTest, NewModelTakesTheNextCounterEvenWhenTheNameExists)
{
    int counter = 1;
    auto existing = std::make_unique<TModelRecord>();
    existing->ModelName = QStringLiteral("Model2");
    ProjectModels.Add(QStringLiteral("Model2"), std::move(existing));
    TModelRecord* made = NewStereoModel(ProjectModels, counter);
    EXPECT_EQ(counter, 2);
    EXPECT_EQ(made->ModelName, QStringLiteral("Model2"));
    EXPECT_EQ(ProjectModels.Count(), 2);
    EXPECT_EQ(ProjectModels.Object(1), made);
}

// SetModelExterior takes the coordinate system, a second value, then X0, Y0, Z0, omega, phi,
// kappa. The left block reaches the left image unchanged. Only the right projection centre is
// multiplied by the base, for example base 0.5 gives X0 0.5, Y0 0.025 and Z0 -0.01, while the
// angles stay as they are.
TEST_F(StereoModelPropertiesTest, RelativeToExteriorScalesOnlyTheRightProjectionCentre)
{
    for (double base : {1.0, 2.0, 0.5}) {
        TImageRecord left, right;
        TModelRecord model;
        model.LeftImage = &left;
        model.RightImage = &right;
        SetModelExterior(model.LeftExterior, 1, 0, 0.1, 0.2, 0.3, 0.01, 0.02, 0.03);
        SetModelExterior(model.RightExterior, 1, 0, 1.0, 0.05, -0.02, 0.04, -0.03, 0.02);
        ASSERT_TRUE(RelativeToExterior(model, base));
        const ExteriorOrientation& l = left.Orientation.Exterior;
        const ExteriorOrientation& r = right.Orientation.Exterior;
        EXPECT_DOUBLE_EQ(l.X0, 0.1);
        EXPECT_DOUBLE_EQ(l.Z0, 0.3);
        EXPECT_DOUBLE_EQ(l.Kappa, 0.03);
        EXPECT_DOUBLE_EQ(r.X0, base * 1.0) << base;
        EXPECT_DOUBLE_EQ(r.Y0, base * 0.05) << base;
        EXPECT_DOUBLE_EQ(r.Z0, base * -0.02) << base;
        EXPECT_DOUBLE_EQ(r.Phi, -0.03);
    }
}

// The right image sits 4 units from the left in X and is turned by kappa 0.1. After conversion the
// left centre lies at 0 and the right one at X0 1, so the base is normalised to 1 while kappa is
// kept.
TEST_F(StereoModelPropertiesTest, ExteriorToRelativeAndBackGiveTheDependentPairForm)
{
    TImageRecord left, right;
    TModelRecord model;
    model.LeftImage = &left;
    model.RightImage = &right;
    SetModelExterior(left.Orientation.Exterior, 2, 0, 10, 20, 30, 0, 0, 0);
    SetModelExterior(right.Orientation.Exterior, 2, 0, 14, 20, 30, 0, 0, 0.1);
    model.iv_bx = 0.5;
    model.iv_kappa2 = -0.2;
    ASSERT_TRUE(ExteriorToRelative(model));
    EXPECT_EQ(model.ModelOriented, 1);
    EXPECT_DOUBLE_EQ(model.LeftExterior.X0, 0.0);
    EXPECT_DOUBLE_EQ(model.RightExterior.X0, 1.0);
    EXPECT_NEAR(model.RightExterior.Kappa, 0.1, 1e-12);
    // Both conversions leave the initial values of the relative orientation as they were.
    RelativeToRelative(model);
    EXPECT_NEAR(model.RightExterior.Kappa, 0.1, 1e-12);
    EXPECT_EQ(model.iv_bx, 0.5);
    EXPECT_EQ(model.iv_kappa2, -0.2);
    EXPECT_EQ(model.iv_by, 0.0);
    // Base 4 restores the right image's distance from the left one.
    ASSERT_TRUE(RelativeToExterior(model, 4.0));
    EXPECT_NEAR(right.Orientation.Exterior.X0, 4.0, 1e-12);
    model.LeftImage = nullptr;
    // Without a left image the conversion reports failure.
    EXPECT_FALSE(ExteriorToRelative(model));
}

// The model's blocks are the images' records converted, so each keeps its image's coordinate system,
// and converting back leaves the images in the system they had.
TEST_F(StereoModelPropertiesTest, ExteriorToRelativeKeepsEachImagesCoordinateSystem)
{
    TImageRecord left, right;
    TModelRecord model;
    model.LeftImage = &left;
    model.RightImage = &right;
    SetModelExterior(left.Orientation.Exterior, 2, 0, 10, 20, 30, 0, 0, 0);
    // The two images use different systems, 2 and 3, so the test can tell whether each block keeps
    // its own image's system.
    SetModelExterior(right.Orientation.Exterior, 3, 0, 14, 20, 30, 0, 0, 0.1);
    ASSERT_TRUE(ExteriorToRelative(model));
    EXPECT_EQ(model.LeftExterior.CoordSystem, 2);
    EXPECT_EQ(model.RightExterior.CoordSystem, 3);
    ASSERT_TRUE(RelativeToExterior(model, 4.0));
    EXPECT_EQ(left.Orientation.Exterior.CoordSystem, 2);
    EXPECT_EQ(right.Orientation.Exterior.CoordSystem, 3);
}

TEST_F(StereoModelPropertiesTest, PasteTwiceAppendsTwiceAndCopyTakesTheChosenNumbers)
{
    TModelRecord source, target;
    // Point n lies at (n, 2n, 3n), giving four numbered points to choose from.
    for (int n = 1; n <= 4; ++n)
        AddModelPoint(source, n, n, 2 * n, 3 * n);
    CopyModelPoints(source, {2, 4}, PointClipboard);
    ASSERT_EQ(PointClipboard.size(), 2u);
    EXPECT_EQ(PointClipboard[0].PointNumber, 4);  // from the last chosen to the first
    // Only into a model with a point body; its point list is made when missing.
    EXPECT_EQ(PasteModelPoints(target, PointClipboard), 0);
    EXPECT_FALSE(target.ModelPoints);
    target.ModelPoints = std::make_unique<TBodyRecord>();
    // Each paste appends both clipboard points without checking their numbers, so two pastes leave
    // four points with each number twice.
    EXPECT_EQ(PasteModelPoints(target, PointClipboard), 2);
    EXPECT_EQ(PasteModelPoints(target, PointClipboard), 2);
    ASSERT_TRUE(target.ModelPoints && target.ModelPoints->Points);
    EXPECT_EQ(target.ModelPoints->Points->Points.size(), 4u);
    // Two points carry number 4, yet the count of 1 and the size of 3 show that only one of them
    // is removed.
    EXPECT_EQ(DeleteModelPoints(target, {4}), 1);
    EXPECT_EQ(target.ModelPoints->Points->Points.size(), 3u);
}

TEST_F(StereoModelPropertiesTest, TransformAppliesFactorAndOffsetPerAxisInUse)
{
    const struct {
        const char* name;
        TAxisTransform t;
        bool selectedOnly;
        double x1, y1, z1, x2;
    } cases[] = {
        {"no axis", {{false, false, false}, {2, 2, 2}, {1, 1, 1}}, false, 1, 2, 3, 10},
        {"identity", {}, false, 1, 2, 3, 10},
        {"all axes", {{true, true, true}, {2, 3, 4}, {1, -1, 0.5}}, false, 3, 5, 12.5, 21},
        {"y only", {{false, true, false}, {3, 3, 3}, {0, 1, 0}}, false, 1, 7, 3, 10},
        {"selected only", {{true, true, true}, {2, 2, 2}, {0, 0, 0}}, true, 2, 4, 6, 10},
    };
    for (const auto& c : cases) {
        TModelRecord model;
        AddModelPoint(model, 1, 1, 2, 3);
        AddModelPoint(model, 2, 10, 20, 30);
        const std::vector<int> chosen{1};
        // A null selection transforms every point. With the list {1} only the first point is
        // scaled, so the second point keeps X 10.
        TransformModelPoints(*model.ModelPoints->Points, c.selectedOnly ? &chosen : nullptr, c.t);
        const XYZcoordinates& p = model.ModelPoints->Points->Points;
        EXPECT_DOUBLE_EQ(p[0].X, c.x1) << c.name;
        EXPECT_DOUBLE_EQ(p[0].Y, c.y1) << c.name;
        EXPECT_DOUBLE_EQ(p[0].Z, c.z1) << c.name;
        EXPECT_DOUBLE_EQ(p[1].X, c.x2) << c.name;
    }
}

TEST_F(StereoModelPropertiesTest, ToObjectHandsACopyThatOutlivesTheModel)
{
    auto model = std::make_unique<TModelRecord>();
    model->ModelName = QStringLiteral("Model7");
    // A model with no points yields no object.
    EXPECT_EQ(ModelPointsToObject(*model, ProjectObjects), nullptr);
    AddModelPoint(*model, 5, 0.5, 0.25, -1.0);
    const int before = ProjectObjects.Count();
    TBodyRecord* object = ModelPointsToObject(*model, ProjectObjects);
    ASSERT_TRUE(object);
    EXPECT_EQ(ProjectObjects.Count(), before + 1);
    EXPECT_EQ(object->Body, QStringLiteral("Model7"));
    EXPECT_NE(object, model->ModelPoints.get());
    // Destroying the model must leave the returned object's points readable, which shows that the
    // object owns a copy rather than the model's list.
    model.reset();
    ASSERT_TRUE(object->Points);
    ASSERT_EQ(object->Points->Points.size(), 1u);
    EXPECT_DOUBLE_EQ(object->Points->Points[0].Z, -1.0);
}

TEST_F(StereoModelPropertiesTest, ToObjectAddsACopyBesideAnObjectOfTheName)
{
    // Objects of one name are the user's to have (files read them back, choosers take rows): the one
    // there stays as it is, with its links and as the current object, and the copy comes beside it.
    for (const char* existing : {"Model7", "MODEL7"}) {
        SCOPED_TRACE(existing);
        // The state is reset on each pass so ProjectObjects starts empty, and the count of 2 means
        // exactly the old object plus the copy.
        ResetProgramState();
        TBodyRecord* old = ProjectObjects.NewBody(QLatin1String(existing));
        ASSERT_TRUE(old);
        ObjectPointRecord p;
        SetObjectPoint(9, p, 1, 2, 3);
        old->Points = std::make_unique<TCoordinateListXYZ>(old);
        AddPointXYZ(*old->Points, p);
        // The old object is made current and selected so the test can check that the call leaves
        // both the current object and the selection unchanged.
        CurrentObject = old;
        SelectedObjects.AddBodyReference(old, old->Body, false);
        TModelRecord model;
        model.ModelName = QStringLiteral("Model7");
        AddModelPoint(model, 5, 0.5, 0.25, -1.0);

        // The existing name matches in either case, and the copy is still added as a separate
        // object named Model7 rather than merged into the old one.
        TBodyRecord* made = ModelPointsToObject(model, ProjectObjects);
        ASSERT_TRUE(made);
        EXPECT_EQ(ProjectObjects.Count(), 2);
        EXPECT_NE(made, old);
        EXPECT_EQ(made->Body, QStringLiteral("Model7"));
        ASSERT_TRUE(made->Points);
        ASSERT_EQ(made->Points->Points.size(), 1u);
        EXPECT_EQ(made->Points->Points[0].PointNumber, 5);
        ASSERT_TRUE(old->Points);
        ASSERT_EQ(old->Points->Points.size(), 1u);
        EXPECT_EQ(old->Points->Points[0].PointNumber, 9);
        EXPECT_EQ(CurrentObject, old);
        EXPECT_EQ(SelectedObjects.Count(), 1);
    }
}

}  // namespace

// Stereo model records: the copy that the relative-orientation tool relies on, and the model list.
#include <gtest/gtest.h>

#include "Bodies.h"
#include "ImagePoints.h"
#include "ImageRecord.h"
#include "ObjectPoints.h"
#include "ProgramState.h"
#include "ProjectBound.h"
#include "StereoModels.h"

#include <memory>

namespace {

// Each test starts and ends with the program state and model list reset, because the tests work on
// the global ProjectModels, ProjectImages, ProjectObjects and CurrentModel.
class StereoModelsTest : public testing::Test {
protected:
    void SetUp() override
    {
        ResetProgramState();
        ResetStereoModels();
    }
    void TearDown() override
    {
        ResetStereoModels();
        ResetProgramState();
    }
};

// A body with two points and a polygon through them.
std::unique_ptr<TBodyRecord> BodyWithPolygon(int firstNumber)
{
    // The point list takes the body as its owner, and the polygon is built with the body too, so a
    // copied polygon's Owner can be checked against the body it was copied into.
    auto body = std::make_unique<TBodyRecord>();
    body->Points = std::make_unique<TCoordinateListXYZ>(body.get());
    ObjectPointRecord p;
    SetObjectPoint(firstNumber, p, 1, 2, 3);
    AddPointXYZ(*body->Points, p);
    SetObjectPoint(firstNumber + 1, p, 4, 5, 6);
    AddPointXYZ(*body->Points, p);
    body->Polygons = std::make_unique<TPolygonList>();
    // The polygon is created with 0 and a default style, then named and given both point numbers
    // in order.
    auto polygon = std::make_unique<TPolygonRecord>(0, body.get(), GraphStyle{});
    polygon->Polygon = QStringLiteral("Edge");
    AddPolygonPoint(*polygon, firstNumber);
    AddPolygonPoint(*polygon, firstNumber + 1);
    AddPolygon(*body->Polygons, std::move(polygon), true);
    return body;
}

TEST_F(StereoModelsTest, ANewModelStartsWithEveryOrientationBlockZero)
{
    // Not oriented yet: no scale, no rotation and no coordinate system, which no projection takes for
    // an orientation (the identity in object coordinates passed for one).
    const TModelRecord model;
    // The same all-zero state is required of both image orientations and of the absolute
    // orientation.
    for (const ExteriorOrientation* block : {&model.LeftExterior, &model.RightExterior, &model.AbsoluteOrientation}) {
        EXPECT_EQ(block->MeanScale, 0.0);
        for (double v : {block->X0, block->Y0, block->Z0, block->Omega, block->Phi, block->Kappa})
            EXPECT_EQ(v, 0.0);
        for (double v : block->RotationMatrix.e)
            EXPECT_EQ(v, 0.0);
        for (double v : block->ProjectivePar)
            EXPECT_EQ(v, 0.0);
        EXPECT_EQ(block->RotationOrder, 0);
        EXPECT_EQ(block->CoordSystem, 0);
        EXPECT_EQ(block->ReferencePlane, 0);
    }
}

TEST_F(StereoModelsTest, DeleteModelChecksTheIndexAndClearsTheCurrentModel)
{
    for (const char* name : {"Model1", "Model2"}) {
        auto model = std::make_unique<TModelRecord>();
        model->ModelName = QLatin1String(name);
        ProjectModels.Add(QLatin1String(name), std::move(model));
    }
    CurrentModel = ProjectModels.Object(1);
    // Indices outside 0 to Count - 1 are refused and change neither the list nor CurrentModel.
    EXPECT_FALSE(ProjectModels.DeleteModel(-1));
    EXPECT_FALSE(ProjectModels.DeleteModel(2));
    EXPECT_EQ(ProjectModels.Count(), 2);
    EXPECT_EQ(CurrentModel, ProjectModels.Object(1));
    // Deleting the model that CurrentModel points at resets it to null; the remaining model keeps
    // its key at index 0.
    EXPECT_TRUE(ProjectModels.DeleteModel(1));
    EXPECT_EQ(ProjectModels.Count(), 1);
    EXPECT_EQ(CurrentModel, nullptr);
    EXPECT_EQ(ProjectModels.Key(0), QStringLiteral("Model1"));
}

// The copy carries orientation, statistics, start point and references, and leaves the target's initial
// values, absolute orientation, control body and point lists alone.
TEST_F(StereoModelsTest, CopyModelCarriesTheResultOnly)
{
    TImageRecord left, right;
    TCoordinateListXY sourceLeft, targetLeft;
    TBodyRecord control;
    TModelRecord source, target;
    source.ModelFlag = 1;
    source.ModelOriented = 1;
    source.ModelFile = QStringLiteral("a.mod");
    source.ModelName = QStringLiteral("Model7");
    source.LeftImage = &left;
    source.RightImage = &right;
    source.NumModelPoints = 12;
    source.Method = 1;
    source.LeftExterior.Phi = 0.1;
    source.RightExterior.X0 = 1.0;
    source.MeanYparallax = 0.004;
    source.ApproxBaseLength = 2.5;
    source.StartPoint.PointNumber = 55;
    source.StartPoint.Z = -0.5;
    source.iv_by = 0.3;
    source.iv_kappa2 = 0.2;
    source.AbsoluteOrientation.MeanScale = 40;
    source.ControlBody = &control;
    source.LeftPoints = &sourceLeft;

    target.iv_by = -1;
    target.iv_kappa2 = -2;
    target.AbsoluteOrientation.MeanScale = 3;
    target.LeftPoints = &targetLeft;

    // A null target is refused with false.
    EXPECT_FALSE(CopyModel(source, nullptr));
    ASSERT_TRUE(CopyModel(source, &target));
    EXPECT_EQ(target.ModelFlag, 1);
    EXPECT_EQ(target.ModelOriented, 1);
    EXPECT_EQ(target.ModelFile, QStringLiteral("a.mod"));
    EXPECT_EQ(target.ModelName, QStringLiteral("Model7"));
    EXPECT_EQ(target.LeftImage, &left);
    EXPECT_EQ(target.RightImage, &right);
    EXPECT_EQ(target.NumModelPoints, 12);
    EXPECT_EQ(target.Method, 1);
    EXPECT_EQ(target.LeftExterior.Phi, 0.1);
    EXPECT_EQ(target.RightExterior.X0, 1.0);
    EXPECT_EQ(target.MeanYparallax, 0.004);
    EXPECT_EQ(target.ApproxBaseLength, 2.5);
    EXPECT_EQ(target.StartPoint.PointNumber, 55);
    EXPECT_EQ(target.StartPoint.Z, -0.5);
    EXPECT_EQ(target.iv_by, -1);
    EXPECT_EQ(target.iv_kappa2, -2);
    EXPECT_EQ(target.AbsoluteOrientation.MeanScale, 3);
    // The source's control body is not carried over, so the target's link stays null.
    EXPECT_EQ(target.ControlBody, nullptr);
    EXPECT_EQ(target.LeftPoints, &targetLeft);
    EXPECT_EQ(target.RightPoints, nullptr);
}

TEST_F(StereoModelsTest, CopyModelWithoutModelPointsKeepsTheTargets)
{
    TModelRecord source, target;
    // With no model points in the source, the target keeps its own body: the same pointer and the
    // same two points.
    target.ModelPoints = BodyWithPolygon(1);
    const TBodyRecord* body = target.ModelPoints.get();
    ASSERT_TRUE(CopyModel(source, &target));
    EXPECT_EQ(target.ModelPoints.get(), body);
    EXPECT_EQ(target.ModelPoints->Points->Count, 2);
}

// Model points are copied deeply: points and polygons of the two models are separate objects, so that
// editing or discarding the working copy leaves the model alone.
TEST_F(StereoModelsTest, CopyModelCopiesModelPointsDeeply)
{
    for (bool targetHasBody : {false, true}) {
        SCOPED_TRACE(targetHasBody);
        TModelRecord source;
        source.ModelPoints = BodyWithPolygon(10);
        auto target = std::make_unique<TModelRecord>();
        // When the target already has a body, the check that point 500 is missing shows it was
        // replaced, not merged.
        if (targetHasBody)
            target->ModelPoints = BodyWithPolygon(500);
        ASSERT_TRUE(CopyModel(source, target.get()));
        ASSERT_NE(target->ModelPoints, nullptr);
        TBodyRecord& copy = *target->ModelPoints;
        // The copy must be a new body, not the source's pointer.
        ASSERT_NE(&copy, source.ModelPoints.get());
        ASSERT_TRUE(copy.Points);
        EXPECT_EQ(copy.Points->Count, 2);
        EXPECT_TRUE(ObjectPointExists(*copy.Points, 10));
        EXPECT_FALSE(ObjectPointExists(*copy.Points, 500));
        ASSERT_TRUE(copy.Polygons);
        ASSERT_EQ(copy.Polygons->Count(), 1);
        TPolygonRecord* original = source.ModelPoints->Polygons->Object(0);
        TPolygonRecord* copied = copy.Polygons->Object(0);
        EXPECT_NE(copied, original);
        // The copied polygon names the copied body as its owner, not the source body.
        EXPECT_EQ(copied->Owner, &copy);
        // Changing the source afterwards does not reach the copy, and freeing the copy does not reach
        // the source.
        AddPolygonPoint(*original, 99);
        source.ModelPoints->Points->Points[0].X = 42;
        EXPECT_EQ(copied->PointCount, 2);
        EXPECT_EQ(copy.Points->Points[0].X, 1);
        // Freeing the target destroys the copy; the source polygon must still be alive and show
        // the point added above.
        target.reset();
        EXPECT_EQ(original->PointCount, 3);
    }
}

// A holder of a model and of its points, as the model point measurement is.
class ModelHolder : public TProjectBound {
public:
    // Plain addresses, only compared against freed records and never dereferenced.
    const void* Model = nullptr;
    const void* Points = nullptr;
    // Losing the project clears both links together.
    void DropProject() override { Model = Points = nullptr; }
    void ForgetRecord(const TFreedRecord& freed) override
    {
        // Drop is handed each link in turn, so one freed record clears whichever of the two links
        // refers to it.
        freed.Drop(Model);
        freed.Drop(Points);
    }
};

// The models let go of a deleted control object and deleted images (the other models' links stay),
// and a deleted model is announced with its points.
TEST_F(StereoModelsTest, DeletedRecordsLeaveTheModelsAndADeletedModelLeavesItsHolders)
{
    for (int number : {7, 8}) {
        auto image = std::make_unique<TImageRecord>();
        image->ImageNumber = number;
        AddImageRecord(ProjectImages, std::move(image), false);
    }
    TImageRecord* left = GetImageRecord(ProjectImages, 7);
    TImageRecord* right = GetImageRecord(ProjectImages, 8);
    TBodyRecord* control = ProjectObjects.NewBody(QStringLiteral("Control points"));
    TBodyRecord* check = ProjectObjects.NewBody(QStringLiteral("Check points"));
    TModelRecord* models[2];
    for (int i = 0; i < 2; ++i) {
        auto model = std::make_unique<TModelRecord>();
        model->LeftImage = left;
        // Model 1 uses the left image on both sides, so deleting that image must clear both of its
        // image links.
        model->RightImage = i == 0 ? right : left;
        // The models use different bodies, so deleting one shows that only the links to that body
        // are cleared.
        model->ControlBody = i == 0 ? control : check;
        models[i] = model.get();
        ProjectModels.Add(QStringLiteral("Model %1").arg(i), std::move(model));
    }
    models[0]->ModelPoints = BodyWithPolygon(1);
    CurrentModel = models[0];

    // Deleting the body through the project objects reaches the models: only model 0's control
    // link goes to null.
    ASSERT_TRUE(DeleteProjectObject(ProjectObjects.IndexOfObject(control)));
    EXPECT_EQ(models[0]->ControlBody, nullptr);
    EXPECT_EQ(models[1]->ControlBody, check);

    DeleteImageRecord(ProjectImages, ProjectImages.IndexOfObject(left));
    for (const TModelRecord* model : models) {
        EXPECT_EQ(model->LeftImage, nullptr);
        EXPECT_EQ(model->RightImage, model == models[0] ? right : nullptr);
    }

    // The holder links to model 0 and to its points body; deleting the model must null both links,
    // which shows the points are announced along with the model.
    ModelHolder holder;
    holder.Model = models[0];
    holder.Points = models[0]->ModelPoints.get();
    ASSERT_TRUE(ProjectModels.DeleteModel(0));
    EXPECT_EQ(CurrentModel, nullptr);
    EXPECT_EQ(holder.Model, nullptr);
    EXPECT_EQ(holder.Points, nullptr);
    EXPECT_EQ(ProjectModels.Object(0), models[1]);
}

}  // namespace

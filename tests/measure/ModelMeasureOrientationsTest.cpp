// Model point measurement's hold on its images' orientations: the model's go in, the images' own come
// back whichever way the measurement ends, also after a second start or an image removed meanwhile.
#include "Bodies.h"
#include "ImageRecord.h"
#include "ModelMeasureOrientations.h"
#include "ProgramState.h"
#include "StereoModels.h"

#include <gtest/gtest.h>

namespace {

// Only X0, Kappa and CoordSystem are set, and Same compares just these three fields, so they are
// enough to tell an image's own orientation from the model's.
ExteriorOrientation ModelSwapOrientation(double x0, double kappa)
{
    ExteriorOrientation e;
    e.X0 = x0;
    e.Kappa = kappa;
    e.CoordSystem = 2;
    return e;
}

class ModelMeasureOrientations : public ::testing::Test {
protected:
    void SetUp() override
    {
        ResetProgramState();
        ResetStereoModels();
        // The images get X0 1000 and 2000, Kappa 0.1 and 0.2, system 2. The model's exteriors have
        // X0 0 and 1, Kappa 0 and -0.02, system 1, so a mix-up shows in every compared field.
        for (int k = 0; k < 2; ++k) {
            auto image = std::make_unique<TImageRecord>();
            image->ImageNumber = k + 1;
            image->Orientation.Exterior = ModelSwapOrientation(1000.0 * (k + 1), 0.1 * (k + 1));
            images[k] = image.get();
            AddImageRecord(ProjectImages, std::move(image), false);
        }
        auto model = std::make_unique<TModelRecord>();
        model->ModelName = QStringLiteral("M12");
        model->LeftImage = images[0];
        model->RightImage = images[1];
        model->LeftExterior = ModelSwapOrientation(0.0, 0.0);
        model->LeftExterior.CoordSystem = 1;
        model->RightExterior = ModelSwapOrientation(1.0, -0.02);
        model->RightExterior.CoordSystem = 1;
        this->model = model.get();
        // ProjectModels owns the model under the name "M12"; the fixture keeps only a raw pointer
        // to it.
        ProjectModels.Add(this->model->ModelName, std::move(model));
    }
    void TearDown() override
    {
        ResetStereoModels();
        ResetProgramState();
    }

    static bool Same(const ExteriorOrientation& a, const ExteriorOrientation& b)
    {
        return a.X0 == b.X0 && a.Kappa == b.Kappa && a.CoordSystem == b.CoordSystem;
    }

    TImageRecord* images[2] = {};
    TModelRecord* model = nullptr;
};

TEST_F(ModelMeasureOrientations, TheModelsOrientationsStandInUntilRestored)
{
    // The images' own orientations are copied before any Begin, so every case compares its restore
    // against them.
    const ExteriorOrientation own[2] = {images[0]->Orientation.Exterior, images[1]->Orientation.Exterior};
    // Ways of ending: once, twice, after a second start (the command run again while measuring).
    struct Case {
        const char* name;
        int begins;
        int restores;
    };
    for (const Case c : {Case{"one start, one end", 1, 1}, Case{"ended twice", 1, 2}, Case{"started twice", 2, 1}}) {
        SCOPED_TRACE(c.name);
        TModelOrientationSwap swap;
        for (int i = 0; i < c.begins; ++i) {
            // A second Begin while active must succeed, yet a single Restore must still bring back
            // the images' own orientations, not the model's stood-in ones.
            ASSERT_TRUE(swap.Begin(model));
            EXPECT_TRUE(Same(images[0]->Orientation.Exterior, model->LeftExterior));
            EXPECT_TRUE(Same(images[1]->Orientation.Exterior, model->RightExterior));
        }
        EXPECT_EQ(swap.Model(), model);
        for (int i = 0; i < c.restores; ++i)
            swap.Restore();
        EXPECT_FALSE(swap.Active());
        EXPECT_TRUE(Same(images[0]->Orientation.Exterior, own[0]));
        EXPECT_TRUE(Same(images[1]->Orientation.Exterior, own[1]));
    }
}

TEST_F(ModelMeasureOrientations, RefusalsAndRemovedImages)
{
    TModelOrientationSwap swap;
    // Begin refuses a null model and a model lacking its right image; the left image keeps its own
    // orientation, and a later Restore with nothing held changes nothing.
    EXPECT_FALSE(swap.Begin(nullptr));
    model->RightImage = nullptr;
    const ExteriorOrientation ownLeft = images[0]->Orientation.Exterior;
    EXPECT_FALSE(swap.Begin(model));
    EXPECT_TRUE(Same(images[0]->Orientation.Exterior, ownLeft));
    swap.Restore();  // nothing held: nothing changes
    EXPECT_TRUE(Same(images[0]->Orientation.Exterior, ownLeft));

    // An image taken out of the project meanwhile is left alone; the other gets its own back.
    model->RightImage = images[1];
    ASSERT_TRUE(swap.Begin(model));
    // Take removes the right image from the project and hands ownership to the test. Restore then
    // returns the left image's own orientation but leaves the removed image with the model's.
    std::unique_ptr<TImageRecord> removed = ProjectImages.Take(ProjectImages.IndexOfObject(images[1]));
    ASSERT_TRUE(removed);
    swap.Restore();
    EXPECT_TRUE(Same(images[0]->Orientation.Exterior, ownLeft));
    EXPECT_TRUE(Same(removed->Orientation.Exterior, model->RightExterior));
}

TEST_F(ModelMeasureOrientations, ThePointBodyIsTheModelsOwn)
{
    EXPECT_EQ(ModelPointBody(nullptr), nullptr);
    // The model has no point body until ModelPointBody makes one: it lives in the model's
    // ModelPoints, carries the model's name and is not in ProjectObjects; a second call returns
    // the same body.
    ASSERT_FALSE(model->ModelPoints);
    TBodyRecord* body = ModelPointBody(model);
    ASSERT_TRUE(body && body->Points);
    EXPECT_EQ(body, model->ModelPoints.get());
    EXPECT_EQ(body->Body, QStringLiteral("M12"));
    EXPECT_LT(ProjectObjects.IndexOfObject(body), 0);  // not one of the project's objects
    EXPECT_EQ(ModelPointBody(model), body);
    EXPECT_TRUE(IsModelImage(model, images[1]));
    EXPECT_FALSE(IsModelImage(nullptr, images[1]));
}

}  // namespace

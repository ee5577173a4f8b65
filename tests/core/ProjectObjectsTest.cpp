/*
 * Checks that removing a body from the project clears CurrentObject and every selection reference
 * to it, that forgetting an image clears the body textures in the project and in the object
 * clipboard, and that a reset empties the object lists and restarts the name counter.
 */
#include <gtest/gtest.h>

#include "BodyFixtures.h"
#include "ProgramState.h"

namespace {
class ProjectObjectsTest : public ::testing::Test {
protected:
    void SetUp() override { ResetProgramState(); }
    void TearDown() override { ResetProgramState(); }
};
}  // namespace

TEST_F(ProjectObjectsTest, DeletingAProjectObjectClearsTheLinksToIt)
{
    TBodyRecord* a = ProjectObjects.NewBody(QStringLiteral("A"));
    auto fixture = MakeFixtureBody();
    ProjectObjects.AddBody(fixture, QString(), false);
    TBodyRecord* b = ProjectObjects.Object(1);
    SelectedObjects.AddBodyReference(b, b->Body, false);
    SelectedObjects.AddBodyReference(a, a->Body, false);
    // b is referenced twice in the selection, so deleting it must remove both entries and leave
    // only a.
    SelectedObjects.AddBodyReference(b, QStringLiteral("again"), true);
    CurrentObject = b;

    // Only indexes 0 and 1 exist, so index 2 fails.
    EXPECT_FALSE(DeleteProjectObject(2));
    ASSERT_TRUE(DeleteProjectObject(1));
    EXPECT_EQ(CurrentObject, nullptr);
    ASSERT_EQ(SelectedObjects.Count(), 1);
    EXPECT_EQ(SelectedObjects.Object(0), a);
    EXPECT_EQ(ProjectObjects.Count(), 1);

    // The selection never frees: clearing it leaves the project's body alive.
    CurrentObject = a;
    SelectedObjects.Clear();
    EXPECT_EQ(a->Body, "A");
    ASSERT_TRUE(DeleteProjectObject(0));
    EXPECT_EQ(CurrentObject, nullptr);
}

TEST_F(ProjectObjectsTest, ForgottenImageIsNoLongerATexture)
{
    auto image = std::make_unique<TImageRecord>();
    TBodyRecord* a = ProjectObjects.NewBody(QStringLiteral("A"));
    a->BodyTexture = image.get();
    auto copy = std::make_unique<TBodyRecord>();
    // The copy shares a's texture pointer, so ForgetImageReferences must reach clipboard bodies as
    // well as project bodies.
    CopyBodyRecord(*a, copy.get());
    ObjectClipboard.AddBody(copy, QStringLiteral("Copy of A"), true);
    ASSERT_EQ(ObjectClipboard.Object(0)->BodyTexture, image.get());
    ForgetImageReferences(image.get());
    EXPECT_EQ(a->BodyTexture, nullptr);
    EXPECT_EQ(ObjectClipboard.Object(0)->BodyTexture, nullptr);
}

TEST_F(ProjectObjectsTest, ResetEmptiesTheObjectListsAndCounters)
{
    ProjectObjects.NewBody(QString());
    ObjectClipboard.NewBody(QString());
    SelectedObjects.AddBodyReference(ProjectObjects.Object(0), QString(), false);
    CurrentObject = ProjectObjects.Object(0);
    NewObjectCounter = 5;
    ResetProgramState();
    EXPECT_EQ(ProjectObjects.Count(), 0);
    EXPECT_EQ(ObjectClipboard.Count(), 0);
    EXPECT_EQ(SelectedObjects.Count(), 0);
    EXPECT_EQ(CurrentObject, nullptr);
    EXPECT_EQ(NewObjectCounter, 0);
    // With the counter back at zero, the next unnamed body is called Object1.
    EXPECT_EQ(ProjectObjects.NewBody(QString())->Body, "Object1");
}

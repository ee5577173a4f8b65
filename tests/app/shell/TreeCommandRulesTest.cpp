/*
 * Checks the tree-command rules for deleting, duplicating, copying, pasting, sorting and naming
 * images, objects and stereo models, all working on the global ProjectImages, ProjectObjects and
 * ProjectModels lists. Questions to the user are replaced by lambdas that hand out scripted
 * answers in order, so each case fixes both the decisions and how many questions were asked. The
 * fixture calls the reset functions before and after each test. Table tests call them again per
 * case, because every case builds its images anew in the same globals.
 */
#include <gtest/gtest.h>

#include "Bodies.h"
#include "ImagePoints.h"
#include "ImageRecord.h"
#include "ModalRun.h"
#include "ObjectPoints.h"
#include "PointMakers.h"
#include "ProgramState.h"
#include "StereoModels.h"
#include "TreeCommandRules.h"

#include <algorithm>
#include <memory>
#include <vector>

namespace {

// Fixture whose helpers add records straight into the global lists and read their order back as
// plain numbers or names for comparison.
class TreeCommandRulesTest : public ::testing::Test {
protected:
    void SetUp() override { ResetAll(); }
    void TearDown() override { ResetAll(); }
    // Runs on set-up, on tear-down and at the start of each looped case, since the lists are
    // globals that outlive a single case.
    static void ResetAll()
    {
        ResetStereoModels();
        ResetProgramState();
    }

    // An image of ProjectImages with the number, a file named after it and one image point.
    static TImageRecord* AddImage(int number, bool withPoints = true)
    {
        auto image = std::make_unique<TImageRecord>();
        image->ImageNumber = number;
        image->ImageFile = QStringLiteral("/pictures/photo%1.jpg").arg(number);
        if (withPoints) {
            image->ImagePoints = std::make_unique<TCoordinateListXY>();
            AddPointXY(*image->ImagePoints, ImagePointAt(1.0, 2.0, 100 + number));
        }
        // The raw pointer is taken before the move, because the unique_ptr is empty afterwards;
        // the record stays alive in ProjectImages, which owns it from then on.
        TImageRecord* made = image.get();
        AddImageRecord(ProjectImages, std::move(image), false);
        return made;
    }
    // Creates a named body in ProjectObjects with its own point list. Point n (from 0) sits at X =
    // n and has number n + 1, so AddObject("Points", 2) gives points 1 and 2.
    static TBodyRecord* AddObject(const QString& name, int points = 1)
    {
        TBodyRecord* body = ProjectObjects.NewBody(name);
        body->Points = std::make_unique<TCoordinateListXYZ>(body);
        for (int n = 0; n < points; ++n)
            AddPointXYZ(*body->Points, ObjectPointAt(n, 0, 0, n + 1));
        return body;
    }
    // Image numbers in list order, the order compared after deletes, pastes and sorts.
    static std::vector<int> Numbers(const TImageListStructure& list)
    {
        std::vector<int> numbers;
        for (int i = 0; i < list.Count(); ++i)
            numbers.push_back(list.Object(i)->ImageNumber);
        return numbers;
    }
    static QStringList Names(const TBodyStructure& list)
    {
        QStringList names;
        for (int i = 0; i < list.Count(); ++i)
            names << list.Object(i)->Body;
        return names;
    }
};

// The answer a question box gives when it is closed instead of answered; the cases show it keeps
// just that one item.
constexpr int closedBox = mrCancel;

TEST_F(TreeCommandRulesTest, EachAnswerDecidesItsOwnItemAndAClosedBoxKeeps)
{
    struct Case {
        const char* what;
        std::vector<int> answers;  // in asking order
        std::vector<bool> deleted; // per item in visiting order
        int asked;
    };
    const std::vector<Case> cases = {
        {"All at the first question", {mrAll}, {true, true, true}, 1},
        {"No, then Yes, then asked again", {mrNo, mrYes, mrNo}, {false, true, false}, 3},
        {"closed after Yes keeps", {mrYes, closedBox, mrYes}, {true, false, true}, 3},
        {"closed after All is never asked", {mrAll, closedBox}, {true, true, true}, 1},
        {"Abort ends the run", {mrYes, mrAbort, mrYes}, {true, false, false}, 2},
        {"Yes then All", {mrYes, mrAll}, {true, true, true}, 2},
    };
    // Each case runs one fresh TDeleteDecisions over as many items as its expected list. The
    // asking lambda reads the next scripted answer, and at() throws if an item is asked beyond the
    // script, which fails the case. After All every later item is deleted without a question, so
    // "closed after All" asks once; after Abort nothing more is asked or deleted.
    for (const Case& c : cases) {
        TDeleteDecisions decisions;
        size_t asked = 0;
        std::vector<bool> deleted;
        for (size_t item = 0; item < c.deleted.size(); ++item)
            deleted.push_back(decisions.Decide([&] { return c.answers.at(asked++); }));
        EXPECT_EQ(deleted, c.deleted) << c.what;
        EXPECT_EQ(static_cast<int>(asked), c.asked) << c.what;
    }
}

TEST_F(TreeCommandRulesTest, QuestionsReadAsTheUserSeesThem)
{
    // The texts must match character for character, including the two blanks before the quoted
    // name and the carriage return that puts the image number on a second line.
    EXPECT_EQ(DeleteObjectQuestion("Object1"), "Delete object  \"Object1\" ?");
    EXPECT_EQ(DeleteImageQuestion(12), "Delete image  \"12\" with all data?");
    EXPECT_EQ(DeleteBitmapQuestion(3), "Delete bitmap of image \"3\" ?");
    EXPECT_EQ(DeleteCoordinatesQuestion(7), "Delete all image coordinates?\rImage 7");
}

TEST_F(TreeCommandRulesTest, DeletingSelectedImagesVisitsTheLastFirst)
{
    struct Case {
        const char* what;
        std::vector<int> answers;
        std::vector<int> asked;  // image numbers asked, in order
        std::vector<int> left;
    };
    const std::vector<Case> cases = {
        {"All at the first", {mrAll}, {3}, {}},
        {"No, Yes, then closed", {mrNo, mrYes, closedBox}, {3, 2, 1}, {1, 3}},
        {"Yes, then closed", {mrYes, closedBox, mrNo}, {3, 2, 1}, {1, 2}},
    };
    // Images are visited from the last selected to the first. With "No, Yes, then closed" image 3
    // is kept, 2 deleted and 1 kept, leaving {1, 3}; with All at the first question only image 3
    // is asked and all three go.
    for (const Case& c : cases) {
        ResetAll();
        const std::vector<TImageRecord*> selected = {AddImage(1), AddImage(2), AddImage(3)};
        int modelCounter = 0;
        // A model on images 1 and 3 gives the detach callback references to clear; the callback
        // must run once per deleted image, which the detached count checks against the returned
        // count.
        TModelRecord* model = BuildStereoModel(ProjectModels, selected[0], selected[2], modelCounter);
        TDeleteDecisions decisions;
        std::vector<int> asked;
        int detached = 0;
        size_t answer = 0;
        const int deleted = DeleteImagesAsked(
            ProjectImages, selected, decisions,
            [&](const TImageRecord& image) {
                asked.push_back(image.ImageNumber);
                return c.answers.at(answer++);
            },
            [&](TImageRecord* image) {
                ++detached;
                if (model->LeftImage == image)
                    model->LeftImage = nullptr;
                if (model->RightImage == image)
                    model->RightImage = nullptr;
            });
        EXPECT_EQ(asked, c.asked) << c.what;
        EXPECT_EQ(Numbers(ProjectImages), c.left) << c.what;
        // The return value is the number of deleted images, here three minus the images left.
        EXPECT_EQ(deleted, 3 - static_cast<int>(c.left.size())) << c.what;
        EXPECT_EQ(detached, deleted) << c.what;
    }
}

TEST_F(TreeCommandRulesTest, DeleteCoordinatesAsksOnlyImagesWithPointsAndStopsAtAbort)
{
    struct Case {
        const char* what;
        std::vector<int> answers;
        std::vector<int> emptied;  // numbers whose points went
    };
    const std::vector<Case> cases = {
        {"All answers for the rest", {mrAll}, {1, 3, 4}},
        {"Yes, closed, Yes", {mrYes, closedBox, mrYes}, {1, 4}},
        {"Abort at the second", {mrYes, mrAbort}, {1}},
    };
    for (const Case& c : cases) {
        ResetAll();
        // Image 2 has no point list, so it is skipped and never asked, and the scripted answers go
        // to images 1, 3 and 4 in that order. With "Yes, closed, Yes" the lists of 1 and 4 are
        // emptied and 3 keeps its point; Abort at image 3 stops before 4.
        const std::vector<TImageRecord*> chosen = {AddImage(1), AddImage(2, false), AddImage(3), AddImage(4)};
        chosen[0]->ResidualRMSX = 5.0;
        size_t answer = 0;
        std::vector<int> asked, visited;
        const int count = DeleteImageCoordinatesAsked(
            chosen,
            [&](const TImageRecord& image) {
                asked.push_back(image.ImageNumber);
                return c.answers.at(answer++);
            },
            [&](TImageRecord* image) { visited.push_back(image->ImageNumber); });
        EXPECT_EQ(count, static_cast<int>(c.emptied.size())) << c.what;
        EXPECT_EQ(std::count(asked.begin(), asked.end(), 2), 0) << c.what;
        // An emptied image keeps its list object with Count 0 rather than losing it, while image
        // 2's list stays absent.
        std::vector<int> emptied;
        for (TImageRecord* image : chosen)
            if (image->ImagePoints && image->ImagePoints->Count == 0)
                emptied.push_back(image->ImageNumber);
        EXPECT_EQ(emptied, c.emptied) << c.what;
        EXPECT_FALSE(chosen[1]->ImagePoints) << c.what;
        // Image 1 is emptied in every case, and emptying also resets the residual value set to 5.0
        // above.
        EXPECT_DOUBLE_EQ(chosen[0]->ResidualRMSX, 0.0) << c.what;
        // Unlike deleting images, the visit callback sees image 1 first here.
        EXPECT_EQ(visited.front(), 1) << c.what;
    }
}

TEST_F(TreeCommandRulesTest, NamesTakeTheFirstFreeNumber)
{
    AddObject("Object1");
    AddObject("Object2");
    // Reports whether the name is already in ProjectObjects.
    const auto taken = [](const QString& name) { return ProjectObjects.IndexOf(name) >= 0; };
    // Numbering starts at 1 and takes the lowest free number: Object1 and Object2 exist, so
    // Object3; no "New camera" name exists, so New camera1.
    EXPECT_EQ(FirstFreeNumberedName("Object", taken), "Object3");
    EXPECT_EQ(FirstFreeNumberedName("New camera", taken), "New camera1");
    int counter = 0;
    // The caller's counter advances from 0 past every taken name and keeps the number used, and
    // the next call starts after it, so Object4 follows although Object3 was never added.
    EXPECT_EQ(NextCounterName("Object", counter, taken), "Object3");
    EXPECT_EQ(counter, 3);
    EXPECT_EQ(NextCounterName("Object", counter, taken), "Object4");
    EXPECT_EQ(ClipboardObjectName("Object1"), "Copy of Object1");
    // The paste name appends a number to the whole clipboard name, so "Copy of Object1" becomes
    // "Copy of Object11", then "Copy of Object12" once that exists.
    EXPECT_EQ(PastedObjectName(ProjectObjects, "Copy of Object1"), "Copy of Object11");
    AddObject("Copy of Object11");
    EXPECT_EQ(PastedObjectName(ProjectObjects, "Copy of Object1"), "Copy of Object12");
}

TEST_F(TreeCommandRulesTest, DuplicatesGetUniqueNumbersAndNamesAndOwnCopies)
{
    TImageRecord* one = AddImage(1);
    AddImage(2);
    TImageRecord* four = AddImage(4);
    // Duplicates are made from the last selected to the first: the copy of image 4 takes the
    // lowest free number 3, the copy of image 1 then 5, and both are appended at the end of the
    // list.
    const std::vector<TImageRecord*> made = DuplicateImages(ProjectImages, {one, four});
    ASSERT_EQ(made.size(), 2u);
    EXPECT_EQ(made[0]->ImageNumber, 3);  // the copy of 4, visited first
    EXPECT_EQ(made[0]->ImageFile, four->ImageFile);
    EXPECT_EQ(made[1]->ImageNumber, 5);
    EXPECT_EQ(made[1]->ImageFile, one->ImageFile);
    EXPECT_EQ(Numbers(ProjectImages), (std::vector<int>{1, 2, 4, 3, 5}));
    EXPECT_EQ(GetImageRecord(ProjectImages, 3), made[0]);
    ASSERT_TRUE(made[1]->ImagePoints);
    // Changing the copy's point must leave the original alone, so the point list is copied, not
    // shared.
    made[1]->ImagePoints->Points[0].X = 99.0;
    EXPECT_DOUBLE_EQ(one->ImagePoints->Points[0].X, 1.0);

    TBodyRecord* first = AddObject("Object1", 3);
    TBodyRecord* points = AddObject("Points", 2);
    // Object duplicates are named from the base "Object" with the first free number, not from
    // their source: the copy of Points, visited first, becomes Object2 with 2 points, and the copy
    // of Object1 becomes Object3 with its own 3-point list.
    const std::vector<TBodyRecord*> bodies = DuplicateObjects(ProjectObjects, {first, points});
    ASSERT_EQ(bodies.size(), 2u);
    EXPECT_EQ(Names(ProjectObjects), (QStringList{"Object1", "Points", "Object2", "Object3"}));
    EXPECT_EQ(bodies[0]->Points->Count, 2);
    EXPECT_EQ(bodies[1]->Points->Count, 3);
    EXPECT_NE(bodies[1]->Points.get(), first->Points.get());
}

TEST_F(TreeCommandRulesTest, CopiedEntriesPasteAgainAndAgainWithoutLinksToTheirSources)
{
    TImageRecord* one = AddImage(1);
    TImageRecord* two = AddImage(2);
    TBodyRecord* body = AddObject("Object1", 2);
    body->BodyActive = false;
    // Copying takes snapshots: the later change of image 1's file and the extra point on the body
    // must not reach what is pasted.
    CopyImagesToClipboard(ImageClipboard, {one, two});
    CopyObjectsToClipboard(ObjectClipboard, {body});
    ASSERT_EQ(ImageClipboard.Count(), 2);
    ASSERT_EQ(ObjectClipboard.Count(), 1);
    EXPECT_EQ(ObjectClipboard.Key(0), "Copy of Object1");
    // The clipboard copy is active although its source was made inactive.
    EXPECT_TRUE(ObjectClipboard.Object(0)->BodyActive);

    one->ImageFile = "changed.jpg";
    AddPointXYZ(*body->Points, ObjectPointAt(9, 9, 9, 77));

    // Each paste adds every clipboard entry again from the lowest free number, so two pastes of
    // two images give images 3 to 6.
    PasteImages(ProjectImages, ImageClipboard);
    PasteImages(ProjectImages, ImageClipboard);
    EXPECT_EQ(ProjectImages.Count(), 6);
    EXPECT_EQ(Numbers(ProjectImages), (std::vector<int>{1, 2, 3, 4, 5, 6}));
    // The clipboard holds the images in reverse selection order.
    EXPECT_EQ(GetImageRecord(ProjectImages, 3)->ImageFile, "/pictures/photo2.jpg");
    EXPECT_EQ(GetImageRecord(ProjectImages, 4)->ImageFile, "/pictures/photo1.jpg");

    PasteObjects(ProjectObjects, ObjectClipboard);
    PasteObjects(ProjectObjects, ObjectClipboard);
    // The second paste names its copy with the next free number instead of reusing the first
    // copy's name.
    EXPECT_EQ(Names(ProjectObjects), (QStringList{"Object1", "Copy of Object11", "Copy of Object12"}));
    // The pasted object has the 2 points it had at copy time, not the 3 its source holds now.
    EXPECT_EQ(ProjectObjects.Object(1)->Points->Count, 2);
}

TEST_F(TreeCommandRulesTest, SortingOrdersByNumberAndByOrdinalNameKeepingFlags)
{
    AddImage(3);
    AddImage(1);
    AddImage(2);
    // Sorting must only reorder; the memory total kept by the list stays the same.
    const double memory = ProjectImages.ImageMemoryTotal;
    SortImagesByNumber(ProjectImages);
    EXPECT_EQ(Numbers(ProjectImages), (std::vector<int>{1, 2, 3}));
    for (int i = 0; i < ProjectImages.Count(); ++i)
        EXPECT_EQ(ProjectImages.Key(i), QString::number(ProjectImages.Object(i)->ImageNumber));
    EXPECT_EQ(GetImageRecord(ProjectImages, 2), ProjectImages.Object(1));
    EXPECT_DOUBLE_EQ(ProjectImages.ImageMemoryTotal, memory);

    AddObject("object2")->BodyActive = false;
    AddObject("Object3");
    AddObject("Alpha");
    AddObject("Object10");
    SortObjectsByName(ProjectObjects);
    // Names compare by character code: capitals sort before lower case, and "Object10" before
    // "Object3" since '1' comes before '3'. The active flags travel with their bodies.
    EXPECT_EQ(Names(ProjectObjects), (QStringList{"Alpha", "Object10", "Object3", "object2"}));
    EXPECT_FALSE(ProjectObjects.Find("object2")->BodyActive);
    EXPECT_TRUE(ProjectObjects.Find("Alpha")->BodyActive);
    EXPECT_EQ(ProjectObjects.IndexOf("Object3"), 2);
}

TEST_F(TreeCommandRulesTest, StereoModelFromTheFirstTwoSelectedWithANewNumber)
{
    struct Case {
        std::vector<bool> selected;
        int left, right;
    };
    const std::vector<Case> cases = {
        {{true, true, true}, 0, 1},
        {{false, true, false, true, true}, 1, 3},
        {{false, true}, -1, -1},
        {{}, -1, -1},
    };
    // The pair holds the indices of the first two selected entries; with fewer than two selected
    // both are -1.
    for (const Case& c : cases) {
        const StereoImagePair pair = PickStereoImages(c.selected);
        EXPECT_EQ(pair.Left, c.left);
        EXPECT_EQ(pair.Right, c.right);
    }

    TImageRecord* a = AddImage(1);
    TImageRecord* b = AddImage(2);
    auto existing = std::make_unique<TModelRecord>();
    existing->ModelName = "Model1";
    ProjectModels.Add("Model1", std::move(existing));
    // The counter starts at 0 and is moved past Model1, which exists, so the new model is Model2,
    // the counter ends at 2 and the model is appended after Model1.
    int counter = 0;
    TModelRecord* model = BuildStereoModel(ProjectModels, a, b, counter);
    ASSERT_TRUE(model);
    EXPECT_EQ(counter, 2);
    EXPECT_EQ(model->ModelName, "Model2");
    EXPECT_EQ(model->LeftImage, a);
    EXPECT_EQ(model->RightImage, b);
    // Both images carry the new stereo-model number.
    EXPECT_EQ(a->StereoModelNumber, 2);
    EXPECT_EQ(b->StereoModelNumber, 2);
    EXPECT_EQ(ProjectModels.IndexOf("Model2"), 1);
    // A second model over the same images overwrites both images' stereo-model numbers with 3.
    TModelRecord* next = BuildStereoModel(ProjectModels, b, a, counter);
    EXPECT_EQ(next->ModelName, "Model3");
    EXPECT_EQ(a->StereoModelNumber, 3);
    EXPECT_EQ(b->StereoModelNumber, 3);
    // Without a right image no model is made and null is returned.
    EXPECT_FALSE(BuildStereoModel(ProjectModels, a, nullptr, counter));
}

}  // namespace

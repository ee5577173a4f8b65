// The project tree's model without a view: node texts, icons and records for each branch, and
// branch updates that change rows in place.

#include <gtest/gtest.h>

#include <QAbstractItemModelTester>
#include <QPersistentModelIndex>
#include <QSignalSpy>

#include "AppTestSupport.h"
#include "BodyFixtures.h"
#include "ProgramState.h"
#include "ProjectTreeModel.h"
#include "StereoModels.h"
#include "TestSupport.h"

namespace {

// Each test builds the model over the program's global project lists, so SetUp and TearDown reset
// that state around it; the tester member checks every model change, and any broken rule fails the
// test at once.
class ProjectTreeModelTest : public ::testing::Test {
protected:
    // Resetting comes before a new empty project exists, so Rebuild(true) starts from no records.
    // It yields the four group nodes under the project node.
    void SetUp() override
    {
        ResetStereoModels();
        ResetProgramState();
        CurrentProject = std::make_unique<TProjectParameters>();
        model.Rebuild(true);
    }
    // Records added by a test stay in the global lists, so they are cleared again here and the
    // next test starts from empty lists.
    void TearDown() override
    {
        ResetStereoModels();
        ResetProgramState();
    }

    // The raw pointer is taken before ownership moves into ProjectImages. Tests use it to find the
    // node and to change the record later.
    TImageRecord* addImage(int number, const QString& file)
    {
        auto image = std::make_unique<TImageRecord>();
        image->ImageNumber = number;
        image->ImageFile = file;
        TImageRecord* record = image.get();
        AddImageRecord(ProjectImages, std::move(image), false);
        return record;
    }
    // A file that exists, so that an unloaded bitmap is "not loaded" rather than missing.
    QString existingFile(const QString& name) const
    {
        folder.write(name, "x");
        return folder.file(name);
    }
    // Collects the display text of every child row in row order, so a whole branch is compared in
    // one expectation.
    QStringList texts(const QModelIndex& parent) const
    {
        QStringList result;
        for (int row = 0; row < model.rowCount(parent); ++row)
            result << model.data(model.index(row, 0, parent)).toString();
        return result;
    }
    // Same walk as texts(), but collects the icon number of each child through the model's Icon().
    QList<int> icons(const QModelIndex& parent) const
    {
        QList<int> result;
        for (int row = 0; row < model.rowCount(parent); ++row)
            result << model.Icon(model.index(row, 0, parent));
        return result;
    }
    QModelIndex images() const { return model.GroupIndex(TreeNodeKind::Images); }

    TempFolder folder;
    TProjectTreeModel model;
    // Declared after model, so the tester is built on a model that already exists and is destroyed
    // before it.
    QAbstractItemModelTester tester{&model, QAbstractItemModelTester::FailureReportingMode::Fatal};
};

}  // namespace

// Without a project only the root node exists, and the branch updates add no rows even though a
// camera and an image were added. Rebuild(true) alone brings the groups back with icons 2, 3, 10
// and 14.
TEST_F(ProjectTreeModelTest, WithoutAProjectOnlyTheProjectNodeShowsAndUpdatesDoNothing)
{
    CurrentProject.reset();
    model.Rebuild(false);
    // The image and camera go into the global lists while there is no project; the updates below
    // must still leave the root with no children.
    addImage(1, existingFile(QStringLiteral("a.png")));
    AddProjectCamera(std::make_unique<TCameraRecord>());
    model.UpdateCameras();
    model.UpdateImages();
    model.UpdateObjects();
    model.UpdateModels();
    ASSERT_EQ(model.rowCount(), 1);
    EXPECT_EQ(model.data(model.RootIndex()).toString(), QStringLiteral("Project"));
    EXPECT_EQ(model.Icon(model.RootIndex()), 1);
    EXPECT_EQ(model.rowCount(model.RootIndex()), 0);

    // CurrentProject is still null here, yet Rebuild(true) alone restores the four group nodes.
    model.Rebuild(true);
    EXPECT_EQ(texts(model.RootIndex()),
              QStringList({QStringLiteral("Cameras"), QStringLiteral("Images"), QStringLiteral("Objects"),
                           QStringLiteral("Stereo models")}));
    EXPECT_EQ(icons(model.RootIndex()), QList<int>({2, 3, 10, 14}));
}

// Image nodes read "number: file name". Their children depend on which parts the record has: an
// image with nothing set shows only a bitmap row and a camera row.
TEST_F(ProjectTreeModelTest, ImageNodesShowTheirPartsWithTexts)
{
    auto camera = std::make_unique<TCameraRecord>();
    camera->Camera = QStringLiteral("Nikon");
    TCameraRecord* nikon = AddProjectCamera(std::move(camera));

    TImageRecord* bare = addImage(3, existingFile(QStringLiteral("bare.png")));
    // The file is never written and the image is inactive. Its node gets icon 16 and its bitmap
    // child icon 18, against 3 and 7 for the bare image.
    TImageRecord* missing = addImage(4, folder.file(QStringLiteral("gone.png")));
    missing->ImageActive = false;
    TImageRecord* full = addImage(12, existingFile(QStringLiteral("full.png")));
    // With a 64x48 picture, a camera, 7 image points, an empty contour list, a stack of two images
    // and a description, six children appear in that order.
    full->Picture = std::make_unique<TmcmImage>(64, 48, IF_GREY8);
    full->Camera = nikon;
    full->ImagePoints = std::make_unique<TCoordinateListXY>();
    full->ImagePoints->Count = 7;
    full->Contours = std::make_unique<TKeyedList<TContour>>();
    full->ImageStack.push_back(std::make_unique<TmcmImage>(2, 2, IF_GREY8));
    full->ImageStack.push_back(std::make_unique<TmcmImage>(2, 2, IF_GREY8));
    full->ImageDescription = QStringLiteral("left wall");
    model.UpdateImages();

    EXPECT_EQ(texts(images()), QStringList({QStringLiteral("3: bare.png"), QStringLiteral("4: gone.png"),
                                            QStringLiteral("12: full.png")}));
    EXPECT_EQ(icons(images()), QList<int>({3, 16, 3}));

    // One expected branch per image: the child texts and their icons.
    struct Case {
        TImageRecord* image;
        QStringList texts;
        QList<int> icons;
    };
    const Case cases[] = {
        {bare, {QStringLiteral("Bitmap:  not loaded"), QStringLiteral("Camera:  not loaded")}, {7, 8}},
        {missing, {QStringLiteral("Bitmap:  not loaded"), QStringLiteral("Camera:  not loaded")}, {18, 8}},
        {full,
         {QStringLiteral("Bitmap: (64x48)"), QStringLiteral("Camera: Nikon"), QStringLiteral("Image coordinates: 7"),
          QStringLiteral("Contours: 0"), QStringLiteral("Image sequence: 2"), QStringLiteral("left wall")},
         {13, 6, 9, 17, 19, 20}},
    };
    // Every child row, not just the image node, maps back to the same image record and to the
    // Images group.
    for (const Case& c : cases) {
        const QModelIndex node = model.ImageIndex(c.image);
        ASSERT_TRUE(node.isValid()) << c.image->ImageNumber;
        EXPECT_EQ(model.Record(node), c.image);
        EXPECT_EQ(model.Kind(node), TreeNodeKind::Image);
        EXPECT_EQ(texts(node), c.texts) << c.image->ImageNumber;
        EXPECT_EQ(icons(node), c.icons) << c.image->ImageNumber;
        for (int row = 0; row < model.rowCount(node); ++row) {
            EXPECT_EQ(model.Record(model.index(row, 0, node)), c.image);
            EXPECT_EQ(model.GroupOf(model.index(row, 0, node)), TreeNodeKind::Images);
        }
    }
}

// Cameras, objects and models each get a node per record. A modified camera's text ends in '*'.
// The current object and the current model both show icon 5, an inactive object shows 15, and the
// others show 10.
TEST_F(ProjectTreeModelTest, CamerasObjectsAndModelsShowTheirNodes)
{
    for (const char* name : {"Alpha", "Beta"}) {
        auto camera = std::make_unique<TCameraRecord>();
        camera->Camera = QLatin1String(name);
        AddProjectCamera(std::move(camera));
    }
    // Object(1) is "Beta", so only its node text gains the '*'.
    ProjectCameras.Object(1)->Modified = true;

    std::unique_ptr<TBodyRecord> fixture = MakeFixtureBody();
    // The fixture body fills all four parts, and the expected child texts are taken from its own
    // counts.
    ProjectObjects.AddBody(fixture, QStringLiteral("Full"), true);
    TBodyRecord* empty = ProjectObjects.NewBody(QStringLiteral("Empty"));
    TBodyRecord* off = ProjectObjects.NewBody(QStringLiteral("Off"));
    off->BodyActive = false;
    CurrentObject = empty;

    TImageRecord* left = addImage(1, existingFile(QStringLiteral("l.png")));
    auto pair = std::make_unique<TModelRecord>();
    pair->LeftImage = left;
    TModelRecord* first = pair.get();
    ProjectModels.Add(QStringLiteral("Pair"), std::move(pair));
    ProjectModels.Add(QStringLiteral("Other"), std::make_unique<TModelRecord>());
    CurrentModel = first;

    model.UpdateCameras();
    model.UpdateObjects();
    model.UpdateModels();

    const QModelIndex cameras = model.GroupIndex(TreeNodeKind::Cameras);
    EXPECT_EQ(texts(cameras), QStringList({QStringLiteral("Alpha"), QStringLiteral("Beta*")}));
    EXPECT_EQ(icons(cameras), QList<int>({6, 6}));
    EXPECT_EQ(model.Record(model.index(1, 0, cameras)), ProjectCameras.Object(1));

    const QModelIndex objects = model.GroupIndex(TreeNodeKind::Objects);
    EXPECT_EQ(texts(objects), QStringList({QStringLiteral("Full"), QStringLiteral("Empty"), QStringLiteral("Off")}));
    EXPECT_EQ(icons(objects), QList<int>({10, 5, 15}));
    const QModelIndex full = model.index(0, 0, objects);
    const TBodyRecord& body = *ProjectObjects.Object(0);
    EXPECT_EQ(texts(full),
              QStringList({QStringLiteral("Object points: %1").arg(body.Points->Count),
                           QStringLiteral("Polygons: %1").arg(body.Polygons->Count()),
                           QStringLiteral("Point cloud/DTM: %1").arg(body.PointCloud->CloudCount),
                           QStringLiteral("Triangles: %1").arg(body.Triangles.TriangleCount)}));
    // Row 2 is the new inactive body "Off", which has no points, polygons, cloud or triangles, so
    // it has no children.
    EXPECT_EQ(model.rowCount(model.index(2, 0, objects)), 0);

    const QModelIndex models = model.GroupIndex(TreeNodeKind::Models);
    EXPECT_EQ(texts(models), QStringList({QStringLiteral("Pair"), QStringLiteral("Other")}));
    EXPECT_EQ(icons(models), QList<int>({5, 10}));
    const QModelIndex pairNode = model.index(0, 0, models);
    // A model node lists its left and right images. The right one is unset, so its row has empty
    // text, a null record and still the ModelImage kind.
    EXPECT_EQ(texts(pairNode), QStringList({QStringLiteral("1"), QString()}));
    EXPECT_EQ(icons(pairNode), QList<int>({3, 3}));
    EXPECT_EQ(model.Record(model.index(0, 0, pairNode)), left);
    EXPECT_EQ(model.Record(model.index(1, 0, pairNode)), nullptr);
    EXPECT_EQ(model.Kind(model.index(1, 0, pairNode)), TreeNodeKind::ModelImage);
}

// Persistent indexes taken before the updates stay valid only if rows are moved or kept, not
// rebuilt. That is how this test tells in-place updates from a reset.
TEST_F(ProjectTreeModelTest, BranchUpdatesKeepTheRowsThatStay)
{
    std::vector<TImageRecord*> records;
    for (int n = 1; n <= 5; ++n)
        records.push_back(addImage(n, existingFile(QStringLiteral("i%1.png").arg(n))));
    model.UpdateImages();
    // Image 2, its bitmap child and image 5 are tracked across the deletion, insertion and
    // reordering below.
    const QPersistentModelIndex second = model.ImageIndex(records[1]);
    const QPersistentModelIndex secondBitmap = model.index(0, 0, second);
    const QPersistentModelIndex fifth = model.ImageIndex(records[4]);

    // The spies start after the first update, so only the later updates are counted.
    QSignalSpy resets(&model, &QAbstractItemModel::modelReset);
    QSignalSpy inserts(&model, &QAbstractItemModel::rowsInserted);
    QSignalSpy removals(&model, &QAbstractItemModel::rowsAboutToBeRemoved);
    QSignalSpy changes(&model, &QAbstractItemModel::dataChanged);

    // Nothing changed: nothing is signalled.
    model.UpdateImages();
    EXPECT_EQ(inserts.size() + removals.size() + changes.size(), 0);

    // The first image goes, one comes at the end, the fifth gets points: only those rows change.
    TImageRecord* sixth = addImage(6, existingFile(QStringLiteral("i6.png")));
    // Image 1 leaves row 0, so images 2 to 6 now sit in rows 0 to 4. Adding points to image 5 adds
    // a third child after the bitmap and camera rows.
    DeleteImageRecord(ProjectImages, 0);
    records[4]->ImagePoints = std::make_unique<TCoordinateListXY>();
    model.UpdateImages();
    EXPECT_EQ(resets.size(), 0);
    EXPECT_EQ(removals.size(), 1);
    // The row removal and the reset count are asserted on their own; the two inserts are the new
    // image row and image 5's new coordinates row.
    ASSERT_EQ(inserts.size(), 2);  // the sixth image, and the coordinates child of the fifth
    EXPECT_TRUE(second.isValid());
    EXPECT_EQ(second.row(), 0);
    EXPECT_TRUE(secondBitmap.isValid());
    EXPECT_EQ(fifth.row(), 3);
    EXPECT_EQ(model.rowCount(fifth), 3);
    EXPECT_EQ(model.ImageIndex(sixth).row(), 4);
    // A null record has no node, so ImageIndex returns an invalid index.
    EXPECT_FALSE(model.ImageIndex(nullptr).isValid());

    // A new order moves rows instead of making them anew; the hash follows.
    std::vector<std::unique_ptr<TImageRecord>> taken;
    // Taking every image out and adding them back in reverse gives the order 6, 5, 4, 3, 2. Image
    // 2 therefore ends in row 4.
    while (ProjectImages.Count() > 0)
        taken.push_back(ProjectImages.Take(0));
    for (auto it = taken.rbegin(); it != taken.rend(); ++it)
        AddImageRecord(ProjectImages, std::move(*it), false);
    // Cleared so that only inserts caused by the reorder are counted, and there should be none.
    inserts.clear();
    model.UpdateImages();
    EXPECT_EQ(inserts.size(), 0);
    EXPECT_TRUE(second.isValid());
    EXPECT_EQ(second.row(), 4);
    for (int i = 0; i < ProjectImages.Count(); ++i)
        EXPECT_EQ(model.ImageIndex(ProjectImages.Object(i)).row(), i);
    EXPECT_EQ(texts(images()).first(), QStringLiteral("6: i6.png"));
    EXPECT_EQ(resets.size(), 0);
}

// UpdateImageStateIcons copies each image's StateCode into its bitmap child's icon and leaves the
// text unchanged.
TEST_F(ProjectTreeModelTest, StateIconsFollowTheStateCodesUpToAnImageWithoutNode)
{
    TImageRecord* first = addImage(1, existingFile(QStringLiteral("a.png")));
    model.UpdateImages();
    const QModelIndex bitmap = model.index(0, 0, model.ImageIndex(first));
    EXPECT_EQ(model.Icon(bitmap), 7);

    first->StateCode = 12;
    model.UpdateImageStateIcons();
    EXPECT_EQ(model.Icon(bitmap), 12);
    EXPECT_EQ(model.data(bitmap).toString(), QStringLiteral("Bitmap:  not loaded"));  // only the icon

    // An image listed ahead without a node of its own ends the pass before the first image.
    auto unlisted = std::make_unique<TImageRecord>();
    unlisted->ImageNumber = 2;
    unlisted->StateCode = 11;
    ProjectImages.Insert(0, QStringLiteral("2"), std::move(unlisted));
    first->StateCode = 13;
    model.UpdateImageStateIcons();
    EXPECT_EQ(model.Icon(bitmap), 12);
}

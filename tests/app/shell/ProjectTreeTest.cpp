// The project tree in the main window on the demo project: what it shows, the drags inside the
// tree and out of it onto the main window, and branch updates that expand their whole branch.

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QComboBox>
#include <QDropEvent>
#include <QMdiArea>
#include <QMimeData>
#include <QTreeView>
#include <QtTest/QTest>

#include "AppTestSupport.h"
#include "MessageForms.h"
#include "ModalRun.h"
#include "ProgramState.h"
#include "ProjectTree.h"
#include "Settings.h"
#include "StereoModels.h"
#include "TMainForm.h"
#include "CameraBrowserForm.h"
#include "CameraDialogs.h"

namespace {

class ProjectTreeTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        demo = CopyDemoProject(folder);
        dialogs.SignIn();
        form = std::make_unique<TMainForm>(QStringList{QStringLiteral("tevo"), demo});
        // The value is set after the form is built but before it is shown; the four images
        // asserted below must still be there, and the first test then expects their Bitmap nodes
        // to read "not loaded".
        ApplicationSettings.LoadWindows = 2;  // the project opens without bitmaps or windows
        form->resize(1200, 820);
        form->show();
        ASSERT_TRUE(CurrentProject);
        ASSERT_EQ(ProjectImages.Count(), 4);
        // Anything the sign-in and the project open put on screen is dropped here, so each test's
        // checks of dialogs.shown see only the dialogs its own steps raised.
        dialogs.shown.clear();
    }
    // The form is reset here, which destroys the main window before the fixture's folder and
    // environment members are destroyed.
    void TearDown() override { form.reset(); }

    TProjectTree& tree() { return form->ProjectTree(); }
    TProjectTreeModel& model() { return tree().Model(); }
    QTreeView& view() { return tree().View(); }
    // The index of the top-level branch node of the given kind (Cameras, Images, Objects, Models),
    // used as the parent for row lookups.
    QModelIndex group(TreeNodeKind kind) { return model().GroupIndex(kind); }
    // Collects the column-0 display text of each direct child of parent in row order; a parent
    // without rows gives an empty list.
    QStringList texts(const QModelIndex& parent)
    {
        QStringList result;
        for (int row = 0; row < model().rowCount(parent); ++row)
            result << model().data(model().index(row, 0, parent)).toString();
        return result;
    }
    // Selects the nodes as a user would before dragging them.
    void select(const QList<QModelIndex>& nodes)
    {
        // The old selection is cleared first so nodes chosen by an earlier step do not join this
        // drag.
        view().selectionModel()->clearSelection();
        for (const QModelIndex& node : nodes)
            view().selectionModel()->select(node, QItemSelectionModel::Select);
        // NoUpdate moves the current (focused) node to the first given node without touching the
        // selection just made; nodes must not be empty, because first() is called on it.
        view().selectionModel()->setCurrentIndex(nodes.first(), QItemSelectionModel::NoUpdate);
    }
    // Returns the kind the tree assigns to the selected nodes when the drag starts. The drop is a
    // separate call to ProjectTreeViewDragDrop, or an event sent to the main window.
    TreeDragKind drag(const QList<QModelIndex>& nodes)
    {
        select(nodes);
        return tree().ProjectTreeViewStartDrag();
    }

    // Declared first, so it is built before the temp folder, the dialog script and the form, and
    // destroyed after them.
    AppEnvironment environment;
    TempFolder folder;
    QString demo;
    DialogScript dialogs;
    std::unique_ptr<TMainForm> form;
};

}  // namespace

TEST_F(ProjectTreeTest, TheDemoProjectShowsItsImagesCameraAndObjects)
{
    EXPECT_EQ(form->ProjectNodeText(), QStringLiteral("Project: demo.tvj"));
    EXPECT_EQ(texts(group(TreeNodeKind::Cameras)), QStringList{QStringLiteral("DemoCamera")});
    EXPECT_EQ(texts(group(TreeNodeKind::Images)),
              QStringList({QStringLiteral("1: demo1.png"), QStringLiteral("2: demo2.png"), QStringLiteral("3: demo3.png"),
                           QStringLiteral("4: demo4.png")}));
    // The Objects branch has one row for each project object, so this holds for any demo object
    // count.
    EXPECT_EQ(model().rowCount(group(TreeNodeKind::Objects)), ProjectObjects.Count());
    const QModelIndex image = model().ImageIndex(ProjectImages.Object(0));
    // Only the first three children are compared: the bitmap state, the camera name and the count
    // of the image's measured points, in that row order.
    EXPECT_EQ(texts(image).mid(0, 3), QStringList({QStringLiteral("Bitmap:  not loaded"), QStringLiteral("Camera: DemoCamera"),
                                                   QStringLiteral("Image coordinates: %1")
                                                       .arg(ProjectImages.Object(0)->ImagePoints->Count)}));
    // Icon 7 is what the unloaded Bitmap child shows here; the drag-onto-window test expects it to
    // change to 12 once an image window opens.
    EXPECT_EQ(model().Icon(model().index(0, 0, image)), 7);
    EXPECT_TRUE(view().isExpanded(image));
    // After the open the project node is selected in the tree; the image combo shows the current image.
    ASSERT_TRUE(CurrentImage);
    // The selection lands on the project node, not on the current image, while the combo box still
    // tracks the current image by its number.
    EXPECT_EQ(view().currentIndex(), model().RootIndex());
    auto* combo = form->findChild<QComboBox*>(QStringLiteral("cbImageList"));
    ASSERT_TRUE(combo);
    EXPECT_EQ(combo->count(), 4);
    EXPECT_EQ(combo->currentText(), QString::number(CurrentImage->ImageNumber));

    // Set TEVO_SCREENSHOT to a PNG path to look at the tree as a user sees it.
    if (const QString shot = qEnvironmentVariable("TEVO_SCREENSHOT"); !shot.isEmpty()) {
        // Pending layout and paint events are handled first so that the grab shows the tree as
        // drawn.
        QCoreApplication::processEvents();
        // chopped(4) removes the last four characters, so a path like "/tmp/s.png" is saved as
        // "/tmp/s_tree.png".
        form->grab().save(shot.chopped(4) + QStringLiteral("_tree.png"));
    }

    // Closed, the tree holds the project node alone.
    dialogs.Press(mrNo);
    // The scripted No answers the question the close raises; CurrentProject is then expected to be
    // gone.
    form->Projektschliessen1Click();
    ASSERT_FALSE(CurrentProject);
    // One top-level row stays after the close: the project node, now with no children.
    EXPECT_EQ(model().rowCount(), 1);
    EXPECT_EQ(model().rowCount(model().RootIndex()), 0);
    EXPECT_EQ(form->ProjectNodeText(), QStringLiteral("<New project>"));
    // A later tree update must not bring the branches back while no project is open.
    form->UpdateProjectTree();
    EXPECT_EQ(model().rowCount(model().RootIndex()), 0);
    EXPECT_EQ(combo->count(), 0);
}

TEST_F(ProjectTreeTest, DraggingTheCameraOntoAnImageAsksBeforeItAssigns)
{
    TImageRecord* image = GetImageRecord(ProjectImages, 3);
    TCameraRecord* camera = ProjectCameras.Object(0);
    // With the camera cleared, the image's Camera child reads "not loaded", which gives the drop a
    // node that has no camera yet.
    image->Camera = nullptr;
    form->UpdateImageTree();
    // Row 1 under an image is its Camera child, the second of the rows the first test checked.
    const QModelIndex cameraChild = model().index(1, 0, model().ImageIndex(image));
    EXPECT_EQ(model().data(cameraChild).toString(), QStringLiteral("Camera:  not loaded"));
    EXPECT_EQ(model().Icon(cameraChild), 8);
    // Cleared so that the flag after each drop reflects only that drop.
    CurrentProject->Modified = false;

    // No comes first, so the image still has no camera when the Yes round runs. Each round drags
    // again because a drop resets DragKind to None.
    for (const int answer : {mrNo, mrYes}) {
        ASSERT_EQ(drag({model().index(0, 0, group(TreeNodeKind::Cameras))}), TreeDragKind::Camera);
        EXPECT_EQ(tree().DraggedRecord(), camera);
        dialogs.shown.clear();
        dialogs.Press(answer);
        // The drop targets the Camera child, which is what raises the question; the later loop
        // shows that drops on the Images node or on a camera ask nothing.
        tree().ProjectTreeViewDragDrop(cameraChild);
        ASSERT_EQ(dialogs.shown.size(), 1);
        EXPECT_EQ(dialogs.shown.first(), QStringLiteral("DemoCamera assigned to image3?"));
        EXPECT_EQ(tree().DragKind(), TreeDragKind::None);
        EXPECT_EQ(image->Camera, answer == mrYes ? camera : nullptr);
        EXPECT_EQ(CurrentProject->Modified, answer == mrYes);
    }
    EXPECT_EQ(model().data(cameraChild).toString(), QStringLiteral("Camera: DemoCamera"));
    EXPECT_EQ(model().Icon(cameraChild), 6);

    // Onto a camera or the images node itself nothing is asked.
    for (const QModelIndex& target : {group(TreeNodeKind::Images), model().index(0, 0, group(TreeNodeKind::Cameras))}) {
        // The drag kind is not checked here; only the missing question is.
        drag({model().index(0, 0, group(TreeNodeKind::Cameras))});
        dialogs.shown.clear();
        tree().ProjectTreeViewDragDrop(target);
        EXPECT_TRUE(dialogs.shown.isEmpty());
    }
}

TEST_F(ProjectTreeTest, AnImageDroppedOnAModelsSecondChildBecomesItsRightImage)
{
    // This model starts with a left image only, so its second child is free for the drop.
    auto pair = std::make_unique<TModelRecord>();
    pair->LeftImage = GetImageRecord(ProjectImages, 1);
    TModelRecord* model1 = pair.get();
    // The record moves into ProjectModels; model1 keeps a raw pointer for the checks below.
    ProjectModels.Add(QStringLiteral("Pair"), std::move(pair));
    // The update expands the new model node, as the branch-update test relies on as well.
    form->UpdateModelTree();
    const QModelIndex modelNode = model().index(0, 0, group(TreeNodeKind::Models));
    EXPECT_TRUE(view().isExpanded(modelNode));
    CurrentProject->Modified = false;
    TImageRecord* image = GetImageRecord(ProjectImages, 2);

    // Onto the model node itself nothing happens.
    ASSERT_EQ(drag({model().ImageIndex(image)}), TreeDragKind::Image);
    // A drop on the model node itself leaves both images and the modified flag unchanged.
    tree().ProjectTreeViewDragDrop(modelNode);
    EXPECT_EQ(model1->RightImage, nullptr);
    EXPECT_FALSE(CurrentProject->Modified);

    ASSERT_EQ(drag({model().ImageIndex(image)}), TreeDragKind::Image);
    // Row 1 under a model is the right-image slot, and row 0 is the left one.
    tree().ProjectTreeViewDragDrop(model().index(1, 0, modelNode));
    EXPECT_EQ(model1->RightImage, image);
    EXPECT_EQ(model1->LeftImage, GetImageRecord(ProjectImages, 1));
    EXPECT_TRUE(CurrentProject->Modified);
    // The two child rows show the image numbers of the left and right images.
    EXPECT_EQ(texts(modelNode), QStringList({QStringLiteral("1"), QStringLiteral("2")}));

    // A child node of an image drags its image too; onto the first child it becomes the left one.
    ASSERT_EQ(drag({model().index(0, 0, model().ImageIndex(ProjectImages.Object(3)))}), TreeDragKind::Image);
    tree().ProjectTreeViewDragDrop(model().index(0, 0, modelNode));
    EXPECT_EQ(model1->LeftImage, ProjectImages.Object(3));
}

TEST_F(ProjectTreeTest, ThreeImagesDraggedOntoTheMainWindowOpenThreeWindows)
{
    auto* area = form->findChild<QMdiArea*>(QStringLiteral("MdiArea"));
    ASSERT_TRUE(area);
    ASSERT_TRUE(area->subWindowList().isEmpty());
    CurrentProject->Modified = false;
    QList<QModelIndex> nodes;
    for (int i = 0; i < 3; ++i)
        nodes << model().ImageIndex(ProjectImages.Object(i));
    // Three image nodes together give the plural Images kind rather than Image.
    ASSERT_EQ(drag(nodes), TreeDragKind::Images);

    // The drop as the main window receives it at the end of a real drag (handed to the window's
    // event handler: outside a running drag the application does not deliver drop events).
    QMimeData mime;
    // Only the tree's own MIME type is set; the event handler is expected to take what it drags
    // from the tree, since DragKind is None after the drop.
    mime.setData(QLatin1String(TreeDragMimeType), QByteArrayLiteral("1"));
    // The point lies inside the 1200x820 window the fixture sized.
    QDropEvent drop(QPointF(600, 400), Qt::MoveAction, &mime, Qt::LeftButton, Qt::NoModifier);
    // QObject::event is public, while QWidget's override is protected. Calling through QObject
    // still dispatches virtually to the form's own handler.
    static_cast<QObject*>(form.get())->event(&drop);

    EXPECT_EQ(area->subWindowList().size(), 3);
    // All four images are checked: the three dragged ones get a window and their Bitmap icon
    // changes from 7 to 12, while the fourth keeps neither a window nor the new icon.
    for (int i = 0; i < 4; ++i) {
        const TImageRecord* image = ProjectImages.Object(i);
        EXPECT_EQ(image->Window != nullptr, i < 3) << i;
        EXPECT_EQ(model().Icon(model().index(0, 0, model().ImageIndex(image))), i < 3 ? 12 : 7) << i;
    }
    EXPECT_TRUE(CurrentProject->Modified);
    EXPECT_EQ(tree().DragKind(), TreeDragKind::None);
    EXPECT_TRUE(dialogs.shown.isEmpty());
}

TEST_F(ProjectTreeTest, MovingAnObjectMarksTheProjectOnlyWhenItsPlaceChanged)
{
    // Two objects are needed so that a drop on row 1 can swap them.
    ASSERT_GE(ProjectObjects.Count(), 2);
    TBodyRecord* first = ProjectObjects.Object(0);
    TBodyRecord* second = ProjectObjects.Object(1);
    const QModelIndex objects = group(TreeNodeKind::Objects);
    CurrentProject->Modified = false;

    // Onto itself: the order stays and so does the modified flag.
    ASSERT_EQ(drag({model().index(0, 0, objects)}), TreeDragKind::Object);
    // A drop on its own node leaves both the order and the modified flag unchanged.
    tree().ProjectTreeViewDragDrop(model().index(0, 0, objects));
    EXPECT_EQ(ProjectObjects.Object(0), first);
    EXPECT_FALSE(CurrentProject->Modified);

    ASSERT_EQ(drag({model().index(0, 0, objects)}), TreeDragKind::Object);
    // Dropping the first object on the second node puts it in the second place, so the two swap.
    tree().ProjectTreeViewDragDrop(model().index(1, 0, objects));
    EXPECT_EQ(ProjectObjects.Object(0), second);
    EXPECT_EQ(ProjectObjects.Object(1), first);
    // A lookup by body name still finds the moved record, so the name index follows the reorder.
    EXPECT_EQ(ProjectObjects.Find(first->Body), first);
    EXPECT_TRUE(CurrentProject->Modified);
    EXPECT_EQ(model().Record(model().index(1, 0, objects)), first);
}

TEST_F(ProjectTreeTest, BranchUpdatesExpandEveryNodeAndKeepTheSelection)
{
    // What the user collapsed opens again with the next update of its branch, new nodes too.
    const QModelIndex second = model().ImageIndex(ProjectImages.Object(1));
    view().collapse(second);
    view().collapse(group(TreeNodeKind::Images));
    // Taken before the image and model updates; it is checked later to show that updates of other
    // branches keep the selection.
    const QModelIndex objectNode = model().index(0, 0, group(TreeNodeKind::Objects));

    // A changed description shows as the image node's last child after the next update.
    ProjectImages.Object(0)->ImageDescription = QStringLiteral("new text");
    auto image = std::make_unique<TImageRecord>();
    image->ImageNumber = 9;
    image->ImageFile = folder.file(QStringLiteral("demo1.png"));
    AddImageRecord(ProjectImages, std::move(image), false);
    // The update re-expands the collapsed Images node and the second image, and expands the new
    // image's node too.
    form->UpdateImageTree();
    EXPECT_TRUE(view().isExpanded(group(TreeNodeKind::Images)));
    // The loop runs over five images now: the four from the demo plus the added number 9.
    for (int i = 0; i < ProjectImages.Count(); ++i)
        EXPECT_TRUE(view().isExpanded(model().ImageIndex(ProjectImages.Object(i)))) << "image " << i + 1;
    EXPECT_EQ(texts(model().ImageIndex(ProjectImages.Object(0))).last(), QStringLiteral("new text"));

    // A stereo model's node likewise.
    auto pair = std::make_unique<TModelRecord>();
    pair->LeftImage = ProjectImages.Object(0);
    pair->RightImage = ProjectImages.Object(1);
    ProjectModels.Add(QStringLiteral("Pair"), std::move(pair));
    form->UpdateModelTree();
    const QModelIndex modelNode = model().index(0, 0, group(TreeNodeKind::Models));
    ASSERT_TRUE(modelNode.isValid());
    // Both nodes are collapsed and the branch is updated again, to show that an update re-expands
    // an existing node as well as a new one.
    view().collapse(modelNode);
    view().collapse(group(TreeNodeKind::Models));
    form->UpdateModelTree();
    EXPECT_TRUE(view().isExpanded(group(TreeNodeKind::Models)));
    EXPECT_TRUE(view().isExpanded(model().index(0, 0, group(TreeNodeKind::Models))));

    select({objectNode});
    // Updates of the object and camera branches must leave the object node selected.
    form->UpdateObjectTree();
    form->UpdateCameraTree();
    EXPECT_TRUE(view().selectionModel()->isSelected(objectNode));

    form->SelectAllImageNodes();
    const QModelIndexList selected = view().selectionModel()->selectedIndexes();
    // Five image nodes are expected, the four demo images and the one added above; no child node
    // is selected.
    EXPECT_EQ(selected.size(), 5);
    for (const QModelIndex& index : selected)
        EXPECT_EQ(model().Kind(index), TreeNodeKind::Image);
}

// Copy on a node under an image ("Bitmap", "Camera", ...) copies that image, once, as the image's own
// node does; Paste then adds it under a new number.
TEST_F(ProjectTreeTest, CopyOnANodeUnderAnImageCopiesTheImage)
{
    TImageRecord* image = ProjectImages.Object(2);
    const QModelIndex imageNode = model().ImageIndex(image);
    ASSERT_GT(model().rowCount(imageNode), 0);
    struct Case {
        const char* what;
        QList<QModelIndex> nodes;
    };
    // Each case must leave exactly one clipboard entry, so an image and its own sub-node count
    // once and a second copy does not add to the first.
    const Case cases[] = {
        {"the image node", {imageNode}},
        {"its first sub-node", {model().index(0, 0, imageNode)}},
        {"the image and its sub-node", {imageNode, model().index(0, 0, imageNode)}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        select(c.nodes);
        form->Command(QStringLiteral("PopupBildKopieren1"))->trigger();
        ASSERT_EQ(ImageClipboard.Count(), 1);
        EXPECT_EQ(ImageClipboard.Object(0)->ImageFile, image->ImageFile);
    }
    const int before = ProjectImages.Count();
    // Paste adds one image to the project, whatever the clipboard held before it.
    form->Command(QStringLiteral("PopupBildEinfuegen1"))->trigger();
    EXPECT_EQ(ProjectImages.Count(), before + 1);
}

// Build stereo model on three selected images takes the first two in tree order; both get the new
// model's number as their stereo-model number.
TEST_F(ProjectTreeTest, BuildStereoModelGivesBothImagesTheNewModelNumber)
{
    // The number 2 asserted below follows from this start value of the counter.
    NewModelCounter = 1;
    TImageRecord* first = ProjectImages.Object(0);
    TImageRecord* second = ProjectImages.Object(1);
    TImageRecord* third = ProjectImages.Object(2);
    // Three images are selected, but the model takes only the first two; the third keeps
    // stereo-model number 0.
    select({model().ImageIndex(first), model().ImageIndex(second), model().ImageIndex(third)});
    form->Command(QStringLiteral("PopupBildStereomodellbilden1"))->trigger();
    ASSERT_TRUE(CurrentModel);
    EXPECT_EQ(CurrentModel->LeftImage, first);
    EXPECT_EQ(CurrentModel->RightImage, second);
    EXPECT_EQ(first->StereoModelNumber, 2);
    EXPECT_EQ(second->StereoModelNumber, 2);
    EXPECT_EQ(third->StereoModelNumber, 0);
}

// Activate with an image selected before an object takes the object: another branch's record is never
// made the current object.
TEST_F(ProjectTreeTest, ActivateInAMixedSelectionTakesTheFocusedBranchsRecord)
{
    ASSERT_GT(ProjectObjects.Count(), 0);
    TImageRecord* image = ProjectImages.Object(0);
    const QModelIndex objectNode = model().index(0, 0, group(TreeNodeKind::Objects));
    TBodyRecord* body = static_cast<TBodyRecord*>(model().Record(objectNode));
    ASSERT_TRUE(body);
    // Cleared so that the assertion proves the command set the current object.
    CurrentObject = nullptr;
    view().selectionModel()->clearSelection();
    // The image is selected before the object, but the focus is on the object node; the command
    // must follow the focused branch.
    view().selectionModel()->select(model().ImageIndex(image), QItemSelectionModel::Select);
    view().selectionModel()->select(objectNode, QItemSelectionModel::Select);
    view().selectionModel()->setCurrentIndex(objectNode, QItemSelectionModel::NoUpdate);
    form->Command(QStringLiteral("PopupObjektAuswaehlen1"))->trigger();
    EXPECT_EQ(CurrentObject, body);
    // The chosen record must be a member of the project's object list.
    EXPECT_GE(ProjectObjects.IndexOfObject(CurrentObject), 0);
}

// Cameras loaded in the camera browser show in the tree's Cameras branch at once.
TEST_F(ProjectTreeTest, CamerasLoadedInTheBrowserShowInTheTree)
{
    // Registered so the camera browser can open as a dialog that the script can catch.
    RegisterCameraDialogs();
    QFile source(folder.file(QStringLiteral("DemoCamera.cam")));
    ASSERT_TRUE(source.open(QIODevice::ReadOnly));
    QByteArray text = source.readAll();
    // The copy is renamed so that loading it adds a second camera instead of another DemoCamera.
    text.replace("Camera=DemoCamera", "Camera=Other");
    const QString library = folder.path() + QStringLiteral("/library");
    ASSERT_TRUE(QDir().mkpath(library));
    QFile other(library + QStringLiteral("/Other.cam"));
    ASSERT_TRUE(other.open(QIODevice::WriteOnly));
    other.write(text);
    other.close();
    // The callback runs while the command's dialog is open inside trigger(), so capturing library
    // by reference is valid for its whole run.
    dialogs.Then([&library](QDialog& dialog) {
        auto* browser = dynamic_cast<TCameraBrowserForm*>(&dialog);
        ASSERT_TRUE(browser);
        browser->SetFolder(library);
        ASSERT_EQ(browser->RowCount(), 1);
        browser->SelectRows({0});
        browser->ButtonLoadClick();
    });
    form->Command(QStringLiteral("KameraBrowser1"))->trigger();
    // Zero pending steps means the scripted callback was used up by this command.
    EXPECT_EQ(dialogs.pending(), 0);
    EXPECT_EQ(ProjectCameras.Count(), 2);
    EXPECT_EQ(texts(group(TreeNodeKind::Cameras)), (QStringList{QStringLiteral("DemoCamera"), QStringLiteral("Other")}));

    // OK marks the project modified also when no camera was chosen.
    CurrentProject->Modified = false;
    dialogs.Then([](QDialog& dialog) {
        auto* browser = dynamic_cast<TCameraBrowserForm*>(&dialog);
        ASSERT_TRUE(browser);
        // An empty selection loads no camera, so the count stays at two while OK still sets the
        // modified flag.
        browser->SelectRows({});
        browser->ButtonLoadClick();
    });
    form->Command(QStringLiteral("KameraBrowser1"))->trigger();
    EXPECT_EQ(dialogs.pending(), 0);
    EXPECT_EQ(ProjectCameras.Count(), 2);
    EXPECT_TRUE(CurrentProject->Modified);
}

// The project tree's mouse handling and the commands of its popup menus: selecting, loading and
// showing images, their bitmaps, and creating, deleting, duplicating, copying, pasting and sorting
// the entries of the four branches. The decisions and names come from TreeCommandRules.

#include "TMainForm.h"

#include <QAction>
#include <QApplication>
#include <QFileDialog>
#include <QItemSelectionModel>
#include <QMenu>
#include <QTreeView>

#include <algorithm>

#include "Bodies.h"
#include "CameraNewForm.h"
#include "CameraRecord.h"
#include "ChildForm.h"
#include "CommandContracts.h"
#include "ImageCommandRules.h"
#include "ImageRecord.h"
#include "ImageWindows.h"
#include "MessageForms.h"
#include "ModalRun.h"
#include "PixelAccess.h"
#include "ProgramCursors.h"
#include "ProgramState.h"
#include "ProjectTree.h"
#include "SelectForms.h"
#include "Settings.h"
#include "StatusCodes.h"
#include "StereoModels.h"
#include "TreeCommandRules.h"

namespace {

// Help topic passed with every confirmation and save question that the tree commands show.
const QString treeHelp = QStringLiteral("Projektbaum");

// True only for a valid node that lies inside the given branch and is not the branch node itself.
// For example, an image entry under Images gives true, while the Images branch node and an invalid
// index both give false.
bool isUnder(const TProjectTreeModel& model, const QModelIndex& node, TreeNodeKind group)
{
    return node.isValid() && model.GroupOf(node) == group && model.Kind(node) != group;
}

// Casts the model's untyped record pointer to T without any check, so callers choose T from the
// branch that the node was already tested to lie in.
template <typename T>
T* recordOf(const TProjectTreeModel& model, const QModelIndex& node)
{
    return static_cast<T*>(model.Record(node));
}

// Builds the status text "number:file name" from the part of the path after the last forward or
// back slash. For example, number 7 with "C:\pics/a.jpg" finds '/' at 7 and '\' at 2, keeps
// "a.jpg" and gives "7:a.jpg". With no slash both searches give -1, mid(0) keeps the whole name.
QString statusOf(const TImageRecord& image)
{
    const int cut = std::max(image.ImageFile.lastIndexOf(QLatin1Char('/')), image.ImageFile.lastIndexOf(QLatin1Char('\\')));
    return QString::number(image.ImageNumber) + QLatin1Char(':') + image.ImageFile.mid(cut + 1);
}

// The tree's deletions: Yes deletes what the user made, so Return answers No.
int askConfirmation(const QString& text, bool withAll)
{
    // The All button is offered only when the caller can apply one answer to the rest of a
    // multiple deletion; Help is always present.
    const MessageButtons buttons =
        withAll ? ButtonSet({MessageButton::Yes, MessageButton::No, MessageButton::All, MessageButton::Help})
                : ButtonSet({MessageButton::Yes, MessageButton::No, MessageButton::Help});
    // The returned button code goes to TDeleteDecisions or is compared with mrYes by the callers.
    return ShowMessageBoxHelp(text, MessageKind::Confirmation, buttons, ReturnAnswer(QuestionYes::ReplacesOtherData),
                              treeHelp);
}

}  // namespace

// ---- Selection -----------------------------------------------------------------------------------

std::vector<QModelIndex> TMainForm::SelectedTreeNodes() const
{
    // Every selected index is copied in the order the selection model reports, which need not be
    // tree order; an empty selection gives an empty vector.
    const QModelIndexList rows = projectTree_->selectionModel()->selectedIndexes();
    return {rows.begin(), rows.end()};
}

// Prefers the current index, but only while it is still selected; otherwise takes the first
// selected index, and returns an invalid index when nothing is selected.
QModelIndex TMainForm::SelectedTreeNode() const
{
    const QItemSelectionModel* selection = projectTree_->selectionModel();
    const QModelIndex current = selection->currentIndex();
    if (current.isValid() && selection->isSelected(current))
        return current;
    const QModelIndexList rows = selection->selectedIndexes();
    return rows.isEmpty() ? QModelIndex() : rows.first();
}

// True for an image entry or any node below it that carries a record; the Images branch node and
// record-less nodes are excluded.
bool TMainForm::imageNodeWithRecord(const QModelIndex& node) const
{
    const TProjectTreeModel& model = projectTreeControl_->Model();
    return isUnder(model, node, TreeNodeKind::Images) && model.Record(node) != nullptr;
}

// Null does nothing. A window is only brought forward if the image already has one, never created,
// but the status panel is always updated.
void TMainForm::showImagesOfStatus(TImageRecord* image)
{
    if (!image)
        return;
    if (image->Window)
        ShowImageWindow(image);
    ShowStatusText(1, statusOf(*image));
}

// Chooses the popup from the branch the node belongs to. The Images branch node and every node
// under it share the image menu. Outside the four branches only the project root gets a menu; any
// other node, or an invalid one, gives null.
QMenu* TMainForm::SelectTreePopupMenu(const QModelIndex& node) const
{
    if (!node.isValid())
        return nullptr;
    const TProjectTreeModel& model = projectTreeControl_->Model();
    switch (model.GroupOf(node)) {
    case TreeNodeKind::Cameras: return PopupMenu(QStringLiteral("PopupMenuCameraTree"));
    case TreeNodeKind::Images:
        return model.Kind(node) == TreeNodeKind::Images || isUnder(model, node, TreeNodeKind::Images)
                   ? PopupMenu(QStringLiteral("PopupMenuImageTree"))
                   : nullptr;
    case TreeNodeKind::Objects: return PopupMenu(QStringLiteral("PopupMenuObjectTree"));
    case TreeNodeKind::Models: return PopupMenu(QStringLiteral("PopupMenuModelTree"));
    default: break;
    }
    return model.Kind(node) == TreeNodeKind::Project ? PopupMenu(QStringLiteral("PopupMenuProjectTree")) : nullptr;
}

// ---- Tree events ---------------------------------------------------------------------------------

void TMainForm::connectTreeEvents()
{
    // Custom policy makes the view emit the click position instead of showing a default menu; the
    // handler uses it both for indexAt and for mapping to global coordinates.
    projectTree_->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(projectTree_, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& position) { ProjectTreeViewContextPopup(position); });
    connect(projectTree_, &QAbstractItemView::clicked, this, [this] { ProjectTreeViewClick(); });
    connect(projectTree_, &QAbstractItemView::doubleClicked, this, [this] { ProjectTreeViewDblClick(); });
    // The object menu re-reads the Visible mark each time it opens, so the check follows whichever
    // object is selected at that moment.
    if (QMenu* objects = PopupMenu(QStringLiteral("PopupMenuObjectTree")))
        connect(objects, &QMenu::aboutToShow, this, &TMainForm::PopupMenuObjectTreePopup);
    // Made checkable here so that setChecked in PopupMenuObjectTreePopup shows as a tick.
    if (QAction* visible = Command(QStringLiteral("PopupObjektAktiv1")))
        visible->setCheckable(true);
}

// Prepares the node under the mouse, updates the current image and menu state, and returns the
// menu that fits it. With show false the menu is returned unshown. A click on empty space returns
// null and leaves the selection untouched.
QMenu* TMainForm::ProjectTreeViewContextPopup(const QPoint& position, bool show)
{
    const QModelIndex node = projectTree_->indexAt(position);
    if (!node.isValid())
        return nullptr;
    // A node of the selection keeps the others selected, so that commands reach all of them.
    QItemSelectionModel* selection = projectTree_->selectionModel();
    // Right-clicking outside the selection replaces it with that node; right-clicking inside it
    // only moves the focus.
    selection->setCurrentIndex(node, selection->isSelected(node) ? QItemSelectionModel::NoUpdate
                                                                 : QItemSelectionModel::ClearAndSelect);
    QMenu* popup = SelectTreePopupMenu(node);
    // Only image nodes change CurrentImage; on other nodes the previous current image stays and
    // its window is still raised below.
    if (imageNodeWithRecord(node))
        CurrentImage = recordOf<TImageRecord>(projectTreeControl_->Model(), node);
    if (CurrentImage && CurrentImage->Window)
        ShowImageWindow(CurrentImage);
    // Runs before the popup opens so the menu's enabled items match the node just made current.
    UpdateMenuState();
    if (popup && show)
        popup->popup(projectTree_->viewport()->mapToGlobal(position));
    return popup;
}

// Keeps the current record in step with a left click. A camera-branch node sets CurrentCamera, an
// Images branch node clears CurrentImage, and an image node sets and shows it. An object node
// refreshes the Visible mark; clicks on other branches change nothing but the menu state.
void TMainForm::ProjectTreeViewClick()
{
    const TProjectTreeModel& model = projectTreeControl_->Model();
    const QModelIndex node = SelectedTreeNode();
    if (isUnder(model, node, TreeNodeKind::Cameras)) {
        CurrentCamera = recordOf<TCameraRecord>(model, node);
    } else if (node.isValid() && model.GroupOf(node) == TreeNodeKind::Images) {
        CurrentImage = model.Kind(node) == TreeNodeKind::Images ? nullptr : recordOf<TImageRecord>(model, node);
        showImagesOfStatus(CurrentImage);
    } else if (isUnder(model, node, TreeNodeKind::Objects)) {
        PopupMenuObjectTreePopup();
    }
    UpdateMenuState();
}

// Sets the Visible tick from the first selected object-branch node. It returns early when the
// focused node is not in the Objects branch or the action is missing. A node without record leaves
// the tick as it was.
void TMainForm::PopupMenuObjectTreePopup()
{
    const TProjectTreeModel& model = projectTreeControl_->Model();
    const std::vector<QModelIndex> nodes = SelectedTreeNodes();
    QAction* visible = Command(QStringLiteral("PopupObjektAktiv1"));
    if (!visible || nodes.empty() || !isUnder(model, SelectedTreeNode(), TreeNodeKind::Objects))
        return;
    // Mends a mixed selection reading an image's record as an object for the "Visible" mark.
    for (const QModelIndex& n : nodes)
        if (isUnder(model, n, TreeNodeKind::Objects)) {
            if (const auto* body = recordOf<TBodyRecord>(model, n))
                visible->setChecked(body->BodyActive);
            break;
        }
}

// Opens the editor that fits the double-clicked node; every path ends with a menu-state refresh.
void TMainForm::ProjectTreeViewDblClick()
{
    const TProjectTreeModel& model = projectTreeControl_->Model();
    const QModelIndex node = SelectedTreeNode();
    if (!node.isValid())
        return;
    const TreeNodeKind kind = model.Kind(node);
    const TreeNodeKind group = model.GroupOf(node);
    // The object properties dialog opens at the given page and rebuilds the object tree after it
    // closes, whatever the result.
    auto objectProperties = [this](int page) {
        RunDialogCommand({.Dialog = "TObjectPropertiesForm", .Modifies = true,
                          .Before = [page](QDialog& dialog) {
                              SetDialogPage(dialog, page);
                          },
                          .After = [this](QDialog&, int) { UpdateObjectTree(); }});
    };
    // The image properties dialog is run as a kept dialog at the given page; the caller rebuilds
    // the image tree afterwards.
    auto imageProperties = [this](int page) {
        RunDialogCommand({.Dialog = "TImagePropertiesForm", .Kept = true, .Modifies = true, .Before = [page](QDialog& dialog) {
                              SetDialogPage(dialog, page);
                          }});
    };
    // Goes through the named action, so the double click takes the same path as the menu item; a
    // missing action is ignored.
    auto click = [this](const char* item) {
        if (QAction* action = Command(QLatin1String(item)))
            action->trigger();
    };
    // A project that already has branches opens its properties; an empty one starts a new project.
    if (kind == TreeNodeKind::Project) {
        if (model.HasGroups())
            PopupBildEigenschaften1Click();
        else
            NeuesProjekt1Click();
    } else if (kind == TreeNodeKind::Cameras) {
        // Only an empty camera branch opens the camera list.
        if (model.rowCount(node) == 0)
            click("KameraListe1");
    } else if (kind == TreeNodeKind::Camera) {
        // The camera is looked up by the node's row in ProjectCameras, which ties tree rows to
        // list order. A row beyond the list gives null and no list is opened.
        CurrentCamera = node.row() < ProjectCameras.Count() ? ProjectCameras.Object(node.row()) : nullptr;
        if (CurrentCamera)
            click("KameraListe1");
    } else if (group == TreeNodeKind::Objects) {
        // The Objects branch node keeps CurrentObject. An object node uses its own record; a node
        // one level below uses its parent's.
        if (kind != TreeNodeKind::Objects) {
            const QModelIndex object = kind == TreeNodeKind::Object ? node : node.parent();
            CurrentObject = recordOf<TBodyRecord>(model, object);
        }
        // Page 0 for the branch and object nodes, page 2 for the nodes below an object.
        objectProperties(kind == TreeNodeKind::Objects || kind == TreeNodeKind::Object ? 0 : 2);
    } else if (group == TreeNodeKind::Models) {
        // The Models branch node keeps CurrentModel. A model node takes its own record, and a
        // model's image node takes the parent's and shows that model's image windows instead of
        // opening the model list.
        if (kind == TreeNodeKind::Model)
            CurrentModel = recordOf<TModelRecord>(model, node);
        if (kind == TreeNodeKind::ModelImage) {
            CurrentModel = recordOf<TModelRecord>(model, node.parent());
            if (TImageWindowManager* windows = ImageWindows())
                windows->ShowModelImageWindows(CurrentModel);
            UpdateModelTree();
        } else {
            click("Modelle1");
        }
    } else if (kind == TreeNodeKind::Images) {
        Bildladen1Click();
    } else if (auto* image = recordOf<TImageRecord>(model, node)) {
        CurrentImage = image;
        switch (kind) {
        case TreeNodeKind::ImageCamera:
            RunDialogCommand({.Dialog = "TCameraNewForm", .Modifies = true,
                              .After = [this](QDialog&, int) { UpdateCameraTree(); }});
            break;
        case TreeNodeKind::ImageBitmap: {
            // The wait cursor lasts only while the window is shown, until the end of this block.
            TWaitCursor wait;
            ShowImageWindow(image);
            break;
        }
        case TreeNodeKind::ImageCoordinates: imageProperties(3); break;
        case TreeNodeKind::ImageContours: imageProperties(5); break;
        case TreeNodeKind::ImageSequence: imageProperties(6); break;
        default: imageProperties(0); break;
        }
        UpdateImageTree();
    }
    UpdateMenuState();
}

// ---- Selecting images ----------------------------------------------------------------------------

// The handlers that begin no command refresh the menu themselves: the selection, the current image
// or model they change would otherwise leave items greyed or enabled until the next click.
void TMainForm::PopupAlleBilderauswaehlen1Click()
{
    // SelectAllImageNodes selects the image entries before the menu state is recomputed.
    SelectAllImageNodes();
    UpdateMenuState();
}

// Selects exactly the images chosen in the number dialog. A missing project or a cancelled dialog
// changes nothing.
void TMainForm::PopupNummernauswaehlen1Click()
{
    if (!CurrentProject)
        return;
    std::vector<TImageRecord*> chosen;
    if (!ChooseImages(chosen))
        return;
    // Repaints are held off while the selection is rebuilt, and the mode is switched so that
    // several images can stay selected.
    projectTree_->setUpdatesEnabled(false);
    projectTree_->setSelectionMode(QAbstractItemView::ExtendedSelection);
    QItemSelectionModel* selection = projectTree_->selectionModel();
    selection->clearSelection();
    const TProjectTreeModel& model = projectTreeControl_->Model();
    for (TImageRecord* image : chosen) {
        // The last chosen image ends as current. An empty choice clears the selection but keeps
        // the previous current image.
        CurrentImage = image;
        selection->select(model.ImageIndex(image), QItemSelectionModel::Select);
    }
    projectTree_->setUpdatesEnabled(true);
    showImagesOfStatus(CurrentImage);
    UpdateMenuState();
}

// ---- Files, windows and bitmaps ------------------------------------------------------------------

void TMainForm::PopupBilddateiOeffnen1Click()
{
    if (!CurrentImage || !CurrentProject)
        return;
    BeginMenuCommand(Command(QStringLiteral("PopupBilddateiOeffnen1")), 0);
    // The image is kept so that it is set current again after the modal dialog.
    TImageRecord* image = CurrentImage;
    QFileDialog dialog(this);
    SetUpImageOpenDialog(dialog, CurrentFolder);
    dialog.setFileMode(QFileDialog::ExistingFile);
    dialog.setNameFilters(ImageOpenFileFilters());
    dialog.selectFile(image->ImageFile);
    if (RunModal(dialog) == QDialog::Accepted && !dialog.selectedFiles().isEmpty()) {
        // The old picture is unloaded before the file name changes.
        UnloadImage(*image);
        image->ImageFile = dialog.selectedFiles().first();
        // A LoadWindows setting of 2 or more leaves the new file unloaded; below 2 it is loaded at
        // once and shown when loading succeeds.
        if (ApplicationSettings.LoadWindows < 2) {
            TWaitCursor wait;
            if (LoadImagePicture(*image))
                ShowImageWindow(image);
        }
    }
    CurrentProject->Modified = true;
    CurrentImage = image;
    RefreshViews();
    UpdateImageTree();
    EndMenuCommand();
}

// Shows the image windows of every selected image node; recomputeEach also selects the command
// name and marks the project modified. Non-image nodes become null entries, so the progress bar
// counts every selected node.
void TMainForm::showImageWindowsOfSelection(bool recomputeEach)
{
    if (!CurrentProject)
        return;
    BeginMenuCommand(Command(recomputeEach ? QStringLiteral("PopupBildfenster1")
                                           : QStringLiteral("PopupLadenundBildfenster1")),
                     0);
    const std::vector<QModelIndex> nodes = SelectedTreeNodes();
    std::vector<TImageRecord*> images;
    for (const QModelIndex& node : nodes)
        images.push_back(imageNodeWithRecord(node) ? recordOf<TImageRecord>(projectTreeControl_->Model(), node)
                                                   : nullptr);
    // The memory total is computed once before the loop, and again before each image when
    // recomputeEach is set.
    UpdateImageMemory(ProjectImages);
    MeasureAbortFlag = false;
    const bool many = images.size() > 1;
    if (many)
        ShowProgressBar();
    for (size_t i = 0; i < images.size(); ++i) {
        if (recomputeEach)
            UpdateImageMemory(ProjectImages);
        // The large-data warning appears at most once while the settings flag stays set; Abort
        // ends the loop before the current image.
        if (ProjectImages.ImageMemoryTotal > ImageLoadMemoryLimit && !ApplicationSettings.LargeImageWarningShown) {
            ApplicationSettings.LargeImageWarningShown = 1;
            const int answer = ShowMessageBox(
                QStringLiteral("Total data size of images is very large!\rYou should remove image windows or bitmaps."),
                MessageKind::Warning, ButtonSet({MessageButton::OK, MessageButton::Abort, MessageButton::Help}),
                Status::VeryLargeImageData);
            if (answer == mrAbort)
                break;
        }
        if (images[i] && !ApplicationSettings.LargeImageWarningShown)
            ShowImageWindow(images[i]);
        if (many) {
            // Percent done after image i; for example the third of four nodes gives 3*100/4 = 75.
            SetProgressPosition(static_cast<int>((i + 1) * 100 / images.size()));
            // Processing events lets the progress bar's abort set MeasureAbortFlag, which is
            // checked right after.
            QCoreApplication::processEvents();
            if (MeasureAbortFlag)
                break;
        }
    }
    if (many)
        HideProgressBar();
    // Cleared again so that a later measurement does not start already aborted.
    MeasureAbortFlag = false;
    if (recomputeEach)
        CurrentProject->Modified = true;
    RefreshViews();
    UpdateImageTree();
    EndMenuCommand();
}

void TMainForm::PopupLadenundBildfenster1Click()
{
    showImageWindowsOfSelection(false);
}

void TMainForm::PopupBildfenster1Click()
{
    showImageWindowsOfSelection(true);
}

// Selects every image first, so that loading and showing cover all of them.
void TMainForm::tbLoadAllImagesClick()
{
    PopupAlleBilderauswaehlen1Click();
    PopupLadenundBildfenster1Click();
}

// Loads the picture of each selected image node. An open window is told that its picture changed,
// and the memory total is recomputed after each load. Two selected nodes of the same image load it
// twice.
void TMainForm::PopupBitmapLaden1Click()
{
    BeginMenuCommand(Command(QStringLiteral("PopupBitmapLaden1")), 0);
    const TProjectTreeModel& model = projectTreeControl_->Model();
    for (const QModelIndex& node : SelectedTreeNodes()) {
        if (!imageNodeWithRecord(node))
            continue;
        TImageRecord* image = recordOf<TImageRecord>(model, node);
        {
            TWaitCursor wait;
            LoadImagePicture(*image);
        }
        if (auto* window = dynamic_cast<TChildForm1*>(image->Window))
            window->PictureChanged();
        UpdateImageMemory(ProjectImages);
    }
    RefreshViews();
    UpdateImageTree();
    EndMenuCommand();
    if (CurrentProject)
        CurrentProject->Modified = true;
}

// Gives each selected image without a picture a blank RGB picture in the background color, sized
// from its interior orientation.
void TMainForm::PopupBitmapErzeugen1Click()
{
    BeginMenuCommand(Command(QStringLiteral("PopupBitmapErzeugen1")), 0);
    const TProjectTreeModel& model = projectTreeControl_->Model();
    for (const QModelIndex& node : SelectedTreeNodes()) {
        if (!imageNodeWithRecord(node))
            continue;
        TImageRecord* image = recordOf<TImageRecord>(model, node);
        if (image->Picture)
            continue;
        // The assigned camera's interior wins over the image's own; zero or negative sizes are
        // skipped.
        const InteriorOrientation& size = image->Camera ? image->Camera->Interior : image->Orientation.Interior;
        if (size.Sx <= 0 || size.Sy <= 0)
            continue;
        // A picture above the memory limit is not made.
        if (double(size.Sx) * size.Sy * 3.0 > ImageLoadMemoryLimit)
            continue;
        if (auto picture = CreateImage(IF_RGB24, size.Sx, size.Sy, LayoutSettings.BackgroundColor)) {
            // The new blank picture is marked modified before the image takes ownership of it.
            picture->SetModified(true);
            image->Picture = std::move(picture);
        }
    }
    RefreshViews();
    UpdateImageTree();
    EndMenuCommand();
    if (CurrentProject)
        CurrentProject->Modified = true;
}

// Unloads the pictures of the selected images. Records are gathered first, then each picture is
// dropped; an unsaved picture triggers a save question before that happens.
void TMainForm::PopupBitmapEntfernen1Click()
{
    BeginMenuCommand(Command(QStringLiteral("PopupBitmapEntfernen1")), 0);
    const TProjectTreeModel& model = projectTreeControl_->Model();
    std::vector<TImageRecord*> images;
    for (const QModelIndex& node : SelectedTreeNodes())
        if (imageNodeWithRecord(node))
            images.push_back(recordOf<TImageRecord>(model, node));
    for (TImageRecord* image : images) {
        if (!image->Picture)
            continue;
        // Unloading closes the window without its question: a drawing only in its copy went unasked.
        if (HasUnsavedPicture(*image) &&
            ShowMessageBoxHelp(QStringLiteral("Save new or modified images?"), MessageKind::Confirmation,
                               ButtonSet({MessageButton::Yes, MessageButton::No, MessageButton::Help}), treeHelp) == mrYes)
            if (TImageWindowManager* windows = ImageWindows())
                windows->SaveUnsavedPicture(image);
        // On No, or when no window manager exists, the picture is unloaded without saving.
        UnloadImage(*image);
    }
    RefreshViews();
    UpdateImageTree();
    EndMenuCommand();
    if (CurrentProject)
        CurrentProject->Modified = true;
}

// ---- New, delete, duplicate, copy, paste ---------------------------------------------------------

void TMainForm::PopupNeuesBild1Click()
{
    const TProjectTreeModel& model = projectTreeControl_->Model();
    const QModelIndex node = SelectedTreeNode();
    if (!node.isValid())
        return;
    BeginMenuCommand(Command(QStringLiteral("PopupNeuesBild1")), 0);
    bool changed = false;
    const TreeNodeKind kind = model.Kind(node);
    if (kind == TreeNodeKind::Cameras) {
        // For cameras the project counts as changed only when the dialog is accepted.
        RunDialogCommand({.Dialog = "TCameraNewForm", .After = [&](QDialog&, int result) {
                              UpdateCameraTree();
                              changed = result == QDialog::Accepted;
                          }});
    } else if (model.GroupOf(node) == TreeNodeKind::Images) {
        TImageWindowManager* windows = ImageWindows();
        // The image counter lives in the window manager; without one, numbering starts from 0 and
        // nothing is stored back.
        int counter = windows ? windows->NewImageCounter : 0;
        // Against the images' file names: the list's entries are numbers, which no "Image" name meets, so a new
        // image could take another's file name and replace its picture when saved.
        const QString name = NextCounterName(QStringLiteral("Image"), counter, [](const QString& text) {
            for (int i = 0; i < ProjectImages.Count(); ++i)
                if (ProjectImages.Object(i)->ImageFile == text)
                    return true;
            return false;
        });
        if (windows)
            windows->NewImageCounter = counter;
        // Without a file there is no bitmap to load.
        const auto keep = ApplicationSettings.LoadWindows;
        // LoadWindows is set to 2 only around AddImageToProject and then restored to the user's
        // value.
        ApplicationSettings.LoadWindows = 2;
        TImageRecord* image = AddImageToProject(nullptr, name, 0);
        ApplicationSettings.LoadWindows = keep;
        // A failed add keeps the previous current image.
        if (image)
            CurrentImage = image;
        UpdateImageTree();
        changed = true;
    } else if (kind == TreeNodeKind::Objects) {
        const QString name = NextCounterName(QStringLiteral("Object"), NewObjectCounter, [](const QString& text) {
            TBodyRecord* body = nullptr;
            // GetBody gives an index of 0 or more when an object of that name exists, which makes
            // the name taken.
            return ProjectObjects.GetBody(text, body) >= 0;
        });
        if (TBodyRecord* body = ProjectObjects.NewBody(name))
            CurrentObject = body;
        UpdateObjectTree();
        changed = true;
    } else if (kind == TreeNodeKind::Models) {
        const QString name = NextCounterName(QStringLiteral("Model"), NewModelCounter,
                                             [](const QString& text) { return ProjectModels.IndexOf(text) >= 0; });
        auto model = std::make_unique<TModelRecord>();
        model->ModelName = name;
        // The pointer is kept before ownership moves into ProjectModels, so it can become the
        // current model.
        TModelRecord* made = model.get();
        ProjectModels.Add(name, std::move(model));
        CurrentModel = made;
        UpdateModelTree();
        changed = true;
    }
    if (CurrentProject && changed)
        CurrentProject->Modified = true;
    EndMenuCommand();
}

// Deletes or unlinks whatever the selected nodes stand for. Answers and aborts are shared across
// the whole selection through TDeleteDecisions. The tree is rebuilt once at the end, and the
// project is marked modified even if nothing was deleted.
void TMainForm::PopupBildEntfernen1Click()
{
    const TProjectTreeModel& model = projectTreeControl_->Model();
    const std::vector<QModelIndex> nodes = SelectedTreeNodes();
    // Records first: deleting changes the tree only at the end.
    struct Item {
        TreeNodeKind Kind;
        TreeNodeKind Group;
        void* Record;
        void* ParentRecord;
    };
    std::vector<Item> items;
    for (const QModelIndex& node : nodes)
        items.push_back({model.Kind(node), model.GroupOf(node), model.Record(node), model.Record(node.parent())});
    TDeleteDecisions decisions;
    // Each question goes through Decide, so one answer can cover the remaining items and an abort
    // stops the loop.
    auto ask = [&decisions](const QString& text, bool withAll) {
        return decisions.Decide([&] { return askConfirmation(text, withAll); });
    };
    // The snapshot is processed from the last selected item to the first.
    for (auto it = items.rbegin(); it != items.rend() && !decisions.Aborted(); ++it) {
        const Item& item = *it;
        if (item.Kind == TreeNodeKind::Camera) {
            // The camera list's own removal asks and unlinks the images; its answers stay its own.
            auto* camera = static_cast<TCameraRecord*>(item.Record);
            // A camera already removed from the list is skipped.
            if (ProjectCameras.IndexOfObject(camera) >= 0)
                TCameraNewForm::RemoveCameraConfirmed(camera, true);
        } else if (item.Group == TreeNodeKind::Objects && item.Kind == TreeNodeKind::Object) {
            auto* body = static_cast<TBodyRecord*>(item.Record);
            const int index = ProjectObjects.IndexOfObject(body);
            // Mends a crash: the stereo models and the frames kept the deleted object.
            if (ask(DeleteObjectQuestion(body->Body), true) && index >= 0)
                DeleteProjectObject(index);
        } else if (item.Kind == TreeNodeKind::ModelImage) {
            auto* owner = static_cast<TModelRecord*>(item.ParentRecord);
            auto* image = static_cast<TImageRecord*>(item.Record);
            // Only the link to the model is cleared; the image itself stays in the project.
            if (owner && image && ProjectModels.IndexOfObject(owner) >= 0) {
                if (owner->LeftImage == image)
                    owner->LeftImage = nullptr;
                else if (owner->RightImage == image)
                    owner->RightImage = nullptr;
            }
        } else if (item.Kind == TreeNodeKind::Model) {
            auto* stereo = static_cast<TModelRecord*>(item.Record);
            const int index = ProjectModels.IndexOfObject(stereo);
            if (ask(DeleteObjectQuestion(stereo->ModelName), true) && index >= 0)
                ProjectModels.DeleteModel(index);
        } else if (item.Kind == TreeNodeKind::Image) {
            auto* image = static_cast<TImageRecord*>(item.Record);
            // Each image is passed alone, with its own numbered question. The callback detaches it
            // from the stereo models that refer to it.
            DeleteImagesAsked(
                ProjectImages, {image}, decisions,
                [](const TImageRecord& record) { return askConfirmation(DeleteImageQuestion(record.ImageNumber), true); },
                [this](TImageRecord* record) {
                    if (TImageWindowManager* windows = ImageWindows())
                        windows->DetachImageFromModels(record);
                });
            // Once the image is no longer in the list, CurrentImage is cleared.
            if (ProjectImages.IndexOfObject(image) < 0)
                CurrentImage = nullptr;
        } else if (item.Group == TreeNodeKind::Images && item.Record) {
            auto* image = static_cast<TImageRecord*>(item.Record);
            // A sub-node whose image was already deleted by an earlier item is skipped.
            if (ProjectImages.IndexOfObject(image) < 0)
                continue;
            if (item.Kind == TreeNodeKind::ImageBitmap && image->Picture) {
                // The bitmap question offers no All, so each bitmap is asked about separately.
                if (decisions.Decide([&] { return askConfirmation(DeleteBitmapQuestion(image->ImageNumber), false); }))
                    UnloadImage(*image);
            } else if (item.Kind == TreeNodeKind::ImageCamera) {
                // The camera is unlinked from the image without a question.
                image->Camera = nullptr;
            }
        }
    }
    // The memory total and the tree are refreshed once, after all deletions.
    UpdateImageMemory(ProjectImages);
    UpdateProjectTree();
    UpdateMenuState();
    if (CurrentProject)
        CurrentProject->Modified = true;
}

// Duplicates the selected objects, images, cameras and models. Objects and images go through their
// own helpers; cameras and models are copied here, last selected first, each under the first free
// numbered name. The project is marked modified only when something was added.
void TMainForm::PopupBildDuplizieren1Click()
{
    if (!CurrentProject)
        return;
    BeginMenuCommand(Command(QStringLiteral("PopupBildDuplizieren1")), 0);
    const TProjectTreeModel& model = projectTreeControl_->Model();
    std::vector<TImageRecord*> images;
    std::vector<TBodyRecord*> bodies;
    std::vector<TCameraRecord*> cameras;
    std::vector<TModelRecord*> models;
    for (const QModelIndex& node : SelectedTreeNodes()) {
        if (isUnder(model, node, TreeNodeKind::Objects) && model.Record(node))
            bodies.push_back(recordOf<TBodyRecord>(model, node));
        else if (imageNodeWithRecord(node))
            images.push_back(recordOf<TImageRecord>(model, node));
        else if (isUnder(model, node, TreeNodeKind::Cameras) && model.Record(node))
            cameras.push_back(recordOf<TCameraRecord>(model, node));
        else if (model.Kind(node) == TreeNodeKind::Model)
            models.push_back(recordOf<TModelRecord>(model, node));
    }
    bool changed = !DuplicateObjects(ProjectObjects, bodies).empty();
    const size_t duplicated = DuplicateImages(ProjectImages, images).size();
    // Each image added to the project advances the counter that names new images.
    if (TImageWindowManager* windows = ImageWindows())
        windows->NewImageCounter += static_cast<int>(duplicated);
    changed = duplicated > 0 || changed;
    for (auto it = cameras.rbegin(); it != cameras.rend(); ++it) {
        auto copy = std::make_unique<TCameraRecord>();
        // The copy takes the camera's data and then gets its own free "New camera" name, so the
        // list stays free of duplicate names.
        CopyCameraRecord(**it, copy.get());
        copy->Camera = FirstFreeNumberedName(QStringLiteral("New camera"),
                                             [](const QString& name) { return ProjectCameras.IndexOf(name) >= 0; });
        ProjectCameras.AddCamera(std::move(copy));
        changed = true;
    }
    for (auto it = models.rbegin(); it != models.rend(); ++it) {
        const QString name =
            FirstFreeNumberedName(QStringLiteral("Model"), [](const QString& text) { return ProjectModels.IndexOf(text) >= 0; });
        auto copy = std::make_unique<TModelRecord>();
        CopyModel(**it, copy.get());
        // The copied model refers to the same left and right images as the original.
        copy->LeftImage = (*it)->LeftImage;
        copy->RightImage = (*it)->RightImage;
        copy->ModelName = name;
        ProjectModels.Add(name, std::move(copy));
        changed = true;
    }
    if (changed)
        CurrentProject->Modified = true;
    UpdateProjectTree();
    UpdateMenuState();
    EndMenuCommand();
}

// Puts the selected objects and images on their clipboards. An image whose entry and sub-nodes are
// all selected is copied once; objects are passed as selected.
void TMainForm::PopupBildKopieren1Click()
{
    if (!CurrentProject)
        return;
    BeginMenuCommand(Command(QStringLiteral("PopupBildKopieren1")), 0);
    const TProjectTreeModel& model = projectTreeControl_->Model();
    std::vector<TImageRecord*> images;
    std::vector<TBodyRecord*> bodies;
    for (const QModelIndex& node : SelectedTreeNodes()) {
        if (isUnder(model, node, TreeNodeKind::Objects) && model.Record(node))
            bodies.push_back(recordOf<TBodyRecord>(model, node));
        else if (imageNodeWithRecord(node)) {
            // A sub-node ("Bitmap", "Camera", ...) carries its image's record.
            TImageRecord* image = recordOf<TImageRecord>(model, node);
            if (std::find(images.begin(), images.end(), image) == images.end())
                images.push_back(image);
        }
    }
    CopyObjectsToClipboard(ObjectClipboard, bodies);
    CopyImagesToClipboard(ImageClipboard, images);
    UpdateProjectTree();
    UpdateMenuState();
    EndMenuCommand();
}

// Pastes the image clipboard into the project; an empty clipboard or no project does nothing.
void TMainForm::PopupBildEinfuegen1Click()
{
    if (!CurrentProject || ImageClipboard.Count() == 0)
        return;
    BeginMenuCommand(Command(QStringLiteral("PopupBildEinfuegen1")), 0);
    const size_t pasted = PasteImages(ProjectImages, ImageClipboard).size();
    // Each image added to the project advances the counter that names new images.
    if (TImageWindowManager* windows = ImageWindows())
        windows->NewImageCounter += static_cast<int>(pasted);
    if (pasted > 0)
        CurrentProject->Modified = true;
    UpdateImageMemory(ProjectImages);
    UpdateImageTree();
    UpdateMenuState();
    EndMenuCommand();
}

// Pastes the object clipboard; the project is marked modified only when at least one object was
// added.
void TMainForm::PopupObjektEinfuegen1Click()
{
    if (!CurrentProject || ObjectClipboard.Count() == 0)
        return;
    BeginMenuCommand(Command(QStringLiteral("PopupObjektEinfuegen1")), 0);
    if (!PasteObjects(ProjectObjects, ObjectClipboard).empty())
        CurrentProject->Modified = true;
    UpdateObjectTree();
    UpdateMenuState();
    EndMenuCommand();
}

// ---- Sort, visible, activate ---------------------------------------------------------------------

void TMainForm::PopupBilderSortieren1Click()
{
    // Reorders the image list by number, and the tree is rebuilt to show the new order.
    SortImagesByNumber(ProjectImages);
    UpdateImageTree();
    if (CurrentProject)
        CurrentProject->Modified = true;
    UpdateMenuState();
}

void TMainForm::PopupObjektSortieren1Click()
{
    SortObjectsByName(ProjectObjects);
    UpdateObjectTree();
    if (CurrentProject)
        CurrentProject->Modified = true;
    UpdateMenuState();
}

// Flips the Visible flag of each selected object-branch node that has a record, walking from the
// last selected to the first.
void TMainForm::PopupObjektAktiv1Click()
{
    const TProjectTreeModel& model = projectTreeControl_->Model();
    const std::vector<QModelIndex> nodes = SelectedTreeNodes();
    for (auto it = nodes.rbegin(); it != nodes.rend(); ++it)
        if (isUnder(model, *it, TreeNodeKind::Objects))
            if (auto* body = recordOf<TBodyRecord>(model, *it))
                body->BodyActive = !body->BodyActive;
    UpdateObjectTree();
    UpdateMenuState();
}

// Makes the first selected object current and visible, or the model of the first selected model
// node current, depending on the focused node's branch.
void TMainForm::PopupObjektAuswaehlen1Click()
{
    const TProjectTreeModel& model = projectTreeControl_->Model();
    const std::vector<QModelIndex> nodes = SelectedTreeNodes();
    const QModelIndex node = SelectedTreeNode();
    if (nodes.empty())
        return;
    // The first selected node of the focused node's branch: in a mixed selection another branch's record
    // is no object or model (an image's record was made the current object and written into).
    const auto firstUnder = [&](TreeNodeKind group) {
        // Always finds at least the focused node, since SelectedTreeNode returns one of the
        // selected nodes.
        for (const QModelIndex& n : nodes)
            if (isUnder(model, n, group))
                return n;
        return QModelIndex();
    };
    if (isUnder(model, node, TreeNodeKind::Objects)) {
        if (auto* body = recordOf<TBodyRecord>(model, firstUnder(TreeNodeKind::Objects))) {
            CurrentObject = body;
            body->BodyActive = true;
        }
        UpdateObjectTree();
    } else if (isUnder(model, node, TreeNodeKind::Models)) {
        const QModelIndex front = firstUnder(TreeNodeKind::Models);
        // A model's image node stands for the model above it.
        const QModelIndex first = model.Kind(front) == TreeNodeKind::ModelImage ? front.parent() : front;
        if (auto* stereo = recordOf<TModelRecord>(model, first))
            CurrentModel = stereo;
        UpdateModelTree();
    }
    // The object and model commands follow the new current object or model at once.
    UpdateMenuState();
}

// ---- Properties ----------------------------------------------------------------------------------

void TMainForm::PopupBildEigenschaften1Click()
{
    const TProjectTreeModel& model = projectTreeControl_->Model();
    const QModelIndex node = SelectedTreeNode();
    if (!node.isValid())
        return;
    BeginMenuCommand(Command(QStringLiteral("PopupBildEigenschaften1")), 0);
    bool changed = false;
    auto accepted = [&changed](QDialog&, int result) { changed = changed || result == QDialog::Accepted; };
    // The row of the entry right below the branch node that the node lies in; -1 for the branch
    // node itself (the branch nodes sit below the root).
    // Mends a sub-node's own row among its siblings naming an unrelated object, model or camera.
    auto branchRow = [](QModelIndex index) {
        // Counts the ancestors with a valid parent: a top-level node gives 0, a branch node 1, an
        // entry 2. For example, a sub-node at depth 3 under entry row 4 climbs once and gives 4.
        auto depth = [](QModelIndex i) {
            int d = 0;
            for (; i.parent().isValid(); i = i.parent())
                ++d;
            return d;
        };
        if (depth(index) < 2)
            return -1;
        while (depth(index) > 2)
            index = index.parent();
        return index.row();
    };
    const TreeNodeKind group = model.GroupOf(node);
    if (model.Kind(node) == TreeNodeKind::Project) {
        RunDialogCommand({.Dialog = "TProjectForm"});
    } else if (group == TreeNodeKind::Cameras) {
        const int row = branchRow(node);
        // An out-of-range row keeps the previous current camera.
        if (row >= 0 && row < ProjectCameras.Count())
            CurrentCamera = ProjectCameras.Object(row);
        if (TCameraRecord* camera = CurrentCamera) {
            // The editor shows once; OK marks the camera modified.
            RunDialogCommand({.Dialog = "TEditCameraForm", .Kept = true,
                              .Before = [camera](QDialog& dialog) {
                                  if (auto* editor = dynamic_cast<TCameraEditor*>(&dialog))
                                      editor->SetCamera(camera);
                              },
                              .After = [&](QDialog& dialog, int result) {
                                  accepted(dialog, result);
                                  if (result == QDialog::Accepted)
                                      camera->Modified = true;
                              }});
        }
        UpdateCameraTree();
    } else if (group == TreeNodeKind::Images && model.Kind(node) != TreeNodeKind::Images) {
        // The image dialog opens only when there is a current image.
        if (CurrentImage)
            RunDialogCommand({.Dialog = "TImagePropertiesForm", .Kept = true, .After = accepted});
        UpdateImageTree();
    } else if (group == TreeNodeKind::Objects) {
        // The Objects branch node keeps the current object and opens its page 0.
        const int row = model.Kind(node) == TreeNodeKind::Objects ? -1 : branchRow(node);
        if (row >= 0 && row < ProjectObjects.Count())
            CurrentObject = ProjectObjects.Object(row);
        RunDialogCommand({.Dialog = "TObjectPropertiesForm", .Before = [](QDialog& dialog) {
                              SetDialogPage(dialog, 0);
                          }, .After = accepted});
        UpdateObjectTree();
    } else if (group == TreeNodeKind::Models) {
        const int row = model.Kind(node) == TreeNodeKind::Models ? -1 : branchRow(node);
        if (row >= 0 && row < ProjectModels.Count())
            CurrentModel = ProjectModels.Object(row);
        RunDialogCommand({.Dialog = "TModelPropertiesForm", .After = accepted});
        // "-> Object" adds an object: both branches are rebuilt, as after the menu command.
        UpdateModelTree();
        UpdateObjectTree();
    }
    // The accepted lambda turns changed on for any accepted dialog, and it never turns it back
    // off.
    if (changed && CurrentProject)
        CurrentProject->Modified = true;
    RefreshViews();
    EndMenuCommand();
}

// ---- Stereo models -------------------------------------------------------------------------------

void TMainForm::PopupBildStereomodellbilden1Click()
{
    BeginMenuCommand(Command(QStringLiteral("PopupBildStereomodellbilden1")), 0);
    const TProjectTreeModel& model = projectTreeControl_->Model();
    const QModelIndex group = model.GroupIndex(TreeNodeKind::Images);
    const QItemSelectionModel* selection = projectTree_->selectionModel();
    std::vector<bool> selected;
    std::vector<TImageRecord*> images;
    for (int row = 0; row < model.rowCount(group); ++row) {
        const QModelIndex child = model.index(row, 0, group);
        selected.push_back(selection->isSelected(child));
        images.push_back(recordOf<TImageRecord>(model, child));
    }
    const StereoImagePair pair = PickStereoImages(selected);
    if (pair.Left >= 0 && pair.Right >= 0) {
        if (TModelRecord* made = BuildStereoModel(ProjectModels, images[size_t(pair.Left)], images[size_t(pair.Right)],
                                                  NewModelCounter)) {
            CurrentModel = made;
            UpdateModelTree();
            if (CurrentProject)
                CurrentProject->Modified = true;
        }
    }
    EndMenuCommand();
}

// Swaps the left and right image of the model node in focus; any other node only refreshes the
// menu.
void TMainForm::PopupModellBildertauschen1Click()
{
    const TProjectTreeModel& model = projectTreeControl_->Model();
    const QModelIndex node = SelectedTreeNode();
    if (model.Kind(node) != TreeNodeKind::Model)
        return;
    if (auto* stereo = recordOf<TModelRecord>(model, node)) {
        CurrentModel = stereo;
        std::swap(stereo->LeftImage, stereo->RightImage);
        if (CurrentProject)
            CurrentProject->Modified = true;
        UpdateModelTree();
    }
    UpdateMenuState();
}

// Shows the current model's image windows when there is a model and a window manager.
void TMainForm::PopupModelleBilderanzeigen1Click()
{
    if (CurrentModel)
        if (TImageWindowManager* windows = ImageWindows())
            windows->ShowModelImageWindows(CurrentModel);
    UpdateMenuState();
}

// Recomputes the residual RMS of every image in the list; null entries are skipped.
void TMainForm::UpdateAllImageStatistics()
{
    for (int i = 0; i < ProjectImages.Count(); ++i)
        if (TImageRecord* image = ProjectImages.Object(i))
            ComputeResidualRMS(*image);
}

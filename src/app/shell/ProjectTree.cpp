/*
 * Adds widget behaviour on top of TProjectTreeModel. The view turns Qt drags into calls of the
 * tree's drag handlers. TProjectTree ties the model, the view and an optional image combo to the
 * global project lists (CurrentProject, ProjectImages, ProjectObjects, ProjectModels). Each Update
 * call has the model bring one branch in line with its list, then restores what the view needs
 * after that: expansion, selection and the combo's rows. A drag keeps its kind and record in
 * dragKind_ and dragged_ from ProjectTreeViewStartDrag until a drop or a freed record clears them,
 * so a drop does nothing unless a start came first.
 */
#include "ProjectTree.h"

#include <QComboBox>
#include <QDrag>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QItemSelectionModel>
#include <QMimeData>
#include <QPainter>
#include <QPixmap>

#include <algorithm>

#include "Bodies.h"
#include "CameraRecord.h"
#include "CoordinatesTable.h"
#include "CoordinatesTableFrame.h"
#include "FrameRegistry.h"
#include "ImageRecord.h"
#include "ImageWindowHost.h"
#include "InteriorOrientation.h"
#include "MainServices.h"
#include "MessageForms.h"
#include "ModalRun.h"
#include "ProgramState.h"
#include "RecentProjects.h"
#include "Settings.h"
#include "StatusCodes.h"
#include "StereoModels.h"

namespace {

// Help topic shown with the camera-assignment question and with its size error in
// ProjectTreeViewDragDrop.
const QString cameraHelp = QStringLiteral("Kameras_Kameraliste");

// The tree's image list: a coloured tile with a letter per icon number.
std::vector<QIcon> treeIcons()
{
    struct Look {
        int Icon;
        QColor Colour;
        char Letter;
    };
    const Look looks[] = {
        {IconProject, QColor(70, 90, 160), 'P'},        {IconCameras, QColor(90, 90, 90), 'C'},
        {IconImages, QColor(40, 130, 60), 'I'},         {IconCurrent, QColor(210, 120, 0), '*'},
        {IconCamera, QColor(60, 60, 60), 'c'},          {ImageStateNoPicture, QColor(170, 170, 170), '-'},
        {IconNoCamera, QColor(200, 60, 60), 'c'},       {IconCoordinates, QColor(40, 110, 180), '+'},
        {IconObjects, QColor(120, 70, 150), 'O'},       {ImageStatePictureModified, QColor(220, 60, 60), 'M'},
        {ImageStateWindowOpen, QColor(40, 150, 200), 'W'}, {ImageStatePictureLoaded, QColor(60, 160, 90), 'B'},
        {IconModels, QColor(150, 110, 40), 'S'},        {IconOtherObject, QColor(160, 150, 170), 'o'},
        {IconInactiveImage, QColor(150, 170, 150), 'i'}, {IconContours, QColor(230, 130, 30), '~'},
        {ImageStateFileMissing, QColor(200, 0, 0), '!'}, {IconSequence, QColor(90, 120, 90), '#'},
        {IconDescription, QColor(120, 120, 120), 'T'},
    };
    // The vector has TreeIconCount entries and only the numbers in the table get a tile, so any
    // other icon number keeps an empty QIcon and shows nothing.
    std::vector<QIcon> icons(TreeIconCount);
    for (const Look& look : looks) {
        QPixmap tile(16, 16);
        tile.fill(Qt::transparent);
        QPainter painter(&tile);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setBrush(look.Colour);
        painter.setPen(Qt::NoPen);
        // A rounded square inside the 16-pixel tile with a one-pixel transparent margin; the
        // letter is then centred over it in white.
        painter.drawRoundedRect(QRectF(1, 1, 14, 14), 3, 3);
        painter.setPen(Qt::white);
        QFont font = painter.font();
        font.setPixelSize(11);
        font.setBold(true);
        painter.setFont(font);
        painter.drawText(QRect(0, 0, 16, 16), Qt::AlignCenter, QString(QLatin1Char(look.Letter)));
        painter.end();
        // Stored by icon number, so the model can pick the icon directly by a node's Icon value.
        icons[static_cast<size_t>(look.Icon)] = QIcon(tile);
    }
    return icons;
}

}  // namespace

// ---- The view ------------------------------------------------------------------------------------

TProjectTreeView::TProjectTreeView(QWidget* parent) : QTreeView(parent)
{
    setObjectName(QStringLiteral("ProjectTreeView"));
    setHeaderHidden(true);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setDragEnabled(true);
    setAcceptDrops(true);
    setDropIndicatorShown(true);
    setDragDropMode(QAbstractItemView::DragDrop);
    setUniformRowHeights(true);
}

// Replaces the view's own drag. OnStartDrag, set by TProjectTree, records the drag's kind and
// record, and returns false when the selection holds nothing draggable; then no drag starts. The
// mime data only marks the drag as the tree's, while what is dragged stays in TProjectTree.
void TProjectTreeView::startDrag(Qt::DropActions)
{
    if (!OnStartDrag || !OnStartDrag())
        return;
    auto* drag = new QDrag(this);
    auto* mime = new QMimeData;
    mime->setData(QLatin1String(TreeDragMimeType), QByteArrayLiteral("1"));
    drag->setMimeData(mime);
    // exec runs until the drag is dropped or cancelled; a cancelled drag leaves dragKind_ and
    // dragged_ as they are, and the next start clears them.
    drag->exec(Qt::MoveAction);
}

void TProjectTreeView::dragEnterEvent(QDragEnterEvent* event)
{
    // Only drags carrying the tree's marker type are accepted here, so the move indicator shows
    // over the tree; any other drag gets the view's usual handling.
    if (event->mimeData()->hasFormat(QLatin1String(TreeDragMimeType)))
        event->acceptProposedAction();
    else
        QTreeView::dragEnterEvent(event);
}

void TProjectTreeView::dragMoveEvent(QDragMoveEvent* event)
{
    // Same test as on entering, repeated for each move so the drop indicator follows the pointer
    // over the rows.
    if (event->mimeData()->hasFormat(QLatin1String(TreeDragMimeType)))
        event->acceptProposedAction();
    else
        QTreeView::dragMoveEvent(event);
}

void TProjectTreeView::dropEvent(QDropEvent* event)
{
    // A drop from elsewhere is refused outright instead of being passed to the view, so foreign
    // data never reaches the model.
    if (!event->mimeData()->hasFormat(QLatin1String(TreeDragMimeType))) {
        event->ignore();
        return;
    }
    // The tree's records move through the drop handler, never through the view's own row moves.
    event->setDropAction(Qt::IgnoreAction);
    event->accept();
    // The node under the drop point; empty space gives an invalid index, which the handler takes
    // as no target and only ends the drag.
    if (OnDrop)
        OnDrop(indexAt(event->position().toPoint()));
}

// ---- The tree ------------------------------------------------------------------------------------

TProjectTree::TProjectTree(TMainServices& host, QTreeView& view, QComboBox* imageCombo, QObject* parent)
    : QObject(parent), host_(host), view_(view), combo_(imageCombo)
{
    model_.SetIcons(treeIcons());
    view_.setModel(&model_);
    // Drags are wired only when the view is a TProjectTreeView; a plain QTreeView still shows the
    // model but starts no tree drags.
    if (auto* tree = qobject_cast<TProjectTreeView*>(&view_)) {
        tree->OnStartDrag = [this] { return ProjectTreeViewStartDrag() != TreeDragKind::None; };
        tree->OnDrop = [this](const QModelIndex& target) { ProjectTreeViewDragDrop(target); };
    }
    if (combo_) {
        combo_->setObjectName(QStringLiteral("cbImageList"));
        // activated fires only on the user's choice, not on refills. The item text is the image
        // number itself, so it is parsed back, and an item that is not a number emits nothing.
        connect(combo_, &QComboBox::activated, this, [this](int index) {
            bool ok = false;
            const int number = combo_->itemText(index).toInt(&ok);
            if (ok)
                emit ImageChosen(number);
        });
    }
}

bool TProjectTree::projectReady() const
{
    // After a rebuild without a project the model holds only the root node, so every branch update
    // below does nothing until RebuildProjectTree has run with CurrentProject set.
    return CurrentProject && model_.HasGroups();
}

void TProjectTree::RebuildProjectTree(const QString& projectText)
{
    // A full model reset: four groups when a project is open, only the root otherwise. Repaints
    // are held off through the reset and expandAll, and the combo is refilled because the image
    // list may have changed.
    view_.setUpdatesEnabled(false);
    model_.Rebuild(CurrentProject != nullptr);
    model_.SetProjectText(projectText);
    view_.expandAll();
    view_.setUpdatesEnabled(true);
    refillImageCombo();
}

void TProjectTree::UpdateProjectTree()
{
    // Each branch checks projectReady itself, so calling all four on a closed project is harmless.
    UpdateCameraTree();
    UpdateImageTree();
    UpdateObjectTree();
    UpdateModelTree();
}

void TProjectTree::UpdateCameraTree()
{
    if (!projectReady())
        return;
    model_.UpdateCameras();
    view_.expand(model_.GroupIndex(TreeNodeKind::Cameras));
}

void TProjectTree::UpdateImageTree()
{
    // Also skipped while the image window host is clearing the project, when image records may be
    // on their way out.
    if (!projectReady() || ImageWindowHost().IsClearingProject())
        return;
    view_.setUpdatesEnabled(false);
    model_.UpdateImages();
    view_.expandRecursively(model_.GroupIndex(TreeNodeKind::Images));
    view_.setUpdatesEnabled(true);
    refillImageCombo();
    SelectImage(CurrentImage);
    UpdateImageMemory(ProjectImages);
    // memoryWarned_ is never cleared here, so the large-memory warning shows at most once for the
    // life of this tree, however often the total passes the limit.
    if (ProjectImages.ImageMemoryTotal > LargeImageMemory && !memoryWarned_) {
        memoryWarned_ = true;
        ShowMessageBox(LargeImageMemoryText(), MessageKind::Warning, ButtonSet({MessageButton::OK, MessageButton::Help}),
                       Status::VeryLargeImageData);
    }
}

void TProjectTree::UpdateObjectTree()
{
    if (!projectReady())
        return;
    model_.UpdateObjects();
    view_.expand(model_.GroupIndex(TreeNodeKind::Objects));
    // The object-points table follows the objects branch only while it is visible; a hidden table
    // is not refilled.
    if (auto* table = dynamic_cast<TFramePoints*>(host_.Frame(QStringLiteral("FramePoints"))); table && table->isVisible())
        table->FillTable(ptObjectPoints);
}

void TProjectTree::UpdateModelTree()
{
    if (!projectReady())
        return;
    model_.UpdateModels();
    view_.expandRecursively(model_.GroupIndex(TreeNodeKind::Models));
}

void TProjectTree::UpdateImageStateIcons()
{
    if (!projectReady() || ImageWindowHost().IsClearingProject())
        return;
    model_.UpdateImageStateIcons();
}

void TProjectTree::SelectImage(const TImageRecord* image)
{
    QItemSelectionModel* selection = view_.selectionModel();
    const QModelIndex index = model_.ImageIndex(image);
    // An image with no row in the model (nil, or added since the last UpdateImages) clears the
    // selection instead of leaving an old one selected.
    if (index.isValid())
        selection->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect);
    else
        selection->clearSelection();
    SelectComboImage(image);
}

void TProjectTree::SelectComboImage(const TImageRecord* image)
{
    // comboRows_ maps an image number to its combo row; -1 blanks the combo when the image is nil
    // or not listed.
    if (combo_)
        combo_->setCurrentIndex(image ? comboRows_.value(image->ImageNumber, -1) : -1);
}

void TProjectTree::SelectRootNode()
{
    const QModelIndex root = model_.RootIndex();
    if (root.isValid())
        view_.selectionModel()->setCurrentIndex(root, QItemSelectionModel::ClearAndSelect);
}

void TProjectTree::refillImageCombo()
{
    // Lists the open project's image numbers in ascending order. For example, images numbered 7, 2
    // and 5 give rows "2", "5", "7" and comboRows_ 2 to 0, 5 to 1, 7 to 2. With no project the
    // list is empty and the combo is emptied.
    if (!combo_)
        return;
    std::vector<int> numbers;
    numbers.reserve(static_cast<size_t>(ProjectImages.Count()));
    for (int i = 0; CurrentProject && i < ProjectImages.Count(); ++i)
        if (const TImageRecord* image = ProjectImages.Object(i))
            numbers.push_back(image->ImageNumber);
    std::sort(numbers.begin(), numbers.end());
    QStringList texts;
    texts.reserve(static_cast<qsizetype>(numbers.size()));
    for (const int number : numbers)
        texts << QString::number(number);
    // An unchanged list leaves the combo alone, which keeps its current row; the count check
    // catches a combo that was emptied from outside.
    if (texts == comboNumbers_ && combo_->count() == texts.size())
        return;
    comboNumbers_ = texts;
    comboRows_.clear();
    for (int row = 0; row < static_cast<int>(numbers.size()); ++row)
        comboRows_.insert(numbers[static_cast<size_t>(row)], row);
    // Signals are blocked while the combo is cleared and filled, so the refill reports no index
    // changes to listeners.
    const QSignalBlocker block(combo_);
    combo_->clear();
    combo_->addItems(texts);
}

void TProjectTree::SelectAllImageNodes()
{
    if (!projectReady())
        return;
    // Extended mode is set first so the range selection below can hold more than one row.
    view_.setSelectionMode(QAbstractItemView::ExtendedSelection);
    const QModelIndex images = model_.GroupIndex(TreeNodeKind::Images);
    const int count = model_.rowCount(images);
    QItemSelection all;
    // One range from the first to the last direct child of the Images group: the image nodes, not
    // their leaves. With no images the empty selection just clears the old one.
    if (count > 0)
        all.select(model_.index(0, 0, images), model_.index(count - 1, 0, images));
    view_.selectionModel()->select(all, QItemSelectionModel::ClearAndSelect);
}

// ---- Drags ---------------------------------------------------------------------------------------

void TProjectTree::ForgetRecord(const TFreedRecord& freed)
{
    model_.ForgetRecord(freed);
    // A drag whose record is being freed ends here, so a later drop cannot reach the freed record.
    if (freed.Is(dragged_))
        clearDrag();
}

void TProjectTree::clearDrag()
{
    dragKind_ = TreeDragKind::None;
    dragged_ = nullptr;
}

TreeDragKind TProjectTree::ProjectTreeViewStartDrag()
{
    // Picks the node to drag: the current node when it is selected, else the first selected index.
    // Leaves under an image or object carry their parent's record, so dragging an image's Bitmap
    // leaf drags that image. More than one selected index under Images makes an Images drag, which
    // only FormDragDrop uses. Models and anything else start no drag.
    clearDrag();
    const QModelIndexList selected = view_.selectionModel()->selectedIndexes();
    QModelIndex node = view_.currentIndex();
    if (!node.isValid() || !view_.selectionModel()->isSelected(node))
        node = selected.isEmpty() ? QModelIndex() : selected.first();
    // GroupOf equals Kind only for a group node (it is its own group) and for the project node
    // (both give Project).
    if (!node.isValid() || model_.GroupOf(node) == model_.Kind(node))
        return dragKind_;  // nothing, or a group or the project node itself
    switch (model_.GroupOf(node)) {
    case TreeNodeKind::Cameras: dragKind_ = TreeDragKind::Camera; break;
    case TreeNodeKind::Images: dragKind_ = selected.size() > 1 ? TreeDragKind::Images : TreeDragKind::Image; break;
    case TreeNodeKind::Objects: dragKind_ = TreeDragKind::Object; break;
    default: return dragKind_;
    }
    dragged_ = model_.Record(node);
    return dragKind_;
}

void TProjectTree::ProjectTreeViewDragDrop(const QModelIndex& target)
{
    // With no drag, no target node or no project, nothing happens beyond ending the drag and
    // refreshing the menus.
    if (dragged_ && target.isValid() && CurrentProject) {
        const TreeNodeKind kind = model_.Kind(target);
        // A camera dropped on an image, or on any leaf under it (the leaves hold the image's
        // record), asks first. Yes assigns it and marks the project modified, even when the
        // assignment reports that the bitmap and sensor sizes differ.
        if (dragKind_ == TreeDragKind::Camera && model_.GroupOf(target) == TreeNodeKind::Images &&
            kind != TreeNodeKind::Images) {
            auto* camera = static_cast<TCameraRecord*>(dragged_);
            auto* image = static_cast<TImageRecord*>(model_.Record(target));
            const int answer = ShowMessageBoxHelp(
                camera->Camera + QStringLiteral(" assigned to image") + QString::number(image->ImageNumber) +
                    QLatin1Char('?'),
                MessageKind::Confirmation, ButtonSet({MessageButton::Yes, MessageButton::No, MessageButton::Help}),
                ReturnAnswer(QuestionYes::ReplacesOtherData), cameraHelp);
            if (answer == mrYes) {
                if (AssignCameraToImage(camera, image) != 0)
                    ShowMessageBoxHelp(QStringLiteral("Bitmap size is not equal to sensor size"), MessageKind::Error,
                                       ButtonSet({MessageButton::OK, MessageButton::Help}), cameraHelp);
                UpdateImageTree();
                CurrentProject->Modified = true;
            }
        } else if (dragKind_ == TreeDragKind::Image && kind == TreeNodeKind::ModelImage) {
            // A single image dropped on a stereo model's slot. The slot's row picks the side, row
            // 0 left and row 1 right, and the model node above the slot holds the model record.
            auto* model = static_cast<TModelRecord*>(model_.Record(target.parent()));
            auto* image = static_cast<TImageRecord*>(dragged_);
            (target.row() == 0 ? model->LeftImage : model->RightImage) = image;
            CurrentProject->Modified = true;
            UpdateModelTree();
        } else if (dragKind_ == TreeDragKind::Object && kind == TreeNodeKind::Object) {
            auto* body = static_cast<TBodyRecord*>(dragged_);
            const int from = ProjectObjects.IndexOfObject(body);
            const int to = target.row();
            // Objects are reordered by moving the body to the target's row. The project counts as
            // modified only when the body's index really changed, so a drop on its own row leaves
            // it unmodified.
            if (from >= 0 && ProjectObjects.MoveBody(from, to)) {
                UpdateObjectTree();
                if (ProjectObjects.IndexOfObject(body) != from)
                    CurrentProject->Modified = true;
            }
        }
    }
    // Every drop ends the drag, whether or not it did anything, and the menus are refreshed for
    // the new state.
    clearDrag();
    host_.UpdateMenuState();
}

void TProjectTree::FormDragDrop()
{
    // A drop onto the main window opens image windows. Only image drags with a project open take
    // part; anything else just ends the drag.
    if (!dragged_ || !CurrentProject || (dragKind_ != TreeDragKind::Image && dragKind_ != TreeDragKind::Images)) {
        clearDrag();
        return;
    }
    std::vector<TImageRecord*> images;
    if (dragKind_ == TreeDragKind::Image) {
        images.push_back(static_cast<TImageRecord*>(dragged_));
    } else {
        QModelIndexList selected = view_.selectionModel()->selectedIndexes();
        // For several images, the selected indexes are put in tree order (by row under the same
        // parent, else by the parents' rows). They are then reduced to distinct image records,
        // since an image and its leaves all carry the same record.
        std::sort(selected.begin(), selected.end(), [](const QModelIndex& a, const QModelIndex& b) {
            return a.parent() == b.parent() ? a.row() < b.row() : a.parent().row() < b.parent().row();
        });
        for (const QModelIndex& index : selected)
            if (model_.GroupOf(index) == TreeNodeKind::Images && model_.Kind(index) != TreeNodeKind::Images) {
                auto* image = static_cast<TImageRecord*>(model_.Record(index));
                if (image && std::find(images.begin(), images.end(), image) == images.end())
                    images.push_back(image);
            }
    }
    // The drag ends before the list is worked through; the images collected above no longer depend
    // on it.
    clearDrag();
    for (TImageRecord* image : images) {
        // The record may have gone with an earlier window's problems: only listed images open.
        if (ProjectImages.IndexOfObject(image) < 0)
            continue;
        // LargeImageMemoryAccepted is asked before each image, and a refusal stops all remaining
        // images, not only this one.
        if (!LargeImageMemoryAccepted())
            break;
        const bool loaded = image->Picture && !image->Picture->IsEmpty();
        if (!loaded)
            LoadImagePicture(*image);
        const bool nowLoaded = image->Picture && !image->Picture->IsEmpty();
        // A window is shown when this drop loaded the picture, or when the picture was already
        // loaded but has no window. A picture that failed to load, or one already in a window,
        // opens nothing.
        if ((!loaded && nowLoaded) || (loaded && !image->Window))
            host_.ShowImageWindow(image);
    }
    // The tree is refreshed for the new bitmap states, and the project is marked modified even
    // when no window opened.
    UpdateImageTree();
    CurrentProject->Modified = true;
}

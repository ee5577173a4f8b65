/*
 * A QAbstractItemModel over a tree of owned Node objects that mirrors the open project: a root
 * node, four group nodes and, under them, one node per camera, image, object and stereo model,
 * with leaf nodes for their parts. Each Update call builds a Spec tree from the global project
 * lists, and sync brings the existing nodes in line with it through insert, remove and move calls,
 * so views keep their expansion and selection. Only Rebuild resets the model. A node's Row must
 * equal its place among its siblings, because indexes are made from it; renumber restores that
 * after each structural change.
 */
#include "ProjectTreeModel.h"

#include <QSet>

#include <algorithm>

#include "Bodies.h"
#include "CameraRecord.h"
#include "ImageRecord.h"
#include "PointCloud.h"
#include "ProgramState.h"
#include "StereoModels.h"

// An owning tree: Children own their nodes, Parent is a plain back pointer, and Row caches the
// node's position, which indexOf uses as the index row.
struct TProjectTreeModel::Node {
    TreeNodeKind Kind = TreeNodeKind::Project;
    quintptr Key = 0;  // identifies the node among its siblings: its record, or its kind
    QString Text;
    int Icon = 0;
    void* Record = nullptr;
    Node* Parent = nullptr;
    int Row = 0;
    std::vector<std::unique_ptr<Node>> Children;
};

// The wanted state of a node and its subtree, built fresh by each Update and matched key by key
// against the existing nodes.
struct TProjectTreeModel::Spec {
    TreeNodeKind Kind;
    quintptr Key;
    QString Text;
    int Icon;
    void* Record;
    std::vector<Spec> Children;
};

namespace {

using Spec = TProjectTreeModel::Spec;

quintptr keyOf(const void* record)
{
    // Record nodes are keyed by their record's address, so a record keeps its node, and the view's
    // state for it, while it moves within its list.
    return reinterpret_cast<quintptr>(record);
}

quintptr keyOf(TreeNodeKind kind)
{
    // Leaves are keyed by their kind. Under one image or object each kind occurs at most once, so
    // leaf keys stay distinct among siblings.
    return static_cast<quintptr>(kind);
}

Spec leaf(TreeNodeKind kind, QString text, int icon, void* record)
{
    return Spec{kind, keyOf(kind), std::move(text), icon, record, {}};
}

QString withoutFolder(const QString& path)
{
    // Either separator ends the folder part: C:\data/img.tif gives img.tif, while a name with no
    // separator comes back whole.
    const qsizetype slash = std::max(path.lastIndexOf(QLatin1Char('/')), path.lastIndexOf(QLatin1Char('\\')));
    return slash < 0 ? path : path.mid(slash + 1);
}

Spec imageSpec(TImageRecord& image)
{
    // The state code is brought up to date first, because the Bitmap leaf's icon is taken from it.
    UpdateImageState(image);
    Spec spec{TreeNodeKind::Image, keyOf(&image),
              QString::number(image.ImageNumber) + QStringLiteral(": ") + withoutFolder(image.ImageFile),
              image.ImageActive ? IconImages : IconInactiveImage, &image, {}};
    spec.Children.reserve(6);
    const bool loaded = image.Picture && !image.Picture->IsEmpty();
    // The Bitmap leaf is always the first child of an image node, which UpdateImageStateIcons
    // relies on when it changes only that icon. The Camera leaf always follows; the other leaves
    // appear only when the image has that data.
    spec.Children.push_back(leaf(TreeNodeKind::ImageBitmap,
                                 loaded ? QStringLiteral("Bitmap: (%1x%2)").arg(image.Picture->Width()).arg(image.Picture->Height())
                                        : QStringLiteral("Bitmap:  not loaded"),
                                 image.StateCode, &image));
    spec.Children.push_back(leaf(TreeNodeKind::ImageCamera,
                                 image.Camera ? QStringLiteral("Camera: ") + image.Camera->Camera
                                              : QStringLiteral("Camera:  not loaded"),
                                 image.Camera ? IconCamera : IconNoCamera, &image));
    if (image.ImagePoints)
        spec.Children.push_back(leaf(TreeNodeKind::ImageCoordinates,
                                     QStringLiteral("Image coordinates: ") + QString::number(image.ImagePoints->Count),
                                     IconCoordinates, &image));
    if (image.Contours)
        spec.Children.push_back(leaf(TreeNodeKind::ImageContours,
                                     QStringLiteral("Contours: ") + QString::number(image.Contours->Count()),
                                     IconContours, &image));
    if (!image.ImageStack.empty())
        spec.Children.push_back(leaf(TreeNodeKind::ImageSequence,
                                     QStringLiteral("Image sequence: ") +
                                         QString::number(static_cast<qulonglong>(image.ImageStack.size())),
                                     IconSequence, &image));
    if (!image.ImageDescription.isEmpty())
        spec.Children.push_back(leaf(TreeNodeKind::ImageDescription, image.ImageDescription, IconDescription, &image));
    return spec;
}

Spec objectSpec(TBodyRecord& body, const QString& name)
{
    // The current object gets the current icon whatever its active flag; other objects show as
    // active or inactive.
    const int icon = &body == CurrentObject ? IconCurrent : (body.BodyActive ? IconObjects : IconOtherObject);
    Spec spec{TreeNodeKind::Object, keyOf(&body), name, icon, &body, {}};
    if (body.Points)
        spec.Children.push_back(leaf(TreeNodeKind::ObjectPoints,
                                     QStringLiteral("Object points: ") + QString::number(body.Points->Count),
                                     IconObjects, &body));
    if (body.Polygons)
        spec.Children.push_back(leaf(TreeNodeKind::ObjectPolygons,
                                     QStringLiteral("Polygons: ") + QString::number(body.Polygons->Count()),
                                     IconObjects, &body));
    if (body.PointCloud)
        spec.Children.push_back(leaf(TreeNodeKind::ObjectCloud,
                                     QStringLiteral("Point cloud/DTM: ") + QString::number(body.PointCloud->CloudCount),
                                     IconObjects, &body));
    if (body.Triangles.TriangleCount > 0)
        spec.Children.push_back(leaf(TreeNodeKind::ObjectTriangles,
                                     QStringLiteral("Triangles: ") + QString::number(body.Triangles.TriangleCount),
                                     IconObjects, &body));
    return spec;
}

Spec modelSpec(TModelRecord& model, const QString& name)
{
    Spec spec{TreeNodeKind::Model, keyOf(&model), name, &model == CurrentModel ? IconCurrent : IconObjects, &model, {}};
    // Two slot leaves keyed 1 and 2 rather than by image, so left and right stay separate rows
    // even when a side is empty or both sides hold the same image. An empty side shows no text.
    quintptr slot = 0;
    for (TImageRecord* image : {model.LeftImage, model.RightImage})
        spec.Children.push_back(Spec{TreeNodeKind::ModelImage, ++slot,
                                     image ? QString::number(image->ImageNumber) : QString(), IconImages, image, {}});
    return spec;
}

}  // namespace

TProjectTreeModel::TProjectTreeModel(QObject* parent) : QAbstractItemModel(parent)
{
    Rebuild(false);
}

TProjectTreeModel::~TProjectTreeModel() = default;

// ---- Building ------------------------------------------------------------------------------------

void TProjectTreeModel::Rebuild(bool projectOpen)
{
    // The only full reset: every node, and with it every index the views hold, is replaced.
    beginResetModel();
    root_ = std::make_unique<Node>();
    root_->Kind = TreeNodeKind::Project;
    root_->Text = QStringLiteral("Project");
    root_->Icon = IconProject;
    if (projectOpen) {
        const std::pair<TreeNodeKind, const char*> groups[] = {{TreeNodeKind::Cameras, "Cameras"},
                                                               {TreeNodeKind::Images, "Images"},
                                                               {TreeNodeKind::Objects, "Objects"},
                                                               {TreeNodeKind::Models, "Stereo models"}};
        // Icons are matched to groups by row, so the order of groups here fixes rows 0 to 3:
        // cameras, images, objects, models.
        const int icons[] = {IconCameras, IconImages, IconObjects, IconModels};
        int row = 0;
        for (const auto& [kind, text] : groups) {
            auto group = std::make_unique<Node>();
            group->Kind = kind;
            group->Key = keyOf(kind);
            group->Text = QLatin1String(text);
            group->Icon = icons[row];
            group->Parent = root_.get();
            group->Row = row++;
            root_->Children.push_back(std::move(group));
        }
    }
    // The image rows point at nodes that no longer exist, so the map stays empty until the next
    // UpdateImages fills it.
    imageRows_.clear();
    endResetModel();
}

bool TProjectTreeModel::HasGroups() const
{
    return !root_->Children.empty();
}

void TProjectTreeModel::SetProjectText(const QString& text)
{
    // Unchanged text emits nothing, so repeated caption updates cause no repaint.
    if (root_->Text == text)
        return;
    root_->Text = text;
    const QModelIndex index = RootIndex();
    emit dataChanged(index, index);
}

void TProjectTreeModel::UpdateCameras()
{
    Node* cameras = group(TreeNodeKind::Cameras);
    // There is no group when the model was rebuilt without a project, and the update is skipped.
    if (!cameras)
        return;
    std::vector<Spec> specs;
    specs.reserve(static_cast<size_t>(ProjectCameras.Count()));
    for (int i = 0; i < ProjectCameras.Count(); ++i) {
        TCameraRecord* camera = ProjectCameras.Object(i);
        if (!camera)
            continue;
        // A camera's text is its list key, with "*" appended while the camera is modified.
        specs.push_back(Spec{TreeNodeKind::Camera, keyOf(camera),
                             ProjectCameras.Key(i) + (camera->Modified ? QStringLiteral("*") : QString()), IconCamera,
                             camera, {}});
    }
    sync(*cameras, specs);
}

void TProjectTreeModel::UpdateImages()
{
    Node* images = group(TreeNodeKind::Images);
    if (!images)
        return;
    std::vector<Spec> specs;
    specs.reserve(static_cast<size_t>(ProjectImages.Count()));
    for (int i = 0; i < ProjectImages.Count(); ++i)
        if (TImageRecord* image = ProjectImages.Object(i))
            specs.push_back(imageSpec(*image));
    sync(*images, specs);
    // imageRows_ is rebuilt from the synced nodes and maps each image record to its row under
    // Images; ImageIndex and UpdateImageStateIcons depend on it being current.
    imageRows_.clear();
    imageRows_.reserve(static_cast<qsizetype>(images->Children.size()));
    for (const auto& child : images->Children)
        imageRows_.insert(static_cast<const TImageRecord*>(child->Record), child->Row);
}

void TProjectTreeModel::UpdateObjects()
{
    Node* objects = group(TreeNodeKind::Objects);
    if (!objects)
        return;
    std::vector<Spec> specs;
    specs.reserve(static_cast<size_t>(ProjectObjects.Count()));
    for (int i = 0; i < ProjectObjects.Count(); ++i)
        if (TBodyRecord* body = ProjectObjects.Object(i))
            specs.push_back(objectSpec(*body, ProjectObjects.Key(i)));
    sync(*objects, specs);
}

void TProjectTreeModel::UpdateModels()
{
    Node* models = group(TreeNodeKind::Models);
    if (!models)
        return;
    std::vector<Spec> specs;
    specs.reserve(static_cast<size_t>(ProjectModels.Count()));
    for (int i = 0; i < ProjectModels.Count(); ++i)
        if (TModelRecord* model = ProjectModels.Object(i))
            specs.push_back(modelSpec(*model, ProjectModels.Key(i)));
    sync(*models, specs);
}

void TProjectTreeModel::UpdateImageStateIcons()
{
    Node* images = group(TreeNodeKind::Images);
    if (!images)
        return;
    // Changes only the Bitmap leaf's icon of each image, without building specs. The pass ends at
    // the first image with no entry in imageRows_, such as one added since the last UpdateImages.
    for (int i = 0; i < ProjectImages.Count(); ++i) {
        const TImageRecord* image = ProjectImages.Object(i);
        const auto it = imageRows_.constFind(image);
        if (it == imageRows_.constEnd())
            return;
        Node& imageNode = *images->Children[static_cast<size_t>(it.value())];
        if (imageNode.Children.empty())
            continue;
        Node& bitmap = *imageNode.Children.front();
        if (bitmap.Icon != image->StateCode) {
            bitmap.Icon = image->StateCode;
            const QModelIndex index = indexOf(&bitmap);
            // Only the decoration and icon roles are reported as changed, so views need not fetch
            // the text again.
            emit dataChanged(index, index, {Qt::DecorationRole, IconRole});
        }
    }
}

// ---- Rows in place -------------------------------------------------------------------------------

void TProjectTreeModel::sync(Node& parent, std::vector<Spec>& specs)
{
    auto& children = parent.Children;
    // Fast path: the same keys in the same order mean no rows come or go, and only the contents
    // are compared at the end.
    bool same = children.size() == specs.size();
    for (size_t i = 0; same && i < specs.size(); ++i)
        same = children[i]->Key == specs[i].Key;
    if (!same) {
        // Rows whose record is gone leave first, in runs.
        QSet<quintptr> wanted;
        wanted.reserve(static_cast<qsizetype>(specs.size()));
        for (const Spec& spec : specs)
            wanted.insert(spec.Key);
        // Walked from the end so that removing a run does not shift rows still to be checked. For
        // example, keys A B C D against wanted B D remove C at row 2, then A at row 0, each run in
        // one remove call.
        for (int i = static_cast<int>(children.size()) - 1; i >= 0;) {
            if (wanted.contains(children[static_cast<size_t>(i)]->Key)) {
                --i;
                continue;
            }
            int first = i;
            while (first > 0 && !wanted.contains(children[static_cast<size_t>(first - 1)]->Key))
                --first;
            removeNodes(parent, first, i);
            i = first - 1;
        }
        // present holds the keys left after removal; it separates a spec whose node exists (and
        // only moves) from one that needs a new node.
        QSet<quintptr> present;
        present.reserve(static_cast<qsizetype>(children.size()));
        for (const auto& child : children)
            present.insert(child->Key);
        // The rest moves into the list's order; new records come in as runs.
        for (size_t j = 0; j < specs.size();) {
            if (j < children.size() && children[j]->Key == specs[j].Key) {
                ++j;
                continue;
            }
            // A node found further down moves up to row j. Every row before j already matches, so
            // the search starts after j and a move never goes downwards. For example, children A C
            // against specs B C A: B is inserted at row 0, making A and C rows 1 and 2; then C
            // moves from row 2 to row 1, and A already sits at row 2.
            int found = -1;
            if (present.contains(specs[j].Key))
                for (size_t k = j + 1; k < children.size(); ++k)
                    if (children[k]->Key == specs[j].Key) {
                        found = static_cast<int>(k);
                        break;
                    }
            if (found >= 0) {
                moveNode(parent, found, static_cast<int>(j));
                ++j;
                continue;
            }
            // Consecutive specs with no node are inserted in one call. A spec whose key is present
            // but not found below j, because its key appears twice in the list, also gets a new
            // node.
            size_t end = j + 1;
            while (end < specs.size() && !present.contains(specs[end].Key))
                ++end;
            insertNodes(parent, static_cast<int>(j), specs, j, end - j);
            j = end;
        }
        // Left over: duplicates of a key the list holds once.
        if (children.size() > specs.size())
            removeNodes(parent, static_cast<int>(specs.size()), static_cast<int>(children.size()) - 1);
    }
    // Once the rows match, each child is compared with its spec, which also recurses into the
    // grandchildren.
    for (size_t i = 0; i < specs.size(); ++i)
        update(*children[i], specs[i]);
}

void TProjectTreeModel::update(Node& node, Spec& spec)
{
    // If any of the four shown fields differs, all four are replaced and the node is reported
    // changed; a node that is already equal emits nothing.
    if (node.Text != spec.Text || node.Icon != spec.Icon || node.Record != spec.Record || node.Kind != spec.Kind) {
        node.Text = spec.Text;
        node.Icon = spec.Icon;
        node.Record = spec.Record;
        node.Kind = spec.Kind;
        const QModelIndex index = indexOf(&node);
        emit dataChanged(index, index);
    }
    // Children are synced when either side has any, so the leaves of a node whose data lost them
    // all are removed.
    if (!node.Children.empty() || !spec.Children.empty())
        sync(node, spec.Children);
}

namespace {

std::unique_ptr<TProjectTreeModel::Node> makeNode(Spec& spec, TProjectTreeModel::Node* parent, int row)
{
    // Builds a new node with its whole subtree from a spec, numbering rows from 0 under each
    // parent; the caller then places it among its siblings.
    auto node = std::make_unique<TProjectTreeModel::Node>();
    node->Kind = spec.Kind;
    node->Key = spec.Key;
    node->Text = spec.Text;  // shared, not moved: the update after the insertion compares with it
    node->Icon = spec.Icon;
    node->Record = spec.Record;
    node->Parent = parent;
    node->Row = row;
    node->Children.reserve(spec.Children.size());
    int childRow = 0;
    for (Spec& child : spec.Children)
        node->Children.push_back(makeNode(child, node.get(), childRow++));
    return node;
}

}  // namespace

void TProjectTreeModel::insertNodes(Node& parent, int row, std::vector<Spec>& specs, size_t from, size_t count)
{
    // Qt is told of the whole run at once, rows row to row+count-1, before the nodes are made and
    // placed.
    beginInsertRows(indexOf(&parent), row, row + static_cast<int>(count) - 1);
    std::vector<std::unique_ptr<Node>> made;
    made.reserve(count);
    for (size_t i = 0; i < count; ++i)
        made.push_back(makeNode(specs[from + i], &parent, row + static_cast<int>(i)));
    parent.Children.insert(parent.Children.begin() + row, std::make_move_iterator(made.begin()),
                           std::make_move_iterator(made.end()));
    // The rows after the inserted run have moved down and are renumbered, together with the new
    // rows.
    renumber(parent, row);
    endInsertRows();
}

void TProjectTreeModel::removeNodes(Node& parent, int first, int last)
{
    beginRemoveRows(indexOf(&parent), first, last);
    // Erasing the owning pointers frees the removed nodes and their subtrees; rows from first on
    // are then renumbered.
    parent.Children.erase(parent.Children.begin() + first, parent.Children.begin() + last + 1);
    renumber(parent, first);
    endRemoveRows();
}

void TProjectTreeModel::moveNode(Node& parent, int from, int to)
{
    // Only upwards: the walk takes a later row to the place it needs.
    const QModelIndex parentIndex = indexOf(&parent);
    // Qt's destination is the row the node goes before, and with to smaller than from that is to
    // itself. The rotate moves the node at from to to and shifts the rows between them down by
    // one.
    beginMoveRows(parentIndex, from, from, parentIndex, to);
    auto& children = parent.Children;
    std::rotate(children.begin() + to, children.begin() + from, children.begin() + from + 1);
    renumber(parent, to);
    endMoveRows();
}

void TProjectTreeModel::renumber(Node& parent, int from)
{
    // Rows from from to the end are set from their vector index; a negative from starts at 0.
    for (size_t i = static_cast<size_t>(std::max(from, 0)); i < parent.Children.size(); ++i)
        parent.Children[i]->Row = static_cast<int>(i);
}

// ---- Lookups -------------------------------------------------------------------------------------

TProjectTreeModel::Node* TProjectTreeModel::group(TreeNodeKind kind) const
{
    // A linear search of the root's children; nullptr when the model has no groups.
    for (const auto& child : root_->Children)
        if (child->Kind == kind)
            return child.get();
    return nullptr;
}

TProjectTreeModel::Node* TProjectTreeModel::node(const QModelIndex& index) const
{
    return index.isValid() ? static_cast<Node*>(index.internalPointer()) : nullptr;
}

QModelIndex TProjectTreeModel::indexOf(const Node* node) const
{
    // Each index carries its node as internal pointer and the cached Row as row, so the node must
    // still be alive and its Row current.
    return node ? createIndex(node->Row, 0, const_cast<Node*>(node)) : QModelIndex();
}

QModelIndex TProjectTreeModel::RootIndex() const
{
    return indexOf(root_.get());
}

QModelIndex TProjectTreeModel::GroupIndex(TreeNodeKind kind) const
{
    return indexOf(group(kind));
}

QModelIndex TProjectTreeModel::ImageIndex(const TImageRecord* image) const
{
    const Node* images = group(TreeNodeKind::Images);
    const auto it = imageRows_.constFind(image);
    // An image is found only through imageRows_, so one added since the last UpdateImages has no
    // index yet.
    if (!images || it == imageRows_.constEnd())
        return {};
    return indexOf(images->Children[static_cast<size_t>(it.value())].get());
}

TreeNodeKind TProjectTreeModel::Kind(const QModelIndex& index) const
{
    const Node* n = node(index);
    // An invalid index counts as the project kind, the same as the root.
    return n ? n->Kind : TreeNodeKind::Project;
}

int TProjectTreeModel::Icon(const QModelIndex& index) const
{
    const Node* n = node(index);
    return n ? n->Icon : 0;
}

void* TProjectTreeModel::Record(const QModelIndex& index) const
{
    const Node* n = node(index);
    return n ? n->Record : nullptr;
}

void TProjectTreeModel::ForgetRecord(const TFreedRecord& freed)
{
    // A freed image leaves imageRows_; then freed.Drop is given the record of every node, from the
    // root down, by a lambda that calls itself.
    if (freed.Image)
        imageRows_.remove(freed.Image);
    const auto forget = [&freed](const auto& self, Node& node) -> void {
        freed.Drop(node.Record);
        for (const std::unique_ptr<Node>& child : node.Children)
            self(self, *child);
    };
    if (root_)
        forget(forget, *root_);
}

TreeNodeKind TProjectTreeModel::GroupOf(const QModelIndex& index) const
{
    // Climbs to the ancestor just below the root and returns its kind, so an image's Bitmap leaf
    // gives Images. The root and invalid indexes give Project.
    const Node* n = node(index);
    while (n && n->Parent && n->Parent != root_.get())
        n = n->Parent;
    return n && n->Parent ? n->Kind : TreeNodeKind::Project;
}

// ---- QAbstractItemModel --------------------------------------------------------------------------

QModelIndex TProjectTreeModel::index(int row, int column, const QModelIndex& parent) const
{
    if (column != 0 || row < 0)
        return {};
    if (!parent.isValid())
        return row == 0 ? RootIndex() : QModelIndex();
    const Node* p = node(parent);
    // A row past the parent's children gives an invalid index.
    if (static_cast<size_t>(row) >= p->Children.size())
        return {};
    return indexOf(p->Children[static_cast<size_t>(row)].get());
}

QModelIndex TProjectTreeModel::parent(const QModelIndex& child) const
{
    const Node* n = node(child);
    return n ? indexOf(n->Parent) : QModelIndex();
}

int TProjectTreeModel::rowCount(const QModelIndex& parent) const
{
    if (parent.column() > 0)
        return 0;
    const Node* p = node(parent);
    // An invalid parent has one row, the project node.
    return p ? static_cast<int>(p->Children.size()) : 1;
}

int TProjectTreeModel::columnCount(const QModelIndex&) const
{
    return 1;
}

QVariant TProjectTreeModel::data(const QModelIndex& index, int role) const
{
    const Node* n = node(index);
    if (!n)
        return {};
    switch (role) {
    case Qt::DisplayRole: return n->Text;
    case Qt::DecorationRole:
        // Icon numbers outside the icon list show no decoration, while IconRole still returns the
        // number.
        if (n->Icon >= 0 && static_cast<size_t>(n->Icon) < icons_.size())
            return icons_[static_cast<size_t>(n->Icon)];
        return {};
    case IconRole: return n->Icon;
    case KindRole: return static_cast<int>(n->Kind);
    // The record pointer travels as an integer, and readers cast it back themselves.
    case RecordRole: return QVariant::fromValue(reinterpret_cast<quintptr>(n->Record));
    default: return {};
    }
}

Qt::ItemFlags TProjectTreeModel::flags(const QModelIndex& index) const
{
    // The area outside every item accepts drops too, so a drop below the last row still reaches
    // the view's drop handler, with an invalid target.
    if (!index.isValid())
        return Qt::ItemIsDropEnabled;
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsDragEnabled | Qt::ItemIsDropEnabled;
}

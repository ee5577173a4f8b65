#pragma once
// The project tree without a view: the root "Project" with the cameras, images, objects and stereo
// models of the project's lists, each node with its text, icon number and record. The branch
// updates change rows in place (no reset), so a view keeps its expansion, selection and scrolling;
// an image record finds its row through a hash.

#include <QAbstractItemModel>
#include <QHash>
#include <QIcon>
#include <QString>

#include <cstdint>
#include <memory>
#include <vector>

#include "ProjectBound.h"

class TImageRecord;

enum class TreeNodeKind : std::uint8_t {
    Project,
    Cameras,
    Images,
    Objects,
    Models,
    Camera,
    Image,
    ImageBitmap,
    ImageCamera,
    ImageCoordinates,
    ImageContours,
    ImageSequence,
    ImageDescription,
    Object,
    ObjectPoints,
    ObjectPolygons,
    ObjectCloud,
    ObjectTriangles,
    Model,
    ModelImage,
};

// Icon numbers of the tree's image list.
enum TreeIcon : int {
    IconProject = 1,
    IconCameras = 2,
    IconImages = 3,
    IconCurrent = 5,
    IconCamera = 6,
    IconNoCamera = 8,
    IconCoordinates = 9,
    IconObjects = 10,
    IconOtherObject = 15,
    IconModels = 14,
    IconInactiveImage = 16,
    IconContours = 17,
    IconSequence = 19,
    IconDescription = 20,
    TreeIconCount = 21,
};

class TProjectTreeModel : public QAbstractItemModel {
    Q_OBJECT
public:
    enum Role : int {
        IconRole = Qt::UserRole + 1,  // the icon number
        KindRole,                     // TreeNodeKind
        RecordRole,                   // the record as quintptr (camera, image, body or model)
    };

    explicit TProjectTreeModel(QObject* parent = nullptr);
    ~TProjectTreeModel() override;

    // The root node alone, with the four group nodes when a project is open (a reset).
    void Rebuild(bool projectOpen);
    void SetProjectText(const QString& text);
    bool HasGroups() const;

    // The branches from the project's lists. Each does nothing without the group nodes.
    void UpdateCameras();
    void UpdateImages();
    void UpdateObjects();
    void UpdateModels();
    // Only the "Bitmap: " icons from the images' state codes, in list order; an image without a
    // node ends the pass.
    void UpdateImageStateIcons();

    QModelIndex RootIndex() const;
    QModelIndex GroupIndex(TreeNodeKind group) const;
    QModelIndex ImageIndex(const TImageRecord* image) const;
    TreeNodeKind Kind(const QModelIndex& index) const;
    int Icon(const QModelIndex& index) const;
    void* Record(const QModelIndex& index) const;
    // A record about to be freed: its nodes keep their text until the next update but no longer
    // name it (Record nil), so no command on them reaches it.
    void ForgetRecord(const TFreedRecord& freed);
    // The group node the index lies below (the group itself counts), or Project for the root.
    TreeNodeKind GroupOf(const QModelIndex& index) const;

    // Icons shown for the icon numbers (index = number); numbers without an icon show none.
    void SetIcons(std::vector<QIcon> icons) { icons_ = std::move(icons); }

    QModelIndex index(int row, int column, const QModelIndex& parent = {}) const override;
    QModelIndex parent(const QModelIndex& child) const override;
    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

    struct Spec;
    struct Node;

private:
    Node* node(const QModelIndex& index) const;
    QModelIndex indexOf(const Node* node) const;
    Node* group(TreeNodeKind kind) const;
    void sync(Node& parent, std::vector<Spec>& specs);
    void insertNodes(Node& parent, int row, std::vector<Spec>& specs, size_t from, size_t count);
    void removeNodes(Node& parent, int first, int last);
    void moveNode(Node& parent, int from, int to);
    void update(Node& node, Spec& spec);
    void renumber(Node& parent, int from);

    std::unique_ptr<Node> root_;
    QHash<const TImageRecord*, int> imageRows_;  // image record -> row below the images node
    std::vector<QIcon> icons_;
};

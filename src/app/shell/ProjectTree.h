#pragma once
// The project tree of the main window: the view over the tree model, the image combo, the branch
// updates with what follows them (selection, expansion, the memory warning) and the drags inside
// the tree and out of it onto the main window. It reaches the main window only through its services.

#include <QHash>
#include <QObject>
#include <QStringList>
#include <QTreeView>

#include <functional>

#include "ProjectTreeModel.h"

class QComboBox;
class QMimeData;
class TMainServices;

// Kinds of a drag that started in the tree.
enum class TreeDragKind : std::uint8_t { None = 0, Camera = 1, Image = 2, Images = 3, Object = 4 };

// The mime type of a drag out of the tree.
inline constexpr const char* TreeDragMimeType = "application/x-tevo-project-tree";

// The tree's widget: real drags map to the tree's drag handlers.
class TProjectTreeView : public QTreeView {
    Q_OBJECT
public:
    explicit TProjectTreeView(QWidget* parent = nullptr);

    // A drag of the selection begins: true when there is something to drag.
    std::function<bool()> OnStartDrag;
    std::function<void(const QModelIndex&)> OnDrop;

protected:
    void startDrag(Qt::DropActions supportedActions) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;
};

class TProjectTree : public QObject, public TProjectBound {
    Q_OBJECT
public:
    // The view gets the model; the combo (may be nil) lists the image numbers.
    TProjectTree(TMainServices& host, QTreeView& view, QComboBox* imageCombo, QObject* parent = nullptr);

    TProjectTreeModel& Model() { return model_; }
    QTreeView& View() { return view_; }

    void RebuildProjectTree(const QString& projectText);
    void SetProjectText(const QString& text) { model_.SetProjectText(text); }
    void UpdateProjectTree();
    void UpdateCameraTree();
    void UpdateImageTree();
    void UpdateObjectTree();
    void UpdateModelTree();
    void UpdateImageStateIcons();
    // Selects the image's node (none for nil) and the image in the combo.
    void SelectImage(const TImageRecord* image);
    // Selects the image in the combo alone (none for nil).
    void SelectComboImage(const TImageRecord* image);
    // Selects the root node (the project) alone.
    void SelectRootNode();
    void SelectAllImageNodes();

    // Drags: the kind and record of the selection; a drop on a node of the tree; a drop onto the
    // main window. Each drop clears the drag state.
    TreeDragKind ProjectTreeViewStartDrag();
    void ProjectTreeViewDragDrop(const QModelIndex& target);
    void FormDragDrop();
    TreeDragKind DragKind() const { return dragKind_; }
    void* DraggedRecord() const { return dragged_; }

    // The project closes: the tree shows none of its records (the main window builds it again once
    // the project has gone) and a drag of one ends.
    void DropProject() override
    {
        clearDrag();
        model_.Rebuild(false);
    }
    // The nodes and a drag of a record about to be freed let go of it.
    void ForgetRecord(const TFreedRecord& freed) override;

signals:
    // The combo chose an image of that number.
    void ImageChosen(int number);

private:
    bool projectReady() const;
    void refillImageCombo();
    void clearDrag();

    TMainServices& host_;
    QTreeView& view_;
    QComboBox* combo_;
    TProjectTreeModel model_;
    TreeDragKind dragKind_ = TreeDragKind::None;
    void* dragged_ = nullptr;
    bool memoryWarned_ = false;
    QStringList comboNumbers_;
    QHash<int, int> comboRows_;  // image number -> row of the combo
};

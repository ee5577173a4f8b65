#pragma once
// The overview window: a tile with a reduced picture for every open image window, kept on top of
// the main window. A click on a picture brings its window forward.

#include <QDialog>
#include <QPointer>

#include <memory>
#include <vector>

class QGroupBox;
class QMenu;
class QLabel;
class QScrollArea;
class QVBoxLayout;
class TChildForm1;
class TMainServices;

class TOverviewForm : public QDialog {
    Q_OBJECT
public:
    TOverviewForm(TMainServices& host, QWidget* parent);
    ~TOverviewForm() override;

    // A tile for the window (nothing for a window without image or one that has its tile).
    void AddThumbnail(TChildForm1* window);
    // Tiles ordered by image number from the top.
    void SortThumbnails();
    // All tiles made again, one per project image with a window, the last image first.
    void RebuildThumbnails();
    // The window's tile in bold, the others normal.
    void MarkThumbnail(const TChildForm1* window);

    // From the top: the tiles' image numbers, a tile, how often the tiles were rebuilt.
    std::vector<int> TileNumbers() const;
    QGroupBox* Tile(int index) const;
    int TileCount() const { return static_cast<int>(thumbs_.size()); }
    int RebuildCount() const { return rebuilds_; }
    QMenu* PopupMenu1() const { return popup_; }

protected:
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    struct TOverviewThumb;
    void placeTiles();
    void postRebuild();
    int tileWidth() const;

    TMainServices& host_;
    QScrollArea* scrollBox_ = nullptr;
    QWidget* content_ = nullptr;
    QVBoxLayout* layout_ = nullptr;
    QMenu* popup_ = nullptr;
    std::vector<std::unique_ptr<TOverviewThumb>> thumbs_;
    bool rebuildPosted_ = false;
    int rebuilds_ = 0;
};

// Registers the overview window with the main window.
void RegisterOverviewForm();

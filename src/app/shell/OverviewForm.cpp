/*
 * Keeps a dialog of picture tiles, one for each open image window, in step with those windows.
 * AddThumbnail makes a tile from a window's displayed bitmap, placeTiles stacks the tiles from the
 * top in list order, and RebuildThumbnails discards them all and makes them again. Resizing and
 * window destruction go through postRebuild, which uses rebuildPosted_ to merge requests into one
 * deferred rebuild. Each TOverviewThumb owns its group box, so clearing thumbs_ deletes the tiles.
 * A click or drag on a picture is passed to the image window manager with the tile's image number
 * and the label's size.
 */
#include "OverviewForm.h"
#include "FrameParts.h"

#include <QCloseEvent>
#include <QContextMenuEvent>
#include <QGroupBox>
#include <QImage>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QPixmap>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>

#include "ChildForm.h"
#include "FrameRegistry.h"
#include "ImageRecord.h"
#include "ImageWindows.h"
#include "MainServices.h"
#include "NumericEdit.h"
#include "ProgramState.h"
#include "TmcmImage.h"
#include "WindowLayout.h"

namespace {

// The picture of a tile: a click brings its window forward at the clicked point.
class TOverviewPicture : public QLabel {
public:
    // The tag is the image number of the tile, which the manager uses to find the window.
    TOverviewPicture(int tag, QWidget* parent) : QLabel(parent), tag_(tag) { setCursor(Qt::CrossCursor); }

protected:
    // Passes the label's own size along, so the point can be related to the picture. Nothing
    // happens when no manager exists.
    void mouseReleaseEvent(QMouseEvent* event) override
    {
        if (TImageWindowManager* manager = ImageWindowManager())
            manager->ThumbnailMouseUp(tag_, event->button(), event->position().toPoint(), size());
    }
    void mouseMoveEvent(QMouseEvent* event) override
    {
        if (TImageWindowManager* manager = ImageWindowManager())
            manager->ThumbnailMouseMove(tag_, event->buttons(), event->position().toPoint(), size());
    }

private:
    int tag_;
};

}  // namespace

// A tile owns its group box (and the picture in it); the window is only watched.
struct TOverviewForm::TOverviewThumb {
    // The guarded pointer turns null if the box is deleted elsewhere; MarkThumbnail, placeTiles
    // and Tile check it.
    QPointer<QGroupBox> Tile;
    // The window is only watched: its destruction nulls this pointer, and the destroyed signal
    // connected in AddThumbnail schedules a rebuild.
    QPointer<TChildForm1> Window;
    int Number = 0;
    // If the box is already gone, data() is null and deleting null does nothing.
    ~TOverviewThumb() { delete Tile.data(); }
};

TOverviewForm::TOverviewForm(TMainServices& host, QWidget* parent)
    : QDialog(parent, Qt::Tool | Qt::WindowStaysOnTopHint), host_(host)
{
    setWindowTitle(QStringLiteral("Overview images"));
    resize(240, 480);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    scrollBox_ = new QScrollArea(this);
    scrollBox_->setObjectName(QStringLiteral("ScrollBoxThumbs"));
    scrollBox_->setFrameShape(QFrame::NoFrame);
    scrollBox_->setWidgetResizable(true);
    scrollBox_->setBackgroundRole(QPalette::Highlight);
    content_ = new QWidget;
    layout_ = new QVBoxLayout(content_);
    layout_->setContentsMargins(0, 0, 0, 0);
    // The stretch sits after every tile and keeps the tiles packed at the top when they do not
    // fill the box.
    layout_->addStretch(1);
    scrollBox_->setWidget(content_);
    outer->addWidget(scrollBox_);

    popup_ = new QMenu(this);
    popup_->setObjectName(QStringLiteral("PopupMenu1"));
    QAction* update = popup_->addAction(QStringLiteral("Update"), this, [this] { RebuildThumbnails(); });
    update->setObjectName(QStringLiteral("Aktualisieren1"));
    QAction* sort = popup_->addAction(QStringLiteral("Sort"), this, [this] { SortThumbnails(); });
    sort->setObjectName(QStringLiteral("Sortieren1"));
    popup_->addSeparator();
    QAction* close = popup_->addAction(QStringLiteral("Close"), this, [this] { this->close(); });
    close->setObjectName(QStringLiteral("Fensterschliessen1"));
    // The popup belongs to the scroll box rather than the dialog, so right clicks on empty space
    // and between tiles open it.
    scrollBox_->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(scrollBox_, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& at) { popup_->popup(scrollBox_->mapToGlobal(at)); });

    // Made on first use: once placed, the windows opened before get their tiles, in order, and the
    // current image's tile its mark, as if it had followed them; that stands for the rebuild the
    // placing posted.
    QTimer::singleShot(0, this, [this] {
        TImageWindowManager* manager = ImageWindowManager();
        if (!manager)
            return;
        // Cancels any rebuild posted before this point. The fill below stands in for it, so the
        // queued rebuild then does nothing.
        rebuildPosted_ = false;
        // Starts empty, so tiles made earlier by showEvent are deleted before the manager's full
        // list is added again.
        thumbs_.clear();
        for (TChildForm1* window : manager->Windows())
            AddThumbnail(window);
        // Orders by image number after adding, because the manager's window order may differ.
        SortThumbnails();
        // Bolds the tile of the current image's window; if that image has no window, every tile
        // stays normal.
        MarkThumbnail(ImageWindowOf(CurrentImage));
    });
}

TOverviewForm::~TOverviewForm() = default;

// This is never below 40 pixels: a 30-pixel viewport still yields 40-pixel tiles.
int TOverviewForm::tileWidth() const
{
    // Before its first showing the box has no size of its own yet; it fills the window.
    const int width = testAttribute(Qt::WA_WState_Created) ? scrollBox_->viewport()->width() : this->width();
    return std::max(40, width);
}

void TOverviewForm::AddThumbnail(TChildForm1* window)
{
    // A null window or one without an image gets no tile, and the call changes nothing.
    if (!window || !window->Image())
        return;
    // Opening and the first showing both add a window: a second tile would stand for it.
    for (const auto& thumb : thumbs_)
        if (thumb->Window == window)
            return;
    TImageRecord* image = window->Image();
    auto thumb = std::make_unique<TOverviewThumb>();
    thumb->Window = window;
    thumb->Number = image->ImageNumber;
    auto* tile = new QGroupBox(QStringLiteral("Image ") + QString::number(image->ImageNumber), content_);
    thumb->Tile = tile;
    const TmcmImage* bitmap = window->DisplayedBitmap();
    const QImage picture = bitmap ? bitmap->Image() : QImage();
    const int width = tileWidth();
    // The tile height follows the width and the picture's proportions. With no bitmap, the
    // picture's size is that of a null QImage.
    tile->setFixedHeight(OverviewTileHeight(width, picture.width(), picture.height()));
    auto* label = new TOverviewPicture(image->ImageNumber, tile);
    label->setObjectName(QStringLiteral("Picture"));
    QRect place;
    // The picture area starts at (2, 16) and measures width - 4 by height - 20, which keeps a
    // 2-pixel margin at the sides and room for the box title.
    FitRectToAspect(QPoint(2, 16), width - 4, tile->height() - 20, picture.width(), picture.height(), place);
    label->setGeometry(place);
    // A null picture or an empty place leaves the label without a pixmap, so the tile shows only
    // its title.
    if (!picture.isNull() && place.width() > 0 && place.height() > 0)
        label->setPixmap(QPixmap::fromImage(
            picture.scaled(place.size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation)));
    // A window closing takes its tile with it once the close has finished.
    connect(window, &QObject::destroyed, this, [this] { postRebuild(); });
    thumbs_.push_back(std::move(thumb));
    // Re-places every tile after each addition, so the new tile goes last in the list and at the
    // bottom of the stack.
    placeTiles();
}

// SortedTileOrder gives positions into the current list; the thumbs are moved into a new vector in
// that order and the layout is redone.
void TOverviewForm::SortThumbnails()
{
    std::vector<int> numbers;
    for (const auto& thumb : thumbs_)
        numbers.push_back(thumb->Number);
    std::vector<std::unique_ptr<TOverviewThumb>> sorted;
    for (int index : SortedTileOrder(numbers))
        sorted.push_back(std::move(thumbs_[static_cast<size_t>(index)]));
    thumbs_ = std::move(sorted);
    placeTiles();
}

// Walks the project images from last to first and adds a tile only for images that have a window.
// Clearing first deletes every old tile, and rebuilds_ counts each call.
void TOverviewForm::RebuildThumbnails()
{
    rebuildPosted_ = false;
    ++rebuilds_;
    thumbs_.clear();
    for (int i = ProjectImages.Count() - 1; i >= 0; --i)
        if (TChildForm1* window = ImageWindowOf(ProjectImages.Object(i)))
            AddThumbnail(window);
}

// A null window unbolds every tile, and tiles whose box is gone are skipped.
void TOverviewForm::MarkThumbnail(const TChildForm1* window)
{
    for (const auto& thumb : thumbs_) {
        if (!thumb->Tile)
            continue;
        QFont font = thumb->Tile->font();
        font.setBold(window && thumb->Window == window);
        thumb->Tile->setFont(font);
    }
}

std::vector<int> TOverviewForm::TileNumbers() const
{
    std::vector<int> numbers;
    for (const auto& thumb : thumbs_)
        numbers.push_back(thumb->Number);
    return numbers;
}

// Returns null for an index out of range and for a tile whose box was deleted.
QGroupBox* TOverviewForm::Tile(int index) const
{
    return index >= 0 && index < TileCount() ? thumbs_[static_cast<size_t>(index)]->Tile.data() : nullptr;
}

// Every tile is removed and then inserted at 0, 1, 2 and so on, which brings the layout into list
// order while the stretch stays last.
void TOverviewForm::placeTiles()
{
    // The tiles stack from the top in list order; the stretch stays last.
    for (const auto& thumb : thumbs_)
        if (thumb->Tile)
            layout_->removeWidget(thumb->Tile);
    int at = 0;
    for (const auto& thumb : thumbs_)
        if (thumb->Tile) {
            layout_->insertWidget(at++, thumb->Tile);
            thumb->Tile->show();
        }
}

// Several requests before the event loop runs, such as three resize events, give a single rebuild.
// Clearing rebuildPosted_ elsewhere makes a queued rebuild do nothing.
void TOverviewForm::postRebuild()
{
    if (rebuildPosted_)
        return;
    rebuildPosted_ = true;
    QTimer::singleShot(0, this, [this] {
        if (rebuildPosted_)
            RebuildThumbnails();
    });
}

// Skips the work when minimizing or restoring, or when the tile count already matches the window
// count. Otherwise AddThumbnail adds only the windows that still lack a tile.
void TOverviewForm::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    if (IsMinimizeOrRestore(event))
        return;
    TImageWindowManager* manager = ImageWindowManager();
    const std::vector<TChildForm1*> windows = manager ? manager->Windows() : std::vector<TChildForm1*>{};
    if (static_cast<size_t>(TileCount()) == windows.size())
        return;
    for (TChildForm1* window : windows)
        AddThumbnail(window);
}

void TOverviewForm::resizeEvent(QResizeEvent* event)
{
    QDialog::resizeEvent(event);
    // Made again for the new width once the resizing is over.
    postRebuild();
}

// Drops all tiles and cancels a pending rebuild, then lets the host recompute the menus, whose
// checked overview item depends on this window's visibility.
void TOverviewForm::closeEvent(QCloseEvent* event)
{
    rebuildPosted_ = false;
    thumbs_.clear();
    QDialog::closeEvent(event);
    host_.UpdateMenuState();
}

// Losing activation refreshes the menu state, so rules that depend on which window is active are
// decided again.
void TOverviewForm::changeEvent(QEvent* event)
{
    QDialog::changeEvent(event);
    if (event->type() == QEvent::ActivationChange && !isActiveWindow())
        host_.UpdateMenuState();
}

void RegisterOverviewForm()
{
    RegisterDialog(QStringLiteral("TOverviewForm"),
                   [](TMainServices& host, QWidget* parent) -> QDialog* { return new TOverviewForm(host, parent); });
}

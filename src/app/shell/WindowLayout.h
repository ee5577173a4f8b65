#pragma once
// Geometry of the Windows menu's arrangements and the order of the overview tiles, kept free of
// widgets so the rules can be checked by tables.

#include <QMargins>
#include <QPoint>
#include <QRect>
#include <QSize>

#include <vector>

class QDockWidget;
class QMainWindow;

// The default size of an arranged image window when the settings hold none.
inline constexpr int kArrangeDefaultSize = 200;

// Width left for image windows: the client width less 32, the project panel (0 when hidden) and
// every visible right frame.
int ArrangeFreeWidth(int clientWidth, int projectPanelWidth, const std::vector<int>& rightFrameWidths);
// The widths of the docks a user sees: not hidden, and of docks stacked as tabs only the group's once.
std::vector<int> ShownDockWidths(const QMainWindow& window, const std::vector<const QDockWidget*>& docks);

// Rectangles of count windows of width x height (sizes below 1 become the default), placed in rows
// from (1, 1): a window moves to the next column while freeWidth - width still reaches past it.
std::vector<QRect> ArrangeWindowRects(int count, int freeWidth, int width, int height);

// The window that gives Stack its reference: the current image's window (its index among the
// windows in image-list order, -1 when it has none), else the first; -1 when there is no window.
int StackReferenceIndex(int currentWindowIndex, int windowCount);

// What Stack hands from the reference window to every other.
struct TStackReference {
    double Scale = 1.0;
    QPoint Scroll;
    QSize Size;
};

// Height of an overview tile of that width showing a picture of that size (its proportions kept);
// the width itself for a picture without size.
int OverviewTileHeight(int tileWidth, int pictureWidth, int pictureHeight);

// The client rectangle a window stored at client takes so that, with its frame's margins, the whole
// window lies in the area: shrunk to fit first, then moved in.
QRect WindowPlaceOnScreen(QRect client, QRect area, QMargins frame);

// Order of the tiles sorted by image number: positions into numbers, ascending, equal numbers in
// their old order.
std::vector<int> SortedTileOrder(const std::vector<int>& imageNumbers);

// Tiling of count windows over the area: side by side (equal columns of the full height) or one
// above the other (equal rows of the full width); the last column or row takes the remainder.
std::vector<QRect> TileWindowRects(int count, QSize area, bool sideBySide);

// How a frame being shown joins the frames already shown in the right dock (their needed heights
// given): alone when there is none; below them when every needed height, with a separator between
// two frames, fits the dock's height; otherwise as a tab over them, so that the frame gets the
// dock's whole height and its buttons are never squeezed out of reach.
enum class TRightDockJoin { Alone, Below, Tab };
TRightDockJoin JoinRightDock(const std::vector<int>& shownNeeds, int need, int dockHeight, int separator);

/*
 * Computes, without creating any widget, where arranged, stacked and tiled image windows go, how
 * tall overview tiles are, how a window is pulled back onto a screen, the order of sorted tiles
 * and how a frame joins the right dock. All functions but ShownDockWidths work on plain numbers
 * and rectangles; ShownDockWidths only reads the given docks of the main window. Negative sizes
 * and widths are clamped to 0 or to defaults rather than rejected.
 */
#include "WindowLayout.h"

#include <QDockWidget>
#include <QMainWindow>

#include <algorithm>
#include <cmath>
#include <numeric>

int ArrangeFreeWidth(int clientWidth, int projectPanelWidth, const std::vector<int>& rightFrameWidths)
{
    // The result can be negative; e.g. client 1000, panel 200, frames {150, -5} gives 1000 - 32 -
    // 200 - 150 = 618.
    int free = clientWidth - 32 - std::max(0, projectPanelWidth);
    for (int width : rightFrameWidths)
        free -= std::max(0, width);
    return free;
}

std::vector<QRect> ArrangeWindowRects(int count, int freeWidth, int width, int height)
{
    // Mends a size of 0 or below: every window at (1, 1) on one another, or columns off the area's left edge.
    const int w = width > 0 ? width : kArrangeDefaultSize;
    const int h = height > 0 ? height : kArrangeDefaultSize;
    std::vector<QRect> rects;
    rects.reserve(static_cast<size_t>(std::max(0, count)));
    int column = 0;
    int row = 0;
    for (int i = 0; i < count; ++i) {
        const int left = w * column + 1;
        rects.emplace_back(left, h * row + 1, w, h);
        // With width 200 and free width 618: left 1 passes (418 >= 201), left 201 passes (418 >=
        // 401), left 401 fails (418 < 601), so three windows per row and the fourth starts row 1
        // at x = 1.
        if (freeWidth - w >= left + w) {
            ++column;
        } else {
            column = 0;
            ++row;
        }
    }
    return rects;
}

int StackReferenceIndex(int currentWindowIndex, int windowCount)
{
    if (windowCount <= 0)
        return -1;
    // An index outside the windows falls back to the first window.
    return currentWindowIndex >= 0 && currentWindowIndex < windowCount ? currentWindowIndex : 0;
}

int OverviewTileHeight(int tileWidth, int pictureWidth, int pictureHeight)
{
    if (pictureWidth <= 0 || pictureHeight <= 0)
        return tileWidth;
    // Halves go to the even neighbour, as every rounding of the program's layout does.
    return static_cast<int>(std::nearbyint(static_cast<double>(tileWidth) * pictureHeight / pictureWidth));
}

QRect WindowPlaceOnScreen(QRect client, QRect area, QMargins frame)
{
    if (area.isEmpty() || client.isEmpty())
        return client;
    const QRect room = area.marginsRemoved(frame);
    // The size is bounded first so the following moves can bring the whole rectangle inside; left
    // and top are checked last, so they win.
    QRect place(client.topLeft(), client.size().boundedTo(room.size()));
    if (place.right() > room.right())
        place.moveRight(room.right());
    if (place.bottom() > room.bottom())
        place.moveBottom(room.bottom());
    if (place.left() < room.left())
        place.moveLeft(room.left());
    if (place.top() < room.top())
        place.moveTop(room.top());
    return place;
}

std::vector<int> SortedTileOrder(const std::vector<int>& imageNumbers)
{
    std::vector<int> order(imageNumbers.size());
    std::iota(order.begin(), order.end(), 0);
    // E.g. numbers {5, 2, 5, 1} give {3, 1, 0, 2}.
    std::stable_sort(order.begin(), order.end(),
                     [&](int a, int b) { return imageNumbers[static_cast<size_t>(a)] < imageNumbers[static_cast<size_t>(b)]; });
    return order;
}

std::vector<QRect> TileWindowRects(int count, QSize area, bool sideBySide)
{
    std::vector<QRect> rects;
    if (count <= 0)
        return rects;
    const int total = sideBySide ? area.width() : area.height();
    // E.g. width 1000 over 3 windows: steps of 333, the last column 334 wide.
    const int step = std::max(1, total / count);
    for (int i = 0; i < count; ++i) {
        const int start = step * i;
        const int extent = i == count - 1 ? std::max(1, total - start) : step;
        rects.push_back(sideBySide ? QRect(start, 0, extent, std::max(1, area.height()))
                                   : QRect(0, start, std::max(1, area.width()), extent));
    }
    return rects;
}

TRightDockJoin JoinRightDock(const std::vector<int>& shownNeeds, int need, int dockHeight, int separator)
{
    if (shownNeeds.empty())
        return TRightDockJoin::Alone;
    int total = std::max(0, need);
    for (int shown : shownNeeds)
        total += std::max(0, shown) + std::max(0, separator);
    return total <= dockHeight ? TRightDockJoin::Below : TRightDockJoin::Tab;
}

std::vector<int> ShownDockWidths(const QMainWindow& window, const std::vector<const QDockWidget*>& docks)
{
    // Docks behind the front tab are not hidden, only covered: each counted as a frame of its own had
    // left room for one column of image windows.
    std::vector<int> widths;
    std::vector<const QDockWidget*> counted;
    for (const QDockWidget* dock : docks) {
        if (!dock || dock->isHidden())
            continue;
        // Holds the other docks in this dock's tab group, so a dock is skipped when a dock of its
        // group was counted earlier in the list.
        const QList<QDockWidget*> tabs = window.tabifiedDockWidgets(const_cast<QDockWidget*>(dock));
        const bool group = std::any_of(counted.begin(), counted.end(),
                                       [&tabs](const QDockWidget* c) { return tabs.contains(const_cast<QDockWidget*>(c)); });
        if (group)
            continue;
        counted.push_back(dock);
        widths.push_back(dock->width());
    }
    return widths;
}

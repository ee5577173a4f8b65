/*
 * Paints the program's cursors into 32-pixel pixmaps and keeps them in a static table indexed
 * directly by slot number. LoadProgramCursors fills the slots, and ScreenCursor hands out a copy,
 * falling back to the arrow. Slots 0 to 2 and 10 are never filled, so they always give the arrow,
 * as does every slot before LoadProgramCursors has run.
 */
#include "ProgramCursors.h"

#include <QPainter>
#include <QPixmap>

#include <array>
#include <optional>

namespace {

constexpr int cursorSize = 32;
constexpr int firstSlot = 3;
constexpr int lastSlot = 13;

std::array<std::optional<QCursor>, lastSlot + 1>& table()
{
    // Created on first use; lastSlot + 1 = 14 entries, so a slot number is its own index.
    static std::array<std::optional<QCursor>, lastSlot + 1> cursors;
    return cursors;
}

// A black shape with a white outline, so that the cursor shows on dark and light pictures.
template <typename Draw>
QCursor drawCursor(int hotX, int hotY, Draw draw)
{
    // The outline comes from drawing the same shape twice: a 3-pixel white pen first, then a
    // 1-pixel black pen over it. Reversed, the white would cover the black line. Antialiasing
    // stays off, so the edges stay hard pixels.
    QPixmap pixmap(cursorSize, cursorSize);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing, false);
    painter.setPen(QPen(Qt::white, 3));
    draw(painter);
    painter.setPen(QPen(Qt::black, 1));
    draw(painter);
    painter.end();
    // The hot spot is the pixel that marks where the cursor points.
    return QCursor(pixmap, hotX, hotY);
}

}  // namespace

void LoadProgramCursors()
{
    auto& cursors = table();
    // c = 16, the pixmap's centre, the hot spot of the symmetric cursors.
    const int c = cursorSize / 2;
    cursors[CatchCursor] = drawCursor(c, c, [c](QPainter& p) {
        p.drawEllipse(QPoint(c, c), 8, 8);
        p.drawLine(c - 12, c, c + 12, c);
        p.drawLine(c, c - 12, c, c + 12);
    });
    cursors[ZoomCursor] = drawCursor(12, 12, [](QPainter& p) {
        p.drawEllipse(QPoint(12, 12), 8, 8);
        p.drawLine(18, 18, 27, 27);
    });
    // The hot spot (2, 29) is the lower-left end of the drawn stem, the tip that points.
    cursors[PipetteCursor] = drawCursor(2, 29, [](QPainter& p) {
        p.drawLine(2, 29, 20, 11);
        p.drawEllipse(QPoint(24, 7), 4, 4);
    });
    cursors[PencilCursor] = drawCursor(2, 29, [](QPainter& p) {
        p.drawLine(2, 29, 26, 5);
        p.drawLine(6, 29, 29, 6);
        p.drawLine(2, 29, 6, 29);
    });
    cursors[EdgeCursorHor] = drawCursor(c, c, [c](QPainter& p) {
        p.drawLine(c - 12, c, c + 12, c);
        p.drawLine(c, c - 4, c, c + 4);
    });
    cursors[EdgeCursorVer] = drawCursor(c, c, [c](QPainter& p) {
        p.drawLine(c, c - 12, c, c + 12);
        p.drawLine(c - 4, c, c + 4, c);
    });
    cursors[EdgeCursorAll] = drawCursor(c, c, [c](QPainter& p) {
        p.drawLine(c - 12, c, c + 12, c);
        p.drawLine(c, c - 12, c, c + 12);
        p.drawLine(c - 8, c - 8, c + 8, c + 8);
        p.drawLine(c - 8, c + 8, c + 8, c - 8);
    });
    // The measuring cursors: a cross with a gap, a cross in a square, a fine cross.
    cursors[MessCursor1] = drawCursor(c, c, [c](QPainter& p) {
        p.drawLine(c - 14, c, c - 3, c);
        p.drawLine(c + 3, c, c + 14, c);
        p.drawLine(c, c - 14, c, c - 3);
        p.drawLine(c, c + 3, c, c + 14);
    });
    cursors[MessCursor2] = drawCursor(c, c, [c](QPainter& p) {
        p.drawRect(c - 6, c - 6, 12, 12);
        p.drawLine(c - 14, c, c + 14, c);
        p.drawLine(c, c - 14, c, c + 14);
    });
    cursors[MessCursor3] = drawCursor(c, c, [c](QPainter& p) {
        p.drawLine(c - 10, c, c + 10, c);
        p.drawLine(c, c - 10, c, c + 10);
    });
}

bool HasScreenCursor(int index)
{
    // The range check comes before indexing. Index 10 is in range but empty, so it gives false; 14
    // is out of range, so false.
    return index >= firstSlot && index <= lastSlot && table()[static_cast<size_t>(index)].has_value();
}

QCursor ScreenCursor(int index)
{
    return HasScreenCursor(index) ? *table()[static_cast<size_t>(index)] : QCursor(Qt::ArrowCursor);
}

#pragma once
// Checks that a shown widget lets its user read what it holds: every cell of a grid whole without
// scrolling, a line edit's whole text without scrolling it. Each returns what is cut off (empty: all
// of it is readable), so that a failing check names the cells or text.
#include <QFontMetrics>
#include <QHeaderView>
#include <QLineEdit>
#include <QScrollBar>
#include <QStringList>
#include <QStyle>
#include <QTableWidget>

#include <string>

// Cells (row, column, text) not inside the grid's viewport or narrower than their text; header cells
// shown; a scroll bar shown.
inline std::string CellsCutOff(const QTableWidget& grid)
{
    QStringList cut;
    if (grid.horizontalHeader()->isVisible() || grid.verticalHeader()->isVisible())
        cut << QStringLiteral("header cells shown");
    if (grid.horizontalScrollBar()->isVisible() || grid.verticalScrollBar()->isVisible())
        cut << QStringLiteral("scroll bar shown");
    const QRect viewport = grid.viewport()->rect();
    const QFontMetrics metrics(grid.font());
    for (int r = 0; r < grid.rowCount(); ++r)
        for (int c = 0; c < grid.columnCount(); ++c) {
            const QTableWidgetItem* item = grid.item(r, c);
            const QString text = item ? item->text() : QString();
            const QRect cell = grid.visualRect(grid.model()->index(r, c));
            if (!viewport.contains(cell) || cell.width() < metrics.horizontalAdvance(text) + 4)
                cut << QStringLiteral("(%1,%2) '%3'").arg(r).arg(c).arg(text);
        }
    return cut.join(QStringLiteral(", ")).toStdString();
}

// The edit's text when its start is scrolled out of view with the cursor at its end (as after
// setText), else empty. Moves the cursor and paints the edit.
inline std::string TextCutOff(QLineEdit& edit)
{
    edit.end(false);
    edit.grab();  // the edit scrolls its text when it paints
    const int left = edit.style()->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, &edit) + 3;
    return edit.cursorPositionAt(QPoint(left, edit.height() / 2)) == 0 ? std::string() : edit.text().toStdString();
}

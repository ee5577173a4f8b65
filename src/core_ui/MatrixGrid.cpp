/*
 * Sizes a small table widget so that all its cells show at once, with no headers and no scroll
 * bars. Each column fits a run of digits in the grid's font plus the cell margins, and each row
 * fits the font. The widget is then fixed to exactly those cells plus its frame.
 */
#include "MatrixGrid.h"

#include <QFontMetrics>
#include <QHeaderView>
#include <QStyle>
#include <QTableWidget>

#include <algorithm>

void FitGridToCells(QTableWidget* grid, int characters, int rows)
{
    if (!grid)
        return;
    QHeaderView* columns = grid->horizontalHeader();
    QHeaderView* lines = grid->verticalHeader();
    columns->hide();
    lines->hide();
    grid->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    grid->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Digits are the widest characters of a number; the cell's own text margins come on top.
    const QFontMetrics metrics(grid->font());
    const int margin = 2 * (grid->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, grid) + 1) + 6;
    const int columnWidth = metrics.horizontalAdvance(QString(characters, QLatin1Char('0'))) + margin;
    // The row height never drops below the header's default section size, so a small font still
    // keeps the style's rows.
    const int rowHeight = std::max(lines->defaultSectionSize(), metrics.height() + 6);
    columns->setSectionResizeMode(QHeaderView::Fixed);
    columns->setDefaultSectionSize(columnWidth);
    lines->setSectionResizeMode(QHeaderView::Fixed);
    lines->setDefaultSectionSize(rowHeight);
    const int shownRows = rows < 0 ? grid->rowCount() : rows;
    const int frame = 2 * grid->frameWidth();
    // For example, 3 columns of 60 px, 3 rows of 24 px and a frame width of 1 give a fixed size of
    // 182 x 74.
    grid->setFixedSize(columnWidth * grid->columnCount() + frame, rowHeight * shownRows + frame);
}

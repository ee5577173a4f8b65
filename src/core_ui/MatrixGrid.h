#pragma once
// Small fixed grids (a 3 x 3 matrix, a short list of parameters) shown whole: no header cells,
// no scroll bars, every cell wide enough for its formatted value.

class QTableWidget;

// Column widths for texts of `characters` characters in the grid's font, the style's row height,
// and a fixed size holding `rows` rows (the grid's own count when rows < 0) and all its columns.
void FitGridToCells(QTableWidget* grid, int characters, int rows = -1);

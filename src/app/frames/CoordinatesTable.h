#pragma once
// The coordinates table without widgets: a snapshot of the image points of the current image (or
// of every image) or of the object points of the current object (or of every object), the nine
// columns of each kind with their units and sort kinds, the row colours of the colour map, the
// on/off boxes written back into the point lists, deletion, and the copied table text. The table
// model formats only the rows a view asks for and finds a row by point number through a map.

#include <QAbstractTableModel>
#include <QHash>
#include <QString>
#include <QStringList>

#include <array>
#include <cstdint>
#include <vector>

using TColor = std::uint32_t;
struct SelectionRow;
class TBodyRecord;
class TPointTableModel;

// 0 image points, 1 object points.
enum PointTableKind : int { ptImagePoints = 0, ptObjectPoints = 1 };
inline constexpr int PointTableColumns = 9;

struct TPointRow {
    int Number = 0;
    int Code = 0;
    bool On = true;          // the point's off flag is 0
    int ImageNumber = 0;     // image points: the point's image
    QString ObjectName;      // object points: the point's object
    const TBodyRecord* Body = nullptr;  // object points: the object itself (two may carry one name)
    std::array<double, 6> Values{};  // u, v (pixels), x', y', sx', sy'; or X, Y, Z, sX, sY, sZ
    TColor Color = 0;        // of the point's error on the colour map
};

// The rows of every image or object (all) or of the current one, in list order. False when the
// current record is not in its list: the table then stays empty and keeps its title.
bool TakePointRows(int kind, bool all, std::vector<TPointRow>& rows);
// "Point", "Image", "u [px]", ... with the unit names of the settings.
QStringList PointTableCaptions(int kind);
// 1 whole numbers, 2 decimal numbers, 4 text (the shared sorter's kinds).
int PointColumnSortKind(int kind, int column);
// "Image coordinates: 12 Points".
QString PointTableTitle(int kind, int rows);
// The copied table: a header line and one line per point of the same records as the table, read
// from the lists, fields separated by tabs, lines ended by "\r", numbers in the general format with
// the decimal separator given. Empty when the current record is missing (and not all).
QString PointTableText(int kind, bool all, QChar decimalSeparator);
// The object of an object point row while it is still the project's under the row's name; nullptr otherwise.
TBodyRecord* BodyOfPointRow(const TPointRow& row);
// The row's point switched on or off in its own list; false when its image, object or point is gone.
bool SetPointSwitchedOn(int kind, const TPointRow& row, bool on);
// Deletes each row's point by number from its own list; the number of points deleted.
int DeletePointRows(int kind, const std::vector<TPointRow>& rows);

// The shown rows for the point selection dialog: the number as caption, the other columns as the
// table shows them, the on/off box as check mark. snapshot receives the shown rows; each dialog row
// refers to its entry there, so the rows find their way back whatever order the dialog leaves.
std::vector<SelectionRow> PointSelectionRows(const TPointTableModel& model, std::vector<TPointRow>& snapshot);
// The dialog's rows back as table rows in the dialog's order. A changed check mark switches the
// point in its own list (the box's meaning), counted in switched; selected gets the positions of
// the selected rows.
std::vector<TPointRow> PointRowsFromSelection(int kind, const std::vector<SelectionRow>& rows,
                                              std::vector<int>& selected, int& switched);

class TPointTableModel : public QAbstractTableModel {
    Q_OBJECT
public:
    explicit TPointTableModel(QObject* parent = nullptr);

    // A new snapshot (unsorted, in list order).
    void Fill(int kind, std::vector<TPointRow> rows);
    // The rows replaced by others of the same kind (a selection made elsewhere), in their order.
    void ReplaceRows(std::vector<TPointRow> rows);
    int Kind() const { return kind_; }
    int Count() const { return static_cast<int>(order_.size()); }
    // The row shown at a position.
    const TPointRow& Row(int row) const { return rows_[static_cast<size_t>(order_[static_cast<size_t>(row)])]; }
    // The first row (in the shown order) whose point number is number; -1 when none.
    int RowOfNumber(int number) const;
    // Rows painted in their point's colour.
    void SetColorMap(bool on);
    bool ColorMap() const { return colorMap_; }

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    // The check box of column 0 switches the point in its list and marks the project modified.
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;
    // Stable, by the column's sort kind.
    void sort(int column, Qt::SortOrder order = Qt::AscendingOrder) override;

    // The cell text as the view shows it.
    QString CellText(int row, int column) const;

signals:
    void PointSwitched(int row);

private:
    int kind_ = ptImagePoints;
    std::vector<TPointRow> rows_;
    std::vector<int> order_;  // shown position -> rows_ index
    QStringList captions_;
    bool colorMap_ = false;
    void rebuildNumberRows();

    QHash<int, int> numberRows_;  // point number -> first shown row
};

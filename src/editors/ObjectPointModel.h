#pragma once
// The rows of the object coordinates page: each row refers to one point of the body's array by its
// index, so an action on a row acts on the point the row shows, also after a header sort. Cells are
// formatted when painted; sorting reorders the index vector by typed keys and never the points.
// Only the first 1000 points get rows unless all are asked for (the label still counts them all).

#include "PointRowsModel.h"

#include <cstdint>
#include <vector>

#include "ObjectPoints.h"
#include "PointTicks.h"

class TBodyRecord;

// What the cells show: length unit and decimals of the object unit, the deviation and time columns.
struct TObjectPointDisplay {
    int Unit = 1;
    int Decimals = 3;
    bool Deviations = false;
    bool Time = false;
};

inline constexpr int ObjectPointColumnCount = 9;
inline constexpr int ObjectPointRowLimit = 1000;
// Sort kinds of the header: 1 integer, 2 decimal number, 3 date and time.
enum ObjectPointSortKind : int { SortInteger = 1, SortNumber = 2, SortDateTime = 3 };

int ObjectPointColumnKind(int column);
QString ObjectPointColumnCaption(int column, const TObjectPointDisplay& display);
// 80 for number and coordinates, 120 for the time, 2 for a hidden column, 0 for the default width.
int ObjectPointColumnWidth(int column, const TObjectPointDisplay& display);
QString ObjectPointCellText(const ObjectPointRecord& point, int column, const TObjectPointDisplay& display);
// The rows shown for a count: all with loadAll, else at most the limit.
int ObjectPointShownRows(int count, bool loadAll);
// More points than the limit and not all loaded: the page asks whether to load all.
bool ObjectPointsNeedQuestion(int count, bool loadAll);
// The label under the list.
QString ObjectPointCountText(const TBodyRecord* body);

class TObjectPointModel : public TPointRowsModel {
    Q_OBJECT
public:
    explicit TObjectPointModel(QObject* parent = nullptr);

    // Rows for the body's first shown points in array order; the ticks from the points' flags.
    void Fill(TBodyRecord* body, const TObjectPointDisplay& display, bool loadAll);
    void Refill() { Fill(body_, display_, loadAll_); }
    TBodyRecord* Body() const { return body_; }
    const TObjectPointDisplay& Display() const { return display_; }

    bool IsTicked(int row) const override;
    void SetTicked(int row, bool ticked) override;
    void ReplaceRows(const std::vector<std::pair<int, bool>>& rows) override;
    // The ticks of the listed rows become the points' active flags.
    void ApplyTicks() const;
    // Ticks changed since the last fill are held by point before the points change or the rows are
    // filled again; the next fill of the same object puts them on the new rows of their points.
    void KeepTicks();
    // The held ticks follow their points to new indices (moved[old index], -1 when the point is gone).
    void MoveHeldTicks(const std::vector<int>& moved);
    // The held ticks of these points are forgotten: a dialog set their flags.
    void DropHeldTicks(const std::vector<int>& indices);
    bool HasHeldTicks() const { return !held_.empty(); }
    // Held ticks are forgotten (the listed object is gone).
    void DropHeldTicks();

    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    void sort(int column, Qt::SortOrder order) override;

private:
    const XYZcoordinates* points() const;

    TBodyRecord* body_ = nullptr;
    TObjectPointDisplay display_;
    bool loadAll_ = false;
    std::vector<uint8_t> ticked_;    // per row
    bool ticksChanged_ = false;      // since the last fill or KeepTicks
    HeldPointTicks held_;            // by point index, kept for the next fill of body_
};

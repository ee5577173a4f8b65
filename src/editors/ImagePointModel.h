#pragma once
// The rows of the image coordinates page: each row refers to one point of the image's list by its
// index; sorting reorders the rows by typed keys and never the points. The tick of a row stands for
// the point being active; ticks reach the points when the dialog reads its pages.

#include "PointRowsModel.h"

#include <cstdint>
#include <vector>

#include "ImagePointRules.h"

class TImageRecord;

class TImagePointModel : public TPointRowsModel {
    Q_OBJECT
public:
    explicit TImagePointModel(QObject* parent = nullptr);

    // Rows for the image's points in list order; a header sort is given up.
    void Fill(TImageRecord* image, bool pixel, bool distortion);
    // Fill again with the same image and switches.
    void Refill() { Fill(image_, display_.Pixel, display_.Distortion); }
    TImageRecord* Image() const { return image_; }
    const TPointDisplay& Display() const { return display_; }

    // The row of a point index; -1 when none.
    int RowOfPoint(int index) const;
    bool IsTicked(int row) const override;
    void SetTicked(int row, bool ticked) override;
    void ReplaceRows(const std::vector<std::pair<int, bool>>& rows) override;
    int SortColumn() const { return sortColumn_; }

    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    void sort(int column, Qt::SortOrder order) override;

private:
    void sortRows();

    TImageRecord* image_ = nullptr;
    TPointDisplay display_;
    std::vector<uint8_t> ticked_;    // per point index
    int sortColumn_ = -1;
    Qt::SortOrder sortOrder_ = Qt::AscendingOrder;
};

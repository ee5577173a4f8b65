#pragma once
// A transformation check list as a table for the views: number with its check box, X, Y, Z in a
// length unit with its decimals, code. Texts are made only for the rows a view asks for, so a body of
// a million points fills at once.

#include "CoordTransformation.h"

#include <QAbstractTableModel>

class TTransformationListModel : public QAbstractTableModel {
    Q_OBJECT
public:
    explicit TTransformationListModel(QObject* parent = nullptr);

    // Rows := the body's points (checked when active), shown in the unit (empty name: plain numbers).
    void Fill(TBodyRecord* body, int lengthUnit, int decimals, bool withUnit);
    TTransformationPointList& List() { return list_; }
    const TTransformationPointList& List() const { return list_; }
    int LengthUnit() const { return unit_; }
    int Decimals() const { return decimals_; }
    bool WithUnit() const { return withUnit_; }
    // Tells the views that checks changed on every row.
    void ChecksChanged();
    // After the rows were reordered.
    void RowsChanged();

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role) override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

private:
    TTransformationPointList list_;
    int unit_ = 0;
    int decimals_ = 3;
    bool withUnit_ = true;
    double factor_ = 1.0;
};

/*
 * Shows a body's object points in a QTreeWidget, one row per point with its number, X, Y and Z in
 * the chosen length unit, an optional code column, and a check box that is off when the point is
 * switched off. The collectors read the rows back by the text in column 0 and look each caption up
 * in the body. They zero any coordinate axis not kept by the mask, and they either gather single
 * points or pair rows of two views across two bodies. Matching by caption assumes each view was
 * filled from the body it is read against.
 */
#include "BodyListViews.h"

#include "Bodies.h"
#include "Units.h"

#include <QHash>
#include <QTreeWidget>

#include <algorithm>
#include <memory>

namespace {

// Unless all is set, only the first 1000 points are listed, and the collectors can only return
// points that have rows.
constexpr int ShortListLength = 1000;

// Unkept axes are set to zero rather than dropped, so every record still has three coordinates.
void mask(ObjectPointRecord& point, uint8_t axes)
{
    if (!(axes & KeepX))
        point.X = 0.0;
    if (!(axes & KeepY))
        point.Y = 0.0;
    if (!(axes & KeepZ))
        point.Z = 0.0;
}

// A checked number the body lacks is left out: it would have entered a computation as a stale point.
bool findPoint(const TBodyRecord& body, const QString& caption, ObjectPointRecord& point)
{
    return body.Points && FindPointXYZText(*body.Points, caption, point) >= 0;
}

template <class Visit>
void forEachChecked(const QTreeWidget& view, Visit visit)
{
    // Only top-level rows are read, and only column 0's check state counts.
    for (int i = 0; i < view.topLevelItemCount(); ++i) {
        const QTreeWidgetItem* item = view.topLevelItem(i);
        if (item && item->checkState(0) == Qt::Checked)
            visit(item->text(0));
    }
}

}  // namespace

void FillPointListView(const TBodyRecord* body, QTreeWidget* view, int decimals, bool all, int lengthUnit)
{
    if (!view)
        return;
    // The code column is used only when the view has more than four columns, and unit headers are
    // set only when it has more than three.
    const bool withCode = view->columnCount() > 4;
    QTreeWidgetItem* header = view->headerItem();
    const QString unit = UnitName(LengthFamily, lengthUnit);
    if (view->columnCount() > 3) {
        header->setText(1, QStringLiteral("X [") + unit + QStringLiteral("]"));
        header->setText(2, QStringLiteral("Y [") + unit + QStringLiteral("]"));
        header->setText(3, QStringLiteral("Z [") + unit + QStringLiteral("]"));
    }
    if (withCode)
        header->setText(4, QStringLiteral("Code"));
    // The view is cleared before the body is checked, so a null body or a body without points
    // leaves an empty view whose headers are still updated.
    view->clear();
    if (!body || !body->Points)
        return;
    const XYZcoordinates& points = body->Points->Points;
    int n = static_cast<int>(points.size());
    if (!all)
        n = std::min(n, ShortListLength);
    // Repainting is suspended while the whole batch is added in one call, rather than repainting
    // row by row.
    view->setUpdatesEnabled(false);
    QList<QTreeWidgetItem*> items;
    items.reserve(n);
    for (int i = 0; i < n; ++i) {
        const ObjectPointRecord& p = points[static_cast<size_t>(i)];
        auto item = std::make_unique<QTreeWidgetItem>();
        item->setText(0, QString::number(p.PointNumber));
        item->setText(1, FormatValueUnit(p.X, LengthFamily, lengthUnit, 12, decimals, false));
        item->setText(2, FormatValueUnit(p.Y, LengthFamily, lengthUnit, 12, decimals, false));
        item->setText(3, FormatValueUnit(p.Z, LengthFamily, lengthUnit, 12, decimals, false));
        if (withCode)
            item->setText(4, QString::number(p.PointCode));
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        item->setCheckState(0, p.PointOff ? Qt::Unchecked : Qt::Checked);
        items.append(item.release());  // the view takes them over below
    }
    view->addTopLevelItems(items);
    view->setUpdatesEnabled(true);
}

int CollectCheckedPoints(const QTreeWidget* view, const TBodyRecord* body, uint8_t axes, XYZcoordinates& points)
{
    // The output is cleared first, so an early return leaves an empty list.
    points.clear();
    if (!view || !body)
        return 0;
    forEachChecked(*view, [&](const QString& caption) {
        ObjectPointRecord point;
        if (!findPoint(*body, caption, point))
            return;
        mask(point, axes);
        points.push_back(point);
    });
    return static_cast<int>(points.size());
}

int CollectPointPairs(const QTreeWidget* view1, const QTreeWidget* view2, const TBodyRecord* body1,
                      const TBodyRecord* body2, uint8_t axes, XYZcoordinates& points1, XYZcoordinates& points2)
{
    points1.clear();
    points2.clear();
    if (!view1 || !view2 || !body1 || !body2)
        return 0;
    // How often each caption is checked in view 2: every such row makes a pair.
    QHash<QString, int> checked2;
    forEachChecked(*view2, [&](const QString& caption) { ++checked2[caption]; });
    forEachChecked(*view1, [&](const QString& caption) {
        // A caption checked in view 1 but not in view 2 yields no pair.
        const int times = checked2.value(caption, 0);
        if (times == 0)
            return;
        ObjectPointRecord first;
        if (!findPoint(*body1, caption, first))
            return;
        mask(first, axes);
        ObjectPointRecord second;
        // A caption missing from body 2 is paired with a default record, whereas one missing from
        // body 1 is skipped. Only the first point is masked.
        if (!findPoint(*body2, caption, second))
            second = ObjectPointRecord{};
        // A caption checked once in view 1 and twice in view 2 adds the same pair twice, so both
        // lists always keep equal length.
        for (int k = 0; k < times; ++k) {
            points1.push_back(first);
            points2.push_back(second);
        }
    });
    return static_cast<int>(points1.size());
}

/*
 * Compares two bodies point by point. ComputeDeformations pairs each point of body 1 with body 2's
 * point of the same number and keeps the body 1 record with its differences in SX, SY and SZ. It
 * sums each axis's differences and their squares, tracks the signed largest difference and writes
 * the protocol. Mean and Rms come from those sums, and the export and store functions read the
 * Differences list. SynchronizePointNumbers renumbers body 2 by its nearest points.
 */
#include "Deformations.h"

#include "Bodies.h"
#include "Geometry.h"
#include "Settings.h"
#include "StringUnit.h"
#include "Units.h"

#include <cmath>
#include <vector>

namespace {

// Formats a length in the object unit and decimals from LayoutSettings, right-justified to 12
// characters.
QString deformationNumber(double value)
{
    return FormatValueUnit(value, LengthFamily, LayoutSettings.MetricUnitsObject, 12, LayoutSettings.DecimalsObject,
                           false)
        .rightJustified(12);
}

}  // namespace

double TDeformationResult::Mean(int axis) const
{
    // Mean is Sum/Count and Rms is sqrt(SumSquares/Count), a root mean square about zero rather
    // than a standard deviation. Differences of 1 and -1 give a mean of 0 and an RMS of 1. Both
    // return 0 without differences.
    return Count() > 0 ? Axes[static_cast<size_t>(axis)].Sum / Count() : 0.0;
}

double TDeformationResult::Rms(int axis) const
{
    return Count() > 0 ? std::sqrt(Axes[static_cast<size_t>(axis)].SumSquares / Count()) : 0.0;
}

bool ComputeDeformations(const TBodyRecord* body1, const TBodyRecord* body2, TDeformationResult& result,
                         QStringList& protocol)
{
    // The early return leaves result and protocol as they were.
    if (!body1 || !body2 || !body1->Points || !body2->Points)
        return false;
    result = TDeformationResult{};
    protocol.clear();
    protocol << QStringLiteral("Deformations") << QStringLiteral("Object 1:") + body1->Body
             << QStringLiteral("Object 2:") + body2->Body << QString()
             << QStringLiteral("         P            X1               Y1             Z1              P            X2"
                               "               Y2             Z2               dX               dY             dZ");
    for (const ObjectPointRecord& p1 : body1->Points->Points) {
        ObjectPointRecord p2;
        // Points of body 1 without a partner of the same number in body 2 are left out of the
        // statistics and the list.
        if (FindPointXYZ(*body2->Points, p1.PointNumber, p2) < 0)
            continue;
        ObjectPointRecord d = p1;
        d.SX = p1.X - p2.X;
        d.SY = p1.Y - p2.Y;
        d.SZ = p1.Z - p2.Z;
        const double values[3] = {d.SX, d.SY, d.SZ};
        for (int k = 0; k < 3; ++k) {
            TDeformationAxis& axis = result.Axes[static_cast<size_t>(k)];
            // Strict comparison keeps the first of equal magnitudes, and zero differences never
            // replace the initial 0. dX values of 0.3, -0.5 and 0.5 leave Max = -0.5.
            if (std::fabs(values[k]) > std::fabs(axis.Max)) {
                axis.Max = values[k];
                axis.MaxPoint = p1.PointNumber;
            }
            axis.Sum += values[k];
            axis.SumSquares += values[k] * values[k];
        }
        result.Differences.push_back(d);
        const auto f = [](double v) { return FloatToText(15, 4, v); };
        protocol << IntToText(p1.PointNumber, 10) + QStringLiteral("  ") + f(p1.X) + QStringLiteral("  ") + f(p1.Y) +
                        f(p1.Z) + QStringLiteral("  ") + IntToText(p2.PointNumber, 10) + QStringLiteral("  ") + f(p2.X) +
                        QStringLiteral("  ") + f(p2.Y) + f(p2.Z) + QStringLiteral("  ") + f(d.SX) +
                        QStringLiteral("  ") + f(d.SY) + f(d.SZ) + QStringLiteral("  ");
    }
    protocol << QString() << QString::number(result.Count()) + QStringLiteral(" Points") << QString();
    if (result.Count() > 0) {
        static const char* const names[3] = {"X", "Y", "Z"};
        for (int k = 0; k < 3; ++k)
            protocol << QStringLiteral("Mean ") + QLatin1String(names[k]) + QLatin1Char(' ') +
                            deformationNumber(result.Mean(k)) + QStringLiteral("    RMS=") +
                            deformationNumber(result.Rms(k)) + QStringLiteral("   Max=") +
                            deformationNumber(result.Axes[static_cast<size_t>(k)].Max);
    }
    return true;
}

QStringList DeformationExportLines(const TDeformationResult& result, bool csv)
{
    QStringList lines;
    const QChar sign = DecimalSign();
    for (const ObjectPointRecord& p : result.Differences) {
        QString line = QString::number(p.PointNumber);
        for (double v : {p.X, p.Y, p.Z, p.SX, p.SY, p.SZ}) {
            if (csv) {
                // CSV values use up to 15 significant digits with the point replaced by the
                // program's decimal sign.
                QString text = QString::number(v, 'g', 15);
                text.replace(QLatin1Char('.'), sign);
                line += QLatin1Char(';') + text;
            } else {
                line += QStringLiteral("  ") + FloatToText(-1, 0, v);
            }
        }
        lines << line;
    }
    return lines;
}

void StoreDeformations(const TDeformationResult& result, TBodyRecord& body)
{
    // Creates an empty point list owned by the body when it has none.
    if (!body.Points)
        body.Points = std::make_unique<TCoordinateListXYZ>(&body);
    for (const ObjectPointRecord& p : result.Differences)
        AddOrReplacePointXYZ(*body.Points, p);
}

int SynchronizePointNumbers(const TBodyRecord* body1, TBodyRecord* body2)
{
    if (!body1 || !body2 || body1 == body2 || !body1->Points || !body2->Points || body1->Points->Points.empty() ||
        body2->Points->Points.empty())
        return 0;
    XYZcoordinates& points = body2->Points->Points;
    std::vector<int> before;
    for (const ObjectPointRecord& q : points)
        before.push_back(q.PointNumber);
    // Body 1's points are taken in order, each claiming body 2's nearest point (the first on equal
    // distances). Any other point already holding that number gets the claimed point's former
    // number, so the numbers are swapped and not duplicated. For example, body 2 has A(5) and
    // B(7), and body 1's point 7 lies nearest A: B becomes 5 and A becomes 7. A later point may
    // reclaim a point already renumbered.
    for (const ObjectPointRecord& p : body1->Points->Points) {
        int nearest = -1;
        double distance = 1e30;
        for (size_t j = 0; j < points.size(); ++j) {
            const double d = DistancePointsXYZ(p, points[j]);
            if (d < distance) {
                distance = d;
                nearest = static_cast<int>(j);
            }
        }
        if (nearest < 0)
            continue;
        ObjectPointRecord& q = points[static_cast<size_t>(nearest)];
        if (q.PointNumber == p.PointNumber)
            continue;
        const int former = q.PointNumber;
        for (ObjectPointRecord& other : points)
            if (&other != &q && other.PointNumber == p.PointNumber)
                other.PointNumber = former;
        q.PointNumber = p.PointNumber;
    }
    // The numbers changed in place, so the list's point index must be rebuilt.
    body2->Points->InvalidatePointIndex();
    // Counting the swaps left out the point a swap renumbered in passing: a cycle of n came out as n - 1.
    int renumbered = 0;
    for (size_t k = 0; k < points.size(); ++k)
        renumbered += points[k].PointNumber != before[k] ? 1 : 0;
    return renumbered;
}

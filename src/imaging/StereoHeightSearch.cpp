/*
 * Searches heights around a mark's Z for the best window correlation between the two pictures,
 * then turns the result into a status text and a diagram in view pixels. Projection, correlation
 * and the per-height visit are all callbacks supplied by the caller. The search itself only
 * indexes heights, records coefficients and picks the winner.
 */
#include "StereoHeightSearch.h"

#include <algorithm>
#include <cmath>

namespace {

QPoint stereoRoundedPixel(QPointF p)
{
    return QPoint(static_cast<int>(std::lrint(p.x())), static_cast<int>(std::lrint(p.y())));
}

int stereoDiagramY(double r)
{
    // Coefficient r is mapped to a view row at 100 pixels per unit, with r=0 at row 200: r=1 gives
    // 100 and r=-1 gives 300, matching the Y axis from 100 to 300.
    return 200 - static_cast<int>(std::lrint(100.0 * r));
}

}  // namespace

StereoHeightResult SearchBestHeight(const ObjectPointRecord& mark, double step, int n, double threshold,
                                    const StereoMarkProjection& project, const StereoWindowCorrelation& correlate,
                                    const StereoHeightVisit& visit)
{
    StereoHeightResult result;
    result.Threshold = threshold;
    result.BestR = threshold;
    result.Z = mark.Z;
    // A negative n counts as 0: one height entry and no evaluated heights, so the mark keeps Z0.
    n = std::max(0, n);
    const int count = 2 * n + 1;
    result.Heights.resize(size_t(count));
    result.Coefficients.assign(size_t(count), 0.0);
    result.Evaluated.assign(size_t(count), false);
    for (int i = 0; i < count; ++i)
        result.Heights[size_t(i)] = mark.Z + (i - n) * step;
    // Heights from Z0 - n step while below Z0 + n step: the last entry is never reached.
    for (int i = 0; i < 2 * n; ++i) {
        // Each height from its index: no drift from adding the step again and again.
        const double z = result.Heights[size_t(i)];
        ObjectPointRecord at = mark;
        at.Z = z;
        QPointF l, r;
        // A missing projection callback, or a mark outside either picture, leaves that entry's
        // coefficient 0 and Evaluated false.
        if (!project || !project(at, l, r))
            continue;
        const QPoint lc = stereoRoundedPixel(l), rc = stereoRoundedPixel(r);
        if (visit)
            visit(i, at, lc, rc);
        result.Coefficients[size_t(i)] = correlate ? correlate(lc, rc) : 0.0;
        result.Evaluated[size_t(i)] = true;
    }
    // With >=, a later equal coefficient wins, so ties go to the higher height. Starting at the
    // threshold lets a coefficient exactly equal to it be chosen.
    double best = threshold;
    // Only evaluated heights compete: the unreached last entry's 0 would move the mark there with a threshold of 0 or below.
    for (int i = 0; i < count; ++i)
        if (result.Evaluated[size_t(i)] && result.Coefficients[size_t(i)] >= best) {
            best = result.Coefficients[size_t(i)];
            result.Best = i;
        }
    if (result.Best >= 0) {
        result.BestR = best;
        result.Z = result.Heights[size_t(result.Best)];
    }
    return result;
}

QString StereoHeightStatus(const StereoHeightResult& result)
{
    return QStringLiteral("r=") + QString::number(result.BestR, 'f', 2);
}

StereoHeightDiagram MakeStereoHeightDiagram(const StereoHeightResult& result)
{
    StereoHeightDiagram d;
    const int count = static_cast<int>(result.Coefficients.size());
    d.AxisXFrom = QPoint(100, 200);
    // Each height index takes two view pixels, starting at x=100: n=10 gives 21 entries and an X
    // axis from 100 to 142.
    d.AxisXTo = QPoint(2 * count + 100, 200);
    d.AxisYFrom = QPoint(100, 100);
    d.AxisYTo = QPoint(100, 300);
    for (int i = 0; i < count; ++i)
        d.Curve.emplace_back(2 * i + 100, stereoDiagramY(result.Coefficients[size_t(i)]));
    d.ThresholdFrom = QPoint(100, stereoDiagramY(result.Threshold));
    d.ThresholdTo = QPoint(2 * count + 100, stereoDiagramY(result.Threshold));
    if (result.Best >= 0) {
        d.HasBest = true;
        d.BestFrom = QPoint(2 * result.Best + 100, 200);
        d.BestTo = QPoint(2 * result.Best + 100, stereoDiagramY(result.BestR));
    }
    return d;
}

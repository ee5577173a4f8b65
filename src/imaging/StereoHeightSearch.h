#pragma once
// The floating mark lowered or raised to the height of best correlation: the mark is set to each of
// the 2n heights Z0 - n step .. Z0 + (n - 1) step, projected into both pictures, and the windows around
// the two positions are correlated; the result holds 2n + 1 entries, the last one never evaluated. A
// height at which the mark leaves a picture is left out. The best
// height is the last one whose coefficient reaches the best so far, starting from the threshold; when
// none reaches the threshold the mark keeps Z0. The correlation is passed in, so the search runs
// without pictures in tests.

#include "ObjectPoints.h"

#include <QPoint>
#include <QPointF>
#include <QString>

#include <functional>
#include <vector>

// The pixel positions of the mark in the left and the right picture; false when it does not project
// into both or leaves a picture.
using StereoMarkProjection = std::function<bool(const ObjectPointRecord& mark, QPointF& left, QPointF& right)>;
// The correlation coefficient of the windows centred on the two pixels.
using StereoWindowCorrelation = std::function<double(QPoint leftCentre, QPoint rightCentre)>;
// Called for each evaluated height with its index, the mark at that height and the window centres.
using StereoHeightVisit = std::function<void(int index, const ObjectPointRecord& mark, QPoint left, QPoint right)>;

struct StereoHeightResult {
    std::vector<double> Heights;       // 2n + 1 values, Z0 - n step .. Z0 + n step
    std::vector<double> Coefficients;  // 0 where left out
    std::vector<bool> Evaluated;       // false where the mark left a picture, and for the last entry
    int Best = -1;                     // index of the chosen height, -1 none
    double BestR = 0.0;                // its coefficient, the threshold when none
    double Threshold = 0.0;
    double Z = 0.0;                    // the height the mark gets
};

StereoHeightResult SearchBestHeight(const ObjectPointRecord& mark, double step, int n, double threshold,
                                    const StereoMarkProjection& project, const StereoWindowCorrelation& correlate,
                                    const StereoHeightVisit& visit = {});

// "r=" and the coefficient with two decimals.
QString StereoHeightStatus(const StereoHeightResult& result);

// The diagram of a search in view pixels: axes, the coefficient line, the threshold line and the
// stroke at the chosen height.
struct StereoHeightDiagram {
    QPoint AxisXFrom, AxisXTo, AxisYFrom, AxisYTo;
    std::vector<QPoint> Curve;
    QPoint ThresholdFrom, ThresholdTo;
    bool HasBest = false;
    QPoint BestFrom, BestTo;
};
StereoHeightDiagram MakeStereoHeightDiagram(const StereoHeightResult& result);

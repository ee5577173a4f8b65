#include "ResectionApprox.h"

#include "CameraModel.h"
#include "ElementPoints.h"
#include "Geometry.h"
#include "ImagePoints.h"
#include "Matrix33.h"
#include "ObjectPoints.h"
#include "Orientation.h"
#include "ResectionAdjust.h"
#include "ResectionState.h"
#include "ResectionThreePoint.h"
#include "StatusCodes.h"
#include "TextFiles.h"

#include <QTextStream>

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>

namespace {

const QString ProtocolName = QStringLiteral("ResectApprox.txt");

// Root mean square of the distances between the image points and the projections of their object
// points; infinity when a point cannot be projected.
double ReprojectionRms(const TCoordinateListXY& imagePoints, const TCoordinateListXYZ& objectPoints, int n,
                       const ImageParameterSet& par)
{
    double sum = 0.0;
    for (int i = 0; i < n; ++i) {
        ImagePointRecord q;
        if (!ObjectToImage(objectPoints.Points[static_cast<std::size_t>(i)], par, q))
            return std::numeric_limits<double>::infinity();
        const ImagePointRecord& p = imagePoints.Points[static_cast<std::size_t>(i)];
        sum += (q.X - p.X) * (q.X - p.X) + (q.Y - p.Y) * (q.Y - p.Y);
    }
    const double rms = std::sqrt(sum / n);
    return std::isfinite(rms) ? rms : std::numeric_limits<double>::infinity();
}

// Index of the image point nearest to (x, y) among the first n, or the fallback.
int NearestPoint(const TCoordinateListXY& points, int n, double x, double y, int fallback)
{
    int index = fallback;
    double best = 1.7e308;
    for (int i = 0; i < n; ++i) {
        const ImagePointRecord& p = points.Points[static_cast<std::size_t>(i)];
        const double d = Distance2D(x, y, p.X, p.Y);
        if (d < best) {
            best = d;
            index = i;
        }
    }
    return index;
}

// Closes the protocol; one that could not be written does not stop the start values, but the user is told.
void CloseProtocol(TResectionProtocolFile& protocol, int openStatus)
{
    const int closed = protocol.Close();
    ReportProtocolStatus(ProtocolFileName(ProtocolName), openStatus != 0 ? openStatus : closed);
}

} // namespace

void ApproximateResectionAerial(const TCoordinateListXY& imagePoints, const TCoordinateListXYZ& objectPoints,
                                ImageParameterSet& par, int& Status)
{
    Status = Status::TooFewObservations;
    const int n = static_cast<int>(std::min(imagePoints.Points.size(), objectPoints.Points.size()));
    if (imagePoints.Points.size() < 3 || objectPoints.Points.size() < 3)
        return;
    TResectionProtocolFile protocol;
    const int opened = protocol.Open(ProtocolName, tmRewrite);
    QTextStream* const previous = ResectionProtocol();
    SetResectionProtocol(protocol.Stream());
    ResectionWriteLine(QStringLiteral("Approximate values for space resection: Aerial case (Nadir image)"));
    ResectionWriteLine(QString());

    ObjectPointRecord C;
    ComputeCentroidXYZ(objectPoints, C);
    double sum = 0.0;
    long long k = 0;
    for (int i = 0; i < n; ++i) {
        for (int j = i + 1; j < n; ++j) {
            const double dImg = DistancePointsXY(imagePoints.Points[static_cast<std::size_t>(i)],
                                                 imagePoints.Points[static_cast<std::size_t>(j)]);
            const double dObj = DistancePointsXYZ(objectPoints.Points[static_cast<std::size_t>(i)],
                                                  objectPoints.Points[static_cast<std::size_t>(j)]);
            if (dImg > 0) {
                sum += dObj / dImg;
                ++k;
            }
        }
    }
    if (k > 0) {
        const double m = sum / static_cast<double>(k);
        const double H = std::fabs(par.Interior.Ck) * m;
        ResectionWriteLine(QStringLiteral("Mean image scale:   ") + ResectionFixed(m, 0, 2));
        ResectionWriteLine(QStringLiteral("Mean flying height: ") + ResectionFixed(H, 0, 2));
        ResectionWriteLine(QString());
        ResectionWriteLine(QStringLiteral("Approximate values"));
        ExteriorOrientation& e = par.Exterior;
        Matrix33Identity(e.RotationMatrix);
        e.X0 = C.X;
        e.Y0 = C.Y;
        // The flying height above the terrain's mean height Zc: H - Zc would put the camera 2 Zc too low.
        e.Z0 = C.Z + H;
        e.Omega = e.Phi = e.Kappa = 0.0;
        ResectionWriteLine(QStringLiteral("X0= ") + ResectionFixed(e.X0, 0, 8));
        ResectionWriteLine(QStringLiteral("Y0= ") + ResectionFixed(e.Y0, 0, 8));
        ResectionWriteLine(QStringLiteral("Z0= ") + ResectionFixed(e.Z0, 0, 8));
        Status = 0;
    }
    SetResectionProtocol(previous);
    CloseProtocol(protocol, opened);
}

void ApproximateResectionGeneral(const TCoordinateListXY& imagePoints, const TCoordinateListXYZ& objectPoints,
                                 ImageParameterSet& par, int Count, int& Status)
{
    Status = Status::TooFewObservations;
    const int n = std::min(Count, static_cast<int>(std::min(imagePoints.Points.size(), objectPoints.Points.size())));
    if (n <= 2)
        return;

    // The points nearest to the corners of the image point area.
    double xmin = 1.7e308, xmax = -1.7e308, ymin = 1.7e308, ymax = -1.7e308;
    for (int i = 0; i < n; ++i) {
        const ImagePointRecord& p = imagePoints.Points[static_cast<std::size_t>(i)];
        xmin = std::min(xmin, p.X);
        xmax = std::max(xmax, p.X);
        ymin = std::min(ymin, p.Y);
        ymax = std::max(ymax, p.Y);
    }
    const int first = NearestPoint(imagePoints, n, xmin, ymax, 0);
    int second = NearestPoint(imagePoints, n, xmax, ymax, 1);
    const int third = NearestPoint(imagePoints, n, xmax, ymin, 2);
    if (second == first)
        second = third;

    // Fixed triples, not clock-seeded draws: those give another start, and so another answer, at every run.
    // The triples: the first two points from the points nearest the corners and the centre of the
    // image point area (the third is the point farthest off their line), each set of three once.
    // Deterministic, and spread over the picture so that the triples are well shaped; each gives
    // every root, so the true orientation is among them even when one point is poor.
    std::vector<std::pair<int, int>> pairs;
    std::size_t fallbackFrom = std::numeric_limits<std::size_t>::max();
    if (n == 3) {
        pairs.emplace_back(first, second);
    } else {
        const double anchors[5][2] = {
            {xmin, ymax}, {xmax, ymax}, {xmax, ymin}, {xmin, ymin}, {0.5 * (xmin + xmax), 0.5 * (ymin + ymax)}};
        std::vector<int> picked;
        for (const auto& a : anchors) {
            const int i = NearestPoint(imagePoints, n, a[0], a[1], 0);
            if (std::find(picked.begin(), picked.end(), i) == picked.end())
                picked.push_back(i);
        }
        for (std::size_t i = 0; i < picked.size(); ++i)
            for (std::size_t j = i + 1; j < picked.size(); ++j)
                pairs.emplace_back(picked[i], picked[j]);
        // Nearly collinear points reject wide pairs: then pairs of the first ten points, in order,
        // until a triple is solved.
        const std::size_t wide = pairs.size();
        for (int i = 0; i < std::min(n, 10); ++i)
            for (int j = i + 1; j < std::min(n, 10); ++j)
                pairs.emplace_back(i, j);
        fallbackFrom = wide;
    }

    TResectionProtocolFile protocol;
    const int opened = protocol.Open(ProtocolName, tmRewrite);
    QTextStream* const previous = ResectionProtocol();
    SetResectionProtocol(protocol.Stream());
    ResectionWriteLine(QStringLiteral("Approximate values for space resection: General case (Kyle method)"));
    ResectionWriteLine(QString());

    // Every root of every triple is a candidate: a plane target seen obliquely has a mirror root
    // close to the true one, and a triple's own control point may prefer the mirror. The start is
    // the candidate that fits all points best.
    std::vector<ExteriorOrientation> candidates, roots;
    std::vector<std::array<int, 3>> done;
    for (std::size_t k = 0; k < pairs.size(); ++k) {
        if (k >= fallbackFrom && !candidates.empty())
            break;
        const auto [A, B] = pairs[k];
        // The third point of the triple is the object point farthest from the line AB.
        const Vector3 PA{objectPoints.Points[static_cast<std::size_t>(A)].X,
                         objectPoints.Points[static_cast<std::size_t>(A)].Y,
                         objectPoints.Points[static_cast<std::size_t>(A)].Z};
        const Vector3 PB{objectPoints.Points[static_cast<std::size_t>(B)].X,
                         objectPoints.Points[static_cast<std::size_t>(B)].Y,
                         objectPoints.Points[static_cast<std::size_t>(B)].Z};
        int C = 0;
        double farthest = 0.0;
        for (int j = 0; j < n; ++j) {
            const ObjectPointRecord& P = objectPoints.Points[static_cast<std::size_t>(j)];
            const double d = PointLineDistance(Vector3{P.X, P.Y, P.Z}, PA, PB);
            if (d > farthest) {
                farthest = d;
                C = j;
            }
        }
        std::array<int, 3> key{A, B, C};
        std::sort(key.begin(), key.end());
        if (std::find(done.begin(), done.end(), key) != done.end())
            continue;
        done.push_back(key);
        ImageParameterSet trial = par;
        double scale = 0.0;
        // A triple without a root (rejected, or no candidate in a search pass) adds none.
        if (SolveThreePointResection(imagePoints, objectPoints, n, A, B, trial, scale, protocol.Stream(), &roots)
            == ThreePointResult::Solved)
            candidates.insert(candidates.end(), roots.begin(), roots.end());
    }
    Status = candidates.empty() ? Status::NoStartValues : 0;
    if (Status == 0) {
        std::size_t best = 0;
        double bestRms = std::numeric_limits<double>::infinity();
        ImageParameterSet trial = par;
        for (std::size_t t = 0; t < candidates.size(); ++t) {
            trial.Exterior = candidates[t];
            const double rms = ReprojectionRms(imagePoints, objectPoints, n, trial);
            if (rms < bestRms) {
                bestRms = rms;
                best = t;
            }
        }
        par.Exterior = candidates[best];
    }
    SetResectionProtocol(previous);
    CloseProtocol(protocol, opened);
}

#include "ResectionApprox.h"

#include "CameraModel.h"
#include "ElementPoints.h"
#include "Geometry.h"
#include "ImagePoints.h"
#include "ObjectPoints.h"
#include "Orientation.h"
#include "Random.h"
#include "ResectionAdjust.h"
#include "ResectionState.h"
#include "ResectionThreePoint.h"

#include <QTextStream>

#include <algorithm>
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

int RandomIndex(int n)
{
    return std::min(n - 1, static_cast<int>(RandomUniform() * n));
}

} // namespace

void ApproximateResectionAerial(const TCoordinateListXY& imagePoints, const TCoordinateListXYZ& objectPoints,
                                ImageParameterSet& par, int& Status)
{
    Status = 2003;
    const int n = static_cast<int>(std::min(imagePoints.Points.size(), objectPoints.Points.size()));
    if (imagePoints.Points.size() < 3 || objectPoints.Points.size() < 3)
        return;
    TResectionProtocolFile protocol;
    protocol.Open(ProtocolName, tmRewrite);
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
        // The camera stands the flying height above the terrain, whose mean height is Zc.
        e.Z0 = C.Z + H;
        e.Omega = e.Phi = e.Kappa = 0.0;
        ResectionWriteLine(QStringLiteral("X0= ") + ResectionFixed(e.X0, 0, 8));
        ResectionWriteLine(QStringLiteral("Y0= ") + ResectionFixed(e.Y0, 0, 8));
        ResectionWriteLine(QStringLiteral("Z0= ") + ResectionFixed(e.Z0, 0, 8));
        Status = 0;
    }
    SetResectionProtocol(previous);
    protocol.Close();
}

void ApproximateResectionGeneral(const TCoordinateListXY& imagePoints, const TCoordinateListXYZ& objectPoints,
                                 ImageParameterSet& par, int Count, int& Status)
{
    Status = 2003;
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

    TResectionProtocolFile protocol;
    protocol.Open(ProtocolName, tmRewrite);
    QTextStream* const previous = ResectionProtocol();
    SetResectionProtocol(protocol.Stream());
    ResectionWriteLine(QStringLiteral("Approximate values for space resection: General case (Kyle method)"));
    ResectionWriteLine(QString());

    // 1 triple for three points, 4 for four, 5 from five on.
    const int triples = static_cast<int>(std::min<int64_t>(BinomialCoefficient(std::min(n, 10), 3), 5));
    std::vector<ExteriorOrientation> solutions;  // of the solved triples only
    Status = 0;
    for (int t = 0; t < triples && Status == 0; ++t) {
        int A = first, B = second;
        if (n > 3) {
            A = RandomIndex(n - 1);
            do
                B = RandomIndex(n - 1);
            while (B == A);
        }
        ImageParameterSet trial = par;
        double scale = 0.0;
        switch (SolveThreePointResection(imagePoints, objectPoints, n, A, B, trial, scale, protocol.Stream())) {
        case ThreePointResult::Rejected:
            break;
        case ThreePointResult::Solved:
            par.Exterior = trial.Exterior;
            solutions.push_back(trial.Exterior);
            break;
        case ThreePointResult::Failed:
            Status = 2011;
            break;
        }
    }
    // Rejected triples have no solution and take no part in the choice.
    if (Status == 0 && solutions.empty())
        Status = 2011;
    if (Status == 0) {
        // A triple may take the mirror solution of the three-point problem (a plane target seen
        // obliquely has one close to the true one), and several triples can agree on it; the
        // adjustment then ends in a false minimum. So the start is the solution that fits all
        // points best, whichever triples agree with it.
        std::size_t best = 0;
        double bestRms = std::numeric_limits<double>::infinity();
        for (std::size_t t = 0; t < solutions.size(); ++t) {
            ImageParameterSet trial = par;
            trial.Exterior = solutions[t];
            const double rms = ReprojectionRms(imagePoints, objectPoints, n, trial);
            if (rms < bestRms) {
                bestRms = rms;
                best = t;
            }
        }
        par.Exterior = solutions[best];
    }
    SetResectionProtocol(previous);
    protocol.Close();
}

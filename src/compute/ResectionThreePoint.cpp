/*
 * Computes start values for the exterior orientation from three points. SolveThreePointResection
 * takes A and B as given and the point farthest from their object line as C, derives per-vertex
 * angles, side lengths and circle radii, and sorts the vertices by radius. A search over an angle
 * phi on the smallest circle yields a candidate set of distances from the projection centre to the
 * three points at each sign change of a closure term, and three passes narrow the range tenfold
 * each. Each candidate's distances turn the image rays into a camera triangle that is fitted onto
 * the object triangle; a fourth point's back-projection, or else the smallest jump, picks one.
 */
#include "ResectionThreePoint.h"

#include "CameraModel.h"
#include "Geometry.h"
#include "ImagePoints.h"
#include "Matrix33.h"
#include "ObjectPoints.h"
#include "Orientation.h"
#include "ResectionAdjust.h"
#include "ResectionState.h"
#include "Rotations.h"
#include "Utilities.h"

#include <QTextStream>

#include <cmath>

namespace {

// Object vertices keep the distance to the next vertex and the radius of the circle from which
// that side is seen under Angle. Image vertices keep the ray length, and their Radius stays 0.
struct Vertex {
    int Origin = 0;  // 0, 1, 2: the triple's point A, B or C
    int PointNumber = 0;
    Vector3 P;  // object point, or the image vector (x, y, Ck)
    double Dist = 0.0;
    double Radius = 0.0;
    double Angle = 0.0;
};

struct Triple {
    Vertex object[3];
    Vertex image[3];
};

// Angles, distances and radii of the vertices in their current order.
void VertexGeometry(Triple& t)
{
    for (int k = 0; k < 3; ++k) {
        const int next = (k + 1) % 3;
        double la = 0, lb = 0;
        // Angle is taken between image rays k and k + 1 (cyclic) and applies to object side k too.
        // Radius follows the law of sines: a side of 100 seen under 30° gives 100 / (2 · 0.5) =
        // 100.
        const double angle = Vector3Angle(t.image[k].P, t.image[next].P, la, lb);
        t.image[k].Angle = angle;
        t.image[k].Dist = Vector3Length(t.image[k].P);
        t.object[k].Angle = angle;
        t.object[k].Dist = Distance3D(t.object[k].P, t.object[next].P);
        t.object[k].Radius = t.object[k].Dist / (2.0 * std::sin(angle));
    }
}

void SortByRadius(Triple& t)
{
    // Three compare-and-swap steps sort ascending by radius, with object and image vertices moving
    // together. Afterwards Dist and Angle refer to the old neighbours and must be recomputed.
    const int pairs[3][2] = {{0, 1}, {0, 2}, {1, 2}};
    for (const auto& pr : pairs) {
        if (t.object[pr[1]].Radius < t.object[pr[0]].Radius) {
            std::swap(t.object[pr[0]], t.object[pr[1]]);
            std::swap(t.image[pr[0]], t.image[pr[1]]);
        }
    }
}

int Sign(double x)
{
    // Returns -1, 0 or 1, so a zero w never counts as a sign change.
    return (x > 0) - (x < 0);
}

QString Flag(bool b)
{
    return ResectionInt(b ? 1 : 0, 2);
}

void WriteVertexTable(const Vertex (&v)[3], bool image, const QString& title, const QString& header)
{
    ResectionWriteLine(title);
    ResectionWriteLine(header);
    // In the order A, B, C, whatever order the sort by radius gave them.
    for (int origin = 0; origin < 3; ++origin)
        for (const Vertex& x : v) {
            if (x.Origin != origin)
                continue;
            ResectionWriteLine(ResectionInt(x.PointNumber, 6) + QStringLiteral("  ") + ResectionFixed(x.P.X, 10, 2)
                               + QStringLiteral(" ") + ResectionFixed(x.P.Y, 10, 2) + QStringLiteral(" ")
                               + ResectionFixed(x.P.Z, 10, 2) + QStringLiteral(" ") + ResectionFixed(x.Dist, 10, 2)
                               + QStringLiteral(" ") + ResectionFixed(x.Angle, 10, 6) + QStringLiteral(" ")
                               + ResectionFixed(image ? 0.0 : x.Radius, 10, 2));
        }
}

void WriteMatrix(const QString& title, const Matrix3x3& M)
{
    ResectionWriteLine(title);
    for (int i = 1; i <= 3; ++i)
        ResectionWriteLine(ResectionFixed(M(i, 1), 10, 6) + QStringLiteral(" ") + ResectionFixed(M(i, 2), 10, 6)
                           + QStringLiteral(" ") + ResectionFixed(M(i, 3), 10, 6));
}

// One search pass over the circle of side 1; the best candidate (1-based) is the one with the
// smallest jump, 0 when there is none.
int SearchThreePointCandidates(const Triple& t, double start, double end, double step,
                               std::vector<SolutionRecord>& candidates, bool protocol)
{
    candidates.clear();
    // After the sort, vertex 0 has the smallest radius, and its circle carries the search.
    const double R1 = t.object[0].Radius, a1 = t.object[0].Angle;
    const double dist2 = t.object[1].Dist, a2 = t.object[1].Angle;
    const double dist3 = t.object[2].Dist, a3 = t.object[2].Angle;
    double previous[4] = {0, 0, 0, 0};
    // phi starts one step past start; the loop always runs at least once and stops when the next
    // phi would reach end, so end itself is never evaluated.
    for (int k = 1;; ++k) {
        const double phi = start + k * step;
        // d1 and d2 are chords of that circle, with d2 offset by twice vertex 0's angle: R1 = 50
        // and phi = 60° give d1 = 2 · 50 · sin 30° = 50. They become the candidate's distances D1
        // and D2.
        const double d1 = 2.0 * R1 * std::sin(phi / 2.0);
        const double d2 = 2.0 * R1 * std::sin((2.0 * a1 + phi) / 2.0);
        double r1 = 0, r2 = 0;
        double w[4] = {0, 0, 0, 0};
        // From d2 and the angle between rays 1 and 2, the distance to point 2 has up to two roots
        // r1 and r2. From each root, the distance back to point 0 gives s1 and s2, and w = d1 - s
        // closes the chain.
        const bool ok1 = SolveTriangleSide(a2, dist2, d2, r1, r2);
        bool ok2 = false, ok3 = false, recorded = false;
        if (ok1) {
            double s1 = 0, s2 = 0;
            ok2 = SolveTriangleSide(a3, dist3, r1, s1, s2);
            if (ok2) {
                w[0] = d1 - s1;
                w[1] = d1 - s2;
                recorded |= RecordThreePointCandidate(w[0], previous[0], d1, d2, r1, phi, candidates);
                recorded |= RecordThreePointCandidate(w[1], previous[1], d1, d2, r1, phi, candidates);
            }
            ok3 = SolveTriangleSide(a3, dist3, r2, s1, s2);
            if (ok3) {
                w[2] = d1 - s1;
                w[3] = d1 - s2;
                recorded |= RecordThreePointCandidate(w[2], previous[2], d1, d2, r2, phi, candidates);
                recorded |= RecordThreePointCandidate(w[3], previous[3], d1, d2, r2, phi, candidates);
            }
        }
        // An unsolved branch leaves 0 as its previous value, so a root is recorded only between
        // two steps where that branch was solved.
        for (int i = 0; i < 4; ++i)
            previous[i] = ok1 && (ok2 || ok3) ? w[i] : 0.0;
        if (protocol) {
            QString row = ResectionInt(recorded ? 1 : 0, 0) + QStringLiteral(" ")
                + ResectionFixed(phi * ResectionRadToDeg, 6, 2) + QStringLiteral(" ") + ResectionFixed(d1, 10, 2)
                + QStringLiteral(" ") + ResectionFixed(d2, 10, 2) + QStringLiteral(" ") + Flag(ok1) + Flag(ok2)
                + Flag(ok3) + QStringLiteral(" ") + ResectionFixed(r1, 10, 2) + QStringLiteral(" ")
                + ResectionFixed(r2, 10, 2);
            for (const double wi : w)
                row += QStringLiteral(" ") + ResectionFixed(wi, 10, 2);
            ResectionWriteLine(row);
        }
        if (!(phi + step < end))
            break;
    }
    // The smallest jump wins, reported 1-based so that 0 can mean no candidate.
    int best = 0;
    double smallest = 1e30;
    for (std::size_t i = 0; i < candidates.size(); ++i) {
        if (candidates[i].Jump < smallest) {
            smallest = candidates[i].Jump;
            best = static_cast<int>(i) + 1;
        }
    }
    return best;
}

// The orientation of one candidate: the camera-space triangle (image rays scaled to the candidate's
// distances) fitted onto the object triangle. False when either triangle is degenerate.
struct CandidateFrame {
    Vector3 p[3];
    Matrix3x3 Rxyz, RXYZ, R;
    Vector3 O;
};

bool CandidateOrientation(const Triple& t, const SolutionRecord& s, ExteriorOrientation& e, CandidateFrame& f)
{
    // Each image ray (x, y, Ck) is scaled to its candidate distance, which gives the triangle's
    // vertices in camera coordinates with the projection centre at the origin.
    const double D[3] = {s.D1, s.D2, s.D3};
    for (int k = 0; k < 3; ++k)
        Vector3Scale(t.image[k].P, f.p[k], D[k] / Vector3Length(t.image[k].P));
    Vector3 x, y, z;
    if (!OrthonormalFrameFromPoints(f.p[0], f.p[1], f.p[2], x, y, z))
        return false;
    Matrix33SetColumn(f.Rxyz, x, 1);
    Matrix33SetColumn(f.Rxyz, y, 2);
    Matrix33SetColumn(f.Rxyz, z, 3);
    if (!OrthonormalFrameFromPoints(t.object[0].P, t.object[1].P, t.object[2].P, x, y, z))
        return false;
    Matrix33SetColumn(f.RXYZ, x, 1);
    Matrix33SetColumn(f.RXYZ, y, 2);
    Matrix33SetColumn(f.RXYZ, z, 3);
    Matrix33ABt(f.RXYZ, f.Rxyz, f.R);
    e.RotationMatrix = f.R;
    // The centre O is object point 0 minus R times its camera vector p[0].
    Vector3 Rp;
    Matrix33Ax(f.R, f.p[0], Rp);
    Vector3Subtract(t.object[0].P, Rp, f.O);
    e.X0 = f.O.X;
    e.Y0 = f.O.Y;
    e.Z0 = f.O.Z;
    const Vector3& g1 = t.image[0].P;
    // MeanScale is the centre's distance to object point 0 divided by that image point's radius
    // from the principal point, e.g. 1000 / 0.05 = 20000.
    const double imageRadius = std::sqrt(g1.X * g1.X + g1.Y * g1.Y);
    // Image point 1 on the principal point would give an infinite scale: the candidate keeps the one it has.
    if (IsNonZero(imageRadius))
        e.MeanScale = Distance3D(t.object[0].P, f.O) / imageRadius;
    return true;
}

// The angles of a solved rotation, in the other order when the stored one cannot express it.
void SetRotationAngles(ExteriorOrientation& e)
{
    // A failed first try switches between orders 0 and 1 (any other order becomes 0) and takes the
    // second result as it comes.
    bool ok = false;
    RotationAngles(e.RotationMatrix, e.Omega, e.Phi, e.Kappa, e.RotationOrder, ok);
    if (!ok) {
        e.RotationOrder = e.RotationOrder == 0 ? 1 : 0;
        RotationAngles(e.RotationMatrix, e.Omega, e.Phi, e.Kappa, e.RotationOrder, ok);
    }
}

// One root of the first pass refined by two finer passes around it, each keeping the candidate
// nearest the previous one in its three distances (the same branch of the solution).
SolutionRecord RefineRoot(const Triple& t, SolutionRecord root, double step)
{
    // With the pass-1 step of π/360 (0.5°), pass 2 searches ±1.5° around the root at 0.05°, and
    // pass 3 searches ±0.15° at 0.005°. A pass without candidates keeps the previous root.
    std::vector<SolutionRecord> candidates;
    for (int pass = 2; pass <= 3; ++pass) {
        SearchThreePointCandidates(t, root.CircleAngle - 3.0 * step, root.CircleAngle + 3.0 * step, step / 10.0,
                                   candidates, false);
        step /= 10.0;
        double nearest = 1.7e308;
        SolutionRecord next = root;
        for (const SolutionRecord& c : candidates) {
            // Nearness is the Euclidean distance of (D1, D2, D3), not of CircleAngle, so the
            // refinement stays on the root's branch.
            const double d = std::hypot(c.D1 - root.D1, c.D2 - root.D2, c.D3 - root.D3);
            if (d < nearest) {
                nearest = d;
                next = c;
            }
        }
        root = next;
    }
    return root;
}

} // namespace

bool SolveTriangleSide(double gamma, double b, double c, double& r1, double& r2)
{
    // Law of cosines solved for the third side r: b² = c² + r² - 2cr cos γ gives r = c cos γ ±
    // √(b² - c² sin² γ). For example, γ = 90°, b = 5, c = 3 gives 4 and -4.
    const double s = std::sin(gamma);
    const double d = b * b - c * c * s * s;
    if (d < 0) {
        r1 = r2 = 0.0;
        return false;
    }
    const double root = std::sqrt(d);
    const double m = c * std::cos(gamma);
    r1 = m + root;
    r2 = m - root;
    return true;
}

bool RecordThreePointCandidate(double w, double previous, double D1, double D2, double D3, double angle,
                               std::vector<SolutionRecord>& candidates)
{
    // A candidate needs strictly opposite signs; Jump is |w - previous|, so -2 followed by 3 gives
    // 5.
    if (Sign(w) * Sign(previous) >= 0)
        return false;
    candidates.push_back(SolutionRecord{D1, D2, D3, angle, std::fabs(w - previous)});
    return true;
}

ThreePointResult SolveThreePointResection(const TCoordinateListXY& imagePoints,
                                          const TCoordinateListXYZ& objectPoints, int Count, int A, int B,
                                          ImageParameterSet& par, double& scale, QTextStream* protocol,
                                          std::vector<ExteriorOrientation>* roots)
{
    // The protocol is switched to the given stream for this call, and the Restore object puts the
    // previous one back on every return.
    QTextStream* const previousProtocol = ResectionProtocol();
    SetResectionProtocol(protocol);
    struct Restore {
        QTextStream* p;
        ~Restore() { SetResectionProtocol(p); }
    } restore{previousProtocol};
    const bool write = protocol != nullptr;

    const double ck = par.Interior.Ck;
    const auto imageVector = [&](int i) {
        const ImagePointRecord& p = imagePoints.Points[static_cast<std::size_t>(i)];
        return Vector3{p.X, p.Y, ck};
    };
    const auto objectVector = [&](int i) {
        const ObjectPointRecord& p = objectPoints.Points[static_cast<std::size_t>(i)];
        return Vector3{p.X, p.Y, p.Z};
    };

    // Triple test: the third point must stand clearly off the line of the first two, in the
    // object and in the image.
    const double dObj = DistancePointsXYZ(objectPoints.Points[static_cast<std::size_t>(A)],
                                          objectPoints.Points[static_cast<std::size_t>(B)]);
    const double dImg = DistancePointsXY(imagePoints.Points[static_cast<std::size_t>(A)],
                                         imagePoints.Points[static_cast<std::size_t>(B)]);
    // scale is the A-B object distance over their image distance, e.g. 120 / 0.006 = 20000, and it
    // is 0 when the image points coincide.
    scale = IsNonZero(dImg) ? dObj / dImg : 0.0;
    double Dmax = 0.0, Fmax = 0.0;
    int C = 0;
    const Vector3 PA = objectVector(A), PB = objectVector(B), ga = imageVector(A), gb = imageVector(B);
    // C becomes the point farthest from the object line AB, while Fmax is the largest image
    // distance from line ab over all points, not necessarily C's. A and B themselves lie at
    // distance 0.
    for (int j = 0; j < Count; ++j) {
        const double dO = PointLineDistance(objectVector(j), PA, PB);
        const double dI = PointLineDistance(imageVector(j), ga, gb);
        if (dO > Dmax) {
            Dmax = dO;
            C = j;
        }
        if (dI > Fmax)
            Fmax = dI;
    }
    // For example, A and B 100 apart need C more than 10 off the line, and an image base of 20
    // needs some point more than 4 off. The negated form rejects NaN too.
    if (!(Dmax > dObj / 10.0 && Fmax > dImg / 5.0))
        return ThreePointResult::Rejected;
    ResectionWriteLine(QStringLiteral("D (object) = ") + ResectionFixed(Dmax, 0, 6) + QStringLiteral("   F (image) = ")
                       + ResectionFixed(Fmax, 0, 6));
    // The control point decides between the candidates by back-projection: a point of the triple
    // itself cannot, since every candidate maps the triple onto its image points.
    int control = -1;
    // This is the first index other than A, B and C; it is -1 when Count is 3, and then only the
    // smallest jump decides.
    for (int j = 0; j < Count && control < 0; ++j)
        if (j != A && j != B && j != C)
            control = j;

    Triple t;
    const int indices[3] = {A, B, C};
    for (int k = 0; k < 3; ++k) {
        // Origin keeps the A, B, C labels through the sort for the protocol table.
        t.object[k].Origin = t.image[k].Origin = k;
        t.object[k].PointNumber = objectPoints.Points[static_cast<std::size_t>(indices[k])].PointNumber;
        t.object[k].P = objectVector(indices[k]);
        t.image[k].PointNumber = imagePoints.Points[static_cast<std::size_t>(indices[k])].PointNumber;
        t.image[k].P = imageVector(indices[k]);
    }
    VertexGeometry(t);
    SortByRadius(t);
    VertexGeometry(t);
    if (write) {
        WriteVertexTable(t.object, false, QStringLiteral("Object parameters"),
                         QStringLiteral("Point     X          Y          Z          Dist      Angle      Radius"));
        ResectionWriteLine(QString());
        WriteVertexTable(t.image, true, QStringLiteral("Bildparameter"),
                         QStringLiteral("Point     x          y          c          Dist      Angle      Radius"));
    }

    // Pass 1 covers the full circle in 0.5° steps; each later pass searches ±3 steps around the
    // chosen candidate at a tenth of the step.
    double start = 0.0, end = 2.0 * M_PI, step = M_PI / 360.0;
    std::vector<SolutionRecord> candidates;
    ImageParameterSet chosen;
    for (int pass = 1; pass <= 3; ++pass) {
        if (write) {
            ResectionWriteLine(QString());
            ResectionWriteLine(QStringLiteral("Search strategy Iteration ") + QString::number(pass));
            ResectionWriteLine(QStringLiteral("Loop until ")
                               + ResectionFixed((2.0 * M_PI - 2.0 * t.object[0].Angle) * ResectionRadToDeg, 10, 3)
                               + QStringLiteral(" Grad"));
            ResectionWriteLine(QStringLiteral(
                "    phi     dr1       dr2      L1 2 3     dr3a       dr3b       w1        w2         w3        w4"));
        }
        const int best = SearchThreePointCandidates(t, start, end, step, candidates, write);
        // A pass without candidates fails the triple even if an earlier pass found some.
        if (candidates.empty())
            return ThreePointResult::Failed;
        if (write) {
            ResectionWriteLine(QStringLiteral("Possible solutions: ") + QString::number(candidates.size()));
            for (std::size_t i = 0; i < candidates.size(); ++i) {
                const SolutionRecord& s = candidates[i];
                ResectionWriteLine(QString::number(i + 1) + QStringLiteral(": Phi=")
                                   + ResectionFixed(s.CircleAngle * ResectionRadToDeg, 6, 2) + QStringLiteral("  d1=")
                                   + ResectionFixed(s.D1, 10, 3) + QStringLiteral("  d2=") + ResectionFixed(s.D2, 10, 3)
                                   + QStringLiteral("  d3=") + ResectionFixed(s.D3, 10, 3) + QStringLiteral("  w=")
                                   + ResectionFixed(s.Jump, 10, 4));
            }
        }
        // Each candidate starts from a copy of par, so the interior orientation used by
        // ObjectToImage is par's; only Exterior changes.
        std::vector<ImageParameterSet> orientations(candidates.size(), par);
        int backProjection = 0;
        double smallest = 1e30;
        for (std::size_t i = 0; i < candidates.size(); ++i) {
            const SolutionRecord& s = candidates[i];
            CandidateFrame f;
            // One degenerate triangle fails the whole call, not just this candidate.
            if (!CandidateOrientation(t, s, orientations[i].Exterior, f))
                return ThreePointResult::Failed;
            const Vector3(&p)[3] = f.p;
            const Matrix3x3 &Rxyz = f.Rxyz, &RXYZ = f.RXYZ, &R = f.R;
            const Vector3& O = f.O;

            if (write) {
                ResectionWriteLine(QString());
                ResectionWriteLine(QStringLiteral("Solution ") + QString::number(i + 1));
                ResectionWriteLine(QStringLiteral("Approx. distances"));
                ResectionWriteLine(ResectionFixed(s.D1, 10, 2) + QStringLiteral(" ") + ResectionFixed(s.D2, 10, 2)
                                   + QStringLiteral(" ") + ResectionFixed(s.D3, 10, 2));
                ResectionWriteLine(QString());
                ResectionWriteLine(QStringLiteral("Image points in xyz system"));
                for (int k = 0; k < 3; ++k)
                    ResectionWriteLine(ResectionInt(t.image[k].PointNumber, 10) + QStringLiteral(" ")
                                       + ResectionFixed(p[k].X, 10, 4) + QStringLiteral(" ")
                                       + ResectionFixed(p[k].Y, 10, 4) + QStringLiteral(" ")
                                       + ResectionFixed(p[k].Z, 10, 4));
                ResectionWriteLine(QString());
                WriteMatrix(QStringLiteral("Rotation matrix R(xyz)"), Rxyz);
                ResectionWriteLine(QString());
                WriteMatrix(QStringLiteral("Rotation matrix R(XYZ)"), RXYZ);
                ResectionWriteLine(QString());
                WriteMatrix(QStringLiteral("Rotation matrix R"), R);
                ResectionWriteLine(QString());
                ResectionWriteLine(QStringLiteral("Perspective center"));
                ResectionWriteLine(ResectionFixed(O.X, 10, 2) + QStringLiteral(" ") + ResectionFixed(O.Y, 10, 2)
                                   + QStringLiteral(" ") + ResectionFixed(O.Z, 10, 2));
                ResectionWriteLine(QString());
                ResectionWriteLine(QStringLiteral("Test Distance from plane"));
                Vector3 n;
                PlaneNormalFromPoints(t.object[0].P, O, t.object[1].P, n, true);
                ResectionWriteLine(QStringLiteral("P3: ")
                                   + ResectionSci(PointPlaneDistance(t.object[2].P, t.object[0].P, n)));
                ResectionWriteLine(QStringLiteral("p3: ")
                                   + ResectionSci(PointPlaneDistance(t.image[2].P, t.object[0].P, n)));
            }
            if (control >= 0) {
                const ObjectPointRecord& cp = objectPoints.Points[static_cast<std::size_t>(control)];
                // Only a control point with a positive number, and only when it projects, takes
                // part in the choice.
                if (cp.PointNumber > 0) {
                    ResectionWriteLine(QStringLiteral("Control point"));
                    ImagePointRecord projected;
                    if (ObjectToImage(cp, orientations[i], projected)) {
                        const double dist =
                            DistancePointsXY(projected, imagePoints.Points[static_cast<std::size_t>(control)]);
                        ResectionWriteLine(QStringLiteral("Point: ") + ResectionInt(cp.PointNumber, 6)
                                           + QStringLiteral("  dist=") + ResectionFixed(dist, 0, 5));
                        if (dist < smallest) {
                            smallest = dist;
                            backProjection = static_cast<int>(i) + 1;
                        }
                    }
                }
            }
        }
        ResectionWriteLine(QStringLiteral("Best solution after strategy: ") + QString::number(best));
        ResectionWriteLine(QStringLiteral("Best solution after backprojection: ") + QString::number(backProjection));
        int choice = backProjection > 0 ? backProjection : best;
        // A control point that every candidate projects onto itself cannot tell them apart.
        if (backProjection > 0 && backProjection != best && smallest < 1e-4)
            choice = best;
        // choice - 1 indexes candidates; best is non-zero whenever some candidate has a jump below
        // 1e30.
        const SolutionRecord& c = candidates[static_cast<std::size_t>(choice - 1)];
        chosen = orientations[static_cast<std::size_t>(choice - 1)];
        // Roots come from the coarse pass only and are refined from its step, since step still has
        // its pass-1 value here. Roots whose triangle is degenerate are dropped, so roots can be
        // shorter than candidates.
        if (pass == 1 && roots) {
            // Every root of the coarse pass, each refined on its own: the control point cannot
            // always tell the true root from its mirror, the caller's check against all points can.
            roots->clear();
            for (const SolutionRecord& root : candidates) {
                ExteriorOrientation e = par.Exterior;
                CandidateFrame f;
                if (CandidateOrientation(t, RefineRoot(t, root, step), e, f)) {
                    SetRotationAngles(e);
                    roots->push_back(e);
                }
            }
        }
        // For example, a choice at 40° in pass 1 gives pass 2 the range 38.5° to 41.5° in 0.05°
        // steps.
        start = c.CircleAngle - 3.0 * step;
        end = c.CircleAngle + 3.0 * step;
        step /= 10.0;
    }

    // Only the Exterior of the last pass's choice reaches par. On Rejected or Failed, par is
    // unchanged, though scale and roots may already be set.
    par.Exterior = chosen.Exterior;
    SetRotationAngles(par.Exterior);
    return ThreePointResult::Solved;
}

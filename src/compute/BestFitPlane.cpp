/*
 * Fits a plane aX + bY + cZ + d = 0 to object points by iterated least squares. TPlaneAdjustment
 * holds all the matrices. PlaneStartValues picks a start triangle and fills A. Each pass of
 * AdjustPlane then calls BuildPlaneEquations to add the last corrections, renormalise and form N
 * and Atl, inverts N in place into Q, solves for x, and calls residuals and, with the test on,
 * outlierTest, which may halve one weight for the next pass. BestFitPlane checks the point count,
 * opens the optional protocol, runs the worker and normalises its result; the remaining functions
 * build or read a plane element from three points, a stored body or the element's start points.
 */
#include "BestFitPlane.h"

#include "Bodies.h"
#include "CofactorPrintout.h"
#include "Geometry.h"
#include "Matrix.h"
#include "Matrix33.h"
#include "ObjectPoints.h"
#include "OutlierStatistic.h"
#include "PlaneViews.h"
#include "Random.h"
#include "Settings.h"
#include "StatusCodes.h"
#include "StringUnit.h"
#include "TextFiles.h"

#include <QString>
#include <QTextStream>

#include <algorithm>
#include <cmath>
#include <random>

namespace {

// Passed with the redundancy r to OutlierLimit; the test compares the largest normalised residual
// against that result, not against 2.56 directly.
constexpr double outlierLimit = 2.56;
// The factor a flagged point's weight is multiplied by; repeated flags compound it, 1, 0.5, 0.25.
constexpr double outlierWeightFactor = 0.5;
// Weight of the unit-normal condition row, large enough that the condition acts almost as a hard
// constraint.
constexpr double constraintWeight = 1e7;
// Random start triangles drawn before the deterministic search takes over.
constexpr int startTriangleDraws = 64;

Vector3 vectorOf(const ObjectPointRecord& p)
{
    return Vector3{p.X, p.Y, p.Z};
}

// A triangle whose normal can be trusted: the sine of its angle at a is not lost in rounding.
bool usableTriangle(const Vector3& a, const Vector3& b, const Vector3& c)
{
    Vector3 u, v, n;
    Vector3Subtract(b, a, u);
    Vector3Subtract(c, a, v);
    Vector3Cross(u, v, n);
    // |u x v| = |u||v| sin(angle at a), so the test asks for sin > 1e-9; for (0,0,0), (1,0,0),
    // (2,0,0) the cross product is zero and the triangle is refused.
    const double scale = Vector3Length(u) * Vector3Length(v);
    return IsNotNegligible(scale) && Vector3Length(n) > 1e-9 * scale;
}

// The worker of one computation. Weights are the diagonal of P; Qll = P^-1 is never stored.
class TPlaneAdjustment {
public:
    // Reads the outlier switch and the iteration cap from the best-fit plane settings; DataVector
    // gets one slot per allowed pass, and none when MaxIterations is zero or negative.
    TPlaneAdjustment(const XYZcoordinates& points, int printLevel, TTextFile* report)
        : Points(points), n(static_cast<int>(points.size())), NumObservations(n + 1), PrintLevel(printLevel),
          Report(report)
    {
        const AdjustmentParameters& set = FunctionSettings.AdjustmentPar[BestFitPlaneAdjustment];
        OutlierTest = set.OutlierDetection;
        MaxIterations = set.MaxIterations;
        Result.DataVector.assign(static_cast<std::size_t>(std::max(0, MaxIterations)), 0.0);
    }

    const XYZcoordinates& Points;
    // n counts the points; NumObservations adds the row of the unit-normal condition, so 10 points
    // give 11 rows and a redundancy of 11 - 4 = 7.
    const int n;
    const int NumUnknowns = 4;
    const int NumObservations;
    // 0 while the computation goes on; PlaneStartValues and MatrixInvert set it, and any nonzero
    // value ends the pass loop.
    int Status = 0;
    int PrintLevel = 0;
    TTextFile* Report = nullptr;
    // Only the value 1 switches on both the outlier test and the weighted residual sum.
    uint8_t OutlierTest = 0;
    int MaxIterations = 0;
    MatrixPointer A;    // (n+1) x 4
    MatrixPointer L;    // (n+1) x 1
    MatrixPointer V;    // (n+1) x 1
    MatrixPointer VV;   // 1 x 1
    MatrixPointer X;    // 4 x 1
    MatrixPointer Atl;  // 4 x 1
    MatrixPointer N;    // 4 x 4, then Q
    MatrixPointer P;    // (n+1) x 1: the diagonal of the weights
    ElementAdjustedPar Result;
    bool CofactorLimitTold = false;  // the protocol says why it holds diagonals only
    bool RedundancyTold = false;     // the protocol says why no outlier test was made

    void PlaneStartValues();
    int BuildPlaneEquations();
    int AdjustPlane();

private:
    bool chooseStartTriangle(int& i1, int& i2, int& i3) const;
    bool searchLargestTriangle(int& i1, int& i2, int& i3) const;
    bool searchSpreadTriangle(int& i1, int& i2, int& i3) const;
    void residuals(int& candidate, double& ratio);
    void outlierTest(int candidate, double ratio, double sigma0, int r);
    void printCofactors();
    MatrixPointer normalisedResiduals(double sigma0) const;
    void writePassBlock(int pass, double s);
    void writeFinalPart(int pass);
    void line(const QString& text = QString()) { Report->WriteLine(text); }
    void debugPrint(const QString& name, const MatrixPointer& M, int rows, int cols);
    bool reporting() const { return PrintLevel > 0 && Report != nullptr; }
    bool printing() const { return PrintLevel > 1 && Report != nullptr; }
    Vector3 point(int i) const { return vectorOf(Points[static_cast<std::size_t>(i)]); }
};

void TPlaneAdjustment::debugPrint(const QString& name, const MatrixPointer& M, int rows, int cols)
{
    MatrixDebugPrint(*Report, name, M, rows, cols, 10, 4);
}

// Every triple in lexical order; the first of equal largest areas wins.
bool TPlaneAdjustment::searchLargestTriangle(int& i1, int& i2, int& i3) const
{
    // best starts at 0, so only a triangle with positive area is taken; with 99 points the loops
    // visit 156849 triples.
    double best = 0.0;
    bool found = false;
    for (int i = 0; i <= n - 3; ++i)
        for (int j = i + 1; j <= n - 2; ++j)
            for (int k = j + 1; k <= n - 1; ++k) {
                const double area = TriangleArea3D(point(i), point(j), point(k));
                if (area > best) {
                    best = area;
                    i1 = i, i2 = j, i3 = k;
                    found = true;
                }
            }
    // False only when every triple has zero area, that is when all points lie on one line.
    return found;
}

// One pass per corner: the point farthest from the centroid, the point farthest from it, and the
// point farthest from the line through both. Zero area only when all points lie on one line.
bool TPlaneAdjustment::searchSpreadTriangle(int& i1, int& i2, int& i3) const
{
    const Vector3& c = Result.Centroid;
    // Squared distances are enough for the comparison; the first of equal distances wins.
    auto farthestFrom = [this](const Vector3& q) {
        int best = 0;
        double bestDistance = -1.0;
        for (int i = 0; i < n; ++i) {
            Vector3 d;
            Vector3Subtract(point(i), q, d);
            const double dd = Vector3Dot(d, d);
            if (dd > bestDistance) {
                bestDistance = dd;
                best = i;
            }
        }
        return best;
    };
    const int a = farthestFrom(c);
    const int b = farthestFrom(point(a));
    int best = -1;
    double bestArea = 0.0;
    for (int i = 0; i < n; ++i) {
        const double area = TriangleArea3D(point(a), point(b), point(i));
        if (area > bestArea) {
            bestArea = area;
            best = i;
        }
    }
    // No point formed a positive area with a and b, so all points lie on their line.
    if (best < 0)
        return false;
    i1 = a, i2 = b, i3 = best;
    return true;
}

bool TPlaneAdjustment::chooseStartTriangle(int& i1, int& i2, int& i3) const
{
    // Up to 99 points the exhaustive search is affordable; from 100 on, draws from ProgramRandom
    // come first.
    if (n < 100)
        return searchLargestTriangle(i1, i2, i3);
    // Random draws may repeat an index or hit three points on one line: draw again a few times,
    // then search.
    std::uniform_int_distribution<int> index(0, n - 2);
    std::mt19937& random = ProgramRandom();
    for (int draw = 0; draw < startTriangleDraws; ++draw) {
        i1 = index(random);
        i2 = index(random);
        i3 = index(random);
        if (i1 != i2 && i2 != i3 && i1 != i3 && usableTriangle(point(i1), point(i2), point(i3)))
            return true;
    }
    // The spread triangle is checked like the drawn ones, so a nearly collinear best still fails.
    return searchSpreadTriangle(i1, i2, i3) && usableTriangle(point(i1), point(i2), point(i3));
}

void TPlaneAdjustment::PlaneStartValues()
{
    ObjectPointRecord centroid;
    ObjectPointsCentroid(Points, centroid);
    Result.Centroid = Vector3{centroid.X, centroid.Y, centroid.Z};
    // sum / n is the centroid again; it sets d below.
    Vector3 sum;
    for (const ObjectPointRecord& p : Points) {
        sum.X += p.X;
        sum.Y += p.Y;
        sum.Z += p.Z;
    }

    int i1 = 0, i2 = 0, i3 = 0;
    if (!chooseStartTriangle(i1, i2, i3)) {
        // AdjustPlane returns this status before any matrix is created.
        Status = Status::DegenerateGeometry;
        return;
    }
    // Kept so that StartPointAxes can rebuild the axes from the element later.
    Result.StartPoints = {Points[static_cast<std::size_t>(i1)], Points[static_cast<std::size_t>(i2)],
                          Points[static_cast<std::size_t>(i3)]};
    Vector3 normal;
    PlaneNormalFromPoints(point(i1), point(i2), point(i3), normal, true);
    Result.PlaneA = normal.X;
    Result.PlaneB = normal.Y;
    Result.PlaneC = normal.Z;
    OrthonormalFrameFromPoints(point(i1), point(i2), point(i3), Result.AxisX, Result.AxisY, Result.AxisZ);
    const double length = Vector3Length(normal);
    // d = -(normal . centroid) / |normal| puts the start plane through the centroid; normal
    // (0,0,2) and centroid (1,1,3) give d = -6 / 2 = -3.
    Result.PlaneD = -(normal.X * sum.X + normal.Y * sum.Y + normal.Z * sum.Z) / n / length;

    const int rows = NumObservations;
    // The matrices take 1-based [row][column] indices: rows 1..n are the points, row n+1 is the
    // condition.
    MatrixCreate(A, rows, NumUnknowns);
    MatrixCreate(L, rows, 1);
    MatrixCreate(V, rows, 1);
    MatrixCreate(VV, 1, 1);
    MatrixCreate(X, NumUnknowns, 1);
    MatrixCreate(Atl, NumUnknowns, 1);
    MatrixCreate(N, NumUnknowns, NumUnknowns);
    // Point weights start at the value passed here, 1.0; outlierTest may halve them later.
    MatrixCreate(P, rows, 1, 1.0);
    for (int i = 1; i <= n; ++i) {
        const ObjectPointRecord& p = Points[static_cast<std::size_t>(i - 1)];
        // Each point row holds the derivatives of aX + bY + cZ + d by a, b, c and d.
        double* a = A[i];
        a[1] = p.X;
        a[2] = p.Y;
        a[3] = p.Z;
        a[4] = 1.0;
    }
    // 1e7 and no candidate with the outlier test too: the condition would win the test, gross errors keep full weight.
    P[rows][1] = constraintWeight;
    // Cleared so that a successful start leaves AdjustPlane's check at 0.
    Status = 0;
}

// Also accumulates N = At P A and Atl = At P l in the same sweep over the points.
int TPlaneAdjustment::BuildPlaneEquations()
{
    // References, so the corrections update Result itself.
    double& a = Result.PlaneA;
    double& b = Result.PlaneB;
    double& c = Result.PlaneC;
    double& d = Result.PlaneD;
    // Adds the corrections held in X to the four plane coefficients.
    a += X[1][1];
    b += X[2][1];
    c += X[3][1];
    d += X[4][1];
    // Dividing all four by |(a,b,c)| keeps the plane but gives a unit normal, so the condition's
    // misclosure is 0; (0,0,2,-6) becomes (0,0,1,-3).
    const double length = std::sqrt(a * a + b * b + c * c);
    a /= length;
    b /= length;
    c /= length;
    d /= length;
    if (printing()) {
        line(QStringLiteral("a = ") + FloatToText(12, 8, a));
        line(QStringLiteral("b = ") + FloatToText(12, 8, b));
        line(QStringLiteral("c = ") + FloatToText(12, 8, c));
        line(QStringLiteral("d = ") + FloatToText(12, 8, d));
    }
    // The condition row linearises a^2 + b^2 + c^2 = 1: its derivatives are 2a, 2b and 2c, and d
    // does not occur.
    double* constraint = A[n + 1];
    constraint[1] = 2 * a;
    constraint[2] = 2 * b;
    constraint[3] = 2 * c;
    constraint[4] = 0.0;
    L[n + 1][1] = 0.0;

    // The upper triangle of N, row by row, then mirrored.
    double n11 = 0, n12 = 0, n13 = 0, n14 = 0, n22 = 0, n23 = 0, n24 = 0, n33 = 0, n34 = 0, n44 = 0;
    double h1 = 0, h2 = 0, h3 = 0, h4 = 0;
    // Elements() is read as a 0-based flat array with row i of A at offset 4i, so index i here is
    // row i + 1 of the indexed form.
    const double* __restrict rowsA = A.Elements();
    double* __restrict l = L.Elements();
    const double* __restrict p = P.Elements();
    for (int i = 0; i <= n; ++i) {
        const double* r = rowsA + 4 * static_cast<std::size_t>(i);
        // l_i is the point's misclosure, the negative of its signed distance to the current
        // unit-normal plane; the condition row's is 0.
        const double li = i < n ? -(a * r[0] + b * r[1] + c * r[2] + d) : 0.0;
        l[i] = li;
        const double pi = p[i];
        // Each row adds its weighted outer product to N and its weighted misclosure to Atl, so A
        // never has to be transposed.
        n11 += r[0] * r[0] * pi, n12 += r[0] * r[1] * pi, n13 += r[0] * r[2] * pi, n14 += r[0] * r[3] * pi;
        n22 += r[1] * r[1] * pi, n23 += r[1] * r[2] * pi, n24 += r[1] * r[3] * pi;
        n33 += r[2] * r[2] * pi, n34 += r[2] * r[3] * pi;
        n44 += r[3] * r[3] * pi;
        h1 += r[0] * li * pi, h2 += r[1] * li * pi, h3 += r[2] * li * pi, h4 += r[3] * li * pi;
    }
    N[1][1] = n11, N[1][2] = N[2][1] = n12, N[1][3] = N[3][1] = n13, N[1][4] = N[4][1] = n14;
    N[2][2] = n22, N[2][3] = N[3][2] = n23, N[2][4] = N[4][2] = n24;
    N[3][3] = n33, N[3][4] = N[4][3] = n34;
    N[4][4] = n44;
    Atl[1][1] = h1, Atl[2][1] = h2, Atl[3][1] = h3, Atl[4][1] = h4;
    // Always 0; Status is next set by MatrixInvert.
    return 0;
}

// v = A x - l and vtv; with the outlier test also the largest |v_i| / sqrt(Qvv_ii) over the points, where
// Qvv_ii = 1/p_i - a_i Q a_it is the only part of Qvv = P^-1 - A Q At that the test needs.
void TPlaneAdjustment::residuals(int& candidate, double& ratio)
{
    // N has been inverted in place by now, so it holds Q.
    const MatrixPointer& Q = N;
    const double x1 = X[1][1], x2 = X[2][1], x3 = X[3][1], x4 = X[4][1];
    const double* __restrict rowsA = A.Elements();
    const double* __restrict l = L.Elements();
    const double* __restrict p = P.Elements();
    double* __restrict v = V.Elements();
    double vv = 0.0;
    candidate = 0;
    ratio = 0.0;
    // Without the test, vv is the unweighted sum over all rows, the condition row included.
    if (OutlierTest != 1) {
        for (int i = 0; i <= n; ++i) {
            const double* r = rowsA + 4 * static_cast<std::size_t>(i);
            const double vi = r[0] * x1 + r[1] * x2 + r[2] * x3 + r[3] * x4 - l[i];
            v[i] = vi;
            vv += vi * vi;
        }
        VV[1][1] = vv;
        return;
    }
    const double q11 = Q[1][1], q12 = Q[1][2], q13 = Q[1][3], q14 = Q[1][4];
    const double q22 = Q[2][2], q23 = Q[2][3], q24 = Q[2][4];
    const double q33 = Q[3][3], q34 = Q[3][4], q44 = Q[4][4];
    for (int i = 0; i < n; ++i) {
        const double* r = rowsA + 4 * static_cast<std::size_t>(i);
        const double vi = r[0] * x1 + r[1] * x2 + r[2] * x3 + r[3] * x4 - l[i];
        v[i] = vi;
        // Mends sigma 0 taken from [vv] under the test's weights: a halved gross error then passed the limit.
        vv += p[i] * vi * vi;
        // a_i Q a_iT written out for the symmetric Q, with the off-diagonal terms doubled.
        const double aqa = r[0] * r[0] * q11 + r[1] * r[1] * q22 + r[2] * r[2] * q33 + r[3] * r[3] * q44
            + 2 * (r[0] * (r[1] * q12 + r[2] * q13 + r[3] * q14) + r[1] * (r[2] * q23 + r[3] * q24) + r[2] * r[3] * q34);
        // By the residual's standard deviation: divided by the cofactor itself, clean points pass the limit.
        const double qvv = 1.0 / p[i] - aqa;
        // A nonpositive cofactor gives w = 0, so that point cannot become the candidate.
        const double wi = qvv > 0.0 ? std::fabs(vi) / std::sqrt(qvv) : 0.0;
        if (wi > ratio) {
            ratio = wi;
            // candidate is 1-based, matching P[candidate][1] in outlierTest; 0 means none.
            candidate = i + 1;
        }
    }
    // The condition row enters vv with its weight but is never a candidate.
    const double* r = rowsA + 4 * static_cast<std::size_t>(n);
    const double vc = r[0] * x1 + r[1] * x2 + r[2] * x3 + r[3] * x4 - l[n];
    v[n] = vc;
    vv += p[n] * vc * vc;
    VV[1][1] = vv;
}

// Halves the weight of the point with the largest normalised residual w_i = v_i / (sigma0 sqrt(Qvv_ii))
// above the limit.
void TPlaneAdjustment::outlierTest(int candidate, double ratio, double sigma0, int r)
{
    if (reporting())
        printCofactors();
    // The column printed after the decision holds the w_i of the weights the test used.
    MatrixPointer w;
    if (printing() && MatrixDebug)
        w = normalisedResiduals(sigma0);
    // Not 2.56 itself: with sigma 0 from the same residuals |w| <= sqrt(r) never reaches it with few points.
    if (candidate > 0 && ratio / sigma0 > OutlierLimit(outlierLimit, r)) {
        // The next BuildPlaneEquations uses the halved weight, so the effect shows one pass later.
        P[candidate][1] *= outlierWeightFactor;
        if (reporting()) {
            line(QStringLiteral("*** Ausreißer bei Beobachtung ") + QString::number(candidate));
            line(QStringLiteral("*** Neues Gewicht             ") + FloatToText(0, 12, P[candidate][1]));
        }
    }
    if (!w.IsEmpty())
        debugPrint(QStringLiteral("W"), w, NumObservations, 1);
}

// A Q At and Qvv = Qll - A Q At with Qll = P^-1.
void TPlaneAdjustment::printCofactors()
{
    // Nothing is printed unless MatrixDebug is on; CofactorLimitTold makes the limit note appear
    // once per computation.
    if (!MatrixDebug)
        return;
    const int rows = NumObservations;
    MatrixPointer qll(rows, 1);
    // Qll = P^-1 is formed only here, as a column, because P is diagonal.
    for (int i = 1; i <= rows; ++i)
        qll[i][1] = 1.0 / P[i][1];
    QString text;
    QTextStream out(&text);
    PrintResidualCofactors(out, A, N, qll, rows, NumUnknowns, 10, 4, CofactorLimitTold);
    out.flush();
    Report->Write(text);
}

// The column of the normalised residuals w_i, the condition row included.
MatrixPointer TPlaneAdjustment::normalisedResiduals(double sigma0) const
{
    const int rows = NumObservations;
    const MatrixPointer& Q = N;
    MatrixPointer w(rows, 1);
    for (int i = 1; i <= rows; ++i) {
        const double* a = A[i];
        double aqa = 0.0;
        for (int r = 1; r <= 4; ++r)
            aqa += a[r] * (Q[r][1] * a[1] + Q[r][2] * a[2] + Q[r][3] * a[3] + Q[r][4] * a[4]);
        // Unlike in residuals, the condition row is included here.
        w[i][1] = V[i][1] / (sigma0 * std::sqrt(1.0 / P[i][1] - aqa));
    }
    return w;
}

void TPlaneAdjustment::writePassBlock(int pass, double s)
{
    line();
    line(QStringLiteral("Iteration: ") + QString::number(pass));
    line(QStringLiteral("Correction: ") + FloatToText(14, 8, s));
    line(QStringLiteral("Sigma 0: ") + FloatToText(14, 8, Result.Sigma0));
    line();
    for (int j = 1; j <= 4; ++j) {
        const double q = N[j][j];
        // N holds Q here; a diagonal below 1e-30 prints a standard deviation of 0 instead of its
        // square root.
        const double sd = q < 1e-30 ? 0.0 : std::sqrt(q) * Result.Sigma0;
        line(QStringLiteral("  [") + QString::number(j) + QStringLiteral("] : ") + FloatToText(14, 8, X[j][1])
             + QStringLiteral("  +/- ") + FloatToText(14, 10, sd));
    }
    // The squared length of the normal's corrections in this pass.
    const double condition = X[1][1] * X[1][1] + X[2][1] * X[2][1] + X[3][1] * X[3][1];
    line(QStringLiteral("Condition=") + FloatToText(-1, 0, condition));
    line();
    line();
}

void TPlaneAdjustment::writeFinalPart(int pass)
{
    if (Status != 0)
        line(QStringLiteral("***** Error ") + QString::number(Status));
    line(QStringLiteral("Number of iterations: ") + IntToText(pass, 10) + QString(8, QLatin1Char(' '))
         + QStringLiteral("Sigma 0: ") + FloatToText(10, 4, Result.Sigma0));
    line(QStringLiteral("Number of points: ") + IntToText(n, 10));
    line();
    const double a = Result.PlaneA, b = Result.PlaneB, c = Result.PlaneC;
    line(QStringLiteral("a = ") + FloatToText(12, 8, a));
    line(QStringLiteral("b = ") + FloatToText(12, 8, b));
    line(QStringLiteral("c = ") + FloatToText(12, 8, c));
    line(QStringLiteral("d = ") + FloatToText(12, 8, Result.PlaneD));
    line(QStringLiteral("   No.       X         Y          Z           d"));
    double sum = 0.0;
    const Vector3& g = Result.Centroid;
    for (const ObjectPointRecord& p : Points) {
        // Distances use the centroid g and the final normal (a, b, c); PlaneD is not used.
        const double d = PointPlaneDistanceNormal(g, vectorOf(p), a, b, c);
        sum += d * d;
        line(IntToText(p.PointNumber, 6) + QStringLiteral("|") + FloatToText(10, 4, p.X) + QStringLiteral(" ")
             + FloatToText(10, 4, p.Y) + QStringLiteral(" ") + FloatToText(10, 4, p.Z) + QStringLiteral(" |")
             + FloatToText(10, 4, d));
    }
    line();
    // Only while reporting, this RMS of the point distances over n - 1 replaces Sigma0, and
    // BestFitPlane returns that value.
    Result.Sigma0 = std::sqrt(sum / (n - 1));
    line(QStringLiteral("RMS = ") + FloatToText(0, 10, Result.Sigma0));
}

int TPlaneAdjustment::AdjustPlane()
{
    Status = 0;
    PlaneStartValues();
    if (Status != 0)
        return Status;
    const int rows = NumObservations;
    const int u = NumUnknowns;
    int pass = 0;
    double previous = 0.0;
    bool stop = false;
    while (!stop) {
        ++pass;
        Status = BuildPlaneEquations();
        if (printing()) {
            debugPrint(QStringLiteral("A"), A, rows, u);
            debugPrint(QStringLiteral("L"), L, rows, 1);
        }
        if (printing()) {
            debugPrint(QStringLiteral("N"), N, u, u);
            debugPrint(QStringLiteral("n"), Atl, u, 1);
        }
        // MatrixInvert turns N into Q in place and may set Status; the solve still runs, and the
        // loop stops after this pass.
        MatrixInvert(N, u, Status);
        MatrixAx(N, Atl, X, u, u);
        int candidate = 0;
        double ratio = 0.0;
        residuals(candidate, ratio);
        if (printing()) {
            debugPrint(QStringLiteral("Q"), N, u, u);
            debugPrint(QStringLiteral("x"), X, u, 1);
            debugPrint(QStringLiteral("v"), V, rows, 1);
            debugPrint(QStringLiteral("rms v"), VV, 1, 1);
        }
        // s, the sum of absolute corrections, measures convergence: corrections (1e-8, 0, 2e-8,
        // 5e-8) give 8e-8 < 1e-7 and stop the loop.
        const double s = std::fabs(X[1][1]) + std::fabs(X[2][1]) + std::fabs(X[3][1]) + std::fabs(X[4][1]);
        // When MaxIterations is zero or negative the single pass has no slot, and the write is
        // skipped.
        if (static_cast<std::size_t>(pass) <= Result.DataVector.size())
            Result.DataVector[static_cast<std::size_t>(pass - 1)] = s;
        const int r = NumObservations - NumUnknowns;
        // With exactly three points r is 0, and sigma 0 is set to 0 instead of dividing by zero.
        Result.Sigma0 = r >= 1 ? std::sqrt(VV[1][1] / r) : 0.0;
        if (OutlierTest == 1 && r < OutlierTestMinRedundancy && reporting() && !RedundancyTold) {
            line(OutlierTestRedundancyLine(r));
            RedundancyTold = true;
        }
        // The test runs only from OutlierTestMinRedundancy on; below it, the protocol says so
        // once.
        if (OutlierTest == 1 && r >= OutlierTestMinRedundancy)
            outlierTest(candidate, ratio, Result.Sigma0, r);
        // Stops on an error, at the pass limit, when the correction sum falls under 1e-7, or when
        // it changes by less than 1e-7 from the previous pass.
        stop = Status != 0 || pass >= MaxIterations || s < 1e-7 || (pass >= 2 && std::fabs(s - previous) < 1e-7);
        previous = s;
        if (reporting())
            writePassBlock(pass, s);
    }
    if (reporting())
        writeFinalPart(pass);
    return Status;
}

}  // namespace

void BestFitPlane(const XYZcoordinates& points, int printLevel, int& status, ElementAdjustedPar& element,
                  double& sigma0)
{
    // Empty input returns -1 and fewer than three points TooFewObservations; element and sigma0
    // are left untouched in both cases.
    if (points.empty()) {
        status = -1;
        return;
    }
    if (points.size() < 3) {
        status = Status::TooFewObservations;
        return;
    }
    TTextFile protocol;
    if (printLevel > 0) {
        bool opened = false;
        int openStatus = 0;
        OpenTextFile(protocol, ProtocolFileName(QStringLiteral("bestfit.txt")), tmRewrite, opened, openStatus);
        // A protocol that cannot be opened turns reporting off instead of failing the fit.
        if (!opened)
            printLevel = 0;
    }
    // The worker keeps a pointer to protocol, which lives until the end of this function.
    TPlaneAdjustment worker(points, printLevel, printLevel > 0 ? &protocol : nullptr);
    if (printLevel > 0) {
        protocol.WriteLine(QStringLiteral("Result of best-fit plane adjustment"));
        protocol.WriteLine(QString(37, QLatin1Char('=')));
        protocol.WriteLine();
    }
    status = worker.AdjustPlane();
    ElementAdjustedPar& result = worker.Result;
    // Only a successful fit is renormalised and gets Centre, the foot of the centroid on the
    // plane.
    if (status == 0) {
        const double length =
            std::sqrt(result.PlaneA * result.PlaneA + result.PlaneB * result.PlaneB + result.PlaneC * result.PlaneC);
        result.PlaneA /= length;
        result.PlaneB /= length;
        result.PlaneC /= length;
        result.PlaneD /= length;
        Vector3 foot;
        ProjectPointOnPlane(result.Centroid, foot, result.PlaneA, result.PlaneB, result.PlaneC, result.PlaneD);
        result.Centre = ObjectPointRecord{};
        result.Centre.X = foot.X;
        result.Centre.Y = foot.Y;
        result.Centre.Z = foot.Z;
    }
    // A protocol that could not be written turns a usable result into the file's error.
    if (printLevel > 0) {
        const int fileStatus = protocol.Close();
        // A file error replaces only a status of 0 or less; a fit error is kept.
        if (fileStatus != 0 && status <= 0)
            status = fileStatus;
    }
    sigma0 = result.Sigma0;
    // Moves the worker's result out; element receives it even when status is nonzero.
    element = std::move(result);
}

int PlaneFromThreePoints(const ObjectPointRecord& P1, const ObjectPointRecord& P2, const ObjectPointRecord& P3,
                         ElementAdjustedPar& element)
{
    // A point numbered 0 is refused; otherwise the three points go through the full adjustment
    // without protocol.
    if (P1.PointNumber == 0 || P2.PointNumber == 0 || P3.PointNumber == 0)
        return Status::TooFewObservations;
    int status = 0;
    double sigma0 = 0.0;
    BestFitPlane(XYZcoordinates{P1, P2, P3}, 0, status, element, sigma0);
    return status;
}

bool BodyFittedPlane(const TBodyRecord& body, ElementAdjustedPar& element)
{
    const auto& p = body.BodyTypeParameters;
    const double norm = std::sqrt(p[0] * p[0] + p[1] * p[1] + p[2] * p[2]);
    // Accepts only body type 2 with a finite, nonzero normal and a finite d; a NaN norm fails
    // !(norm > 0).
    if (body.BodyType != 2 || !std::isfinite(norm) || !(norm > 0.0) || !std::isfinite(p[3]))
        return false;
    ElementAdjustedPar plane;
    plane.PlaneA = p[0];
    plane.PlaneB = p[1];
    plane.PlaneC = p[2];
    plane.PlaneD = p[3];
    // Reference point 0 becomes the centre, points 1 to 3 the start points.
    plane.Centre = body.ReferencePoints[0];
    for (size_t k = 0; k < 3; ++k)
        plane.StartPoints[k] = body.ReferencePoints[k + 1];
    plane.RotationMatrix = body.BodyRotation;
    element = std::move(plane);
    return true;
}

bool StartPointAxes(const ElementAdjustedPar& element, Vector3& x, Vector3& y, Vector3& z)
{
    Vector3 q[3];
    for (size_t k = 0; k < 3; ++k) {
        const ObjectPointRecord& s = element.StartPoints[k];
        // Projecting first keeps the axes in the plane even when the stored points lie off it.
        ProjectPointOnPlane(Vector3{s.X, s.Y, s.Z}, q[k], element.PlaneA, element.PlaneB, element.PlaneC,
                            element.PlaneD);
    }
    return OrthonormalFrameFromPoints(q[0], q[1], q[2], x, y, z);
}

bool ElementFrameFromStartPoints(ElementAdjustedPar& element)
{
    Vector3 x, y, z;
    if (!StartPointAxes(element, x, y, z))
        return false;
    // x, y and z become the rotation's columns 1 to 3.
    Matrix33SetColumn(element.RotationMatrix, x, 1);
    Matrix33SetColumn(element.RotationMatrix, y, 2);
    Matrix33SetColumn(element.RotationMatrix, z, 3);
    return true;
}

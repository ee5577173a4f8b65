/*
 * Maps image points between planes using coefficient sets. SetTransform2D and
 * SetImageToPixelTransform fill a TransParameterSet, and the affine, projective and polynomial
 * functions read it by the fixed positions of the anonymous enum to move X and Y forward or back.
 * TransformPoint2D chooses one of these by a type code and keeps the point's number and code. The
 * inverses solve a 2 x 2 system and return false rather than divide by a zero determinant, so a
 * caller must check the result before using the coordinates.
 */
#include "Transform2D.h"

#include "ImagePoints.h"
#include "Orientation.h"
#include "Utilities.h"

#include <QPoint>

#include <cmath>
#include <cstddef>

namespace {

// Positions of the coefficients in a TransParameterSet, 0 to 7 in the order a0, a1, a2, b0, b1,
// b2, c1, c2.
enum : std::size_t { a0, a1, a2, b0, b1, b2, c1, c2 };

// Sum of the coefficients times the terms 1; x, y; x², x y, y²; ... up to degree n. Powers are built by
// multiplication, so x^0 and y^0 are 1 also for a zero coordinate.
double polynomial(int n, std::span<const double> k, double x, double y)
{
    // Example for n = 1 and k = {4, 2, 3}: the loops visit 1, then x, then y, so the result is 4 +
    // 2x + 3y. With only two values in k the sum stops at 4 + 2x.
    double sum = 0.0;
    std::size_t i = 0;
    for (int j = 0; j <= n; ++j) {
        double yPower = 1.0;
        for (int m = 0; m <= j; ++m) {  // x^(j-m) y^m
            if (i >= k.size())
                return sum;
            double xPower = 1.0;
            for (int e = 0; e < j - m; ++e)
                xPower *= x;
            sum += k[i++] * xPower * yPower;
            yPower *= y;
        }
    }
    return sum;
}

} // namespace

void SetTransform2D(TransParameterSet& T, double va0, double va1, double va2, double vb0, double vb1, double vb2,
                    double vc1, double vc2)
{
    for (std::size_t i = 0; i < 12; ++i)
        T[i] = 0.0;
    T[a0] = va0;
    T[a1] = va1;
    T[a2] = va2;
    T[b0] = vb0;
    T[b1] = vb1;
    T[b2] = vb2;
    T[c1] = vc1;
    T[c2] = vc2;
}

void SetImageToPixelTransform(int W, int H, TransParameterSet& T, double px, double py)
{
    // Example: W = 1000, H = 800, px = py = 0.01 sends the centre (0, 0) to column 500, row 400,
    // and x = 1, y = 1 to column 600, row 300, because b2 is negative.
    SetTransform2D(T, W / 2.0, 1.0 / px, 0.0, H / 2.0, 0.0, -1.0 / py, 0.0, 0.0);
}

void AffineTransformPoint(const ImagePointRecord& P, const TransParameterSet& T, ImagePointRecord& Q)
{
    const double x = P.X;
    const double y = P.Y;
    // Q is filled from P only after x and y are read, so Q and P may be the same record.
    Q = P;
    Q.X = T[a0] + T[a1] * x + T[a2] * y;
    Q.Y = T[b0] + T[b1] * x + T[b2] * y;
}

bool AffineInversePoint(const ImagePointRecord& P, const TransParameterSet& T, ImagePointRecord& Q)
{
    const double x = P.X;
    const double y = P.Y;
    Q = P;
    // D is the negative of the determinant a1 b2 - a2 b1, and both numerators flip their signs to
    // match. For a pure shift (a1 = b2 = 1, a2 = b1 = 0) this gives x = X - a0.
    const double D = T[a2] * T[b1] - T[a1] * T[b2];
    if (!IsNonZero(D))
        return false;
    Q.X = (T[a2] * (y - T[b0]) + T[b2] * (T[a0] - x)) / D;
    Q.Y = (T[a1] * (T[b0] - y) + T[b1] * (x - T[a0])) / D;
    return true;
}

void TransformPointAffine(const ImagePointRecord& P, ImagePointRecord& Q, const TransParameterSet& T)
{
    AffineTransformPoint(P, T, Q);
}

bool TransformPointAffineInverse(const ImagePointRecord& P, ImagePointRecord& Q, const TransParameterSet& T)
{
    return AffineInversePoint(P, T, Q);
}

void TransformPointAffineRounded(const ImagePointRecord& P, QPoint& pixel, const TransParameterSet& T)
{
    ImagePointRecord Q;
    AffineTransformPoint(P, T, Q);
    XYToPoint(Q, pixel);
}

bool TransformTPointAffineInverse(const QPoint& pixel, ImagePointRecord& Q, const TransParameterSet& T)
{
    ImagePointRecord P;
    SetXYFromPoint(pixel, P);
    return AffineInversePoint(P, T, Q);
}

bool ProjectiveTransformXY(double& xOut, double& yOut, const TransParameterSet& T, double x, double y)
{
    const double nx = T[a0] + T[a1] * x + T[a2] * y;
    const double ny = T[b0] + T[b1] * x + T[b2] * y;
    const double N = 1.0 + T[c1] * x + T[c2] * y;
    if (!IsNonZero(N)) {
        xOut = nx;
        yOut = ny;
        return false;
    }
    xOut = nx / N;
    yOut = ny / N;
    return true;
}

bool ProjectiveInverseXY(double& x, double& y, const TransParameterSet& T, double xIn, double yIn)
{
    // Multiplying out x' (1 + c1 x + c2 y) = a0 + a1 x + a2 y, and likewise for y', gives the
    // linear system p x + q y = u, r x + s y = v, which is solved here by Cramer's rule.
    const double p = T[c1] * xIn - T[a1];
    const double q = T[c2] * xIn - T[a2];
    const double r = T[c1] * yIn - T[b1];
    const double s = T[c2] * yIn - T[b2];
    const double u = T[a0] - xIn;
    const double v = T[b0] - yIn;
    const double D = p * s - r * q;
    const double nx = u * s - v * q;
    const double ny = p * v - r * u;
    if (!IsNonZero(D)) {
        x = nx;
        y = ny;
        return false;
    }
    x = nx / D;
    y = ny / D;
    return true;
}

bool PlaneProjectiveForward(const ImagePointRecord& P, ImagePointRecord& Q, const ImageParameterSet& S)
{
    const double x = P.X;
    const double y = P.Y;
    Q = P;
    return ProjectiveTransformXY(Q.X, Q.Y, S.Exterior.ProjectivePar, x, y);
}

bool PlaneProjectiveInverse(const ImagePointRecord& P, ImagePointRecord& Q, const ImageParameterSet& S)
{
    const double x = P.X;
    const double y = P.Y;
    Q = P;
    return ProjectiveInverseXY(Q.X, Q.Y, S.Exterior.ProjectivePar, x, y);
}

void PolynomialTransformPoint(const ImagePointRecord& P, int n, std::span<const double> A,
                              std::span<const double> B, ImagePointRecord& Q)
{
    const double x = P.X;
    const double y = P.Y;
    Q.X = polynomial(n, A, x, y);
    Q.Y = polynomial(n, B, x, y);
}

void TransformPoint2D(const ImagePointRecord& P, uint8_t type, int n, const TransParameterSet& T,
                      const TransParameterSet& B, ImagePointRecord& Q)
{
    // The copy is needed because Q may be P, and ClearImagePoint would otherwise wipe the input
    // before it is read.
    const ImagePointRecord source = P;  // Q may be P
    ClearImagePoint(Q);
    switch (type) {
    case Trans2DAffine:
    case Trans2DAffineAlt:
        AffineTransformPoint(source, T, Q);  // the other fields come from P, as with the copy
        break;
    case Trans2DProjective:
        // The returned flag is not used: on a zero denominator Q holds the undivided numerators.
        ProjectiveTransformXY(Q.X, Q.Y, T, source.X, source.Y);
        break;
    case Trans2DPolynomial:
        PolynomialTransformPoint(source, n, T, B, Q);
        break;
    case Trans2DCopy:
        Q = source;
        break;
    default:
        break;
    }
    Q.PointNumber = source.PointNumber;
    Q.PointCode = source.PointCode;
}

double LinearInterpolation(double x, double x1, double y1, double x2, double y2)
{
    return y1 + (x - x1) * (y2 - y1) / (x2 - x1);
}

double EvaluatePolynomial(int n, std::span<const double> a, double x)
{
    double sum = 0.0;
    double power = 1.0;
    for (int i = 0; i <= n && static_cast<std::size_t>(i) < a.size(); ++i) {
        sum += a[static_cast<std::size_t>(i)] * power;
        power *= x;
    }
    return sum;
}

bool SolveQuadraticNearest(const std::array<double, 3>& c, double& t)
{
    if (c[2] == 0.0)
        return false;
    // The roots are -p ± sqrt(p² - c0/c2) with p = c1 / (2 c2); on equal distance t1 wins. Example
    // c = {2, -3, 1}, start 1.2: p = -1.5, q = 0.25, roots 2 and 1, so t becomes 1.
    const double p = c[1] * 0.5 / c[2];
    const double q = p * p - c[0] / c[2];
    // The negated test also refuses a NaN q.
    if (!(q >= 0.0))
        return false;
    const double w = std::sqrt(q);
    const double t1 = w - p;
    const double t2 = -p - w;
    t = std::abs(t1 - t) > std::abs(t2 - t) ? t2 : t1;
    return true;
}

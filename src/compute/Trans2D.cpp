/*
 * Fits 2D transformations between two point lists (affine, Helmert, polynomial, with the
 * projective case handed to AdjustProjectiveTransformation) and fits straight lines and
 * polynomials to points. ComputeTransformation2D checks the point count, opens the protocol when
 * level > 0 and dispatches by type code. Any file error that follows a usable result becomes the
 * status. The estimators reduce the coordinates to their means, solve the normal equations, fill
 * the block and write residuals into the SX and SY fields of the point lists. The polynomial fits
 * invert scaled normals, expand the centred coefficients back into powers of the raw coordinates,
 * and refuse results whose powers no longer reproduce the centred fit.
 */
#include "Trans2D.h"

#include "ImagePoints.h"
#include "Matrix.h"
#include "ProjectiveTrans.h"
#include "Settings.h"
#include "StatusCodes.h"
#include "StringUnit.h"
#include "TextFiles.h"
#include "Transform2D.h"
#include "Utilities.h"

#include <QDate>
#include <QString>
#include <QTime>

#include <algorithm>
#include <cmath>

namespace {

// Written at the head of the protocol, before the date and time stamp.
constexpr const char* trans2DProgramVersion = "Tevo 2.5";
constexpr int maxPolynomialOrder = 3;   // (3+1)(3+2)/2 = 10 terms fit the 12 places
// Degree 5 needs 6 coefficients, which matches the std::array<double, 6> and the h and r buffers
// of FitPolynomial.
constexpr int maxFitDegree = 5;

bool listsHold(const XYcoordinates& A, const XYcoordinates& B, int n)
{
    // n = 0 passes; only a negative n or a list with fewer than n entries fails.
    return n >= 0 && static_cast<std::size_t>(n) <= A.size() && static_cast<std::size_t>(n) <= B.size();
}

// The checks before an affine or Helmert estimate: 2003 for fewer than `minimum` points, -1 for lists
// shorter than n; true when the estimate can go on.
bool inputUsable(const XYcoordinates& A, const XYcoordinates& B, int n, int minimum, int& status)
{
    // Cleared first so that an accepted input never carries a stale code; the count test comes
    // before the length test, so a small n reports 2003 even when the lists are short too.
    status = 0;
    if (n < minimum) {
        status = Status::TooFewObservations;
        return false;
    }
    if (!listsHold(A, B, n)) {
        status = -1;
        return false;
    }
    return true;
}

QString fix2D(double value, int width, int decimals)
{
    // Only reorders the arguments into FloatToText's width-first order.
    return FloatToText(width, decimals, value);
}

// Point number, then each value (15:4) after a blank.
QString residualLine(int number, int numberWidth, std::initializer_list<double> values)
{
    QString line = IntToText(number, numberWidth);
    for (double v : values)
        line += QLatin1Char(' ') + fix2D(v, 15, 4);
    return line;
}

// The u polynomial terms of order m at (X, Y): for each total degree t, X^(t-j) Y^j for j = 0..t.
// Powers of zero count as 1 when the exponent is 0.
void polynomialTerms(double X, double Y, int m, double* r)
{
    // Terms go in order of total degree, so term X^p Y^q lands at index t(t+1)/2 + q with t = p +
    // q. For m = 2 the six terms are 1, X, Y, X², XY, Y². r must hold (m+1)(m+2)/2 places.
    int k = 0;
    for (int t = 0; t <= m; ++t)
        for (int j = 0; j <= t; ++j)
            r[k++] = std::pow(X, t - j) * std::pow(Y, j);
}

// The coefficients of the u terms of (X - xm, Y - ym), order m, turned into those of the terms of (X, Y).
void uncentreTerms(double* c, int m, double xm, double ym)
{
    // Twelve places cover the ten terms of order 3; the expanded coefficients accumulate here and
    // replace c only at the end, because c[k] is still read while out fills.
    double out[12] = {};
    int k = 0;
    for (int t = 0; t <= m; ++t)
        for (int j = 0; j <= t; ++j, ++k) {
            const int p = t - j, q = j;
            // (X - xm)^p (Y - ym)^q = sum over i, l of C(p, i) X^i (-xm)^(p-i) C(q, l) Y^l (-ym)^(q-l)
            double cp = 1.0;  // C(p, i)
            for (int i = 0; i <= p; ++i) {
                double cq = 1.0;  // C(q, l)
                for (int l = 0; l <= q; ++l) {
                    // Term X^i Y^l has total degree i + l and sits at (i+l)(i+l+1)/2 + l, the same
                    // index polynomialTerms uses; XY (i = l = 1) goes to 3 + 1 = 4.
                    out[(i + l) * (i + l + 1) / 2 + l] +=
                        c[k] * cp * std::pow(-xm, p - i) * cq * std::pow(-ym, q - l);
                    // Binomial recurrence C(q, l+1) = C(q, l)(q-l)/(l+1); for q = 2 it runs 1, 2,
                    // 1.
                    cq = cq * (q - l) / (l + 1);
                }
                cp = cp * (p - i) / (i + 1);
            }
        }
    // After the loops k equals the number of terms, so only those u places are overwritten.
    for (int i = 0; i < k; ++i)
        c[i] = out[i];
}

// Whether coefficients of powers of the coordinates give the centred fit's values at its points to a
// millionth of the fitted values' extent; worst is the largest difference.
bool powersCarryFit(double worst, double extent)
{
    // The floor of 1 keeps an absolute tolerance of 1e-6 when the fitted values barely spread, for
    // example when every target is equal.
    return worst <= 1e-6 * std::max(1.0, extent);
}

// Inverts the normal matrix after scaling it to a unit diagonal, so that the pivot test judges the
// conditioning rather than the units of the coordinates, and checks the inverse. 0 or 2001.
int invertNormals(MatrixPointer& N, int u)
{
    // The unscaled matrix is kept for the identity check at the end. Indices run 1..u, so s has u
    // + 1 places with s[0] unused.
    MatrixPointer original(u, u);
    MatrixCopy(N, original, u, u);
    std::vector<double> s(static_cast<std::size_t>(u) + 1);
    for (int i = 1; i <= u; ++i) {
        // A term that is zero at every point gives a zero diagonal; such a matrix cannot be scaled
        // and is singular anyway.
        if (!(N[i][i] > 0.0) || !std::isfinite(N[i][i]))
            return Status::SingularMatrix;
        s[i] = 1.0 / std::sqrt(N[i][i]);
    }
    // Now S N S with S = diag(s), whose diagonal is all ones.
    for (int i = 1; i <= u; ++i)
        for (int j = 1; j <= u; ++j)
            N[i][j] *= s[i] * s[j];
    int err = 0;
    MatrixInvert(N, u, err);
    if (err != 0)
        return Status::SingularMatrix;
    // (S N S)^-1 = S^-1 N^-1 S^-1, so multiplying element [i][j] by s[i] s[j] recovers N^-1.
    for (int i = 1; i <= u; ++i)
        for (int j = 1; j <= u; ++j)
            N[i][j] *= s[i] * s[j];
    // N^-1 N must give the identity: a numerically singular N passes the pivot test, its garbage reported as a fit.
    for (int i = 1; i <= u; ++i)
        for (int j = 1; j <= u; ++j) {
            double e = 0.0;
            for (int k = 1; k <= u; ++k)
                e += N[i][k] * original[k][j] * s[j] / s[i];
            if (!std::isfinite(e) || std::fabs(e - (i == j ? 1.0 : 0.0)) > 1e-6)
                return Status::SingularMatrix;
        }
    return 0;
}

struct Means {
    double xA = 0, yA = 0, xB = 0, yB = 0;
};

// Callers reach it only after their minimum-point checks, so n is at least 2.
Means meansOf(const XYcoordinates& A, const XYcoordinates& B, int n)
{
    Means m;
    for (int i = 0; i < n; ++i) {
        m.xA += A[i].X, m.yA += A[i].Y, m.xB += B[i].X, m.yB += B[i].Y;
    }
    m.xA /= n, m.yA /= n, m.xB /= n, m.yB /= n;
    return m;
}

// Forward residuals (computed minus observed) into A, optionally the transformed points into R.
double forwardResiduals(XYcoordinates& A, const XYcoordinates& B, XYcoordinates* R, int n,
                        const TransParameterSet& block, TTextFile* report)
{
    // R is only grown, never shrunk; entries past n keep their values.
    if (R != nullptr && R->size() < static_cast<std::size_t>(n))
        R->resize(static_cast<std::size_t>(n));
    double sum = 0.0;
    for (int i = 0; i < n; ++i) {
        ImagePointRecord t;
        // B is mapped by the block into A's system, and the residual is stored on A's point,
        // overwriting its SX and SY.
        AffineTransformPoint(B[i], block, t);
        const double dx = t.X - A[i].X, dy = t.Y - A[i].Y;
        if (R != nullptr) {
            (*R)[i].X = t.X;
            (*R)[i].Y = t.Y;
        }
        A[i].SX = dx;
        A[i].SY = dy;
        sum += dx * dx + dy * dy;
        if (report != nullptr)
            report->WriteLine(residualLine(B[i].PointNumber, 4, {B[i].X, B[i].Y, A[i].X, A[i].Y, t.X, t.Y, dx, dy}));
    }
    return sum;
}

// Backward residuals through the inverse of the block into B.
double backwardResiduals(const XYcoordinates& A, XYcoordinates& B, int n, const TransParameterSet& block,
                         TTextFile* report)
{
    double sum = 0.0;
    for (int i = 0; i < n; ++i) {
        ImagePointRecord u;
        // The inverse maps A back into B's system; these residuals overwrite B's SX and SY.
        AffineInversePoint(A[i], block, u);
        const double dX = u.X - B[i].X, dY = u.Y - B[i].Y;
        B[i].SX = dX;
        B[i].SY = dY;
        sum += dX * dX + dY * dY;
        if (report != nullptr)
            report->WriteLine(residualLine(A[i].PointNumber, 4, {A[i].X, A[i].Y, B[i].X, B[i].Y, u.X, u.Y, dX, dY}));
    }
    return sum;
}

// The linear block from its coefficients, shifted so that the centroid of B maps onto that of A.
void setLinearBlock(TransParameterSet& block, const Means& m, double a1, double a2, double b1, double b2)
{
    // Places 0..2 hold the x' coefficients and 3..5 the y' ones. The constant follows from the
    // centroids: with a1 = 1, a2 = 0, xA = 10 and xB = 4, a0 = 6.
    block[0] = m.xA - a1 * m.xB - a2 * m.yB;
    block[1] = a1;
    block[2] = a2;
    block[3] = m.yA - b1 * m.xB - b2 * m.yB;
    block[4] = b1;
    block[5] = b2;
}

// How an estimator's report shows its residual tables and sigmas.
struct ResidualReport {
    const char* forwardHeading;
    const char* backwardHeading;
    // Width 0 and 6 decimals for the affine sigmas, width 10 and 4 decimals for the Helmert ones.
    int sigmaWidth;
    int sigmaDecimals;
};

// The residual tables of the affine and the Helmert protocols; their columns sit apart differently.
const ResidualReport affineResiduals{
    "  No          X              Y              x'             y'             Xt     "
    "        Yt             dx'            dy'",
    "  No          x'             y'             X              Y              x't    "
    "        y't            dX             dY",
    0, 6};
const ResidualReport helmertResiduals{
    "  No         X              Y              x'             y'              Xt     "
    "       Yt             dx'            dy'",
    "  No         x'             y'             X              Y              x't    "
    "        y't            dX             dY",
    10, 4};

// Residuals both ways with their tables; sigma from `unknowns` parameters, last the backward one.
void residualsBothWays(XYcoordinates& A, XYcoordinates& B, XYcoordinates* R, int n, const TransParameterSet& block,
                       int unknowns, const ResidualReport& layout, TTextFile* out, double& sigma)
{
    // The redundancy is 2n − unknowns; three points in an affine fit (6 − 6) or two in a Helmert
    // fit (4 − 4) give sigma 0.
    const auto sigmaOf = [&](double sum) { return 2 * n > unknowns ? std::sqrt(sum / (2 * n - unknowns)) : 0.0; };
    if (out != nullptr)
        out->WriteLine(QLatin1String(layout.forwardHeading));
    // This forward sigma only reaches the report; the backward one below overwrites it.
    sigma = sigmaOf(forwardResiduals(A, B, R, n, block, out));
    if (out != nullptr) {
        out->WriteLine();
        out->WriteLine(QStringLiteral("Sigma sx' = ") + fix2D(sigma, layout.sigmaWidth, layout.sigmaDecimals));
        for (int k = 0; k < 4; ++k)
            out->WriteLine();
        out->WriteLine(QLatin1String(layout.backwardHeading));
    }
    sigma = sigmaOf(backwardResiduals(A, B, n, block, out));
    if (out != nullptr) {
        out->WriteLine();
        out->WriteLine(QStringLiteral("Sigma sX = ") + fix2D(sigma, layout.sigmaWidth, layout.sigmaDecimals));
        out->WriteLine();
        out->WriteLine();
    }
}

}  // namespace

int GetTransformationMinPoints(uint8_t type, int order)
{
    // The high bit is masked, so 0x86 counts like 6. The codes handled are 6 affine (3), 7 Helmert
    // (2), 8 and 10 (4), and 9 polynomial (one point per term, so order 2 needs 6). Any other code
    // needs 0 and is never rejected here.
    switch (type & 0x7F) {
    case 6:
        return 3;
    case 7:
        return 2;
    case 8:
    case 10:
        return 4;
    case 9:
        return (order + 1) * (order + 2) / 2;
    default:
        return 0;
    }
}

int GetRectificationMinPoints(uint8_t function, int order)
{
    // Also masks the high bit. For code 2, order 3 needs 10 points; unknown codes give 0.
    switch (function & 0x7F) {
    case 0:
    case 3:
        return 4;
    case 1:
        return 3;
    case 2:
        return (order + 1) * (order + 2) / 2;
    case 4:
        return 2;
    default:
        return 0;
    }
}

void AffineTransformation2D(XYcoordinates& A, XYcoordinates& B, XYcoordinates* R, int n, TransParameterSet& block,
                            double& sigma, TTextFile* report, bool reporting, int& status)
{
    // Six unknowns need three points; on rejection the block is left untouched.
    if (!inputUsable(A, B, n, 3, status))
        return;
    TTextFile* out = reporting ? report : nullptr;
    if (out != nullptr) {
        WriteReportUserHeader(*out, CurrentUser, true);
        out->WriteLine(QStringLiteral("Calculation of Affine Transformation"));
        out->WriteLine(QStringLiteral("===================================="));
        out->WriteLine(QStringLiteral("x' = a0 + a1 * X + a2 * Y"));
        out->WriteLine(QStringLiteral("y' = b0 + b1 * X + b2 * Y"));
    }
    // Cleared only after the input checks, so a singular case returns a zero block.
    block.fill(0.0);
    const Means m = meansOf(A, B, n);
    // Sums of the centred coordinates. The normals for (a1, a2) and for (b1, b2) share the matrix
    // [[Sxx, Sxy], [Sxy, Syy]] and differ only in their right-hand sides.
    double Sxx = 0, Syy = 0, Sxy = 0, SxBxA = 0, SyBxA = 0, SxByA = 0, SyByA = 0;
    for (int i = 0; i < n; ++i) {
        const double dxA = A[i].X - m.xA, dyA = A[i].Y - m.yA, dxB = B[i].X - m.xB, dyB = B[i].Y - m.yB;
        Sxx += dxB * dxB, Syy += dyB * dyB, Sxy += dxB * dyB;
        SxBxA += dxB * dxA, SyBxA += dyB * dxA, SxByA += dxB * dyA, SyByA += dyB * dyA;
    }
    // Zero when the source points are collinear or coincide, since then no second direction can be
    // told.
    const double det = Sxx * Syy - Sxy * Sxy;
    if (!IsNonZero(det)) {
        status = Status::SingularMatrix;
        if (out != nullptr)
            out->WriteLine(QStringLiteral("!!! Aborted with error ") + QString::number(status));
        return;
    }
    // Cramer's rule on the shared 2×2 system.
    const double a1 = (Syy * SxBxA - Sxy * SyBxA) / det;
    const double a2 = (Sxx * SyBxA - Sxy * SxBxA) / det;
    const double b1 = (Syy * SxByA - Sxy * SyByA) / det;
    const double b2 = (Sxx * SyByA - Sxy * SxByA) / det;
    setLinearBlock(block, m, a1, a2, b1, b2);
    if (out != nullptr) {
        static const char* const names[6] = {"a0 = ", "a1 = ", "a2 = ", "b0 = ", "b1 = ", "b2 = "};
        for (int k = 0; k < 6; ++k)
            out->WriteLine(QLatin1String(names[k]) + fix2D(block[k], 0, 10));
        out->WriteLine();
        out->WriteLine();
    }
    residualsBothWays(A, B, R, n, block, 6, affineResiduals, out, sigma);
}

void HelmertTransformation2D(XYcoordinates& A, XYcoordinates& B, XYcoordinates* R, int n, TransParameterSet& block,
                             double& sigma, TTextFile* report, bool reporting, int& status)
{
    // The four Helmert unknowns need two points.
    if (!inputUsable(A, B, n, 2, status))
        return;
    TTextFile* out = reporting ? report : nullptr;
    const Means m = meansOf(A, B, n);
    // Names pair a source and a target component: Sxx = ΣdxB·dxA, Syx = ΣdyB·dyA, Syx2 = ΣdyB·dxA,
    // Sxy = ΣdxB·dyA.
    double D = 0, Sxx = 0, Syx = 0, Syx2 = 0, Sxy = 0;
    for (int i = 0; i < n; ++i) {
        const double dxA = A[i].X - m.xA, dyA = A[i].Y - m.yA, dxB = B[i].X - m.xB, dyB = B[i].Y - m.yB;
        D += dxB * dxB + dyB * dyB;
        Sxx += dxB * dxA;
        Syx += dyB * dyA;
        Syx2 += dyB * dxA;
        Sxy += dxB * dyA;
    }
    // All source points in one place: no rotation or scale can be told.
    if (!IsNonZero(D)) {
        status = Status::SingularMatrix;
        if (out != nullptr) {
            WriteReportUserHeader(*out, CurrentUser, true);
            out->WriteLine(QStringLiteral("Calculation of Helmert Transformation"));
            out->WriteLine(QStringLiteral("!!! Aborted with error ") + QString::number(status));
        }
        return;
    }
    // Least-squares similarity. For the centred points B = (1,0), (−1,0) and A = (0,2), (0,−2): D
    // = 2, Sxy = 4 and the other sums are 0, so a1 = 0 and a2 = −2; then b1 = 2, giving x' = −2Y
    // and y' = 2X.
    const double a1 = (Sxx + Syx) / D;
    const double a2 = (Syx2 - Sxy) / D;
    // Tying b1 = −a2 and b2 = a1 leaves only rotation and uniform scale, which is why the header
    // writes x' with −b1 in a2's place.
    const double b1 = -a2;
    const double b2 = a1;
    setLinearBlock(block, m, a1, a2, b1, b2);
    if (out != nullptr) {
        WriteReportUserHeader(*out, CurrentUser, true);
        out->WriteLine(QStringLiteral("Calculation of Helmert Transformation"));
        out->WriteLine(QStringLiteral("===================================="));
        out->WriteLine(QStringLiteral("x' = a0 + a1 * X - b1 * Y"));
        out->WriteLine(QStringLiteral("y' = b0 + b1 * X + a1 * Y"));
        out->WriteLine(QStringLiteral("a0 = ") + fix2D(block[0], 0, 10));
        out->WriteLine(QStringLiteral("a1 = ") + fix2D(a1, 0, 10));
        out->WriteLine(QStringLiteral("b0 = ") + fix2D(block[3], 0, 10));
        out->WriteLine(QStringLiteral("b1 = ") + fix2D(b1, 0, 10));
        out->WriteLine();
        out->WriteLine();
    }
    residualsBothWays(A, B, R, n, block, 4, helmertResiduals, out, sigma);
}

void ProjectiveTransformation2D(XYcoordinates& A, XYcoordinates& B, XYcoordinates* /*R*/, int n,
                                TransParameterSet& block, double& sigma, TTextFile* report, bool reporting,
                                int& status)
{
    // B goes first and A second; nothing is returned through R.
    AdjustProjectiveTransformation(B, A, n, sigma, status, reporting ? 1 : 0, report, block);
}

void PolynomialTransformation2D(XYcoordinates& A, XYcoordinates& B, XYcoordinates* R, int order, int n,
                                TransParameterSet& block, PolynomialCoefficients& yCoefficients, double& sigma,
                                TTextFile* report, bool reporting, int& status)
{
    const int m = order;
    // Each check sets its own code before it returns, so an early exit carries the code of the
    // test that failed.
    status = Status::PolynomialOrderBelowOne;
    if (m < 1)
        return;
    // More terms than the coefficient arrays hold.
    status = Status::InvalidValue;
    if (m > maxPolynomialOrder)
        return;
    sigma = 0.0;
    const int u = (m + 1) * (m + 2) / 2;
    status = Status::TooFewObservations;
    if (n < u)
        return;
    if (!listsHold(A, B, n)) {
        status = -1;
        return;
    }
    status = 0;
    TTextFile* out = reporting ? report : nullptr;
    // All twelve places are cleared, not only the u in use, so a lower order leaves the higher
    // places zero.
    for (int k = 0; k < 12; ++k) {
        block[k] = 0.0;
        yCoefficients[k] = 0.0;
    }
    // About the mean source point: far from zero the terms are nearly parallel and a sound fit was refused as singular.
    double xm = 0.0, ym = 0.0;
    for (int k = 0; k < n; ++k)
        xm += B[k].X, ym += B[k].Y;
    xm /= n, ym /= n;
    MatrixPointer N(u, u);
    std::vector<double> hx(static_cast<std::size_t>(u), 0.0), hy(static_cast<std::size_t>(u), 0.0);
    double r[12];
    // Builds N = Σ r rᵀ from the centred terms, with one right-hand side for x and one for y; both
    // solves share N.
    for (int k = 0; k < n; ++k) {
        polynomialTerms(B[k].X - xm, B[k].Y - ym, m, r);
        for (int i = 0; i < u; ++i) {
            for (int j = 0; j < u; ++j)
                N[i + 1][j + 1] += r[i] * r[j];
            hx[i] += r[i] * A[k].X;
            hy[i] += r[i] * A[k].Y;
        }
    }
    status = invertNormals(N, u);
    if (status == 0) {
        // The coefficients are N^-1 hx and N^-1 hy, still for the centred terms.
        for (int i = 0; i < u; ++i) {
            double sx = 0.0, sy = 0.0;
            for (int j = 0; j < u; ++j) {
                sx += N[i + 1][j + 1] * hx[j];
                sy += N[i + 1][j + 1] * hy[j];
            }
            block[i] = sx;
            yCoefficients[i] = sy;
        }
        // The centred copies are kept to check the expansion into raw powers.
        const TransParameterSet xCentred = block;
        const PolynomialCoefficients yCentred = yCoefficients;
        uncentreTerms(block.data(), m, xm, ym);
        uncentreTerms(yCoefficients.data(), m, xm, ym);
        // Far from zero the powers of X and Y may not hold the fit in doubles: garbage reported as a fit.
        double worst = 0.0, extent = 0.0;
        // worst compares PolynomialTransformPoint with the expanded coefficients at the raw point
        // against the centred evaluation; extent is the spread of the targets from the first one.
        for (int k = 0; k < n; ++k) {
            polynomialTerms(B[k].X - xm, B[k].Y - ym, m, r);
            double x = 0.0, y = 0.0;
            for (int i = 0; i < u; ++i)
                x += xCentred[i] * r[i], y += yCentred[i] * r[i];
            ImagePointRecord t = B[k];
            PolynomialTransformPoint(B[k], m, block, yCoefficients, t);
            worst = std::max({worst, std::fabs(t.X - x), std::fabs(t.Y - y)});
            extent = std::max({extent, std::fabs(A[k].X - A[0].X), std::fabs(A[k].Y - A[0].Y)});
        }
        if (!powersCarryFit(worst, extent)) {
            // On this refusal both coefficient sets are zeroed, as on any failure.
            status = Status::SingularMatrix;
            block.fill(0.0);
            yCoefficients.fill(0.0);
        }
    }
    if (status != 0) {
        if (out != nullptr) {
            WriteReportUserHeader(*out, CurrentUser, true);
            out->WriteLine(QStringLiteral("Calculation of Polynomial Transformation"));
            out->WriteLine(QStringLiteral("!!! Aborted with error ") + QString::number(status));
        }
        return;
    }
    if (out != nullptr) {
        WriteReportUserHeader(*out, CurrentUser, true);
        out->WriteLine(QStringLiteral("Calculation of Polynomial Transformation"));
        out->WriteLine(QStringLiteral("========================================"));
        out->WriteLine(QStringLiteral("x = a0 + a1 * X + a2 * Y + ..."));
        out->WriteLine(QStringLiteral("y = b0 + b1 * X + b2 * Y + ..."));
        out->WriteLine();
        out->WriteLine();
        out->WriteLine(QStringLiteral("No.               x              y              X               Y"));
        out->WriteLine(QString(81, QLatin1Char('-')));
        for (int k = 0; k < n; ++k)
            out->WriteLine(IntToText(A[k].PointNumber, 7) + QStringLiteral("  ") + fix2D(A[k].X, 15, 4)
                           + QLatin1Char(' ') + fix2D(A[k].Y, 15, 4) + QLatin1Char(' ') + fix2D(B[k].X, 15, 4)
                           + QLatin1Char(' ') + fix2D(B[k].Y, 15, 4));
        out->WriteLine();
        out->WriteLine(QStringLiteral("Polynomial order:         ") + QString::number(m));
        out->WriteLine(QStringLiteral("Number of coefficients: 2*") + QString::number(u));
        QString xLine, yLine;
        for (int i = 0; i < u; ++i) {
            xLine += fix2D(block[i], 12, 6) + QLatin1Char(' ');
            yLine += fix2D(yCoefficients[i], 12, 6) + QLatin1Char(' ');
        }
        out->WriteLine(xLine);
        out->WriteLine(yLine);
        out->WriteLine();
        out->WriteLine();
        out->WriteLine(QStringLiteral("No.           xt             yt               dx              dy"));
        out->WriteLine(QString(68, QLatin1Char('-')));
    }
    if (R != nullptr)
        R->resize(static_cast<std::size_t>(n));
    double sum = 0.0;
    for (int k = 0; k < n; ++k) {
        ImagePointRecord t = B[k];
        PolynomialTransformPoint(B[k], m, block, yCoefficients, t);
        if (R != nullptr)
            (*R)[k] = t;
        const double dx = t.X - A[k].X, dy = t.Y - A[k].Y;
        // Here the residuals go onto the source points B, not onto A.
        B[k].SX = dx;
        B[k].SY = dy;
        sum += dx * dx + dy * dy;
        if (out != nullptr)
            out->WriteLine(residualLine(B[k].PointNumber, 7, {t.X, t.Y, dx, dy}));
    }
    // Each point gives two observations against 2u unknowns; order 1 (u = 3) with 4 points gives
    // sqrt(sum / 2).
    sigma = n > u ? std::sqrt(sum / (2 * n - 2 * u)) : 0.0;
    if (out != nullptr) {
        out->WriteLine();
        out->WriteLine(QStringLiteral("Sigma = ") + fix2D(sigma, 0, 6));
    }
}

void ComputeTransformation2D(XYcoordinates& A, XYcoordinates& B, uint8_t type, int level, double& sigma,
                             int& status, int& n, PolynomialCoefficients& yCoefficients, TransParameterSet& block,
                             int order)
{
    // Set before any check, so every early return leaves this block.
    SetTransform2D(block, 0, 1, 0, 0, 0, 1, 0, 0);
    // Stays −1 for a code the switch does not handle, such as 10, which passes the point check.
    status = -1;
    if (n < GetTransformationMinPoints(type, order)) {
        status = Status::TooFewObservations;
        return;
    }
    TTextFile protocol;
    bool opened = false;
    int openStatus = 0;
    // Rewrites the protocol file on each run; when it cannot be opened, openStatus keeps the
    // reason.
    if (level > 0)
        OpenTextFile(protocol, ProtocolFileName(QStringLiteral("transformation.txt")), tmRewrite, opened, openStatus);
    if (opened) {
        QString stamp;
        DateTimeToText(false, SystemFormatSettings(), stamp,
                       EncodeDateTime(QDate::currentDate(), QTime::currentTime()));
        protocol.WriteLine(QLatin1String(trans2DProgramVersion) + QStringLiteral("   ") + stamp);
        protocol.WriteLine();
    }
    // When the file failed to open, report is nil while reporting stays true; the estimators then
    // write nothing.
    TTextFile* report = opened ? &protocol : nullptr;
    const bool reporting = level > 0;
    switch (type) {
    case 6:
        AffineTransformation2D(A, B, nullptr, n, block, sigma, report, reporting, status);
        break;
    case 7:
        HelmertTransformation2D(A, B, nullptr, n, block, sigma, report, reporting, status);
        break;
    case 8:
        ProjectiveTransformation2D(A, B, nullptr, n, block, sigma, report, reporting, status);
        break;
    case 9:
        PolynomialTransformation2D(A, B, nullptr, order, n, block, yCoefficients, sigma, report, reporting, status);
        break;
    default:
        break;
    }
    if (level > 0) {
        // A protocol that could not be written turns a usable result into the file's error; one that
        // could not even be opened as well (it passed unseen, leaving the previous fit's protocol).
        const int fileStatus = opened ? protocol.Close() : openStatus;
        // status <= 0 covers both success and the −1 of an unhandled code; a positive estimator
        // error is kept over the file's.
        if (fileStatus != 0 && status <= 0)
            status = fileStatus;
    }
}

// Least-squares line y = a + b x through the first n points.
int FitStraightLine(const XYcoordinates& points, int n, double& a, double& b, double& rms)
{
    if (n < 2)
        return Status::TooFewObservations;
    if (static_cast<std::size_t>(n) > points.size())
        return -1;
    double sx = 0, sy = 0, sxy = 0, sxx = 0;
    for (int i = 0; i < n; ++i) {
        const double x = points[i].X, y = points[i].Y;
        sx += x, sy += y, sxy += x * y, sxx += x * x;
    }
    // Equals (Σx)²/n − Σx², which is −n times the variance of x, so it is zero only when all x are
    // equal.
    const double denominator = sx * sx / n - sxx;
    // Equal x values leave only rounding in the denominator: the slope is undefined.
    if (!(std::fabs(denominator) > 1e-12 * sxx))
        return Status::SingularMatrix;
    // For (0,1) and (1,3): denominator = 0.5 − 1 = −0.5, b = (2 − 3)/−0.5 = 2 and a = (4 − 2)/2 =
    // 1.
    b = (sx * sy / n - sxy) / denominator;
    a = (sy - b * sx) / n;
    double sum = 0.0;
    for (int i = 0; i < n; ++i) {
        const double d = b * points[i].X + a - points[i].Y;
        sum += d * d;
    }
    // n − 1 divisor; two points lie exactly on their line and give 0.
    rms = std::sqrt(sum / (n - 1));
    return 0;
}

int FitPolynomial(const XYcoordinates& points, int n, int degree, double& rms, std::array<double, 6>& c)
{
    if (degree < 0 || degree > maxFitDegree)
        return Status::InvalidValue;
    const int u = degree + 1;
    // Cleared before the count checks, so a short input returns zero coefficients.
    for (int i = 0; i <= degree; ++i)
        c[i] = 0.0;
    if (n < u)
        return Status::TooFewObservations;
    if (static_cast<std::size_t>(n) > points.size())
        return -1;
    // About the mean x: far from zero the powers of x are nearly parallel and a sound fit was refused as singular.
    double xm = 0.0;
    for (int k = 0; k < n; ++k)
        xm += points[k].X;
    xm /= n;
    MatrixPointer N(u, u);
    double h[6] = {0, 0, 0, 0, 0, 0};
    double r[6];
    for (int k = 0; k < n; ++k) {
        const double x = points[k].X - xm;
        // r holds the powers 0..degree of the centred x.
        r[0] = 1.0;
        for (int i = 1; i < u; ++i)
            r[i] = r[i - 1] * x;
        for (int i = 0; i < u; ++i) {
            for (int j = 0; j < u; ++j)
                N[i + 1][j + 1] += r[i] * r[j];
            h[i] += r[i] * points[k].Y;
        }
    }
    if (invertNormals(N, u) != 0)
        return Status::SingularMatrix;
    for (int i = 0; i < u; ++i) {
        double s = 0.0;
        for (int j = 0; j < u; ++j)
            s += N[i + 1][j + 1] * h[j];
        c[i] = s;
    }
    const std::array<double, 6> centred = c;
    // The powers of (x - xm) expanded into those of x.
    for (int i = 0; i < degree; ++i)
        for (int j = degree - 1; j >= i; --j)
            c[j] -= xm * c[j + 1];
    double sum = 0.0, worst = 0.0, extent = 0.0;
    for (int k = 0; k < n; ++k) {
        // y uses the expanded coefficients at the raw x, while the comparison below uses the
        // centred ones.
        const double y = EvaluatePolynomial(degree, c, points[k].X);
        const double d = y - points[k].Y;
        sum += d * d;
        worst = std::max(worst, std::fabs(y - EvaluatePolynomial(degree, centred, points[k].X - xm)));
        extent = std::max(extent, std::fabs(points[k].Y - points[0].Y));
    }
    // Far from zero the powers of x may not hold the fit in doubles: garbage reported as a fit.
    if (!powersCarryFit(worst, extent)) {
        for (int i = 0; i <= degree; ++i)
            c[i] = 0.0;
        return Status::SingularMatrix;
    }
    // n − 1 whatever the degree; n = 1 is reachable only with degree 0 and gives 0.
    rms = n > 1 ? std::sqrt(sum / (n - 1)) : 0.0;
    return 0;
}

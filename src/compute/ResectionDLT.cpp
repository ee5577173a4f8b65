/*
 * Runs one pass of the direct linear transformation resection. It adds the latest corrections to
 * the eleven parameters kept in the shared resection state, derives principal distance, principal
 * point, rotation and projection centre from them, and then fills the design matrix A and the
 * vector l, two rows per active point. DltValueX and DltValueY give the computed coordinates
 * behind l, and the derived 3x3 matrix and column are also kept in the state for the protocol.
 */
#include "ResectionDLT.h"

#include "ImagePoints.h"
#include "Matrix33.h"
#include "ObjectPoints.h"
#include "Orientation.h"
#include "ResectionState.h"
#include "Rotations.h"

#include <cmath>

namespace {

// x := M^-1 b by cofactors; false when M is singular (x untouched). Unlike the exchange inversion of
// the general matrices this needs no non-zero leading element: a zero L1 is an ordinary case (for
// instance a camera turned by a quarter turn about its axis).
bool Solve3(const Matrix3x3& M, const Vector3& b, Vector3& x)
{
    // Cramer's rule: component c is the determinant of M with column c replaced by b, divided by
    // det M. A non-finite or tiny determinant counts as singular.
    const double det = Matrix33Determinant(M);
    if (!std::isfinite(det) || std::fabs(det) < 1e-300)
        return false;
    Vector3 r;
    for (int c = 1; c <= 3; ++c) {
        Matrix3x3 Mc = M;
        Matrix33SetColumn(Mc, b, c);
        r(c) = Matrix33Determinant(Mc) / det;
    }
    x = r;
    return true;
}

} // namespace

// Returns the right-hand side of the x equation for the observed x, so ip.X minus this value is
// zero when L fits the point exactly.
double DltValueX(const ImagePointRecord& image, const ObjectPointRecord& object, const DltParameters& L)
{
    return L[1] * object.X + L[2] * object.Y + L[3] * object.Z + L[4]
        - image.X * (L[9] * object.X + L[10] * object.Y + L[11] * object.Z);
}

double DltValueY(const ImagePointRecord& image, const ObjectPointRecord& object, const DltParameters& L)
{
    return L[5] * object.X + L[6] * object.Y + L[7] * object.Z + L[8]
        - image.Y * (L[9] * object.X + L[10] * object.Y + L[11] * object.Z);
}

const DltParameters& ResectionDltParameters()
{
    // This is a reference into the shared state, so the next pass's AddCorrections changes what it
    // refers to.
    return ResectionState().L;
}

namespace {

// The orientation of the current L when L9 ... L11 do not vanish; cx, cy stay 0 otherwise.
void DeriveDltOrientation(ImageParameterSet& par, int Verbosity, double& cx, double& cy)
{
    TResectionState& st = ResectionState();
    const DltParameters& L = st.L;
    InteriorOrientation& io = par.Interior;
    ExteriorOrientation& ext = par.Exterior;
    cx = cy = 0.0;
    // t is the length of (L9, L10, L11); when all three are zero there is nothing to scale by, and
    // par is left as it was.
    const double t = std::sqrt(L[9] * L[9] + L[10] * L[10] + L[11] * L[11]);
    if (!(t > 1e-30))
        return;
    // Example: (L9, L10, L11) = (0, 0, 0.5) gives t = 0.5, lambda = -2 and l2 = 4, so xh = 4 · 0.5
    // · L3 = 2 L3.
    const double lambda = -1.0 / t;
    const double l2 = lambda * lambda;
    const double xh = l2 * (L[1] * L[9] + L[2] * L[10] + L[3] * L[11]);
    const double yh = l2 * (L[5] * L[9] + L[6] * L[10] + L[7] * L[11]);
    cx = std::sqrt(l2 * (L[1] * L[1] + L[2] * L[2] + L[3] * L[3]) - xh * xh);
    cy = std::sqrt(l2 * (L[5] * L[5] + L[6] * L[6] + L[7] * L[7]) - yh * yh);
    io.Ck = -(cx + cy) / 2.0;
    io.Xh = xh;
    io.Yh = yh;
    Matrix3x3& R = ext.RotationMatrix;
    // Row r pairs L(8+r) with L(r) for the first column and with L(4+r) for the second, each
    // divided by its axis distance; the third column is lambda times (L9, L10, L11), a unit vector
    // since lambda = -1/t.
    for (int r = 1; r <= 3; ++r) {
        const double lr = L[static_cast<std::size_t>(8 + r)];
        R(r, 1) = lambda * (xh * lr - L[static_cast<std::size_t>(r)]) / cx;
        R(r, 2) = lambda * (yh * lr - L[static_cast<std::size_t>(4 + r)]) / cy;
        R(r, 3) = lambda * lr;
    }
    // Negating all nine elements flips the sign of a 3x3 determinant, so R is a proper rotation
    // before its angles are taken.
    if (Matrix33Determinant(R) < 0)
        Matrix33Scale(R, R, -1.0);
    bool ok = false;
    RotationAngles(R, ext.Omega, ext.Phi, ext.Kappa, ext.RotationOrder, ok);

    // The rows of M are the X, Y, Z coefficients of the two numerators and of the denominator, and
    // m holds their constants. The projection centre makes all three zero, M X0 = -m, hence the
    // negated solution.
    Matrix3x3 M;
    for (int c = 1; c <= 3; ++c) {
        M(1, c) = L[static_cast<std::size_t>(c)];
        M(2, c) = L[static_cast<std::size_t>(4 + c)];
        M(3, c) = L[static_cast<std::size_t>(8 + c)];
    }
    const Vector3 m{L[4], L[8], 1.0};
    for (int r = 1; r <= 3; ++r) {
        for (int c = 1; c <= 3; ++c)
            st.dltM[r][c] = M(r, c);
        st.dltm[r][1] = m(r);
    }
    if (Verbosity > 0 && st.protocol) {
        MatrixDebugPrint(*st.protocol, QStringLiteral("DLT Matrix"), st.dltM, 3, 3, 10, 4);
        MatrixDebugPrint(*st.protocol, QStringLiteral("DLT Vektor"), st.dltm, 3, 1, 10, 4);
    }
    Vector3 centre;
    // A singular M keeps the previous centre, not what a failed inversion would leave.
    if (Solve3(M, m, centre)) {
        ext.X0 = -centre.X;
        ext.Y0 = -centre.Y;
        ext.Z0 = -centre.Z;
    }
}

// x is the correction column of the latest adjustment in the shared state; rows 1 ... 11 map onto
// L1 ... L11.
void AddCorrections()
{
    TResectionState& st = ResectionState();
    for (int i = 1; i <= 11; ++i)
        st.L[static_cast<std::size_t>(i)] += st.x[i][1];
}

} // namespace

int BuildDltEquations(const TCoordinateListXY& imagePoints, const TCoordinateListXYZ& objectPoints,
                      ImageParameterSet& par, int Verbosity, int Count)
{
    TResectionState& st = ResectionState();
    const DltParameters& L = st.L;
    // Corrections come first, so the derived orientation, the l values and the protocol all
    // describe the updated L.
    AddCorrections();
    double cx = 0.0, cy = 0.0;
    DeriveDltOrientation(par, Verbosity, cx, cy);
    const InteriorOrientation& io = par.Interior;
    const ExteriorOrientation& ext = par.Exterior;

    // Each active point fills rows row and row + 1, and points with PointOff set take none, so A
    // and l need two rows per active point below Count.
    int row = 1;
    for (int i = 0; i < Count; ++i) {
        const ImagePointRecord& ip = imagePoints.Points[static_cast<std::size_t>(i)];
        if (ip.PointOff != 0)
            continue;
        const ObjectPointRecord& op = objectPoints.Points[static_cast<std::size_t>(i)];
        st.l[row][1] = ip.X - DltValueX(ip, op, L);
        st.l[row + 1][1] = ip.Y - DltValueY(ip, op, L);
        double* ax = st.A[row];
        double* ay = st.A[row + 1];
        // These are the derivatives of the x and y equations by L1 ... L11; the observed
        // coordinate times the negated object coordinates comes from the denominator term.
        const double rowX[11] = {op.X, op.Y, op.Z, 1, 0, 0, 0, 0, -ip.X * op.X, -ip.X * op.Y, -ip.X * op.Z};
        const double rowY[11] = {0, 0, 0, 0, op.X, op.Y, op.Z, 1, -ip.Y * op.X, -ip.Y * op.Y, -ip.Y * op.Z};
        for (int c = 0; c < 11; ++c) {
            ax[c + 1] = rowX[c];
            ay[c + 1] = rowY[c];
        }
        row += 2;
    }

    if (Verbosity > 0) {
        ResectionWriteLine(QString());
        ResectionWriteLine(QStringLiteral("DLT Parameters"));
        for (int i = 1; i <= 11; ++i)
            ResectionWriteLine((QStringLiteral("L") + QString::number(i)).rightJustified(3) + QStringLiteral("= ")
                               + ResectionFixed(L[static_cast<std::size_t>(i)], 0, 10));
        ResectionWriteLine(QString());
        ResectionWriteLine(QString());
        ResectionWriteLine(QStringLiteral("Interior orientation from DLT"));
        ResectionWriteLine(QStringLiteral("cx  = ") + ResectionFixed(cx, 0, 6));
        ResectionWriteLine(QStringLiteral("cy  = ") + ResectionFixed(cy, 0, 6));
        ResectionWriteLine(QStringLiteral("x'o = ") + ResectionFixed(io.Xh, 0, 6));
        ResectionWriteLine(QStringLiteral("y'o = ") + ResectionFixed(io.Yh, 0, 6));
        ResectionWriteLine(QString());
        ResectionWriteLine(QStringLiteral("Exterior orientation from DLT"));
        ResectionWriteLine(QStringLiteral("X0 = ") + ResectionFixed(ext.X0, 10, 4) + QStringLiteral("  Y0 = ")
                           + ResectionFixed(ext.Y0, 10, 4) + QStringLiteral(" Z0 = ") + ResectionFixed(ext.Z0, 10, 4));
        ResectionWriteLine(QStringLiteral("Om = ") + ResectionFixed(ext.Omega, 10, 6) + QStringLiteral("  Ph = ")
                           + ResectionFixed(ext.Phi, 10, 6) + QStringLiteral(" Ka = ")
                           + ResectionFixed(ext.Kappa, 10, 6));
    }
    return 0;
}

#include "Rotations.h"

#include "Utilities.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace {

constexpr double Pi = std::numbers::pi;

// Rounding can carry a sine or cosine just past 1, where arcsin and arccos give NaN.
double Clamp1(double x)
{
    return std::clamp(x, -1.0, 1.0);
}

double SafeAsin(double x)
{
    return std::asin(Clamp1(x));
}

double SafeAcos(double x)
{
    return std::acos(Clamp1(x));
}

// Decomposes R = Ri(a) Rj(b) Rk(c) into right-handed rotations about the distinct axes i, j, k, with
// eps = +1 when (i, j, k) is a cyclic order of (1, 2, 3) and -1 otherwise; b comes out in [-pi/2, pi/2].
// a comes from the column k, which holds (eps sin b, -eps sin a cos b, cos a cos b) in the rows i, j, k.
// b and c then come from Ri(a)^T R = Rj(b) Rk(c), whose elements have full size also where cos b vanishes,
// so the three angles rebuild R to rounding even at the gimbal lock, where a alone is ill-determined.
void DecomposeTaitBryan(const Matrix3x3& R, int i, int j, int k, double eps, double& a, double& b, double& c)
{
    a = std::atan2(-eps * R(j, k), R(k, k));
    const double ca = std::cos(a);
    const double sa = std::sin(a);
    // Rows j and k of Ri(a)^T R.
    const double mkk = -eps * sa * R(j, k) + ca * R(k, k);
    const double mji = ca * R(j, i) + eps * sa * R(k, i);
    const double mjj = ca * R(j, j) + eps * sa * R(k, j);
    b = std::atan2(eps * R(i, k), mkk);
    c = std::atan2(eps * mji, mjj);
}

void ElementaryMatrices(Matrix3x3& R, int Order, double Omega, double Phi, double Kappa)
{
    const double so = std::sin(Omega), co = std::cos(Omega);
    const double sp = std::sin(Phi), cp = std::cos(Phi);
    const double sk = std::sin(Kappa), ck = std::cos(Kappa);
    switch (Order) {
    case 0:
        R = Matrix3x3{{cp * ck, -cp * sk, sp,                                  //
                       co * sk + so * sp * ck, co * ck - so * sp * sk, -so * cp, //
                       so * sk - co * sp * ck, so * ck + co * sp * sk, co * cp}};
        break;
    case 1:
        R = Matrix3x3{{cp * ck + sp * so * sk, -cp * sk + sp * so * ck, sp * co, //
                       co * sk, co * ck, -so,                                     //
                       -sp * ck + cp * so * sk, sp * sk + cp * so * ck, cp * co}};
        break;
    case 2:
        R = Matrix3x3{{cp * ck + sp * so * sk, sp * co, cp * sk - sp * so * ck,   //
                       -sp * ck + cp * so * sk, cp * co, -sp * sk - cp * so * ck, //
                       -co * sk, so, co * ck}};
        break;
    case 3:
        R = Matrix3x3{{cp * ck - sp * so * sk, -sp * co, cp * sk + sp * so * ck, //
                       sp * ck + cp * so * sk, cp * co, sp * sk - cp * so * ck,  //
                       -co * sk, so, co * ck}};
        break;
    case 4: {
        Matrix3x3 Rk, Rp, Ro;
        RotationMatrix(Rk, 0, 0, 0, Kappa);
        RotationMatrix(Rp, 0, 0, Phi, 0);
        RotationMatrix(Ro, 0, Omega, 0, 0);
        Matrix33Multiply3(Rk, Rp, Ro, R);
        break;
    }
    default:
        break;
    }
}

// Largest-component conversion shared by both matrix-to-quaternion routines.
void QuaternionOfMatrix(const Matrix3x3& R, double& q1, double& q2, double& q3, double& q0)
{
    const double t[4] = {
        1 + R(1, 1) + R(2, 2) + R(3, 3),
        1 + R(1, 1) - R(2, 2) - R(3, 3),
        1 - R(1, 1) + R(2, 2) - R(3, 3),
        1 - R(1, 1) - R(2, 2) + R(3, 3),
    };
    const double largest = std::max(std::max(t[0], t[1]), std::max(t[2], t[3]));
    int branch = 0;
    while (branch < 3 && t[branch] != largest)
        ++branch;
    // The chosen component is at least 1/2 for a rotation, so the divisions stay well conditioned;
    // the other components come from the sums and differences of opposite off-diagonal elements.
    switch (branch) {
    case 0:
        q0 = 0.5 * std::sqrt(t[0]);
        q1 = (R(3, 2) - R(2, 3)) / 4 / q0;
        q2 = (R(1, 3) - R(3, 1)) / 4 / q0;
        q3 = (R(2, 1) - R(1, 2)) / 4 / q0;
        break;
    case 1:
        q1 = 0.5 * std::sqrt(t[1]);
        q0 = (R(3, 2) - R(2, 3)) / 4 / q1;
        q2 = (R(1, 2) + R(2, 1)) / 4 / q1;
        q3 = (R(1, 3) + R(3, 1)) / 4 / q1;
        break;
    case 2:
        q2 = 0.5 * std::sqrt(t[2]);
        q0 = (R(1, 3) - R(3, 1)) / 4 / q2;
        q1 = (R(1, 2) + R(2, 1)) / 4 / q2;
        q3 = (R(2, 3) + R(3, 2)) / 4 / q2;
        break;
    default:
        q3 = 0.5 * std::sqrt(t[3]);
        q0 = (R(2, 1) - R(1, 2)) / 4 / q3;
        q1 = (R(1, 3) + R(3, 1)) / 4 / q3;
        q2 = (R(2, 3) + R(3, 2)) / 4 / q3;
        break;
    }
}

// The unit-quaternion formula for the off-diagonal elements, shared by the quaternion-to-matrix routines.
void OffDiagonal(Matrix3x3& R, double q0, double q1, double q2, double q3)
{
    R(1, 2) = 2 * (q1 * q2 - q0 * q3);
    R(1, 3) = 2 * (q0 * q2 + q1 * q3);
    R(2, 1) = 2 * (q1 * q2 + q0 * q3);
    R(2, 3) = 2 * (q2 * q3 - q0 * q1);
    R(3, 1) = 2 * (q1 * q3 - q0 * q2);
    R(3, 2) = 2 * (q0 * q1 + q2 * q3);
}

void UnitQuaternionMatrix(Matrix3x3& R, double q0, double q1, double q2, double q3)
{
    R(1, 1) = 1 - 2 * (q2 * q2 + q3 * q3);
    R(2, 2) = 1 - 2 * (q1 * q1 + q3 * q3);
    R(3, 3) = 1 - 2 * (q1 * q1 + q2 * q2);
    OffDiagonal(R, q0, q1, q2, q3);
}

enum class LookAtAngle { Omega, Phi };

// Among the variants of one angle, the one whose order-0 matrix turns (0, 0, -1) closest to the target.
void ChooseLookAtAngle(double& omega, double& phi, LookAtAngle which, const Vector3& target)
{
    const Vector3 v{0, 0, -1};
    double candidates[4][2];
    if (which == LookAtAngle::Omega) {
        const double variants[4] = {omega, -omega, Pi + omega, Pi - omega};
        for (int n = 0; n < 4; ++n) {
            candidates[n][0] = variants[n];
            candidates[n][1] = phi;
        }
    } else {
        const double variants[4] = {phi, -phi, Pi + phi, Pi - phi};
        for (int n = 0; n < 4; ++n) {
            candidates[n][0] = omega;
            candidates[n][1] = variants[n];
        }
    }
    double best = 1e30;
    int chosen = 0;
    for (int n = 0; n < 4; ++n) {
        Matrix3x3 Rt;
        RotationMatrix(Rt, 0, candidates[n][0], candidates[n][1], 0);
        Vector3 turned, diff;
        Matrix33Ax(Rt, v, turned);
        Vector3Subtract(turned, target, diff);
        const double e = Vector3Length(diff);
        if (e < best) {
            best = e;
            chosen = n;
        }
    }
    if (which == LookAtAngle::Omega)
        omega = candidates[chosen][0];
    else
        phi = candidates[chosen][1];
}

} // namespace

void RotationMatrix(Matrix3x3& R, int Order, double Omega, double Phi, double Kappa)
{
    ElementaryMatrices(R, Order, Omega, Phi, Kappa);
    OrthonormalizeRotation(R);
}

void RotationAngles(const Matrix3x3& R, double& Omega, double& Phi, double& Kappa, int Order, bool& OK)
{
    OK = false;
    for (double x : R.e)
        if (!std::isfinite(x))
            return;
    double a = 0, b = 0, c = 0;
    double omega = 0, phi = 0, kappa = 0;
    // Mends the arcsine search (wrong angles near the gimbal lock) and order 1's arccos (loses phi's sign).
    switch (Order) {
    case 0:
        DecomposeTaitBryan(R, 1, 2, 3, +1, a, b, c);
        omega = a, phi = b, kappa = c;
        break;
    case 1:
        DecomposeTaitBryan(R, 2, 1, 3, -1, a, b, c);
        phi = a, omega = b, kappa = c;
        break;
    case 2:
        DecomposeTaitBryan(R, 3, 1, 2, +1, a, b, c);
        phi = -a, omega = b, kappa = c;
        break;
    case 3:
        DecomposeTaitBryan(R, 3, 1, 2, +1, a, b, c);
        phi = a, omega = b, kappa = c;
        break;
    case 4:
        DecomposeTaitBryan(R, 3, 2, 1, -1, a, b, c);
        kappa = a, phi = b, omega = c;
        break;
    default:
        return;
    }
    Omega = omega;
    Phi = phi;
    Kappa = kappa;
    // OK: the cosine of the middle angle, taken from its element unclamped, is not negligible; an
    // element beyond +-1 gives none.
    const double middleSine[] = {R(1, 3), R(2, 3), R(3, 2), R(3, 2), R(3, 1)};
    double sine = middleSine[Order];
    // Rounding alone carries the sine of a rotation at the gimbal lock just past 1, which refused it.
    if (std::fabs(sine) > 1.0 && std::fabs(sine) <= 1.0 + 1e-12)
        sine = Clamp1(sine);
    OK = IsNonZero(std::cos(std::asin(sine)));
}

void OrthonormalizeRotation(Matrix3x3& R)
{
    Vector3 c1, c2, c3;
    Matrix33GetColumn(R, c1, 1);
    Matrix33GetColumn(R, c2, 2);
    if (!Vector3Normalize(c1, c1))
        return;
    Vector3 along;
    Vector3Scale(c1, along, Vector3Dot(c1, c2));
    Vector3Subtract(c2, along, c2);
    if (!Vector3Normalize(c2, c2))
        return;
    Vector3Cross(c1, c2, c3);
    Matrix33SetColumn(R, c1, 1);
    Matrix33SetColumn(R, c2, 2);
    Matrix33SetColumn(R, c3, 3);
}

void RotationToQuaternion(const Matrix3x3& R, QuaternionRecord& Q)
{
    // Mends the trace formula alone, which gives a zero quaternion at a half-turn and loses digits near one.
    double q1, q2, q3, q0;
    QuaternionOfMatrix(R, q1, q2, q3, q0);
    if (q0 < 0) {
        q0 = -q0;
        q1 = -q1;
        q2 = -q2;
        q3 = -q3;
    }
    Q = QuaternionRecord{q1, q2, q3, q0};
}

void RotationToQuaternionStable(const Matrix3x3& R, double& q1, double& q2, double& q3, double& q0)
{
    QuaternionOfMatrix(R, q1, q2, q3, q0);
}

double QuaternionToRotation(Matrix3x3& R, double q1, double q2, double q3, double q0)
{
    const double n = std::sqrt(q1 * q1 + q2 * q2 + q3 * q3 + q0 * q0);
    if (IsNonZero(n)) {
        q1 /= n;
        q2 /= n;
        q3 /= n;
        q0 /= n;
    }
    const double a = q0 * q0, b = q1 * q1, c = q2 * q2, d = q3 * q3;
    R(1, 1) = a + b - c - d;
    R(2, 2) = a - b + c - d;
    R(3, 3) = a - b - c + d;
    OffDiagonal(R, q0, q1, q2, q3);
    return n;
}

int QuaternionToRotationChecked(Matrix3x3& R, double q0, double q1, double q2, double q3)
{
    if (q0 == 0 || (q1 == 0 && q2 == 0 && q3 == 0))
        return -1;
    const double n = q0 * q0 + q1 * q1 + q2 * q2 + q3 * q3;
    if (n != 1) {
        const double s = std::sqrt(n);
        q0 /= s;
        q1 /= s;
        q2 /= s;
        q3 /= s;
    }
    UnitQuaternionMatrix(R, q0, q1, q2, q3);
    return 0;
}

void QuaternionToRotationOrthonormal(Matrix3x3& R, double q0, double q1, double q2, double q3)
{
    UnitQuaternionMatrix(R, q0, q1, q2, q3);
    OrthonormalizeRotation(R);
}

bool QuaternionToAngles(double& Omega, double& Phi, double& Kappa, double q0, double q1, double q2, double q3)
{
    bool ok = true;
    Phi = SafeAsin(2 * (q0 * q2 + q1 * q3));
    const double d1 = q0 * q0 - q1 * q1 - q2 * q2 + q3 * q3;
    if (d1 != 0) {
        Omega = -std::atan2(2 * (q2 * q3 - q0 * q1), d1);
    } else {
        Omega = 0;
        ok = false;
    }
    const double d2 = q0 * q0 + q1 * q1 - q2 * q2 - q3 * q3;
    if (d2 != 0) {
        Kappa = -std::atan2(2 * (q1 * q2 - q0 * q3), d2);
    } else {
        Kappa = 0;
        ok = false;
    }
    return ok;
}

bool QuaternionRecordToAngles(const QuaternionRecord& Q, double& Omega, double& Phi, double& Kappa)
{
    return QuaternionToAngles(Omega, Phi, Kappa, Q.q0, Q.q1, Q.q2, Q.q3);
}

double QuaternionToAxisAngle(Vector3& Axis, double x, double y, double z, double w)
{
    Vector3Set(Axis, x, y, z);
    Vector3Normalize(Axis, Axis); // a negligible axis is kept as it is
    return 2 * SafeAcos(w);
}

bool CovarianceToAxisAngle(const Matrix3x3& C, double& Ax, double& Ay, double& Az, double& Angle, double& S1,
                           double& S2, double& S3)
{
    double a[3][3], v[3][3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c) {
            a[r][c] = 0.5 * (C(r + 1, c + 1) + C(c + 1, r + 1));
            if (!std::isfinite(a[r][c]))
                return false;
        }
    // Cyclic Jacobi rotations: a 3x3 symmetric matrix is diagonal to rounding within a few sweeps.
    for (int sweep = 0; sweep < 50; ++sweep) {
        const double off = std::fabs(a[0][1]) + std::fabs(a[0][2]) + std::fabs(a[1][2]);
        const double diag = std::fabs(a[0][0]) + std::fabs(a[1][1]) + std::fabs(a[2][2]);
        if (off <= 1e-15 * diag || off == 0)
            break;
        for (int p = 0; p < 2; ++p)
            for (int q = p + 1; q < 3; ++q) {
                if (a[p][q] == 0)
                    continue;
                const double theta = (a[q][q] - a[p][p]) / (2 * a[p][q]);
                const double t = (theta >= 0 ? 1.0 : -1.0) / (std::fabs(theta) + std::sqrt(theta * theta + 1));
                const double c = 1 / std::sqrt(t * t + 1), s = t * c;
                for (int k = 0; k < 3; ++k) {  // columns p, q
                    const double akp = a[k][p], akq = a[k][q];
                    a[k][p] = c * akp - s * akq;
                    a[k][q] = s * akp + c * akq;
                }
                for (int k = 0; k < 3; ++k) {  // rows p, q
                    const double apk = a[p][k], aqk = a[q][k];
                    a[p][k] = c * apk - s * aqk;
                    a[q][k] = s * apk + c * aqk;
                }
                for (int k = 0; k < 3; ++k) {
                    const double vkp = v[k][p], vkq = v[k][q];
                    v[k][p] = c * vkp - s * vkq;
                    v[k][q] = s * vkp + c * vkq;
                }
            }
    }
    if (!(std::max({a[0][0], a[1][1], a[2][2]}) > 0))
        return false;
    // Each principal direction goes to the axis it lies nearest (a diagonal matrix keeps its axes and no
    // turn), turned to point along it; the third is the cross product of the first two, right-handed.
    int order[3] = {0, 1, 2}, best[3] = {0, 1, 2};
    double bestFit = -1;
    do {
        const double fit = std::fabs(v[0][order[0]]) + std::fabs(v[1][order[1]]) + std::fabs(v[2][order[2]]);
        if (fit > bestFit) {
            bestFit = fit;
            std::copy(order, order + 3, best);
        }
    } while (std::next_permutation(order, order + 3));
    Vector3 e[3];
    for (int i = 0; i < 3; ++i) {
        const int k = best[i];
        e[i] = Vector3{v[0][k], v[1][k], v[2][k]};
        if (v[i][k] < 0)
            e[i] = Vector3{-e[i].X, -e[i].Y, -e[i].Z};
    }
    Vector3Cross(e[0], e[1], e[2]);
    Matrix3x3 R;
    for (int i = 0; i < 3; ++i)
        Matrix33SetColumn(R, e[i], i + 1);
    double q1, q2, q3, q0;
    RotationToQuaternionStable(R, q1, q2, q3, q0);
    Vector3 axis;
    Angle = QuaternionToAxisAngle(axis, q1, q2, q3, q0);
    Ax = axis.X;
    Ay = axis.Y;
    Az = axis.Z;
    S1 = std::sqrt(std::max(0.0, a[best[0]][best[0]]));
    S2 = std::sqrt(std::max(0.0, a[best[1]][best[1]]));
    S3 = std::sqrt(std::max(0.0, a[best[2]][best[2]]));
    return true;
}

bool MatrixToAxisAngle(const Matrix3x3& M, double& Ax, double& Ay, double& Az, double& Angle, double& S1,
                       double& S2, double& S3)
{
    Matrix3x3 N = M;
    double S[3];
    for (int r = 1; r <= 3; ++r) {
        const Vector3 row{M(r, 1), M(r, 2), M(r, 3)};
        S[r - 1] = Vector3Length(row);
        if (!(S[r - 1] > 0))
            return false;
        for (int col = 1; col <= 3; ++col)
            N(r, col) = M(r, col) / S[r - 1];
    }
    Matrix3x3 T;
    Matrix33Transpose(N, T);
    Vector3 c1, c2, c3;
    Matrix33GetColumn(T, c1, 1);
    Matrix33GetColumn(T, c2, 2);
    Vector3Cross(c1, c2, c3);
    Matrix33SetColumn(T, c3, 3);
    double q1, q2, q3, q0;
    RotationToQuaternionStable(T, q1, q2, q3, q0);
    S1 = S[0];
    S2 = S[1];
    S3 = S[2];
    Vector3 axis;
    Angle = QuaternionToAxisAngle(axis, q1, q2, q3, q0);
    Ax = axis.X;
    Ay = axis.Y;
    Az = axis.Z;
    return true;
}

void LookAtOrientation(const Vector3& P0, const Vector3& P1, double& Omega, double& Phi, double& Kappa,
                       Matrix3x3& R)
{
    Omega = Phi = Kappa = 0;
    Matrix33Identity(R);
    const Vector3 v{0, 0, -1};
    Vector3 d;
    Vector3Subtract(P1, P0, d);
    Vector3 h = d;
    h.X = 0;
    if (!Vector3Normalize(d, d) || !Vector3Normalize(h, h))
        return;

    double omega = SafeAcos(Vector3Dot(h, v));
    double phi = 0;
    ChooseLookAtAngle(omega, phi, LookAtAngle::Omega, h);
    Matrix3x3 Ro;
    RotationMatrix(Ro, 0, omega, 0, 0);
    Vector3 w;
    Matrix33Ax(Ro, v, w);
    Omega = omega;
    if (!Vector3Normalize(w, w))
        return;

    phi = SafeAcos(Vector3Dot(w, d));
    ChooseLookAtAngle(omega, phi, LookAtAngle::Phi, d);
    Phi = phi;
    RotationMatrix(R, 0, Omega, Phi, Kappa);
}

/*
 * Thin wrappers over the Rotations and Matrix33 routines convert between angle triples, rotation
 * matrices and quaternions, writing their outputs only on success. Further helpers fill an
 * orientation block and format or read matrix and quaternion texts.
 */
#include "RotationCalculator.h"

#include "Orientation.h"
#include "Rotations.h"
#include "StringUnit.h"

#include <cmath>

Matrix3x3 RotationFromAngles(int order, double omega, double phi, double kappa)
{
    Matrix3x3 R;
    Matrix33Identity(R);
    RotationMatrix(R, order, omega, phi, kappa);
    return R;
}

Matrix3x3 RotationFromQuaternion(const RotationQuaternion& q)
{
    Matrix3x3 R;
    QuaternionToRotationOrthonormal(R, q.q0, q.q1, q.q2, q.q3);
    return R;
}

RotationQuaternion QuaternionFromRotation(const Matrix3x3& R)
{
    RotationQuaternion q;
    // t is four times q0 squared: the identity gives t = 4, q0 = 1 and a zero vector part.
    // Requiring t >= 1e-4 keeps q0 at least 0.005, so the divisions by 4 * q0 stay bounded.
    const double t = 1 + R(1, 1) + R(2, 2) + R(3, 3);
    if (t >= 1e-4) {
        q.q0 = 0.5 * std::sqrt(t);
        q.q1 = (R(3, 2) - R(2, 3)) / (4 * q.q0);
        q.q2 = (R(1, 3) - R(3, 1)) / (4 * q.q0);
        q.q3 = (R(2, 1) - R(1, 2)) / (4 * q.q0);
        return q;
    }
    // At a half-turn q0 = 0 gave the zero quaternion, no rotation; near it or below -1, wrong or no values.
    RotationToQuaternionStable(R, q.q1, q.q2, q.q3, q.q0);
    // q and -q give the same rotation, so flipping all four terms keeps the scalar part
    // non-negative, as in the trace branch.
    if (q.q0 < 0) {
        q.q0 = -q.q0;
        q.q1 = -q.q1;
        q.q2 = -q.q2;
        q.q3 = -q.q3;
    }
    return q;
}

bool AnglesFromQuaternion(const RotationQuaternion& q, double& omega, double& phi, double& kappa)
{
    double o = 0, p = 0, k = 0;
    if (!QuaternionToAngles(o, p, k, q.q0, q.q1, q.q2, q.q3))
        return false;
    omega = o;
    phi = p;
    kappa = k;
    return true;
}

bool AnglesFromRotation(const Matrix3x3& R, int order, double& omega, double& phi, double& kappa)
{
    // The caller's angles go in as the starting values and are written back only when
    // RotationAngles reports success.
    double o = omega, p = phi, k = kappa;
    bool ok = false;
    RotationAngles(R, o, p, k, order, ok);
    if (!ok)
        return false;
    omega = o;
    phi = p;
    kappa = k;
    return true;
}

Matrix3x3 Orthonormalised(const Matrix3x3& R)
{
    Matrix3x3 N = R;
    OrthonormalizeRotation(N);
    return N;
}

Matrix3x3 TransposeTimesSelf(const Matrix3x3& R)
{
    Matrix3x3 C;
    Matrix33AtA(R, C);
    return C;
}

void AssignRotation(ExteriorOrientation& exterior, int order, double omega, double phi, double kappa)
{
    exterior.RotationOrder = static_cast<uint8_t>(order);
    exterior.RotationMatrix = RotationFromAngles(order, omega, phi, kappa);
    exterior.Omega = omega;
    exterior.Phi = phi;
    exterior.Kappa = kappa;
}

RotationQuaternion StoredQuaternion(const ExteriorOrientation& exterior)
{
    // The record keeps the scalar part at index 3, so it moves to q0 and indices 0..2 become
    // q1..q3.
    return {exterior.Quaternion[3], exterior.Quaternion[0], exterior.Quaternion[1], exterior.Quaternion[2]};
}

QString MatrixCellText(double value)
{
    return FloatToText(12, 8, value);
}

QString DeterminantText(const Matrix3x3& R)
{
    return FloatToText(0, 8, Matrix33Determinant(R)).trimmed();
}

QString QuaternionValueText(double value)
{
    return FloatToText(18, -1, value);
}

bool ReadMatrixCells(const std::array<QString, 9>& cells, Matrix3x3& R)
{
    Matrix3x3 read;
    for (size_t i = 0; i < 9; ++i)
        if (!TypedTextToFloat(cells[i], read.e[i]))
            return false;
    // Reading into a temporary means that a bad cell after good ones still leaves R as it was.
    R = read;
    return true;
}

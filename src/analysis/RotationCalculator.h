#pragma once
// The rotation calculator's rules without widgets: angles, matrices and quaternions converted into
// one another, a matrix orthonormalised or multiplied by its transpose, and the texts of matrix
// cells, determinants and quaternion values.

#include "Matrix33.h"

#include <QString>

#include <array>

struct ExteriorOrientation;

// q0 is the scalar part.
struct RotationQuaternion {
    double q0 = 0;
    double q1 = 0;
    double q2 = 0;
    double q3 = 0;
    double Norm2() const { return q0 * q0 + q1 * q1 + q2 * q2 + q3 * q3; }
};

// The orthonormalised matrix of the angles in the order (0..4).
Matrix3x3 RotationFromAngles(int order, double omega, double phi, double kappa);
// The matrix of the quaternion, orthonormalised; a quaternion of other length still gives a rotation.
Matrix3x3 RotationFromQuaternion(const RotationQuaternion& q);
// The quaternion from the trace, q0 >= 0; where 1 + trace is below 1e-4 (at and near half-turns, and
// below -1) the unit quaternion from the largest diagonal term.
RotationQuaternion QuaternionFromRotation(const Matrix3x3& R);
// Omega-Phi-Kappa angles of the quaternion; false when a denominator is exactly 0.
bool AnglesFromQuaternion(const RotationQuaternion& q, double& omega, double& phi, double& kappa);
// The angles of R in the order; false (angles untouched) when R gives none of that order.
bool AnglesFromRotation(const Matrix3x3& R, int order, double& omega, double& phi, double& kappa);
Matrix3x3 Orthonormalised(const Matrix3x3& R);
// RᵀR.
Matrix3x3 TransposeTimesSelf(const Matrix3x3& R);

// The image's block gets the order, the angles and their matrix; its quaternion stays as stored.
void AssignRotation(ExteriorOrientation& exterior, int order, double omega, double phi, double kappa);
// The block's stored quaternion (q1, q2, q3, q0 in the record).
RotationQuaternion StoredQuaternion(const ExteriorOrientation& exterior);

// A matrix cell: fixed point, width 12, 8 decimals.
QString MatrixCellText(double value);
// A determinant: 8 decimals, no leading blanks.
QString DeterminantText(const Matrix3x3& R);
// A quaternion value: exponent form in 18 characters.
QString QuaternionValueText(double value);
// Nine cells row by row; false when any cell is not a number (R untouched).
bool ReadMatrixCells(const std::array<QString, 9>& cells, Matrix3x3& R);

#pragma once
// Rotation matrices from angles and back for the five rotation orders, quaternions, axis and angle.
// Angles are in radians. A rotation matrix maps image-space vectors into object space.
//
// Rotation orders (the stored value):
//   0 Omega-Phi-Kappa            R = Rx(omega) Ry(phi) Rz(kappa)
//   1 Phi-Omega-Kappa            R = Ry(phi) Rx(omega) Rz(kappa)
//   2 Phi-Omega-Kappa (Bingo)    R = Rz(-phi) Rx(omega) Ry(kappa)
//   3 Phi-Omega-Kappa (CDW)      R = Rz(phi) Rx(omega) Ry(kappa)
//   4 Kappa-Phi-Omega            R = Rz(kappa) Ry(phi) Rx(omega)

#include "Matrix33.h"

// Vector part first, scalar part last.
struct QuaternionRecord {
    double q1 = 0;
    double q2 = 0;
    double q3 = 0;
    double q0 = 0;
};

// R := the orthonormalised matrix of the angles; an order above 4 only orthonormalises R as it is.
void RotationMatrix(Matrix3x3& R, int Order, double Omega, double Phi, double Kappa);

// Angles of R for the order such that RotationMatrix rebuilds R; the middle angle of the order lies in
// [-pi/2, pi/2], the others in [-pi, pi]. Also exact at and near the gimbal lock, where the outer angles
// are coupled. OK tells whether the cosine of the middle angle, from its sine element of R unclamped, is not
// negligible: false only when that element lies beyond +-1 (more than rounding); the angles are still written.
// A matrix rounded to a few decimals, or slightly scaled, gives OK. An order above 4 or a matrix with
// non-finite elements leaves the angles unchanged and gives false.
void RotationAngles(const Matrix3x3& R, double& Omega, double& Phi, double& Kappa, int Order, bool& OK);

// Gram-Schmidt on the columns: column 1 normalised, column 2 made orthogonal and normalised,
// column 3 := column 1 x column 2. R stays unchanged when a column has negligible length.
void OrthonormalizeRotation(Matrix3x3& R);

// Unit quaternion of a rotation with q0 >= 0, taken from its largest component (also for half-turns).
void RotationToQuaternion(const Matrix3x3& R, QuaternionRecord& Q);
// Unit quaternion of a rotation, computed from its largest component; the sign follows that component.
void RotationToQuaternionStable(const Matrix3x3& R, double& q1, double& q2, double& q3, double& q0);
// R := the rotation of the quaternion, normalised first when its norm is not zero. Returns the norm.
double QuaternionToRotation(Matrix3x3& R, double q1, double q2, double q3, double q0);
// As above, but returns -1 and leaves R untouched when q0 = 0 or the vector part is zero.
int QuaternionToRotationChecked(Matrix3x3& R, double q0, double q1, double q2, double q3);
// The unit-quaternion formula on the values as given, then orthonormalised.
void QuaternionToRotationOrthonormal(Matrix3x3& R, double q0, double q1, double q2, double q3);
// Angles of order 0; false when an arctangent denominator is exactly 0 (that angle is then 0).
bool QuaternionToAngles(double& Omega, double& Phi, double& Kappa, double q0, double q1, double q2, double q3);
bool QuaternionRecordToAngles(const QuaternionRecord& Q, double& Omega, double& Phi, double& Kappa);
// Axis := (x, y, z), normalised when not negligible; returns the angle 2 arccos(w).
double QuaternionToAxisAngle(Vector3& Axis, double x, double y, double z, double w);
// Row lengths S1..S3 of M and the rotation of its normalised rows as axis and angle; false for a zero row.
bool MatrixToAxisAngle(const Matrix3x3& M, double& Ax, double& Ay, double& Az, double& Angle, double& S1,
                       double& S2, double& S3);
// The ellipsoid of a covariance matrix C: its semi-axes S1, S2, S3 (roots of the eigenvalues) and the
// rotation, as axis and angle, that turns the x, y, z axes onto its principal directions (each axis onto
// the direction nearest it), so that C = R diag(S1², S2², S3²) Rt. False for a matrix that is not finite or has no positive eigenvalue.
bool CovarianceToAxisAngle(const Matrix3x3& C, double& Ax, double& Ay, double& Az, double& Angle, double& S1,
                           double& S2, double& S3);
// Angles (order 0, kappa 0) and matrix of a camera at P0 whose viewing axis (-z) points at P1.
void LookAtOrientation(const Vector3& P0, const Vector3& P1, double& Omega, double& Phi, double& Kappa,
                       Matrix3x3& R);

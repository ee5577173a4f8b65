#pragma once
// The collinearity equations without distortion, for made-up measurements of tests and benchmarks.
#include "Matrix33.h"
#include "Orientation.h"

// Image coordinates of an object point seen with the exterior orientation and principal distance c;
// false when the point lies behind the image.
inline bool ProjectPinhole(const ExteriorOrientation& e, double c, const Vector3& P, double& x, double& y)
{
    Vector3 d{P.X - e.X0, P.Y - e.Y0, P.Z - e.Z0}, k;
    Matrix33Atx(e.RotationMatrix, d, k);
    if (k.Z >= 0.0)
        return false;
    x = c * k.X / k.Z;
    y = c * k.Y / k.Z;
    return true;
}

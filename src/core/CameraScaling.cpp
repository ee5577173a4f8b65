#include "CameraScaling.h"

#include "CameraRecord.h"
#include "Orientation.h"
#include "Rotations.h"
#include "StatusCodes.h"
#include "Utilities.h"

#include <algorithm>
#include <cmath>

int ScaleCameraByPixelSize(TCameraRecord* camera, double s)
{
    if (!camera || !(s > 0.0))
        return Status::InvalidValue;
    InteriorOrientation& io = camera->Interior;
    const double c = std::abs(io.Ck);  // principal distance in pixels
    const double d = c * s;             // in the metric unit

    io.Px = s;
    io.Py = s;
    io.Ck = -std::abs(d);
    io.Xh = s * io.Xh;
    io.Yh = -s * io.Yh;

    const double e = d * d;
    io.A1 = io.A1 / e;
    io.A2 = io.A2 / (e * e);
    io.A3 = io.A3 / (e * e * e);
    io.A4 = io.A4 / (e * e * e * e);

    io.B1 = io.B1 / d;
    io.B2 = -io.B2 / d;

    io.C1 = io.C1 / c;
    io.C2 = -io.C2 / c;

    const double g = io.Sx * io.Px;
    const double h = io.Sy * io.Py;
    io.FormatXmin = -g / 2.0;
    io.FormatXmax = g / 2.0;
    io.FormatYmin = -h / 2.0;
    io.FormatYmax = h / 2.0;
    io.FormatWidth = io.FormatXmax - io.FormatXmin;
    io.FormatHeight = io.FormatYmax - io.FormatYmin;

    camera->Modified = true;
    return 0;
}

int OrientationFromPlaneProjective(ExteriorOrientation& E, double& c, double c0, bool iterate)
{
    if (!IsNonZero(c))
        return Status::InvalidValue;
    const TransParameterSet& p = E.ProjectivePar;
    const double a0 = p[0], a1 = p[1], a2 = p[2];
    const double b0 = p[3], b1 = p[4], b2 = p[5];
    const double c1 = p[6], c2 = p[7];

    double f = c0 < 0.0 ? c0 : c;
    auto k1Of = [&](double f) { return 1.0 / std::sqrt((a1 / f) * (a1 / f) + (b1 / f) * (b1 / f) + c1 * c1); };
    auto k2Of = [&](double f) { return 1.0 / std::sqrt((a2 / f) * (a2 / f) + (b2 / f) * (b2 / f) + c2 * c2); };

    if (iterate) {
        // Mends a view that cannot tell c (straight at the plane) keeping the start value as if found.
        const double m0 = (k1Of(f) + k2Of(f)) / 2.0;
        if (!(std::abs((m0 * c1) * (m0 * c1) - (m0 * c2) * (m0 * c2)) >= kPlaneCalibrationMinTilt))
            return Status::DegenerateGeometry;
        // Each pass moves f towards the value at which both columns give the same scale.
        int passes = 0;
        double delta = 0.0;
        double scale = 0.0;
        // Mends a stop rule of 1 object unit: how far the passes went, and c, hung on the scene's size and unit.
        do {
            const double k1 = k1Of(f);
            const double k2 = k2Of(f);
            const double m = (k1 + k2) / 2.0;
            scale = m;
            delta = k1 - k2;
            double next = f * (1.0 - delta / m);
            if (next > 0.0)
                next = f * (1.0 + delta / m);
            f = next;
            ++passes;
        } while (std::abs(delta) > kPlaneCalibrationStep * scale && passes < 20);
        // Mends passes that ran off or stopped short taken as c: |k1 - k2| / (m tilt) is c's relative error left.
        const double k1 = k1Of(f);
        const double k2 = k2Of(f);
        const double m = (k1 + k2) / 2.0;
        const double tilt = std::abs((m * c1) * (m * c1) - (m * c2) * (m * c2));
        if (!(std::abs(k1 - k2) <= kPlaneCalibrationMaxError * m * tilt) || !std::isfinite(f))
            return Status::Diverged;
    }

    const double k1 = k1Of(f);
    const double k2 = k2Of(f);
    const double m = (k1 + k2) / 2.0;

    const double o = 1.0 - (m * c1) * (m * c1);
    const double u = 1.0 - (m * c2) * (m * c2);
    if (o > 0.0 && u > 0.0)
        f = -(std::sqrt(((m * a1) * (m * a1) + (m * b1) * (m * b1)) / o)
              + std::sqrt(((m * a2) * (m * a2) + (m * b2) * (m * b2)) / u))
            / 2.0;
    const double constant = iterate ? f : c;

    Matrix3x3 R;
    R(1, 1) = a1 * m / constant;
    R(2, 1) = b1 * m / constant;
    R(3, 1) = c1 * m;
    R(1, 2) = a2 * m / constant;
    R(2, 2) = b2 * m / constant;
    R(3, 2) = c2 * m;
    R(1, 3) = R(2, 1) * R(3, 2) - R(3, 1) * R(2, 2);
    R(2, 3) = R(3, 1) * R(1, 2) - R(1, 1) * R(3, 2);
    R(3, 3) = R(1, 1) * R(2, 2) - R(2, 1) * R(1, 2);
    if (iterate) {
        // Mends a c taken as found where the passes' stop rule, bound to the unit, stopped them short.
        const auto dot = [&R](int a, int b) { return R(1, a) * R(1, b) + R(2, a) * R(2, b) + R(3, a) * R(3, b); };
        const double error = std::max({std::abs(std::sqrt(dot(1, 1)) - 1.0), std::abs(std::sqrt(dot(2, 2)) - 1.0),
                                       std::abs(dot(1, 2))});
        if (!(error <= kPlaneCalibrationMaxSkew))
            return Status::Diverged;
        c = constant;
    }

    E.Z0 = m;
    E.X0 = a0 * m / c;
    E.Y0 = b0 * m / c;
    E.RotationMatrix = R;

    E.RotationOrder = 0;
    bool ok = false;
    RotationAngles(R, E.Omega, E.Phi, E.Kappa, 0, ok);

    TransParameterSet& q = E.ProjectivePar;
    q[8] = c * R(1, 3) / m;
    q[9] = c * R(2, 3) / m;
    q[10] = R(3, 3) / m;
    return 0;
}

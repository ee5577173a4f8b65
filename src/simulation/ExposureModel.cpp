/*
 * Moving-camera and sensor geometry. ExposureOrientation moves the exterior orientation linearly
 * with the exposure share tau and rebuilds its matrix. ShutterFraction maps a pixel to tau, and
 * PixelExposureOrientation joins the two. ExposurePoint calls ExposureOrientation for each trial
 * slit position and uses Newton steps to find where the slit meets the point's moving image. The
 * sensor functions rotate, scale and offset an image point, then project it back onto the image
 * plane.
 */
#include "ExposureModel.h"

#include "Geometry.h"
#include "ImageRecord.h"
#include "ObjectPoints.h"
#include "Orientation.h"
#include "Rotations.h"

#include <cmath>

// Motion[0] is not read here. The matrix has to be rebuilt because the angles changed; without it,
// a projection would use E0's rotation.
ExteriorOrientation ExposureOrientation(const ExteriorOrientation& e0, const ExposureSettings& exposure, double tau)
{
    ExteriorOrientation e = e0;
    const auto& m = exposure.Motion;
    e.X0 += tau * m[1];
    e.Y0 += tau * m[2];
    e.Z0 += tau * m[3];
    e.Omega += tau * m[4];
    e.Phi += tau * m[5];
    e.Kappa += tau * m[6];
    RotationMatrix(e.RotationMatrix, e.RotationOrder, e.Omega, e.Phi, e.Kappa);
    return e;
}

// For example, a horizontal shutter with width 100 at column 25 gives tau 0.25. The column share
// is not clamped, so a column outside the grid gives a share outside 0..1.
double ShutterFraction(const ExposureSettings& exposure, int column, int row, int width, int height)
{
    if (exposure.ExposureTime <= 0.0)
        return 0.0;
    if (exposure.ShutterType == ShutterHorizontal && width > 0)
        return double(column) / double(width);
    if (exposure.ShutterType == ShutterVertical && height > 0)
        return double(row) / double(height);
    return 0.0;
}

ExteriorOrientation PixelExposureOrientation(const ExteriorOrientation& e0, const ExposureSettings& exposure,
                                             int column, int row, int width, int height)
{
    const double tau = ShutterFraction(exposure, column, row, width, height);
    // At tau 0, e0 is returned as it is, so the rotation matrix is not rebuilt.
    return tau == 0.0 ? e0 : ExposureOrientation(e0, exposure, tau);
}

int ExposurePoint(const ImageParameterSet& image, const ObjectPointRecord& point, const ExposureSettings& exposure,
                  bool distortion, ImagePointRecord& result, int* passes)
{
    if (passes)
        *passes = 0;
    const InteriorOrientation& io = image.Interior;
    const double W = io.FormatXmax - io.FormatXmin;
    const double H = io.FormatYmax - io.FormatYmin;
    const bool horizontal = exposure.ShutterType == ShutterHorizontal;
    const bool moving = exposure.ExposureTime > 0.0 && W != 0.0 && H != 0.0
                        && (horizontal || exposure.ShutterType == ShutterVertical);
    ImageParameterSet trial = image;
    ImagePointRecord pixel;
    if (!moving)
        return ProjectObjectPoint(image, point, result, distortion, pixel) ? ExposurePointOk
                                                                            : ExposurePointNotProjected;

    // Every shutter read as vertical from the bottom put points where the renderer's images of that shutter have none.
    // The slit's position along its axis as a share of the exposure.
    const auto tauAt = [&](double c) { return horizontal ? (c - io.FormatXmin) / W : (io.FormatYmax - c) / H; };
    // tauAt maps a slit coordinate to tau. For example, with xmin -10 and W 20, c = 0 gives tau
    // 0.5.
    const auto along = [&](const ImagePointRecord& p) { return horizontal ? p.X : p.Y; };
    const auto project = [&](double tau, ImagePointRecord& p) {
        trial.Exterior = ExposureOrientation(image.Exterior, exposure, tau);
        return ProjectObjectPoint(trial, point, p, distortion, pixel);
    };

    constexpr double h = 1e-5;
    ImagePointRecord A, D, E;
    // The start value is where the point lies at mid-exposure.
    if (!project(0.5, A))
        return ExposurePointNotProjected;
    double c = along(A);
    for (int pass = 1; pass <= ExposurePointPasses; ++pass) {
        if (passes)
            *passes = pass;
        if (!project(tauAt(c), A) || !project(tauAt(c + h), D) || !project(tauAt(c - h), E))
            return ExposurePointNotProjected;
        // The residual g is zero when the point, projected at the moment the slit reaches c, lands
        // on c itself.
        const double g = along(A) - c;
        // The residual's derivative is taken by central differences over 2h.
        const double slope = ((along(D) - (c + h)) - (along(E) - (c - h))) / (2.0 * h);
        if (slope == 0.0 || !std::isfinite(slope))
            return ExposurePointFlat;
        const double next = c - g / slope;
        if (!std::isfinite(next))
            return ExposurePointFlat;
        // The convergence test is taken before c is overwritten, so the final projection uses the
        // updated value.
        const bool done = std::fabs(next - c) <= 1e-12;
        c = next;
        if (done) {
            // The point as the camera saw it at that moment; along the slit exactly the solution.
            if (!project(tauAt(c), result))
                return ExposurePointNotProjected;
            (horizontal ? result.X : result.Y) = c;
            return ExposurePointOk;
        }
    }
    return ExposurePointNoConvergence;
}

void BuildSensorRotation(SensorTransformation& sensor)
{
    RotationMatrix(sensor.R, sensor.RotationOrder, sensor.Omega, sensor.Phi, sensor.Kappa);
}

void ApplySensorTransformation(const SensorTransformation& sensor, double c, ImagePointRecord& point)
{
    const Vector3 P{point.X, point.Y, 0.0};
    const Vector3 C{sensor.Cx, sensor.Cy, sensor.Cz};
    Vector3 P1;
    RotateAboutPoint(P, C, sensor.R, P1);
    const double X2 = sensor.Scale * P1.X + sensor.Ox;
    const double Y2 = sensor.Scale * P1.Y + sensor.Oy;
    const double Z2 = sensor.Scale * P1.Z + sensor.Oz;
    // When c + Z2 is near zero, the point stays unprojected. For example, with c = -100 and Z2 =
    // 10, X becomes -100·X2/-90, about 1.11·X2.
    if (std::fabs(c + Z2) > 1e-30) {
        point.X = c * X2 / (c + Z2);
        point.Y = c * Y2 / (c + Z2);
    } else {
        point.X = X2;
        point.Y = Y2;
    }
}

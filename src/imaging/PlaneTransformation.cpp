#include "PlaneTransformation.h"

#include "CameraModel.h"
#include "CameraScaling.h"
#include "ObjectPoints.h"
#include "Orientation.h"
#include "PointConversions.h"
#include "Rotations.h"
#include "Settings.h"
#include "StatusCodes.h"
#include "Trans2D.h"

#include <cmath>

int PlaneObjectRowCount(int count, bool& allAsked, const std::function<bool()>& askLoadAll)
{
    if (count <= kPlaneObjectRowLimit || allAsked)
        return count;
    if (askLoadAll && askLoadAll()) {
        allAsked = true;
        return count;
    }
    return kPlaneObjectRowLimit;
}

int CollectPlanePointPairs(const ImageParameterSet& orientation, const XYcoordinates& checkedImagePoints,
                           const TCoordinateListXYZ& objectPoints, const std::vector<int>& checkedObjectNumbers,
                           std::uint8_t plane, bool distortion, PlanePointPairs& pairs)
{
    pairs.Image.clear();
    pairs.Plane.clear();
    pairs.PlaneCode = plane;
    pairs.Level = 0.0;
    InteriorOrientation interior = orientation.Interior;
    for (const ImagePointRecord& point : checkedImagePoints) {
        for (const int number : checkedObjectNumbers) {
            if (number != point.PointNumber)
                continue;
            ObjectPointRecord object;
            if (FindPointXYZ(objectPoints, number, object) < 0)
                continue;
            ImagePointRecord image = point;
            if (distortion)
                CorrectDistortion(point, image, interior, LayoutSettings.ImageCorrections);
            ImagePointRecord planePoint;
            ObjectToViewPoint(object, plane, false, planePoint);
            pairs.Image.push_back(image);
            pairs.Plane.push_back(planePoint);
            pairs.Level += plane == 2 ? object.Y : plane == 3 ? object.X : object.Z;
        }
    }
    if (!pairs.Image.empty())
        pairs.Level /= double(pairs.Image.size());
    return int(pairs.Image.size());
}

PlaneTransResult ComputePlaneTransformation(std::uint8_t type, int degree, PlanePointPairs& pairs)
{
    PlaneTransResult result;
    result.Type = type;
    std::uint8_t code = 0;
    switch (type) {
    case ptProjective: code = 8; break;
    case ptAffine: code = 6; break;
    case ptPolynomial: code = 9; break;
    case ptHelmert: code = 7; break;
    default:
        result.Status = Status::MethodNotAvailable;
        return result;
    }
    int n = int(pairs.Image.size());
    // The fit wants every entry it uses to be a pair.
    XYcoordinates image = pairs.Image;
    XYcoordinates plane = pairs.Plane;
    PolynomialCoefficients y{};
    ComputeTransformation2D(image, plane, code, 1, result.Sigma, result.Status, n, y, result.A, degree);
    for (size_t k = 0; k < y.size(); ++k)
        result.YCoefficients[k] = y[k];
    return result;
}

std::vector<std::pair<QString, QString>> PlaneParameterRows(std::uint8_t type, int degree,
                                                            const PlaneTransResult& result, bool second)
{
    static const char* const names[8] = {"a0", "a1", "a2", "b0", "b1", "b2", "c1", "c2"};
    const auto format = [](double v) {
        return std::abs(v) < 1e-4 ? QStringLiteral("%1").arg(v, 16, 'e', 8) : QString::number(v, 'f', 10);
    };
    std::vector<std::pair<QString, QString>> rows;
    if (type == ptPolynomial) {
        const int count = std::min(12, (degree + 1) * (degree + 2) / 2);
        for (int k = 0; k < count; ++k) {
            const double v = second ? result.YCoefficients[size_t(k)] : result.A[size_t(k)];
            rows.emplace_back(QString(second ? "b" : "a") + QString::number(k), format(v));
        }
        return rows;
    }
    if (second)
        return rows;
    const int count = (type == ptProjective || type == ptBilinear) ? 8 : 6;
    for (int k = 0; k < count; ++k)
        rows.emplace_back(QString::fromLatin1(names[k]), format(result.A[size_t(k)]));
    return rows;
}

namespace {

// The object axes of the plane's u, v and normal w = u x v, as columns: XY (X, Y, Z), XZ (X, Z, -Y),
// YZ (Y, Z, X).
Matrix3x3 planeAxes(std::uint8_t plane)
{
    Matrix3x3 M;
    switch (plane) {
    case 2: M(1, 1) = 1.0, M(3, 2) = 1.0, M(2, 3) = -1.0; break;
    case 3: M(2, 1) = 1.0, M(3, 2) = 1.0, M(1, 3) = 1.0; break;
    default: M(1, 1) = 1.0, M(2, 2) = 1.0, M(3, 3) = 1.0;
    }
    return M;
}

// The object point of a plane point: on the axes of the plane, at its level on the axis left out.
ObjectPointRecord planeObjectPoint(const ImagePointRecord& q, std::uint8_t plane, double level)
{
    const Matrix3x3 M = planeAxes(plane);
    ObjectPointRecord p;
    p.PointNumber = q.PointNumber;
    p.X = M(1, 1) * q.X + M(1, 2) * q.Y;
    p.Y = M(2, 1) * q.X + M(2, 2) * q.Y;
    p.Z = M(3, 1) * q.X + M(3, 2) * q.Y;
    (plane == 2 ? p.Y : plane == 3 ? p.X : p.Z) += level;
    return p;
}

}  // namespace

int CameraFromPlaneProjective(const PlaneTransResult& fit, const PlanePointPairs& pairs, double& c, bool calibrate,
                              ExteriorOrientation& camera)
{
    // Mends an orientation made with status 0 from polynomial coefficients or from no fit at all.
    if (fit.Status > 0)
        return fit.Status;
    if (fit.Type == ptPolynomial || fit.Type == ptBilinear)
        return Status::MethodNotAvailable;
    if (pairs.Plane.empty())
        return Status::TooFewObservations;
    // The conversion gives the plane's origin v and axes Rf in the camera's frame; the camera is then
    // at -Rf^T v with rotation Rf^T. Its choice of sign may put the camera behind the plane.
    ExteriorOrientation E;
    E.ProjectivePar = fit.A;
    const int status = OrientationFromPlaneProjective(E, c, c, calibrate);
    if (status != 0)
        return status;
    const Matrix3x3& Rf = E.RotationMatrix;
    double u0 = 0.0, v0 = 0.0;
    for (const ImagePointRecord& q : pairs.Plane)
        u0 += q.X / double(pairs.Plane.size()), v0 += q.Y / double(pairs.Plane.size());
    Matrix3x3 Rc;  // the camera's rotation in the plane's frame
    double C[3];   // its position there
    for (const double sign : {1.0, -1.0}) {
        for (int i = 1; i <= 3; ++i)
            for (int j = 1; j <= 3; ++j)
                Rc(i, j) = Rf(j, i) * (i < 3 ? sign : 1.0);  // the first two axes change sign
        for (int i = 1; i <= 3; ++i)
            C[i - 1] = -sign * (Rc(i, 1) * E.X0 + Rc(i, 2) * E.Y0 + Rc(i, 3) * E.Z0);
        // Mends the mirror pose taken when the plane's origin lies behind the camera: tested at the pairs.
        const double N = Rc(1, 3) * (u0 - C[0]) + Rc(2, 3) * (v0 - C[1]) + Rc(3, 3) * -C[2];
        if (N * c > 0.0)
            break;
    }
    // Mends a pose stored in the plane's own axes: turned back into object coordinates.
    const Matrix3x3 M = planeAxes(pairs.PlaneCode);
    const ObjectPointRecord origin = planeObjectPoint(ImagePointRecord{}, pairs.PlaneCode, pairs.Level);
    camera = ExteriorOrientation{};
    camera.X0 = origin.X + M(1, 1) * C[0] + M(1, 2) * C[1] + M(1, 3) * C[2];
    camera.Y0 = origin.Y + M(2, 1) * C[0] + M(2, 2) * C[1] + M(2, 3) * C[2];
    camera.Z0 = origin.Z + M(3, 1) * C[0] + M(3, 2) * C[1] + M(3, 3) * C[2];
    for (int i = 1; i <= 3; ++i)
        for (int j = 1; j <= 3; ++j)
            camera.RotationMatrix(i, j) = M(i, 1) * Rc(1, j) + M(i, 2) * Rc(2, j) + M(i, 3) * Rc(3, j);
    camera.RotationOrder = 0;
    bool ok = false;
    RotationAngles(camera.RotationMatrix, camera.Omega, camera.Phi, camera.Kappa, 0, ok);
    camera.ProjectivePar = fit.A;
    return 0;
}

void AssignPlaneOrientation(ImageParameterSet& target, const ExteriorOrientation& working, double X0, double Y0,
                            double Z0, double omega, double phi, double kappa, double c, bool anglesEdited)
{
    ExteriorOrientation& E = target.Exterior;
    E.MeanScale = working.MeanScale;
    E.X0 = X0;
    E.Y0 = Y0;
    E.Z0 = Z0;
    E.Omega = omega;
    E.Phi = phi;
    E.Kappa = kappa;
    E.RotationOrder = working.RotationOrder;
    // Edited angles rebuild the matrix: the calculated one kept beside them contradicted them.
    if (anglesEdited)
        RotationMatrix(E.RotationMatrix, E.RotationOrder, omega, phi, kappa);
    else
        E.RotationMatrix = working.RotationMatrix;
    E.CoordSystem = 2;
    target.Interior.Ck = c;
}

double PlanePrincipalDistanceShown(InteriorOrientation& interior, bool pixels)
{
    if (!(interior.Px > 0.0))
        interior.Px = 1.0;
    return pixels ? interior.Ck / interior.Px : interior.Ck;
}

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
        }
    }
    return int(pairs.Image.size());
}

PlaneTransResult ComputePlaneTransformation(std::uint8_t type, int degree, PlanePointPairs& pairs)
{
    PlaneTransResult result;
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

int CameraFromPlaneProjective(const TransParameterSet& A, double& c, bool calibrate, ExteriorOrientation& camera)
{
    // The conversion gives the plane's origin v and axes Rf in the camera's frame; the camera is then
    // at -Rf^T v with rotation Rf^T. Its choice of sign may put the camera behind the plane.
    ExteriorOrientation E;
    E.ProjectivePar = A;
    const int status = OrientationFromPlaneProjective(E, c, c, calibrate);
    if (status != 0)
        return status;
    const Matrix3x3& Rf = E.RotationMatrix;
    const double v[3] = {E.X0, E.Y0, E.Z0};
    for (const double sign : {1.0, -1.0}) {
        Matrix3x3 R;
        double C[3];
        for (int i = 1; i <= 3; ++i) {
            for (int j = 1; j <= 3; ++j) {
                const double flip = (i < 3) ? sign : 1.0;  // the first two axes change sign
                R(j, i) = Rf(j, i) * flip;
            }
        }
        // Camera rotation = R^T; camera position = -R^T (sign v).
        Matrix3x3 Rc;
        for (int i = 1; i <= 3; ++i)
            for (int j = 1; j <= 3; ++j)
                Rc(i, j) = R(j, i);
        for (int i = 1; i <= 3; ++i)
            C[i - 1] = -(Rc(i, 1) * sign * v[0] + Rc(i, 2) * sign * v[1] + Rc(i, 3) * sign * v[2]);
        // In front: the plane's origin lies on the side the principal distance points to.
        const double N = Rc(1, 3) * -C[0] + Rc(2, 3) * -C[1] + Rc(3, 3) * -C[2];
        if (N * c > 0.0 || sign < 0.0) {
            camera = ExteriorOrientation{};
            camera.X0 = C[0];
            camera.Y0 = C[1];
            camera.Z0 = C[2];
            camera.RotationMatrix = Rc;
            camera.RotationOrder = 0;
            bool ok = false;
            RotationAngles(Rc, camera.Omega, camera.Phi, camera.Kappa, 0, ok);
            camera.ProjectivePar = A;
            return 0;
        }
    }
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

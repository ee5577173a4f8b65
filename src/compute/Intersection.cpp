/*
 * Forward intersection of one object point from its image measurements. IntersectTwoRays gives a
 * closed-form start from the first two rays, and AdjustIntersection refines X, Y, Z by iterated
 * least squares over the collinearity equations of every usable ray. ForwardIntersection joins the
 * two. Each adjustment pass linearises about the Workspace point, which BuildIntersectionEquations
 * first moves by the previous pass's corrections x, so x must be zero before the first pass.
 * Matrices are indexed from 1, and with verbosity above 0 the protocol is gathered in a string and
 * written once to "intersection.txt".
 */
#include "Intersection.h"

#include "CameraModel.h"
#include "ImagePoints.h"
#include "ImageRecord.h"
#include "Matrix.h"
#include "Matrix33.h"
#include "ObjectPoints.h"
#include "ProgramState.h"
#include "Settings.h"
#include "StatusCodes.h"
#include "TextFiles.h"
#include "Utilities.h"

#include <QString>
#include <QTextStream>

#include <cmath>
#include <memory>
#include <vector>

namespace {

// Upper bound on adjustment passes; after 20 the point of the last pass is kept and IterationLimit
// is reported.
constexpr int MaxPasses = 20;
// Convergence test: the sum of the three absolute corrections of a pass, in object units.
constexpr double IntersectionConvergenceLimit = 1e-6;

// Fixed-point number right-aligned in width characters; protocols always use ".".
QString IntersectionFmt(double value, int width, int decimals)
{
    return QString::number(value, 'f', decimals).rightJustified(width);
}

QString IntersectionInt(int value, int width)
{
    return QString::number(value).rightJustified(width);
}

// One measurement with its image, resolved once per call: the image list does not change meanwhile.
struct Ray {
    const TImageRecord* Image = nullptr;
    const ImagePointRecord* Measurement = nullptr;
    int Row = 0;  // first row of its equations in the current pass, 0 when it gave none
};

// Two rows of the collinearity equations: derivatives of x and y by X, Y, Z, and the observations.
struct RowPair {
    // a[0..2] hold dx/dX, dx/dY, dx/dZ and a[3..5] the same for y; l1 and l2 are measured minus
    // projected image coordinates.
    double a[6];
    double l1, l2;
};

// The matrices of one intersection, sized for the rows actually built in the current pass.
struct Workspace {
    ObjectPointRecord Point;  // the point about which the pass is linearised
    // Current row count of A, l and v; -1 makes the next Size reallocate whatever count it is
    // given.
    int Rows = 0;
    MatrixPointer A, l, v, vv, x, h, N;
    std::vector<RowPair> Built;

    // Reassigns A, l and v only when the row count changes; otherwise their contents are kept,
    // which is harmless because every built row is rewritten.
    void Size(int rows)
    {
        if (rows == Rows)
            return;
        Rows = rows;
        A.Assign(rows, 3, 0.0);
        l.Assign(rows, 1, 0.0);
        v.Assign(rows, 1, 0.0);
    }
};

// AllocIntersectionMatrices: all matrices 0, the working point a copy of the point.
void AllocIntersectionMatrices(Workspace& w, const ObjectPointRecord& point, int n, int m)
{
    w.Point = point;
    // Forces Size(n) to allocate even when n is 0.
    w.Rows = -1;
    w.Size(n);
    w.vv.Assign(1, 1, 0.0);
    // Zero corrections, so the first BuildIntersectionEquations leaves the start point where it
    // is.
    w.x.Assign(m, 1, 0.0);
    w.h.Assign(m, 1, 0.0);
    w.N.Assign(m, m, 0.0);
}

void FreeIntersectionMatrices(Workspace& w)
{
    w.A.Release();
    w.l.Release();
    w.v.Release();
    w.vv.Release();
    w.x.Release();
    w.h.Release();
    w.N.Release();
    w.Rows = 0;
}

// BuildIntersectionEquations: applies the previous pass's corrections, then two rows per ray that can
// take the point. Returns the number of rows built.
int BuildIntersectionEquations(Workspace& w, std::vector<Ray>& rays)
{
    // The corrections of the previous pass; on the first pass they are the zeros from
    // AllocIntersectionMatrices.
    w.Point.X += w.x[1][1];
    w.Point.Y += w.x[2][1];
    w.Point.Z += w.x[3][1];

    std::vector<RowPair>& built = w.Built;
    built.clear();
    for (Ray& ray : rays) {
        ray.Row = 0;
        const ImageParameterSet& orientation = ray.Image->Orientation;
        ImagePointRecord projected;
        // A ray that cannot take the point is left out: ending here would drop later rays and keep stale rows.
        if (!ObjectToImage(w.Point, orientation, projected))
            continue;
        const ExteriorOrientation& e = orientation.Exterior;
        const Matrix3x3& R = e.RotationMatrix;
        // The point relative to the projection centre, turned into the camera frame by the
        // transposed rotation matrix.
        const double dX = w.Point.X - e.X0, dY = w.Point.Y - e.Y0, dZ = w.Point.Z - e.Z0;
        const double kx = R(1, 1) * dX + R(2, 1) * dY + R(3, 1) * dZ;
        const double ky = R(1, 2) * dX + R(2, 2) * dY + R(3, 2) * dZ;
        const double kz = R(1, 3) * dX + R(2, 3) * dY + R(3, 3) * dZ;
        // The principal distance taken as negative, so image coordinates follow c * kx / kz and c
        // * ky / kz.
        const double c = -std::fabs(orientation.Interior.Ck);
        const double kz2 = kz * kz;
        RowPair row;
        for (int i = 1; i <= 3; ++i) {
            // Quotient rule on c * kx / kz. For example, R identity, kx = 1, kz = -10, c = -50
            // gives dx/dX = -50 * (-10 - 0) / 100 = 5.
            row.a[i - 1] = c * (R(i, 1) * kz - R(i, 3) * kx) / kz2;
            row.a[i + 2] = c * (R(i, 2) * kz - R(i, 3) * ky) / kz2;
        }
        // Observed minus computed, the right-hand side of the linearised system.
        row.l1 = ray.Measurement->X - projected.X;
        row.l2 = ray.Measurement->Y - projected.Y;
        // The k-th ray built owns rows 2k+1 and 2k+2; for example, the third one built (k = 2)
        // gives rows 5 and 6.
        ray.Row = 2 * static_cast<int>(built.size()) + 1;
        built.push_back(row);
    }

    const int rows = 2 * static_cast<int>(built.size());
    // With no rows, A, l and v keep their old size; the caller treats any count below 4 as too few
    // observations.
    if (rows == 0)
        return 0;
    w.Size(rows);
    for (size_t k = 0; k < built.size(); ++k) {
        const int j = 2 * static_cast<int>(k) + 1;
        double* r1 = w.A[j];
        double* r2 = w.A[j + 1];
        for (int i = 1; i <= 3; ++i) {
            r1[i] = built[k].a[i - 1];
            r2[i] = built[k].a[i + 2];
        }
        w.l[j][1] = built[k].l1;
        w.l[j + 1][1] = built[k].l2;
    }
    return rows;
}

double StandardDeviation(double sigma0, double q)
{
    // Cofactors below 1e-30 give 0 instead of a square root of a value that rounding may have made
    // negative.
    return q < 1e-30 ? 0.0 : sigma0 * std::sqrt(q);
}

// One pass for the protocol: the corrections with their standard deviations from the inverted N,
// and the point about which the pass was linearised.
void WritePassLines(QTextStream& out, int pass, double s, double sigma0, const Workspace& w)
{
    out << "\r\nIteration: " << pass << "\r\n";
    out << "Addition : " << IntersectionFmt(s, 10, 5) << "\r\n";
    out << "Sigma 0  : " << IntersectionFmt(sigma0, 10, 5) << "\r\n\r\n";
    for (int i = 1; i <= 3; ++i)
        out << "  [" << i << "] : " << IntersectionFmt(w.x[i][1], 10, 5) << "  +/- "
            << IntersectionFmt(StandardDeviation(sigma0, w.N[i][i]), 10, 5) << "\r\n";
    out << "\r\n";
    out << "Pnr=" << IntersectionInt(w.Point.PointNumber, 12) << "   X=" << IntersectionFmt(w.Point.X, 10, 4) << "  Y="
        << IntersectionFmt(w.Point.Y, 10, 4) << "  Z=" << IntersectionFmt(w.Point.Z, 10, 4) << "\r\n\r\n";
}

// Measured coordinates and residuals of each ray that gave equations in the last pass, found
// through Ray::Row, followed by the point and its standard deviations.
void WriteFinalLines(QTextStream& out, int pass, double sigma0, int rows, const std::vector<Ray>& rays,
                     const Workspace& w)
{
    out << "Number of iterations   : " << IntersectionInt(pass, 10) << "        Sigma 0  : " << IntersectionFmt(sigma0, 10, 4)
        << "\r\n";
    out << "Number of observations : " << IntersectionInt(rows, 10) << "\r\n\r\n";
    out << "   Image        x'       y'        vx        vy\r\n";
    for (const Ray& ray : rays) {
        if (ray.Row == 0)
            continue;  // gave no equations in the last pass
        const ImagePointRecord& m = *ray.Measurement;
        out << IntersectionInt(m.ImageNumber, 10) << "|" << IntersectionFmt(m.X, 10, 4) << IntersectionFmt(m.Y, 10, 4) << " |"
            << IntersectionFmt(w.v[ray.Row][1], 10, 4) << IntersectionFmt(w.v[ray.Row + 1][1], 10, 4) << "\r\n";
    }
    out << "\r\n";
    out << " X=" << IntersectionFmt(w.Point.X, 10, 4) << "   Y=" << IntersectionFmt(w.Point.Y, 10, 4) << "   Z=" << IntersectionFmt(w.Point.Z, 10, 4)
        << "\r\n";
    out << "sX=" << IntersectionFmt(w.Point.SX, 10, 4) << "  sY=" << IntersectionFmt(w.Point.SY, 10, 4) << "  sZ="
        << IntersectionFmt(w.Point.SZ, 10, 4) << "\r\n\r\n";
}

}  // namespace

// Directions are the image coordinates (x, y, -|c|) rotated into the object frame and normalised.
// The closest points O1 + lambda1 e1 and O2 + lambda2 e2 of the two lines follow by Cramer's rule
// with n = e1 x e2, and the point is their midpoint.
double IntersectTwoRays(const TImageRecord& image1, const TImageRecord& image2, const ImagePointRecord& m1,
                        const ImagePointRecord& m2, ObjectPointRecord& point, int& status)
{
    status = 0;
    Vector3 e[2];
    Vector3 O[2];
    const TImageRecord* images[2] = {&image1, &image2};
    const ImagePointRecord* m[2] = {&m1, &m2};
    for (int k = 0; k < 2; ++k) {
        const ImageParameterSet& o = images[k]->Orientation;
        Vector3 local;
        Vector3Set(local, m[k]->X, m[k]->Y, -std::fabs(o.Interior.Ck));
        Vector3 d;
        Matrix33Ax(o.Exterior.RotationMatrix, local, d);
        if (!Vector3Normalize(d, e[k])) {
            status = Status::DegenerateGeometry;
            return 0.0;
        }
        Vector3Set(O[k], o.Exterior.X0, o.Exterior.Y0, o.Exterior.Z0);
    }
    Vector3 n, b;
    Vector3Cross(e[0], e[1], n);
    Vector3Subtract(O[1], O[0], b);
    Matrix3x3 M;
    Matrix33SetColumn(M, e[0], 1);
    Matrix33SetColumn(M, e[1], 2);
    Matrix33SetColumn(M, n, 3);
    const double D = Matrix33Determinant(M);  // |e1 x e2|^2: zero for parallel rays
    if (!IsNonZero(D) || !std::isfinite(D)) {
        status = Status::DegenerateGeometry;
        return 0.0;
    }
    Matrix33SetColumn(M, b, 1);
    Matrix33SetColumn(M, n, 2);
    Matrix33SetColumn(M, e[1], 3);
    const double lambda1 = -Matrix33Determinant(M) / D;
    Matrix33SetColumn(M, e[0], 3);
    const double lambda2 = -Matrix33Determinant(M) / D;
    Vector3 F1, F2, mid;
    Vector3Scale(e[0], F1, lambda1);
    Vector3Add(O[0], F1, F1);
    Vector3Scale(e[1], F2, lambda2);
    Vector3Add(O[1], F2, F2);
    Vector3Mean(F1, F2, mid);
    if (!std::isfinite(mid.X) || !std::isfinite(mid.Y) || !std::isfinite(mid.Z)) {
        status = Status::DegenerateGeometry;
        return 0.0;
    }
    point.X = mid.X;
    point.Y = mid.Y;
    point.Z = mid.Z;
    // With unit directions the lambdas are distances along each ray to its foot point, so this is
    // their mean range.
    return (lambda1 + lambda2) / 2.0;
}

void AdjustIntersection(const TCoordinateListXY* measurements, ObjectPointRecord& point, int Verbosity,
                        int& Status, double& Relative, double& Spatial)
{
    // Preset failure: with fewer than two measurements the call returns here, Spatial 0 and
    // Relative untouched.
    Spatial = 0.0;
    Status = Status::TooFewObservations;
    if (measurements == nullptr || 2 * static_cast<int>(measurements->Points.size()) < 4)
        return;

    std::vector<Ray> rays;
    rays.reserve(measurements->Points.size());
    for (const ImagePointRecord& m : measurements->Points) {
        const TImageRecord* image = GetImageRecord(ProjectImages, m.ImageNumber);
        if (image != nullptr)  // measurements of missing images are skipped
            rays.push_back(Ray{image, &m, 0});
    }

    // The protocol is collected here and written in one piece at the end.
    QString protocol;
    std::unique_ptr<QTextStream> stream;
    if (Verbosity > 0) {
        stream = std::make_unique<QTextStream>(&protocol);
        *stream << "Result of forward intersection\r\n" << QString(30, QLatin1Char('=')) << "\r\n";
        *stream << "Point No. " << point.PointNumber << "\r\n\r\n";
    }

    // Rows for every ray; passes that build fewer resize the matrices through Size.
    const int n = 2 * static_cast<int>(rays.size());
    Workspace w;
    AllocIntersectionMatrices(w, point, n, 3);
    MatrixDebug = Verbosity > 1;

    int pass = 0;
    while (true) {
        ++pass;
        Status = 0;
        const int rows = BuildIntersectionEquations(w, rays);
        if (rows < 4) {  // fewer than two rays: X, Y, Z are not determined
            Status = Status::TooFewObservations;
            break;
        }
        if (Verbosity > 1)
            MatrixDebugPrint(*stream, QStringLiteral("A"), w.A, rows, 3, 10, 4);
        // Unweighted normal equations N = A^T A and h = A^T l.
        MatrixAtA(w.A, w.N, rows, 3);
        MatrixAtl(w.A, w.l, w.h, rows, 3);
        if (Verbosity > 1) {
            MatrixDebugPrint(*stream, QStringLiteral("N"), w.N, 3, 3, 10, 4);
            MatrixDebugPrint(*stream, QStringLiteral("n"), w.h, 3, 1, 10, 4);
        }
        // Inverted in place; from here on N is the cofactor matrix used for x and the standard
        // deviations.
        MatrixInvert(w.N, 3, Status);
        if (Status != 0)
            break;
        // Corrections x = N^-1 h, then residuals v = A x - l and their square sum vv.
        MatrixMultiply(w.N, w.h, w.x, 3, 3, 3, 1);
        MatrixAx(w.A, w.x, w.v, rows, 3);
        MatrixSubtract(w.v, w.l, w.v, rows, 1);
        MatrixAtA(w.v, w.vv, rows, 1);
        const double s = std::fabs(w.x[1][1]) + std::fabs(w.x[2][1]) + std::fabs(w.x[3][1]);
        // Redundancy of the rows built: rays left out would add rows of zeros and shrink sigma 0.
        const double sigma0 = std::sqrt(w.vv[1][1] / (rows - 3));
        if (Verbosity > 1) {
            MatrixDebugPrint(*stream, QStringLiteral("Q"), w.N, 3, 3, 10, 4);
            MatrixDebugPrint(*stream, QStringLiteral("x"), w.x, 3, 1, 10, 4);
            MatrixDebugPrint(*stream, QStringLiteral("v"), w.v, rows, 1, 10, 4);
            MatrixDebugPrint(*stream, QStringLiteral("rms"), w.vv, 1, 1, 10, 4);
        }
        const bool converged = s < IntersectionConvergenceLimit;
        const bool stop = converged || pass >= MaxPasses;
        if (Verbosity > 0)
            WritePassLines(*stream, pass, s, sigma0, w);
        if (!stop)
            continue;

        // The corrections of this pass are reported, not applied: the point is the one of this pass.
        ObjectPointRecord& p = w.Point;
        // Standard deviations from the diagonal of the cofactor matrix scaled by sigma 0.
        p.SX = StandardDeviation(sigma0, w.N[1][1]);
        p.SY = StandardDeviation(sigma0, w.N[2][2]);
        p.SZ = StandardDeviation(sigma0, w.N[3][3]);
        // Counts every measurement, including those of missing images and rays left out in the
        // last pass.
        p.PointCode = static_cast<int>(measurements->Points.size());
        Spatial = std::sqrt(p.SX * p.SX + p.SY * p.SY + p.SZ * p.SZ);
        // Equal to Spatial here; ForwardIntersection may divide it by the ray length.
        Relative = Spatial;
        const uint8_t errorModel = FunctionSettings.AdjustmentPar[IntersectionAdjustment].ErrorModel;
        // The covariance is kept only for error models 1 and 2; N is scaled in place by sigma0
        // squared, so the protocol's Kxx is that scaled matrix.
        if (errorModel == 1 || errorModel == 2) {
            MatrixScale(w.N, w.N, 3, 3, sigma0 * sigma0);
            Matrix33FromMatrix(w.N, p.Covariance);
            if (Verbosity > 1)
                MatrixDebugPrint(*stream, QStringLiteral("Kxx"), w.N, 3, 3, 14, 8);
        }
        // The caller's point changes only on this path; breaks before it leave it untouched.
        point = p;
        if (Verbosity > 0)
            WriteFinalLines(*stream, pass, sigma0, rows, rays, w);
        if (!converged)  // a warning, not 0: the passes ran out without convergence, no success to report
            Status = Status::IterationLimit;
        break;
    }

    FreeIntersectionMatrices(w);
    if (Verbosity > 0) {
        // A positive Status adds an abort line before the protocol is written.
        if (Status > 0)
            *stream << QString(41, QLatin1Char('*')) << "\r\nCalculation aborted with error " << Status << "\r\n";
        stream->flush();
        WriteUserProtocol(QStringLiteral("intersection.txt"), protocol);
    }
}

// The images of the first two measurements must exist; with UseTwoRays their intersection replaces
// the start values before the adjustment, otherwise the given point is the start.
int ForwardIntersection(const TCoordinateListXY* measurements, ObjectPointRecord& point, bool UseTwoRays,
                        double& Relative, double& Spatial)
{
    if (measurements == nullptr || measurements->Points.size() < 2)
        return Status::TooFewObservations;
    Relative = 0.0;
    Spatial = 0.0;
    const TImageRecord* image1 = GetImageRecord(ProjectImages, measurements->Points[0].ImageNumber);
    const TImageRecord* image2 = GetImageRecord(ProjectImages, measurements->Points[1].ImageNumber);
    if (image1 == nullptr || image2 == nullptr)
        return Status::ImageNotFound;

    // The point changes only with a result: start values alone are not returned.
    ObjectPointRecord start = point;
    double L = 0.0;
    if (UseTwoRays) {
        int status = 0;
        L = IntersectTwoRays(*image1, *image2, measurements->Points[0], measurements->Points[1], start, status);
        if (status != 0)
            return status;
    }
    int status = 0;
    AdjustIntersection(measurements, start, FunctionSettings.AdjustmentPar[IntersectionAdjustment].PrintLevel,
                       status, Relative, Spatial);
    // Only status 0 or below hands the adjusted point back.
    if (status <= 0)
        point = start;
    // L stays 0 without UseTwoRays. Otherwise Relative becomes spatial error per range; for
    // example, 0.02 at L = 100 gives 0.0002.
    if (L != 0.0)
        Relative = Relative / L;
    return status;
}

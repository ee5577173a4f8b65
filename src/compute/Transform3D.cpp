/*
 * Estimates a 3D similarity transformation (rotation, translation and, optionally, scale) that
 * maps source points onto target points paired by index, in two ways. The first is an iterative
 * least-squares adjustment, linearised around start values taken from three well-spread points.
 * The second is a closed-form solution from the largest eigenvalue of a 4x4 matrix built from the
 * centroid-reduced coordinates. Both entry points check the point sets, open an optional protocol,
 * keep copies of the input for the residual listing, and restore the previous result with a
 * degenerate-geometry status when the estimate is not finite. The adjustment shares module state
 * (matrices, running scale, unknown and observation counts, sigma 0), which ResetSimilarityModule
 * and FreeSimilarityMatrices release.
 */
#include "Transform3D.h"

#include "Geometry.h"
#include "Matrix.h"
#include "Matrix33.h"
#include "ObjectPoints.h"
#include "Orientation.h"
#include "Rotations.h"
#include "Settings.h"
#include "StatusCodes.h"
#include "StringUnit.h"
#include "TextFiles.h"
#include "Units.h"

#include <QDate>
#include <QString>
#include <QTime>

#include <algorithm>
#include <cmath>
#include <numbers>

// 7 with a scale correction and 6 without; SimilarityTransformation3D sets it before the
// adjustment, and it fixes the column count of the design matrix.
int SimilarityUnknowns = 7;
// Three per point: four points give 12 observations.
int SimilarityObservations = 0;
// The running scale of the adjustment, multiplied by 1 + dm/m on every pass; the eigenvalue
// solution also writes it.
double SimilarityScale = 1.0;
// Sigma 0 of the last pass, sqrt([vv] / (observations - unknowns)), or 0 when there is no
// redundancy.
double SimilaritySigma0 = 0.0;

namespace {

constexpr const char* programVersion = "Tevo 2.5";

// The adjustment's matrices, indexed from 1. They are created once per run by the start values and
// reused on every pass.
struct SimilarityMatrices {
    MatrixPointer A;    // 3n x u design matrix
    MatrixPointer x;    // u x 1 corrections of the last pass
    MatrixPointer l;    // 3n x 1 misclosures
    MatrixPointer v;    // 3n x 1 residuals
    MatrixPointer vtv;  // 1 x 1
    MatrixPointer Atl;  // u x 1
    MatrixPointer N;    // u x u, inverted in place into Q
    // Lets the caller free the matrices only when the start values got as far as creating them.
    bool created = false;
};

SimilarityMatrices matrices;
// Set by the start values and used there as the reference points of the three-point frames.
ObjectPointRecord SourceCentroid;
ObjectPointRecord TargetCentroid;
XYZcoordinates SourceCopy;
XYZcoordinates TargetCopy;
// The protocol of the running computation; null while none is written.
TTextFile* report = nullptr;

// The points as given, for the residuals the protocol lists after the centroids were moved.
void keepInputCopies(const XYZcoordinates& source, const XYZcoordinates& target, int count)
{
    SourceCopy.assign(source.begin(), source.begin() + count);
    TargetCopy.assign(target.begin(), target.begin() + count);
}

// After a run: no protocol and no copies are held any longer.
void endRun()
{
    report = nullptr;
    SourceCopy = XYZcoordinates{};
    TargetCopy = XYZcoordinates{};
}

bool reporting(int printLevel)
{
    return printLevel > 0 && report != nullptr;
}

// Dereferences report: call it only after openProtocol left the print level above 0, or when
// reporting(...) holds.
void writeLine(const QString& text = QString())
{
    report->WriteLine(text);
}

void debugPrint(const QString& name, const MatrixPointer& M, int rows, int cols, int width, int decimals)
{
    MatrixDebugPrint(*report, name, M, rows, cols, width, decimals);
}

// Opens the protocol in the protocol folder when a print level asks for one, makes it the report and
// starts it with the user's header; a protocol that cannot be written turns the print level to 0.
void openProtocol(TTextFile& file, const QString& name, int& printLevel)
{
    if (printLevel > 0) {
        bool opened = false;
        int status = 0;
        OpenTextFile(file, ProtocolFileName(name), tmRewrite, opened, status);
        if (!opened)
            printLevel = 0;
    }
    // The print level here may already have been turned to 0 by a failed open, so no report is set
    // then.
    report = printLevel > 0 ? &file : nullptr;
    if (report)
        WriteReportUserHeader(file, CurrentUser, true);
}

// A protocol that could not be written turns a usable result into the file's error.
void closeProtocol(TTextFile& file, int& status)
{
    const int fileStatus = file.Close();
    // A positive status from the computation stays; a close error replaces only 0 or a negative
    // status.
    if (fileStatus != 0 && status <= 0)
        status = fileStatus;
}

// FloatToText takes width and decimals before the value, the reverse of this helper's order.
QString fix(double value, int width, int decimals)
{
    return FloatToText(width, decimals, value);
}

Point3 pointOf(const ObjectPointRecord& p)
{
    return Point3{p.X, p.Y, p.Z};
}

// The centroid of the first count points (the arrays may hold more).
ObjectPointRecord centroidOf(const XYZcoordinates& points, int count)
{
    ObjectPointRecord c;
    // A count of 0 or below returns the default record, which avoids a division by zero.
    if (count <= 0)
        return c;
    for (int i = 0; i < count; ++i) {
        c.X += points[i].X;
        c.Y += points[i].Y;
        c.Z += points[i].Z;
    }
    c.X /= count;
    c.Y /= count;
    c.Z /= count;
    return c;
}

// A length in the object-coordinate unit with its name.
QString length(double value, int width = 12, int extraDecimals = 0)
{
    return FormatValueUnit(value, LengthFamily, LayoutSettings.MetricUnitsObject, width,
                           LayoutSettings.DecimalsObject + extraDecimals, true);
}

const AdjustmentParameters& absoluteSettings()
{
    return FunctionSettings.AdjustmentPar[AbsoluteAdjustment];
}

// Design matrix observations x unknowns; with u = 6, x has six rows, so x[7] may be read only with
// scale.
void createMatrices(int observations, int unknowns)
{
    MatrixCreate(matrices.A, observations, unknowns);
    MatrixCreate(matrices.x, unknowns, 1);
    MatrixCreate(matrices.l, observations, 1);
    MatrixCreate(matrices.v, observations, 1);
    MatrixCreate(matrices.vtv, 1, 1);
    MatrixCreate(matrices.Atl, unknowns, 1);
    MatrixCreate(matrices.N, unknowns, unknowns);
    matrices.created = true;
}

// Now, in the user's short date and long time format.
QString currentDateTimeText()
{
    QString text;
    DateTimeToText(false, SystemFormatSettings(), text, EncodeDateTime(QDate::currentDate(), QTime::currentTime()));
    return text;
}

// Source mode 0 prints the source in the object unit; any other mode prints plain numbers with
// four decimals. The target is always printed in the object unit.
void writeSourceListing(const XYZcoordinates& source, const XYZcoordinates& target, int count, int sourceMode)
{
    for (int i = 0; i < count; ++i) {
        const ObjectPointRecord& p = source[i];
        const ObjectPointRecord& q = target[i];
        QString line = IntToText(p.PointNumber, 10) + QStringLiteral("  ");
        if (sourceMode == 0)
            line += length(p.X) + QStringLiteral("  ") + length(p.Y) + QStringLiteral("  ") + length(p.Z);
        else
            line += fix(p.X, 12, 4) + QStringLiteral("  ") + fix(p.Y, 12, 4) + QStringLiteral("  ") + fix(p.Z, 12, 4);
        line += QStringLiteral(" | ") + length(q.X) + QStringLiteral("  ") + length(q.Y) + QStringLiteral("  ")
            + length(q.Z);
        writeLine(line);
    }
    writeLine();
    writeLine(QString::number(count) + QStringLiteral(" points"));
    writeLine();
}

void writeParameters(const ExteriorOrientation& result)
{
    writeLine();
    writeLine(QStringLiteral("Transformation parameters:"));
    writeLine(QStringLiteral("X0   =") + fix(result.X0, 10, 5));
    writeLine(QStringLiteral("Y0   =") + fix(result.Y0, 10, 5));
    writeLine(QStringLiteral("Z0   =") + fix(result.Z0, 10, 5));
    writeLine(QStringLiteral("m    =") + fix(result.MeanScale, 10, 6));
    writeLine(QStringLiteral("a    =") + fix(result.Quaternion[0], 10, 6));
    writeLine(QStringLiteral("b    =") + fix(result.Quaternion[1], 10, 6));
    writeLine(QStringLiteral("c    =") + fix(result.Quaternion[2], 10, 6));
    writeLine(QStringLiteral("d    =") + fix(result.Quaternion[3], 10, 6));
}

struct ResidualSums {
    double sx = 0, sy = 0, sz = 0;
    int worstNumber = 0;
};

// The transformed points with their residuals; the worst pair has the largest absolute residual.
ResidualSums writeTransformedPoints(const ExteriorOrientation& result, int count)
{
    ResidualSums sums;
    double worst = -1.0;
    if (count > 0)
        sums.worstNumber = SourceCopy[0].PointNumber;
    for (int i = 0; i < count; ++i) {
        ObjectPointRecord P;
        // SourceCopy holds the uncentred input, so result must already carry the translation for
        // original coordinates. Residuals are observed minus computed.
        TransformObjectPoint(SourceCopy[i], result, P);
        const double dX = TargetCopy[i].X - P.X;
        const double dY = TargetCopy[i].Y - P.Y;
        const double dZ = TargetCopy[i].Z - P.Z;
        sums.sx += dX * dX;
        sums.sy += dY * dY;
        sums.sz += dZ * dZ;
        // Absolute values: a signed comparison passes over large negative residuals and names the wrong point.
        const double largest = std::max({std::fabs(dX), std::fabs(dY), std::fabs(dZ)});
        if (largest > worst) {
            worst = largest;
            sums.worstNumber = P.PointNumber;
        }
        writeLine(IntToText(P.PointNumber, 10) + QStringLiteral("  ") + length(P.X) + QStringLiteral("  ")
                  + length(P.Y) + QStringLiteral("  ") + length(P.Z) + QStringLiteral(" | ") + length(dX)
                  + QStringLiteral("  ") + length(dY) + QStringLiteral("  ") + length(dZ));
    }
    return sums;
}

void writeRmsLines(const ResidualSums& sums, int count, int status)
{
    // The divisor is the point count, not the redundancy; an empty set divides by 1 and prints 0.
    const double n = count > 0 ? count : 1;
    writeLine(QStringLiteral("RMS x = ") + length(std::sqrt(sums.sx / n), 12, 2) + QStringLiteral("  RMS y = ")
              + length(std::sqrt(sums.sy / n), 12, 2) + QStringLiteral("   RMS z = ")
              + length(std::sqrt(sums.sz / n), 12, 2));
    writeLine(QStringLiteral("Largest residual at point ") + QString::number(sums.worstNumber));
    writeLine();
    writeLine(QStringLiteral("Error ") + QString::number(status));
}

bool countUsable(const XYZcoordinates& source, const XYZcoordinates& target, int count)
{
    // Count must be at least 0 and may not exceed either list.
    return count >= 0 && static_cast<std::size_t>(count) <= source.size()
        && static_cast<std::size_t>(count) <= target.size();
}

bool finitePoints(const XYZcoordinates& points, int count)
{
    for (int i = 0; i < count; ++i)
        if (!std::isfinite(points[i].X) || !std::isfinite(points[i].Y) || !std::isfinite(points[i].Z))
            return false;
    return true;
}

// Why the two point sets cannot be transformed: -1 for a count they do not hold, degenerate geometry
// for a coordinate that is no number; 0 when they can.
int pointSetStatus(const XYZcoordinates& source, const XYZcoordinates& target, int count)
{
    if (!countUsable(source, target, count))
        return -1;
    // A coordinate that is no number spreads NaN into every unknown: refused like badly distributed points.
    if (!finitePoints(source, count) || !finitePoints(target, count))
        return Status::DegenerateGeometry;
    return 0;
}

// Start of both 3D transformations: the points checked (false with the status when they are refused)
// and the protocol opened.
bool startRun(const XYZcoordinates& source, const XYZcoordinates& target, int count, int& status,
              TTextFile& protocol, const QString& protocolName, int& printLevel)
{
    // The points are checked before the protocol is opened, so a refused set writes no file and
    // leaves report untouched.
    status = pointSetStatus(source, target, count);
    if (status != 0)
        return false;
    openProtocol(protocol, protocolName, printLevel);
    return true;
}

// Scale, translation and rotation all finite: coordinates near the range of a double overflow in the
// sums of the adjustment and leave NaN behind instead of a result.
bool finiteResult(const ExteriorOrientation& result)
{
    bool ok = std::isfinite(result.MeanScale) && std::isfinite(result.X0) && std::isfinite(result.Y0)
        && std::isfinite(result.Z0) && std::isfinite(result.Omega) && std::isfinite(result.Phi)
        && std::isfinite(result.Kappa);
    for (const double e : result.RotationMatrix.e)
        ok = ok && std::isfinite(e);
    for (const double q : result.Quaternion)
        ok = ok && std::isfinite(q);
    return ok;
}

// Fills Omega, Phi and Kappa from the rotation matrix in order 0; the success flag is not read.
void anglesOrder0(ExteriorOrientation& result)
{
    bool ok = false;
    RotationAngles(result.RotationMatrix, result.Omega, result.Phi, result.Kappa, 0, ok);
}

}  // namespace

// Restores the module to its defaults: matrices freed, 7 unknowns, scale 1, no centroids, protocol
// or copies.
void ResetSimilarityModule()
{
    FreeSimilarityMatrices();
    SimilarityUnknowns = 7;
    SimilarityObservations = 0;
    SimilarityScale = 1.0;
    SimilaritySigma0 = 0.0;
    SourceCentroid = ObjectPointRecord{};
    TargetCentroid = ObjectPointRecord{};
    endRun();
}

// Releases every matrix and clears the flag, so a later run must create them again through the
// start values.
void FreeSimilarityMatrices()
{
    matrices.A.Release();
    matrices.x.Release();
    matrices.l.Release();
    matrices.v.Release();
    matrices.vtv.Release();
    matrices.Atl.Release();
    matrices.N.Release();
    matrices.created = false;
}

// Builds an orthonormal frame from each point triple; R = FQ FP^T turns the source frame axes onto
// the target axes. s = |Q1Q3| / |P1P3| is used only for t and is not returned. t = Qref - s R Pref
// makes Pref land on Qref: Pref (1,0,0), R identity, s 2 and Qref (5,0,0) give t = (3,0,0).
void ThreePointTransformation(const ObjectPointRecord& Pref, const ObjectPointRecord& Qref,
                              const ObjectPointRecord& P1, const ObjectPointRecord& P2, const ObjectPointRecord& P3,
                              const ObjectPointRecord& Q1, const ObjectPointRecord& Q2, const ObjectPointRecord& Q3,
                              Vector3& t, Matrix3x3& R, int& status)
{
    status = 0;
    Vector3 px, py, pz, qx, qy, qz;
    if (!OrthonormalFrameFromPoints(pointOf(P1), pointOf(P2), pointOf(P3), px, py, pz)
        || !OrthonormalFrameFromPoints(pointOf(Q1), pointOf(Q2), pointOf(Q3), qx, qy, qz)) {
        // Set when either triple does not yield a frame; R and t are then left unwritten.
        status = Status::NoTargetRecord;
        return;
    }
    Matrix3x3 FP, FQ;
    Matrix33SetColumn(FP, px, 1);
    Matrix33SetColumn(FP, py, 2);
    Matrix33SetColumn(FP, pz, 3);
    Matrix33SetColumn(FQ, qx, 1);
    Matrix33SetColumn(FQ, qy, 2);
    Matrix33SetColumn(FQ, qz, 3);
    const double s = DistancePointsXYZ(Q1, Q3) / DistancePointsXYZ(P1, P3);
    Matrix33ABt(FQ, FP, R);
    Vector3 r;
    Matrix33Ax(R, pointOf(Pref), r);
    t.X = Qref.X - s * r.X;
    t.Y = Qref.Y - s * r.Y;
    t.Z = Qref.Z - s * r.Z;
}

// Picks the first and last points and, between them, the point farthest from their line. It
// rejects the set unless that point lies clearly off the line in both lists, then derives
// rotation, translation and scale from these three points and creates the matrices.
int SimilarityStartValues(XYZcoordinates& source, XYZcoordinates& target, bool withScale,
                          ExteriorOrientation& result, int count, int printLevel)
{
    // Fewer than three points, or a count the lists do not hold, cannot fix a rotation.
    if (count < 3 || !countUsable(source, target, count))
        return Status::DegenerateGeometry;
    const int first = 0, last = count - 1;
    // A tenth of the first-to-last distance: with 100 m between them, the middle point must lie
    // more than 10 m off their line in both sets.
    const double cS = DistancePointsXYZ(source[first], source[last]) / 10.0;
    const double cT = DistancePointsXYZ(target[first], target[last]) / 10.0;
    double bestS = 0.0, bestT = 0.0;
    int mid = -1;
    for (int k = 1; k < last; ++k) {
        const double dS = PointLineDistance(pointOf(source[k]), pointOf(source[first]), pointOf(source[last]));
        const double dT = PointLineDistance(pointOf(target[k]), pointOf(target[first]), pointOf(target[last]));
        // A point replaces the best when it is farther in either set, and both bests then come
        // from that point, so one of them may shrink.
        if (dS > bestS || dT > bestT) {
            bestS = dS;
            bestT = dT;
            mid = k;
        }
    }
    if (!(bestS > cS && bestT > cT) || mid < 0)
        return Status::DegenerateGeometry;

    SourceCentroid = centroidOf(source, count);
    TargetCentroid = centroidOf(target, count);
    Vector3 t;
    Matrix3x3 R;
    int status = 0;
    // P1 is the first point, P2 the last and P3 the middle one, so the frame scale is the ratio of
    // the first-to-middle distances.
    ThreePointTransformation(SourceCentroid, TargetCentroid, source[first], source[last], source[mid], target[first],
                             target[last], target[mid], t, R, status);
    // Possible only when the first and last points coincide: the frame has no direction.
    if (status != 0)
        return Status::DegenerateGeometry;
    result.X0 = t.X;
    result.Y0 = t.Y;
    result.Z0 = t.Z;
    result.RotationMatrix = R;

    SimilarityObservations = 3 * count;
    // The same first-to-middle ratio: target distance 20 and source distance 10 give m = 2;
    // without scale m stays 1.
    const double m = withScale ? DistancePointsXYZ(target[first], target[mid]) / DistancePointsXYZ(source[first], source[mid]) : 1.0;
    SimilarityScale = m;
    result.MeanScale = m;
    auto& q = result.Quaternion;
    RotationToQuaternionStable(R, q[0], q[1], q[2], q[3]);

    if (reporting(printLevel)) {
        writeLine();
        writeLine(QStringLiteral("Initial values:"));
        writeLine(QStringLiteral("X0   =") + fix(result.X0, 0, 15));
        writeLine(QStringLiteral("Y0   =") + fix(result.Y0, 0, 15));
        writeLine(QStringLiteral("Z0   =") + fix(result.Z0, 0, 15));
        writeLine(QStringLiteral("m    =") + fix(m, 0, 15));
        writeLine(QStringLiteral("a    =") + fix(q[0], 0, 15));
        writeLine(QStringLiteral("b    =") + fix(q[1], 0, 15));
        writeLine(QStringLiteral("c    =") + fix(q[2], 0, 15));
        writeLine(QStringLiteral("d    =") + fix(q[3], 0, 15));
        writeLine();
    }
    // Sized from SimilarityUnknowns, which the caller must set before this call.
    createMatrices(SimilarityObservations, SimilarityUnknowns);
    return 0;
}

// Applies the previous pass's corrections in x to scale, rotation and translation, then linearises
// the observation equations at the new values into A and l.
void BuildSimilarityEquations(const XYZcoordinates& source, const XYZcoordinates& target, bool withScale,
                              ExteriorOrientation& result, int count, int /*printLevel*/)
{
    const MatrixPointer& x = matrices.x;
    // The column holds m X', so x7 is dm/m: adding x7 itself crawls, or below m = 0.5 overshoots, to the pass limit.
    double m = SimilarityScale;
    // The correction is relative: m = 2 with x7 = 0.01 gives 2.02.
    if (withScale)
        m += m * x[7][1];
    SimilarityScale = m;

    // The rotation increment is the unit quaternion with vector part -x/2.
    const double q1 = -0.5 * x[1][1], q2 = -0.5 * x[2][1], q3 = -0.5 * x[3][1];
    // Clamped at 0, so a correction vector longer than 2 gives q0 = 0 instead of NaN.
    const double q0 = std::sqrt(std::max(0.0, 1.0 - q1 * q1 - q2 * q2 - q3 * q3));
    Matrix3x3 dR, R;
    QuaternionToRotation(dR, q1, q2, q3, q0);
    // The increment is applied on the left of the current rotation.
    Matrix33Multiply(dR, result.RotationMatrix, R);
    result.RotationMatrix = R;

    result.MeanScale = m;
    result.X0 += x[4][1];
    result.Y0 += x[5][1];
    result.Z0 += x[6][1];
    auto& q = result.Quaternion;
    RotationToQuaternionStable(R, q[0], q[1], q[2], q[3]);

    MatrixPointer& A = matrices.A;
    MatrixPointer& l = matrices.l;
    for (int i = 0; i < count; ++i) {
        const ObjectPointRecord& p = source[i];
        const ObjectPointRecord& t = target[i];
        // The rotated but unscaled source point.
        const double X = R(1, 1) * p.X + R(1, 2) * p.Y + R(1, 3) * p.Z;
        const double Y = R(2, 1) * p.X + R(2, 2) * p.Y + R(2, 3) * p.Z;
        const double Z = R(3, 1) * p.X + R(3, 2) * p.Y + R(3, 3) * p.Z;
        // Rows are 1-based, three per point: i = 1 fills rows 4 to 6.
        const int r = 3 * i + 1;
        // Misclosure, observed minus computed at the current parameters.
        l[r][1] = t.X - m * X - result.X0;
        l[r + 1][1] = t.Y - m * Y - result.Y0;
        l[r + 2][1] = t.Z - m * Z - result.Z0;
        double* a = A[r];
        // Columns 1-3 take the rotation corrections, 4-6 the translation and 7 the relative scale.
        a[1] = 0;
        a[2] = -m * Z;
        a[3] = m * Y;
        a[4] = 1;
        a[5] = 0;
        a[6] = 0;
        double* b = A[r + 1];
        b[1] = m * Z;
        b[2] = 0;
        b[3] = -m * X;
        b[4] = 0;
        b[5] = 1;
        b[6] = 0;
        double* c = A[r + 2];
        c[1] = -m * Y;
        c[2] = m * X;
        c[3] = 0;
        c[4] = 0;
        c[5] = 0;
        c[6] = 1;
        // Column 7 exists only with scale; without it u is 6 and A has six columns.
        if (withScale) {
            a[7] = m * X;
            b[7] = m * Y;
            c[7] = m * Z;
        }
    }
}

// Computes start values, then repeats building, normal equations, inversion and solution until the
// corrections are small or stop changing. Sigma 0 and the status come from the last pass.
void AdjustSimilarity(XYZcoordinates& source, XYZcoordinates& target, bool withScale, ExteriorOrientation& result,
                      int count, int printLevel, int& status)
{
    status = SimilarityStartValues(source, target, withScale, result, count, printLevel);
    if (status != 0) {
        if (reporting(printLevel))
            writeLine(QStringLiteral("*** Aborted with error ") + QString::number(status));
        return;
    }
    const int u = SimilarityUnknowns;
    const int obs = SimilarityObservations;
    const int maxIterations = absoluteSettings().MaxIterations;
    MatrixPointer& A = matrices.A;
    MatrixPointer& x = matrices.x;
    MatrixPointer& l = matrices.l;
    MatrixPointer& v = matrices.v;
    MatrixPointer& N = matrices.N;
    int pass = 0;
    double last = 0.0;
    bool stop = false;
    do {
        ++pass;
        BuildSimilarityEquations(source, target, withScale, result, count, printLevel);
        const Matrix3x3& R = result.RotationMatrix;
        if (reporting(printLevel)) {
            writeLine(QStringLiteral("Rotation matrix"));
            for (int i = 1; i <= 3; ++i)
                writeLine(fix(R(i, 1), 12, 8) + fix(R(i, 2), 12, 8) + fix(R(i, 3), 12, 8));
        }
        // N is rebuilt from A on every pass, so the in-place inversion of the previous pass does
        // not carry over.
        MatrixAtA(A, N, obs, u);
        MatrixAtl(A, l, matrices.Atl, obs, u);
        const bool listing = reporting(printLevel) && printLevel > 1;
        if (listing) {
            // Before the inversion, which turns N into Q in place.
            debugPrint(QStringLiteral("l"), l, obs, 1, 10, 4);
            debugPrint(QStringLiteral("A"), A, obs, u, 10, 4);
            debugPrint(QStringLiteral("N"), N, u, u, 10, 4);
            debugPrint(QStringLiteral("n"), matrices.Atl, u, 1, 10, 4);
        }
        MatrixInvert(N, u, status);
        MatrixAx(N, matrices.Atl, x, u, u);
        // v = A x - l, the residuals of the linearised system.
        MatrixAx(A, x, v, obs, u);
        MatrixSubtract(v, l, v, obs, 1);
        MatrixAtA(v, matrices.vtv, obs, 1);
        double s = 0.0;
        for (int j = 1; j <= u; ++j)
            s += std::fabs(x[j][1]);
        if (listing) {
            debugPrint(QStringLiteral("Q"), N, u, u, 10, 4);
            debugPrint(QStringLiteral("x"), x, u, 1, 10, 4);
            debugPrint(QStringLiteral("v"), v, obs, 1, 10, 4);
            debugPrint(QStringLiteral("rms"), matrices.vtv, 1, 1, 10, 4);
        }
        const double vv = matrices.vtv[1][1];
        // Twelve observations and seven unknowns divide [vv] by 5.
        SimilaritySigma0 = obs - u >= 1 ? std::sqrt(vv / (obs - u)) : 0.0;

        // Converged when the sum of corrections is tiny or changes by less than 1e-7: 0.3 followed
        // by 0.29999995 stops.
        stop = pass >= maxIterations || s < 1e-7 || std::fabs(last - s) < 1e-7;
        last = s;
        // At least three passes are made unless the inversion failed, which stops the loop at
        // once.
        stop = (stop && pass > 2) || status != 0;

        if (reporting(printLevel)) {
            writeLine();
            writeLine(QStringLiteral("Iteration: ") + QString::number(pass));
            writeLine(QStringLiteral("Correction: ") + fix(s, 10, 5));
            writeLine(QStringLiteral("Sigma 0: ") + fix(SimilaritySigma0, 10, 5));
            writeLine(QStringLiteral("[vv]: ") + fix(vv, 10, 5));
            writeLine();
            for (int j = 1; j <= u; ++j) {
                const double q = N[j][j];
                // A cofactor below 1e-30 is shown as 0, which avoids the root of a
                // rounding-negative value.
                const double sd = q < 1e-30 ? 0.0 : std::sqrt(q) * SimilaritySigma0;
                writeLine(QStringLiteral("  [") + QString::number(j) + QStringLiteral("] : ") + fix(x[j][1], 10, 5)
                          + QStringLiteral("  +/- ") + fix(sd, 10, 5));
            }
            writeLine();
            writeLine(QStringLiteral("X0=") + fix(result.X0, 10, 5) + QStringLiteral("  Y0=") + fix(result.Y0, 10, 5)
                      + QStringLiteral("  Z0=") + fix(result.Z0, 10, 5));
            writeLine(QStringLiteral("m=") + fix(SimilarityScale, 10, 6));
            const auto& q = result.Quaternion;
            writeLine(QStringLiteral("a=") + fix(q[0], 10, 6) + QStringLiteral("  b=") + fix(q[1], 10, 6)
                      + QStringLiteral("  c=") + fix(q[2], 10, 6) + QStringLiteral("  d=") + fix(q[3], 10, 6));
            writeLine();
        }
    } while (!stop);

    if (reporting(printLevel)) {
        writeLine(QStringLiteral("Number of iterations: ") + QString::number(pass));
        writeLine(QStringLiteral("Sigma 0: ") + fix(SimilaritySigma0, 0, 6));
        writeLine(QStringLiteral("Number of observations: ") + QString::number(obs));
        writeLine();
    }
    // A failed inversion stays an error; the pass limit is only a warning on a usable result.
    if (pass >= maxIterations && status == 0)
        status = Status::IterationLimit;
}

// The adjustment entry point: it reduces both point sets to their centroids, adjusts, and moves
// the translation back to original coordinates. It writes the protocol when the print level asks
// for one and returns sigma 0.
void SimilarityTransformation3D(XYZcoordinates& source, XYZcoordinates& target, ExteriorOrientation& result,
                                bool withScale, int count, int& status, const QString& protocolName,
                                int printLevel, int sourceMode, double& sigma0)
{
    TTextFile protocol;
    if (!startRun(source, target, count, status, protocol, protocolName, printLevel))
        return;
    // Restored when the estimate turns out not to be finite.
    const ExteriorOrientation before = result;

    if (printLevel > 0) {
        writeLine(QLatin1String(programVersion) + QStringLiteral("   ") + currentDateTimeText());
        writeLine();
        writeLine(QStringLiteral("Result of 3D transformation"));
        writeLine(QString(27, QLatin1Char('=')));
        writeLine(withScale ? QStringLiteral("Calculation with scale factor")
                            : QStringLiteral("Calculation without scale factor"));
        writeLine();
        writeLine(QStringLiteral(
            "  No               x             y             z              X               Y               Z"));
        writeLine(QString(102, QLatin1Char('-')));
        writeSourceListing(source, target, count, sourceMode);
    }

    // Copied before the centroid reduction, so the residual listing uses the input coordinates.
    keepInputCopies(source, target, count);
    const ObjectPointRecord CS = centroidOf(source, count);
    const ObjectPointRecord CT = centroidOf(target, count);
    if (printLevel > 0) {
        writeLine();
        writeLine(QStringLiteral("Center of gravity coordinates:"));
        writeLine(QStringLiteral("Source:   ") + length(CS.X) + QStringLiteral("  ") + length(CS.Y)
                  + QStringLiteral("  ") + length(CS.Z));
        writeLine(QStringLiteral("Target:   ") + length(CT.X) + QStringLiteral("  ") + length(CT.Y)
                  + QStringLiteral("  ") + length(CT.Z));
    }
    // The caller's arrays are reduced in place and remain reduced on return.
    for (int i = 0; i < count; ++i) {
        source[i].X -= CS.X;
        source[i].Y -= CS.Y;
        source[i].Z -= CS.Z;
        target[i].X -= CT.X;
        target[i].Y -= CT.Y;
        target[i].Z -= CT.Z;
    }

    SimilarityUnknowns = withScale ? 7 : 6;
    AdjustSimilarity(source, target, withScale, result, count, printLevel, status);
    if (matrices.created)
        FreeSimilarityMatrices();

    anglesOrder0(result);
    const double m = result.MeanScale;
    Vector3 r;
    Matrix33Ax(result.RotationMatrix, pointOf(CS), r);
    // Translation for the original coordinates, X0 = CT - m R CS: CS (10,0,0), R identity, m 1 and
    // CT (15,0,0) give X0 = 5.
    result.X0 = CT.X - m * r.X;
    result.Y0 = CT.Y - m * r.Y;
    result.Z0 = CT.Z - m * r.Z;
    if (!finiteResult(result) || !std::isfinite(SimilaritySigma0)) {
        result = before;
        SimilaritySigma0 = 0.0;
        status = Status::DegenerateGeometry;
    }

    if (printLevel > 0) {
        writeParameters(result);
        writeLine();
        writeLine();
        writeLine(QStringLiteral("Transformed points:"));
        writeLine();
        writeLine(QStringLiteral("  No               X               Y               Z                dX              "
                                 "dY              dZ"));
        writeLine(QString(112, QLatin1Char('-')));
        const ResidualSums sums = writeTransformedPoints(result, count);
        writeLine();
        // 3n - u: three points with scale leave 2.
        const int redundancy = 3 * count - SimilarityUnknowns;
        const double rms = redundancy >= 1 ? std::sqrt((sums.sx + sums.sy + sums.sz) / redundancy) : 0.0;
        writeLine(QStringLiteral("RMS = ") + length(rms, 0));
        writeRmsLines(sums, count, status);
        // Closed only under this condition, because openProtocol set the print level to 0 when no
        // file was opened.
        closeProtocol(protocol, status);
    }
    endRun();
    // Written whatever the status, 0 when the result was restored.
    sigma0 = SimilaritySigma0;
}

// Closed-form estimate: the rotation is the unit quaternion of the largest eigenvalue of a 4x4
// symmetric matrix, and the scale follows from that eigenvalue. Status stays -1 for a count the
// lists do not hold.
void EigenvalueTransformation3D(const XYZcoordinates& source, const XYZcoordinates& target,
                                ExteriorOrientation& result, int count, int printLevel, int& status)
{
    status = -1;
    if (count <= 0 || !countUsable(source, target, count))
        return;
    const ObjectPointRecord CS = centroidOf(source, count);
    const ObjectPointRecord CT = centroidOf(target, count);

    // M = At B over the reduced coordinates, summed without forming the n x 3 matrices.
    MatrixPointer M(3, 3);
    double sourceSquares = 0.0;
    for (int i = 0; i < count; ++i) {
        const double a[3] = {source[i].X - CS.X, source[i].Y - CS.Y, source[i].Z - CS.Z};
        const double b[3] = {target[i].X - CT.X, target[i].Y - CT.Y, target[i].Z - CT.Z};
        for (int r = 0; r < 3; ++r)
            for (int c = 0; c < 3; ++c)
                M[r + 1][c + 1] += a[r] * b[c];
        sourceSquares += a[0] * a[0] + a[1] * a[1] + a[2] * a[2];
    }
    const double S11 = M[1][1], S12 = M[1][2], S13 = M[1][3];
    const double S21 = M[2][1], S22 = M[2][2], S23 = M[2][3];
    const double S31 = M[3][1], S32 = M[3][2], S33 = M[3][3];
    MatrixPointer N(4, 4);
    // Symmetric, and built from the sums and differences of M; its eigenvector of the largest
    // eigenvalue is the quaternion that best turns the reduced source onto the reduced target.
    N[1][1] = S11 + S22 + S33;
    N[1][2] = N[2][1] = S23 - S32;
    N[1][3] = N[3][1] = S31 - S13;
    N[1][4] = N[4][1] = S12 - S21;
    N[2][2] = S11 - S22 - S33;
    N[2][3] = N[3][2] = S12 + S21;
    N[2][4] = N[4][2] = S31 + S13;
    N[3][3] = S22 - S11 - S33;
    N[3][4] = N[4][3] = S23 + S32;
    N[4][4] = -S11 - S22 + S33;

    MatrixPointer D(4, 4), E(4, 4);
    int kmin = 0, kmax = 0;
    // No positive eigenvalue: all points coincide and nothing fixes a rotation.
    if (MatrixEigenJacobi(N, D, E, 4, kmin, kmax) != 0 || kmax < 1 || !IsNotNegligible(sourceSquares)) {
        status = Status::DegenerateGeometry;
        return;
    }
    const double lambda = D[kmax][kmax];
    // Points on one line leave the rotation about it open: the largest eigenvalue is then double.
    for (int k = 1; k <= 4; ++k)
        if (k != kmax && lambda - D[k][k] <= 1e-12 * lambda) {
            status = Status::DegenerateGeometry;
            return;
        }
    // E holds eigenvectors in columns with the scalar part first.
    const double q0 = E[1][kmax], q1 = E[2][kmax], q2 = E[3][kmax], q3 = E[4][kmax];
    // Any unit quaternion is a rotation; a zero vector or scalar part (identity, half-turns) included.
    Matrix3x3 R;
    QuaternionToRotation(R, q1, q2, q3, q0);
    const double omega = std::atan2(-R(2, 3), R(3, 3));
    // Clamped so that rounding just above 1 does not give NaN.
    const double phi = std::asin(std::clamp(R(1, 3), -1.0, 1.0));
    const double kappa = std::atan2(-R(1, 2), R(1, 1));

    // The largest eigenvalue sums target dot rotated source: target = 2 R source gives lambda = 2
    // times the source squares, so m = 2.
    const double m = lambda / sourceSquares;
    SimilarityScale = m;
    Vector3 r;
    Matrix33Ax(R, pointOf(CS), r);

    result.MeanScale = m;
    result.RotationMatrix = R;
    result.RotationOrder = 0;
    result.X0 = CT.X - m * r.X;
    result.Y0 = CT.Y - m * r.Y;
    result.Z0 = CT.Z - m * r.Z;
    result.Omega = omega;
    result.Phi = phi;
    result.Kappa = kappa;
    // Stored vector part first and scalar part last.
    result.Quaternion = {q1, q2, q3, q0};
    status = 0;

    // Print level 2 and above also lists N, the eigenvalues D (labelled M) and the eigenvectors E.
    if (reporting(printLevel) && printLevel > 1) {
        debugPrint(QStringLiteral("N"), N, 4, 4, 14, 8);
        debugPrint(QStringLiteral("M"), D, 4, 4, 14, 8);
        debugPrint(QStringLiteral("E"), E, 4, 4, 14, 8);
        QString line = QStringLiteral("Vektorlängen");
        // Row lengths of E, each 1 for orthonormal eigenvectors.
        for (int i = 1; i <= 4; ++i)
            line += fix(std::sqrt(E[i][1] * E[i][1] + E[i][2] * E[i][2] + E[i][3] * E[i][3] + E[i][4] * E[i][4]), 10,
                        6);
        writeLine(line);
    }
    if (reporting(printLevel)) {
        constexpr double pi = 3.1415926535897932385;
        writeLine(QStringLiteral("lmax = ") + fix(lambda, 0, 6) + QStringLiteral(" at k=") + QString::number(kmax));
        writeLine(QStringLiteral("Rotationsmatrix von Spalte E[k], k = ") + QString::number(kmax));
        for (int i = 1; i <= 3; ++i) {
            QString line;
            for (int j = 1; j <= 3; ++j)
                line += fix(R(i, j), 10, 7) + QStringLiteral("   ");
            writeLine(line);
        }
        writeLine(QStringLiteral("Omega = ") + fix(omega * 180.0 / pi, 0, 10));
        writeLine(QStringLiteral("Phi   = ") + fix(phi * 180.0 / pi, 0, 10));
        writeLine(QStringLiteral("Kappa = ") + fix(kappa * 180.0 / pi, 0, 10));
        writeLine(QStringLiteral("Maßstabsfaktor = ") + fix(m, 0, 8));
        writeLine(QStringLiteral("Translation = ") + fix(result.X0, 0, 8) + QStringLiteral("  ")
                  + fix(result.Y0, 0, 8) + QStringLiteral("  ") + fix(result.Z0, 0, 8) + QStringLiteral("  "));
    }
}

// The eigenvalue entry point: the point lists are not changed, and sigma 0 is derived from the
// residuals listed in the protocol.
void SimilarityTransformation3DEigen(const XYZcoordinates& source, const XYZcoordinates& target,
                                     ExteriorOrientation& result, int count, int& status,
                                     const QString& protocolName, int printLevel, int sourceMode, double& sigma0)
{
    TTextFile protocol;
    if (!startRun(source, target, count, status, protocol, protocolName, printLevel))
        return;
    const ExteriorOrientation before = result;

    if (printLevel > 0) {
        writeLine(QStringLiteral("Result of 3D Transformation"));
        writeLine(QString(27, QLatin1Char('=')));
        writeLine(QStringLiteral(" Calculation with eigenvalues"));
        writeLine();
        writeLine(QStringLiteral(
            "  No             x              y              z               X              Y              Z"));
        writeLine(QString(96, QLatin1Char('-')));
        writeSourceListing(source, target, count, sourceMode);
    }
    keepInputCopies(source, target, count);

    EigenvalueTransformation3D(source, target, result, count, printLevel, status);
    // Angles in order 0 only after success; otherwise result stays as the estimator left it.
    if (status == 0)
        anglesOrder0(result);
    if (!finiteResult(result)) {
        result = before;
        status = Status::DegenerateGeometry;
    }

    if (printLevel > 0) {
        writeParameters(result);
        writeLine();
        writeLine(QStringLiteral("Transformed points:"));
        writeLine(QStringLiteral("  No              X                 Y                  Z                 dX          "
                                 "      dY                dZ"));
        writeLine(QString(126, QLatin1Char('-')));
        const ResidualSums sums = writeTransformedPoints(result, count);
        // Always seven unknowns, scale included.
        const int redundancy = 3 * count - 7;
        const double sigma = redundancy >= 1 ? std::sqrt((sums.sx + sums.sy + sums.sz) / redundancy) : 0.0;
        writeLine(QStringLiteral("Sigma = ") + length(sigma, 0));
        writeRmsLines(sums, count, status);
        closeProtocol(protocol, status);
        // Written only when a protocol was written; at print level 0 sigma0 keeps the caller's
        // value.
        sigma0 = sigma;
    }
    endRun();
}

/*
 * Computes the relative orientation of a stereo model from corresponding image points through the
 * coplanarity condition. Method 0 solves by, bz and the right image's three angles with bx = 1.
 * Method 1 keeps the base at (1, 0, 0) and solves omega2, phi1, kappa1, phi2 and kappa2. Method 2
 * only sets the normal case. ComputeRelativeOrientation prepares the TRelativeOrientation
 * workspace. AdjustRelativeOrientation then runs passes of StartRelOriAdjustment,
 * BuildRelOriEquations and the normal equations, with an optional test that eliminates or
 * reweights one point per pass. Results go into the model's exteriors, model points and a protocol
 * file, and AcceptRelativeOrientation then marks the images.
 */
#include "RelativeOrientation.h"

#include "Bodies.h"
#include "CofactorPrintout.h"
#include "ImagePoints.h"
#include "ImageRecord.h"
#include "NameTables.h"
#include "Orientation.h"
#include "OutlierStatistic.h"
#include "Rotations.h"
#include "Settings.h"
#include "StatusCodes.h"
#include "StereoModels.h"
#include "StringUnit.h"
#include "TextFiles.h"

#include <QDateTime>
#include <QTextStream>

#include <algorithm>
#include <cmath>
#include <numbers>

namespace {

// Sum of the absolute corrections of the five unknowns below which the passes stop.
constexpr double ConvergenceLimit = 1e-7;
constexpr double RadToDeg = 180.0 / std::numbers::pi;
// Protocol lines end in carriage return and line feed.
const QString Eol = QStringLiteral("\r\n");

// Fixed point right-aligned in width characters (width 0: no padding); protocols always use ".".
QString Fmt(double value, int width, int decimals)
{
    // rightJustified does not truncate, so a number wider than width keeps all its digits and
    // pushes the columns right.
    return QString::number(value, 'f', decimals).rightJustified(width);
}

QString Int(int value, int width)
{
    return QString::number(value).rightJustified(width);
}

double Det3(const Vector3& a, const Vector3& b, const Vector3& c)
{
    // Determinant of the matrix with the columns a, b, c: a . (b x c).
    return a.X * (b.Y * c.Z - b.Z * c.Y) - a.Y * (b.X * c.Z - b.Z * c.X) + a.Z * (b.X * c.Y - b.Y * c.X);
}

const AdjustmentParameters& Settings()
{
    // Adjustment settings of the relative orientation: test threshold, weighting mode, iteration
    // limit and outlier factor.
    return FunctionSettings.AdjustmentPar[RelativeAdjustment];
}

// Standard deviation of unknown j of the last pass.
double UnknownSd(const TRelativeOrientation& w, int j)
{
    // N holds the inverse after MatrixInvert, so the result is sqrt(Qjj) times sigma 0. A diagonal
    // near zero or negative gives 0.
    const double q = w.N[j][j];
    return q < 1e-30 ? 0.0 : std::sqrt(q) * w.Sigma0;
}

int PointsInUse(const TCoordinateListXY& points)
{
    int count = 0;
    for (const ImagePointRecord& p : points.Points)
        if (p.PointOff == 0)
            ++count;
    return count;
}

// A heading line: texts inserted one after the other into 128 blanks at 1-based positions.
QString Heading(std::initializer_list<std::pair<int, QString>> items)
{
    // Each text is inserted rather than overwriting, so every position counts in the line as it
    // stands after the earlier inserts.
    QString line(128, QLatin1Char(' '));
    for (const auto& [position, text] : items)
        line.insert(position - 1, text);
    return line;
}

void WriteMatrixRows(QTextStream& out, const Matrix3x3& R)
{
    for (int i = 1; i <= 3; ++i)
        out << Fmt(R(i, 1), 12, 8) << ' ' << Fmt(R(i, 2), 12, 8) << ' ' << Fmt(R(i, 3), 12, 8) << Eol;
}

void WriteHead(QTextStream& out, const TRelativeOrientation& w)
{
    const TModelRecord& m = *w.Model;
    QString now;
    DateTimeToText(false, SystemFormatSettings(), now, EncodeDateTime(QDate::currentDate(), QTime::currentTime()));
    out << "Tevo " << "2.5" << "   " << now << Eol << Eol;
    out << "Relative orientation" << Eol << QString(30, QLatin1Char('=')) << Eol;
    out << "Left image: " << m.LeftImage->ImageNumber << Eol << m.LeftImage->ImageFile << Eol;
    out << "Right image: " << m.RightImage->ImageNumber << Eol << m.RightImage->ImageFile << Eol;
    // An index beyond the name table prints an empty method name.
    out << "Method: " << (m.Method < RelOriMethodNames.size() ? RelOriMethodNames[m.Method] : QString())
        << Eol;
    out << "Outlier test: " << w.OutlierTest << Eol;
    out << "Number of points: " << w.NumPoints << Eol << Eol;
}

void WriteObservations(QTextStream& out, const TRelativeOrientation& w)
{
    const TModelRecord& m = *w.Model;
    out << "Observations: " << w.NumObservations << Eol;
    for (int j = 1; j <= w.NumObservations; ++j) {
        // RowIndex turns the 1-based row j into the 0-based position k. The left and right lists
        // are paired at that same position.
        const size_t k = static_cast<size_t>(w.RowIndex[static_cast<size_t>(j - 1)]);
        const ImagePointRecord& p1 = m.LeftPoints->Points[k];
        const ImagePointRecord& p2 = m.RightPoints->Points[k];
        out << Int(p1.PointNumber, 10) << "   " << Fmt(p1.X, 10, 6) << "  " << Fmt(p1.Y, 10, 6) << "  #  "
            << Fmt(p2.X, 10, 6) << "  " << Fmt(p2.Y, 10, 6) << "  "
            << QString(p1.PointOff == 0 ? QStringLiteral("TRUE") : QStringLiteral("FALSE")).rightJustified(10)
            << "      L = " << Fmt(w.L[j][1], 12, 5) << Eol;
    }
    out << Eol;
}

void WritePassBlock(QTextStream& out, const TRelativeOrientation& w, int pass, double s, int method)
{
    out << Eol << "Iteration: " << pass << Eol;
    out << "Correction: " << Fmt(s, 10, 5) << Eol;
    out << "Sigma 0: " << Fmt(w.Sigma0, 10, 5) << Eol;
    for (int j = 1; j <= w.NumObservations; ++j)
        out << "py[" << w.RowNumber[static_cast<size_t>(j - 1)] << "] : " << Fmt(w.Py[j][1], 10, 6) << Eol;
    out << Eol;
    for (int j = 1; j <= 5; ++j)
        out << "  [" << j << "] : " << Fmt(w.X[j][1], 10, 5) << "  +/- " << Fmt(UnknownSd(w, j), 10, 5) << Eol;
    out << Eol;
    const RelOriUnknowns& u = w.Unknowns;
    // The five unknowns in the order they occupy in X for each method.
    if (method == 0)
        out << "by=" << Fmt(u.By, 10, 5) << "  bz=" << Fmt(u.Bz, 10, 5) << "  om2=" << Fmt(u.Omega2, 10, 5)
            << "  ph2=" << Fmt(u.Phi2, 10, 5) << "  ka2=" << Fmt(u.Kappa2, 10, 5) << Eol;
    else
        out << "om2=" << Fmt(u.Omega2, 10, 5) << "  ph1=" << Fmt(u.Phi1, 10, 5) << "  ka1=" << Fmt(u.Kappa1, 10, 5)
            << "  ph2=" << Fmt(u.Phi2, 10, 5) << "  ka2=" << Fmt(u.Kappa2, 10, 5) << Eol;
    out << Eol;
}

void WriteFinalPart(QTextStream& out, const TRelativeOrientation& w, int pass)
{
    const TModelRecord& m = *w.Model;
    const RelOriUnknowns& u = w.Unknowns;
    const int n = w.NumObservations;
    out << "Final result:" << Eol << QString(73, QLatin1Char('=')) << Eol;
    out << "Error code: " << w.Status << Eol << Eol;
    out << "Number of iterations: " << Int(pass, 10) << "        " << "Sigma 0" << ": " << Fmt(w.Sigma0, 10, 4)
        << Eol;
    out << "Number of points: " << Int(n, 10) << Eol;
    out << "Approx. base length: " << Fmt(m.ApproxBaseLength, 10, 3) << Eol << Eol;

    out << "   No.       x'       y'        x\"         y\"       py" << Eol;
    for (int j = 1; j <= n; ++j) {
        const size_t k = static_cast<size_t>(w.RowIndex[static_cast<size_t>(j - 1)]);
        const ImagePointRecord& p1 = m.LeftPoints->Points[k];
        const ImagePointRecord& p2 = m.RightPoints->Points[k];
        out << Int(p1.PointNumber, 6) << "|" << Fmt(p1.X, 10, 4) << Fmt(p1.Y, 10, 4) << " |" << Fmt(p2.X, 10, 4)
            << Fmt(p2.Y, 10, 4) << " |" << Fmt(w.Py[j][1], 10, 4) << Eol;
    }
    out << "Mean y-parallax:" << Fmt(m.MeanYparallax, 10, 4) << Eol << Eol;

    out << "   No.      Xm           Ym           Zm" << Eol;
    for (int j = 1; j <= n; ++j) {
        const ObjectPointRecord& p = w.ModelCoords[static_cast<size_t>(w.RowIndex[static_cast<size_t>(j - 1)])];
        out << Int(p.PointNumber, 6) << "|" << Fmt(p.X, 10, 4) << "   " << Fmt(p.Y, 10, 4) << "   "
            << Fmt(p.Z, 10, 4) << Eol;
    }
    out << "------" << "|" << "----------" << "---" << "----------" << "---" << "----------" << Eol;
    out << "Mean" << "|" << Fmt(m.StartPoint.X, 10, 4) << "   " << Fmt(m.StartPoint.Y, 10, 4) << "   "
        << Fmt(m.StartPoint.Z, 10, 4) << Eol;

    const QString deg = QStringLiteral("[\u00B0]");
    // Method 2 never reaches the adjustment that prints this part, so only methods 0 and 1 have a
    // block.
    if (m.Method == 0) {
        out << Eol;
        out << Heading({{1, QStringLiteral("      bx        by        bz      ")},
                        {38, QStringLiteral("Omega")},
                        {51, QStringLiteral("Phi")},
                        {63, QStringLiteral("Kappa")}})
            << Eol;
        out << Heading({{1, QStringLiteral("      []        []        []      ")}, {38, deg}, {51, deg}, {63, deg}})
            << Eol;
        out << Fmt(u.Bx, 10, 5) << Fmt(u.By, 10, 5) << Fmt(u.Bz, 10, 5) << "   " << Fmt(u.Omega2 * RadToDeg, 10, 5)
            << "   " << Fmt(u.Phi2 * RadToDeg, 10, 5) << "   " << Fmt(u.Kappa2 * RadToDeg, 10, 5) << Eol;
        // Unknown order by, bz, omega2, phi2, kappa2: the first two are base components and the
        // others angles converted to degrees.
        out << "   St.dev." << Fmt(UnknownSd(w, 1), 10, 5) << Fmt(UnknownSd(w, 2), 10, 5) << "   "
            << Fmt(UnknownSd(w, 3) * RadToDeg, 10, 5) << "   " << Fmt(UnknownSd(w, 4) * RadToDeg, 10, 5) << "   "
            << Fmt(UnknownSd(w, 5) * RadToDeg, 10, 5) << Eol;
        out << Eol << Eol << "Rotation matrix Right" << Eol;
        WriteMatrixRows(out, m.RightExterior.RotationMatrix);
    } else if (m.Method == 1) {
        out << Eol;
        out << Heading({{7, QStringLiteral("bx")},
                        {18, QStringLiteral("Phi1")},
                        {31, QStringLiteral("Kappa1")},
                        {44, QStringLiteral("Omega2")},
                        {57, QStringLiteral("Phi2")},
                        {70, QStringLiteral("Kappa2")}})
            << Eol;
        out << Heading({{7, QStringLiteral("[]")}, {18, deg}, {31, deg}, {44, deg}, {57, deg}, {70, deg}}) << Eol;
        out << Fmt(u.Bx, 10, 5);
        for (double angle : {u.Phi1, u.Kappa1, u.Omega2, u.Phi2, u.Kappa2})
            out << "   " << Fmt(angle * RadToDeg, 10, 5);
        out << Eol << "   St.dev.";
        // Unknowns of method 1 in order Omega2, Phi1, Kappa1, Phi2, Kappa2.
        for (int j : {2, 3, 1, 4, 5})
            out << "   " << Fmt(UnknownSd(w, j) * RadToDeg, 10, 5);
        out << Eol << Eol << Eol << "Rotation matrix Left" << Eol;
        WriteMatrixRows(out, m.LeftExterior.RotationMatrix);
        out << Eol << "Rotation matrix Right" << Eol;
        WriteMatrixRows(out, m.RightExterior.RotationMatrix);
    }
}

}  // namespace

void SetModelExterior(ExteriorOrientation& exterior, uint8_t coordSystem, uint8_t order, double X0, double Y0,
                      double Z0, double omega, double phi, double kappa)
{
    exterior.X0 = X0;
    exterior.Y0 = Y0;
    exterior.Z0 = Z0;
    exterior.Omega = omega;
    exterior.Phi = phi;
    exterior.Kappa = kappa;
    exterior.CoordSystem = coordSystem;
    exterior.RotationOrder = order;
    // The matrix is built from the same angles and order, so stored angles and matrix agree.
    RotationMatrix(exterior.RotationMatrix, order, omega, phi, kappa);
}

namespace {

// The row with the rotation matrices of the unknowns already made.
void EquationRow(int method, const RelOriUnknowns& u, const Matrix3x3& R1, const Matrix3x3& R2, double x1,
                 double y1, double c1, double x2, double y2, double c2, RelOriRow& row)
{
    Vector3 p2;
    // p2 is the right ray rotated into the model system; the third component is the negative
    // principal distance.
    Matrix33Ax(R2, Vector3{x2, y2, c2}, p2);
    const double X2 = p2.X, Y2 = p2.Y, Z2 = p2.Z;
    if (method == 0) {
        const Vector3 b{1.0, u.By, u.Bz};
        const Vector3 p1{x1, y1, c1};
        // Method 0 keeps the left image unrotated, so the left ray is used as measured and the
        // base is (1, by, bz).
        row.F = Det3(b, p1, p2);
        const double cw = std::cos(u.Omega2), sw = std::sin(u.Omega2);
        const double cp = std::cos(u.Phi2), sp = std::sin(u.Phi2);
        // The determinant is linear in each column, so the derivative for by or bz swaps b for the
        // unit vector of that component.
        row.a[0] = Det3(Vector3{0, 1, 0}, p1, p2);
        row.a[1] = Det3(Vector3{0, 0, 1}, p1, p2);
        // Columns a[2..4] put the derivative of the rotated right ray with respect to omega2, phi2
        // and kappa2 in place of p2, with b and p1 held.
        row.a[2] = Det3(b, p1, Vector3{0, -Z2, Y2});
        row.a[3] = Det3(b, p1, Vector3{-Y2 * sw + Z2 * cw, X2 * sw, -X2 * cw});
        row.a[4] = Det3(b, p1,
                        Vector3{-Y2 * cw * cp - Z2 * sw * cp, X2 * cw * cp - Z2 * sp, X2 * sw * cp + Y2 * sp});
        // Solves lambda x1 - mue X2 = 1 and lambda c1 - mue Z2 = bz for the ray scales. When D is
        // 0 the rays are parallel in the XZ plane, the scales become infinite or NaN and the row
        // counts as behind a camera.
        const double D = x1 * Z2 - c1 * X2;
        row.Lambda = (Z2 - u.Bz * X2) / D;
        row.Mue = (c1 - u.Bz * x1) / D;
        const double lambda = row.Lambda, mue = row.Mue;
        // Y-parallax: the gap between the two rays in Y, divided by the mean scale to return to
        // image scale.
        row.Py = (mue * Y2 + u.By - lambda * y1) / ((lambda + mue) / 2.0);
        row.Xm = lambda * x1;
        // Model Y is the mean of both rays' Y; X and Z follow the left ray.
        row.Ym = (lambda * y1 + mue * Y2 + u.By) / 2.0;
        row.Zm = lambda * c1;
        return;
    }
    // Independent pairs: base (1, 0, 0), no omega of the left image.
    Vector3 p1;
    Matrix33Ax(R1, Vector3{x1, y1, c1}, p1);
    const double X1 = p1.X, Y1 = p1.Y, Z1 = p1.Z;
    // With base (1, 0, 0) the coplanarity determinant reduces to Y1 Z2 - Z1 Y2, both rays rotated.
    row.F = Y1 * Z2 - Z1 * Y2;
    const double cw1 = std::cos(u.Omega1), sw1 = std::sin(u.Omega1);
    const double cp1 = std::cos(u.Phi1), sp1 = std::sin(u.Phi1);
    const double cw2 = std::cos(u.Omega2), sw2 = std::sin(u.Omega2);
    row.a[0] = Y1 * Y2 + Z1 * Z2;
    row.a[1] = X1 * (Y2 * cw1 + Z2 * sw1);
    row.a[2] = (X1 * cw1 * cp1 - Z1 * sp1) * Z2 - (X1 * sw1 * cp1 + Y1 * sp1) * Y2;
    row.a[3] = -X2 * (Y1 * cw2 + Z1 * sw2);
    // d(R2 p)/d kappa2 = x" R2(:,2) - y" R2(:,1); with the rotated X2, Y2 it is wrong and biases the fit.
    row.a[4] = (R2(3, 2) * x2 - R2(3, 1) * y2) * Y1 - (R2(2, 2) * x2 - R2(2, 1) * y2) * Z1;
    // Scales from lambda X1 - mue X2 = 1 and lambda Z1 = mue Z2, which give lambda = Z2 / D and
    // mue = Z1 / D.
    const double D = X1 * Z2 - Z1 * X2;
    row.Lambda = Z2 / D;
    row.Mue = Z1 / D;
    const double lambda = row.Lambda, mue = row.Mue;
    row.Py = (mue * Y2 - lambda * Y1) / ((lambda + mue) / 2.0);
    row.Xm = lambda * X1;
    row.Ym = (lambda * Y1 + mue * Y2) / 2.0;
    row.Zm = lambda * Z1;
}

}  // namespace

void RelOriEquationRow(int method, const RelOriUnknowns& u, double x1, double y1, double c1, double x2,
                       double y2, double c2, RelOriRow& row)
{
    Matrix3x3 R1, R2;
    // Both rotations use order 0, whatever order the images' exteriors carry.
    RotationMatrix(R1, 0, u.Omega1, u.Phi1, u.Kappa1);
    RotationMatrix(R2, 0, u.Omega2, u.Phi2, u.Kappa2);
    EquationRow(method, u, R1, R2, x1, y1, c1, x2, y2, c2, row);
}

void AllocRelOriMatrices(TRelativeOrientation& w)
{
    // The row count comes from RequestedObservations, which the caller sets from the points in use
    // before each start.
    const int n = w.RequestedObservations;
    w.NumObservations = n;
    w.A.Assign(n, 5, 0.0);
    w.X.Assign(5, 1, 0.0);
    w.L.Assign(n, 1, 0.0);
    w.V.Assign(n, 1, 0.0);
    w.VV.Assign(1, 1, 0.0);
    w.Atl.Assign(5, 1, 0.0);
    w.Py.Assign(n, 1, 0.0);
    w.N.Assign(5, 5, 0.0);
    // Weights and cofactors exist only with outlier test 1; the weighted branch and the test are
    // the only readers.
    if (w.OutlierTest == 1) {
        w.Qll.Assign(n, 1, 0.0);
        w.P.Assign(n, 1, 0.0);
    }
    const TModelRecord& m = *w.Model;
    RelOriUnknowns& u = w.Unknowns;
    // Every start takes the model's start values. BuildRelOriEquations then overrides those the
    // method holds fixed.
    u.Bx = m.iv_bx;
    u.By = m.iv_by;
    u.Bz = m.iv_bz;
    u.Omega1 = m.iv_omega1;
    u.Phi1 = m.iv_phi1;
    u.Kappa1 = m.iv_kappa1;
    u.Omega2 = m.iv_omega2;
    u.Phi2 = m.iv_phi2;
    u.Kappa2 = m.iv_kappa2;
    w.Status = 0;
}

void FreeRelOriMatrices(TRelativeOrientation& w)
{
    for (MatrixPointer* M : {&w.A, &w.X, &w.L, &w.V, &w.VV, &w.Atl, &w.Py, &w.N, &w.Qll, &w.P})
        M->Release();
}

void StartRelOriAdjustment(TRelativeOrientation& w, int& pass, bool& restart)
{
    AllocRelOriMatrices(w);
    w.RowIndex.clear();
    w.RowNumber.clear();
    const XYcoordinates& left = w.Model->LeftPoints->Points;
    for (size_t k = 0; k < left.size(); ++k)
        if (left[k].PointOff == 0) {
            w.RowIndex.push_back(static_cast<int>(k));
            w.RowNumber.push_back(left[k].PointNumber);
        }
    restart = false;
    pass = 0;
    // Unit weights at every start, so a restart after an elimination also drops earlier
    // reweightings.
    if (w.OutlierTest == 1) {
        for (int i = 1; i <= w.NumObservations; ++i) {
            w.P[i][1] = 1.0;
            w.Qll[i][1] = 1.0;
        }
        if (w.PrintLevel > 1 && w.Report)
            PrintDiagonalMatrix(*w.Report, QStringLiteral("P"), w.P, w.NumObservations, 10, 8, w.CofactorLimitTold);
    }
}

void BuildRelOriEquations(TRelativeOrientation& w)
{
    TModelRecord& m = *w.Model;
    RelOriUnknowns& u = w.Unknowns;
    const int method = m.Method;
    // The five corrections of the last pass. After a start X holds zeros from Assign, so the first
    // pass adds nothing.
    const double* dx = w.X.Elements();
    // Held fixed by the method: another method's start values left here would misplace the stored exteriors.
    u.Bx = 1.0;
    if (method == 0) {
        // Method 0 holds the left image unrotated.
        u.Omega1 = u.Phi1 = u.Kappa1 = 0.0;
        u.By += dx[0];
        u.Bz += dx[1];
        u.Omega2 += dx[2];
        u.Phi2 += dx[3];
        u.Kappa2 += dx[4];
    } else {
        // Method 1 holds the base at (1, 0, 0) and the left omega at 0. Here X starts with omega2,
        // not with a base component.
        u.Omega1 = 0.0;
        u.By = u.Bz = 0.0;
        u.Omega2 += dx[0];
        u.Phi1 += dx[1];
        u.Kappa1 += dx[2];
        u.Phi2 += dx[3];
        u.Kappa2 += dx[4];
    }
    RotationMatrix(w.R1, 0, u.Omega1, u.Phi1, u.Kappa1);
    RotationMatrix(w.R2, 0, u.Omega2, u.Phi2, u.Kappa2);

    QTextStream* out = w.PrintLevel > 1 ? w.Report : nullptr;
    if (out) {
        if (method == 0)
            *out << "by = " << Fmt(u.By, 12, 8) << Eol << "bz = " << Fmt(u.Bz, 12, 8) << Eol;
        else
            *out << "ph1= " << Fmt(u.Phi1, 12, 8) << Eol << "ka1= " << Fmt(u.Kappa1, 12, 8) << Eol;
        *out << "om2= " << Fmt(u.Omega2, 12, 8) << Eol << "ph2= " << Fmt(u.Phi2, 12, 8) << Eol << "ka2= "
             << Fmt(u.Kappa2, 12, 8) << Eol;
    }

    const XYcoordinates& left = m.LeftPoints->Points;
    const XYcoordinates& right = m.RightPoints->Points;
    double sumX = 0.0, sumY = 0.0, sumZ = 0.0;
    RelOriRow row;
    const int n = w.NumObservations;
    // Counted afresh in every pass. A NaN scale fails the test below as well.
    w.BehindCamera = 0;
    for (int j = 1; j <= n; ++j) {
        const size_t k = static_cast<size_t>(w.RowIndex[static_cast<size_t>(j - 1)]);
        const ImagePointRecord& p1 = left[k];
        const ImagePointRecord& p2 = right[k];
        // C1 and C2 are negative principal distances and serve as the third ray component.
        EquationRow(method, u, w.R1, w.R2, p1.X, p1.Y, w.C1, p2.X, p2.Y, w.C2, row);
        if (!(row.Lambda > 0.0 && row.Mue > 0.0))
            ++w.BehindCamera;
        double* a = w.A[j];
        for (int i = 0; i < 5; ++i)
            a[i + 1] = row.a[i];
        // The misclosure is -F, so the correction drives the coplanarity determinant towards 0.
        w.L[j][1] = -row.F;
        w.Py[j][1] = row.Py;
        ObjectPointRecord& mc = w.ModelCoords[k];
        // The record is cleared first, so only number and X, Y, Z remain from this pass.
        mc = ObjectPointRecord{};
        mc.PointNumber = p1.PointNumber;
        mc.X = row.Xm;
        mc.Y = row.Ym;
        mc.Z = row.Zm;
        sumX += row.Xm;
        sumY += row.Ym;
        sumZ += row.Zm;
    }
    if (n > 0) {
        // Mean model point, used as the model's start point.
        m.StartPoint.X = sumX / n;
        m.StartPoint.Y = sumY / n;
        m.StartPoint.Z = sumZ / n;
    }
    if (out)
        *out << "Scaling factors: Lambda = " << Fmt(row.Lambda, 12, 8) << "   Mue = " << Fmt(row.Mue, 12, 8) << Eol;
}

void AdjustRelativeOrientation(TRelativeOrientation& w)
{
    TModelRecord& m = *w.Model;
    const AdjustmentParameters& settings = Settings();
    QTextStream* out = w.Report;

    int pass = 0;
    bool restart = false;
    // Points in use, not the list's count: zero rows of points switched off would raise r = n - 5 and shrink sigma 0.
    w.RequestedObservations = PointsInUse(*m.LeftPoints);
    StartRelOriAdjustment(w, pass, restart);
    w.Status = 0;
    MatrixDebug = w.PrintLevel > 1;
    // NumUnknowns is 5, so four points in use stop here with the model unchanged.
    if (w.NumObservations < w.NumUnknowns) {
        w.Status = Status::TooFewObservations;  // nothing to adjust: the model keeps its orientation
        if (w.Report)
            *w.Report << "Final result:" << Eol << QString(73, QLatin1Char('=')) << Eol << "Error code: " << w.Status
                      << Eol << Eol;
        return;
    }

    bool stop = false;
    while (!stop) {
        if (restart) {
            // Recounted after an elimination: from 6 points one elimination leaves 5, which passes
            // but leaves redundancy 0.
            w.RequestedObservations = PointsInUse(*m.LeftPoints);
            if (w.RequestedObservations < w.NumUnknowns) {
                w.Status = Status::TooFewObservations;
                break;
            }
            FreeRelOriMatrices(w);
            StartRelOriAdjustment(w, pass, restart);
        }
        ++pass;
        BuildRelOriEquations(w);
        const int n = w.NumObservations;
        if (w.PrintLevel > 1 && w.Report) {
            QTextStream& listing = *w.Report;
            WriteObservations(listing, w);
            MatrixDebugPrint(listing, QStringLiteral("A"), w.A, n, 5, 10, 8);
        }

        const bool weighted = w.OutlierTest == 1;
        if (weighted) {
            // Weighted normal equations with the diagonal P, and cofactors Qll = 1 / p for the
            // test.
            MatrixAtPAVector(w.A, w.P, w.N, n, 5);
            MatrixAtPlVector(w.A, w.P, w.L, w.Atl, n, 5);
            for (int i = 1; i <= n; ++i) {
                const double p = w.P[i][1];
                // A weight below 1e-15 ends the run as singular instead of giving an enormous
                // cofactor.
                if (std::fabs(p) < 1e-15) {
                    w.Status = Status::SingularMatrix;
                    break;
                }
                w.Qll[i][1] = 1.0 / p;
            }
        } else {
            MatrixAtA(w.A, w.N, n, 5);
            MatrixAtl(w.A, w.L, w.Atl, n, 5);
        }
        if (w.PrintLevel > 1 && w.Report) {
            QTextStream& listing = *w.Report;
            MatrixDebugPrint(listing, QStringLiteral("N"), w.N, 5, 5, 10, 8);
            MatrixDebugPrint(listing, QStringLiteral("n"), w.Atl, 5, 1, 10, weighted ? 4 : 8);
        }
        if (w.Status != 0)
            break;
        MatrixInvert(w.N, 5, w.Status);
        if (w.Status != 0)
            break;  // going on with the half-inverted matrix would store garbage unknowns as the orientation
        // Corrections X = Q Atl; the next BuildRelOriEquations adds them.
        MatrixMultiply(w.N, w.Atl, w.X, 5, 5, 5, 1);
        // Residuals V = A X - L, in the two steps of this line and the next.
        MatrixAx(w.A, w.X, w.V, n, 5);
        MatrixSubtract(w.V, w.L, w.V, n, 1);
        double vv = 0.0;
        for (int i = 1; i <= n; ++i) {
            const double v = w.V[i][1];
            // Weighted vtPv: the unweighted sum would give a wrong sigma 0 after a reweighting.
            vv += (weighted ? w.P[i][1] : 1.0) * v * v;
        }
        w.VV[1][1] = vv;
        if (w.PrintLevel > 1 && w.Report) {
            QTextStream& listing = *w.Report;
            MatrixDebugPrint(listing, QStringLiteral("Q"), w.N, 5, 5, 10, 8);
            MatrixDebugPrint(listing, QStringLiteral("x"), w.X, 5, 1, 10, 8);
            MatrixDebugPrint(listing, QStringLiteral("v"), w.V, n, 1, 10, 8);
            MatrixDebugPrint(listing, QStringLiteral("rms"), w.VV, 1, 1, 10, 8);
        }
        double s = 0.0;
        for (int i = 1; i <= 5; ++i)
            s += std::fabs(w.X[i][1]);
        // Redundancy n - 5: six points give 1.
        const int r = n - 5;
        w.Sigma0 = r >= 1 ? std::sqrt(vv / r) : 0.0;

        bool weightChanged = false;
        // Written once per run, from the second pass on, where the test could first have run.
        if (weighted && r < OutlierTestLeastRedundancy && pass > 1 && out && !w.RedundancyTold) {
            *out << OutlierTestRedundancyLine(r) << Eol;
            w.RedundancyTold = true;
        }
        // Mends clean points named outliers for the linearisation error of a pass whose corrections still move them.
        double correctionEffect = 0.0;  // the largest |A x|, A x = v + l
        for (int i = 1; i <= n; ++i)
            correctionEffect = std::max(correctionEffect, std::fabs(w.V[i][1] + w.L[i][1]));
        // The test waits for passes whose corrections move no row by more than sigma 0. With a
        // largest |A x| of 0.002 against a sigma 0 of 0.001, no point is tested in that pass.
        if (weighted && r >= OutlierTestLeastRedundancy && pass > 1 && correctionEffect <= w.Sigma0) {
            // Not kTest itself: with sigma 0 from the same residuals |w| <= sqrt(r) never reaches it with few points.
            const double limit = OutlierLimit(settings.kTest, r);
            // The test needs only the diagonal of Qvv = Qll - A Q At; the printout shows the whole matrices.
            MatrixPointer qvv(n, 1), W(n, 1);
            int candidate = 0;
            double largest = 0.0;
            for (int i = 1; i <= n; ++i) {
                const double* a = w.A[i];
                double q = 0.0;
                // q = a Q at for row i, the diagonal element of A Q At.
                for (int j = 1; j <= 5; ++j) {
                    const double* Qj = w.N[j];
                    double t = 0.0;
                    for (int k = 1; k <= 5; ++k)
                        t += Qj[k] * a[k];
                    q += a[j] * t;
                }
                qvv[i][1] = w.Qll[i][1] - q;
                // With the square root: v / (sigma0 qvv) is no normalised residual and flags the wrong points.
                const double d = w.Sigma0 * std::sqrt(qvv[i][1]);
                // A zero or NaN denominator, from sigma 0 = 0 or qvv <= 0, gives w = 0, so that
                // row is never flagged.
                const double wi = d > 0.0 ? w.V[i][1] / d : 0.0;
                W[i][1] = wi;
                // Only one candidate: the largest |w| above the limit, and the first row of equal
                // values.
                if (std::fabs(wi) > limit && std::fabs(wi) > largest) {
                    largest = std::fabs(wi);
                    candidate = i;
                }
            }
            if (w.PrintLevel > 1 && w.Report && MatrixDebug) {
                QTextStream& listing = *w.Report;
                // Whole n x n matrices of many points would exhaust memory: past the limit their diagonals.
                PrintResidualCofactors(listing, w.A, w.N, w.Qll, n, 5, 10, 8, w.CofactorLimitTold);
                MatrixDebugPrint(listing, QStringLiteral("W"), W, n, 1, 10, 8);
            }
            if (candidate > 0) {
                const int number = w.RowNumber[static_cast<size_t>(candidate - 1)];
                if (out)
                    *out << "*** Outlier at observation " << candidate << "    Point " << number << Eol;
                switch (settings.Weighting) {
                case 0:
                    if (out)
                        *out << "*** eliminated" << Eol;
                    // The point of that row, even where point numbers repeat.
                    m.LeftPoints->Points[static_cast<size_t>(w.RowIndex[static_cast<size_t>(candidate - 1)])]
                        .PointOff = 1;
                    restart = true;
                    break;
                case 1:
                    // The lowered weight holds for the further passes until a restart sets all
                    // weights to 1 again.
                    w.P[candidate][1] *= settings.OutlierFactor;
                    weightChanged = true;
                    if (out && w.PrintLevel > 1)
                        *out << "*** New weight             " << Int(candidate, 5) << ' '
                             << Fmt(w.P[candidate][1], 0, 12) << Eol;
                    break;
                default:
                    break;
                }
            }
        }

        // An elimination always restarts; a new weight needs at least one more pass.
        stop = !restart && (pass >= settings.MaxIterations || (s < ConvergenceLimit && !weightChanged));
        if (out)
            WritePassBlock(*out, w, pass, s, m.Method);
    }

    // The corrections of the last pass are not added to the unknowns.
    const int n = w.NumObservations;
    double sum = 0.0;
    for (int i = 1; i <= n; ++i)
        sum += w.Py[i][1] * w.Py[i][1];
    // RMS of the y-parallaxes over the rows used.
    m.MeanYparallax = n > 0 ? std::sqrt(sum / n) : 0.0;
    const RelOriUnknowns& u = w.Unknowns;
    // Left image at the origin with its angles, right image at the base; both rotations use order
    // 0.
    SetModelExterior(m.LeftExterior, 1, 0, 0, 0, 0, u.Omega1, u.Phi1, u.Kappa1);
    SetModelExterior(m.RightExterior, 1, 0, u.Bx, u.By, u.Bz, u.Omega2, u.Phi2, u.Kappa2);
    TCoordinateListXYZ& points = *m.ModelPoints->Points;
    for (int j = 0; j < n && j < static_cast<int>(w.RowIndex.size()); ++j) {
        ObjectPointRecord p = w.ModelCoords[static_cast<size_t>(w.RowIndex[static_cast<size_t>(j)])];
        // Model points are stored without a point code, replacing points of the same number.
        p.PointCode = 0;
        AddOrReplacePointXYZ(points, p);
    }
    UpdateBoundsXYZ(points);
    // A stationary point with model points behind a camera is no orientation: it passed as status 0.
    if (w.Status == 0 && w.BehindCamera > 0) {
        w.Status = Status::Diverged;
        if (out)
            *out << "*** " << w.BehindCamera << " model points behind a camera: no solution from these initial values"
                 << Eol;
    }
    if (out)
        WriteFinalPart(*out, w, pass);
}

void ComputeRelativeOrientation(TModelRecord* model, int& status, int printLevel, double& sigma0)
{
    // -1 for a missing image or point list, fewer than five points, or lists of different lengths.
    status = -1;
    if (model == nullptr || model->LeftImage == nullptr || model->RightImage == nullptr
        || model->LeftPoints == nullptr || model->RightPoints == nullptr)
        return;
    const size_t count = model->LeftPoints->Points.size();
    // Pairs are taken by position: lists of different lengths cannot be paired.
    if (count < 5 || model->RightPoints->Points.size() != count)
        return;
    if (model->Method > 2) {
        status = Status::MethodNotAvailable;  // no observation equations for this method
        return;
    }

    status = 0;
    TRelativeOrientation w;
    w.Model = model;
    w.NumUnknowns = 5;
    w.NumPoints = static_cast<int>(count);
    w.RequestedObservations = w.NumPoints;
    w.NumObservations = w.NumPoints;
    w.ModelCoords.assign(count, ObjectPointRecord{});
    w.OutlierTest = Settings().OutlierDetection;
    // The negative principal distance, whatever sign Ck carries.
    w.C1 = -std::fabs(model->LeftImage->Orientation.Interior.Ck);
    w.C2 = -std::fabs(model->RightImage->Orientation.Interior.Ck);

    // Creates the model point body and its list when missing, so the adjustment can always store
    // model points.
    if (!model->ModelPoints)
        model->ModelPoints = std::make_unique<TBodyRecord>();
    if (!model->ModelPoints->Points)
        model->ModelPoints->Points = std::make_unique<TCoordinateListXYZ>(model->ModelPoints.get());
    model->ModelPoints->Body = model->ModelName;

    w.PrintLevel = printLevel;
    QString protocol;
    // The protocol is gathered in a string and written to the file only when printLevel > 0.
    QTextStream report(&protocol);
    if (w.PrintLevel > 0) {
        w.Report = &report;
        WriteHead(report, w);
    }

    // Method 2 adjusts nothing. It sets the normal case with base 1 and zero angles, and the start
    // point is (0.5, 0, -0.5).
    if (model->Method == 2) {
        model->iv_bx = 1.0;
        model->iv_by = model->iv_bz = 0.0;
        model->iv_omega1 = model->iv_phi1 = model->iv_kappa1 = 0.0;
        model->iv_omega2 = model->iv_phi2 = model->iv_kappa2 = 0.0;
        model->MeanYparallax = 0.0;
        model->NumModelPoints = 0;
        model->StartPoint.X = 0.5 * model->iv_bx;
        model->StartPoint.Y = 0.0;
        model->StartPoint.Z = -0.5 * model->iv_bx;
        SetModelExterior(model->LeftExterior, 1, 0, 0, 0, 0, 0, 0, 0);
        SetModelExterior(model->RightExterior, 1, 0, model->iv_bx, 0, 0, 0, 0, 0);
    } else {
        MatrixDebug = w.PrintLevel > 1;
        // A base length of 0 takes the workspace's unit value.
        if (model->ApproxBaseLength == 0.0)
            model->ApproxBaseLength = w.UnitValue;
        AdjustRelativeOrientation(w);
        // The points used: the list's count would include points switched off before or eliminated.
        model->NumModelPoints = w.NumObservations;
        // A failed run's unknowns would spoil every later start: they become the start values only on success.
        if (w.Status == 0) {
            const RelOriUnknowns& u = w.Unknowns;
            model->iv_bx = u.Bx;
            model->iv_by = u.By;
            model->iv_bz = u.Bz;
            model->iv_omega1 = u.Omega1;
            model->iv_phi1 = u.Phi1;
            model->iv_kappa1 = u.Kappa1;
            model->iv_omega2 = u.Omega2;
            model->iv_phi2 = u.Phi2;
            model->iv_kappa2 = u.Kappa2;
        }
        // Sigma 0 is returned even when the run failed.
        sigma0 = w.Sigma0;
        FreeRelOriMatrices(w);
    }
    // CoordSystem of the images waits for acceptance: a discarded result left them marked as model-oriented.
    status = w.Status;
    if (w.Report != nullptr) {
        report.flush();
        WriteUserProtocol(QStringLiteral("relative.txt"), protocol);
    }
}

void AcceptRelativeOrientation(TModelRecord& result, TModelRecord* target)
{
    // The result is marked as oriented before the copy, so a distinct target receives the mark
    // with it.
    result.ModelOriented = 1;
    if (target != nullptr && target != &result)
        CopyModel(result, target);
    // The images of the result, not of the target, get coordinate system 1.
    for (TImageRecord* image : {result.LeftImage, result.RightImage})
        if (image != nullptr)
            image->Orientation.Exterior.CoordSystem = 1;
}

void ExteriorToRelativeOrientation(const ExteriorOrientation& leftIn, const ExteriorOrientation& rightIn,
                                   ExteriorOrientation& leftOut, ExteriorOrientation& rightOut, uint8_t method)
{
    // The outputs may be the inputs: work on copies.
    const ExteriorOrientation L = leftIn;
    const ExteriorOrientation R = rightIn;
    leftOut = L;
    rightOut = R;
    const Matrix3x3& RL = L.RotationMatrix;
    const Matrix3x3& RR = R.RotationMatrix;
    const Vector3 CL{L.X0, L.Y0, L.Z0};
    const Vector3 CR{R.X0, R.Y0, R.Z0};
    Vector3 base;
    Vector3Subtract(CR, CL, base);

    if (method == 0) {
        Matrix3x3 M;
        // M = RL^T RR, the right rotation seen from the left image.
        Matrix33AtB(RL, RR, M);
        Vector3 b;
        // Base in the left image system, scaled to bx = 1. For example (2, 0.1, -0.2) becomes (1,
        // 0.05, -0.1); with b.X = 0 it keeps its scale.
        Matrix33Atx(RL, base, b);
        const double f = b.X != 0.0 ? 1.0 / b.X : 1.0;
        leftOut.X0 = leftOut.Y0 = leftOut.Z0 = 0.0;
        rightOut.X0 = f * b.X;
        rightOut.Y0 = f * b.Y;
        rightOut.Z0 = f * b.Z;
        Matrix33Identity(leftOut.RotationMatrix);
        rightOut.RotationMatrix = M;
    } else if (method == 1) {
        leftOut.X0 = leftOut.Y0 = leftOut.Z0 = 0.0;
        rightOut.X0 = 1.0;
        rightOut.Y0 = rightOut.Z0 = 0.0;
        Vector3 u, y, z, v, yLeft;
        // The left image's y axis sets the second axis of the base frame.
        Matrix33GetColumn(RL, yLeft, 2);
        // A zero base or y axis, or the two parallel, returns with the centres set but the input
        // rotations and angles unchanged.
        if (!Vector3Normalize(base, u) || !Vector3Normalize(yLeft, y))
            return;
        Vector3 zRaw;
        Vector3Cross(u, y, zRaw);
        if (!Vector3Normalize(zRaw, z))
            return;
        // v = z x u completes the right-handed frame u, v, z with u along the base.
        Vector3Cross(z, u, v);
        Matrix3x3 B;
        Matrix33SetColumn(B, u, 1);
        Matrix33SetColumn(B, v, 2);
        Matrix33SetColumn(B, z, 3);
        Matrix3x3 AL, AR;
        // Both rotations are expressed in the base frame.
        Matrix33AtB(B, RL, AL);
        Matrix33AtB(B, RR, AR);
        // Turn about the base until the left omega is 0, (K AL)[2][3] = 0; alpha = atan(+AL23/AL33) would double it.
        const double q = -AL(2, 3) / AL(3, 3);
        // When AL33 and AL23 are both 0, q is NaN and alpha is 0; AL33 = 0 alone gives an infinite
        // q and alpha = ±90 degrees.
        const double alpha = std::isnan(q) ? 0.0 : std::atan(q);
        const double ca = std::cos(alpha), sa = std::sin(alpha);
        // Rotation about the base axis by alpha, applied to both images so that their relative
        // rotation is kept.
        const Matrix3x3 K{{1, 0, 0, 0, ca, sa, 0, -sa, ca}};
        Matrix33Multiply(K, AL, leftOut.RotationMatrix);
        Matrix33Multiply(K, AR, rightOut.RotationMatrix);
    } else {
        return;
    }
    bool ok = false;
    // Angles are derived from the new matrices, so they agree with them.
    RotationAngles(leftOut.RotationMatrix, leftOut.Omega, leftOut.Phi, leftOut.Kappa, leftOut.RotationOrder, ok);
    RotationAngles(rightOut.RotationMatrix, rightOut.Omega, rightOut.Phi, rightOut.Kappa, rightOut.RotationOrder,
                   ok);
}

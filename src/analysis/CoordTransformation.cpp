/*
 * Computes coordinate transformations between the points of two bodies and applies them.
 * TTransformationPointList holds a body's points with a check per row, a display order that can be
 * changed and an index by point number. CollectPointPairs3D and CollectPointPairs2D pair checked
 * source points with checked target points of the same number. ComputeTransformation runs the
 * chosen method (3D similarity, eigen-based fit, coded 3-2-1 frame, uvw frame, three-point fit or
 * a 2D fit), stores parameters and sigma0 in the state and checks sigma0 against the limit. Result
 * texts show the parameters, ReadParameters3D and ReadParameters2D take edits back, and
 * ApplyTransformation writes transformed points into a destination body.
 */
#include "CoordTransformation.h"

#include "Bodies.h"
#include "ImagePoints.h"
#include "Matrix33.h"
#include "Rotations.h"
#include "Settings.h"
#include "StatusCodes.h"
#include "StringUnit.h"
#include "TextFiles.h"
#include "Trans2D.h"
#include "Transform2D.h"
#include "Transform3D.h"
#include "Units.h"

#include <QDate>
#include <QTime>

#include <algorithm>
#ifdef __linux__
#include <sys/mman.h>
#endif
#include <cmath>


namespace {


Vector3 vectorOf(const ObjectPointRecord& p)
{
    return Vector3{p.X, p.Y, p.Z};
}

// Unit vector of v; false when v is too short to give a direction.
bool unitOf(const Vector3& v, Vector3& u, double reference)
{
    const double length = Vector3Length(v);
    // The threshold grows with the reference but is never below 1e-12, and the negated test also
    // rejects a NaN length.
    if (!(length > 1e-12 * std::max(1.0, reference)))
        return false;
    Vector3Scale(v, u, 1.0 / length);
    return true;
}

// RotationOrder is set to 0 to match the angles just derived from the matrix.
void deriveAnglesOrder0(ExteriorOrientation& p)
{
    bool ok = false;
    RotationAngles(p.RotationMatrix, p.Omega, p.Phi, p.Kappa, 0, ok);
    p.RotationOrder = 0;
}

// Z is dropped: the 2D routines see only number, code, X and Y.
ImagePointRecord planePoint(const ObjectPointRecord& p)
{
    ImagePointRecord q;
    q.PointNumber = p.PointNumber;
    q.PointCode = p.PointCode;
    q.X = p.X;
    q.Y = p.Y;
    return q;
}

// The three coded points among the checked ones and the frame they span; false when they do not.
bool codedFrame(const TTransformationPointList& source, ObjectPointRecord& P1, ObjectPointRecord& P2,
                ObjectPointRecord& P3, Matrix3x3& R)
{
    XYZcoordinates checked;
    CollectCheckedPoints(source, checked);
    return FindCodedPoints(checked, P1, P2, P3) == 0 && CodedPointFrame(P1, P2, P3, R) == 0;
}

// The targets are the coded points moved so that P1 is at the origin, rotated into the frame and
// flattened to Z 0. A 3D similarity without scale then fits the three pairs.
int compute321(TTransformationState& state, const TTransformationPointList& source, int level, double& sigma0)
{
    ObjectPointRecord P1, P2, P3;
    Matrix3x3 R;
    if (!codedFrame(source, P1, P2, P3, R))
        return Status::DegenerateGeometry;
    // The frame's rows are x, y, z: P1 at the origin, P2 on the x axis, P3 in the x, y plane.
    XYZcoordinates from{P1, P2, P3};
    XYZcoordinates to(3);
    for (int i = 0; i < 3; ++i) {
        const Vector3 d{from[i].X - P1.X, from[i].Y - P1.Y, from[i].Z - P1.Z};
        Vector3 r;
        Matrix33Ax(R, d, r);
        to[i] = from[i];
        SetObjectPointXYZ(to[i], r.X, r.Y, 0.0);
    }
    // The second row of R is at right angles to the line from P1 to P2, so P2's rotated Y is zero
    // up to rounding; here it is set to exactly 0.
    to[1].Y = 0.0;
    int status = 0;
    // Scale is off, and three observations are passed.
    SimilarityTransformation3D(from, to, state.TransformParameters, false, 3, status, QStringLiteral("3Dtrans.txt"),
                               level, state.TransformMode, sigma0);
    return status;
}

// No fit is made: the rotation is the coded frame itself and the translation is -R·P1, which takes
// P1 to the origin. Sigma0 is 0.
int computeUvw(TTransformationState& state, const TTransformationPointList& source, double& sigma0)
{
    ObjectPointRecord P1, P2, P3;
    Matrix3x3 R;
    if (!codedFrame(source, P1, P2, P3, R))
        return Status::DegenerateGeometry;
    ExteriorOrientation& p = state.TransformParameters;
    p.RotationMatrix = R;
    deriveAnglesOrder0(p);
    Vector3 r;
    Matrix33Ax(R, vectorOf(P1), r);
    p.X0 = -r.X;
    p.Y0 = -r.Y;
    p.Z0 = -r.Z;
    sigma0 = 0.0;
    return 0;
}

// Needs exactly three pairs, and any other count returns TooFewObservations. The pairs and their
// centroids go to ThreePointTransformation, whose translation and rotation become the parameters;
// MeanScale is left as it was.
int compute6Dof(TTransformationState& state, const XYZcoordinates& from, const XYZcoordinates& to, double& sigma0)
{
    if (from.size() != 3)
        return Status::TooFewObservations;
    ObjectPointRecord cs, ct;
    for (int i = 0; i < 3; ++i) {
        cs.X += from[i].X / 3.0;
        cs.Y += from[i].Y / 3.0;
        cs.Z += from[i].Z / 3.0;
        ct.X += to[i].X / 3.0;
        ct.Y += to[i].Y / 3.0;
        ct.Z += to[i].Z / 3.0;
    }
    Vector3 t;
    Matrix3x3 R;
    int status = 0;
    ThreePointTransformation(cs, ct, from[0], from[1], from[2], to[0], to[1], to[2], t, R, status);
    if (status != 0)
        return status;
    ExteriorOrientation& p = state.TransformParameters;
    p.RotationMatrix = R;
    p.X0 = t.X;
    p.Y0 = t.Y;
    p.Z0 = t.Z;
    deriveAnglesOrder0(p);
    sigma0 = 0.0;
    return 0;
}

// The fitted block, and for the polynomial method the second coefficient set, reach the parameters
// only when the status is 0. A failed fit therefore leaves the previous parameters.
int compute2D(TTransformationState& state, const TTransformationPointList& source,
              const TTransformationPointList& target, int level, double& sigma0)
{
    XYcoordinates from, to;
    int n = CollectPointPairs2D(source, target, from, to);
    ExteriorOrientation& p = state.TransformParameters;
    PolynomialCoefficients yCoefficients{};
    TransParameterSet block = p.ProjectivePar;
    int status = 0;
    // The target points go first and the source points second.
    ComputeTransformation2D(to, from, static_cast<uint8_t>(state.Method), level, sigma0, status, n, yCoefficients,
                            block, FunctionSettings.PolynomialOrder);
    if (status == 0) {
        p.ProjectivePar = block;
        if (state.Method == tmPolynomial2D)
            std::copy(yCoefficients.begin(), yCoefficients.end(), p.ProjectivePar2.begin());
    }
    return status;
}

}  // namespace

void AdviseLargePages(const void* start, size_t bytes)
{
#ifdef __linux__
    // Fresh memory of a large list is faulted in page by page; large pages cut the faults 512-fold.
    constexpr uintptr_t large = uintptr_t(2) << 20;
    if (bytes < 4 * large)
        return;
    // The start is rounded up and the end rounded down to 2 MiB boundaries. For example, a start
    // at 1 MiB with 10 MiB gives the range from 2 MiB to 10 MiB, so 8 MiB is advised; lists under
    // 8 MiB are passed over.
    const uintptr_t from = (reinterpret_cast<uintptr_t>(start) + large - 1) & ~(large - 1);
    const uintptr_t to = (reinterpret_cast<uintptr_t>(start) + bytes) & ~(large - 1);
    if (to > from)
        madvise(reinterpret_cast<void*>(from), to - from, MADV_HUGEPAGE);
#else
    (void)start;
    (void)bytes;
#endif
}

// ---- Check lists --------------------------------------------------------------------------------

void TTransformationPointList::Fill(TBodyRecord* body)
{
    // Rows start in body order, checked unless the point has PointOff set. order_ maps a row to
    // the point's index in the body, and rowOf_ maps that index back to its row.
    body_ = body;
    points_ = body && body->Points ? body->Points.get() : nullptr;
    checks_.clear();
    order_.clear();
    rowOf_.clear();
    index_.Clear();
    // Without points all vectors stay empty, and RowOfNumber returns -1.
    if (!points_)
        return;
    index_.BuildFrom(points_->Points);
    checks_.resize(points_->Points.size());
    order_.resize(checks_.size());
    rowOf_.resize(checks_.size());
    for (size_t i = 0; i < checks_.size(); ++i) {
        checks_[i] = points_->Points[i].PointOff == 0 ? 1 : 0;
        order_[i] = i;
        rowOf_[i] = int(i);
    }
}

// The listed points come first, with their given checks; addresses outside the body's array and
// repeats are skipped. The unlisted points follow in their old order with their old checks. For
// example, order 0,1,2,3 with rows naming points 2 and 0 becomes 2,0,1,3.
void TTransformationPointList::Reorder(const std::vector<std::pair<const ObjectPointRecord*, bool>>& rows)
{
    if (!points_ || points_->Points.empty())
        return;
    const ObjectPointRecord* first = points_->Points.data();
    const size_t count = points_->Points.size();
    std::vector<uint8_t> taken(count, 0);
    std::vector<size_t> order;
    std::vector<uint8_t> checks;
    order.reserve(count);
    checks.reserve(count);
    for (const auto& [point, checked] : rows) {
        // The index is the point's offset from the start of the body's array.
        const std::ptrdiff_t at = point - first;
        if (at < 0 || size_t(at) >= count || taken[size_t(at)])
            continue;
        taken[size_t(at)] = 1;
        order.push_back(size_t(at));
        checks.push_back(checked ? 1 : 0);
    }
    for (size_t row = 0; row < order_.size(); ++row)
        if (!taken[order_[row]]) {
            order.push_back(order_[row]);
            checks.push_back(checks_[row]);
        }
    order_ = std::move(order);
    checks_ = std::move(checks);
    // rowOf_ is rebuilt so that RowOfNumber follows the new order.
    for (size_t row = 0; row < order_.size(); ++row)
        rowOf_[order_[row]] = int(row);
}

int TTransformationPointList::CheckedCount() const
{
    return static_cast<int>(std::count(checks_.begin(), checks_.end(), uint8_t{1}));
}

void TTransformationPointList::SetAll(int mode)
{
    // Mode 0 clears every check, mode 1 sets every check, and any other mode toggles each one.
    for (uint8_t& check : checks_)
        check = mode == 0 ? 0 : mode == 1 ? 1 : uint8_t(check ^ 1);
}

// Only rows that were unchecked are counted; unknown numbers and numbers already checked add
// nothing.
int TTransformationPointList::CheckNumbers(const std::vector<int>& numbers)
{
    int count = 0;
    for (int number : numbers) {
        const int row = RowOfNumber(number);
        if (row >= 0 && !IsChecked(row)) {
            SetChecked(row, true);
            ++count;
        }
    }
    return count;
}

// index_ gives the point's position in the body, and rowOf_ turns that position into a display
// row.
int TTransformationPointList::RowOfNumber(int number) const
{
    if (!points_)
        return -1;
    const int at = index_.Find(number);
    return at >= 0 ? rowOf_[size_t(at)] : -1;
}

bool TTransformationPointList::IsNumberChecked(int number) const
{
    const int row = RowOfNumber(number);
    return row >= 0 && IsChecked(row);
}

// Every row of `to` is overwritten: it is checked exactly when `from` has a checked point of the
// same number.
int TransferChecks(const TTransformationPointList& from, TTransformationPointList& to)
{
    int matched = 0;
    for (int row = 0; row < to.RowCount(); ++row) {
        const bool checked = from.IsNumberChecked(to.Point(row).PointNumber);
        to.SetChecked(row, checked);
        matched += checked ? 1 : 0;
    }
    return matched;
}

// ---- Point arrays -------------------------------------------------------------------------------

int CollectPointPairs3D(const TTransformationPointList& source, const TTransformationPointList& target,
                        XYZcoordinates& sourcePoints, XYZcoordinates& targetPoints)
{
    // Pairs come in source display order. A source point is skipped when no target point has its
    // number or when its partner is unchecked.
    sourcePoints.clear();
    targetPoints.clear();
    for (int row = 0; row < source.RowCount(); ++row) {
        if (!source.IsChecked(row))
            continue;
        const ObjectPointRecord& p = source.Point(row);
        const int partner = target.RowOfNumber(p.PointNumber);
        if (partner < 0 || !target.IsChecked(partner))
            continue;
        sourcePoints.push_back(p);
        targetPoints.push_back(target.Point(partner));
    }
    return static_cast<int>(sourcePoints.size());
}

int CollectPointPairs2D(const TTransformationPointList& source, const TTransformationPointList& target,
                        XYcoordinates& sourcePoints, XYcoordinates& targetPoints)
{
    // Only points with a checked partner: a missing partner taken as (0, 0) would pull the fit to the origin.
    XYZcoordinates from, to;
    const int n = CollectPointPairs3D(source, target, from, to);
    sourcePoints.resize(static_cast<size_t>(n));
    targetPoints.resize(static_cast<size_t>(n));
    for (size_t i = 0; i < from.size(); ++i) {
        sourcePoints[i] = planePoint(from[i]);
        targetPoints[i] = planePoint(to[i]);
    }
    return n;
}

int CollectCheckedPoints(const TTransformationPointList& list, XYZcoordinates& points)
{
    points.clear();
    for (int row = 0; row < list.RowCount(); ++row)
        if (list.IsChecked(row))
            points.push_back(list.Point(row));
    return static_cast<int>(points.size());
}

// Any checked point with another code returns DegenerateGeometry at once, so the checked set must
// hold coded points only. When a code repeats, the last point with it is kept.
int FindCodedPoints(const XYZcoordinates& checked, ObjectPointRecord& P1, ObjectPointRecord& P2,
                    ObjectPointRecord& P3)
{
    bool found[3] = {false, false, false};
    for (const ObjectPointRecord& p : checked) {
        switch (p.PointCode) {
        case CodeP1:
            P1 = p;
            found[0] = true;
            break;
        case CodeP2:
            P2 = p;
            found[1] = true;
            break;
        case CodeP3:
            P3 = p;
            found[2] = true;
            break;
        default:
            return Status::DegenerateGeometry;
        }
    }
    return found[0] && found[1] && found[2] ? 0 : Status::DegenerateGeometry;
}

// Row 1 of R is the unit vector from P1 to P2, row 3 is the unit normal of the three points'
// plane, and row 2 is w×u, giving a right-handed frame. For example, P1 (0,0,0), P2 (2,0,0) and P3
// (1,1,0) give the identity.
int CodedPointFrame(const ObjectPointRecord& P1, const ObjectPointRecord& P2, const ObjectPointRecord& P3,
                    Matrix3x3& R)
{
    const Vector3 d2{P2.X - P1.X, P2.Y - P1.Y, P2.Z - P1.Z};
    const Vector3 d3{P3.X - P1.X, P3.Y - P1.Y, P3.Z - P1.Z};
    // Size is the longer of the two offsets, so both thresholds grow with the spread of the
    // points.
    const double size = std::max(Vector3Length(d2), Vector3Length(d3));
    Vector3 u, w, v, n;
    if (!unitOf(d2, u, size))
        return Status::DegenerateGeometry;
    Vector3Cross(u, d3, n);
    // The normal is short against the spread of the points when P3 lies on the line P1 P2.
    if (!(Vector3Length(n) > 1e-9 * size) || !unitOf(n, w, size))
        return Status::DegenerateGeometry;
    Vector3Cross(w, u, v);
    for (int j = 1; j <= 3; ++j) {
        R(1, j) = u(j);
        R(2, j) = v(j);
        R(3, j) = w(j);
    }
    return 0;
}

// ---- Computation --------------------------------------------------------------------------------

QString TransformationReportFile(int method)
{
    return IsMethod3D(method) ? QStringLiteral("3Dtrans.txt") : QStringLiteral("transformation.txt");
}

// The report name is set before the method runs. Sigma0 starts from the state's last value and is
// written back for every method that reaches the end, even with a non-zero status.
int ComputeTransformation(TTransformationState& state, const TTransformationPointList& source,
                          const TTransformationPointList& target)
{
    const AdjustmentParameters& settings = FunctionSettings.AdjustmentPar[AbsoluteAdjustment];
    const int level = settings.PrintLevel;
    state.ReportName = ProtocolFileName(TransformationReportFile(state.Method));
    double sigma0 = state.Sigma0;
    int status = 0;
    XYZcoordinates from, to;
    switch (state.Method) {
    case tmHelmert7:
    case tmHelmert6: {
        const int n = CollectPointPairs3D(source, target, from, to);
        // With fewer than three pairs the function returns before the state's sigma0 changes.
        if (n < 3)
            return Status::TooFewObservations;
        // tmHelmert6 is the same fit with the scale fixed.
        state.WithScale = state.Method == tmHelmert7;
        SimilarityTransformation3D(from, to, state.TransformParameters, state.WithScale, n, status,
                                   QStringLiteral("3Dtrans.txt"), level, state.TransformMode, sigma0);
        break;
    }
    case tmEigen: {
        const int n = CollectPointPairs3D(source, target, from, to);
        if (n < 3)
            return Status::TooFewObservations;
        SimilarityTransformation3DEigen(from, to, state.TransformParameters, n, status, QStringLiteral("3Dtrans.txt"),
                                        level, state.TransformMode, sigma0);
        // Sigma0 is set to 0 after the eigen fit, so the limit check below never fails for this
        // method.
        sigma0 = 0.0;
        break;
    }
    case tm321:
        status = compute321(state, source, level, sigma0);
        break;
    case tmUvw:
        status = computeUvw(state, source, sigma0);
        break;
    case tm6Dof:
        // The pair count is not used here, because compute6Dof rejects any count but three.
        CollectPointPairs3D(source, target, from, to);
        status = compute6Dof(state, from, to, sigma0);
        break;
    case tmAffine2D:
    case tmHelmert2D:
    case tmProjective2D:
    case tmPolynomial2D:
        status = compute2D(state, source, target, level, sigma0);
        break;
    default:
        return Status::MethodNotAvailable;
    }
    state.Sigma0 = sigma0;
    // A limit of 0 or less turns the check off. A fit with status 0 whose sigma0 is above the
    // limit becomes AccuracyBelowLimit, with its parameters already stored.
    if (status == 0 && settings.MaxError > 0.0 && sigma0 > settings.MaxError)
        status = Status::AccuracyBelowLimit;
    return status;
}

// A lack of matching pairs is not reported for the methods that need pairs from both lists.
bool IsSilentStatus(int method, int status)
{
    return status == Status::TooFewObservations && (method == tmHelmert7 || method == tmHelmert6 || method == tmEigen
                                      || method == tm6Dof);
}

// A positive status is an error and a negative one a warning; the number follows a CR.
QString TransformationStatusMessage(int status, bool silent)
{
    if (status == 0 || silent)
        return QString();
    return (status > 0 ? QStringLiteral("Calculation error\r") : QStringLiteral("Calculation terminated with warning\r"))
           + QString::number(status);
}

// ---- Result texts -------------------------------------------------------------------------------

TTransformationTexts ResultTexts3D(const ExteriorOrientation& p, double sigma0, const LayoutParameters& layout)
{
    // Lengths and angles get 4 more decimals than the layout asks for, while sigma uses the
    // layout's decimals. The eighth slot stays empty and hidden.
    TTransformationTexts t;
    t.Labels = {QStringLiteral("X0"),    QStringLiteral("Y0"),    QStringLiteral("Z0"), QStringLiteral("Omega"),
                QStringLiteral("Phi"),   QStringLiteral("Kappa"), QStringLiteral("m"),  QString()};
    const int unit = layout.MetricUnitsObject;
    const int lengthDecimals = layout.DecimalsObject + 4;
    const int angleDecimals = layout.DecimalsAngle + 4;
    t.Values[0] = FormatValueUnit(p.X0, LengthFamily, unit, 0, lengthDecimals, true);
    t.Values[1] = FormatValueUnit(p.Y0, LengthFamily, unit, 0, lengthDecimals, true);
    t.Values[2] = FormatValueUnit(p.Z0, LengthFamily, unit, 0, lengthDecimals, true);
    t.Values[3] = FormatValueUnit(p.Omega, AngleFamily, layout.AngleUnits, 0, angleDecimals, true);
    t.Values[4] = FormatValueUnit(p.Phi, AngleFamily, layout.AngleUnits, 0, angleDecimals, true);
    t.Values[5] = FormatValueUnit(p.Kappa, AngleFamily, layout.AngleUnits, 0, angleDecimals, true);
    t.Values[6] = FloatToText(0, 10, p.MeanScale);
    t.Sigma = QStringLiteral("Sigma = ")
              + FormatValueUnit(sigma0, LengthFamily, unit, 0, layout.DecimalsObject, true);
    t.ShowEighth = false;
    return t;
}

// All eight parameters are shown with 8 decimals.
TTransformationTexts ResultTexts2D(const ExteriorOrientation& p, double sigma0)
{
    TTransformationTexts t;
    t.Labels = {QStringLiteral("a0"), QStringLiteral("a1"), QStringLiteral("a2"), QStringLiteral("b0"),
                QStringLiteral("b1"), QStringLiteral("b2"), QStringLiteral("c1"), QStringLiteral("c2")};
    for (size_t i = 0; i < 8; ++i)
        t.Values[i] = FloatToText(0, 8, p.ProjectivePar[i]);
    t.Sigma = QStringLiteral("Sigma = ") + FloatToText(0, 6, sigma0);
    t.ShowEighth = true;
    return t;
}

int ReadParameters3D(const std::array<QString, 8>& texts, const std::array<QString, 8>& shown,
                     const ExteriorOrientation& working, const LayoutParameters& layout, ExteriorOrientation& applied)
{
    // Returns the index of the first unreadable edit, with earlier fields already set in
    // `applied`, or -1 when all edits read. Lengths and angles are read in the layout's units
    // after commas become points.
    applied = working;
    // An edit left as shown keeps its value: read back at the shown digits it would replace the result.
    double* fields[7] = {&applied.X0,  &applied.Y0,    &applied.Z0,       &applied.Omega,
                         &applied.Phi, &applied.Kappa, &applied.MeanScale};
    for (int i = 0; i < 7; ++i) {
        const QString text = texts[static_cast<size_t>(i)].trimmed();
        const QString kept = shown[static_cast<size_t>(i)].trimmed();
        if (!kept.isEmpty() && text == kept)
            continue;
        double value = 0.0;
        const bool ok = i < 3   ? ParseLengthUnit(CommaToPoint(text), layout.MetricUnitsObject, value)
                        : i < 6 ? ParseAngleUnit(CommaToPoint(text), layout.AngleUnits, value)
                                : TypedTextToFloat(text, value);
        if (!ok || !std::isfinite(value))
            return i;
        *fields[i] = value;
    }
    // The matrix is rebuilt from the angles only when an angle changed, so untouched angles keep
    // the computed matrix exactly.
    if (applied.Omega != working.Omega || applied.Phi != working.Phi || applied.Kappa != working.Kappa) {
        RotationMatrix(applied.RotationMatrix, 0, applied.Omega, applied.Phi, applied.Kappa);
        applied.RotationOrder = 0;
    }
    return -1;
}

// Reads like ReadParameters3D, but every field is a plain number and no matrix is rebuilt.
int ReadParameters2D(const std::array<QString, 8>& texts, const std::array<QString, 8>& shown,
                     const ExteriorOrientation& working, ExteriorOrientation& applied)
{
    applied = working;
    // An edit left as shown keeps its value: read back at the shown digits it would replace the result.
    for (size_t i = 0; i < 8; ++i) {
        const QString text = texts[i].trimmed();
        const QString kept = shown[i].trimmed();
        if (!kept.isEmpty() && text == kept)
            continue;
        double value = 0.0;
        if (!TypedTextToFloat(text, value) || !std::isfinite(value))
            return static_cast<int>(i);
        applied.ProjectivePar[i] = value;
    }
    return -1;
}

// ---- Apply --------------------------------------------------------------------------------------

void TransformPoint3D(const ExteriorOrientation& p, const ObjectPointRecord& in, ObjectPointRecord& out)
{
    // The result is out = X0 + m·R·in, and every field but number, code and X, Y, Z is reset. For
    // example, identity R, m 2, X0 (1,0,0) and in (1,1,1) give (3,2,2).
    Vector3 r;
    Matrix33Ax(p.RotationMatrix, vectorOf(in), r);
    out = ObjectPointRecord{};
    out.PointNumber = in.PointNumber;
    out.PointCode = in.PointCode;
    out.X = p.X0 + p.MeanScale * r.X;
    out.Y = p.Y0 + p.MeanScale * r.Y;
    out.Z = p.Z0 + p.MeanScale * r.Z;
}

void TransformPoint2DByMethod(const ExteriorOrientation& p, int method, int order, const ObjectPointRecord& in,
                              ObjectPointRecord& out)
{
    // Only X and Y come from the 2D transform; Z and all other fields are reset.
    ImagePointRecord q;
    TransformPoint2D(planePoint(in), static_cast<uint8_t>(method), order, p.ProjectivePar, p.ProjectivePar2, q);
    out = ObjectPointRecord{};
    out.PointNumber = in.PointNumber;
    out.PointCode = in.PointCode;
    out.X = q.X;
    out.Y = q.Y;
}

// A blank name gives no destination; otherwise the named body is found or made, and `created`
// tells which.
TBodyRecord* ResolveDestination(TBodyStructure& objects, const QString& name, bool& created)
{
    created = false;
    if (name.trimmed().isEmpty())
        return nullptr;
    return objects.BodyOrNew(name, &created);
}

TApplyCounts ApplyTransformation(const ExteriorOrientation& applied, int method, int order,
                                 const TTransformationPointList& source, const TTransformationPointList* reference,
                                 TBodyRecord& destination, bool overwrite)
{
    // A method that is neither 3D nor one of the four 2D methods returns zero counts without
    // touching the destination.
    TApplyCounts counts;
    if (!IsMethod3D(method) && !(method >= tmAffine2D && method <= tmPolynomial2D))
        return counts;
    if (!destination.Points)
        destination.Points = std::make_unique<TCoordinateListXYZ>(&destination);
    TCoordinateListXYZ& list = *destination.Points;
    // One time stamp is used for every written point and for the body.
    const double stamp = EncodeDateTime(QDate::currentDate(), QTime::currentTime());
    // Points are written in place with a number index of our own, and the list is told once at the
    // end, so a million points cost no per-point bookkeeping of the list.
    TTransformationNumberIndex written;
    written.BuildFrom(list.Points);
    // Room for the new numbers only: growing a list of a million points by its own size would copy
    // it into freshly faulted memory.
    size_t added = 0;
    // A number repeated in the source is counted each time, so the reserve can be larger than
    // needed but never too small.
    for (int row = 0; row < source.RowCount(); ++row)
        if (source.IsChecked(row) && written.Find(source.Point(row).PointNumber) < 0)
            ++added;
    list.Points.reserve(list.Points.size() + added);
    AdviseLargePages(list.Points.data() + list.Points.size(), added * sizeof(ObjectPointRecord));
    for (int row = 0; row < source.RowCount(); ++row) {
        if (!source.IsChecked(row))
            continue;
        const ObjectPointRecord& in = source.Point(row);
        ObjectPointRecord out;
        if (IsMethod3D(method))
            TransformPoint3D(applied, in, out);
        else
            TransformPoint2DByMethod(applied, method, order, in, out);
        out.TimeStamp = stamp;
        // Residuals are the reference point minus the transformed point, with SZ 0 for 2D methods.
        // Without a partner they keep their defaults.
        if (reference) {
            const int partner = reference->RowOfNumber(out.PointNumber);
            if (partner >= 0) {
                const ObjectPointRecord& r = reference->Point(partner);
                out.SX = r.X - out.X;
                out.SY = r.Y - out.Y;
                out.SZ = IsMethod3D(method) ? r.Z - out.Z : 0.0;
            }
        }
        // Numbers added earlier in this loop are in the index too, so a repeated source number is
        // replaced or kept like an old point.
        const int existing = written.Find(out.PointNumber);
        if (existing >= 0) {
            if (overwrite) {
                list.Points[static_cast<size_t>(existing)] = out;
                ++counts.Replaced;
            } else {
                ++counts.Kept;
            }
            continue;
        }
        written.Insert(out.PointNumber, static_cast<int>(list.Points.size()));
        list.Points.push_back(out);
        ++counts.Added;
    }
    // Count, the list's point index and the bounds are brought up to date once, after all writes.
    list.Count = static_cast<int>(list.Points.size());
    list.InvalidatePointIndex();
    UpdateBoundsXYZ(list);
    destination.BodyModified = stamp;
    return counts;
}

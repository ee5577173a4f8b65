/*
 * Backs the rectification dialog with the following pieces: method and plane labels, control-point
 * pairs and plane-transformation fits, an orientation backup, the output area and its pixel
 * counts, the plan-view mapping, the orientation of a new rectified image, and a strip-wise run of
 * the engine. Most area edits re-derive Width and Height from extent and resolution through
 * rectRecount. A fit moves from CollectControlPairs to CalculateRectificationFit, and
 * AssignRectificationFit writes it into the image. A run moves from RectificationRunFromSettings
 * to RectificationParametersOf, and RunRectification then calls RectifyImages once per strip of
 * rows.
 */
#include "RectificationModel.h"

#include "Bodies.h"
#include "CameraModel.h"
#include "Geometry.h"
#include "Matrix33.h"
#include "ImageRecord.h"
#include "PixelAccess.h"
#include "Rectification.h"
#include "Services.h"
#include "Settings.h"
#include "StatusCodes.h"
#include "StringUnit.h"
#include "TextFiles.h"
#include "Trans2D.h"
#include "Transform2D.h"
#include "Units.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

namespace {

// Bounds on a typed target side in pixels; SetAreaImageSize applies the upper one too.
constexpr int kRectMaxSide = 20000;
constexpr int kRectMinSide = 2;

// Number of coefficients per axis for a 2D polynomial of the given degree: degree 1 gives 3,
// degree 2 gives 6, degree 3 gives 10.
int rectPolynomialTerms(int degree)
{
    return (degree + 1) * (degree + 2) / 2;
}

// Accepts a comma as the decimal sign and rejects any text that parses to a non-finite length.
bool rectReadLength(const QString& text, int unit, double& value)
{
    return ParseLengthUnit(CommaToPoint(text.trimmed()), unit, value) && std::isfinite(value);
}

}  // namespace

// ---- Method choice ----------------------------------------------------------------------------

const QStringList& RectificationMethodTexts()
{
    static const QStringList texts{QStringLiteral("Plane rectification"), QStringLiteral("Exterior orientation"),
                                   QStringLiteral("Diff. rectification")};
    return texts;
}

// Entries of the function list for the chosen method. Plane rectification (0) lists codes 0 to 4
// in code order. Differential rectification (2) lists codes 6 and 7, so an entry's code is its
// index plus 6. Exterior orientation (1) has no list.
QStringList RectificationFunctionTexts(int orthophotoMethod)
{
    switch (orthophotoMethod) {
        case 0:
            return {QStringLiteral("Projective"), QStringLiteral("Affine"), QStringLiteral("Polynomial"),
                    QStringLiteral("Bilinear"), QStringLiteral("Helmert")};
        case 2:
            return {QStringLiteral("Orthophoto DTM"), QStringLiteral("Orthophoto TIN")};
        default:
            return {};
    }
}

// Indexed by method code 0 to 7.
const QStringList& RectificationCodeNames()
{
    static const QStringList names{QStringLiteral("Projective"),       QStringLiteral("Affine"),
                                   QStringLiteral("Polynomial"),       QStringLiteral("Bilinear"),
                                   QStringLiteral("Similarity"),       QStringLiteral("Exterior Orient."),
                                   QStringLiteral("Orthophoto DTM"),   QStringLiteral("Orthophoto TIN")};
    return names;
}

// Labels for u, v, the plane height w and the plane name, in the axis order of the header's plane
// table: the XZ plane shows X, Z and a Y height.
TPlaneLabels RectificationPlaneLabels(int plane)
{
    switch (plane) {
        case 1:
            return {QStringLiteral("X"), QStringLiteral("Z"), QStringLiteral("Y="), QStringLiteral("XZ Plane")};
        case 2:
            return {QStringLiteral("Y"), QStringLiteral("Z"), QStringLiteral("X="), QStringLiteral("YZ Plane")};
        case 3:
            return {QStringLiteral("x"), QStringLiteral("y"), QStringLiteral("z="), QStringLiteral("Best-fit plane")};
        default:
            return {QStringLiteral("X"), QStringLiteral("Y"), QStringLiteral("Z="), QStringLiteral("XY Plane")};
    }
}

// ---- Control points and fit -------------------------------------------------------------------

int CollectControlPairs(const TImageRecord& image, const std::set<int>& imageNumbers,
                        const std::set<int>& objectNumbers, const TCoordinateListXYZ& objectPoints, int plane,
                        std::uint16_t flags, XYcoordinates& imagePairs, XYcoordinates& planePairs)
{
    // Both lists are emptied first, so an image without image points returns 0 with empty lists.
    imagePairs.clear();
    planePairs.clear();
    if (!image.ImagePoints)
        return 0;
    InteriorOrientation interior = image.Orientation.Interior;
    for (const ImagePointRecord& point : image.ImagePoints->Points) {
        // A point counts only if its number is in both selections and is also found among the
        // object points.
        if (!imageNumbers.contains(point.PointNumber) || !objectNumbers.contains(point.PointNumber))
            continue;
        ObjectPointRecord objectPoint;
        if (FindPointXYZ(objectPoints, point.PointNumber, objectPoint) < 0)
            continue;
        ImagePointRecord corrected;
        CorrectDistortion(point, corrected, interior, flags);
        // The residual fields start at zero, so a pair carries no residual before the fit writes
        // one.
        corrected.SX = corrected.SY = 0.0;
        ImagePointRecord planePoint;
        planePoint.PointNumber = point.PointNumber;
        ObjectPointToPlanePoint(objectPoint, plane, planePoint);
        imagePairs.push_back(corrected);
        planePairs.push_back(planePoint);
    }
    return static_cast<int>(imagePairs.size());
}

int CalculateRectificationFit(int code, int degree, XYcoordinates& imagePairs, XYcoordinates& planePairs,
                              TTextFile* report, TRectificationFit& fit, std::map<int, TPlaneResidual>& residuals)
{
    // Only the shorter list's length is used, so surplus entries in either list are ignored.
    const int n = static_cast<int>(std::min(imagePairs.size(), planePairs.size()));
    if (n < GetRectificationMinPoints(static_cast<std::uint8_t>(code), degree))
        return Status::TooFewObservations;
    // Bilinear and codes 5 and above have no plane fit: 0 is returned and fit and residuals stay
    // unchanged.
    if (code == 3 || code > 4)
        return 0;
    // The fit is computed on a copy, so on a non-zero status the caller's fit and residuals are
    // left as they were.
    TRectificationFit result = fit;
    int status = 0;
    switch (code) {
        case 0:
            ProjectiveTransformation2D(imagePairs, planePairs, nullptr, n, result.Block, result.Sigma0, report,
                                       report != nullptr, status);
            break;
        case 1:
            AffineTransformation2D(imagePairs, planePairs, nullptr, n, result.Block, result.Sigma0, report,
                                   report != nullptr, status);
            break;
        case 4:
            HelmertTransformation2D(imagePairs, planePairs, nullptr, n, result.Block, result.Sigma0, report,
                                    report != nullptr, status);
            break;
        case 2: {
            // The shown sigma and residuals are those of image -> plane, in plane units; the kept
            // coefficients map plane -> image, as the engine reads them.
            TransParameterSet x{};
            // The first call writes the report and sigma and leaves residuals in imagePairs' SX,
            // SY. Those residuals are kept before the reversed second call, which runs without a
            // report.
            PolynomialCoefficients y{};
            PolynomialTransformation2D(planePairs, imagePairs, nullptr, degree, n, x, y, result.Sigma0, report,
                                       report != nullptr, status);
            if (status != 0)
                return status;
            std::vector<TPlaneResidual> kept(static_cast<std::size_t>(n));
            for (int k = 0; k < n; ++k)
                kept[k] = {imagePairs[k].SX, imagePairs[k].SY};
            double unusedSigma = 0.0;
            TransParameterSet px{};
            PolynomialCoefficients py{};
            PolynomialTransformation2D(imagePairs, planePairs, nullptr, degree, n, px, py, unusedSigma, nullptr,
                                       false, status);
            if (status != 0)
                return status;
            // The kept residuals go into planePairs so that the shared residual loop at the end
            // reads them for the polynomial case as well.
            for (int k = 0; k < n; ++k) {
                planePairs[k].SX = kept[k].U;
                planePairs[k].SY = kept[k].V;
            }
            result.PolyX = px;
            // PolyY is zeroed first because py may be shorter than PolyY; entries past py stay 0.
            result.PolyY.fill(0.0);
            std::copy(py.begin(), py.end(), result.PolyY.begin());
            break;
        }
        default:
            break;
    }
    if (status != 0)
        return status;
    fit = result;
    residuals.clear();
    for (int k = 0; k < n; ++k)
        residuals[planePairs[k].PointNumber] = {planePairs[k].SX, planePairs[k].SY};
    return 0;
}

std::vector<TCoefficientRow> RectificationCoefficientRows(int code, int degree, const TRectificationFit& fit)
{
    static const char* const names[] = {"a0", "a1", "a2", "b0", "b1", "b2", "c1", "c2"};
    std::vector<TCoefficientRow> rows;
    // Codes 0 and 3 list all eight block values a0 to c2; codes 1 and 4 list the first six. Code 2
    // lists a0.. then b0.., for example 6 + 6 rows at degree 2. Any other code gives no rows.
    if (code == 0 || code == 3 || code == 1 || code == 4) {
        const int count = (code == 0 || code == 3) ? 8 : 6;
        for (int i = 0; i < count; ++i)
            rows.push_back({QString::fromLatin1(names[i]), fit.Block[i]});
    } else if (code == 2) {
        // The term count is capped at the array size, so a high degree cannot index past the
        // coefficient arrays.
        const int k = std::min(rectPolynomialTerms(degree), static_cast<int>(PolynomialCoefficients().size()));
        for (int i = 0; i < k; ++i)
            rows.push_back({QStringLiteral("a") + QString::number(i), fit.PolyX[i]});
        for (int i = 0; i < k; ++i)
            rows.push_back({QStringLiteral("b") + QString::number(i), fit.PolyY[i]});
    }
    return rows;
}

QString FormatRectificationCoefficient(double value)
{
    // Values below 1e-4 in magnitude switch to exponent form so their digits are not lost. For
    // example, 0.00005 becomes "5.000000000e-05", right-justified to 16 characters. Larger values
    // keep 10 fixed decimals.
    if (std::fabs(value) < 1e-4)
        return QString::number(value, 'e', 9).rightJustified(16);
    return QString::number(value, 'f', 10);
}

bool ReadRectificationCoefficients(int code, int degree, const QStringList& texts, TRectificationFit& fit)
{
    const std::vector<TCoefficientRow> rows = RectificationCoefficientRows(code, degree, fit);
    // The expected count comes from RectificationCoefficientRows, so the texts must match that
    // order. For code 2 the first half is X and the second half is Y. A code with no rows accepts
    // only an empty list and then changes nothing.
    if (texts.size() != static_cast<qsizetype>(rows.size()))
        return false;
    std::vector<double> values;
    for (const QString& text : texts) {
        double value = 0.0;
        if (!TypedTextToFloat(text.trimmed(), value) || !std::isfinite(value))
            return false;
        values.push_back(value);
    }
    // Every text is checked before any value is written, so a bad entry leaves fit untouched.
    TRectificationFit copy = fit;
    if (code == 2) {
        const std::size_t k = values.size() / 2;
        for (std::size_t i = 0; i < k; ++i) {
            copy.PolyX[i] = values[i];
            copy.PolyY[i] = values[k + i];
        }
    } else {
        for (std::size_t i = 0; i < values.size(); ++i)
            copy.Block[i] = values[i];
    }
    fit = copy;
    return true;
}

void AssignRectificationFit(TImageRecord& image, int code, const TRectificationFit& fit)
{
    ImageParameterSet& set = image.Orientation;
    // Code 2 writes only the polynomial arrays; every other code writes the projective block,
    // including codes 1, 3 and 4.
    if (code == 2) {
        set.PolynomialParX = fit.PolyX;
        set.PolynomialParY = fit.PolyY;
    } else {
        set.Exterior.ProjectivePar = fit.Block;
    }
    // The saved exterior copy follows the assignment, so the image keeps the new block as its
    // stored state.
    set.SavedExterior = set.Exterior;
    image.Modified = true;
}

struct TOrientationBackup::Entry {
    ExteriorOrientation Exterior;
    ExteriorOrientation Saved;
    TransParameterSet PolyX{};
    TransParameterSet PolyY{};
};

// Replaces any earlier backup; null entries are skipped.
void TOrientationBackup::Take(const std::vector<TImageRecord*>& images)
{
    entries_.clear();
    for (TImageRecord* image : images)
        if (image)
            Keep(*image);
}

void TOrientationBackup::Keep(TImageRecord& image)
{
    // The first call for an image records its complete orientation. A later call only refreshes
    // the plane transformation, so the rest of the first snapshot is what Restore writes back.
    auto found = entries_.find(&image);
    if (found == entries_.end()) {
        auto entry = std::make_shared<Entry>();
        entry->Exterior = image.Orientation.Exterior;
        entry->Saved = image.Orientation.SavedExterior.get();
        entry->PolyX = image.Orientation.PolynomialParX.get();
        entry->PolyY = image.Orientation.PolynomialParY.get();
        entries_[&image] = std::move(entry);
        return;
    }
    // Only the assigned plane transformation survives: kept whole, the orientation type a preview set
    // for its run (plane) stayed the image's.
    Entry& entry = *found->second;
    entry.Exterior.ProjectivePar = image.Orientation.Exterior.ProjectivePar;
    entry.Saved.ProjectivePar = image.Orientation.Exterior.ProjectivePar;
    entry.PolyX = image.Orientation.PolynomialParX.get();
    entry.PolyY = image.Orientation.PolynomialParY.get();
}

void TOrientationBackup::Restore(const std::vector<TImageRecord*>& images) const
{
    // Images not taken into the backup, or null ones, are left as they are.
    for (TImageRecord* image : images) {
        const auto found = image ? entries_.find(image) : entries_.end();
        if (found == entries_.end())
            continue;
        image->Orientation.Exterior = found->second->Exterior;
        image->Orientation.SavedExterior = found->second->Saved;
        image->Orientation.PolynomialParX = found->second->PolyX;
        image->Orientation.PolynomialParY = found->second->PolyY;
    }
}

// Points into the entry's own heap allocation; the pointer is nullptr for an image not in the
// backup.
const ExteriorOrientation* TOrientationBackup::Kept(const TImageRecord& image) const
{
    const auto found = entries_.find(&image);
    return found == entries_.end() ? nullptr : &found->second->Exterior;
}

bool HasRectificationParameters(const ImageParameterSet& set, int code, bool planeCoordinates)
{
    // Codes outside 0 to 4, and images that already use plane coordinates, are never reported as
    // missing parameters.
    if (code < 0 || code > 4 || planeCoordinates)
        return true;
    // A polynomial counts as present when any coefficient of X or Y is non-zero.
    if (code == 2) {
        const auto nonZero = [](const TransParameterSet& p) {
            return std::any_of(p.begin(), p.end(), [](double v) { return v != 0.0; });
        };
        return nonZero(set.PolynomialParX.get()) || nonZero(set.PolynomialParY.get());
    }
    // The plane block of a new image: x' = u, y' = v.
    const TransParameterSet identity = TRectificationFit{}.Block;
    // Only the eight block values are compared, so a block equal to the default identity counts as
    // no parameters.
    return !std::equal(identity.begin(), identity.begin() + 8, set.Exterior.ProjectivePar.begin());
}

bool FittedPlaneFrame(const ElementAdjustedPar& plane, TPlaneFrame& frame)
{
    Vector3 x, y, z;
    // Fails when StartPointAxes can give no axes for the fitted plane; frame is then not fully
    // written.
    if (!StartPointAxes(plane, x, y, z))
        return false;
    const Vector3 axes[3] = {x, y, z};
    double* out[3] = {frame.X, frame.Y, frame.Z};
    for (int k = 0; k < 3; ++k) {
        out[k][0] = axes[k].X;
        out[k][1] = axes[k].Y;
        out[k][2] = axes[k].Z;
    }
    // The frame's origin is the plane's centre, and its Z axis is the plane normal that
    // ImagePointOnFittedPlane intersects.
    frame.Origin[0] = plane.Centre.X;
    frame.Origin[1] = plane.Centre.Y;
    frame.Origin[2] = plane.Centre.Z;
    return true;
}

QPointF FittedPlanePoint(const TPlaneFrame& frame, double X, double Y, double Z)
{
    // u and v are the offset from the centre projected on the frame's X and Y axes; the component
    // along the normal is dropped.
    const double d[3] = {X - frame.Origin[0], Y - frame.Origin[1], Z - frame.Origin[2]};
    return {frame.X[0] * d[0] + frame.X[1] * d[1] + frame.X[2] * d[2],
            frame.Y[0] * d[0] + frame.Y[1] * d[1] + frame.Y[2] * d[2]};
}

bool ImagePointOnFittedPlane(const ImageParameterSet& set, double x, double y, std::uint16_t flags,
                             const TPlaneFrame& frame, QPointF& uv)
{
    ImagePointRecord point, corrected;
    point.X = x;
    point.Y = y;
    InteriorOrientation interior = set.Interior;
    CorrectDistortion(point, corrected, interior, flags);
    const ExteriorOrientation& E = set.Exterior;
    const Matrix3x3& R = E.RotationMatrix;
    // The principal distance is made negative whatever its stored sign, so the image ray is R
    // times (x, y, -|c|) after distortion correction.
    const double c = -std::fabs(set.Interior.Ck);
    const double ray[3] = {R(1, 1) * corrected.X + R(1, 2) * corrected.Y + R(1, 3) * c,
                           R(2, 1) * corrected.X + R(2, 2) * corrected.Y + R(2, 3) * c,
                           R(3, 1) * corrected.X + R(3, 2) * corrected.Y + R(3, 3) * c};
    const double* n = frame.Z;
    const double along = n[0] * ray[0] + n[1] * ray[1] + n[2] * ray[2];
    // Solves n·(C + k·ray - O) = 0 for the point on the plane, where C is the projection centre
    // and O the plane centre, giving k = gap / along.
    const double gap = n[0] * (frame.Origin[0] - E.X0) + n[1] * (frame.Origin[1] - E.Y0) + n[2] * (frame.Origin[2] - E.Z0);
    // A ray parallel to the plane never meets it.
    if (std::fabs(along) < 1e-12)
        return false;
    const double k = gap / along;
    // k must be positive so the point lies in front of the camera; a NaN k also fails this test.
    if (!(k > 0.0) || !std::isfinite(k))
        return false;
    uv = FittedPlanePoint(frame, E.X0 + k * ray[0], E.Y0 + k * ray[1], E.Z0 + k * ray[2]);
    return true;
}

TRectificationButtonReasons RectificationButtonReasons(const TRectificationButtonInput& input)
{
    TRectificationButtonReasons why;
    const QString object = input.ObjectName.isEmpty() ? QStringLiteral("no object is chosen")
                                                      : QStringLiteral("object \"") + input.ObjectName
                                                            + QStringLiteral("\" has none");
    // Preview gets one reason, checked in this order: missing point cloud or mesh, plane not
    // served, then missing fitted plane. A later check only fills Preview when it is still empty.
    if (input.MethodCode == 6 && !input.HasPointCloud)
        why.Preview = QStringLiteral("Orthophoto DTM needs a point cloud: ") + object;
    if (input.MethodCode == 7 && !input.HasMesh)
        why.Preview = QStringLiteral("Orthophoto TIN needs a triangle mesh: ") + object;
    // OrthophotoPlaneAvailable is true for codes other than 6 and 7, so this text only appears for
    // those two codes.
    if (!OrthophotoPlaneAvailable(input.MethodCode, input.Plane) && why.Preview.isEmpty())
        why.Preview = input.MethodCode == 6 ? QStringLiteral("Orthophoto DTM needs the XY plane")
                                            : QStringLiteral("Orthophoto TIN needs the XY, XZ or YZ plane");
    // Greyed with its reason: run, the best-fit plane without a fitted plane failed without a word.
    if (input.MethodCode >= 5 && input.Plane == 3 && !input.HasFittedPlane && why.Preview.isEmpty())
        why.Preview = QStringLiteral("Best-fit plane needs a fitted plane: ") + object
                      + QStringLiteral(" (Objects > Calculations)");
    QStringList create;
    if (!why.Preview.isEmpty())
        create << why.Preview;
    if (input.CurrentImage == 0)
        create << QStringLiteral("No image selected");
    else if (!input.CurrentLoaded)
        create << QStringLiteral("The picture of image ") + QString::number(input.CurrentImage)
                      + QStringLiteral(" is not loaded (Show all)");
    // An image without plane parameters was rectified with zero coefficients into a meaningless picture.
    if (input.MethodCode <= 4 && !input.WithoutParameters.empty()) {
        QStringList numbers;
        for (int number : input.WithoutParameters)
            numbers << QString::number(number);
        create << (numbers.size() == 1 ? QStringLiteral("Image ") + numbers.first() + QStringLiteral(" has")
                                       : QStringLiteral("Images ") + numbers.join(QStringLiteral(", "))
                                             + QStringLiteral(" have"))
                      + QStringLiteral(" no transformation parameters (Calculate, Assign)");
    }
    // Create carries the preview reason first, then the image reasons, separated by "; ". An empty
    // Create means creation is allowed.
    why.Create = create.join(QStringLiteral("; "));
    return why;
}

// ---- Output area ------------------------------------------------------------------------------

bool TRectificationArea::Valid() const
{
    // Needs finite bounds with maximum above minimum and positive, finite resolutions; NaN fails
    // every comparison.
    return std::isfinite(MinU) && std::isfinite(MaxU) && std::isfinite(MinV) && std::isfinite(MaxV) && MaxU > MinU
           && MaxV > MinV && std::isfinite(ResU) && std::isfinite(ResV) && ResU > 0.0 && ResV > 0.0;
}

int RectificationPixelCount(double extent, double resolution)
{
    // With the default rounding mode, an extent of 1000 at resolution 10 gives 100 pixels and 1005
    // gives 100.5, which rounds to even, 100. A non-finite, negative or too large quotient gives
    // 0.
    const double count = extent / resolution;
    if (!std::isfinite(count) || count < 0.0 || count > std::numeric_limits<int>::max())
        return 0;
    return static_cast<int>(std::nearbyint(count));
}

namespace {

void rectRecount(TRectificationArea& area)
{
    area.Width = RectificationPixelCount(area.ExtentU(), area.ResU);
    area.Height = RectificationPixelCount(area.ExtentV(), area.ResV);
}

}  // namespace

bool SetAreaMinimum(TRectificationArea& area, int axis, double value)
{
    // The new minimum must stay below the current maximum. A rejected value leaves the area
    // unchanged.
    double& max = axis == 0 ? area.MaxU : area.MaxV;
    if (!std::isfinite(value) || value >= max)
        return false;
    (axis == 0 ? area.MinU : area.MinV) = value;
    rectRecount(area);
    return true;
}

bool SetAreaMaximum(TRectificationArea& area, int axis, double value)
{
    double& min = axis == 0 ? area.MinU : area.MinV;
    if (!std::isfinite(value) || value <= min)
        return false;
    (axis == 0 ? area.MaxU : area.MaxV) = value;
    rectRecount(area);
    return true;
}

// With locked, both axes take the value whatever the axis argument is.
bool SetAreaResolution(TRectificationArea& area, int axis, double value, bool locked)
{
    if (!std::isfinite(value) || value <= 0.0)
        return false;
    if (axis == 0 || locked)
        area.ResU = value;
    if (axis == 1 || locked)
        area.ResV = value;
    rectRecount(area);
    return true;
}

bool SetAreaImageSize(TRectificationArea& area, int axis, double count, bool locked)
{
    // The count is truncated first. The resolution is then derived from it: an extent U of 1000
    // with count 250.7 gives Width 250 and ResU 4. When locked, an extent V of 600 then gives
    // Height 150.
    const double whole = std::trunc(count);
    if (!std::isfinite(whole) || whole <= 0.0 || whole > kRectMaxSide)
        return false;
    const double resolution = (axis == 0 ? area.ExtentU() : area.ExtentV()) / whole;
    if (!std::isfinite(resolution) || resolution <= 0.0)
        return false;
    if (axis == 0) {
        area.ResU = resolution;
        area.Width = static_cast<int>(whole);
        if (locked) {
            area.ResV = resolution;
            area.Height = RectificationPixelCount(area.ExtentV(), resolution);
        }
    } else {
        area.ResV = resolution;
        area.Height = static_cast<int>(whole);
        if (locked) {
            area.ResU = resolution;
            area.Width = RectificationPixelCount(area.ExtentU(), resolution);
        }
    }
    return true;
}

void ZoomRectificationArea(TRectificationArea& area, double percent)
{
    // Each side moves out by percent of its extent: 10 on an extent of 1000 gives 1200. A negative
    // percent shrinks the area, and -50 or less is ignored because the extent would not stay
    // positive.
    const double du = area.ExtentU() * percent / 100.0;
    const double dv = area.ExtentV() * percent / 100.0;
    if (!(area.ExtentU() + 2.0 * du > 0.0) || !(area.ExtentV() + 2.0 * dv > 0.0))
        return;
    area.MinU -= du;
    area.MaxU += du;
    area.MinV -= dv;
    area.MaxV += dv;
    rectRecount(area);
}

bool AreaFromBoundingBox(const std::vector<QPointF>& points, TRectificationArea& area)
{
    if (points.empty())
        return false;
    // Start values outside any expected coordinate, so the first point sets all four bounds.
    double minU = 1e30, maxU = -1e30, minV = 1e30, maxV = -1e30;
    for (const QPointF& p : points) {
        minU = std::min(minU, p.x());
        maxU = std::max(maxU, p.x());
        minV = std::min(minV, p.y());
        maxV = std::max(maxV, p.y());
    }
    // One point or coincident positions: no area to divide by.
    if (!(maxU > minU) || !(maxV > minV) || !std::isfinite(maxU - minU) || !std::isfinite(maxV - minV))
        return false;
    area.MinU = minU;
    area.MaxU = maxU;
    area.MinV = minV;
    area.MaxV = maxV;
    rectRecount(area);
    return true;
}

TRectificationArea AreaFromSettings(const PointListSettings& settings)
{
    TRectificationArea area;
    area.MinU = settings.MinX;
    area.MaxU = settings.MaxX;
    area.MinV = settings.MinY;
    area.MaxV = settings.MaxY;
    // A stored spacing of 0 or less made the pixel counts extent / 0.
    area.ResU = settings.SpacingX > 0.0 ? settings.SpacingX : 1.0;
    area.ResV = settings.SpacingY > 0.0 ? settings.SpacingY : 1.0;
    // A stored MinZ of magnitude 1e29 or more gives plane height 0.
    area.PlaneHeight = std::fabs(settings.MinZ) < 1e29 ? settings.MinZ : 0.0;
    rectRecount(area);
    return area;
}

void AreaToSettings(const TRectificationArea& area, PointListSettings& settings)
{
    settings.MinX = area.MinU;
    settings.MaxX = area.MaxU;
    settings.MinY = area.MinV;
    settings.MaxY = area.MaxV;
    settings.SpacingX = area.ResU;
    settings.SpacingY = area.ResV;
    settings.PixelWidth = area.Width;
    settings.PixelHeight = area.Height;
    settings.MinZ = area.PlaneHeight;
    // Objectborders records whether the stored area is usable; LayoutRectificationArea falls back
    // when it is 0.
    settings.Objectborders = area.Valid() ? 1 : 0;
}

TRectificationArea LayoutRectificationArea()
{
    const PointListSettings& stored = LayoutSettings.RectificationArea;
    TRectificationArea area = AreaFromSettings(stored);
    // Without a stored valid area, the default area is used with maxima 1000 and resolution 10,
    // which is 100 x 100 pixels when its minima are 0.
    if (stored.Objectborders != 0 && area.Valid())
        return area;
    area = TRectificationArea{};
    area.MaxU = area.MaxV = 1000.0;
    area.ResU = area.ResV = 10.0;
    rectRecount(area);
    return area;
}

void StoreLayoutRectificationArea(const TRectificationArea& area)
{
    AreaToSettings(area, LayoutSettings.RectificationArea);
}

QString CheckRectificationInput(const TRectificationInputTexts& texts, const TRectificationInputCheck& check,
                                TRectificationArea& area, double& gridSpacing)
{
    // Only the full check needs a checked image; AreaOnly validates the numbers alone.
    if (!check.AreaOnly && check.CheckedImages <= 0)
        return QStringLiteral("No image selected");
    const QString invalid = QStringLiteral("Invalid input");
    TRectificationArea read = area;
    const int unit = check.LengthUnit;
    if (!rectReadLength(texts.MinU, unit, read.MinU) || !rectReadLength(texts.MaxU, unit, read.MaxU)
        || !(read.MaxU > read.MinU) || !rectReadLength(texts.MinV, unit, read.MinV)
        || !rectReadLength(texts.MaxV, unit, read.MaxV) || !(read.MaxV > read.MinV))
        return invalid;
    // A resolution must lie between 1e-10 and the extent of its axis, so each axis gets at least
    // one pixel.
    if (!rectReadLength(texts.ResU, unit, read.ResU) || read.ResU < 1e-10 || read.ResU > read.ExtentU()
        || !rectReadLength(texts.ResV, unit, read.ResV) || read.ResV < 1e-10 || read.ResV > read.ExtentV())
        return invalid;
    double width = 0.0, height = 0.0;
    if (!TypedTextToFloat(texts.Width.trimmed(), width) || !TypedTextToFloat(texts.Height.trimmed(), height)
        || !std::isfinite(width) || !std::isfinite(height))
        return invalid;
    if (!rectReadLength(texts.PlaneHeight, unit, read.PlaneHeight))
        return invalid;
    // AreaOnly recounts the pixel sizes from extent and resolution and ignores the typed width and
    // height, which are only required to parse.
    if (check.AreaOnly) {
        rectRecount(read);
        area = read;
        return {};
    }
    // The grid spacing and the angle must both parse; only the spacing is passed back.
    double spacing = 0.0, angle = 0.0;
    if (!rectReadLength(texts.GridSpacing, unit, spacing) || !ParseAngleUnit(CommaToPoint(texts.Angle.trimmed()), check.AngleUnit, angle)
        || !std::isfinite(angle))
        return invalid;
    // The full check keeps the typed pixel counts, truncated, instead of recounting them.
    if (width < kRectMinSide || width > kRectMaxSide || height < kRectMinSide || height > kRectMaxSide)
        return QStringLiteral("Maximum permitted image size exceeded");
    read.Width = static_cast<int>(width);
    read.Height = static_cast<int>(height);
    if (check.MethodCode == 6 || check.MethodCode == 7) {
        // The work area must overlap the surface's bounds strictly on both axes; touching edges do
        // not count.
        const bool overlaps = check.HasSurface && read.MinU < check.SurfaceMaxU && read.MaxU > check.SurfaceMinU
                              && read.MinV < check.SurfaceMaxV && read.MaxV > check.SurfaceMinV;
        if (!overlaps)
            return QStringLiteral("No surface model in work area");
    }
    // area and gridSpacing are written only after every check has passed.
    area = read;
    gridSpacing = spacing;
    return {};
}

bool RectifiedImageTooLarge(TmcmImageFormat format, int width, int height)
{
    return static_cast<double>(ImageDataSize(format, width, height)) > kMaxImageDataSize;
}

// ---- Plan view --------------------------------------------------------------------------------

bool TPlanViewMapping::Set(const TRectificationArea& plot, int viewWidth, int viewHeight, int marginX, int marginY,
                           bool mirrorColumns, bool mirrorRows)
{
    const double roomU = viewWidth - 2.0 * marginX;
    const double roomV = viewHeight - 2.0 * marginY;
    if (!(plot.ExtentU() > 0.0) || !(plot.ExtentV() > 0.0) || !std::isfinite(plot.ExtentU())
        || !std::isfinite(plot.ExtentV()) || roomU <= 0.0 || roomV <= 0.0)
        return false;
    // One scale for both axes keeps the plan undistorted. The smaller ratio makes it fit: a 760 x
    // 560 pixel room and a 1000 x 500 plot give min(0.76, 1.12) = 0.76.
    const double scale = std::min(roomU / plot.ExtentU(), roomV / plot.ExtentV());
    if (!std::isfinite(scale) || scale <= 0.0)
        return false;
    // The mapping changes only on success; a failed Set leaves the previous mapping in use.
    plot_ = plot;
    scale_ = scale;
    marginX_ = marginX;
    marginY_ = marginY;
    viewWidth_ = viewWidth;
    viewHeight_ = viewHeight;
    mirrorColumns_ = mirrorColumns;
    mirrorRows_ = mirrorRows;
    return true;
}

QPointF TPlanViewMapping::ToView(double u, double v) const
{
    const double du = mirrorColumns_ ? plot_.MaxU - u : u - plot_.MinU;
    // Unmirrored, v is measured down from MaxV, so larger v appears higher on screen.
    const double dv = mirrorRows_ ? v - plot_.MinV : plot_.MaxV - v;
    return {marginX_ + du * scale_, marginY_ + dv * scale_};
}

void TPlanViewMapping::FromView(const QPointF& p, double& u, double& v) const
{
    // Exact inverse of ToView for the same mirror flags.
    const double du = (p.x() - marginX_) / scale_;
    const double dv = (p.y() - marginY_) / scale_;
    u = mirrorColumns_ ? plot_.MaxU - du : plot_.MinU + du;
    v = mirrorRows_ ? plot_.MinV + dv : plot_.MaxV - dv;
}

bool PlanViewDeviation(const TPlanViewMapping& mapping, double u, double v, double du, double dv, double largest,
                       double reach, int residualMode, TPlanDeviationShape& shape)
{
    if (!(largest > 0.0) || !std::isfinite(largest) || !(reach > 0.0))
        return false;
    // The largest deviation is drawn reach pixels long: largest 0.02 and reach 40 give 2000 pixels
    // per unit, so a du of 0.01 is 20 pixels.
    const double pixelsPerUnit = reach / largest;  // deviation units to view pixels
    shape = {};
    shape.Centre = mapping.ToView(u, v);
    // Modes 2 and 3 draw an axis-aligned ellipse with semi-axes |du| and |dv| centred on the
    // point. Other modes draw a vector from the centre to Tip.
    shape.Ellipse = residualMode == 2 || residualMode == 3;
    if (shape.Ellipse) {
        shape.SemiU = std::fabs(du) * pixelsPerUnit;
        shape.SemiV = std::fabs(dv) * pixelsPerUnit;
        shape.Tip = shape.Centre;
    } else {
        // Through the mapping so mirrored axes turn the vector with the plan.
        const double toPlane = pixelsPerUnit / mapping.Scale();
        shape.Tip = mapping.ToView(u + du * toPlane, v + dv * toPlane);
    }
    return true;
}

bool AreaFromDrag(const TPlanViewMapping& mapping, const QPointF& from, const QPointF& to, TRectificationArea& area)
{
    // A drag with no width or no height on screen cannot span an area.
    if (from.x() == to.x() || from.y() == to.y())
        return false;
    double u1 = 0.0, v1 = 0.0, u2 = 0.0, v2 = 0.0;
    mapping.FromView(from, u1, v1);
    mapping.FromView(to, u2, v2);
    // The drag sets only the bounds; the resolutions are kept and the pixel counts recounted.
    TRectificationArea next = area;
    next.MinU = std::min(u1, u2);
    next.MaxU = std::max(u1, u2);
    next.MinV = std::min(v1, v2);
    next.MaxV = std::max(v1, v2);
    if (!(next.MaxU > next.MinU) || !(next.MaxV > next.MinV))
        return false;
    rectRecount(next);
    area = next;
    return true;
}

std::vector<double> PlanViewTicks(double min, double max, double step)
{
    std::vector<double> ticks;
    // Returns no ticks for a bad step or for more than 10000 intervals, which bounds the loop.
    if (!(step > 0.0) || !std::isfinite(min) || !std::isfinite(max) || (max - min) / step > 10000.0)
        return ticks;
    // Ticks are multiples of step from the first one at or above min, with a 1e-9 step tolerance
    // against rounding. Min -25, max 100 and step 50 give 0, 50, 100; the first tick comes out as
    // -0 and is snapped to 0.
    for (double t = std::ceil(min / step - 1e-9) * step; t <= max + step * 1e-9; t += step)
        ticks.push_back(std::fabs(t) < step * 1e-9 ? 0.0 : t);
    return ticks;
}

QString PlanViewTickLabel(double value, double step, int unit)
{
    const double factor = GetUnitFactor(LengthFamily, unit, 0.0);
    // The step is converted into the display unit so the decimals fit what is shown.
    const double shown = std::fabs(factor > 0.0 ? step / factor : step);
    // Ticks are multiples of the step: the decimals that show the step exactly show them all (at
    // most two beyond its leading digit for an uneven step).
    const int first = SignificantDecimals(0, shown);
    int decimals = first;
    // For example, if SignificantDecimals gives 0 for a step of 2.5, then 2.5 is not whole and 25
    // is, so one decimal is used.
    for (double scaled = shown * std::pow(10.0, decimals);
         decimals < first + 2 && std::fabs(scaled - std::round(scaled)) > 1e-6 * std::max(1.0, scaled);
         scaled = shown * std::pow(10.0, decimals))
        ++decimals;
    return FormatValueUnit(value, LengthFamily, unit, 0, decimals, false);
}

// ---- New image --------------------------------------------------------------------------------

QString RectifiedImageName(bool mosaic, int imageNumber, int newImageCounter)
{
    // Mosaics are numbered by the running counter; single rectifications are named after their
    // source image.
    return mosaic ? QStringLiteral("Mosaic ") + QString::number(newImageCounter)
                  : QStringLiteral("Rectification from image ") + QString::number(imageNumber);
}

void SetRectifiedImageOrientation(ImageParameterSet& set, const TRectificationArea& area, bool mirrorColumns,
                                  bool mirrorRows, int plane)
{
    // The engine samples column j at u = MinU + j ResU and row i at v = MinV + i ResV, and writes a
    // reversed axis from the far end (rows are reversed unless mirrored), so the last sample sits at
    // pixel 0 of a reversed axis: starting there, not at the maximum, mends image coordinates one pixel off.
    const double lastU = area.MinU + (area.Width - 1) * area.ResU;
    const double lastV = area.MinV + (area.Height - 1) * area.ResV;
    const double uStart = mirrorColumns ? lastU : area.MinU;
    const double cs = mirrorColumns ? -1.0 : 1.0;
    // Unmirrored rows count down from the last sampled v, so v = MinV lands on row Height - 1.
    const double vStart = mirrorRows ? area.MinV : lastV;
    const double rs = mirrorRows ? -1.0 : 1.0;
    const double sx = 1.0 / area.ResU;
    const double sy = 1.0 / area.ResV;
    // column = cs sx (u - uStart), row = rs sy (vStart - v)
    SetTransform2D(set.ImageToPixel, -cs * sx * uStart, cs * sx, 0.0, rs * sy * vStart, 0.0, -rs * sy, 0.0, 0.0);
    ExteriorOrientation& exterior = set.Exterior;
    // The identity block makes image coordinates equal plane coordinates u, v.
    SetTransform2D(exterior.ProjectivePar, 0.0, 1.0, 0.0, 0.0, 0.0, 1.0, 0.0, 0.0);
    exterior.CoordSystem = 3;
    exterior.ReferencePlane = static_cast<std::uint8_t>(plane);
    InteriorOrientation& interior = set.Interior;
    interior.Px = area.ResU;
    interior.Py = area.ResV;
    // From the area's minimum, not 0: its image coordinates are plane ones; as a source it lost far columns.
    interior.FormatXmin = area.MinU;
    interior.FormatXmax = area.MinU + area.Width * area.ResU;
    interior.FormatYmin = area.MinV;
    interior.FormatYmax = area.MinV + area.Height * area.ResV;
    interior.FormatWidth = area.Width * area.ResU;
    interior.FormatHeight = area.Height * area.ResV;
    // Pixel counts, not width x Px and height x Py: those are lengths and gave a wrong picture size.
    interior.Sx = area.Width;
    interior.Sy = area.Height;
    // Interior2 and the saved exterior are copies, so the new image starts with matching working
    // and stored parameters.
    set.Interior2 = interior;
    set.SavedExterior = exterior;
}

TRectificationRun RectificationRunFromSettings(const std::vector<TImageRecord*>& images,
                                               const TRectificationArea& area)
{
    TRectificationRun run;
    run.Images = images;
    run.Area = area;
    run.Options = FunctionSettings.RectificationOptions;
    run.Resampling = FunctionSettings.ResamplingType;
    run.Combination = FunctionSettings.ColorCombinations;
    // A stored polynomial order below 1 is raised to 1.
    run.PolynomialDegree = std::max(1, static_cast<int>(FunctionSettings.PolynomialOrder));
    run.FillColor = LayoutSettings.BackgroundColor;
    run.MirrorColumns = FunctionSettings.MirrorColumns != 0;
    run.MirrorRows = FunctionSettings.MirrorRows != 0;
    run.DistortionFlags = LayoutSettings.ImageCorrections;
    return run;
}

RectificationParameters RectificationParametersOf(const TRectificationRun& run, TImageRecord& target)
{
    RectificationParameters p;
    p.Images = run.Images;
    p.Target = &target;
    AreaToSettings(run.Area, p.Area);
    p.Area.ReferencePlane = run.Options.CoordinatePlane;
    p.Dtm = run.Dtm;
    p.TinGrid = run.Mesh;
    p.Resampling = static_cast<std::uint8_t>(run.Resampling);
    p.Combination = static_cast<std::uint8_t>(run.Combination);
    p.Options = run.Options;
    p.PolynomialDegree = run.PolynomialDegree;
    p.Element = run.Element;
    p.FillColor = run.FillColor;
    p.MirrorColumns = run.MirrorColumns;
    // The engine puts v = MinV on row 0 unless it mirrors rows, so the run's flag is inverted to
    // put maximum v on row 0 by default.
    p.MirrorRows = !run.MirrorRows;
    p.DistortionFlags = run.DistortionFlags;
    // Without a target picture the window stays the default QRect.
    if (target.Picture)
        p.Window = QRect(0, 0, target.Picture->Width(), target.Picture->Height());
    return p;
}

int RunRectification(const TRectificationRun& run, TImageRecord& target, TevoServices* progress,
                     const std::function<bool()>& aborted, int stripRows)
{
    const TRectificationArea& area = run.Area;
    if (!target.Picture || !area.Valid() || area.Width < 1 || area.Height < 1)
        return -1;
    RectificationParameters p = RectificationParametersOf(run, target);
    // The engine fills its whole target first, so each strip goes through a picture of its own and
    // its rows are copied into place (rows run from maximum v down unless mirrored).
    p.MirrorRows = false;
    TmcmImage& picture = *target.Picture;
    const int strip = std::max(1, stripRows);
    TImageRecord stripRecord;
    // Example: Height 250 with strips of 100 gives strips at top 0, 100 and 200 of 100, 100 and 50
    // rows, with progress at 40, 80 and 100. Abort is checked before each strip, and strips
    // already copied stay in the target.
    for (int top = 0; top < area.Height; top += strip) {
        if (aborted && aborted())
            return Status::Cancelled;
        const int rows = std::min(strip, area.Height - top);
        stripRecord.Picture = std::make_unique<TmcmImage>(area.Width, rows, picture.ImageFormat());
        if (stripRecord.Picture->IsEmpty())
            return -1;
        // An 8-bit strip takes the target's palette, so its grey indices match when the rows are
        // copied.
        if (picture.BytesPerPixel() == 1)
            stripRecord.Picture->SetPalette(picture.Palette());
        p.Target = &stripRecord;
        // The strip starts at the v of its first row. The engine samples v = MinY + i·ResV, so the
        // rows continue where the previous strip ended.
        p.Area.MinY = area.MinV + top * area.ResV;
        p.Window = QRect(0, 0, area.Width, rows);
        // The engine gets no progress object; this loop reports progress per strip instead.
        const int status = RectifyImages(p, nullptr);
        if (status != 0)
            return status;
        const std::size_t bytes = static_cast<std::size_t>(area.Width) * picture.BytesPerPixel();
        for (int i = 0; i < rows; ++i) {
            // Unmirrored, strip row i goes to target row Height - 1 - (top + i), matching what
            // RectificationParametersOf asks of the engine.
            const int row = run.MirrorRows ? top + i : area.Height - 1 - (top + i);
            std::memcpy(picture.ScanLine(row), stripRecord.Picture->ScanLine(i), bytes);
        }
        if (progress)
            progress->SetProgressPosition(static_cast<int>(std::lround((top + rows) * 100.0 / area.Height)));
    }
    target.Modified = true;
    return 0;
}

// ---- Rectangle around a reference point -------------------------------------------------------

TRectAroundPoint RectAroundPoint(const TRectificationArea& area, double refU, double refV)
{
    // Distances from the reference point to each edge. ApplyRectAroundPoint rebuilds the same
    // bounds from them, so an edit to the point or a distance moves the area.
    return {refU, refV, refU - area.MinU, area.MaxU - refU, refV - area.MinV, area.MaxV - refV};
}

void ApplyRectAroundPoint(const TRectAroundPoint& rect, TRectificationArea& area)
{
    area.MinU = rect.RefU - rect.ToMinU;
    area.MaxU = rect.RefU + rect.ToMaxU;
    area.MinV = rect.RefV - rect.ToMinV;
    area.MaxV = rect.RefV + rect.ToMaxV;
    rectRecount(area);
}

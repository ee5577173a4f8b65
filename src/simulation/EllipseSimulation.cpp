/*
 * Simulates how a 3D circle, or a sphere's outline, appears as an ellipse in each image. Outline
 * points are projected and optionally distorted, an ellipse is fitted, and the fitted centre is
 * compared with the projected circle centre to give the eccentricity. Forward intersections of the
 * fitted centres and of the projected centres over all images then show its effect in 3D. Batch
 * runs repeat this for each object point and write semicolon lines to a protocol file, while
 * TEllipseOutputLog keeps its own log open across runs and writes its header once. Helpers turn
 * typed interval texts into value lists and step through them with optional questions.
 */
#include "EllipseSimulation.h"

#include "CameraModel.h"
#include "EllipseOperator.h"
#include "Geometry.h"
#include "ImageRecord.h"
#include "Intersection.h"
#include "ProgramState.h"
#include "Rotations.h"
#include "Services.h"
#include "StringUnit.h"
#include "TextFiles.h"

#include <cmath>
#include <numbers>

namespace {

constexpr double kEllipseSimRadToDeg = 180.0 / std::numbers::pi;

QString ellipseSimFixed(double value)
{
    return FloatToText(0, 8, value);
}

// The general text form of a real with the program's decimal character, followed by ";".
QString ellipseSimField(double value)
{
    // Fifteen significant digits; the point is replaced when the program's decimal sign differs.
    QString text = QString::number(value, 'g', 15);
    if (DecimalSign() != QLatin1Char('.'))
        text.replace(QLatin1Char('.'), DecimalSign());
    return text + QLatin1Char(';');
}

// With distortion only X and Y are taken from the distorted point, so the other fields set by
// ObjectToImage are kept; false when the projection fails.
bool ellipseSimProject(const ObjectPointRecord& p, ImageParameterSet& set, const TEllipseSimulationSettings& s,
                       ImagePointRecord& q)
{
    if (!ObjectToImage(p, set, q))
        return false;
    if (s.WithDistortion) {
        ImagePointRecord d;
        ApplyDistortion(q, d, set.Interior, s.Corrections);
        q.X = d.X;
        q.Y = d.Y;
    }
    return true;
}

}  // namespace

// Start values come from the points around the current EllipseCentre, which SimulateEllipses sets
// to the projected centre. The points are shifted to that centre and scaled, and the results are
// scaled back. For a = 0.5 the scale is 200, so a fitted offset xm = 0.02 becomes 0.0001.
void FitEllipseScaled(TEllipseRecord& r)
{
    const ImagePointRecord c = r.EllipseCentre;
    double a = 0.0, b = 0.0, theta = 0.0;
    EllipseStartValues(r.Points, c, a, b, theta);
    // The fit's stop rules are absolute steps made for pixels; a target of a fraction of a
    // millimetre would stop long before the micrometre that eccentricities are about. It runs
    // scaled to a semi-axis of 100 units.
    const double scale = a > 1e-30 ? 100.0 / a : 1.0;
    XYcoordinates scaled = r.Points;
    for (ImagePointRecord& q : scaled) {
        q.X = (q.X - c.X) * scale;
        q.Y = (q.Y - c.Y) * scale;
    }
    double xm = 0.0, ym = 0.0, sx = 0.0, sy = 0.0, s0sq = 0.0;
    a *= scale;
    b *= scale;
    int count = static_cast<int>(scaled.size());
    r.FitStatus = AdjustEllipse(scaled, count, xm, ym, a, b, theta, sx, sy, s0sq, false, 0, nullptr);
    // s0 is a ratio (the misfit 1 - u²/a² - v²/b²) and keeps its value; dividing it by the scale
    // squared showed it a/100 times too small.
    r.EllipseCentre.X = c.X + xm / scale;
    r.EllipseCentre.Y = c.Y + ym / scale;
    r.EllipseCentre.SX = sx / scale;
    r.EllipseCentre.SY = sy / scale;
    r.A = a / scale;
    r.B = b / scale;
    r.Theta = theta;
    // A negative s0 squared counts as 0.
    r.S0 = std::sqrt(std::max(s0sq, 0.0));
}

// The rotation matrix is built from the circle's angles on every call. A flat circle's points are
// made once, while a sphere's outline is made per image because it depends on the projection
// centre. At the first failed projection EllipseProjectionFailed is returned, with records holding
// the images done so far.
int SimulateEllipses(const std::vector<TImageRecord*>& images, TEllipseSimulationSettings& settings,
                     const ExteriorOrientation* exterior, bool store, TTextFile* batch,
                     std::vector<TEllipseRecord>& records, XYcoordinates& centreTrack)
{
    records.clear();
    CircleParameters& circle = settings.Circle;
    RotationMatrix(circle.Rotation, 0, circle.Omega, circle.Phi, circle.Kappa);
    const int n = settings.PointCount;
    if (!settings.Sphere)
        CreateCirclePoints(circle, n, 1);
    // One track entry per call, overwritten for each image, so it ends with the last image's
    // fitted centre.
    centreTrack.push_back(ImagePointRecord{});
    const Vector3 centre{circle.Centre.X, circle.Centre.Y, circle.Centre.Z};
    for (TImageRecord* image : images) {
        ImageParameterSet set = image->Orientation;
        // A given exterior orientation replaces that of every image.
        if (exterior)
            set.Exterior = *exterior;
        const Vector3 projectionCentre{set.Exterior.X0, set.Exterior.Y0, set.Exterior.Z0};
        if (settings.Sphere)
            CreateSphereOutlinePoints(circle, projectionCentre, n, 1);
        TEllipseRecord r;
        if (!ellipseSimProject(circle.Centre, set, settings, r.ProjectedCentre))
            return EllipseProjectionFailed;
        r.ProjectedCentre.PointNumber = circle.Centre.PointNumber;
        const ImagePointRecord& c = r.ProjectedCentre;
        for (const ObjectPointRecord& p : circle.Points) {
            ImagePointRecord q;
            if (!ellipseSimProject(p, set, settings, q))
                return EllipseProjectionFailed;
            r.Points.push_back(q);
        }
        r.ImageNumber = image->ImageNumber;
        // The corrections used, or 0; IntersectEllipseCentres removes distortion only from records
        // where this is non-zero.
        r.Distortion = settings.WithDistortion ? settings.Corrections : 0;
        r.Xh = set.Interior.Xh;
        r.Yh = set.Interior.Yh;
        // The fit starts from the projected centre.
        r.EllipseCentre = c;
        FitEllipseScaled(r);
        const double xm = r.EllipseCentre.X, ym = r.EllipseCentre.Y;
        centreTrack.back() = r.EllipseCentre;
        r.Centroid = PointsCentroid(r.Points);
        if (batch)
            batch->WriteLine(EllipseRecordLine(circle.Centre.PointNumber, r));
        // The object distance from the projection centre divided by the image-space distance from
        // the fitted centre's x, y and Ck: centre (3, 4) with Ck 12 gives 13, so a distance of
        // 1300 gives 100.
        const double root = std::sqrt(xm * xm + ym * ym + set.Interior.Ck * set.Interior.Ck);
        r.ImageScale = root > 1e-30 ? Distance3D(centre, projectionCentre) / root : 0.0;
        if (store) {
            if (!image->ImagePoints)
                image->ImagePoints = std::make_unique<TCoordinateListXY>();
            ImagePointRecord e = r.EllipseCentre;
            e.PointCode = EllipseCentreCode;
            // The stored centre's SX and SY carry the eccentricity, projected minus fitted, not
            // sigmas.
            e.SX = c.X - xm;
            e.SY = c.Y - ym;
            AddPointXY(*image->ImagePoints, e);
            if (settings.ContourPoints) {
                // Contour points carry the circle's point number and codes 1, 2, ... in outline
                // order.
                int code = 1;
                for (ImagePointRecord q : r.Points) {
                    q.PointNumber = circle.Centre.PointNumber;
                    q.PointCode = code++;
                    AddPointXY(*image->ImagePoints, q);
                }
            }
            image->Modified = true;
        }
        records.push_back(std::move(r));
    }
    return 0;
}

// a is the largest and b the smallest distance to the centre; theta points from the centre to the
// corner of the points' bounding box at the largest X and Y.
void EllipseStartValues(const XYcoordinates& points, const ImagePointRecord& centre, double& a, double& b,
                        double& theta)
{
    a = 0.0;
    b = 1e20;
    double maxX = -1e20, maxY = -1e20;
    for (const ImagePointRecord& q : points) {
        const double d = Distance2D(q.X, q.Y, centre.X, centre.Y);
        a = std::max(a, d);
        b = std::min(b, d);
        maxX = std::max(maxX, q.X);
        maxY = std::max(maxY, q.Y);
    }
    theta = FullCircleArcTan(maxX - centre.X, maxY - centre.Y);
    // The fit needs two distinct start axes; a circle seen straight on gives equal distances up to
    // the last bits.
    if (a - b <= 1e-12 * a)
        b = a - 0.001;
}

// m points at equal steps of the parametric angle beta, not of arc length, rotated by theta and
// numbered from 1; m <= 0 gives none.
XYcoordinates StarOperatorPoints(const TEllipseRecord& record, int m)
{
    XYcoordinates points;
    const double ct = std::cos(record.Theta), st = std::sin(record.Theta);
    for (int i = 0; i < m; ++i) {
        const double beta = 2.0 * std::numbers::pi * i / m;
        const double u = record.A * std::cos(beta), v = record.B * std::sin(beta);
        ImagePointRecord p;
        p.PointNumber = i + 1;
        p.X = record.EllipseCentre.X + ct * u - st * v;
        p.Y = record.EllipseCentre.Y + st * u + ct * v;
        points.push_back(p);
    }
    return points;
}

// A zero record for an empty list.
ImagePointRecord PointsCentroid(const XYcoordinates& points)
{
    ImagePointRecord c;
    if (points.empty())
        return c;
    for (const ImagePointRecord& p : points) {
        c.X += p.X;
        c.Y += p.Y;
    }
    c.X /= static_cast<double>(points.size());
    c.Y /= static_cast<double>(points.size());
    return c;
}

QString AxisRatioText(double a, double b)
{
    // The ratio a / b as text, or the fixed word when b is 0.
    return b == 0.0 ? QStringLiteral("undefiniert") : FloatToText(0, 3, a / b);
}

// Both lists take every record's number `number` and image number; fewer than two records give
// EllipseTooFewImages.
int IntersectEllipseCentres(const std::vector<TEllipseRecord>& records, int number, ObjectPointRecord& ellipsePoint,
                            ObjectPointRecord& circlePoint)
{
    if (records.size() < 2)
        return EllipseTooFewImages;
    TCoordinateListXY fitted, projected;
    for (const TEllipseRecord& r : records) {
        ImagePointRecord e = r.EllipseCentre, c = r.ProjectedCentre;
        // The intersection takes ideal points: distorted centres put the points centimetres off.
        if (const TImageRecord* image = GetImageRecord(ProjectImages, r.ImageNumber); image && r.Distortion) {
            InteriorOrientation interior = image->Orientation.Interior;
            for (ImagePointRecord* p : {&e, &c}) {
                ImagePointRecord ideal;
                CorrectDistortion(*p, ideal, interior, r.Distortion);
                p->X = ideal.X;
                p->Y = ideal.Y;
            }
        }
        e.ImageNumber = c.ImageNumber = r.ImageNumber;
        e.PointNumber = c.PointNumber = number;
        AddPointXY(fitted, e);
        AddPointXY(projected, c);
    }
    // relative and spatial are shared by both intersections and then discarded.
    double relative = 0.0, spatial = 0.0;
    ellipsePoint.PointNumber = number;
    const int fittedStatus = ForwardIntersection(&fitted, ellipsePoint, true, relative, spatial);
    circlePoint.PointNumber = number;
    const int projectedStatus = ForwardIntersection(&projected, circlePoint, true, relative, spatial);
    // The second status alone hid a failed ellipse-based point, shown and stored as if computed.
    return fittedStatus > 0 ? fittedStatus : projectedStatus;
}

XYZcoordinates EllipseObjectPoints(TEllipseSimulationSettings& settings, const Vector3& viewpoint)
{
    CircleParameters& circle = settings.Circle;
    RotationMatrix(circle.Rotation, 0, circle.Omega, circle.Phi, circle.Kappa);
    if (settings.Sphere)
        CreateSphereOutlinePoints(circle, viewpoint, settings.PointCount, 1);
    else
        CreateCirclePoints(circle, settings.PointCount, 1);
    return circle.Points;
}

// n points on a circle around the circle centre, in the plane normal to the direction from the
// mean projection centre to that centre. The list is empty without projection centres, for n < 1,
// when the centre is at the mean, or when that direction is vertical.
XYZcoordinates EllipseTestObjectPoints(const std::vector<Vector3>& projectionCentres, const CircleParameters& circle,
                                       int n)
{
    XYZcoordinates points;
    if (projectionCentres.empty() || n < 1)
        return points;
    Vector3 mean{0.0, 0.0, 0.0};
    for (const Vector3& p : projectionCentres) {
        mean.X += p.X / double(projectionCentres.size());
        mean.Y += p.Y / double(projectionCentres.size());
        mean.Z += p.Z / double(projectionCentres.size());
    }
    Vector3 axis{circle.Centre.X - mean.X, circle.Centre.Y - mean.Y, circle.Centre.Z - mean.Z}, radial;
    if (!Vector3Normalize(axis, axis))
        return points;
    // radial is horizontal; binormal is a unit vector because axis and radial are unit vectors and
    // normal to each other.
    Vector3Cross(axis, Vector3{0.0, 0.0, 1.0}, radial);
    if (!Vector3Normalize(radial, radial))
        return points;
    Vector3 binormal;
    Vector3Cross(axis, radial, binormal);
    for (int i = 0; i < n; ++i) {
        // The radius vector turned about the axis (Rodrigues with the axis normal to it).
        const double t = 2.0 * std::numbers::pi * i / n;
        const double cr = circle.Radius * std::cos(t), sr = circle.Radius * std::sin(t);
        ObjectPointRecord p;
        p.PointNumber = i + 1;
        p.PointCode = EllipseTestObjectCode;
        p.X = circle.Centre.X + cr * radial.X + sr * binormal.X;
        p.Y = circle.Centre.Y + cr * radial.Y + sr * binormal.Y;
        p.Z = circle.Centre.Z + cr * radial.Z + sr * binormal.Z;
        points.push_back(p);
    }
    return points;
}

// Records whose image number is not in ProjectImages are skipped and not counted.
int StoreEllipseCentres(const std::vector<TEllipseRecord>& records, bool fittedCentres)
{
    int stored = 0;
    for (const TEllipseRecord& r : records) {
        TImageRecord* image = GetImageRecord(ProjectImages, r.ImageNumber);
        if (!image)
            continue;
        if (!image->ImagePoints)
            image->ImagePoints = std::make_unique<TCoordinateListXY>();
        // Each centre keeps the number it was made for; the last-read Pt.No. may since have changed.
        AddPointXY(*image->ImagePoints, fittedCentres ? r.EllipseCentre : r.ProjectedCentre);
        image->Modified = true;
        ++stored;
    }
    return stored;
}

// False when a text does not convert, when the maximum is below the minimum, or when the step is
// not positive (NaN too); interval is changed only on success.
bool ReadSimulationInterval(const QString& minimum, const QString& maximum, const QString& delta,
                            TSimulationInterval& interval)
{
    double lo = 0.0, hi = 0.0, step = 0.0;
    if (!TypedTextToFloat(minimum, lo) || !TypedTextToFloat(maximum, hi) || !TypedTextToFloat(delta, step))
        return false;
    if (hi < lo || !(step > 0.0))
        return false;
    interval.Minimum = lo;
    interval.Maximum = hi;
    interval.Delta = step;
    return true;
}

// 0 .. 1 in steps of 0.1 gives steps near 10; the tolerance makes last 10, so 11 values. A million
// steps or more, or a step count that is not finite, gives an empty list.
std::vector<double> IntervalValues(const TSimulationInterval& interval)
{
    std::vector<double> values;
    if (!(interval.Delta > 0.0) || interval.Maximum < interval.Minimum)
        return values;
    // Counted from the minimum, so that steps do not add up rounding errors; a tiny tolerance keeps
    // the maximum itself when it is a whole number of steps away.
    const double steps = (interval.Maximum - interval.Minimum) / interval.Delta;
    const double last = std::floor(steps + 1e-9);
    if (!(last < 1e6))
        return values;
    for (int i = 0; i <= static_cast<int>(last); ++i)
        values.push_back(interval.Minimum + i * interval.Delta);
    return values;
}

QString IntervalValueText(double value)
{
    // Whole numbers read back changed on an unchanged OK: 0.5 became 1 and a step of 0.1 became 0.
    QString text = QString::number(value, 'f', 10);
    while (text.contains(QLatin1Char('.')) && (text.endsWith(QLatin1Char('0')) || text.endsWith(QLatin1Char('.'))))
        text.chop(1);
    if (DecimalSign() != QLatin1Char('.'))
        text.replace(QLatin1Char('.'), DecimalSign());
    return text;
}

// step is called for each value in order until it returns false, and that value is not counted.
// After each counted step ask is called unless it is empty or All was answered; Abort stops.
// Returns the count of steps done.
int RunIntervalSteps(const std::vector<double>& values, const std::function<bool(double)>& step,
                     const std::function<IntervalAnswer()>& ask)
{
    bool asking = static_cast<bool>(ask);
    int done = 0;
    for (std::size_t i = 0; i < values.size(); ++i) {
        if (!step(values[i]))
            break;
        ++done;
        if (asking) {
            const IntervalAnswer answer = ask();
            if (answer == IntervalAnswer::Abort)
                break;
            if (answer == IntervalAnswer::All)
                asking = false;
        }
    }
    return done;
}

QString EllipseCircleLine(const TEllipseSimulationSettings& settings)
{
    const CircleParameters& c = settings.Circle;
    const QString s = QStringLiteral(";");
    // The angles are written as stored, unlike the output log, which turns them into degrees.
    return QStringLiteral("3D-Circle;") + QString::number(c.Centre.PointNumber) + s + ellipseSimFixed(c.Centre.X) + s
           + ellipseSimFixed(c.Centre.Y) + s + ellipseSimFixed(c.Centre.Z) + s + ellipseSimFixed(c.Radius) + s
           + ellipseSimFixed(c.Omega) + s + ellipseSimFixed(c.Phi) + s + ellipseSimFixed(c.Kappa);
}

QString EllipseRecordLine(int pointNumber, const TEllipseRecord& r)
{
    const QString s = QStringLiteral(";");
    const ImagePointRecord& e = r.EllipseCentre;
    return QStringLiteral("Ellipse;") + QString::number(pointNumber) + s + QString::number(r.ImageNumber) + s
           + ellipseSimFixed(e.X) + s + ellipseSimFixed(e.Y) + s + ellipseSimFixed(e.SX) + s + ellipseSimFixed(e.SY) + s
           + ellipseSimFixed(r.A) + s + ellipseSimFixed(r.B) + s + ellipseSimFixed(r.Theta) + s
           + QString::number(r.FitStatus) + s + ellipseSimFixed(r.ProjectedCentre.X - e.X) + s
           + ellipseSimFixed(r.ProjectedCentre.Y - e.Y);
}

QString EllipseXYZLine(const char* kind, const ObjectPointRecord& p, const ObjectPointRecord& nominal)
{
    const QString s = QStringLiteral(";");
    // The last three fields are nominal minus computed coordinates.
    return QLatin1String(kind) + s + QString::number(p.PointNumber) + s + ellipseSimFixed(p.X) + s
           + ellipseSimFixed(p.Y) + s + ellipseSimFixed(p.Z) + s + ellipseSimFixed(p.SX) + s + ellipseSimFixed(p.SY) + s
           + ellipseSimFixed(p.SZ) + s + ellipseSimFixed(nominal.X - p.X) + s + ellipseSimFixed(nominal.Y - p.Y) + s
           + ellipseSimFixed(nominal.Z - p.Z);
}

// A batch file that did not open or was not written went unsaid: nothing simulated, or a stale file.
int OpenEllipseBatchFile(TTextFile& file)
{
    const QString path = ProtocolFileName(QStringLiteral("Eccentricity.txt"));
    // The file is rewritten; the status of a failed open is reported here and also returned.
    const int opened = file.Open(path, tmRewrite);
    if (opened != 0)
        ReportProtocolStatus(path, opened);
    return opened;
}

// The file must be open. For each point the circle centre takes the point's number and
// coordinates, while radius and angles stay as set, and a circle line is written before
// simulating. The run stops at a failed simulation or a false progress answer. The file is closed
// and its status reported and returned in every case.
int RunEllipseBatch(TTextFile& file, const std::vector<TImageRecord*>& images, TEllipseSimulationSettings& settings,
                    const ExteriorOrientation* exterior, const XYZcoordinates& points, bool store,
                    TCoordinateListXYZ* target, std::vector<TEllipseRecord>& records, XYcoordinates& centreTrack,
                    const std::function<bool(int done, int count)>& progress, TEllipseIntersection* last)
{
    int done = 0;
    for (const ObjectPointRecord& point : points) {
        // progress gets the number of points started so far and the total; false stops before this
        // point.
        if (progress && !progress(done++, int(points.size())))
            break;
        ObjectPointRecord& centre = settings.Circle.Centre;
        centre.PointNumber = point.PointNumber;
        centre.X = point.X;
        centre.Y = point.Y;
        centre.Z = point.Z;
        file.WriteLine(EllipseCircleLine(settings));
        if (SimulateEllipses(images, settings, exterior, store, &file, records, centreTrack) != 0)
            break;
        // With one image there is nothing to intersect; only the circle and ellipse lines are
        // written.
        if (images.size() < 2)
            continue;
        ObjectPointRecord ellipsePoint, circlePoint;
        const int intersected = IntersectEllipseCentres(records, centre.PointNumber, ellipsePoint, circlePoint);
        // Its own centre: a later point's failed projection leaves the settings on that point.
        if (last)
            *last = TEllipseIntersection{ellipsePoint, circlePoint, centre, intersected};
        file.WriteLine(EllipseXYZLine("XYZ Circle", circlePoint, centre));
        file.WriteLine(EllipseXYZLine("XYZ Ellipse", ellipsePoint, centre));
        // A failed intersection's point and differences would be stored as measured data.
        if (target && intersected <= 0) {
            ObjectPointRecord q = ellipsePoint;
            q.SX = centre.X - q.X;
            q.SY = centre.Y - q.Y;
            q.SZ = centre.Z - q.Z;
            AddPointXYZ(*target, q);
        }
    }
    const QString path = file.FileName();
    const int closed = file.Close();
    ReportProtocolStatus(path, closed);
    return closed;
}

// The log opens on the first WriteRun, writes a header from the Circle, Coordinates and Ellipse
// flags, and stays open until Close or destruction.
TEllipseOutputLog::TEllipseOutputLog() = default;
TEllipseOutputLog::~TEllipseOutputLog()
{
    Close();
}

bool TEllipseOutputLog::IsOpen() const
{
    return file_ && file_->IsOpen();
}

void TEllipseOutputLog::Close()
{
    if (file_ && file_->IsOpen()) {
        const QString path = file_->FileName();
        ReportProtocolStatus(path, file_->Close());
    }
    // Reset even when the file was not open, so the next WriteRun opens afresh.
    file_.reset();
}

bool TEllipseOutputLog::WriteRun(const QString& fileName, const CircleParameters& c,
                                 const std::vector<TEllipseRecord>& records, const ObjectPointRecord& ellipsePoint,
                                 const ObjectPointRecord& nominal)
{
    if (!IsOpen()) {
        // A log that did not open or commit went unsaid: run after run, nothing logged and nothing told.
        if (fileName.isEmpty()) {
            // Said once; toldNoName_ is cleared only when a later open succeeds.
            if (!toldNoName_)
                Services().ReportProtocolFailure(
                    QStringLiteral("The protocol of this calculation was not written:\rThe output log has no file name."));
            toldNoName_ = true;
            return false;
        }
        file_ = std::make_unique<TTextFile>();
        const QString path = ProtocolFileName(fileName);
        if (const int opened = file_->Open(path, tmRewrite); opened != 0) {
            // The file is dropped so that the next WriteRun tries to open it again.
            file_.reset();
            ReportProtocolStatus(path, opened);  // told once until the file is written
            return false;
        }
        toldNoName_ = false;
        QString header;
        if (Circle)
            header += QStringLiteral("Circle X;Circle Y;Circle Z;Radius;Omega;Phi;Kappa;");
        if (Coordinates)
            header += QStringLiteral(
                "3Dpoint X;3Dpoint Y;3Dpoint Z;Sigma X;Sigma Y;Sigma Z;Delta X;Delta Y;Delta Z;");
        if (Ellipse)
            header += QStringLiteral("Center x;Center y;A;B;Alpha;Ellipse x;Ellipse y;Eccentricity x;Eccentricity y;");
        file_->WriteLine(header);
    }
    QString line;
    if (Circle)
        line += ellipseSimField(c.Centre.X) + ellipseSimField(c.Centre.Y) + ellipseSimField(c.Centre.Z)
                + ellipseSimField(c.Radius) + ellipseSimField(c.Omega * kEllipseSimRadToDeg)
                + ellipseSimField(c.Phi * kEllipseSimRadToDeg) + ellipseSimField(c.Kappa * kEllipseSimRadToDeg);
    if (Coordinates) {
        const ObjectPointRecord& p = ellipsePoint;
        line += ellipseSimField(p.X) + ellipseSimField(p.Y) + ellipseSimField(p.Z) + ellipseSimField(p.SX)
                + ellipseSimField(p.SY) + ellipseSimField(p.SZ) + ellipseSimField(nominal.X - p.X)
                + ellipseSimField(nominal.Y - p.Y) + ellipseSimField(nominal.Z - p.Z);
    }
    const auto block = [](const TEllipseRecord& r) {
        const ImagePointRecord& pc = r.ProjectedCentre;
        const ImagePointRecord& e = r.EllipseCentre;
        // Angles in degrees; the last two fields are the eccentricity, projected minus fitted.
        return ellipseSimField(pc.X) + ellipseSimField(pc.Y) + ellipseSimField(r.A) + ellipseSimField(r.B)
               + ellipseSimField(r.Theta * kEllipseSimRadToDeg) + ellipseSimField(e.X) + ellipseSimField(e.Y)
               + ellipseSimField(pc.X - e.X) + ellipseSimField(pc.Y - e.Y);
    };
    // With circle or coordinate columns only the first image's ellipse block joins the run line.
    // With ellipse columns alone each image gets its own line, followed by the empty run line.
    if (Ellipse && !records.empty()) {
        if (Circle || Coordinates) {
            line += block(records.front());
        } else {
            for (const TEllipseRecord& r : records)
                file_->WriteLine(block(r));
        }
    }
    file_->WriteLine(line);
    return true;
}

/*
 * Runs a Monte-Carlo check of forward intersection on project images. mciCollectImagePoints
 * gathers each usable object point's image observations once. Every run then optionally redraws
 * the orientations from saved values, adds noise to the observations and intersects each point
 * again in mciIntersect, which sums deviations from the point's first successful result, while
 * checked point pairs are compared as distances. mciStatistics turns the sums into means and
 * standard deviations; the result can be written as a protocol and stored as a new body. Two scope
 * guards restore the project's orientations and the intersection print level when the run block is
 * left, cancelled or not.
 */
#include "IntersectionSimulation.h"

#include "Bodies.h"
#include "CameraModel.h"
#include "ImageRecord.h"
#include "Intersection.h"
#include "Noise.h"
#include "PointCloud.h"
#include "ProgramState.h"
#include "Rotations.h"
#include "Settings.h"
#include "StatusCodes.h"
#include "StringUnit.h"
#include "TextFiles.h"
#include "Units.h"

#include <QElapsedTimer>

#include <algorithm>
#include <cmath>
#include <memory>
#include <utility>

namespace {

// One image point of a point in one image, before noise.
struct MciImagePoint {
    // Points to a record of ProjectImages, whose current, possibly perturbed orientation is used
    // at intersection time.
    TImageRecord* Image = nullptr;
    double X = 0.0, Y = 0.0;
};

// A point with its image points and running sums, relative to its first successful run so that
// identical runs give exactly zero deviations.
struct MciPointWork {
    ObjectPointRecord Nominal;
    std::vector<MciImagePoint> Rays;
    int Successful = 0, Failed = 0;
    // Reference of the first successful run: the sums below hold deviations from it, so they stay
    // small and identical runs sum to exactly zero.
    double FirstX = 0, FirstY = 0, FirstZ = 0;
    double SumX = 0, SumY = 0, SumZ = 0;
    double SqX = 0, SqY = 0, SqZ = 0;
    // Summed over successful runs only and divided by their count in mciStatistics.
    Matrix3x3 CovarianceSum{};
    int FirstNumber = 0, FirstCode = 0;
    // Filled only when runs are kept, one entry per successful run.
    std::vector<TSimulationRunPoint> Runs;
    // This run's result.
    bool RunOk = false;
    double RunX = 0, RunY = 0, RunZ = 0;
};

// Every project image's orientation, written back however the calculation ends.
class MciSavedOrientations {
public:
    MciSavedOrientations()
    {
        // Every project image is saved, not only the chosen ones, so every orientation the run may
        // change is restored.
        for (int i = 0; i < ProjectImages.Count(); ++i)
            if (TImageRecord* image = ProjectImages.Object(i))
                saved_.emplace_back(image, image->Orientation);
    }
    ~MciSavedOrientations()
    {
        for (auto& [image, set] : saved_)
            image->Orientation = set;
    }
    MciSavedOrientations(const MciSavedOrientations&) = delete;
    MciSavedOrientations& operator=(const MciSavedOrientations&) = delete;

    // Orientations drawn afresh from the saved values, never accumulated over runs.
    void Perturb(const FunctionParameters& s, bool interior, bool exterior)
    {
        const double k = s.MaxSigmaLevel;
        for (auto& [image, set] : saved_) {
            if (interior) {
                InteriorOrientation& io = image->Orientation.Interior;
                const InteriorOrientation& o = set.Interior;
                // Each value is drawn from the saved one, never from the current one, so the noise
                // does not accumulate over runs.
                io.Ck = AddNoise(s.PrincDistNoise, true, true, o.Ck, k);
                io.Xh = AddNoise(s.PrincPtXNoise, true, true, o.Xh, k);
                io.Yh = AddNoise(s.PrincPtYNoise, true, true, o.Yh, k);
                io.A1 = AddNoise(s.A1Noise, true, true, o.A1, k);
                io.A2 = AddNoise(s.A2Noise, true, true, o.A2, k);
                io.A3 = AddNoise(s.A3Noise, true, true, o.A3, k);
                io.B1 = AddNoise(s.B1Noise, true, true, o.B1, k);
                io.B2 = AddNoise(s.B2Noise, true, true, o.B2, k);
                io.C1 = AddNoise(s.C1Noise, true, true, o.C1, k);
                io.C2 = AddNoise(s.C2Noise, true, true, o.C2, k);
            }
            if (exterior) {
                ExteriorOrientation& e = image->Orientation.Exterior;
                const ExteriorOrientation& o = set.Exterior;
                e.X0 = AddNoise(s.NoiseX0, true, true, o.X0, k);
                e.Y0 = AddNoise(s.NoiseY0, true, true, o.Y0, k);
                e.Z0 = AddNoise(s.NoiseZ0, true, true, o.Z0, k);
                e.Omega = AddNoise(s.NoiseOmega, true, true, o.Omega, k);
                e.Phi = AddNoise(s.NoisePhi, true, true, o.Phi, k);
                e.Kappa = AddNoise(s.NoiseKappa, true, true, o.Kappa, k);
                // The angles alone changed, so the stored matrix is rebuilt from them in the
                // image's rotation order to keep the two in step.
                RotationMatrix(e.RotationMatrix, e.RotationOrder, e.Omega, e.Phi, e.Kappa);
            }
        }
    }

private:
    std::vector<std::pair<TImageRecord*, ImageParameterSet>> saved_;
};

// No intersection protocol per point and run.
class MciQuietIntersection {
public:
    // The current level is saved and zeroed; the destructor puts it back, so leaving the scope
    // early still restores it.
    MciQuietIntersection() : level_(FunctionSettings.AdjustmentPar[IntersectionAdjustment].PrintLevel)
    {
        FunctionSettings.AdjustmentPar[IntersectionAdjustment].PrintLevel = 0;
    }
    ~MciQuietIntersection() { FunctionSettings.AdjustmentPar[IntersectionAdjustment].PrintLevel = level_; }
    MciQuietIntersection(const MciQuietIntersection&) = delete;
    MciQuietIntersection& operator=(const MciQuietIntersection&) = delete;

private:
    decltype(FunctionSettings.AdjustmentPar[0].PrintLevel) level_;
};

// The image points of every usable object point: projected into the image (a first test against the
// format widened by 10 % of its size on each side, then inside the format) or the measured ones.
// Multiplying the bounds (0.9 xmin, 1.1 xmax) moved a negative minimum inward: points inside the format were lost.
void mciCollectImagePoints(const TIntersectionSimulationInput& input, std::vector<MciPointWork>& points,
                           int& count)
{
    count = 0;
    std::vector<TImageRecord*> images;
    // Image numbers with no project record are skipped without notice.
    for (int number : input.Images)
        if (TImageRecord* image = GetImageRecord(ProjectImages, number))
            images.push_back(image);
    for (const ObjectPointRecord& p : input.Object->Points->Points) {
        // Switched-off points never enter the work list, so they appear in no result.
        if (p.PointOff != 0)
            continue;
        MciPointWork work;
        work.Nominal = p;
        for (TImageRecord* image : images) {
            if (input.CreateImageCoordinates) {
                ImagePointRecord q, pixel;
                // A point must pass both tests; only the second projection, with or without
                // distortion as chosen, is kept as the observation.
                if (!ProjectObjectPoint(*image, p, q, false, pixel) || !IsInImageFormat(*image, q, 0.1))
                    continue;
                if (!ProjectObjectPoint(*image, p, q, input.ApplyDistortion, pixel) || !IsInImageFormat(*image, q, 0.0))
                    continue;
                work.Rays.push_back({image, q.X, q.Y});
            } else if (image->ImagePoints) {
                ImagePointRecord q;
                // A negative result means the image has no measurement of this point.
                if (FindPointXY(*image->ImagePoints, p.PointNumber, q) >= 0)
                    work.Rays.push_back({image, q.X, q.Y});
            }
        }
        count += static_cast<int>(work.Rays.size());
        // Points with fewer than two rays are kept too: every run then fails for them and they are
        // listed with failures.
        points.push_back(std::move(work));
    }
}

void mciIntersect(MciPointWork& work, const TIntersectionSimulationInput& input, const FunctionParameters& s,
                  TCoordinateListXY& rays, bool keepRuns)
{
    // The buffer is shared by all points and runs and is cleared before each point's rays are
    // added.
    rays.Points.clear();
    const double k = s.MaxSigmaLevel;
    for (const MciImagePoint& r : work.Rays) {
        ImagePointRecord m;
        m.PointNumber = work.Nominal.PointNumber;
        m.ImageNumber = r.Image->ImageNumber;
        m.X = r.X;
        m.Y = r.Y;
        // Noise is applied to the collected coordinates afresh each run, so it never builds up.
        m.X = AddNoise(s.SigmaXpic, true, true, m.X, k);
        m.Y = AddNoise(s.SigmaYpic, true, true, m.Y, k);
        if (input.CorrectDistortion) {
            ImagePointRecord corrected = m;
            // The correction uses the image's current interior orientation, which may have been
            // perturbed this run.
            CorrectDistortion(m, corrected, r.Image->Orientation.Interior, LayoutSettings.ImageCorrections);
            m.X = corrected.X;
            m.Y = corrected.Y;
        }
        rays.Points.push_back(m);
    }
    rays.Count = static_cast<int>(rays.Points.size());
    ObjectPointRecord point = work.Nominal;
    double relative = 0, spatial = 0;
    const int status =
        rays.Count >= 2 ? ForwardIntersection(&rays, point, false, relative, spatial) : Status::TooFewObservations;
    // Zero and negative statuses both count as a successful intersection.
    work.RunOk = status <= 0;
    if (!work.RunOk) {
        ++work.Failed;
        return;
    }
    work.RunX = point.X;
    work.RunY = point.Y;
    work.RunZ = point.Z;
    // The first success is its own reference, so its deviation is 0.
    if (work.Successful == 0) {
        work.FirstX = point.X;
        work.FirstY = point.Y;
        work.FirstZ = point.Z;
        work.FirstNumber = point.PointNumber;
        work.FirstCode = point.PointCode;
    }
    ++work.Successful;
    // First X 10.0 and later runs 10.2 and 9.9 give dx 0, 0.2 and -0.1: SumX 0.1, SqX 0.05.
    const double dx = point.X - work.FirstX, dy = point.Y - work.FirstY, dz = point.Z - work.FirstZ;
    work.SumX += dx;
    work.SumY += dy;
    work.SumZ += dz;
    work.SqX += dx * dx;
    work.SqY += dy * dy;
    work.SqZ += dz * dz;
    for (int i = 1; i <= 3; ++i)
        for (int j = 1; j <= 3; ++j)
            work.CovarianceSum(i, j) += point.Covariance(i, j);
    if (keepRuns)
        work.Runs.push_back({point.X, point.Y, point.Z});
}

// Population standard deviation from the sum and sum of squares of deviations, with n > 0
// required; the max guards rounding below zero. Sum 0.1, squares 0.05, n 3 give sqrt(0.01667 -
// 0.00111) = 0.1247.
double mciSigma(double sum, double squares, int n)
{
    const double mean = sum / n;
    return std::sqrt(std::max(0.0, squares / n - mean * mean));
}

// Failed runs hold coordinates 0: averaged over all N runs they pulled means towards the origin and
// inflated the sigmas, so each point's statistics use its successful runs.
void mciStatistics(std::vector<MciPointWork>& work, TIntersectionSimulationResult& r)
{
    double sumSX = 0, sumSY = 0, sumSZ = 0, sumDX = 0, sumDY = 0, sumDZ = 0;
    for (MciPointWork& w : work) {
        // A point is listed with failures even if some of its runs succeeded; points with no
        // success appear only here.
        if (w.Failed > 0)
            r.PointsWithFailures.push_back(w.Nominal.PointNumber);
        if (w.Successful == 0)
            continue;
        const int n = w.Successful;
        TSimulatedPoint p;
        p.Successful = n;
        p.Failed = w.Failed;
        p.Mean = w.Nominal;
        // Number and code come from the first successful intersection result, not from the nominal
        // point.
        p.Mean.PointNumber = w.FirstNumber;
        p.Mean.PointCode = w.FirstCode;
        // With the example deviations, mean X = 10.0 + 0.1 / 3 = 10.0333.
        p.Mean.X = w.FirstX + w.SumX / n;
        p.Mean.Y = w.FirstY + w.SumY / n;
        p.Mean.Z = w.FirstZ + w.SumZ / n;
        for (int i = 1; i <= 3; ++i)
            for (int j = 1; j <= 3; ++j)
                p.Mean.Covariance(i, j) = w.CovarianceSum(i, j) / n;
        p.Mean.SX = mciSigma(w.SumX, w.SqX, n);
        p.Mean.SY = mciSigma(w.SumY, w.SqY, n);
        p.Mean.SZ = mciSigma(w.SumZ, w.SqZ, n);
        p.Nominal = w.Nominal;
        // The nominal point's sigma fields are reused to hold nominal minus mean.
        p.Nominal.SX = w.Nominal.X - p.Mean.X;
        p.Nominal.SY = w.Nominal.Y - p.Mean.Y;
        p.Nominal.SZ = w.Nominal.Z - p.Mean.Z;
        p.Spatial = std::sqrt(p.Mean.SX * p.Mean.SX + p.Mean.SY * p.Mean.SY + p.Mean.SZ * p.Mean.SZ);
        p.Runs = std::move(w.Runs);
        // The first point with results always sets MaxError, even when its error is 0.
        if (p.Spatial > r.MaxError || r.Points.empty()) {
            r.MaxError = p.Spatial;
            r.MaxErrorPoint = p.Mean.PointNumber;
        }
        sumSX += p.Mean.SX * p.Mean.SX;
        sumSY += p.Mean.SY * p.Mean.SY;
        sumSZ += p.Mean.SZ * p.Mean.SZ;
        r.MaxSX = std::max(r.MaxSX, p.Mean.SX);
        r.MaxSY = std::max(r.MaxSY, p.Mean.SY);
        r.MaxSZ = std::max(r.MaxSZ, p.Mean.SZ);
        sumDX += p.Nominal.SX * p.Nominal.SX;
        sumDY += p.Nominal.SY * p.Nominal.SY;
        sumDZ += p.Nominal.SZ * p.Nominal.SZ;
        r.MaxDX = std::max(r.MaxDX, p.Nominal.SX);
        r.MaxDY = std::max(r.MaxDY, p.Nominal.SY);
        r.MaxDZ = std::max(r.MaxDZ, p.Nominal.SZ);
        r.Points.push_back(std::move(p));
    }
    const double j = static_cast<double>(r.Points.size());
    if (j > 0) {
        // The summary sigma is the root mean square of the per-point sigmas over points with
        // results.
        r.SX = std::sqrt(sumSX / j);
        r.SY = std::sqrt(sumSY / j);
        r.SZ = std::sqrt(sumSZ / j);
        r.RmsX = std::sqrt(sumDX / j);
        r.RmsY = std::sqrt(sumDY / j);
        r.RmsZ = std::sqrt(sumDZ / j);
    }
}

QString mciValue(double value)
{
    return FormatValueUnit(value, LengthFamily, LayoutSettings.MetricUnitsObject, 0, LayoutSettings.DecimalsObject,
                           false);
}

}  // namespace

int RunIntersectionSimulation(const TIntersectionSimulationInput& input, const FunctionParameters& settings,
                              TIntersectionSimulationResult& result, const TSimulationProgress& progress)
{
    // The result is reset first, so nothing from an earlier call survives an early return.
    result = TIntersectionSimulationResult{};
    // Fewer than two chosen images and no runs both return NoImages.
    if (input.Images.size() < 2 || input.Runs < 1)
        return result.Status = Status::NoImages;
    if (!input.Object || !input.Object->Points || input.Object->Points->Points.empty())
        return result.Status = Status::NoObject;

    std::vector<MciPointWork> work;
    mciCollectImagePoints(input, work, result.ImagePoints);

    // Distance rows: checked, both points in the object.
    struct RowEnds {
        int A = -1, B = -1;
    };
    // Kept parallel to result.Distances: the same index gives a row's two work indices.
    std::vector<RowEnds> ends;
    if (input.LengthErrors) {
        for (const TSimulationDistanceRow& row : input.Distances) {
            TSimulatedDistance d;
            d.Name = row.Name;
            RowEnds e;
            // If a point number occurs twice, the last occurrence wins.
            for (int i = 0; i < static_cast<int>(work.size()); ++i) {
                if (work[size_t(i)].Nominal.PointNumber == row.PointA)
                    e.A = i;
                if (work[size_t(i)].Nominal.PointNumber == row.PointB)
                    e.B = i;
            }
            // Unused rows still stay in the result, so indices match the input rows.
            d.Used = row.Checked && e.A >= 0 && e.B >= 0;
            if (d.Used) {
                const ObjectPointRecord& a = work[size_t(e.A)].Nominal;
                const ObjectPointRecord& b = work[size_t(e.B)].Nominal;
                d.Nominal = std::sqrt((a.X - b.X) * (a.X - b.X) + (a.Y - b.Y) * (a.Y - b.Y) + (a.Z - b.Z) * (a.Z - b.Z));
            }
            result.Distances.push_back(d);
            ends.push_back(e);
        }
    }

    {
        // Both guards end with this block, so orientations and print level are restored before the
        // statistics and the report, and on cancel as well.
        MciSavedOrientations saved;
        MciQuietIntersection quiet;
        const bool interior = settings.UseInteriorNoise != 0, exterior = settings.UseOrientationNoise != 0;
        TCoordinateListXY rays;
        QElapsedTimer clock;
        clock.start();
        for (int k = 0; k < input.Runs; ++k) {
            // Without orientation noise the saved orientations stay in place for every run.
            if (interior || exterior)
                saved.Perturb(settings, interior, exterior);
            for (MciPointWork& w : work)
                mciIntersect(w, input, settings, rays, input.KeepRuns);
            for (size_t i = 0; i < result.Distances.size(); ++i) {
                TSimulatedDistance& d = result.Distances[i];
                if (!d.Used)
                    continue;
                const MciPointWork& a = work[size_t(ends[i].A)];
                const MciPointWork& b = work[size_t(ends[i].B)];
                // A failed end lies at 0,0,0: the false length it gives is left out of dL.
                if (!a.RunOk || !b.RunOk)
                    continue;
                const double length = std::sqrt((a.RunX - b.RunX) * (a.RunX - b.RunX) + (a.RunY - b.RunY) * (a.RunY - b.RunY)
                                                + (a.RunZ - b.RunZ) * (a.RunZ - b.RunZ));
                // Largest starts at 0, so it stays 0 when every simulated length exceeds the
                // nominal one.
                const double dev = d.Nominal - length;
                d.Sum += dev;
                d.Largest = std::max(d.Largest, dev);
                ++d.Count;
            }
            // Set before the progress call, so a cancelled result still tells how many runs
            // finished.
            result.RunsDone = k + 1;
            if (progress && !progress(k + 1, input.Runs, clock.elapsed()))
                return result.Status = Status::Cancelled;
        }
    }

    mciStatistics(work, result);
    double largestSum = 0;
    for (TSimulatedDistance& d : result.Distances) {
        // Rows with no positive nominal length or no run with both ends stay invalid and leave the
        // summary untouched.
        if (!(d.Nominal > 0) || d.Count == 0)
            continue;
        d.Valid = true;
        d.MeanDeviation = d.Sum / d.Count;  // over the runs that found both ends
        // The summary MeanDeviation averages the rows' largest deviations, not their means:
        // Largest 0.3 and 0.1 give 0.2.
        largestSum += d.Largest;
        ++result.DeviationRows;
        if (result.MaxDeviationName.isEmpty() || d.Largest > result.MaxDeviation) {
            result.MaxDeviation = d.Largest;
            result.MaxDeviationName = d.Name;
        }
    }
    if (result.DeviationRows > 0)
        result.MeanDeviation = largestSum / result.DeviationRows;

    if (!input.ReportFile.isEmpty()) {
        TTextFile file;
        bool opened = false;
        int status = 0;
        OpenTextFile(file, input.ReportFile, tmRewrite, opened, status);
        // A report file that cannot be opened is skipped without changing the status.
        if (opened) {
            for (const QString& line : IntersectionSimulationProtocol(input.Object->Body, input.Object->Points->Count,
                                                                      input.Runs, result))
                file.WriteLine(line);
            file.Commit();
        }
    }
    return result.Status = 0;
}

QString RemainingTimeText(qint64 elapsedMs, int done, int runs)
{
    // Average milliseconds per finished run, truncated, times the runs left: 30000 ms after 10 of
    // 100 runs gives 3000 * 90 = 270000 ms, shown as 0h 4m 30s. With no run done it is 0.
    const qint64 r = done > 0 ? (elapsedMs / done) * std::max(0, runs - done) : 0;
    const qint64 hours = r / 3600000, minutes = (r % 3600000) / 60000, seconds = (r % 60000) / 1000;
    return QString::number(hours) + QStringLiteral("h ") + QString::number(minutes) + QStringLiteral("m ")
           + FloatToText(0, 2, static_cast<double>(seconds)) + QStringLiteral("s");
}

QStringList IntersectionSimulationProtocol(const QString& objectName, int objectPoints, int runs,
                                           const TIntersectionSimulationResult& r)
{
    const QString max = QStringLiteral("   Max. = ");
    QStringList lines{QStringLiteral("Result of Monte-Carlo simulation for Intersection"),
                      QString(),
                      QStringLiteral("Object = ") + objectName,
                      QStringLiteral("Number of points = ") + QString::number(objectPoints),
                      QString(),
                      QStringLiteral("Iterations = ") + QString::number(runs),
                      QStringLiteral("Standard deviation"),
                      QStringLiteral("sX = ") + mciValue(r.SX) + max + mciValue(r.MaxSX),
                      QStringLiteral("sY = ") + mciValue(r.SY) + max + mciValue(r.MaxSY),
                      QStringLiteral("sZ = ") + mciValue(r.SZ) + max + mciValue(r.MaxSZ),
                      QStringLiteral("Max. error = ") + mciValue(r.MaxError),
                      QStringLiteral("at point no. = ") + QString::number(r.MaxErrorPoint),
                      QStringLiteral("RMS"),
                      QStringLiteral("RMS X = ") + mciValue(r.RmsX) + max + mciValue(r.MaxDX),
                      QStringLiteral("RMS Y = ") + mciValue(r.RmsY) + max + mciValue(r.MaxDY),
                      QStringLiteral("RMS Z = ") + mciValue(r.RmsZ) + max + mciValue(r.MaxDZ)};
    // The list of failing point numbers is added only when there is one.
    if (!r.PointsWithFailures.empty()) {
        QStringList numbers;
        for (int n : r.PointsWithFailures)
            numbers << QString::number(n);
        lines << QString() << QStringLiteral("Points with failed runs = ") + numbers.join(QStringLiteral(", "));
    }
    return lines;
}

TBodyRecord* StoreSimulationObject(const QString& name, bool rms, bool withCloud,
                                   const TIntersectionSimulationResult& result, const TBodyRecord* polygonSource)
{
    TBodyRecord* body = ProjectObjects.NewBody(name);
    // A body that cannot be created yields null and nothing else is made.
    if (!body)
        return nullptr;
    body->Points = std::make_unique<TCoordinateListXYZ>(body);
    if (withCloud)
        body->PointCloud = std::make_unique<TPointCloud>();
    for (const TSimulatedPoint& p : result.Points) {
        ObjectPointRecord q = p.Mean;
        // With rms the sigma fields take nominal minus mean instead of the standard deviations.
        if (rms) {
            q.SX = p.Nominal.SX;
            q.SY = p.Nominal.SY;
            q.SZ = p.Nominal.SZ;
        }
        AddPointXYZ(*body->Points, q);
        // Runs holds the successful runs only: a failed run's 0,0,0 was a false point in the cloud.
        if (withCloud)
            for (const TSimulationRunPoint& run : p.Runs)
                body->PointCloud->CloudPoints.push_back({0, run.X, run.Y, run.Z});
    }
    // Bounds are updated once after all points are added.
    UpdateBoundsXYZ(*body->Points);
    if (withCloud) {
        // The count is set from the vector size after filling, before the extent is computed.
        body->PointCloud->CloudCount = static_cast<int>(body->PointCloud->CloudPoints.size());
        UpdatePointCloudExtent(*body->PointCloud);
    }
    if (polygonSource && polygonSource->Polygons) {
        body->Polygons = std::make_unique<TPolygonList>();
        AddPolygons(*polygonSource->Polygons, body->Polygons.get());
        // The copies kept the source as owner, a body a delete frees: they take this body's points.
        for (int i = 0; i < body->Polygons->Count(); ++i)
            body->Polygons->Object(i)->Owner = body;
    }
    UpdateBodyExtents(*body);
    return body;
}

std::vector<TSimulationDistanceRow> SimulationDistanceRows(const TBodyRecord& body)
{
    std::vector<TSimulationDistanceRow> rows;
    if (!body.Polygons)
        return rows;
    for (int i = 0; i < body.Polygons->Count(); ++i) {
        const TPolygonRecord* polygon = body.Polygons->Object(i);
        // Only polygons of exactly two points become rows, named after the polygon, with its first
        // two point numbers.
        if (!polygon || polygon->PointCount != 2 || polygon->PointNumbers.size() < 2)
            continue;
        rows.push_back({polygon->Polygon, polygon->PointNumbers[0], polygon->PointNumbers[1], true});
    }
    return rows;
}

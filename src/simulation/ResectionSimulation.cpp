/*
 * Runs a Monte Carlo of a space resection or DLT on one image and summarises the runs. The
 * reference points are paired once by number, and each run resets a working orientation to the
 * image's own. Each run then optionally adds camera noise, builds noisy image and object lists and
 * resects them into the working exterior orientation. Each run's scale and exterior parameters are
 * collected for the statistics, and an optional text log receives one block per run.
 */
#include "ResectionSimulation.h"

#include "CameraModel.h"
#include "ImagePoints.h"
#include "ImageRecord.h"
#include "Resection.h"
#include "ResectionApprox.h"
#include "Settings.h"
#include "StatusCodes.h"
#include "StringUnit.h"
#include "TextFiles.h"

#include <cmath>
#include <numbers>

namespace {

// Converts the radian angles for the log's degree output.
constexpr double kResectSimRadToDeg = 180.0 / std::numbers::pi;

// Fixed-point text of the value first rounded to the significant digits (no padding).
QString resectSimFixed(double value, int significant, int decimals)
{
    // Zero and non-finite values skip the round trip through text; others are first cut to the
    // significant digits, for example 1234.56789012 to 10 digits gives 1234.56789, then 1234.5679
    // with 4 decimals.
    const double rounded = value == 0.0 || !std::isfinite(value)
                               ? value
                               : QString::number(value, 'g', significant).toDouble();
    return FloatToText(0, decimals, rounded);
}

}  // namespace

TResectionPointPairs CollectResectionPairs(const TResectionSimulationInput& input)
{
    TResectionPointPairs pairs;
    if (!input.Reference)
        return pairs;
    for (const int number : input.Numbers) {
        // Each listed number is looked up separately, so a number listed twice yields two pairs.
        ObjectPointRecord p;
        // A negative find result or a switched-off point drops the number.
        if (FindPointXYZ(*input.Reference, number, p) < 0 || p.PointOff != 0)
            continue;
        ImagePointRecord q;
        if (!input.CreateImagePoints) {
            if (!input.Image || !input.Image->ImagePoints || FindPointXY(*input.Image->ImagePoints, number, q) < 0)
                continue;
        }
        // With created image points q stays default-constructed, so Object[i] and Measured[i]
        // always remain parallel.
        pairs.Object.push_back(p);
        pairs.Measured.push_back(q);
    }
    return pairs;
}

int SimulateResection(const TResectionSimulationInput& input, const TResectionPointPairs& pairs,
                      ImageParameterSet& working, bool startValues, TCoordinateListXY& imagePoints,
                      TCoordinateListXYZ& objectPoints)
{
    // Any nonzero method counts as the collinearity resection.
    const int method = input.Method == 0 ? 0 : 1;
    const double k = input.MaxSigmaLevel;
    imagePoints.Points.clear();
    objectPoints.Points.clear();
    // The image's own camera, without the run's noise; it undoes distortion on measured points
    // and, with ApplyDistortion, after the working camera.
    InteriorOrientation own = input.Image ? input.Image->Orientation.Interior : working.Interior;
    for (std::size_t i = 0; i < pairs.Object.size(); ++i) {
        ObjectPointRecord p = pairs.Object[i];
        ImagePointRecord q;
        if (input.CreateImagePoints) {
            // Points are projected with the working orientation before the object noise, so image
            // points come from the true geometry; points that fail to project or fall outside the
            // format are dropped.
            if (!ObjectToImage(p, working, q) || (input.Image && !IsInImageFormat(*input.Image, q, 0.0)))
                continue;
        } else {
            q = pairs.Measured[i];
        }
        p.X = AddNoise(input.ObjectX, true, true, p.X, k);
        p.Y = AddNoise(input.ObjectY, true, true, p.Y, k);
        p.Z = AddNoise(input.ObjectZ, true, true, p.Z, k);
        if (!input.CreateImagePoints) {
            ImagePointRecord c;
            // Measured points are corrected with the own camera before noise; projected points
            // need no correction.
            CorrectDistortion(q, c, own, input.Corrections);
            q.X = c.X;
            q.Y = c.Y;
        }
        q.X = AddNoise(input.ImageX, true, true, q.X, k);
        q.Y = AddNoise(input.ImageY, true, true, q.Y, k);
        objectPoints.Points.push_back(p);
        if (input.ApplyDistortion)
            DistortWithWorkingCamera(q, working.Interior, own, input.Corrections);
        // The point number is copied from the object point so the two lists match by number.
        q.PointNumber = p.PointNumber;
        q.PointOff = 0;
        imagePoints.Points.push_back(q);
    }
    return ResectSimulatedPoints(input.Image, imagePoints, objectPoints, working, method, startValues, 0);
}

void DistortWithWorkingCamera(ImagePointRecord& q, InteriorOrientation& working, InteriorOrientation& own,
                              std::uint16_t corrections)
{
    ImagePointRecord d, c;
    ApplyDistortion(q, d, working, corrections);
    CorrectDistortion(d, c, own, corrections);
    q.X = c.X;
    q.Y = c.Y;
}

int ResectSimulatedPoints(const TImageRecord* image, TCoordinateListXY& imagePoints, TCoordinateListXYZ& objectPoints,
                          ImageParameterSet& working, int method, bool startValues, int verbosity)
{
    const int n = static_cast<int>(imagePoints.Points.size());
    imagePoints.Count = n;
    objectPoints.Count = n;
    // The lists were rebuilt, so any earlier point index on them no longer fits.
    imagePoints.InvalidatePointIndex();
    objectPoints.InvalidatePointIndex();
    // DLT needs 6 points, the collinearity resection 4.
    if (n < (method == 1 ? 4 : 6))
        return Status::TooFewObservations;
    int status = 0;
    // An approximation failure sets a nonzero status, which skips the resection.
    if (startValues)
        ApproximateResectionGeneral(imagePoints, objectPoints, working, n, status);
    if (status == 0) {
        double sigma0 = 0.0;
        ObjectPointRecord deviations;
        // Only translation and rotation are unknown; sigma0 and the deviations are discarded.
        ComputeResection(image, imagePoints, objectPoints, working, method, n, UnknownTranslation | UnknownRotation,
                         status, verbosity, sigma0, deviations);
    }
    return status;
}

int RunResectionSimulation(const TResectionSimulationInput& input, std::vector<TResectionRunValues>& results)
{
    results.clear();
    if (!input.Image || !input.Reference || input.Count < 1)
        return Status::TooFewObservations;
    TTextFile log;
    bool logOpen = false;
    if (!input.LogFile.isEmpty()) {
        int status = 0;
        // The open status is ignored; logOpen alone decides whether lines are written.
        OpenTextFile(log, ProtocolFileName(input.LogFile), tmRewrite, logOpen, status);
    }
    const TResectionPointPairs pairs = CollectResectionPairs(input);
    const ImageParameterSet& own = input.Image->Orientation;
    ImageParameterSet working = own;
    TCoordinateListXY imagePoints;
    TCoordinateListXYZ objectPoints;
    results.reserve(static_cast<std::size_t>(input.Count));
    int status = 0;
    for (int i = 0; i < input.Count; ++i) {
        // Both parts are reset each run so that noise from one run never accumulates into the
        // next.
        working.Interior = own.Interior;
        working.Exterior = own.Exterior;
        if (input.InteriorNoise)
            AddNoiseToInterior(working.Interior);
        // No start values are computed: each run starts from the image's own exterior orientation.
        status = SimulateResection(input, pairs, working, false, imagePoints, objectPoints);
        if (status != 0) {
            if (logOpen)
                log.WriteLine(QStringLiteral("Fehler ") + QString::number(status)
                              + QStringLiteral(" beim Rückwärtsschnitt über Referenzobjekt"));
            break;
        }
        if (logOpen)
            WriteOrientationLog(log, i, QStringLiteral("Referenz"), working.Exterior);
        const ExteriorOrientation& e = working.Exterior;
        // The order matches TResectionRunValues, with the scale at index 0.
        results.push_back({e.MeanScale, e.X0, e.Y0, e.Z0, e.Omega, e.Phi, e.Kappa});
        // The progress call follows the push, so an aborted run's result is kept.
        if (input.Progress && !input.Progress(i + 1, input.Count)) {
            status = ResectionSimulationAborted;
            break;
        }
    }
    if (logOpen)
        log.Close();  // write errors on the log are ignored
    return status;
}

TResectionStatistics ComputeResectionStatistics(const std::vector<TResectionRunValues>& results,
                                                const ExteriorOrientation& nominal, bool aboutMean)
{
    TResectionStatistics s;
    // These sentinels lose to any real value, so the first run sets minimum and maximum.
    s.Minimum.fill(1e30);
    s.Maximum.fill(-1e30);
    // With no runs every field is 0; Mean and Sigma are zero-initialised.
    if (results.empty()) {
        s.Minimum.fill(0.0);
        s.Maximum.fill(0.0);
        return s;
    }
    const double n = static_cast<double>(results.size());
    const double reference[6] = {nominal.X0, nominal.Y0, nominal.Z0, nominal.Omega, nominal.Phi, nominal.Kappa};
    for (std::size_t k = 0; k < 6; ++k) {
        double sum = 0.0;
        for (const TResectionRunValues& r : results) {
            // k + 1 skips the scale at index 0, so statistic k is X0, Y0, Z0, omega, phi, kappa.
            const double v = r[k + 1];
            sum += v;
            s.Minimum[k] = std::min(s.Minimum[k], v);
            s.Maximum[k] = std::max(s.Maximum[k], v);
        }
        s.Mean[k] = sum / n;
        const double about = aboutMean ? s.Mean[k] : reference[k];
        double squares = 0.0;
        for (const TResectionRunValues& r : results)
            squares += (r[k + 1] - about) * (r[k + 1] - about);
        // The divisor is N, not N − 1; values 1 and 3 give mean 2 and sigma 1 about the mean.
        s.Sigma[k] = std::sqrt(squares / n);
    }
    return s;
}

void WriteOrientationLog(TTextFile& log, int run, const QString& name, const ExteriorOrientation& e)
{
    const QString head = QString::number(run) + QStringLiteral("  ");
    // Position with 4 decimals, angles converted to degrees with 6.
    log.WriteLine(head + name + QStringLiteral("   ") + resectSimFixed(e.X0, 10, 4) + QStringLiteral("  ")
                  + resectSimFixed(e.Y0, 10, 4) + QStringLiteral("  ") + resectSimFixed(e.Z0, 10, 4)
                  + QStringLiteral("  ") + resectSimFixed(e.Omega * kResectSimRadToDeg, 10, 6) + QStringLiteral("  ")
                  + resectSimFixed(e.Phi * kResectSimRadToDeg, 10, 6) + QStringLiteral("  ")
                  + resectSimFixed(e.Kappa * kResectSimRadToDeg, 10, 6));
    // The rotation matrix is indexed from 1; each row is written with 8 decimals.
    for (int i = 1; i <= 3; ++i) {
        const QString row = QString::number(i);
        log.WriteLine(head + QStringLiteral("R [") + row + QStringLiteral(",1] [") + row + QStringLiteral(",2] [")
                      + row + QStringLiteral(",3]   ") + resectSimFixed(e.RotationMatrix(i, 1), 12, 8)
                      + QStringLiteral("  ") + resectSimFixed(e.RotationMatrix(i, 2), 12, 8) + QStringLiteral("  ")
                      + resectSimFixed(e.RotationMatrix(i, 3), 12, 8));
    }
}

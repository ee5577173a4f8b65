/*
 * Simulates a six-degree-of-freedom measurement in which one image sees a reference object and a
 * locator object moved by a nominal pose. CalculateSixDof saves the image's points and replaces
 * them with projections from CreateSixDofImagePoints. RunSixDofSimulation then collects
 * index-aligned point pairs for each object and resects both noise-free as a start. Each of its
 * runs resects the camera against each object with fresh noise and hands the two orientations to
 * ComputeSixDof. The two working parameter sets carry over between resections, so each one starts
 * from the previous result. ComputeSixDofStatistics condenses the finished runs.
 */
#include "SixDofSimulation.h"

#include "CameraModel.h"
#include "Geometry.h"
#include "ImagePoints.h"
#include "ImageRecord.h"
#include "Resection.h"
#include "ResectionApprox.h"
#include "ResectionSimulation.h"
#include "Rotations.h"
#include "Settings.h"
#include "StatusCodes.h"
#include "StringUnit.h"
#include "TextFiles.h"

#include <cmath>

namespace {

// Writes nothing when no log is open, so callers can pass the possibly null log pointer unchecked.
void sixDofError(TTextFile* log, int status, const char* object)
{
    if (log)
        log->WriteLine(QStringLiteral("Fehler ") + QString::number(status) + QStringLiteral(" beim Rückwärtsschnitt über ")
                       + QLatin1String(object));
}

}  // namespace

ExteriorOrientation SixDofNominalPose(double x0, double y0, double z0, double omega, double phi, double kappa)
{
    ExteriorOrientation e;
    e.MeanScale = 1.0;
    e.X0 = x0;
    e.Y0 = y0;
    e.Z0 = z0;
    e.Omega = omega;
    e.Phi = phi;
    e.Kappa = kappa;
    e.RotationOrder = 0;
    // The matrix is built with order 0, the same order stored in RotationOrder, so angles and
    // matrix describe one rotation.
    RotationMatrix(e.RotationMatrix, 0, omega, phi, kappa);
    return e;
}

int CreateSixDofImagePoints(TImageRecord& image, const TCoordinateListXYZ& reference,
                            const TCoordinateListXYZ& locator, const ExteriorOrientation& nominal, bool distortion)
{
    // An image without a list gets one, so the caller can always dereference ImagePoints
    // afterwards.
    if (!image.ImagePoints)
        image.ImagePoints = std::make_unique<TCoordinateListXY>();
    TCoordinateListXY& points = *image.ImagePoints;
    // Earlier measurements are dropped, so the list holds only the projections made here.
    ClearPointsXY(points);
    const auto project = [&](const ObjectPointRecord& p) {
        ImagePointRecord q, pixel;
        // Points that ProjectObjectPoint rejects are left out, so the count returned can be below
        // the reference plus locator sizes.
        if (ProjectObjectPoint(image, p, q, distortion, pixel)) {
            q.PointNumber = p.PointNumber;
            AddPointXY(points, q);
        }
    };
    for (const ObjectPointRecord& p : reference.Points)
        project(p);
    for (const ObjectPointRecord& p : locator.Points) {
        ObjectPointRecord moved;
        // Locator points are first moved by the nominal pose into the reference system, so both
        // objects are projected in one frame.
        TransformObjectPoint(p, nominal, moved);
        project(moved);
    }
    return points.Count;
}

TResectionPointPairs CollectSixDofPairs(const TImageRecord& image, const TCoordinateListXYZ& object)
{
    TResectionPointPairs pairs;
    // Without measured points the pair lists stay empty.
    if (!image.ImagePoints)
        return pairs;
    for (const ObjectPointRecord& p : object.Points) {
        ImagePointRecord q;
        // Only points with code 0 and a measurement of the same number are kept; Object and
        // Measured grow together, so index i pairs them.
        if (p.PointCode != 0 || FindPointXY(*image.ImagePoints, p.PointNumber, q) < 0)
            continue;
        pairs.Object.push_back(p);
        pairs.Measured.push_back(q);
    }
    return pairs;
}

int ResectFromObject(const TSixDofInput& input, const TResectionPointPairs& pairs, ImageParameterSet& working,
                     const NoiseSetting& imageNoise, const NoiseSetting& objectNoise, bool startValues,
                     TCoordinateListXY& imagePoints, TCoordinateListXYZ& objectPoints, int verbosity)
{
    const double k = input.MaxSigmaLevel;
    // The output lists are shared by the caller across calls, so they are emptied to hold only
    // this object's points.
    imagePoints.Points.clear();
    objectPoints.Points.clear();
    // The image's own interior is copied, while the working set's interior may carry noise added
    // per run.
    InteriorOrientation own = input.Image->Orientation.Interior;
    for (std::size_t i = 0; i < pairs.Object.size(); ++i) {
        ObjectPointRecord p = pairs.Object[i];
        ImagePointRecord q = pairs.Measured[i];
        p.X = AddNoise(objectNoise, true, true, p.X, k);
        p.Y = AddNoise(objectNoise, true, true, p.Y, k);
        p.Z = AddNoise(objectNoise, true, true, p.Z, k);
        if (input.ApplyDistortion) {
            ImagePointRecord c;
            CorrectDistortion(q, c, own, input.Corrections);
            q.X = c.X;
            q.Y = c.Y;
        }
        q.X = AddNoise(imageNoise, true, true, q.X, k);
        q.Y = AddNoise(imageNoise, true, true, q.Y, k);
        q.PointOff = 0;
        objectPoints.Points.push_back(p);
        // Image noise is added to the corrected coordinates first; distortion is then applied with
        // the working interior, so interior noise reaches the observations.
        if (input.ApplyDistortion)
            DistortWithWorkingCamera(q, working.Interior, own, input.Corrections);
        imagePoints.Points.push_back(q);
    }
    // The resection's status is returned unchanged, and the working set carries its result.
    return ResectSimulatedPoints(input.Image, imagePoints, objectPoints, working, 1, startValues, verbosity);
}

void ComputeSixDof(const ExteriorOrientation& reference, const ExteriorOrientation& locator, const Vector3& tipLocal,
                   ExteriorOrientation& pose, Vector3& tip)
{
    Matrix3x3 M;
    // M = Rr Rl^T. With equal rotations, M is the identity: a reference centre (10,0,0) and a
    // locator centre (4,0,0) give T = (6,0,0).
    Matrix33ABt(reference.RotationMatrix, locator.RotationMatrix, M);
    const Vector3 X0r{reference.X0, reference.Y0, reference.Z0};
    const Vector3 X0l{locator.X0, locator.Y0, locator.Z0};
    Vector3 MX0l;
    Matrix33Ax(M, X0l, MX0l);
    pose.MeanScale = 1.0;
    pose.X0 = X0r.X - MX0l.X;
    pose.Y0 = X0r.Y - MX0l.Y;
    pose.Z0 = X0r.Z - MX0l.Z;
    pose.RotationMatrix = M;
    pose.RotationOrder = 0;
    bool ok = false;
    RotationAngles(M, pose.Omega, pose.Phi, pose.Kappa, 0, ok);
    // The tip is taken relative to the locator's projection centre. Continuing the example, a tip
    // (5,0,0) gives d = (1,0,0) and a result of (11,0,0).
    Vector3 d{tipLocal.X - X0l.X, tipLocal.Y - X0l.Y, tipLocal.Z - X0l.Z}, Md;
    Matrix33Ax(M, d, Md);
    tip = Vector3{X0r.X + Md.X, X0r.Y + Md.Y, X0r.Z + Md.Z};
}

int RunSixDofSimulation(const TSixDofInput& input, std::vector<TSixDofRun>& runs)
{
    runs.clear();
    // Missing inputs or a Count below 1 return at once, with runs left empty.
    if (!input.Image || !input.ReferenceImage || !input.LocatorImage || input.Count < 1)
        return Status::TooFewObservations;
    // Without separate object lists, the image lists also serve as the object coordinates.
    const TCoordinateListXYZ& reference = input.ReferenceObject ? *input.ReferenceObject : *input.ReferenceImage;
    const TCoordinateListXYZ& locator = input.LocatorObject ? *input.LocatorObject : *input.LocatorImage;
    TTextFile file;
    bool logOpen = false;
    if (!input.LogFile.isEmpty()) {
        int status = 0;
        // If opening fails, logOpen stays false, and the simulation runs without a log.
        OpenTextFile(file, ProtocolFileName(input.LogFile), tmRewrite, logOpen, status);
    }
    TTextFile* log = logOpen ? &file : nullptr;
    const TResectionPointPairs referencePairs = CollectSixDofPairs(*input.Image, reference);
    const TResectionPointPairs locatorPairs = CollectSixDofPairs(*input.Image, locator);
    // first belongs to the reference and second to the locator; each keeps its own latest exterior
    // orientation.
    ImageParameterSet first = input.Image->Orientation, second = input.Image->Orientation;
    TCoordinateListXY imagePoints;
    TCoordinateListXYZ objectPoints;
    const NoiseSetting none;
    // Every exit path goes through finish, so an opened log is always closed.
    const auto finish = [&](int status) {
        if (log)
            log->Close();
        return status;
    };

    // The start resections leave their protocol for the dialog's "Result" (the locator's appended).
    int status = ResectFromObject(input, referencePairs, first, none, none, input.InitialValues, imagePoints,
                                  objectPoints, 1);
    // The verbosity of 1 for the reference and -1 for the locator gives the start resections their
    // protocol, with the locator's appended.
    if (status != 0) {
        sixDofError(log, status, "Referenzobjekt");
        return finish(status);
    }
    status = ResectFromObject(input, locatorPairs, second, none, none, input.InitialValues, imagePoints, objectPoints,
                              -1);
    if (status != 0) {
        sixDofError(log, status, "Lokatorobjekt");
        return finish(status);
    }
    // Count is at least 1 here, so the cast cannot wrap.
    runs.reserve(static_cast<std::size_t>(input.Count));
    for (int d = 0; d < input.Count; ++d) {
        // Both resections of a run see the same camera; each starts from the previous run's result.
        first.Interior = input.Image->Orientation.Interior;
        // One noisy interior per run is copied to second, so both resections of a run use the same
        // camera.
        if (input.InteriorNoise)
            AddNoiseToInterior(first.Interior);
        second.Interior = first.Interior;
        // startValues is false, so each run starts from the orientation left by the previous
        // resection.
        status = ResectFromObject(input, referencePairs, first, input.ImageNoise, input.ReferenceNoise, false,
                                  imagePoints, objectPoints);
        if (status != 0) {
            sixDofError(log, status, "Referenzobjekt");
            // A failed resection ends the loop; runs finished before it are kept, and its status
            // is returned.
            break;
        }
        if (log)
            WriteOrientationLog(*log, d, QStringLiteral("Referenz"), first.Exterior);
        status = ResectFromObject(input, locatorPairs, second, input.ImageNoise, input.LocatorNoise, false,
                                  imagePoints, objectPoints);
        if (status != 0) {
            sixDofError(log, status, "Lokatorobjekt");
            break;
        }
        TSixDofRun run;
        ExteriorOrientation pose;
        // Without a tip, the locator's coordinate origin is carried into the reference system.
        ComputeSixDof(first.Exterior, second.Exterior, input.HasTip ? input.Tip : Vector3{0.0, 0.0, 0.0}, pose,
                      run.Tip);
        // Index 0 holds the scale and indices 1 to 6 hold the translation and angles.
        run.Pose = {pose.MeanScale, pose.X0, pose.Y0, pose.Z0, pose.Omega, pose.Phi, pose.Kappa};
        runs.push_back(run);
        if (log) {
            WriteOrientationLog(*log, d, QStringLiteral("Lokator"), second.Exterior);
            WriteOrientationLog(*log, d, QStringLiteral("6DOF"), pose);
            log->WriteLine(QStringLiteral("Probing tip   ") + FloatToText(0, 4, run.Tip.X) + QStringLiteral("   ")
                           + FloatToText(0, 4, run.Tip.Y) + QStringLiteral("   ") + FloatToText(0, 4, run.Tip.Z));
        }
        // Progress receives the number of finished runs; a false answer keeps those runs and
        // returns the abort status.
        if (input.Progress && !input.Progress(d + 1, input.Count)) {
            status = SixDofSimulationAborted;
            break;
        }
    }
    return finish(status);
}

TSixDofStatistics ComputeSixDofStatistics(const std::vector<TSixDofRun>& runs)
{
    TSixDofStatistics s;
    // No runs leave every statistic at zero.
    if (runs.empty())
        return s;
    const double n = static_cast<double>(runs.size());
    // Sigma divides by n, not n - 1, and minimum and maximum are tracked only when pointers are
    // passed.
    const auto meanAndSigma = [&](auto value, double& mean, double& sigma, double* minimum, double* maximum) {
        double sum = 0.0;
        for (const TSixDofRun& r : runs) {
            const double v = value(r);
            sum += v;
            if (minimum) {
                *minimum = std::min(*minimum, v);
                *maximum = std::max(*maximum, v);
            }
        }
        mean = sum / n;
        double squares = 0.0;
        for (const TSixDofRun& r : runs)
            squares += (value(r) - mean) * (value(r) - mean);
        sigma = std::sqrt(squares / n);
    };
    for (std::size_t k = 0; k < 6; ++k) {
        // The sentinels are replaced by the first run's value. For example, X0 values of 1 and 3
        // give a mean of 2, a sigma of 1 and a span of 2.
        s.Minimum[k] = 1e30;
        s.Maximum[k] = -1e30;
        // Pose[k + 1] skips the scale, so statistics slot 0 is X0 and slot 5 is kappa.
        meanAndSigma([k](const TSixDofRun& r) { return r.Pose[k + 1]; }, s.Mean[k], s.Sigma[k], &s.Minimum[k],
                     &s.Maximum[k]);
    }
    // Tip(k) is indexed from 1, while TipMean and TipSigma are indexed from 0.
    for (int k = 1; k <= 3; ++k)
        meanAndSigma([k](const TSixDofRun& r) { return r.Tip(k); }, s.TipMean[std::size_t(k - 1)],
                     s.TipSigma[std::size_t(k - 1)], nullptr, nullptr);
    return s;
}

int CalculateSixDof(const TSixDofInput& input, std::vector<TSixDofRun>& runs)
{
    runs.clear();
    if (!input.Image || !input.ReferenceImage || !input.LocatorImage || input.Count < 1)
        return Status::TooFewObservations;
    TImageRecord& image = *input.Image;
    TCoordinateListXY saved;
    // The current points are copied before CreateSixDofImagePoints clears them, so an abort can
    // restore them.
    if (image.ImagePoints)
        saved = *image.ImagePoints;
    CreateSixDofImagePoints(image, *input.ReferenceImage, *input.LocatorImage, input.Nominal, input.ApplyDistortion);
    const int status = RunSixDofSimulation(input, runs);
    // An abort leaves the project as it was: the measured points go back.
    if (status == SixDofSimulationAborted) {
        *image.ImagePoints = saved;
        // The whole list was replaced, so the point index is marked stale for later lookups by
        // number.
        image.ImagePoints->InvalidatePointIndex();
    }
    return status;
}

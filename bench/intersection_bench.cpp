// Forward intersection of 100,000 points, each seen in four images, with standard deviations: the bare
// loop over ready measurement lists, and the intersection dialog's whole calculation (numbers and
// observations gathered from the images' point lists, distortion correction, intersection, storing
// into a new object). And the relative orientation of a model from 10,000 point pairs (dependent and
// independent pairs, with and without the outlier test). No protocols. Prints the time of one whole
// run of each; a run in which a computation returns a non-zero status is reported as failed, as is
// one beyond the bounds on its errors (the points' errors against the covariance the image noise
// gives them: the worst, their sum of squares and their mean; sigma0 of the relative orientation,
// pairs left out), and the program exits with 1.
#include <benchmark/benchmark.h>

#include "BenchChecks.h"
#include "BenchStatus.h"

#include "ImagePoints.h"
#include "Bodies.h"
#include "ImageRecord.h"
#include "Intersection.h"
#include "IntersectionModel.h"
#include "Matrix33.h"
#include "ObjectPoints.h"
#include "PinholeProjection.h"
#include "ProgramState.h"
#include "RelativeOrientation.h"
#include "Rotations.h"
#include "Settings.h"
#include "StereoModels.h"

#include <QGuiApplication>

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace {

constexpr int PointCount = 100000;
constexpr int PairCount = 10000;
constexpr double Ck = -50.0;
constexpr double ImageNoise = 0.002;  // standard deviation of each image coordinate

struct Camera {
    int Number;
    double X0, Y0, Z0, Omega, Phi, Kappa;
};

// Four convergent images around a block of points near the origin.
const Camera Cameras[4] = {
    {1, -60.0, -60.0, 150.0, 0.35, -0.35, 0.1},
    {2, 60.0, -60.0, 150.0, 0.35, 0.35, -0.1},
    {3, 60.0, 60.0, 150.0, -0.35, 0.35, 0.2},
    {4, -60.0, 60.0, 150.0, -0.35, -0.35, -0.2},
};

TImageRecord* AddImage(const Camera& c)
{
    auto image = std::make_unique<TImageRecord>();
    image->ImageNumber = c.Number;
    ImageParameterSet& o = image->Orientation;
    o.Interior.Ck = Ck;
    o.Exterior.X0 = c.X0;
    o.Exterior.Y0 = c.Y0;
    o.Exterior.Z0 = c.Z0;
    o.Exterior.Omega = c.Omega;
    o.Exterior.Phi = c.Phi;
    o.Exterior.Kappa = c.Kappa;
    o.Exterior.CoordSystem = 2;
    RotationMatrix(o.Exterior.RotationMatrix, 0, c.Omega, c.Phi, c.Kappa);
    TImageRecord* record = image.get();
    AddImageRecord(ProjectImages, std::move(image), true);
    return record;
}

struct IntersectionData {
    std::vector<TCoordinateListXY> Measurements;
    std::vector<ObjectPointRecord> Truth;
    // Per point: the covariance (3 x 3, row-major) of its intersection that the image noise gives,
    // from the design of its rays at the truth.
    std::vector<std::array<double, 9>> Covariance;
};

// The covariance of the point P seen by the images: each image coordinate of variance
// ImageNoise^2, its derivatives by X, Y, Z by central differences of the projection.
std::array<double, 9> IntersectionCovariance(const std::vector<TImageRecord*>& images, const Vector3& P)
{
    constexpr double h = 1e-4;
    benchchecks::Normals normals(3);
    for (const TImageRecord* image : images) {
        double x = 0, y = 0;
        if (!ProjectPinhole(image->Orientation.Exterior, Ck, P, x, y))
            continue;
        double dx[3], dy[3];
        for (int k = 0; k < 3; ++k) {
            Vector3 plus = P, minus = P;
            double* a[2] = {k == 0 ? &plus.X : k == 1 ? &plus.Y : &plus.Z, k == 0 ? &minus.X : k == 1 ? &minus.Y : &minus.Z};
            *a[0] += h;
            *a[1] -= h;
            double x1 = 0, y1 = 0, x2 = 0, y2 = 0;
            ProjectPinhole(image->Orientation.Exterior, Ck, plus, x1, y1);
            ProjectPinhole(image->Orientation.Exterior, Ck, minus, x2, y2);
            dx[k] = (x1 - x2) / (2 * h);
            dy[k] = (y1 - y2) / (2 * h);
        }
        normals.Add(dx, ImageNoise * ImageNoise);
        normals.Add(dy, ImageNoise * ImageNoise);
    }
    const std::vector<double> Q = normals.Covariance();
    std::array<double, 9> covariance{};
    if (Q.size() == 9)
        std::copy(Q.begin(), Q.end(), covariance.begin());
    return covariance;
}

// The intersected points' errors against the noise the images carry. Each point's error in
// standard deviations of its covariance, squared, is chi-square with three degrees of freedom:
// the worst of 100,000 beyond 50 (seven standard deviations) about once in 100,000 runs. Their sum
// is chi-square with 3 n degrees of freedom (bound: five standard deviations of it, 1.3 % over its
// mean for 100,000 points), so errors too large everywhere fail; and the mean error, whose
// covariance is the points' summed over n^2, must lie within five standard deviations, so a
// shift of all points fails at a small fraction of one point's scatter (a shift of a tenth of
// that scatter is some thirty standard deviations of the mean).
struct ErrorTally {
    long count = 0;
    double sumChi2 = 0, worstChi2 = 0;
    long worstPoint = 0;
    double sum[3] = {0, 0, 0};
    double sumCovariance[9] = {};
    bool singular = false;

    void Add(long point, const double* error, const std::array<double, 9>& covariance)
    {
        const double chi2 = benchchecks::Mahalanobis3(error, covariance.data());
        singular = singular || chi2 < 0;
        sumChi2 += chi2;
        if (chi2 > worstChi2) {
            worstChi2 = chi2;
            worstPoint = point;
        }
        for (int k = 0; k < 3; ++k)
            sum[k] += error[k];
        for (int k = 0; k < 9; ++k)
            sumCovariance[k] += covariance[size_t(k)];
        ++count;
    }
    // "" when the errors are those of the noise.
    std::string Wrong() const
    {
        if (count == 0 || singular)
            return "no point checked, or a point's rays leave it undetermined";
        const double n = double(count);
        double mean[3], meanCovariance[9];
        for (int k = 0; k < 3; ++k)
            mean[k] = sum[k] / n;
        for (int k = 0; k < 9; ++k)
            meanCovariance[k] = sumCovariance[k] / (n * n);
        const double bias = benchchecks::Mahalanobis3(mean, meanCovariance);
        const double sumBound = benchchecks::ChiSquareBound(3 * n, 5.0);
        if (worstChi2 <= 50.0 && sumChi2 <= sumBound && bias >= 0 && bias <= 25.0)
            return {};
        return "point " + std::to_string(worstPoint) + " lies " + std::to_string(std::sqrt(worstChi2)) +
               " standard deviations from the truth (bound 7.07); the points' summed squares " +
               std::to_string(sumChi2) + " (bound " + std::to_string(sumBound) + "); their mean error (" +
               std::to_string(mean[0]) + ", " + std::to_string(mean[1]) + ", " + std::to_string(mean[2]) + ") " +
               std::to_string(std::sqrt(std::max(bias, 0.0))) + " standard deviations of the mean (bound 5)";
    }
};

IntersectionData MakeIntersectionData()
{
    ResetProgramState();
    FunctionSettings.AdjustmentPar[IntersectionAdjustment].PrintLevel = 0;
    FunctionSettings.AdjustmentPar[IntersectionAdjustment].ErrorModel = 1;
    std::vector<TImageRecord*> images;
    for (const Camera& c : Cameras)
        images.push_back(AddImage(c));
    std::mt19937 random(3);
    std::uniform_real_distribution<double> coordinate(-40.0, 40.0);
    std::normal_distribution<double> noise(0.0, ImageNoise);
    IntersectionData data;
    data.Measurements.resize(PointCount);
    data.Truth.resize(PointCount);
    data.Covariance.resize(PointCount);
    for (int i = 0; i < PointCount; ++i) {
        const Vector3 P{coordinate(random), coordinate(random), 0.25 * coordinate(random)};
        data.Truth[size_t(i)].PointNumber = i + 1;
        TCoordinateListXY& list = data.Measurements[size_t(i)];
        for (const TImageRecord* image : images) {
            ImagePointRecord m;
            m.PointNumber = i + 1;
            m.ImageNumber = image->ImageNumber;
            if (ProjectPinhole(image->Orientation.Exterior, Ck, P, m.X, m.Y)) {
                m.X += noise(random);
                m.Y += noise(random);
                AddPointXY(list, m);
            }
        }
        data.Truth[size_t(i)].X = P.X;
        data.Truth[size_t(i)].Y = P.Y;
        data.Truth[size_t(i)].Z = P.Z;
        data.Covariance[size_t(i)] = IntersectionCovariance(images, P);
    }
    return data;
}

void BM_Intersection(benchmark::State& state)
{
    const IntersectionData data = MakeIntersectionData();
    double worst = 0.0;
    int failures = 0, firstFailure = 0;
    ErrorTally tally;
    for (auto _ : state) {
        worst = 0.0;
        failures = 0;
        tally = ErrorTally();
        for (int i = 0; i < PointCount; ++i) {
            ObjectPointRecord point;
            point.PointNumber = i + 1;
            double relative = 0.0, spatial = 0.0;
            const int status = ForwardIntersection(&data.Measurements[size_t(i)], point, true, relative, spatial);
            if (status != 0 && failures++ == 0)
                firstFailure = status;
            const ObjectPointRecord& t = data.Truth[size_t(i)];
            const double error[3] = {point.X - t.X, point.Y - t.Y, point.Z - t.Z};
            worst = std::max(worst, std::hypot(error[0], error[1], error[2]));
            tally.Add(i + 1, error, data.Covariance[size_t(i)]);
            benchmark::DoNotOptimize(point);
        }
    }
    state.counters["points"] = PointCount;
    state.counters["failures"] = failures;
    state.counters["worst_error"] = worst;
    state.counters["worst_sd"] = std::sqrt(tally.worstChi2);
    state.counters["chi2_per_dof"] = tally.count ? tally.sumChi2 / (3.0 * double(tally.count)) : 0.0;
    ResetProgramState();
    if (benchstatus::Check(state, firstFailure, "ForwardIntersection (" + std::to_string(failures) + " of " +
                                                   std::to_string(PointCount) + " points)"))
        benchstatus::Expect(state, tally.Wrong().empty(), tally.Wrong());
}
BENCHMARK(BM_Intersection)->Unit(benchmark::kMillisecond)->Iterations(3);

// The same points as the images' own measurements, intersected and stored as the intersection
// dialog does it; each run stores into a new object.
void BM_IntersectionStored(benchmark::State& state)
{
    const IntersectionData data = MakeIntersectionData();
    for (int i = 0; i < ProjectImages.Count(); ++i)
        ProjectImages.Object(i)->ImagePoints = std::make_unique<TCoordinateListXY>();
    for (const TCoordinateListXY& list : data.Measurements)
        for (const ImagePointRecord& m : list.Points)
            AddPointXY(*GetImageRecord(ProjectImages, m.ImageNumber)->ImagePoints, m);
    CurrentProject = std::make_unique<TProjectParameters>();
    IntersectionResult result;
    double worst = 0.0;
    ErrorTally tally;
    for (auto _ : state) {
        state.PauseTiming();
        ProjectObjects.Clear();
        TIntersectionModel model;
        model.Create();
        model.Show();
        state.ResumeTiming();
        // Calculate gathers the observations from the images' point lists again itself.
        result = model.Calculate(QStringLiteral("Intersected"), true, false, {}, [](int) { return true; });
        state.PauseTiming();
        worst = 0.0;
        tally = ErrorTally();
        if (result.Target && result.Target->Points)
            for (const ObjectPointRecord& p : result.Target->Points->Points) {
                if (p.PointNumber < 1 || p.PointNumber > PointCount) {
                    tally.singular = true;  // a number no point had
                    continue;
                }
                const ObjectPointRecord& t = data.Truth[size_t(p.PointNumber - 1)];
                const double error[3] = {p.X - t.X, p.Y - t.Y, p.Z - t.Z};
                worst = std::max(worst, std::hypot(error[0], error[1], error[2]));
                tally.Add(p.PointNumber, error, data.Covariance[size_t(p.PointNumber - 1)]);
            }
        state.ResumeTiming();
    }
    state.counters["points"] = PointCount;
    state.counters["stored"] = result.Stored;
    state.counters["worst_error"] = worst;
    state.counters["worst_sd"] = std::sqrt(tally.worstChi2);
    state.counters["chi2_per_dof"] = tally.count ? tally.sumChi2 / (3.0 * double(tally.count)) : 0.0;
    ResetProgramState();
    const std::string wrong = tally.Wrong();
    benchstatus::Expect(state, result.Stored == PointCount && tally.count == PointCount && wrong.empty(),
                        std::to_string(result.Stored) + " of " + std::to_string(PointCount) + " points stored, " +
                            std::to_string(tally.count) + " checked; " + wrong);
}
BENCHMARK(BM_IntersectionStored)->Unit(benchmark::kMillisecond)->Iterations(3);

// A stereo pair with base 1 (by, bz and both sets of angles small), 10,000 points, image noise
// 0.002 and, with outliers, 20 gross errors.
struct PairData {
    std::unique_ptr<TModelRecord> Model;
    TCoordinateListXY Left, Right;
    std::unique_ptr<TImageRecord> LeftImage, RightImage;
};

std::unique_ptr<PairData> MakePair(int method, bool outliers)
{
    auto data = std::make_unique<PairData>();
    data->LeftImage = std::make_unique<TImageRecord>();
    data->RightImage = std::make_unique<TImageRecord>();
    data->LeftImage->Orientation.Interior.Ck = Ck;
    data->RightImage->Orientation.Interior.Ck = Ck;
    ExteriorOrientation left, right;
    SetModelExterior(left, 2, 0, 0.0, 0.0, 0.0, 0.01, -0.02, 0.015);
    SetModelExterior(right, 2, 0, 1.0, 0.06, -0.04, -0.02, 0.03, -0.01);
    std::mt19937 random(5);
    std::uniform_real_distribution<double> across(-1.5, 2.5);
    std::uniform_real_distribution<double> depth(-4.5, -3.5);
    std::normal_distribution<double> noise(0.0, ImageNoise);
    int number = 0;
    while (data->Left.Points.size() < size_t(PairCount)) {
        const Vector3 P{across(random), across(random) - 0.5, depth(random)};
        ImagePointRecord p1, p2;
        p1.PointNumber = p2.PointNumber = ++number;
        if (!ProjectPinhole(left, Ck, P, p1.X, p1.Y) || !ProjectPinhole(right, Ck, P, p2.X, p2.Y))
            continue;
        p1.X += noise(random);
        p1.Y += noise(random);
        p2.X += noise(random);
        p2.Y += noise(random);
        if (outliers && number % 500 == 0)
            p2.Y += 0.5;
        AddPointXY(data->Left, p1);
        AddPointXY(data->Right, p2);
    }
    data->Model = std::make_unique<TModelRecord>();
    TModelRecord& m = *data->Model;
    m.ModelName = QStringLiteral("Model1");
    m.Method = uint8_t(method);
    m.LeftImage = data->LeftImage.get();
    m.RightImage = data->RightImage.get();
    m.LeftPoints = &data->Left;
    m.RightPoints = &data->Right;
    m.iv_bx = 1.0;
    return data;
}

void BM_RelativeOrientation(benchmark::State& state)
{
    const int method = int(state.range(0));
    const bool outliers = state.range(1) != 0;
    ResetProgramState();
    AdjustmentParameters& settings = FunctionSettings.AdjustmentPar[RelativeAdjustment];
    settings.OutlierDetection = outliers ? 1 : 0;
    settings.Weighting = 0;
    settings.kTest = 4.0;
    settings.MaxIterations = 20;
    int status = 0, failed = 0;
    double sigma0 = 0.0;
    int used = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto data = MakePair(method, outliers);
        state.ResumeTiming();
        ComputeRelativeOrientation(data->Model.get(), status, 0, sigma0);
        if (status != 0)
            failed = status;
        used = data->Model->NumModelPoints;
    }
    state.counters["pairs"] = PairCount;
    state.counters["points_used"] = used;
    state.counters["status"] = status;
    state.counters["sigma0"] = sigma0;
    ResetProgramState();
    if (!benchstatus::Check(state, failed, "ComputeRelativeOrientation"))
        return;
    // The y-parallax of two image points of noise 0.002 each, at the principal distance: sigma0 is
    // sqrt(2) 0.002 |c|. Estimated from n - 5 degrees of freedom, its relative standard deviation
    // is 1 / sqrt(2 (n - 5)), 0.7 % here: it must lie within five of those, so that noise 4 % larger
    // than the images carry fails. The outlier test leaves out the 20 gross errors and few others.
    const double expected = std::sqrt(2.0) * ImageNoise * std::abs(Ck);
    const int gross = outliers ? PairCount / 500 : 0;
    const double tolerance = 5.0 / std::sqrt(2.0 * std::max(used - 5, 1));
    benchstatus::Expect(state,
                        std::abs(sigma0 / expected - 1.0) <= tolerance && used <= PairCount - gross &&
                            used >= PairCount - gross - PairCount / 200,
                        "sigma0 " + std::to_string(sigma0) + " (expected " + std::to_string(expected) + " +- " +
                            std::to_string(100 * tolerance) + " %), " + std::to_string(used) + " of " +
                            std::to_string(PairCount) + " pairs used");
}
BENCHMARK(BM_RelativeOrientation)
    ->ArgNames({"method", "outliers"})
    ->Args({0, 0})
    ->Args({1, 0})
    ->Args({0, 1})
    ->Args({1, 1})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);

}  // namespace

int main(int argc, char** argv)
{
    // The settings' defaults look up the program folder and the default font.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication application(argc, argv);
    return benchstatus::RunAll(argc, argv);
}

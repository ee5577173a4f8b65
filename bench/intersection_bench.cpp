// Forward intersection of 100,000 points, each seen in four images, with standard deviations: the bare
// loop over ready measurement lists, and the intersection dialog's whole calculation (numbers and
// observations gathered from the images' point lists, distortion correction, intersection, storing
// into a new object). And the relative orientation of a model from 10,000 point pairs (dependent and
// independent pairs, with and without the outlier test). No protocols. Prints the time of one whole
// run of each; a run in which a computation returns a non-zero status is reported as failed, as is
// one whose results the noise put in does not explain, and the program exits with 1: the points'
// errors against the covariance the image noise gives them (the worst, their sum of squares and
// their mean) and every point's sX, sY, sZ, covariance and figures (DeviationTally); the relative
// orientation's five unknowns, sigma0, y-parallaxes, model points and pairs left out
// (RelativeOrientationWrong). The checks run after the timed loops.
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
#include <tuple>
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

// The design of a point's rays at the truth: the derivatives of each image coordinate it is seen
// with by X, Y, Z, and the noise the coordinate carries.
struct RayDesign {
    int rows = 0;
    double a[8][3] = {};
    double noise[8] = {};
};

struct IntersectionData {
    std::vector<TCoordinateListXY> Measurements;
    std::vector<ObjectPointRecord> Truth;
    // Per point: the covariance (3 x 3, row-major) of its intersection that the image noise gives,
    // from the design of its rays at the truth.
    std::vector<std::array<double, 9>> Covariance;
    std::vector<RayDesign> Design;
};

// The covariance of the point P seen by the images: each image coordinate of variance
// ImageNoise^2, its derivatives by X, Y, Z by central differences of the projection (into design).
std::array<double, 9> IntersectionCovariance(const std::vector<TImageRecord*>& images, const Vector3& P,
                                             RayDesign& design)
{
    constexpr double h = 1e-4;
    benchchecks::Normals normals(3);
    design.rows = 0;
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
        if (design.rows <= 6) {
            std::copy_n(dx, 3, design.a[design.rows++]);
            std::copy_n(dy, 3, design.a[design.rows++]);
        }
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

// The standard deviations and the covariance an intersection reports against what the noise its
// rays carry gives them: sigma0 from the residuals the least-squares solution leaves of that noise,
// e - A N^-1 A' e (to first order; known, as the benchmark put it in), times the cofactors N^-1 of
// the rays' design. So each point's figures are checked on their own, not only their spread over
// many points: a point whose deviations are a few per cent off fails. Spatial is the length of
// (sX, sY, sZ), Relative that over the mean distance of the first two cameras from the point.
class DeviationTally {
public:
    // Deviations, covariance (row-major) and figures of point `number` against its design, truth
    // and the cameras of its first two rays.
    void Add(long number, const double* deviations, const double* covariance, double relative, double spatial,
             const RayDesign& design, const std::array<double, 9>& noiseCovariance, double meanRayLength)
    {
        ++count_;
        const int m = design.rows;
        if (m < 4) {
            Note(number, 1.0, "fewer than two rays");
            return;
        }
        // Q = N^-1 from the noise's covariance; the shift Q A' e and the residuals e - A Q A' e.
        const double variance = ImageNoise * ImageNoise;
        double Ate[3] = {0, 0, 0};
        for (int r = 0; r < m; ++r)
            for (int k = 0; k < 3; ++k)
                Ate[k] += design.a[r][k] * design.noise[r];
        double shift[3] = {0, 0, 0};
        for (int k = 0; k < 3; ++k)
            for (int j = 0; j < 3; ++j)
                shift[k] += noiseCovariance[size_t(3 * k + j)] / variance * Ate[j];
        double vv = 0;
        for (int r = 0; r < m; ++r) {
            const double v =
                design.noise[r] - design.a[r][0] * shift[0] - design.a[r][1] * shift[1] - design.a[r][2] * shift[2];
            vv += v * v;
        }
        const double s0Squared = vv / (m - 3);
        double expected[9];
        for (int k = 0; k < 9; ++k)
            expected[k] = s0Squared * noiseCovariance[size_t(k)] / variance;
        double worst = 0;
        for (int k = 0; k < 3; ++k) {
            const double sd = std::sqrt(expected[4 * k]);
            worst = std::max(worst, std::abs(deviations[k] / sd - 1.0));
            if (covariance)
                for (int j = 0; j < 3; ++j)
                    worst = std::max(worst, std::abs(covariance[3 * k + j] - expected[3 * k + j]) /
                                                std::sqrt(expected[4 * k] * expected[4 * j]));
        }
        Note(number, worst, "deviations or covariance");
        const double length = std::sqrt(deviations[0] * deviations[0] + deviations[1] * deviations[1] +
                                        deviations[2] * deviations[2]);
        if (spatial >= 0) {
            Note(number, std::abs(spatial / length - 1.0), "spatial");
            Note(number, std::abs(relative * meanRayLength / length - 1.0), "relative");
        }
    }

    // "" when every point's figures lie within the bound.
    std::string Wrong() const
    {
        if (count_ > 0 && worst_ <= Bound)
            return {};
        return "point " + std::to_string(point_) + "'s " + what_ + " lie " + std::to_string(100 * worst_) +
               " % from what the noise of its rays gives (bound " + std::to_string(100 * Bound) + " %; " +
               std::to_string(count_) + " points checked)";
    }
    double Worst() const { return worst_; }

    // The design at the truth instead of at the result and the noise's second order move the
    // figures by some hundredths of a per cent.
    static constexpr double Bound = 0.005;

private:
    void Note(long number, double off, const char* what)
    {
        if (!(off <= worst_)) {
            worst_ = std::isnan(off) ? 1e9 : off;
            point_ = number;
            what_ = what;
        }
    }
    long count_ = 0, point_ = 0;
    double worst_ = 0;
    std::string what_;
};

// The mean distance from the cameras of the first two measurements to the point.
double MeanRayLength(const TCoordinateListXY& measurements, const ObjectPointRecord& truth)
{
    double sum = 0;
    int rays = 0;
    for (const ImagePointRecord& m : measurements.Points) {
        if (rays == 2)
            break;
        const Camera& c = Cameras[m.ImageNumber - 1];
        sum += std::sqrt((c.X0 - truth.X) * (c.X0 - truth.X) + (c.Y0 - truth.Y) * (c.Y0 - truth.Y) +
                         (c.Z0 - truth.Z) * (c.Z0 - truth.Z));
        ++rays;
    }
    return rays ? sum / rays : 0.0;
}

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
    data.Design.resize(PointCount);
    for (int i = 0; i < PointCount; ++i) {
        const Vector3 P{coordinate(random), coordinate(random), 0.25 * coordinate(random)};
        data.Truth[size_t(i)].PointNumber = i + 1;
        TCoordinateListXY& list = data.Measurements[size_t(i)];
        RayDesign& design = data.Design[size_t(i)];
        int row = 0;
        for (const TImageRecord* image : images) {
            ImagePointRecord m;
            m.PointNumber = i + 1;
            m.ImageNumber = image->ImageNumber;
            if (ProjectPinhole(image->Orientation.Exterior, Ck, P, m.X, m.Y)) {
                design.noise[row] = noise(random);
                design.noise[row + 1] = noise(random);
                m.X += design.noise[row];
                m.Y += design.noise[row + 1];
                row += 2;
                AddPointXY(list, m);
            }
        }
        data.Truth[size_t(i)].X = P.X;
        data.Truth[size_t(i)].Y = P.Y;
        data.Truth[size_t(i)].Z = P.Z;
        data.Covariance[size_t(i)] = IntersectionCovariance(images, P, design);
    }
    return data;
}

void BM_Intersection(benchmark::State& state)
{
    const IntersectionData data = MakeIntersectionData();
    double worst = 0.0;
    int failures = 0, firstFailure = 0;
    // The last run's points and figures, checked after the timed loop.
    std::vector<ObjectPointRecord> points(PointCount);
    std::vector<double> relatives(PointCount), spatials(PointCount);
    for (auto _ : state) {
        failures = 0;
        for (int i = 0; i < PointCount; ++i) {
            ObjectPointRecord& point = points[size_t(i)];
            point = ObjectPointRecord();
            point.PointNumber = i + 1;
            const int status = ForwardIntersection(&data.Measurements[size_t(i)], point, true, relatives[size_t(i)],
                                                   spatials[size_t(i)]);
            if (status != 0 && failures++ == 0)
                firstFailure = status;
            benchmark::DoNotOptimize(point);
        }
    }
    ErrorTally tally;
    DeviationTally deviations;
    for (int i = 0; i < PointCount; ++i) {
        const ObjectPointRecord& point = points[size_t(i)];
        const ObjectPointRecord& t = data.Truth[size_t(i)];
        const double error[3] = {point.X - t.X, point.Y - t.Y, point.Z - t.Z};
        worst = std::max(worst, std::hypot(error[0], error[1], error[2]));
        tally.Add(i + 1, error, data.Covariance[size_t(i)]);
        const double sd[3] = {point.SX, point.SY, point.SZ};
        deviations.Add(i + 1, sd, point.Covariance.e, relatives[size_t(i)], spatials[size_t(i)],
                       data.Design[size_t(i)], data.Covariance[size_t(i)],
                       MeanRayLength(data.Measurements[size_t(i)], t));
    }
    state.counters["points"] = PointCount;
    state.counters["failures"] = failures;
    state.counters["worst_error"] = worst;
    state.counters["worst_sd"] = std::sqrt(tally.worstChi2);
    state.counters["chi2_per_dof"] = tally.count ? tally.sumChi2 / (3.0 * double(tally.count)) : 0.0;
    state.counters["deviations_off_%"] = 100 * deviations.Worst();
    ResetProgramState();
    if (benchstatus::Check(state, firstFailure, "ForwardIntersection (" + std::to_string(failures) + " of " +
                                                   std::to_string(PointCount) + " points)") &&
        benchstatus::Expect(state, tally.Wrong().empty(), tally.Wrong()))
        benchstatus::Expect(state, deviations.Wrong().empty(), deviations.Wrong());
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
    DeviationTally deviations;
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
        deviations = DeviationTally();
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
                const double sd[3] = {p.SX, p.SY, p.SZ};
                deviations.Add(p.PointNumber, sd, p.Covariance.e, 0.0, -1.0,
                               data.Design[size_t(p.PointNumber - 1)], data.Covariance[size_t(p.PointNumber - 1)], 0.0);
            }
        state.ResumeTiming();
    }
    state.counters["points"] = PointCount;
    state.counters["stored"] = result.Stored;
    state.counters["worst_error"] = worst;
    state.counters["worst_sd"] = std::sqrt(tally.worstChi2);
    state.counters["chi2_per_dof"] = tally.count ? tally.sumChi2 / (3.0 * double(tally.count)) : 0.0;
    state.counters["deviations_off_%"] = 100 * deviations.Worst();
    ResetProgramState();
    const std::string wrong = tally.Wrong() + (tally.Wrong().empty() ? "" : "; ") + deviations.Wrong();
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
    std::vector<Vector3> Truth;                 // each pair's object point
    std::vector<std::array<double, 4>> Noise;   // on x', y', x", y"
    std::vector<bool> Gross;                    // y" carries a gross error
};

// The pair's two cameras.
void PairExteriors(ExteriorOrientation& left, ExteriorOrientation& right)
{
    SetModelExterior(left, 2, 0, 0.0, 0.0, 0.0, 0.01, -0.02, 0.015);
    SetModelExterior(right, 2, 0, 1.0, 0.06, -0.04, -0.02, 0.03, -0.01);
}

std::unique_ptr<PairData> MakePair(int method, bool outliers)
{
    auto data = std::make_unique<PairData>();
    data->LeftImage = std::make_unique<TImageRecord>();
    data->RightImage = std::make_unique<TImageRecord>();
    data->LeftImage->Orientation.Interior.Ck = Ck;
    data->RightImage->Orientation.Interior.Ck = Ck;
    ExteriorOrientation left, right;
    PairExteriors(left, right);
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
        std::array<double, 4> e;
        for (double& v : e)
            v = noise(random);
        p1.X += e[0];
        p1.Y += e[1];
        p2.X += e[2];
        p2.Y += e[3];
        const bool gross = outliers && number % 500 == 0;
        if (gross)
            p2.Y += 0.5;
        AddPointXY(data->Left, p1);
        AddPointXY(data->Right, p2);
        data->Truth.push_back(P);
        data->Noise.push_back(e);
        data->Gross.push_back(gross);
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

// The five unknowns of a method in the adjustment's order: dependent pairs by, bz, omega", phi",
// kappa"; independent pairs omega", phi', kappa', phi", kappa".
constexpr int RelativeUnknowns = 5;
const char* const RelativeNames[2][RelativeUnknowns] = {{"by", "bz", "omega2", "phi2", "kappa2"},
                                                        {"omega2", "phi1", "kappa1", "phi2", "kappa2"}};

std::array<double, RelativeUnknowns> RelativeVector(int method, const RelOriUnknowns& u)
{
    if (method == 0)
        return {u.By, u.Bz, u.Omega2, u.Phi2, u.Kappa2};
    return {u.Omega2, u.Phi1, u.Kappa1, u.Phi2, u.Kappa2};
}

RelOriUnknowns RelativeUnknownsOf(int method, const std::array<double, RelativeUnknowns>& x)
{
    RelOriUnknowns u;
    if (method == 0) {
        u.By = x[0];
        u.Bz = x[1];
        u.Omega2 = x[2];
        u.Phi2 = x[3];
        u.Kappa2 = x[4];
    } else {
        u.Omega2 = x[0];
        u.Phi1 = x[1];
        u.Kappa1 = x[2];
        u.Phi2 = x[3];
        u.Kappa2 = x[4];
    }
    return u;
}

// The true relative orientation of the pair's cameras for the method, and the model system:
// model = ToModel (P - left centre) / Scale. Dependent pairs: the left camera's axes, bx = 1.
// Independent pairs: x along the base of length 1, turned about it so that the left image has no
// omega (R = Rx(omega) Ry(phi) Rz(kappa): a turn about x adds to omega).
struct RelativeTruth {
    RelOriUnknowns Unknowns;
    Matrix3x3 ToModel;
    double Scale = 1;
};

RelativeTruth TrueRelativeOrientation(int method)
{
    ExteriorOrientation left, right;
    PairExteriors(left, right);
    const Vector3 base{right.X0 - left.X0, right.Y0 - left.Y0, right.Z0 - left.Z0};
    RelativeTruth t;
    bool ok = false;
    if (method == 0) {
        Matrix33Transpose(left.RotationMatrix, t.ToModel);
        Vector3 b;
        Matrix33Ax(t.ToModel, base, b);
        t.Scale = b.X;
        t.Unknowns.By = b.Y / b.X;
        t.Unknowns.Bz = b.Z / b.X;
    } else {
        const double length = std::sqrt(base.X * base.X + base.Y * base.Y + base.Z * base.Z);
        const Vector3 u{base.X / length, base.Y / length, base.Z / length};
        // Any axes with x along the base first.
        Vector3 v{-u.X * u.Y, 1.0 - u.Y * u.Y, -u.Z * u.Y}, w;
        const double lv = std::sqrt(v.X * v.X + v.Y * v.Y + v.Z * v.Z);
        v = Vector3{v.X / lv, v.Y / lv, v.Z / lv};
        Vector3Cross(u, v, w);
        Matrix3x3 B, Bt, leftInB;
        Matrix33SetColumn(B, u, 1);
        Matrix33SetColumn(B, v, 2);
        Matrix33SetColumn(B, w, 3);
        Matrix33Transpose(B, Bt);
        Matrix33Multiply(Bt, left.RotationMatrix, leftInB);
        double omega = 0, phi = 0, kappa = 0;
        RotationAngles(leftInB, omega, phi, kappa, 0, ok);
        Matrix3x3 turn;
        RotationMatrix(turn, 0, -omega, 0, 0);
        Matrix33Multiply(turn, Bt, t.ToModel);
        t.Scale = length;
        t.Unknowns.Phi1 = phi;
        t.Unknowns.Kappa1 = kappa;
    }
    Matrix3x3 R2;
    Matrix33Multiply(t.ToModel, right.RotationMatrix, R2);
    RotationAngles(R2, t.Unknowns.Omega2, t.Unknowns.Phi2, t.Unknowns.Kappa2, 0, ok);
    return t;
}

// The coplanarity of a pair in the model system: det(b, R' (x', y', c), R" (x", y", c)), b =
// (1, by, bz); what the adjustment drives to zero, here written out on its own.
double Coplanarity(const RelOriUnknowns& u, const double* obs)
{
    Matrix3x3 R1, R2;
    RotationMatrix(R1, 0, u.Omega1, u.Phi1, u.Kappa1);
    RotationMatrix(R2, 0, u.Omega2, u.Phi2, u.Kappa2);
    Vector3 p1, p2;
    Matrix33Ax(R1, Vector3{obs[0], obs[1], -std::fabs(Ck)}, p1);
    Matrix33Ax(R2, Vector3{obs[2], obs[3], -std::fabs(Ck)}, p2);
    const Vector3 b{1.0, u.By, u.Bz};
    return b.X * (p1.Y * p2.Z - p1.Z * p2.Y) - b.Y * (p1.X * p2.Z - p1.Z * p2.X) + b.Z * (p1.X * p2.Y - p1.Y * p2.X);
}

// What a computed relative orientation must show, from the noise the pair carries. The unknowns
// lie within the spread N^-1 M N^-1 the image noise gives them about the truth (the adjustment
// weights every pair alike; the coplanarity's variance from the four coordinates' noise): their
// squared distance chi-square with five degrees of freedom, each within five of its standard
// deviations; so phi" a milliradian or the base a per cent off fails by far. The figures derived
// from them and from the image coordinates (sigma0, the y-parallaxes' RMS, every model point) are
// compared with their first-order development about the truth in the noise really put in and the
// unknowns' error found: what they must be for this draw, far inside their spread over draws.
std::string RelativeOrientationWrong(int method, const PairData& data, double sigma0Found, benchmark::State& state)
{
    const TModelRecord& m = *data.Model;
    const RelativeTruth truth = TrueRelativeOrientation(method);
    RelOriUnknowns found;
    found.By = m.iv_by;
    found.Bz = m.iv_bz;
    found.Omega1 = m.iv_omega1;
    found.Phi1 = m.iv_phi1;
    found.Kappa1 = m.iv_kappa1;
    found.Omega2 = m.iv_omega2;
    found.Phi2 = m.iv_phi2;
    found.Kappa2 = m.iv_kappa2;
    const std::array<double, RelativeUnknowns> x0 = RelativeVector(method, truth.Unknowns);
    const std::array<double, RelativeUnknowns> x1 = RelativeVector(method, found);
    std::string wrong;
    const auto add = [&](const std::string& what) { wrong += (wrong.empty() ? "" : "; ") + what; };

    // The values the method holds fixed, and the images' orientations in the model system.
    const bool fixedOk = m.iv_bx == 1.0 && m.iv_omega1 == 0.0 &&
                         (method == 0 ? m.iv_phi1 == 0.0 && m.iv_kappa1 == 0.0 : m.iv_by == 0.0 && m.iv_bz == 0.0);
    if (!fixedOk)
        add("the values the method holds fixed moved");
    double exteriorOff = 0;
    for (const auto& [e, X0, Y0, Z0, omega, phi, kappa] :
         {std::tuple{&m.LeftExterior, 0.0, 0.0, 0.0, found.Omega1, found.Phi1, found.Kappa1},
          std::tuple{&m.RightExterior, 1.0, found.By, found.Bz, found.Omega2, found.Phi2, found.Kappa2}}) {
        Matrix3x3 R;
        RotationMatrix(R, 0, omega, phi, kappa);
        exteriorOff = std::max({exteriorOff, std::fabs(e->X0 - X0), std::fabs(e->Y0 - Y0), std::fabs(e->Z0 - Z0),
                                std::fabs(e->Omega - omega), std::fabs(e->Phi - phi), std::fabs(e->Kappa - kappa)});
        for (int k = 0; k < 9; ++k)
            exteriorOff = std::max(exteriorOff, std::fabs(e->RotationMatrix.e[k] - R.e[k]));
    }
    if (!(exteriorOff <= 1e-12))
        add("the images' model orientations lie " + std::to_string(exteriorOff) + " from the unknowns");

    // The pairs in use: every gross error left out, few others.
    const int n = int(data.Left.Points.size());
    std::vector<int> used;
    int grossIn = 0;
    for (int i = 0; i < n; ++i) {
        if (data.Left.Points[size_t(i)].PointOff == 0)
            used.push_back(i);
        grossIn += data.Gross[size_t(i)] && data.Left.Points[size_t(i)].PointOff == 0;
    }
    if (grossIn > 0)
        add(std::to_string(grossIn) + " gross errors left in");

    // Design at the truth, by central differences: the coplanarity by the unknowns and by the
    // four image coordinates (linear in each), and the model point and y-parallax of the
    // adjustment's rows likewise.
    constexpr double stepUnknown = 1e-7, stepImage = 1e-3;
    const double c = -std::fabs(Ck);
    benchchecks::Normals normals(RelativeUnknowns);
    struct Row {
        double a[RelativeUnknowns];  // d coplanarity / d unknowns
        double g[4];                 // d coplanarity / d image coordinates
        double dm[4][RelativeUnknowns + 4];  // d (Xm, Ym, Zm, Py) / d (unknowns, image coordinates)
        double sd[4];                // of Xm, Ym, Zm, Py from the image noise
    };
    std::vector<Row> rows(used.size());
    for (size_t r = 0; r < used.size(); ++r) {
        const int i = used[r];
        Row& row = rows[r];
        const std::array<double, 4>& e = data.Noise[size_t(i)];
        const double clean[4] = {data.Left.Points[size_t(i)].X - e[0], data.Left.Points[size_t(i)].Y - e[1],
                                 data.Right.Points[size_t(i)].X - e[2], data.Right.Points[size_t(i)].Y - e[3]};
        const auto modelRow = [&](const RelOriUnknowns& u, const double* obs, double* out) {
            RelOriRow f;
            RelOriEquationRow(method, u, obs[0], obs[1], c, obs[2], obs[3], c, f);
            out[0] = f.Xm;
            out[1] = f.Ym;
            out[2] = f.Zm;
            out[3] = f.Py;
        };
        for (int k = 0; k < RelativeUnknowns + 4; ++k) {
            std::array<double, RelativeUnknowns> xp = x0, xm = x0;
            double op[4], om[4];
            std::copy_n(clean, 4, op);
            std::copy_n(clean, 4, om);
            const double h = k < RelativeUnknowns ? stepUnknown : stepImage;
            if (k < RelativeUnknowns) {
                xp[size_t(k)] += h;
                xm[size_t(k)] -= h;
            } else {
                op[k - RelativeUnknowns] += h;
                om[k - RelativeUnknowns] -= h;
            }
            const RelOriUnknowns up = RelativeUnknownsOf(method, xp), um = RelativeUnknownsOf(method, xm);
            const double dF = (Coplanarity(up, op) - Coplanarity(um, om)) / (2 * h);
            if (k < RelativeUnknowns)
                row.a[k] = dF;
            else
                row.g[k - RelativeUnknowns] = dF;
            double vp[4], vm[4];
            modelRow(up, op, vp);
            modelRow(um, om, vm);
            for (int j = 0; j < 4; ++j)
                row.dm[j][k] = (vp[j] - vm[j]) / (2 * h);
        }
        double variance = 0;
        for (double g : row.g)
            variance += g * g * ImageNoise * ImageNoise;
        normals.Add(row.a, variance, 1.0);
        for (int j = 0; j < 4; ++j) {
            double v = 0;
            for (int k = 0; k < 4; ++k)
                v += row.dm[j][RelativeUnknowns + k] * row.dm[j][RelativeUnknowns + k];
            row.sd[j] = ImageNoise * std::sqrt(v);
        }
    }
    const std::vector<double> covariance = normals.Covariance();
    if (covariance.empty())
        return "the design leaves the unknowns undetermined";

    std::vector<double> error(RelativeUnknowns);
    double worstSd = 0;
    int worst = 0;
    for (int k = 0; k < RelativeUnknowns; ++k) {
        error[size_t(k)] = x1[size_t(k)] - x0[size_t(k)];
        const double sd = std::sqrt(covariance[size_t(k * (RelativeUnknowns + 1))]);
        if (!(std::fabs(error[size_t(k)]) / sd <= worstSd)) {
            worstSd = std::fabs(error[size_t(k)]) / sd;
            worst = k;
        }
    }
    const double chi2 = benchchecks::Mahalanobis(error, covariance);
    const double chi2Bound = benchchecks::ChiSquareQuantile(RelativeUnknowns, 5.0);
    state.counters["unknowns_chi2"] = chi2;
    state.counters["worst_sd"] = worstSd;
    if (!(chi2 >= 0 && chi2 <= chi2Bound && worstSd <= 5.0))
        add("the unknowns lie " + std::to_string(chi2) + " (chi-square, bound " + std::to_string(chi2Bound) +
            ") from the truth; " + RelativeNames[method][worst] + " " + std::to_string(x1[size_t(worst)]) +
            " instead of " + std::to_string(x0[size_t(worst)]) + ", " + std::to_string(worstSd) +
            " of its standard deviations " +
            std::to_string(std::sqrt(covariance[size_t(worst * (RelativeUnknowns + 1))])) + " (bound 5)");

    // sigma0, the y-parallaxes and every model point against their development in the noise and
    // the unknowns' error.
    double vv = 0, pySquares = 0, worstPoint = 0;
    int worstNumber = 0;
    const TCoordinateListXYZ* points = m.ModelPoints && m.ModelPoints->Points ? m.ModelPoints->Points.get() : nullptr;
    int lastNumber = 0;
    for (const ImagePointRecord& q : data.Left.Points)
        lastNumber = std::max(lastNumber, q.PointNumber);
    std::vector<const ObjectPointRecord*> byNumber(size_t(lastNumber) + 1, nullptr);
    int stray = 0;
    if (points)
        for (const ObjectPointRecord& p : points->Points) {
            if (p.PointNumber < 1 || p.PointNumber > lastNumber || byNumber[size_t(p.PointNumber)])
                ++stray;
            else
                byNumber[size_t(p.PointNumber)] = &p;
        }
    for (size_t r = 0; r < used.size(); ++r) {
        const int i = used[r];
        const Row& row = rows[r];
        const std::array<double, 4>& e = data.Noise[size_t(i)];
        double F = 0;
        for (int k = 0; k < 4; ++k)
            F += row.g[k] * e[size_t(k)];
        for (int k = 0; k < RelativeUnknowns; ++k)
            F += row.a[k] * error[size_t(k)];
        vv += F * F;
        Vector3 d{data.Truth[size_t(i)].X, data.Truth[size_t(i)].Y, data.Truth[size_t(i)].Z}, model;
        Matrix33Ax(truth.ToModel, d, model);
        double expected[4] = {model.X / truth.Scale, model.Y / truth.Scale, model.Z / truth.Scale, 0.0};
        for (int j = 0; j < 4; ++j) {
            for (int k = 0; k < RelativeUnknowns; ++k)
                expected[j] += row.dm[j][k] * error[size_t(k)];
            for (int k = 0; k < 4; ++k)
                expected[j] += row.dm[j][RelativeUnknowns + k] * e[size_t(k)];
        }
        pySquares += expected[3] * expected[3];
        const int number = data.Left.Points[size_t(i)].PointNumber;
        const ObjectPointRecord* p = byNumber[size_t(number)];
        const double got[3] = {p ? p->X : NAN, p ? p->Y : NAN, p ? p->Z : NAN};
        for (int j = 0; j < 3; ++j) {
            const double off = std::fabs(got[j] - expected[j]) / row.sd[j];
            if (!(off <= worstPoint)) {
                worstPoint = std::isnan(off) ? 1e9 : off;
                worstNumber = number;
            }
        }
    }
    const int redundancy = int(used.size()) - RelativeUnknowns;
    const double sigma0 = redundancy > 0 ? std::sqrt(vv / redundancy) : 0.0;
    const double parallax = used.empty() ? 0.0 : std::sqrt(pySquares / double(used.size()));
    state.counters["sigma0_expected"] = sigma0;
    state.counters["model_points_off_sd"] = worstPoint;
    // First order in the noise: the second order moves the figures by a thousandth of their bound
    // and the model points by a sixth of theirs.
    constexpr double FigureTolerance = 0.005, PointTolerance = 0.02;
    if (!(std::fabs(sigma0Found / sigma0 - 1.0) <= FigureTolerance))
        add("sigma0 " + std::to_string(sigma0Found) + ", the noise gives " + std::to_string(sigma0) +
            " (+- " + std::to_string(100 * FigureTolerance) + " %)");
    if (!(std::fabs(m.MeanYparallax / parallax - 1.0) <= FigureTolerance))
        add("the y-parallaxes' RMS " + std::to_string(m.MeanYparallax) + ", the noise gives " +
            std::to_string(parallax) + " (+- " + std::to_string(100 * FigureTolerance) + " %)");
    const long long modelCount = points ? (long long)(points->Points.size()) : -1;
    if (!(worstPoint <= PointTolerance) || stray > 0 || modelCount != (long long)(used.size()))
        add(std::to_string(modelCount) + " model points for " + std::to_string(used.size()) + " pairs in use (" +
            std::to_string(stray) + " stray); point " + std::to_string(worstNumber) + " lies " +
            std::to_string(worstPoint) + " of its standard deviations from what the noise gives it (bound " +
            std::to_string(PointTolerance) + ")");
    return wrong;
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
    std::unique_ptr<PairData> data;  // the last run's, checked after the timed loop
    for (auto _ : state) {
        state.PauseTiming();
        data = MakePair(method, outliers);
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
    if (!benchstatus::Check(state, failed, "ComputeRelativeOrientation")) {
        ResetProgramState();
        return;
    }
    // The outlier test leaves out the 20 gross errors and few others.
    const int gross = outliers ? PairCount / 500 : 0;
    std::string wrong = RelativeOrientationWrong(method, *data, sigma0, state);
    if (used > PairCount - gross || used < PairCount - gross - PairCount / 200)
        wrong += (wrong.empty() ? "" : "; ") + std::to_string(used) + " of " + std::to_string(PairCount) + " pairs used";
    ResetProgramState();
    benchstatus::Expect(state, wrong.empty(), wrong);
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

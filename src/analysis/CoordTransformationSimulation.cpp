/*
 * Runs a Monte Carlo simulation of a coordinate transformation. SimulateTransformation collects
 * the checked point pairs and, on each run, disturbs copies of them through a SimulationDraw. It
 * calls the 3D or 2D estimator, writes one protocol line per successful run and feeds that run's
 * parameter vector to a TSimulationStatistics. After the loop, the summary is written and the
 * protocol committed; only then are the means written into the state's parameters and Sigma0. An
 * abort cancels the file before anything in the state has changed.
 */
#include "CoordTransformationSimulation.h"

#include "ImagePoints.h"
#include "Rotations.h"
#include "Settings.h"
#include "StringUnit.h"
#include "TextFiles.h"
#include "Trans2D.h"
#include "Transform2D.h"
#include "Transform3D.h"
#include "Units.h"

#include <algorithm>
#include <cmath>

namespace {

// These start values are replaced by the first Add. If no run succeeds, they pass unchanged into
// outcome.Minimum and outcome.Maximum and into the summary lines.
constexpr double simulationStartMinimum = 1e30;
constexpr double simulationStartMaximum = -1e30;

// The squared deviations are summed about the running mean (Welford), so that no run has to be kept.
struct TSimulationStatistics {
    // Holds one slot per summarised parameter (P of them), all starting empty.
    explicit TSimulationStatistics(int count)
        : Minimum(size_t(count), simulationStartMinimum), Maximum(size_t(count), simulationStartMaximum),
          Sum(size_t(count), 0.0), RunningMean(size_t(count), 0.0), Squares(size_t(count), 0.0)
    {
    }
    // values must hold at least as many entries as Sum. Worked example for one slot with values 2
    // then 4: after the first, mean 2 and Squares 0. After the second, d = 2, mean 3, Squares +=
    // 2·1 = 2, and 2/Count = 1 is the population variance of {2, 4}.
    void Add(const std::vector<double>& values)
    {
        ++Count;
        for (size_t k = 0; k < Sum.size(); ++k) {
            Minimum[k] = std::min(Minimum[k], values[k]);
            Maximum[k] = std::max(Maximum[k], values[k]);
            Sum[k] += values[k];
            const double d = values[k] - RunningMean[k];
            RunningMean[k] += d / double(Count);
            // Multiplies the deviation from the old mean by the deviation from the updated one;
            // swapping the two updates would break the sum.
            Squares[k] += d * (values[k] - RunningMean[k]);
        }
    }
    long long Count = 0;
    std::vector<double> Minimum, Maximum, Sum, RunningMean, Squares;
};

// This order fixes the seven slots and is the order read back into the parameters after the
// simulation.
std::vector<double> simulationValues3D(const ExteriorOrientation& p)
{
    return {p.X0, p.Y0, p.Z0, p.Omega, p.Phi, p.Kappa, p.MeanScale};
}

// 16 characters with 6 decimals for the translation, 8 for the angles and the scale.
QString simulationFields3D(const std::vector<double>& v)
{
    QString text;
    for (size_t k = 0; k < v.size(); ++k) {
        if (k > 0)
            text += QLatin1Char(' ');
        // Entries 0 to 2 are X0, Y0 and Z0.
        text += FloatToText(16, k < 3 ? 6 : 8, v[k]);
    }
    return text;
}

// Run lines pass separated = true. The summary passes false, so its fields follow each other
// directly and rest on their fixed width of 16.
QString simulationFields2D(const std::vector<double>& v, bool separated)
{
    QString text;
    for (size_t k = 0; k < v.size(); ++k) {
        if (separated && k > 0)
            text += QLatin1Char(' ');
        text += FloatToText(16, 8, v[k]);
    }
    return text;
}

// The summarised 2D parameters: the first P entries of a0..c2, for the polynomial its x' and then
// its y' coefficients.
std::vector<double> simulationValues2D(const TransParameterSet& block, const PolynomialCoefficients& y, int method,
                                       int count)
{
    std::vector<double> v(static_cast<size_t>(count));
    // For the polynomial, count is split in half: v[0..terms) gets block's first terms entries and
    // v[terms..count) gets y's.
    if (method == tmPolynomial2D) {
        const int terms = count / 2;
        for (int k = 0; k < terms; ++k) {
            v[size_t(k)] = block[size_t(k)];
            v[size_t(terms + k)] = y[size_t(k)];
        }
    } else {
        // Every other 2D method takes just block's first count entries.
        for (int k = 0; k < count; ++k)
            v[size_t(k)] = block[size_t(k)];
    }
    return v;
}

void simulationSummary(TTextFile& file, const TSimulationStatistics& s, const std::vector<double>& mean,
                       const std::vector<double>& sd, bool is3D)
{
    const QString labels[4] = {QStringLiteral("Minimum     "), QStringLiteral("Maximum     "),
                               QStringLiteral("Mittelwert  "), QStringLiteral("Stand.abw.  ")};
    // Minimum and maximum come from the statistics, mean and deviation from the outcome computed
    // by the caller.
    const std::vector<double>* rows[4] = {&s.Minimum, &s.Maximum, &mean, &sd};
    for (int i = 0; i < 4; ++i) {
        if (is3D) {
            file.WriteLine(labels[i] + simulationFields3D(*rows[i]));
        } else {
            // The last 2D line has no line end.
            const QString line = labels[i] + simulationFields2D(*rows[i], false);
            // Only the last 2D summary line is written with Write, not WriteLine.
            if (i < 3)
                file.WriteLine(line);
            else
                file.Write(line);
        }
    }
}

}  // namespace

// Forwards sigma and the MaxSigmaLevel setting to RandomError.
double ProgramSimulationDraw(double sigma)
{
    return RandomError(true, true, sigma, FunctionSettings.MaxSigmaLevel);
}

ObjectPointRecord AddNoiseToPoint3D(const ObjectPointRecord& point, const NoiseSetting& setting,
                                    const SimulationDraw& draw)
{
    // The copy comes first, so an inactive setting returns the point with every field as it was.
    ObjectPointRecord q = point;
    if (!setting.Active)
        return q;
    // Each coordinate takes its own draw, in the order X, Y, Z. A supplied Draw is therefore
    // called three times per point, and twice in 2D.
    q.X += draw(setting.Value);
    q.Y += draw(setting.Value);
    q.Z += draw(setting.Value);
    return q;
}

ImagePointRecord AddNoiseToPoint2D(const ImagePointRecord& point, const NoiseSetting& setting,
                                   const SimulationDraw& draw)
{
    ImagePointRecord q = point;
    if (!setting.Active)
        return q;
    q.X += draw(setting.Value);
    q.Y += draw(setting.Value);
    return q;
}

bool ReadSimulationInputs(const QString& countText, const QString& sourceSigmaText, const QString& targetSigmaText,
                          int lengthUnit, int& count, double& sourceSigma, double& targetSigma)
{
    // Results go to locals first, so the outputs stay untouched when any text is refused.
    int n = 0;
    double s = 0.0, t = 0.0;
    // A count of 0 is accepted and gives a simulation without runs; a negative one is refused.
    if (!TextToInt(countText.trimmed(), n) || n < 0)
        return false;
    // Lengths in the unit shown: as plain numbers in the stored unit they would be off by the unit's factor.
    if (!ParseValueUnit(CommaToPoint(sourceSigmaText.trimmed()), LengthFamily, lengthUnit, s) || !std::isfinite(s)
        || !ParseValueUnit(CommaToPoint(targetSigmaText.trimmed()), LengthFamily, lengthUnit, t) || !std::isfinite(t))
        return false;
    count = n;
    sourceSigma = s;
    targetSigma = t;
    return true;
}

int SimulationParameterCount(int method, int polynomialOrder)
{
    // Relies on the method constants lying in two contiguous ranges. Anything outside them gets 0,
    // which the simulation refuses.
    if (method >= tmHelmert7 && method <= tmEigen)
        return 7;
    if (method >= tmAffine2D && method <= tmPolynomial2D)
        return 2 * GetTransformationMinPoints(uint8_t(method), polynomialOrder);
    return 0;
}

int SimulateTransformation(TTransformationState& state, const TTransformationPointList& source,
                           const TTransformationPointList& target, const TSimulationInput& input,
                           TSimulationOutcome& outcome)
{
    // Reset first, so every early return leaves an empty outcome.
    outcome = TSimulationOutcome{};
    const int method = state.Method;
    const int P = SimulationParameterCount(method, input.PolynomialOrder);
    // Returned before the protocol file is opened, so nothing is written.
    if (P == 0)
        return SimulationStatusMethod;
    const bool is3D = IsMethod3D(method);
    XYZcoordinates base3D;
    XYcoordinates base2D;
    XYZcoordinates targets3D;
    XYcoordinates targets2D;
    const int pairs = is3D ? CollectPointPairs3D(source, target, base3D, targets3D)
                           : CollectPointPairs2D(source, target, base2D, targets2D);
    // 3D always needs three pairs; 2D asks the method with its polynomial order.
    const int minimum = is3D ? 3 : GetTransformationMinPoints(uint8_t(method), input.PolynomialOrder);
    if (pairs < minimum || input.Count < 0)
        return SimulationStatusInput;

    // A sigma of 0 or below switches that side's noise off, leaving its points undisturbed.
    const NoiseSetting sourceNoise{input.SourceSigma > 0.0, input.SourceSigma};
    const NoiseSetting targetNoise{input.TargetSigma > 0.0, input.TargetSigma};
    const SimulationDraw draw = input.Draw ? input.Draw : SimulationDraw(ProgramSimulationDraw);
    TTextFile file;
    // A failed open is handed back as its own status, before any run.
    const int opened = file.Open(input.ReportFile, tmRewrite);
    if (opened != 0)
        return opened;

    // Every run starts from this saved copy, not from the previous run's result.
    const ExteriorOrientation start = state.TransformParameters;
    const bool withScale = method == tmHelmert7;
    // Mends a count of some 1e9 runs throwing out of memory: the statistics keep no array of the runs.
    TSimulationStatistics stats(P);
    double squares = 0.0;
    long long residualCount = 0;
    // Declared outside the loop so their storage is reused run after run.
    XYZcoordinates from3D, to3D;
    XYcoordinates from2D, to2D;
    for (int i = 0; i < input.Count; ++i) {
        // Percent is i/Count·100 rounded; with Count 500, run 250 reports 50. When Count is 0, the
        // loop body never runs, so there is no division by zero.
        if (input.Progress && !input.Progress(int(std::lround(double(i) / input.Count * 100.0)))) {
            file.Cancel();
            return SimulationStatusAborted;
        }
        // Runs counts every attempt, failed ones included.
        ++outcome.Runs;
        ExteriorOrientation run = start;
        int status = 0;
        std::vector<double> values;
        if (is3D) {
            from3D.resize(base3D.size());
            to3D.resize(targets3D.size());
            for (size_t k = 0; k < base3D.size(); ++k) {
                from3D[k] = AddNoiseToPoint3D(base3D[k], sourceNoise, draw);
                to3D[k] = AddNoiseToPoint3D(targets3D[k], targetNoise, draw);
            }
            double sigma0 = 0.0;
            // The Eigen estimator takes no scale flag; the other 3D call gets withScale, which is
            // true only for tmHelmert7.
            if (method == tmEigen)
                SimilarityTransformation3DEigen(from3D, to3D, run, pairs, status, QStringLiteral("3Dtrans.txt"), 0,
                                                state.TransformMode, sigma0);
            else
                SimilarityTransformation3D(from3D, to3D, run, withScale, pairs, status, QStringLiteral("3Dtrans.txt"),
                                           0, state.TransformMode, sigma0);
            if (status != 0) {  // a failed run has no parameters: counted, it would spoil the statistics
                ++outcome.Failed;
                continue;
            }
            values = simulationValues3D(run);
            // The run number is i + 1 in 8 characters, so failed runs leave gaps in the numbering.
            file.WriteLine(IntToText(i + 1, 8) + QStringLiteral("    ") + simulationFields3D(values));
        } else {
            from2D.resize(base2D.size());
            to2D.resize(targets2D.size());
            for (size_t k = 0; k < base2D.size(); ++k) {
                from2D[k] = AddNoiseToPoint2D(base2D[k], sourceNoise, draw);
                to2D[k] = AddNoiseToPoint2D(targets2D[k], targetNoise, draw);
            }
            // Kept for the residuals: the estimators may use the arrays as work space.
            const XYcoordinates disturbedFrom = from2D, disturbedTo = to2D;
            PolynomialCoefficients y{};
            // The 2D estimator starts from the state's stored ProjectivePar each run.
            TransParameterSet block = run.ProjectivePar;
            double sigma0 = 0.0;
            // A separate copy is handed over, so pairs keeps the collected count for the following
            // runs.
            int n = pairs;
            // The target arrays go first and the source arrays second.
            ComputeTransformation2D(to2D, from2D, uint8_t(method),
                                    FunctionSettings.AdjustmentPar[AbsoluteAdjustment].PrintLevel, sigma0, status, n,
                                    y, block, input.PolynomialOrder);
            if (status != 0) {  // a failed run has no parameters: counted, it would spoil the statistics
                ++outcome.Failed;
                continue;
            }
            values = simulationValues2D(block, y, method, P);
            const std::vector<double> line =
                method == tmPolynomial2D ? values : std::vector<double>(block.begin(), block.begin() + 8);
            file.WriteLine(IntToText(i + 1, 8) + QStringLiteral("    ") + simulationFields2D(line, true));
            // The y coefficients are copied into a zeroed TransParameterSet, so TransformPoint2D
            // gets both blocks in the same type.
            TransParameterSet yBlock{};
            std::copy(y.begin(), y.end(), yBlock.begin());
            // Mends a spread measured across the two systems: the transformed source meets its own target.
            for (size_t k = 0; k < disturbedFrom.size(); ++k) {
                ImagePointRecord q;
                TransformPoint2D(disturbedFrom[k], uint8_t(method), input.PolynomialOrder, block, yBlock, q);
                const double dx = q.X - disturbedTo[k].X;
                const double dy = q.Y - disturbedTo[k].Y;
                // Squares and residualCount run over every point of every successful run, so the
                // later Sigma0 pools all runs.
                squares += dx * dx + dy * dy;
                ++residualCount;
            }
        }
        // Only successful runs reach this point, because failed ones continue above.
        stats.Add(values);
    }

    // good can be smaller than outcome.Runs by the number of failed runs.
    const long long good = stats.Count;
    outcome.Minimum = stats.Minimum;
    outcome.Maximum = stats.Maximum;
    outcome.Mean.assign(size_t(P), 0.0);
    outcome.StdDev.assign(size_t(P), 0.0);
    if (good > 0) {
        for (size_t k = 0; k < size_t(P); ++k) {
            outcome.Mean[k] = stats.Sum[k] / double(good);
            // The deviation divides by good, not good - 1, and clamps at 0 before the root.
            outcome.StdDev[k] = std::sqrt(std::max(stats.Squares[k], 0.0) / double(good));
        }
    }
    // The summary is written even with no successful run; mean and deviation are then 0.
    simulationSummary(file, stats, outcome.Mean, outcome.StdDev, is3D);
    // A failed commit returns its status with the state not yet changed.
    const int written = file.Commit();
    if (written != 0)
        return written;

    // Mends a run of failures showing the old parameters as its result: as without runs, the zero means.
    ExteriorOrientation& p = state.TransformParameters;
    // The means are read back in the order simulationValues3D laid them out.
    if (is3D) {
        const std::vector<double>& m = outcome.Mean;
        p.X0 = m[0];
        p.Y0 = m[1];
        p.Z0 = m[2];
        p.Omega = m[3];
        p.Phi = m[4];
        p.Kappa = m[5];
        p.MeanScale = m[6];
        // The matrix follows the mean angles, so that applying uses what is shown.
        RotationMatrix(p.RotationMatrix, p.RotationOrder, p.Omega, p.Phi, p.Kappa);
        const std::vector<double>& sd = outcome.StdDev;
        // Example: deviations 0.3, 0.4 and 0 for X0, Y0 and Z0 give a Sigma0 of 0.5.
        state.Sigma0 = std::sqrt(sd[0] * sd[0] + sd[1] * sd[1] + sd[2] * sd[2]);
        state.WithScale = withScale;
    } else {
        // Cleared first, so entries beyond P do not keep the values of the old parameters.
        p.ProjectivePar.fill(0.0);
        if (method == tmPolynomial2D) {
            const int terms = P / 2;
            p.ProjectivePar2.fill(0.0);
            for (int k = 0; k < terms; ++k) {
                p.ProjectivePar[size_t(k)] = outcome.Mean[size_t(k)];
                p.ProjectivePar2[size_t(k)] = outcome.Mean[size_t(terms + k)];
            }
        } else {
            for (int k = 0; k < P; ++k)
                p.ProjectivePar[size_t(k)] = outcome.Mean[size_t(k)];
            // The similarity is stored in affine form: its two other entries follow from the four.
            if (method == tmHelmert2D) {
                // Example: means 0.99 in [1] and 0.05 in [2] give [4] = -0.05 and [5] = 0.99.
                p.ProjectivePar[4] = -p.ProjectivePar[2];
                p.ProjectivePar[5] = p.ProjectivePar[1];
            }
        }
        // Divides by two coordinates per residual. Example: a single residual with dx 3 and dy 4
        // gives sqrt(25 / 2) ≈ 3.54.
        state.Sigma0 = residualCount > 0 ? std::sqrt(squares / (2.0 * double(residualCount))) : 0.0;
    }
    return 0;
}

// The ellipse operator and the target detection on the 20-megapixel picture of 1,000 discs.
//   BM_EllipseRecipe: recipe "SE" (blob centroid, then the ellipse with its adjustment) from all 1,000
//     clicks; time per 1,000 targets, counters: failures and the mean centre error in pixels.
//   BM_DetectTargets: DetectTargets over the whole picture (binarisation, labelling, contrast test);
//     counter: targets found.
//   BM_DetectTargetsVersusOpenCV (with OpenCV): in each iteration DetectTargets and OpenCV's
//     connectedComponentsWithStats (4-connectivity) on the same picture binarised beforehand; the
//     counters give both times in milliseconds of thread CPU time (OpenCV on one thread, as ours) and
//     their ratio (ours / OpenCV's).
//
// Checks in every run (a failure fails the run and the exit code): the recipe measures all 1,000
// targets, none failing, with a mean centre error below 0.1 pixel; the detection finds the 1,000
// targets; OpenCV's labelling finds as many components.
//
// What the peer does differently: connectedComponentsWithStats only labels the binarised picture
// and sums each component's statistics (the binarisation is done beforehand, untimed); DetectTargets
// binarises, labels and tests every blob's contrast and size. OpenCV allocates its label image and
// statistics on every call: both sides keep their outputs between iterations and freed memory stays
// with the process (BenchWarm.h), so neither pays the first touch of fresh pages per call.
//
//   build-bench/bench/target_bench

#include "AlgorithmParameters.h"
#include "BenchStatus.h"
#include "BenchWarm.h"
#include "BenchTargets.h"
#include "CodedTargets.h"
#include "MeasureOperators.h"

#include <QRect>

#include <benchmark/benchmark.h>

#include <cmath>
#include <string>

#ifdef TEVO_BENCH_WITH_OPENCV
#include <opencv2/core/utility.hpp>
#include <opencv2/imgproc.hpp>

#include <ctime>
#endif

namespace {

using benchtargets::TargetField;

// The disc centres in pixel-centre coordinates, as the field was drawn (same random sequence).
std::vector<std::pair<double, double>> Centres()
{
    std::vector<std::pair<double, double>> centres;
    std::mt19937 random(17);
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    const int cellW = benchtargets::kWidth / 40, cellH = benchtargets::kHeight / 25;
    for (int k = 0; k < benchtargets::kTargets; ++k) {
        const double cx = (k % 40 + 0.5) * cellW + unit(random), cy = (k / 40 + 0.5) * cellH + unit(random);
        unit(random);  // radius
        unit(random);  // click
        unit(random);
        centres.push_back({cx - 0.5, cy - 0.5});
    }
    return centres;
}

void BM_EllipseRecipe(benchmark::State& state)
{
    const auto& f = TargetField();
    const auto centres = Centres();
    AlgorithmParameters settings;
    InitAlgorithmParameters(settings);
    settings.Algorithm = 1;
    settings.Process = QStringLiteral("SE");
    settings.CoG_WindowSize = 25;
    int failures = 0;
    double error = 0.0;
    for (auto _ : state) {
        failures = 0;
        error = 0.0;
        for (std::size_t k = 0; k < f.clicks.size(); ++k) {
            ImagePointRecord p = f.clicks[k];
            if (MeasureImagePoint(f.image.get(), settings, p) != 0)
                ++failures;
            error += std::hypot(p.X - centres[k].first, p.Y - centres[k].second);
        }
    }
    state.counters["failures"] = failures;
    state.counters["mean_error_px"] = error / double(f.clicks.size());
    benchstatus::Expect(state, failures == 0 && f.clicks.size() == std::size_t(benchtargets::kTargets) &&
                                   error / double(f.clicks.size()) < 0.1,
                        std::to_string(failures) + " failures, mean centre error " +
                            std::to_string(error / double(f.clicks.size())) + " px (0 and below 0.1 expected)");
}

AlgorithmParameters DetectionSettings()
{
    AlgorithmParameters settings;
    InitAlgorithmParameters(settings);
    settings.Blob_Contrast = 0;
    settings.BlobMinSize = 10;  // the smallest discs (radius 3) keep fewer than 25 pixels above the threshold
    return settings;
}

void BM_DetectTargets(benchmark::State& state)
{
    const auto& f = TargetField();
    AlgorithmParameters settings = DetectionSettings();
    int found = 0;
    InterestPointArray points;
    for (auto _ : state) {
        points.clear();
        found = DetectTargets(f.image.get(), settings, QRect(0, 0, f.image->Width(), f.image->Height()), true, points);
        benchmark::DoNotOptimize(points.data());
    }
    state.counters["targets"] = found;
    benchstatus::Expect(state, found == benchtargets::kTargets,
                        std::to_string(found) + " targets found, " + std::to_string(benchtargets::kTargets) + " drawn");
}

#ifdef TEVO_BENCH_WITH_OPENCV
void BM_DetectTargetsVersusOpenCV(benchmark::State& state)
{
    // Both single-threaded, timed by the thread's CPU clock: the ratio holds on a busy machine too.
    cv::setNumThreads(1);
    const auto now = [] {
        timespec t{};
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
        return double(t.tv_sec) * 1e3 + double(t.tv_nsec) * 1e-6;
    };
    const auto& f = TargetField();
    const TmcmImage& image = *f.image;
    AlgorithmParameters settings = DetectionSettings();
    // The picture binarised as DetectTargets does it (ThresholdMin .. 255 passes).
    cv::Mat binary(image.Height(), image.Width(), CV_8UC1);
    for (int y = 0; y < image.Height(); ++y) {
        const std::uint8_t* src = image.ScanLine(y);
        std::uint8_t* dst = binary.ptr<std::uint8_t>(y);
        for (int x = 0; x < image.Width(); ++x)
            dst[x] = src[x] >= settings.ThresholdMin ? 255 : 0;
    }
    double ours = 0.0, theirs = 0.0;
    int found = 0, components = 0;
    // Outputs of both sides kept between iterations, touched by an untimed run.
    InterestPointArray points;
    cv::Mat labels, stats, centroids;
    DetectTargets(&image, settings, QRect(0, 0, image.Width(), image.Height()), true, points);
    cv::connectedComponentsWithStats(binary, labels, stats, centroids, 4, CV_32S);
    for (auto _ : state) {
        points.clear();
        const double t0 = now();
        found = DetectTargets(&image, settings, QRect(0, 0, image.Width(), image.Height()), true, points);
        const double t1 = now();
        components = cv::connectedComponentsWithStats(binary, labels, stats, centroids, 4, CV_32S);
        const double t2 = now();
        ours += t1 - t0;
        theirs += t2 - t1;
    }
    const double n = double(state.iterations());
    state.counters["tevo_ms"] = ours / n;
    state.counters["opencv_ms"] = theirs / n;
    state.counters["ratio"] = theirs > 0 ? ours / theirs : 0.0;
    state.counters["targets"] = found;
    state.counters["cv_components"] = components - 1;  // without the background
    benchstatus::Expect(state, found == benchtargets::kTargets && components - 1 == found,
                        std::to_string(found) + " targets, OpenCV " + std::to_string(components - 1) +
                            " components, " + std::to_string(benchtargets::kTargets) + " drawn");
}
BENCHMARK(BM_DetectTargetsVersusOpenCV)->Unit(benchmark::kMillisecond)->Iterations(10);
#endif

}  // namespace

BENCHMARK(BM_EllipseRecipe)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DetectTargets)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv)
{
    benchwarm::KeepFreedPages();
    return benchstatus::RunAll(argc, argv);
}

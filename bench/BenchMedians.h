#pragma once
// A console reporter that also keeps each benchmark's time for a table of ratios printed at the end:
// with --benchmark_repetitions the median of the repetitions (which a busy machine disturbs less than
// a single run), else the single run.

#include <benchmark/benchmark.h>

#include <map>
#include <set>
#include <string>
#include <vector>

namespace benchmedians {

class MedianReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override
    {
        for (const Run& run : runs) {
            const std::string name = run.run_name.str();
            if (run.run_type == Run::RT_Aggregate ? run.aggregate_name == "median" : !medians_.count(name))
                times_[name] = run.GetAdjustedRealTime();
            if (run.run_type == Run::RT_Aggregate && run.aggregate_name == "median")
                medians_.insert(name);
        }
        ConsoleReporter::ReportRuns(runs);
    }

    // The time of BM_<side>_<name>/<arg> (UseRealTime), 0 when it did not run.
    double Time(const std::string& side, const std::string& name, int arg) const
    {
        const auto it = times_.find("BM_" + side + "_" + name + "/" + std::to_string(arg) + "/real_time");
        return it == times_.end() ? 0.0 : it->second;
    }

private:
    std::set<std::string> medians_;
    std::map<std::string, double> times_;
};

// Runs the registered benchmarks through the reporter, interleaved and repeated five times unless the
// arguments say otherwise (arguments given later win). False on an argument the library does not know.
inline bool RunInterleaved(int argc, char** argv, MedianReporter& reporter)
{
    std::vector<char*> args(argv, argv + argc);
    char interleave[] = "--benchmark_enable_random_interleaving=true";
    char repetitions[] = "--benchmark_repetitions=5";
    args.insert(args.begin() + 1, {interleave, repetitions});
    int count = int(args.size());
    benchmark::Initialize(&count, args.data());
    if (benchmark::ReportUnrecognizedArguments(count, args.data()))
        return false;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    return true;
}

}  // namespace benchmedians

#pragma once
// A console reporter that also keeps each benchmark's time and counters for a table printed at the end:
// with --benchmark_repetitions the median of the repetitions (which a busy machine disturbs less than
// a single run), else the single run. The variation rows (mean, standard deviation, coefficient of
// variation) are printed but never kept. Failed runs are counted for the exit code (BenchStatus.h)
// and keep no figures.

#include "BenchStatus.h"

#include <benchmark/benchmark.h>

#include <map>
#include <set>
#include <string>
#include <vector>

namespace benchmedians {

struct Figures {
    double time = 0;  // adjusted real time in the benchmark's unit
    std::map<std::string, double> counters;
};

class MedianReporter : public benchstatus::Reporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override
    {
        for (const Run& run : runs) {
            const std::string name = run.run_name.str();
            if (run.error_occurred) {
                failed_.insert(name);
                figures_.erase(name);
                continue;
            }
            if (failed_.count(name))
                continue;
            const bool median = run.run_type == Run::RT_Aggregate && run.aggregate_name == "median";
            if (median || (run.run_type == Run::RT_Iteration && !medians_.count(name))) {
                Figures& f = figures_[name];
                f.time = run.GetAdjustedRealTime();
                f.counters.clear();
                for (const auto& [key, counter] : run.counters)
                    f.counters[key] = counter.value;
            }
            if (median)
                medians_.insert(name);
        }
        benchstatus::Reporter::ReportRuns(runs);
    }

    // The figures of the benchmark of that full name (as printed, without aggregate suffix); null when
    // it did not run or failed.
    const Figures* Find(const std::string& name) const
    {
        const auto it = figures_.find(name);
        return it == figures_.end() ? nullptr : &it->second;
    }

    // The time of BM_<side>_<name>/<arg> (UseRealTime), 0 when it did not run or failed.
    double Time(const std::string& side, const std::string& name, int arg) const
    {
        const Figures* f = Find("BM_" + side + "_" + name + "/" + std::to_string(arg) + "/real_time");
        return f ? f->time : 0.0;
    }

private:
    std::set<std::string> medians_, failed_;
    std::map<std::string, Figures> figures_;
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
    return benchstatus::RunBenchmarks(count, args.data(), &reporter);
}

}  // namespace benchmedians

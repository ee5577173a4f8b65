#pragma once
// The one rule every benchmark follows: a run whose computation fails or whose result is wrong reports
// no time, and the program ends with exit code 1 and a line naming the failures; so does a filter
// that selects no benchmark. Checks mark a run with Check / Expect / Fail; every run goes through
// benchstatus::Reporter, which also counts a run that a library or helper marked with SkipWithError
// directly; every main ends with Verdict() (TEVO_BENCH_MAIN, RunAll, benchmain::Run and
// benchmedians::RunInterleaved do).

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

namespace benchstatus {

// Runs marked failed by the checks below.
inline int& Failures()
{
    static int failures = 0;
    return failures;
}

// Runs the reporter saw with an error, however it was set.
inline int& FailedRuns()
{
    static int runs = 0;
    return runs;
}

// Marks the run failed with the message (once per run), so it reports no time.
inline void Fail(benchmark::State& state, const std::string& what)
{
    std::fprintf(stderr, "*** check failed: %s\n", what.c_str());
    if (!state.error_occurred()) {
        ++Failures();
        state.SkipWithError(what.c_str());
    }
}

// True for status 0. Otherwise the run is marked failed with the status in its message; call it
// outside the timed loop, or leave the loop at once when it returns false.
inline bool Check(benchmark::State& state, int status, const std::string& what)
{
    if (status == 0)
        return true;
    Fail(state, what + " returned status " + std::to_string(status));
    return false;
}

// True when the result checked out. Otherwise the run is marked failed with the message: a benchmark
// whose result is wrong (or differs from its peer beyond the stated tolerance) reports no time. Called
// in every run, so repetitions are checked as well.
inline bool Expect(benchmark::State& state, bool ok, const std::string& what)
{
    if (ok)
        return true;
    Fail(state, "result check failed: " + what);
    return false;
}

// A failure found outside any run (a check before the benchmarks start): counted for the verdict.
inline void FailOutside(const std::string& what)
{
    std::fprintf(stderr, "*** check failed: %s\n", what.c_str());
    ++Failures();
}

// The console output, counting every run that ended with an error.
class Reporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override
    {
        for (const Run& run : runs)
            if (run.error_occurred && run.run_type == Run::RT_Iteration)
                ++FailedRuns();
        ConsoleReporter::ReportRuns(runs);
    }
};

// Ends the program's run with the verdict: 1 when any benchmark failed, with a line saying so.
inline int Verdict()
{
    const int failed = std::max(Failures(), FailedRuns());
    if (failed == 0)
        return 0;
    std::fprintf(stderr, "*** %d benchmark run(s) or check(s) FAILED: a computation returned a non-zero status "
                         "or a wrong result (its time is not that of a result), or no benchmark ran\n",
                 failed);
    return 1;
}

// Runs the registered benchmarks the filter selects through the reporter. A filter that selects
// none is a failure: a mistyped name would otherwise end like a clean run.
inline void RunSelected(Reporter& reporter)
{
    if (benchmark::RunSpecifiedBenchmarks(&reporter) == 0)
        FailOutside("no benchmark matches the filter \"" + benchmark::GetBenchmarkFilter() + "\"");
}

// Reads the arguments and runs the registered benchmarks through the reporter (a plain counting one
// when null). False, with nothing run, on an argument the library does not know.
inline bool RunBenchmarks(int& argc, char** argv, Reporter* reporter = nullptr)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return false;
    Reporter plain;
    RunSelected(reporter ? *reporter : plain);
    return true;
}

// Runs the registered benchmarks; 1 when any of them failed or an argument is unknown.
inline int RunAll(int argc, char** argv)
{
    if (!RunBenchmarks(argc, argv))
        return 1;
    benchmark::Shutdown();
    return Verdict();
}

} // namespace benchstatus

// The main function of a benchmark that needs nothing before or after its runs.
#define TEVO_BENCH_MAIN()                                                                                          \
    int main(int argc, char** argv) { return benchstatus::RunAll(argc, argv); }

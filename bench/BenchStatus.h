#pragma once
// A benchmark whose computation returns a non-zero status times giving up, not the computation. Such
// a run is marked as an error in the report (with the status), and the program ends with exit code 1
// and a line naming the failures, so a failed case cannot pass for a time.

#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>

namespace benchstatus {

inline int& Failures()
{
    static int failures = 0;
    return failures;
}

// True for status 0. Otherwise the run is marked failed with the status in its message; call it
// outside the timed loop, or leave the loop at once when it returns false.
inline bool Check(benchmark::State& state, int status, const std::string& what)
{
    if (status == 0)
        return true;
    ++Failures();
    state.SkipWithError((what + " returned status " + std::to_string(status)).c_str());
    return false;
}

// True when the result checked out. Otherwise the run is marked failed with the message, and the
// program ends with exit code 1: a benchmark whose result is wrong (or differs from its peer beyond
// the stated tolerance) reports no time. Called in every run, so repetitions are checked as well.
inline bool Expect(benchmark::State& state, bool ok, const std::string& what)
{
    if (ok)
        return true;
    std::fprintf(stderr, "*** result check failed: %s\n", what.c_str());
    if (!state.error_occurred()) {
        ++Failures();
        state.SkipWithError(("result check failed: " + what).c_str());
    }
    return false;
}

// Ends the program's run with the verdict: 1 when any benchmark failed, with a line saying so.
inline int Verdict()
{
    if (Failures() == 0)
        return 0;
    std::fprintf(stderr, "*** %d benchmark run(s) FAILED: a computation returned a non-zero status or a wrong "
                         "result, the time is not that of a result\n",
                 Failures());
    return 1;
}

// Runs the registered benchmarks; 1 when any of them failed.
inline int RunAll(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return Verdict();
}

} // namespace benchstatus

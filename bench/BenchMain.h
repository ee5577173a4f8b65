#pragma once
// What the benchmarks' main functions share: the platform for widgets under measurement, settings kept
// away from the user's folders, and one run of the registered benchmarks with the common verdict
// (BenchStatus.h: exit code 1 when a run failed).

#include "BenchStatus.h"

#include <QApplication>
#include <QCoreApplication>
#include <QStandardPaths>
#include <QString>
#include <QtGlobal>

#include <benchmark/benchmark.h>

#include <chrono>
#include <functional>
#include <memory>

namespace benchmain {

// Widgets are measured on the offscreen platform unless the caller chose one.
inline void OffscreenPlatform()
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
}

// A main window reads and writes user settings and registers the file type: keep them away from the
// real user's folders. Call after the application object exists.
inline void KeepUserSettingsAway()
{
    QCoreApplication::setApplicationName(QStringLiteral("TevoBench"));
    QStandardPaths::setTestModeEnabled(true);
}

// Runs the registered benchmarks; `first` (targets, figures) runs once the arguments are read. 1 on
// an argument the library does not know or when a run failed.
inline int Run(int argc, char** argv, const std::function<void()>& first = {})
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    if (first)
        first();
    benchstatus::Reporter reporter;
    benchstatus::RunSelected(reporter);
    benchmark::Shutdown();
    return benchstatus::Verdict();
}

// A benchmark of the main window: its application object on the offscreen platform, the user's
// settings kept away, then the run.
inline int RunMainWindowBench(int argc, char** argv, const std::function<void()>& first)
{
    OffscreenPlatform();
    QApplication app(argc, argv);
    KeepUserSettingsAway();
    return Run(argc, argv, first);
}

// Wall-clock seconds of one call, for figures printed outside the benchmark library.
inline double Seconds(const std::function<void()>& work)
{
    const auto start = std::chrono::steady_clock::now();
    work();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Widgets measured by several benchmarks: made on first use, freed by the main function with reset()
// before the application object goes.
template <class T>
class LazyFixture {
public:
    T& get()
    {
        if (!made_)
            made_ = std::make_unique<T>();
        return *made_;
    }
    void reset() { made_.reset(); }

private:
    std::unique_ptr<T> made_;
};

}  // namespace benchmain

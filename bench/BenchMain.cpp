// Runs every benchmark, then prints each declared ratio against its limit.

#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <string>
#include <thread>

#include "BenchRatios.h"
#include "platform/core/Log.h"

namespace tobbin::bench {

// The list is built on the first call, because registrars in other source files add to it during
// static initialization, whose order across files is not fixed.
std::vector<Ratio>& ratios() {
    static std::vector<Ratio> r;
    return r;
}

namespace {

// Keeps each case's time per iteration (the median when repetitions are asked for).
class RecordingReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const auto& run : runs) {
            // The bare function name leaves out suffixes such as "/iterations:3/repeats:3", so it
            // matches the names that the ratio macros turn into strings.
            std::string name = run.run_name.function_name;
            if (run.run_type == Run::RT_Aggregate) {
                if (run.aggregate_name != "median") continue;
                // The time is in the case's own unit, so both sides of a ratio must be declared
                // with the same unit.
                medians[name] = run.GetAdjustedRealTime();
            } else if (!medians.count(name) || !aggregated.count(name)) {
                plain[name] = run.GetAdjustedRealTime();
            }
            if (run.run_type == Run::RT_Aggregate) aggregated[name] = true;
        }
        ConsoleReporter::ReportRuns(runs);
    }
    double timeOf(const std::string& name) const {
        if (auto it = medians.find(name); it != medians.end()) return it->second;
        if (auto it = plain.find(name); it != plain.end()) return it->second;
        // A negative time marks a case that did not run; main tests for it.
        return -1;
    }
    std::map<std::string, double> medians, plain;
    std::map<std::string, bool> aggregated;
};

}  // namespace
}  // namespace tobbin::bench

int main(int argc, char** argv) {
    tobbin::Log::setEchoLevel(tobbin::LogLevel::Error);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    tobbin::bench::RecordingReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();

    std::printf("\nratios (%u hardware threads)\n", std::thread::hardware_concurrency());
    int failed = 0;
    for (const auto& r : tobbin::bench::ratios()) {
        double m = reporter.timeOf(r.measured), b = reporter.timeOf(r.baseline);
        if (m < 0 || b <= 0) continue;  // filtered out of this run
        std::string measured = r.measured, baseline = r.baseline;
        if (!r.zero.empty()) {
            double z = reporter.timeOf(r.zero);
            if (z < 0) continue;
            // Taking off the common case leaves only what each one adds: times of 700, 280 and 100
            // give 600 / 180 = 3.33, within a limit of 3.85.
            m -= z, b -= z;
            measured = "(" + measured + " - " + r.zero + ")";
            baseline = "(" + baseline + " - " + r.zero + ")";
            // A negative difference would give a ratio below any positive limit and pass, and zero
            // cannot be divided by, so this counts as a failure.
            if (b <= 0) {
                std::printf("  %s / %s: the baseline adds nothing; no growth to compare\n", measured.c_str(),
                            baseline.c_str());
                ++failed;
                continue;
            }
        }
        double ratio = m / b;
        bool ok = ratio <= r.limit;
        failed += ok ? 0 : 1;
        std::printf("  %-40s / %-32s = %6.3f  (limit %.2f) %s\n", measured.c_str(), baseline.c_str(), ratio,
                    r.limit, ok ? "ok" : "OVER");
    }
    // Skipped pairs do not affect the exit status; one ratio over its limit makes it 1.
    return failed ? 1 : 0;
}

#pragma once
// Benchmarks report ratios to a baseline measured in the same run, so the figures hold on any
// machine. A file declares its pairs next to its cases:
//   TOBBIN_BENCH_RATIO(BM_Frame, BM_PlainLoop, 3.0);   // frame cost at most 3x the plain loop

#include <string>
#include <vector>

namespace tobbin::bench {

struct Ratio {
    std::string measured;
    std::string baseline;
    double limit;  // the most the ratio may be
};

std::vector<Ratio>& ratios();

struct RatioRegistrar {
    RatioRegistrar(const char* measured, const char* baseline, double limit) {
        ratios().push_back({measured, baseline, limit});
    }
};

}  // namespace tobbin::bench

#define TOBBIN_BENCH_RATIO(measured, baseline, limit) \
    static ::tobbin::bench::RatioRegistrar tobbinRatio_##measured##_##baseline(#measured, #baseline, limit)

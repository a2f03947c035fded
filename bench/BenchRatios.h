#pragma once
// Benchmarks report ratios to a baseline measured in the same run, so the figures hold on any
// machine. A file declares its pairs next to its cases:
//   TOBBIN_BENCH_RATIO(BM_Frame, BM_PlainLoop, 3.0);   // frame cost at most 3x the plain loop
// A growth compares what two cases add to a third, common one:
//   TOBBIN_BENCH_GROWTH(BM_Crowd100, BM_Crowd30, BM_Crowd0, 3.85);  // (100 - 0) / (30 - 0)

#include <string>
#include <vector>

namespace tobbin::bench {

struct Ratio {
    std::string measured;
    std::string baseline;
    double limit;      // the most the ratio may be
    std::string zero;  // when set, both times count from this case's time
};

std::vector<Ratio>& ratios();

struct RatioRegistrar {
    RatioRegistrar(const char* measured, const char* baseline, double limit, const char* zero = "") {
        ratios().push_back({measured, baseline, limit, zero});
    }
};

}  // namespace tobbin::bench

#define TOBBIN_BENCH_RATIO(measured, baseline, limit) \
    static ::tobbin::bench::RatioRegistrar tobbinRatio_##measured##_##baseline(#measured, #baseline, limit)

#define TOBBIN_BENCH_GROWTH(measured, baseline, zero, limit)                                     \
    static ::tobbin::bench::RatioRegistrar tobbinGrowth_##measured##_##baseline(#measured, #baseline, \
                                                                              limit, #zero)

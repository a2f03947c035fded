// The cost of the runtime itself: a frame of many updating components against the same work
// done in a plain loop, and the cost of many delayed calls waiting in the scheduler.

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "BenchRatios.h"
#include "PlainLoop.h"
#include "platform/core/Registration.h"

namespace tobbin {
namespace {

constexpr int kObjects = 10000;

using bench::spin;

class Spinner : public Component {
public:
    float angle = 0;
    float speed = 90;
    void update() override { spin(angle, speed, Time::deltaTime()); }
    void noop() {}
};
TOBBIN_REGISTER(Spinner) {
    t.op("noop", &Spinner::noop);
}

void buildScene() {
    auto& rt = Runtime::get();
    rt.reset();
    for (int i = 0; i < kObjects; ++i)
        rt.createObject("Spinner").addComponent<Spinner>();
    rt.frame(1.0f / 60);  // starts run here, not inside the measurement
}

void BM_Frame10kComponents(benchmark::State& state) {
    buildScene();
    for (auto _ : state)
        Runtime::get().frame(1.0f / 60);
    Runtime::get().reset();
}
BENCHMARK(BM_Frame10kComponents)->Unit(benchmark::kMicrosecond);

void BM_PlainLoop10kVirtualCalls(benchmark::State& state) {
    std::vector<std::unique_ptr<bench::PlainBase>> items;
    for (int i = 0; i < kObjects; ++i)
        items.push_back(bench::makePlainSpinner());
    for (auto _ : state) {
        for (auto& item : items)
            item->update(1.0f / 60);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_PlainLoop10kVirtualCalls)->Unit(benchmark::kMicrosecond);

void BM_Frame10kComponentsWith10kPendingCalls(benchmark::State& state) {
    buildScene();
    auto spinners = Runtime::get().scene().findObjectsOfType<Spinner>();
    // Far in the future: none of them is due while we measure.
    for (int i = 0; i < kObjects; ++i)
        spinners[i]->invoke("noop", 1e6f + static_cast<float>(i));
    for (auto _ : state)
        Runtime::get().frame(1.0f / 60);
    Runtime::get().reset();
}
BENCHMARK(BM_Frame10kComponentsWith10kPendingCalls)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace tobbin

TOBBIN_BENCH_RATIO(BM_Frame10kComponents, BM_PlainLoop10kVirtualCalls, 3.0);
TOBBIN_BENCH_RATIO(BM_Frame10kComponentsWith10kPendingCalls, BM_Frame10kComponents, 1.10);

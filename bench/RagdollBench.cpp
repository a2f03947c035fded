// Twenty humanoids killed at once on open ground: the frames of their first 3 s as ragdolls
// (falling, landing, coming to rest, put to sleep) against the same twenty standing alive and
// animated, and against them standing with no ragdoll at all (what the kinematic parts that
// follow a living figure's bones cost). The cost per ragdoll per step is printed.

#include <benchmark/benchmark.h>

#include <chrono>
#include <filesystem>
#include <vector>

#include "BenchRatios.h"
#include "platform/anim/Animator.h"
#include "platform/core/Assets.h"
#include "platform/core/Log.h"
#include "platform/core/Runtime.h"
#include "platform/physics/BoxCollider.h"
#include "platform/physics/Collider.h"
#include "platform/physics/Joint.h"
#include "platform/physics/Ragdoll.h"
#include "platform/physics/Rigidbody.h"

namespace tobbin {
namespace {

constexpr int kFigures = 20;
constexpr int kSteps = 150;  // 3 s
constexpr float kStep = 0.02f;

enum class Kind { Settling, Standing, StandingBare };

std::vector<GameObject*> placeFigures(Kind kind) {
    Log::setEchoLevel(LogLevel::Error);
    Assets::setRoot(std::nullopt);
    Runtime& rt = Runtime::get();
    rt.reset();
    GameObject& ground = rt.createObject("Ground");
    ground.transform().setPosition({0, -0.5f, 0});
    ground.addComponent<BoxCollider>().setSize({200, 1, 200});
    std::vector<GameObject*> out;
    for (int i = 0; i < kFigures; ++i) {
        vec3 at((i % 5) * 3.0f, 0.0f, (i / 5) * 3.0f);
        GameObject* o = rt.instantiate("Humanoid", at, angleAxis(i * 37.0f, kUp));
        if (!o) continue;
        if (kind == Kind::StandingBare) {
            if (auto* r = o->getComponent<Ragdoll>()) destroy(*r);
            for (auto* j : o->getComponentsInChildren<Joint>(true))
                destroy(*j);
            for (auto* c : o->getComponentsInChildren<Collider>(true))
                destroy(*c);
            for (auto* b : o->getComponentsInChildren<Rigidbody>(true))
                destroy(*b);
        }
        out.push_back(o);
    }
    for (int i = 0; i < 10; ++i)
        rt.frame(kStep);
    return out;
}

void run(benchmark::State& state, Kind kind) {
    using Clock = std::chrono::steady_clock;
    double seconds = 0.0;
    size_t figures = 0;
    for (auto _ : state) {
        state.PauseTiming();
        std::vector<GameObject*> all = placeFigures(kind);
        figures = all.size();
        if (kind == Kind::Settling) {
            for (GameObject* o : all) {
                o->getComponent<Animator>()->setEnabled(false);
                o->getComponent<Ragdoll>()->DisableRagdoll(true);
            }
        }
        state.ResumeTiming();
        auto t0 = Clock::now();
        for (int i = 0; i < kSteps; ++i)
            Runtime::get().frame(kStep);
        seconds += std::chrono::duration<double>(Clock::now() - t0).count();
    }
    Runtime::get().reset();
    state.counters["figures"] = static_cast<double>(figures);
    if (figures > 0) {
        state.counters["us_per_figure_step"] =
            seconds / static_cast<double>(state.iterations()) / kSteps / static_cast<double>(figures) * 1e6;
    }
}

void BM_RagdollsSettling(benchmark::State& state) {
    run(state, Kind::Settling);
}
void BM_FiguresStanding(benchmark::State& state) {
    run(state, Kind::Standing);
}
void BM_FiguresStandingBare(benchmark::State& state) {
    run(state, Kind::StandingBare);
}
BENCHMARK(BM_RagdollsSettling)->Unit(benchmark::kMillisecond)->Iterations(5)->Repetitions(3);
BENCHMARK(BM_FiguresStanding)->Unit(benchmark::kMillisecond)->Iterations(5)->Repetitions(3);
BENCHMARK(BM_FiguresStandingBare)->Unit(benchmark::kMillisecond)->Iterations(5)->Repetitions(3);

// A body's first 3 s as a ragdoll (eleven bodies and ten joints falling, landing and coming to
// rest) cost at most 45 times its standing animated (about 30 us a step here, against 1); the
// ragdoll of a living figure (its parts out of the world, its bones' poses kept) adds at most
// four fifths to a figure without one.
TOBBIN_BENCH_RATIO(BM_RagdollsSettling, BM_FiguresStanding, 45.0);
TOBBIN_BENCH_RATIO(BM_FiguresStanding, BM_FiguresStandingBare, 1.8);

}  // namespace
}  // namespace tobbin

// Pedestrians in the game scene: the headless frame of level 2 with 0, 20 and 80 pedestrians
// (half waypoint walkers, half wanderers) on the walkable ground round the hero, all awake inside his
// detector, so each pays for its crowd agent, its walking component or motor, and its animation.
// The 80 case also reports what one pedestrian adds to a frame, against the same scene without
// them timed just before (goal: under 20 µs per pedestrian per frame on one core).

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <time.h>
#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "BenchRatios.h"
#include "app/Console.h"
#include "platform/core/Assets.h"
#include "platform/core/Log.h"
#include "platform/core/Runtime.h"
#include "platform/core/Scene.h"
#include "platform/core/Time.h"
#include "platform/nav/NavMesh.h"
#include "platform/physics/Collider.h"
#include "platform/physics/Physics.h"
#include "platform/services/Platform.h"
#include "platform/shooter/Health.h"
#include "platform/store/Store.h"

namespace tobbin {
namespace {

namespace fs = std::filesystem;

constexpr int kSettleFrames = 60;
constexpr int kTimedFrames = 300;

// This thread's processor time: on a shared machine the wall clock also counts the waits for a core.
double cpuMicros() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) * 1e6 + static_cast<double>(t.tv_nsec) / 1e3;
}

struct Street {
    Console console;
    GameObject* hero = nullptr;

    Street() {
        Log::setEchoLevel(LogLevel::Error);
        Assets::setRoot(std::nullopt);
        Platform::setScreenSize(1280, 720);
        static fs::path store =
            fs::temp_directory_path() / ("tobbin-pedbench-" + std::to_string(::getpid()) + ".db");
        fs::remove(store);
        Store::resetShared(store);
        Time::setTimeScale(1.0f);
        Runtime::get().reset();
        run("load LevelSelection");
        run("set LevelSelectionManager.selectedLevelNumber 2");
        run("load GamePlay");
        run("step 1");
        run("press Canvas/LandingPanel/Panel/Ok");
        hero = Runtime::get().scene().findByPath("Tobbin");
        // The level's own pedestrians go: the cases place their own.
        if (GameObject* level = Runtime::get().scene().findByPath("Levels/lv2")) {
            for (const auto& c : level->children()) {
                if (c->name().rfind("Pedestrian", 0) == 0) destroy(*c);
            }
        }
        frame();
    }
    ~Street() {
        Runtime::get().reset();
        Store::resetShared();
    }
    void run(const std::string& line) {
        std::string out = console.execute(line);
        if (out != "ok") Log::error("pedestrian benchmark: '" + line + "' gave '" + out + "'");
    }
    void frame() {
        if (hero) {
            if (auto* h = hero->getComponent<Health>()) h->health = h->maxHealth;
        }
        Runtime::get().frame(Console::kFrame);
    }
    // Walkable places round the hero inside his detector's reach: rings from 5 m out to 40 m, each
    // on the mesh with no scenery where the pedestrian would stand.
    std::vector<vec3> places(int count) const {
        std::vector<vec3> out;
        if (!hero) return out;
        vec3 centre = hero->transform().position();
        for (float radius = 5.0f; radius < 40.0f; radius += 2.0f) {
            int slots = static_cast<int>(2.0f * kPi * radius / 2.5f);
            for (int i = 0; i < slots; ++i) {
                float a = 2.0f * kPi * static_cast<float>(i) / static_cast<float>(slots);
                vec3 p = centre + vec3(std::sin(a), 0.0f, std::cos(a)) * radius;
                NavMeshHit hit;
                if (!NavMesh::samplePosition(p, hit, 0.5f)) continue;
                bool blocked = false;
                for (Collider* c : Physics::overlapSphere(hit.position + vec3(0, 1.0f, 0), 0.5f)) {
                    if (!c->isTrigger()) blocked = true;
                }
                if (!blocked) out.push_back(hit.position + vec3(0, 0.05f, 0));
            }
        }
        // Spread over the whole disc, whatever the count, as a street's people are.
        if (count <= 0 || static_cast<int>(out.size()) < count) return {};
        std::vector<vec3> spread;
        for (int i = 0; i < count; ++i)
            spread.push_back(out[out.size() * static_cast<size_t>(i) / static_cast<size_t>(count)]);
        return spread;
    }
    double meanFrameMicros(int frames) {
        double t0 = cpuMicros();
        for (int i = 0; i < frames; ++i)
            frame();
        return (cpuMicros() - t0) / frames;
    }
};

void pedestrians(benchmark::State& state, int count) {
    Street street;
    for (int i = 0; i < kSettleFrames; ++i)
        street.frame();
    const double empty = street.meanFrameMicros(kTimedFrames);
    std::vector<vec3> places = street.places(count);
    if (count > 0 && static_cast<int>(places.size()) < count) {
        state.SkipWithError(("only " + std::to_string(places.size()) + " places found").c_str());
        return;
    }
    for (int i = 0; i < count; ++i) {
        std::string kind = (i % 2 == 0 ? "Walker" : "Wanderer") + std::to_string(i % 6);
        Runtime::get().instantiate(kind, places[static_cast<size_t>(i)], angleAxis(static_cast<float>(i * 47), kUp));
    }
    for (int i = 0; i < kSettleFrames; ++i)
        street.frame();
    double t0 = cpuMicros();
    for (auto _ : state)
        street.frame();
    double full = (cpuMicros() - t0) / static_cast<double>(state.iterations());
    state.counters["pedestrians"] = count;
    state.counters["frame_without_us"] = empty;
    if (count > 0) state.counters["us_per_pedestrian"] = (full - empty) / count;
}
void BM_Pedestrians0(benchmark::State& state) {
    pedestrians(state, 0);
}
void BM_Pedestrians20(benchmark::State& state) {
    pedestrians(state, 20);
}
void BM_Pedestrians80(benchmark::State& state) {
    pedestrians(state, 80);
}
BENCHMARK(BM_Pedestrians0)->Unit(benchmark::kMicrosecond)->Iterations(kTimedFrames)->Repetitions(3);
BENCHMARK(BM_Pedestrians20)->Unit(benchmark::kMicrosecond)->Iterations(kTimedFrames)->Repetitions(3);
BENCHMARK(BM_Pedestrians80)->Unit(benchmark::kMicrosecond)->Iterations(kTimedFrames)->Repetitions(3);

}  // namespace
}  // namespace tobbin

// What 80 pedestrians add to the frame against what 20 add: 4 is linear.
TOBBIN_BENCH_GROWTH(BM_Pedestrians80, BM_Pedestrians20, BM_Pedestrians0, 4.6);

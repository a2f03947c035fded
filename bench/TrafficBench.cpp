// The city's population in the headless game frame: level 1 with no traffic and no pedestrians,
// with the default population (8 cars, 8 pedestrians) and with ten times it, each after the
// spawner has had time to fill the streets; and the traffic driver's own cost per car per
// physics step, measured on the settled ten-times city. The growth holds what ten times the
// population adds to ten times what the default adds, at most.

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <string>

#include "BenchRatios.h"
#include "app/Console.h"
#include "game/population/AIContoller.h"
#include "game/population/AIVehicle.h"
#include "game/population/CreateAI.h"
#include "game/population/Dice.h"
#include "platform/core/Assets.h"
#include "platform/core/Log.h"
#include "platform/core/Runtime.h"
#include "platform/core/Time.h"
#include "platform/services/Platform.h"
#include "platform/shooter/Health.h"
#include "platform/store/Store.h"

namespace tobbin {
namespace {

namespace fs = std::filesystem;

// Simulated seconds the spawner gets before the timing starts: the larger population takes
// longer to fill the streets.
constexpr float kFillSeconds = 45.0f;
constexpr float kTenfoldFillSeconds = 150.0f;

struct City {
    Console console;
    GameObject* hero = nullptr;

    City(int maxVehicles, int maxHumans, float fill) {
        Log::setEchoLevel(LogLevel::Error);
        Assets::setRoot(std::nullopt);
        Platform::setScreenSize(1280, 720);
        static fs::path store = fs::temp_directory_path() / ("tobbin-trafficbench-" + std::to_string(::getpid()) + ".db");
        fs::remove(store);
        Store::resetShared(store);
        Time::setTimeScale(1.0f);
        Runtime::get().reset();
        dice::seed(16);
        console.execute("load GamePlay");
        console.execute("step 1");
        console.execute("press Canvas/LandingPanel/Panel/Ok");
        hero = Runtime::get().scene().findByPath("Tobbin");
        AIContoller* registry = AIContoller::manager.get();
        if (registry) {
            registry->maxVehicles = maxVehicles;
            registry->maxHumans = maxHumans;
        }
        if (auto* spawner = static_cast<CreateAI*>(Runtime::get().scene().findComponent(TypeInfo::of<CreateAI>()))) {
            spawner->createVehicles = maxVehicles > 0;
            spawner->createHumans = maxHumans > 0;
        }
        const int frames = static_cast<int>(fill / Console::kFrame);
        for (int i = 0; i < frames; ++i)
            frame();
    }
    ~City() {
        Runtime::get().reset();
        Store::resetShared();
    }
    void frame() {
        if (hero)
            if (auto* h = hero->getComponent<Health>()) h->health = h->maxHealth;
        Runtime::get().frame(Console::kFrame);
    }
    static void count(benchmark::State& state) {
        if (AIContoller* r = AIContoller::manager.get()) {
            state.counters["cars"] = r->currentVehicles;
            state.counters["pedestrians"] = r->currentHumans;
        }
    }
};

void cityFrames(benchmark::State& state, int cars, int humans) {
    City city(cars, humans, cars > 8 ? kTenfoldFillSeconds : kFillSeconds);
    for (auto _ : state)
        city.frame();
    City::count(state);
}

void BM_CityFrameNoPopulation(benchmark::State& state) { cityFrames(state, 0, 0); }
void BM_CityFrameDefaultPopulation(benchmark::State& state) { cityFrames(state, 8, 8); }
void BM_CityFrameTenfoldPopulation(benchmark::State& state) { cityFrames(state, 80, 80); }

// One physics step of the traffic driver (six rays, the node following, the rules of the road)
// for every car of the settled ten-times city, per car.
void BM_TrafficDriverPerCarStep(benchmark::State& state) {
    City city(80, 0, kTenfoldFillSeconds);
    std::vector<AIVehicle*> cars;
    for (AIVehicle* ai : Runtime::get().scene().findObjectsOfType<AIVehicle>())
        if (ai->vehicleStatus == VehicleStatus::AI) cars.push_back(ai);
    for (auto _ : state) {
        for (AIVehicle* ai : cars)
            ai->fixedUpdate();
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(cars.size()));
    state.counters["cars"] = static_cast<double>(cars.size());
    state.counters["perCar"] = benchmark::Counter(static_cast<double>(state.iterations()) * cars.size(),
                                                   benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

BENCHMARK(BM_CityFrameNoPopulation)->Unit(benchmark::kMillisecond)->Iterations(600);
BENCHMARK(BM_CityFrameDefaultPopulation)->Unit(benchmark::kMillisecond)->Iterations(600);
BENCHMARK(BM_CityFrameTenfoldPopulation)->Unit(benchmark::kMillisecond)->Iterations(600);
BENCHMARK(BM_TrafficDriverPerCarStep)->Unit(benchmark::kMicrosecond)->Iterations(200);

// Ten times the population adds at most about ten times what the default adds.
TOBBIN_BENCH_GROWTH(BM_CityFrameTenfoldPopulation, BM_CityFrameDefaultPopulation, BM_CityFrameNoPopulation, 12.0);

}  // namespace
}  // namespace tobbin

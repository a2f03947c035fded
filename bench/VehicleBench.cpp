// 64 hatchbacks on the city's streets, each stepped by the car driving model (gearbox, engine,
// grip, boost, lights, sounds, skid marks and surface effects), against the same city and cars
// whose wheels are driven by a constant torque and steering instead: the physics step alone. The
// model's own work is what the first adds to the second.

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <vector>

#include "BenchRatios.h"
#include "game/population/AIVehicle.h"
#include "game/population/VehiclePath.h"
#include "game/vehicles/VehicleControl.h"
#include "platform/core/Assets.h"
#include "platform/core/Log.h"
#include "platform/core/Runtime.h"
#include "platform/physics/WheelCollider.h"
#include "platform/store/Store.h"

namespace tobbin {
namespace {

constexpr int kCars = 64;
constexpr int kWarmSteps = 50;
constexpr int kTimedSteps = 1000;
constexpr float kStep = 0.02f;

// The city with a car on every few road points, each facing along its road.
struct StreetCars {
    std::vector<GameObject*> cars;

    explicit StreetCars(bool model) {
        Log::setEchoLevel(LogLevel::Error);
        Assets::setRoot(std::nullopt);
        static const std::filesystem::path store =
            std::filesystem::temp_directory_path() / ("tobbin-vehiclebench-" + std::to_string(::getpid()) + ".db");
        Store::resetShared(store);
        Runtime& rt = Runtime::get();
        rt.reset();
        rt.instantiate("City", vec3(0.0f), quat(1, 0, 0, 0));
        std::vector<std::pair<vec3, vec3>> places;  // point, direction to the next point
        for (VehiclePath* path : rt.scene().findObjectsOfType<VehiclePath>()) {
            auto& points = path->gameObject().children();
            for (size_t i = 0; i + 1 < points.size(); i += 2) {
                vec3 a = points[i]->transform().position(), b = points[i + 1]->transform().position();
                if (glm::length(b - a) > 1.0f) places.push_back({a, glm::normalize(b - a)});
            }
        }
        const size_t stride = std::max<size_t>(1, places.size() / kCars);
        for (size_t i = 0; i < places.size() && cars.size() < static_cast<size_t>(kCars); i += stride) {
            auto [at, along] = places[i];
            quat facing = lookRotation(vec3(along.x, 0.0f, along.z));
            GameObject* car = rt.instantiate("CarHatchback", at + vec3(0, 0.6f, 0), facing);
            if (!car) continue;
            auto* ai = car->getComponent<AIVehicle>();
            auto* control = car->getComponent<VehicleControl>();
            if (!ai || !control) continue;
            ai->vehicleStatus = VehicleStatus::AI;
            ai->AIAccel = 0.6f;
            ai->AISteer = 0.3f;
            if (!model) {
                control->setEnabled(false);
                for (WheelCollider* w : car->getComponentsInChildren<WheelCollider>()) {
                    w->motorTorque = 250.0f;
                    w->steerAngle = 8.0f;
                }
            }
            cars.push_back(car);
        }
        for (int i = 0; i < kWarmSteps; ++i)
            rt.frame(kStep);
    }
    ~StreetCars() {
        Runtime::get().reset();
        Store::resetShared();
    }
};

void runSteps(benchmark::State& state, bool model) {
    StreetCars city(model);
    if (city.cars.size() < static_cast<size_t>(kCars)) {
        state.SkipWithError("the city has too few road points for the cars");
        return;
    }
    // Within each step, the clock read after the fixedUpdates, after the vehicle models and
    // after the physics step: the models' own share of the step, measured in the same steps.
    using Clock = std::chrono::steady_clock;
    Clock::time_point t0, t1;
    double modelSeconds = 0.0, physicsSeconds = 0.0;
    Runtime& rt = Runtime::get();
    const int probes[] = {
        rt.addProbe(Slot::FixedUpdate, [&] { t0 = Clock::now(); }),
        rt.addProbe(Slot::VehicleModels, [&] {
            t1 = Clock::now();
            modelSeconds += std::chrono::duration<double>(t1 - t0).count();
        }),
        rt.addProbe(Slot::PhysicsStep,
                     [&] { physicsSeconds += std::chrono::duration<double>(Clock::now() - t1).count(); }),
    };
    for (auto _ : state)
        rt.frame(kStep);
    for (int id : probes)
        rt.removeSystem(id);
    state.counters["cars"] = static_cast<double>(city.cars.size());
    const double steps = static_cast<double>(state.iterations());
    state.counters["model_us"] = modelSeconds / steps * 1e6;
    state.counters["physics_us"] = physicsSeconds / steps * 1e6;
    state.counters["model_share"] = physicsSeconds > 0.0 ? modelSeconds / physicsSeconds : 0.0;
}

void BM_CityCarsDrivingModel(benchmark::State& state) {
    runSteps(state, true);
}
void BM_CityCarsPhysicsOnly(benchmark::State& state) {
    runSteps(state, false);
}
BENCHMARK(BM_CityCarsDrivingModel)->Unit(benchmark::kMicrosecond)->Iterations(kTimedSteps)->Repetitions(3);
BENCHMARK(BM_CityCarsPhysicsOnly)->Unit(benchmark::kMicrosecond)->Iterations(kTimedSteps)->Repetitions(3);

// The driving model's own work at most half of the physics step: the whole at most 1.5 times it.
TOBBIN_BENCH_RATIO(BM_CityCarsDrivingModel, BM_CityCarsPhysicsOnly, 1.5);

}  // namespace
}  // namespace tobbin

// Navigation under city load: building the mesh of a square kilometre of city blocks, and one
// frame of a crowd of 200 pedestrians walking between random points of it.

#include <benchmark/benchmark.h>

#include <random>

#include "platform/core/Runtime.h"
#include "platform/nav/NavMesh.h"
#include "platform/nav/NavMeshAgent.h"
#include "platform/nav/NavMeshObstacle.h"
#include "platform/nav/NavMeshSurface.h"
#include "platform/physics/BoxCollider.h"

namespace tobbin {
namespace {

constexpr int kBlocks = 10;  // 10 × 10 blocks of 100 m: one square kilometre
constexpr float kBlock = 100.0f;
constexpr int kAgents = 200;

GameObject& boxObject(const char* name, GameObject* parent, const vec3& position, const vec3& size) {
    GameObject& o = Runtime::get().createObject(name, parent);
    o.transform().setPosition(position);
    o.addComponent<BoxCollider>().setSize(size);
    return o;
}

// Streets and pavements on one ground plate, four buildings of different heights per block.
void buildCity() {
    auto& rt = Runtime::get();
    rt.reset();
    GameObject& city = rt.createObject("City");
    city.addComponent<NavMeshSurface>();
    float extent = kBlocks * kBlock;
    boxObject("Ground", &city, {extent / 2, -0.5f, extent / 2}, {extent, 1, extent});
    GameObject& buildings = rt.createObject("Buildings", &city);
    buildings.addComponent<NavMeshObstacle>();
    for (int bz = 0; bz < kBlocks; ++bz) {
        for (int bx = 0; bx < kBlocks; ++bx) {
            for (int k = 0; k < 4; ++k) {
                float x = bx * kBlock + 30 + (k % 2) * 40, z = bz * kBlock + 30 + (k / 2) * 40;
                float height = 10.0f + static_cast<float>((bx * 7 + bz * 3 + k * 5) % 6) * 8.0f;
                boxObject("Building", &buildings, {x, height / 2, z}, {32, height, 32});
            }
        }
    }
}

void BM_NavMeshBuildSquareKilometre(benchmark::State& state) {
    buildCity();
    for (auto _ : state) {
        bool built = NavMesh::build();
        benchmark::DoNotOptimize(built);
    }
    NavMesh::clear();
    Runtime::get().reset();
}
BENCHMARK(BM_NavMeshBuildSquareKilometre)->Unit(benchmark::kMillisecond)->Iterations(3)->Repetitions(3);

void BM_NavCrowdUpdate200Agents(benchmark::State& state) {
    buildCity();
    NavMesh::build();
    std::mt19937 random(3);
    std::uniform_real_distribution<float> across(5, kBlocks * kBlock - 5);
    auto pointOnMesh = [&] {
        NavMeshHit hit;
        while (!NavMesh::samplePosition({across(random), 0, across(random)}, hit, 5)) {
        }
        return hit.position;
    };
    std::vector<NavMeshAgent*> agents;
    for (int i = 0; i < kAgents; ++i) {
        GameObject& o = Runtime::get().createObject("Pedestrian");
        o.transform().setPosition(pointOnMesh());
        auto& agent = o.addComponent<NavMeshAgent>();
        agent.speed = 1.5f;
        agent.radius = 0.3f;
        agent.avoidancePriority = i % 100;
        agents.push_back(&agent);
    }
    // Walkers head for points within a block or two, as the waypoint walkers do; the measured
    // frames see paths being found, followed and renewed on arrival.
    auto renew = [&](NavMeshAgent& a) {
        vec3 p = a.transform().position();
        std::uniform_real_distribution<float> near(-120, 120);
        NavMeshHit hit;
        if (NavMesh::samplePosition(p + vec3(near(random), 0, near(random)), hit, 10))
            a.setDestination(hit.position);
    };
    for (NavMeshAgent* a : agents)
        renew(*a);
    for (int i = 0; i < 60; ++i)
        Runtime::get().frame(1.0f / 60);
    for (auto _ : state) {
        Runtime::get().frame(1.0f / 60);
        state.PauseTiming();
        for (NavMeshAgent* a : agents) {
            if (!a->pathPending() && a->remainingDistance() < 1.0f) renew(*a);
        }
        state.ResumeTiming();
    }
    int walking = 0;
    for (NavMeshAgent* a : agents)
        walking += glm::length(a->velocity()) > 0.5f;
    state.counters["walking"] = walking;
    NavMesh::clear();
    Runtime::get().reset();
}
BENCHMARK(BM_NavCrowdUpdate200Agents)->Unit(benchmark::kMicrosecond)->Iterations(600)->Repetitions(5);

}  // namespace
}  // namespace tobbin

// Loading the game scene with its whole city: every object, collider and renderer of the city
// template, the level groups, and the navigation mesh read back from GamePlay.navmesh. The
// baseline is only reading and parsing the two data files the load starts from.

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>

#include "BenchRatios.h"
#include "platform/core/Assets.h"
#include "platform/core/Log.h"
#include "platform/core/Runtime.h"
#include "platform/core/SceneLoader.h"
#include "platform/nav/NavMesh.h"
#include "platform/store/Store.h"

namespace tobbin {
namespace {

namespace fs = std::filesystem;

void useSourceAssets() {
    Log::setEchoLevel(LogLevel::Error);
    Assets::setRoot(std::nullopt);
    static fs::path store =
        fs::temp_directory_path() / ("tobbin-citybench-" + std::to_string(::getpid()) + ".db");
    Store::resetShared(store);
}

void BM_ParseGamePlayData(benchmark::State& state) {
    useSourceAssets();
    for (auto _ : state) {
        std::ifstream city(Assets::templatePath("City")), scene(Assets::scenePath("GamePlay"));
        auto a = nlohmann::json::parse(city);
        auto b = nlohmann::json::parse(scene);
        benchmark::DoNotOptimize(a.size() + b.size());
    }
}
BENCHMARK(BM_ParseGamePlayData)->Unit(benchmark::kMillisecond)->Iterations(3)->Repetitions(3);

// A first load each time: the template cache is emptied, the navigation mesh comes from its file.
void BM_LoadGamePlay(benchmark::State& state) {
    useSourceAssets();
    for (auto _ : state) {
        SceneLoader::clearCache();
        bool loaded = Runtime::get().loadScene("GamePlay");
        benchmark::DoNotOptimize(loaded);
        if (!NavMesh::isBuilt() || NavMesh::lastBuildSeconds() != 0.0f)
            state.SkipWithError("the navigation mesh did not come from its cache file");
    }
    state.counters["nav_build_s"] = NavMesh::lastBuildSeconds();
    Runtime::get().reset();
    NavMesh::clear();
    Store::resetShared();
}
BENCHMARK(BM_LoadGamePlay)->Unit(benchmark::kMillisecond)->Iterations(3)->Repetitions(3);

// The load does far more than parse (objects, colliders, meshes, the mesh file) but stays within
// a small multiple of it.
TOBBIN_BENCH_RATIO(BM_LoadGamePlay, BM_ParseGamePlayData, 12.0);

}  // namespace
}  // namespace tobbin

// The headless frame of the game scene as it plays: level 1 from its briefing, level 9 with the
// hero among its gangsters, and gangsters in crowds of 0, 30 and 100 fighting round the hero. The
// crowd figures also show how the frame grows with the number of characters: the cost that 100
// fighting gangsters add has to stay close to 100/30 of what 30 add.
//
// Each case loads its level once (with no traffic or pedestrians), lets it settle, then times a
// fixed number of frames, so the game is in the same state in every run. The hero is healed every frame so that he never dies.

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "BenchRatios.h"
#include "app/Console.h"
#include "platform/core/Assets.h"
#include "platform/core/Component.h"
#include "platform/core/Log.h"
#include "platform/core/Runtime.h"
#include "platform/core/Time.h"
#include "platform/nav/NavMesh.h"
#include "platform/physics/Collider.h"
#include "platform/physics/Physics.h"
#include "platform/services/Platform.h"
#include "platform/shooter/EnemyBrain.h"
#include "platform/shooter/Health.h"
#include "platform/store/Store.h"

namespace tobbin {
namespace {

namespace fs = std::filesystem;

constexpr int kSettleFrames = 30;
constexpr int kTimedFrames = 300;

struct GameSession {
    Console console;
    GameObject* hero = nullptr;

    // Loads a level the way the player reaches it and closes its briefing.
    explicit GameSession(int level) {
        Log::setEchoLevel(LogLevel::Error);
        Assets::setRoot(std::nullopt);
        Platform::setScreenSize(1280, 720);
        static fs::path store =
            fs::temp_directory_path() / ("tobbin-gamebench-" + std::to_string(::getpid()) + ".db");
        fs::remove(store);
        Store::resetShared(store);
        Time::setTimeScale(1.0f);
        Runtime::get().reset();
        run("load LevelSelection");
        run("set LevelSelectionManager.selectedLevelNumber " + std::to_string(level));
        run("load GamePlay");
        // The city's traffic and pedestrians come at random and have their own benchmark
        // (TrafficBench): these frames measure the level and its fight, the same in every run.
        run("set AIContoller.maxVehicles 0");
        run("set AIContoller.maxHumans 0");
        run("step 1");
        run("press Canvas/LandingPanel/Panel/Ok");
        hero = Runtime::get().scene().findByPath("Tobbin");
    }
    ~GameSession() {
        Runtime::get().reset();
        Store::resetShared();
    }
    void run(const std::string& line) {
        std::string out = console.execute(line);
        if (out != "ok") Log::error("game benchmark: '" + line + "' gave '" + out + "'");
    }
    void heal() {
        if (!hero) return;
        if (auto* h = hero->getComponent<Health>()) h->health = h->maxHealth;
    }
    void frame() {
        heal();
        Runtime::get().frame(Console::kFrame);
    }
    // Every living gangster hears the hero, so the whole crowd turns on him at once.
    void alertAll() {
        if (!hero) return;
        vec3 at = hero->transform().position();
        for (EnemyBrain* b : Runtime::get().scene().findObjectsOfType<EnemyBrain>())
            b->hearAlert(at, nullptr);
    }
    // Open pavement round the hero: rings from 6 m out, each place on the walkable mesh with no
    // scenery where the gangster would stand.
    std::vector<vec3> placesAround(int count) const {
        std::vector<vec3> places;
        vec3 centre = hero->transform().position();
        for (float radius = 6.0f; radius < 40.0f && static_cast<int>(places.size()) < count; radius += 2.0f) {
            int slots = static_cast<int>(2.0f * kPi * radius / 2.0f);
            for (int i = 0; i < slots && static_cast<int>(places.size()) < count; ++i) {
                float a = 2.0f * kPi * static_cast<float>(i) / static_cast<float>(slots);
                vec3 p = centre + vec3(std::sin(a), 0.0f, std::cos(a)) * radius;
                NavMeshHit hit;
                if (!NavMesh::samplePosition(p, hit, 0.5f)) continue;
                bool blocked = false;
                for (Collider* c : Physics::overlapSphere(hit.position + vec3(0, 1.0f, 0), 0.5f)) {
                    if (!c->isTrigger()) blocked = true;
                }
                if (!blocked) places.push_back(hit.position);
            }
        }
        return places;
    }
};

// Kept out of line so that a profiler can count the timed frames alone (valgrind
// --toggle-collect='*timeFrames*').
[[gnu::noinline]] void timeFrames(benchmark::State& state, GameSession& game) {
    for (int i = 0; i < kSettleFrames; ++i)
        game.frame();
    for (auto _ : state)
        game.frame();
}

// Level 1 just after its briefing: the tutorial's first panel, gangsters ahead out of reach.
void BM_GameFrameLevel1(benchmark::State& state) {
    GameSession game(1);
    timeFrames(state, game);
}
BENCHMARK(BM_GameFrameLevel1)->Unit(benchmark::kMicrosecond)->Iterations(kTimedFrames)->Repetitions(3);

// Level 9 with the hero among its twelve gangsters, all of them alerted.
void BM_GameFrameLevel9Fight(benchmark::State& state) {
    GameSession game(9);
    if (game.hero) game.hero->transform().setPosition(vec3(-799.0f, 47.2f, 96.0f));
    game.run("step 1");
    game.alertAll();
    timeFrames(state, game);
}
BENCHMARK(BM_GameFrameLevel9Fight)->Unit(benchmark::kMicrosecond)->Iterations(kTimedFrames)->Repetitions(3);

// Level 2 (no tutorial) with `count` armed gangsters round the hero, fighting him.
void gangstersFighting(benchmark::State& state, int count) {
    GameSession game(2);
    if (!game.hero) {
        state.SkipWithError("no hero in the game scene");
        return;
    }
    int placed = 0;
    for (const vec3& p : game.placesAround(count)) {
        vec3 to = game.hero->transform().position() - p;
        quat facing = lookRotation(vec3(to.x, 0.0f, to.z), kUp);
        if (Runtime::get().instantiate("Gangster", p + vec3(0, 0.05f, 0), facing)) ++placed;
    }
    if (placed < count) {
        state.SkipWithError(("only " + std::to_string(placed) + " gangsters found room").c_str());
        return;
    }
    game.run("step 1");
    game.alertAll();
    timeFrames(state, game);
    state.counters["gangsters"] = placed;
}
void BM_GangstersFighting0(benchmark::State& state) {
    gangstersFighting(state, 0);
}
void BM_GangstersFighting30(benchmark::State& state) {
    gangstersFighting(state, 30);
}
void BM_GangstersFighting100(benchmark::State& state) {
    gangstersFighting(state, 100);
}
BENCHMARK(BM_GangstersFighting0)->Unit(benchmark::kMicrosecond)->Iterations(kTimedFrames)->Repetitions(3);
BENCHMARK(BM_GangstersFighting30)->Unit(benchmark::kMicrosecond)->Iterations(kTimedFrames)->Repetitions(3);
BENCHMARK(BM_GangstersFighting100)->Unit(benchmark::kMicrosecond)->Iterations(kTimedFrames)->Repetitions(3);

}  // namespace
}  // namespace tobbin

// What 100 fighting gangsters add to the frame, against what 30 add: 100/30 = 3.33 is linear.
TOBBIN_BENCH_GROWTH(BM_GangstersFighting100, BM_GangstersFighting30, BM_GangstersFighting0, 3.85);

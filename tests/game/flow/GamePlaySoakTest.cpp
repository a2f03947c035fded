// The game scene played for minutes by a random thumb: the city with its shipped traffic and
// pedestrians, and seeded random touches on the screen (taps on the HUD's buttons, drags of the
// stick, swipes of the look area, held fire), a new level whenever one is won or lost. Every ten
// simulated seconds the registry's counters must equal the cars and pedestrians alive, and once
// the first level has settled the heap must stay flat. Under the sanitizers the run also looks
// for memory faults and, at exit, leaks.
//
// Its length comes from TOBBIN_SOAK_MINUTES: ctest's `soak.gamePlay` runs 2 simulated minutes;
// without the variable the test is skipped (it is too long for the plain test list). The seed is
// TOBBIN_SOAK_SEED.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <iostream>
#include <map>
#include <optional>
#include <random>
#include <string>
#include <vector>

#if defined(__SANITIZE_ADDRESS__)
// The address sanitizer's runtime has this count; GCC ships no header for it.
extern "C" size_t __sanitizer_get_current_allocated_bytes();
#else
#include <malloc.h>
#endif

#include "game/population/AIContoller.h"
#include "game/population/PopulationSlot.h"
#include "platform/input/Input.h"
#include "platform/shooter/Health.h"
#include "platform/ui/Button.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/TouchButton.h"
#include "support/GameFixture.h"

namespace tobbin::testing {
namespace {

// Bytes the program holds from the allocator: the sanitizer's own count under it, glibc's
// otherwise (every arena and the mapped blocks).
size_t heapInUse() {
#if defined(__SANITIZE_ADDRESS__)
    return __sanitizer_get_current_allocated_bytes();
#else
    const struct mallinfo2 m = mallinfo2();
    return m.uordblks + m.hblkhd;
#endif
}

double mib(size_t bytes) { return static_cast<double>(bytes) / (1024.0 * 1024.0); }

struct Rect {
    vec2 min, max;
    std::string name;
    vec2 centre() const { return (min + max) * 0.5f; }
};

std::optional<Rect> rectOf(GameObject* o) {
    if (!o || !o->activeInHierarchy()) return std::nullopt;
    auto* rt = o->getComponent<RectTransform>();
    if (!rt) return std::nullopt;
    auto c = rt->getWorldCorners();
    Rect r{vec2(std::min(c[0].x, c[2].x), std::min(c[0].y, c[2].y)),
           vec2(std::max(c[0].x, c[2].x), std::max(c[0].y, c[2].y)), o->name()};
    if (!(r.max.x > r.min.x && r.max.y > r.min.y)) return std::nullopt;
    return r;
}

// One finger on the screen: down at `from`, sliding to `to` over its time, then up.
struct Finger {
    int id;
    vec2 from, to;
    float duration, elapsed = 0.0f;
    vec2 at() const { return from + (to - from) * std::min(1.0f, elapsed / std::max(duration, 1e-3f)); }
};

class GamePlaySoakTest : public GameConsoleTest {
protected:
    void SetUp() override {
        GameConsoleTest::SetUp();
        Input::reset();
    }
    void TearDown() override {
        Input::reset();
        GameConsoleTest::TearDown();
    }

    GameObject* at(const std::string& path) { return Runtime::get().scene().findByPath(path); }

    // The level is chosen where the player chooses it, then the game scene is loaded.
    void startLevel(int level) {
        ok("load LevelSelection");
        ok("step 1");
        ok("set LevelSelectionManager.selectedLevelNumber " + std::to_string(level));
        ok("load GamePlay");
        ok("step 2");
    }

    // What a thumb can tap now: every button that answers, the touch layer's hold buttons, but
    // never the ways out of the game scene (the menus are other tests' business).
    std::vector<Rect> tapTargets() {
        std::vector<Rect> out;
        auto& scene = Runtime::get().scene();
        auto allowed = [](GameObject& o) { return o.name() != "Menu" && o.name() != "Levels"; };
        for (Button* b : scene.findObjectsOfType<Button>()) {
            if (!b->isPressable() || !allowed(b->gameObject())) continue;
            if (auto r = rectOf(&b->gameObject())) out.push_back(*r);
        }
        for (TouchButton* b : scene.findObjectsOfType<TouchButton>()) {
            if (!b->isActiveAndEnabled()) continue;
            if (auto r = rectOf(&b->gameObject())) out.push_back(*r);
        }
        return out;
    }

    void lift(Finger& f) {
        Input::pointerMove(f.id, f.to);
        Input::pointerUp(f.id, f.to);
    }
};

TEST_F(GamePlaySoakTest, RandomTouchesForMinutesLeaveCountersTrueAndTheHeapFlat) {
    const char* minutesText = std::getenv("TOBBIN_SOAK_MINUTES");
    if (!minutesText || !*minutesText) GTEST_SKIP() << "run by ctest's soak.gamePlay, or with TOBBIN_SOAK_MINUTES set";
    const double minutes = std::strtod(minutesText, nullptr);
    ASSERT_GT(minutes, 0.0) << "TOBBIN_SOAK_MINUTES=" << minutesText;
    const char* seedText = std::getenv("TOBBIN_SOAK_SEED");
    const uint32_t seed = seedText ? static_cast<uint32_t>(std::strtoul(seedText, nullptr, 10)) : 24u;
    std::mt19937 random(seed);
    auto chance = [&](double p) { return std::uniform_real_distribution<double>(0.0, 1.0)(random) < p; };
    auto uniform = [&](float a, float b) { return std::uniform_real_distribution<float>(a, b)(random); };
    auto pick = [&](size_t n) { return std::uniform_int_distribution<size_t>(0, n - 1)(random); };
    auto level = [&] { return std::uniform_int_distribution<int>(1, 12)(random); };

    startLevel(level());
    ASSERT_EQ(c("scene"), "GamePlay");
    ASSERT_TRUE(AIContoller::manager.get()) << "the game scene has its population registry";
    // The running level's registry: gone once the scene is made again (a restart stays in the
    // game scene, so its name does not tell).
    Ref<AIContoller> running(AIContoller::manager.get());

    const float frame = 1.0f / 30.0f;
    const int frames = static_cast<int>(minutes * 60.0 / frame);
    const int checkEvery = static_cast<int>(10.0f / frame);
    // The heap settles once the first level has run a while (templates cached, the population
    // grown to its numbers): its highest sample by then is the baseline, and no later sample may
    // pass it by more than the tolerance. The game scene holds about 70 MiB in Release and grows
    // by up to 9 MiB later on (the first use of some weapons and effects); a scene kept alive
    // by a restart is some 20 MiB, so two leaked restarts, a population that never dies or a
    // list that grows every frame pass the tolerance within minutes.
    const double settleSeconds = 40.0;
    const size_t tolerance = size_t(32) << 20;

    std::vector<Finger> fingers;  // ids: 1 the stick, 2 the look area, 3 fire, 4 taps
    int nextTapId = 4, taps = 0, drags = 0, swipes = 0, fires = 0, levels = 1, reloads = 0, checks = 0;
    int results = 0;
    int mismatches = 0, maxCars = 0, maxHumans = 0, errors = 0;
    size_t baseline = 0, highest = 0;
    std::string firstMismatch, firstGrowth, firstError;
    double resultShownAt = -1.0, levelStart = 0.0;
    float endAfter = 0.0f;
    std::vector<double> samples;
    std::map<std::string, int> tapped;
    std::vector<std::string> lastEvents;  // what the thumb and the soak did, for the first error's report

    for (int f = 0; f < frames; ++f) {
        const double t = f * static_cast<double>(frame);
        const std::string scene = c("scene");
        // A finished level goes on with another: the result's Next leads to the level list.
        if (scene != "GamePlay") {
            for (Finger& g : fingers)
                lift(g);
            fingers.clear();
            if (scene == "LevelSelection") {
                ok("set LevelSelectionManager.selectedLevelNumber " + std::to_string(level()));
                ok("load GamePlay");
            } else {
                startLevel(level());
            }
            ++reloads;
            continue;
        }

        if (!running) {
            running = Ref<AIContoller>(AIContoller::manager.get());
            if (running) ++levels;
            levelStart = t;
            lastEvents.push_back(str(t, " s: level ", c("get GameManager.GALevel")));
            endAfter = uniform(20.0f, 60.0f);
        }
        // A random thumb seldom wins or loses on its own within minutes, so each level is ended
        // for it at a random moment, half the time won (its gangsters fall) and half lost (the
        // hero falls), as blows of the game's own would end it: the result screens and the
        // reward's write come into the soak too.
        if (endAfter > 0.0f && t - levelStart > endAfter) {
            endAfter = 0.0f;
            GameObject* levelsRoot = at("Levels");
            GameObject* hero = at("Tobbin");
            const bool won = chance(0.5);
            lastEvents.push_back(str(t, " s: the level is ended, ", won ? "won" : "lost"));
            if (won && levelsRoot) {
                for (Health* h : levelsRoot->getComponentsInChildren<Health>())
                    if (!h->dead && h->gameObject().activeInHierarchy()) h->applyDamage(1e4f);
            } else if (hero) {
                if (auto* h = hero->getComponent<Health>(); h && !h->dead) h->applyDamage(1e4f);
            }
        }

        // The thumbs: at most one finger of each kind at once, as a player holds a phone.
        auto busy = [&](int id) {
            return std::any_of(fingers.begin(), fingers.end(), [&](const Finger& g) { return g.id == id; });
        };
        GameObject* landing = at("Canvas/LandingPanel");
        GameObject* win = at("Canvas/WinScreen");
        GameObject* lose = at("Canvas/LoseScreen");
        const bool result = (win && win->activeInHierarchy()) || (lose && lose->activeInHierarchy());
        if (result && resultShownAt < 0.0) {
            resultShownAt = t;
            ++results;
        }
        if (!result) resultShownAt = -1.0;
        if (landing && landing->activeInHierarchy() && chance(0.1)) {
            if (auto r = rectOf(at("Canvas/LandingPanel/Panel/Ok")))
                fingers.push_back({nextTapId, r->centre(), r->centre(), 0.1f});
        } else if (result && t - resultShownAt > 1.5) {
            // Won or lost: play again (Restart or Retry stays in the game scene; Next goes by the list).
            const char* again[] = {"Canvas/WinScreen/Panel/Restart", "Canvas/WinScreen/Panel/Next",
                                   "Canvas/LoseScreen/Panel/Retry"};
            for (const char* path : again) {
                if (auto r = rectOf(at(path)); r && chance(0.5)) {
                    Input::pointerDown(nextTapId, r->centre());
                    Input::pointerUp(nextTapId, r->centre());
                    resultShownAt = t + 100.0;  // once per result
                    break;
                }
            }
        } else {
            if (!busy(1) && chance(0.04)) {
                if (auto r = rectOf(at("Canvas/HUD/Controls/Joystick"))) {
                    const float reach = (r->max.x - r->min.x) * 0.7f;
                    const float angle = uniform(0.0f, 6.2832f);
                    fingers.push_back({1, r->centre(), r->centre() + reach * vec2(std::cos(angle), std::sin(angle)),
                                       uniform(0.3f, 4.0f)});
                    ++drags;
                }
            }
            if (!busy(2) && chance(0.03)) {
                if (auto r = rectOf(at("Canvas/HUD/Controls/CameraDrag"))) {
                    const vec2 from(uniform(r->min.x, r->max.x), uniform(r->min.y, r->max.y));
                    fingers.push_back({2, from, from + vec2(uniform(-400.0f, 400.0f), uniform(-150.0f, 150.0f)),
                                       uniform(0.1f, 1.5f)});
                    ++swipes;
                }
            }
            if (!busy(3) && chance(0.02)) {
                if (auto r = rectOf(at("Canvas/HUD/Controls/Fire"))) {
                    fingers.push_back({3, r->centre(), r->centre(), uniform(0.1f, 3.0f)});
                    ++fires;
                }
            }
            if (chance(0.03)) {
                auto targets = tapTargets();
                if (!targets.empty()) {
                    const Rect r = targets[pick(targets.size())];
                    ++tapped[r.name];
                    lastEvents.push_back(str(t, " s: tap ", r.name));
                    const vec2 p(uniform(r.min.x, r.max.x), uniform(r.min.y, r.max.y));
                    fingers.push_back({nextTapId, p, p, uniform(0.05f, 0.3f)});
                    nextTapId = nextTapId == 9 ? 4 : nextTapId + 1;
                    ++taps;
                }
            }
        }
        // New fingers land before the frame; moving ones slide; finished ones lift.
        for (Finger& g : fingers) {
            if (g.elapsed == 0.0f) {
                Input::pointerMove(g.id, g.from);
                Input::pointerDown(g.id, g.from);
            } else {
                Input::pointerMove(g.id, g.at());
            }
            g.elapsed += frame;
        }
        Runtime::get().frame(frame);
        for (Finger& g : fingers) {
            if (g.elapsed >= g.duration) lift(g);
        }
        std::erase_if(fingers, [](const Finger& g) { return g.elapsed >= g.duration; });

        for (auto& line : Log::takeNew()) {
            if (!line.starts_with("error")) continue;
            if (firstError.empty()) {
                firstError = str("at ", t, " s: ", line, "; before it:");
                for (size_t i = lastEvents.size() > 6 ? lastEvents.size() - 6 : 0; i < lastEvents.size(); ++i)
                    firstError += "\n  " + lastEvents[i];
            }
            ++errors;
        }

        if ((f + 1) % checkEvery != 0) continue;
        ++checks;
        AIContoller* registry = AIContoller::manager.get();
        if (registry) {
            int cars = 0, humans = 0;
            for (auto& root : Runtime::get().scene().roots()) {
                if (root->isDestroyed()) continue;
                if (auto* slot = root->getComponent<PopulationSlot>()) {
                    cars += slot->vehicle;
                    humans += slot->human;
                }
            }
            maxCars = std::max(maxCars, cars);
            maxHumans = std::max(maxHumans, humans);
            if (cars != registry->currentVehicles || humans != registry->currentHumans) {
                if (firstMismatch.empty())
                    firstMismatch = str("at ", t, " s: ", cars, " cars and ", humans, " pedestrians alive, the counters say ",
                                        registry->currentVehicles, " and ", registry->currentHumans);
                ++mismatches;
            }
        }
        // A level being made again holds the old scene and the new one for a moment: the heap is
        // read once the level has run a few seconds.
        if (t - levelStart < 5.0) continue;
        const size_t heap = heapInUse();
        samples.push_back(mib(heap));
        if (t < settleSeconds || baseline == 0) {
            baseline = std::max(baseline, heap);
        } else {
            highest = std::max(highest, heap);
            if (heap > baseline + tolerance && firstGrowth.empty())
                firstGrowth = str("at ", t, " s: ", mib(heap), " MiB in use, ", mib(baseline), " MiB once settled");
        }
    }
    for (Finger& g : fingers)
        lift(g);

    std::cout << "[ soak ] " << minutes << " simulated minutes, seed " << seed << ": " << levels << " levels, " << results << " won or lost ("
              << reloads << " through the level list), " << taps << " taps, " << drags << " stick drags, " << swipes
              << " look swipes, " << fires << " fire holds; at most " << maxCars << " cars and " << maxHumans
              << " pedestrians; " << mismatches << " of " << checks << " checks with counters off; " << errors
              << " error lines; heap MiB at each check:";
    for (double s : samples)
        std::cout << " " << static_cast<int>(s);
    std::cout << "\n  taps:";
    for (auto& [name, n] : tapped)
        std::cout << " " << name << " " << n;
    std::cout << "\n";
    RecordProperty("levels", levels);
    RecordProperty("heapSettledMiB", std::to_string(mib(baseline)));
    RecordProperty("heapHighestMiB", std::to_string(mib(highest)));

    EXPECT_EQ(mismatches, 0) << firstMismatch;
    EXPECT_TRUE(firstGrowth.empty()) << firstGrowth;
    EXPECT_EQ(errors, 0) << firstError;
    EXPECT_GT(maxCars, 0) << "the traffic ran";
    EXPECT_GT(maxHumans, 0) << "the pedestrians walked";
    EXPECT_GT(taps + drags + swipes + fires, static_cast<int>(minutes * 20)) << "the thumb was busy";
}

}  // namespace
}  // namespace tobbin::testing

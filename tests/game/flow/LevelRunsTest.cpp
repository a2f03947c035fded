// Each of the twelve missions won as a player wins it, with nothing but the screen: the level
// button, the briefing, the weapon panel, the joystick, the FIRE button, the look axes of a
// dragged finger, GET IN and the driving pedals. No console kill, no teleport: the player owns
// every weapon (as after a few levels of shopping) and has every level open. Each run prints the
// game time it took and the hero's health at the end.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ostream>
#include <string>
#include <vector>

#include "game/combat/Blast2.h"
#include "game/flow/SavedProgress.h"
#include "game/hero/GameHealth.h"
#include "platform/input/Input.h"
#include "platform/store/Store.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/TouchJoystick.h"
#include "support/GameFixture.h"

namespace tobbin {
namespace {

// What the mission asks beyond a fight.
enum class Errand { None, Tutorial, Race, Delivery };

struct Mission {
    int level;
    const char* gun;  // the weapon panel's button the player picks
    Errand errand;
    bool quick;  // also run under the sanitizers, where a run takes four times as long
};

// How a run is named in the test list.
void PrintTo(const Mission& m, std::ostream* os) {
    *os << "level " << m.level << " with " << m.gun;
}

// Gun0 rifle, Gun1 second rifle, Gun2 gatling, Gun3 bazooka, Gun5 pistol.
const Mission kRuns[] = {
    {1, "Gun5", Errand::Tutorial, false}, {2, "Gun0", Errand::None, false},  {3, "Gun0", Errand::Race, true},
    {4, "Gun0", Errand::None, false},     {5, "Gun3", Errand::None, false},  {6, "Gun0", Errand::None, false},
    {7, "Gun3", Errand::None, false},     {8, "Gun0", Errand::Delivery, true}, {9, "Gun1", Errand::None, false},
    {10, "Gun2", Errand::None, true},     {11, "Gun2", Errand::None, false}, {12, "Gun3", Errand::None, true},
};

#if defined(__SANITIZE_ADDRESS__)
constexpr bool kSanitized = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool kSanitized = true;
#else
constexpr bool kSanitized = false;
#endif
#else
constexpr bool kSanitized = false;
#endif

constexpr int kStick = 7, kGas = 8, kSteer = 9;

class LevelRunsTest : public testing::GameConsoleTest, public ::testing::WithParamInterface<Mission> {
protected:
    void SetUp() override {
        GameConsoleTest::SetUp();
        Input::reset();
    }
    void TearDown() override {
        Input::reset();
        GameConsoleTest::TearDown();
    }

    static Scene& scene() { return Runtime::get().scene(); }
    static GameManager& gm() { return *GameManager::instance.get(); }
    GameObject* group() { return scene().findByPath("Levels/lv" + std::to_string(level)); }
    // The hero on foot, as the level found him (a driver sits inside his car's hierarchy).
    GameObject& hero() { return *heroObject; }
    bool driving() { return gm().tobbin.tryGet() != &hero(); }
    bool won() { return gm().enemyCount >= GameManager::goalOf(level); }
    float seconds() const { return static_cast<float>(frames) / 60.0f; }
    void step(int n) {
        ok("step " + std::to_string(n));
        frames += n;
    }

    static vec2 centreOf(const std::string& path) {
        GameObject* o = scene().findByPath(path);
        if (!o || !o->getComponent<RectTransform>()) return vec2(0.0f);
        auto corners = o->getComponent<RectTransform>()->getWorldCorners();
        return vec2(corners[0] + corners[2]) * 0.5f;
    }

    // The joystick pushed towards the top of its ring (`amount` of the way), or let go.
    void stick(float amount) {
        GameObject* s = scene().findByPath("Canvas/HUD/Controls/Joystick");
        ASSERT_TRUE(s);
        auto corners = s->getComponent<RectTransform>()->getWorldCorners();
        vec2 centre = vec2(corners[0] + corners[2]) * 0.5f;
        vec2 top = vec2(corners[1] + corners[2]) * 0.5f;
        if (amount <= 0.0f) {
            if (stickHeld) Input::pointerUp(kStick, centre);
            stickHeld = false;
            return;
        }
        if (!stickHeld) Input::pointerDown(kStick, centre);
        stickHeld = true;
        Input::pointerMove(kStick, centre + (top - centre) * amount);
    }

    // A pedal of the driving panel held by its own finger, or lifted.
    void pedal(int finger, const std::string& name, bool down, std::string& held) {
        if (held == name && down) return;
        if (!held.empty()) Input::pointerUp(finger, centreOf("Canvas/HUD/Driving/" + held));
        held.clear();
        if (down) {
            Input::pointerDown(finger, centreOf("Canvas/HUD/Driving/" + name));
            held = name;
        }
    }

    // A finger's drag turning the camera onto a point; no look while the follow camera is off.
    void look(const vec3& point) {
        if (!FollowCamera::main()) {
            step(1);
            return;
        }
        testing::lookAt(console, point);
        frames += 1;
    }

    static float flat(const vec3& a, const vec3& b) { return std::hypot(a.x - b.x, a.z - b.z); }

    // Walks the hero to a point: the camera turned onto it, the stick forward, a look every few
    // frames. False when he did not get there in time.
    bool walkTo(const vec3& point, float within, float limit) {
        for (float t = 0; t < limit; t += 0.1f) {
            if (flat(hero().transform().position(), point) <= within) {
                stick(0);
                step(1);
                return true;
            }
            look(point + vec3(0, 1.4f, 0));
            stick(1.0f);
            step(5);
        }
        stick(0);
        return false;
    }

    void chooseGun(const char* gun) {
        ok("press Canvas/HUD/Weapons");
        ok("step 1");
        ok(std::string("press Canvas/WeaponsPanel/Buttons/") + gun);
        step(30);
    }

    struct Aim {
        GameObject* object = nullptr;
        vec3 point{0.0f};
        float health = 0.0f;
    };

    // The nearest thing still standing whose end counts toward the level.
    Aim nearestTarget() {
        Aim best;
        float bestDistance = 1e9f;
        vec3 at = hero().transform().position();
        GameObject* root = group();
        if (!root) return best;
        for (GameHealth* h : root->getComponentsInChildren<GameHealth>()) {
            if (h->dead || h->isPlayer || !h->countsForLevel) continue;
            float d = flat(h->transform().position(), at);
            if (d < bestDistance) bestDistance = d, best = {&h->gameObject(), h->transform().position() + vec3(0, 1.2f, 0), h->health};
        }
        for (Blast2* b : root->getComponentsInChildren<Blast2>()) {
            if (b->isDestroyed()) continue;
            float d = flat(b->transform().position(), at);
            if (d < bestDistance) bestDistance = d, best = {&b->gameObject(), b->transform().position() + vec3(0, 0.6f, 0), b->health};
        }
        return best;
    }

    // Fights until the level is won: the nearest target in the sights, FIRE held a moment; walks
    // nearer whenever the shots stop landing.
    void fight(float limit, bool rockets) {
        float sinceHurt = 0.0f;
        GameObject* last = nullptr;
        float lastHealth = 0.0f;
        float start = seconds();
        if (driving()) getOut();
        while (!won() && seconds() - start < limit && !hero().getComponent<GameHealth>()->dead) {
            Aim aim = nearestTarget();
            if (!aim.object) {
                step(30);  // the next wave
                continue;
            }
            if (aim.object != last || aim.health < lastHealth) sinceHurt = 0.0f;
            last = aim.object, lastHealth = aim.health;
            float distance = flat(aim.object->transform().position(), hero().transform().position());
            if (distance > (rockets ? 40.0f : 30.0f) || sinceHurt > 3.0f) {
                // Nearer, and round whatever takes the shots: a place a little to the side of the
                // line, at most at a fighting distance (a rocket keeps clear of its own burst).
                vec3 target = aim.object->transform().position();
                vec3 from = hero().transform().position() - target;
                from.y = 0.0f;
                float keep = std::clamp(distance * 0.7f, rockets ? 14.0f : 4.0f, 25.0f);
                float turn = glm::radians(sinceHurt > 3.0f ? 40.0f : 0.0f);
                vec3 dir = length(from) > 0.1f ? from / length(from) : vec3(0, 0, 1);
                vec3 side(dir.x * std::cos(turn) - dir.z * std::sin(turn), 0.0f,
                          dir.x * std::sin(turn) + dir.z * std::cos(turn));
                walkTo(target + side * keep, 1.0f, 2.5f);
                sinceHurt = 0.0f;
                continue;
            }
            if (trace && frames % 120 < 24)
                std::fprintf(stderr, "%.1f s: at %s (health %.0f), %.1f m; hero %.0f; count %d\n", seconds(),
                             aim.object->name().c_str(), aim.health, distance,
                             hero().getComponent<GameHealth>()->health, gm().enemyCount);
            vec3 point = aim.point;
            look(point);
            ok("button down Fire");
            step(rockets ? 2 : 10);
            ok("button up Fire");
            step(rockets ? 20 : 2);
            sinceHurt += rockets ? 0.37f : 0.22f;
        }
    }

    // Walks to a parked car's driver's door and gets in with GET IN.
    bool board(const std::string& carPath) {
        GameObject* car = scene().findByPath(carPath);
        if (!car) return false;
        for (float side : {-1.0f, 1.0f}) {
            vec3 door = car->transform().position() + car->transform().right() * (1.6f * side) +
                        car->transform().forward() * 0.3f;
            walkTo(door, 0.8f, 20.0f);
            for (int k = 0; k < 30 && c("active Canvas/HUD/GetIn") != "true"; ++k)
                step(2);
            if (c("active Canvas/HUD/GetIn") == "true") {
                ok("press Canvas/HUD/GetIn");
                for (int k = 0; k < 300 && !driving(); ++k)
                    step(2);
                // In his seat, the door shut: the driving panel shows.
                for (int k = 0; k < 300 && c("active Canvas/HUD/Driving") != "true"; ++k)
                    step(2);
                step(2);
                return driving() && c("active Canvas/HUD/Driving") == "true";
            }
        }
        return false;
    }

    // Drives the car to a point with GAS and the two steering pedals; brakes near the end.
    // Drives to `point`; `stop` slows to a crawl near it and brakes at the end, else the car
    // rolls on into the next leg.
    bool driveTo(const vec3& point, float within, float limit, bool stop = true) {
        std::string gas, steer;
        bool arrived = false;
        float speed = 0.0f;
        for (float t = 0; t < limit; t += 0.05f) {
            GameObject* car = gm().tobbin.tryGet();
            if (!car || !driving()) break;
            float d = flat(car->transform().position(), point);
            if (d <= within) {
                arrived = true;
                break;
            }
            vec3 f = car->transform().forward();
            float want = std::atan2(point.x - car->transform().position().x, point.z - car->transform().position().z);
            float err = deltaAngle(std::atan2(f.x, f.z) * kRad2Deg, want * kRad2Deg);
            pedal(kSteer, err > 0 ? "SteerRight" : "SteerLeft", std::abs(err) > 4.0f, steer);
            // Near the end, slow to a crawl: brake while fast, a touch of gas when slow (the
            // brake held at rest would back the car away).
            vec3 before = car->transform().position();
            bool slowDown = stop && d < 30.0f && speed > 7.0f;
            pedal(kGas, slowDown ? "BrakeReverse" : "Throttle", true, gas);
            step(3);
            speed = flat(car->transform().position(), before) / (3.0f / 60.0f);
            if (trace && frames % 60 < 3)
                std::fprintf(stderr, "car at (%.1f, %.1f) yaw error %.0f, %.0f m to go\n",
                            car->transform().position().x, car->transform().position().z, err, d);
        }
        pedal(kSteer, "", false, steer);
        if (!stop) return arrived;
        pedal(kGas, "BrakeReverse", true, gas);
        step(90);
        pedal(kGas, "", false, gas);
        step(2);
        return arrived;
    }

    void getOut() {
        ok("press Canvas/HUD/Driving/GetOut");
        for (int k = 0; k < 300 && driving(); ++k)
            step(2);
        step(30);
    }

    void tutorial() {
        EXPECT_EQ(c("active Canvas/Tutorial/Panel0"), "true");
        stick(0.05f);
        step(1);
        stick(0);
        step(1);
        ok("advance 5.1");
        ok("press Canvas/HUD/Weapons");
        ok("advance 1.1");
        ok("press Canvas/WeaponsPanel/Buttons/Gun5");
        ok("advance 1.1");
        ok("press Canvas/HUD/Controls/Pull");
        ok("advance 2.1");
        ok("press Canvas/HUD/Controls/Swing");
        ok("advance 3.7");
        ok("press Canvas/Tutorial/Panel6/Next");
        ok("step 1");
        ok("press Canvas/Tutorial/Panel5/Done");
        frames += 60 * 13;
        EXPECT_EQ(c("active Canvas/Tutorial"), "false");
    }

    int level = 0;
    GameObject* heroObject = nullptr;
    long frames = 0;
    const bool trace = std::getenv("TOBBIN_RUN_TRACE") != nullptr;
    bool stickHeld = false;
};

std::string nameOf(const ::testing::TestParamInfo<Mission>& info) {
    return "Level" + std::to_string(info.param.level);
}

TEST_P(LevelRunsTest, IsWonThroughTheTouchControls) {
    const Mission& run = GetParam();
    if (kSanitized && !run.quick) GTEST_SKIP() << "the sanitizer pass plays only a few levels";
    level = run.level;
    for (int n = 1; n <= 11; ++n)
        ok("store set " + progress::levelKey(n) + " 1");
    for (const char* key : {"kestrelbay.riffle1", "kestrelbay.riffle2", "kestrelbay.getlin", "kestrelbay.bazooka"})
        ok(std::string("store set ") + key + " 1");

    ok("load LevelSelection");
    ok("step 1");
    ok("press Canvas/Levels/Level" + std::to_string(level));
    for (int wait = 0; wait < 60 && c("scene") != "GamePlay"; ++wait)
        ok("advance 0.5");
    ASSERT_EQ(c("scene"), "GamePlay");
    ok("step 1");
    ASSERT_EQ(gm().runningLevel(), level);
    heroObject = gm().tobbin.tryGet();
    ASSERT_TRUE(heroObject);
    ASSERT_EQ(c("active Canvas/LandingPanel"), "true");
    ok("press Canvas/LandingPanel/Panel/Ok");
    step(1);
    if (run.errand == Errand::Tutorial) tutorial();

    GameObject* group = this->group();
    ASSERT_TRUE(group);
    if (run.errand == Errand::Race) {
        EXPECT_EQ(c("active Canvas/HUD/MissionTimer"), "true") << "the clock shows";
        ASSERT_TRUE(board("ParkedCars/Parked5")) << "into the car by the road";
        GameObject* zone = scene().findByPath("Levels/lv3/Marker0");
        ASSERT_TRUE(zone);
        // Out of the parking place into the lane first, as a driver pulls out: a bee-line from
        // the kerb runs the wheels along it into the next corner.
        // Then up the lane a stretch at a time, so that a knock from the traffic is driven back
        // into the lane rather than on towards the beacon across the pavement.
        const vec3 beacon = zone->transform().position();
        const float laneX = beacon.x - 0.6f;
        bool onWay = true;
        for (float z = 140.0f; onWay && z < beacon.z - 40.0f; z += 40.0f)
            onWay = driveTo(vec3(laneX, beacon.y, z), 6.0f, 12.0f, false);
        EXPECT_TRUE(onWay && driveTo(beacon, 7.0f, 20.0f)) << "at the beacon in time";
        EXPECT_EQ(gm().enemyCount, 1) << "arriving counts";
        EXPECT_EQ(c("active Canvas/HUD/MissionTimer"), "false") << "the clock stops";
        getOut();
    }
    if (run.errand == Errand::Delivery) {
        GameObject* briefcase = scene().findByPath("Levels/lv8/Briefcase");
        ASSERT_TRUE(briefcase);
        vec3 at = briefcase->transform().position();
        for (int k = 0; k < 60 && briefcase->activeSelf(); ++k)
            walkTo(at, 0.3f, 0.5f);
        step(10);
        ASSERT_FALSE(briefcase->activeSelf()) << "picked up on the way";
        EXPECT_EQ(c("active Levels/lv8/Marker1"), "true") << "the drop zone shows";
        if (trace) std::fprintf(stderr, "case picked up at %.1f s\n", seconds());
        ASSERT_TRUE(board("ParkedCars/Parked14")) << "into the getaway car";
        if (trace) std::fprintf(stderr, "in the car at %.1f s\n", seconds());
        GameObject* zone = scene().findByPath("Levels/lv8/Marker1");
        EXPECT_TRUE(driveTo(zone->transform().position(), 6.0f, 60.0f));
        step(10);
    }
    if (!won()) {
        chooseGun(run.gun);
        fight(240.0f, std::string(run.gun) == "Gun3");
    }

    GameHealth& health = *hero().getComponent<GameHealth>();
    std::printf("[ level %2d ] %s after %5.1f s of play, hero's health %4.0f / %4.0f\n", level, won() ? "won" : "NOT WON", seconds(),
                health.health, health.maxHealth);
    EXPECT_TRUE(won()) << "count " << gm().enemyCount << " of " << GameManager::goalOf(level);
    EXPECT_FALSE(health.dead);
    ok("advance 2.1");
    EXPECT_EQ(c("active UIManager.gameWinScreen"), "true");
}

INSTANTIATE_TEST_SUITE_P(TwelveMissions, LevelRunsTest, ::testing::ValuesIn(kRuns), nameOf);

}  // namespace
}  // namespace tobbin

// The city left to live for a while with the hero walking round a block near level 1's start: no
// traffic car stays stuck for long, none leaves the roads for good, none drives through a
// building, and at every check the registry's counters equal the counted cars and pedestrians
// alive. The long runs (five minutes, the default population and ten times it) are for the
// Release build; the sanitizer build runs the short one.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <iostream>
#include <map>

#include "game/population/AIContoller.h"
#include "game/population/AIVehicle.h"
#include "game/population/Dice.h"
#include "game/population/DistanceDespawner.h"
#include "game/population/Node.h"
#include "game/population/PopulationSlot.h"
#include "game/population/WaysControl.h"
#include "platform/physics/Rigidbody.h"
#include "platform/render/Renderer.h"
#include "support/GameFixture.h"

namespace tobbin::testing {
namespace {

// One parameter row of the soak. The two limits overwrite the registry's own after the scene has
// loaded, seconds is simulated time, and name also becomes the test's suffix, so it must be unique
// and hold only letters, digits or underscores.
struct Soak {
    const char* name;
    int maxVehicles;
    int maxHumans;
    float seconds;
    bool longRun;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in Soak's namespace;
// without it a failure would print the row as raw bytes.
void PrintTo(const Soak& s, std::ostream* os) { *os << s.name; }

struct Box {
    vec3 min, max;
};

// What is remembered of one car between checks. The anchor is the last place from which it has not
// yet got more than 3 units away, and a negative offRoadSince means it was on the road at the last
// check. The Ref turns empty once the car is destroyed, which is how a stale entry is told from a
// live one.
struct CarWatch {
    Ref<AIVehicle> car;
    vec3 anchor{0.0f};
    double anchoredAt = 0.0;
    double offRoadSince = -1.0;
    double bornAt = 0.0;
};


bool seenNow(AIVehicle& car) {
    auto* despawner = car.gameObject().getComponent<DistanceDespawner>();
    Renderer* body = despawner ? despawner->myBody.tryGet() : nullptr;
    return body && body->isVisible();
}

class TrafficSoakTest : public GameConsoleTest, public ::testing::WithParamInterface<Soak> {
protected:
    // The city's blocks (pavements, lawns and squares) and its buildings. A car whose centre is
    // more than half a car's width inside a block has left the road; one with a wheel or two
    // on the kerb has not.
    void readCity() {
        GameObject* blocks = Runtime::get().scene().findByPath("City/Blocks");
        ASSERT_TRUE(blocks);
        for (auto& b : blocks->children()) {
            // Centre plus and minus half the scale gives the corners of an unrotated unit cube; a
            // rotation would not be taken into account.
            const vec3 c = b->transform().position(), h = b->transform().localScale() * 0.5f;
            blocks_.push_back({c - h, c + h});
        }
        // With no blocks offRoad would answer about -1e9 for each point and no car could count as
        // a stray, so an empty list has to fail.
        ASSERT_FALSE(blocks_.empty());
        GameObject* buildings = Runtime::get().scene().findByPath("City/Buildings");
        ASSERT_TRUE(buildings);
        for (auto& b : buildings->children()) {
            const vec3 c = b->transform().position(), h = b->transform().localScale() * 0.5f;
            buildings_.push_back({c - h, c + h});
        }
    }
    // Gives how far p lies past the tolerated depth inside the deepest block, positive when off
    // the road; height is ignored. For a block from -10 to 10 on both axes, a car at x = 8.5, z =
    // 0 is 1.5 inside and yields 0.5, while one at x = 9.5 is 0.5 inside and yields -0.5.
    float offRoad(const vec3& p) const {
        constexpr float kCarHalfWidth = 1.0f;
        float deepest = -1e9f;
        for (const Box& b : blocks_) {
            const float inside = std::min({p.x - b.min.x, b.max.x - p.x, p.z - b.min.z, b.max.z - p.z});
            deepest = std::max(deepest, inside);
        }
        return deepest - kCarHalfWidth;
    }
    // The footprint is shrunk by 0.3 on each side, so a car brushing a wall does not count: with a
    // wall at x = 0, a centre at 0.2 is outside and one at 0.4 is inside. Height is tested too,
    // without a margin.
    bool inBuilding(const vec3& p) const {
        for (const Box& b : buildings_) {
            if (p.x > b.min.x + 0.3f && p.x < b.max.x - 0.3f && p.z > b.min.z + 0.3f && p.z < b.max.z - 0.3f &&
                p.y > b.min.y && p.y < b.max.y)
                return true;
        }
        return false;
    }
    // The hero walks round the block east of level 1's start, on the pavement, at walking pace.
    static vec3 heroAt(double t) {
        // A square of 82 by 82, hence the lap of 328 below; changing a corner means changing that
        // number too. The second component is the world's z.
        const vec2 corners[4] = {{-886, -68}, {-804, -68}, {-804, 14}, {-886, 14}};
        // At t = 60 he has walked 90: the first side takes 82, and the 8 left over put him at
        // (-804, -60) on the second.
        float along = static_cast<float>(std::fmod(t * 1.5, 328.0));
        for (int i = 0; i < 4; ++i) {
            const vec2 a = corners[i], b = corners[(i + 1) % 4];
            const float len = glm::length(b - a);
            if (along <= len) {
                const vec2 p = a + (b - a) * (along / len);
                return {p.x, 47.1f, p.y};
            }
            along -= len;
        }
        return {corners[0].x, 47.1f, corners[0].y};
    }

    std::vector<Box> blocks_;
    std::vector<Box> buildings_;
};

TEST_P(TrafficSoakTest, TrafficLivesWithoutJamsStraysOrDriftingCounters) {
    const Soak soak = GetParam();
#if defined(__SANITIZE_ADDRESS__)
    if (soak.longRun) GTEST_SKIP() << "the long runs are for the Release build";
#endif
    // TOBBIN_SOAK_SEED replays the run with other dice.
    const char* seed = std::getenv("TOBBIN_SOAK_SEED");
    // Seeded before the scene loads, so that draws made while loading are repeatable as well. Text
    // that does not start with a number gives seed 0.
    dice::seed(seed ? static_cast<uint32_t>(std::strtoul(seed, nullptr, 10)) : 16u);
    ok("load GamePlay");
    ok("step 2");
    ok("press Canvas/LandingPanel/Panel/Ok");
    readCity();
    AIContoller* registry = AIContoller::manager.get();
    ASSERT_TRUE(registry);
    // Set after the load because the scene brings its own limits, which would otherwise replace
    // these.
    registry->maxVehicles = soak.maxVehicles;
    registry->maxHumans = soak.maxHumans;
    GameObject* hero = Runtime::get().scene().find("Tobbin");
    ASSERT_TRUE(hero);
    // heroAt places him anew before each frame; as a dynamic body he would also be moved by
    // gravity and contacts in between.
    if (auto* body = hero->getComponent<Rigidbody>()) body->setIsKinematic(true);

    std::map<const AIVehicle*, CarWatch> cars;
    double worstStill = 0.0, worstOffRoad = 0.0, speedSum = 0.0;
    int speedSamples = 0, seen = 0, checks = 0, mismatches = 0, throughBuildings = 0, maxAlive = 0, maxHumans = 0;
    std::string firstStuck, firstStray;
    const float frame = 1.0f / 30.0f;  // the fixed steps are the same at any frame rate
    const int frames = static_cast<int>(soak.seconds / frame);
    for (int f = 0; f < frames; ++f) {
        const double t = f * static_cast<double>(frame);
        hero->transform().setPosition(heroAt(t));
        Runtime::get().frame(frame);
        // Fifteen frames of 1/30 s make half a second, so the 40 s run has about 80 checks and a
        // five-minute run about 600. Frame 0 is checked too.
        if (f % 15 != 0) continue;  // checks twice a second
        ++checks;
        int liveVehicles = 0, liveHumans = 0;
        std::vector<AIVehicle*> drivers;
        for (auto& root : Runtime::get().scene().roots()) {
            if (root->isDestroyed()) continue;
            // Only roots carrying a PopulationSlot are counted and watched, since the registry's
            // counters are compared with exactly these; a car without the mark is passed over.
            if (auto* slot = root->getComponent<PopulationSlot>()) {
                liveVehicles += slot->vehicle;
                liveHumans += slot->human;
                if (auto* d = root->getComponent<AIVehicle>(); d && slot->vehicle) drivers.push_back(d);
            }
        }
        // Mismatches are added up rather than asserted on the spot, so the run goes on and the
        // summary can tell a single slip from a lasting drift.
        if (liveVehicles != registry->currentVehicles || liveHumans != registry->currentHumans) ++mismatches;
        maxAlive = std::max(maxAlive, liveVehicles);
        maxHumans = std::max(maxHumans, liveHumans);
        for (AIVehicle* d : drivers) {
            auto [it, fresh] = cars.try_emplace(d);
            CarWatch& w = it->second;
            const vec3 p = d->transform().position();
            // A new car may be allocated at the address of a destroyed one. The key then exists
            // already but its Ref is empty, so the watch starts afresh instead of inheriting the
            // old car's times.
            if (fresh || !w.car) {
                w = CarWatch{Ref<AIVehicle>(d), p, t, -1.0, t};
                ++seen;
            }
            // Standing still is judged by distance from the anchor, not by speed. A car rocking 2
            // units to and fro keeps its anchor and its clock runs on; one creeping at 0.2 a
            // second gets past 3 after some 15 s and starts again.
            if (glm::distance(p, w.anchor) > 3.0f) {
                w.anchor = p;
                w.anchoredAt = t;
            }
            const double still = t - w.anchoredAt;
            if (still > worstStill) {
                worstStill = still;
                // The first time to pass 30 s is necessarily a new worst, so nesting the test here
                // misses nothing; later cars do not overwrite the description.
                if (still > 30.0 && firstStuck.empty())
                    firstStuck = str(d->describe(), " at ", p.x, ",", p.z, " hold ", d->holdReason, " rear ",
                                     d->RearGear);
            }
            if (std::getenv("TOBBIN_SOAK_TRACE"))
                std::cout << "trace " << t << " " << d << " " << p.x << " " << p.z << " v " << d->vehicleSpeed
                          << " off " << offRoad(p) << " hold " << d->holdReason << " rear " << d->RearGear
                          << " stop " << d->stopTimer << " wait " << d->waitingTime << " steer " << d->AISteer
                          << " rs " << d->raycastSteer << " acc " << d->AIAccel << " seen " << seenNow(*d) << "\n";
            if (offRoad(p) > 0.0f) {
                // Kept from the first check off the road until one back on it, so off at 10 s and
                // still off at 14 s makes 4 s away. A single check on the road resets it.
                if (w.offRoadSince < 0.0) w.offRoadSince = t;
                const double away = t - w.offRoadSince;
                if (away > worstOffRoad) {
                    worstOffRoad = away;
                    if (away > 10.0 && firstStray.empty()) firstStray = str(d->describe(), " at ", p.x, ",", p.z);
                }
            } else {
                w.offRoadSince = -1.0;
            }
            throughBuildings += inBuilding(p);
            speedSum += d->vehicleSpeed;
            ++speedSamples;
        }
        // Entries of destroyed cars go after the check, which keeps the map from growing with each
        // car that comes and goes.
        for (auto it = cars.begin(); it != cars.end();)
            it = it->second.car ? std::next(it) : cars.erase(it);
    }
    // With no samples the mean is 0, so an empty city fails the speed expectation instead of
    // dividing by zero.
    const double meanSpeed = speedSamples ? speedSum / speedSamples : 0.0;
    std::cout << "[ soak " << soak.name << " ] " << soak.seconds << " s: " << seen << " cars seen, at most "
              << maxAlive << " at once and " << maxHumans << " pedestrians; longest still " << worstStill
              << " s, longest off the road " << worstOffRoad << " s, mean speed " << meanSpeed << ", "
              << throughBuildings << " car checks inside a building, " << mismatches << " of " << checks
              << " checks with counters off\n";
    RecordProperty("carsSeen", seen);
    RecordProperty("longestStill", std::to_string(worstStill));
    RecordProperty("longestOffRoad", std::to_string(worstOffRoad));
    // Counts different cars over the whole run, not cars at one time: at least 5 for a limit of 8
    // and at least 41 for 80.
    EXPECT_GT(seen, soak.maxVehicles / 2) << "the spawner filled the streets";
    EXPECT_LE(worstStill, 30.0) << firstStuck;
    EXPECT_LE(worstOffRoad, 10.0) << firstStray;
    EXPECT_EQ(throughBuildings, 0);
    EXPECT_EQ(mismatches, 0);
    EXPECT_GT(meanSpeed, 5.0) << "traffic moves";
}

INSTANTIATE_TEST_SUITE_P(City, TrafficSoakTest,
                         ::testing::Values(Soak{"Short", 8, 8, 40.0f, false},
                                           Soak{"DefaultFiveMinutes", 8, 8, 300.0f, true},
                                           Soak{"TenfoldFiveMinutes", 80, 80, 300.0f, true}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace tobbin::testing

namespace tobbin::testing {
namespace {

using ShippedPopulationTest = GameConsoleTest;

// The game scene's registry as the console reaches it, and what the shipped scene hands it.
TEST_F(ShippedPopulationTest, TheRegistryIsReachedThroughItsManagerAndTheOverlayIsOff) {
    ok("load GamePlay");
    ok("step 2");
    const std::string hero = c("get AIContoller.manager.player.position");
    // Both positions are compared as the console prints them, so the registry's player has to
    // stand exactly where the main camera does.
    EXPECT_EQ(hero, c("get \"Main Camera\".position"));
    EXPECT_EQ(c("get AIContoller.manager.showStatus"), "false");
    EXPECT_EQ(c("get AIContoller.manager.maxVehicles"), "8");
    EXPECT_EQ(c("get AIContoller.manager.maxHumans"), "8");
    EXPECT_EQ(c("get CreateAI.followPlayer"), "true");
    AIContoller* registry = AIContoller::manager.get();
    ASSERT_TRUE(registry);
    EXPECT_EQ(registry->vehicleTemplates.size(), 6u) << "the four traffic cars and the two traffic bikes";
    EXPECT_EQ(registry->humanTemplates.size(), 6u) << "a wanderer of each look";
    EXPECT_TRUE(registry->vehicleCamera);
    EXPECT_TRUE(registry->playerCamera);
}

}  // namespace
}  // namespace tobbin::testing

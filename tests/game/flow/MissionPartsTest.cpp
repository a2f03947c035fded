// The pieces the missions are made of, in the levels that use them: the race's clock, the places
// the hero is sent to, the waves against a held point and the boss's armour. The scripted wins
// (LevelRunsTest) play them through; here each one's rules and failures are pinned down.

#include <gtest/gtest.h>

#include <string>

#include "game/combat/BossArmour.h"
#include "game/flow/Countdown.h"
#include "game/flow/DropZone.h"
#include "game/flow/WaveSpawner.h"
#include "game/hero/GameHealth.h"
#include "platform/shooter/EnemyBrain.h"
#include "support/GameFixture.h"

namespace tobbin {
namespace {

// Opens one mission at a time by its number and checks a single rule of it, reading live
// components through on() and the level's score through count(). Situations that take long to
// reach in play are forced: the clock is cut short, the hero is moved into a zone, and damage is
// dealt by direct call. After that the test runs frames or seconds, because the results are
// expected only once the game has updated. Each open() loads the scene anew, so references taken
// from on() must not be used after the next one.
class MissionPartsTest : public testing::GameConsoleTest {
protected:
    // LevelSelection has to be loaded first, as its manager holds the level number that is set
    // before GamePlay loads. With readBriefing false the landing panel is left open, for tests of
    // what happens behind it.
    void open(int level, bool readBriefing = true) {
        ok("load LevelSelection");
        ok("set LevelSelectionManager.selectedLevelNumber " + std::to_string(level));
        ok("load GamePlay");
        ok("step 1");
        if (readBriefing) ok("press Canvas/LandingPanel/Panel/Ok");
    }
    template <class T>
    static T& on(const std::string& path) {
        GameObject* o = Runtime::get().scene().findByPath(path);
        EXPECT_TRUE(o) << path;
        T* c = o ? o->getComponent<T>() : nullptr;
        // A missing object and a missing component both end here as null. It throws because a
        // function returning a reference has nothing to return, and the fatal gtest asserts work
        // only in void functions.
        if (!c) throw std::runtime_error(path + " has no such component");
        return *c;
    }
    static int count() { return GameManager::instance.get()->enemyCount; }
};

TEST_F(MissionPartsTest, TheRaceClockWaitsForTheBriefingShowsTheTimeAndFailsTheLevelWhenItRunsOut) {
    open(3, false);
    auto& clock = on<Countdown>("Levels/lv3/Marker0");
    ok("advance 3");
    EXPECT_FLOAT_EQ(clock.left, clock.seconds) << "no time runs while the briefing is read";
    ok("press Canvas/LandingPanel/Panel/Ok");
    ok("advance 1.2");
    EXPECT_EQ(c("active Canvas/HUD/MissionTimer"), "true");
    EXPECT_EQ(c("get Canvas/HUD/MissionTimer/Time.Text.text"), "TIME 0:39");

    // Shortens the wait: with half a second left, 0.6 seconds of play takes the clock past zero.
    ok("set Levels/lv3/Marker0.Countdown.left 0.5");
    ok("advance 0.6");
    EXPECT_TRUE(clock.expired);
    EXPECT_EQ(c("active Canvas/HUD/MissionTimer"), "false");
    ok("advance 2.1");
    EXPECT_EQ(c("active UIManager.gameLoseScreen"), "true");
    // Running out of time must not be scored as an arrival.
    EXPECT_EQ(count(), 0);
}

// Reaching a zone: on foot where that is allowed, only in a vehicle where it is not; counted
// once however long the hero stays.
TEST_F(MissionPartsTest, AZoneCountsItsWorthOnceAndOnlyForTheWayInItAsks) {
    struct Case {
        int level;
        const char* zone;
        int countedOnFoot;
    };
    for (const Case& k : {Case{3, "Levels/lv3/Marker0", 1}, Case{8, "Levels/lv8/Marker1", 0}}) {
        SCOPED_TRACE(k.zone);
        open(k.level);
        // Stands in for walking to the briefcase; in the played run the drop zone shows once the
        // case is picked up.
        if (k.level == 8) ok("call GameManager.Level8Pick");
        auto& zone = on<DropZone>(k.zone);
        const vec3 at = zone.transform().position();
        // Takes x and z from the zone but a fixed height of 47.1, and puts the hero there on foot.
        ok("set Tobbin.position (" + std::to_string(at.x) + ", 47.1, " + std::to_string(at.z) + ")");
        ok("step 30");
        EXPECT_EQ(count(), k.countedOnFoot);
        EXPECT_EQ(zone.reached, k.countedOnFoot > 0);
        if (k.level == 3) {
            // The marker is already inactive by now, so this relies on the path lookup finding
            // inactive objects too.
            EXPECT_FALSE(on<Countdown>(k.zone).running) << "the clock stops on arrival";
            EXPECT_EQ(c("active " + std::string(k.zone)), "false") << "the errand's marker goes";
        }
        // Another half second standing in the same place: a zone that scored on each frame would
        // show up here.
        ok("step 30");
        EXPECT_EQ(count(), k.countedOnFoot);
    }
}

TEST_F(MissionPartsTest, TheNextWaveComesOnlyAfterTheLastManOfTheOneBeforeFalls) {
    open(10);
    auto& waves = on<WaveSpawner>("Levels/lv10/Waves");
    ok("advance 4.2");
    ASSERT_EQ(waves.wave, 1);
    ASSERT_EQ(waves.alive(), 2);
    GameObject* group = Runtime::get().scene().findByPath("Levels/lv10/Waves");
    auto fighters = group->getComponentsInChildren<GameHealth>();
    // Guards the two indexed accesses below. The list was taken during the first wave, so it holds
    // only that wave's men.
    ASSERT_EQ(fighters.size(), 2u);
    EXPECT_FLOAT_EQ(fighters[0]->maxHealth, waves.health) << "the level's health, not the template's";
    EXPECT_TRUE(fighters[0]->getComponent<EnemyBrain>()->alerted) << "they come for the hero";

    fighters[0]->applyDamage(1000);
    // Longer than the pause between waves, so a spawner going by time alone would have sent the
    // second wave by now.
    ok("advance 8");
    EXPECT_EQ(waves.wave, 1) << "one of the first wave still stands";
    fighters[1]->applyDamage(1000);
    ok("advance 4");
    EXPECT_EQ(waves.wave, 1) << "the pause between waves";
    // The pause therefore ends between 4 and 5.2 seconds after the last man falls.
    ok("advance 1.2");
    EXPECT_EQ(waves.wave, 2);
    // Two men from the first wave and three from the second, with four still to come.
    EXPECT_EQ(waves.spawned, 5);
    EXPECT_EQ(waves.toCome(), 4);
    EXPECT_EQ(count(), 2) << "their deaths count as every fighter's";
}

TEST_F(MissionPartsTest, TheBossArmourStopsItsShareOfEveryHitAndHisDeathStillCounts) {
    open(12);
    auto& boss = on<GameHealth>("Levels/lv12/Boss");
    auto& armour = on<BossArmour>("Levels/lv12/Boss");
    ok("step 2");
    // A copy, since boss is a live reference whose health changes with the hit.
    const float full = boss.health;
    boss.applyDamage(100);
    // With a share of 0.4, say, a hit of 100 would cost him 60 and the armour would record 40.
    EXPECT_FLOAT_EQ(boss.health, full - 100 * (1 - armour.armour));
    EXPECT_FLOAT_EQ(armour.absorbed, 100 * armour.armour);
    boss.applyDamage(full * 2);
    EXPECT_TRUE(boss.dead) << "armour lightens a hit, it does not undo a fatal one";
    EXPECT_EQ(count(), 1);
}

TEST_F(MissionPartsTest, GuardsWhoseDeathIsNotTheMissionDoNotCount) {
    open(5);
    on<GameHealth>("Levels/lv5/Gangster1").applyDamage(1000);
    ok("step 2");
    EXPECT_EQ(count(), 0) << "a guard of the caches";
    // Loading the level again starts from a count of zero, so the 1 expected below comes from the
    // cache alone.
    open(5);
    ok("call Levels/lv5/Target1/Collider.Blast2.GetDamage 500 Levels/lv5/Target1/Collider");
    ok("step 2");
    EXPECT_EQ(count(), 1) << "a cache";
}

}  // namespace
}  // namespace tobbin

// The hero's controls in the game scene as a player uses them: keys through the input layer, the
// on-screen buttons, the pause screen. What each press may do, and what it must never do.

#include <gtest/gtest.h>

#include <algorithm>
#include <initializer_list>
#include <string>

#include "game/hero/HeroControls.h"
#include "platform/input/Input.h"
#include "platform/services/Analytics.h"
#include "platform/shooter/BodyMotor.h"
#include "platform/shooter/Firearm.h"
#include "platform/shooter/Health.h"
#include "support/GameFixture.h"

namespace tobbin {
namespace {

// Plays the real game scene through console commands: keys, buttons and axes go in as text, frames
// are stepped, and the outcome is read from component fields or straight from the hero's motor.
// Input and the event log are cleared before each test, so held keys and earlier events can't
// count. Most of the work of reaching a level is in playLevel, which goes through the level
// selection as a player would.
class HeroControlsTest : public testing::GameConsoleTest {
protected:
    void SetUp() override {
        GameConsoleTest::SetUp();
        Input::reset();
        Analytics::clear();
    }
    void TearDown() override {
        Input::reset();
        GameConsoleTest::TearDown();
    }
    // Level `level` from the level selection, with these weapons bought, briefing read.
    void playLevel(int level, std::initializer_list<const char*> owned = {}) {
        // A weapon counts as bought when its store key is 1, and this must be in place before the
        // level loads.
        for (const char* key : owned)
            ok(std::string("store set ") + key + " 1");
        ok("load LevelSelection");
        ok("step 1");
        // The number is set in the selection scene, so that scene has to be loaded and stepped
        // first; the game scene then opens with the chosen level.
        ok("set LevelSelectionManager.selectedLevelNumber " + std::to_string(level));
        ok("load GamePlay");
        ok("step 1");
        ok("press Canvas/LandingPanel/Panel/Ok");
        ok("step 1");
    }
    static void forgetWeapons() {
        // The store outlives a scene load, so without this a weapon bought for one case would
        // still be owned in the next.
        for (const char* key :
             {"kestrelbay.riffle1", "kestrelbay.riffle2", "kestrelbay.getlin", "kestrelbay.bazooka"})
            Store::shared().deleteKey(key);
    }
    // A key pressed for one frame and let go.
    void tap(const std::string& key) {
        // Press and release each get a frame of their own, so code that reacts to either one sees
        // it.
        ok("key down " + key);
        ok("step 1");
        ok("key up " + key);
        ok("step 1");
    }
    void pressButton(const std::string& path) { ASSERT_EQ(c("press " + path), "ok") << path; }
    int slot() { return std::stoi(c("get HeroControls.currentSlot")); }
    static BodyMotor& motor() {
        return *Runtime::get().scene().findByPath("Tobbin")->getComponent<BodyMotor>();
    }
    static int shots() {
        Firearm* gun = motor().currentWeapon();
        // With no weapon in hand the result is -1, which keeps "unarmed" apart from a gun that has
        // not fired yet.
        return gun ? gun->shotsFired : -1;
    }
    static int eventCount(const std::string& text) {
        int n = 0;
        for (auto& e : Analytics::events())
            n += e.text == text;
        return n;
    }
};

TEST_F(HeroControlsTest, RIsTheGunsReloadAndNeverReloadsTheLevel) {
    playLevel(2);
    // The count serves as a marker: starting the level again would set it up anew, and the 3 would
    // be lost.
    ok("set GameManager.enemyCount 3");
    // R on every frame for longer than the registry's first once-a-second call.
    for (int frame = 0; frame < 3 * 60; ++frame) {
        // Down and up both come before the step, so every one of the 180 frames carries a fresh
        // press instead of one long hold.
        ok("key down R");
        ok("key up R");
        ok("step 1");
    }
    EXPECT_EQ(c("get GameManager.enemyCount"), "3") << "the run is kept";
    // The selection counts from 0 and the event text from 1, so level 2 here is reported as "Level
    // 3". One event is the start made by playLevel itself.
    EXPECT_EQ(eventCount("Level 3Started"), 1) << "the level did not start again";
}

TEST_F(HeroControlsTest, NumberKeysAndTheWheelPickOnlyWhatTheWeaponPanelOffers) {
    struct Case {
        int level;
        std::initializer_list<const char*> owned;
        const char* key;
        int slot;  // after the key
    };
    // Slots: 1 pistol, 2 rifle, 3 second rifle, 4 bazooka, 5 bat, 6 fists, 7 gatling gun. Level 11
    // is the gatling gun's only, level 12 the bazooka's.
    const Case cases[] = {
        {12, {}, "4", 0},
        {12, {}, "7", 0},
        {12, {}, "1", 0},
        {12, {}, "6", 6},  // the fists have their own button
        {12, {"kestrelbay.bazooka"}, "4", 4},
        {12, {"kestrelbay.bazooka", "kestrelbay.riffle1"}, "2", 0},
        {11, {"kestrelbay.getlin"}, "7", 7},
        {3, {}, "7", 0},
        {3, {}, "2", 0},
        {3, {}, "1", 1},
        {3, {}, "5", 5},
        {3, {"kestrelbay.riffle1"}, "2", 2},
    };
    for (const Case& t : cases) {
        SCOPED_TRACE("level " + std::to_string(t.level) + ", key " + t.key);
        forgetWeapons();
        playLevel(t.level, t.owned);
        tap(t.key);
        EXPECT_EQ(slot(), t.slot);
        // Slot 0 means empty hands, and every other slot, the fists included, must put a weapon in
        // the motor. This catches a slot number that changed without the weapon.
        EXPECT_EQ(motor().currentWeapon() != nullptr, t.slot != 0);
    }

    // Level 3 with nothing bought: the wheel goes round the pistol, the bat and the fists.
    forgetWeapons();
    playLevel(3);
    // Slots 2, 3, 4 and 7 are not owned and are passed over. The round also includes 0, empty
    // hands, between the fists and the pistol.
    for (int expected : {1, 5, 6, 0, 1}) {
        Input::addMouseWheel(1.0f);
        ok("step 1");
        EXPECT_EQ(slot(), expected) << "wheel up";
    }
    Input::addMouseWheel(-1.0f);
    ok("step 1");
    EXPECT_EQ(slot(), 0) << "wheel down";
}

TEST_F(HeroControlsTest, WhilePausedTheKeysDoNothingAndThePauseScreenStillAnswers) {
    playLevel(2);
    // The pistol is taken first, so that a fire key getting through the pause would really add a
    // shot.
    tap("1");
    ASSERT_EQ(slot(), 1);
    int fired = shots();
    pressButton("Canvas/HUD/Pause");
    ASSERT_EQ(c("timescale"), "0");
    // Frames still run at time scale 0, so each key does reach the controls and has to be turned
    // down there.
    for (const char* key : {"Return", "Left Ctrl", "G", "2", "5", "0", "P", "Space", "Left Alt"})
        tap(key);
    EXPECT_EQ(shots(), fired) << "no shot";
    EXPECT_FALSE(motor().grenadeOut) << "no grenade";
    EXPECT_EQ(slot(), 1) << "no weapon change";
    EXPECT_NE(c("get GameManager.tobbin.Animator.state"), "Swinging") << "no swing";
    EXPECT_FALSE(motor().crouching) << "no crouch";
    // Escape still resumes, and the pause screen's buttons still work.
    tap("Escape");
    EXPECT_EQ(c("timescale"), "1");
    EXPECT_EQ(c("active Canvas/PauseScreen"), "false");
    pressButton("Canvas/HUD/Pause");
    pressButton("Canvas/PauseScreen/Panel/Resume");
    EXPECT_EQ(c("timescale"), "1");
    tap("Return");
    EXPECT_EQ(shots(), fired + 1) << "and the game plays on";
}

TEST_F(HeroControlsTest, AfterAThrowTheFirstGrenadePressTakesOutTheNext) {
    playLevel(2);
    pressButton("Canvas/HUD/Controls/Grenade");
    ASSERT_TRUE(motor().grenadeOut);
    // The count is read with the grenade already in hand, so a throw is what lowers it, by one
    // each time.
    int left = motor().grenades;
    ok("button down Fire");
    ok("step 1");
    ok("button up Fire");
    ok("step 1");
    ASSERT_EQ(motor().grenades, left - 1) << "thrown";
    // If this flag stayed set after the throw, the next press would be taken as putting a grenade
    // away, and a second press would be needed.
    EXPECT_EQ(c("get HeroControls._grendateCheck"), "false");
    pressButton("Canvas/HUD/Controls/Grenade");
    EXPECT_TRUE(motor().grenadeOut) << "the first press takes out the next grenade";
    // The G key goes the same way.
    tap("Return");
    ASSERT_EQ(motor().grenades, left - 2);
    tap("G");
    EXPECT_TRUE(motor().grenadeOut);
}

TEST_F(HeroControlsTest, AThrownGrenadeArcsLandsRollsAndGoes) {
    playLevel(2);
    GameObject& hero = *Runtime::get().scene().findByPath("Tobbin");
    const vec3 start = hero.transform().position();
    pressButton("Canvas/HUD/Controls/Grenade");
    ok("button down Fire");
    ok("step 1");
    ok("button up Fire");
    GameObject* grenade = Runtime::get().scene().findByPath("HeroGrenade");
    ASSERT_NE(grenade, nullptr) << "it leaves the hand";
    // The reference turns empty when the grenade is destroyed, while the plain pointer would be
    // left dangling, so the loop and the last check use the reference.
    Ref<GameObject> thrown = grenade;
    auto flat = [&](const vec3& p) { return glm::length(vec3(p.x - start.x, 0, p.z - start.z)); };
    float highest = grenade->transform().position().y;
    float landedAt = -1.0f;  // seconds after the throw
    vec3 landing{0.0f};
    // Its fuse burns 2.2 s: until then it flies, lands and rolls.
    for (int frame = 1; frame <= 2 * 60; ++frame) {
        ok("step 1");
        ASSERT_TRUE(thrown) << "still there " << frame << " frames after the throw";
        vec3 at = thrown->transform().position();
        highest = std::max(highest, at.y);
        // Only the first time he grenade comes within 0.3 of the hero's ground height is kept, so
        // the later roll can be measured from that point.
        if (landedAt < 0.0f && at.y < start.y + 0.3f) {
            landedAt = frame / 60.0f;
            landing = at;
        }
    }
    ASSERT_GE(landedAt, 0.0f) << "it comes down";
    vec3 rest = thrown->transform().position();
    EXPECT_GT(highest, start.y + 1.9f) << "on an arc, up from the hand";
    EXPECT_GT(flat(landing), 3.0f) << "thrown away from the hero";
    EXPECT_GT(flat(rest), flat(landing) + 0.5f) << "and rolls on after landing";
    EXPECT_NEAR(rest.y, start.y, 0.3f) << "on the ground, not through it";
    EXPECT_FLOAT_EQ(hero.getComponent<Health>()->health, hero.getComponent<Health>()->maxHealth)
        << "no blast before the fuse";
    // This brings the time since the throw to about 4 s, well past the fuse.
    ok("advance 2");
    EXPECT_FALSE(thrown) << "gone after a few seconds";
}

TEST_F(HeroControlsTest, HoldingFireWithThePistolFiresAtItsRateAsTheTutorialSays) {
    playLevel(1);
    EXPECT_EQ(c("get Canvas/Tutorial/Panel5/Text.AutoTyper.text"),
              "Hold FIRE to shoot. Take down the gangsters by the yellow beacons.");
    // The tutorial is ended first, so that the weapon panel and the fire button are used outside
    // its steps.
    ok("call LevelOneTutorialHandlerScript.OnTutorialComplete");
    pressButton("Canvas/HUD/Weapons");
    pressButton("Canvas/WeaponsPanel/Buttons/Gun5");
    ASSERT_EQ(slot(), HeroControls::kPistolSlot);
    Firearm* pistol = motor().currentWeapon();
    ASSERT_NE(pistol, nullptr);
    ok("button down Fire");
    ok("advance 1");
    ok("button up Fire");
    // Half a second passes after the release. A gun that went on firing would add about two more
    // shots and go over the limit of 5.
    ok("step 30");
    // Four a second, the first at once.
    EXPECT_GE(pistol->shotsFired, 4);
    EXPECT_LE(pistol->shotsFired, 5);
}

TEST_F(HeroControlsTest, CrouchingBendsTheHeroStandingWalkingAndAiming) {
    playLevel(2);
    auto hips = [&] {
        // The hips are read in local space, so the height shows the bend of the pose and not where
        // the hero stands in the level.
        return Runtime::get().scene().findByPath("Tobbin/HeroLook/hips")->transform().localPosition().y;
    };
    // Half a second lets the pose settle before its height is taken as the standard for the other
    // checks.
    ok("step 30");
    float standing = hips();
    tap("Left Alt");
    ok("step 30");
    ASSERT_TRUE(motor().crouching);
    EXPECT_EQ(c("get GameManager.tobbin.Animator.state"), "Crouching");
    EXPECT_LT(hips(), standing - 0.25f) << "knees bent";
    ok("axis Vertical 1");
    ok("step 60");
    EXPECT_EQ(c("get GameManager.tobbin.Animator.state"), "Crouching") << "the crouched walk";
    EXPECT_LT(hips(), standing - 0.25f);
    ok("axis Vertical 0");
    tap("1");
    ok("button down Fire");
    ok("step 20");
    // Aiming may play a different state from the crouched walk, so any name containing "Crouch" is
    // accepted; the hip height then shows that the knees stay bent.
    EXPECT_NE(c("get GameManager.tobbin.Animator.state").find("Crouch"), std::string::npos)
        << "aims from the crouch";
    EXPECT_LT(hips(), standing - 0.25f);
    ok("button up Fire");
    ok("step 30");
    // The key is a toggle: the same tap that bent him down brings him up, and the fire button is
    // released first so he returns to the plain standing state.
    tap("Left Alt");
    ok("step 30");
    EXPECT_EQ(c("get GameManager.tobbin.Animator.state"), "Grounded");
    EXPECT_NEAR(hips(), standing, 0.05f) << "up again";
}

}  // namespace
}  // namespace tobbin

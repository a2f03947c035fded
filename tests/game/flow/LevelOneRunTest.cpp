// Level 1 played through as a new player plays it, with nothing but the screen's buttons, the
// touch layer's named inputs and the look axes: pick the mission, read the briefing, go through
// the tutorial (walk, weapons, pistol, pull, swing), then shoot the gangsters until the level is won.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/hero/GameHealth.h"
#include "platform/input/Input.h"
#include "platform/services/Analytics.h"
#include "platform/ui/RectTransform.h"
#include "support/GameFixture.h"

namespace tobbin {
namespace {

// Steers the game through console commands, where step counts frames and advance counts seconds,
// and compares the text that comes back. Both tests enter GamePlay from LevelSelection and then
// walk the tutorial in its fixed order, since a panel is expected only after the control before it
// was used and a wait has passed. The first test goes on to the fight, where gangsters() supplies
// the targets; the second halts at the weapon step and lets its panel close. Touch input is shared
// state outside the scene, so the fixture resets it around each test.
class LevelOneRunTest : public testing::GameConsoleTest {
protected:
    void SetUp() override {
        GameConsoleTest::SetUp();
        Input::reset();
    }
    void TearDown() override {
        Input::reset();
        GameConsoleTest::TearDown();
    }
    // The living gangsters of the running level.
    static std::vector<GameObject*> gangsters() {
        // Rebuilt from the scene on each call, so a man who has died since the last call is left
        // out. The group is used without a null check, so GamePlay has to be loaded first.
        std::vector<GameObject*> out;
        GameObject* group = Runtime::get().scene().findByPath("Levels/lv1");
        for (Health* h : group->getComponentsInChildren<Health>())
            if (!h->dead) out.push_back(&h->gameObject());
        return out;
    }
};

TEST_F(LevelOneRunTest, ANewPlayerLearnsTheControlsAndWinsLevelOne) {
    ok("load LevelSelection");
    ok("step 1");
    ok("press Canvas/Levels/Level1");
    // Up to 60 waits of half a second, so 30 seconds of game time for the loading; the assert
    // after the loop tells arrival from giving up.
    for (int wait = 0; wait < 60 && c("scene") != "GamePlay"; ++wait)
        ok("advance 0.5");
    ASSERT_EQ(c("scene"), "GamePlay");
    ok("step 1");
    ASSERT_EQ(c("active Canvas/LandingPanel"), "true");
    ok("press Canvas/LandingPanel/Panel/Ok");

    // The tutorial, one control at a time.
    EXPECT_EQ(c("active Canvas/Tutorial/Panel0"), "true");
    EXPECT_EQ(c("active Canvas/HUD/Mission"), "false") << "the tutorial strips the interface";
    // A finger on the stick, as the first walk starts: its first touch tells the tutorial.
    {
        auto* stick = Runtime::get().scene().findByPath("Canvas/HUD/Controls/Joystick");
        ASSERT_NE(stick, nullptr);
        auto corners = stick->getComponent<RectTransform>()->getWorldCorners();
        // Corners 0 and 2 lie diagonally opposite, so their mean is the middle: (100, 50) and
        // (300, 250) give (200, 150).
        vec2 centre = vec2(corners[0] + corners[2]) * 0.5f;
        // Down and up carry the same finger number, with a frame between them so that the game
        // gets to see the finger resting on the stick.
        Input::pointerDown(7, centre);
        ok("step 1");
        Input::pointerUp(7, centre);
        ok("step 1");
    }
    ok("advance 5.1");
    EXPECT_EQ(c("active Canvas/Tutorial/Panel1"), "true");
    ok("press Canvas/HUD/Weapons");
    ok("advance 1.1");
    EXPECT_EQ(c("active Canvas/Tutorial/Panel2"), "true");
    // Button numbers are not slot numbers: Gun5 puts the hero in slot 1.
    ok("press Canvas/WeaponsPanel/Buttons/Gun5");
    EXPECT_EQ(c("get HeroControls.currentSlot"), "1") << "the pistol";
    ok("advance 1.1");
    EXPECT_EQ(c("active Canvas/Tutorial/Panel3"), "true");
    ok("press Canvas/HUD/Controls/Pull");
    EXPECT_EQ(c("get GameManager.tobbin.Animator.state"), "Pull");
    ok("advance 2.1");
    EXPECT_EQ(c("active Canvas/Tutorial/Panel4"), "true");
    // Read before the swing starts, as the height he must beat: from 47 he has to be above 50 only
    // 0.6 seconds after the press.
    float startY = Runtime::get().scene().findByPath("Tobbin")->transform().position().y;
    ok("press Canvas/HUD/Controls/Swing");
    ok("advance 0.6");
    EXPECT_EQ(c("get GameManager.tobbin.Animator.state"), "Swinging");
    EXPECT_EQ(c("get GameManager.tobbin.LineRenderer.enabled"), "true") << "the rope shows";
    EXPECT_GT(Runtime::get().scene().findByPath("Tobbin")->transform().position().y, startY + 3.0f);
    // Together with the 0.6 above this makes 3.7 seconds since the press, by which time physics
    // moves him again and the rope is hidden.
    ok("advance 3.1");
    EXPECT_EQ(c("get GameManager.tobbin.Rigidbody.isKinematic"), "false") << "landed";
    EXPECT_EQ(c("get GameManager.tobbin.LineRenderer.enabled"), "false");
    // The panels do not appear in the order of their numbers: Panel6 follows the swing, and its
    // Next button leads to Panel5.
    EXPECT_EQ(c("active Canvas/Tutorial/Panel6"), "true");
    ok("press Canvas/Tutorial/Panel6/Next");
    ok("step 1");
    EXPECT_EQ(c("active Canvas/Tutorial/Panel5"), "true");
    ok("press Canvas/Tutorial/Panel5/Done");
    EXPECT_EQ(c("active Canvas/Tutorial"), "false");
    EXPECT_EQ(c("active Canvas/HUD/Mission"), "true");
    EXPECT_EQ(c("get HeroControls.currentSlot"), "0") << "the tutorial ends unarmed";

    // The fight: the pistol from the panel, then each gangster in turn until the level is won.
    ok("press Canvas/HUD/Weapons");
    ok("press Canvas/WeaponsPanel/Buttons/Gun5");
    ASSERT_EQ(c("get HeroControls.currentSlot"), "1");
    int goal = GameManager::goalOf(1);
    // One pass is 12 frames: one for the look, one with FIRE down and ten after its release. The
    // limit of 5400 frames is 90 seconds at 60 frames a second, or 450 passes.
    for (int frame = 0; frame < 60 * 90 && GameManager::instance->enemyCount < goal; frame += 12) {
        auto alive = gangsters();
        // front() on an empty list is undefined, so stop here and let the count below decide the
        // result.
        if (alive.empty()) break;
        // The first living man in the list, not the nearest, stays the target until he falls. The
        // aim is raised 1.2 above his position.
        testing::lookAt(console, alive.front()->transform().position() + vec3(0, 1.2f, 0));
        ok("button down Fire");
        ok("step 1");
        ok("button up Fire");
        ok("step 10");
    }
    EXPECT_GE(GameManager::instance->enemyCount, goal);
    EXPECT_EQ(c("get MissionCounter.label.text"), "TARGETS 4 / 4");
    ok("advance 2.1");
    EXPECT_EQ(c("active UIManager.gameWinScreen"), "true");
    EXPECT_EQ(c("get UIManager.cashRewardTxt.text"), "YOU HAVE EARNED 500 $");
    EXPECT_EQ(c("store get CashReward"), "500");
    bool completed = false;
    // Looks through the whole event log, so the event may stand anywhere in it. Its text is
    // expected to say 2 although level 1 was played.
    for (auto& e : Analytics::events())
        completed |= e.text == "Level 2 Completed";
    EXPECT_TRUE(completed);
    auto& hero = *Runtime::get().scene().findByPath("Tobbin")->getComponent<GameHealth>();
    EXPECT_FALSE(hero.dead);
}

TEST_F(LevelOneRunTest, TheWeaponStepDoesNotPileUpWhenThePanelClosesBeforeAGunIsPicked) {
    ok("load LevelSelection");
    ok("step 1");
    // Choosing the level by its field and loading the scene by name skips the level button and the
    // wait for loading.
    ok("set LevelSelectionManager.selectedLevelNumber 1");
    ok("load GamePlay");
    ok("step 1");
    ok("press Canvas/LandingPanel/Panel/Ok");
    ok("call LevelOneTutorialHandlerScript.joyStickTocuh");
    ok("advance 5.1");
    ok("press Canvas/HUD/Weapons");
    ok("advance 1.1");
    ASSERT_EQ(c("active Canvas/Tutorial/Panel2"), "true");
    EXPECT_EQ(c("active Canvas/WeaponsPanel/Highlight2"), "true") << "the frame round the open panel";
    ok("advance 2");  // the weapon panel closes on its own
    ASSERT_EQ(c("active Canvas/WeaponsPanel"), "false");
    EXPECT_EQ(c("active Canvas/WeaponsPanel/Highlight2"), "false") << "no frame round nothing";
    ok("press Canvas/HUD/Weapons");  // so the new player opens it again
    // Twenty frames are a third of a second, well inside the time after which the panel was seen
    // to close on its own.
    ok("step 20");
    ok("press Canvas/WeaponsPanel/Buttons/Gun5");
    ok("advance 4.5");
    EXPECT_EQ(c("active Canvas/Tutorial/Panel3"), "true");
    EXPECT_EQ(c("active Canvas/Tutorial/Panel2"), "false") << "the weapon step stays behind";
    // The whole text is compared, so letters added by a second run of the typing would fail it.
    EXPECT_EQ(c("get Canvas/Tutorial/Panel3/Text.Text.text"),
              "Tap PULL to throw your rope. Pull a passing car to a stop to take it.")
        << "typed once";
    ok("press Canvas/HUD/Weapons");
    EXPECT_EQ(c("active Canvas/WeaponsPanel"), "true");
    EXPECT_EQ(c("active Canvas/WeaponsPanel/Highlight2"), "false") << "its step is done";
}

}  // namespace
}  // namespace tobbin

// The game flow driven through the console on the game's own scenes: saved progress, the level
// controller and its results, the consent scene, the menus and the shops.

#include <gtest/gtest.h>

#include <climits>
#include <cstdlib>
#include <sstream>

#include "app/Console.h"
#include "game/flow/CharacterSelection.h"
#include "game/flow/GameManager.h"
#include "game/flow/GunSelection.h"
#include "game/flow/LevelSelectionManager.h"
#include "game/flow/MainMenu.h"
#include "game/flow/SavedProgress.h"
#include "game/flow/UIManager.h"
#include "platform/services/Adverts.h"
#include "platform/services/Analytics.h"
#include "platform/services/Browser.h"
#include "platform/nav/NavMesh.h"
#include "platform/render/Graphics.h"
#include "platform/render/UiDrawList.h"
#include "platform/services/Platform.h"
#include "platform/store/Store.h"
#include "platform/ui/Button.h"
#include "support/GameFixture.h"
#include "support/StoreLock.h"

namespace tobbin {
namespace {

// Fixture for tests that play the shipped scenes by console command. A test sends commands through
// ok() and compares the text that c() returns. The recorders of events, adverts and quit requests
// are static, so they outlive a scene load, and SetUp clears them to let a test count from zero.
class FlowTest : public testing::GameConsoleTest {
protected:
    // The base fixture is set up first, then the static recorders are emptied. The launcher is
    // replaced by one that starts nothing and reports success, so a link pressed in a menu opens
    // no real browser.
    void SetUp() override {
        GameConsoleTest::SetUp();
        Analytics::clear();
        Adverts::clear();
        Platform::resetName();
        Platform::resetQuit();
        Browser::setLauncherForTests([](const std::vector<std::string>&) { return true; });
    }
    // Takes back what SetUp put in place before the base fixture is torn down, so the stub
    // launcher and a quit request do not reach the next test.
    void TearDown() override {
        Browser::setLauncherForTests({});
        Platform::resetName();
        Platform::resetQuit();
        GameConsoleTest::TearDown();
    }
    // Enters the game scene the way a player does: through the level-selection screen.
    void playLevel(int level) {
        // The choice is made on the selection scene's manager and must survive the load of
        // GamePlay, which reads it there. Loading GamePlay alone gives level 1 instead.
        ok("load LevelSelection");
        ok("step 1");
        ok("set LevelSelectionManager.selectedLevelNumber " + std::to_string(level));
        ok("load GamePlay");
        ok("step 1");
    }
    // Reports n events straight to the game manager. No gangster is made or shot, so a test can
    // reach a level's goal without a fight.
    void kills(int n) {
        for (int i = 0; i < n; ++i)
            ok("call GameManager.killingGangstarCount");
    }
    // Counts events whose whole text is equal, so spacing matters: "Level 2Started" has no space
    // before its last word, while "Level 2 Completed" has one.
    static int eventCount(const std::string& text) {
        int n = 0;
        for (auto& e : Analytics::events())
            n += e.text == text;
        return n;
    }
    // Counts advert requests that match exactly, kind and number together, so "interstitial:4" and
    // "interstitial:3" are told apart.
    static int adCount(const std::string& request) {
        int n = 0;
        for (auto& r : Adverts::requests())
            n += r == request;
        return n;
    }
};

// The tile of lockable button K (1 to 11): levels 1 and 2 are always open, lockable button K
// plays level K + 2, and the eleventh is the encore.
std::string lockableTile(int k) {
    // For example, 1 gives Level3 and 10 gives Level12. A k above 10 gives the encore, as there is
    // no range check.
    return k <= 10 ? "Canvas/Levels/Level" + std::to_string(k + 2) : std::string("Canvas/Levels/Encore");
}

TEST_F(FlowTest, FirstRunShowsNoCashFreeStarterWeaponsAndOnlyTheFirstTwoLevelsOpen) {
    ok("load Character Selection");
    ok("step 1");
    EXPECT_EQ(c("get CharacterSelection.TotalCoins.text"), "0");
    EXPECT_EQ(c("get CharacterSelection.car_rates.text"), "Free");
    ok("load Gun Selection");
    // Weapons 0 and 1 are the free ones. The step after setting the counter lets the shop refresh
    // its label and hide the buy button before they are read.
    for (int weapon : {0, 1}) {
        ok("set GunSelection.GunCounter " + std::to_string(weapon));
        ok("step 1");
        EXPECT_EQ(c("get GunSelection.car_rates.text"), "Free") << "weapon " << weapon;
        EXPECT_EQ(c("active GunSelection.btnBuy"), "false");
    }
    ok("load LevelSelection");
    ok("step 1");
    // The manager's array counts from 0 and the tiles from 1, hence k + 1: levelbtns.0 belongs to
    // the tile Level3.
    for (int k = 0; k < 11; ++k) {
        std::string button = "LevelSelectionManager.levelbtns." + std::to_string(k);
        EXPECT_EQ(c("get " + button + ".enabled"), "false") << button;
        EXPECT_EQ(c("active " + lockableTile(k + 1) + "/Lock"), "true") << button;
    }
    EXPECT_EQ(c("press Canvas/Levels/Level3"), "ignored");
    EXPECT_EQ(c("press Canvas/Levels/Level2"), "ok");
}

// Level and item keys count only at exactly 1; the first-run flags at anything but 0.
TEST_F(FlowTest, StoredValuesAreReadByTheirKeysRules) {
    struct Case {
        const char* key;
        int value;
        bool counts;
    };
    // The odd values tell the two rules apart. For a level or item key, 2 and -1 must fail, which
    // a test for non-zero would let through. For a first-run flag, -5 must count, which a test for
    // greater than zero would refuse.
    const Case cases[] = {{"lv3", 1, true},
                          {"lv3", 2, false},
                          {"lv3", -1, false},
                          {"kestrelbay.riffle1", 1, true},
                          {"kestrelbay.riffle1", 2, false},
                          {"TutFirst", 2, true},
                          {"TutFirst", 0, false},
                          {"IsFirstTime", 2, true},
                          {"IsFirstTime", -5, true}};
    for (const Case& k : cases) {
        SCOPED_TRACE(std::string(k.key) + " = " + std::to_string(k.value));
        ok("store set " + std::string(k.key) + " " + std::to_string(k.value));
        std::string key = k.key;
        if (key == "lv3") {
            ok("load LevelSelection");
            ok("step 1");
            // Key lv3 governs the third lockable button, which is index 2 in the array and the
            // tile Level5 on the canvas.
            EXPECT_EQ(c("get LevelSelectionManager.levelbtns.2.enabled"), k.counts ? "true" : "false");
            EXPECT_EQ(c("active " + lockableTile(3) + "/Lock"), k.counts ? "false" : "true");
        } else if (key == "kestrelbay.riffle1") {
            ok("load Gun Selection");
            ok("step 1");
            ok("set GunSelection.GunCounter 2");
            ok("step 1");
            // The trailing space belongs to the label's text. An item that does not count as owned
            // shows its price, 500, instead.
            EXPECT_EQ(c("get GunSelection.car_rates.text"), k.counts ? "Purchased " : "500");
        } else if (key == "IsFirstTime") {
            // Index 0 is where a launch begins. The flag decides whether the two steps end in the
            // menu or in the consent scene.
            ok("loadindex 0");
            ok("step 2");
            EXPECT_EQ(c("scene"), k.counts ? "Menu" : "Consent");
        } else {
            // TutFirst is checked through the reading function itself, not through a scene.
            EXPECT_EQ(progress::isFlagSet(k.key), k.counts);
        }
        // The store is shared by all the cases, so a key left set would still count when a later
        // case loads its scene.
        ok(std::string("store set ") + k.key + " 0");
    }
}

TEST_F(FlowTest, LevelOneWonAfterFourEventsPaysOnceAndShowsTheWinPanelTwoSecondsLater) {
    ok("platform android");
    ok("store set CashReward 100");
    playLevel(1);
    // Reported level numbers run one ahead of the level played, so level 1 is logged as "Level 2".
    // The checks on GALevel further down show the same shift.
    EXPECT_EQ(eventCount("Level 2Started"), 1);
    kills(3);
    // Three seconds is longer than the wait before a result panel, so a win wrongly decided at the
    // third event would be visible by now.
    ok("advance 3");
    EXPECT_EQ(c("active UIManager.gameWinScreen"), "false") << "three events do not win level 1";
    kills(1);
    // The two advances bracket the two-second wait: at 1.95 the panel must still be hidden, and at
    // 2.05 it must be up.
    ok("advance 1.95");
    EXPECT_EQ(c("active UIManager.gameWinScreen"), "false");
    ok("advance 0.1");
    EXPECT_EQ(c("active UIManager.gameWinScreen"), "true");
    EXPECT_EQ(c("active UIManager.win_Sound"), "true");
    EXPECT_EQ(c("get UIManager.cashRewardTxt.text"), "YOU HAVE EARNED 500 $");
    // The 100 stored before the level plus the reward of 500. Reading it again after the later
    // events shows that the reward is paid once.
    EXPECT_EQ(c("store get CashReward"), "600");
    for (int k = 1; k <= 11; ++k)
        EXPECT_EQ(c("store get lv" + std::to_string(k)), "0") << "winning level 1 stores no key";
    EXPECT_EQ(eventCount("Level 2 Completed"), 1);
    EXPECT_EQ(adCount("interstitial:4"), 1);

    // The level is decided: later events and a death change nothing but the count.
    kills(1);
    ok("call GameManager.levelFailed");
    // Again longer than the result wait, so a lose panel started by the late failure would have
    // appeared.
    ok("advance 3");
    // Three events, then the winning one, then one after the decision: the counter goes on to 5
    // although the result is fixed.
    EXPECT_EQ(c("get GameManager.enemyCount"), "5");
    EXPECT_EQ(c("store get CashReward"), "600");
    EXPECT_EQ(c("active UIManager.gameLoseScreen"), "false");
    EXPECT_EQ(eventCount("Level 2 Completed"), 1);
    EXPECT_EQ(eventCount("Level 2 Failed"), 0);
    EXPECT_EQ(adCount("interstitial:4"), 1);
    EXPECT_EQ(adCount("interstitial:3"), 0);
}

TEST_F(FlowTest, TheFirstResultOfARunDecidesIt) {
    struct Case {
        const char* first;
        const char* second;
        const char* shown;
        const char* hidden;
        int cash;
    };
    // The same two calls in both orders, so neither a win nor a failure can be the one that takes
    // precedence. Only being first counts.
    const Case cases[] = {
        {"levelCompleted", "levelFailed", "gameWinScreen", "gameLoseScreen", 500},
        {"levelFailed", "levelCompleted", "gameLoseScreen", "gameWinScreen", 0},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(std::string(k.first) + " then " + k.second);
        // The first case leaves 500 in the store, so the balance is set back before the second
        // expects 0.
        ok("store set CashReward 0");
        playLevel(1);
        ok(std::string("call GameManager.") + k.first);
        // The second call comes one second in, while the first result is still waiting for its
        // panel. The three seconds after it outlast both possible waits.
        ok("advance 1");
        ok(std::string("call GameManager.") + k.second);
        ok("advance 3");
        EXPECT_EQ(c(std::string("active UIManager.") + k.shown), "true");
        EXPECT_EQ(c(std::string("active UIManager.") + k.hidden), "false");
        EXPECT_EQ(c("store get CashReward"), std::to_string(k.cash));
        // The sum must be exactly 1, so the losing call may not even log its event. The log is
        // cleared below because otherwise the next case would count two.
        EXPECT_EQ(eventCount("Level 2 Completed") + eventCount("Level 2 Failed"), 1);
        Analytics::clear();
    }
}

TEST_F(FlowTest, WinningALevelStoresTheKeyOfTheLevelBeforeIt) {
    struct Case {
        int level;
        const char* key;  // nullptr: none
        int reward;
    };
    // Both ends and two levels between them. Level 1 has no level before it that needs a key, and
    // level 12 stores the last key, lv11.
    const Case cases[] = {{1, nullptr, 500}, {2, "lv1", 700}, {7, "lv6", 1800}, {12, "lv11", 3000}};
    for (const Case& k : cases) {
        SCOPED_TRACE("level " + std::to_string(k.level));
        // A new file for each case, so that the keys checked below and the balance come from this
        // one win. The balance then equals the reward alone.
        Store::resetShared(dir.path() / ("level" + std::to_string(k.level) + ".db"));
        playLevel(k.level);
        // The goal is asked of the game, so the test holds whatever number of events a level
        // needs.
        kills(GameManager::goalOf(k.level));
        ok("advance 2.05");
        EXPECT_EQ(c("active UIManager.gameWinScreen"), "true");
        // All eleven keys are read, so a win that stored one too many is noticed too. The null
        // check comes first because level 1 has no key to compare with.
        for (int n = 1; n <= 11; ++n) {
            std::string key = "lv" + std::to_string(n);
            EXPECT_EQ(c("store get " + key), k.key && key == k.key ? "1" : "0") << key;
        }
        EXPECT_EQ(c("store get CashReward"), std::to_string(k.reward));
    }
    // The key a win stores opens the button of the level after it: winning 12 opens the encore ...
    ok("load LevelSelection");
    // The shared store is still the last case's file, where level 12 was won, so lv11 is set and
    // the eleventh button is open.
    ok("step 1");
    EXPECT_EQ(c("press Canvas/Levels/Encore"), "ok");
    // The encore has no number of its own here: pressing it selects level 12.
    EXPECT_EQ(c("get LevelSelectionManager.selectedLevelNumber"), "12");
    EXPECT_EQ(c("get LevelSelectionManager.levelbtns.10.TextAnimation.enabled"), "true")
        << "button 11 pulses on its own object";
    // ... and winning 2 opens level 3 (level 2 itself is open from the start, as level 1's win
    // stores no key).
    Store::resetShared(dir.path() / "level2.db");
    // This file holds only the win of level 2, so lv1 is set and lv2 is not. Lockable button 1
    // (Level3) opens, and button 2 (Level4) stays shut.
    ok("load LevelSelection");
    ok("step 1");
    EXPECT_EQ(c("press Canvas/Levels/Level4"), "ignored");
    EXPECT_EQ(c("press Canvas/Levels/Level3"), "ok");
    EXPECT_EQ(c("get LevelSelectionManager.selectedLevelNumber"), "3");
}

TEST_F(FlowTest, LevelNineShowsItsThirdMarkerAtTheFifthEventAndIsWonAtTheTenth) {
    playLevel(9);
    EXPECT_EQ(c("active GameManager.levelObjectives.0"), "true");
    EXPECT_EQ(c("active GameManager.levelObjectives.1"), "true");
    // Four events, then one more, put the check on both sides of the fifth, where the third marker
    // appears.
    kills(4);
    EXPECT_EQ(c("active GameManager.levelObjectives.2"), "false");
    kills(1);
    EXPECT_EQ(c("active GameManager.levelObjectives.2"), "true");
    // The counter's label is read after a frame has passed, so that it can take up the new count.
    ok("step 1");
    EXPECT_EQ(c("get MissionCounter.label.text"), "TARGETS 5 / 10");
    // This makes nine, one short of the goal, and the advance outlasts the result wait. The two
    // events after it make eleven, one past the goal, which tests that the label stops at 10.
    kills(4);
    ok("advance 2.1");
    EXPECT_EQ(c("active UIManager.gameWinScreen"), "false");
    kills(2);
    ok("advance 2.1");
    EXPECT_EQ(c("active UIManager.gameWinScreen"), "true");
    EXPECT_EQ(eventCount("Level 10 Completed"), 1);
    // The HUD stops at the goal; the extra event is no eleventh target.
    EXPECT_EQ(c("get MissionCounter.label.text"), "TARGETS 10 / 10");
}

TEST_F(FlowTest, EscapePausesAndResumesButNotOverAResult) {
    playLevel(1);
    // A whole press and release with a frame after each half, so the next call is seen as a new
    // press. Frames still run while the timescale is 0, which is how the second press can resume
    // the game.
    auto escape = [&] {
        ok("button down Cancel");
        ok("step 1");
        ok("button up Cancel");
        ok("step 1");
    };
    escape();
    EXPECT_EQ(c("active UIManager.pauseScreen"), "true");
    EXPECT_EQ(c("timescale"), "0");
    escape();
    EXPECT_EQ(c("active UIManager.pauseScreen"), "false");
    EXPECT_EQ(c("timescale"), "1");
    ok("call GameManager.levelCompleted");
    // The result panel is up by now, and Escape must not put the pause screen over it.
    ok("advance 2.1");
    escape();
    EXPECT_EQ(c("active UIManager.pauseScreen"), "false");
}

TEST_F(FlowTest, PausingDuringTheResultWaitHoldsTheResult) {
    playLevel(1);
    ok("call GameManager.levelCompleted");
    ok("advance 1");
    ok("call UIManager.OnPause");
    EXPECT_EQ(c("timescale"), "0");
    EXPECT_EQ(c("active UIManager.pauseScreen"), "true");
    EXPECT_EQ(c("get UIManager.GamePlay_Bg.AudioSource.mute"), "false")
        << "the music plays on behind the pause";
    // Ten seconds pass with the timescale at 0, so none of them count towards the result wait,
    // which stays at the one second already spent.
    ok("advance 10");
    EXPECT_EQ(c("active UIManager.gameWinScreen"), "false");
    ok("call UIManager.OnResume");
    EXPECT_EQ(c("timescale"), "1");
    // 1 + 0.95 is still short of two seconds. The 0.1 below brings it to 2.05 and the panel
    // appears, so the wait went on from where the pause held it.
    ok("advance 0.95");
    EXPECT_EQ(c("active UIManager.gameWinScreen"), "false");
    ok("advance 0.1");
    EXPECT_EQ(c("active UIManager.gameWinScreen"), "true");
}

TEST_F(FlowTest, RestartReplaysTheSameLevelEvenFromThePauseScreen) {
    playLevel(5);
    ok("call UIManager.OnPause");
    ok("call UIManager.OnRestart");
    // The pause had set the timescale to 0. Restart must put it back, or the new run would start
    // frozen.
    EXPECT_EQ(c("timescale"), "1");
    EXPECT_EQ(c("active UIManager.LoadingDailog"), "true");
    ok("advance 0.5");
    EXPECT_EQ(c("scene"), "GamePlay");
    ok("step 1");
    // Level 5 again, with the reported number one ahead. A restart that lost the choice would fall
    // back to level 1 and show 2.
    EXPECT_EQ(c("get GameManager.GALevel"), "6");
    EXPECT_EQ(c("active GameManager.lv5"), "true");
    // Placed on the level's start; by now he has settled on the pavement below it.
    std::string at = c("get GameManager.tobbin.position");
    // rfind with position 0 only matches at the start of the text. The x and z are checked this
    // way, and the height is left open because he drops after being placed.
    EXPECT_EQ(at.rfind("(-876, ", 0), 0u) << at;
    EXPECT_TRUE(at.ends_with(", -130)")) << at;
    // One start from playLevel and one from the restart.
    EXPECT_EQ(eventCount("Level 6Started"), 2);
}

TEST_F(FlowTest, WeaponButtonsFollowOwnershipAndTheLevelsLimits) {
    struct Case {
        int level;
        const char* owned;   // key holding 1, or ""
        const char* usable;  // one letter per button 0 to 5
    };
    // The scene leaves the two free weapons (buttons 4 and 5) usable and the four bought ones not.
    const Case cases[] = {
        {3, "", "....YY"},  {3, "kestrelbay.riffle1", "Y...YY"},  {11, "kestrelbay.getlin", "..Y..."},
        {11, "", "......"}, {11, "kestrelbay.bazooka", "......"}, {12, "kestrelbay.bazooka", "...Y.."},
        {12, "", "......"},
    };
    // On level 3 the free weapons stay usable beside an owned one. On level 11 only button 2 can
    // open, and on level 12 only button 3, each when its weapon is owned. So owning the bazooka on
    // level 11 gives no usable button at all.
    for (const Case& k : cases) {
        SCOPED_TRACE("level " + std::to_string(k.level) + " owning '" + k.owned + "'");
        // k refers into the array, so &k - cases is its index. The level would not do for the file
        // name, since it repeats and a second case would find the first one's weapon.
        Store::resetShared(dir.path() / ("weapons" + std::to_string(&k - cases) + ".db"));
        if (*k.owned) ok(std::string("store set ") + k.owned + " 1");
        playLevel(k.level);
        std::string usable;
        // Builds text such as "Y...YY", one letter per button in order, so a failure shows all six
        // at once.
        for (int i = 0; i < 6; ++i)
            usable +=
                c("get GameManager.gunsButton." + std::to_string(i) + ".interactable") == "true" ? 'Y' : '.';
        EXPECT_EQ(usable, k.usable);
    }
}

TEST_F(FlowTest, TheChosenCharacterDressesTheHero) {
    // Character 3 comes before 0, so the second pass must undo a real choice and cannot succeed
    // merely because 0 is the default.
    for (int character : {3, 0}) {
        SCOPED_TRACE("character " + std::to_string(character));
        ok("load Character Selection");
        ok("step 1");
        ok("set CharacterSelection.GunCounter " + std::to_string(character));
        ok("load GamePlay");
        // Exactly one of the five sets may be active. No step follows the load, so the hero must
        // be dressed by the load itself.
        for (int g = 0; g < 5; ++g)
            EXPECT_EQ(c("active GameManager.playerGudgets." + std::to_string(g)),
                      g == character ? "true" : "false");
        std::string list = "get GameManager.bodyMatList." + std::to_string(character) + ".color";
        EXPECT_EQ(c("get GameManager.bodyMat.MeshRenderer.material.color"), c(list));
    }
}

TEST_F(FlowTest, LevelAndCharacterDefaultWhenTheGameSceneIsStartedDirectly) {
    ok("load GamePlay");
    ok("step 1");
    EXPECT_EQ(c("get GameManager.GALevel"), "2");
    EXPECT_EQ(c("active GameManager.lv1"), "true");
    EXPECT_EQ(c("active UIManager.landindText.0"), "true");
    EXPECT_EQ(c("active GameManager.playerGudgets.0"), "true");
    EXPECT_EQ(c("get GameManager.tobbin.position"), "(-854.5, 47.18, -46.4)");
    EXPECT_EQ(c("active UIManager.GamePlay_Bg"), "true");
}

// The game scene's own top-level objects head paths, and a gangster made from its template is
// found, read through, and destroyed by the path the console answered.
// A gangster a few metres from the hero at the start holds his fire while the player reads the
// briefing, and fights once it is let go.
TEST_F(FlowTest, TheGangWaitsWhileTheBriefingShows) {
    ok("load GamePlay");
    ok("step 2");
    const vec3 hero = Runtime::get().scene().find("Tobbin")->transform().position();
    ASSERT_EQ(c(str("instantiate Gangster ", hero.x, " ", hero.y, " ", hero.z - 4.0f)), "Gangster");
    // Kept as text for the exact comparison while the gang waits, and turned into a number only at
    // the end, where less health is what is asked.
    const std::string full = c("get Tobbin.GameHealth.health");
    ok("advance 5");
    EXPECT_EQ(c("get Tobbin.GameHealth.health"), full) << "not a shot while the briefing shows";
    EXPECT_EQ(c("get Gangster.EnemyBrain.enabled"), "false");
    ok("press Canvas/LandingPanel/Panel/Ok");
    ok("advance 5");
    EXPECT_EQ(c("get Gangster.EnemyBrain.enabled"), "true");
    // Five seconds after the briefing is closed he must have lost health, which also shows that
    // the gangster was near enough to shoot during the five quiet seconds.
    EXPECT_LT(std::stof(c("get Tobbin.GameHealth.health")), std::stof(full)) << "the fight is on";
}

TEST_F(FlowTest, TheGameSceneIsReachedThroughItsTopLevelObjectsAndMadeObjects) {
    ok("load GamePlay");
    ok("step 1");
    ok("press Canvas/LandingPanel/Panel/Ok");  // the gang is held while the briefing shows
    EXPECT_EQ(c("get Tobbin.position"), c("get GameManager.tobbin.position"));
    EXPECT_EQ(c("find tag:Player"), "Tobbin");
    // The quotes let a name with a space in it head a path.
    EXPECT_EQ(c("get \"Main Camera\".tag"), "MainCamera");
    EXPECT_EQ(c("get \"Main Camera\".path"), "Main Camera");

    std::string made = c("instantiate Gangster -850 48 -40 2");
    ASSERT_EQ(made, "Gangster | Gangster (1)");
    // Two were asked for at x = -850, and the second stands 1.5 further along, at -848.5. It is
    // read before any step, so nothing has moved it yet.
    EXPECT_EQ(c("get \"Gangster (1)\".position"), "(-848.5, 48, -40)");
    ok("step 1");
    std::string brains = c("find type:EnemyBrain");
    EXPECT_NE(brains.find("Gangster (1)"), std::string::npos) << brains;
    EXPECT_FALSE(c("get Gangster.EnemyBrain.state").starts_with("error: "));
    ok("destroy \"Gangster (1)\"");
    // The object is looked for only after a frame, when its removal has taken effect.
    ok("step 1");
    EXPECT_EQ(c("find type:EnemyBrain").find("Gangster (1)"), std::string::npos);
    EXPECT_TRUE(c("get \"Gangster (1)\".position").starts_with("error: "));
}

TEST_F(FlowTest, LandingInstructionsOfLevelElevenRaiseItsBannerForTwoSeconds) {
    playLevel(11);
    ok("call UIManager.landingInstuctionOk");
    EXPECT_EQ(c("active UIManager.landingInstrutionPanel"), "false");
    EXPECT_EQ(c("get UIManager.pickUpText.5.Animator.pickup"), "true");
    // 1.9 and then 2.1 seconds in all, on either side of the banner's two seconds.
    ok("advance 1.9");
    EXPECT_EQ(c("get UIManager.pickUpText.5.Animator.pickup"), "true");
    ok("advance 0.2");
    EXPECT_EQ(c("get UIManager.pickUpText.5.Animator.pickup"), "false");
}

// Consent decides the adverts: nothing starts before the answer, and the answer is what they get.
TEST_F(FlowTest, ConsentIsAskedUntilAcceptedAndAdvertsGetThePlayersAnswer) {
    struct Launch {
        const char* answer;  // nullptr: the dialog must not be shown
        const char* ads;
        const char* firstTime;
    };
    // The order matters, as the launches share one store. "No" leaves the flag at 0, so the second
    // launch asks again; "Yes" sets it to 1, so the third does not ask.
    const Launch launches[] = {
        {"No", "init:false", "0"},
        {"Yes", "init:true", "1"},
        {nullptr, "init:true", "1"},
    };
    int n = 0;
    for (const Launch& l : launches) {
        SCOPED_TRACE("launch " + std::to_string(++n));
        // Stands for starting the program again. The store is left alone, so the last answer
        // carries over.
        forgetInstances();
        Adverts::clear();
        ok("loadindex 0");
        ok("step 1");
        if (l.answer) {
            EXPECT_EQ(c("scene"), "Consent");
            EXPECT_EQ(c("active ConsentManager/Dialog"), "true");
            EXPECT_EQ(c("ads"), "") << "no advert starts before the player answers";
            ok(std::string("call ConsentScript.") + l.answer);
        }
        ok("step 1");
        EXPECT_EQ(c("scene"), "Menu");
        ASSERT_FALSE(Adverts::requests().empty());
        // The start of the adverts, with the player's answer, must come before any other request,
        // and the count below allows only one start.
        EXPECT_EQ(Adverts::requests().front(), l.ads);
        EXPECT_EQ(adCount("init:true") + adCount("init:false"), 1);
        EXPECT_EQ(c("store get IsFirstTime"), l.firstTime);
    }
}

TEST_F(FlowTest, MenuShowsTheLoadingScreenAtOnceAndChangesSceneAfterThreeSeconds) {
    ok("platform android");
    ok("load Menu");
    ok("step 1");
    EXPECT_EQ(c("events"), "Start Menu");
    EXPECT_EQ(adCount("banner:0"), 1);
    EXPECT_EQ(c("press Canvas/Buttons/Play"), "ok");
    EXPECT_EQ(c("active Canvas/LoadingDailog"), "true");
    EXPECT_EQ(adCount("interstitial:0"), 1);
    ok("advance 2.95");
    EXPECT_EQ(c("scene"), "Menu");
    // Completes the three seconds. The scene is still the menu two frames later because the next
    // one is loading, and only the further 0.2 seconds bring the change.
    ok("advance 0.05");
    ok("step 2");
    EXPECT_EQ(c("scene"), "Menu");
    EXPECT_NE(c("get MainMenu.LoadingFiller.fillAmount"), "0") << "the bar fills while the scene loads";
    ok("advance 0.2");
    EXPECT_EQ(c("scene"), "Character Selection");
}

TEST_F(FlowTest, ExitPanelNoBringsBackTheButtonsAndYesQuits) {
    ok("load Menu");
    ok("step 1");
    ok("call MainMenu.Exit");
    EXPECT_EQ(c("active Canvas/ExitPanel"), "true");
    EXPECT_EQ(c("active Canvas/Buttons"), "false");
    ok("call MainMenu.No");
    EXPECT_EQ(c("active Canvas/ExitPanel"), "false");
    EXPECT_EQ(c("active Canvas/Buttons"), "true");
    // Going back with No must leave no quit request behind. Yes only raises the request, which the
    // test can read without the process ending.
    EXPECT_FALSE(Platform::quitRequested());
    ok("call MainMenu.Exit");
    ok("call MainMenu.Yes");
    EXPECT_TRUE(Platform::quitRequested());
}

TEST_F(FlowTest, BuyingNeedsTheWholePrice) {
    struct Case {
        const char* shop;
        int item;
        const char* key;
        int cash;
        bool bought;
        const char* left;
    };
    // Each price is tried with the exact sum and with one less: 5000 against 4999, and 2000
    // against 1999. A failed purchase must leave the cash untouched.
    const Case cases[] = {
        {"CharacterSelection", 1, "kestrelbay.tobbin2", 5000, true, "0"},
        {"CharacterSelection", 1, "kestrelbay.tobbin2", 4999, false, "4999"},
        {"GunSelection", 5, "kestrelbay.bazooka", 2000, true, "0"},
        {"GunSelection", 5, "kestrelbay.bazooka", 1999, false, "1999"},
        {"GunSelection", 1, "kestrelbay.pistol", 50, false, "50"},  // free: nothing to buy
    };
    for (const Case& k : cases) {
        std::string shop = k.shop;
        SCOPED_TRACE(shop + " item " + std::to_string(k.item) + " with " + std::to_string(k.cash));
        ok("store set CashReward " + std::to_string(k.cash));
        ok(std::string("store set ") + k.key + " 0");
        ok(shop == "CharacterSelection" ? "load Character Selection" : "load Gun Selection");
        ok("step 1");
        ok("set " + shop + ".GunCounter " + std::to_string(k.item));
        ok("call " + shop + ".btn_buy");
        EXPECT_EQ(c("store get CashReward"), k.left);
        EXPECT_EQ(c(std::string("store get ") + k.key), k.bought ? "1" : "0");
        // Weapons 0 and 1 and character 0 are free. Pressing buy on one of them shows neither
        // message, so the failure message is expected only for an item with a price.
        bool priced = shop == "GunSelection" ? k.item >= 2 : k.item >= 1;
        EXPECT_EQ(c("active " + shop + ".purchasesccessfully"), k.bought ? "true" : "false");
        EXPECT_EQ(c("active " + shop + ".unAableToPurchase"), !k.bought && priced ? "true" : "false");
        // Either message goes away after a second, and the label with the balance is read once it
        // has.
        ok("advance 1.05");
        EXPECT_EQ(c("active " + shop + ".purchasesccessfully"), "false");
        EXPECT_EQ(c("active " + shop + ".unAableToPurchase"), "false");
        EXPECT_EQ(c("get " + shop + ".TotalCoins.text"), k.left);
        if (k.bought) {
            EXPECT_EQ(c("get " + shop + ".car_rates.text"), shop == "GunSelection" ? "Purchased " : "Free");
            // With the message gone, the canvas must be back in camera mode, so that the shop's
            // model is drawn in front of it again.
            EXPECT_EQ(c("get " + shop + ".Canvas.Canvas.renderMode"), "ScreenSpaceCamera");
        }
    }
}

// The screen area of what is drawn over the 3D view (a camera-mode canvas sits at a depth, so the
// shop's model in front of it covers it; an overlay canvas covers everything).
float overlayArea() {
    // Adds up the triangles of all batches that do not belong to a camera. Overlapping triangles
    // count more than once, so the sum is useful as a difference between two moments, not as the
    // covered area.
    UiDrawList list;
    Graphics::buildUi(list);
    float area = 0.0f;
    for (const UiBatch& b : list.batches) {
        if (b.camera) continue;
        // Takes the indices three at a time. Comparing i + 2 with the end skips an incomplete last
        // triangle and an empty batch, with no subtraction that could wrap below zero.
        for (uint32_t i = b.firstIndex; i + 2 < b.firstIndex + b.indexCount; i += 3) {
            vec2 a = list.vertices[list.indices[i]].position, p = list.vertices[list.indices[i + 1]].position,
                 q = list.vertices[list.indices[i + 2]].position;
            // Half the cross product of two edges: corners (0,0), (10,0) and (0,4) give 40 / 2 =
            // 20. The absolute value makes the winding direction irrelevant.
            area += std::abs((p.x - a.x) * (q.y - a.y) - (q.x - a.x) * (p.y - a.y)) * 0.5f;
        }
    }
    return area;
}

TEST_F(FlowTest, TheShopsMessagesAreDrawnOverTheModel) {
    Platform::setScreenSize(1280, 720);
    struct Case {
        const char* shop;
        int item;
        int cash;
        const char* message;
    };
    const Case cases[] = {
        {"CharacterSelection", 1, 0, "unAableToPurchase"},
        {"CharacterSelection", 1, 5000, "purchasesccessfully"},
        {"GunSelection", 5, 0, "unAableToPurchase"},
        {"GunSelection", 5, 2000, "purchasesccessfully"},
    };
    for (const Case& k : cases) {
        std::string shop = k.shop;
        SCOPED_TRACE(shop + " " + k.message);
        ok("store set CashReward " + std::to_string(k.cash));
        ok(shop == "CharacterSelection" ? "load Character Selection" : "load Gun Selection");
        ok("step 1");
        ok("set " + shop + ".GunCounter " + std::to_string(k.item));
        ok("step 1");
        // Measured after a step, with the item already chosen, so that the difference is down to
        // the message. It must exceed 0.8 x 560 x 180 = 80640 square pixels.
        float before = overlayArea();
        ok("call " + shop + ".btn_buy");
        ASSERT_EQ(c("active " + shop + "." + k.message), "true");
        // The message's panel is 560 x 180 of the 1280 x 720 screen.
        EXPECT_GT(overlayArea() - before, 0.8f * 560.0f * 180.0f);
    }
}

TEST_F(FlowTest, TheCharacterShopOffersForwardOnlyOnAnOwnedCharacter) {
    // Key numbers run one ahead of the counter: tobbin4 is character 3, just as tobbin2 is
    // character 1 in the purchase tests.
    ok("store set kestrelbay.tobbin4 1");
    ok("load Character Selection");
    ok("step 1");
    struct Case {
        int item;
        const char* forward;
    };
    // Character 1 comes last on purpose, because the price read after the loop is the one of the
    // character still on show.
    for (Case k : {Case{0, "true"}, Case{2, "false"}, Case{3, "true"}, Case{4, "false"}, Case{1, "false"}}) {
        ok("set CharacterSelection.GunCounter " + std::to_string(k.item));
        ok("step 1");
        EXPECT_EQ(c("active CharacterSelection.btnNext"), k.forward) << "character " << k.item;
        EXPECT_EQ(c("active CharacterSelection.locked"), std::string(k.forward) == "true" ? "false" : "true");
    }
    EXPECT_EQ(c("get CharacterSelection.car_rates.text"), "5000");
    ok("load Gun Selection");
    ok("step 1");
    ok("set GunSelection.GunCounter 3");
    ok("step 1");
    // Weapon 3 is not owned here, yet the way forward stays open, unlike in the character shop.
    EXPECT_EQ(c("active GunSelection.btnNext"), "true") << "the weapon shop lets the player go on";
}

TEST_F(FlowTest, ArrowsStopAtBothEndsAndShowOneModel) {
    ok("load Gun Selection");
    ok("step 1");
    EXPECT_EQ(c("active GunSelection.LeftArrow"), "false");
    // Already at the first weapon, so this must change nothing. The seven steps right then aim two
    // past the last index, 5, and must stop there.
    ok("call GunSelection.CounterLeft");
    for (int i = 0; i < 7; ++i)
        ok("call GunSelection.CounterRight");
    ok("step 1");
    EXPECT_EQ(c("get GunSelection.GunCounter"), "5");
    EXPECT_EQ(c("active GunSelection.RightArrow"), "false");
    int shown = 0;
    for (int i = 0; i < 6; ++i)
        shown += c("active GunSelection.Tobbins." + std::to_string(i)) == "true";
    EXPECT_EQ(shown, 1);
    EXPECT_EQ(c("active GunSelection.Tobbins.5"), "true");
}

TEST_F(FlowTest, WinningNeverWrapsTheBalance) {
    // Ten below the largest int, so adding the reward of 500 would overflow. The balance must stop
    // at INT_MAX, while the message still names the full reward.
    ok("store set CashReward " + std::to_string(INT_MAX - 10));
    playLevel(1);
    ok("call GameManager.levelCompleted");
    ok("advance 2.1");
    EXPECT_EQ(c("store get CashReward"), std::to_string(INT_MAX));
    EXPECT_EQ(c("get UIManager.cashRewardTxt.text"), "YOU HAVE EARNED 500 $");
}

// A store that refuses the item's key halfway through the purchase must keep the money too.
TEST_F(FlowTest, APurchaseThatCannotStoreTheItemKeepsTheMoney) {
    auto file = dir.path() / "refusing.db";
    Store::resetShared(file);
    ok("store set CashReward 6000");
    // The shared store moves to another file before the command-line tool changes this one, so the
    // game does not hold it open meanwhile.
    Store::resetShared(dir.path() / "other.db");
    // The trigger aborts only an insert of this item's key, so taking the money would succeed by
    // itself. The purchase has to undo that part when the key is refused.
    std::string trigger =
        "CREATE TRIGGER refuse BEFORE INSERT ON ints WHEN CAST(NEW.key AS TEXT) = 'kestrelbay.tobbin2' "
        "BEGIN SELECT RAISE(ABORT, 'refused'); END;";
    // Needs the sqlite3 command on the machine. A result other than 0 ends the test here, since
    // without the trigger it would prove nothing.
    ASSERT_EQ(std::system(("sqlite3 '" + file.string() + "' \"" + trigger + "\"").c_str()), 0);
    Store::resetShared(file);
    ok("load Character Selection");
    ok("step 1");
    ok("set CharacterSelection.GunCounter 1");
    c("call CharacterSelection.btn_buy");
    // Opened anew, so the two values are read from the file after the failed purchase.
    Store::resetShared(file);
    EXPECT_EQ(c("store get CashReward"), "6000");
    EXPECT_EQ(c("store get kestrelbay.tobbin2"), "0");
}

// Every shipped scene loads without an error line, and the menu screens stay quiet even when the
// player presses a button in the very first frame, before the screen's controller has started.
// (The game scene's first button is the swing, which needs the hero's started body.)
TEST_F(FlowTest, EveryShippedSceneLoadsWithoutErrors) {
    std::vector<std::string> scenes;
    for (const auto& entry : std::filesystem::directory_iterator(Assets::root() / "scenes")) {
        // build.json lies in the same folder but is not a scene, so it is left out.
        if (entry.path().extension() == ".json" && entry.path().stem() != "build")
            scenes.push_back(entry.path().stem().string());
    }
    // Directory order is unspecified. Sorting makes the scenes run in the same order on each
    // machine.
    std::sort(scenes.begin(), scenes.end());
    for (const std::string& name : Assets::buildOrder())
        EXPECT_NE(std::find(scenes.begin(), scenes.end(), name), scenes.end()) << name;
    for (const std::string& scene : scenes) {
        // Emptied for each scene, so that an error line found below belongs to the scene named in
        // the message.
        Log::clear();
        EXPECT_EQ(c("load " + scene), "ok") << scene;
        // Presses the first button that can be pressed, before any step has run, and then stops
        // looking: a press may already have started a change of scene.
        for (Button* button : Runtime::get().scene().findObjectsOfType<Button>()) {
            if (scene == "GamePlay" || !button->isPressable()) continue;
            button->press();
            break;
        }
        ok("step 3");
        for (auto& line : Log::lines())
            EXPECT_NE(line.level, LogLevel::Error) << scene << ": " << line.text;
    }
}

// Every shipped template can be made in the game scene without an error line: what only the
// spawner or a blast makes at run time (the traffic, the pedestrians, the wrecks, the explosions)
// is checked here, not first in play.
TEST_F(FlowTest, EveryShippedTemplateIsMadeInTheGameSceneWithoutErrors) {
    ok("load GamePlay");
    // With no traffic and no pedestrians from the spawner, an error line comes from the template
    // under test or from the scene itself.
    ok("set AIContoller.maxVehicles 0");
    ok("set AIContoller.maxHumans 0");
    ok("step 2");
    std::vector<std::string> templates;
    for (const auto& entry : std::filesystem::directory_iterator(Assets::root() / "templates")) {
        // The city is the scene's own ground; a second one would only double the load.
        if (entry.path().extension() == ".json" && entry.path().stem() != "City")
            templates.push_back(entry.path().stem().string());
    }
    std::sort(templates.begin(), templates.end());
    // Guards against a wrong or empty folder, with which the loop below would pass without making
    // anything.
    ASSERT_GT(templates.size(), 40u);
    // A walkable place of the city near the hero, so that walkers find their mesh.
    NavMeshHit ground;
    GameObject* hero = Runtime::get().scene().findByPath("Tobbin");
    ASSERT_NE(hero, nullptr);
    // Looks for walkable ground within 10 of a point set 6 aside from the hero along both x and z,
    // so the templates are not made on top of him.
    ASSERT_TRUE(NavMesh::samplePosition(hero->transform().position() + vec3(6, 0, 6), ground, 10.0f));
    for (const std::string& name : templates) {
        Log::clear();
        GameObject* made = Runtime::get().instantiate(name, ground.position, quat(1, 0, 0, 0));
        EXPECT_NE(made, nullptr) << name;
        // Two frames let the new object start and run before the log is read.
        ok("step 2");
        for (auto& line : Log::lines())
            EXPECT_NE(line.level, LogLevel::Error) << name << ": " << line.text;
        // Some objects may end by themselves within those two frames, so only one still alive is
        // destroyed. The step after it lets the removal finish before the next template is made.
        if (made && made->alive()) Runtime::get().destroy(*made);
        ok("step 1");
    }
}

TEST_F(FlowTest, APurchaseMetByALockIsShownAsAFailureAndCanBeMadeLater) {
    auto file = dir.path() / "progress.db";
    Store::resetShared(file, {std::chrono::milliseconds(20), std::chrono::milliseconds(0)});
    ok("store set CashReward 600");
    ok("load Gun Selection");
    ok("step 1");
    ok("set GunSelection.GunCounter 2");
    {
        // The lock lives as long as this block. Leaving it frees the file, and the same purchase
        // is then tried again.
        testing::StoreLock lock(file, testing::StoreLock::Kind::Write);
        ok("call GunSelection.btn_buy");
        EXPECT_EQ(c("active GunSelection.purchasesccessfully"), "false");
        EXPECT_EQ(c("active GunSelection.unAableToPurchase"), "true");
        EXPECT_EQ(c("store get CashReward"), "600");
        EXPECT_EQ(c("store get kestrelbay.riffle1"), "0");
        // Lets the failure message run out, so it is not mistaken for the second attempt's answer.
        ok("advance 1.05");
    }
    ok("call GunSelection.btn_buy");
    EXPECT_EQ(c("active GunSelection.purchasesccessfully"), "true");
    // A separate Store on the same file shows what was really saved: 600 less the price of 500.
    EXPECT_EQ(Store(file).getInt("CashReward"), 100);
    EXPECT_EQ(Store(file).getInt("kestrelbay.riffle1"), 1);
}

// Winning level 3 stores "lv2" and pays the reward: both land, or neither does.
TEST_F(FlowTest, AWonLevelsKeyAndRewardAreSavedTogether) {
    auto file = dir.path() / "progress.db";
    Store::resetShared(file, {std::chrono::milliseconds(20), std::chrono::milliseconds(0)});
    ok("store set CashReward 100");
    Store::resetShared(dir.path() / "other.db");
    // This time the reward is refused and the level's key is not, so lv2 could be saved alone if
    // the two were written separately.
    std::string trigger =
        "CREATE TRIGGER refuse BEFORE INSERT ON ints WHEN CAST(NEW.key AS TEXT) = 'CashReward' "
        "BEGIN SELECT RAISE(ABORT, 'refused'); END;";
    ASSERT_EQ(std::system(("sqlite3 '" + file.string() + "' \"" + trigger + "\"").c_str()), 0);
    Store::resetShared(file, {std::chrono::milliseconds(20), std::chrono::milliseconds(0)});
    playLevel(3);
    ok("call GameManager.levelCompleted");
    ok("advance 2.1");
    // The failed save does not hold back the win panel. The player sees the result although
    // nothing reached the file.
    EXPECT_EQ(c("active UIManager.gameWinScreen"), "true");
    EXPECT_EQ(Store(file).getInt("CashReward"), 100);
    EXPECT_EQ(Store(file).getInt("lv2"), 0) << "the key must not land without the reward";

    // Met by another program's lock, the result waits in memory as one and lands once it goes.
    ASSERT_EQ(std::system(("sqlite3 '" + file.string() + "' \"DROP TRIGGER refuse\"").c_str()), 0);
    Store::resetShared(file, {std::chrono::milliseconds(20), std::chrono::milliseconds(0)});
    playLevel(3);
    // Taken only after the level has started, so that the lock meets the saving of the result and
    // not the loading of the scenes.
    testing::StoreLock lock(file, testing::StoreLock::Kind::Write);
    ok("call GameManager.levelCompleted");
    ok("advance 2.1");
    // The value the game sees while the file is locked. It is kept to be compared with the file
    // once the lock is gone.
    const std::string won = c("store get CashReward");
    EXPECT_NE(won, "100") << "the game reads the reward it could not save yet";
    EXPECT_EQ(c("store get lv2"), "1");
    lock.release();
    // The lock has to be released first. True then means that the waiting key and reward were
    // written, which the two reads of the file below confirm.
    EXPECT_TRUE(Store::shared().savePending());
    EXPECT_EQ(std::to_string(Store(file).getInt("CashReward")), won);
    EXPECT_EQ(Store(file).getInt("lv2"), 1);
}

}  // namespace
}  // namespace tobbin

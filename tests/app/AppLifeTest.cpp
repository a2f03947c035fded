// The game's life on a phone, driven in-process as the window program drives it from SDL's
// application events: sent away in a level, it pauses behind the pause panel, falls silent and
// has its progress on disk; brought back, it waits paused for the player.

#include <gtest/gtest.h>

#include "app/AppLife.h"
#include "platform/audio/Audio.h"
#include "platform/core/Log.h"
#include "support/GameFixture.h"
#include "support/StoreLock.h"

namespace tobbin {
namespace {

class AppLifeTest : public testing::GameConsoleTest {
protected:
    void TearDown() override {
        Audio::setSilent(true);
        GameConsoleTest::TearDown();
    }
    void playLevel(int level) {
        ok("load LevelSelection");
        ok("step 1");
        ok("set LevelSelectionManager.selectedLevelNumber " + std::to_string(level));
        ok("load GamePlay");
        ok("step 2");
    }
};

TEST_F(AppLifeTest, SentAwayInALevelItPausesFallsSilentAndComesBackPaused) {
    playLevel(1);
    const bool heard = Audio::useLoopbackDevice();
    ok("step 1");
    ASSERT_EQ(c("timescale"), "1");
    AppLife life(true);
    life.enterBackground();
    EXPECT_TRUE(life.inBackground());
    EXPECT_EQ(c("active UIManager.pauseScreen"), "true");
    EXPECT_EQ(c("timescale"), "0");
    EXPECT_TRUE(Audio::isSilent()) << "no sound plays behind another app";
    if (!heard) std::cerr << "(OpenAL offers no loopback device here: the sound was never on)\n";

    life.enterForeground();
    ok("step 3");
    EXPECT_EQ(c("active UIManager.pauseScreen"), "true") << "the player finds the pause panel";
    EXPECT_EQ(c("timescale"), "0") << "and the level waits for RESUME";
    EXPECT_EQ(c("press Canvas/PauseScreen/Panel/Resume"), "ok");
    ok("step 1");
    EXPECT_EQ(c("timescale"), "1");
    EXPECT_EQ(c("active UIManager.pauseScreen"), "false");

    // Sent away again over a result: the result keeps the screen, nothing pauses over it.
    ok("call GameManager.levelCompleted");
    ok("advance 2.1");
    ASSERT_EQ(c("active UIManager.gameWinScreen"), "true");
    life.enterBackground();
    life.enterForeground();
    EXPECT_EQ(c("active UIManager.pauseScreen"), "false");
    EXPECT_EQ(c("active UIManager.gameWinScreen"), "true");
}

TEST_F(AppLifeTest, SentAwayFromTheMenusNothingPausesAndTheMenuStillAnswers) {
    ok("load Menu");
    ok("step 2");
    AppLife life(false);
    life.enterBackground();
    life.enterForeground();
    EXPECT_EQ(c("timescale"), "1");
    EXPECT_EQ(c("scene"), "Menu");
}

// A write that met another program's lock waits in memory; going to the background is the last
// chance to save it before the system may kill the game, so it is saved then, without waiting
// for the store's next retry.
TEST_F(AppLifeTest, ProgressWaitingForTheFileIsSavedOnTheWayToTheBackground) {
    auto file = dir.path() / "progress.db";
    Store::resetShared(file, {std::chrono::milliseconds(20), std::chrono::hours(1)});
    playLevel(1);
    {
        testing::StoreLock lock(file, testing::StoreLock::Kind::Write);
        ok("store set CashReward 4321");
    }
    ASSERT_EQ(Store::shared().pendingWrites(), 1u);
    AppLife life(false);
    life.enterBackground();
    EXPECT_EQ(Store::shared().pendingWrites(), 0u);
    EXPECT_EQ(Store(file).getInt("CashReward"), 4321) << "on disk, where a killed game finds it";
}

TEST_F(AppLifeTest, LowMemoryLetsGoOfWhatCanBeMadeAgainAndTheLevelPlaysOn) {
    playLevel(1);
    AppLife(false).lowMemory();
    EXPECT_TRUE(Log::contains("memory is short; let go of")) << "logged, with what went";
    // Templates are read again from their files when next wanted.
    const std::string made = c("instantiate Gangster 10 0 5 2");
    EXPECT_EQ(made.rfind("error", 0), std::string::npos) << made;
    ok("step 2");
    EXPECT_EQ(c("scene"), "GamePlay") << "the level plays on";
}

}  // namespace
}  // namespace tobbin

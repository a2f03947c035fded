#pragma once
// The game's own scenes on a fresh world: the real assets, saved progress in a folder of the
// test's own, normal time, and none of the class-wide instances an earlier test's scenes left
// behind (the world reset forgets every one of them: a new launch of the application carries
// nothing over but the store), and the city's dice as a launch seeds them. GameConsoleTest adds
// the console that drives the game as scripted play does.

#include <functional>
#include <string>

#include "app/Console.h"
#include "game/flow/CharacterSelection.h"
#include "game/flow/GameManager.h"
#include "game/flow/GunSelection.h"
#include "game/flow/LevelOneTutorialHandlerScript.h"
#include "game/flow/LevelSelectionManager.h"
#include "game/flow/MainMenu.h"
#include "game/flow/UIManager.h"
#include "game/population/Dice.h"
#include "platform/core/Time.h"
#include "platform/store/Store.h"
#include "support/ConsoleLook.h"
#include "support/RuntimeFixture.h"

namespace tobbin::testing {

class GameTest : public RuntimeTest {
protected:
    void SetUp() override {
        RuntimeTest::SetUp();
        Assets::setRoot(std::filesystem::path(TOBBIN_SOURCE_ASSETS));
        Store::resetShared(dir.path() / "progress.db");
        // The city's dice as a new launch has them, whatever an earlier test in this process drew.
        dice::seed(dice::kLaunchSeed);
    }
    // The scene is torn down while the test's store is still the one open.
    void TearDown() override { RuntimeTest::TearDown(); }
    // A new launch of the application: the world goes, the program's settings (the store) stay.
    static void forgetInstances() { World::reset(); }
    // Frames of 1/60 s until `done` holds, for at most `seconds`; whether it came to hold.
    static bool until(const std::function<bool()>& done, float seconds) {
        for (int i = 0; i < static_cast<int>(seconds * 60.0f); ++i) {
            if (done()) return true;
            frames(1);
        }
        return done();
    }

    TempDir dir;
};

class GameConsoleTest : public GameTest {
protected:
    std::string c(const std::string& line) { return console.execute(line); }
    void ok(const std::string& line) { ASSERT_EQ(c(line), "ok") << line; }

    Console console;
};

}  // namespace tobbin::testing

// Every class-wide instance of the game goes with a world reset, and those that belong to a scene
// go with it at a scene switch: a later test or a later level must never read a stale manager.

#include <gtest/gtest.h>

#include <algorithm>

#include "support/GameFixture.h"

namespace tobbin {
namespace {

using testing::GameTest;
using Names = std::vector<std::string>;

Names sorted(Names v) {
    std::sort(v.begin(), v.end());
    return v;
}

TEST_F(GameTest, NoClassWideInstanceOfTheGameSurvivesAReset) {
    // Every scene of the build in turn, so every holder the game has gets something to hold.
    Names seen;
    for (const std::string& scene : Runtime::get().buildOrder()) {
        SCOPED_TRACE(scene);
        ASSERT_TRUE(Runtime::get().loadScene(scene));
        frames(2);
        for (auto& held : World::heldInstances()) {
            if (std::find(seen.begin(), seen.end(), held) == seen.end()) seen.push_back(held);
        }
    }
    // The menus' choices are carried into the level; the level's managers are its own.
    EXPECT_EQ(sorted(seen), sorted({"AIContoller", "CharacterSelection", "ExternalSoundManager",
                                    "GameControl", "GameManager", "GunSelection",
                                    "LevelSelectionManager", "MainMenu", "MapCanvasController", "PullCarScript",
                                    "Skidmarks", "UIManager"}));
    ASSERT_TRUE(Runtime::get().loadScene("Menu"));
    frames(2);
    EXPECT_EQ(sorted(World::heldInstances()),
              sorted({"CharacterSelection", "LevelSelectionManager", "MainMenu"}))
        << "leaving the level forgets its managers, the registry among them; the menu has its own";
    Runtime::get().reset();
    EXPECT_EQ(World::heldInstances(), Names{});
}

}  // namespace
}  // namespace tobbin

// The world owner: one reset clears every system's world state and every class-wide instance; a
// scene switch forgets only the instances that belong to the scene.

#include <gtest/gtest.h>

#include "platform/core/Registration.h"
#include "platform/input/Input.h"
#include "platform/physics/Physics.h"
#include "platform/services/Analytics.h"
#include "platform/services/Platform.h"
#include "support/RuntimeFixture.h"

namespace tobbin {
namespace {

class SceneManager : public Component {
public:
    static inline Instance<SceneManager> instance;
    void awake() override { instance.set(this); }
};
TOBBIN_REGISTER(SceneManager) {}

class MenuChoice : public Component {
public:
    static inline Instance<MenuChoice> instance{InstanceScope::AcrossScenes};
    int chosen = 0;
    void awake() override { instance.set(this); }
};
TOBBIN_REGISTER(MenuChoice) {
    t.field("chosen", &MenuChoice::chosen);
}

class WorldTest : public testing::RuntimeTest {
protected:
    void SetUp() override {
        RuntimeTest::SetUp();
        Assets::setRoot(dir.path());
        dir.write("scenes/build.json", R"({"scenes": ["Menu", "Level"]})");
        dir.write("scenes/Menu.json", R"({"objects": [{"name": "Menu", "components": [
            {"type": "SceneManager"}, {"type": "MenuChoice", "chosen": 4}]}]})");
        dir.write("scenes/Level.json", R"({"objects": [{"name": "Level"}]})");
    }
    testing::TempDir dir;
};

TEST_F(WorldTest, ASceneSwitchForgetsTheScenesInstancesAndKeepsTheCarriedOnes) {
    ASSERT_TRUE(Runtime::get().loadScene("Menu"));
    ASSERT_TRUE(SceneManager::instance);
    ASSERT_TRUE(MenuChoice::instance);
    ASSERT_TRUE(Runtime::get().loadScene("Level"));
    EXPECT_FALSE(SceneManager::instance) << "the menu's manager went with its scene";
    ASSERT_TRUE(MenuChoice::instance) << "the choice is carried into the level";
    EXPECT_EQ(MenuChoice::instance->chosen, 4);
    EXPECT_EQ(World::heldInstances(), std::vector<std::string>{"MenuChoice"});
    Runtime::get().reset();
    EXPECT_FALSE(MenuChoice::instance) << "a reset forgets the carried ones too";
    EXPECT_TRUE(World::heldInstances().empty());
}

// Each row leaves something behind that a new launch would not have, and checks it is gone after
// the one reset that tests, benchmarks and the program's end all use.
TEST_F(WorldTest, AResetLeavesEverySystemAsAtLaunch) {
    struct Case {
        const char* what;
        std::function<void()> leave;
        std::function<bool()> atLaunch;
    };
    const Case cases[] = {
        {"gravity",
         [] {
             Physics::setGravity({0, -1, 0});
         },
         [] { return Physics::gravity() == vec3(0, -9.81f, 0); }},
        {"the collision matrix", [] { Physics::ignoreLayerCollision(3, 5); },
         [] { return !Physics::getIgnoreLayerCollision(3, 5) && !Physics::getIgnoreLayerCollision(5, 3); }},
        {"a held key", [] { Input::pressKey("W", true), Input::beginFrame(); },
         [] { return !Input::getKey("W"); }},
        {"the time scale", [] { Time::setTimeScale(0.0f); }, [] { return Time::timeScale() == 1.0f; }},
        {"analytics events",
         [] { Analytics::initialize(), Analytics::progressionEvent(ProgressionStatus::Start, "Level 1"); },
         [] { return Analytics::events().empty() && !Analytics::initialized(); }},
        {"a requested quit", [] { Platform::quit(); }, [] { return !Platform::quitRequested(); }},
        {"the scene", [] { Runtime::get().loadScene("Menu"); },
         [] { return Runtime::get().scene().roots().empty() && !MenuChoice::instance; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        c.leave();
        ASSERT_FALSE(c.atLaunch()) << "the row leaves nothing behind";
        Runtime::get().reset();
        EXPECT_TRUE(c.atLaunch());
    }
}

// The program's settings belong to the program (or the test that chose them), not to the world:
// a world reset keeps them, the fixture's full reset puts them back.
TEST_F(WorldTest, ProgramSettingsOutliveAWorldResetButNotAProgramReset) {
    Platform::setName("android");
    Runtime::get().reset();
    EXPECT_EQ(Platform::name(), "android");
    EXPECT_TRUE(Runtime::get().loadScene("Level")) << "the asset folder is still the test's";
    World::resetProgram();
    EXPECT_NE(Platform::name(), "android");
    EXPECT_FALSE(Runtime::get().loadScene("Level")) << "no asset folder override any more";
}

}  // namespace
}  // namespace tobbin

// The arena played through the console as a player would: the hero, steered only by the
// touch-control layer's names and the number keys, kills the three gangsters with his pistol.

#include <gtest/gtest.h>

#include <cmath>

#include "app/Console.h"
#include "platform/input/Input.h"
#include "platform/shooter/FollowCamera.h"
#include "platform/shooter/Health.h"
#include "support/ConsoleLook.h"
#include "support/RuntimeFixture.h"

namespace tobbin {
namespace {

// Input state is reset both before and after a run, so that a key or button left down by a failed
// assertion cannot leak into another test.
class ArenaRunTest : public testing::RuntimeTest {
protected:
    void SetUp() override {
        RuntimeTest::SetUp();
        Input::reset();
        Assets::setRoot(TOBBIN_SOURCE_ASSETS);
    }
    void TearDown() override {
        Input::reset();
        RuntimeTest::TearDown();
    }
    std::string run(const std::string& line) { return console.execute(line); }
    Console console;
};

TEST_F(ArenaRunTest, TheHeroKillsThreeEnemiesWithThePistol) {
    ASSERT_EQ(run("load ShooterArena"), "ok");
    ASSERT_EQ(run("key down 1"), "ok");
    // The key has to stay down across a step, since the controls read it while a frame runs;
    // pressing and releasing with no step between would leave no frame that sees it held.
    run("step 1");
    run("key up 1");
    ASSERT_EQ(run("get PlayerControls.currentSlot"), "1");
    ASSERT_EQ(run("get Loadout.currentIndex"), "0") << "slot 1 is the first weapon, the pistol";

    const char* enemies[] = {"Enemy1", "Enemy2", "Enemy3"};
    auto* cam = FollowCamera::main();
    ASSERT_NE(cam, nullptr);
    // At most 2400 / 12 = 200 passes, each holding Fire for one step and releasing it for ten. The
    // limit ends the run if the enemies cannot be killed.
    for (int frame = 0; frame < 60 * 40; frame += 12) {
        GameObject* aim = nullptr;
        // The first living enemy in list order is the target, so the fire stays on one man until
        // he is dead.
        for (const char* name : enemies) {
            GameObject* e = Runtime::get().scene().find(name);
            if (e && Health::of(*e)->isAlive()) {
                aim = e;
                break;
            }
        }
        if (!aim) break;
        testing::lookAt(console, aim->transform().position() + vec3(0, 1.2f, 0));
        run("button down Fire");
        run("step 1");
        run("button up Fire");
        run("step 10");
    }
    for (const char* name : enemies)
        EXPECT_TRUE(Health::of(*Runtime::get().scene().find(name))->dead) << name;
    Health& hero = *Health::of(*Runtime::get().scene().find("Hero"));
    EXPECT_FALSE(hero.dead);
    EXPECT_LT(hero.health, 2000.0f) << "the gangsters fought back";
    EXPECT_EQ(run("get PlayerControls.currentSlot"), "1");
    // A run that ends well must also have logged no error on the way.
    for (auto& line : Log::takeNew())
        EXPECT_EQ(line.find("[error]"), std::string::npos) << line;
}

}  // namespace
}  // namespace tobbin

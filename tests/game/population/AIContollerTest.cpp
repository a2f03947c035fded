// The population registry: the shared manager and its hero reference point, the once-a-second
// frame-rate sample and debug reload, and the overlay's lines.

#include <gtest/gtest.h>

#include "game/population/AIContoller.h"
#include "platform/input/Input.h"
#include "platform/ui/Gui.h"
#include "support/RuntimeFixture.h"

namespace tobbin {
namespace {

class AIContollerTest : public testing::RuntimeTest {
protected:
    void SetUp() override {
        RuntimeTest::SetUp();
        AIContoller::manager.reset();
        Assets::setRoot(dir.path());
        dir.write("scenes/build.json", R"({"scenes": ["City"]})");
        dir.write("scenes/City.json", R"({"objects": [{"name": "Eye"},
            {"name": "Old", "components": [{"type": "AIContoller", "player": "Eye"}]},
            {"name": "Registry", "components": [{"type": "AIContoller", "player": "Eye", "maxVehicles": 5,
              "currentHumans": 3}]}]})");
        ASSERT_TRUE(Runtime::get().loadScene("City"));
    }
    void TearDown() override {
        AIContoller::manager.reset();
        Input::pressKey("R", false);
        Gui::clear();
        RuntimeTest::TearDown();
    }
    static AIContoller& registry() { return *AIContoller::manager.get(); }
    static void step(float dt, int n = 1) {
        for (int i = 0; i < n; ++i)
            Runtime::get().frame(dt);
    }
    testing::TempDir dir;
};

TEST_F(AIContollerTest, TheLastRegistryCreatedIsTheManagerAndNamesTheHeroPoint) {
    ASSERT_TRUE(AIContoller::manager);
    EXPECT_EQ(registry().gameObject().name(), "Registry");
    EXPECT_EQ(registry().player.tryGet(), &Runtime::get().scene().findByPath("Eye")->transform());
    EXPECT_EQ(registry().vehiclesLabel(), "Max Vehicles: 0/5");
    EXPECT_EQ(registry().humansLabel(), "Max Humans: 3/8");
    EXPECT_EQ(registry().fpsLabel(), "FPS: 0.0");
}

TEST_F(AIContollerTest, FrameRateIsSampledOnceASecond) {
    // Calls come at 2 s, 3 s, 4 s …; each adds one frame of 1/16 s, so the second sample passes
    // 1/10 s and gives 2 / (2/16) = 16 frames a second, keeping the remainder.
    step(1.0f / 16.0f, 16 * 3 + 1);
    EXPECT_EQ(registry().frameCount, 0);
    EXPECT_FLOAT_EQ(registry().fps, 16.0f);
    EXPECT_FLOAT_EQ(registry().dt, 2.0f / 16.0f - 0.1f);
    EXPECT_EQ(registry().fpsLabel(), "FPS: 16.0");
    registry().showStatus = false;
    step(1.0f / 16.0f, 16 * 4);
    EXPECT_FLOAT_EQ(registry().fps, 16.0f);
    EXPECT_EQ(registry().frameCount, 0);
}

TEST_F(AIContollerTest, TheDebugKeyReloadsOnlyInTheFrameOfTheCall) {
    registry().maxHumans = 99;
    step(1.0f / 16.0f, 16);  // one second: no call yet
    Input::pressKey("R", true);
    step(1.0f / 16.0f);
    Input::pressKey("R", false);
    step(1.0f / 16.0f, 16);  // the call at 2 s sees the key held, not going down
    EXPECT_EQ(registry().maxHumans, 99);
    // Press so that the key goes down in the frame that reaches 3 s.
    step(1.0f / 16.0f, 14);
    Input::pressKey("R", true);
    step(1.0f / 16.0f, 2);
    Input::pressKey("R", false);
    EXPECT_EQ(registry().maxHumans, 8);
}

TEST_F(AIContollerTest, TheOverlayShowsTheCountersAndFrameRateOnlyWhileStatusIsOn) {
    Runtime::get().scene().findByPath("Old")->getComponent<AIContoller>()->showStatus = false;
    step(1.0f / 16.0f);
    struct Line {
        const char* text;
        float y;
    } const lines[] = {{"Max Vehicles: 0/5", 30}, {"Max Humans: 3/8", 60}, {"FPS: 0.0", 100}};
    const auto& shown = Gui::shown();
    ASSERT_EQ(shown.size(), std::size(lines));
    for (size_t i = 0; i < shown.size(); ++i) {
        EXPECT_EQ(shown[i].text, lines[i].text);
        EXPECT_EQ(shown[i].rect.min, vec2(10.0f, lines[i].y));
        EXPECT_EQ(shown[i].rect.size, vec2(200.0f, 20.0f));
        EXPECT_EQ(shown[i].color, vec4(0, 0, 0, 1)) << "black";
    }
    registry().showStatus = false;
    step(1.0f / 16.0f);
    EXPECT_TRUE(Gui::shown().empty());
}

}  // namespace
}  // namespace tobbin

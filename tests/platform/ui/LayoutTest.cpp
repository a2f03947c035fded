#include <gtest/gtest.h>

#include "platform/core/Assets.h"
#include "platform/core/Log.h"
#include "platform/core/Runtime.h"
#include "platform/input/Input.h"
#include "platform/services/Platform.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/EventSystem.h"
#include "platform/ui/RectTransform.h"

namespace tobbin {
namespace {

class LayoutTest : public ::testing::Test {
protected:
    void SetUp() override {
        Runtime::get().reset();
        Input::reset();
        EventSystem::reset();
        Assets::setRoot(std::string(TOBBIN_TEST_DATA) + "/render");
        Platform::setScreenSize(1280, 720);
        ASSERT_TRUE(Runtime::get().loadScene("RenderSmoke"));
        Runtime::get().frame(1.0f / 60.0f);
    }
    void TearDown() override {
        Runtime::get().reset();
        Platform::setScreenSize(1280, 720);
        Assets::setRoot(std::nullopt);
    }
    RectTransform& rect(const char* path) {
        return *Runtime::get().scene().findByPath(path)->getComponent<RectTransform>();
    }
    static vec2 center(const RectTransform& r) {
        auto c = r.getWorldCorners();
        return vec2(c[0] + c[2]) * 0.5f;
    }
};

TEST_F(LayoutTest, ElementsKeepTheirAnchoredPlaceAndScaleWithTheWindow) {
    struct Case {
        int w, h;
    };
    for (Case c : {Case{1280, 720}, Case{1920, 1080}, Case{2400, 1080}, Case{960, 540}, Case{1280, 720}}) {
        Platform::setScreenSize(c.w, c.h);
        Runtime::get().frame(1.0f / 60.0f);
        float s = std::exp2(0.5f * std::log2(c.w / 1280.0f) + 0.5f * std::log2(c.h / 720.0f));
        // Anchored to the bottom-right corner, 150 and 80 canvas units in.
        vec2 play = center(rect("Canvas/PlayButton"));
        EXPECT_NEAR(play.x, c.w - 150 * s, 0.01f) << c.w << "x" << c.h;
        EXPECT_NEAR(play.y, 80 * s, 0.01f) << c.w << "x" << c.h;
        // Pinned by its top-left corner, 24 units from both edges.
        auto panel = rect("Canvas/StatsPanel").getWorldCorners();
        EXPECT_NEAR(panel[1].x, 24 * s, 0.01f);
        EXPECT_NEAR(panel[1].y, c.h - 24 * s, 0.01f);
        // Stretched across its parent less 4 units each side, whatever the parent's pivot.
        auto fill = rect("Canvas/HealthBack/HealthFill").getWorldCorners();
        auto back = rect("Canvas/HealthBack").getWorldCorners();
        EXPECT_NEAR(fill[0].x - back[0].x, 4 * s, 0.01f);
        EXPECT_NEAR(back[2].y - fill[2].y, 4 * s, 0.01f);
    }
}

// Frames where nothing changed lay nothing out; a size set by game code after them must still
// carry the children with it (the health bar's fill stays 4 units inside its frame).
TEST_F(LayoutTest, AParentResizedAfterQuietFramesStillCarriesItsStretchedChild) {
    for (int i = 0; i < 3; ++i)
        Runtime::get().frame(1.0f / 60.0f);
    rect("Canvas/HealthBack").sizeDelta = vec2(460, 46);
    Runtime::get().frame(1.0f / 60.0f);
    auto fill = rect("Canvas/HealthBack/HealthFill").getWorldCorners();
    auto back = rect("Canvas/HealthBack").getWorldCorners();
    EXPECT_NEAR(fill[0].x - back[0].x, 4, 0.01f);
    EXPECT_NEAR(fill[0].y - back[0].y, 4, 0.01f);
    EXPECT_NEAR(back[2].x - fill[2].x, 4, 0.01f);
    EXPECT_NEAR(back[2].y - fill[2].y, 4, 0.01f);
}

TEST_F(LayoutTest, LocalCornersAreTheRectangleAroundThePivot) {
    auto& knob = rect("Canvas/Joystick/Knob");
    auto c = knob.getLocalCorners();
    EXPECT_EQ(c[0], vec3(-45, -45, 0));
    EXPECT_EQ(c[1], vec3(-45, 45, 0));
    EXPECT_EQ(c[2], vec3(45, 45, 0));
    EXPECT_EQ(c[3], vec3(45, -45, 0));
}

TEST_F(LayoutTest, GameCodeMayPlaceElementsInScreenPixelsThroughTheTransform) {
    // Health bars over enemies are put at screen points with transform.position.
    auto& fire = rect("Canvas/FireButton");
    fire.transform().setPosition(vec3(300, 200, 0));
    Runtime::get().frame(1.0f / 60.0f);
    EXPECT_NEAR(center(fire).x, 300, 0.01f);
    EXPECT_NEAR(center(fire).y, 200, 0.01f);
    // A later resize keeps it where it is relative to its anchor.
    Platform::setScreenSize(1600, 720);
    Runtime::get().frame(1.0f / 60.0f);
    float s = std::exp2(0.5f * std::log2(1600 / 1280.0f));
    EXPECT_NEAR(center(fire).x, 1600 - (1280 - 300) * s, 0.01f);
}

TEST_F(LayoutTest, EveryTestSceneLoadsAndRunsWithoutAnError) {
    for (const std::string& name : Runtime::get().buildOrder()) {
        Log::clear();
        ASSERT_TRUE(Runtime::get().loadScene(name)) << name;
        for (int i = 0; i < 3; ++i)
            Runtime::get().frame(1.0f / 60.0f);
        for (auto& line : Log::lines())
            EXPECT_NE(line.level, LogLevel::Error) << name << ": " << line.text;
    }
}

}  // namespace
}  // namespace tobbin

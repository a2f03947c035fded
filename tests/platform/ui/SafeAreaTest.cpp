// The UI on phones' screens: it scales with the screen's size and, where the screen says, its
// density; and it keeps every control out of the safe area's margins (a notch, a camera hole,
// rounded corners) while backdrops still cover the whole screen.

#include <gtest/gtest.h>

#include "platform/core/Screen.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/RectTransform.h"
#include "support/GameFixture.h"
#include "support/UiSceneFixture.h"

namespace tobbin {
namespace {

struct Box {
    vec2 min, max;
};

Box worldBox(const RectTransform& r) {
    auto c = r.getWorldCorners();
    return {glm::min(vec2(c[0]), vec2(c[2])), glm::max(vec2(c[0]), vec2(c[2]))};
}

class DensityTest : public testing::UiSceneTest {
protected:
    void SetUp() override { ASSERT_NO_FATAL_FAILURE(loadUiScene("RenderSmoke")); }
};

TEST_F(DensityTest, AKnownDensityHoldsACanvasUnitBetweenAThumbsBoundsInInches) {
    struct Case {
        int w, h;
        float dpi;
        float scale;
        const char* what;
    };
    const float bySize2400 = std::sqrt(2400.0f / 1280.0f * 1080.0f / 720.0f);
    const Case cases[] = {
        {1280, 720, 0.0f, 1.0f, "a desktop window: the size alone"},
        {2400, 1080, 400.0f, bySize2400, "a 6.5-inch phone: the size's scale is within the bounds"},
        {2048, 1536, 264.0f, 264.0f * Canvas::kLargestUnit, "a tablet: no thumb-sized buttons blown up"},
        {1280, 720, 600.0f, 600.0f * Canvas::kSmallestUnit, "a tiny dense screen: not shrunk below a thumb"},
        {1280, 720, 5000.0f, 1.0f, "a density past belief is left out"},
    };
    Canvas* canvas = Runtime::get().scene().find("Canvas")->getComponent<Canvas>();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Platform::setScreenSize(c.w, c.h);
        Screen::setDpi(c.dpi);
        Runtime::get().frame(1.0f / 60.0f);
        EXPECT_NEAR(canvas->scaleFactor(), c.scale, 1e-4f);
        // Anchored to the bottom-right corner, 150 and 80 canvas units in: it follows the scale.
        Box play =
            worldBox(*Runtime::get().scene().findByPath("Canvas/PlayButton")->getComponent<RectTransform>());
        EXPECT_NEAR((play.min.x + play.max.x) * 0.5f, c.w - 150 * c.scale, 0.05f);
    }
}

// The game's own HUD, at the three screen shapes the screenshots show, with the margins a phone
// of that shape hides.
class HudSafeAreaTest : public testing::GameConsoleTest {};

struct Shape {
    int w, h;
    ScreenInsets insets;
    const char* what;
};
const Shape kShapes[] = {
    {1280, 720, {48, 48, 0, 24}, "1280x720, rounded corners"},
    {2400, 1080, {132, 132, 0, 63}, "2400x1080, a notch either way round and a gesture bar"},
    {1600, 720, {90, 40, 0, 30}, "1600x720, a camera hole on the left"},
};

TEST_F(HudSafeAreaTest, EveryControlIsOnScreenAndClearOfTheInsetsAndBackdropsCoverAll) {
    ok("load LevelSelection");
    ok("set LevelSelectionManager.selectedLevelNumber 1");
    ok("load GamePlay");
    ok("step 2");
    ok("call UIManager.OnPause");  // the pause screen's shade is the backdrop looked at
    GameObject* hud = Runtime::get().scene().findByPath("Canvas/HUD");
    ASSERT_NE(hud, nullptr);
    for (const Shape& s : kShapes) {
        SCOPED_TRACE(s.what);
        Platform::setScreenSize(s.w, s.h);
        Screen::setInsets(s.insets);
        ok("step 1");
        const float left = s.insets.left, right = s.w - s.insets.right, bottom = s.insets.bottom,
                    top = s.h - s.insets.top;
        int controls = 0;
        std::vector<GameObject*> stack{hud};
        while (!stack.empty()) {
            GameObject* o = stack.back();
            stack.pop_back();
            for (const auto& child : o->children())
                stack.push_back(child.get());
            auto* r = o->getComponent<RectTransform>();
            if (!r || !o->activeInHierarchy() || (r->anchorMin == vec2(0.0f) && r->anchorMax == vec2(1.0f)))
                continue;
            ++controls;
            Box b = worldBox(*r);
            EXPECT_TRUE(b.min.x >= left - 0.5f && b.max.x <= right + 0.5f && b.min.y >= bottom - 0.5f &&
                        b.max.y <= top + 0.5f)
                << o->path() << " spans (" << b.min.x << ", " << b.min.y << ") to (" << b.max.x << ", "
                << b.max.y << "); the safe area is (" << left << ", " << bottom << ") to (" << right << ", "
                << top << ")";
        }
        EXPECT_GT(controls, 15) << "the HUD's controls were all looked at";
        Box shade = worldBox(
            *Runtime::get().scene().findByPath("Canvas/PauseScreen/Shade")->getComponent<RectTransform>());
        EXPECT_NEAR(shade.min.x, 0, 0.5f);
        EXPECT_NEAR(shade.min.y, 0, 0.5f);
        EXPECT_NEAR(shade.max.x, s.w, 0.5f);
        EXPECT_NEAR(shade.max.y, s.h, 0.5f);
    }
    // Without insets the corner controls go back to the corners.
    Screen::setInsets({});
    ok("step 1");
    Box pause =
        worldBox(*Runtime::get().scene().findByPath("Canvas/HUD/Pause")->getComponent<RectTransform>());
    const float k = Runtime::get().scene().find("Canvas")->getComponent<Canvas>()->scaleFactor();
    EXPECT_NEAR(pause.min.x, 24 * k, 0.5f);
    Platform::setScreenSize(1280, 720);
}

TEST_F(HudSafeAreaTest, TheBannersAndHintsOverTheViewLieClearOfTheTopRowAtEveryShape) {
    std::vector<std::string> over;
    over.push_back("Canvas/PickUpTextPanel/Banner5");
    for (int i = 0; i < 7; ++i)
        over.push_back("Canvas/Tutorial/Panel" + std::to_string(i));
    const char* row[] = {"Canvas/HUD/Pause", "Canvas/HUD/HeroHealth", "Canvas/HUD/Mission",
                         "Canvas/HUD/MissionTimer"};
    auto boxOf = [&](const std::string& path) {
        GameObject* o = Runtime::get().scene().findByPath(path);
        EXPECT_NE(o, nullptr) << path;
        return o ? worldBox(*o->getComponent<RectTransform>()) : Box{vec2(-1e6f), vec2(-1e6f)};
    };
    for (const Shape& s : kShapes) {
        SCOPED_TRACE(s.what);
        // As on a phone, the screen has its shape before the level loads.
        Platform::setScreenSize(s.w, s.h);
        Screen::setInsets(s.insets);
        ok("load LevelSelection");
        ok("set LevelSelectionManager.selectedLevelNumber 11");
        ok("load GamePlay");
        ok("step 2");
        ok("press Canvas/LandingPanel/Panel/Ok");  // raises the level's banner
        ok("advance 1");
        // The clock's panel shows on the race levels only: shown here, it is looked at too.
        Runtime::get().scene().findByPath("Canvas/HUD/MissionTimer")->setActive(true);
        ok("step 1");
        for (const std::string& top : over) {
            Box a = boxOf(top);
            EXPECT_TRUE(a.max.y <= s.h && a.min.y >= 0.0f) << top << " is on the screen";
            for (const char* control : row) {
                Box b = boxOf(control);
                bool apart = a.max.x <= b.min.x + 0.5f || b.max.x <= a.min.x + 0.5f || a.max.y <= b.min.y + 0.5f ||
                             b.max.y <= a.min.y + 0.5f;
                EXPECT_TRUE(apart) << top << " spans (" << a.min.x << ", " << a.min.y << ") to (" << a.max.x << ", "
                                   << a.max.y << ") over " << control << " at (" << b.min.x << ", " << b.min.y
                                   << ") to (" << b.max.x << ", " << b.max.y << ")";
            }
        }
    }
    Screen::setInsets({});
    Platform::setScreenSize(1280, 720);
}

}  // namespace
}  // namespace tobbin

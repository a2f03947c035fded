// Objectives on the level's screen: the distance label, where an indicator goes on and off the
// screen, and the display with the game's own indicator template on a camera at the origin
// looking along +z.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "game/combat/ObjectiveMarker.h"
#include "platform/core/Assets.h"
#include "platform/render/Camera.h"
#include "platform/services/Platform.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/Text.h"
#include "support/RuntimeFixture.h"

namespace tobbin {
namespace {

// Checks how an objective's indicator is labelled, placed and moved aside. The first two tests
// call the display's static functions with plain numbers and need no scene. The others build a
// camera, canvas, hero and display, add markers, run a frame so that the display lays out its
// indicators, then read the result through indicatorOf and the drawn corners. Positions are in
// pixels with y growing upwards, and tolerances of half a pixel absorb rounding.
TEST(ObjectiveDistanceLabel, WholeMetresThenKilometres) {
    struct Case {
        float metres;
        const char* label;
    };
    // The change to kilometres goes by the rounded value: 999.4 stays "999 m", while 999.6 rounds
    // to 1000 and reads "1.0 km". Negative, NaN and infinite distances all read "0 m".
    const Case cases[] = {
        {119.6f, "120 m"}, {120.0f, "120 m"}, {0.0f, "0 m"},    {0.4f, "0 m"},
        {-3.0f, "0 m"},    {999.4f, "999 m"}, {999.6f, "1.0 km"}, {1234.0f, "1.2 km"},
        {std::numeric_limits<float>::quiet_NaN(), "0 m"}, {std::numeric_limits<float>::infinity(), "0 m"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ObjectiveDisplay::distanceLabel(c.metres), c.label) << c.metres;
}

// A point in view keeps its exact place. Any other is moved along the line from the screen's
// middle to the inset frame, with the arrow turned along that line, unlike the enemy arrows, which
// clamp each axis by itself.
TEST(ObjectivePlacement, OnScreenAtItsPointOffScreenOnTheEdgeTowardsIt) {
    const vec2 screen(1280, 720);
    // A tenth of the screen on each side, so the frame runs from 128 to 1152 across and from 72 to
    // 648 up.
    const vec2 inset(0.1f);
    struct Case {
        const char* what;
        // z is the depth in front of the camera; a negative one means the point lies behind, where
        // x and y come out mirrored.
        vec3 viewport;
        bool onScreen;
        vec2 at;
        float turn;
    };
    // The low left case, worked through: (-1.0, 0.4) is 1920 pixels left and 72 below the middle.
    // Scaling by 512 / 1920 brings it to the frame's left side at x = 128, y = 360 - 19.2 = 340.8,
    // with a turn of about 92 degrees. The frame applies to points off the screen alone: 0.05
    // stays at pixel 64, but -0.01 jumps in to 128.
    const Case cases[] = {
        {"in the middle", {0.5f, 0.5f, 10}, true, {640, 360}, 0},
        {"inside the inset", {0.2f, 0.85f, 10}, true, {256, 612}, 0},
        {"off the right", {1.5f, 0.5f, 10}, false, {1152, 360}, -90},
        {"above", {0.5f, 2.0f, 10}, false, {640, 648}, 0},
        {"off the left, a little low", {-1.0f, 0.4f, 10}, false, {128, 360 - 72.0f * 512 / 1920},
         std::atan2(1920.0f, -72.0f) * kRad2Deg},
        {"near the left edge, in view", {0.05f, 0.5f, 10}, true, {64, 360}, 0},
        {"just off the left edge", {-0.01f, 0.5f, 10}, false, {128, 360}, 90},
        {"straight behind: turn round", {0.5f, 0.5f, -10}, false, {640, 72}, 180},
        {"behind on the left: the arrow on the right", {0.2f, 0.5f, -10}, false, {1152, 360}, -90},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ObjectiveDisplay::Placement p = ObjectiveDisplay::place(c.viewport, screen, inset);
        EXPECT_EQ(p.onScreen, c.onScreen);
        EXPECT_NEAR(p.screen.x, c.at.x, 0.5f);
        EXPECT_NEAR(p.screen.y, c.at.y, 0.5f);
        if (!c.onScreen) {
            // Turns are compared modulo a full circle, so -180 would do as well as 180 for the
            // point straight behind.
            EXPECT_NEAR(std::remainder(p.turn - c.turn, 360.0f), 0.0f, 0.01f);
        }
        if (c.onScreen) continue;
        // At the edge, never outside the inset frame.
        EXPECT_GE(p.screen.x, screen.x * inset.x - 0.5f);
        EXPECT_LE(p.screen.x, screen.x * (1 - inset.x) + 0.5f);
        EXPECT_GE(p.screen.y, screen.y * inset.y - 0.5f);
        EXPECT_LE(p.screen.y, screen.y * (1 - inset.y) + 0.5f);
    }
    // A corner off the screen lands on the frame's corner; a point of NaN still lands on the frame.
    ObjectiveDisplay::Placement corner = ObjectiveDisplay::place({2.0f, 2.0f, 10}, screen, inset);
    // The point is 1920 right and 1080 up from the middle. Both 512 / 1920 and 288 / 1080 give the
    // same scale, so the line meets the frame's side and top together.
    EXPECT_NEAR(corner.screen.x, 1152, 0.5f);
    EXPECT_NEAR(corner.screen.y, 648, 0.5f);
    EXPECT_NEAR(corner.turn, std::atan2(-1920.0f, 1080.0f) * kRad2Deg, 0.01f);
    // A near marker's icon over the top while its ground is in view: in view, kept in the frame.
    ObjectiveDisplay::Placement near =
        ObjectiveDisplay::placeMarker({0.3f, 1.3f, 5}, {0.3f, 0.4f, 5}, screen, inset);
    // The first point is the icon and the second the ground. The ground at 0.4 is in view, so the
    // marker counts as on screen although its icon at 1.3 is not.
    EXPECT_TRUE(near.onScreen);
    EXPECT_NEAR(near.screen.x, 384, 0.5f);
    // The icon's own height would be 1.3 * 720 = 936, which is brought down to the frame's top at
    // 648, while x stays at 0.3 * 1280 = 384.
    EXPECT_NEAR(near.screen.y, 648, 0.5f);
    float nan = std::numeric_limits<float>::quiet_NaN();
    ObjectiveDisplay::Placement lost = ObjectiveDisplay::place({nan, nan, nan}, screen, inset);
    EXPECT_TRUE(std::isfinite(lost.screen.x) && std::isfinite(lost.screen.y) && std::isfinite(lost.turn));
}

// Holds plain pointers to objects the Runtime keeps. The display is not handed the camera, only
// the hero's transform and the indicator template.
class ObjectiveDisplayTest : public testing::RuntimeTest {
protected:
    void SetUp() override {
        RuntimeTest::SetUp();
        Assets::setRoot(std::filesystem::path(TOBBIN_SOURCE_ASSETS));
        Platform::setScreenSize(1280, 720);
        GameObject& camObject = Runtime::get().createObject("Main Camera");
        camObject.setTag("MainCamera");
        cam = &camObject.addComponent<Camera>();
        player = &Runtime::get().createObject("Hero");
        GameObject& canvas = Runtime::get().createObject("Canvas");
        canvas.addComponent<Canvas>();
        // Kept so that a test can hang other interface elements on the same canvas as the
        // indicators.
        canvasObject = &canvas;
        GameObject& holder = Runtime::get().createObject("ObjectiveIndicators", &canvas);
        // Switched off until the template and the player are set, so the display first becomes
        // active complete.
        holder.setActive(false);
        holder.addComponent<RectTransform>();
        display = &holder.addComponent<ObjectiveDisplay>();
        display->IndicatorPrototype = TemplateRef{"ObjectiveIndicator"};
        display->player = Ref<Transform>(&player->transform());
        holder.setActive(true);
    }
    ObjectiveMarker& marker(const char* name, vec3 at) {
        GameObject& o = Runtime::get().createObject(name);
        o.transform().setPosition(at);
        return o.addComponent<ObjectiveMarker>();
    }
    // A missing label gives a text no distance can produce, so a comparison fails with a readable
    // message instead of following a null pointer.
    static std::string label(GameObject& indicator) {
        GameObject* d = indicator.findInChildren("Distance");
        Text* t = d ? d->getComponent<Text>() : nullptr;
        return t ? t->text : "<no label>";
    }
    static bool arrowShown(GameObject& indicator) {
        GameObject* a = indicator.findInChildren("Arrow");
        return a && a->activeSelf();
    }

    // The extent of an indicator on the screen: its icon, label and arrow as drawn.
    static std::pair<vec2, vec2> extentOf(GameObject& indicator) {
        // Starts inside out, so the first corner sets both bounds. Parts that are switched off are
        // left out, so a hidden arrow does not widen the result.
        vec2 lo(1e30f), hi(-1e30f);
        for (const char* part : {"Icon", "Distance", "Arrow"})
            if (GameObject* o = indicator.findInChildren(part); o && o->activeInHierarchy())
                for (const vec3& c : o->getComponent<RectTransform>()->getWorldCorners()) {
                    lo = glm::min(lo, vec2(c));
                    hi = glm::max(hi, vec2(c));
                }
        return {lo, hi};
    }

    Camera* cam = nullptr;
    GameObject* player = nullptr;
    GameObject* canvasObject = nullptr;
    ObjectiveDisplay* display = nullptr;
};

TEST_F(ObjectiveDisplayTest, AnObjectiveInViewShowsItsIconAndDistanceOverIt) {
    ObjectiveMarker& m = marker("Ahead", vec3(0, 0, 120));
    frames(1);
    GameObject* shown = display->indicatorOf(m);
    ASSERT_NE(shown, nullptr);
    EXPECT_EQ(label(*shown), "120 m");
    EXPECT_FALSE(arrowShown(*shown));
    // The expected place comes from the camera's projection of the icon point, which lies above
    // the marker's own position.
    vec3 v = cam->worldToViewportPoint(m.iconPoint());
    EXPECT_NEAR(shown->transform().position().x, v.x * 1280, 0.5f);
    EXPECT_NEAR(shown->transform().position().y, v.y * 720, 0.5f);
    // The label follows the hero's walk.
    player->transform().setPosition(vec3(0, 0, 45.4f));
    frames(1);
    // 120 - 45.4 = 74.6, rounded to 75. The camera has not moved, so the distance is measured from
    // the hero; the same indicator object is still in use.
    EXPECT_EQ(label(*shown), "75 m");
    // An objective that is no longer live hides.
    m.gameObject().setActive(false);
    frames(1);
    EXPECT_EQ(display->indicatorOf(m), nullptr);
    EXPECT_EQ(display->shownCount(), 0);
}

// Both objectives are out of view, at about 42 m and 400 m from the hero, and they compete for the
// one place at the edge.
TEST_F(ObjectiveDisplayTest, TheNearestOffScreenObjectiveSitsOnTheEdgeWithItsArrow) {
    ObjectiveMarker& behindLeft = marker("BehindLeft", vec3(-30, 0, -30));
    ObjectiveMarker& farRight = marker("FarRight", vec3(400, 0, 10));
    frames(1);
    EXPECT_EQ(display->indicatorOf(farRight), nullptr) << "only the nearest goes to the edge";
    GameObject* shown = display->indicatorOf(behindLeft);
    ASSERT_NE(shown, nullptr);
    EXPECT_TRUE(arrowShown(*shown));
    // The square root of 30 * 30 + 30 * 30 is 42.4.
    EXPECT_EQ(label(*shown), "42 m");
    vec3 at = shown->transform().position();
    // Behind on the left: turn left, the indicator on the left edge.
    EXPECT_NEAR(at.x, 1280 * display->edgeInset.x, 0.5f);
    GameObject* arrow = shown->findInChildren("Arrow");
    // The arrow's tip is its local up axis. An x below -0.5 means it leans more than 30 degrees to
    // the left of upright.
    vec3 tip = arrow->transform().rotation() * vec3(0, 1, 0);
    EXPECT_LT(tip.x, -0.5f) << "the arrow points out of the left edge";
    // Once the nearer one is done, the other takes the edge.
    behindLeft.gameObject().setActive(false);
    frames(1);
    EXPECT_EQ(display->indicatorOf(behindLeft), nullptr);
    GameObject* next = display->indicatorOf(farRight);
    ASSERT_NE(next, nullptr);
    EXPECT_NEAR(next->transform().position().x, 1280 * (1 - display->edgeInset.x), 0.5f);
    EXPECT_EQ(display->shownCount(), 1);
}

// The indicator takes the nearest free place: just under the banner, sideways past a narrow panel,
// or above when there is no room below. It must return to its own point once nothing covers it.
TEST_F(ObjectiveDisplayTest, AnIndicatorStepsClearOfABannerOnTheScreenAndBackWhenItGoes) {
    GameObject& banner = Runtime::get().createObject("Banner", canvasObject);
    banner.addComponent<RectTransform>().setSize(vec2(560, 70));
    // The display watches the objects in this list. The banner starts switched off, so the first
    // layout shows where the indicator goes undisturbed.
    display->keepClear = {Ref<GameObject>(&banner)};
    banner.setActive(false);
    frames(1);
    // An objective ahead whose icon comes out at the viewport point (0.5, y).
    auto ahead = [&](const char* name, float y) -> ObjectiveMarker& {
        ObjectiveMarker& m = marker(name, vec3(0.0f));
        // The marker is lowered by its icon height so that the icon, not its foot, lands on the
        // wanted point. It has to exist first, because the height is read from it.
        m.transform().setPosition(cam->viewportToWorldPoint(vec3(0.5f, y, 80.0f)) - vec3(0, m.iconHeight, 0));
        return m;
    };
    ObjectiveMarker& middle = ahead("Middle", 0.5f);
    frames(1);
    GameObject* shown = display->indicatorOf(middle);
    ASSERT_NE(shown, nullptr);
    // The undisturbed place, which the cases below are measured against.
    const vec3 free = shown->transform().position();
    ASSERT_NEAR(free.y, 360.0f, 1.0f);

    struct Case {
        const char* what;
        bool active;
        vec2 bannerAt;  // screen pixels of the banner's middle
        float expectY;  // where the indicator's middle goes; NaN: below or above the banner
        bool below;
    };
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // The banner is 560 by 70, so at (640, 380) it covers x 360 to 920 and y 345 to 415, across
    // the icon at (640, 360). At x = 1100 it begins at 820 and leaves the icon free.
    const Case cases[] = {
        {"across the icon and its label", true, {640, 380}, nan, true},
        {"slid off the top of the screen", true, {640, 720 + 1200}, free.y, false},
        {"switched off", false, {640, 380}, free.y, false},
        {"beside it", true, {1100, 360}, free.y, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        banner.setActive(c.active);
        banner.transform().setPosition(vec3(c.bannerAt, 0.0f));
        frames(1);
        // Stepping aside moves the existing indicator; it is not replaced by a new one.
        ASSERT_EQ(display->indicatorOf(middle), shown);
        vec3 at = shown->transform().position();
        EXPECT_NEAR(at.x, free.x, 0.5f) << "it only steps up or down";
        if (!std::isnan(c.expectY)) {
            EXPECT_NEAR(at.y, c.expectY, 0.5f);
            continue;
        }
        // Measured on the drawn extent, since the label reaches above the icon. The banner's lower
        // edge is 380 - 35 = 345, so the top of the indicator must lie between 343 and 345.5.
        auto [lo, hi] = extentOf(*shown);
        EXPECT_LE(hi.y, c.bannerAt.y - 35.0f + 0.5f) << "below the banner, label and all";
        EXPECT_GT(hi.y, c.bannerAt.y - 35.0f - 2.0f) << "just below it, not further";
    }
    // A tall panel beside the icon (the radar on the left): a step sideways clears it.
    banner.setActive(true);
    banner.getComponent<RectTransform>()->setSize(vec2(190, 190));
    // The panel is 95 wide to each side of its middle, so its right edge is 15 pixels left of the
    // icon's middle. A small step right is much shorter than going under it.
    banner.transform().setPosition(vec3(free.x - 110, free.y, 0));
    frames(1);
    {
        vec3 at = shown->transform().position();
        EXPECT_NEAR(at.y, free.y, 0.5f) << "sideways, not down";
        auto [lo, hi] = extentOf(*shown);
        EXPECT_GE(lo.x, free.x - 110 + 95 - 0.5f);
        EXPECT_LT(lo.x, free.x - 110 + 95 + 2.0f);
    }
    // The banner's size is put back, because the last part relies on its height of 70.
    banner.getComponent<RectTransform>()->setSize(vec2(560, 70));
    // With no room under the banner the indicator goes over it, inside the screen.
    banner.setActive(true);
    // Now it covers y 5 to 75, which leaves 5 pixels beneath it. The new objective's icon would
    // sit at 0.06 * 720 = 43, right behind it.
    banner.transform().setPosition(vec3(640, 40, 0));
    middle.gameObject().setActive(false);
    ObjectiveMarker& low = ahead("Low", 0.06f);
    frames(1);
    GameObject* lowShown = display->indicatorOf(low);
    ASSERT_NE(lowShown, nullptr);
    auto [lo, hi] = extentOf(*lowShown);
    EXPECT_GE(lo.y, 75.0f - 0.5f);
    EXPECT_LE(hi.y, 720.0f);
}

TEST_F(ObjectiveDisplayTest, TwoBeaconsInLineShowTheirIndicatorsSideBySide) {
    frames(1);
    // Two beacons one behind the other: their icons would come out a few pixels apart.
    ObjectiveMarker& near = marker("Near", vec3(0.0f));
    // The icons would come out at (640, 432) and (646.4, 439.2), far closer together than an
    // indicator is wide.
    near.transform().setPosition(cam->viewportToWorldPoint(vec3(0.5f, 0.6f, 30.0f)) - vec3(0, near.iconHeight, 0));
    ObjectiveMarker& far = marker("Far", vec3(0.0f));
    far.transform().setPosition(cam->viewportToWorldPoint(vec3(0.505f, 0.61f, 60.0f)) - vec3(0, far.iconHeight, 0));
    frames(1);
    GameObject* a = display->indicatorOf(near);
    GameObject* b = display->indicatorOf(far);
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    auto [aLo, aHi] = extentOf(*a);
    auto [bLo, bHi] = extentOf(*b);
    // Two rectangles are apart as soon as one ends before the other begins on either axis; half a
    // pixel of overlap is forgiven.
    bool apart = aHi.x <= bLo.x + 0.5f || bHi.x <= aLo.x + 0.5f || aHi.y <= bLo.y + 0.5f || bHi.y <= aLo.y + 0.5f;
    EXPECT_TRUE(apart) << "(" << aLo.x << ", " << aLo.y << ")-(" << aHi.x << ", " << aHi.y << ") and (" << bLo.x
                       << ", " << bLo.y << ")-(" << bHi.x << ", " << bHi.y << ")";
    // The first placed stays on its beacon.
    vec3 v = cam->worldToViewportPoint(near.iconPoint());
    EXPECT_NEAR(a->transform().position().x, v.x * 1280, 0.5f);
    EXPECT_NEAR(a->transform().position().y, v.y * 720, 0.5f);
}

TEST_F(ObjectiveDisplayTest, ANearObjectivesLabelAtTheTopOfTheViewStaysOnTheScreen) {
    frames(1);
    // The icon in view just under the top edge, so its label above it would be cut off.
    ObjectiveMarker& m = marker("Near", vec3(0.0f));
    // The icon lands at 0.97 * 720 = 698, about 22 pixels under the top edge. It is in view, so
    // the display has to lower it without treating it as an objective off the screen.
    m.transform().setPosition(cam->viewportToWorldPoint(vec3(0.7f, 0.97f, 6.0f)) - vec3(0, m.iconHeight, 0));
    frames(1);
    GameObject* shown = display->indicatorOf(m);
    ASSERT_NE(shown, nullptr);
    EXPECT_FALSE(arrowShown(*shown));
    auto [lo, hi] = extentOf(*shown);
    EXPECT_LE(hi.y, 720.0f + 0.5f);
    // Together with the check before it, this pins the label's top to the screen's edge, so a
    // shift larger than needed fails too.
    EXPECT_GT(hi.y, 720.0f - 2.0f) << "no further down than it has to";
    // The correction is vertical alone: x stays at 896.
    EXPECT_NEAR(shown->transform().position().x, 0.7f * 1280, 0.5f);
}

}  // namespace
}  // namespace tobbin

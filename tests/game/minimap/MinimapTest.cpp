// The radar on a small map panel built in code: where each marker's icon goes, how it fades on the
// rim, how the map turns, and what happens without a map, with two, and after the map is gone.

#include <gtest/gtest.h>

#include <cmath>

#include "game/minimap/InnerMap.h"
#include "game/minimap/MapArrow.h"
#include "game/minimap/MapCanvasController.h"
#include "game/minimap/MapMarker.h"
#include "game/minimap/MapPicture.h"
#include "game/minimap/MarkerGroup.h"
#include "game/minimap/MoveMap.h"
#include "platform/core/Log.h"
#include "platform/core/Runtime.h"
#include "platform/input/Input.h"
#include "platform/render/Camera.h"
#include "platform/services/Platform.h"
#include "platform/shooter/Health.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/Image.h"
#include "platform/ui/RectTransform.h"
#include "support/RuntimeFixture.h"

namespace tobbin {
namespace {

constexpr float kInner = 180.0f;  // the round area's side: a radius of 90
constexpr float kIcon = 6.5f;     // the markers' default size
constexpr float kRim = kInner * 0.5f - kIcon * 0.5f;

int countLines(const char* text) {
    int n = 0;
    for (const auto& l : Log::lines())
        n += l.text.find(text) != std::string::npos ? 1 : 0;
    return n;
}

class MinimapTest : public testing::RuntimeTest {
protected:
    void SetUp() override {
        RuntimeTest::SetUp();
        Platform::setScreenSize(1280, 720);
        canvas = &Runtime::get().createObject("Canvas");
        canvas->addComponent<Canvas>();
        hero = &Runtime::get().createObject("Hero");
    }

    // A map panel: the round area with its group of icons, and the arrow.
    MapCanvasController& makeMap(bool withChildren = true) {
        GameObject& panel = Runtime::get().createObject("Map", canvas);
        panel.setActive(false);
        panel.addComponent<RectTransform>().sizeDelta = vec2(200.0f);
        if (withChildren) {
            GameObject& inner = Runtime::get().createObject("InnerMap", &panel);
            inner.addComponent<RectTransform>().sizeDelta = vec2(kInner);
            inner.addComponent<InnerMap>();
            GameObject& group = Runtime::get().createObject("MarkerGroup", &inner);
            group.addComponent<RectTransform>().sizeDelta = vec2(kInner);
            group.addComponent<MarkerGroup>();
            GameObject& arrow = Runtime::get().createObject("Arrow", &panel);
            arrow.addComponent<Image>();
            arrow.addComponent<MapArrow>();
        }
        auto& map = panel.addComponent<MapCanvasController>();
        map.playerTransform = Ref<Transform>(&hero->transform());
        panel.setActive(true);
        return map;
    }

    MapMarker& marker(vec3 position, const char* name = "Tracked") {
        GameObject& o = Runtime::get().createObject(name);
        o.transform().setPosition(position);
        auto& m = o.addComponent<MapMarker>();
        m.markerSprite = TextureRef(Texture::find("Circle"));
        return m;
    }

    static vec2 iconAt(MapMarker& m) { return vec2(m.markerImage->transform().localPosition()); }

    GameObject* canvas = nullptr;
    GameObject* hero = nullptr;
};

TEST_F(MinimapTest, IconsSitAtTheirGroundBearingAndDistanceAndHideBeyondTheReach) {
    makeMap();
    hero->transform().setPosition(vec3(100.0f, 0.0f, 50.0f));
    struct Case {
        vec3 offset;
        bool visible;
        vec2 icon;
    };
    const Case cases[] = {
        {{5, 0, 0}, true, {kRim * 0.5f, 0}},              // half-way to the usable rim
        {{0, 4, -5}, true, {0, -kRim * 0.5f}},            // world -z is map down; height ignored
        {{-3, 0, 4}, true, {-kRim * 0.3f, kRim * 0.4f}},  // 5 away on a diagonal
        {{10, 0, 0}, true, {kRim, 0}},                    // at the reach: on the rim
        {{10.5f, 0, 0}, false, {0, 0}},                   // beyond it: hidden
        {{0, 7, 0}, true, {0, 0}},                        // straight above: the centre, no bearing
        {{0, -3, 0}, true, {0, 0}},                       // straight below
    };
    std::vector<MapMarker*> markers;
    for (const Case& c : cases)
        markers.push_back(&marker(hero->transform().position() + c.offset));
    frames(2);
    for (size_t i = 0; i < markers.size(); ++i) {
        MapMarker& m = *markers[i];
        ASSERT_TRUE(m.markerImage) << "case " << i;
        EXPECT_EQ(m.isVisible(), cases[i].visible) << "case " << i;
        if (!cases[i].visible) continue;
        vec2 at = iconAt(m);
        EXPECT_FALSE(std::isnan(at.x) || std::isnan(at.y)) << "case " << i;
        EXPECT_NEAR(at.x, cases[i].icon.x, 1e-3f) << "case " << i;
        EXPECT_NEAR(at.y, cases[i].icon.y, 1e-3f) << "case " << i;
    }
}

TEST_F(MinimapTest, PinnedIconsFadeWithDistanceDownToTheLeastOpacity) {
    auto& map = makeMap();
    map.hideOutOfRadius = false;
    map.maxRadarDistance = 20.0f;  // R = 10, pinned up to 20
    struct Case {
        bool useOpacity;
        float distance;
        bool visible;
        float opacity;
        float fromCentre;
    };
    const Case cases[] = {
        {true, 15.0f, true, 0.5f, kRim},   {true, 19.0f, true, 0.3f, kRim},
        {true, 21.0f, false, 0.0f, 0.0f},  {true, 8.0f, true, 1.0f, kRim * 0.8f},
        {false, 15.0f, true, 1.0f, kRim},  {false, 19.9f, true, 1.0f, kRim},
        {false, 20.5f, false, 0.0f, 0.0f},
    };
    for (const Case& c : cases) {
        map.useOpacity = c.useOpacity;
        auto& m = marker(vec3(0.0f, 0.0f, c.distance));
        frames(2);
        SCOPED_TRACE(::testing::Message() << "distance " << c.distance << " useOpacity " << c.useOpacity);
        EXPECT_EQ(m.isVisible(), c.visible);
        if (c.visible) {
            EXPECT_NEAR(m.markerImage->color.w, c.opacity, 1e-4f);
            EXPECT_EQ(vec3(m.markerImage->color), vec3(1.0f));
            EXPECT_NEAR(glm::length(iconAt(m)), c.fromCentre, 1e-3f);
        }
        destroy(m.gameObject());
        frames(1);
    }
}

TEST_F(MinimapTest, ARadarWithoutReachPlacesNothing) {
    auto& map = makeMap();
    map.radarDistance = 0.0f;
    map.hideOutOfRadius = false;
    auto& near = marker(vec3(0.0f, 2.0f, 0.0f));
    auto& far = marker(vec3(3.0f, 0.0f, 0.0f));
    frames(3);
    EXPECT_FALSE(near.isVisible());
    EXPECT_FALSE(far.isVisible());
    EXPECT_EQ(iconAt(near), vec2(0.0f));
    EXPECT_EQ(map.unitsPerWorld(kIcon), 0.0f);
}

TEST_F(MinimapTest, AnInactiveMarkerStaysHiddenUntilItTakesPartAgain) {
    makeMap();
    auto& m = marker(vec3(2.0f, 0.0f, 0.0f));
    frames(2);
    ASSERT_TRUE(m.isVisible());
    m.isActive = false;
    for (int i = 0; i < 5; ++i) {
        frames(1);
        EXPECT_FALSE(m.isVisible()) << "frame " << i;
        m.show();  // whoever shows it, the next frame hides it again
    }
    m.isActive = true;
    frames(1);
    EXPECT_TRUE(m.isVisible());

    // Switched off with its object, the icon leaves the map; destroyed, the icon goes with it.
    m.gameObject().setActive(false);
    frames(1);
    EXPECT_FALSE(m.isVisible());
    GameObject* icon = &m.markerImage->gameObject();
    Ref<GameObject> iconRef(icon);
    destroy(m.gameObject());
    frames(1);
    EXPECT_FALSE(iconRef);
}

TEST_F(MinimapTest, ADeadCharactersMarkerLeavesTheRadarAndTheBigMap) {
    makeMap();
    auto& m = marker(vec3(2.0f, 0.0f, 0.0f), "Gangster");
    auto& health = m.gameObject().addComponent<Health>();
    m.hideWhenDead = true;
    frames(2);
    ASSERT_TRUE(m.isVisible());
    EXPECT_TRUE(m.shownOnBigMap());
    health.die();
    frames(1);
    EXPECT_FALSE(m.isVisible());
    EXPECT_FALSE(m.shownOnBigMap());
}

TEST_F(MinimapTest, TheArrowOrTheMapTurnsWithTheHeroAndIconsStayUpright) {
    auto& map = makeMap();
    hero->transform().setRotation(glm::angleAxis(glm::radians(90.0f), vec3(0, 1, 0)));  // facing +x
    ASSERT_NEAR(hero->transform().forward().x, 1.0f, 1e-5f);
    auto& ahead = marker(vec3(5.0f, 0.0f, 0.0f));
    auto& arrow = *map.mapArrow;

    // Fixed map: north up, the arrow turned to the hero's heading (pointing right).
    frames(2);
    vec3 arrowUp = arrow.transform().rotation() * vec3(0, 1, 0);
    EXPECT_NEAR(arrowUp.x, 1.0f, 1e-4f);
    EXPECT_NEAR(arrowUp.y, 0.0f, 1e-4f);

    // Turning map: the heading is up, so the marker ahead is at the top; the arrow and the icons
    // stay upright on screen.
    map.rotateMap = true;
    frames(2);
    vec3 centre = map.transform().position();
    vec3 icon = ahead.markerImage->transform().position();
    EXPECT_NEAR(icon.x, centre.x, 1e-3f);
    EXPECT_GT(icon.y, centre.y + kRim * 0.4f);
    vec3 iconUp = ahead.markerImage->transform().rotation() * vec3(0, 1, 0);
    EXPECT_NEAR(iconUp.y, 1.0f, 1e-4f);
    arrowUp = arrow.transform().rotation() * vec3(0, 1, 0);
    EXPECT_NEAR(arrowUp.y, 1.0f, 1e-4f);
}

TEST_F(MinimapTest, WithoutAMapOrWithTwoMarkersLeaveTheirObjectsAloneAndAskOnce) {
    auto& lone = marker(vec3(1.0f, 0.0f, 0.0f), "Lone");
    Ref<GameObject> tracked(&lone.gameObject());
    frames(30);
    EXPECT_TRUE(tracked);
    EXPECT_FALSE(lone.markerImage);
    EXPECT_EQ(countLines("You should add Map prefab to your canvas"), 1);
    EXPECT_EQ(Runtime::get().scene().findAll("Marker").size(), 0u);

    // A map turns up: the marker gets its icon there.
    makeMap();
    frames(2);
    ASSERT_TRUE(lone.markerImage);
    EXPECT_TRUE(lone.isVisible());

    // Two maps: no map at all, said once; no new icons, nothing destroyed.
    makeMap();
    MapCanvasController::_instance.reset();
    auto& second = marker(vec3(2.0f, 0.0f, 0.0f), "Second");
    Ref<GameObject> secondTracked(&second.gameObject());
    frames(30);
    EXPECT_EQ(countLines("You have more than one MapCanvasController in the scene."), 1);
    EXPECT_TRUE(secondTracked);
    EXPECT_FALSE(second.markerImage);
}

TEST_F(MinimapTest, ADestroyedMapIsForgottenAndTheNextOneFound) {
    auto& first = makeMap();
    auto& m = marker(vec3(3.0f, 0.0f, 0.0f));
    frames(2);
    ASSERT_EQ(MapCanvasController::Instance(), &first);
    destroy(first.gameObject());
    frames(1);
    EXPECT_EQ(MapCanvasController::_instance.get(), nullptr);
    EXPECT_FALSE(m.markerImage);  // the icon went with the old map's group

    auto& second = makeMap();
    frames(2);
    EXPECT_EQ(MapCanvasController::Instance(), &second);
    ASSERT_TRUE(m.markerImage);
    EXPECT_TRUE(m.markerImage->gameObject().isDescendantOf(second.gameObject()));
    EXPECT_NEAR(iconAt(m).x, kRim * 0.3f, 1e-3f);

    // A new scene (a restart, the next level) finds its own map, never the old one.
    Runtime::get().setScene(std::make_unique<Scene>("Next"));
    EXPECT_EQ(MapCanvasController::_instance.get(), nullptr);
    canvas = &Runtime::get().createObject("Canvas");
    canvas->addComponent<Canvas>();
    hero = &Runtime::get().createObject("Hero");
    auto& third = makeMap();
    EXPECT_EQ(MapCanvasController::Instance(), &third);
}

TEST_F(MinimapTest, APanelWithoutItsPartsSaysWhichAreMissingAndGoesOn) {
    auto& map = makeMap(false);
    auto& m = marker(vec3(1.0f, 0.0f, 0.0f));
    frames(3);
    EXPECT_TRUE(Log::contains("InnerMap component is missing from children"));
    EXPECT_TRUE(Log::contains("MapArrow component is missing from children"));
    EXPECT_TRUE(Log::contains("MerkerGroup component is missing. It must be a child of InnerMap"));
    EXPECT_EQ(map.innerMapRadius, 0.0f);
    EXPECT_FALSE(m.markerImage);
    EXPECT_TRUE(m.isAttached());
}

TEST_F(MinimapTest, TheRadarPictureLiesUnderTheIcons) {
    auto& map = makeMap();
    map.radarDistance = 40.0f;
    hero->transform().setPosition(vec3(120.0f, 0.0f, -60.0f));
    GameObject& pictureObject = Runtime::get().createObject(
        "Picture", map.InnerMapComponent() ? &map.InnerMapComponent()->gameObject() : nullptr);
    pictureObject.setActive(false);
    auto& rect = pictureObject.addComponent<RectTransform>();
    rect.sizeDelta = vec2(kInner);
    auto& picture = pictureObject.addComponent<MapPicture>();
    picture.picture = TextureRef(Texture::find("Checker"));
    picture.worldMin = vec2(0.0f, -200.0f);
    picture.worldMax = vec2(400.0f, 200.0f);
    picture.radar = Ref<MapCanvasController>(&map);
    picture.markerSize = kIcon;
    pictureObject.setActive(true);
    auto& east = marker(vec3(140.0f, 0.0f, -60.0f));  // 20 east of the hero
    frames(2);

    UiDrawList list;
    UiDrawContext ctx;
    ctx.list = &list;
    picture.populate(ctx);
    ASSERT_GE(list.vertices.size(), 3u);
    // The centre of the disc shows the hero's ground, and the ground under the icon (screen point
    // to local, local to ground at the map's scale) is the marker's.
    EXPECT_NEAR(glm::length(list.vertices[0].uv - picture.uvOf(vec2(120.0f, -60.0f))), 0.0f, 1e-5f);
    vec2 iconLocal = iconAt(east);
    float k = map.unitsPerWorld(kIcon);
    ASSERT_GT(k, 0.0f);
    vec2 ground = vec2(120.0f, -60.0f) + iconLocal / k;
    EXPECT_NEAR(ground.x, 140.0f, 1e-3f);
    EXPECT_NEAR(ground.y, -60.0f, 1e-3f);
    // The rim vertex straight east is that many world units away on the picture.
    float radius = kInner * 0.5f;
    EXPECT_NEAR(glm::length(list.vertices[1].uv - picture.uvOf(vec2(120.0f + radius / k, -60.0f))), 0.0f,
                1e-5f);
}

TEST_F(MinimapTest, TheBigMapShowsTheGroundItsCameraFramesWithTheHeroAndTheLivingMarkers) {
    GameObject& camObject = Runtime::get().createObject("BigMapCamera");
    camObject.transform().setPosition(vec3(100.0f, 300.0f, 50.0f));
    auto& cam = camObject.addComponent<Camera>();
    cam.setEnabled(false);
    cam.orthographicSize = 50.0f;  // 100 world units over the picture's 100 UI units: one to one
    GameObject& pictureObject = Runtime::get().createObject("BigMap", canvas);
    pictureObject.setActive(false);
    pictureObject.addComponent<RectTransform>().sizeDelta = vec2(200.0f, 100.0f);
    auto& picture = pictureObject.addComponent<MapPicture>();
    picture.picture = TextureRef(Texture::find("Checker"));
    picture.worldMin = vec2(0.0f);
    picture.worldMax = vec2(400.0f);
    picture.view = Ref<Camera>(&cam);
    picture.hero = Ref<Transform>(&hero->transform());
    picture.heroSprite = TextureRef(Texture::find("Arrow"));
    picture.iconSize = 10.0f;
    pictureObject.setActive(true);
    hero->transform().setPosition(vec3(80.0f, 0.0f, 40.0f));
    marker(vec3(130.0f, 0.0f, 50.0f), "East");
    auto& dead = marker(vec3(90.0f, 0.0f, 60.0f), "Dead");
    dead.hideWhenDead = true;
    dead.gameObject().addComponent<Health>().die();
    marker(vec3(250.0f, 0.0f, 50.0f), "Outside");
    frames(1);

    UiDrawList list;
    UiDrawContext ctx;
    ctx.list = &list;
    picture.populate(ctx);
    // The picture, one icon (the dead one and the one off the frame are left out), the hero.
    ASSERT_EQ(list.vertices.size(), 12u);
    vec2 centre = vec2(pictureObject.transform().position());
    auto middleOf = [&](size_t first) {
        vec2 sum(0.0f);
        for (size_t i = first; i < first + 4; ++i)
            sum += list.vertices[i].position;
        return sum * 0.25f;
    };
    EXPECT_NEAR(glm::length(list.vertices[0].uv - picture.uvOf(vec2(0.0f, 0.0f))), 0.0f,
                1e-5f);  // bottom left
    EXPECT_NEAR(glm::length(middleOf(4) - (centre + vec2(30.0f, 0.0f))), 0.0f, 1e-3f);
    EXPECT_NEAR(glm::length(middleOf(8) - (centre + vec2(-20.0f, -10.0f))), 0.0f, 1e-3f);
    EXPECT_EQ(list.batches.back().texture, picture.heroSprite.texture);
}

TEST_F(MinimapTest, DraggingTheBigMapMovesItsCameraTheOtherWayWithinItsLimits) {
    GameObject& camObject = Runtime::get().createObject("BigMapCamera");
    camObject.transform().setPosition(vec3(0.0f, 300.0f, 0.0f));
    auto& cam = camObject.addComponent<Camera>();
    cam.setEnabled(false);
    GameObject& surface = Runtime::get().createObject("Surface", canvas);
    surface.setActive(false);
    surface.addComponent<RectTransform>().sizeDelta = vec2(1280.0f, 720.0f);
    surface.addComponent<Image>();
    auto& move = surface.addComponent<MoveMap>();
    move.bigMapView = Ref<Camera>(&cam);
    move.limitMin = vec2(-100.0f, -50.0f);
    move.limitMax = vec2(100.0f, 50.0f);
    surface.setActive(true);
    frames(1);
    EXPECT_EQ(move.currentStartPosition, vec3(0.0f, 300.0f, 0.0f));

    // 20 pixels right and 8 up at one canvas unit per pixel: 2 and 0.8 axis units, 25 world units each.
    Input::pointerDown(1, vec2(640.0f, 360.0f));
    frames(1);
    Input::pointerMove(1, vec2(660.0f, 368.0f));
    frames(1);
    vec3 p = cam.transform().position();
    EXPECT_NEAR(p.x, -50.0f, 1e-3f);
    EXPECT_NEAR(p.z, -20.0f, 1e-3f);
    EXPECT_EQ(p.y, 300.0f);
    // Far past the limits the camera stops at the edge, and coming back moves it at once.
    Input::pointerMove(1, vec2(700.0f, 400.0f));
    frames(1);
    EXPECT_NEAR(cam.transform().position().x, -100.0f, 1e-3f);
    EXPECT_NEAR(cam.transform().position().z, -50.0f, 1e-3f);
    Input::pointerMove(1, vec2(698.0f, 400.0f));
    frames(1);
    EXPECT_NEAR(cam.transform().position().x, -95.0f, 1e-3f);
    Input::pointerUp(1, vec2(698.0f, 400.0f));
    frames(1);
}

}  // namespace
}  // namespace tobbin

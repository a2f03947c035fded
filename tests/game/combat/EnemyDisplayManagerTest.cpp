// The enemy indicators with the game's own bar and arrow templates, a camera at the origin looking
// along +z and characters placed where the camera sees them at chosen viewport points.

#include <gtest/gtest.h>

#include <cmath>

#include "game/combat/EnemyDisplayManager.h"
#include "platform/core/Assets.h"
#include "platform/core/Runtime.h"
#include "platform/render/Camera.h"
#include "platform/services/Platform.h"
#include "platform/shooter/CharacterRoster.h"
#include "platform/shooter/Combatant.h"
#include "platform/shooter/Health.h"
#include "platform/shooter/HealthBar.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/RectTransform.h"
#include "support/RuntimeFixture.h"

namespace tobbin {
namespace {

// Checks where the manager puts its marks and when it swaps or drops them. The fixture builds a
// camera, a canvas and a manager, and a test adds characters at points worked back from the
// viewport. Then it runs a frame, in which the manager makes or updates its indicators, and reads
// them back through barOf and arrowOf. Expected places are viewport fractions times these two
// sizes, so they must agree with the screen size given to Platform in SetUp.
constexpr float kW = 1280.0f, kH = 720.0f;

// Owns no objects itself: the pointers below refer to things made in the Runtime by SetUp, so they
// hold just as long as the test's scene does.
class EnemyDisplayManagerTest : public testing::RuntimeTest {
protected:
    void SetUp() override {
        RuntimeTest::SetUp();
        Assets::setRoot(std::filesystem::path(TOBBIN_SOURCE_ASSETS));
        Platform::setScreenSize(1280, 720);
        GameObject& camObject = Runtime::get().createObject("Main Camera");
        camObject.setTag("MainCamera");
        cam = &camObject.addComponent<Camera>();
        GameObject& canvas = Runtime::get().createObject("Canvas");
        canvas.addComponent<Canvas>();
        GameObject& holder = Runtime::get().createObject("EnemyIndicators", &canvas);
        // The holder stays off until both templates are set, so the manager first becomes active
        // with its prototypes in place.
        holder.setActive(false);
        holder.addComponent<RectTransform>();
        manager = &holder.addComponent<EnemyDisplayManager>();
        manager->HealthPrototype = TemplateRef{"EnemyHealthBar"};
        manager->ArrowPrototype = TemplateRef{"EnemyArrow"};
        holder.setActive(true);
        // The hero stands 2 behind the camera, so if he were marked at all it would be with an
        // arrow. The test without a player relies on this.
        hero = &character("Hero", 0, vec3(0.0f, 0.0f, -2.0f));
        manager->Player = Ref<Combatant>(hero->getComponent<Combatant>());
    }

    // Gives the object both Health and a Combatant, which the manager needs before it marks
    // anyone. Side 0 is the hero's, and the enemies here use 1.
    GameObject& character(const char* name, int side, vec3 at) {
        GameObject& o = Runtime::get().createObject(name);
        o.transform().setPosition(at);
        o.addComponent<Health>();
        o.addComponent<Combatant>().side = side;
        return o;
    }
    // In front of the camera, 10 away, at this viewport point (which may lie off the screen).
    vec3 inFront(vec2 viewport) const { return cam->viewportToWorldPoint(vec3(viewport, 10.0f)); }
    // Behind the camera, where the mirrored viewport point (the one the arrows use) is this.
    vec3 behind(vec2 mirrored) const {
        // Negating a point works because the camera sits at the origin: it flips x, y and depth
        // together. For the mirrored point (0.3, 0.6) it takes (0.7, 0.4) in front and negates it.
        // Projection divides by the now negative depth and gives (0.7, 0.4) again, whose mirror is
        // (0.3, 0.6).
        return -cam->viewportToWorldPoint(vec3(vec2(1.0f) - mirrored, 10.0f));
    }

    static vec2 screenOf(GameObject& indicator) { return vec2(indicator.transform().position()); }
    // Degrees counter-clockwise from straight up, taken from where the indicator's own up axis
    // points: up is 0, left is 90, right is -90.
    static float turnOf(GameObject& indicator) {
        vec3 up = indicator.transform().rotation() * vec3(0, 1, 0);
        return glm::degrees(std::atan2(-up.x, up.y));
    }

    Camera* cam = nullptr;
    EnemyDisplayManager* manager = nullptr;
    GameObject* hero = nullptr;
};

TEST_F(EnemyDisplayManagerTest, AnEnemyInSightHasABarOverHimAndNoArrow) {
    GameObject& enemy = character("Enemy", 1, inFront({0.5f, 0.4f}));
    frames(1);
    GameObject* bar = manager->barOf(enemy);
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(manager->arrowOf(enemy), nullptr);
    EXPECT_EQ(manager->barOf(*hero), nullptr);  // the hero's side is not marked
    EXPECT_NEAR(screenOf(*bar).x, 0.5f * kW, 0.5f);
    // The bar floats a tenth of the screen height above the enemy's point: 288 + 72 = 360 pixels.
    EXPECT_NEAR(screenOf(*bar).y, 0.4f * kH + 0.1f * kH, 0.5f);
    // The bar shows this enemy's health.
    auto* widget = bar->getComponentInChildren<HealthBar>(true);
    ASSERT_NE(widget, nullptr);
    EXPECT_EQ(widget->target.tryGet(), &enemy);
    EXPECT_TRUE(bar->isDescendantOf(manager->gameObject()));
}

// Each coordinate is clamped by itself to the band from 0.05 to 0.95, and the turn follows from
// which sides were passed, not from the true bearing. The first case lies 1024 pixels right and
// 504 up from the middle, a bearing of about -64 degrees, yet its arrow turns exactly -45.
TEST_F(EnemyDisplayManagerTest, ArrowsSitOnTheEdgeTurnedTowardsTheEnemy) {
    struct Case {
        const char* what;
        vec3 at;
        vec2 screen;  // viewport units
        float turn;
    };
    // An enemy behind whose mirrored point is inside the band keeps that point and a turn of 0.
    // The last two cases are on the screen, but so near its border (0.995 and 0.996) that they get
    // an arrow instead of a bar.
    const Case cases[] = {
        {"top right, off screen", inFront({1.3f, 1.2f}), {0.95f, 0.95f}, -45.0f},
        {"bottom left, off screen", inFront({-0.4f, -0.2f}), {0.05f, 0.05f}, 135.0f},
        {"right edge", inFront({1.6f, 0.5f}), {0.95f, 0.5f}, -90.0f},
        {"below", inFront({0.5f, -0.5f}), {0.5f, 0.05f}, 180.0f},
        {"behind, mirrored inside the band", behind({0.3f, 0.6f}), {0.3f, 0.6f}, 0.0f},
        {"behind on the right: the arrow on the left", behind({-0.3f, 0.5f}), {0.05f, 0.5f}, 90.0f},
        {"on screen within 1 % of the top", inFront({0.5f, 0.995f}), {0.5f, 0.95f}, 0.0f},
        {"on screen within 1 % of the right", inFront({0.996f, 0.5f}), {0.95f, 0.5f}, -90.0f},
    };
    // Filled in the order of the cases, so one index serves both. All enemies share a single
    // frame, which also shows that their arrows do not disturb each other.
    std::vector<GameObject*> enemies;
    for (const Case& c : cases)
        enemies.push_back(&character(c.what, 1, c.at));
    frames(1);
    for (size_t i = 0; i < enemies.size(); ++i) {
        SCOPED_TRACE(cases[i].what);
        EXPECT_EQ(manager->barOf(*enemies[i]), nullptr);
        GameObject* arrow = manager->arrowOf(*enemies[i]);
        ASSERT_NE(arrow, nullptr);
        EXPECT_NEAR(screenOf(*arrow).x, cases[i].screen.x * kW, 0.5f);
        EXPECT_NEAR(screenOf(*arrow).y, cases[i].screen.y * kH, 0.5f);
        // The remainder wraps the difference into -180 to 180, so an arrow pointing down passes
        // whether its turn reads as 180 or -180.
        EXPECT_NEAR(std::remainder(turnOf(*arrow) - cases[i].turn, 360.0f), 0.0f, 0.01f);
    }
    EXPECT_EQ(manager->arrowCount(), static_cast<int>(enemies.size()));
}

TEST_F(EnemyDisplayManagerTest, AnEnemyChangesFromBarToArrowInOneFrameAndLosesBothWhenHeDies) {
    GameObject& enemy = character("Enemy", 1, inFront({0.5f, 0.5f}));
    frames(1);
    // A Ref, not a plain pointer, because it turns false once the bar is destroyed and can then
    // still be asked.
    Ref<GameObject> bar(manager->barOf(enemy));
    ASSERT_TRUE(bar);
    enemy.transform().setPosition(inFront({1.5f, 0.5f}));
    frames(1);
    EXPECT_EQ(manager->barOf(enemy), nullptr);
    EXPECT_NE(manager->arrowOf(enemy), nullptr);
    EXPECT_FALSE(bar);  // destroyed at the end of the same frame
    enemy.transform().setPosition(inFront({0.5f, 0.5f}));
    frames(1);
    EXPECT_NE(manager->barOf(enemy), nullptr);
    EXPECT_EQ(manager->arrowOf(enemy), nullptr);

    enemy.getComponent<Health>()->die();
    frames(1);
    EXPECT_EQ(manager->barCount(), 0);
    EXPECT_EQ(manager->arrowCount(), 0);
    // Indicators are children of the manager's object, so a count of zero proves the objects
    // themselves went, not just the manager's entries for them.
    EXPECT_EQ(manager->gameObject().childCount(), 0u);
}

TEST_F(EnemyDisplayManagerTest, WithoutAPlayerEveryCharacterIsMarkedTheHeroToo) {
    GameObject& enemy = character("Enemy", 1, inFront({0.5f, 0.5f}));
    // With no player there is no side to spare, so the hero is marked like the others.
    manager->Player = nullptr;
    frames(1);
    EXPECT_NE(manager->barOf(enemy), nullptr);
    EXPECT_NE(manager->arrowOf(*hero), nullptr);  // behind the camera
    // A character without an actor is never marked.
    GameObject& bare = Runtime::get().createObject("Bare");
    bare.transform().setPosition(inFront({0.4f, 0.5f}));
    bare.addComponent<Health>();
    frames(1);
    EXPECT_EQ(manager->barOf(bare), nullptr);
    EXPECT_EQ(manager->arrowOf(bare), nullptr);
}

TEST_F(EnemyDisplayManagerTest, WithoutABarTemplateEveryEnemyGetsAnArrowAndWithoutEitherNothing) {
    GameObject& seen = character("Seen", 1, inFront({0.5f, 0.5f}));
    GameObject& unseen = character("Unseen", 1, inFront({-1.0f, 0.5f}));
    // Cleared before the first frame, so no bar is ever made in this test.
    manager->HealthPrototype = TemplateRef{};
    frames(1);
    EXPECT_EQ(manager->barCount(), 0);
    ASSERT_NE(manager->arrowOf(seen), nullptr);
    // Seen from the middle of the view, the enemy is past no side, so the substitute arrow stays
    // upright.
    EXPECT_NEAR(turnOf(*manager->arrowOf(seen)), 0.0f, 0.01f);
    EXPECT_NE(manager->arrowOf(unseen), nullptr);
    // The arrows already exist here. Taking the template away must remove them within the next
    // frame, not merely stop new ones.
    manager->ArrowPrototype = TemplateRef{};
    frames(1);
    EXPECT_EQ(manager->arrowCount(), 0);
    EXPECT_EQ(manager->gameObject().childCount(), 0u);
}

}  // namespace
}  // namespace tobbin

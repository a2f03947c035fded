// The fight's feedback: the hit and kill markers over the crosshair and the wound arc, in the
// game scene with its own HUD (the hero's real gun, a gangster of the levels), and the arc's turn
// and the flinch of a struck body on small fixtures.

#include <gtest/gtest.h>

#include <cmath>

#include "game/combat/CombatFeedback.h"
#include "game/combat/HitFlinch.h"
#include "game/flow/GameManager.h"
#include "game/flow/LevelSelectionManager.h"
#include "game/hero/GameHealth.h"
#include "platform/core/Screen.h"
#include "platform/render/Camera.h"
#include "platform/shooter/BodyMotor.h"
#include "platform/shooter/Combatant.h"
#include "platform/shooter/Firearm.h"
#include "platform/shooter/FollowCamera.h"
#include "support/GameFixture.h"

namespace tobbin {
namespace {

class CombatFeedbackSceneTest : public testing::GameTest {
protected:
    void SetUp() override {
        GameTest::SetUp();
        ASSERT_TRUE(Runtime::get().loadScene("LevelSelection"));
        frames(1);
        LevelSelectionManager::instance->selectedLevelNumber = 1;
        ASSERT_TRUE(Runtime::get().loadScene("GamePlay"));
        frames(2);
        feedback = CombatFeedback::current();
        ASSERT_NE(feedback, nullptr);
        hero = GameManager::instance->tobbin.tryGet();
        ASSERT_NE(hero, nullptr);
        motor = hero->getComponent<BodyMotor>();
        ASSERT_NE(motor, nullptr);
        ASSERT_TRUE(motor->equipWeapon(0));  // the pistol
        frames(1);
        gun = motor->currentWeapon();
        ASSERT_NE(gun, nullptr);
        gun->spread = 0.0f;
    }
    // A gangster of the levels standing `ahead` metres in front of the hero, facing him.
    GameObject& gangster(float ahead) {
        const Transform& h = hero->transform();
        vec3 at = h.position() + projectOnPlane(h.forward(), kUp) * ahead;
        GameObject* g = Runtime::get().instantiate("Gangster", at, lookRotation(h.position() - at));
        EXPECT_NE(g, nullptr);
        frames(2);
        return *g;
    }
    // One shot of the hero's gun from the camera along `direction`.
    void shoot(const vec3& direction) {
        while (!gun->isReady())
            frames(1);
        FollowCamera* cam = FollowCamera::main();
        ASSERT_TRUE(gun->fire(cam->aimOrigin(), direction, hero->getComponent<Combatant>()));
    }
    vec3 towardsChest(const GameObject& who) const {
        return who.transform().position() + vec3(0, 1.2f, 0) - FollowCamera::main()->aimOrigin();
    }

    CombatFeedback* feedback = nullptr;
    GameObject* hero = nullptr;
    BodyMotor* motor = nullptr;
    Firearm* gun = nullptr;
};

TEST_F(CombatFeedbackSceneTest, TheHerosHitFlashesTheMarkerAMissDoesNotAndAKillShowsItsOwn) {
    GameObject& target = gangster(8.0f);
    GameObject* hitMarker = feedback->hitMarker.tryGet();
    GameObject* killMarker = feedback->killMarker.tryGet();
    ASSERT_TRUE(hitMarker && killMarker);
    EXPECT_FALSE(hitMarker->activeSelf());

    // Wide of him, into the sky: no marker.
    shoot(towardsChest(target) + vec3(0, 30, 0));
    frames(1);
    EXPECT_EQ(feedback->hits, 0);
    EXPECT_FALSE(hitMarker->activeSelf());

    shoot(towardsChest(target));
    frames(1);
    EXPECT_EQ(feedback->hits, 1);
    EXPECT_TRUE(hitMarker->activeInHierarchy());
    EXPECT_FALSE(killMarker->activeSelf());
    // A flash, not a lasting mark.
    frames(static_cast<int>(feedback->markerTime * 60.0f) + 2);
    EXPECT_FALSE(hitMarker->activeSelf());

    // The shot that takes his last health shows the kill marker instead.
    Health* h = Health::of(target);
    ASSERT_NE(h, nullptr);
    h->health = 1.0f;
    shoot(towardsChest(target));
    frames(1);
    EXPECT_EQ(feedback->kills, 1);
    EXPECT_TRUE(killMarker->activeInHierarchy());
    EXPECT_FALSE(hitMarker->activeSelf());
    EXPECT_EQ(feedback->wounds, 0) << "the hero's own shots never count as his wounds";
}

TEST_F(CombatFeedbackSceneTest, AWoundTurnsTheArcTowardsTheShooterAndShakesTheView) {
    // A gangster standing to the hero's right as the camera sees it.
    FollowCamera* follow = FollowCamera::main();
    Camera* cam = follow->getComponent<Camera>();
    ASSERT_NE(cam, nullptr);
    vec3 right = projectOnPlane(cam->transform().right(), kUp);
    GameObject* shooter = Runtime::get().instantiate("Gangster", hero->transform().position() + glm::normalize(right) * 6.0f,
                                                     quat(1, 0, 0, 0));
    ASSERT_NE(shooter, nullptr);
    frames(1);
    HitRecord hit;
    hit.damage = 5.0f;
    hit.attacker = Ref<Combatant>(shooter->getComponent<Combatant>());
    hit.position = hero->transform().position() + vec3(0, 1.2f, 0);
    Health::of(*hero)->takeHit(hit);
    frames(1);
    EXPECT_EQ(feedback->wounds, 1);
    ASSERT_TRUE(feedback->arcShown());
    EXPECT_NEAR(feedback->damageTurn, -90.0f, 3.0f) << "on the right, as the view turns with the player";
    GameObject* arc = feedback->damageArc.tryGet();
    ASSERT_TRUE(arc && arc->activeInHierarchy());
    glm::ivec2 screen = Screen::size();
    EXPECT_GT(arc->transform().position().x, screen.x * 0.85f) << "at the right edge";
    EXPECT_GT(glm::length(cam->shakeOffset()), 0.0f) << "the wound jolts the camera";
    // The arc fades out.
    frames(static_cast<int>(feedback->arcTime * 60.0f) + 2);
    EXPECT_FALSE(arc->activeSelf());
}

TEST(CombatFeedbackArc, TurnsTowardsTheSourceAsSeenFromTheView) {
    const vec3 at(0, 0, 0), ahead(0, 0, 1), up(0, 1, 0);
    struct Case {
        const char* what;
        vec3 source, forward;
        float turn;
    };
    const Case cases[] = {
        {"ahead", {0, 5, 10}, ahead, 0.0f},
        {"right", {10, 0, 0}, ahead, -90.0f},
        {"left", {-10, 0, 0}, ahead, 90.0f},
        {"behind", {0, 0, -10}, ahead, 180.0f},
        {"ahead-right, view tilted down", {10, 0, 10}, glm::normalize(vec3(0, -0.5f, 1)), -45.0f},
        {"where he stands: no turn", {0, 3, 0}, ahead, 0.0f},
        {"looking straight down: the top of the screen leads", {0, 0, 10}, {0, -1, 0}, 0.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Straight down, the view's up is its heading (+z here).
        vec3 viewUp = c.forward.y < -0.99f ? vec3(0, 0, 1) : up;
        float turn = CombatFeedback::arcTurn(at, c.source, c.forward, viewUp);
        ASSERT_TRUE(std::isfinite(turn));
        EXPECT_NEAR(std::remainder(turn - c.turn, 360.0f), 0.0f, 0.01f);
    }
    // The wound's source: its attacker first, then a blast's centre, then out along the wound.
    HitRecord blast;
    blast.hitType = HitType::Explosion;
    blast.position = vec3(3, 0, 4);
    EXPECT_EQ(CombatFeedback::sourceOf(blast), vec3(3, 0, 4));
    HitRecord bullet;
    bullet.position = vec3(0, 1, 0);
    bullet.normal = vec3(0, 0, 2);
    EXPECT_EQ(CombatFeedback::sourceOf(bullet), vec3(0, 1, 1));
}

class HitFlinchTest : public testing::RuntimeTest {
protected:
    void SetUp() override {
        RuntimeTest::SetUp();
        body = &Runtime::get().createObject("Body");
        GameObject& hips = Runtime::get().createObject("hips", body);
        spine = &Runtime::get().createObject("spine", &hips);
        spine->transform().setLocalRotation(angleAxis(5.0f, kUp));
        health = &body->addComponent<Health>();
    }
    GameObject* body = nullptr;
    GameObject* spine = nullptr;
    Health* health = nullptr;
};

TEST_F(HitFlinchTest, TheChestBendsAwayFromTheShotAndComesBackToItsPose) {
    const quat pose = spine->transform().localRotation();
    // A shot from ahead (travelling along -z towards a body facing +z) bends the chest back.
    HitFlinch* f = HitFlinch::kick(*body, vec3(0, 0, -1));
    ASSERT_NE(f, nullptr);
    float most = 0.0f;
    float leanBack = 0.0f;
    for (int i = 0; i < 30; ++i) {
        frames(1);
        float bent = angleBetween(spine->transform().localRotation(), pose);
        ASSERT_TRUE(std::isfinite(bent));
        if (bent > most) {
            most = bent;
            leanBack = (spine->transform().rotation() * kUp).z;
        }
    }
    EXPECT_GT(most, 0.5f * f->peak);
    EXPECT_LE(most, f->peak + 0.01f);
    EXPECT_LT(leanBack, -0.05f) << "the chest goes back, away from the shot";
    EXPECT_FALSE(f->flinching());
    EXPECT_TRUE(approximately(spine->transform().localRotation(), pose)) << "and returns to the pose";
    // A second hit on the same body starts over; a body without the bone is left alone.
    EXPECT_EQ(HitFlinch::kick(*body, vec3(1, 0, 0)), f);
    GameObject& bare = Runtime::get().createObject("Bare");
    EXPECT_EQ(HitFlinch::kick(bare, vec3(0, 0, 1)), nullptr);
}

TEST_F(HitFlinchTest, ADeadBodyDoesNotFlinchAndAShotStraightDownBendsWithoutNaN) {
    HitFlinch::kick(*body, vec3(0, -1, 0));
    frames(3);
    quat bent = spine->transform().localRotation();
    EXPECT_TRUE(std::isfinite(bent.x) && std::isfinite(bent.y) && std::isfinite(bent.z) && std::isfinite(bent.w));
    // Once he is dead his bones are the ragdoll's: a hit on the body moves none of them.
    health->die();
    frames(2);
    quat lying = spine->transform().localRotation();
    HitFlinch::kick(*body, vec3(0, 0, 1));
    frames(5);
    EXPECT_TRUE(approximately(spine->transform().localRotation(), lying));
}

}  // namespace
}  // namespace tobbin

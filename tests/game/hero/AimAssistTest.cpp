// The soft lock of touch aiming on a small fixture: a hero with his follow camera, and characters
// placed at chosen angles from the crosshair.

#include <gtest/gtest.h>

#include <cmath>

#include "game/hero/AimAssist.h"
#include "platform/input/Input.h"
#include "platform/physics/BoxCollider.h"
#include "platform/render/Camera.h"
#include "platform/shooter/Combatant.h"
#include "platform/shooter/FollowCamera.h"
#include "platform/shooter/Health.h"
#include "support/RuntimeFixture.h"

namespace tobbin {
namespace {

// Places characters at known angles from the crosshair and checks whom the aim assist picks and
// how far it turns the follow camera. The camera ignores input here, so a change of yaw or pitch
// can only come from the assist. The assist alters the camera's angles, but the aim direction
// follows in the camera's own step, which is why the tests run a frame before measuring again.
// Side 0 is the hero's own and side 1 the enemy's.
class AimAssistTest : public testing::RuntimeTest {
protected:
    void SetUp() override {
        RuntimeTest::SetUp();
        hero = &character("Hero", 0, vec3(0.0f));
        assist = &hero->addComponent<AimAssist>();
        GameObject& camObject = Runtime::get().createObject("Main Camera");
        // Target, input and pitch are set while the object is inactive, so the camera's first
        // active frame already looks level at the hero.
        camObject.setActive(false);
        camObject.addComponent<Camera>();
        cam = &camObject.addComponent<FollowCamera>();
        cam->target = Ref<Transform>(&hero->transform());
        cam->readInput = false;
        cam->pitch = 0.0f;
        camObject.setActive(true);
        frames(1);
    }
    GameObject& character(const char* name, int side, vec3 at) {
        GameObject& o = Runtime::get().createObject(name);
        o.transform().setPosition(at);
        o.addComponent<Health>();
        o.addComponent<Combatant>().side = side;
        return o;
    }
    // A character whose chest lies `degrees` to the right of the crosshair, `distance` away.
    GameObject& offAim(const char* name, int side, float degrees, float distance = 20.0f) {
        // With the pitch at 0 the aim is level, so turning it about the vertical axis by some
        // degrees gives exactly that angle from the crosshair. On a steep aim the same turn would
        // give a smaller angle.
        vec3 dir = angleAxis(degrees, kUp) * cam->aimDirection();
        vec3 chest = cam->aimOrigin() + dir * distance;
        // The assist aims at the chest, while a character is placed by its position, so the chest
        // height is taken off to bring the chest onto the wanted line.
        return character(name, side, chest - vec3(0.0f, assist->chestHeight, 0.0f));
    }

    GameObject* hero = nullptr;
    AimAssist* assist = nullptr;
    FollowCamera* cam = nullptr;
};

TEST_F(AimAssistTest, PullsTowardsAnEnemyInTheConeAndNoOtherOne) {
    struct Case {
        const char* what;
        float degrees;
        int side;
        bool pulled;
    };
    const Case cases[] = {
        {"an enemy 5 degrees to the right", 5.0f, 1, true},
        {"an enemy 6 degrees to the left", -6.0f, 1, true},
        {"an enemy outside the cone", 25.0f, 1, false},
        {"an enemy behind the hero", 180.0f, 1, false},
        {"a friend near the crosshair", 3.0f, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A pulled case leaves the camera turned. Yaw goes back to 0 and a frame runs, so that
        // offAim measures the next angle from a fresh aim.
        cam->yaw = 0.0f;
        frames(1);
        GameObject& other = offAim(c.what, c.side, c.degrees);
        float before = angleBetween(cam->aimDirection(), other.transform().position() +
                                                             vec3(0, assist->chestHeight, 0) - cam->aimOrigin());
        GameObject* picked = assist->assist(*cam, 0.1f);
        frames(1);  // the camera turns in its own late step
        EXPECT_EQ(picked, c.pulled ? &other : nullptr);
        // The angle is worked out again from the camera's present origin, because a camera that
        // follows a target may shift as it turns.
        float after = angleBetween(cam->aimDirection(), other.transform().position() +
                                                            vec3(0, assist->chestHeight, 0) - cam->aimOrigin());
        if (c.pulled) {
            EXPECT_LT(after, before - 1.0f) << "the view drifts towards him";
            // The call stands for 0.1 s, so the turn may be at most a tenth of the strength in
            // degrees per second; half a degree is left as slack.
            EXPECT_LE(before - after, assist->strength * 0.1f + 0.5f) << "no faster than its strength";
        } else {
            EXPECT_EQ(cam->yaw, 0.0f);
        }
        // The character has to be gone before the next case, or an enemy left near the crosshair
        // would be picked in place of the new one.
        Runtime::get().destroy(other);
        frames(1);
    }
}

TEST_F(AimAssistTest, TheNearestToTheCrosshairWinsAndOneRightOnItLeavesTheViewStill) {
    GameObject& far = offAim("Far", 1, 7.0f);
    // "Near" is meant by angle: it stands 35 away but only 2 degrees off, against 20 away and 7
    // degrees off for the other. Choosing by distance would fail here.
    GameObject& near = offAim("Near", 1, -2.0f, 35.0f);
    EXPECT_EQ(assist->pick(cam->aimOrigin(), cam->aimDirection()), &near);
    Runtime::get().destroy(far);
    Runtime::get().destroy(near);
    frames(1);

    GameObject& onIt = offAim("OnIt", 1, 0.0f);
    float yaw = cam->yaw, pitch = cam->pitch;
    EXPECT_EQ(assist->assist(*cam, 0.1f), &onIt);
    // A target exactly on the crosshair leaves no direction to turn in, and normalising that zero
    // would give NaN angles, which the closeness checks alone explain poorly.
    EXPECT_TRUE(std::isfinite(cam->yaw) && std::isfinite(cam->pitch));
    EXPECT_NEAR(cam->yaw, yaw, 0.01f);
    EXPECT_NEAR(cam->pitch, pitch, 0.01f);
    // Nor does a character standing in the camera itself, or a zero aim.
    GameObject& inside = character("Inside", 1, cam->aimOrigin() - vec3(0, assist->chestHeight, 0));
    (void)inside;
    // Two enemies are still in the scene, so the empty result comes from the zero aim and not from
    // a lack of targets.
    EXPECT_EQ(assist->pick(cam->aimOrigin(), vec3(0.0f)), nullptr);
    EXPECT_EQ(AimAssist::pull(*cam, cam->aimOrigin(), 10.0f), 0.0f);
    EXPECT_TRUE(std::isfinite(cam->yaw) && std::isfinite(cam->pitch));
}

TEST_F(AimAssistTest, AWallBetweenKeepsTheViewFree) {
    GameObject& enemy = offAim("Enemy", 1, 4.0f);
    GameObject& wall = Runtime::get().createObject("Wall");
    // The wall stands halfway to the enemy. At 4 degrees the line of sight passes it about 0.7 to
    // the side, far inside its half width of 10.
    wall.transform().setPosition(cam->aimOrigin() + cam->aimDirection() * 10.0f);
    wall.addComponent<BoxCollider>().setSize(vec3(20.0f, 20.0f, 0.5f));
    frames(1);
    EXPECT_EQ(assist->pick(cam->aimOrigin(), cam->aimDirection()), nullptr);
    Runtime::get().destroy(wall);
    frames(1);
    // The same enemy is picked once the wall is gone, which shows that the wall alone was hiding
    // him.
    EXPECT_EQ(assist->pick(cam->aimOrigin(), cam->aimDirection()), &enemy);
}

TEST_F(AimAssistTest, OnlyAFingerAimsAMouseNever) {
    struct Case {
        const char* what;
        bool finger, mousePressed, lookButton;
        bool touch;
    };
    const Case cases[] = {
        {"nothing pressed", false, false, false, false},
        {"a finger", true, false, false, true},
        {"the mouse pressed on the screen", false, true, false, false},
        {"a finger with the mouse's look button held", true, false, true, false},
        {"a finger and the mouse pressed", true, true, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The cases never lift their pointers or keys, so each one starts by clearing what the
        // last left down.
        Input::reset();
        if (c.finger) Input::pointerDown(1, vec2(900, 300));
        if (c.mousePressed) Input::pointerDown(0, vec2(800, 300));
        if (c.lookButton) Input::pressKey(Input::mouseKeyName(1), true);
        frames(1);
        EXPECT_EQ(AimAssist::touchAiming(), c.touch);
    }
    Input::reset();
}

}  // namespace
}  // namespace tobbin

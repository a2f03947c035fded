// Weapon slots, enemy brains and the follow camera's shake.

#include <gtest/gtest.h>

#include "ShooterFixture.h"
#include "platform/core/Assets.h"
#include "platform/input/Input.h"
#include "platform/render/Camera.h"
#include "platform/shooter/EnemyBrain.h"
#include "platform/shooter/FollowCamera.h"
#include "platform/shooter/PlayerControls.h"

namespace tobbin {
namespace {

using testing::ShooterTest;

// Every case first equips slot 1, so an index of -1 afterwards shows that a gun was put away, not
// that none was ever drawn. Slots count from 1 and positions from 0: slot 2 gives index 1, while
// slot 3 with two guns lies past the end and gives -1, as do 0 and -2.
TEST_F(ShooterTest, SlotsEquipTheirLoadoutPositionAndZeroOrPastTheEndUnequips) {
    struct Case {
        int slot;
        int index;  // the Loadout position equipped afterwards, -1 unarmed
    };
    const Case cases[] = {{1, 0}, {2, 1}, {0, -1}, {3, -1}, {-2, -1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.slot);
        // Starts each case from an empty runtime, so the hero and guns of the case before can't
        // take part.
        Runtime::get().reset();
        auto& hero = character("Hero", {0, 0, 0}, 0, 0, [](GameObject& o) {
            auto& loadout = o.addComponent<Loadout>();
            loadout.items = {&gun(o), &gun(o)};
            o.addComponent<BodyMotor>();
            o.addComponent<PlayerControls>();
        });
        auto* controls = hero.getComponent<PlayerControls>();
        auto* loadout = hero.getComponent<Loadout>();
        // Arms the hero before the slot under test; the assertion stops the test here if that
        // fails, since the later check would prove nothing.
        controls->selectSlot(1);
        ASSERT_EQ(loadout->currentIndex, 0);
        controls->selectSlot(c.slot);
        EXPECT_EQ(loadout->currentIndex, c.index);
        // With an index of -1 no i matches, so both guns have to be inactive.
        for (int i = 0; i < 2; ++i)
            EXPECT_EQ(loadout->at(i)->gameObject().activeSelf(), i == c.index)
                << "only the equipped gun shows";
    }
}

TEST_F(ShooterTest, MadeWeaponsSitInTheWeaponPointAsItIsTurned) {
    // The root has to be set before the hero wakes, because his weapon is built from the
    // HeroPistol template.
    Assets::setRoot(std::filesystem::path(TOBBIN_SOURCE_ASSETS));
    // The hand hangs down when the weapons are made; the gun must still lie along the weapon
    // point, or it points at the sky once the arm comes up to aim.
    auto& hero = character("Hero", {0, 0, 0}, 0, 30, [](GameObject& o) {
        auto& hand = Runtime::get().createObject("weaponPointR", &o);
        hand.transform().setLocalPosition({0.3f, 1.0f, 0.0f});
        // A quarter turn about the right axis takes the hand's forward direction out of the
        // horizontal. A gun lined up with the hero's body would then miss the hand's forward by
        // about 1.41, the distance between unit vectors 90 degrees apart.
        hand.transform().setLocalRotation(angleAxis(90.0f, kRight));
        o.addComponent<Loadout>().weaponKinds = {TemplateRef{"HeroPistol"}};
    });
    Firearm* pistol = hero.getComponent<Loadout>()->at(0);
    ASSERT_NE(pistol, nullptr);
    GameObject* hand = hero.findInChildren("weaponPointR");
    // Both sides are world directions, so the hero's own yaw of 30 degrees is in each of them and
    // cancels out.
    EXPECT_LT(length(pistol->transform().forward() - hand->transform().forward()), 1e-4f);
    EXPECT_LT(length(pistol->transform().localPosition()), 1e-4f);
}

TEST_F(ShooterTest, AboveZeroWithoutALoadoutNothingHappens) {
    auto& hero = character("Hero", {0, 0, 0}, 0, 0, [](GameObject& o) {
        o.addComponent<BodyMotor>();
        o.addComponent<PlayerControls>();
    });
    auto* controls = hero.getComponent<PlayerControls>();
    // Slot 2 is a valid choice for a hero with two guns; here it must leave currentSlot at 0 and
    // the motor without a weapon.
    controls->selectSlot(2);
    EXPECT_EQ(controls->currentSlot, 0);
    EXPECT_EQ(hero.getComponent<BodyMotor>()->currentWeapon(), nullptr);
}

// The hero at the origin; an enemy 10 m ahead of him with his back turned.
TEST_F(ShooterTest, AnAlertedEnemyTurnsAndFiresOnlyWithALineOfSight) {
    struct Case {
        const char* what;
        bool alert;
        bool wall;
        bool fires;
    };
    const Case cases[] = {
        {"alerted, in the open", true, false, true},
        {"alerted, behind a wall", true, true, false},
        {"not alerted, looking away", false, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Runtime::get().reset();
        CharacterRoster::clear();
        // Runs the fixture's setup again so that this case has a ground box to stand on after the
        // reset.
        SetUp();
        auto& hero = character("Hero", {0, 0, 0}, 0);
        if (c.wall) {
            auto& wall = Runtime::get().createObject("Wall");
            // The wall is 3 high and centred at 1.5, so it reaches from the ground to 3 m, halfway
            // between the hero at z 0 and the enemy at z 10.
            wall.transform().setPosition({0, 1.5f, 5});
            wall.addComponent<BoxCollider>().setSize({6, 3, 0.5f});
        }
        // A yaw of 0 looks along +z, which from z 10 is away from the hero. Side 1 against the
        // hero's 0 makes them opponents.
        auto& enemy = character("Enemy", {0, 0, 10}, 1, 0, [](GameObject& o) {
            o.addComponent<Loadout>().items = {&gun(o)};
            o.addComponent<BodyMotor>();
            auto& brain = o.addComponent<EnemyBrain>();
            brain.accuracy = 0.0f;
            // The delay is short against the 90 frames that follow, which are 1.5 s at 60 frames a
            // second.
            brain.reactionTime = 0.3f;
        });
        // Lets the new components run for two frames before the brain is told of anything.
        frames(2);
        auto* brain = enemy.getComponent<EnemyBrain>();
        if (c.alert) brain->hearAlert(hero.transform().position(), hero.getComponent<Combatant>());
        frames(90);
        Firearm* g = enemy.getComponent<Loadout>()->current();
        ASSERT_NE(g, nullptr);
        // Behind the wall the enemy may not shoot at all; a shot that merely hits the wall would
        // fail here, though the hero's health stays full.
        EXPECT_EQ(g->shotsFired > 0, c.fires);
        EXPECT_EQ(hero.getComponent<Health>()->health < 100.0f, c.fires);
        if (c.alert) {
            // Takes the height out of the direction so that the angle measures the turn alone. The
            // check also runs for the walled case: the alert turns him even where he can't fire.
            vec3 toHero = projectOnPlane(hero.transform().position() - enemy.transform().position(), kUp);
            EXPECT_LT(angleBetween(enemy.transform().forward(), toHero), 20.0f) << "turned toward the hero";
        }
    }
}

TEST_F(ShooterTest, TheSameDragTurnsTheViewAsFarAtAnyFrameRate) {
    auto& hero = character("Hero", {0, 0, 0}, 0);
    auto& camObject = Runtime::get().createObject("Camera");
    camObject.addComponent<Camera>();
    auto& follow = camObject.addComponent<FollowCamera>();
    follow.target = &hero.transform();
    frames(1);
    // Half a second of finger movement, 60 units in all, seen at 60, 20 and 5 frames a second.
    float turned[3];
    const int rates[3] = {60, 20, 5};
    for (int i = 0; i < 3; ++i) {
        follow.yaw = 0.0f;
        // Gives 30, 10 and 2 frames (5 / 2 is cut to 2). The axis then reads 2, 6 or 30 a frame,
        // so the sum stays 60 whatever the rate.
        int n = rates[i] / 2;
        Input::setAxis("Mouse X", 60.0f / static_cast<float>(n));
        for (int f = 0; f < n; ++f)
            Runtime::get().frame(1.0f / static_cast<float>(rates[i]));
        // The axis keeps its value until it is set again, so it is cleared before anything else
        // runs a frame.
        Input::setAxis("Mouse X", 0.0f);
        turned[i] = follow.yaw;
    }
    // 60 units give 120 degrees, 2 per unit. Multiplying the axis by the frame time would make the
    // three results differ.
    EXPECT_NEAR(turned[0], 120.0f, 0.01f);
    EXPECT_NEAR(turned[1], turned[0], 0.01f);
    EXPECT_NEAR(turned[2], turned[0], 0.01f);
    // Paused, the view holds still.
    Time::setTimeScale(0.0f);
    // At 2 degrees per unit these five frames would add 10 degrees if the pause were ignored.
    Input::setAxis("Mouse X", 1.0f);
    frames(5);
    Input::setAxis("Mouse X", 0.0f);
    Time::setTimeScale(1.0f);
    EXPECT_NEAR(follow.yaw, turned[2], 0.01f);
}

TEST_F(ShooterTest, TheCameraShakeMovesTheViewAndEndsAfterItsDuration) {
    auto& hero = character("Hero", {0, 0, 0}, 0);
    auto& camObject = Runtime::get().createObject("Camera");
    auto& cam = camObject.addComponent<Camera>();
    auto& follow = camObject.addComponent<FollowCamera>();
    follow.target = &hero.transform();
    // With input off and the hero standing still, the shake is the one thing left to change the
    // view.
    follow.readInput = false;
    // The camera gets two frames to reach its place before the still view is recorded for the
    // comparison at the end.
    frames(2);
    glm::mat4 still = cam.viewMatrix();

    follow.shake({0, 0, 60}, 100.0f, 0.5f);  // beyond shakeFar: nothing
    frames(2);
    EXPECT_EQ(cam.shakeOffset(), vec3(0.0f));

    follow.shake(hero.transform().position(), 100.0f, 0.5f);
    frames(3);
    EXPECT_GT(glm::length(cam.shakeOffset()), 0.01f);
    EXPECT_NE(cam.viewMatrix(), still);
    frames(30);  // 0.55 s after the shake began
    // Exact equality is meant: the shake has to end at zero and leave no remainder in the view
    // matrix, not merely fade until it is small.
    EXPECT_EQ(cam.shakeOffset(), vec3(0.0f));
    EXPECT_EQ(cam.viewMatrix(), still);
}

TEST_F(ShooterTest, TheCameraPullsInFrontOfACharacterOrAWallBehindTheHeroButNotForTheHero) {
    auto& hero = character("Hero", {0, 0, 0}, 0);
    auto& camObject = Runtime::get().createObject("Camera");
    camObject.addComponent<Camera>();
    auto& follow = camObject.addComponent<FollowCamera>();
    follow.target = &hero.transform();
    follow.readInput = false;
    // A level view puts the camera straight behind the pivot, so its distance can be compared with
    // follow.distance directly.
    follow.pitch = 0.0f;
    frames(2);
    // Nothing behind him: the whole distance, though the cast starts beside his own capsule.
    vec3 pivot = hero.transform().position() + vec3(follow.shoulder, follow.height, 0);
    EXPECT_NEAR(glm::length(camObject.transform().position() - pivot), follow.distance, 0.01f);

    struct Case {
        const char* what;
        bool character;
    } cases[] = {{"a gangster behind him", true}, {"a wall behind him", false}};
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        GameObject* blocker;
        if (k.character) {
            // On the character layer, as every framework character is.
            blocker = &character("Gangster", {follow.shoulder, 0, -2.5f}, 1, 0,
                                 [](GameObject& o) { o.addComponent<BodyMotor>(); });
        } else {
            blocker = &Runtime::get().createObject("Wall");
            blocker->transform().setPosition({0, 1, -2.6f});
            blocker->addComponent<BoxCollider>().setSize({6, 4, 0.2f});
        }
        frames(2);
        float camZ = camObject.transform().position().z;
        // In front of the blocker's near side (the capsule's 0.4 radius, the wall's 0.1 half depth).
        float nearSide = k.character ? -2.5f + 0.4f : -2.5f;
        // For the character the near side is -2.5 + 0.4 = -2.1, so the camera must be beyond
        // -2.05; for the wall it must be beyond -2.45.
        EXPECT_GT(camZ, nearSide + 0.05f);
        Runtime::get().destroy(*blocker);
        // The camera has a second to move back out; the test doesn't ask it to jump there at once.
        frames(60);
        EXPECT_NEAR(glm::length(camObject.transform().position() - pivot), follow.distance, 0.01f)
            << "back out once it is gone";
    }
}

TEST_F(ShooterTest, AgainstAWallTheCameraStaysOnTheHerosSideOfIt) {
    auto& hero = character("Hero", {0, 0, 0}, 0);
    auto& wall = Runtime::get().createObject("Wall");
    wall.transform().setPosition({0.7f, 1.5f, 0});  // right at his shoulder
    // The wall fills x from 0.6 to 0.8 and runs 10 m behind the hero, so the camera can't get
    // round its end. The hero's capsule of radius 0.4 stands clear of it.
    wall.addComponent<BoxCollider>().setSize({0.2f, 6, 20});
    auto& camObject = Runtime::get().createObject("Camera");
    camObject.addComponent<Camera>();
    auto& follow = camObject.addComponent<FollowCamera>();
    follow.target = &hero.transform();
    follow.readInput = false;
    frames(2);
    EXPECT_LT(camObject.transform().position().x, 0.6f) << "not inside the wall or beyond it";
}

}  // namespace
}  // namespace tobbin

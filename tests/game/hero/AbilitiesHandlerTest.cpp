// The rope swing on a hero with the game's own animation controller, run through the frame loop.

#include <gtest/gtest.h>

#include "game/hero/AbilitiesHandler.h"
#include "game/hero/PlayerCustomController.h"
#include "platform/anim/Animator.h"
#include "platform/core/Assets.h"
#include "platform/core/Registration.h"
#include "platform/input/Input.h"
#include "platform/physics/BoxCollider.h"
#include "platform/physics/CapsuleCollider.h"
#include "platform/physics/Rigidbody.h"
#include "platform/physics/Physics.h"
#include "platform/render/LineRenderer.h"
#include "platform/shooter/Health.h"
#include "support/RuntimeFixture.h"

namespace tobbin {
namespace {

// Presses the swing, steps the scene frame by frame and compares the hero's position, body,
// collider, rope and animator state with values worked out from the swing's speed and time limit.
// One fixture builds the ground, a tower, the hero and the handler; the tests then add buildings,
// change a setting or interrupt the flight. Frame counts stand in for time, so 72 frames are 1.2 s
// and an expected position is a number of whole steps from the start.
constexpr float kDt = 1.0f / 60.0f;

class SwingTest : public testing::RuntimeTest {
protected:
    void SetUp() override {
        RuntimeTest::SetUp();
        Assets::setRoot(std::filesystem::path(TOBBIN_SOURCE_ASSETS));
        auto& ground = Runtime::get().createObject("Ground");
        ground.transform().setPosition({0, -0.5f, 0});
        // The box is 1 high and centred at -0.5, which puts the walking surface at y = 0.
        ground.addComponent<BoxCollider>().setSize({400, 1, 400});
        // A tower well ahead of him that the rope takes hold of, beyond where a swing carries him.
        tower = &Runtime::get().createObject("Tower");
        tower->transform().setPosition({25, 40, 0});
        // The near face is at x = 24. A full flight of 73 frames covers about 19.5 in x, so a
        // swing from the origin ends before it reaches the tower.
        tower->addComponent<BoxCollider>().setSize({2, 80, 80});

        hero = &Runtime::get().createObject("Hero");
        // Facing +x, so a move in world axes instead of his own would show.
        hero->transform().setPositionAndRotation({0, 0, 0}, angleAxis(90.0f, kUp));
        hero->addComponent<Rigidbody>().setMass(70);
        collider = &hero->addComponent<CapsuleCollider>();
        hero->addComponent<Animator>().setController("hero");
        hero->addComponent<LineRenderer>();
        hero->addComponent<Health>();
        hero->addComponent<PlayerCustomController>();

        auto& scene = Runtime::get().createObject("Abilities");
        // The object stays inactive until Player is set, so the handler never starts up without
        // its hero. The two frames at the end let its start-up finish before a test looks at the
        // result.
        scene.setActive(false);
        swing = &scene.addComponent<AbilitiesHandler>();
        swing->Player = Ref<GameObject>(hero);
        scene.setActive(true);
        frames(2);
    }
    Animator& anim() const { return *hero->getComponent<Animator>(); }
    Rigidbody& body() const { return *hero->getComponent<Rigidbody>(); }
    LineRenderer& line() const { return *hero->getComponent<LineRenderer>(); }
    vec3 at() const { return hero->transform().position(); }
    // Both halves matter: a swing makes the body kinematic and also switches the collider off, and
    // the landing has to undo the two together.
    bool suspended() const { return body().isKinematic() && !collider->enabled(); }
    // Frames until the hero lands (his body dynamic again); -1 when he has not within `limit`.
    int framesToLanding(int limit = 400) const {
        // The frame runs before the check, so the result is at least 1 and can be added to frames
        // already flown, as in 30 + framesToLanding().
        for (int i = 1; i <= limit; ++i) {
            frames(1);
            if (!body().isKinematic()) return i;
        }
        return -1;
    }
    // The move of n frames of swing, in world axes for a hero facing +x.
    static vec3 swingMove(int n) { return vec3(16.0f, 8.0f, 0.0f) * (kDt * static_cast<float>(n)); }

    // Whether the hero's standing capsule overlaps anything solid but himself.
    bool insideSomething() const {
        // Three spheres of radius 0.45 cover the span from 0.45 below the hero's position to 1.45
        // above it. Only his own object is skipped, so sinking into the ground counts as well as
        // entering a wall.
        for (float h : {0.0f, 0.5f, 1.0f}) {
            for (Collider* c : Physics::overlapSphere(at() + vec3(0, h, 0), 0.45f, Physics::kAllLayers,
                                                      QueryTriggers::Ignore))
                if (&c->gameObject() != hero) return true;
        }
        return false;
    }

    // The scene owns these objects. SetUp fills the pointers anew for each test, and they hold
    // only as long as the test does not destroy what they point to.
    GameObject* tower = nullptr;
    GameObject* hero = nullptr;
    Collider* collider = nullptr;
    AbilitiesHandler* swing = nullptr;
};

TEST_F(SwingTest, StartPreparesTheHeroAndHidesTheRope) {
    EXPECT_EQ(swing->anim.tryGet(), &anim());
    EXPECT_EQ(swing->rigidbody.tryGet(), &body());
    EXPECT_FALSE(line().enabled());
    EXPECT_EQ(line().positionCount(), 2);
    // Point 1 of the line is the anchor, so the rope is 0.1 wide at the hero and widens to 0.25
    // where it holds.
    EXPECT_FLOAT_EQ(line().startWidth, 0.1f);
    EXPECT_FLOAT_EQ(line().endWidth, 0.25f);
}

TEST_F(SwingTest, ASwingFliesInTheHerosFrameWithTheRopeAndLands) {
    vec3 start = at();
    swing->playerSwingFunction();
    // No frame has run since the call, so the state change and the suspension must both happen
    // inside the press itself.
    EXPECT_EQ(anim().currentStateName(), "Swinging");
    EXPECT_TRUE(suspended());

    frames(30);
    // Thirty frames are half a second: 16 * 0.5 = 8 along x and 8 * 0.5 = 4 up.
    EXPECT_NEAR(glm::length(at() - (start + swingMove(30))), 0.0f, 1e-3f);
    ASSERT_TRUE(line().enabled()) << "the rope shows while he flies";
    EXPECT_NEAR(glm::length(line().getPosition(1) - swing->ropeAnchor()), 0.0f, 1e-4f);
    EXPECT_GT(swing->ropeAnchor().y, at().y + 10.0f) << "anchored high above";
    EXPECT_GT(swing->ropeAnchor().x, at().x + 5.0f) << "and ahead of him";

    int more = framesToLanding();
    int total = 30 + more;
    // 1.2 s at 60 frames a second: the 73rd frame is the first past the limit, and still moves.
    EXPECT_EQ(total, 73);
    EXPECT_NEAR(glm::length(at() - (start + swingMove(total))), 0.0f, 1e-3f);
    EXPECT_TRUE(collider->enabled());
    EXPECT_FLOAT_EQ(swing->swingTime, 0.0f);
    // The controller fades out of "Swinging" after the landing trigger; the flight ends at once.
    vec3 landed = at();
    // One more step of flight would move him 16 / 60 = 0.27 along x and 0.13 up, so these bounds
    // catch even a single extra step while the animator is still fading out of the state.
    frames(3);
    EXPECT_FLOAT_EQ(swing->swingTime, 0.0f);
    EXPECT_LE(at().y, landed.y);
    EXPECT_LE(at().x, landed.x + 0.05f);
    frames(17);
    EXPECT_EQ(anim().currentStateName(), "SwingLand") << "the landing trigger took the controller on";
    EXPECT_FALSE(line().enabled()) << "the rope goes with the swing";
}

TEST_F(SwingTest, KeyPStartsASwing) {
    // The key has to be down while a frame runs for the handler to see it; it is let go afterwards
    // so that it does not stay held.
    Input::pressKey("P", true);
    frames(1);
    Input::pressKey("P", false);
    EXPECT_EQ(anim().currentStateName(), "Swinging");
    EXPECT_TRUE(suspended());
}

TEST_F(SwingTest, PressingAgainMidSwingKeepsTheTimeAndTheRope) {
    swing->SwingFunction();
    frames(30);
    // After 30 frames the time stands at about 0.5 s. A second press that reset it would put the
    // landing 30 frames late, which the last check would show as 103 instead of 73.
    float time = swing->swingTime;
    float played = anim().normalizedTime();
    vec3 anchor = swing->ropeAnchor();
    swing->SwingFunction();
    EXPECT_FLOAT_EQ(swing->swingTime, time);
    EXPECT_FLOAT_EQ(anim().normalizedTime(), played) << "a playing state is not restarted";
    EXPECT_EQ(swing->ropeAnchor(), anchor);
    EXPECT_EQ(30 + framesToLanding(), 73) << "the landing still comes 1.2 s after the first press";
}

TEST_F(SwingTest, LeavingTheStateEarlyStopsTheFlightAndCarriesTheTimeOver) {
    swing->SwingFunction();
    frames(30);
    // Playing another state directly takes the animator out of the swing without the landing, so
    // nothing has given the hero back to physics yet.
    anim().play("Grounded");
    vec3 stopped = at();
    float partial = swing->swingTime;
    frames(10);
    EXPECT_EQ(at(), stopped) << "no flight outside the state, and no physics either";
    EXPECT_TRUE(suspended());
    EXPECT_FLOAT_EQ(swing->swingTime, partial);
    EXPECT_FALSE(line().enabled());

    swing->SwingFunction();
    // The new swing goes on from the time kept by the first one: 30 frames are already used, and
    // 43 remain.
    EXPECT_EQ(framesToLanding(), 73 - 30);
}

TEST_F(SwingTest, ZeroSwingTimeIsOneStepThenTheLanding) {
    // The limit is tested after the step is made, so even a limit of 0 moves the hero once, by
    // 0.27 along x and 0.13 up.
    swing->defaultSwingTime = 0.0f;
    vec3 start = at();
    swing->SwingFunction();
    frames(1);
    EXPECT_FALSE(body().isKinematic());
    EXPECT_TRUE(collider->enabled());
    EXPECT_NEAR(glm::length(at() - (start + swingMove(1))), 0.0f, 1e-3f);
}

TEST_F(SwingTest, WithSwingFalseTheHeroStaysSuspendedAndTheTimeWraps) {
    swing->isSwingFalse = true;
    swing->SwingFunction();
    // On frame 73 the time passes the limit and returns to 0 as usual, but with this flag set the
    // landing is left out. The next 30 frames therefore count up to 0.5 s again.
    frames(73);
    EXPECT_TRUE(suspended());
    EXPECT_FLOAT_EQ(swing->swingTime, 0.0f) << "wrapped at the limit";
    frames(30);
    EXPECT_TRUE(suspended());
    EXPECT_NEAR(swing->swingTime, 30 * kDt, 1e-4f);
    EXPECT_EQ(anim().currentStateName(), "Swinging");
}

TEST_F(SwingTest, TheRopeCatchesOnABuildingAhead) {
    auto& wall = Runtime::get().createObject("Building");
    wall.transform().setPosition({12, 20, 0});
    // The building is 2 thick around x = 12, so its near face is at 11, well before the tower's at
    // 24. The rope must take the closer one.
    wall.addComponent<BoxCollider>().setSize({2, 40, 40});
    frames(1);
    swing->SwingFunction();
    frames(1);
    EXPECT_NEAR(swing->ropeAnchor().x, 11.0f, 1e-3f) << "on the building's near face";
    EXPECT_GT(swing->ropeAnchor().y, 5.0f);
}

TEST_F(SwingTest, WithNoBuildingHighEnoughInReachTheSwingIsRefused) {
    struct Case {
        const char* what;
        vec3 at;
        vec3 size;
    } cases[] = {
        {"open ground", {500, 40, 0}, {2, 80, 80}},
        {"a wall hardly higher than he is", {12, 2.5f, 0}, {2, 5, 40}},
        {"a tower beyond the rope's reach", {90, 40, 0}, {2, 80, 80}},
    };
    // The one tower is moved and resized for each case, so it can't serve as a second anchor. The
    // cases can share a hero because a refused press leaves his body, collider and rope as they
    // were.
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        tower->transform().setPosition(k.at);
        tower->getComponent<BoxCollider>()->setSize(k.size);
        // The tower was moved through its transform, so physics has to take over the new place
        // before the rope looks for a hold.
        Physics::syncTransforms();
        frames(1);
        swing->playerSwingFunction();
        frames(1);
        EXPECT_NE(anim().currentStateName(), "Swinging");
        EXPECT_FALSE(body().isKinematic());
        EXPECT_TRUE(collider->enabled());
        EXPECT_FALSE(line().enabled());
    }
}

TEST_F(SwingTest, TheFlightStopsOutsideARooftopInItsWayAndLands) {
    // A building whose roof edge the flight would climb into: the rope holds on its high tower part.
    auto& block = Runtime::get().createObject("Block");
    block.transform().setPosition({14, 4, 0});
    // The block spans x from 10 to 18 and is 8 high. The flight rises only 0.5 for each 1 it goes
    // forward, so he meets the wall well below the roof edge.
    block.addComponent<BoxCollider>().setSize({8, 8, 40});
    frames(1);
    swing->SwingFunction();
    ASSERT_EQ(anim().currentStateName(), "Swinging");
    int landed = framesToLanding();
    // framesToLanding gives -1 when he never lands, and that would pass the "less than 73" check
    // below, so it is ruled out first.
    ASSERT_GT(landed, 0);
    EXPECT_LT(landed, 73) << "the building ended the flight early";
    // The wall stands at x = 10, and 0.5 is allowed for the hero's half width, with 0.05 of slack.
    EXPECT_LT(at().x + 0.5f, 10.0f + 0.05f) << "he stopped at the wall, not inside it";
    for (int i = 0; i < 120; ++i) {
        frames(1);
        ASSERT_FALSE(insideSomething()) << "frame " << i << " at " << at().x << ", " << at().y;
    }
}

TEST_F(SwingTest, RepeatedPressesNeverCarryTheHeroIntoABuilding) {
    auto& roof = Runtime::get().createObject("Roof");
    roof.transform().setPosition({30, 10, 0});
    // The building begins at x = 15 and is 20 high, within reach of a single flight of about 19.5,
    // while the tower still rises above its roof as a hold.
    roof.addComponent<BoxCollider>().setSize({30, 20, 60});
    frames(1);
    for (int i = 0; i < 400; ++i) {
        // A press every 20 frames is far shorter than a swing's 73, so presses come during flights
        // as well as after them, and the overlap is checked after every frame.
        if (i % 20 == 0) swing->playerSwingFunction();
        frames(1);
        ASSERT_FALSE(insideSomething()) << "frame " << i << " at " << at().x << ", " << at().y;
    }
}

TEST_F(SwingTest, APullMidSwingIsIgnoredAndTheSwingLandsOnTime) {
    auto& pull = *hero->getComponent<PlayerCustomController>();
    swing->SwingFunction();
    frames(30);
    pull.pullCarFunction();
    EXPECT_EQ(anim().currentStateName(), "Swinging");
    EXPECT_EQ(30 + framesToLanding(), 73);
    EXPECT_TRUE(collider->enabled());
    // On the ground the pull plays.
    frames(60);
    pull.pullCarFunction();
    EXPECT_EQ(anim().currentStateName(), "Pull");
}

TEST_F(SwingTest, ADeathMidSwingEndsTheSwingAndTheBodyFalls) {
    swing->SwingFunction();
    frames(30);
    float high = at().y;
    hero->getComponent<Health>()->die();
    // The handler gets one frame to notice the death and hand the body back; the two seconds that
    // follow are for the fall from about 4 above where he started.
    frames(1);
    EXPECT_FALSE(body().isKinematic());
    EXPECT_TRUE(collider->enabled());
    frames(120);
    EXPECT_LT(at().y, 1.1f) << "back on the ground from " << high;
    swing->SwingFunction();
    EXPECT_FALSE(body().isKinematic()) << "the dead do not swing";
}

TEST_F(SwingTest, AMissingHeroIsLoggedAndNothingBreaks) {
    auto& other = Runtime::get().createObject("Lonely");
    auto& lonely = other.addComponent<AbilitiesHandler>();
    // Start-up has to run first, since that is when the missing Player is logged. The calls after
    // it must then do nothing rather than reach for a hero.
    frames(2);
    EXPECT_TRUE(Log::contains("no Player to swing"));
    lonely.SwingFunction();
    lonely.noSwing();
    frames(2);
}

}  // namespace
}  // namespace tobbin

/*
 * Hangs bars and boxes from joints, runs the physics world for a few seconds and checks where
 * gravity leaves them. The tests build their bodies, add a joint and set its fields before a frame
 * runs, because the joint takes hold, and fixes its zero pose, during a step. The outcome is then
 * read both from the transforms, as with droop(), and from the joint's own report, such as
 * isHolding() or angle(). Tests that loop over cases call SetUp() themselves, since gtest calls it
 * once per test.
 */
#include "platform/physics/ConeTwistJoint.h"
#include "platform/physics/FixedJoint.h"
#include "platform/physics/HingeJoint.h"
#include "platform/physics/PhysicsScene.h"

namespace tobbin::testing {
namespace {

class JointTest : public PhysicsScene {
protected:
    // A 2 m bar lying along +x from (0, 5, 0), hung at its left end.
    static GameObject& bar(const std::string& name = "Bar") {
        // The centre is at x = 1 and the length is 2, so the bar spans x = 0 to 2 and its left end
        // is (-1, 0, 0) in its own space, the anchor the tests use.
        GameObject& o = box(name, {1, 5, 0}, {2, 0.2f, 0.2f});
        // Drag takes the swing out of the bar, so that it comes to rest within the seconds a test
        // runs.
        body(o, 5).setAngularDrag(2);
        return o;
    }
    // How far the bar has turned about z from lying flat (degrees, positive anticlockwise).
    static float droop(const GameObject& o) {
        // The bar's own +x as the world sees it: hanging straight down it is (0, -1, 0), which
        // atan2 turns into -90.
        vec3 along = o.transform().right();
        return std::atan2(along.y, along.x) * kRad2Deg;
    }
};

// A hinge to the world at the bar's left end: gravity swings it down until the limit holds it.
TEST_F(JointTest, AHingeTurnsAboutItsAxisAndKeepsItsLimits) {
    struct Case {
        const char* name;
        bool useLimits;
        float min, max;
        float restsAt;  // degrees; NAN: hangs free below -80
    };
    const std::vector<Case> cases = {
        {"limited below", true, -30, 60, -30},
        {"limited the other way round", true, -50, 10, -50},
        {"no limits", false, 0, 0, NAN},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        GameObject& o = bar();
        auto& hinge = o.addComponent<HingeJoint>();
        hinge.anchor = {-1, 0, 0};
        hinge.axis = {0, 0, 1};
        hinge.useLimits = c.useLimits;
        hinge.limits = {c.min, c.max};
        // The lowest angle is kept over 150 steps of 0.02 s, 3 s in total, because an overshoot
        // past the limit, or the bottom of a free swing, may be over by the last frame.
        float lowest = 0;
        for (int i = 0; i < 150; ++i) {
            step();
            lowest = std::min(lowest, droop(o));
        }
        EXPECT_TRUE(hinge.isHolding());
        vec3 end = o.transform().transformPoint({-1, 0, 0});
        EXPECT_LT(glm::length(end - vec3(0, 5, 0)), 0.05f) << "the hinged end stays at the anchor";
        EXPECT_NEAR(o.transform().position().z, 0.0f, 0.01f) << "turns about the axis only";
        // NAN equals nothing, itself included, so the free case is told by isnan(); it has no
        // resting angle to compare.
        if (std::isnan(c.restsAt)) {
            EXPECT_LT(lowest, -80.0f);
            continue;
        }
        EXPECT_GT(lowest, c.restsAt - 4.0f) << "never far past the limit";
        EXPECT_NEAR(droop(o), c.restsAt, 3.0f);
        EXPECT_NEAR(hinge.angle(), c.restsAt, 3.0f);

        // A body rebuilt (a collider added, as a ragdoll's are switched) keeps the joint's zero.
        box("Grip", o.transform().transformPoint({0.9f, 0, 0}), {0.3f, 0.3f, 0.3f}, &o);
        // The bar rests at its limit when the body is rebuilt. Were the zero taken anew there, at
        // -30, the same limit of -30 would let the bar sink to -60, and angle() would start again
        // from 0.
        run(1);
        EXPECT_NEAR(droop(o), c.restsAt, 4.0f);
        EXPECT_NEAR(hinge.angle(), c.restsAt, 4.0f);
    }
}

// A ragdoll's limb is animated (kinematic) away from the pose its joint took hold in, then goes
// limp at a death: the limits still count from the first pose, not from the animated one.
TEST_F(JointTest, ABodyTurnedDynamicKeepsTheZeroItsJointTookHoldIn) {
    GameObject& o = bar();
    Rigidbody& rb = *o.getComponent<Rigidbody>();
    rb.setIsKinematic(true);
    auto& hinge = o.addComponent<HingeJoint>();
    hinge.anchor = {-1, 0, 0};
    hinge.axis = {0, 0, 1};
    hinge.useLimits = true;
    hinge.limits = {-30, 60};
    // The hinge must take hold while the bar still lies flat; if the bar were turned before this
    // step, -20 would become the zero.
    step();
    ASSERT_TRUE(hinge.isHolding());
    o.transform().rotateAround({0, 5, 0}, {0, 0, 1}, -20);
    step();
    EXPECT_NEAR(hinge.angle(), -20.0f, 1.0f);
    rb.setIsKinematic(false);
    run(2.5f);
    EXPECT_TRUE(hinge.isHolding());
    EXPECT_NEAR(droop(o), -30.0f, 3.0f) << "a zero taken at -20 would let it fall to -50";
    EXPECT_NEAR(hinge.angle(), -30.0f, 3.0f);
}

// A shoulder: the limb along +x swings down about the axis across both, and its cone stops it
// there (the swing limits are told apart by which one holds it).
TEST_F(JointTest, AConeTwistJointStopsTheSwingAtItsCone) {
    // With the two limits swapped, the bar would rest at -60 instead of -20 in the first pair and
    // at -20 instead of -50 in the second, far outside the tolerance of 4.
    for (auto [sideways, down] : {std::pair{60.0f, 20.0f}, std::pair{20.0f, 50.0f}}) {
        SCOPED_TRACE(down);
        SetUp();
        GameObject& o = bar("Arm");
        auto& shoulder = o.addComponent<ConeTwistJoint>();
        shoulder.anchor = {-1, 0, 0};
        shoulder.axis = {1, 0, 0};
        // The twist axis is x and the first swing axis y, so swingLimit1 bounds turns about y
        // (sideways) and swingLimit2 those about z, the way gravity pulls the bar.
        shoulder.swingAxis = {0, 1, 0};
        shoulder.swingLimit1 = sideways;
        shoulder.swingLimit2 = down;
        run(3);
        EXPECT_NEAR(droop(o), -down, 4.0f);
        EXPECT_LT(glm::length(o.transform().transformPoint({-1, 0, 0}) - vec3(0, 5, 0)), 0.05f);
    }
}

// A limb that takes hold already bent (an animated pose at a death) counts its limits from the
// zero pose it was given, and the cone-twist joint reports where it stands from there.
TEST_F(JointTest, AGivenZeroPoseCountsTheLimitsFromItNotFromThePoseAtTakingHold) {
    for (bool cone : {false, true}) {
        SCOPED_TRACE(cone ? "cone-twist" : "hinge");
        SetUp();
        GameObject& o = bar(cone ? "Arm" : "Forearm");
        o.transform().rotateAround({0, 5, 0}, {0, 0, 1}, -10);
        Joint* joint;
        if (cone) {
            auto& c = o.addComponent<ConeTwistJoint>();
            c.axis = {1, 0, 0};
            c.swingAxis = {0, 1, 0};
            c.swingLimit1 = 60;
            c.swingLimit2 = 20;
            c.twistLimit = 10;
            joint = &c;
        } else {
            auto& h = o.addComponent<HingeJoint>();
            h.axis = {0, 0, 1};
            h.useLimits = true;
            h.limits = {-20, 60};
            joint = &h;
        }
        joint->anchor = {-1, 0, 0};
        joint->useZeroPose = true;
        joint->zeroPosition = {1, 5, 0};  // lying flat, in the world
        run(3);
        ASSERT_TRUE(joint->isHolding());
        EXPECT_NEAR(droop(o), -20.0f, 3.0f) << "a zero taken at -10 would let it fall to -30";
        if (cone) {
            auto& c = static_cast<ConeTwistJoint&>(*joint);
            EXPECT_NEAR(c.angles().y, -20.0f, 3.0f);
            EXPECT_NEAR(c.angles().x, 0.0f, 1.0f);
            EXPECT_NEAR(c.angles().z, 0.0f, 1.0f);
            EXPECT_TRUE(c.withinLimits(3.0f));
            // The 3 passed to withinLimits() is slack in degrees: a swing of 20 fits a cone of 20,
            // but one step after the cone shrinks to 10 the arm is still beyond 10 + 3.
            c.swingLimit2 = 10;
            step();
            EXPECT_FALSE(c.withinLimits(3.0f)) << "at -20 against a cone of 10 until the joint pulls it back";
        } else {
            EXPECT_NEAR(static_cast<HingeJoint&>(*joint).angle(), -20.0f, 3.0f);
        }
    }
}

TEST_F(JointTest, AFixedJointHoldsTwoBodiesTogetherThroughAFallAndABounce) {
    ground();
    GameObject& a = box("Cab", {0, 3, 0}, {1, 1, 1});
    GameObject& b = box("Trailer", {1.5f, 3, 0}, {1, 1, 1});
    body(a, 10);
    Rigidbody& rb = body(b, 30);
    auto& joint = a.addComponent<FixedJoint>();
    joint.connectedBody = &rb;
    rb.setAngularVelocity({2, 1, 3});
    run(3);
    EXPECT_TRUE(joint.isHolding());
    // Measured in the cab's own frame, the offset does not depend on how the pair has tumbled; at
    // the start it is (1.5, 0, 0).
    vec3 offset =
        glm::inverse(a.transform().rotation()) * (b.transform().position() - a.transform().position());
    EXPECT_LT(glm::length(offset - vec3(1.5f, 0, 0)), 0.05f) << "the trailer stays where it was on the cab";
    quat relative = glm::inverse(a.transform().rotation()) * b.transform().rotation();
    // w is the cosine of half the turn between the two, so 0.999 allows about 5 degrees. abs() is
    // needed because q and -q are the same rotation.
    EXPECT_GT(std::abs(relative.w), 0.999f) << "and unturned";
    EXPECT_LT(a.transform().position().y, 1.0f) << "they fell together onto the ground";
}

TEST_F(JointTest, AJointBreaksWhenItMustPushHarderThanItsBreakForce) {
    for (auto [breakForce, breaks] : {std::pair{50.0f, true}, std::pair{1000.0f, false}}) {
        SCOPED_TRACE(breakForce);
        SetUp();
        GameObject& sign = box("Sign", {0, 5, 0}, {1, 1, 0.1f});
        body(sign, 10);  // 98 N of weight
        // With no connectedBody the sign is fixed to the world, so the joint has to carry the
        // whole 98 N: more than 50, less than 1000.
        auto& joint = sign.addComponent<FixedJoint>();
        joint.breakForce = breakForce;
        run(1);
        EXPECT_EQ(joint.isBroken(), breaks);
        EXPECT_EQ(joint.isHolding(), !breaks);
        EXPECT_EQ(sign.transform().position().y < 4.0f, breaks) << "a broken joint lets go";
    }
}

// A lamp hangs by a hinge from a kinematic post; either side (or the joint) goes away.
TEST_F(JointTest, DestroyingEitherSideOrTheJointIsSafeAndLetsGo) {
    enum class Gone { PostBody, PostObject, LampBody, LampObject, Joint, PostSwitchedOff };
    const std::vector<std::pair<const char*, Gone>> cases = {
        {"the post's body is destroyed", Gone::PostBody},
        {"the post's object is destroyed", Gone::PostObject},
        {"the lamp's body is destroyed", Gone::LampBody},
        {"the lamp's object is destroyed", Gone::LampObject},
        {"the joint is destroyed", Gone::Joint},
        {"the post is switched off", Gone::PostSwitchedOff},
    };
    for (auto [name, gone] : cases) {
        SCOPED_TRACE(name);
        SetUp();
        GameObject& post = box("Post", {0, 6, 0}, {0.2f, 0.2f, 0.2f});
        body(post).setIsKinematic(true);
        GameObject& lamp = bar("Lamp");
        auto& hinge = lamp.addComponent<HingeJoint>();
        hinge.anchor = {-1, 0, 0};
        hinge.axis = {0, 0, 1};
        hinge.connectedBody = post.getComponent<Rigidbody>();
        run(1);
        ASSERT_TRUE(hinge.isHolding());
        float heldAt = lamp.transform().position().y;
        EXPECT_GT(heldAt, 3.5f) << "hangs from the post";
        switch (gone) {
            case Gone::PostBody:
                destroy(*post.getComponent<Rigidbody>());
                break;
            case Gone::PostObject:
                destroy(post);
                break;
            case Gone::LampBody:
                destroy(*lamp.getComponent<Rigidbody>());
                break;
            case Gone::LampObject:
                destroy(lamp);
                break;
            case Gone::Joint:
                destroy(hinge);
                break;
            case Gone::PostSwitchedOff:
                post.setActive(false);
                break;
        }
        run(1);
        // lamp and hinge refer to destroyed things now and must not be read; for this case,
        // running on for a second is the test.
        if (gone == Gone::LampObject) continue;
        if (gone == Gone::LampBody) {
            EXPECT_FALSE(hinge.isHolding());
            EXPECT_TRUE(Log::contains("HingeJoint on 'Lamp': there is no Rigidbody on its object"));
            continue;
        }
        EXPECT_LT(lamp.transform().position().y, heldAt - 2.0f) << "the lamp fell";
        if (gone != Gone::Joint) {
            EXPECT_FALSE(hinge.isHolding());
        }
        if (gone == Gone::PostSwitchedOff) {
            // connectedBody is not set again: the hinge keeps its link while the post is off.
            post.setActive(true);
            step();
            EXPECT_TRUE(hinge.isHolding()) << "takes hold again once the post is back";
        }
    }
}

TEST_F(JointTest, BadNumbersAreReportedAndTheJointHoldsNothing) {
    GameObject& o = bar();
    auto& hinge = o.addComponent<HingeJoint>();
    hinge.axis = {0, 0, 0};
    step();
    EXPECT_TRUE(Log::contains("HingeJoint on 'Bar': axis (0, 0, 0) has no direction"));
    EXPECT_FALSE(hinge.isHolding());
    hinge.axis = {0, 0, 1};
    // The axis is good again by now, so this step can fail for connectedBody alone.
    hinge.connectedBody = o.getComponent<Rigidbody>();
    step();
    EXPECT_TRUE(Log::contains("HingeJoint on 'Bar': connectedBody is the joint's own body"));
    hinge.connectedBody.reset();
    step();
    EXPECT_TRUE(hinge.isHolding()) << "mended by good values";
}

}  // namespace
}  // namespace tobbin::testing

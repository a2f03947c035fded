// The shipped humanoid's ragdoll: it follows the animation while alive, goes limp with the speed
// of the animated pose, and comes to rest on the ground within 3 s with every joint inside its
// limits and no part under the ground, whether it dies standing, walking or in the air, and
// when a fast heavy body (a car) runs into it.

#include "platform/anim/Animator.h"
#include "platform/core/SceneLoader.h"
#include "platform/physics/ConeTwistJoint.h"
#include "platform/physics/HingeJoint.h"
#include "platform/physics/PhysicsScene.h"
#include "platform/physics/Ragdoll.h"

namespace tobbin::testing {
namespace {

// Degrees a joint may stand past its limit at rest: Bullet's limits are soft by a little.
constexpr float kLimitSlack = 5.0f;

class RagdollTest : public PhysicsScene {
protected:
    void SetUp() override {
        PhysicsScene::SetUp();
        Assets::setRoot(std::filesystem::path(TOBBIN_SOURCE_ASSETS));
        SceneLoader::clearCache();
        ground();
    }

    static GameObject& figure(vec3 at, float yaw = 0.0f) {
        GameObject* o = Runtime::get().instantiate("Humanoid", at, angleAxis(yaw, kUp));
        if (!o) throw std::runtime_error("no Humanoid template");
        return *o;
    }
    static Ragdoll& ragdollOf(GameObject& o) { return *o.getComponent<Ragdoll>(); }
    static void kill(GameObject& o) {
        o.getComponent<Animator>()->setEnabled(false);
        ragdollOf(o).DisableRagdoll(true);
    }
    static Rigidbody& part(GameObject& o, const char* bone) {
        for (auto& p : ragdollOf(o).parts()) {
            if (p.body->gameObject().name() == bone) return *p.body;
        }
        throw std::runtime_error(std::string("no part ") + bone);
    }
    // The lowest point of every capsule of the figure.
    static float lowestPoint(GameObject& o) {
        float lowest = 1e9f;
        for (auto* c : o.getComponentsInChildren<CapsuleCollider>()) {
            Transform& t = c->transform();
            vec3 centre = t.transformPoint(c->center());
            vec3 along = t.rotation() * vec3(c->direction() == 0, c->direction() == 1, c->direction() == 2);
            float half = std::max(0.0f, c->height() / 2 - c->radius());
            lowest = std::min(lowest, centre.y - std::abs(along.y) * half - c->radius());
        }
        return lowest;
    }
    // Every joint of the figure within its limits (a failure names the joint and where it stands).
    static void jointsWithinLimits(GameObject& o) {
        for (auto* hinge : o.getComponentsInChildren<HingeJoint>()) {
            EXPECT_TRUE(hinge->isHolding()) << hinge->gameObject().name();
            EXPECT_GE(hinge->angle(), hinge->limits.min - kLimitSlack) << hinge->gameObject().name();
            EXPECT_LE(hinge->angle(), hinge->limits.max + kLimitSlack) << hinge->gameObject().name();
        }
        for (auto* cone : o.getComponentsInChildren<ConeTwistJoint>()) {
            vec3 a = cone->angles();
            EXPECT_TRUE(cone->isHolding()) << cone->gameObject().name();
            EXPECT_TRUE(cone->withinLimits(kLimitSlack))
                << cone->gameObject().name() << " swings " << a.x << ", " << a.y << " and twists " << a.z;
        }
    }
    // Runs until the figure rests, at most `seconds`; the time it took.
    static float settle(GameObject& o, float seconds) {
        Ragdoll& r = ragdollOf(o);
        float lowest = 1e9f;
        float t = 0.0f;
        for (; t < seconds && !(t > 0.5f && r.isResting()); t += 1.0f / 60.0f) {
            run(1.0f / 60.0f);
            lowest = std::min(lowest, lowestPoint(o));
        }
        // A part landing at 7 m/s sinks in for a step or two before the contact pushes it out.
        EXPECT_GT(lowest, -0.2f) << "a part went through the ground on the way down";
        EXPECT_GT(lowestPoint(o), -0.03f) << "a part lies under the ground";
        return t;
    }
};

TEST_F(RagdollTest, AliveThePartsFollowTheAnimationAndBlockNothing) {
    GameObject& o = figure({0, 0, 0});
    run(0.5f);
    Ragdoll& r = ragdollOf(o);
    ASSERT_EQ(r.parts().size(), 11u) << "pelvis, chest, head, two arms and two legs of two parts each";
    for (auto& p : r.parts()) {
        SCOPED_TRACE(p.body->gameObject().name());
        EXPECT_TRUE(p.body->isKinematic());
        EXPECT_FALSE(p.body->enabled()) << "out of the physics world";
        EXPECT_EQ(p.body->gameObject().layer(), Ragdoll::kDefaultLayer);
        for (auto& c : p.colliders)
            EXPECT_FALSE(c->enabled());
        for (auto& j : p.joints)
            EXPECT_FALSE(j->enabled());
    }
    EXPECT_FALSE(Physics::raycast({0, 1.2f, 2}, {0, 0, -1}, 4.0f)) << "a shot passes the living figure's parts";
    EXPECT_TRUE(Physics::getIgnoreLayerCollision(Ragdoll::kDefaultLayer, 10));

    // Limp, and tossed up whole by a blast; then back: the parts follow the animation again.
    r.addVelocity({0, 6, 0});
    run(0.2f);
    EXPECT_LT(part(o, "hips").transform().position().y, 1.1f) << "a living figure is not tossed";
    kill(o);
    run(1);
    EXPECT_FALSE(part(o, "hips").isKinematic());
    r.addVelocity({0, 6, 0});
    run(0.2f);
    EXPECT_GT(part(o, "hips").transform().position().y, 0.8f) << "the whole body went up";
    EXPECT_GT(part(o, "head").transform().position().y, 0.8f);
    r.DisableRagdoll(false);
    o.getComponent<Animator>()->setEnabled(true);
    run(0.5f);
    EXPECT_TRUE(part(o, "hips").isKinematic());
    EXPECT_GT(o.find("hips")->transform().position().y, 0.9f) << "stands again as animated";
}

TEST_F(RagdollTest, AKilledFigureComesToRestWithinThreeSecondsInsideItsLimits) {
    struct Case {
        const char* name;
        vec3 at;
        float walk;  // metres per second the figure is carried forward while alive
        const char* state;
    };
    const std::vector<Case> cases = {
        {"standing", {0, 0, 0}, 0.0f, "Grounded"},
        {"walking", {0, 0, 0}, 2.0f, "Grounded"},
        {"aiming", {0, 0, 0}, 0.0f, "Aim"},
        {"in the air", {0, 2.5f, 0}, 0.0f, "Airborne"},
        {"running, turned", {0, 0, 0}, 4.5f, "Grounded"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        GameObject& o = figure(c.at, c.walk > 3 ? 60.0f : 0.0f);
        Animator& a = *o.getComponent<Animator>();
        a.setBool("Aim", std::string(c.state) == "Aim");
        a.setBool("OnGround", std::string(c.state) != "Airborne");
        a.play(c.state);
        a.setFloat("Forward", c.walk / 4.5f);
        for (int i = 0; i < 40; ++i) {
            o.transform().setPosition(o.transform().position() + o.transform().forward() * (c.walk / 60.0f));
            run(1.0f / 60.0f);
        }
        // Falling sideways, so the push of the fall does not add to the speed along the walk.
        ragdollOf(o).fallTowards(o.transform().right());
        kill(o);
        run(1.0f / 60.0f);
        vec3 v = part(o, "hips").velocity();
        EXPECT_NEAR(glm::dot(v, o.transform().forward()), c.walk, 0.6f + c.walk * 0.2f)
            << "the pelvis carries on at the speed it was moving";
        float t = settle(o, 3.0f);
        EXPECT_LT(t, 3.0f) << "still moving after 3 s";
        jointsWithinLimits(o);
        EXPECT_LT(o.find("hips")->transform().position().y, 0.4f) << "lies on the ground";
    }
}

TEST_F(RagdollTest, AFastHeavyBodyThrowsAFigureItKillsWhichThenSettles) {
    GameObject& o = figure({0, 0, 0}, 90.0f);
    run(0.3f);
    // A car-sized box at 15 m/s along +x, about to strike the figure's side.
    GameObject& car = box("Car", {-2.6f, 0.8f, 0}, {4, 1.4f, 1.8f});
    Rigidbody& carBody = body(car, 1200);
    carBody.setConstraints(RigidbodyConstraints::FreezeRotation);
    carBody.setVelocity({15, 0, 0});
    ragdollOf(o).fallTowards({1, 0, 0});
    kill(o);
    run(0.25f);
    EXPECT_GT(carBody.velocity().x, 10.0f) << "a body hardly slows the car";
    carBody.setVelocity({0, 0, 0});  // it brakes
    carBody.setIsKinematic(true);
    float highest = -1e9f;
    for (int i = 0; i < 30; ++i) {
        run(1.0f / 60.0f);
        for (auto& p : ragdollOf(o).parts())
            highest = std::max(highest, p.body->transform().position().y);
    }
    EXPECT_GT(o.find("hips")->transform().position().x, 3.0f) << "thrown ahead of the car";
    EXPECT_LT(highest, 6.0f) << "thrown, not blown apart";
    EXPECT_LT(settle(o, 4.0f), 4.0f);
    jointsWithinLimits(o);
    EXPECT_LT(o.find("hips")->transform().position().y, 0.4f) << "lies on the ground";
}

}  // namespace
}  // namespace tobbin::testing

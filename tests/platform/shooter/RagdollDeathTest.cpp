// Characters dressed in the rig die as ragdolls: the standing capsule steps aside, the animation
// lets go, the body falls the way the killing blow pushed it and lies still within 3 s inside its
// joints' limits; a revived character stands up animated again.

#include "platform/anim/Animator.h"
#include "platform/core/SceneLoader.h"
#include "platform/physics/ConeTwistJoint.h"
#include "platform/physics/HingeJoint.h"
#include "platform/physics/Ragdoll.h"
#include "platform/shooter/ShooterFixture.h"

namespace tobbin::testing {
namespace {

class RagdollDeathTest : public ShooterTest {
protected:
    void SetUp() override {
        ShooterTest::SetUp();
        // The root must be set before the first enemy is made, and clearing the scene cache makes
        // the templates load from it afresh.
        Assets::setRoot(std::filesystem::path(TOBBIN_SOURCE_ASSETS));
        SceneLoader::clearCache();
    }
    static GameObject& enemy(vec3 at) {
        GameObject* o = Runtime::get().instantiate("Enemy", at, quat(1, 0, 0, 0));
        // Throwing ends the test with a readable message, where returning a reference through a
        // null pointer would be undefined.
        if (!o) throw std::runtime_error("no Enemy template");
        return *o;
    }
    // The result is dereferenced unchecked, so the character must have a Ragdoll at or below it.
    static Ragdoll& ragdollOf(GameObject& o) { return *o.getComponentInChildren<Ragdoll>(true); }
    // Looks through the rigid bodies, so a bone without one counts as missing and throws.
    static vec3 at(GameObject& o, const char* bone) {
        for (auto* t : o.getComponentsInChildren<Rigidbody>()) {
            if (t->gameObject().name() == bone) return t->transform().position();
        }
        throw std::runtime_error(std::string("no bone ") + bone);
    }
    // A joint must still hold as well as stay within its limits, with 5 degrees of slack for the
    // solver.
    static bool jointsWithinLimits(GameObject& o) {
        bool ok = true;
        for (auto* h : o.getComponentsInChildren<HingeJoint>())
            ok = ok && h->isHolding() && h->angle() >= h->limits.min - 5 && h->angle() <= h->limits.max + 5;
        for (auto* c : o.getComponentsInChildren<ConeTwistJoint>())
            ok = ok && c->isHolding() && c->withinLimits(5);
        return ok;
    }
};

TEST_F(RagdollDeathTest, AKilledEnemyFallsAsARagdollAndLiesStillWithinThreeSeconds) {
    GameObject& o = enemy({0, 0, 0});
    frames(30);
    Rigidbody& capsule = *o.getComponent<Rigidbody>();
    Ragdoll& ragdoll = ragdollOf(o);
    ASSERT_FALSE(ragdoll.isLimp());
    // This damage names no attacker, so nothing gives the fall a direction from outside; the later
    // check expects him to go backwards, towards -z.
    Health::of(o)->applyDamage(500);
    frames(1);
    EXPECT_TRUE(ragdoll.isLimp());
    EXPECT_TRUE(capsule.isKinematic()) << "the standing capsule stops";
    EXPECT_FALSE(o.getComponent<CapsuleCollider>()->enabled()) << "and blocks nobody";
    EXPECT_FALSE(o.getComponent<Animator>()->enabled()) << "the animation lets go of the bones";
    vec3 standingAt = o.transform().position();
    int frame = 0;
    // Rest is accepted only after frame 30, because a body that has just gone limp may count as
    // resting before it starts to fall. At 60 frames a second the limit of 180 is 3 s.
    for (; frame < 180 && !(frame > 30 && ragdoll.isResting()); ++frame)
        frames(1);
    EXPECT_LT(frame, 180) << "still moving 3 s after the death";
    EXPECT_TRUE(jointsWithinLimits(o));
    EXPECT_LT(at(o, "hips").y, 0.4f) << "lies on the ground";
    EXPECT_LT(at(o, "hips").z, -0.2f) << "fell backwards";
    // The ground's top is at y 0, so this catches a limb that has sunk through it.
    for (auto& p : ragdoll.parts())
        EXPECT_GT(p.body->transform().position().y, 0.0f) << p.body->gameObject().name();
    EXPECT_EQ(o.transform().position(), standingAt) << "the capsule stayed where he stood";

    // Up again (a respawn): animated and standing on his capsule.
    Health::of(o)->revive();
    // Half a second for the body to leave the ragdoll and for the animation to lift the hips from
    // below 0.4 to above 0.9.
    frames(30);
    EXPECT_FALSE(ragdoll.isLimp());
    EXPECT_FALSE(capsule.isKinematic());
    EXPECT_TRUE(o.getComponent<CapsuleCollider>()->enabled());
    EXPECT_TRUE(o.getComponent<Animator>()->enabled());
    EXPECT_GT(at(o, "hips").y, 0.9f);
}

TEST_F(RagdollDeathTest, TheBodyFallsAwayFromTheShooter) {
    GameObject& shooter = character("Shooter", {0, 0, 0}, 0);
    // One shot comes from in front and one from the side. A body that simply fell backwards each
    // time would pass the first and fail the second.
    for (vec3 from : {vec3(0, 0, 6), vec3(-6, 0, 0)}) {
        SCOPED_TRACE(from.x);
        GameObject& o = enemy({0, 0, 0});
        shooter.transform().setPosition(from);
        frames(10);
        HitRecord hit;
        hit.damage = 500;
        // The attacker is what ties the blow to a place, so the shooter is moved before the hit is
        // made.
        hit.attacker = Ref<Combatant>(shooter.getComponent<Combatant>());
        hit.target = Ref<GameObject>(&o);
        hit.position = {0, 1.3f, 0};
        Health::of(o)->takeHit(hit);
        frames(120);
        vec3 fell = at(o, "head") - vec3(0, 0, 0);
        // The enemy stood at the origin, so the head's position is also how far it fell. For a
        // shooter at (-6, 0, 0) the away direction is (1, 0, 0) and the head's x must exceed 0.5.
        EXPECT_GT(glm::dot(vec3(fell.x, 0, fell.z), -normalizedOrZero(from)), 0.5f) << "the head lies away from him";
        // Clears the body away and runs a frame, so the next enemy doesn't stand up inside it.
        destroy(o);
        frames(1);
    }
}

}  // namespace
}  // namespace tobbin::testing

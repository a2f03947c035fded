#pragma once
// The limp body of a character: a Rigidbody, a capsule and a joint (to the part above) on each
// main bone of its rig, all below this object. While the character lives its animation poses the
// bones and the parts are kinematic with their colliders off, out of the physics world: they sit
// on the bones and move with them, block nothing and cost nothing (the ragdoll keeps the bones'
// last two poses itself). DisableRagdoll(true) lets them go: the parts turn dynamic with
// the velocity the animated pose had, their colliders and joints come on, and from then on the
// bodies pose the bones (whatever animated them must stop). DisableRagdoll(false) takes them back.
//
// The parts sit on a layer of their own that does not touch the layers in passThroughLayers (the
// standing characters' capsules, the pedestrians), so the living walk through a body while the
// ground, the city and the cars still meet it. The parts on that layer pass through each other
// (a limb jammed against the body it hangs from would rock on its joint's limit for seconds);
// the joints' limits keep the body's shape. partsTouch lets them meet (all but neighbours).

#include <vector>

#include "platform/core/Component.h"
#include "platform/core/Handle.h"
#include "platform/math/Math.h"

namespace tobbin {

class Collider;
class Joint;
class Rigidbody;

class Ragdoll : public Component {
public:
    static constexpr int kDefaultLayer = 11;

    int layer = kDefaultLayer;
    int passThroughLayers = (1 << 10) | (1 << 19);
    bool partsTouch = false;
    // The fastest the animated pose may hand on at the switch: a teleport between two frames (a
    // respawn, a level start) is not a velocity.
    float maxHandedSpeed = 15.0f;          // metres per second
    float maxHandedAngularSpeed = 15.0f;   // radians per second

    struct Part {
        Ref<Rigidbody> body;
        std::vector<Ref<Collider>> colliders;
        std::vector<Ref<Joint>> joints;
        // The bone's world pose in the last two frames, for the velocity handed on at the switch.
        vec3 position{0.0f}, lastPosition{0.0f};
        quat rotation{1, 0, 0, 0}, lastRotation{1, 0, 0, 0};
    };

    // A body that goes limp standing straight would balance on its locked knees for a moment: at
    // the switch every hinge (knees, elbows) starts to fold towards the middle of its range at
    // this speed, so the body buckles as it falls.
    float collapseSpeed = 4.0f;  // radians per second
    // And it tips over: the parts get a push along the fall direction that grows with their
    // height above the feet, up to this at the head, so the body does not come down kneeling
    // upright and sway there.
    float toppleSpeed = 1.6f;  // metres per second

    // The way the body falls at the next switch (the way a shot pushed it); unset or flat zero:
    // backwards.
    void fallTowards(const vec3& direction) { fallDirection_ = direction; }

    // Once every part has moved slower than these for settleTime, the body is put to sleep whole:
    // a heap of limbs would otherwise rock on its joints' limits for seconds (a touch wakes it).
    float settleSpeed = 0.15f;        // metres per second
    float settleAngularSpeed = 0.8f;  // radians per second
    float settleTime = 0.4f;          // seconds

    void awake() override;
    void fixedUpdate() override;
    void lateUpdate() override;

    // true: limp (dynamic, colliders and joints on); false: kinematic and following the bones.
    // The name is the one the game's scripts call: "disable" the animated body, the ragdoll active.
    void DisableRagdoll(bool active);
    bool isLimp() const { return limp_; }
    // Every part still: asleep, or slower than `speed` (m/s) and `angularSpeed` (rad/s).
    bool isResting(float speed = 0.05f, float angularSpeed = 0.2f) const;
    // Pushes every part by the same change of velocity (a blast, a car's blow spread over the body).
    void addVelocity(const vec3& velocityChange);
    const std::vector<Part>& parts() const { return parts_; }
    // Finds the parts again (after the rig below changed).
    void rebind();

private:
    void sample(float dt);

    std::vector<Part> parts_;
    bool limp_ = false;
    bool bound_ = false;
    int samples_ = 0;
    float sampleDt_ = 0.0f;
    float slowFor_ = 0.0f;
    vec3 fallDirection_{0.0f};
};

}  // namespace tobbin

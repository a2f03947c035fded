#pragma once
// Base of the joints that hold two bodies together, or one body to the world: hinges for elbows
// and knees, cone-twist joints for shoulders, hips and the neck, fixed joints for parts that
// stay on until they break off. A joint sits on an object with a Rigidbody and holds that body
// to connectedBody (unset: to the world) at `anchor`, a point in the object's local space, with
// its main axis along `axis` (local too).
//
// The joint's zero pose is the pose of the two bodies when it first takes hold; its limits are
// measured from there, and it keeps that zero while its anchor, axes and bodies stay the same
// (a body switched from kinematic to dynamic, as a ragdoll is at a death, keeps its joints'
// zero). With useZeroPose the zero is given instead: the pose of this object in the connected
// body's object (or in the world) at which the joint stands at zero, so a limb that takes hold in
// whatever pose an animation left it in still counts its limits from its rest pose. A joint whose connected body is destroyed or switched off lets go quietly; a joint that
// has to push harder than breakForce breaks and stays broken until it is switched off and on.

#include <array>
#include <memory>

#include "platform/core/Component.h"
#include "platform/core/Handle.h"
#include "platform/math/Math.h"
#include "platform/physics/Physics.h"

namespace tobbin {

class Rigidbody;
class PhysicsWorld;
struct JointState;

class Joint : public Component {
public:
    enum class Kind { Hinge, Fixed, ConeTwist };
    // The numbers of a joint, compared step by step to notice a change made by the console or
    // by game code.
    using Settings = std::array<float, 20>;

    Joint();
    ~Joint() override;

    Ref<Rigidbody> connectedBody;
    vec3 anchor{0.0f};
    vec3 axis{1.0f, 0.0f, 0.0f};
    float breakForce = Physics::kInfinity;  // newtons
    bool enableCollision = false;           // whether the two bodies' colliders touch each other
    bool useZeroPose = false;
    vec3 zeroPosition{0.0f};  // this object's origin in the connected body's object at zero
    vec3 zeroRotation{0.0f};  // and its rotation there, Euler degrees like an object's rotation

    // True while the joint holds its bodies (both are in the world and it has not broken).
    bool isHolding() const;
    bool isBroken() const;

    void onEnable() override;
    void onDisable() override;

    virtual Kind kind() const = 0;
    // The second axis of the joint's frame, made perpendicular to `axis`.
    virtual vec3 secondaryAxis() const;
    // The numbers of the joint's limits (zeros past those it has).
    virtual void limitSettings(Settings& out) const;

private:
    friend class PhysicsWorld;
    std::unique_ptr<JointState> state_;
};

}  // namespace tobbin

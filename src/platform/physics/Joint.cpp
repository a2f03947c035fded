/*
 * Passes a joint's enabling, disabling and destruction on to the physics world, and answers from
 * the state_ they share whether it holds or has broken.
 */
#include "platform/physics/Joint.h"

#include "platform/core/Registration.h"
#include "platform/physics/Rigidbody.h"
#include "platform/physics/internal/PhysicsWorld.h"

namespace tobbin {

Joint::Joint() : state_(std::make_unique<JointState>()) {}

Joint::~Joint() {
    // This runs before state_ is freed, so forget() can still read it.
    if (state_->live || state_->constraint) PhysicsWorld::get().forget(*this);
}

bool Joint::isHolding() const {
    return state_->constraint != nullptr;
}

bool Joint::isBroken() const {
    return state_->broken;
}

void Joint::onEnable() {
    PhysicsWorld::get().jointEnabled(*this);
}

void Joint::onDisable() {
    PhysicsWorld::get().jointDisabled(*this);
}

vec3 Joint::secondaryAxis() const {
    // Any axis across the main one: up, unless the main axis is nearly up.
    vec3 main = normalizedOrZero(axis);
    // Within about 26 degrees of vertical, up would lie almost along the main axis, so right is
    // used. A zero axis has y 0 and gets up.
    return std::abs(main.y) < 0.9f ? kUp : kRight;
}

void Joint::limitSettings(Settings& out) const {
    // Overrides write their own slots after this, which leaves the unused ones at zero.
    out.fill(0.0f);
}

TOBBIN_REGISTER(Joint) {
    t.field("connectedBody", &Joint::connectedBody);
    t.field("anchor", &Joint::anchor);
    t.field("axis", &Joint::axis);
    t.field("breakForce", &Joint::breakForce);
    t.field("enableCollision", &Joint::enableCollision);
    t.field("useZeroPose", &Joint::useZeroPose);
    t.field("zeroPosition", &Joint::zeroPosition);
    t.field("zeroRotation", &Joint::zeroRotation);
    t.property<bool>(
        "isHolding", [](Joint& j) { return j.isHolding(); }, [](Joint&, bool) {});
    t.property<bool>(
        "isBroken", [](Joint& j) { return j.isBroken(); }, [](Joint&, bool) {});
}

}  // namespace tobbin

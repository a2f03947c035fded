/*
 * Passes the hinge's limits to the physics world as numbers and asks it for the present angle.
 */
#include "platform/physics/HingeJoint.h"

#include "platform/core/Registration.h"
#include "platform/physics/internal/PhysicsWorld.h"

namespace tobbin {

float HingeJoint::angle() const {
    return PhysicsWorld::get().hingeAngle(*this);
}

void HingeJoint::limitSettings(Settings& out) const {
    Joint::limitSettings(out);
    // The switch travels with the limits, so toggling useLimits changes the settings even when min
    // and max stay the same.
    out[0] = useLimits ? 1.0f : 0.0f;
    out[1] = limits.min;
    out[2] = limits.max;
}

TOBBIN_REGISTER(JointLimits) {
    t.field("min", &JointLimits::min);
    t.field("max", &JointLimits::max);
}

TOBBIN_REGISTER(HingeJoint) {
    t.base<Joint>();
    t.field("useLimits", &HingeJoint::useLimits);
    t.field("limits", &HingeJoint::limits);
    t.property<float>(
        "angle", [](HingeJoint& j) { return j.angle(); }, [](HingeJoint&, float) {});
}

}  // namespace tobbin

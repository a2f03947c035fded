/*
 * Hands the swing and twist limits to the physics world as numbers and reads the limb's present
 * angles back from it.
 */
#include "platform/physics/ConeTwistJoint.h"

#include <algorithm>
#include <cmath>

#include "platform/core/Registration.h"
#include "platform/physics/internal/PhysicsWorld.h"

namespace tobbin {

void ConeTwistJoint::limitSettings(Settings& out) const {
    Joint::limitSettings(out);
    // The base call zeroes the whole array, so it has to come before these.
    out[0] = swingLimit1;
    out[1] = swingLimit2;
    out[2] = twistLimit;
}

vec3 ConeTwistJoint::angles() const {
    return PhysicsWorld::get().coneTwistAngles(*this);
}

bool ConeTwistJoint::withinLimits(float slack) const {
    vec3 a = angles();
    // The cone is an ellipse in the two swing angles.
    float l1 = std::max(std::abs(swingLimit1), 1e-3f) + slack;
    // The small floor keeps a zero limit from dividing by zero when slack is 0.
    float l2 = std::max(std::abs(swingLimit2), 1e-3f) + slack;
    // With both limits 45 and no slack, swings of 30 and 30 give 0.89 and pass, while 40 and 40
    // give 1.58 and fail.
    float cone = (a.x / l1) * (a.x / l1) + (a.y / l2) * (a.y / l2);
    return cone <= 1.0f && std::abs(a.z) <= std::abs(twistLimit) + slack;
}

TOBBIN_REGISTER(ConeTwistJoint) {
    t.base<Joint>();
    t.field("swingAxis", &ConeTwistJoint::swingAxis);
    t.field("swingLimit1", &ConeTwistJoint::swingLimit1);
    t.field("swingLimit2", &ConeTwistJoint::swingLimit2);
    t.field("twistLimit", &ConeTwistJoint::twistLimit);
    t.property<vec3>(
        "angles", [](ConeTwistJoint& j) { return j.angles(); }, [](ConeTwistJoint&, vec3) {});
}

}  // namespace tobbin

#include "platform/physics/ConeTwistJoint.h"

#include "platform/core/Registration.h"

namespace tobbin {

void ConeTwistJoint::limitSettings(Settings& out) const {
    Joint::limitSettings(out);
    out[0] = swingLimit1;
    out[1] = swingLimit2;
    out[2] = twistLimit;
}

TOBBIN_REGISTER(ConeTwistJoint) {
    t.base<Joint>();
    t.field("swingAxis", &ConeTwistJoint::swingAxis);
    t.field("swingLimit1", &ConeTwistJoint::swingLimit1);
    t.field("swingLimit2", &ConeTwistJoint::swingLimit2);
    t.field("twistLimit", &ConeTwistJoint::twistLimit);
}

}  // namespace tobbin

/*
 * Registers the fixed joint with no fields beyond those of Joint.
 */
#include "platform/physics/FixedJoint.h"

#include "platform/core/Registration.h"

namespace tobbin {

TOBBIN_REGISTER(FixedJoint) {
    t.base<Joint>();
}

}  // namespace tobbin

/*
 * Registers the obstacle component with no fields, since it declares none.
 */
#include "platform/nav/NavMeshObstacle.h"

#include "platform/core/Registration.h"

namespace tobbin {

TOBBIN_REGISTER(NavMeshObstacle) {}

}  // namespace tobbin

/*
 * Registers the waypoint marker component and exposes its gizmoRadius by name.
 */
#include "game/population/pedestrians/npcWaypointScript.h"

#include "platform/core/Registration.h"

namespace tobbin {

TOBBIN_REGISTER(npcWaypointScript) {
    t.field("gizmoRadius", &npcWaypointScript::gizmoRadius);
}

}  // namespace tobbin

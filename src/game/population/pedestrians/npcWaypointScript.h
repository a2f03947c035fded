#pragma once
// Marks a waypoint object of the walkers (the editor draws it); it does nothing in play.

#include "platform/core/Component.h"

namespace tobbin {

class npcWaypointScript : public Component {
public:
    float gizmoRadius = 0.3f;
};

}  // namespace tobbin

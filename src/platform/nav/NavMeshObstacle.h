#pragma once
// Marks geometry that blocks the navigation mesh: every enabled solid collider on this object and
// below it (buildings, walls, parked props) cuts a hole in the mesh, even below a NavMeshSurface.
// It is read when the mesh is built; moving it later changes nothing until the next build.

#include "platform/core/Component.h"

namespace tobbin {

class NavMeshObstacle : public Component {};

}  // namespace tobbin

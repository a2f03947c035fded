#pragma once
// Marks walkable ground for the navigation mesh: every enabled solid collider on this object and
// below it (pavements, squares, floors) goes into the mesh with this surface's area. The first
// surface of a scene also carries the settings the mesh is built with.

#include "platform/core/Component.h"
#include "platform/nav/NavMesh.h"

namespace tobbin {

class NavMeshSurface : public Component {
public:
    void onDisable() override;

    int area = NavMesh::kWalkableArea;
    NavMeshBuildSettings settings;
};

}  // namespace tobbin

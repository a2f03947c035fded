/*
 * Registers the walkable-ground component and its build settings by field name, and drops the
 * navigation mesh when the scene that holds the surfaces goes away.
 */
#include "platform/nav/NavMeshSurface.h"

#include "platform/core/Registration.h"

namespace tobbin {

// Switching a surface off while its scene stays loaded leaves the mesh in place; only an unloading
// scene clears it.
void NavMeshSurface::onDisable() {
    // The mesh belongs to the scene whose surfaces made it.
    if (Runtime::get().unloadingScene()) NavMesh::clear();
}

TOBBIN_REGISTER(NavMeshBuildSettings) {
    t.field("agentRadius", &NavMeshBuildSettings::agentRadius);
    t.field("agentHeight", &NavMeshBuildSettings::agentHeight);
    t.field("agentClimb", &NavMeshBuildSettings::agentClimb);
    t.field("agentSlope", &NavMeshBuildSettings::agentSlope);
    t.field("cellSize", &NavMeshBuildSettings::cellSize);
    t.field("cellHeight", &NavMeshBuildSettings::cellHeight);
    t.field("tileSize", &NavMeshBuildSettings::tileSize);
    t.field("cacheToFile", &NavMeshBuildSettings::cacheToFile);
}

TOBBIN_REGISTER(NavMeshSurface) {
    t.field("area", &NavMeshSurface::area);
    t.field("settings", &NavMeshSurface::settings);
}

}  // namespace tobbin

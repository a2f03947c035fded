/*
 * Ties a filter's mesh to scene data by name, offers its vertex and triangle counts as properties
 * whose setter throws, and lets game code replace the mesh at run time.
 */
#include "platform/render/MeshFilter.h"

#include "platform/core/Registration.h"

namespace tobbin {

TOBBIN_REGISTER(MeshFilter) {
    t.field("mesh", &MeshFilter::meshRef);
    // Read-only counts for the console and tests ("get Crate.MeshFilter.vertexCount").
    auto readOnly = [](MeshFilter&, int) { throw std::invalid_argument("the count follows the mesh"); };
    t.property<int>(
        "vertexCount",
        [](MeshFilter& f) { return f.mesh() ? static_cast<int>(f.mesh()->vertices().size()) : 0; }, readOnly);
    t.property<int>(
        "triangleCount",
        [](MeshFilter& f) { return f.mesh() ? static_cast<int>(f.mesh()->triangles().size() / 3) : 0; },
        readOnly);
}

void MeshFilter::setMesh(std::shared_ptr<Mesh> mesh) {
    // The name is taken first because the move below empties the pointer; null clears both.
    meshRef.name = mesh ? mesh->name() : "";
    meshRef.mesh = std::move(mesh);
}

}  // namespace tobbin

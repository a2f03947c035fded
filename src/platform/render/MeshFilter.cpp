#include "platform/render/MeshFilter.h"

#include "platform/core/Registration.h"

namespace tobbin {

TOBBIN_REGISTER(MeshFilter) {
    t.field("mesh", &MeshFilter::meshRef);
}

void MeshFilter::setMesh(std::shared_ptr<Mesh> mesh) {
    meshRef.name = mesh ? mesh->name() : "";
    meshRef.mesh = std::move(mesh);
}

}  // namespace tobbin

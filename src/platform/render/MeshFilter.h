#pragma once
// Holds the mesh that a MeshRenderer on the same object draws: a primitive or data mesh by name,
// or a mesh that game code builds at run time.

#include <memory>

#include "platform/core/Component.h"
#include "platform/render/Mesh.h"

namespace tobbin {

class MeshFilter : public Component {
public:
    Mesh* mesh() const { return meshRef.mesh.get(); }
    std::shared_ptr<Mesh> sharedMesh() const { return meshRef.mesh; }
    void setMesh(std::shared_ptr<Mesh> mesh);

    MeshRef meshRef;
};

}  // namespace tobbin

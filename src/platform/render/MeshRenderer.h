#pragma once
// Draws the mesh of the MeshFilter on its object with its material, lit by the scene's lights.
// Most of the city stands still: the box in the world is kept until the object moves or the mesh
// changes.

#include "platform/render/Renderer.h"

namespace tobbin {

class MeshFilter;

class MeshRenderer : public Renderer {
public:
    Bounds worldBounds() const override;
    const Mesh* meshForCamera(const Camera& camera, bool& worldSpace) override;

private:
    // The filter on this object, found once and kept while it lives.
    MeshFilter* filter() const;

    mutable Ref<MeshFilter> filter_;
    mutable Bounds bounds_;
    // What the kept box was worked out from: the transform's world stamp and the mesh.
    mutable uint64_t boundsStamp_ = 0;
    mutable uint64_t boundsMesh_ = 0;
    mutable uint64_t boundsMeshVersion_ = 0;
};

}  // namespace tobbin

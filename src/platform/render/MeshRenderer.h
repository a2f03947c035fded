#pragma once
// Draws the mesh of the MeshFilter on its object with its material, lit by the scene's lights.

#include "platform/render/Renderer.h"

namespace tobbin {

class MeshRenderer : public Renderer {
public:
    Bounds worldBounds() const override;
    const Mesh* meshForCamera(const Camera& camera, bool& worldSpace) override;
};

}  // namespace tobbin

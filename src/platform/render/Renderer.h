#pragma once
// Base of everything that draws in the 3D world: mesh renderers, line strips and particle systems.
// It owns the material slot and knows whether any camera saw it in the last render step; that
// visibility is worked out from the camera frustums also when the game runs headless, because the
// city despawns cars and pedestrians only when no camera sees them. It is worked out only for the
// renderers that are asked, once per render step: thousands of city renderers are never asked.

#include "platform/core/Component.h"
#include "platform/render/Material.h"
#include "platform/render/Mesh.h"

namespace tobbin {

class Camera;

class Renderer : public Component {
public:
    // This renderer's own material (made from the shared one on first use).
    Material& material() { return materialSlot.own(); }
    const Material& currentMaterial() const { return materialSlot.current(); }
    std::shared_ptr<Material> sharedMaterial() const { return materialSlot.shared; }
    void setSharedMaterial(std::shared_ptr<Material> m);

    // Seen by any enabled camera in the last render step: this renderer's box, on its first
    // question after that step, against the views the cameras had at that step. A renderer
    // switched on since that step has not been seen.
    bool isVisible() const;
    // The box around what this renderer draws, in world space.
    virtual Bounds worldBounds() const = 0;
    // The geometry to draw for a camera, in world space when `worldSpace` is set (lines and
    // particles face the camera), else in the object's space. Nullptr: nothing to draw.
    virtual const Mesh* meshForCamera(const Camera& camera, bool& worldSpace) = 0;

    void onEnable() override;
    void onDisable() override;

    MaterialSlot materialSlot;
    bool castShadows = true;
    bool receiveShadows = true;
    // Drawn later among transparent objects, after the distance sort.
    int sortingOrder = 0;

private:
    friend class Graphics;
    mutable uint64_t visibleStep_ = 0;  // the render step `visible_` answers for
    mutable bool visible_ = false;
    uint64_t enabledAfterStep_ = 0;     // the render steps done when it was last switched on
    static constexpr size_t kNoSlot = static_cast<size_t>(-1);
    size_t graphicsSlot_ = kNoSlot;     // where Graphics keeps it while it is switched on
};

}  // namespace tobbin

#pragma once
// The GL side of the renderer, private to this folder. It draws a frame description: the back
// end never looks at the scene itself. This header keeps GL types out of everything else; the
// back end's parts are the shader text (GlShaders), the GPU copies of meshes and textures
// (GpuCache), the sun's shadow map (ShadowPass, fitted by ShadowBox), instanced batching
// (InstanceBatch) and the frame itself (GlDevice.cpp).

#include <memory>
#include <string>

#include "platform/render/Graphics.h"
#include "platform/render/RenderQuality.h"

namespace tobbin::detail {

struct FrameDescription;

class GlDevice {
public:
    static std::unique_ptr<GlDevice> create(bool gles);
    virtual ~GlDevice() = default;
    virtual void setSize(int width, int height) = 0;
    virtual glm::ivec2 size() const = 0;
    virtual void render(const FrameDescription& frame) = 0;
    virtual RgbaImage readPixels() = 0;
    virtual uint32_t readPixel(int x, int y) = 0;
    virtual RenderStats stats() const = 0;
    virtual const RenderQuality& quality() const = 0;
    // Draws from the next frame with the player's quality choice (multisampling and shadow map).
    virtual void setQualityLevel(QualityLevel level) = 0;
    // Lets go of the GPU copies the last frame did not draw; says what went.
    virtual std::string dropCaches() = 0;
};

}  // namespace tobbin::detail

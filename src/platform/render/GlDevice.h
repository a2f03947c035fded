#pragma once
// The GL side of the renderer, private to this folder. Its source is the only file that
// includes GL; this header keeps GL types out of everything else.

#include <memory>

#include "platform/render/Graphics.h"

namespace tobbin::detail {

class GlDevice {
public:
    static std::unique_ptr<GlDevice> create(bool gles);
    virtual ~GlDevice() = default;
    virtual void setSize(int width, int height) = 0;
    virtual void render() = 0;
    virtual RgbaImage readPixels() = 0;
    virtual uint32_t readPixel(int x, int y) = 0;
    virtual RenderStats stats() const = 0;
};

}  // namespace tobbin::detail

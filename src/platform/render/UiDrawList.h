#pragma once
// What the on-screen UI hands the renderer each frame: textured, coloured triangles in screen
// pixels (origin bottom-left), in batches drawn in order. A batch of a camera-mode canvas sits at
// that canvas's plane distance in front of its camera, so nearer 3D objects cover it.

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/math/Math.h"
#include "platform/render/Texture.h"

namespace tobbin {

class Camera;

struct UiVertex {
    vec2 position;
    vec2 uv;
    vec4 color;
};

struct UiBatch {
    std::shared_ptr<Texture> texture;  // nullptr: plain colour
    uint32_t firstIndex = 0;
    uint32_t indexCount = 0;
    const Camera* camera = nullptr;  // set for camera-mode canvases
    float planeDistance = 0.0f;
};

struct UiDrawList {
    std::vector<UiVertex> vertices;
    std::vector<uint32_t> indices;
    std::vector<UiBatch> batches;

    void clear() { vertices.clear(), indices.clear(), batches.clear(); }
    // Starts a new batch unless the last one has the same texture and camera.
    void use(const std::shared_ptr<Texture>& texture, const Camera* camera = nullptr,
             float planeDistance = 0.0f);
    // A convex polygon (a fan from its first vertex) in the current batch.
    void addPolygon(const UiVertex* vertices, size_t count);
    void addQuad(const UiVertex& a, const UiVertex& b, const UiVertex& c, const UiVertex& d);
};

}  // namespace tobbin

#pragma once
// What the GL back end is given to draw one frame: the cameras in drawing order, each with its
// viewport, matrices, nearest point lights and draw list; the sun; the air (sky, ambient, fog);
// and the UI's triangles. describeFrame() reads the scene (cameras, lights, renderers, canvases)
// to fill it, so the back end draws from this alone and never reaches into the scene.

#include <optional>
#include <vector>

#include "platform/math/Math.h"
#include "platform/render/Camera.h"
#include "platform/render/Graphics.h"
#include "platform/render/UiDrawList.h"

namespace tobbin::detail {

// The lit shader takes this many point lights; a camera gets the nearest ones.
constexpr int kMaxPointLights = 8;

struct FramePointLight {
    vec3 position{0.0f};
    float range = 0.0f;
    vec3 color{0.0f};  // colour times intensity
};

struct FrameSun {
    vec3 direction{0.0f, -1.0f, 0.0f};  // the way the light travels, normalised
    vec3 color{0.0f};                   // colour times intensity
    bool castsShadows = false;
    float shadowStrength = 0.0f;  // 0..1
    float shadowDistance = 0.0f;
};

struct FrameEnvironment {
    vec3 skyTop{0.0f}, skyHorizon{0.0f}, skyGround{0.0f};
    vec3 ambientSky{0.0f}, ambientGround{0.0f};
    vec4 fogColor{0.0f};
    float fogStart = 0.0f, fogEnd = 0.0f;
};

struct FrameCamera {
    // Identity only: UI batches of camera-mode canvases name the camera they belong to.
    const Camera* camera = nullptr;
    glm::ivec4 viewport{0};  // pixels: x, y of the bottom-left corner, width, height
    glm::mat4 viewProj{1.0f};
    glm::mat4 projection{1.0f};
    vec3 eye{0.0f};       // where the picture is seen from, camera shake included
    vec3 position{0.0f};  // the camera's own position, which the shadows are fitted around
    float farClip = 1000.0f;
    CameraClear clear = CameraClear::Skybox;
    vec4 background{0.0f};
    // The shadow map is drawn for the first camera and again for the main one.
    bool drawsShadows = false;
    std::vector<FramePointLight> pointLights;  // nearest first
    DrawList list;
};

struct FrameDescription {
    int width = 1, height = 1;
    std::vector<FrameCamera> cameras;  // in drawing order
    std::optional<FrameSun> sun;
    FrameEnvironment environment;
    UiDrawList ui;
};

// Fills `out` for a drawable of `width` x `height` pixels. `out` is kept from frame to frame so its
// lists keep their storage.
void describeFrame(int width, int height, FrameDescription& out);

// A camera's rectangle on a drawable of that size, in whole pixels, never empty.
glm::ivec4 pixelViewport(const vec4& rect, int width, int height);

}  // namespace tobbin::detail

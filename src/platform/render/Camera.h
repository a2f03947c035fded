#pragma once
// A perspective (or orthographic) view of the world. The main camera is the enabled one tagged
// "MainCamera", or else the first enabled camera; cameras draw in the order of their depth.
// Viewport coordinates run 0..1 from the bottom-left corner of the camera's own rectangle, z being
// the distance in front; screen coordinates are pixels of the whole screen.

#include <vector>

#include "platform/core/Component.h"
#include "platform/math/Math.h"
#include "platform/render/Mesh.h"

namespace tobbin {

enum class CameraClear { Skybox, SolidColor, DepthOnly, Nothing };

struct Ray {
    vec3 origin{0.0f};
    vec3 direction{0.0f, 0.0f, 1.0f};
};

// The six planes of a view volume, for testing many boxes against one camera.
struct Frustum {
    vec4 planes[6];
    bool sees(const Bounds& bounds) const;
};

class Camera : public Component {
public:
    static Camera* main();
    // Enabled cameras on active objects, by depth.
    static std::vector<Camera*> allCameras();

    // Width over height of the part of the screen the camera draws to.
    float aspect() const;
    // `rect` kept on the screen and at least a pixel wide and high: what drawing and picking use.
    vec4 viewportRect() const;
    // World to camera space (left-handed: the camera looks along +z).
    glm::mat4 viewMatrix() const;
    // Camera space to GL clip space (the z flip to GL's right-handed view lives here).
    glm::mat4 projectionMatrix(float aspect) const;
    glm::mat4 viewProjection(float aspect) const { return projectionMatrix(aspect) * viewMatrix(); }

    vec3 worldToViewportPoint(const vec3& world) const;
    vec3 worldToScreenPoint(const vec3& world) const;
    vec3 viewportToWorldPoint(const vec3& viewport) const;
    Ray viewportPointToRay(const vec2& viewport) const;
    Ray screenPointToRay(const vec2& screen) const;
    // Whether a world box is inside the view frustum.
    bool sees(const Bounds& bounds) const { return frustum().sees(bounds); }
    Frustum frustum() const;

    // The camera-shake hook: a jolt that decays over `duration` seconds. The shake moves only
    // the picture, never the camera's transform, so game logic aiming from it stays steady.
    void shake(float intensity, float duration);
    vec3 shakeOffset() const;
    void update() override;

    void onEnable() override;
    void onDisable() override;

    float fieldOfView = 60.0f;  // vertical, degrees
    float nearClipPlane = 0.3f;
    float farClipPlane = 1000.0f;
    float depth = 0.0f;
    bool orthographic = false;
    float orthographicSize = 5.0f;
    CameraClear clearFlags = CameraClear::Skybox;
    vec4 backgroundColor{0.19f, 0.30f, 0.47f, 1.0f};
    int cullingMask = -1;
    // The part of the screen the camera draws to: x, y of its bottom-left corner and its width
    // and height, as fractions of the screen. A second camera (a minimap) takes a corner.
    vec4 rect{0.0f, 0.0f, 1.0f, 1.0f};

private:
    float shakeIntensity_ = 0.0f;
    float shakeDuration_ = 0.0f;
    float shakeLeft_ = 0.0f;
    float shakeSeed_ = 0.0f;
};

}  // namespace tobbin

/*
 * Turns a camera's transform and lens settings into view and projection matrices, and uses them to
 * map points between world, viewport and screen, to cast picking rays and to cull boxes. The size
 * of the picture comes from viewportRect, which cleans up `rect`, so drawing and picking agree on
 * it. Shake enters through viewMatrix, so projected points, rays and the frustum move with the
 * picture while the transform stays put. A camera is listed in Graphics between onEnable and
 * onDisable, and main and allCameras choose from that list.
 */
#include "platform/render/Camera.h"

#include <algorithm>
#include <cmath>
#include <glm/gtc/matrix_transform.hpp>

#include "platform/core/Registration.h"
#include "platform/core/Screen.h"
#include "platform/core/Time.h"
#include "platform/render/Graphics.h"

namespace tobbin {

// CameraClear has no explicit values, so these numbers must follow its order of declaration.
TOBBIN_REGISTER_ENUM(CameraClear, {{"Skybox", 0}, {"SolidColor", 1}, {"DepthOnly", 2}, {"Nothing", 3}});

TOBBIN_REGISTER(Camera) {
    t.field("fieldOfView", &Camera::fieldOfView);
    t.field("nearClipPlane", &Camera::nearClipPlane);
    t.field("farClipPlane", &Camera::farClipPlane);
    t.field("depth", &Camera::depth);
    t.field("orthographic", &Camera::orthographic);
    t.field("orthographicSize", &Camera::orthographicSize);
    t.field("clearFlags", &Camera::clearFlags);
    t.field("backgroundColor", &Camera::backgroundColor);
    t.field("cullingMask", &Camera::cullingMask);
    t.field("rect", &Camera::rect);
}

// The first tagged camera wins, then the first listed; null when none is enabled.
Camera* Camera::main() {
    Camera* first = nullptr;
    for (Camera* c : Graphics::cameras()) {
        if (c->gameObject().compareTag("MainCamera")) return c;
        if (!first) first = c;
    }
    return first;
}

std::vector<Camera*> Camera::allCameras() {
    std::vector<Camera*> out = Graphics::cameras();
    // A stable sort keeps cameras of equal depth in their listed order.
    std::stable_sort(out.begin(), out.end(), [](Camera* a, Camera* b) { return a->depth < b->depth; });
    return out;
}

void Camera::onEnable() {
    Graphics::add(this);
}
void Camera::onDisable() {
    Graphics::remove(this);
}

float Camera::aspect() const {
    auto s = vec2(Screen::size());
    vec4 r = viewportRect();
    return s.x * r.z / std::max(1.0f, s.y * r.w);
}

// A value outside 0..1 is replaced, not clamped: a width of 1.5 becomes 1. The width is then cut
// at the screen's edge, so x 0.75 with width 0.5 leaves 0.25.
vec4 Camera::viewportRect() const {
    auto s = vec2(Screen::size());
    // NaN fails every comparison; it falls back to the whole screen.
    auto part = [](float v, float fallback) { return v >= 0.0f && v <= 1.0f ? v : fallback; };
    float x = part(rect.x, 0.0f), y = part(rect.y, 0.0f);
    float w = std::clamp(part(rect.z, 1.0f), 1.0f / std::max(1.0f, s.x), 1.0f - x);
    float h = std::clamp(part(rect.w, 1.0f), 1.0f / std::max(1.0f, s.y), 1.0f - y);
    return vec4(x, y, std::max(w, 1e-4f), std::max(h, 1e-4f));
}

glm::mat4 Camera::viewMatrix() const {
    const Transform& t = transform();
    glm::mat4 rot = glm::mat4_cast(glm::conjugate(t.rotation()));
    // The translation applies first, then the inverse rotation, which for a unit quaternion is its
    // conjugate.
    return glm::translate(rot, -(t.position() + shakeOffset()));
}

glm::mat4 Camera::projectionMatrix(float aspect) const {
    float n = std::max(nearClipPlane, 1e-4f);
    float f = std::max(farClipPlane, n + 1e-3f);
    glm::mat4 p;
    if (orthographic) {
        // `orthographicSize` is half the height: 5 at aspect 2 shows 20 by 10 units.
        float h = orthographicSize, w = h * aspect;
        p = glm::ortho(-w, w, -h, h, n, f);
    } else {
        p = glm::perspective(std::clamp(fieldOfView, 1.0f, 179.0f) * kDeg2Rad, aspect, n, f);
    }
    // Our camera looks along +z; GL's looks along -z.
    return glm::scale(p, vec3(1.0f, 1.0f, -1.0f));
}

vec3 Camera::worldToViewportPoint(const vec3& world) const {
    vec4 view = viewMatrix() * vec4(world, 1.0f);
    vec4 clip = projectionMatrix(aspect()) * view;
    float w = std::abs(clip.w) < 1e-7f ? 1e-7f : clip.w;
    // z is the depth in camera space, not GL depth. Behind a perspective camera w is negative and
    // x and y come out mirrored, so callers must check that z is positive.
    return vec3(clip.x / w * 0.5f + 0.5f, clip.y / w * 0.5f + 0.5f, view.z);
}

vec3 Camera::worldToScreenPoint(const vec3& world) const {
    vec3 v = worldToViewportPoint(world);
    auto s = vec2(Screen::size());
    vec4 r = viewportRect();
    // On a screen 1920 wide, viewport x 0.5 in a rect with x 0.75 and width 0.25 gives 0.875 *
    // 1920 = 1680.
    return vec3((r.x + v.x * r.z) * s.x, (r.y + v.y * r.w) * s.y, v.z);
}

vec3 Camera::viewportToWorldPoint(const vec3& viewport) const {
    Ray r = viewportPointToRay(vec2(viewport));
    glm::mat4 view = viewMatrix();
    vec3 forwardView = vec3(view * vec4(r.direction, 0.0f));
    float along = forwardView.z > 1e-6f ? viewport.z / forwardView.z : viewport.z;
    return r.origin + r.direction * along;
}

// Unprojects the same viewport point on the near and far planes, which serves both projections.
// The ray starts on the near plane, not at the camera.
Ray Camera::viewportPointToRay(const vec2& viewport) const {
    glm::mat4 inv = glm::inverse(viewProjection(aspect()));
    vec2 ndc = viewport * 2.0f - 1.0f;
    vec4 nearP = inv * vec4(ndc, -1.0f, 1.0f);
    vec4 farP = inv * vec4(ndc, 1.0f, 1.0f);
    vec3 a = vec3(nearP) / nearP.w, b = vec3(farP) / farP.w;
    return Ray{a, glm::normalize(b - a)};
}

Ray Camera::screenPointToRay(const vec2& screen) const {
    auto s = vec2(Screen::size());
    vec4 r = viewportRect();
    return viewportPointToRay((screen / s - vec2(r.x, r.y)) / vec2(r.z, r.w));
}

Frustum Camera::frustum() const {
    glm::mat4 m = viewProjection(aspect());
    vec4 row[4];
    for (int i = 0; i < 4; ++i)
        row[i] = vec4(m[0][i], m[1][i], m[2][i], m[3][i]);
    // A point is inside when -w <= x, y, z <= w in clip space; each plane is one of those six
    // tests. They are not normalized, which is enough for sees, as it uses only the sign.
    return Frustum{{row[3] + row[0], row[3] - row[0], row[3] + row[1], row[3] - row[1], row[3] + row[2],
                    row[3] - row[2]}};
}

bool Frustum::sees(const Bounds& b) const {
    if (b.empty()) return false;
    vec3 c = b.center(), e = b.extents();
    for (const vec4& p : planes) {
        vec3 n(p);
        // The box is outside when even its corner furthest along the plane normal is behind.
        float r = e.x * std::abs(n.x) + e.y * std::abs(n.y) + e.z * std::abs(n.z);
        if (glm::dot(n, c) + p.w + r < 0.0f) return false;
    }
    return true;
}

void Camera::shake(float intensity, float duration) {
    if (!(intensity > 0.0f) || !(duration > 0.0f)) return;
    // A new shake starts no weaker than what is left of the old one: intensity 1 with a quarter of
    // its time left counts as 0.25.
    shakeIntensity_ =
        std::max(intensity, shakeIntensity_ * (shakeDuration_ > 0 ? shakeLeft_ / shakeDuration_ : 0.0f));
    shakeDuration_ = duration;
    shakeLeft_ = duration;
}

void Camera::update() {
    if (shakeLeft_ > 0.0f) {
        shakeLeft_ = std::max(0.0f, shakeLeft_ - Time::deltaTime());
        shakeSeed_ += Time::deltaTime();
    }
}

vec3 Camera::shakeOffset() const {
    if (shakeLeft_ <= 0.0f || shakeDuration_ <= 0.0f) return vec3(0.0f);
    float fade = shakeLeft_ / shakeDuration_;
    float t = shakeSeed_ * 40.0f;
    vec3 jolt(std::sin(t * 1.1f) + 0.5f * std::sin(t * 2.7f),
              std::sin(t * 1.3f + 1.0f) + 0.5f * std::sin(t * 3.1f), 0.3f * std::sin(t * 0.9f + 2.0f));
    // Along the camera's own right and up, so the picture shakes and the view direction stays.
    const Transform& tr = transform();
    return (tr.right() * jolt.x + tr.up() * jolt.y + tr.forward() * jolt.z) * (shakeIntensity_ * fade * 0.5f);
}

}  // namespace tobbin

#include "platform/shooter/FollowCamera.h"

#include <vector>

#include "platform/core/Registration.h"
#include "platform/core/Runtime.h"
#include "platform/core/World.h"
#include "platform/input/Input.h"
#include "platform/physics/Collider.h"
#include "platform/physics/Physics.h"
#include "platform/render/Camera.h"

namespace tobbin {

namespace {
std::vector<FollowCamera*>& enabledCameras() {
    static std::vector<FollowCamera*> list;
    return list;
}
float lookScaleValue = 1.0f;
[[maybe_unused]] const bool kEnrolled = World::enroll(
    "look scale", World::Scope::World, static_cast<int>(Slot::LateUpdate), [] { lookScaleValue = 1.0f; });
}  // namespace

void FollowCamera::setLookScale(float scale) {
    lookScaleValue = scale >= 0.05f ? std::min(scale, 20.0f) : 0.05f;  // NaN too
}

float FollowCamera::lookScale() {
    return lookScaleValue;
}

FollowCamera* FollowCamera::main() {
    auto& list = enabledCameras();
    return list.empty() ? nullptr : list.back();
}

void FollowCamera::awake() {
    camera_ = getComponent<Camera>();
    if (!camera_) Log::error(str(describe(), ": needs a Camera on the same object"));
    currentDistance_ = distance;
}

void FollowCamera::onEnable() {
    enabledCameras().push_back(this);
    snap();
}

void FollowCamera::onDisable() {
    std::erase(enabledCameras(), this);
}

vec3 FollowCamera::pivot() const {
    Transform* t = target.tryGet();
    if (!t) return transform().position();
    quat turn = angleAxis(yaw, kUp);
    return t->position() + vec3(0, height, 0) + turn * vec3(shoulder, 0, 0);
}

vec3 FollowCamera::aimOrigin() const {
    return transform().position();
}

vec3 FollowCamera::aimDirection() const {
    return transform().forward();
}

vec3 FollowCamera::flatForward() const {
    return angleAxis(yaw, kUp) * kForward;
}

vec3 FollowCamera::flatRight() const {
    return angleAxis(yaw, kUp) * kRight;
}

void FollowCamera::snap() {
    currentDistance_ = zoom ? zoomDistance : distance;
    place(0.0f);
}

void FollowCamera::lateUpdate() {
    float dt = Time::deltaTime();
    // The look axes carry this frame's movement of the mouse or the finger, not a rate: scaled by
    // the frame time, the same drag would turn the view less the faster the game runs. The
    // sensitivity is set for a 60 Hz frame; a paused game does not turn.
    if (readInput && Time::timeScale() > 0.0f) {
        constexpr float kReferenceFrame = 1.0f / 60.0f;
        const float turn = sensitivity * lookScaleValue * kReferenceFrame;
        yaw = repeat(yaw + Input::getAxis("Mouse X") * turn, 360.0f);
        pitch = std::clamp(pitch - Input::getAxis("Mouse Y") * turn, minPitch, maxPitch);
    }
    place(dt);
}

namespace {
bool partOf(const Collider& c, const Transform& target) {
    const GameObject& o = c.gameObject();
    return &o == &target.gameObject() || o.isDescendantOf(target.gameObject());
}
}  // namespace

float FollowCamera::clearance(const vec3& from, const vec3& dir, float length) const {
    // Walls, cars and characters stop the camera, all but its own target; what it starts inside
    // (the target's capsule) is passed through.
    Transform* t = target.tryGet();
    vec3 start = from;
    float travelled = 0.0f;
    for (int i = 0; i < 4 && travelled < length; ++i) {
        RaycastHit hit;
        if (!Physics::sphereCast(start, collisionRadius, dir, hit, length - travelled,
                                 Physics::kDefaultRaycastLayers, QueryTriggers::Ignore))
            return length;
        if (!t || !hit.collider || !partOf(*hit.collider, *t)) return travelled + hit.distance;
        float step = hit.distance + 0.05f;
        start += dir * step;
        travelled += step;
    }
    return std::min(travelled, length);
}

void FollowCamera::place(float dt) {
    Transform* t = target.tryGet();
    if (!t) return;
    quat view = eulerToQuat(vec3(pitch, yaw, 0.0f));
    // The orbit's pivot sits over the shoulder; against a wall the shoulder offset comes in first,
    // so the pivot itself is never inside the wall.
    vec3 head = t->position() + vec3(0, height, 0);
    vec3 side = pivot() - head;
    float sideLength = glm::length(side);
    vec3 from = head;
    if (sideLength > 1e-4f) from = head + side / sideLength * clearance(head, side / sideLength, sideLength);
    vec3 back = view * -kForward;
    float wanted = zoom || scope ? zoomDistance : distance;
    // Pull in at once when something is in the way, ease back out when it is gone.
    float allowed = std::max(0.2f, std::min(wanted, clearance(from, back, wanted)));
    if (allowed < currentDistance_ || dt <= 0.0f) {
        currentDistance_ = allowed;
    } else {
        currentDistance_ = moveTowards(currentDistance_, allowed, 6.0f * dt);
    }
    transform().setPositionAndRotation(from + back * currentDistance_, view);
    if (camera_) camera_->fieldOfView = scope ? scopeFov : zoom ? zoomFov : fov;
}

void FollowCamera::shake(const vec3& position, float intensity, float duration) {
    float d = glm::length(position - transform().position());
    float fade =
        d <= shakeNear ? 1.0f : 1.0f - clamp01((d - shakeNear) / std::max(shakeFar - shakeNear, 1e-3f));
    if (camera_ && fade > 0.0f) camera_->shake(intensity * shakeScale * fade, duration);
}

TOBBIN_REGISTER(FollowCamera) {
    t.field("target", &FollowCamera::target);
    t.field("distance", &FollowCamera::distance);
    t.field("height", &FollowCamera::height);
    t.field("shoulder", &FollowCamera::shoulder);
    t.field("zoomDistance", &FollowCamera::zoomDistance);
    t.field("zoomFov", &FollowCamera::zoomFov);
    t.field("scopeFov", &FollowCamera::scopeFov);
    t.field("fov", &FollowCamera::fov);
    t.field("yaw", &FollowCamera::yaw);
    t.field("pitch", &FollowCamera::pitch);
    t.field("minPitch", &FollowCamera::minPitch);
    t.field("maxPitch", &FollowCamera::maxPitch);
    t.field("sensitivity", &FollowCamera::sensitivity);
    t.field("collisionRadius", &FollowCamera::collisionRadius);
    t.field("shakeScale", &FollowCamera::shakeScale);
    t.field("shakeNear", &FollowCamera::shakeNear);
    t.field("shakeFar", &FollowCamera::shakeFar);
    t.field("zoom", &FollowCamera::zoom);
    t.field("scope", &FollowCamera::scope);
    t.field("readInput", &FollowCamera::readInput);
    t.op("snap", &FollowCamera::snap);
}

}  // namespace tobbin

#include "platform/shooter/FollowCamera.h"

#include <vector>

#include "platform/core/Registration.h"
#include "platform/input/Input.h"
#include "platform/physics/Physics.h"
#include "platform/render/Camera.h"

namespace tobbin {

namespace {
std::vector<FollowCamera*>& enabledCameras() {
    static std::vector<FollowCamera*> list;
    return list;
}
}  // namespace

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
        yaw = repeat(yaw + Input::getAxis("Mouse X") * sensitivity * kReferenceFrame, 360.0f);
        pitch =
            std::clamp(pitch - Input::getAxis("Mouse Y") * sensitivity * kReferenceFrame, minPitch, maxPitch);
    }
    place(dt);
}

void FollowCamera::place(float dt) {
    if (!target) return;
    quat view = eulerToQuat(vec3(pitch, yaw, 0.0f));
    vec3 from = pivot();
    vec3 back = view * -kForward;
    float wanted = zoom || scope ? zoomDistance : distance;
    // Pull in at once when something is in the way, ease back out when it is gone.
    RaycastHit hit;
    float allowed = wanted;
    if (Physics::sphereCast(from, collisionRadius, back, hit, wanted, ~(1 << 10), QueryTriggers::Ignore)) {
        allowed = std::max(0.2f, hit.distance);
    }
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

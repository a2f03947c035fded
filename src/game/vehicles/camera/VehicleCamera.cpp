#include "game/vehicles/camera/VehicleCamera.h"

#include <algorithm>

#include "platform/core/Time.h"
#include "platform/input/Input.h"
#include "platform/physics/Physics.h"

namespace tobbin {

TOBBIN_REGISTER(VehicleCamera) {
    t.field("target", &VehicleCamera::target);
    t.field("smooth", &VehicleCamera::smooth);
    t.field("distance", &VehicleCamera::distance);
    t.field("height", &VehicleCamera::height);
    t.field("Angle", &VehicleCamera::Angle);
    t.field("lineOfSightMask", &VehicleCamera::lineOfSightMask);
    t.field("cameraSwitchView", &VehicleCamera::cameraSwitchView);
    t.field("Switch", &VehicleCamera::Switch);
    t.field("yVelocity", &VehicleCamera::yVelocity);
    t.field("xVelocity", &VehicleCamera::xVelocity);
    t.op("CameraSwitch", &VehicleCamera::CameraSwitch);
}

TOBBIN_REGISTER(RearLookAt) {
    t.field("target", &RearLookAt::target);
    t.field("position", &RearLookAt::position);
}

namespace {
// Pitch as a signed angle, so that a level car (pitch 0) and one nosing down (pitch 350) damp
// the short way round.
float signedPitch(float degrees) { return degrees > 180.0f ? degrees - 360.0f : degrees; }
}  // namespace

void VehicleCamera::CameraSwitch() {
    // Data or the console may have left Switch anywhere, the largest int too.
    Switch = std::clamp(Switch, 0, static_cast<int>(cameraSwitchView.size())) + 1;
    if (Switch > static_cast<int>(cameraSwitchView.size())) Switch = 0;
}

void VehicleCamera::setSwitchViews(std::vector<Ref<Transform>> views) {
    cameraSwitchView = std::move(views);
    // The previous vehicle may have had more views than this one.
    Switch = std::clamp(Switch, 0, static_cast<int>(cameraSwitchView.size()));
}

float VehicleCamera::AdjustLineOfSight(const vec3& pivot, const vec3& direction) const {
    RaycastHit hit;
    if (lineOfSightMask != 0 && Physics::raycast(pivot, direction, hit, distance, lineOfSightMask)) return hit.distance;
    return distance;
}

void VehicleCamera::update() {
    // Key presses belong to frames; the camera moves in physics steps, so the press waits there.
    if (Input::getKeyDown("C")) switchPressed_ = true;
}

void VehicleCamera::fixedUpdate() {
    if (switchPressed_) {
        switchPressed_ = false;
        CameraSwitch();
    }
    // Data or the console may leave Switch past the views this vehicle has.
    Switch = std::clamp(Switch, 0, static_cast<int>(cameraSwitchView.size()));
    Transform* followed = target.tryGet();
    if (!followed) return;
    Transform& cam = transform();
    const float dt = Time::fixedDeltaTime();

    if (Switch > 0) {
        if (Transform* view = cameraSwitchView[static_cast<size_t>(Switch - 1)].tryGet()) {
            cam.setPosition(view->position());
            cam.setRotation(glm::slerp(cam.rotation(), view->rotation(), std::clamp(kFixedViewTurnRate * dt, 0.0f, 1.0f)));
            return;
        }
    }

    const vec3 own = cam.eulerAngles();
    const vec3 aim = followed->eulerAngles();
    const float pitch =
        smoothDampAngle(signedPitch(own.x), signedPitch(aim.x) + Angle, xVelocity, std::max(smooth, 1e-3f), dt);
    const float yaw = smoothDampAngle(own.y, aim.y, yVelocity, std::max(smooth, 1e-3f), dt);
    cam.setEulerAngles(vec3(pitch, yaw, 0.0f));

    const vec3 direction = cam.rotation() * vec3(0.0f, 0.0f, -1.0f);
    const vec3 pivot = followed->position() + vec3(0.0f, height, 0.0f);
    cam.setPosition(pivot + direction * AdjustLineOfSight(pivot, direction));
}

void RearLookAt::update() {
    Transform* t = target.tryGet();
    if (!t) return;
    const vec3 look = transform().localPosition() - t->localPosition() + position;
    // No direction to look along: keep the rotation rather than make one from a zero vector.
    if (sqrMagnitude(look) < 1e-12f) return;
    transform().setLocalRotation(lookRotation(look));
}

}  // namespace tobbin

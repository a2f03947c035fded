/*
 * Claims the follow camera for this character only while that camera has no target, then in each
 * late update turns the spine bone, looked up once in start, by the clamped camera pitch.
 */
#include "platform/shooter/ThirdPersonRig.h"

#include "platform/core/Registration.h"
#include "platform/shooter/BodyMotor.h"
#include "platform/shooter/FollowCamera.h"

namespace tobbin {

FollowCamera* ThirdPersonRig::cameraNow() {
    FollowCamera* cam = camera.tryGet();
    // A camera that was set but no longer resolves gives null, not the main one.
    if (!cam && !camera.wasSet()) cam = FollowCamera::main();
    return cam;
}

void ThirdPersonRig::start() {
    if (GameObject* s = gameObject().findInChildren(spineBone)) spine_ = &s->transform();
    // Repeating this is harmless: a camera that already has a target is left alone.
    onEnable();
}

void ThirdPersonRig::onEnable() {
    if (FollowCamera* cam = cameraNow()) {
        if (!cam->target) {
            cam->target = &transform();
            cam->yaw = transform().eulerAngles().y;
            cam->snap();
        }
    }
}

void ThirdPersonRig::lateUpdate() {
    auto* motor = getComponent<BodyMotor>();
    FollowCamera* cam = cameraNow();
    if (!spine_ || !motor || !cam || !motor->aiming || !motor->isAlive()) return;
    // Runs after the animator posed the bones: bend the spine on top of that pose.
    float bend = std::clamp(cam->pitch, -maxBend, maxBend);
    // Multiplies onto the current rotation, so without a fresh pose each frame the bend would
    // accumulate; pitch 55 with maxBend 40 bends 40.
    spine_->setLocalRotation(spine_->localRotation() * angleAxis(bend, kRight));
}

TOBBIN_REGISTER(ThirdPersonRig) {
    t.field("camera", &ThirdPersonRig::camera);
    t.field("spineBone", &ThirdPersonRig::spineBone);
    t.field("maxBend", &ThirdPersonRig::maxBend);
}

}  // namespace tobbin

#include "game/vehicles/CarComponents.h"

#include <random>

#include "game/vehicles/DriveVehicle.h"
#include "platform/anim/Animator.h"
#include "platform/audio/AudioSource.h"
#include "platform/core/Runtime.h"
#include "platform/physics/Collider.h"
#include "platform/physics/Ragdoll.h"
#include "platform/physics/Rigidbody.h"

namespace tobbin {

TOBBIN_REGISTER(CameraViewSetting) {
    t.field("cameraViews", &CameraViewSetting::cameraViews);
    t.field("distance", &CameraViewSetting::distance);
    t.field("height", &CameraViewSetting::height);
    t.field("Angle", &CameraViewSetting::Angle);
}

TOBBIN_REGISTER(VehicleSeat) {
    t.field("handleTrigger", &VehicleSeat::handleTrigger);
    t.field("sitPoint", &VehicleSeat::sitPoint);
    t.field("driver", &VehicleSeat::driver);
    t.field("ragdollPlayer", &VehicleSeat::ragdollPlayer);
    t.field("ragdollPoint", &VehicleSeat::ragdollPoint);
    t.field("deathSoundClips", &VehicleSeat::deathSoundClips);
    t.field("cameraViewSetting", &VehicleSeat::cameraViewSetting);
    t.field("driving", &VehicleSeat::driving);
}

TOBBIN_REGISTER(CarComponents) {
    t.base<VehicleSeat>();
    t.field("door", &CarComponents::door);
    t.field("myPlayer", &CarComponents::myPlayer);
}

TOBBIN_REGISTER(BikeComponents) {
    t.base<VehicleSeat>();
    t.field("player", &BikeComponents::player);
    t.op("throwRiderClear", &BikeComponents::throwRiderClear);
}

namespace {
// How long the thrown-out driver stays to be seen falling and heard crying before he goes.
constexpr float kThrownDriverSeconds = 4.0f;
}  // namespace

void VehicleSeat::update() {
    Transform* figure = driver.tryGet();
    if (!figure) return;
    if (driving) {
        if (Transform* seat = sitPoint.tryGet())
            figure->setPositionAndRotation(seat->position(), seat->rotation());
        return;
    }
    // The hero has opened the door: the computer driver leaves the car, once.
    driver.reset();
    throwOutDriver(*figure, -transform().right() * 2.0f + vec3(0, 1.0f, 0));
}

void VehicleSeat::onDestroy() {
    // The whole scene is going (the level restarts): the hero goes with it where he is. Moving
    // him out now would take him out of the objects being torn down.
    if (Runtime::get().unloadingScene()) return;
    for (DriveVehicle* hero : DriveVehicle::all()) {
        const VehicleSeat* boarding = hero->carComponents.tryGet();
        if (!boarding) boarding = hero->bikeComponents.tryGet();
        if (boarding == this) hero->leaveDestroyedVehicle(*this);
    }
}

void BikeComponents::throwRiderClear(vec3 blastCentre) {
    Transform* figure = driver.tryGet();
    if (!figure || !driving) return;  // no rider, or the hero has taken his place
    driver.reset();
    // Away from the burst along the ground, whichever side it came from, and up.
    vec3 away = projectOnPlane(figure->position() - blastCentre, kUp);
    float along = glm::length(away);
    away = along > 1e-4f ? away / along : -transform().right();
    throwOutDriver(*figure, away * 5.0f + vec3(0, 6.0f, 0));
}

void VehicleSeat::throwOutDriver(Transform& figure, const vec3& push) {
    GameObject& body = figure.gameObject();
    body.transform().setParent(nullptr, true);
    if (driverLeavesByTheHandle()) {
        if (Transform* handle = handleTrigger.tryGet()) body.transform().setPosition(handle->position());
    }
    // He falls out as a limp body, the way he is pushed.
    if (auto* anim = body.getComponentInChildren<Animator>()) anim->setEnabled(false);
    vec3 out = normalizedOrZero(projectOnPlane(push, kUp));
    if (out == vec3(0.0f)) out = -transform().right();
    if (Ragdoll* limp = body.getComponentInChildren<Ragdoll>()) {
        limp->fallTowards(out);
        limp->DisableRagdoll(true);
        limp->addVelocity(push);
    } else {
        for (Rigidbody* part : body.getComponentsInChildren<Rigidbody>(true))
            part->setIsKinematic(false);
        for (Collider* part : body.getComponentsInChildren<Collider>(true))
            part->setEnabled(true);
    }
    if (!deathSoundClips.empty()) {
        if (AudioSource* voice = body.getComponentInChildren<AudioSource>()) {
            static std::mt19937 draw{11u};
            std::uniform_int_distribution<size_t> pick(0, deathSoundClips.size() - 1);
            voice->playOneShot(deathSoundClips[pick(draw)]);
        }
    }
    Runtime::get().destroy(body, kThrownDriverSeconds);
}

}  // namespace tobbin

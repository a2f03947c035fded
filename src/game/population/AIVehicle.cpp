#include "game/population/AIVehicle.h"

#include "platform/audio/AudioSource.h"
#include "platform/core/Runtime.h"
#include "platform/physics/Rigidbody.h"

namespace tobbin {

TOBBIN_REGISTER_ENUM(VehicleStatus, {{"EmptyOff", 0}, {"EmptyOn", 1}, {"AI", 2}, {"Player", 3}});

TOBBIN_REGISTER(AIVehicle) {
    t.field("vehicleStatus", &AIVehicle::vehicleStatus);
    t.field("AIAccel", &AIVehicle::AIAccel);
    t.field("AISteer", &AIVehicle::AISteer);
    t.field("AIBrake", &AIVehicle::AIBrake);
    t.field("AIActive", &AIVehicle::AIActive);
    t.field("vehicleSpeed", &AIVehicle::vehicleSpeed);
    t.field("automaticGear", &AIVehicle::automaticGear);
    t.field("neutralGear", &AIVehicle::neutralGear);
    t.field("currentGear", &AIVehicle::currentGear);
    t.field("motorRPM", &AIVehicle::motorRPM);
    t.field("powerShift", &AIVehicle::powerShift);
    t.field("horn", &AIVehicle::horn);
    t.field("move", &AIVehicle::move);
}

void AIVehicle::fixedUpdate() {
    if (!move) return;
    Transform* to = pullTo_.tryGet();
    if (!to) {
        GameObject* place = Runtime::get().scene().find("ShouldMovePos");
        if (!place) {
            // Nowhere to pull to: the pull never starts.
            if (!toldNoPullPlace_) Log::error(describe() + ": no \"ShouldMovePos\" in the scene; the pull does nothing");
            toldNoPullPlace_ = true;
            move = false;
            return;
        }
        to = &place->transform();
        pullTo_ = Ref<Transform>(to);
    }
    vec3 at = moveTowards(transform().position(), to->position(), kPullStep);
    if (auto* body = getComponent<Rigidbody>()) {
        body->setVelocity(vec3(0.0f));
        body->setAngularVelocity(vec3(0.0f));
    }
    transform().setPosition(at);
    if (at == to->position()) {
        move = false;
        vehicleStatus = VehicleStatus::EmptyOn;
    }
}

}  // namespace tobbin

#include "game/population/AIVehicle.h"

#include "platform/audio/AudioSource.h"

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
}

}  // namespace tobbin

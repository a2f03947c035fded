#pragma once
// The driver's controls of one vehicle: the one record every driver writes (the player's input
// bridge, the traffic driver, tests, the console) and every vehicle model reads (the car and the
// bike), so that no driver sets wheel torques or steering itself. It sits on the vehicle's root
// object; a driver writes it whenever it likes (in update or fixedUpdate), and the vehicle
// models read it in their slot of each fixed step, after every fixedUpdate and before the
// physics step.

#include "platform/core/Component.h"

namespace tobbin {

struct VehicleInput {
    float steer = 0.0f;     // -1 full left … 1 full right
    float throttle = 0.0f;  // -1 … 1: positive drives forwards, negative pulls back (brakes, then
                            // reverses, as the model decides)
    float brake = 0.0f;     // 0 … 1, the foot brake
    bool handBrake = false;
    bool boost = false;

    // The record as models read it: each number within its range (an infinite one at its
    // end), one that is not a number taken as 0.
    VehicleInput clamped() const;
};

class VehicleDriverInput : public Component {
public:
    VehicleInput input;

    // Lets go of everything (a driver getting out).
    void release() { input = VehicleInput{}; }
};

}  // namespace tobbin

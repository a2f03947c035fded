#pragma once
// The traffic side of every car and motorbike: who drives it (`vehicleStatus`), the three control
// values a traffic driver hands to the driving model, and the display values the driving model
// writes back for the dashboard. The traffic driver that follows the roads builds on this.

#include "platform/core/Component.h"
#include "platform/core/Registration.h"

namespace tobbin {

class AudioSource;

enum class VehicleStatus : int32_t { EmptyOff = 0, EmptyOn = 1, AI = 2, Player = 3 };

class AIVehicle : public Component {
public:
    static constexpr float kPullStep = 1.0f;  // units per physics step while pulled

    // A pulled car is dragged straight to "ShouldMovePos", where it stops, empty, engine on.
    void fixedUpdate() override;

    VehicleStatus vehicleStatus = VehicleStatus::Player;
    bool move = false;  // being pulled by the hero's rope

    // Traffic controls, read by the driving model while the status is AI.
    float AIAccel = 0.0f;
    float AISteer = 0.0f;
    bool AIBrake = false;
    bool AIActive = true;

    // Written by the driving model: speed every physics step, the rest while the player drives.
    float vehicleSpeed = 0.0f;
    bool automaticGear = true;
    bool neutralGear = false;
    int currentGear = 0;
    float motorRPM = 0.0f;
    float powerShift = 0.0f;

    Ref<AudioSource> horn;

private:
    Ref<Transform> pullTo_;
    bool toldNoPullPlace_ = false;
};

}  // namespace tobbin

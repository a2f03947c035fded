#pragma once
// The bridge between the player's driving controls and the driving models. The on-screen driving
// panel and the W, S, A and D keys write a handful of class-wide values here; the car and bike
// models read them every physics step while the player drives in touch mode.
//
// It also carries the player's requests to get into a vehicle and out of it (the get-in button
// at a door handle, the get-out button, and F on a keyboard), kept at least 3 s apart.

#include "platform/core/Component.h"
#include "platform/core/Registration.h"

namespace tobbin {

class VehicleCamera;

enum class ControlMode : int32_t { simple = 1, touch = 2 };

class GameControl : public Component {
public:
    static inline Instance<GameControl> manager;

    // Shared driving inputs. They outlive a level, so the level scene clears them when it starts:
    // a pedal held as the last level ended must not drive the next level's first car.
    static inline float accelFwd = 0.0f;    // 0 or a positive throttle
    static inline float accelBack = 0.0f;   // 0 or a negative throttle
    static inline float steerAmount = 0.0f; // -1 … 1
    static inline bool shift = false;       // boost held
    static inline bool brake = false;       // hand brake held
    static inline bool jump = false;        // no driving model reads it
    static inline bool driving = false;     // the hero is at the wheel

    static constexpr float kLockout = 3.0f;       // seconds between granted requests
    static constexpr float kTakeOverDelay = 2.0f;  // from a get-in request to the vehicle being the player

    static void clearSharedInputs();

    void awake() override;
    void start() override;
    void update() override;

    // The get-in button; in touch mode boarding starts at the next physics step at a handle.
    void GetInVehicle();
    // The get-out button (also the level-8 item); ignored within the lockout.
    void GetOutVehicle();
    // The next fixed view of the chase camera, as C does.
    void CameraSwitch();
    // Called by name 2 s after a get-in request: the vehicle the hero is boarding becomes the player.
    void GetPlayerVehicle();

    void VehicleAccelForward(float amount) { accelFwd = amount; }
    void VehicleAccelBack(float amount) { accelBack = amount; }
    void VehicleSteer(float amount) { steerAmount = amount; }
    void VehicleHandBrake(bool on) { brake = on; }
    void VehicleShift(bool on) { shift = on; }
    void Jumping() { jump = true; }
    void Kick() {}
    void Punch() {}

    ControlMode controlMode = ControlMode::simple;
    Ref<GameObject> getInVehicle;
    Ref<VehicleCamera> vehicleCamera;
    float drivingTimer = 0.0f;
};

}  // namespace tobbin

#include "game/vehicles/GameControl.h"

#include "platform/core/World.h"
#include "platform/input/Input.h"

namespace tobbin {

TOBBIN_REGISTER_ENUM(ControlMode, {{"simple", 1}, {"touch", 2}});

namespace {
template <float* V>
void sharedFloat(TypeBuilder<GameControl>& t, const char* name) {
    t.property<float>(name, [](GameControl&) { return *V; }, [](GameControl&, float v) { *V = v; });
}
template <bool* V>
void sharedBool(TypeBuilder<GameControl>& t, const char* name) {
    t.property<bool>(name, [](GameControl&) { return *V; }, [](GameControl&, bool v) { *V = v; });
}
// A fresh world (a new launch, a test) starts with no pedal held.
[[maybe_unused]] const bool kSharedInputsEnrolled =
    World::enroll("driving inputs", World::Scope::World, 0, [] { GameControl::clearSharedInputs(); });
}  // namespace

TOBBIN_REGISTER(GameControl) {
    t.instance(&GameControl::manager);
    t.field("controlMode", &GameControl::controlMode);
    sharedFloat<&GameControl::accelFwd>(t, "accelFwd");
    sharedFloat<&GameControl::accelBack>(t, "accelBack");
    sharedFloat<&GameControl::steerAmount>(t, "steerAmount");
    sharedBool<&GameControl::shift>(t, "shift");
    sharedBool<&GameControl::brake>(t, "brake");
    sharedBool<&GameControl::jump>(t, "jump");
    sharedBool<&GameControl::driving>(t, "driving");
    t.op("VehicleAccelForward", &GameControl::VehicleAccelForward);
    t.op("VehicleAccelBack", &GameControl::VehicleAccelBack);
    t.op("VehicleSteer", &GameControl::VehicleSteer);
    t.op("VehicleHandBrake", &GameControl::VehicleHandBrake);
    t.op("VehicleShift", &GameControl::VehicleShift);
    t.op("Jumping", &GameControl::Jumping);
    t.op("Kick", &GameControl::Kick);
    t.op("Punch", &GameControl::Punch);
}

void GameControl::clearSharedInputs() {
    accelFwd = accelBack = steerAmount = 0.0f;
    shift = brake = jump = driving = false;
}

void GameControl::awake() {
    manager.set(this);
    clearSharedInputs();
}

void GameControl::update() {
    // Only the edges count: a held key keeps its value until released, and a control pressed in
    // between overwrites it (releasing A while D is held leaves the steering at 0).
    if (Input::getKeyDown("W")) accelFwd = 1.0f;
    if (Input::getKeyUp("W")) accelFwd = 0.0f;
    if (Input::getKeyDown("S")) accelBack = -1.0f;
    if (Input::getKeyUp("S")) accelBack = 0.0f;
    if (Input::getKeyDown("D")) steerAmount = 1.0f;
    if (Input::getKeyUp("D")) steerAmount = 0.0f;
    if (Input::getKeyDown("A")) steerAmount = -1.0f;
    if (Input::getKeyUp("A")) steerAmount = 0.0f;
    // A keyboard has no on-screen hand brake or boost: Space and either Shift stand in for them,
    // by their edges too.
    if (Input::getKeyDown("Space")) brake = true;
    if (Input::getKeyUp("Space")) brake = false;
    if (Input::getKeyDown("Left Shift") || Input::getKeyDown("Right Shift")) shift = true;
    if (Input::getKeyUp("Left Shift") || Input::getKeyUp("Right Shift")) shift = false;
}

}  // namespace tobbin

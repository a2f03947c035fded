#include "game/vehicles/GameControl.h"

#include "game/flow/GameManager.h"
#include "game/flow/UIManager.h"
#include "game/population/AIContoller.h"
#include "game/population/AIVehicle.h"
#include "game/vehicles/DriveVehicle.h"
#include "game/vehicles/camera/VehicleCamera.h"
#include "platform/core/Time.h"
#include "platform/core/World.h"
#include "platform/input/Input.h"
#include "platform/physics/Rigidbody.h"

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
    t.field("getInVehicle", &GameControl::getInVehicle);
    t.field("vehicleCamera", &GameControl::vehicleCamera);
    t.field("drivingTimer", &GameControl::drivingTimer);
    t.op("GetInVehicle", &GameControl::GetInVehicle);
    t.op("GetOutVehicle", &GameControl::GetOutVehicle);
    t.op("CameraSwitch", &GameControl::CameraSwitch);
    t.op("GetPlayerVehicle", &GameControl::GetPlayerVehicle);
}

namespace {
void showCrossHair(bool on) {
    GameManager* gm = GameManager::instance.get();
    UIManager* ui = gm ? gm->uiManRef.tryGet() : nullptr;
    if (GameObject* cross = ui ? ui->pullCrossHair.tryGet() : nullptr) cross->setActive(on);
}
}  // namespace

void GameControl::clearSharedInputs() {
    accelFwd = accelBack = steerAmount = 0.0f;
    shift = brake = jump = driving = false;
}

void GameControl::awake() {
    manager.set(this);
    clearSharedInputs();
}

void GameControl::start() {
    if (AIContoller* registry = AIContoller::manager.get()) vehicleCamera = registry->vehicleCamera;
}

void GameControl::GetInVehicle() {
    // A press within the lockout is refused and changes nothing: no second take-over is
    // scheduled, the crosshair and the hero's weapon stay as they are.
    if (drivingTimer > 0.0f) return;
    driving = true;
    drivingTimer = kLockout;
    invoke("GetPlayerVehicle", kTakeOverDelay);
    showCrossHair(false);
    if (GameManager* gm = GameManager::instance.get()) {
        if (GameObject* hero = gm->tobbin.tryGet()) {
            for (const auto& c : hero->components()) {
                if (c->callOperation("withOutWeapon")) break;
            }
        }
    }
}

void GameControl::GetOutVehicle() {
    if (drivingTimer > 0.0f) return;
    showCrossHair(true);
    driving = false;
    drivingTimer = kLockout;
}

void GameControl::CameraSwitch() {
    if (VehicleCamera* chase = vehicleCamera.tryGet()) chase->CameraSwitch();
}

void GameControl::GetPlayerVehicle() {
    GameManager* gm = GameManager::instance.get();
    GameObject* hero = gm ? gm->tobbin.tryGet() : nullptr;
    DriveVehicle* drive = hero ? hero->getComponent<DriveVehicle>() : nullptr;
    // Only the vehicle he is boarding or sits in: a press that boarded nothing leaves the player be.
    AIVehicle* vehicle = drive && drive->inVehicle() ? drive->m_AIVehicle.tryGet() : nullptr;
    if (!vehicle) return;
    GameObject& car = vehicle->gameObject();
    if (!car.getComponent(std::string_view("TagDetector"))) {
        if (const TypeInfo* detector = TypeInfo::find("TagDetector")) car.addComponent(*detector);
    }
    gm->tobbin = Ref<GameObject>(&car);
    if (auto* body = car.getComponent<Rigidbody>()) body->setInterpolation(RigidbodyInterpolation::None);
}

void GameControl::update() {
    drivingTimer = moveTowards(drivingTimer, 0.0f, Time::deltaTime());
    // A keyboard's stand-in for the get-in and get-out buttons in touch mode: F asks for whichever
    // the screen offers. (In simple mode the boarding reads F held, by itself.)
    if (controlMode == ControlMode::touch && Input::getKeyDown("F")) {
        GameObject* button = getInVehicle.tryGet();
        if (driving)
            GetOutVehicle();
        else if (button && button->activeSelf())
            GetInVehicle();
    }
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

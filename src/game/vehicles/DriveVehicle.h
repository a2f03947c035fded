#pragma once
// The hero's side of taking over a vehicle, on the hero. Standing at a car's or a bike's door
// handle shows the get-in button; once the player asks, the hero walks to the handle, opens the
// door, climbs in, closes it and sits, and the player's controls and the chase camera take the
// vehicle. Asked to get out, he climbs out, closes the door and is a character on foot again.
// While a sequence runs the hero rides on the seat with his character components off.
//
// Each step of the car's and the bike's sequence waits for its clip of the hero's "Drive Car" or
// "Drive Bike" animation state to play to its end (the state's blend picks the clip by
// "CarStatus" or "BikeStatus").

#include <vector>

#include "platform/core/Component.h"
#include "platform/core/Registration.h"

namespace tobbin {

class AIVehicle;
class AlertEmitter;
class Animator;
class BikeComponents;
class BikeControl;
class BodyMotor;
class CarComponents;
class CharacterEffects;
class CharacterSounds;
class Collider;
class Combatant;
class DeathReset;
class EscapeHandler;
class Health;
class Loadout;
class PlatformRider;
class PlayerControls;
class Rigidbody;
class ThirdPersonRig;
class VehicleControl;
class VehicleSeat;

enum class PlayerCarStatus : int32_t { Idle = 0, OpenDoor = 1, inCar = 2, RollDoor = 3, Sit = 4, OutCar = 5, CloseDoor = 6 };
enum class PlayerBikeStatus : int32_t { Idle = 0, GettingOn = 1, Sit = 2, GettingOff = 3 };

// The hero's components that are off while he is in a vehicle.
struct CharacterComponents {
    Ref<Rigidbody> myRigidbody;
    Ref<CharacterSounds> mySounds;
    Ref<Collider> myCollider;
    Ref<PlayerControls> myInput;
    Ref<CharacterEffects> myEffects;
    Ref<Loadout> myInventory;
    Ref<Combatant> myActor;
    Ref<AlertEmitter> myAlerts;
    Ref<DeathReset> myDeath;
    Ref<Health> myHealth;
    Ref<PlatformRider> myPlateforum;
    Ref<EscapeHandler> myEscape;
    Ref<BodyMotor> myMotor;
    Ref<ThirdPersonRig> myTpc;
    // The hero's trigger-zone detector, found on his object by its name.
    Ref<Component> tagDetector;
};

class DriveVehicle : public Component {
public:
    static constexpr float kHandleReachSquared = 7.0f;
    static constexpr float kSlideSpeed = 3.0f;       // units per second
    static constexpr float kTurnSpeed = 250.0f;      // degrees per second
    static constexpr float kArriveDistance = 0.01f;  // a slide ends this near its target
    static constexpr float kArriveTurnCos = 0.99996f;  // and within a degree (the quaternions' dot)
    static constexpr float kDoorOpenSpeed = 300.0f;  // degrees per second
    static constexpr float kStraightenSpeed = 500.0f;
    static constexpr float kDoorOpenAngle = 45.0f;
    // The on-foot camera's turn to the door side while the hero walks in, degrees per second, and
    // the pitch it settles at there.
    static constexpr float kDoorViewTurnSpeed = 240.0f;
    static constexpr float kDoorViewPitch = 12.0f;

    // The on-foot camera's yaw that looks at a vehicle from its door side, from outside it: the
    // handle's side of `centre`, or its left (against `right`) when the handle is at the middle.
    static float doorSideYaw(const vec3& centre, const vec3& handle, const vec3& right);

    // Every hero of the scene that can take a vehicle (there is one), without a walk of the scene.
    static std::vector<DriveVehicle*> all();

    void awake() override;
    void onDestroy() override;
    void onEnable() override;
    void update() override;
    void fixedUpdate() override;
    void onTriggerEnter(Collider& other) override;
    void onTriggerStay(Collider& other) override;
    void onTriggerExit(Collider& other) override;

    // Switches the hero's character components on (true) or off, his body kinematic while off.
    void ComponentsStatus(bool active);
    // True while the hero is in a vehicle or on his way in or out.
    bool inVehicle() const { return gettingOnCar || gettingOnBike; }
    // The vehicle he is in (or boarding) is about to be destroyed: he is put on his feet beside
    // it, a character on foot again, before it goes (he rides on its seat and would go with it).
    void leaveDestroyedVehicle(const VehicleSeat& vehicle);

    CharacterComponents characterComponents;
    PlayerCarStatus playerCarStatus = PlayerCarStatus::Idle;
    PlayerBikeStatus playerBikeStatus = PlayerBikeStatus::Idle;
    bool gettingOnCar = false;
    bool gettingOnBike = false;
    Ref<CarComponents> carComponents;
    Ref<BikeComponents> bikeComponents;
    Ref<AIVehicle> m_AIVehicle;
    Ref<VehicleControl> m_VehicleControl;
    Ref<BikeControl> m_BikeControl;  // of the bike being boarded
    Ref<Transform> handleTrigger;
    Ref<Transform> door;
    Ref<Transform> sitPoint;

private:
    void GetinCar();
    void GetinBike();
    bool wantsIn() const;
    bool wantsOut() const;
    // Step by step towards a point and a rotation; true once both are reached.
    bool slideTo(const Transform* to, float dt);
    void straightenInSeat(float dt);
    void turnDoor(float degrees, float speed, float dt);
    void restart();
    void sitDown(const VehicleSeat& seat);
    void standUp();
    void onFootCamera(bool on);
    void keepOnFootCameraAlong();
    // Turns the on-foot camera towards the door side of the vehicle being boarded or left, by at
    // most `maxDegrees` (at once and snapped into place for a negative value).
    void lookAtDoor(float maxDegrees);
    void rideOnSeat();
    void heroIsThePlayerAgain();
    void playDoorSound(bool open);
    // Back on foot at once, whatever step the sequences were at.
    void backOnFoot();
    void forgetVehicle();
    float stateTime() const;

    // The handle volume he stands in. Bodies at rest report no overlap every step (a parked car
    // and a hero standing still both sleep), so the handle test runs on it every physics step
    // from his entering it until he leaves it.
    void atHandle(Collider& handle);
    Ref<Collider> handle_;
    Animator* animator_ = nullptr;
};

}  // namespace tobbin

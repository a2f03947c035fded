#pragma once
// The driving model of a motorbike, whoever rides it: the traffic driver, the player through
// GameControl, or nobody. It drives like a car (the same controls, gearbox, engine curve, boost
// reserve, speed limits and sounds, shared through the driving rules) on two wheels: the front
// one steers, the back one drives and brakes with the hand brake. The physical body never falls
// over: its roll is frozen in the physics step and set back upright (or onto its back, once it
// has rolled past 90°) every frame. What the player sees lean into a turn and rear up in a
// wheelie while boosting is the visible body, `MainBody`, alone.
//
// Crash mode turns the bike into a loose body: its wheel models' own colliders instead of the
// wheel colliders, no righting, no roll lock, no keyboard steering. Nothing in the game sets it.
//
// Speeds are in the display unit (rigid-body speed × 2.7), angles in degrees. Wheel order: front,
// back.

#include <string>
#include <vector>

#include "game/population/AIVehicle.h"
#include "game/vehicles/VehicleControl.h"
#include "platform/core/Component.h"
#include "platform/core/Registration.h"
#include "platform/physics/VehicleModel.h"

namespace tobbin {

class AudioSource;
class Light;
class Rigidbody;
class WheelCollider;
struct Collision;

struct BikeConnectWheel {
    Ref<Transform> wheelFront;
    Ref<Transform> wheelBack;
    Ref<Transform> AxleFront;  // moved up and down for the suspension; the wheel model if unset
    Ref<Transform> AxleBack;
};

struct BikeWheels {
    BikeConnectWheel wheels;
    WheelSetting setting{0.3f, 1000.0f, 0.2f};
};

struct BikeLights {
    std::vector<Ref<Light>> brakeLights;
};

struct BikeSounds {
    Ref<AudioSource> IdleEngine;
    Ref<AudioSource> horn;
    Ref<AudioSource> crash;
    Ref<AudioSource> nitro;
};

struct BikeParticles {
    Ref<GameObject> brakeParticleTemplate;  // only its presence switches the surface effects on
    Ref<GameObject> shiftParticle1;         // not used by the bike
    Ref<GameObject> shiftParticle2;
};

struct BikeSetting {
    bool showNormalGizmos = false;
    std::vector<HitGround> hitGround;
    Ref<Transform> MainBody;   // the visible body that leans and rears up
    Ref<Transform> bikeSteer;  // the handlebar
    float maxWheelie = 40.0f;
    float speedWheelie = 30.0f;
    float slipBrake = 3.0f;
    float springs = 35000.0f;
    float dampers = 4000.0f;
    float bikePower = 120.0f;
    float shiftPower = 150.0f;
    float brakePower = 8000.0f;
    vec3 shiftCentre{0.0f, -0.6f, 0.0f};
    float maxSteerAngle = 30.0f;
    float maxTurn = 1.5f;
    float shiftDownRPM = 1500.0f;
    float shiftUpRPM = 4000.0f;
    float idleRPM = 700.0f;
    float stiffness = 1.0f;
    bool automaticGear = true;
    std::vector<float> gears{-10.0f, 9.0f, 6.0f, 4.5f, 3.0f, 2.5f};
    float LimitBackwardSpeed = 60.0f;
    float LimitForwardSpeed = 220.0f;
};

struct BikeWheelComponent {
    Ref<Transform> wheel;
    Ref<Transform> axle;
    Ref<WheelCollider> collider;
    vec3 startPos{0.0f};  // the axle model's local position when built
    float rotation = 0.0f;
    float maxSteer = 0.0f;
    bool drive = false;
    float pos_y = 0.0f;
};

class BikeControl : public VehicleModel {
public:
    static constexpr float kHoldBrake = 3000.0f;        // holds a bike without throttle
    static constexpr float kAirborneForce = 10000.0f;   // down, per wheel, with both wheels off the ground
    static constexpr float kAirDrag = 1.0f;             // angular drag in the air
    static constexpr vec3 kAirCentre{0.0f, 0.2f, 0.0f};  // centre of mass in the air
    static constexpr int kJumpSteps = 2;               // steps without ground that make a jump
    static constexpr float kGroundDrag = 10.0f;         // angular drag on the ground
    static constexpr float kBoostVolume = 0.3f;
    static constexpr float kBrakeLightFactor = 0.1f;    // per physics step
    static constexpr float kSteerRate = 10.0f;          // per second, the smoothed steering angle
    static constexpr float kLeanRate = 5.0f;            // per second, the lean
    static constexpr float kFullLeanSpeed = 100.0f;
    static constexpr float kWheelieSpeed = 50.0f;       // the wheelie rises faster below it
    static constexpr float kWheelieFall = 1.3f;
    static constexpr float kReverseBelow = 1.0f;        // first ↔ reverse only below this speed
    // The back tyre's stiffness divides by the grip divisor, which stays above this: a hand brake
    // with the throttle pulled back must never leave the tyre infinite, or negative, grip.
    static constexpr float kMinGripDivisor = 0.1f;
    // A brake light fading towards 0 by a fraction a step never gets there: below this it is out.
    static constexpr float kLightOut = 0.01f;
    static constexpr float kMinMass = 50.0f;
    // Rolls within this of upright (or of on its back) are not worth a turn of the body.
    static constexpr float kRightingSlack = 0.01f;

    BikeControl();

    void onEnable() override;
    void update() override;
    void fixedUpdate() override;
    void drive(const VehicleInput& input, float dt) override;
    void onCollisionEnter(const Collision& collision) override;
    void onTriggerEnter(Collider& other) override;

    void ShiftUp();
    void ShiftDown();
    // Builds one wheel with its collider object; the record's pos_y is read from the new object.
    void SetWheelComponent(Ref<Transform> wheel, Ref<Transform> axle, bool drive, float maxSteer, float pos_y);

    // False when the bike's data was refused at set-up: the bike then stands still.
    bool ready() const { return ready_; }
    // The bike's world roll, 0 … 360 (what the upside-down test reads).
    float worldRoll() const;

    Ref<AIVehicle> AIVScript;
    BikeWheels bikeWheels;
    BikeLights bikeLights;
    BikeSounds bikeSounds;
    BikeParticles bikeParticles;
    std::vector<Ref<GameObject>> Particle;
    BikeSetting bikeSetting;
    quat SteerRotation{1.0f, 0.0f, 0.0f, 0.0f};
    bool grounded = true;
    float MotorRotation = 0.0f;
    bool crash = false;
    float steer = 0.0f;
    bool brake = false;
    float slip = 0.0f;
    bool Backward = false;
    float steer2 = 0.0f;
    float accel = 0.0f;
    bool shifmotor = false;
    float curTorque = 100.0f;
    float powerShift = 100.0f;
    bool shift = false;
    float flipRotate = 0.0f;
    float speed = 0.0f;
    std::vector<float> efficiencyTable;
    float efficiencyTableStep = 250.0f;
    float shiftDelay = 0.0f;
    float Pitch = 0.0f;
    float PitchDelay = 0.0f;
    float shiftTime = 0.0f;
    bool bikeOff = true;
    int currentGear = 0;
    bool NeutralGear = true;
    float motorRPM = 0.0f;
    float wantedRPM = 0.0f;
    float w_rotate = 0.0f;
    Ref<Rigidbody> myRigidbody;
    bool shifting = false;
    float Wheelie = 0.0f;
    quat deltaRotation1{1.0f, 0.0f, 0.0f, 0.0f};
    quat deltaRotation2{1.0f, 0.0f, 0.0f, 0.0f};
    std::vector<BikeWheelComponent> wheels;

private:
    bool validate();
    void buildWheels();
    void writeControls(VehicleStatus status);
    void takeControls(const VehicleInput& input);
    void updateBrakeLights(VehicleStatus status);
    void crashMode(BikeWheelComponent& w);
    void brakesAndGrip(BikeWheelComponent& w, size_t index);
    void boost(float dt);
    void groundContact(BikeWheelComponent& w, size_t index, bool inTheAir);
    void riderAndBody(float dt);
    VehicleStatus status() const;

    bool ready_ = false;
    bool built_ = false;
    Ref<VehicleDriverInput> driverInput_;
    float parkedStill_ = 0.0f;
    int awakeSteps_ = 0;  // physics steps since the body last slept, up to 2
    int airSteps_ = 0;    // physics steps with neither wheel on the ground, up to kJumpSteps
    bool sinking_ = false;
};

}  // namespace tobbin

#pragma once
// The driving model of every car in the city, whoever drives it: the traffic driver, the player
// through GameControl, or nobody. It builds four wheel colliders when the car first wakes and,
// every physics step, reads the driver's inputs, runs the gearbox, a smoothed engine speed with a
// torque curve, the boost reserve, speed limits, brakes and the hand brake, speed-dependent
// steering and a grip model that loosens the tyres after crashes and while drifting. It also spins
// and lifts the visible wheel models, works the brake and reverse lights, and plays the engine,
// boost, crash and surface sounds.
//
// Speeds are in the display unit: rigid-body speed (metres per second) × 2.7. Engine speeds are
// in revolutions per minute. The wheel order is front right, front left, back right, back left.

#include <array>
#include <string>
#include <vector>

#include "game/population/AIVehicle.h"
#include "game/vehicles/DrivingRules.h"
#include "platform/audio/AudioClip.h"
#include "platform/core/Component.h"
#include "platform/core/Registration.h"
#include "platform/physics/VehicleModel.h"

namespace tobbin {

class AudioSource;
class Light;
class ParticleSystem;
class Rigidbody;
class WheelCollider;
struct Collision;

struct ConnectWheel {
    bool frontWheelDrive = true;
    Ref<Transform> frontRight;
    Ref<Transform> frontLeft;
    bool backWheelDrive = true;
    Ref<Transform> backRight;
    Ref<Transform> backLeft;
};

struct WheelSetting {
    float Radius = 0.4f;
    float Weight = 1000.0f;  // the wheel collider's mass
    float Distance = 0.2f;   // suspension travel
};

struct CarWheels {
    ConnectWheel wheels;
    WheelSetting setting;
};

struct CarLights {
    std::vector<Ref<Light>> brakeLights;
    std::vector<Ref<Light>> reverseLights;
};

struct CarSounds {
    Ref<AudioSource> IdleEngine;
    Ref<AudioSource> crash;
    Ref<AudioSource> horn;
    Ref<AudioSource> nitro;
    Ref<AudioSource> closeDoor;
    Ref<AudioSource> openDoor;
};

struct CarParticles {
    Ref<GameObject> brakeParticlePerfab;  // only its presence switches the surface effects on
    Ref<ParticleSystem> shiftParticle1;   // the boost flames
    Ref<ParticleSystem> shiftParticle2;
    std::vector<Ref<GameObject>> wheelParticle;
};

// One ground surface the wheels know by its collider's tag.
struct HitGround {
    std::string tag = "street";
    bool grounded = false;
    AudioClipRef brakeSound;
    AudioClipRef groundSound;
    vec4 brakeColor{1.0f};
};

struct CarSetting {
    bool showNormalGizmos = false;
    Ref<Transform> carSteer;  // the steering-wheel model
    std::vector<HitGround> hitGround;
    float springs = 25000.0f;
    float dampers = 1500.0f;
    float carPower = 120.0f;
    float shiftPower = 150.0f;
    float brakePower = 8000.0f;
    vec3 shiftCentre{0.0f, -0.8f, 0.0f};
    float maxSteerAngle = 25.0f;
    float shiftDownRPM = 1500.0f;
    float shiftUpRPM = 2500.0f;
    float idleRPM = 500.0f;
    float stiffness = 2.0f;
    bool automaticGear = true;
    std::vector<float> gears{-10.0f, 9.0f, 6.0f, 4.5f, 3.0f, 2.5f};
    float LimitBackwardSpeed = 60.0f;
    float LimitForwardSpeed = 220.0f;
};

struct WheelComponent {
    Ref<Transform> wheel;
    Ref<WheelCollider> collider;
    vec3 startPos{0.0f};
    float rotation = 0.0f;
    float rotation2 = 0.0f;
    float maxSteer = 0.0f;
    bool drive = false;
    float pos_y = 0.0f;
};

class VehicleControl : public VehicleModel {
public:
    // The model's fixed numbers (those the bike shares are the driving rules').
    static constexpr float kSpeedUnit = driving::kSpeedUnit;
    static constexpr float kRevLimit = driving::kRevLimit;
    static constexpr float kRevLimited = driving::kRevLimited;
    static constexpr float kHoldBrake = 1000.0f;      // holds a car without throttle
    static constexpr float kOverSpeedBrake = driving::kOverSpeedBrake;
    static constexpr float kForwardAsymptote = 5000.0f;
    static constexpr float kAirborneDownForce = 5000.0f;
    static constexpr float kSidewaysAsymptote = 7500.0f;
    static constexpr float kBoostSpeed = driving::kBoostSpeed;
    static constexpr float kDriftSpeed = 100.0f;
    static constexpr float kSteeringWheelTurn = -120.0f;
    static constexpr float kLightOn = driving::kLightOn;
    static constexpr float kLightStep = 0.5f;
    static constexpr float kCrashSpeedPerVolume = driving::kCrashSpeedPerVolume;
    // The tyre stiffness divides by the grip divisor; kept above this so that a first step with
    // the hand brake (slip and slip2 both 0) cannot give a wheel infinite grip.
    static constexpr float kMinGripDivisor = 0.01f;
    static constexpr const char* kWaterTag = driving::kWaterTag;
    // The lightest body the springs and wheels can carry.
    static constexpr float kMinMass = 50.0f;

    VehicleControl();

    void onEnable() override;
    void update() override;
    void fixedUpdate() override;
    void drive(const VehicleInput& input, float dt) override;
    void onCollisionEnter(const Collision& collision) override;
    void onCollisionStay(const Collision& collision) override;
    // The city's water is a trigger volume: a car falls into it rather than onto it.
    void onTriggerEnter(Collider& other) override;

    void ShiftUp();
    void ShiftDown();
    // Builds one wheel with its collider; the record's pos_y is read from the new collider object.
    void SetWheelComponent(Ref<Transform> wheel, float maxSteer, bool drive, float pos_y);

    // False when the car's data was refused at set-up: the car then stands still.
    bool ready() const { return ready_; }

    Ref<AIVehicle> AIVScript;
    bool isJeep = false;
    CarWheels carWheels;
    CarLights carLights;
    CarSounds carSounds;
    CarParticles carParticles;
    CarSetting carSetting;
    float steer = 0.0f;
    float accel = 0.0f;
    bool brake = false;
    bool shifmotor = false;
    float curTorque = 100.0f;
    float powerShift = 100.0f;
    bool shift = false;
    float torque = 100.0f;
    float speed = 0.0f;
    float lastSpeed = -10.0f;
    bool shifting = false;
    bool carOff = true;
    std::vector<float> efficiencyTable;
    float efficiencyTableStep = 250.0f;
    float Pitch = 0.0f;
    float PitchDelay = 0.0f;
    float shiftTime = 0.0f;
    float shiftDelay = 0.0f;
    int currentGear = 0;
    bool NeutralGear = true;
    float motorRPM = 0.0f;
    bool Backward = false;
    float wantedRPM = 0.0f;
    float w_rotate = 0.0f;
    float slip = 0.0f;
    float slip2 = 0.0f;
    std::vector<Ref<GameObject>> Particle;
    vec3 steerCurAngle{0.0f};
    Ref<Rigidbody> myRigidbody;
    std::vector<WheelComponent> wheels;

private:
    bool validate();
    void buildWheels();
    void writeControls(VehicleStatus status);
    void takeControls(const VehicleInput& input);
    void automaticGearbox();
    void updateLights(VehicleStatus status);
    void lightTowards(Light& light, bool on);
    void brakesAndGrip(WheelComponent& w, size_t index);
    void tyreFriction(WheelComponent& w);
    void boost(float dt);
    void spinWheelModel(WheelComponent& w, float dt);
    void groundContact(WheelComponent& w, size_t index);
    void surfaceEffects(size_t index, const std::string& groundTag, float sidewaysSlip);
    void driveWheels(float averageRpm);
    void engineSound(VehicleStatus status);
    void touchedWater();
    VehicleStatus status() const;

    bool ready_ = false;
    bool built_ = false;
    Ref<VehicleDriverInput> driverInput_;
    float parkedStill_ = 0.0f;  // seconds a parked car has been all but still
    bool sinking_ = false;
};

}  // namespace tobbin

/*
 * Builds a car from its registered data when it first becomes active, then drives it step by step.
 * fixedUpdate only fills the shared control record for whoever is driving; drive takes such a
 * record and works out gear, brakes, grip, wheel models, torque and steering in that order. Both,
 * like the per-frame update, do nothing until onEnable has passed the data and set ready_. The
 * fields slip, slip2, wantedRPM and lastSpeed carry over from one step to the next, so the order
 * of the calls inside drive matters. The collision handlers feed back into this by raising slip2
 * on the other car, which loosens its tyres in its next steps.
 */
#include "game/vehicles/VehicleControl.h"

#include <algorithm>
#include <cmath>

#include "game/vehicles/DrivingRules.h"
#include "game/vehicles/GameControl.h"
#include "game/vehicles/Skidmarks.h"
#include "platform/audio/AudioSource.h"
#include "platform/core/Log.h"
#include "platform/core/Runtime.h"
#include "platform/core/Time.h"
#include "platform/input/Input.h"
#include "platform/physics/Collider.h"
#include "platform/physics/Collision.h"
#include "platform/physics/Rigidbody.h"
#include "platform/physics/WheelCollider.h"
#include "platform/render/Light.h"
#include "platform/render/ParticleSystem.h"

namespace tobbin {

TOBBIN_REGISTER(ConnectWheel) {
    t.field("frontWheelDrive", &ConnectWheel::frontWheelDrive);
    t.field("frontRight", &ConnectWheel::frontRight);
    t.field("frontLeft", &ConnectWheel::frontLeft);
    t.field("backWheelDrive", &ConnectWheel::backWheelDrive);
    t.field("backRight", &ConnectWheel::backRight);
    t.field("backLeft", &ConnectWheel::backLeft);
}

TOBBIN_REGISTER(WheelSetting) {
    t.field("Radius", &WheelSetting::Radius);
    t.field("Weight", &WheelSetting::Weight);
    t.field("Distance", &WheelSetting::Distance);
}

TOBBIN_REGISTER(CarWheels) {
    t.field("wheels", &CarWheels::wheels);
    t.field("setting", &CarWheels::setting);
}

TOBBIN_REGISTER(CarLights) {
    t.field("brakeLights", &CarLights::brakeLights);
    t.field("reverseLights", &CarLights::reverseLights);
}

TOBBIN_REGISTER(CarSounds) {
    t.field("IdleEngine", &CarSounds::IdleEngine);
    t.field("crash", &CarSounds::crash);
    t.field("horn", &CarSounds::horn);
    t.field("nitro", &CarSounds::nitro);
    t.field("closeDoor", &CarSounds::closeDoor);
    t.field("openDoor", &CarSounds::openDoor);
}

TOBBIN_REGISTER(CarParticles) {
    t.field("brakeParticlePerfab", &CarParticles::brakeParticlePerfab);
    t.field("shiftParticle1", &CarParticles::shiftParticle1);
    t.field("shiftParticle2", &CarParticles::shiftParticle2);
    t.field("wheelParticle", &CarParticles::wheelParticle);
}

TOBBIN_REGISTER(HitGround) {
    t.field("tag", &HitGround::tag);
    t.field("grounded", &HitGround::grounded);
    t.field("brakeSound", &HitGround::brakeSound);
    t.field("groundSound", &HitGround::groundSound);
    t.field("brakeColor", &HitGround::brakeColor);
}

TOBBIN_REGISTER(CarSetting) {
    t.field("showNormalGizmos", &CarSetting::showNormalGizmos);
    t.field("carSteer", &CarSetting::carSteer);
    t.field("hitGround", &CarSetting::hitGround);
    t.field("springs", &CarSetting::springs);
    t.field("dampers", &CarSetting::dampers);
    t.field("carPower", &CarSetting::carPower);
    t.field("shiftPower", &CarSetting::shiftPower);
    t.field("brakePower", &CarSetting::brakePower);
    t.field("shiftCentre", &CarSetting::shiftCentre);
    t.field("maxSteerAngle", &CarSetting::maxSteerAngle);
    t.field("shiftDownRPM", &CarSetting::shiftDownRPM);
    t.field("shiftUpRPM", &CarSetting::shiftUpRPM);
    t.field("idleRPM", &CarSetting::idleRPM);
    t.field("stiffness", &CarSetting::stiffness);
    t.field("automaticGear", &CarSetting::automaticGear);
    t.field("gears", &CarSetting::gears);
    t.field("LimitBackwardSpeed", &CarSetting::LimitBackwardSpeed);
    t.field("LimitForwardSpeed", &CarSetting::LimitForwardSpeed);
}

TOBBIN_REGISTER(WheelComponent) {
    t.field("wheel", &WheelComponent::wheel);
    t.field("collider", &WheelComponent::collider);
    t.field("startPos", &WheelComponent::startPos);
    t.field("rotation", &WheelComponent::rotation);
    t.field("rotation2", &WheelComponent::rotation2);
    t.field("maxSteer", &WheelComponent::maxSteer);
    t.field("drive", &WheelComponent::drive);
    t.field("pos_y", &WheelComponent::pos_y);
}

// Running state such as slip, speed and currentGear is registered next to the settings. The wheels
// list is registered too, which is why validate has to refuse one that arrives already filled. The
// private members, among them built_, ready_ and sinking_, are not registered.
TOBBIN_REGISTER(VehicleControl) {
    t.field("AIVScript", &VehicleControl::AIVScript);
    t.field("isJeep", &VehicleControl::isJeep);
    t.field("carWheels", &VehicleControl::carWheels);
    t.field("carLights", &VehicleControl::carLights);
    t.field("carSounds", &VehicleControl::carSounds);
    t.field("carParticles", &VehicleControl::carParticles);
    t.field("carSetting", &VehicleControl::carSetting);
    t.field("steer", &VehicleControl::steer);
    t.field("accel", &VehicleControl::accel);
    t.field("brake", &VehicleControl::brake);
    t.field("shifmotor", &VehicleControl::shifmotor);
    t.field("curTorque", &VehicleControl::curTorque);
    t.field("powerShift", &VehicleControl::powerShift);
    t.field("shift", &VehicleControl::shift);
    t.field("torque", &VehicleControl::torque);
    t.field("speed", &VehicleControl::speed);
    t.field("lastSpeed", &VehicleControl::lastSpeed);
    t.field("shifting", &VehicleControl::shifting);
    t.field("carOff", &VehicleControl::carOff);
    t.field("efficiencyTable", &VehicleControl::efficiencyTable);
    t.field("efficiencyTableStep", &VehicleControl::efficiencyTableStep);
    t.field("Pitch", &VehicleControl::Pitch);
    t.field("PitchDelay", &VehicleControl::PitchDelay);
    t.field("shiftTime", &VehicleControl::shiftTime);
    t.field("shiftDelay", &VehicleControl::shiftDelay);
    t.field("currentGear", &VehicleControl::currentGear);
    t.field("NeutralGear", &VehicleControl::NeutralGear);
    t.field("motorRPM", &VehicleControl::motorRPM);
    t.field("Backward", &VehicleControl::Backward);
    t.field("wantedRPM", &VehicleControl::wantedRPM);
    t.field("w_rotate", &VehicleControl::w_rotate);
    t.field("slip", &VehicleControl::slip);
    t.field("slip2", &VehicleControl::slip2);
    t.field("Particle", &VehicleControl::Particle);
    t.field("steerCurAngle", &VehicleControl::steerCurAngle);
    t.field("myRigidbody", &VehicleControl::myRigidbody);
    t.field("wheels", &VehicleControl::wheels);
    t.op("ShiftUp", &VehicleControl::ShiftUp);
    t.op("ShiftDown", &VehicleControl::ShiftDown);
}

namespace {
// The torque factor per band of engine speed (band i covers 250·i … 250·(i+1) rpm).
const std::vector<float> kEfficiencyTable{0.6f, 0.65f, 0.7f, 0.75f, 0.8f, 0.85f, 0.9f, 1.0f,
                                          1.0f, 0.95f, 0.8f, 0.7f,  0.6f, 0.5f,  0.45f, 0.4f,
                                          0.36f, 0.33f, 0.3f, 0.2f, 0.1f, 0.05f};

constexpr size_t kWheelCount = 4;

using driving::lerpTowards;

// Relies on the order in which buildWheels adds the wheels: 0 and 1 are the front pair, 2 and 3
// the back pair.
bool isBackWheel(size_t index) { return index >= 2; }
}  // namespace

// The torque table and the four empty effect slots are defaults that the registered data can
// replace, so validate checks or repairs both before use.
VehicleControl::VehicleControl() : efficiencyTable(kEfficiencyTable), Particle(kWheelCount) {}

// ---- Set-up ----

bool VehicleControl::validate() {
    // The car's own template names the data at fault: a scene renames the cars it places.
    const std::string& from = gameObject().templateName();
    const std::string who = from.empty() ? describe() : str(describe(), " (template ", from, ")");
    // Logs the fault and returns false, so that a check can report and leave validate in a single
    // statement.
    auto refuse = [&who](const std::string& field, const std::string& problem) {
        Log::error(str(who, ": ", field, " ", problem, "; the car stays parked"));
        return false;
    };
    const ConnectWheel& cw = carWheels.wheels;
    // Holds pointers to the refs next to their data paths, so that the message names the exact
    // field that is empty. buildWheels later dereferences these four refs without a test and
    // depends on this check.
    const std::pair<const char*, const Ref<Transform>*> models[] = {
        {"carWheels.wheels.frontRight", &cw.frontRight},
        {"carWheels.wheels.frontLeft", &cw.frontLeft},
        {"carWheels.wheels.backRight", &cw.backRight},
        {"carWheels.wheels.backLeft", &cw.backLeft},
    };
    for (const auto& [field, ref] : models) {
        if (!ref->tryGet()) return refuse(field, "is not set (a car needs its four wheel models)");
    }
    // The four wheels are built from carWheels; a list given in the data would add to them.
    if (!wheels.empty())
        return refuse("wheels", str("holds ", wheels.size(), " entries; the car builds its four wheels from carWheels.wheels"));
    // The table, its step, the gears and the wheel radius are checked in one call; the labels
    // passed in let a fault be reported under this car's own field names.
    if (auto fault = driving::engineDataFault(efficiencyTable, efficiencyTableStep, carSetting.gears, "carSetting.gears",
                                              carWheels.setting.Radius, "carWheels.setting.Radius"))
        return refuse(fault.field, fault.problem);
    // The mass test further down is written as "not at least kMinMass" so that a NaN mass is
    // refused as well: 50 passes, 49.9 and NaN do not.
    Rigidbody* body = myRigidbody.tryGet();
    if (!body) return refuse("myRigidbody", "is missing (no Rigidbody on the car's object)");
    // A zero or negative mass in the data is refused by the body itself, which then keeps its
    // default of 1: far too light for the springs, it would leap off its wheels.
    if (!(body->mass() >= kMinMass)) return refuse("Rigidbody.mass", str(body->mass(), " is too light for a car (at least ", kMinMass, ")"));
    // Data may have supplied a shorter list; it is filled up with empty refs so that each wheel
    // index has a slot. A longer list is left as it is.
    if (Particle.size() < kWheelCount) Particle.resize(kWheelCount);
    return true;
}

// The car is set up when it first becomes active, after its Rigidbody has joined the physics world,
// so that the wheels it builds find their body.
void VehicleControl::onEnable() {
    VehicleModel::onEnable();
    // The flag is set before validation, so a car that is switched off and on again neither adds a
    // second set of four wheels nor repeats a refused set-up.
    if (built_) return;
    built_ = true;
    driverInput_ = driving::controlRecord(gameObject());
    // Refs given in the data win; the car's own object is searched only when they are empty.
    // Without an AIVehicle the ref stays empty, and status() then counts the car as the player's.
    if (!AIVScript) AIVScript = Ref<AIVehicle>(gameObject().getComponent<AIVehicle>());
    if (!myRigidbody) myRigidbody = Ref<Rigidbody>(gameObject().getComponent<Rigidbody>());
    ready_ = validate();
    if (!ready_) return;

    AIVehicle* ai = AIVScript.tryGet();
    // The driver's own horn is kept when the car has none to offer.
    if (ai && carSounds.horn) ai->horn = carSounds.horn;
    // The lamps must be put out here, because updateLights returns at once for an EmptyOff car and
    // would leave them in whatever state the data gave them.
    if (status() == VehicleStatus::EmptyOff) {
        carOff = true;
        for (auto* list : {&carLights.brakeLights, &carLights.reverseLights})
            for (auto& l : *list)
                if (Light* light = l.tryGet()) {
                    light->setEnabled(false);
                    driving::showLamp(*light);
                }
    } else {
        carOff = false;
    }
    // NeutralGear starts as true, and in neutral brakesAndGrip applies the holding brake even with
    // throttle, so an automatic car has to leave neutral before its first step.
    if (carSetting.automaticGear) NeutralGear = false;
    buildWheels();
    // Keeps the rest pose of the steering-wheel model; drive adds the turn to this pose instead of
    // to the current angle, so the turn cannot build up from step to step.
    if (Transform* s = carSetting.carSteer.tryGet()) steerCurAngle = s->localEulerAngles();
}

// Adds the wheels in the order that isBackWheel and the Particle slots count on. The back wheels
// get a steering limit of 0, so the shared steering formula keeps them straight.
void VehicleControl::buildWheels() {
    const ConnectWheel& cw = carWheels.wheels;
    const float lock = carSetting.maxSteerAngle;
    SetWheelComponent(cw.frontRight, lock, cw.frontWheelDrive, cw.frontRight->position().y);
    SetWheelComponent(cw.frontLeft, lock, cw.frontWheelDrive, cw.frontLeft->position().y);
    SetWheelComponent(cw.backRight, 0.0f, cw.backWheelDrive, cw.backRight->position().y);
    SetWheelComponent(cw.backLeft, 0.0f, cw.backWheelDrive, cw.backLeft->position().y);

    const WheelSetting& ws = carWheels.setting;
    // The forward friction values and both stiffnesses are only starting values, since
    // tyreFriction writes them again in each driven step. The sideways asymptote value and slip
    // are set nowhere else, so a change to them belongs here.
    for (WheelComponent& w : wheels) {
        WheelCollider* c = w.collider.tryGet();
        if (!c) continue;
        c->suspensionDistance = ws.Distance;
        c->suspensionSpring.spring = carSetting.springs;
        c->suspensionSpring.damper = carSetting.dampers;
        c->radius = ws.Radius;
        c->mass = ws.Weight;
        c->forwardFriction.asymptoteValue = kForwardAsymptote;
        c->forwardFriction.extremumSlip = 2.0f;
        c->forwardFriction.asymptoteSlip = 20.0f;
        c->forwardFriction.stiffness = carSetting.stiffness;
        c->sidewaysFriction.asymptoteValue = kSidewaysAsymptote;
        c->sidewaysFriction.asymptoteSlip = 2.0f;
        c->sidewaysFriction.stiffness = carSetting.stiffness;
        Skidmarks::markWheel(*c);
    }
}

// Puts the collider on a new child object of the car instead of on the model, so that spinning and
// lifting the visible wheel does not move the collider. An empty model ref adds no wheel, which
// would shift the indices of those that follow; validate rules that out beforehand.
void VehicleControl::SetWheelComponent(Ref<Transform> wheel, float maxSteer, bool drive, float /*pos_y*/) {
    Transform* model = wheel.tryGet();
    if (!model) return;
    GameObject& holder = Runtime::get().createObject(model->gameObject().name() + "WheelCollider", &gameObject());
    // Takes the position from the model but the rotation from the car, so the collider rolls along
    // the car's axes however the model itself is turned.
    holder.transform().setPositionAndRotation(model->position(), transform().rotation());
    WheelComponent w;
    w.wheel = wheel;
    w.collider = Ref<WheelCollider>(&holder.addComponent<WheelCollider>());
    w.maxSteer = maxSteer;
    w.drive = drive;
    // The model may sit deeper in the car's hierarchy than the new collider object: the limit of
    // the wheel model's height is the collider object's own local height.
    w.pos_y = holder.transform().localPosition().y;
    // The height to which groundContact refers when the wheel hangs in the air.
    w.startPos = holder.transform().localPosition();
    wheels.push_back(w);
}

// ---- Helpers ----

VehicleStatus VehicleControl::status() const {
    // A car without an AIVehicle is driven by the player's controls.
    const AIVehicle* ai = AIVScript.tryGet();
    return ai ? ai->vehicleStatus : VehicleStatus::Player;
}

// ---- Gear changes ----

void VehicleControl::ShiftUp() { driving::shiftUp(*this, carSetting, 1.5f); }

void VehicleControl::ShiftDown() { driving::shiftDown(*this, carSetting); }

// ---- Every frame ----

void VehicleControl::update() {
    if (ready_) driving::frameUpdate(*this, carSetting, carSounds.IdleEngine.tryGet(), carSounds.nitro.tryGet(), carOff, status());
}

// ---- Every physics step ----

// The car's own driver, for the drivers the game has today: the player's controls (keyboard
// axes in simple mode, the shared touch values in touch mode) and the traffic inputs of its
// AIVehicle. It writes the car's control record; the model reads only the record, so a test or
// the console can drive a car by writing the record of one whose status is EmptyOff.
void VehicleControl::writeControls(VehicleStatus st) {
    VehicleDriverInput* rec = driverInput_.tryGet();
    if (!rec) return;
    VehicleInput& in = rec->input;
    // With no driven axle the player's controls are not read, and the record keeps the values it
    // had.
    const bool anyDrive = carWheels.wheels.frontWheelDrive || carWheels.wheels.backWheelDrive;
    switch (st) {
        case VehicleStatus::Player:
            if (anyDrive) driving::readPlayerControls(in);
            break;
        case VehicleStatus::AI:
            if (const AIVehicle* ai = AIVScript.tryGet()) driving::trafficControls(in, *ai);
            break;
        case VehicleStatus::EmptyOn:
            // Runs in each step while the car is EmptyOn, in contrast to EmptyOff, whose record is
            // left untouched for others to write.
            rec->release();
            break;
        case VehicleStatus::EmptyOff:
            break;
    }
}

// The record as this step's inputs: throttle, the steering (already eased by its driver), the
// hand brake and the boost. A car that drives no axle gets no throttle.
void VehicleControl::takeControls(const VehicleInput& in) {
    const bool anyDrive = carWheels.wheels.frontWheelDrive || carWheels.wheels.backWheelDrive;
    accel = in.throttle;
    steer = in.steer;
    brake = in.handBrake;
    shift = in.boost;
    if (!anyDrive) accel = 0.0f;
    // A single NaN must not get through: wantedRPM keeps nine tenths of its old value in each
    // step, so it would stay NaN, and the eased steering angle would do the same.
    if (!std::isfinite(accel)) accel = 0.0f;
    if (!std::isfinite(steer)) steer = 0.0f;
}

void VehicleControl::automaticGearbox() { driving::automaticGearbox(*this, carSetting, 5.0f); }

void VehicleControl::lightTowards(Light& light, bool on) {
    // The change is per physics step and not scaled by time: a lamp gains or loses at most 0.5 in
    // each step until it reaches kLightOn or 0.
    driving::setLamp(light, moveTowards(light.intensity, on ? kLightOn : 0.0f, kLightStep));
}

void VehicleControl::updateLights(VehicleStatus st) {
    if (st == VehicleStatus::EmptyOff) return;
    // accel has already been through the sign change for reversing in drive. Backing up under
    // power therefore counts as positive throttle and does not light the brake lamps once the
    // speed has reached 1.
    const bool braking = brake || accel < 0.0f || speed < 1.0f;
    for (auto& l : carLights.brakeLights)
        if (Light* light = l.tryGet()) lightTowards(*light, braking);
    // Waits for a speed above 2, so that merely standing in gear 0 does not show the reverse
    // lamps.
    const bool reversing = speed > 2.0f && currentGear == 0;
    for (auto& l : carLights.reverseLights)
        if (Light* light = l.tryGet()) lightTowards(*light, reversing);
}

// Sets one wheel's brake and moves the car-wide slip towards a target. slip is shared by the four
// wheels, so its easing factors apply once per wheel, not once per step.
void VehicleControl::brakesAndGrip(WheelComponent& w, size_t index) {
    WheelCollider& c = *w.collider;
    if (!brake && accel >= 0.0f) {
        // With no throttle, or in neutral, a brake of 1000 keeps the car from rolling away; any
        // throttle in gear releases it.
        c.brakeTorque = (accel == 0.0f || NeutralGear) ? kHoldBrake : 0.0f;
        // Above a speed of 100 the target grows with steering, so with steer at 0.5 it is 1.5 and
        // at full steer 2. Between 0 and 100 it is 1.5, and at a standstill 0.01, which gives the
        // tyres very strong grip.
        float target = speed > kDriftSpeed ? std::abs(steer) + 1.0f : speed > 0.0f ? 1.5f : 0.01f;
        slip = lerpTowards(slip, target, 0.02f);
        // Remembers the angle of a freely rolling wheel for the braking branch to restore. It is
        // one value for the whole car, so it ends up holding the angle of the last such wheel.
        w_rotate = w.rotation;
    } else if (accel < 0.0f || isBackWheel(index)) {
        if (brake && accel > 0.0f) {
            // Throttle against the hand brake loosens the tyres: slip heads for 5, faster with
            // more throttle. With the default stiffness of 2 and slip2 at 0, a slip of 5 leaves a
            // stiffness of 0.4.
            slip = lerpTowards(slip, 5.0f, accel * 0.01f);
        } else {
            // While the car still moves, slip settles ten times more slowly than near rest, so a
            // slide under braking does not regain its grip at once.
            slip = lerpTowards(slip, 1.0f, speed > 1.0f ? 0.002f : 0.02f);
        }
        // Discards the smoothed engine speed that drive worked out earlier in the same step; the
        // next step builds up again from a tenth of the throttle's target.
        wantedRPM = 0.0f;
        c.brakeTorque = carSetting.brakePower;
        // Puts the model back to the stored angle so that a braked wheel looks locked;
        // spinWheelModel then adds no more than this step's turn.
        w.rotation = w_rotate;
    }
    // A hand brake with throttle at or above 0 leaves the front wheels' brakes as they were.
}

void VehicleControl::tyreFriction(WheelComponent& w) {
    WheelCollider& c = *w.collider;
    // Grip is divided by the two slip values together. With stiffness 2, a slip of 1.5 and slip2
    // of 0 give 1.33, while a slip of 10 after a crash gives 0.2.
    const float divisor = std::max(slip + slip2, kMinGripDivisor);
    const float stiffness = carSetting.stiffness / divisor;
    c.forwardFriction.asymptoteValue = kForwardAsymptote;
    c.forwardFriction.extremumSlip = 2.0f;
    c.forwardFriction.asymptoteSlip = 20.0f;
    c.forwardFriction.stiffness = stiffness;
    c.sidewaysFriction.stiffness = stiffness;
    // The harder the steering, the more sideways slip a tyre takes before it reaches its peak
    // grip: 0.3 when straight, 1.3 at full steer.
    c.sidewaysFriction.extremumSlip = std::abs(steer) + 0.3f;
    // Works on its own previous result: above kBoostSpeed the peak grows from step to step up to
    // 3, and below it shrinks back to 1. The lower bound also keeps it from sticking at 0 after a
    // standstill, since it is multiplied by the speed.
    c.sidewaysFriction.extremumValue = std::clamp(c.sidewaysFriction.extremumValue * speed / kBoostSpeed, 1.0f, 3.0f);
}

void VehicleControl::boost(float dt) {
    AudioSource* nitro = carSounds.nitro.tryGet();
    ParticleSystem* flames[] = {carParticles.shiftParticle1.tryGet(), carParticles.shiftParticle2.tryGet()};
    // Boost needs second gear or higher, a speed above kBoostSpeed, shifmotor set and nearly
    // straight steering; when one of these fails, the car goes to the resting branch even with the
    // button held.
    if (shift && currentGear >= 2 && speed > kBoostSpeed && shifmotor && std::abs(steer) < 0.2f) {
        driving::useBoost(*this, nitro, 1.0f, carSetting.shiftPower, carSetting.carPower, dt);
        // Read after useBoost, so that the flames start to fade as soon as the reserve is used up,
        // although the button is still down.
        const float rate = powerShift > 0.0f ? kBoostSpeed : 0.0f;
        for (ParticleSystem* f : flames)
            if (f) f->emissionRate = lerpTowards(f->emissionRate, rate, 10.0f * dt);
    } else {
        driving::restBoost(*this, nitro, carSetting.carPower, dt);
        for (ParticleSystem* f : flames)
            if (f) f->emissionRate = lerpTowards(f->emissionRate, 0.0f, 10.0f * dt);
    }
}

void VehicleControl::spinWheelModel(WheelComponent& w, float dt) {
    const WheelCollider& c = *w.collider;
    // Revolutions per minute times 360 / 60 gives degrees per second: 60 rpm over a step of 0.02 s
    // turns the wheel 7.2 degrees. Wrapping at 360 keeps the angle from growing and losing
    // precision on a long drive.
    w.rotation = repeat(w.rotation + dt * c.rpm() * 360.0f / 60.0f, 360.0f);
    // Follows the steering angle left by the previous step, because driveWheels sets the new one
    // only after the wheel loop.
    w.rotation2 = lerpTowards(w.rotation2, c.steerAngle, 0.1f);
    if (Transform* model = w.wheel.tryGet()) model->setLocalRotation(eulerToQuat(vec3(w.rotation, w.rotation2, 0.0f)));
}

void VehicleControl::surfaceEffects(size_t index, const std::string& groundTag, float sidewaysSlip) {
    // The prefab ref is only a switch; the object actually used is the one in this wheel's
    // Particle slot, which may be empty.
    if (!carParticles.brakeParticlePerfab.tryGet()) return;
    GameObject* effect = index < Particle.size() ? Particle[index].tryGet() : nullptr;
    driving::surfaceEffects(effect, carSetting.hitGround, groundTag, sidewaysSlip, brake, speed);
}

void VehicleControl::groundContact(WheelComponent& w, size_t index) {
    WheelCollider& c = *w.collider;
    Transform* model = w.wheel.tryGet();
    WheelHit hit;
    if (c.getGroundHit(hit)) {
        // A hit without a collider gives an empty tag. The conditional yields a temporary string,
        // and binding it to a const reference keeps it alive until the end of this block.
        const std::string& tag = hit.collider ? hit.collider->gameObject().tag() : std::string();
        surfaceEffects(index, tag, hit.sidewaysSlip);
        if (model) {
            const float scale = transform().lossyScale().y;
            // Height of the wheel's centre above the contact point along the car's up axis,
            // divided by the car's scale because it is applied to a local position. A scale of 0
            // is replaced by 1 to avoid dividing by zero.
            const float d = glm::dot(model->position() - hit.point, transform().up()) / (scale != 0.0f ? scale : 1.0f);
            vec3 p = model->localPosition();
            // Moves the model until its centre is one radius above the ground: at a height of 0.55
            // with radius 0.4 it drops by 0.15. pos_y stops it from rising above the collider's
            // height. The inner max keeps the upper bound from falling below -10, because
            // std::clamp requires ordered bounds.
            p.y = std::clamp(p.y - (d - c.radius), -10.0f, std::max(w.pos_y, -10.0f));
            model->setLocalPosition(p);
        }
    } else {
        // Applied for each wheel off the ground, so a car with all four in the air is pushed down
        // with 20000.
        if (Rigidbody* body = myRigidbody.tryGet()) body->addForce(vec3(0.0f, -kAirborneDownForce, 0.0f));
        if (model) {
            vec3 p = model->localPosition();
            // Lets the wheel hang at full suspension travel, 0.2 below its starting height with
            // the default setting.
            p.y = w.startPos.y - carWheels.setting.Distance;
            model->setLocalPosition(p);
        }
    }
}

void VehicleControl::driveWheels(float averageRpm) {
    // One torque is worked out for the car from the average wheel speed, and each driven wheel is
    // handed the same value. This local hides the member of the same name.
    const float torque = driving::engineTorque(*this, carSetting.gears, averageRpm);
    for (WheelComponent& w : wheels) {
        WheelCollider* c = w.collider.tryGet();
        if (c && w.drive) driving::driveWheel(*c, *this, carSetting, torque);
    }

    const float lock = carSetting.maxSteerAngle;
    for (WheelComponent& w : wheels) {
        WheelCollider* c = w.collider.tryGet();
        if (!c) continue;
        // With the hand brake on, or after a hard knock, the wheels turn only gradually towards
        // the wanted angle. slip2 falls by 0.1 per step, so a knock of 10 takes about 80 steps to
        // drop back to 2 and give direct steering again.
        if (brake || slip2 > 2.0f) {
            c->steerAngle = lerpTowards(c->steerAngle, steer * w.maxSteer, 0.02f);
        } else {
            // Full lock up to the speed of the lock angle, half at twice that, and so on.
            const float divisor = lock >= 1.0f ? std::clamp(speed / lock, 1.0f, lock) : 1.0f;
            // With a lock of 25, a speed of 50 and full steer, the front wheels turn 12.5 degrees.
            // The divisor stops at the lock value, so full steer still gives 1 degree at top
            // speed. The test for a lock of at least 1 keeps the clamp's bounds in order.
            c->steerAngle = steer * w.maxSteer / divisor;
        }
    }
}

void VehicleControl::engineSound(VehicleStatus st) {
    if (st == VehicleStatus::EmptyOff) return;
    driving::engineSound(carSounds.IdleEngine.tryGet(), motorRPM, carSetting.idleRPM, carSetting.shiftUpRPM, accel);
}

void VehicleControl::fixedUpdate() {
    if (ready_) writeControls(status());
}

void VehicleControl::drive(const VehicleInput& input, float dt) {
    if (!ready_) return;
    Rigidbody* body = myRigidbody.tryGet();
    // Written as "not greater than 0" so that a NaN time step is turned away together with zero
    // and negative ones.
    if (!body || !(dt > 0.0f)) return;
    const VehicleStatus st = status();

    // A parked car that has come to rest and gone to sleep has nothing to do until someone
    // drives it: its brakes hold, its lights and sounds are off. The city parks dozens.
    const bool noControls = input.throttle == 0.0f && input.steer == 0.0f && input.brake == 0.0f &&
                            !input.handBrake && !input.boost;
    // Any control written into the record of an EmptyOff car skips this shortcut, and the car is
    // then driven like any other.
    if (st == VehicleStatus::EmptyOff && noControls) {
        // This path leaves before the velocity is read, so both copies of the speed have to be
        // cleared here or they would keep the last moving value.
        if (body->isSleeping()) {
            speed = 0.0f;
            if (AIVehicle* ai = AIVScript.tryGet()) ai->vehicleSpeed = 0.0f;
            return;
        }
        // parkedStill_ gathers the time the car has been nearly still; the step ends here once the
        // call reports true.
        if (driving::parkedAsleep(*body, parkedStill_, dt)) return;
    } else {
        // Clears the timer, so that a car parked again later starts counting from zero.
        parkedStill_ = 0.0f;
    }

    // 10 metres per second reads as 27 in the display unit, which the speed limits and thresholds
    // in this class are compared with.
    speed = magnitude(body->velocity()) * kSpeedUnit;
    if (AIVehicle* ai = AIVScript.tryGet()) ai->vehicleSpeed = speed;

    // A sudden loss of speed (a crash) loosens the tyres.
    if (speed < lastSpeed - 10.0f && slip < 10.0f) slip = lastSpeed / 15.0f;
    // Must follow the crash test, which compares the two: a drop from 150 to 130 in one step sets
    // slip to 10. The starting value of -10 keeps the first step from counting as a crash.
    lastSpeed = speed;
    slip2 = moveTowards(slip2, 0.0f, 0.1f);
    body->setCenterOfMass(carSetting.shiftCentre);

    // Overwrites accel with the fresh input, so the sign change for reversing below is applied
    // once per step and never to an already reversed value.
    takeControls(input);
    // Full steer turns the model by 120 degrees about its local z axis, half steer by 60, counted
    // from the stored rest pose.
    if (Transform* s = carSetting.carSteer.tryGet())
        s->setLocalEulerAngles(steerCurAngle + vec3(0.0f, 0.0f, steer * kSteeringWheelTurn));

    // Comes before the reverse test, which depends on the gear that is engaged.
    if (carSetting.automaticGear) automaticGearbox();

    // At rest in reverse, pulling back drives backwards until the reverse speed threshold.
    if (speed < 1.0f) Backward = true;
    // With a first entry of -10 the threshold is a speed of 100. Below it a pull of -1 becomes +1,
    // so the later code sees throttle and not braking. Once the threshold is reached, Backward
    // drops and the same pull brakes, until the car has slowed to under 1.
    if (currentGear == 0 && Backward) {
        if (speed < carSetting.gears[0] * -10.0f) {
            accel = -accel;
        } else {
            Backward = false;
        }
    }

    updateLights(st);
    // Smooths the engine speed towards the throttle's target: at full throttle from 0 it reaches
    // 10 percent of kRevLimit in the first step and 19 percent in the second.
    wantedRPM = kRevLimit * accel * 0.1f + wantedRPM * 0.9f;

    float rpmSum = 0.0f;
    // Hides the method of the same name inside this function, which is why the call after the loop
    // is written with this->.
    int driveWheels = 0;
    for (size_t i = 0; i < wheels.size(); ++i) {
        WheelComponent& w = wheels[i];
        if (!w.collider.tryGet()) continue;
        if (w.drive) {
            driveWheels++;
            // In neutral, or with the hand brake on in gears 0 and 1, the wheels do not tell the
            // engine's speed, so the throttle stands in for them: half throttle at an idle speed
            // of 500 adds 250.
            if (NeutralGear) {
                rpmSum += carSetting.idleRPM * accel;
            } else if (brake && (currentGear == 0 || currentGear == 1)) {
                rpmSum += accel * carSetting.idleRPM;
            } else {
                rpmSum += w.collider->rpm();
            }
        }
        // The order counts: this call sets slip before tyreFriction divides by it, and resets a
        // locked wheel's angle before spinWheelModel turns the model.
        brakesAndGrip(w, i);
        tyreFriction(w);
        boost(dt);
        spinWheelModel(w, dt);
        groundContact(w, i);
    }
    // One driven wheel needs no averaging, and none leaves the sum at 0, so there is no division
    // by zero.
    if (driveWheels >= 2) rpmSum /= static_cast<float>(driveWheels);
    this->driveWheels(rpmSum);
    engineSound(st);
}

// ---- Collisions ----

void VehicleControl::onCollisionEnter(const Collision& collision) {
    Rigidbody* body = myRigidbody.tryGet();
    // A crash sound that is still playing is not restarted, so a quick series of knocks sounds as
    // one.
    if (AudioSource* crash = carSounds.crash.tryGet(); crash && !crash->isPlaying() && body) {
        crash->volume = std::clamp(magnitude(body->velocity()) / kCrashSpeedPerVolume, 0.1f, 1.0f);
        crash->play();
    }
    // Water ends the handling here, before any of the car-to-car effects.
    if (collision.gameObject && collision.gameObject->tag() == kWaterTag) {
        touchedWater();
        return;
    }
    Rigidbody* other = collision.rigidbody;
    VehicleControl* otherCar = other ? other->gameObject().getComponent<VehicleControl>() : nullptr;
    if (otherCar && otherCar != this && body) {
        // The impact speed, capped at 10, loosens the other car's tyres; this car's own slip2 is
        // left for the other car's handler to set.
        otherCar->slip2 = std::clamp(magnitude(collision.relativeVelocity), 0.0f, 10.0f);
        vec3 av = body->angularVelocity();
        // Halves the spin and reverses it about the x and z axes, which works against the cars
        // rolling over: (2, 2, 2) becomes (-1, 1, -1). Turning about the vertical axis keeps its
        // direction.
        body->setAngularVelocity(vec3(-0.5f * av.x, 0.5f * av.y, -0.5f * av.z));
        vec3 v = body->velocity();
        // Only the vertical part is halved, so a knock throws the car up less without taking away
        // its forward speed.
        body->setVelocity(vec3(v.x, 0.5f * v.y, v.z));
    }
}

void VehicleControl::onTriggerEnter(Collider& other) {
    if (other.gameObject().tag() == kWaterTag) touchedWater();
}

// Reached both from solid contact with water and from its trigger volume, with sinking_ as the
// state kept between those calls.
void VehicleControl::touchedWater() { driving::touchedWater(*this, status() == VehicleStatus::Player, sinking_); }

void VehicleControl::onCollisionStay(const Collision& collision) {
    Rigidbody* other = collision.rigidbody;
    VehicleControl* otherCar = other ? other->gameObject().getComponent<VehicleControl>() : nullptr;
    // Renewed for as long as the cars touch, replacing the higher value a hard first hit may have
    // left. At 2 the steering stays direct, since driveWheels eases it only above 2, but grip is
    // reduced: after the next step's decay to 1.9, a slip of 1.5 leaves a stiffness of about 0.59
    // instead of 1.33.
    if (otherCar && otherCar != this) otherCar->slip2 = 2.0f;
}

}  // namespace tobbin

/*
 * Runs a two-wheeled vehicle on wheel colliders while keeping its physical body upright by force
 * of code. The first onEnable checks the settings and builds the wheels; if that fails, ready_
 * stays false and the bike does nothing. After that, fixedUpdate fills the control record, drive
 * turns the input it is given into torque, brakes, steering and grip, and update poses the rider,
 * handlebar and main body. The two sides meet in shared fields: drive sets speed, steer and
 * shifting, the frame side turns them into lean and Wheelie, and drive reads Wheelie back for the
 * front wheel. A crash switches the upright handling off.
 */
#include "game/vehicles/BikeControl.h"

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

namespace tobbin {

TOBBIN_REGISTER(BikeConnectWheel) {
    t.field("wheelFront", &BikeConnectWheel::wheelFront);
    t.field("wheelBack", &BikeConnectWheel::wheelBack);
    t.field("AxleFront", &BikeConnectWheel::AxleFront);
    t.field("AxleBack", &BikeConnectWheel::AxleBack);
}

TOBBIN_REGISTER(BikeWheels) {
    t.field("wheels", &BikeWheels::wheels);
    t.field("setting", &BikeWheels::setting);
}

TOBBIN_REGISTER(BikeLights) { t.field("brakeLights", &BikeLights::brakeLights); }

TOBBIN_REGISTER(BikeSounds) {
    t.field("IdleEngine", &BikeSounds::IdleEngine);
    t.field("horn", &BikeSounds::horn);
    t.field("crash", &BikeSounds::crash);
    t.field("nitro", &BikeSounds::nitro);
}

TOBBIN_REGISTER(BikeParticles) {
    t.field("brakeParticleTemplate", &BikeParticles::brakeParticleTemplate);
    t.field("shiftParticle1", &BikeParticles::shiftParticle1);
    t.field("shiftParticle2", &BikeParticles::shiftParticle2);
}

TOBBIN_REGISTER(BikeSetting) {
    t.field("showNormalGizmos", &BikeSetting::showNormalGizmos);
    t.field("hitGround", &BikeSetting::hitGround);
    t.field("MainBody", &BikeSetting::MainBody);
    t.field("bikeSteer", &BikeSetting::bikeSteer);
    t.field("maxWheelie", &BikeSetting::maxWheelie, 0.0f, 89.0f);
    t.field("speedWheelie", &BikeSetting::speedWheelie);
    t.field("slipBrake", &BikeSetting::slipBrake);
    t.field("springs", &BikeSetting::springs);
    t.field("dampers", &BikeSetting::dampers);
    t.field("bikePower", &BikeSetting::bikePower);
    t.field("shiftPower", &BikeSetting::shiftPower);
    t.field("brakePower", &BikeSetting::brakePower);
    t.field("shiftCentre", &BikeSetting::shiftCentre);
    t.field("maxSteerAngle", &BikeSetting::maxSteerAngle);
    t.field("maxTurn", &BikeSetting::maxTurn);
    t.field("shiftDownRPM", &BikeSetting::shiftDownRPM);
    t.field("shiftUpRPM", &BikeSetting::shiftUpRPM);
    t.field("idleRPM", &BikeSetting::idleRPM);
    t.field("stiffness", &BikeSetting::stiffness);
    t.field("automaticGear", &BikeSetting::automaticGear);
    t.field("gears", &BikeSetting::gears);
    t.field("LimitBackwardSpeed", &BikeSetting::LimitBackwardSpeed);
    t.field("LimitForwardSpeed", &BikeSetting::LimitForwardSpeed);
}

TOBBIN_REGISTER(BikeWheelComponent) {
    t.field("wheel", &BikeWheelComponent::wheel);
    t.field("axle", &BikeWheelComponent::axle);
    t.field("collider", &BikeWheelComponent::collider);
    t.field("startPos", &BikeWheelComponent::startPos);
    t.field("rotation", &BikeWheelComponent::rotation);
    t.field("maxSteer", &BikeWheelComponent::maxSteer);
    t.field("drive", &BikeWheelComponent::drive);
    t.field("pos_y", &BikeWheelComponent::pos_y);
}

TOBBIN_REGISTER(BikeControl) {
    t.field("AIVScript", &BikeControl::AIVScript);
    t.field("bikeWheels", &BikeControl::bikeWheels);
    t.field("bikeLights", &BikeControl::bikeLights);
    t.field("bikeSounds", &BikeControl::bikeSounds);
    t.field("bikeParticles", &BikeControl::bikeParticles);
    t.field("Particle", &BikeControl::Particle);
    t.field("bikeSetting", &BikeControl::bikeSetting);
    t.field("SteerRotation", &BikeControl::SteerRotation);
    t.field("grounded", &BikeControl::grounded);
    t.field("MotorRotation", &BikeControl::MotorRotation);
    t.field("crash", &BikeControl::crash);
    t.field("steer", &BikeControl::steer);
    t.field("brake", &BikeControl::brake);
    t.field("slip", &BikeControl::slip);
    t.field("Backward", &BikeControl::Backward);
    t.field("steer2", &BikeControl::steer2);
    t.field("accel", &BikeControl::accel);
    t.field("shifmotor", &BikeControl::shifmotor);
    t.field("curTorque", &BikeControl::curTorque);
    t.field("powerShift", &BikeControl::powerShift);
    t.field("shift", &BikeControl::shift);
    t.field("flipRotate", &BikeControl::flipRotate);
    t.field("speed", &BikeControl::speed);
    t.field("efficiencyTable", &BikeControl::efficiencyTable);
    t.field("efficiencyTableStep", &BikeControl::efficiencyTableStep);
    t.field("shiftDelay", &BikeControl::shiftDelay);
    t.field("Pitch", &BikeControl::Pitch);
    t.field("PitchDelay", &BikeControl::PitchDelay);
    t.field("shiftTime", &BikeControl::shiftTime);
    t.field("bikeOff", &BikeControl::bikeOff);
    t.field("currentGear", &BikeControl::currentGear);
    t.field("NeutralGear", &BikeControl::NeutralGear);
    t.field("motorRPM", &BikeControl::motorRPM);
    t.field("wantedRPM", &BikeControl::wantedRPM);
    t.field("w_rotate", &BikeControl::w_rotate);
    t.field("myRigidbody", &BikeControl::myRigidbody);
    t.field("shifting", &BikeControl::shifting);
    t.field("Wheelie", &BikeControl::Wheelie);
    t.field("deltaRotation1", &BikeControl::deltaRotation1);
    t.field("deltaRotation2", &BikeControl::deltaRotation2);
    t.field("wheels", &BikeControl::wheels);
    t.op("ShiftUp", &BikeControl::ShiftUp);
    t.op("ShiftDown", &BikeControl::ShiftDown);
}

namespace {
// The car's torque curve (band i covers 250·i … 250·(i+1) rpm).
const std::vector<float> kEfficiencyTable{0.6f, 0.65f, 0.7f, 0.75f, 0.8f, 0.85f, 0.9f, 1.0f,
                                          1.0f, 0.95f, 0.8f, 0.7f,  0.6f, 0.5f,  0.45f, 0.4f,
                                          0.36f, 0.33f, 0.3f, 0.2f, 0.1f, 0.05f};
// validate makes sure Particle has at least this many slots. groundContact looks its effect up by
// wheel index.
constexpr size_t kEffectSlots = 4;
// These match the order in which buildWheels adds the wheels, front first. Changing one without
// the other would swap steering, grip and wheelie handling.
constexpr size_t kFront = 0;
constexpr size_t kBack = 1;

using driving::lerpTowards;

// Accepts null, so callers need not check for an absent component, and skips the call when nothing
// would change. That matters because the wheels go through here on each physics step.
void enable(Component* c, bool on) {
    if (c && c->enabled() != on) c->setEnabled(on);
}
}  // namespace

// The table is copied into each bike, so a bike's own data can replace it without touching the
// others.
BikeControl::BikeControl() : Particle(kEffectSlots), efficiencyTable(kEfficiencyTable) {}

// ---- Set-up ----

bool BikeControl::validate() {
    // The name for the messages includes the template when there is one, which tells where the
    // faulty data has to be corrected.
    const std::string& from = gameObject().templateName();
    const std::string who = from.empty() ? describe() : str(describe(), " (template ", from, ")");
    // Returns false so that a check can report and leave in one statement. The first problem found
    // is the only one reported.
    auto refuse = [&who](const std::string& field, const std::string& problem) {
        Log::error(str(who, ": ", field, " ", problem, "; the bike stays parked"));
        return false;
    };
    const BikeConnectWheel& cw = bikeWheels.wheels;
    // Only the wheel models are required. The axles may be left out, as buildWheels then uses the
    // wheel model in their place.
    if (!cw.wheelFront.tryGet()) return refuse("bikeWheels.wheels.wheelFront", "is not set (a bike needs its two wheel models)");
    if (!cw.wheelBack.tryGet()) return refuse("bikeWheels.wheels.wheelBack", "is not set (a bike needs its two wheel models)");
    // wheels is a registered field, so data could fill it. buildWheels appends, and entries
    // already there would shift the bike's own wheels away from the front and back indices.
    if (!wheels.empty())
        return refuse("wheels", str("holds ", wheels.size(), " entries; the bike builds its two wheels from bikeWheels.wheels"));
    if (auto fault = driving::engineDataFault(efficiencyTable, efficiencyTableStep, bikeSetting.gears, "bikeSetting.gears",
                                              bikeWheels.setting.Radius, "bikeWheels.setting.Radius"))
        return refuse(fault.field, fault.problem);
    // drive divides the speed by this angle. The negated comparison refuses NaN as well as 0 and
    // negative values.
    if (!(bikeSetting.maxSteerAngle > 0.0f)) return refuse("bikeSetting.maxSteerAngle", "must be above 0");
    Rigidbody* body = myRigidbody.tryGet();
    if (!body) return refuse("myRigidbody", "is missing (no Rigidbody on the bike's object)");
    if (!(body->mass() >= kMinMass)) return refuse("Rigidbody.mass", str(body->mass(), " is too light for a bike (at least ", kMinMass, ")"));
    // Data may bring a shorter list; the entries it has are kept and empty ones are added.
    if (Particle.size() < kEffectSlots) Particle.resize(kEffectSlots);
    return true;
}

// The set-up runs on the first enable only. Later ones stop after the base class call, so wheels
// are not built twice.
void BikeControl::onEnable() {
    VehicleModel::onEnable();
    if (built_) return;
    // Set before the checks, so a bike that was refused stays refused when it is switched off and
    // on again.
    built_ = true;
    driverInput_ = driving::controlRecord(gameObject());
    // References already set by data are kept; the lookup fills only the gaps. It must come before
    // validate, which refuses a bike without a Rigidbody.
    if (!AIVScript) AIVScript = Ref<AIVehicle>(gameObject().getComponent<AIVehicle>());
    if (!myRigidbody) myRigidbody = Ref<Rigidbody>(gameObject().getComponent<Rigidbody>());
    ready_ = validate();
    if (!ready_) return;

    AIVehicle* ai = AIVScript.tryGet();
    // A horn set on the bike replaces the one its AIVehicle had; an unset one leaves that alone.
    if (ai && bikeSounds.horn) ai->horn = bikeSounds.horn;
    // The lamps are put out here because updateBrakeLights does nothing for a bike in this state
    // and would leave them as they were.
    if (status() == VehicleStatus::EmptyOff) {
        bikeOff = true;
        for (auto& l : bikeLights.brakeLights)
            if (Light* light = l.tryGet()) driving::setLamp(*light, 0.0f);
    } else {
        bikeOff = false;
    }
    if (bikeSetting.automaticGear) NeutralGear = false;
    // Must follow validate: buildWheels uses the wheel models without checking them again.
    buildWheels();
    // The handlebar's rest pose. riderAndBody turns the bar from this pose on each frame, so it
    // has to be taken before any steering is applied.
    if (Transform* s = bikeSetting.bikeSteer.tryGet()) SteerRotation = s->localRotation();
}

void BikeControl::buildWheels() {
    const BikeConnectWheel& cw = bikeWheels.wheels;
    // A bike without a separate axle uses the wheel model itself, and suspension travel then moves
    // the model directly.
    auto axleOf = [](const Ref<Transform>& axle, const Ref<Transform>& wheel) { return axle.tryGet() ? axle : wheel; };
    const Ref<Transform> front = axleOf(cw.AxleFront, cw.wheelFront);
    const Ref<Transform> back = axleOf(cw.AxleBack, cw.wheelBack);
    // The front wheel steers and the back wheel drives. The back one gets a steering angle of 0,
    // so drive can run the same steering formula for both.
    SetWheelComponent(cw.wheelFront, front, false, bikeSetting.maxSteerAngle, front->localPosition().y);
    SetWheelComponent(cw.wheelBack, back, true, 0.0f, back->localPosition().y);

    const WheelSetting& ws = bikeWheels.setting;
    for (BikeWheelComponent& w : wheels) {
        WheelCollider* c = w.collider.tryGet();
        if (!c) continue;
        // Both wheels run on the bike's centre line.
        vec3 p = c->transform().localPosition();
        c->transform().setLocalPosition(vec3(0.0f, p.y, p.z));
        // The same Distance limits how far groundContact moves the axle, which keeps the visible
        // travel in line with the collider's.
        c->suspensionDistance = ws.Distance;
        c->suspensionSpring.spring = bikeSetting.springs;
        c->suspensionSpring.damper = bikeSetting.dampers;
        c->radius = ws.Radius;
        c->mass = ws.Weight;
        c->forwardFriction.asymptoteValue = 0.5f;
        c->forwardFriction.extremumSlip = 0.4f;
        c->forwardFriction.asymptoteSlip = 0.8f;
        // Both tyres start with the configured stiffness. The front keeps it, while brakesAndGrip
        // writes the back tyre's afresh on each step.
        c->forwardFriction.stiffness = bikeSetting.stiffness;
        c->sidewaysFriction.asymptoteValue = 0.75f;
        c->sidewaysFriction.extremumSlip = 0.2f;
        c->sidewaysFriction.asymptoteSlip = 0.5f;
        c->sidewaysFriction.stiffness = bikeSetting.stiffness;
        Skidmarks::markWheel(*c);
    }
}

// Creates a child object of the bike to hold the wheel collider, apart from the visible model. The
// model can then spin and the axle move without turning or shifting the collider.
void BikeControl::SetWheelComponent(Ref<Transform> wheel, Ref<Transform> axle, bool drive, float maxSteer, float /*pos_y*/) {
    Transform* model = wheel.tryGet();
    if (!model) return;
    GameObject& holder = Runtime::get().createObject(model->gameObject().name() + "WheelCollider", &gameObject());
    // Position comes from the model but rotation from the bike, so a model that was built turned
    // does not tilt the collider.
    holder.transform().setPositionAndRotation(model->position(), transform().rotation());
    BikeWheelComponent w;
    w.wheel = wheel;
    w.axle = axle;
    w.collider = Ref<WheelCollider>(&holder.addComponent<WheelCollider>());
    w.maxSteer = maxSteer;
    w.drive = drive;
    w.pos_y = holder.transform().localPosition().y;
    // The axle's rest position. groundContact measures suspension travel from it, so it must be
    // read before the first step moves the axle.
    if (Transform* a = axle.tryGet()) w.startPos = a->localPosition();
    wheels.push_back(w);
}

// ---- Helpers ----

VehicleStatus BikeControl::status() const {
    const AIVehicle* ai = AIVScript.tryGet();
    // A bike without an AIVehicle is treated as the player's.
    return ai ? ai->vehicleStatus : VehicleStatus::Player;
}

float BikeControl::worldRoll() const { return transform().eulerAngles().z; }

void BikeControl::ShiftUp() { driving::shiftUp(*this, bikeSetting, 1.0f); }

void BikeControl::ShiftDown() { driving::shiftDown(*this, bikeSetting); }

// ---- Every frame ----

void BikeControl::update() {
    if (!ready_) return;
    driving::frameUpdate(*this, bikeSetting, bikeSounds.IdleEngine.tryGet(), bikeSounds.nitro.tryGet(), bikeOff, status());
    riderAndBody(Time::deltaTime());
}

// The rider leans into the turn and the bike rears up while boosting; the physical body is put
// back upright (or on its back once it has rolled over) so that it never falls by itself.
void BikeControl::riderAndBody(float dt) {
    const BikeSetting& s = bikeSetting;
    // The lean target has the opposite sign to the steering. With steer 1 and maxSteerAngle 30,
    // steer2 heads for -30.
    steer2 = lerpAngle(steer2, -steer * s.maxSteerAngle, kSteerRate * dt);
    // Lean grows with speed, from none at a standstill to full at kFullLeanSpeed. At half that
    // speed, with steer2 at -30 and maxTurn 1.5, the target is -22.5.
    MotorRotation = lerpAngle(MotorRotation, steer2 * s.maxTurn * std::clamp(speed / kFullLeanSpeed, 0.0f, 1.0f), kLeanRate * dt);
    if (Transform* bar = s.bikeSteer.tryGet()) {
        // The bar shows the angle the front collider really has, which drive reduces at speed, and
        // not the raw steering input.
        const WheelCollider* front = wheels.empty() ? nullptr : wheels[kFront].collider.tryGet();
        bar->setLocalRotation(SteerRotation * angleAxis(front ? front->steerAngle : 0.0f, kUp));
    }
    Transform* mainBody = s.MainBody.tryGet();
    // A crashed bike is left to tumble: the main body goes back to its plain pose and no righting
    // rotation is applied to the physical body.
    if (crash) {
        if (mainBody) mainBody->setLocalRotation(quat(1, 0, 0, 0));
        Wheelie = 0.0f;
        return;
    }
    const float roll = worldRoll();
    // Chooses the nearer of the two rest positions. A roll of 40 is brought back to 0, while a
    // roll of 120 settles at 180, on the bike's back.
    flipRotate = roll > 90.0f && roll < 270.0f ? 180.0f : 0.0f;

    // Wheelie is a registered field, so it is brought into range before it is used as well as
    // after the step below.
    Wheelie = std::clamp(Wheelie, 0.0f, s.maxWheelie);
    if (shifting) {
        // Boosting happens only above speed 50, where the divisor is above 1.
        Wheelie += s.speedWheelie * dt / std::max(speed / kWheelieSpeed, 1e-3f);
    } else {
        // moveTowards stops exactly at 0. groundContact compares Wheelie with 0 to decide whether
        // the front wheel may touch the ground, so an easing that only came close would keep it
        // lifted.
        Wheelie = moveTowards(Wheelie, 0.0f, s.speedWheelie * 2.0f * dt * kWheelieFall);
    }
    Wheelie = std::clamp(Wheelie, 0.0f, s.maxWheelie);

    // Two rotations come from this roll: one turns the physical body upright, the other poses the
    // main body. The second cancels the remaining roll as well, so with a roll of 5 and a lean of
    // -20 the main body is set to -25 and appears at -20.
    const float localRoll = transform().localEulerAngles().z;
    deltaRotation1 = eulerToQuat(vec3(-Wheelie, 0.0f, flipRotate - localRoll + MotorRotation));
    deltaRotation2 = eulerToQuat(vec3(0.0f, 0.0f, flipRotate - localRoll));
    // An upright bike is left alone: turning a body wakes it, and a parked bike sleeps.
    Rigidbody* body = myRigidbody.tryGet();
    // deltaAngle takes the short way round, so a roll of 359 counts as 1 degree off and not 359.
    if (body && std::abs(deltaAngle(localRoll, flipRotate)) > kRightingSlack)
        body->moveRotation(transform().rotation() * deltaRotation2);
    if (mainBody) mainBody->setLocalRotation(deltaRotation1);
}

// ---- Every physics step ----

// The bike's own driver, as the car's: the player's controls or its AIVehicle's traffic inputs
// into its control record. Crashed in simple mode, the keyboard does not steer it.
void BikeControl::writeControls(VehicleStatus st) {
    VehicleDriverInput* rec = driverInput_.tryGet();
    if (!rec) return;
    VehicleInput& in = rec->input;
    switch (st) {
        case VehicleStatus::Player: {
            // Without a GameControl the simple mode is assumed.
            GameControl* gc = GameControl::manager.get();
            const bool simple = !gc || gc->controlMode == ControlMode::simple;
            if (crash && simple) {
                // Only the steering is cleared; the other inputs in the record keep their last
                // values.
                in.steer = 0.0f;
                break;
            }
            driving::readPlayerControls(in);
            break;
        }
        case VehicleStatus::AI:
            if (const AIVehicle* ai = AIVScript.tryGet()) driving::trafficControls(in, *ai);
            break;
        // With nobody on it but the engine running, the bike gives its control record up and does
        // not write to it.
        case VehicleStatus::EmptyOn:
            rec->release();
            break;
        case VehicleStatus::EmptyOff:
            break;
    }
}

// Copies the input into the fields the step works with. A NaN or infinite value becomes 0, because
// smoothed fields such as wantedRPM mix in their own last value and would carry a NaN on from step
// to step.
void BikeControl::takeControls(const VehicleInput& in) {
    accel = std::isfinite(in.throttle) ? in.throttle : 0.0f;
    steer = std::isfinite(in.steer) ? in.steer : 0.0f;
    brake = in.handBrake;
    shift = in.boost;
}

// Only writes the control record; the physics itself is done by drive from the input passed to it.
void BikeControl::fixedUpdate() {
    if (ready_) writeControls(status());
}

void BikeControl::updateBrakeLights(VehicleStatus st) {
    // An empty bike with its engine off keeps its lamps as onEnable left them.
    if (st == VehicleStatus::EmptyOff) return;
    // The hand brake does not light them.
    const float target = accel < 0.0f || speed < 1.0f ? driving::kLightOn : 0.0f;
    // The lamps are lit while accel is negative or the bike is nearly at a standstill, and fade
    // towards their target instead of switching.
    for (auto& l : bikeLights.brakeLights) {
        Light* light = l.tryGet();
        if (!light) continue;
        float v = lerpTowards(light->intensity, target, kBrakeLightFactor);
        // Cuts off the tail of the fade, so the lamp ends at exactly 0.
        if (target == 0.0f && v < kLightOut) v = 0.0f;
        driving::setLamp(*light, v);
    }
}

// Crashed, the wheel models' own colliders carry the bike instead of the wheel colliders.
void BikeControl::crashMode(BikeWheelComponent& w) {
    // The two colliders swap roles, so the wheel is not carried by both at once. This runs on each
    // step, and the bike therefore follows a change of crash in either direction.
    enable(w.collider.tryGet(), !crash);
    if (Transform* model = w.wheel.tryGet()) enable(model->gameObject().getComponent<Collider>(), crash);
}

// Sets brake torque, slip and the spin shown for one wheel. With the hand brake on and no backward
// pull, the front wheel matches neither branch and keeps its last brake torque. The collider must
// exist, which drive checks before calling.
void BikeControl::brakesAndGrip(BikeWheelComponent& w, size_t index) {
    WheelCollider& c = *w.collider;
    if (!brake && accel >= 0.0f) {
        // With no throttle at all a holding brake is applied, and the slightest forward throttle
        // lifts it.
        c.brakeTorque = accel == 0.0f ? kHoldBrake : 0.0f;
        slip = lerpTowards(slip, 1.0f, 0.02f);
        // Remembers the angle while the wheel rolls. The braking branch puts it back on each step,
        // so a braked wheel looks locked. The field is shared by both wheels and holds the angle
        // of the one handled last.
        w_rotate = w.rotation;
    } else if (accel < 0.0f || index == kBack) {
        // The tyre loosens towards slipBrake only while the throttle is also pressed forwards,
        // as the car's does: pulling back under the hand brake is braking, not a slide.
        if (brake && accel > 0.0f) {
            slip = lerpTowards(slip, bikeSetting.slipBrake, accel * 0.01f);
        } else {
            slip = lerpTowards(slip, 1.0f, speed > 1.0f ? 0.002f : 0.02f);
        }
        // The engine speed that drive has just blended is dropped, so revs build up from 0 again
        // after braking.
        wantedRPM = 0.0f;
        c.brakeTorque = bikeSetting.brakePower;
        w.rotation = w_rotate;
    }
    // Only the back tyre's grip follows the slip.
    if (index == kBack) {
        // More slip means less grip: a slip of 1 gives the configured stiffness and a slip of 2
        // gives half of it. The lower bound keeps a tiny slip from driving the stiffness up
        // without limit.
        const float stiffness = bikeSetting.stiffness / std::max(slip, kMinGripDivisor);
        c.forwardFriction.stiffness = stiffness;
        c.sidewaysFriction.stiffness = stiffness;
    }
}

void BikeControl::boost(float dt) {
    AudioSource* nitro = bikeSounds.nitro.tryGet();
    // The boost needs the button, second gear or higher, enough speed and shifmotor, all at once.
    // The result in shifting also makes riderAndBody raise the front wheel.
    if (shift && currentGear >= 2 && speed > driving::kBoostSpeed && shifmotor) {
        shifting = true;
        driving::useBoost(*this, nitro, kBoostVolume, bikeSetting.shiftPower, bikeSetting.bikePower, dt);
    } else {
        shifting = false;
        driving::restBoost(*this, nitro, bikeSetting.bikePower, dt);
    }
}

// Handles one wheel's contact: surface effects, axle height, drag and skid marks. Each wheel
// overwrites grounded, so after a full step it tells about the back wheel, which comes last.
void BikeControl::groundContact(BikeWheelComponent& w, size_t index, bool inTheAir) {
    WheelCollider& c = *w.collider;
    Transform* axle = w.axle.tryGet();
    auto* marks = c.gameObject().getComponent<WheelSkidmarks>();
    const float travel = bikeWheels.setting.Distance;
    WheelHit hit;
    // During a wheelie the front wheel counts as off the ground.
    if (c.getGroundHit(hit) && (index == kBack || Wheelie == 0.0f)) {
        if (bikeParticles.brakeParticleTemplate.tryGet()) {
            // A hit without a collider counts as ground with an empty tag.
            const std::string& tag = hit.collider ? hit.collider->gameObject().tag() : std::string();
            GameObject* effect = index < Particle.size() ? Particle[index].tryGet() : nullptr;
            driving::surfaceEffects(effect, bikeSetting.hitGround, tag, hit.sidewaysSlip, brake, speed);
        }
        if (axle) {
            // d is the axle's height above the contact point along the bike's up direction, and
            // the axle is moved until that equals the radius. With a radius of 0.35 and d at 0.40
            // it drops by 0.05. The clamp keeps it within the suspension travel around its rest
            // height.
            const float d = glm::dot(axle->position() - hit.point, transform().up());
            vec3 p = axle->localPosition();
            p.y = std::clamp(p.y - (d - c.radius), w.startPos.y - travel, w.startPos.y + travel);
            axle->setLocalPosition(p);
        }
        if (Rigidbody* body = myRigidbody.tryGet()) body->setAngularDrag(crash ? 0.0f : kGroundDrag);
        grounded = true;
        enable(marks, true);
        return;
    }
    grounded = false;
    enable(marks, false);
    if (axle) {
        vec3 p = axle->localPosition();
        // With nothing under it, the wheel hangs at the lower end of its travel.
        p.y = w.startPos.y - travel;
        axle->setLocalPosition(p);
    }
    // A front wheel lifted in a wheelie also gets this far, but with the back wheel on the ground
    // inTheAir is false and nothing pushes the bike down. In a real jump each wheel adds its own
    // push.
    if (inTheAir) {
        if (Rigidbody* body = myRigidbody.tryGet()) {
            body->setAngularDrag(kAirDrag);
            body->addForce(vec3(0.0f, -kAirborneForce, 0.0f));
        }
    }
}

// One physics step. It first deals with a parked or sleeping body, then measures speed and ground
// contact, steadies the body, takes the controls, treats the wheels one by one, and at the end
// applies torque and steering, which need results from that wheel pass.
void BikeControl::drive(const VehicleInput& input, float dt) {
    if (!ready_) return;
    Rigidbody* body = myRigidbody.tryGet();
    if (!body || !(dt > 0.0f)) return;
    const VehicleStatus st = status();

    const bool noControls = input.throttle == 0.0f && input.steer == 0.0f && input.brake == 0.0f &&
                            !input.handBrake && !input.boost;
    // An empty bike that nobody touches may skip the whole step and stay asleep. Any control or a
    // crash brings it back to the full step.
    if (st == VehicleStatus::EmptyOff && noControls && !crash) {
        if (body->isSleeping()) {
            // speed is reset here because the line that normally computes it is not reached, and
            // the AIVehicle would go on reporting the last value.
            speed = 0.0f;
            awakeSteps_ = 0;
            if (AIVehicle* ai = AIVScript.tryGet()) ai->vehicleSpeed = 0.0f;
            return;
        }
        if (driving::parkedAsleep(*body, parkedStill_, dt)) {
            awakeSteps_ = 0;
            return;
        }
    } else {
        // The time spent standing still counts only without a break, so any step in use starts it
        // again from 0.
        parkedStill_ = 0.0f;
    }
    if (body->isSleeping()) awakeSteps_ = 0;
    // Is 1 on the first step after sleep and stays at 2 from the next. inTheAir asks for more than
    // 1, which leaves the wheels one step to find the ground.
    awakeSteps_ = std::min(awakeSteps_ + 1, 2);

    // A body that has gone to sleep still reports the slow drift it fell asleep at: it is at rest,
    // and the throttle wakes it.
    if (body->isSleeping() && input.throttle != 0.0f) body->wakeUp();
    speed = body->isSleeping() ? 0.0f : magnitude(body->velocity()) * driving::kSpeedUnit;
    if (AIVehicle* ai = AIVScript.tryGet()) ai->vehicleSpeed = speed;

    // Off the ground: both wheels found no ground. A body whose centre of mass moves is built
    // again and its wheels look for the ground afresh, so a single step without contact (just
    // after such a change, or after waking) is no jump; the bike is in the air from the second.
    bool anyGrounded = false;
    for (const BikeWheelComponent& w : wheels)
        if (const WheelCollider* c = w.collider.tryGet(); c && c->isGrounded()) anyGrounded = true;
    // One wheel on the ground resets the count. The cap keeps it from growing during a long fall.
    airSteps_ = anyGrounded ? 0 : std::min(airSteps_ + 1, kJumpSteps);
    const bool inTheAir = airSteps_ >= kJumpSteps && awakeSteps_ > 1;

    // Upright: the turn about the bike's own roll axis is taken out before every step (the
    // body's rotation freeze, a zero inertia about that axis, lets a hard landing spin it up).
    // Crashed, it is a loose body.
    if (crash) {
        body->setCenterOfMass(vec3(0.0f));
    } else {
        body->setCenterOfMass(inTheAir ? kAirCentre : bikeSetting.shiftCentre);
        const quat turn = transform().rotation();
        // The spin is turned into the bike's own axes, where z is the roll. Only that part is
        // removed, so pitching and turning stay as the physics made them.
        vec3 local = glm::inverse(turn) * body->angularVelocity();
        if (local.z != 0.0f) {
            local.z = 0.0f;
            body->setAngularVelocity(turn * local);
        }
    }

    // Refreshes accel from the input on each step. The reversal of sign below therefore starts
    // from the raw value and does not flip back and forth.
    takeControls(input);
    if (bikeSetting.automaticGear) driving::automaticGearbox(*this, bikeSetting, kReverseBelow);

    // At rest in reverse, pulling back drives backwards until the reverse speed threshold.
    if (speed < 1.0f) Backward = true;
    // Gear 0 is reverse. While Backward holds, a pull of -1 becomes +1, so brakesAndGrip sees
    // throttle and not braking. With gears[0] at -4 this lasts up to a speed of 40; above that the
    // sign stays negative and the pull brakes.
    if (currentGear == 0) {
        if (Backward && speed < bikeSetting.gears[0] * -10.0f) accel = -accel;
    } else {
        Backward = false;
    }

    // Placed after the sign change above, so that reversing under power does not count as braking.
    updateBrakeLights(st);
    // Revs follow the throttle with a lag: each step takes a tenth of the target and keeps nine
    // tenths of the old value. Full throttle from 0 gives 10, 19 and then 27.1 percent of the rev
    // limit.
    wantedRPM = driving::kRevLimit * accel * 0.1f + wantedRPM * 0.9f;

    float driveRpm = 0.0f;
    for (size_t i = 0; i < wheels.size(); ++i) {
        BikeWheelComponent& w = wheels[i];
        WheelCollider* c = w.collider.tryGet();
        if (!c) continue;
        if (w.drive) {
            // The engine turns freely in neutral, and also when the hand brake holds the bike in
            // gear 0 or 1, so its speed comes from the throttle there. With idleRPM 800 and half
            // throttle that is 800 in neutral and 400 against the brake. Otherwise it follows the
            // wheel.
            if (NeutralGear) {
                driveRpm = 2.0f * bikeSetting.idleRPM * accel;
            } else if (brake && (currentGear == 0 || currentGear == 1)) {
                driveRpm = accel * bikeSetting.idleRPM;
            } else {
                driveRpm = c->rpm();
            }
        }
        crashMode(w);
        brakesAndGrip(w, i);
        boost(dt);
        // Turns revolutions per minute into degrees for this step: 60 rpm over 0.02 s is 7.2
        // degrees. It has to come after brakesAndGrip, which may have put the angle back to the
        // locked one.
        w.rotation = repeat(w.rotation + dt * c->rpm() * 360.0f / 60.0f, 360.0f);
        if (Transform* model = w.wheel.tryGet()) model->setLocalRotation(eulerToQuat(vec3(w.rotation, 0.0f, 0.0f)));
        groundContact(w, i, inTheAir);
    }

    // Worked out after the loop, because it needs driveRpm from the driven wheel and the wantedRPM
    // that braking may have set to 0.
    const float torque = driving::engineTorque(*this, bikeSetting.gears, driveRpm);
    const float lock = bikeSetting.maxSteerAngle;
    // Steering gets narrower with speed. With a lock of 30, full steering is kept up to speed 30
    // and at 60 the front wheel turns only 15 degrees. The inner max keeps the upper bound from
    // falling below the lower one when the lock is under 1, which std::clamp does not allow.
    const float divisor = std::clamp(speed / lock, 1.0f, std::max(lock, 1.0f));
    for (BikeWheelComponent& w : wheels) {
        WheelCollider* c = w.collider.tryGet();
        if (!c) continue;
        if (w.drive) driving::driveWheel(*c, *this, bikeSetting, torque);
        c->steerAngle = steer * w.maxSteer / divisor;
    }
    // A crash or a control input can bring a switched-off bike this far, and its engine must still
    // stay silent.
    if (st != VehicleStatus::EmptyOff)
        driving::engineSound(bikeSounds.IdleEngine.tryGet(), motorRPM, bikeSetting.idleRPM, bikeSetting.shiftUpRPM, accel);
}

// ---- Collisions ----

void BikeControl::onCollisionEnter(const Collision& collision) {
    // Water is handled apart and makes no crash sound. This handler and the trigger one share
    // sinking_, so water is reported the same way whether it is solid or a trigger.
    if (collision.gameObject && collision.gameObject->tag() == driving::kWaterTag) {
        driving::touchedWater(*this, status() == VehicleStatus::Player, sinking_);
        return;
    }
    AudioSource* sound = bikeSounds.crash.tryGet();
    Rigidbody* body = myRigidbody.tryGet();
    if (!sound || !body) return;
    // A sound already playing is not started again, but its volume is set anew for the latest hit.
    // The volume follows the bike's speed, and the lower bound of 0.1 keeps even a slow bump
    // audible.
    if (!sound->isPlaying()) sound->play();
    sound->volume = std::clamp(magnitude(body->velocity()) / driving::kCrashSpeedPerVolume, 0.1f, 1.0f);
}

void BikeControl::onTriggerEnter(Collider& other) {
    if (other.gameObject().tag() == driving::kWaterTag) driving::touchedWater(*this, status() == VehicleStatus::Player, sinking_);
}

}  // namespace tobbin

#pragma once
// What the car's and the bike's driving models share word for word: the player's controls, the
// gearbox, the engine speed and its torque curve, the boost reserve, the drive wheel's torque and
// the over-speed brake, the surface sounds and dust, the engine sound, the lamps, a parked
// vehicle going to sleep and water. Each model keeps its own fields (their names are the data's);
// these rules read and write them by name, so a model passes itself and its tuning record.

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "game/population/AIVehicle.h"
#include "platform/core/Component.h"
#include "platform/core/Time.h"
#include "platform/math/Math.h"
#include "platform/physics/VehicleDriverInput.h"

namespace tobbin {

class AudioSource;
class GameObject;
class Light;
class Rigidbody;
class WheelCollider;
struct HitGround;

namespace driving {

inline constexpr float kSpeedUnit = 2.7f;          // rigid-body speed to the display unit
inline constexpr float kRevLimit = 5500.0f;        // also the throttle to wanted-rpm scale
inline constexpr float kRevLimited = 5200.0f;
inline constexpr float kOverSpeedBrake = 2000.0f;
inline constexpr float kBoostSpeed = 50.0f;
inline constexpr float kLightOn = 8.0f;
inline constexpr float kKeyboardSteerStep = 0.1f;
inline constexpr float kTouchSteerStep = 0.07f;
inline constexpr float kCrashSpeedPerVolume = 10.0f;
inline constexpr const char* kWaterTag = "Water";
inline constexpr const char* kLitLamp = "Lit";  // a light's child drawn as the lit lamp
// A parked vehicle moving slower than these (metres and radians per second) for this long is put
// to sleep.
inline constexpr float kParkedStillSpeed = 0.3f;
inline constexpr float kParkedStillTurn = 0.6f;
inline constexpr float kParkedSleepAfter = 0.3f;
// A vehicle that falls into water away from the player sinks out of sight and then goes.
inline constexpr float kSinkSeconds = 2.0f;

inline float lerpTowards(float from, float to, float t) { return from + (to - from) * std::clamp(t, 0.0f, 1.0f); }

// The player's controls into the vehicle's control record: the keyboard's axes in simple mode,
// the driving panel's shared values in touch mode.
void readPlayerControls(VehicleInput& in);

// The vehicle's control record: the template's own, or one made on its object.
Ref<VehicleDriverInput> controlRecord(GameObject& vehicle);

// The traffic driver's inputs into the control record (no boost).
void trafficControls(VehicleInput& in, const AIVehicle& ai);

// What is wrong with the engine's and the wheels' data, or nothing: the field (`gearsField`
// names the tuning record's gears) and the fault.
struct DataFault {
    std::string field;
    std::string problem;
    explicit operator bool() const { return !field.empty(); }
};
DataFault engineDataFault(const std::vector<float>& efficiencyTable, float efficiencyTableStep,
                          const std::vector<float>& gears, const std::string& gearsField, float radius,
                          const std::string& radiusField);

// Every frame: the engine sounds stay muted while the vehicle is parked with its engine off
// (`off` remembers it until the first frame after), the traffic component learns whether it
// drives, and for the player it shows the gearbox, the engine and the boost; a manual gearbox
// takes "page up" and "page down".
void muteEngine(AudioSource* idle, AudioSource* nitro, bool& off, VehicleStatus st);
bool pageUp();
bool pageDown();

template <class Model, class Setting>
void frameUpdate(Model& m, const Setting& s, AudioSource* idle, AudioSource* nitro, bool& off, VehicleStatus st) {
    muteEngine(idle, nitro, off, st);
    AIVehicle* ai = m.AIVScript.tryGet();
    if (!ai) return;
    ai->AIActive = st == VehicleStatus::AI;
    if (st != VehicleStatus::Player) return;
    ai->automaticGear = s.automaticGear;
    ai->neutralGear = m.NeutralGear;
    ai->currentGear = m.currentGear;
    ai->motorRPM = m.motorRPM;
    ai->powerShift = m.powerShift;
    if (!s.automaticGear) {
        if (pageUp()) m.ShiftUp();
        if (pageDown()) m.ShiftDown();
    }
}

// The ratio of the gear in use (0 when there are no gears).
inline float gearRatio(const std::vector<float>& gears, int gear) {
    if (gears.empty()) return 0.0f;
    return gears[static_cast<size_t>(std::clamp(gear, 0, static_cast<int>(gears.size()) - 1))];
}

// Gear changes: R (gear 0) ↔ N (gear 0 with NeutralGear) ↔ 1 ↔ … in manual, plain steps in
// automatic; a change inside shiftDelay does nothing. `upShiftTime` is what an up-shift writes
// into shiftTime (the car's and the bike's differ).
template <class Model, class Setting>
void shiftUp(Model& m, const Setting& s, float upShiftTime) {
    const double now = Time::timeSinceLevelLoad();
    if (now < m.shiftDelay) return;
    if (m.currentGear >= static_cast<int>(s.gears.size()) - 1) return;
    if (!s.automaticGear && m.currentGear == 0) {
        if (m.NeutralGear) {
            m.currentGear = 1;
            m.NeutralGear = false;
        } else {
            m.NeutralGear = true;  // reverse → neutral
        }
    } else {
        m.currentGear++;
    }
    m.shiftDelay = static_cast<float>(now + 1.0);
    m.shiftTime = upShiftTime;
}

template <class Model, class Setting>
void shiftDown(Model& m, const Setting& s) {
    const double now = Time::timeSinceLevelLoad();
    if (now < m.shiftDelay) return;
    if (!(m.currentGear > 0 || m.NeutralGear)) return;
    if (s.automaticGear) {
        m.currentGear = std::max(0, m.currentGear - 1);
    } else if (m.currentGear == 0) {
        m.NeutralGear = false;  // neutral → reverse
    } else if (m.currentGear == 1) {
        if (!m.NeutralGear) {
            m.currentGear = 0;
            m.NeutralGear = true;  // 1 → neutral
        }
    } else {
        m.currentGear--;
    }
    m.shiftTime = 2.0f;
    m.shiftDelay = static_cast<float>(now + 0.1);
}

// The automatic gearbox, first matching rule; between first and reverse it changes only below
// `reverseBelow` (the car at 5, the bike at 1).
template <class Model, class Setting>
void automaticGearbox(Model& m, const Setting& s, float reverseBelow) {
    if (m.currentGear == 1 && m.accel < 0.0f) {
        if (m.speed < reverseBelow) m.ShiftDown();
    } else if (m.currentGear == 0 && m.accel > 0.0f) {
        if (m.speed < reverseBelow) m.ShiftUp();
    } else if (m.motorRPM > s.shiftUpRPM && m.accel > 0.0f && m.speed > 10.0f && !m.brake) {
        m.ShiftUp();
    } else if (m.motorRPM < s.shiftDownRPM && m.currentGear >= 2) {
        m.ShiftDown();
    }
}

// The engine speed follows the driven wheels through the gear, the rev limiter knocks it back,
// and the torque curve gives the torque at the drive wheels.
template <class Model>
float engineTorque(Model& m, const std::vector<float>& gears, float averageRpm) {
    const float ratio = gearRatio(gears, m.currentGear);
    m.motorRPM = 0.95f * m.motorRPM + 0.05f * std::abs(averageRpm * ratio);
    if (m.motorRPM > kRevLimit) m.motorRPM = kRevLimited;
    if (!std::isfinite(m.motorRPM)) m.motorRPM = 0.0f;
    const int lastBand = static_cast<int>(m.efficiencyTable.size()) - 1;
    const int band = std::clamp(static_cast<int>(m.motorRPM / m.efficiencyTableStep), 0, lastBand);
    return m.curTorque * ratio * m.efficiencyTable[static_cast<size_t>(band)];
}

// One drive wheel's motor torque: nothing when it already turns faster than wanted, without
// throttle, in neutral, or while the throttle pulled back in a forward gear brakes (the brakes
// lock the wheel at 0 rpm, which is not faster than the wanted 0, and the engine would push the
// vehicle on at a crawl against them); above the speed limit of the gear it brakes instead.
template <class Model, class Setting, class Wheel>
void driveWheel(Wheel& c, const Model& m, const Setting& s, float torque) {
    if (std::abs(c.rpm()) > std::abs(m.wantedRPM)) {
        c.motorTorque = 0.0f;
    } else if (m.brake || m.accel == 0.0f || m.NeutralGear || (m.accel < 0.0f && m.currentGear > 0)) {
        c.motorTorque = 0.0f;
    } else if ((m.currentGear > 0 && m.speed < s.LimitForwardSpeed) ||
               (m.currentGear == 0 && m.speed < s.LimitBackwardSpeed)) {
        c.motorTorque = c.motorTorque * 0.9f + torque;
    } else {
        c.motorTorque = 0.0f;
        c.brakeTorque = kOverSpeedBrake;
    }
}

// The boost reserve while it is not in use: it re-arms above 20, refills at 5 a second, the
// boost sound fades out, and the engine gives its plain power. In use, the reserve drains at 10 a
// second (used up at 0, when it disarms), the boost sound swells towards `volume`, and the engine
// gives its boost power while the reserve lasts.
void fadeNitro(AudioSource* nitro, float dt);
void swellNitro(AudioSource* nitro, float volume, float dt);

template <class Model>
void restBoost(Model& m, AudioSource* nitro, float plainPower, float dt) {
    if (m.powerShift > 20.0f) m.shifmotor = true;
    fadeNitro(nitro, dt);
    m.powerShift = moveTowards(m.powerShift, 100.0f, 5.0f * dt);
    m.curTorque = plainPower;
}

template <class Model>
void useBoost(Model& m, AudioSource* nitro, float volume, float boostPower, float plainPower, float dt) {
    if (m.powerShift == 0.0f) m.shifmotor = false;
    m.powerShift = moveTowards(m.powerShift, 0.0f, 10.0f * dt);
    swellNitro(nitro, volume, dt);
    m.curTorque = m.powerShift > 0.0f ? boostPower : plainPower;
}

// The surface under a wheel, known by its collider's tag: the skid or the rolling sound on the
// wheel's effect object and its dust colour.
void surfaceEffects(GameObject* effect, std::vector<HitGround>& surfaces, const std::string& groundTag,
                    float sidewaysSlip, bool handBrake, float speed);

// The engine's pitch follows its speed between idle and the up-shift; its volume the throttle.
void engineSound(AudioSource* idle, float motorRPM, float idleRPM, float shiftUpRPM, float accel);

// A lamp's glowing face, the light's "Lit" child, shows while the light is more than faintly on.
void showLamp(Light& light);
// Lights on or off as a lamp of the vehicle: the light and its glowing face together.
void setLamp(Light& light, float intensity);

// A parked vehicle (no controls, EmptyOff) that has been all but still for a while is put to
// sleep; true while it sleeps, when its model has nothing to do this step.
bool parkedAsleep(Rigidbody& body, float& stillSeconds, float dt);

// Water: the vehicle the hero drives throws the run away (the level starts again); any other
// sinks out of sight and goes, once.
void touchedWater(Component& vehicle, bool player, bool& sinking);

}  // namespace driving
}  // namespace tobbin

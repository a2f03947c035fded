/*
 * Fills a vehicle's control record from the player or the traffic driver, checks engine data, and
 * drives the sounds, dust, lamps, parking sleep and water contact. The header's templates call
 * some of it: frameUpdate uses muteEngine and the page keys, restBoost and useBoost the two nitro
 * functions. What must outlast a call, such as the steering, the mute flag, the still time and the
 * sinking flag, belongs to the caller and comes in by reference, so these functions hold no state
 * of their own.
 */
#include "game/vehicles/DrivingRules.h"

#include "game/vehicles/GameControl.h"
#include "game/vehicles/VehicleControl.h"
#include "platform/audio/AudioSource.h"
#include "platform/core/Runtime.h"
#include "platform/input/Input.h"
#include "platform/physics/Rigidbody.h"
#include "platform/render/Light.h"
#include "platform/render/ParticleSystem.h"

namespace tobbin::driving {

// Without a GameControl the keyboard mode applies; a mode other than these two leaves the record
// as it was.
void readPlayerControls(VehicleInput& in) {
    GameControl* gc = GameControl::manager.get();
    ControlMode mode = gc ? gc->controlMode : ControlMode::simple;
    if (mode == ControlMode::simple) {
        // Steering moves by a fixed step per call, not per second: from 0 to full lock at 1 takes
        // ten calls at 0.1.
        in.steer = moveTowards(in.steer, Input::getAxis("btn_Scissor"), kKeyboardSteerStep);
        in.throttle = Input::getAxis("Vertical");
        in.handBrake = Input::getButton("Jump");
        in.boost = Input::getKey("Left Shift") || Input::getKey("Right Shift");
    } else if (mode == ControlMode::touch) {
        // Forward wins when both pedals are pressed; the back value counts only while forward is
        // exactly 0.
        in.throttle = GameControl::accelFwd != 0.0f ? GameControl::accelFwd : GameControl::accelBack;
        in.steer = moveTowards(in.steer, GameControl::steerAmount, kTouchSteerStep);
        in.handBrake = GameControl::brake;
        in.boost = GameControl::shift;
    }
}

Ref<VehicleDriverInput> controlRecord(GameObject& vehicle) {
    VehicleDriverInput* rec = vehicle.getComponent<VehicleDriverInput>();
    if (!rec) rec = &vehicle.addComponent<VehicleDriverInput>();
    return Ref<VehicleDriverInput>(rec);
}

void trafficControls(VehicleInput& in, const AIVehicle& ai) {
    in.throttle = ai.AIAccel;
    in.steer = ai.AISteer;
    in.handBrake = ai.AIBrake;
    // Written each time, so a boost already in the record does not carry on under the traffic
    // driver.
    in.boost = false;
}

// Reports the first fault found. engineTorque divides by the step and clamps its band to the
// table's last index, so it relies on a table with entries and a step above 0.
DataFault engineDataFault(const std::vector<float>& efficiencyTable, float efficiencyTableStep,
                          const std::vector<float>& gears, const std::string& gearsField, float radius,
                          const std::string& radiusField) {
    if (efficiencyTable.empty()) return {"efficiencyTable", "is empty (the engine has no torque curve)"};
    for (float f : efficiencyTable)
        if (!std::isfinite(f) || f < 0.0f) return {"efficiencyTable", "holds a value that is not a number of 0 or more"};
    // Negated so that NaN, which fails every comparison, is refused too.
    if (!(efficiencyTableStep > 0.0f)) return {"efficiencyTableStep", "must be above 0"};
    if (gears.size() < 2) return {gearsField, "needs a reverse gear and at least one forward gear"};
    if (!(radius > 0.0f)) return {radiusField, "must be above 0"};
    return {};
}

// Only clears `off`; the sounds come back on only if the caller had set it.
void muteEngine(AudioSource* idle, AudioSource* nitro, bool& off, VehicleStatus st) {
    if (st == VehicleStatus::EmptyOff) {
        if (idle) idle->mute = true;
        if (nitro) nitro->mute = true;
    } else if (off) {
        if (idle) idle->mute = false;
        if (nitro) nitro->mute = false;
        off = false;
    }
}

// True just in the frame the key goes down, so holding it asks for one gear change.
bool pageUp() { return Input::getKeyDown("Page Up"); }
bool pageDown() { return Input::getKeyDown("Page Down"); }

void fadeNitro(AudioSource* nitro, float dt) {
    if (!nitro) return;
    // Two volume units a second: full volume fades out in half a second, and only then is the
    // source stopped.
    nitro->volume = moveTowards(nitro->volume, 0.0f, 2.0f * dt);
    if (nitro->volume == 0.0f && nitro->isPlaying()) nitro->stop();
}

void swellNitro(AudioSource* nitro, float volume, float dt) {
    if (!nitro) return;
    // Closes a share of the remaining gap, a fifth at a dt of 0.02; from 0.1 s upwards the clamp
    // lands it on the target.
    nitro->volume = lerpTowards(nitro->volume, volume, 10.0f * dt);
    if (!nitro->isPlaying()) nitro->play();
}

void surfaceEffects(GameObject* effect, std::vector<HitGround>& surfaces, const std::string& groundTag,
                    float sidewaysSlip, bool handBrake, float speed) {
    AudioSource* sound = effect ? effect->getComponent<AudioSource>() : nullptr;
    ParticleSystem* dust = effect ? effect->getComponent<ParticleSystem>() : nullptr;
    bool grounded = false;
    for (HitGround& surface : surfaces) {
        // A tag with no entry leaves `grounded` false, so clip, dust and playback all stay
        // untouched.
        if (surface.tag != groundTag) continue;
        grounded = surface.grounded;
        if ((handBrake || std::abs(sidewaysSlip) > 0.5f) && speed > 1.0f) {
            if (sound) sound->setClip(surface.brakeSound);
        } else if (sound && !(sound->clip() == surface.groundSound) && !sound->isPlaying()) {
            sound->setClip(surface.groundSound);
        }
        if (dust) dust->startColor = surface.brakeColor;
    }
    if (grounded && speed > 5.0f && !handBrake && sound) {
        sound->volume = 0.2f;
        if (!sound->isPlaying()) sound->play();
    }
}

void engineSound(AudioSource* idle, float motorRPM, float idleRPM, float shiftUpRPM, float accel) {
    if (!idle) return;
    const float span = shiftUpRPM - idleRPM;
    // Equal idle and up-shift speeds would divide by zero; the rise is then 0. With 1000 and 3000
    // rpm, an engine at 2000 has a rise of 0.5 and a pitch of 0.85.
    const float rise = span != 0.0f ? (motorRPM - idleRPM) / span : 0.0f;
    idle->pitch = std::clamp(rise * 0.5f + 0.6f, 0.0f, 10.0f);
    idle->volume = moveTowards(idle->volume, std::abs(accel) + 0.5f, 0.01f);
}

void showLamp(Light& light) {
    if (GameObject* lit = light.gameObject().find(kLitLamp)) {
        // The face shows above an intensity of 2, a quarter of kLightOn.
        const bool shown = light.enabled() && light.intensity > kLightOn * 0.25f;
        if (lit->activeSelf() != shown) lit->setActive(shown);
    }
}

void setLamp(Light& light, float intensity) {
    light.intensity = intensity;
    light.setEnabled(light.intensity != 0.0f);
    // Comes last because it reads the intensity and enabled state just set.
    showLamp(light);
}

bool parkedAsleep(Rigidbody& body, float& stillSeconds, float dt) {
    if (body.isSleeping()) return true;
    // Rocking on its springs, a parked vehicle may never fall below the sleeping speeds by
    // itself: once it has been all but still for a while it is put to sleep (a touch wakes it).
    const bool still = magnitude(body.velocity()) < kParkedStillSpeed && magnitude(body.angularVelocity()) < kParkedStillTurn;
    // One step of movement starts the count again; at steps of 0.02 s it takes about fifteen still
    // ones in a row.
    stillSeconds = still ? stillSeconds + dt : 0.0f;
    if (stillSeconds >= kParkedSleepAfter) {
        // Cleared so that, once woken, the vehicle must be still for the full time again.
        stillSeconds = 0.0f;
        body.sleep();
        return true;
    }
    return false;
}

void touchedWater(Component& vehicle, bool player, bool& sinking) {
    if (sinking) return;
    if (player) {
        // Only the vehicle the hero drives throws the run away: the level starts again.
        Runtime::get().reloadScene();
        return;
    }
    // Any other that falls in sinks out of sight and is removed: a traffic car far away must
    // not restart the player's level.
    sinking = true;
    Runtime::get().destroy(vehicle.gameObject(), kSinkSeconds);
}

}  // namespace tobbin::driving

/*
 * Translates each frame's input into requests to the BodyMotor and flags on the camera. update
 * sets the held state first (movement, zoom, aim point, aiming), then the single actions, then
 * fire, and reads the slot keys last, so a newly chosen weapon can fire from the next frame on.
 * Slots are one above Loadout positions, which leaves 0 for unarmed. Without a BodyMotor, update
 * and selectSlot do nothing.
 */
#include "platform/shooter/PlayerControls.h"

#include "platform/core/Registration.h"
#include "platform/input/Input.h"
#include "platform/physics/Collider.h"
#include "platform/physics/Physics.h"
#include "platform/shooter/BodyMotor.h"
#include "platform/shooter/Firearm.h"
#include "platform/shooter/FollowCamera.h"
#include "platform/shooter/Loadout.h"

namespace tobbin {

void PlayerControls::awake() {
    motor_ = getComponent<BodyMotor>();
    loadout_ = getComponent<Loadout>();
    if (!motor_) Log::error(str(describe(), ": needs a BodyMotor on the same object"));
}

void PlayerControls::selectSlot(int slot) {
    if (!motor_) return;
    if (slot <= 0) {
        motor_->unequipWeapon();
        currentSlot = 0;
        return;
    }
    if (!loadout_) return;
    // A slot equal to the count is still valid: it is the last weapon.
    if (slot > loadout_->count()) {
        motor_->unequipWeapon();
        currentSlot = 0;
        return;
    }
    // Slot 3 is Loadout position 2. currentSlot changes only when the motor reports success.
    if (motor_->equipWeapon(slot - 1)) currentSlot = slot;
}

void PlayerControls::grenadeToggle() {
    if (!motor_) return;
    if (motor_->grenadeOut)
        motor_->cancelGrenade();
    else
        motor_->takeOutGrenade();
}

void PlayerControls::aim(FollowCamera& cam) {
    vec3 origin = cam.aimOrigin(), dir = cam.aimDirection();
    // Stands when no cast finds anything: the hero then aims at the far end of the reach.
    vec3 point = origin + dir * aimReach;
    // The first thing in the middle of the screen that is not the hero himself.
    vec3 from = origin;
    float left = aimReach;
    for (int i = 0; i < 6 && left > 0.0f; ++i) {
        RaycastHit hit;
        if (!Physics::raycast(from, dir, hit, left, Physics::kDefaultRaycastLayers, QueryTriggers::Ignore))
            break;
        GameObject& o = hit.collider->gameObject();
        if (&o != &gameObject() && !o.isDescendantOf(gameObject())) {
            point = hit.point;
            break;
        }
        // Continues just past the hero's own collider with a shorter reach: a hit at 3 of 200
        // leaves 196.99. At most six casts are made.
        from += dir * (hit.distance + 0.01f);
        left -= hit.distance + 0.01f;
    }
    motor_->aimOrigin = origin;
    motor_->aimTarget = point;
}

void PlayerControls::update() {
    if (!motor_) return;
    if (Time::timeScale() <= 0.0f) return;
    FollowCamera* cam = camera.tryGet();
    // Only a camera that was never set falls back to the scene's. If none is found, the hero's own
    // axes steer and the aim point is left as it was.
    if (!cam && !camera.wasSet()) cam = FollowCamera::main();

    vec3 forward = cam ? cam->flatForward() : transform().forward();
    vec3 right = cam ? cam->flatRight() : transform().right();
    float h = Input::getAxis("Horizontal"), v = Input::getAxis("Vertical");
    // Full forward and full right add up to a length of about 1.41; the clamp brings that to 1, so
    // diagonals are no faster, and leaves smaller inputs alone.
    motor_->moveInput = clampMagnitude(forward * v + right * h, 1.0f);
    motor_->running = Input::getButton("Run");
    motor_->blocking = Input::getButton("Block");
    bool zoom = Input::getButton("Zoom"), scope = Input::getButton("Scope");
    if (cam) {
        cam->zoom = zoom;
        cam->scope = scope;
        aim(*cam);
    }
    Firearm* gun = motor_->currentWeapon();
    motor_->aiming = gun && (zoom || scope || Input::getButton("Fire"));

    if (Input::getButtonDown("Jump") || Input::getButtonDown("Climb")) motor_->jump();
    if (Input::getButtonDown("Crouch") || Input::getButtonDown("TakeCover")) motor_->toggleCrouch();
    if (Input::getButtonDown("RollForward")) motor_->rollForward();
    if (Input::getButtonDown("RollBackward")) motor_->rollBackward();
    if (Input::getButtonDown("RollLeft")) motor_->rollLeft();
    if (Input::getButtonDown("RollRight")) motor_->rollRight();
    if (Input::getButtonDown("Reload")) motor_->reload();
    if (Input::getButtonDown("Grenade")) grenadeToggle();
    if (Input::getButtonDown("Melee")) {
        // A quick swing with whatever melee weapon is in hand.
        if (gun && gun->isMelee) motor_->fire();
    }
    fireInput(gun);
    slotKeys();
}

void PlayerControls::fireInput(Firearm* gun) {
    // Runs before the grenade branch returns, so a release counts even while a grenade is out.
    if (!Input::getButton("Fire")) fireSpent_ = false;
    if (motor_->grenadeOut) {
        // A grenade goes once per press, whatever the gun in hand does.
        if (Input::getButtonDown("Fire") && motor_->fire()) fireSpent_ = true;
        return;
    }
    // Without this, a press that threw a grenade would go on to fire an automatic gun while still
    // held.
    if (fireSpent_) return;
    bool repeats = gun && (gun->automatic || holdToFire);
    // With no gun in hand, repeats is false and each press still reaches the motor once.
    if (repeats ? Input::getButton("Fire") : Input::getButtonDown("Fire")) motor_->fire();
}

void PlayerControls::slotKeys() {
    static const char* const kNumberKeys[] = {"0", "1", "2", "3", "4", "5", "6", "7", "8", "9"};
    for (int n = 0; n < 10; ++n) {
        // A number beyond the last weapon, such as 5 with three weapons, unequips through
        // selectSlot.
        if (Input::getKeyDown(kNumberKeys[n]) && (n == 0 || slotAllowed(n))) selectSlot(n);
    }
    float wheel = Input::getAxis("Mouse ScrollWheel");
    if (wheel == 0.0f) return;
    // The next slot the wheel may pick, round the list; unarmed ends every round.
    int slots = loadout_ ? loadout_->count() + 1 : 1;
    int step = wheel > 0 ? 1 : -1;
    int slot = currentSlot;
    for (int tried = 0; tried < slots; ++tried) {
        // The second remainder keeps the result from going negative: with 4 slots, a step down
        // from 0 gives -1, then 3, the last weapon.
        slot = ((slot + step) % slots + slots) % slots;
        if (slot == 0 || slotAllowed(slot)) break;
    }
    // Coming round to the same slot means there was nothing else to pick, so nothing is equipped
    // again.
    if (slot != currentSlot) selectSlot(slot);
}

TOBBIN_REGISTER(PlayerControls) {
    t.field("camera", &PlayerControls::camera);
    t.field("currentSlot", &PlayerControls::currentSlot);
    t.field("aimReach", &PlayerControls::aimReach);
    t.field("holdToFire", &PlayerControls::holdToFire);
    t.field("isMelee", &PlayerControls::isMelee);
    t.field("_grendateCheck", &PlayerControls::_grendateCheck);
    t.op("selectSlot", &PlayerControls::selectSlot);
}

}  // namespace tobbin

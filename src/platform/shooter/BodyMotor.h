#pragma once
// The character motor: walks, runs, crouches, jumps and rolls a capsule rigid body on the
// character layer (10), turns the body toward the aim (or the way it walks), carries out the
// weapon requests of its controller (equip, fire, reload, grenades) and writes the character's
// animation parameters every frame. PlayerControls and EnemyBrain drive it through its inputs.
//
// Places left for the game: `updateAnimation()` is the per-frame animation update and
// `rotateBody()` the part of the turning step that turns the body; both may be replaced.

#include <vector>

#include "platform/core/Handle.h"
#include "platform/core/Registration.h"

namespace tobbin {

class Animator;
class Health;
class Combatant;
class Firearm;
class Loadout;
class Rigidbody;

class BodyMotor : public Component {
public:
    static constexpr int kCharacterLayer = 10;
    // A grenade leaves the hand this many degrees above the aim, and between these elevations.
    static constexpr float kThrowLift = 30.0f;
    static constexpr float kThrowLowest = 15.0f;
    static constexpr float kThrowHighest = 65.0f;
    // The softest throw, units per second: a grenade aimed at one's feet still leaves the hand.
    static constexpr float kThrowSoftest = 3.0f;

    // How fast a lob from `from` at `elevation` (radians) must leave the hand to come down on
    // `target`, at most `hardest`; `hardest` when no lob at that angle reaches it.
    static float throwSpeedFor(const vec3& from, const vec3& target, float elevation, float hardest);

    void awake() override;
    void fixedUpdate() override;
    void update() override;

    bool isAlive() const;
    // Weapon requests of the controller.
    bool equipWeapon(int index);
    void unequipWeapon();
    Firearm* currentWeapon() const;
    // Fires the equipped weapon along the aim, or throws the grenade in hand. True when it went.
    bool fire();
    void reload();
    void takeOutGrenade();
    void throwGrenade();
    void cancelGrenade();
    // Movement requests.
    void jump();
    void toggleCrouch();
    void roll(const vec3& localDirection);
    void rollForward() { roll(kForward); }
    void rollBackward() { roll(-kForward); }
    void rollLeft() { roll(-kRight); }
    void rollRight() { roll(kRight); }
    // Asks the body to turn by this many degrees more (eased out by the turning step).
    void turn(float degrees) { pendingTurn += degrees; }
    // A hit reaction: the character stops for this long.
    void flinch(float seconds);
    // The turning step: eases the pending turn by turnSpeed × 0.3 and turns the body by it.
    void turnStep(float dt);
    float heading() const;

    // Inputs, set by the controller every frame.
    vec3 moveInput{0.0f};  // world direction on the ground, length up to 1
    bool running = false;
    bool aiming = false;
    bool blocking = false;
    vec3 aimOrigin{0.0f};      // where shots start (the camera, an enemy's eyes)
    vec3 aimTarget{0.0f};      // the world point the character aims at
    float extraSpread = 0.0f;  // an enemy's lack of accuracy, degrees

    float walkSpeed = 2.5f;
    float runSpeed = 5.5f;
    float crouchSpeed = 1.3f;
    float turnSpeed = 20.0f;  // how fast a pending turn is eased out, per second
    float jumpSpeed = 5.0f;
    float rollSpeed = 6.0f;
    float rollTime = 0.6f;
    float pendingTurn = 0.0f;  // degrees still to turn
    bool onGround = true;
    bool crouching = false;
    bool grenadeOut = false;
    int grenades = 3;
    TemplateRef grenade;
    float throwSpeed = 11.0f;  // the hardest throw; a nearer aim point is lobbed more softly
    // Holds a pistol in one hand (a street thug's way) rather than in both.
    bool oneHanded = false;

protected:
    virtual void updateAnimation();
    virtual void rotateBody(float degrees);
    Animator* animator() const { return animator_; }
    float speedNow() const;

    // True while the body lies as a ragdoll.
    bool isRagdoll() const { return ragdollDown_; }

private:
    mutable Ref<Health> health_;
    bool ownsCollider(const class Collider& c) const;
    // A death lets the figure's ragdoll go limp; a revival stands it up again.
    void syncRagdoll();

    Rigidbody* body_ = nullptr;
    Animator* animator_ = nullptr;
    Loadout* loadout_ = nullptr;
    Combatant* actor_ = nullptr;
    vec3 rollVelocity_{0.0f};
    float rollLeft_ = 0.0f;
    float flinchLeft_ = 0.0f;
    bool jumpRequested_ = false;
    bool heldDown_ = false;
    Ref<class Ragdoll> ragdoll_;
    bool ragdollDown_ = false;
    bool wasKinematic_ = false;
    std::vector<Ref<class Collider>> switchedOff_;  // the standing body's colliders, off while it lies
};

}  // namespace tobbin

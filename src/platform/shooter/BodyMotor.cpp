#include "platform/shooter/BodyMotor.h"

#include <algorithm>
#include <cmath>

#include "platform/anim/Animator.h"
#include "platform/physics/CapsuleCollider.h"
#include "platform/physics/Physics.h"
#include "platform/physics/Ragdoll.h"
#include "platform/physics/Rigidbody.h"
#include "platform/shooter/AlertEmitter.h"
#include "platform/shooter/Combatant.h"
#include "platform/shooter/Firearm.h"
#include "platform/shooter/Health.h"
#include "platform/shooter/Loadout.h"
#include "platform/shooter/Projectile.h"

namespace tobbin {

namespace {
void setParam(Animator* a, const char* name, float v) {
    if (a && a->hasParameter(name)) a->setFloat(name, v, 0.1f, Time::deltaTime());
}
void setParam(Animator* a, const char* name, bool v) {
    if (a && a->hasParameter(name)) a->setBool(name, v);
}
void trigger(Animator* a, const char* name) {
    if (a && a->hasParameter(name)) a->setTrigger(name);
}
}  // namespace

void BodyMotor::awake() {
    body_ = getComponent<Rigidbody>();
    if (!body_) {
        Log::error(str(describe(), ": needs a Rigidbody on the same object to move"));
    } else {
        // The capsule stands upright; only the motor turns it.
        body_->setConstraints(RigidbodyConstraints::FreezeRotation);
    }
    gameObject().setLayer(kCharacterLayer);
    animator_ = getComponent<Animator>();
    if (Ragdoll* r = gameObject().getComponentInChildren<Ragdoll>(true)) ragdoll_ = Ref<Ragdoll>(r);
    loadout_ = getComponent<Loadout>();
    actor_ = getComponent<Combatant>();
    aimOrigin = transform().position() + vec3(0, 1.5f, 0);
    aimTarget = aimOrigin + transform().forward() * 10.0f;
}

bool BodyMotor::isAlive() const {
    // Asked several times a step: the health found last answers while it is still the one
    // Health::of would find (enabled), else it is looked up again.
    Health* h = health_.tryGet();
    if (!h || !h->enabled() || h->gameObject().isDestroyed()) {
        h = Health::of(gameObject());
        health_ = Ref<Health>(h);
    }
    return !h || h->isAlive();
}

float BodyMotor::heading() const {
    vec3 f = transform().forward();
    return std::atan2(f.x, f.z) * kRad2Deg;
}

bool BodyMotor::ownsCollider(const Collider& c) const {
    return &c.gameObject() == &gameObject() || c.gameObject().isDescendantOf(gameObject());
}

float BodyMotor::speedNow() const {
    if (!body_) return 0.0f;
    vec3 v = body_->velocity();
    return glm::length(vec3(v.x, 0, v.z));
}

// A figure with a ragdoll dies as one: the standing capsule stops and gets out of the way (the
// parts hang below it, and a capsule that moved would carry them along), the animation lets go of
// the bones, and the parts fall with the speed the animated pose had. A figure without one plays
// its death clip.
void BodyMotor::syncRagdoll() {
    bool dead = !isAlive();
    if (dead == ragdollDown_) return;
    Ragdoll* ragdoll = ragdoll_.tryGet();
    if (!ragdoll) return;
    ragdollDown_ = dead;
    if (dead) {
        if (body_) {
            wasKinematic_ = body_->isKinematic();
            body_->setIsKinematic(true);
        }
        switchedOff_.clear();
        for (Collider* c : gameObject().getComponentsInChildren<Collider>()) {
            if (!c->enabled() || c->attachedRigidbody() != body_) continue;
            c->setEnabled(false);
            switchedOff_.push_back(Ref<Collider>(c));
        }
        if (animator_) animator_->setEnabled(false);
        // It falls the way the killing blow pushed: away from whoever dealt it, or along the
        // shot (into the surface it struck); with neither, backwards.
        if (Health* h = Health::of(gameObject())) {
            const HitRecord& hit = h->lastHit();
            vec3 away(0.0f);
            if (Combatant* attacker = hit.attacker.tryGet()) {
                away = transform().position() - attacker->transform().position();
            } else if (hit.hitType != HitType::Explosion) {
                away = -hit.normal;
            } else {
                away = transform().position() - hit.position;
            }
            ragdoll->fallTowards(vec3(away.x, 0.0f, away.z));
        }
        ragdoll->DisableRagdoll(true);
        return;
    }
    ragdoll->DisableRagdoll(false);
    for (auto& ref : switchedOff_) {
        if (Collider* c = ref.tryGet()) c->setEnabled(true);
    }
    switchedOff_.clear();
    if (body_) body_->setIsKinematic(wasKinematic_);
    if (animator_) animator_->setEnabled(true);
}

void BodyMotor::fixedUpdate() {
    syncRagdoll();
    if (!body_) return;
    // Standing on something: a short ray down from the ankles that is not our own body.
    vec3 from = transform().position() + vec3(0, 0.2f, 0);
    onGround = false;
    RaycastHit hit;
    vec3 start = from;
    float left = 0.35f;
    for (int i = 0; i < 3 && left > 0; ++i) {
        if (!Physics::raycast(start, -kUp, hit, left, Physics::kDefaultRaycastLayers, QueryTriggers::Ignore))
            break;
        if (!ownsCollider(*hit.collider)) {
            onGround = true;
            break;
        }
        start.y -= hit.distance + 0.01f;
        left -= hit.distance + 0.01f;
    }
    vec3 v = body_->velocity();
    // A body stays where it fell. Its capsule still stands, and the living who walk into it (enemies
    // closing in on the hero) would shove it along before them up to his feet; so a dead body moves
    // only up and down, falling or lying. Back on its feet (a respawn), it moves freely again.
    bool holdBody = !isAlive();
    if (holdBody != heldDown_) {
        heldDown_ = holdBody;
        body_->setConstraints(holdBody ? static_cast<RigidbodyConstraints>(
                                             static_cast<int>(RigidbodyConstraints::FreezeRotation) |
                                             static_cast<int>(RigidbodyConstraints::FreezePositionX) |
                                             static_cast<int>(RigidbodyConstraints::FreezePositionZ))
                                       : RigidbodyConstraints::FreezeRotation);
    }
    vec3 flat(0.0f);
    if (isAlive() && flinchLeft_ <= 0.0f) {
        if (rollLeft_ > 0.0f) {
            flat = rollVelocity_;
        } else {
            float speed = crouching ? crouchSpeed : running && !aiming ? runSpeed : walkSpeed;
            flat = clampMagnitude(vec3(moveInput.x, 0, moveInput.z), 1.0f) * speed;
        }
    }
    if (jumpRequested_) {
        jumpRequested_ = false;
        if (onGround && isAlive()) v.y = jumpSpeed;
    }
    body_->setVelocity(vec3(flat.x, v.y, flat.z));
}

void BodyMotor::update() {
    syncRagdoll();
    float dt = Time::deltaTime();
    rollLeft_ = std::max(0.0f, rollLeft_ - dt);
    flinchLeft_ = std::max(0.0f, flinchLeft_ - dt);
    if (isAlive()) {
        vec3 want(0.0f);
        if (aiming)
            want = aimTarget - transform().position();
        else if (sqrMagnitude(vec3(moveInput.x, 0, moveInput.z)) > 0.01f)
            want = moveInput;
        want.y = 0.0f;
        if (sqrMagnitude(want) > 1e-6f)
            pendingTurn = deltaAngle(heading(), std::atan2(want.x, want.z) * kRad2Deg);
        turnStep(dt);
    }
    updateAnimation();
}

void BodyMotor::turnStep(float dt) {
    float amount = pendingTurn * clamp01(turnSpeed * 0.3f * dt);
    pendingTurn -= amount;
    rotateBody(amount);
}

void BodyMotor::rotateBody(float degrees) {
    if (degrees == 0.0f) return;
    transform().setRotation(angleAxis(degrees, kUp) * transform().rotation());
}

void BodyMotor::updateAnimation() {
    Animator* a = animator_;
    if (!a) return;
    bool alive = isAlive();
    setParam(a, "Dead", !alive);
    if (!alive) return;
    float forward = 0.0f;
    if (body_) {
        vec3 local = transform().inverseTransformDirection(body_->velocity());
        forward = std::clamp(local.z / runSpeed, -1.0f, 1.0f);
    }
    setParam(a, "Forward", forward);
    setParam(a, "Turn", std::clamp(pendingTurn / 90.0f, -1.0f, 1.0f));
    setParam(a, "OnGround", onGround);
    setParam(a, "Crouch", crouching);
    Firearm* gun = currentWeapon();
    setParam(a, "Aim", aiming && gun != nullptr);
    if (a->hasParameter("Hold")) {
        WeaponHold hold = gun ? gun->hold : WeaponHold::Pistol;
        if (hold == WeaponHold::Pistol && oneHanded) hold = WeaponHold::PistolOneHand;
        a->setInteger("Hold", static_cast<int>(hold));
    }
}

bool BodyMotor::equipWeapon(int index) {
    if (!loadout_) return false;
    cancelGrenade();
    return loadout_->equip(index);
}

void BodyMotor::unequipWeapon() {
    if (loadout_) loadout_->unequip();
}

Firearm* BodyMotor::currentWeapon() const {
    return loadout_ ? loadout_->current() : nullptr;
}

bool BodyMotor::fire() {
    if (!isAlive()) return false;
    if (grenadeOut) {
        throwGrenade();
        return true;
    }
    Firearm* gun = currentWeapon();
    if (!gun) return false;
    if (!gun->fire(aimOrigin, aimTarget - aimOrigin, actor_, extraSpread)) return false;
    trigger(animator_, gun->isMelee ? "Melee" : "Shoot");
    if (auto* alert = getComponent<AlertEmitter>()) alert->emit();
    return true;
}

void BodyMotor::reload() {
    if (Firearm* gun = currentWeapon()) gun->reload();
}

void BodyMotor::takeOutGrenade() {
    if (grenades > 0 && !grenade.empty()) grenadeOut = true;
}

void BodyMotor::cancelGrenade() {
    grenadeOut = false;
}

void BodyMotor::throwGrenade() {
    if (!grenadeOut) return;
    grenadeOut = false;
    if (grenades <= 0) return;
    --grenades;
    vec3 dir = normalizedOrZero(aimTarget - aimOrigin);
    if (dir == vec3(0.0f)) dir = transform().forward();
    // Out of the hand on the side it is thrown to, clear of the thrower's own body whichever way
    // he faces.
    vec3 ahead = normalizedOrZero(projectOnPlane(dir, kUp));
    if (ahead == vec3(0.0f)) ahead = transform().forward();
    vec3 from = transform().position() + vec3(0, 1.6f, 0) + ahead * 0.6f;
    GameObject* made = Runtime::get().instantiate(grenade.name, from, transform().rotation());
    if (!made) return;
    // A lob: a little above the aim, so a grenade aimed at the street in front still flies in an
    // arc, and never straight up or down.
    float aimElevation = std::asin(std::clamp(dir.y, -1.0f, 1.0f)) * kRad2Deg;
    float elevation = std::clamp(aimElevation + kThrowLift, kThrowLowest, kThrowHighest) * kDeg2Rad;
    // As hard as it takes to come down on the aim point: a full-strength throw at a car a few
    // metres off sails over it and bursts far beyond.
    float speed = throwSpeedFor(from, aimTarget, elevation, throwSpeed);
    vec3 velocity = (ahead * std::cos(elevation) + kUp * std::sin(elevation)) * speed;
    if (auto* p = made->getComponent<Projectile>()) {
        p->hit.attacker = actor_;
        p->launch(velocity);
    }
}

float BodyMotor::throwSpeedFor(const vec3& from, const vec3& target, float elevation, float hardest) {
    vec3 to = target - from;
    float along = glm::length(vec2(to.x, to.z));
    float g = -Physics::gravity().y;
    float c = std::cos(elevation);
    // Flight under gravity: rise = along * tan(e) - g * along^2 / (2 v^2 cos^2(e)).
    float lift = along * std::tan(elevation) - to.y;
    if (!(g > 0.0f) || !(along > 0.0f) || !(lift > 1e-4f) || !(c > 1e-4f)) return hardest;
    float speed = std::sqrt(g * along * along / (2.0f * c * c * lift));
    if (!std::isfinite(speed)) return hardest;
    return std::clamp(speed, std::min(kThrowSoftest, hardest), hardest);
}

void BodyMotor::jump() {
    jumpRequested_ = true;
}

void BodyMotor::toggleCrouch() {
    crouching = !crouching;
    if (auto* capsule = getComponent<CapsuleCollider>()) {
        capsule->setHeight(crouching ? 1.2f : 1.8f);
        capsule->setCenter(vec3(0, crouching ? 0.6f : 0.9f, 0));
    }
}

void BodyMotor::roll(const vec3& localDirection) {
    if (!isAlive() || rollLeft_ > 0.0f || !onGround) return;
    rollVelocity_ = transform().transformDirection(glm::normalize(localDirection)) * rollSpeed;
    rollVelocity_.y = 0.0f;
    rollLeft_ = rollTime;
}

void BodyMotor::flinch(float seconds) {
    flinchLeft_ = std::max(flinchLeft_, seconds);
}

TOBBIN_REGISTER(BodyMotor) {
    t.field("walkSpeed", &BodyMotor::walkSpeed);
    t.field("runSpeed", &BodyMotor::runSpeed);
    t.field("crouchSpeed", &BodyMotor::crouchSpeed);
    t.field("turnSpeed", &BodyMotor::turnSpeed);
    t.field("jumpSpeed", &BodyMotor::jumpSpeed);
    t.field("rollSpeed", &BodyMotor::rollSpeed);
    t.field("rollTime", &BodyMotor::rollTime);
    t.field("pendingTurn", &BodyMotor::pendingTurn);
    t.field("onGround", &BodyMotor::onGround);
    t.field("crouching", &BodyMotor::crouching);
    t.field("aiming", &BodyMotor::aiming);
    t.field("running", &BodyMotor::running);
    t.field("aimTarget", &BodyMotor::aimTarget);
    t.field("grenadeOut", &BodyMotor::grenadeOut);
    t.field("grenades", &BodyMotor::grenades);
    t.field("grenade", &BodyMotor::grenade);
    t.field("throwSpeed", &BodyMotor::throwSpeed);
    t.field("oneHanded", &BodyMotor::oneHanded);
    t.property<bool>(
        "alive", [](BodyMotor& m) { return m.isAlive(); }, [](BodyMotor&, bool) {});
    t.op("equipWeapon", &BodyMotor::equipWeapon);
    t.op("unequipWeapon", &BodyMotor::unequipWeapon);
    t.op("fire", &BodyMotor::fire);
    t.op("reload", &BodyMotor::reload);
    t.op("takeOutGrenade", &BodyMotor::takeOutGrenade);
    t.op("throwGrenade", &BodyMotor::throwGrenade);
    t.op("cancelGrenade", &BodyMotor::cancelGrenade);
    t.op("jump", &BodyMotor::jump);
    t.op("toggleCrouch", &BodyMotor::toggleCrouch);
    t.op("rollForward", &BodyMotor::rollForward);
    t.op("rollBackward", &BodyMotor::rollBackward);
    t.op("rollLeft", &BodyMotor::rollLeft);
    t.op("rollRight", &BodyMotor::rollRight);
    t.op("turn", &BodyMotor::turn);
}

}  // namespace tobbin

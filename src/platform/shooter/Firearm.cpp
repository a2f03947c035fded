/*
 * Carries a shot from the trigger to its effect in one call of fire(): readiness is checked, a
 * round is spent, a Shot is aimed, a cast finds its end, the hit record is filled in, and then the
 * shot is delivered and shown. The stages hand each other the same Shot, so each relies on what
 * the earlier ones wrote. Between shots, update() runs down the timers that fire(), reload() and
 * showShot() set, and those timers decide when the gun may fire again and when its effects go out.
 */
#include "platform/shooter/Firearm.h"

#include "platform/audio/AudioSource.h"
#include "platform/physics/Collider.h"
#include "platform/render/LineRenderer.h"
#include "platform/render/ParticleSystem.h"
#include "platform/shooter/Combatant.h"
#include "platform/shooter/Health.h"
#include "platform/shooter/Projectile.h"

namespace tobbin {

namespace {
// Whether a collider belongs to the character `owner` (its own capsule, its hit zones).
bool ownedBy(const Collider& c, const GameObject& owner) {
    return &c.gameObject() == &owner || c.gameObject().isDescendantOf(owner);
}
}  // namespace

void Firearm::awake() {
    // A magazine of 0 means the gun needs no rounds, so its ammo is left as it was set.
    if (magazine > 0 && ammo > magazine) ammo = magazine;
    // The effect children are optional: a pointer stays null when the child or its component is
    // absent, and each later use checks for that.
    if (GameObject* t = gameObject().findInChildren("Tracer")) tracer_ = t->getComponent<LineRenderer>();
    if (tracer_) tracer_->gameObject().setActive(false);
    flash_ = gameObject().findInChildren("Flash");
    if (flash_) flash_->setActive(false);
    if (GameObject* o = gameObject().findInChildren("Shells")) shells_ = o->getComponent<ParticleSystem>();
    if (GameObject* o = gameObject().findInChildren("Smoke")) smoke_ = o->getComponent<ParticleSystem>();
    if (GameObject* o = gameObject().findInChildren("Rotor")) rotor_ = &o->transform();
}

void Firearm::update() {
    float dt = Time::deltaTime();
    cooldown_ = std::max(0.0f, cooldown_ - dt);
    if (reloadLeft_ > 0.0f) {
        reloadLeft_ -= dt;
        // The rounds arrive all at once when the timer runs out; until then `ammo` keeps its old
        // count and isReady() refuses.
        if (reloadLeft_ <= 0.0f) {
            reloadLeft_ = 0.0f;
            ammo = magazine;
        }
    }
    if (tracerLeft_ > 0.0f) {
        tracerLeft_ -= dt;
        if (tracerLeft_ <= 0.0f && tracer_) tracer_->gameObject().setActive(false);
    }
    if (flashLeft_ > 0.0f) {
        flashLeft_ -= dt;
        if (flashLeft_ <= 0.0f && flash_) flash_->setActive(false);
    }
    if (spinLeft_ > 0.0f && rotor_ && spinDown > 0.0f) {
        // The speed falls in line with the time left: with spinDown 0.4 and 0.2 seconds to go, the
        // rotor turns at half of spinSpeed. The cap holds it to full speed if spinDown is lowered
        // while it turns.
        float rate = spinSpeed * std::min(1.0f, spinLeft_ / spinDown);
        rotor_->setLocalRotation(rotor_->localRotation() * angleAxis(rate * dt, kForward));
        spinLeft_ = std::max(0.0f, spinLeft_ - dt);
    }
}

GameObject& Firearm::owner() const {
    if (auto* c = gameObject().getComponentInParent<Combatant>()) return c->gameObject();
    GameObject* o = &gameObject();
    while (o->parent())
        o = o->parent();
    return *o;
}

vec3 Firearm::muzzlePosition() const {
    if (Transform* m = muzzle.tryGet()) return m->position();
    return transform().position();
}

bool Firearm::isReady() const {
    return cooldown_ <= 0.0f && reloadLeft_ <= 0.0f && (isMelee || magazine <= 0 || ammo > 0);
}

void Firearm::reload() {
    if (isMelee || magazine <= 0 || ammo == magazine || isReloading()) return;
    // A running timer is what marks a reload, and update() fills the magazine only when one runs
    // out. A reloadTime of 0 would therefore never load anything, hence the small minimum.
    reloadLeft_ = std::max(reloadTime, 1e-3f);
    if (auto* source = owner().getComponent<AudioSource>()) source->playOneShot("reload");
}

bool Firearm::fire(const vec3& aimOrigin, const vec3& aimDirection, Combatant* attacker, float extraSpread) {
    if (!isReady()) {
        // The last round does not start a reload by itself; the next attempt to fire does.
        // Attempts during that reload change nothing, since reload() returns while one is running.
        if (!isMelee && magazine > 0 && ammo <= 0) reload();
        return false;
    }
    // A fireRate of 4 gives a wait of 0.25 seconds; zero or less means no wait, so the gun can
    // fire on each call.
    cooldown_ = fireRate > 0.0f ? 1.0f / fireRate : 0.0f;
    if (!isMelee && magazine > 0) --ammo;
    shotsFired = saturatingAdd(shotsFired, 1);

    Shot shot;
    GameObject& who = owner();
    if (isMelee) {
        // A swing reaches ahead of the owner's chest, whatever the camera looks at.
        shot.origin = who.transform().position() + vec3(0, 1.2f, 0);
        // The swing is kept level. Aiming straight up or down leaves nothing after flattening, and
        // the owner's facing is used instead.
        vec3 flat = projectOnPlane(aimDirection, kUp);
        shot.direction = normalizedOrZero(flat);
        if (shot.direction == vec3(0.0f)) shot.direction = who.transform().forward();
    } else {
        shot.origin = aimOrigin;
        vec3 dir = normalizedOrZero(aimDirection);
        if (dir == vec3(0.0f)) dir = transform().forward();
        // A negative extraSpread can steady the gun, but no further than a perfectly straight
        // shot.
        float cone = std::max(0.0f, spread + extraSpread);
        if (cone > 0.0f) {
            std::uniform_real_distribution<float> u(-1.0f, 1.0f);
            // A random tilt off the aim, up to the cone, about two axes across it.
            vec3 side = normalizedOrZero(glm::cross(dir, kUp));
            // Aiming straight up or down makes the cross product zero, so a fixed axis stands in.
            if (side == vec3(0.0f)) side = kRight;
            vec3 up = glm::cross(side, dir);
            dir = angleAxis(u(random_) * cone, up) * (angleAxis(u(random_) * cone, side) * dir);
        }
        shot.direction = glm::normalize(dir);
    }
    // The cast must come before the record is filled, because it sets the end and the hit that the
    // record copies. After a miss the record holds the end of the reach as its position and is
    // given no target.
    shot.hitSomething = castShot(shot);
    shot.record.damage = damage;
    shot.record.attacker = attacker;
    shot.record.hitType = isMelee ? HitType::Melee : HitType::Bullet;
    shot.record.reactionDelay = reactionDelay;
    shot.record.position = shot.end;
    if (shot.hitSomething) {
        shot.record.normal = shot.hit.normal;
        shot.record.target = &shot.hit.collider->gameObject();
    }
    firingStep(shot);
    showShot(shot);
    // Stored last, so it includes whatever a replaced firingStep() changed in the shot. Code that
    // runs during delivery still sees the previous shot here.
    lastShot_ = shot;
    return true;
}

bool Firearm::castShot(Shot& shot) const {
    if (isMelee) return castSwing(shot);
    // The barrel is asked before the aim ray, so someone at the muzzle is hit even when the
    // crosshair looks past him.
    if (castAtBarrel(shot)) return true;
    float reach = range;
    GameObject& who = owner();
    vec3 from = shot.origin;
    float left = reach;
    // The aim ray starts behind the shooter (at the camera): step through the shooter's own parts.
    for (int i = 0; i < 8 && left > 0.0f; ++i) {
        RaycastHit hit;
        if (!Physics::raycast(from, shot.direction, hit, left, Physics::kDefaultRaycastLayers,
                              QueryTriggers::Ignore)) {
            break;
        }
        if (!ownedBy(*hit.collider, who)) {
            shot.hit = hit;
            // The ray's own distance counts from the last restart, so it is measured again from
            // the aim's origin.
            shot.hit.distance = glm::length(hit.point - shot.origin);
            shot.end = hit.point;
            return true;
        }
        // Going slightly past the surface keeps the next ray from meeting it again. With a range
        // of 100 and the owner's capsule met at 3, the search goes on from 3.01 with 96.99 left.
        float step = hit.distance + 0.01f;
        from += shot.direction * step;
        left -= step;
    }
    shot.end = shot.origin + shot.direction * reach;
    return false;
}

// `hit` has meaning only when this returns true; after a failure it may still describe one of the
// owner's parts.
bool Firearm::hitPastOwner(vec3 from, const vec3& direction, float length, RaycastHit& hit) const {
    GameObject& who = owner();
    float left = length;
    vec3 start = from;
    // Step through the owner's own parts: a ray from inside one does not see it, but the next may.
    for (int i = 0; i < 8 && left > 0.0f; ++i) {
        if (!Physics::raycast(from, direction, hit, left, Physics::kDefaultRaycastLayers,
                              QueryTriggers::Ignore)) {
            return false;
        }
        if (!ownedBy(*hit.collider, who)) {
            hit.distance = glm::length(hit.point - start);
            return true;
        }
        float step = hit.distance + 0.01f;
        from += direction * step;
        left -= step;
    }
    return false;
}

bool Firearm::castAtBarrel(Shot& shot) const {
    GameObject& who = owner();
    vec3 muzzleAt = muzzlePosition();
    vec3 base = who.transform().position();
    // From the owner's middle, at the muzzle's height, out along the barrel: that start lies in his
    // own body, so a man standing where the barrel is cannot have the ray begin inside him.
    vec3 grip(base.x, muzzleAt.y, base.z);
    vec3 along = muzzleAt - grip;
    float barrel = glm::length(along);
    RaycastHit hit;
    // A muzzle on the owner's axis has no barrel length to divide by, so this look is skipped.
    bool found = barrel > 1e-4f && hitPastOwner(grip, along / barrel, barrel, hit);
    if (!found) {
        // A muzzle already inside someone (he stands on the owner's axis) is seen by an overlap.
        constexpr float kMuzzleProbe = 0.05f;
        for (Collider* c : Physics::overlapSphere(muzzleAt, kMuzzleProbe, Physics::kDefaultRaycastLayers,
                                                  QueryTriggers::Ignore)) {
            if (ownedBy(*c, who)) continue;
            // An overlap gives no contact point or normal, so the muzzle stands in for the point
            // and the normal faces back along the shot.
            hit = RaycastHit{muzzleAt, -shot.direction, 0.0f, c};
            found = true;
            break;
        }
    }
    // Last, a short look from the muzzle in the aim's direction: 2 units, whatever the gun's
    // range.
    if (!found) found = hitPastOwner(muzzleAt, shot.direction, kCloseQuarters, hit);
    if (!found) return false;
    shot.hit = hit;
    shot.hit.distance = glm::length(hit.point - shot.origin);
    shot.end = hit.point;
    return true;
}

bool Firearm::castSwing(Shot& shot) const {
    GameObject& who = owner();
    RaycastHit straight;
    bool ahead = hitPastOwner(shot.origin, shot.direction, meleeRange, straight);
    auto living = [](const GameObject& o) {
        Health* h = o.getComponentInParent<Health>();
        return h && h->isAlive();
    };
    // A living body straight ahead wins outright; a wall or a dead body is kept only as a fallback
    // and as a limit on the wider search.
    if (ahead && living(straight.collider->gameObject())) {
        shot.hit = straight;
        shot.end = straight.point;
        return true;
    }
    // A ball from his chest out to the bat's reach ahead; of the bodies in it, the nearest that
    // is nearer than whatever the straight swing met.
    float radius = meleeRange * 0.5f;
    Collider* best = nullptr;
    // A wall met at 1.0 shields a man at 1.3. With nothing ahead and a meleeRange of 1.8 the limit
    // is 2.7, because a body can touch the ball while its centre lies outside it.
    float nearest = ahead ? straight.distance : meleeRange + radius;
    vec3 bestAt{0.0f};
    for (Collider* c : Physics::overlapSphere(shot.origin + shot.direction * radius, radius,
                                              Physics::kDefaultRaycastLayers, QueryTriggers::Ignore)) {
        const GameObject& o = c->gameObject();
        Health* h = Health::of(o);
        if (ownedBy(*c, who) || !h || !h->isAlive()) continue;
        // Measured level with the chest, so the height of the body's own origin does not make it
        // seem farther away.
        vec3 at(o.transform().position().x, shot.origin.y, o.transform().position().z);
        float d = glm::length(at - shot.origin);
        if (d < nearest) best = c, nearest = d, bestAt = at;
    }
    if (!best) {
        if (!ahead) {
            shot.end = shot.origin + shot.direction * meleeRange;
            return false;
        }
        shot.hit = straight;
        shot.end = straight.point;
        return true;
    }
    // A body exactly on the swing's origin gives no direction back, so the reverse of the swing
    // serves as the normal.
    vec3 back = normalizedOrZero(shot.origin - bestAt);
    shot.hit = RaycastHit{bestAt, back == vec3(0.0f) ? -shot.direction : back, nearest, best};
    shot.end = bestAt;
    return true;
}

void Firearm::firingStep(Shot& shot) {
    if (!projectile.empty()) {
        // The hit is not sent here: the projectile takes the record with it.
        launchProjectile(shot);
        return;
    }
    if (shot.hitSomething) {
        shot.hit.collider->gameObject().sendMessage("OnHit", shot.record.toValue());
    }
}

GameObject* Firearm::launchProjectile(Shot& shot) {
    vec3 from = muzzlePosition();
    vec3 toEnd = shot.end - from;
    // The flight runs from the muzzle to where the cast ended, so it meets the crosshair's point
    // although it starts beside the aim ray. When the overlap look found someone at the muzzle,
    // the two points coincide and the gun's own rotation is used.
    quat facing = sqrMagnitude(toEnd) > 1e-8f ? lookRotation(toEnd) : transform().rotation();
    GameObject* made = Runtime::get().instantiate(projectile.name, from, facing);
    if (!made) return nullptr;
    if (auto* p = made->getComponent<Projectile>()) {
        p->distance = glm::length(toEnd);
        p->direction = normalizedOrZero(toEnd);
        if (shot.hitSomething) {
            p->hit = shot.record;
            p->target = &shot.hit.collider->gameObject();
            onProjectileShot(*p, *shot.hit.collider, shot);
        }
    }
    return made;
}

void Firearm::showShot(const Shot& shot) {
    if (!shotSound.empty()) {
        AudioSource* source = getComponent<AudioSource>();
        if (!source) source = owner().getComponent<AudioSource>();
        if (source) source->playOneShot(shotSound);
    }
    if (tracer_ && !isMelee && projectile.empty()) {
        tracer_->gameObject().setActive(true);
        // Both ends are world positions, so the line stays where the shot went while the gun moves
        // on.
        tracer_->useWorldSpace = true;
        tracer_->setPositionCount(2);
        tracer_->setPosition(0, muzzlePosition());
        tracer_->setPosition(1, shot.end);
        tracerLeft_ = tracerTime;
    }
    if (isMelee) return;
    if (flash_) {
        // Each flash turned its own way about the barrel, so rapid fire does not flicker one shape.
        flash_->setActive(true);
        std::uniform_real_distribution<float> roll(0.0f, 360.0f);
        // The roll draws from the same generator as the spread, so having a flash changes the
        // sequence of later tilts.
        flash_->transform().setLocalRotation(angleAxis(roll(random_), kForward));
        flashLeft_ = flashTime;
    }
    if (shells_) shells_->emit(1);
    // Each shot refills the wind-down time, so steady fire keeps the rotor near full speed.
    if (spinSpeed > 0.0f) spinLeft_ = spinDown;
    if (smoke_ && smokePuff > 0) smoke_->emit(smokePuff);
}

TOBBIN_REGISTER_ENUM(WeaponHold, {{"Pistol", 0}, {"PistolOneHand", 1}, {"Rifle", 2}, {"Launcher", 3}, {"Gatling", 4}});

TOBBIN_REGISTER(Firearm) {
    t.field("damage", &Firearm::damage);
    t.field("fireRate", &Firearm::fireRate);
    t.field("magazine", &Firearm::magazine);
    t.field("ammo", &Firearm::ammo);
    t.field("reloadTime", &Firearm::reloadTime);
    t.field("range", &Firearm::range);
    t.field("spread", &Firearm::spread);
    t.field("automatic", &Firearm::automatic);
    t.field("isMelee", &Firearm::isMelee);
    t.field("meleeRange", &Firearm::meleeRange);
    t.field("reactionDelay", &Firearm::reactionDelay);
    t.field("muzzle", &Firearm::muzzle);
    t.field("projectile", &Firearm::projectile);
    t.field("shotSound", &Firearm::shotSound);
    t.field("tracerTime", &Firearm::tracerTime);
    t.field("hold", &Firearm::hold);
    t.field("flashTime", &Firearm::flashTime);
    t.field("smokePuff", &Firearm::smokePuff);
    t.field("spinSpeed", &Firearm::spinSpeed);
    t.field("spinDown", &Firearm::spinDown);
    t.field("shotsFired", &Firearm::shotsFired);
    t.op("reload", &Firearm::reload);
    // Readiness follows from the timers and the ammo, so writing to this property does nothing.
    t.property<bool>(
        "ready", [](Firearm& f) { return f.isReady(); }, [](Firearm&, bool) {});
}

}  // namespace tobbin

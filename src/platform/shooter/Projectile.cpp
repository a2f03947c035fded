/*
 * Flies a projectile and ends it on arrival, at its fuse or at its lifetime. launch leaves the
 * flight to a non-kinematic Rigidbody or, without one, to the gravity arc in update; in neither
 * mode it moves straight along direction. arrive delivers the direct hit and then any blast, while
 * explode spreads damage to the characters in reach. explode does not end the projectile itself:
 * its callers destroy the object and set arrived_, which stops later updates and arrivals.
 */
#include "platform/shooter/Projectile.h"

#include <set>

#include "platform/core/Registration.h"
#include "platform/physics/Collider.h"
#include "platform/physics/Physics.h"
#include "platform/physics/Rigidbody.h"
#include "platform/shooter/AlertEmitter.h"
#include "platform/shooter/FollowCamera.h"
#include "platform/shooter/Health.h"

namespace tobbin {

void Projectile::onEnable() {
    // Fuse and lifetime both count from here, so enabling the object again gives it its full time.
    age_ = 0.0f;
}

void Projectile::launch(const vec3& velocity) {
    velocity_ = velocity;
    resting_ = false;
    physical_ = false;
    // A kinematic body is not moved by its velocity, so it takes the arc in update as well.
    if (auto* body = getComponent<Rigidbody>(); body && !body->isKinematic()) {
        physical_ = true;
        arcing_ = false;
        body->setVelocity(velocity);
        return;
    }
    arcing_ = true;
}

void Projectile::update() {
    if (arrived_) return;
    float dt = Time::deltaTime();
    age_ += dt;
    Transform& t = transform();
    if (physical_) {
        // The body flies, lands and rolls by itself; only its time is kept here.
    } else if (arcing_) {
        if (!resting_) {
            // Velocity changes before position: from rest, with gravity 10 and a 0.1 s frame, it
            // becomes -1 and the first step is already 0.1 down.
            velocity_ += vec3(0.0f, -gravity, 0.0f) * dt;
            vec3 step = velocity_ * dt;
            float len = glm::length(step);
            RaycastHit ground;
            // The cast is as long as the step, so a fast projectile does not skip a thin wall
            // between frames. The length check also guards the division.
            if (len > 0.0f && Physics::raycast(t.position(), step / len, ground, len,
                                               Physics::kDefaultRaycastLayers, QueryTriggers::Ignore)) {
                // It lands and stays; a grenade waits for its fuse.
                t.setPosition(ground.point + ground.normal * 0.1f);
                velocity_ = vec3(0.0f);
                resting_ = true;
                path += ground.distance;
            } else {
                t.setPosition(t.position() + step);
                path += len;
            }
        }
    } else {
        float step = speed * dt;
        t.setPosition(t.position() + direction * step);
        path += step;
        if (distance > 0.0f && path >= distance && !reached_) {
            reached_ = true;
            onReachedDistance();
            // The hook may have ended the flight through arrive; the fuse must not set off a
            // second explosion.
            if (arrived_) return;
        }
    }
    // Checked before the lifetime, so when both run out in the same frame the projectile still
    // explodes. A fuse of 0 means none.
    if (fuse > 0.0f && age_ >= fuse) {
        explode();
        destroy(gameObject());
        arrived_ = true;
        return;
    }
    if (age_ >= lifetime) destroy(gameObject());
}

void Projectile::arrive() {
    if (arrived_) return;
    arrived_ = true;
    if (GameObject* struck = target.tryGet()) {
        // The message points at this copy, which outlives the call; the shared hit keeps its own
        // target.
        HitRecord sent = hit;
        sent.target = struck;
        struck->sendMessage("OnHit", sent.toValue());
    }
    if (explosionRadius > 0.0f) explode();
    destroy(gameObject());
}

void Projectile::explode() {
    vec3 centre = transform().position();
    if (auto* cam = FollowCamera::main()) cam->shake(centre, shakeIntensity, shakeDuration);
    if (!explosionEffect.empty()) Runtime::get().instantiate(explosionEffect.name, centre, quat(1, 0, 0, 0));
    if (auto* alert = getComponent<AlertEmitter>()) alert->emit();
    // Shake, effect and alert have already happened, so a blast without radius or damage still
    // shows and is noticed.
    if (!(explosionRadius > 0.0f) || !(explosionDamage > 0.0f)) return;
    // One hit per character, however many of its parts are in reach.
    std::set<Health*> struck;
    for (Collider* c :
         Physics::overlapSphere(centre, explosionRadius, Physics::kAllLayers, QueryTriggers::Ignore)) {
        Health* h = c->gameObject().getComponentInParent<Health>();
        if (!h || !struck.insert(h).second) continue;
        vec3 at = h->transform().position();
        float d = glm::length(at - centre);
        // Distance is measured to the Health's object, not to the collider found. A collider may
        // reach into the sphere while that point lies outside, where the damage below would turn
        // negative.
        if (d >= explosionRadius) continue;
        // Starting from the projectile's own hit keeps its attacker on every blast record.
        HitRecord blast = hit;
        blast.position = at;
        // At the very centre there is no direction to divide out, so up is used.
        blast.normal = d > 1e-6f ? (at - centre) / d : kUp;
        // Falls off in a straight line: 100 damage with radius 4 gives 75 at distance 1 and 25 at
        // distance 3.
        blast.damage = explosionDamage * (1.0f - d / explosionRadius);
        blast.hitType = HitType::Explosion;
        blast.reactionDelay = 0.0f;
        blast.target = &h->gameObject();
        h->gameObject().sendMessage("OnHit", blast.toValue());
    }
}

TOBBIN_REGISTER(Projectile) {
    t.field("speed", &Projectile::speed);
    t.field("direction", &Projectile::direction);
    t.field("distance", &Projectile::distance);
    t.field("path", &Projectile::path);
    t.field("target", &Projectile::target);
    t.field("lifetime", &Projectile::lifetime);
    t.field("gravity", &Projectile::gravity);
    t.field("fuse", &Projectile::fuse);
    t.field("explosionRadius", &Projectile::explosionRadius);
    t.field("explosionDamage", &Projectile::explosionDamage);
    t.field("shakeIntensity", &Projectile::shakeIntensity);
    t.field("shakeDuration", &Projectile::shakeDuration);
    t.field("explosionEffect", &Projectile::explosionEffect);
    t.field("isGrenade", &Projectile::isGrenade);
    t.op("arrive", &Projectile::arrive);
    t.op("explode", &Projectile::explode);
}

}  // namespace tobbin

/*
 * Flies an explosive projectile until something sets it off, then deals falloff damage around the
 * burst. With no fuse, each update sweeps the path flown since the last one, and both the sweep
 * and physics contacts end in strike(), which bursts it and adds direct-hit damage. With a fuse,
 * contacts are ignored and the timer calls explode(). The exploded_ flag makes whichever trigger
 * comes first the only one that counts.
 */
#include "game/combat/RPGbullet.h"

#include <cmath>
#include <limits>
#include <span>

#include "game/combat/Blast.h"
#include "game/combat/Blast2.h"
#include "platform/core/Log.h"
#include "platform/core/Time.h"
#include "platform/physics/Collider.h"
#include "platform/physics/Collision.h"
#include "platform/physics/MeshCollider.h"
#include "platform/physics/Physics.h"
#include "platform/physics/Rigidbody.h"
#include "platform/shooter/AlertEmitter.h"
#include "platform/shooter/Combatant.h"
#include "platform/shooter/FollowCamera.h"
#include "platform/shooter/HitRecord.h"
#include "platform/shooter/HitZone.h"

namespace tobbin {

namespace {
// Shared by every burst: one is worked through before the next can start.
std::array<Collider*, RPGbullet::kBlastBufferSize> blastBuffer{};

// The smallest normal positive float: lengths and damage at or below it count as zero, which keeps
// the divisions in pushDirection() finite.
constexpr float kTiny = std::numeric_limits<float>::min();

// Its damage collider's Blast, then its Blast2, as the guns deal them.
void damageDestructibles(GameObject& object, float damage) {
    if (auto* vehicle = object.getComponent<Blast>()) vehicle->GetDamage(damage, &object);
    if (auto* target = object.getComponent<Blast2>()) target->GetDamage(damage, &object);
}
}  // namespace

TOBBIN_REGISTER(RPGbullet) {
    t.field("Explosion", &RPGbullet::Explosion);
    t.field("ExplosionRadius", &RPGbullet::ExplosionRadius, 0.0f, 1000.0f);
    t.field("CenterDamage", &RPGbullet::CenterDamage);
    t.field("ShakeIntensity", &RPGbullet::ShakeIntensity);
    t.field("ShakeDuration", &RPGbullet::ShakeDuration);
    t.field("Attacker", &RPGbullet::Attacker);
    t.field("lifetime", &RPGbullet::lifetime);
    t.field("fuse", &RPGbullet::fuse);
    t.field("blastHitsDestructibles", &RPGbullet::blastHitsDestructibles);
    t.field("shooter", &RPGbullet::shooter);
    t.op("explode", &RPGbullet::explode);
    t.op("Apply", &RPGbullet::Apply);
    t.op("DestoryBumb", &RPGbullet::DestoryBumb);
    t.property<bool>(
        "exploded", [](RPGbullet& r) { return r.hasExploded(); }, [](RPGbullet&, bool) {});
}

// Two timers run side by side. The lifetime one removes the object without a burst, so a fuse
// longer than the lifetime never gets to explode.
void RPGbullet::onEnable() {
    invoke("DestoryBumb", lifetime);
    if (fuse > 0.0f) invoke("explode", fuse);
}

// Seeds the sweep's starting point, so that the first update() doesn't sweep from a stale
// position.
void RPGbullet::start() {
    last_ = transform().position();
}

void RPGbullet::update() {
    if (exploded_) return;
    vec3 now = transform().position();
    if (fuse <= 0.0f) sweepFrom(last_);
    last_ = now;
}

void RPGbullet::sweepFrom(const vec3& from) {
    vec3 now = transform().position();
    vec3 step = now - from;
    float length = glm::length(step);
    // Too short a step has no usable direction; written negated, the test also turns away a NaN
    // length.
    if (!(length > 1e-5f)) return;
    vec3 dir = step / length;
    vec3 start = from;
    float left = length;
    // Past the shooter's own body and parts: a ray from inside one does not see it, the next may.
    for (int i = 0; i < 8 && left > 0.0f; ++i) {
        RaycastHit hit;
        if (!Physics::raycast(start, dir, hit, left, Physics::kDefaultRaycastLayers, QueryTriggers::Ignore))
            return;
        if (hit.collider && !firedBy(*hit.collider) && !isOwn(*hit.collider)) {
            // It bursts where it met the surface, not where this frame's flight would have ended.
            transform().setPosition(hit.point - dir * 0.05f);
            strike(*hit.collider);
            return;
        }
        // Steps just beyond the ignored surface so the next ray doesn't meet it again: with 5
        // units left and a hit at 1, the ray restarts 1.01 further on with 3.99 left.
        float moved = hit.distance + 0.01f;
        start += dir * moved;
        left -= moved;
    }
}

void RPGbullet::onCollisionEnter(const Collision& collision) {
    if (collision.collider) strike(*collision.collider);
}

bool RPGbullet::isOwn(const Collider& c) const {
    const GameObject& o = c.gameObject();
    if (&o == &gameObject() || o.isDescendantOf(gameObject())) return true;
    // Also catches colliders outside this object's hierarchy that are attached to its rigidbody.
    Rigidbody* body = getComponent<Rigidbody>();
    return body && c.attachedRigidbody() == body;
}

// With the shooter unset or gone this is false for every collider, so nothing is spared on his
// account.
bool RPGbullet::firedBy(const Collider& c) const {
    GameObject* who = shooter.tryGet();
    if (!who) return false;
    const GameObject& o = c.gameObject();
    return &o == who || o.isDescendantOf(*who);
}

void RPGbullet::strike(Collider& struck) {
    // A grenade bounces until its fuse ends it; a rocket bursts once, however many contacts it
    // has before its object goes.
    if (exploded_ || fuse > 0.0f || firedBy(struck)) return;
    // The burst comes first and the direct hit is dealt on top of whatever the blast did to the
    // same object.
    explode();
    GameObject& object = struck.gameObject();
    if (object.name() == kVehicleCollider) {
        if (auto* vehicle = object.getComponent<Blast>()) vehicle->GetDamage(kDirectHitDamage, &object);
    } else if (object.name() == kTargetCollider) {
        if (auto* target = object.getComponent<Blast2>()) target->GetDamage(kDirectHitDamage, &object);
    }
}

// Unit vector from the struck point towards the burst. When the two coincide, as when the burst
// lies inside a convex mesh, it runs from the object's position to the point instead, and failing
// that straight up.
vec3 RPGbullet::pushDirection(const vec3& centre, const vec3& colliderPoint, const vec3& objectPosition) {
    vec3 v = centre - colliderPoint;
    float d = glm::length(v);
    if (d > kTiny) return v / d;
    vec3 away = colliderPoint - objectPosition;
    float a = glm::length(away);
    return a > kTiny ? away / a : kUp;
}

void RPGbullet::explode() {
    if (exploded_) return;
    // Set before any effect or damage goes out, so a call arriving back here during the burst
    // returns at once.
    exploded_ = true;
    cancelInvoke();
    vec3 centre = transform().position();
    if (FollowCamera* camera = FollowCamera::main()) camera->shake(centre, ShakeIntensity, ShakeDuration);
    if (!Explosion.empty()) {
        if (GameObject* effect = Runtime::get().instantiate(Explosion.name, centre, quat(1, 0, 0, 0))) {
            if (auto* alert = effect->getComponent<AlertEmitter>()) alert->generator = Attacker;
        }
    }
    float radius = ExplosionRadius;
    if (radius > 0.0f) {
        int found = Physics::overlapSphere(centre, radius, std::span<Collider*>(blastBuffer),
                                           Physics::kAllLayers, QueryTriggers::Collide);
        for (int i = 0; i < found; ++i) {
            Collider* c = blastBuffer[i];
            blastBuffer[i] = nullptr;
            // The query collects triggers too, and they are dropped here.
            if (!c || c->isTrigger()) continue;
            GameObject& object = c->gameObject();
            if (object.isDestroyed() || object.getComponent<HitZone>()) continue;
            vec3 at = object.transform().position();
            auto* mesh = dynamic_cast<MeshCollider*>(c);
            // Only convex meshes are measured to their nearest point; other colliders use their
            // object's position, so one that reaches into the sphere can still fail the distance
            // test below.
            if (mesh && mesh->convex()) at = c->closestPoint(centre);
            if (blastHitsDestructibles) {
                // A car is as near as its body: a grenade rolled under it is at its heart.
                float near = glm::length(centre - c->closestPoint(centre));
                if (near < radius) damageDestructibles(object, CenterDamage * (1.0f - near / radius));
            }
            float d = glm::length(centre - at);
            if (!(d < radius)) continue;
            // Runs once per collider, so an object with two in range gets two hits. At distance 2
            // in a radius of 8 the fraction is 0.75, and a CenterDamage of 100 deals 75.
            Apply(&object, at, pushDirection(centre, at, object.transform().position()), 1.0f - d / radius);
        }
    }
    destroy(gameObject());
}

void RPGbullet::Apply(GameObject* target, vec3 position, vec3 normal, float fraction) {
    if (!target) return;
    float damage = CenterDamage * fraction;
    if (!(damage > kTiny)) return;
    HitRecord hit;
    hit.position = position;
    hit.normal = normal;
    hit.damage = damage;
    hit.attacker = Attacker;
    hit.target = target;
    hit.hitType = HitType::Explosion;
    hit.reactionDelay = 0.0f;
    target->sendMessage("OnHit", hit.toValue());
}

// Ends an unexploded projectile with no effect, shake or damage.
void RPGbullet::DestoryBumb() {
    destroy(gameObject());
}

}  // namespace tobbin

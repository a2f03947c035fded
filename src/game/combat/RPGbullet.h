#pragma once
// A rocket, or a grenade, that blows up. A rocket flies with its Projectile and bursts at the
// first solid thing it touches (a contact, or the stretch it flew this frame crossing a collider,
// so a fast rocket cannot slip through a thin wall); a grenade (`fuse` above 0) bounces until its
// fuse burns down. The burst shakes the camera, shows the explosion and hurts every solid collider
// within `ExplosionRadius`, the damage falling off linearly from `CenterDamage` at the centre to
// nothing at the edge. A rocket that touches a vehicle's damage collider ("Collision (1)") or a
// target's ("Collider") also takes 100 off that Blast or Blast2. A rocket that meets nothing goes
// after `lifetime` seconds without a burst.

#include <array>

#include "platform/core/Registration.h"

namespace tobbin {

class Collider;
class Combatant;

class RPGbullet : public Component {
public:
    // The overlap query's buffer: colliders beyond the first this many take nothing.
    static constexpr int kBlastBufferSize = 256;
    static constexpr float kDirectHitDamage = 100.0f;
    static constexpr const char* kVehicleCollider = "Collision (1)";
    static constexpr const char* kTargetCollider = "Collider";

    void onEnable() override;
    void start() override;
    void update() override;
    void onCollisionEnter(const Collision& collision) override;

    // Bursts now, once: a second call (another contact in the same step) does nothing.
    void explode();
    // The blast's damage to one object: CenterDamage × fraction as an explosion hit.
    void Apply(GameObject* target, vec3 position, vec3 normal, float fraction);
    // Removes the rocket without a burst.
    void DestoryBumb();
    // A touch of this collider: bursts, and a damage collider loses its direct hit.
    void strike(Collider& struck);
    bool hasExploded() const { return exploded_; }
    // The hit's normal for a collider measured at `colliderPoint`: from it towards the centre, or,
    // for a collider at the centre itself, away from its object, or else the world's up.
    static vec3 pushDirection(const vec3& centre, const vec3& colliderPoint, const vec3& objectPosition);

    TemplateRef Explosion;
    float ExplosionRadius = 4.5f;
    float CenterDamage = 150.0f;
    float ShakeIntensity = 100.0f;
    float ShakeDuration = 0.5f;
    // The attacker the blast is credited to. Nothing assigns it: the blasts carry no attacker.
    Ref<Combatant> Attacker;
    float lifetime = 5.0f;  // a rocket that meets nothing goes after this long
    float fuse = 0.0f;      // 0: bursts on its first touch; otherwise bursts this long after launch
    // The blast also takes its damage off the destructible vehicles and targets it reaches,
    // measured to the nearest point of their damage colliders (a grenade, which never strikes one
    // head-on and may lie against or under it).
    bool blastHitsDestructibles = false;
    // The character that fired it: its own body and parts never set it off.
    Ref<GameObject> shooter;

private:
    bool firedBy(const Collider& c) const;
    // The rocket's own collider (or a part of it).
    bool isOwn(const Collider& c) const;
    // The first collider the rocket crossed between `from` and where it is now.
    void sweepFrom(const vec3& from);

    bool exploded_ = false;
    vec3 last_{0.0f};
};

}  // namespace tobbin

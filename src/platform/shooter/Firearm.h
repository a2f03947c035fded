#pragma once
// A gun (or, with `isMelee`, a bat): fire rate, magazine and reload, range and spread. A shot is a
// ray cast from the shooter's aim that yields a hit record; the struck object gets it as "OnHit"
// at once, or, when the gun fires a visible projectile, when that projectile arrives.
//
// Places left for the game: `firingStep()` is the whole delivery of one shot and may be replaced;
// `onProjectileShot()` runs inside it when a launched projectile's shot hit a collider.

#include <cstdint>
#include <random>

#include "platform/core/Registration.h"
#include "platform/physics/Physics.h"
#include "platform/shooter/HitRecord.h"

namespace tobbin {

class Combatant;
class LineRenderer;
class ParticleSystem;
class Projectile;

// How a character holds the weapon, which picks the clips he stands, walks and aims with: a
// pistol in both hands (or one), a rifle at the shoulder, a launcher on it, a gatling at the hip.
enum class WeaponHold { Pistol = 0, PistolOneHand = 1, Rifle = 2, Launcher = 3, Gatling = 4 };

class Firearm : public Component {
public:
    // One shot on its way: the aim ray, where it ended and what it hit.
    struct Shot {
        vec3 origin{0.0f};
        vec3 direction{0.0f, 0.0f, 1.0f};
        vec3 end{0.0f};
        bool hitSomething = false;
        RaycastHit hit;
        HitRecord record;
    };

    void awake() override;
    void update() override;

    // Fires along the aim (origin and direction) if the gun is ready: cooling down, reloading or an
    // empty magazine refuse (an empty one starts reloading). extraSpread widens the cone (degrees).
    bool fire(const vec3& aimOrigin, const vec3& aimDirection, Combatant* attacker, float extraSpread = 0.0f);
    bool isReady() const;
    void reload();
    bool isReloading() const { return reloadLeft_ > 0.0f; }
    // The character this gun belongs to: the object of the Combatant above it, or its root.
    GameObject& owner() const;
    const Shot& lastShot() const { return lastShot_; }
    // Where shots and projectiles leave the gun.
    vec3 muzzlePosition() const;

    float damage = 10.0f;
    float fireRate = 4.0f;  // shots per second
    int magazine = 12;      // rounds per magazine; 0: never reloads
    int ammo = 12;
    float reloadTime = 1.5f;
    float range = 100.0f;
    float spread = 1.0f;     // degrees off the aim, at most
    bool automatic = false;  // keeps firing while the button is held
    bool isMelee = false;    // a bat: a short swing ahead of the owner instead of a bullet
    float meleeRange = 1.8f;
    // How far ahead of the muzzle the barrel, not the crosshair, decides what a shot hits.
    static constexpr float kCloseQuarters = 2.0f;
    float reactionDelay = 0.1f;
    Ref<Transform> muzzle;   // unset: this object
    TemplateRef projectile;  // a visible projectile to launch with each shot
    std::string shotSound;   // clip played on this object's (or the owner's) AudioSource
    float tracerTime = 0.06f;
    WeaponHold hold = WeaponHold::Pistol;
    // The shot's show, from children of these names when the gun has them: "Flash" (the muzzle's
    // fire and light) is shown for flashTime, "Shells" gives off one spent case and "Smoke" a puff.
    float flashTime = 0.05f;
    int smokePuff = 4;
    // A child "Rotor" (a gatling's barrels) turns about the barrel at this rate while the gun
    // fires, winding down over spinDown seconds after the last shot; 0 leaves it still.
    float spinSpeed = 0.0f;
    float spinDown = 0.4f;
    int shotsFired = 0;

protected:
    // Delivers one shot: launches the projectile or sends the hit at once.
    virtual void firingStep(Shot& shot);
    // The place for the game's addition to a shot that carries a projectile and hit a collider.
    virtual void onProjectileShot(Projectile&, Collider&, const Shot&) {}
    // Launches the projectile template aimed at the shot's end; nullptr when it cannot be made.
    GameObject* launchProjectile(Shot& shot);

private:
    bool castShot(Shot& shot) const;
    // Close quarters, where the crosshair (seen from behind the shoulder) and the barrel part
    // ways: whatever stands where the barrel is, or just ahead of the muzzle, takes the shot.
    bool castAtBarrel(Shot& shot) const;
    // A swing strikes what is straight ahead, or else the nearest living character it sweeps over
    // in front of the owner: a ray alone slips past a man at the shoulder or one pressed close.
    bool castSwing(Shot& shot) const;
    // The nearest hit along the ray that is not the owner's own body or parts.
    bool hitPastOwner(vec3 from, const vec3& direction, float length, RaycastHit& hit) const;
    void showShot(const Shot& shot);

    float cooldown_ = 0.0f;
    float reloadLeft_ = 0.0f;
    float tracerLeft_ = 0.0f;
    LineRenderer* tracer_ = nullptr;
    GameObject* flash_ = nullptr;
    ParticleSystem* shells_ = nullptr;
    ParticleSystem* smoke_ = nullptr;
    float flashLeft_ = 0.0f;
    Transform* rotor_ = nullptr;
    float spinLeft_ = 0.0f;
    Shot lastShot_;
    std::mt19937 random_{7u};
};

}  // namespace tobbin

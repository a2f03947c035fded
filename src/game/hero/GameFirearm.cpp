#include "game/hero/GameFirearm.h"

#include "game/combat/Destructible.h"
#include "game/combat/RPGbullet.h"
#include "platform/core/Log.h"
#include "platform/core/Registration.h"
#include "platform/physics/Collider.h"

namespace tobbin {

TOBBIN_REGISTER(GameFirearm) {
    t.base<Firearm>();
}

void GameFirearm::firingStep(Shot& shot) {
    if (projectile.empty()) {
        Firearm::firingStep(shot);
        return;
    }
    // A launcher still hanging at the hip (the shot comes on the press, before the arm has raised
    // it) points at the ground by the feet: its rocket goes where the crosshair looks instead.
    const Transform& barrel = muzzle ? *muzzle : transform();
    if (angleBetween(barrel.forward(), shot.direction) > kRaisedWithin) aimAlongCrosshair(shot);
    // A rocket never bursts on the body or the gun of the one who fired it.
    GameObject* made = launchProjectile(shot);
    if (auto* rocket = made ? made->getComponent<RPGbullet>() : nullptr) rocket->shooter = &owner();
}

void GameFirearm::aimAlongCrosshair(Shot& shot) const {
    GameObject& who = owner();
    vec3 from = shot.origin;
    float left = range;
    shot.hitSomething = false;
    shot.end = shot.origin + shot.direction * range;
    // The aim ray starts at the camera, behind the shooter: step through his own parts.
    for (int i = 0; i < 8 && left > 0.0f; ++i) {
        RaycastHit hit;
        if (!Physics::raycast(from, shot.direction, hit, left, Physics::kDefaultRaycastLayers,
                              QueryTriggers::Ignore))
            break;
        GameObject& struck = hit.collider->gameObject();
        if (&struck != &who && !struck.isDescendantOf(who)) {
            shot.hit = hit;
            shot.hit.distance = glm::length(hit.point - shot.origin);
            shot.end = hit.point;
            shot.hitSomething = true;
            break;
        }
        float step = hit.distance + 0.01f;
        from += shot.direction * step;
        left -= step;
    }
    shot.record.position = shot.end;
    shot.record.normal = shot.hitSomething ? shot.hit.normal : kUp;
    shot.record.target = shot.hitSomething ? &shot.hit.collider->gameObject() : nullptr;
}

void GameFirearm::onProjectileShot(Projectile&, Collider& struck, const Shot&) {
    GameObject& object = struck.gameObject();
    // The vehicle first, then the target, as they are found by their registered names.
    for (const char* kind : {"Blast", "Blast2"}) {
        const TypeInfo* type = TypeInfo::find(kind);
        if (!type) continue;
        Component* found = object.getComponent(*type);
        if (!found) continue;
        if (auto* destructible = dynamic_cast<Destructible*>(found))
            destructible->GetDamage(kDestructibleDamage, &object);
        else
            Log::error(found->describe() + ": takes no destructible damage");
    }
}

}  // namespace tobbin

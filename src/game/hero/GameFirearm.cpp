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
    // A rocket never bursts on the body or the gun of the one who fired it.
    GameObject* made = launchProjectile(shot);
    if (auto* rocket = made ? made->getComponent<RPGbullet>() : nullptr) rocket->shooter = &owner();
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

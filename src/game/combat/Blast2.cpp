/*
 * Takes damage off a target's health and, on the blow that empties it, puts an explosion in its
 * place, destroys it and reports one event to the level. GetDamage is the way in; it calls blast
 * first and counts afterwards.
 */
#include "game/combat/Blast2.h"

#include <cmath>

#include "game/combat/DestructionSteps.h"
#include "platform/core/Log.h"

namespace tobbin {

TOBBIN_REGISTER(Blast2) {
    t.field("explosion", &Blast2::explosion);
    t.field("health", &Blast2::health);
    t.op("GetDamage", &Blast2::GetDamage);
    t.op("blast", &Blast2::blast);
}

void Blast2::GetDamage(float damageAmt, GameObject* hit) {
    if (!hit) {
        if (!warned_) Log::error(describe() + ": damage with no struck object is ignored");
        warned_ = true;
        return;
    }
    // A destroyed target takes no more: counted twice it could pay the level a second time.
    if (isDestroyed() || !std::isfinite(damageAmt)) return;
    // With health at 100, two blows of 60 leave 40 and then -20; only the second gets past the
    // next check. From then on isDestroyed() holds, which stops later blows above.
    health -= damageAmt;
    if (health > 0.0f) return;
    blast(hit);
    if (!destruction::countForLevel() && !warned_) {
        Log::error(describe() + ": a destroyed target with no level controller to count it");
        warned_ = true;
    }
}

void Blast2::blast(GameObject* hit) {
    if (!explosion.empty())
        Runtime::get().instantiate(explosion.name, transform().position(), transform().rotation());
    destroy(gameObject());
    if (hit) destroy(*hit);
}

}  // namespace tobbin

/*
 * Passes a character's hits on to the feedback and flinch code, and his death to the level
 * controller. Hits are reported for everyone, but the hero and the dead do not flinch.
 */
#include "game/hero/GameHealth.h"

#include "game/combat/CombatFeedback.h"
#include "game/combat/HitFlinch.h"
#include "game/flow/GameManager.h"
#include "platform/core/Log.h"
#include "platform/core/Registration.h"

namespace tobbin {

TOBBIN_REGISTER(GameHealth) {
    t.base<Health>();
    t.field("countsForLevel", &GameHealth::countsForLevel);
}

void GameHealth::onHitTaken(const HitRecord& hit) {
    CombatFeedback::report(*this, hit);
    if (isPlayer || health <= 0.0f) return;
    // The shot travels from its source through the wound.
    vec3 travel = hit.position - CombatFeedback::sourceOf(hit);
    // A source at the wound itself gives no direction, so the body is pushed backwards.
    if (sqrMagnitude(travel) < 1e-8f) travel = -transform().forward();
    HitFlinch::kick(gameObject(), travel);
}

void GameHealth::onDeathNotification() {
    GameManager* gm = GameManager::instance.get();
    if (!gm || !gm->isAttached()) {
        Log::error(describe() + ": died with no level controller to report to");
        return;
    }
    // The hero is tested first, so countsForLevel has no effect on him.
    if (isPlayer)
        gm->levelFailed();
    else if (countsForLevel)
        gm->killingGangstarCount();
}

}  // namespace tobbin

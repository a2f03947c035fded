#include "game/hero/GameHealth.h"

#include "game/flow/GameManager.h"
#include "platform/core/Log.h"
#include "platform/core/Registration.h"

namespace tobbin {

TOBBIN_REGISTER(GameHealth) {
    t.base<Health>();
    t.field("countsForLevel", &GameHealth::countsForLevel);
}

void GameHealth::onDeathNotification() {
    GameManager* gm = GameManager::instance.get();
    if (!gm || !gm->isAttached()) {
        Log::error(describe() + ": died with no level controller to report to");
        return;
    }
    if (isPlayer)
        gm->levelFailed();
    else if (countsForLevel)
        gm->killingGangstarCount();
}

}  // namespace tobbin

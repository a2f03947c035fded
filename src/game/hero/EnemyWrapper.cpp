/*
 * Watches an enemy each frame for two things: whether his brain must be held, and whether he has
 * died and needs removing. The hold is checked first and goes on after the removal is scheduled.
 */
#include "game/hero/EnemyWrapper.h"

#include "game/flow/GameManager.h"
#include "game/flow/UIManager.h"
#include "platform/core/Registration.h"
#include "platform/shooter/EnemyBrain.h"
#include "platform/shooter/Health.h"

namespace tobbin {

TOBBIN_REGISTER(EnemyWrapper) {
    t.op("DestoryEnemy", &EnemyWrapper::DestoryEnemy);
}

void EnemyWrapper::holdWhileOutOfPlay() {
    EnemyBrain* brain = getComponent<EnemyBrain>();
    if (!brain) return;
    GameManager* gm = GameManager::instance.get();
    if (gm && !gm->isAttached()) gm = nullptr;
    UIManager* ui = gm ? gm->uiManRef.tryGet() : nullptr;
    const GameObject* briefing = ui ? ui->landingInstrutionPanel.tryGet() : nullptr;
    const bool outOfPlay = (briefing && briefing->activeInHierarchy()) || (gm && gm->levelDecided);
    if (outOfPlay && brain->enabled()) {
        brain->setEnabled(false);
        // Remembers that the brain was switched off here, so one disabled by something else is not
        // switched on at release.
        held_ = true;
    } else if (!outOfPlay && held_) {
        brain->setEnabled(true);
        held_ = false;
    }
}

void EnemyWrapper::update() {
    holdWhileOutOfPlay();
    if (scheduled_) return;
    const Health* health = getComponent<Health>();
    if (!health || health->isPlayer || health->health > 0.0f) return;
    // Health stays at zero while the body waits, so without this each frame would ask for another
    // removal.
    scheduled_ = true;
    invoke("DestoryEnemy", kRemoveDelay);
}

void EnemyWrapper::DestoryEnemy() {
    destroy(gameObject());
}

}  // namespace tobbin

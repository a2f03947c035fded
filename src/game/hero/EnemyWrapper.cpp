#include "game/hero/EnemyWrapper.h"

#include "platform/core/Registration.h"
#include "platform/shooter/Health.h"

namespace tobbin {

TOBBIN_REGISTER(EnemyWrapper) {
    t.op("DestoryEnemy", &EnemyWrapper::DestoryEnemy);
}

void EnemyWrapper::update() {
    if (scheduled_) return;
    const Health* health = getComponent<Health>();
    if (!health || health->isPlayer || health->health > 0.0f) return;
    scheduled_ = true;
    invoke("DestoryEnemy", kRemoveDelay);
}

void EnemyWrapper::DestoryEnemy() {
    destroy(gameObject());
}

}  // namespace tobbin

#include "game/hero/PlayerCustomController.h"

#include "game/hero/SwingState.h"
#include "platform/anim/Animator.h"
#include "platform/core/Registration.h"
#include "platform/shooter/Health.h"

namespace tobbin {

TOBBIN_REGISTER(PlayerCustomController) {
    t.op("pullCarFunction", &PlayerCustomController::pullCarFunction);
}

void PlayerCustomController::pullCarFunction() {
    auto* anim = getComponent<Animator>();
    if (!anim) {
        Log::error(describe() + ": no Animator to play the pull on");
        return;
    }
    if (inSwingState(*anim)) return;
    if (Health* health = Health::of(gameObject()); health && !health->isAlive()) return;
    anim->play(kPullState);
}

}  // namespace tobbin

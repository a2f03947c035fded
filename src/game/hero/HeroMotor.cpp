#include "game/hero/HeroMotor.h"

#include "platform/anim/Animator.h"
#include "platform/core/Registration.h"

namespace tobbin {

TOBBIN_REGISTER(HeroMotor) {
    t.base<BodyMotor>();
}

bool HeroMotor::swinging() const {
    Animator* a = animator();
    return a && a->currentStateName() == kSwingState;
}

void HeroMotor::updateAnimation() {
    if (isAlive() && swinging()) return;
    BodyMotor::updateAnimation();
}

void HeroMotor::rotateBody(float degrees) {
    if (swinging()) return;
    BodyMotor::rotateBody(degrees);
}

}  // namespace tobbin

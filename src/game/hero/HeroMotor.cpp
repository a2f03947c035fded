/*
 * Holds back the base motor's animation and turning steps while the rope swing plays.
 */
#include "game/hero/HeroMotor.h"

#include "game/hero/SwingState.h"
#include "platform/core/Registration.h"

namespace tobbin {

TOBBIN_REGISTER(HeroMotor) {
    t.base<BodyMotor>();
}

bool HeroMotor::swinging() const {
    Animator* a = animator();
    return a && inSwingState(*a);
}

void HeroMotor::updateAnimation() {
    // A dead hero still gets his animation update, even in mid-swing.
    if (isAlive() && swinging()) return;
    BodyMotor::updateAnimation();
}

void HeroMotor::rotateBody(float degrees) {
    if (swinging()) return;
    BodyMotor::rotateBody(degrees);
}

}  // namespace tobbin

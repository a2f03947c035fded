/*
 * Splits the car pull in two: pullCarFunction() only starts the animation, and PullCar() later
 * hands the throw to the scene's pull component. Nothing is caught when the control is pressed.
 */
#include "game/hero/PlayerCustomController.h"

#include "game/hero/PullCarScript.h"
#include "game/hero/SwingState.h"
#include "platform/anim/Animator.h"
#include "platform/core/Registration.h"
#include "platform/input/Input.h"
#include "platform/shooter/Health.h"

namespace tobbin {

TOBBIN_REGISTER(PlayerCustomController) {
    t.op("pullCarFunction", &PlayerCustomController::pullCarFunction);
    t.op("PullCar", &PlayerCustomController::PullCar);
}

void PlayerCustomController::update() {
    if (Input::getKeyDown("L")) pullCarFunction();
}

void PlayerCustomController::PullCar() {
    // Without a pull component in the scene the throw does nothing.
    if (PullCarScript* pull = PullCarScript::instance.get()) pull->CatchCarAndKillCivilian();
}

void PlayerCustomController::pullCarFunction() {
    auto* anim = getComponent<Animator>();
    if (!anim) {
        Log::error(describe() + ": no Animator to play the pull on");
        return;
    }
    if (inSwingState(*anim)) return;
    // A character with no Health counts as alive and may pull.
    if (Health* health = Health::of(gameObject()); health && !health->isAlive()) return;
    anim->play(kPullState);
}

}  // namespace tobbin

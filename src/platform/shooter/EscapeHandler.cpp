/*
 * One press leads to at most one action, and `paused` records whether this component holds the
 * global time scale at zero.
 */
#include "platform/shooter/EscapeHandler.h"

#include "platform/core/Registration.h"
#include "platform/input/Input.h"
#include "platform/shooter/BodyMotor.h"

namespace tobbin {

void EscapeHandler::update() {
    if (Input::getKeyDown("Escape") || Input::getButtonDown("Cancel")) escape();
}

void EscapeHandler::onDisable() {
    if (paused) escape();
}

void EscapeHandler::escape() {
    auto* motor = getComponent<BodyMotor>();
    if (!paused && motor && motor->grenadeOut) {
        motor->cancelGrenade();
        return;
    }
    if (!pauses) return;
    if (paused) {
        Time::setTimeScale(resumeScale_);
        paused = false;
    } else {
        // A scale already at zero would leave nothing to resume to, so 1 is kept instead; slow
        // motion at 0.5 is remembered and comes back as 0.5.
        resumeScale_ = Time::timeScale() > 0.0f ? Time::timeScale() : 1.0f;
        Time::setTimeScale(0.0f);
        paused = true;
    }
}

TOBBIN_REGISTER(EscapeHandler) {
    t.field("paused", &EscapeHandler::paused);
    t.field("pauses", &EscapeHandler::pauses);
    t.op("escape", &EscapeHandler::escape);
}

}  // namespace tobbin

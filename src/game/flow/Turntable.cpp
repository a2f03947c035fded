/*
 * Spins its object about the parent's vertical axis; multiplying the frame's turn on the left
 * keeps any tilt it has.
 */
#include "game/flow/Turntable.h"

#include "platform/core/Registration.h"

namespace tobbin {

TOBBIN_REGISTER(Turntable) {
    t.field("degreesPerSecond", &Turntable::degreesPerSecond);
}

void Turntable::update() {
    quat turn = glm::angleAxis(glm::radians(degreesPerSecond * Time::deltaTime()), vec3(0.0f, 1.0f, 0.0f));
    transform().setLocalRotation(turn * transform().localRotation());
}

}  // namespace tobbin

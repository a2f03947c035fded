/*
 * Sets a thrown part's velocity and spin once, in start; a part with no Rigidbody, or a kinematic
 * one, is left alone.
 */
#include "game/combat/BlastDebris.h"

#include "platform/physics/Rigidbody.h"

namespace tobbin {

TOBBIN_REGISTER(BlastDebris) {
    t.field("velocity", &BlastDebris::velocity);
    t.field("spin", &BlastDebris::spin);
}

void BlastDebris::start() {
    Rigidbody* body = getComponent<Rigidbody>();
    if (!body || body->isKinematic()) return;
    GameObject* frame = gameObject().parent();
    // Without a parent, the identity turn leaves `velocity` in world axes.
    quat turn = frame ? frame->transform().rotation() : quat(1, 0, 0, 0);
    body->setVelocity(turn * velocity);
    body->setAngularVelocity(spin);
}

}  // namespace tobbin

/*
 * Times how long the character has been dead and calls resetNow() when that time crosses the
 * delay. A negative deadFor_ means alive, and seeing the character alive again rearms the timer
 * for the next death.
 */
#include "platform/shooter/DeathReset.h"

#include "platform/core/Registration.h"
#include "platform/physics/Collider.h"
#include "platform/physics/Rigidbody.h"
#include "platform/shooter/Health.h"

namespace tobbin {

void DeathReset::awake() {
    startPosition_ = transform().position();
    startRotation_ = transform().rotation();
}

void DeathReset::update() {
    auto* h = Health::of(gameObject());
    if (!h || h->isAlive()) {
        deadFor_ = -1.0f;
        return;
    }
    if (deadFor_ < 0.0f) deadFor_ = 0.0f;
    float before = deadFor_;
    deadFor_ += Time::deltaTime();
    // Testing the crossing makes this run once per death: with delay 3, a frame going from 2.99 to
    // 3.01 fires and the next does not.
    if (before < delay && deadFor_ >= delay) resetNow();
}

void DeathReset::resetNow() {
    auto* h = Health::of(gameObject());
    auto* body = getComponent<Rigidbody>();
    if (respawn) {
        if (body) body->setVelocity(vec3(0.0f));
        transform().setPositionAndRotation(startPosition_, startRotation_);
        if (h) h->revive();
        return;
    }
    // The body stays where it fell and no longer blocks the way.
    if (body) body->setIsKinematic(true);
    for (auto* c : gameObject().getComponents<Collider>())
        c->setEnabled(false);
}

TOBBIN_REGISTER(DeathReset) {
    t.field("delay", &DeathReset::delay);
    t.field("respawn", &DeathReset::respawn);
    t.op("resetNow", &DeathReset::resetNow);
}

}  // namespace tobbin

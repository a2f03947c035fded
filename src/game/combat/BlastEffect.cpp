/*
 * Dims two optional lights as an explosion ages. start records the intensity each light was set up
 * with, and update scales that record by the age, so no frame's result builds on the last one's.
 */
#include "game/combat/BlastEffect.h"

#include <algorithm>
#include <cmath>

#include "platform/core/Time.h"
#include "platform/render/Light.h"

namespace tobbin {

TOBBIN_REGISTER(BlastEffect) {
    t.field("flash", &BlastEffect::flash);
    t.field("flashTime", &BlastEffect::flashTime, 0.0f, 60.0f);
    t.field("glow", &BlastEffect::glow);
    t.field("glowTime", &BlastEffect::glowTime, 0.0f, 3600.0f);
    t.field("lifetime", &BlastEffect::lifetime, 0.0f, 3600.0f);
}

void BlastEffect::start() {
    if (Light* l = flash.tryGet()) flashStart_ = l->intensity;
    if (Light* l = glow.tryGet()) glowStart_ = l->intensity;
    if (lifetime > 0.0f) destroy(gameObject(), lifetime);
}

void BlastEffect::update() {
    age_ += Time::deltaTime();
    // A bright flash that drops fast; the glow fades slowly and flickers a little as fire does.
    if (Light* l = flash.tryGet()) {
        // Squared below: with flashTime 0.4, at 0.2 s left is 0.5 and the light stands at a
        // quarter. A zero time means dark at once, without dividing by it.
        float left = flashTime > 0.0f ? std::max(0.0f, 1.0f - age_ / flashTime) : 0.0f;
        l->intensity = flashStart_ * left * left;
    }
    if (Light* l = glow.tryGet()) {
        float left = glowTime > 0.0f ? std::max(0.0f, 1.0f - age_ / glowTime) : 0.0f;
        // The product of sines stays within -1 and 1, so the flicker runs from 0.7 to 1.0; the two
        // unequal rates keep it from looking like a steady pulse.
        float flicker = 0.85f + 0.15f * std::sin(age_ * 23.0f) * std::sin(age_ * 7.3f);
        l->intensity = glowStart_ * left * flicker;
    }
}

}  // namespace tobbin

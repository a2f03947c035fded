/*
 * Counts every hit, even with no burst set, then moves the particle system to the hit and emits
 * from it.
 */
#include "platform/shooter/CharacterEffects.h"

#include "platform/core/Registration.h"
#include "platform/render/ParticleSystem.h"

namespace tobbin {

void CharacterEffects::showHit(const vec3& position, const vec3& normal) {
    hitsShown = saturatingAdd(hitsShown, 1);
    ParticleSystem* burst = hitBurst.tryGet();
    if (!burst) return;
    vec3 n = normalizedOrZero(normal);
    // A zero normal has no direction to look along, so the burst keeps the identity rotation.
    burst->transform().setPositionAndRotation(position, n == vec3(0.0f) ? quat(1, 0, 0, 0) : lookRotation(n));
    burst->emit(burstCount);
}

TOBBIN_REGISTER(CharacterEffects) {
    t.field("hitBurst", &CharacterEffects::hitBurst);
    t.field("burstCount", &CharacterEffects::burstCount);
    t.field("hitsShown", &CharacterEffects::hitsShown);
}

}  // namespace tobbin

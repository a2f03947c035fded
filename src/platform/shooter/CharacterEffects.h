#pragma once
// The visible side of being hit: a burst from a particle system (blood, sparks) moved to where
// the hit landed and turned along its normal.

#include "platform/core/Component.h"

namespace tobbin {

class ParticleSystem;

class CharacterEffects : public Component {
public:
    void showHit(const vec3& position, const vec3& normal);

    Ref<ParticleSystem> hitBurst;  // unset: none shown
    int burstCount = 12;
    int hitsShown = 0;
};

}  // namespace tobbin

#pragma once
// What one hit did: where it landed, how hard, who dealt it and to whom. Guns, projectiles and
// blasts send it to the struck object as the "OnHit" message; Health and HitZone receive it.

#include "platform/core/Component.h"
#include "platform/math/Math.h"

namespace tobbin {

class Combatant;

enum class HitType { Bullet = 0, Melee = 1, Explosion = 2 };

struct HitRecord {
    vec3 position{0.0f};
    vec3 normal{0.0f, 1.0f, 0.0f};
    float damage = 0.0f;
    Ref<Combatant> attacker;  // unset for blasts nobody owns
    Ref<GameObject> target;
    HitType hitType = HitType::Bullet;
    float reactionDelay = 0.0f;  // seconds before the struck character shows its reaction

    // The value sendMessage carries; it points at this record, so send it while the record lives.
    Value toValue() const;
    // The record a message carries, or nullptr when the value is something else.
    static const HitRecord* from(const Value& value);
};

}  // namespace tobbin

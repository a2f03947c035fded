#pragma once
// A body part that can be shot (a head, a limb): it takes the "OnHit" message on its own collider
// and passes it on to its character's Health, scaled by how much this part hurts.

#include "platform/core/Component.h"

namespace tobbin {

class Health;

class HitZone : public Component {
public:
    void awake() override;
    void OnHit(const Value& message);

    Ref<Health> health;             // the character's; unset: the nearest one above this object
    float damageMultiplier = 1.0f;  // a head takes more than an arm
};

}  // namespace tobbin

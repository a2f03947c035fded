#pragma once
// Armour on a fighter: each hit that lands takes only part of its damage, `armour` being the share
// the armour stops (0.4: a rocket's 150 hurts him 90). Worn by the gang's boss.

#include "platform/core/Component.h"

namespace tobbin {

class Health;
struct HitRecord;

class BossArmour : public Component {
public:
    void start() override;

    float armour = 0.5f;  // 0 to 0.95
    float absorbed = 0.0f;  // damage stopped so far

private:
    void onHit(Health& health, const HitRecord& hit);
    bool listening_ = false;
};

}  // namespace tobbin

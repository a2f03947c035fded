#pragma once
// The health of a destructible level target, on the object of its damage collider ("Collider").
// When it runs out an explosion takes its place, the collider's object goes (not the group it
// stands in), and the level counts one more event towards its goal.

#include "game/combat/Destructible.h"
#include "platform/core/Registration.h"

namespace tobbin {

class Blast2 : public Component, public Destructible {
public:
    void GetDamage(float damageAmt, GameObject* hit) override;
    bool isDestroyed() const override { return !(health > 0.0f); }
    void blast(GameObject* hit);

    TemplateRef explosion;
    float health = 100.0f;

private:
    bool warned_ = false;
};

}  // namespace tobbin

#pragma once
// The health of a destructible car or bike, on the object of its damage collider ("Collision (1)").
// When it runs out the vehicle stops driving and simulating at once, an explosion (for a car, its
// burnt-out wreck) takes its place, and the whole vehicle goes; a destroyed bike throws its rider
// clear and counts towards the level's goal, a car does not. A spawned vehicle gives its population slot back.

#include "game/combat/Destructible.h"
#include "platform/core/Registration.h"

namespace tobbin {

class Blast : public Component, public Destructible {
public:
    void GetDamage(float damageAmt, GameObject* hit) override;
    bool isDestroyed() const override { return !(health > 0.0f); }
    // The destruction: the explosion where this object stands, this object and the vehicle gone.
    void blast(GameObject* hit);

    // The vehicle `hit` belongs to: the nearest object up from it that carries the vehicle's
    // traffic component or body (a car parked under a group object is not the whole group), or
    // the top of its hierarchy when none does.
    static GameObject& vehicleRoot(GameObject& hit);

    TemplateRef explosion;
    float health = 100.0f;

private:
    bool warned_ = false;
};

}  // namespace tobbin

#pragma once
// A gun whose visible projectiles also break destructible vehicles (Blast) and targets (Blast2):
// a shot that launches a projectile and strikes one deals it 10 at the moment of firing, whatever
// the gun's own damage.

#include "platform/shooter/Firearm.h"

namespace tobbin {

class GameFirearm : public Firearm {
public:
    static constexpr float kDestructibleDamage = 10.0f;
    // Degrees between the barrel and the aim within which a launcher counts as raised.
    static constexpr float kRaisedWithin = 45.0f;

protected:
    void firingStep(Shot& shot) override;
    void onProjectileShot(Projectile& projectile, Collider& struck, const Shot& shot) override;

private:
    // The shot as the crosshair alone decides it: the first thing along the aim past the shooter.
    void aimAlongCrosshair(Shot& shot) const;
};

}  // namespace tobbin

#pragma once
// Base of the driving models (the car's, the bike's): once per fixed step, in the slot after
// the drivers and before the physics step, the world hands each enabled model the controls of
// its vehicle (the VehicleDriverInput on its object or the nearest one above it, clamped; all
// zero when there is none, a parked car) and the model sets its wheels' torques, brakes and
// steering from them.

#include "platform/core/Component.h"
#include "platform/physics/VehicleDriverInput.h"

namespace tobbin {

class VehicleModel : public Component {
public:
    ~VehicleModel() override;

    virtual void drive(const VehicleInput& input, float dt) = 0;

    void onEnable() override;
    void onDisable() override;

private:
    bool listed_ = false;
    friend class PhysicsWorld;
};

}  // namespace tobbin

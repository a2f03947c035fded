#pragma once
// The hero's side of the car pull: the pull control plays his "Pull" animation, whose throw fires
// the pull itself. A pull is thrown from the ground: pressed while the rope swing carries him (or
// once he is dead) it does nothing, since "Pull" played over "Swinging" would end the flight
// without its landing and leave him hanging with his physics off.

#include "platform/core/Component.h"

namespace tobbin {

class PlayerCustomController : public Component {
public:
    static constexpr const char* kPullState = "Pull";

    // L on a keyboard pulls as the on-screen pull control does.
    void update() override;
    void pullCarFunction();
    // The throw, fired by the "Pull" clip's event: the scene's pull component casts its rope.
    void PullCar();
};

}  // namespace tobbin

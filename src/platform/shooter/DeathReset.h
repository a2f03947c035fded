#pragma once
// What happens to a body after death: after `delay` it either stands up again where it started
// with full health (practice arenas), or just lies still with its collisions off so nothing
// trips over it.

#include "platform/core/Component.h"

namespace tobbin {

class DeathReset : public Component {
public:
    void awake() override;
    void update() override;
    void resetNow();

    float delay = 3.0f;
    bool respawn = false;

private:
    vec3 startPosition_{0.0f};
    quat startRotation_{1, 0, 0, 0};
    float deadFor_ = -1.0f;
};

}  // namespace tobbin

#pragma once
// Spins an object about its own vertical axis at one turn every five seconds (the shops' models,
// pickups on display).

#include "platform/core/Component.h"

namespace tobbin {

class ObjectRotation : public Component {
public:
    static constexpr float kDegreesPerSecond = 360.0f * 0.2f;

    void update() override;

    Ref<GameObject> Object;  // the object to spin
};

}  // namespace tobbin

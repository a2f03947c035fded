#pragma once
// Turns a shop's model slowly about the vertical axis, so the player sees the item from all sides.

#include "platform/core/Component.h"

namespace tobbin {

class Turntable : public Component {
public:
    void update() override;

    float degreesPerSecond = 30.0f;
};

}  // namespace tobbin

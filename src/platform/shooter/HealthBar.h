#pragma once
// A health bar on the UI: fills its Image by the health fraction of a target character.

#include "platform/core/Component.h"

namespace tobbin {

class Image;

class HealthBar : public Component {
public:
    void update() override;

    Ref<GameObject> target;  // the character shown
    Ref<Image> fill;         // unset: the Image on this object
};

}  // namespace tobbin

#pragma once
// An explosion's own life: its flash of light dies away within `flashTime`, the glow of what
// burns on within `glowTime`, and the whole effect (a burst, a wreck, scorched remains) goes after
// `lifetime` seconds.

#include "platform/core/Registration.h"

namespace tobbin {

class Light;

class BlastEffect : public Component {
public:
    void start() override;
    void update() override;

    Ref<Light> flash;  // unset: no flash
    float flashTime = 0.4f;
    Ref<Light> glow;  // unset: nothing glows on
    float glowTime = 12.0f;
    float lifetime = 6.0f;  // 0: stays

private:
    float age_ = 0.0f;
    float flashStart_ = 0.0f;
    float glowStart_ = 0.0f;
};

}  // namespace tobbin

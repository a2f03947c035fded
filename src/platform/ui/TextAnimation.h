#pragma once
// A gentle pulse on a caption (an opened level's number, "TAP TO PLAY"): the element breathes in
// scale, and optionally in opacity, while the component is enabled. Switching it off puts the
// element back as it was. It runs on unscaled time, so captions pulse on a paused screen too.

#include "platform/core/Component.h"
#include "platform/math/Math.h"

namespace tobbin {

class Graphic;

class TextAnimation : public Component {
public:
    void onEnable() override;
    void onDisable() override;
    void update() override;

    float speed = 1.2f;         // pulses per second
    float scaleAmount = 0.06f;  // fraction of the size gained at the top of a pulse
    float fadeAmount = 0.0f;    // fraction of the opacity lost at the bottom of a pulse

private:
    vec3 baseScale_{1.0f};
    float baseAlpha_ = 1.0f;
    float phase_ = 0.0f;
};

}  // namespace tobbin

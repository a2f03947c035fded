#pragma once
// The look of the scene's air: the sky gradient behind everything, the ambient light from sky
// and ground, and distance fog. One per scene; without one the defaults give a clear day.

#include "platform/core/Component.h"
#include "platform/math/Math.h"

namespace tobbin {

class RenderSettings : public Component {
public:
    // The scene's settings, or the defaults.
    static const RenderSettings& current();

    vec4 skyTop{0.23f, 0.45f, 0.78f, 1.0f};
    vec4 skyHorizon{0.74f, 0.84f, 0.93f, 1.0f};
    vec4 skyGround{0.36f, 0.38f, 0.40f, 1.0f};
    vec4 ambientSky{0.50f, 0.56f, 0.66f, 1.0f};
    vec4 ambientGround{0.28f, 0.26f, 0.24f, 1.0f};
    vec4 fogColor{0.74f, 0.84f, 0.93f, 1.0f};
    float fogStart = 60.0f;
    float fogEnd = 400.0f;  // no fog when not beyond fogStart
};

}  // namespace tobbin

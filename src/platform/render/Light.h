#pragma once
// A light of the scene: the sun (one directional light, which casts the shadows) and point lights
// such as street lamps, brake and reverse lights. A light whose intensity is 0 lights nothing.

#include "platform/core/Component.h"
#include "platform/math/Math.h"

namespace tobbin {

enum class LightType { Directional, Point };

class Light : public Component {
public:
    // The brightest enabled directional light, which draws the shadows; nullptr when none.
    static Light* sun();

    void awake() override;
    void onEnable() override;
    void onDisable() override;

    LightType type = LightType::Point;
    vec4 color{1.0f, 0.96f, 0.88f, 1.0f};
    float intensity = 1.0f;
    float range = 10.0f;  // point lights: where the light has faded out
    bool shadows = true;  // directional light only
    float shadowStrength = 0.75f;
    float shadowDistance = 80.0f;  // shadows are drawn up to this far from the camera
};

}  // namespace tobbin

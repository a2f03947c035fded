#pragma once
// A part an explosion throws off (a door, a wheel, a plank): on its first frame its body is given
// `velocity` (in the effect's own frame, so "outwards to the left" stays so however the wreck is
// turned) and `spin`; the physics world carries it from there.

#include "platform/core/Registration.h"

namespace tobbin {

class BlastDebris : public Component {
public:
    void start() override;

    vec3 velocity{0.0f, 6.0f, 0.0f};
    vec3 spin{0.0f};  // radians per second, world axes
};

}  // namespace tobbin

#pragma once
// A ball joint with a cone of swing and a twist, like a shoulder, a hip or the neck: `axis` is
// the twist axis (along the limb); the limb swings up to swingLimit1 degrees about swingAxis and
// up to swingLimit2 about the axis across both, and twists up to twistLimit either way about
// `axis`. All from the pose the two bodies had when the joint first took hold.

#include "platform/physics/Joint.h"

namespace tobbin {

class ConeTwistJoint : public Joint {
public:
    vec3 swingAxis{0.0f, 1.0f, 0.0f};
    float swingLimit1 = 45.0f;
    float swingLimit2 = 45.0f;
    float twistLimit = 20.0f;

    // Where the limb stands now, degrees from the joint's zero: x its swing about swingAxis, y
    // about the axis across both, z its twist about `axis`. Zeros while the joint does not hold.
    vec3 angles() const;
    // Whether it stands within its cone and twist, give or take `slack` degrees.
    bool withinLimits(float slack) const;

    Kind kind() const override { return Kind::ConeTwist; }
    vec3 secondaryAxis() const override { return swingAxis; }
    void limitSettings(Settings& out) const override;
};

}  // namespace tobbin

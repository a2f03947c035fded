#pragma once
// A joint that turns about one axis only, like an elbow or a knee: the body turns about `axis`
// through `anchor` relative to the connected body (or the world), within limits when useLimits
// is set. Angles are in degrees, measured from the pose the two bodies had when the joint first
// took hold, positive by the right-hand rule about `axis`.

#include "platform/physics/Joint.h"

namespace tobbin {

struct JointLimits {
    float min = 0.0f;  // degrees
    float max = 0.0f;
};

class HingeJoint : public Joint {
public:
    bool useLimits = false;
    JointLimits limits;

    // The body's turn about the axis now, degrees; 0 while the joint does not hold.
    float angle() const;

    Kind kind() const override { return Kind::Hinge; }
    void limitSettings(Settings& out) const override;
};

}  // namespace tobbin

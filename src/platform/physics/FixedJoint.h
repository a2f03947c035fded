#pragma once
// A joint that holds the body fast to the connected body (or the world) in the pose the two had
// when it took hold: a part that stays on until it breaks off.

#include "platform/physics/Joint.h"

namespace tobbin {

class FixedJoint : public Joint {
public:
    Kind kind() const override { return Kind::Fixed; }
};

}  // namespace tobbin

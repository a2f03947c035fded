#pragma once
// The hero's character motor. While his animation is in "Swinging" (the rope swing carries him)
// it writes no animation parameters and does not turn his body: the turning step still uses up
// the pending turn, so nothing asked for during the swing is turned after it. The fade out of the
// swing into the landing already counts as the ground.

#include "platform/shooter/BodyMotor.h"

namespace tobbin {

class HeroMotor : public BodyMotor {
protected:
    void updateAnimation() override;
    void rotateBody(float degrees) override;

private:
    bool swinging() const;
};

}  // namespace tobbin

#pragma once
// A component that takes over the movement an animation gives its character's root: walkers
// hold their body next to their navigation agent, the character motor turns it into a velocity.
// When a component of the animator's object implements this, the animator hands it the motion
// of every frame instead of moving the object itself.

#include "platform/math/Math.h"

namespace tobbin {

class RootMotionReceiver {
public:
    virtual ~RootMotionReceiver() = default;
    // The root's movement over this frame, in world space: the offset and the turn the animation
    // would apply to the object. Called after the animator has posed the bones.
    virtual void onAnimatorMove(const vec3& deltaPosition, const quat& deltaRotation) = 0;
};

}  // namespace tobbin

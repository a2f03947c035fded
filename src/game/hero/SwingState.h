#pragma once
// Whether the hero's animation holds him in the swing. The controller reports the state it is
// leaving for as long as a cross-fade lasts, so after the landing trigger it would still say
// "Swinging" for the length of the fade; a fade out of the swing already counts as landed.

#include "platform/anim/Animator.h"

namespace tobbin {

inline constexpr const char* kSwingState = "Swinging";

inline bool inSwingState(const Animator& anim) {
    if (anim.currentStateName() != kSwingState) return false;
    return !anim.isInTransition() || anim.nextStateName() == kSwingState;
}

}  // namespace tobbin

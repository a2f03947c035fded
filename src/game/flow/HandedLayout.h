#pragma once
// The left-handed layout of the HUD: while the setting is on, every listed control is mirrored
// left to right (its anchors, pivot and position), so the stick and the steering go under the
// right thumb and the fire button and the pedals under the left. A pair listed in orderedPairs
// (left one first) keeps its order after the mirror: the steering's < stays left of its >.
// The layout follows the setting at once, in the level and in its pause screen.

#include <vector>

#include "platform/core/Component.h"
#include "platform/ui/RectTransform.h"

namespace tobbin {

class HandedLayout : public Component {
public:
    void start() override;
    void update() override;
    bool isMirrored() const { return mirrored_; }

    std::vector<Ref<RectTransform>> mirrored;
    std::vector<Ref<RectTransform>> orderedPairs;

private:
    void follow();
    void flip();
    bool mirrored_ = false;
};

}  // namespace tobbin

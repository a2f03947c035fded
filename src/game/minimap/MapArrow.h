#pragma once
// The hero's arrow in the middle of the radar, drawn pointing up: the map turns it to the hero's
// heading, or keeps it upright when the map itself turns.

#include "platform/core/Component.h"
#include "platform/math/Math.h"

namespace tobbin {

class RectTransform;

class MapArrow : public Component {
public:
    // The arrow's rectangle, taken from this object the first time it is asked for. Without one
    // the arrow says so once: it must sit on an image.
    RectTransform* ArrowRect();
    // The arrow's rotation on screen (world rotation of its rectangle).
    void rotate(const quat& rotation);

private:
    Ref<RectTransform> _arrowRect;
    bool reported_ = false;
};

}  // namespace tobbin

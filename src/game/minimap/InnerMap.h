#pragma once
// The round area of the radar inside the map panel: its rectangle fixes how far from the centre
// an icon may sit. The group of icons and the map picture are its children.

#include "platform/core/Component.h"

namespace tobbin {

class RectTransform;

class InnerMap : public Component {
public:
    // The area's rectangle, taken from this object the first time it is asked for.
    RectTransform* InnerMapRect();
    // Half the shorter side of the (centred) rectangle: the radius an icon may reach. 0 without
    // a rectangle.
    float getMapRadius();

private:
    Ref<RectTransform> _innerMapRect;
};

}  // namespace tobbin

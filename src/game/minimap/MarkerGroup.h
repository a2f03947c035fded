#pragma once
// The group under the radar's round area that holds the markers' icons: every icon is its child,
// placed in its frame with the hero at the origin.

#include "platform/core/Component.h"

namespace tobbin {

class RectTransform;

class MarkerGroup : public Component {
public:
    // The group's rectangle, taken from this object the first time it is asked for.
    RectTransform* MarkerGroupRect();

private:
    Ref<RectTransform> _rectTransform;
};

}  // namespace tobbin

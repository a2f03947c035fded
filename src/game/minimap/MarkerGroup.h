#pragma once
// The group under the radar's round area that holds the markers' icons, placed in its frame with
// the hero at the origin. The icons lie in a few layers (children "Layer0" .. "Layer3", made the
// first time an icon needs one, all in the group's own frame): a higher layer draws over a lower
// one, so the enemies' dots stay readable over the objectives they gather round.

#include "platform/core/Component.h"

namespace tobbin {

class RectTransform;

class MarkerGroup : public Component {
public:
    // The group's rectangle, taken from this object the first time it is asked for.
    RectTransform* MarkerGroupRect();
    // The layer an icon of this draw order goes into (the order is kept within 0 .. kLayers - 1).
    GameObject* layer(int drawOrder);

    static constexpr int kLayers = 4;

private:
    Ref<RectTransform> _rectTransform;
    Ref<GameObject> layers_[kLayers];
};

}  // namespace tobbin

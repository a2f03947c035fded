/*
 * Hands out the parent objects for the radar's icons, building them on demand and keeping
 * references for later calls. Child order decides what draws on top, so when the requested layer
 * is missing the whole set is rebuilt.
 */
#include "game/minimap/MarkerGroup.h"

#include <algorithm>
#include <string>

#include "platform/core/Registration.h"
#include "platform/core/Runtime.h"
#include "platform/ui/RectTransform.h"

namespace tobbin {

TOBBIN_REGISTER(MarkerGroup) {}

RectTransform* MarkerGroup::MarkerGroupRect() {
    if (!_rectTransform) _rectTransform = Ref<RectTransform>(getComponent<RectTransform>());
    return _rectTransform.tryGet();
}

GameObject* MarkerGroup::layer(int drawOrder) {
    int index = std::clamp(drawOrder, 0, kLayers - 1);
    if (!layers_[index]) {
        // All of them at once, in order, so that a higher layer is always a later child.
        for (int i = 0; i < kLayers; ++i) {
            if (GameObject* old = layers_[i].tryGet()) Runtime::get().destroy(*old);
            GameObject& l = Runtime::get().createObject("Layer" + std::to_string(i), &gameObject());
            auto& rect = l.addComponent<RectTransform>();
            // Stretched to the group's edges with no extra size and no shift, so an icon's local
            // position means the same in each layer.
            rect.anchorMin = vec2(0.0f);
            rect.anchorMax = vec2(1.0f);
            rect.sizeDelta = vec2(0.0f);
            l.transform().setLocalPosition(vec3(0.0f));
            layers_[i] = Ref<GameObject>(&l);
        }
    }
    return layers_[index].tryGet();
}

}  // namespace tobbin

#include "game/minimap/MarkerGroup.h"

#include "platform/core/Registration.h"
#include "platform/ui/RectTransform.h"

namespace tobbin {

TOBBIN_REGISTER(MarkerGroup) {}

RectTransform* MarkerGroup::MarkerGroupRect() {
    if (!_rectTransform) _rectTransform = Ref<RectTransform>(getComponent<RectTransform>());
    return _rectTransform.tryGet();
}

}  // namespace tobbin

#include "game/minimap/MapArrow.h"

#include <cmath>

#include "platform/core/Log.h"
#include "platform/core/Registration.h"
#include "platform/ui/RectTransform.h"

namespace tobbin {

TOBBIN_REGISTER(MapArrow) {}

RectTransform* MapArrow::ArrowRect() {
    if (!_arrowRect) {
        _arrowRect = Ref<RectTransform>(getComponent<RectTransform>());
        // Read every frame by the map: one line, not one a frame.
        if (!_arrowRect && !reported_) {
            reported_ = true;
            Log::error("RectTransform not found. MapArrow script must by attached to an Image. (" +
                       describe() + ")");
        }
    }
    return _arrowRect.tryGet();
}

void MapArrow::rotate(const quat& rotation) {
    RectTransform* r = ArrowRect();
    if (!r) return;
    // Written only when it changes: an unchanged arrow keeps its cached pose.
    if (std::abs(glm::dot(r->transform().rotation(), rotation)) < 1.0f - 1e-6f)
        r->transform().setRotation(rotation);
}

}  // namespace tobbin

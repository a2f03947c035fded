/*
 * Measures the round area from its own rectangle, which is looked up again until one is found.
 */
#include "game/minimap/InnerMap.h"

#include <cmath>

#include "platform/core/Registration.h"
#include "platform/ui/RectTransform.h"

namespace tobbin {

TOBBIN_REGISTER(InnerMap) {
    t.op("getMapRadius", &InnerMap::getMapRadius);
}

RectTransform* InnerMap::InnerMapRect() {
    if (!_innerMapRect) _innerMapRect = Ref<RectTransform>(getComponent<RectTransform>());
    return _innerMapRect.tryGet();
}

float InnerMap::getMapRadius() {
    RectTransform* r = InnerMapRect();
    if (!r) return 0.0f;
    vec3 corner = r->getLocalCorners()[0];
    // A centred 200 by 160 rectangle has its corners at ±100 and ±80, so this gives 80.
    return std::min(std::abs(corner.x), std::abs(corner.y));
}

}  // namespace tobbin

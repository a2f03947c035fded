/*
 * Gives drawn UI elements their shared fields, a rectangle added on awake if absent, and a hit
 * test against that rectangle.
 */
#include "platform/ui/Graphic.h"

#include "platform/core/Registration.h"

namespace tobbin {

TOBBIN_REGISTER(Graphic) {
    t.field("color", &Graphic::color);
    t.field("raycastTarget", &Graphic::raycastTarget);
}

RectTransform* Graphic::rectTransform() const {
    return getComponent<RectTransform>();
}

void Graphic::awake() {
    if (!rectTransform()) gameObject().addComponent<RectTransform>();
}

bool Graphic::hitTest(vec2 screen) const {
    RectTransform* r = rectTransform();
    return r && r->containsScreenPoint(screen);
}

// The w of 1 lets the matrix's translation apply; the resulting depth is dropped.
UiVertex Graphic::vertex(const glm::mat4& m, vec2 local, vec2 uv, const vec4& color) {
    vec4 p = m * vec4(local, 0.0f, 1.0f);
    return UiVertex{vec2(p), uv, color};
}

}  // namespace tobbin

/*
 * Turns one finger's position into a stick value and writes it to two input axes. A press claims
 * the stick, drags by that finger recompute the value, and lifting it or disabling the component
 * zeroes it. lateUpdate places the knob from that value while the stick is held, and from the axes
 * otherwise.
 */
#include "platform/ui/TouchJoystick.h"

#include <algorithm>

#include "platform/core/Registration.h"
#include "platform/input/Input.h"

namespace tobbin {

TOBBIN_REGISTER(TouchJoystick) {
    t.field("horizontalAxis", &TouchJoystick::horizontalAxis);
    t.field("verticalAxis", &TouchJoystick::verticalAxis);
    t.field("radius", &TouchJoystick::radius);
    t.field("deadZone", &TouchJoystick::deadZone);
    t.field("knob", &TouchJoystick::knob);
    t.field("onTouch", &TouchJoystick::onTouch);
}

float TouchJoystick::effectiveRadius() const {
    if (radius > 0.0f) return radius;
    // A width of 200 gives 100. The floor of 1 keeps follow from dividing by zero on an empty
    // rect.
    auto* rt = getComponent<RectTransform>();
    return rt ? std::max(1.0f, rt->rect().size.x * 0.5f) : 50.0f;
}

void TouchJoystick::onPointerDown(const PointerEventData& e) {
    if (pointer_ != -1) return;
    pointer_ = e.pointerId;
    follow(e.position);
    runCalls(onTouch, *this, "onTouch");
}

void TouchJoystick::onDrag(const PointerEventData& e) {
    if (e.pointerId == pointer_) follow(e.position);
}

void TouchJoystick::onPointerUp(const PointerEventData& e) {
    if (e.pointerId == pointer_) release();
}

void TouchJoystick::follow(vec2 screen) {
    auto* rt = getComponent<RectTransform>();
    if (!rt) return;
    vec2 off = (rt->screenToLocal(screen) - rt->rect().center()) / effectiveRadius();
    float len = glm::length(off);
    // A finger beyond the radius counts as full deflection. With deadZone 0.08, a length of 0.54
    // is then scaled by 0.46 / (0.54 * 0.92) and becomes 0.5.
    if (len > 1.0f) off /= len, len = 1.0f;
    // Past the dead zone the stick rises from 0 smoothly instead of jumping.
    if (len < deadZone)
        off = vec2(0.0f);
    else
        off *= (len - deadZone) / (len * (1.0f - deadZone));
    value_ = off;
    Input::setAxis(horizontalAxis, off.x);
    Input::setAxis(verticalAxis, off.y);
}

void TouchJoystick::release() {
    pointer_ = -1;
    value_ = vec2(0.0f);
    Input::setAxis(horizontalAxis, 0.0f);
    Input::setAxis(verticalAxis, 0.0f);
}

void TouchJoystick::lateUpdate() {
    RectTransform* k = knob.tryGet();
    auto* rt = getComponent<RectTransform>();
    if (!k || !rt) return;
    vec2 shown = pointer_ != -1 ? value_ : vec2(Input::getAxis(horizontalAxis), Input::getAxis(verticalAxis));
    // Two axes at 1 have a length of 1.41, which would put the knob outside the circle.
    if (glm::length(shown) > 1.0f) shown = glm::normalize(shown);
    vec2 at = rt->rect().center() + shown * effectiveRadius();
    // Only a direct child shares this local space, so a knob with another parent keeps its
    // position.
    if (k->gameObject().parent() != &gameObject()) at = vec2(k->transform().localPosition());
    k->transform().setLocalPosition(vec3(at, k->transform().localPosition().z));
}

void TouchJoystick::onDisable() {
    if (pointer_ != -1) release();
}

}  // namespace tobbin

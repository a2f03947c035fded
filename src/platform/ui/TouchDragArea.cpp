/*
 * Turns one finger's movement into two input axes. The first finger down owns the area until it
 * lifts or the component is disabled, and others are ignored meanwhile. Both endings write 0, or
 * the axes would keep the last movement.
 */
#include "platform/ui/TouchDragArea.h"

#include "platform/core/Registration.h"
#include "platform/input/Input.h"
#include "platform/ui/Canvas.h"

namespace tobbin {

TOBBIN_REGISTER(TouchDragArea) {
    t.field("axisX", &TouchDragArea::axisX);
    t.field("axisY", &TouchDragArea::axisY);
    t.field("sensitivity", &TouchDragArea::sensitivity);
}

void TouchDragArea::onPointerDown(const PointerEventData& e) {
    if (pointer_ == -1) pointer_ = e.pointerId;
}

void TouchDragArea::onPointerStep(const PointerEventData& e) {
    if (e.pointerId != pointer_) return;
    Canvas* c = gameObject().getComponentInParent<Canvas>();
    // Dividing by the scale gives canvas units: a delta of 30 at scale 1.5 and sensitivity 0.1
    // sets 2.
    float scale = c ? c->scaleFactor() : 1.0f;
    Input::setAxis(axisX, e.delta.x / scale * sensitivity);
    Input::setAxis(axisY, e.delta.y / scale * sensitivity);
}

void TouchDragArea::onPointerUp(const PointerEventData& e) {
    if (e.pointerId != pointer_) return;
    pointer_ = -1;
    Input::setAxis(axisX, 0.0f);
    Input::setAxis(axisY, 0.0f);
}

void TouchDragArea::onDisable() {
    if (pointer_ == -1) return;
    pointer_ = -1;
    Input::setAxis(axisX, 0.0f);
    Input::setAxis(axisY, 0.0f);
}

}  // namespace tobbin

/*
 * Holds an Input button down while at least one pointer is on the element. pointers_ counts them,
 * so only the first press and the last release reach Input and run the calls.
 */
#include "platform/ui/TouchButton.h"

#include "platform/core/Registration.h"
#include "platform/input/Input.h"

namespace tobbin {

TOBBIN_REGISTER(TouchButton) {
    t.field("button", &TouchButton::button);
    t.field("targetGraphic", &TouchButton::targetGraphic);
    t.field("normalColor", &TouchButton::normalColor);
    t.field("pressedColor", &TouchButton::pressedColor);
    t.field("onTouch", &TouchButton::onTouch);
    t.field("onRelease", &TouchButton::onRelease);
}

void TouchButton::onPointerDown(const PointerEventData&) {
    if (pointers_++ == 0) {
        Input::pressButton(button, true);
        runCalls(onTouch, *this, "onTouch");
    }
}

void TouchButton::onPointerUp(const PointerEventData&) {
    if (pointers_ > 0 && --pointers_ == 0) {
        Input::pressButton(button, false);
        runCalls(onRelease, *this, "onRelease");
    }
}

void TouchButton::lateUpdate() {
    Graphic* g = targetGraphic.tryGet();
    if (!g) g = getComponent<Graphic>();
    // Also tinted when Input reports the button down without a pointer here.
    if (g) g->setTint(pointers_ > 0 || Input::getButton(button) ? pressedColor : normalColor);
}

void TouchButton::onDisable() {
    if (pointers_ == 0) return;
    // Zeroed first, so a pointer lifted afterwards finds no count and does not release twice.
    pointers_ = 0;
    Input::pressButton(button, false);
    runCalls(onRelease, *this, "onRelease");
}

}  // namespace tobbin

#pragma once
// An on-screen button of the touch-control layer that holds a named input button ("Fire",
// "Jump", ...) down while a finger is on it, alongside the joystick and the other buttons. It
// shows as pressed whenever that named button is held, whoever holds it: the finger, a key or
// the console's `button down`.

#include <string>

#include "platform/core/Component.h"
#include "platform/ui/Button.h"
#include "platform/ui/Graphic.h"
#include "platform/ui/PointerHandler.h"

namespace tobbin {

class TouchButton : public Component, public PointerHandler {
public:
    bool held() const { return pointers_ > 0; }

    void onPointerDown(const PointerEventData& e) override;
    void onPointerUp(const PointerEventData& e) override;
    void lateUpdate() override;
    void onDisable() override;

    std::string button = "Fire";
    // Calls made when a finger first touches it (the tutorial listens for the first use).
    std::vector<ButtonCall> onTouch;
    // Calls made when the last finger lifts, or when the button goes away while held (a pedal on
    // a panel that is hidden mid-press must not stay down).
    std::vector<ButtonCall> onRelease;
    Ref<Graphic> targetGraphic;
    vec4 normalColor{1.0f};
    vec4 pressedColor{0.65f, 0.70f, 0.78f, 1.0f};

private:
    int pointers_ = 0;
};

}  // namespace tobbin

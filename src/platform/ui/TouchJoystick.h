#pragma once
// The on-screen movement stick of the touch-control layer. A finger pressed on its area moves the
// knob within the radius and feeds the named axes ("Horizontal", "Vertical") from -1 to 1; letting
// go springs it back to 0. While no finger holds it, the knob shows the axes as the keyboard or
// the console set them.

#include <string>

#include "platform/core/Component.h"
#include "platform/ui/Button.h"
#include "platform/ui/PointerHandler.h"
#include "platform/ui/RectTransform.h"

namespace tobbin {

class TouchJoystick : public Component, public PointerHandler {
public:
    vec2 value() const { return value_; }

    void onPointerDown(const PointerEventData& e) override;
    void onDrag(const PointerEventData& e) override;
    void onPointerUp(const PointerEventData& e) override;
    void lateUpdate() override;
    void onDisable() override;

    std::string horizontalAxis = "Horizontal";
    std::string verticalAxis = "Vertical";
    // Canvas units from the centre to full deflection; 0 uses half the area's width.
    float radius = 0.0f;
    float deadZone = 0.08f;
    Ref<RectTransform> knob;
    // Calls made when a finger first touches it (the tutorial listens for the first use).
    std::vector<ButtonCall> onTouch;

private:
    void follow(vec2 screen);
    void release();
    float effectiveRadius() const;

    int pointer_ = -1;
    vec2 value_{0.0f};
};

}  // namespace tobbin

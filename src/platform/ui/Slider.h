#pragma once
// A UI slider: a finger or the mouse pressed on its area sets the value from where it is along
// the bar, and dragging moves it. The fill stretches from the left to the value and the handle
// sits on it; the handle is tinted while held. Each change runs the onValueChanged calls with the
// new value as their last argument (written in the data as a placeholder number; a call without
// arguments runs as written), and letting go runs onRelease (a click) the same way.

#include <vector>

#include "platform/core/Component.h"
#include "platform/ui/Button.h"
#include "platform/ui/Graphic.h"
#include "platform/ui/PointerHandler.h"
#include "platform/ui/RectTransform.h"

namespace tobbin {

class Slider : public Component, public PointerHandler {
public:
    // Held to [minValue, maxValue] (and to whole numbers when asked); runs onValueChanged when it moved.
    void setValue(float v);
    // The same without the calls: a screen showing a value it read.
    void setValueWithoutNotify(float v);
    float normalizedValue() const;
    bool held() const { return pointer_ != -1; }
    bool isAwake() const { return awake_; }

    void awake() override;
    void onPointerDown(const PointerEventData& e) override;
    void onDrag(const PointerEventData& e) override;
    void onPointerUp(const PointerEventData& e) override;
    void lateUpdate() override;
    void onDisable() override;

    float minValue = 0.0f;
    float maxValue = 1.0f;
    float value = 0.0f;
    bool wholeNumbers = false;
    bool interactable = true;
    // Stretched from the bar's left end to the value (its anchors are set); the handle's pivot
    // is placed at the value.
    Ref<RectTransform> fillRect;
    Ref<RectTransform> handleRect;
    vec4 normalColor{1.0f};
    vec4 pressedColor{0.80f, 0.84f, 0.90f, 1.0f};
    std::vector<ButtonCall> onValueChanged;
    std::vector<ButtonCall> onRelease;

private:
    float held(float v) const;
    void follow(vec2 screen);
    void place();
    int pointer_ = -1;
    bool awake_ = false;
};

}  // namespace tobbin

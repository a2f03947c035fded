#pragma once
// A UI switch: a press flips it. While on, its knob sits at the right end of the track and the
// track takes onColor; off, the knob sits left and the track offColor. Each flip runs the
// onValueChanged calls with the new state as their last argument (a placeholder bool in the data;
// a call without arguments runs as written).

#include <vector>

#include "platform/core/Component.h"
#include "platform/ui/Button.h"
#include "platform/ui/Graphic.h"
#include "platform/ui/PointerHandler.h"
#include "platform/ui/RectTransform.h"

namespace tobbin {

class Toggle : public Component, public PointerHandler {
public:
    void setIsOn(bool on);
    void setIsOnWithoutNotify(bool on);
    // The console's and the tests' press: the same path as a tap. True when taken.
    bool press();
    bool isAwake() const { return awake_; }

    void awake() override;
    void onPointerClick(const PointerEventData&) override;

    bool isOn = false;
    bool interactable = true;
    Ref<RectTransform> knob;
    Ref<Graphic> track;
    vec4 onColor{0.22f, 0.72f, 0.38f, 1.0f};
    vec4 offColor{0.24f, 0.28f, 0.36f, 1.0f};
    std::vector<ButtonCall> onValueChanged;

private:
    void place();
    bool awake_ = false;
};

}  // namespace tobbin

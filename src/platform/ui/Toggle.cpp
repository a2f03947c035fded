/*
 * Keeps an on/off state and shows it by the knob's position and the track's colour. A tap goes
 * through press() to setIsOn(), which stores the state, places the knob and then runs the calls;
 * awake() and setIsOnWithoutNotify() only place.
 */
#include "platform/ui/Toggle.h"

#include "platform/core/Registration.h"

namespace tobbin {

TOBBIN_REGISTER(Toggle) {
    // Read from data, the state is only shown; set later (the console), it flips as a tap would.
    t.property<bool>(
        "isOn", [](Toggle& s) { return s.isOn; },
        [](Toggle& s, bool on) { s.isAwake() ? s.setIsOn(on) : void(s.isOn = on); });
    t.field("interactable", &Toggle::interactable);
    t.field("knob", &Toggle::knob);
    t.field("track", &Toggle::track);
    t.field("onColor", &Toggle::onColor);
    t.field("offColor", &Toggle::offColor);
    t.field("onValueChanged", &Toggle::onValueChanged);
    t.op("press", &Toggle::press);
}

void Toggle::awake() {
    awake_ = true;
    place();
}

void Toggle::setIsOnWithoutNotify(bool on) {
    isOn = on;
    place();
}

void Toggle::setIsOn(bool on) {
    if (on == isOn) return;
    isOn = on;
    place();
    // Filled in on a copy, so the calls held in the field keep their placeholders.
    std::vector<ButtonCall> calls = onValueChanged;
    for (auto& c : calls) {
        if (!c.args.empty()) c.args.back() = Value(isOn);
    }
    runCalls(std::move(calls), *this, "onValueChanged");
}

bool Toggle::press() {
    if (!isAttached() || !isActiveAndEnabled() || !interactable) return false;
    setIsOn(!isOn);
    return true;
}

void Toggle::onPointerClick(const PointerEventData&) {
    press();
}

namespace {
constexpr float kInset = 5.0f;
}  // namespace

void Toggle::place() {
    if (RectTransform* k = knob.tryGet()) {
        float x = isOn ? 1.0f : 0.0f;
        // Read before the anchors and pivot change, since both shift the point it is measured
        // from.
        vec2 at = k->anchoredPosition();
        k->anchorMin = vec2(x, k->anchorMin.y);
        k->anchorMax = vec2(x, k->anchorMax.y);
        // The pivot follows the anchor, so the knob's own edge meets the track's end: right edge
        // when on, left edge when off.
        k->pivot = vec2(x, k->pivot.y);
        // A small inset keeps the knob inside the track's rounded end.
        k->setAnchoredPosition(vec2(isOn ? -kInset : kInset, at.y));
    }
    if (Graphic* g = track.tryGet()) g->color = isOn ? onColor : offColor;
}

}  // namespace tobbin

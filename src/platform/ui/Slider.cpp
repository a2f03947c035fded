/*
 * Turns a press or drag along the bar into a value and shows it through the anchors of the fill
 * and the handle. Pointer events pass through follow() to setValue(), which limits the value,
 * places the parts and then runs the calls. pointer_ holds the id of the one pointer in control,
 * or -1 for none. A value read from data waits for awake(), which limits and shows it without
 * running calls.
 */
#include "platform/ui/Slider.h"

#include <algorithm>
#include <cmath>

#include "platform/core/Log.h"
#include "platform/core/Registration.h"
#include "platform/render/FieldCheck.h"

namespace tobbin {

TOBBIN_REGISTER(Slider) {
    t.field("minValue", &Slider::minValue);
    t.field("maxValue", &Slider::maxValue);
    // Read from data, the value is only shown; set later (the console), it moves the slider as a finger
    // would.
    t.property<float>(
        "value", [](Slider& s) { return s.value; },
        [](Slider& s, float v) { s.isAwake() ? s.setValue(v) : void(s.value = v); });
    t.field("wholeNumbers", &Slider::wholeNumbers);
    t.field("interactable", &Slider::interactable);
    t.field("fillRect", &Slider::fillRect);
    t.field("handleRect", &Slider::handleRect);
    t.field("normalColor", &Slider::normalColor);
    t.field("pressedColor", &Slider::pressedColor);
    t.field("onValueChanged", &Slider::onValueChanged);
    t.field("onRelease", &Slider::onRelease);
    t.op("setValue", &Slider::setValue);
}

namespace {
// Every call's last argument becomes the value; a call written without arguments runs as written.
std::vector<ButtonCall> withValue(std::vector<ButtonCall> calls, float v) {
    for (auto& c : calls) {
        if (!c.args.empty()) c.args.back() = Value(v);
    }
    return calls;
}
}  // namespace

void Slider::awake() {
    awake_ = true;
    // Negated so that a NaN limit is caught as well. Equal limits are replaced too: 5 and 5 become
    // 5 and 6.
    if (!(maxValue > minValue)) {
        reportBadField(*this, "maxValue",
                       str("must be above minValue (", minValue, "); ", minValue + 1, " is used"));
        maxValue = minValue + 1.0f;
    }
    value = held(value);
    place();
}

float Slider::held(float v) const {
    if (!(v >= minValue)) v = minValue;  // NaN too
    v = std::min(v, maxValue);
    return wholeNumbers ? std::round(v) : v;
}

float Slider::normalizedValue() const {
    float span = maxValue - minValue;
    return span > 0.0f ? std::clamp((value - minValue) / span, 0.0f, 1.0f) : 0.0f;
}

void Slider::setValueWithoutNotify(float v) {
    value = held(v);
    place();
}

void Slider::setValue(float v) {
    float next = held(v);
    // Compared after limiting, so dragging on past the end of the bar, or within one whole number,
    // runs no calls.
    if (next == value) return;
    value = next;
    place();
    runCalls(withValue(onValueChanged, value), *this, "onValueChanged");
}

void Slider::follow(vec2 screen) {
    auto* rt = getComponent<RectTransform>();
    if (!rt) return;
    UiRect r = rt->rect();
    if (!(r.size.x > 0.0f)) return;
    // On a bar 200 wide with its pivot at 0.5, r.min.x is -100. A point at local x 50 gives t =
    // 150 / 200 = 0.75, which is 7.5 between limits 0 and 10.
    float t = std::clamp((rt->screenToLocal(screen).x - r.min.x) / r.size.x, 0.0f, 1.0f);
    setValue(minValue + t * (maxValue - minValue));
}

void Slider::onPointerDown(const PointerEventData& e) {
    // The first pointer keeps control until it lifts; a second finger is ignored.
    if (!interactable || pointer_ != -1) return;
    pointer_ = e.pointerId;
    follow(e.position);
}

void Slider::onDrag(const PointerEventData& e) {
    if (e.pointerId == pointer_) follow(e.position);
}

void Slider::onPointerUp(const PointerEventData& e) {
    if (e.pointerId != pointer_) return;
    // Cleared before the calls run, so held() is already false for them.
    pointer_ = -1;
    runCalls(withValue(onRelease, value), *this, "onRelease");
}

void Slider::onDisable() {
    pointer_ = -1;
}

void Slider::place() {
    float t = normalizedValue();
    if (RectTransform* f = fillRect.tryGet()) {
        f->anchorMin = vec2(0.0f, f->anchorMin.y);
        f->anchorMax = vec2(t, f->anchorMax.y);
    }
    if (RectTransform* h = handleRect.tryGet()) {
        // Read before the anchors change, because it is measured from the anchor point. Only y is
        // kept.
        vec2 at = h->anchoredPosition();
        h->anchorMin = vec2(t, h->anchorMin.y);
        h->anchorMax = vec2(t, h->anchorMax.y);
        h->setAnchoredPosition(vec2(0.0f, at.y));
    }
}

void Slider::lateUpdate() {
    RectTransform* h = handleRect.tryGet();
    if (!h) return;
    if (auto* g = h->getComponent<Graphic>()) g->setTint(held() ? pressedColor : normalColor);
}

}  // namespace tobbin

/*
 * Pulses an element's scale, and its opacity when fadeAmount is above 0, computing each frame from
 * the values stored on enabling, so changes do not build up; disabling writes those values back.
 */
#include "platform/ui/TextAnimation.h"

#include <cmath>

#include "platform/core/Registration.h"
#include "platform/core/Time.h"
#include "platform/ui/Graphic.h"

namespace tobbin {

TOBBIN_REGISTER(TextAnimation) {
    t.field("speed", &TextAnimation::speed);
    t.field("scaleAmount", &TextAnimation::scaleAmount);
    t.field("fadeAmount", &TextAnimation::fadeAmount);
}

void TextAnimation::onEnable() {
    baseScale_ = transform().localScale();
    if (auto* g = getComponent<Graphic>()) baseAlpha_ = g->color.w;
    phase_ = 0.0f;
}

void TextAnimation::onDisable() {
    if (!isAttached()) return;
    transform().setLocalScale(baseScale_);
    if (auto* g = getComponent<Graphic>()) g->color.w = baseAlpha_;
}

void TextAnimation::update() {
    phase_ += Time::unscaledDeltaTime();
    float s = 0.5f - 0.5f * std::cos(2.0f * kPi * speed * phase_);  // 0 → 1 → 0, easing at the ends
    transform().setLocalScale(baseScale_ * (1.0f + scaleAmount * s));
    if (fadeAmount > 0.0f) {
        // With fadeAmount 0.4 the opacity runs from 0.6 of the stored alpha at s = 0 to all of it
        // at s = 1.
        if (auto* g = getComponent<Graphic>()) g->color.w = baseAlpha_ * (1.0f - fadeAmount * (1.0f - s));
    }
}

}  // namespace tobbin

/*
 * Compares the left-handed setting with mirrored_ at the start and on every update, and flips the
 * listed controls when the two differ. A flip is its own inverse, so the same code leads into the
 * mirrored layout and back.
 */
#include "game/flow/HandedLayout.h"

#include "game/flow/GameSettings.h"
#include "platform/core/Log.h"
#include "platform/core/Registration.h"
#include "platform/render/FieldCheck.h"

namespace tobbin {

TOBBIN_REGISTER(HandedLayout) {
    t.field("mirrored", &HandedLayout::mirrored);
    t.field("orderedPairs", &HandedLayout::orderedPairs);
    t.property<bool>(
        "isMirrored", [](HandedLayout& h) { return h.isMirrored(); },
        [](HandedLayout&, bool) { throw std::invalid_argument("isMirrored follows the settings"); });
}

namespace {
// Anchors from 0 to 0.25 become 0.75 to 1, and a position of 100 becomes -100.
void mirror(RectTransform& r) {
    vec2 at = r.anchoredPosition();
    // Copies are needed because anchorMin is overwritten before anchorMax is worked out from its
    // old value.
    vec2 lo = r.anchorMin, hi = r.anchorMax;
    r.anchorMin.x = 1.0f - hi.x;
    r.anchorMax.x = 1.0f - lo.x;
    r.pivot.x = 1.0f - r.pivot.x;
    r.setAnchoredPosition(vec2(-at.x, at.y));
}
}  // namespace

void HandedLayout::start() {
    if (orderedPairs.size() % 2 != 0)
        reportBadField(*this, "orderedPairs", "holds an odd number of controls; the last one is left out");
    follow();
}

void HandedLayout::update() {
    follow();
}

void HandedLayout::follow() {
    if (settings::current().leftHanded != mirrored_) flip();
}

void HandedLayout::flip() {
    mirrored_ = !mirrored_;
    for (auto& ref : mirrored) {
        if (RectTransform* r = ref.tryGet()) mirror(*r);
    }
    // Mirrored, the pair's left one is on the right: they exchange places, each keeping its anchors.
    for (size_t i = 0; i + 1 < orderedPairs.size(); i += 2) {
        RectTransform* a = orderedPairs[i].tryGet();
        RectTransform* b = orderedPairs[i + 1].tryGet();
        // With one of the two missing, the other is not mirrored either.
        if (!a || !b) continue;
        mirror(*a);
        mirror(*b);
        // Both positions are read before either is written, or the exchange would lose one.
        vec2 pa = a->anchoredPosition(), pb = b->anchoredPosition();
        a->setAnchoredPosition(pb);
        b->setAnchoredPosition(pa);
    }
}

}  // namespace tobbin

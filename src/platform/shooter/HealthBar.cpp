/*
 * Each frame, copies the target's health fraction into an Image; with no target or no Health the
 * bar is empty.
 */
#include "platform/shooter/HealthBar.h"

#include "platform/core/Registration.h"
#include "platform/shooter/Health.h"
#include "platform/ui/Image.h"

namespace tobbin {

void HealthBar::update() {
    Image* image = fill.tryGet();
    // A fill that was set but no longer resolves gets no fallback.
    if (!image && !fill.wasSet()) image = getComponent<Image>();
    GameObject* who = target.tryGet();
    Health* h = who ? Health::of(*who) : nullptr;
    if (image) image->fillAmount = h ? h->fraction() : 0.0f;
}

TOBBIN_REGISTER(HealthBar) {
    t.field("target", &HealthBar::target);
    t.field("fill", &HealthBar::fill);
}

}  // namespace tobbin

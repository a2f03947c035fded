/*
 * Forwards a hit on a body part to the character's Health, with the damage multiplied for that
 * part.
 */
#include "platform/shooter/HitZone.h"

#include "platform/core/Registration.h"
#include "platform/shooter/Health.h"

namespace tobbin {

void HitZone::awake() {
    if (!health.wasSet()) {
        GameObject* parent = gameObject().parent();
        Health* found = getComponent<Health>();
        // The object's own Health wins; only without one does the search go up from the parent.
        if (!found && parent) found = parent->getComponentInParent<Health>();
        if (found)
            health = found;
        else
            Log::error(str(describe(), ": field 'health' is unset and no Health is above it"));
    }
}

void HitZone::OnHit(const Value& message) {
    const HitRecord* hit = HitRecord::from(message);
    Health* h = health.tryGet();
    if (!hit || !h) return;
    // The Health on this very object takes the message itself.
    if (&h->gameObject() == &gameObject()) return;
    // Scales a copy, because the message points at the sender's record: 20 damage with a
    // multiplier of 2.5 lands as 50.
    HitRecord scaled = *hit;
    scaled.damage *= damageMultiplier;
    h->takeHit(scaled);
}

TOBBIN_REGISTER(HitZone) {
    t.field("health", &HitZone::health);
    t.field("damageMultiplier", &HitZone::damageMultiplier);
    t.op("OnHit", &HitZone::OnHit);
}

}  // namespace tobbin

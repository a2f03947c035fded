/*
 * Answers life questions by looking up the Health anew on each call, so no pointer is kept.
 */
#include "platform/shooter/Combatant.h"

#include "platform/core/Registration.h"
#include "platform/shooter/Health.h"

namespace tobbin {

Health* Combatant::health() const {
    return Health::of(gameObject());
}

bool Combatant::isAlive() const {
    Health* h = health();
    return !h || h->isAlive();
}

TOBBIN_REGISTER(Combatant) {
    t.field("side", &Combatant::side);
    // The setter does nothing, so a write to "alive" is ignored.
    t.property<bool>(
        "alive", [](Combatant& c) { return c.isAlive(); }, [](Combatant&, bool) {});
}

}  // namespace tobbin

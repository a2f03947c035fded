/*
 * Sends a noise from this object's position to the active enemy brains in the character roster
 * that lie within range, naming who made it.
 */
#include "platform/shooter/AlertEmitter.h"

#include "platform/core/Registration.h"
#include "platform/shooter/CharacterRoster.h"
#include "platform/shooter/Combatant.h"
#include "platform/shooter/EnemyBrain.h"

namespace tobbin {

void AlertEmitter::onEnable() {
    if (emitOnEnable) emit();
}

void AlertEmitter::emit() {
    Combatant* from = generator.tryGet();
    // The fallback applies only when no generator was set; one that was set but no longer resolves
    // is passed on as null.
    if (!from && !generator.wasSet()) from = getComponent<Combatant>();
    vec3 at = transform().position();
    // Counts alerts sent, even when no brain hears them.
    alertsSent = saturatingAdd(alertsSent, 1);
    for (auto& c : CharacterRoster::all()) {
        if (c.object == &gameObject()) continue;
        auto* brain = c.object->getComponent<EnemyBrain>();
        if (!brain || !brain->isActiveAndEnabled()) continue;
        // The limit is inclusive: at range 25, a brain exactly 25 away still hears it.
        if (glm::length(c.object->transform().position() - at) > range) continue;
        brain->hearAlert(at, from);
    }
}

TOBBIN_REGISTER(AlertEmitter) {
    t.field("range", &AlertEmitter::range);
    t.field("generator", &AlertEmitter::generator);
    t.field("emitOnEnable", &AlertEmitter::emitOnEnable);
    t.field("alertsSent", &AlertEmitter::alertsSent);
    t.op("emit", &AlertEmitter::emit);
}

}  // namespace tobbin

#pragma once
// Makes noise enemies react to: a gunshot, an explosion. An alert reaches every enemy brain
// within `range`, which then goes looking for the one who made it (the generator).

#include "platform/core/Component.h"

namespace tobbin {

class Combatant;

class AlertEmitter : public Component {
public:
    void onEnable() override;
    // Sends an alert from this object's position now.
    void emit();

    float range = 25.0f;
    Ref<Combatant> generator;   // who made the noise; unset: the Combatant on this object, if any
    bool emitOnEnable = false;  // an explosion effect alerts as soon as it appears
    int alertsSent = 0;
};

}  // namespace tobbin

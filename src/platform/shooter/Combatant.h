#pragma once
// The actor of a character: which side it fights for. Characters of the same side do not
// shoot each other; enemy brains pick their targets among the other sides.

#include "platform/core/Component.h"

namespace tobbin {

class Health;

class Combatant : public Component {
public:
    // Alive while the character's Health is (a character without one counts as alive).
    bool isAlive() const;
    bool isEnemyOf(const Combatant& other) const { return side != other.side; }
    Health* health() const;

    int side = 0;  // 0 the hero's side; enemies use 1
};

}  // namespace tobbin

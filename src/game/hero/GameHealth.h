#pragma once
// A character's health that tells the level what each death means: the hero's (isPlayer) fails
// the level, anyone else's counts one more kill toward its goal. Every death notification reports.
// A level's content may take a fighter out of the count (a guard whose death is not the mission).
// Each landed hit is shown: the level's screen hears of it (hit markers, the hero's wound arc and
// jolt), and a living body other than the hero's flinches.

#include "platform/shooter/Health.h"

namespace tobbin {

class GameHealth : public Health {
public:
    bool countsForLevel = true;  // off: his death is not one of the level's progress events

protected:
    void onDeathNotification() override;
    void onHitTaken(const HitRecord& hit) override;
};

}  // namespace tobbin

#pragma once
// A character's health that tells the level what each death means: the hero's (isPlayer) fails
// the level, anyone else's counts one more kill toward its goal. Every death notification reports.
// Each landed hit is shown: the level's screen hears of it (hit markers, the hero's wound arc and
// jolt), and a living body other than the hero's flinches.

#include "platform/shooter/Health.h"

namespace tobbin {

class GameHealth : public Health {
protected:
    void onDeathNotification() override;
    void onHitTaken(const HitRecord& hit) override;
};

}  // namespace tobbin

#pragma once
// A character's health that tells the level what each death means: the hero's (isPlayer) fails
// the level, anyone else's counts one more kill toward its goal. Every death notification reports.

#include "platform/shooter/Health.h"

namespace tobbin {

class GameHealth : public Health {
protected:
    void onDeathNotification() override;
};

}  // namespace tobbin

#include "game/flow/LevelStats.h"

#include "platform/core/Registration.h"
#include "platform/render/FieldCheck.h"

namespace tobbin {

TOBBIN_REGISTER(LevelStats) {
    t.field("cashReward", &LevelStats::cashReward);
    t.field("mainObjectives", &LevelStats::mainObjectives);
}

void LevelStats::awake() {
    // A negative reward would take money from the player for winning.
    if (cashReward < 0) {
        reportBadField(*this, "cashReward", "must not be negative; 0 is used");
        cashReward = 0;
    }
}

}  // namespace tobbin

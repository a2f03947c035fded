#include "game/flow/MissionCounter.h"

#include <algorithm>

#include "game/flow/GameManager.h"
#include "platform/core/Registration.h"
#include "platform/ui/Text.h"

namespace tobbin {

TOBBIN_REGISTER(MissionCounter) {
    t.field("label", &MissionCounter::label);
    t.field("caption", &MissionCounter::caption);
}

void MissionCounter::lateUpdate() {
    Text* text = label.tryGet();
    if (!text) text = getComponent<Text>();
    GameManager* gm = GameManager::instance.get();
    if (!text || !gm || !gm->isAttached()) return;
    int goal = GameManager::goalOf(gm->runningLevel());
    int count = std::clamp(gm->enemyCount, 0, goal);
    if (count == shownCount_ && goal == shownGoal_) return;
    shownCount_ = count, shownGoal_ = goal;
    text->text = goal > 0 ? caption + " " + std::to_string(count) + " / " + std::to_string(goal) : "";
}

}  // namespace tobbin

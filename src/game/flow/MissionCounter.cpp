/*
 * Rebuilds the HUD text from the game manager's count and the running level's goal, and does
 * nothing while the text or an attached manager is missing.
 */
#include "game/flow/MissionCounter.h"

#include <algorithm>
#include <string>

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
    // With a goal of 4, a count of 5 is shown as "4 / 4"; a goal of 0 empties the label.
    std::string shown = goal > 0 ? caption + " " + std::to_string(count) + " / " + std::to_string(goal) : "";
    if (text->text != shown) text->text = shown;
}

}  // namespace tobbin

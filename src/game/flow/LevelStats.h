#pragma once
// What one level's content group pays when the level is won, and the objective markers the level
// controller switches on while it runs.

#include <vector>

#include "platform/core/Component.h"

namespace tobbin {

class LevelStats : public Component {
public:
    void awake() override;

    int cashReward = 0;
    std::vector<Ref<GameObject>> mainObjectives;
};

}  // namespace tobbin

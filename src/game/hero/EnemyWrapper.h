#pragma once
// On each enemy: once his health has run out, his body is taken away 5 seconds later. The hero's
// own health never triggers it. While the player reads the mission's briefing, and once the level
// is decided, the enemy's brain is held: shot at behind the briefing panel, the hero started a
// level already hurt, and shot dead behind the win screen he would have lost a won level's feel.

#include "platform/core/Component.h"

namespace tobbin {

class EnemyWrapper : public Component {
public:
    static constexpr float kRemoveDelay = 5.0f;

    void update() override;
    void DestoryEnemy();

private:
    void holdWhileOutOfPlay();
    // The removal is asked for once, in the first frame the enemy is seen dead.
    bool scheduled_ = false;
    bool held_ = false;
};

}  // namespace tobbin

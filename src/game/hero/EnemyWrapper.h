#pragma once
// On each enemy: once his health has run out, his body is taken away 5 seconds later. The hero's
// own health never triggers it.

#include "platform/core/Component.h"

namespace tobbin {

class EnemyWrapper : public Component {
public:
    static constexpr float kRemoveDelay = 5.0f;

    void update() override;
    void DestoryEnemy();

private:
    // The removal is asked for once, in the first frame the enemy is seen dead.
    bool scheduled_ = false;
};

}  // namespace tobbin

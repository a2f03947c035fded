#pragma once
// A stand-in pedestrian's whole mind: walk to a random point of the walkable mesh near by, and
// when there (or when no way leads there), pick another. The city's real pedestrians replace the
// template that uses it; it only keeps the spawner's pedestrian half, its limits and counters
// alive and visible until then.

#include "platform/core/Component.h"

namespace tobbin {

class StandInWalker : public Component {
public:
    void start() override;
    // Called by name twice a second: a new destination when the last one is reached.
    void Think();

    float range = 30.0f;
    float arrived = 1.5f;

private:
    void pick();
    int tries_ = 0;
};

}  // namespace tobbin

#pragma once
// A lamp post showing the light of one road node with its red, yellow and green lamps. Far from
// the hero all three lamps are off.

#include "game/population/Node.h"

namespace tobbin {

class TrafficLight : public Component {
public:
    // Lamps are lit only while the hero reference point is this close to the node (inclusive).
    static constexpr float kLampRange = 500.0f;

    void start() override;
    void update() override;

    Ref<Transform> currentNode;
    Ref<GameObject> redLight, yellowLight, greenLight;
    Ref<Node> nodeComponent;

private:
    void show(GameObject* lit);
    bool warnedNoHero_ = false;
};

}  // namespace tobbin

#pragma once
// One road chain: the parent object whose children, in order, are the chain's nodes "1" … "N".
// When it first runs it hands the road mode of node "1" to every node of the chain.

#include "game/population/Node.h"

namespace tobbin {

class VehiclePath : public Component {
public:
    void start() override;

    vec4 pathColor{1.0f, 0.5f, 0.0f, 1.0f};
    Ref<Node> nodeComponent;
    Ref<Transform> firstNode;
};

}  // namespace tobbin

#pragma once
// One waypoint of a road chain. It knows the waypoint before and after it, the half-width of the
// road band round it, the road mode of its chain and the light its junction gives it.
//
// Road nodes sit on layer kRoadNodeLayer with a trigger collider, so that the spawner finds them
// with a sphere overlap on that layer alone.

#include <string>

#include "platform/core/Component.h"

namespace tobbin {

enum class TrafficMode : int32_t { Go = 1, Wait = 2, Stop = 3 };

// The physics layer of every road node's trigger collider.
inline constexpr int kRoadNodeLayer = 20;

class Node : public Component {
public:
    void awake() override;

    Ref<Transform> previousNode;
    Ref<Transform> nextNode;
    float widthDistance = 5.0f;
    vec4 nodeColor{0.0f, 1.0f, 0.0f, 1.0f};
    TrafficMode trafficMode = TrafficMode::Go;
    std::string nodeState;
    std::string mode = "OneWay";
    std::string parentPath;
    bool firistNode = false;
    bool lastNode = false;
    bool trafficNode = false;
};

}  // namespace tobbin

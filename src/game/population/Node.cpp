#include "game/population/Node.h"

#include "game/population/WaysControl.h"
#include "platform/core/Registration.h"

namespace tobbin {

TOBBIN_REGISTER_ENUM(TrafficMode, {{"Go", 1}, {"Wait", 2}, {"Stop", 3}});

TOBBIN_REGISTER(Node) {
    t.field("previousNode", &Node::previousNode);
    t.field("nextNode", &Node::nextNode);
    t.field("widthDistance", &Node::widthDistance);
    t.field("nodeColor", &Node::nodeColor);
    t.field("trafficMode", &Node::trafficMode);
    t.field("nodeState", &Node::nodeState);
    t.field("mode", &Node::mode);
    t.field("parentPath", &Node::parentPath);
    t.field("firistNode", &Node::firistNode);
    t.field("lastNode", &Node::lastNode);
    t.field("trafficNode", &Node::trafficNode);
}

void Node::awake() {
    // A broken link stays in the network: a car driving towards it simply finds no next target.
    if (!previousNode)
        Log::error("previousNode is missing on : " + parentPath + " Node " + gameObject().name());
    if (!nextNode) {
        Log::error("NextNode is missing on : " + parentPath + " Node " + gameObject().name());
        return;
    }
    // Cars read this to know whether the chain runs into a junction at its far end.
    nodeState = nextNode->gameObject().getComponent<WaysControl>() ? "NextPoint" : "PreviousPoint";
}

}  // namespace tobbin

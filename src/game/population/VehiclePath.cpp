#include "game/population/VehiclePath.h"

#include "platform/core/Registration.h"

namespace tobbin {

TOBBIN_REGISTER(VehiclePath) {
    t.field("pathColor", &VehiclePath::pathColor);
    t.field("nodeComponent", &VehiclePath::nodeComponent);
    t.field("firstNode", &VehiclePath::firstNode);
}

void VehiclePath::start() {
    // Every junction has written its exits' modes by now (they do it when created), so node "1"
    // already carries the mode the whole chain drives by.
    GameObject& self = gameObject();
    if (self.childCount() == 0) return;
    firstNode = Ref<Transform>(&self.child(0)->transform());
    Node* first = self.child(0)->getComponent<Node>();
    if (!first) {
        Log::error("VehiclePath " + self.path() + ": first child '" + self.child(0)->name() +
                   "' has no Node");
        return;
    }
    const std::string chainMode = first->mode;
    for (auto& child : self.children()) {
        Node* node = child->getComponent<Node>();
        if (!node) {
            Log::error("VehiclePath " + self.path() + ": child '" + child->name() + "' has no Node");
            continue;
        }
        nodeComponent = Ref<Node>(node);
        node->mode = chainMode;
    }
}

}  // namespace tobbin

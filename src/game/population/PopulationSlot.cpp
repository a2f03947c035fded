#include "game/population/PopulationSlot.h"

#include <algorithm>

#include "game/population/AIContoller.h"
#include "platform/core/Registration.h"

namespace tobbin {

TOBBIN_REGISTER(PopulationSlot) {
    t.field("human", &PopulationSlot::human);
    t.field("vehicle", &PopulationSlot::vehicle);
    t.field("registry", &PopulationSlot::registry);
}

void PopulationSlot::onDestroy() {
    if (released_) return;
    released_ = true;
    AIContoller* r = registry.tryGet();
    if (!r) return;  // the registry went first (the scene is closing): nothing left to count
    if (human) r->currentHumans = std::max(0, r->currentHumans - 1);
    if (vehicle) r->currentVehicles = std::max(0, r->currentVehicles - 1);
}

}  // namespace tobbin

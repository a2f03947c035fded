#pragma once
// A place the hero must reach: when the player's object (the hero on foot, or the vehicle he
// drives) comes within `radius` of it, the level counts `worth` progress events, once. A zone that
// needs a vehicle takes no notice of the hero on foot: a briefcase is brought back by car. A
// countdown (Countdown) may race against it.

#include "platform/core/Component.h"

namespace tobbin {

class DropZone : public Component {
public:
    void awake() override;
    void update() override;

    float radius = 8.0f;  // metres, measured flat
    bool needsVehicle = false;
    int worth = 1;           // progress events counted on arrival
    bool hideOnArrival = true;  // the marker goes once its errand is done
    bool reached = false;

    // Whether the level's player object stands at the zone now, by the zone's own rules.
    bool playerInside() const;
};

}  // namespace tobbin

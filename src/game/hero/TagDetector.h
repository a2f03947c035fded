#pragma once
// The detector that travels with whatever the player controls (the hero on foot, the car he
// drives): pedestrians that come into its trigger volume wake up and walk, those that leave it go
// to sleep, and driving or walking into the level-8 item takes it.

#include "platform/core/Component.h"

namespace tobbin {

class Collider;

class TagDetector : public Component {
public:
    static constexpr int kPedestrianLayer = 19;
    static constexpr const char* kLevel8Tag = "Level8Pick";

    void onTriggerEnter(Collider& other) override;
    void onTriggerExit(Collider& other) override;
};

// Puts the hero back on foot through the vehicle manager, if there is one that knows how.
void leaveVehicleIfDriving();

}  // namespace tobbin

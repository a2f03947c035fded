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
    // The detector's trigger volume lies on layer 2 (rays pass it by), and meets neither the items
    // (layer 11: a body takes an item by touching it, not from the detector's distance), nor the
    // city's static geometry (layer 0), the vehicles and road nodes (layer 20) or the other
    // volumes of layer 2 (the pedestrians' reaction zones), which it has nothing to do with.
    static constexpr int kVolumeLayer = 2;
    static constexpr int kItemLayer = 11;

    void awake() override;
    void onTriggerEnter(Collider& other) override;
    void onTriggerExit(Collider& other) override;
};

// Puts the hero back on foot through the vehicle manager, if there is one that knows how.
void leaveVehicleIfDriving();

}  // namespace tobbin

#pragma once
// The detector that travels with whatever the player controls (the hero on foot, the car he
// drives): pedestrians that come into its trigger volume wake up and walk, those that leave it go
// to sleep, and driving or walking into the level-8 item takes it.
//
// It brings its own volume: a trigger sphere of volumeRadius on a child object of its own, made
// when the detector wakes, switched with it and removed with it, so that boarding only has to add
// a TagDetector to the car and remove it again.

#include "platform/core/Component.h"

namespace tobbin {

class Collider;

class TagDetector : public Component {
public:
    static constexpr int kPedestrianLayer = 19;
    static constexpr const char* kLevel8Tag = "Level8Pick";
    // The in-level banner that says the briefcase is found.
    static constexpr size_t kBriefcaseBanner = 3;
    // The detector's trigger volume lies on layer 2 (rays pass it by), and meets neither the items
    // (layer 12: a body takes an item by touching it, not from the detector's distance), nor the
    // city's static geometry (layer 0), the limp bodies (the ragdolls' layer), the vehicles and
    // road nodes (layer 20) or the other volumes of layer 2 (the pedestrians' reaction zones),
    // which it has nothing to do with.
    static constexpr int kVolumeLayer = 2;
    static constexpr int kItemLayer = 12;

    static constexpr const char* kVolumeName = "DetectorVolume";

    void awake() override;
    void onEnable() override;
    void onDisable() override;
    void onDestroy() override;
    void onTriggerEnter(Collider& other) override;
    void onTriggerExit(Collider& other) override;

    // How far pedestrians walk round the player.
    float volumeRadius = 45.0f;
    Ref<GameObject> volume;
};

// Puts the hero back on foot through the vehicle manager, if there is one that knows how.
void leaveVehicleIfDriving();

}  // namespace tobbin

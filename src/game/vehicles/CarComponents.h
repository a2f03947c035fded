#pragma once
// What boarding needs to know about a car or a motorbike, on its root object: where the hero
// stands to get in (the handle), the driver's door, the seat, the chase camera's settings for
// this vehicle, and the computer driver figure, which sits in the seat until the hero takes over.

#include <vector>

#include "platform/audio/AudioClip.h"
#include "platform/core/Component.h"
#include "platform/core/Registration.h"

namespace tobbin {

// How the chase camera follows this vehicle, and the fixed views it can be switched to.
struct CameraViewSetting {
    std::vector<Ref<Transform>> cameraViews;
    float distance = 5.0f;
    float height = 1.0f;
    float Angle = 20.0f;
};

// Shared by cars and bikes: the seat, the handle, the driver figure and the camera settings.
class VehicleSeat : public Component {
public:
    void update() override;
    // A hero riding on the seat is put on his feet before the vehicle goes.
    void onDestroy() override;

    Ref<Transform> handleTrigger;
    Ref<Transform> sitPoint;
    Ref<Transform> driver;  // the computer driver, or none
    Ref<GameObject> ragdollPlayer;
    Ref<Transform> ragdollPoint;
    std::vector<AudioClipRef> deathSoundClips;
    CameraViewSetting cameraViewSetting;
    bool driving = true;  // the computer driver sits in it; false once the hero climbs in

protected:
    // Where the figure goes as it leaves: the car's driver steps out by the handle first.
    virtual bool driverLeavesByTheHandle() const = 0;
    // The computer driver leaves the vehicle limp, pushed by `push` (units per second).
    void throwOutDriver(Transform& figure, const vec3& push);
};

class CarComponents : public VehicleSeat {
public:
    Ref<Transform> door;
    Ref<GameObject> myPlayer;

protected:
    bool driverLeavesByTheHandle() const override { return true; }
};

class BikeComponents : public VehicleSeat {
public:
    // The bike blows up under its computer rider: he is flung up and away from `blastCentre`,
    // no longer part of the bike, and falls limp.
    void throwRiderClear(vec3 blastCentre);

    Ref<GameObject> player;

protected:
    bool driverLeavesByTheHandle() const override { return false; }
};

}  // namespace tobbin

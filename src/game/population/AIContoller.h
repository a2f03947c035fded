#pragma once
// The city's population registry: the one component every city component reaches through its
// class-wide `manager`. Its `player` transform is the hero reference point from which the city's
// distance rules are measured: the third-person camera, not the hero's body.

#include <string>
#include <vector>

#include "platform/core/Component.h"
#include "platform/core/Registration.h"
#include "game/vehicles/camera/VehicleCamera.h"
#include "platform/shooter/FollowCamera.h"

namespace tobbin {

class AIContoller : public Component {
public:
    static inline Instance<AIContoller> manager;

    void awake() override;
    // The debug overlay, while showStatus is on.
    void onGui() override;

    // Called by name once a second: the debug reload key and the frame-rate sample.
    void repeating();
    // The debug overlay's three lines, top to bottom.
    std::string vehiclesLabel() const;
    std::string humansLabel() const;
    std::string fpsLabel() const;

    bool showStatus = true;
    // The R key's scene reload is a developer's aid: the shipped game scene switches it off,
    // because R is also the gun's reload and a press must never throw away a run.
    bool debugReload = true;
    int maxVehicles = 8;
    int maxHumans = 8;
    Ref<VehicleCamera> vehicleCamera;
    Ref<FollowCamera> playerCamera;
    std::vector<TemplateRef> vehicleTemplates;
    std::vector<TemplateRef> humanTemplates;
    int currentVehicles = 0;
    int currentHumans = 0;
    Ref<Transform> player;
    int frameCount = 0;
    float dt = 0.0f;
    float fps = 0.0f;
    float updateRate = 10.0f;
};

}  // namespace tobbin

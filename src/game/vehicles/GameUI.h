#pragma once
// The driving display and the switch between the two control panels: while the chase camera is
// on, the tachometer (needle, boost bar, speed and gear) and the driving panel with its get-out
// button show; on foot, the on-foot panel does. The full-screen map hides both panels.

#include <vector>

#include "platform/core/Component.h"
#include "platform/core/Registration.h"

namespace tobbin {

class AIVehicle;
class Image;
class Text;

struct Panels {
    Ref<GameObject> tachometer;
    Ref<GameObject> bigMap;
    Ref<GameObject> vehicleControl;
    Ref<GameObject> playerControl;
};

struct MapUI {};

struct VehicleUI {
    Ref<Image> tachometerNeedle;
    Ref<Image> barShiftGUI;
    Ref<Text> speedText;
    Ref<Text> gearText;
};

class GameUI : public Component {
public:
    void awake() override;
    void update() override;

    void ShowBigMap(bool active);
    // The gear as the dashboard shows it, and its colour.
    static std::string gearLabel(const AIVehicle& vehicle, int gear, vec4& color);

    Panels panels;
    MapUI mapUI;
    VehicleUI vehicleUI;
    Ref<Transform> player;
    Ref<Transform> camera;
    int gearst = 0;
    float thisAngle = -150.0f;
    Ref<AIVehicle> AIVehicleComponent;
    vec3 curPosBigMap{0.0f};
    Ref<GameObject> getOutBtn;
    // Other on-foot controls outside the on-foot panel (the weapon button, the ammo count), which
    // go and come back with it.
    std::vector<Ref<GameObject>> onFootOnly;

private:
    void ShowVehicleUI();
};

}  // namespace tobbin

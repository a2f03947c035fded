/*
 * Picks each frame between the driving and the on-foot controls and draws the dashboard of the
 * vehicle the chase camera follows. The choice rests on whether that camera, reached through the
 * AIContoller registry, is enabled. While it is, update calls ShowVehicleUI, which reads the
 * AIVehicle on the camera's target and turns its speed, gear, engine revs and boost into text, a
 * needle angle and a bar width. ShowBigMap hides or restores both control panels, and update
 * leaves them alone while the map object is active.
 */
#include "game/vehicles/GameUI.h"

#include <cmath>

#include "game/population/AIContoller.h"
#include "game/population/AIVehicle.h"
#include "game/vehicles/DriveVehicle.h"
#include "game/vehicles/camera/VehicleCamera.h"
#include "game/flow/GameManager.h"
#include "platform/shooter/FollowCamera.h"
#include "platform/ui/Image.h"
#include "platform/ui/Text.h"

namespace tobbin {

TOBBIN_REGISTER(Panels) {
    t.field("tachometer", &Panels::tachometer);
    t.field("bigMap", &Panels::bigMap);
    t.field("vehicleControl", &Panels::vehicleControl);
    t.field("playerControl", &Panels::playerControl);
}

TOBBIN_REGISTER(MapUI) {}

TOBBIN_REGISTER(VehicleUI) {
    t.field("tachometerNeedle", &VehicleUI::tachometerNeedle);
    t.field("barShiftGUI", &VehicleUI::barShiftGUI);
    t.field("speedText", &VehicleUI::speedText);
    t.field("gearText", &VehicleUI::gearText);
}

TOBBIN_REGISTER(GameUI) {
    t.field("panels", &GameUI::panels);
    t.field("mapUI", &GameUI::mapUI);
    t.field("vehicleUI", &GameUI::vehicleUI);
    t.field("player", &GameUI::player);
    t.field("camera", &GameUI::camera);
    t.field("gearst", &GameUI::gearst);
    t.field("thisAngle", &GameUI::thisAngle);
    t.field("AIVehicleComponent", &GameUI::AIVehicleComponent);
    t.field("curPosBigMap", &GameUI::curPosBigMap);
    t.field("getOutBtn", &GameUI::getOutBtn);
    t.field("onFootOnly", &GameUI::onFootOnly);
    t.op("ShowBigMap", &GameUI::ShowBigMap);
}

namespace {
const vec4 kGreen{0.35f, 0.95f, 0.40f, 1.0f};
const vec4 kRed{0.95f, 0.30f, 0.25f, 1.0f};
const vec4 kWhite{1.0f};

// Acts only on a real change of state, so update can ask for the same state every frame; an unset
// reference is skipped.
void show(const Ref<GameObject>& o, bool on) {
    if (GameObject* g = o.tryGet(); g && g->activeSelf() != on) g->setActive(on);
}
bool shown(const Ref<GameObject>& o) {
    GameObject* g = o.tryGet();
    return g && g->activeSelf();
}
VehicleCamera* chaseCamera() {
    AIContoller* registry = AIContoller::manager.get();
    return registry ? registry->vehicleCamera.tryGet() : nullptr;
}
// The hero rides a vehicle from his first step into it until he has left it.
bool heroInVehicle() {
    for (DriveVehicle* d : Runtime::get().scene().findObjectsOfType<DriveVehicle>())
        if (d->inVehicle()) return true;
    return false;
}
}  // namespace

void GameUI::awake() {
    if (AIContoller* registry = AIContoller::manager.get()) {
        if (FollowCamera* follow = registry->playerCamera.tryGet()) {
            camera = Ref<Transform>(&follow->transform());
            player = registry->player;
        }
    }
}

void GameUI::update() {
    // Without this return the next frame would bring back a panel that ShowBigMap has just hidden.
    // An unset bigMap counts as closed.
    if (shown(panels.bigMap)) return;
    VehicleCamera* chase = chaseCamera();
    if (chase && chase->enabled()) {
        ShowVehicleUI();
        show(panels.vehicleControl, true);
        // Whatever he drives, car or bike, the player must be able to get out of it.
        if (heroInVehicle()) show(getOutBtn, true);
        show(panels.playerControl, false);
        for (const auto& o : onFootOnly)
            show(o, false);
    } else {
        show(panels.tachometer, false);
        show(panels.vehicleControl, false);
        show(panels.playerControl, true);
        for (const auto& o : onFootOnly)
            show(o, true);
    }
}

// Sets the colour on every path, so the caller may pass one it has not filled in. An automatic
// shows a gear only above speed 1: gear 3 at speed 20 gives a green 3, gear 0 at 20 a red R, and
// either at 0.5 a white N. A manual ignores speed, and its neutral flag wins over the gear number.
std::string GameUI::gearLabel(const AIVehicle& v, int gear, vec4& color) {
    if (v.automaticGear) {
        if (gear >= 1 && v.vehicleSpeed > 1.0f) {
            color = kGreen;
            return std::to_string(gear);
        }
        if (v.vehicleSpeed > 1.0f) {
            color = kRed;
            return "R";
        }
        color = kWhite;
        return "N";
    }
    if (v.neutralGear) {
        color = kWhite;
        return "N";
    }
    if (gear == 0) {
        color = kRed;
        return "R";
    }
    color = kGreen;
    return std::to_string(gear);
}

void GameUI::ShowVehicleUI() {
    VehicleCamera* chase = chaseCamera();
    Transform* target = chase ? chase->target.tryGet() : nullptr;
    AIVehicle* v = target ? target->gameObject().getComponent<AIVehicle>() : nullptr;
    AIVehicleComponent = v;
    // With no vehicle on the target, the tachometer and its readings stay as they were last set.
    if (!v) return;
    show(panels.tachometer, true);
    gearst = v->currentGear;
    // The clamp keeps the conversion to int in range, and the fraction is dropped: 57.9 shows as
    // 57.
    if (Text* speed = vehicleUI.speedText.tryGet())
        speed->text = std::to_string(static_cast<int>(std::trunc(std::clamp(v->vehicleSpeed, -99999.0f, 99999.0f))));
    if (Text* gear = vehicleUI.gearText.tryGet()) {
        vec4 color;
        gear->text = gearLabel(*v, gearst, color);
        gear->color = color;
    }
    // 1000 rpm gives 50 - 175 = -125, so the needle is turned by +125 degrees; from 5300 rpm
    // upwards the angle stays at 90.
    thisAngle = std::clamp(v->motorRPM / 20.0f - 175.0f, -180.0f, 90.0f);
    if (Image* needle = vehicleUI.tachometerNeedle.tryGet())
        needle->transform().setLocalRotation(angleAxis(-thisAngle, kForward));
    // A powerShift of 40 scales the bar to 0.4 of its width.
    if (Image* bar = vehicleUI.barShiftGUI.tryGet())
        bar->transform().setLocalScale(vec3(std::clamp(v->powerShift / 100.0f, 0.0f, 1.0f), 1.0f, 1.0f));
}

// Does not switch the bigMap object itself. Passing false shows both panels at once, and the next
// update with the map closed leaves just the fitting one.
void GameUI::ShowBigMap(bool active) {
    if (panels.playerControl) show(panels.playerControl, !active);
    if (panels.vehicleControl) show(panels.vehicleControl, !active);
}

}  // namespace tobbin

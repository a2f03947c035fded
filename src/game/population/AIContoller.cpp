#include "game/population/AIContoller.h"

namespace tobbin {

TOBBIN_REGISTER(AIContoller) {
    t.field("showStatus", &AIContoller::showStatus);
    t.field("maxVehicles", &AIContoller::maxVehicles);
    t.field("maxHumans", &AIContoller::maxHumans);
    t.field("vehicleCamera", &AIContoller::vehicleCamera);
    t.field("playerCamera", &AIContoller::playerCamera);
    t.field("vehicleTemplates", &AIContoller::vehicleTemplates);
    t.field("humanTemplates", &AIContoller::humanTemplates);
    t.field("currentVehicles", &AIContoller::currentVehicles);
    t.field("currentHumans", &AIContoller::currentHumans);
    t.field("player", &AIContoller::player);
    t.field("frameCount", &AIContoller::frameCount);
    t.field("dt", &AIContoller::dt);
    t.field("fps", &AIContoller::fps);
    t.field("updateRate", &AIContoller::updateRate);
}

void AIContoller::awake() {
    // The hero reference point is the on-foot camera; without one, a point the scene names
    // itself is used, so the city's lights and traffic still have somewhere to measure from.
    if (playerCamera)
        player = Ref<Transform>(&playerCamera->transform());
    else if (!player)
        Log::error("AIContoller " + gameObject().path() +
                   ": playerCamera is not set; the city has no hero reference point");
    manager.set(this);
}

}  // namespace tobbin

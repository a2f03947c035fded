#include "game/population/AIContoller.h"

#include <cstdio>

#include "platform/input/Input.h"
#include "platform/ui/Gui.h"

namespace tobbin {

TOBBIN_REGISTER(AIContoller) {
    t.field("showStatus", &AIContoller::showStatus);
    t.field("debugReload", &AIContoller::debugReload);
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
    t.op("repeating", &AIContoller::repeating);
    t.instance(&AIContoller::manager);
    // The shared registry is reached like every other shared instance: AIContoller.manager.player.
    t.dynamicMember([](AIContoller&, std::string_view name) -> std::optional<Value> {
        if (name != "manager") return std::nullopt;
        return Value(ComponentValue{AIContoller::manager.get()});
    });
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
    invokeRepeating("repeating", 2.0f, 1.0f);
}

void AIContoller::repeating() {
    // Only a press in the very frame of this once-a-second call reloads: a debug aid, not a control.
    if (debugReload && Input::getKeyDown("R")) Runtime::get().reloadScene();
    if (!showStatus) return;
    // One frame sampled per call, so fps is the inverse of the mean sampled frame time.
    frameCount = saturatingAdd(frameCount, 1);
    dt += Time::deltaTime();
    if (updateRate > 0.0f && dt > 1.0f / updateRate) {
        fps = static_cast<float>(frameCount) / dt;
        frameCount = 0;
        dt -= 1.0f / updateRate;
    }
}

void AIContoller::onGui() {
    if (!showStatus) return;
    Gui::setColor(vec4(0.0f, 0.0f, 0.0f, 1.0f));
    Gui::label({{10.0f, 30.0f}, {200.0f, 20.0f}}, vehiclesLabel());
    Gui::label({{10.0f, 60.0f}, {200.0f, 20.0f}}, humansLabel());
    Gui::label({{10.0f, 100.0f}, {200.0f, 20.0f}}, fpsLabel());
}

std::string AIContoller::vehiclesLabel() const {
    return "Max Vehicles: " + std::to_string(currentVehicles) + "/" + std::to_string(maxVehicles);
}

std::string AIContoller::humansLabel() const {
    return "Max Humans: " + std::to_string(currentHumans) + "/" + std::to_string(maxHumans);
}

std::string AIContoller::fpsLabel() const {
    char text[32];
    std::snprintf(text, sizeof text, "FPS: %.1f", static_cast<double>(fps));
    return text;
}

}  // namespace tobbin

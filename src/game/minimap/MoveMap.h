#pragma once
// Drag panning of the big map: a finger (or the mouse) dragged across the map moves the big-map
// camera the other way over the ground plane, so the ground follows the finger. It sits on the
// big map's picture, which takes the presses. The camera's height never changes.
//
// Units: the drag counts in axis units as the camera drag of the touch controls does
// (`sensitivity` axis units per canvas unit of finger movement), and the camera moves `panSpeed`
// world units per axis unit.

#include "platform/core/Component.h"
#include "platform/math/Math.h"
#include "platform/ui/PointerHandler.h"

namespace tobbin {

class Camera;

class MoveMap : public Component, public PointerHandler {
public:
    void start() override;
    void onEnable() override;
    void onPointerDown(const PointerEventData& e) override;
    void onPointerStep(const PointerEventData& e) override;
    void onPointerUp(const PointerEventData& e) override;
    void onDisable() override;

    // Puts the camera over `centreOn` (the big map opens on the hero).
    void centre();

    Ref<Camera> bigMapView;
    vec3 offset{0.0f};                // the camera position when the drag began
    vec3 currentStartPosition{0.0f};  // the camera position when the map was first shown
    vec3 curScreenPoint{0.0f};        // the pan of the current drag
    float panSpeed = 25.0f;
    float sensitivity = 0.1f;
    Ref<Transform> centreOn;  // unset: the map opens where it was left
    // The ground (x, z) the camera may move over; an empty box leaves it free.
    vec2 limitMin{0.0f};
    vec2 limitMax{0.0f};

private:
    vec3 limited(vec3 position) const;
    int pointer_ = -1;
};

}  // namespace tobbin

#pragma once
// The camera drag area of the touch-control layer: a finger dragged across it feeds the named
// axes "Mouse X" and "Mouse Y" with its movement each frame (0 when it rests), as a mouse would.

#include <string>

#include "platform/core/Component.h"
#include "platform/ui/PointerHandler.h"

namespace tobbin {

class TouchDragArea : public Component, public PointerHandler {
public:
    void onPointerDown(const PointerEventData& e) override;
    void onPointerStep(const PointerEventData& e) override;
    void onPointerUp(const PointerEventData& e) override;
    void onDisable() override;

    std::string axisX = "Mouse X";
    std::string axisY = "Mouse Y";
    // Axis units per canvas unit of finger movement.
    float sensitivity = 0.1f;

private:
    int pointer_ = -1;
};

}  // namespace tobbin

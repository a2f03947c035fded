#pragma once
// What a UI component implements to receive pointer presses, drags and releases from the UI's
// event system (buttons, the touch controls, game components such as a map that pans by dragging).
// A pointer pressed on a handler stays with it until released, so each finger drives one control.

#include "platform/math/Math.h"

namespace tobbin {

struct PointerEventData {
    int pointerId = 0;
    vec2 position{0.0f};           // screen pixels from the bottom-left corner
    vec2 delta{0.0f};              // movement since the last event of this pointer
    vec2 pressPosition{0.0f};      // where it went down
    bool overPressTarget = false;  // on release: still over the handler it pressed
};

class PointerHandler {
public:
    virtual ~PointerHandler() = default;
    virtual void onPointerDown(const PointerEventData&) {}
    virtual void onDrag(const PointerEventData&) {}
    virtual void onPointerUp(const PointerEventData&) {}
    // Down and up on the same handler.
    virtual void onPointerClick(const PointerEventData&) {}
    // Every input step while one of its pointers is held, with that step's movement.
    virtual void onPointerStep(const PointerEventData&) {}
    virtual void onPointerEnter() {}
    virtual void onPointerExit() {}
};

}  // namespace tobbin

#pragma once
// The baseline of the frame benchmark: the same work as a spinning component, through a plain
// virtual call. The class lives in its own file so the loop cannot see it and turn the virtual
// calls into direct ones.

#include <memory>

namespace tobbin::bench {

// The work of one updating component: a little arithmetic on its own state.
inline void spin(float& angle, float& speed, float dt) {
    angle += speed * dt;
    if (angle > 360.0f) angle -= 360.0f;
    speed = speed * 0.9999f + 0.01f;
}

struct PlainBase {
    virtual ~PlainBase() = default;
    virtual void update(float dt) = 0;
};

std::unique_ptr<PlainBase> makePlainSpinner();

}  // namespace tobbin::bench

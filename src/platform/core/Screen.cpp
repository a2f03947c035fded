#include "platform/core/Screen.h"

#include <algorithm>
#include <cmath>

#include "platform/core/Log.h"
#include "platform/core/World.h"

namespace tobbin {
namespace {

struct ScreenState {
    glm::ivec2 size{1280, 720};
    float dpi = 0.0f;
    ScreenInsets insets;
};

ScreenState& current() {
    static ScreenState s;
    return s;
}

// What the system says of the screen beyond its size belongs to the program's settings: a test's
// clean slate forgets it. The size stays: it is the window's, reported again on every change.
[[maybe_unused]] const bool kEnrolled = World::enroll("screen", World::Scope::Program, 0, [] {
    current().dpi = 0.0f;
    current().insets = {};
});

float held(float inset, int side) {
    if (!std::isfinite(inset)) return 0.0f;
    return std::clamp(inset, 0.0f, static_cast<float>(side) / 3.0f);
}

}  // namespace

glm::ivec2 Screen::size() {
    return current().size;
}

void Screen::setSize(int width, int height) {
    if (width < 1 || height < 1) {
        Log::debug(str("screen: ignored size ", width, "x", height));
        return;
    }
    current().size = {width, height};
}

float Screen::dpi() {
    return current().dpi;
}

void Screen::setDpi(float dpi) {
    if (!(dpi >= 20.0f && dpi <= 2000.0f)) {
        if (dpi != 0.0f) Log::warning(str("screen: ignored a density of ", dpi, " pixels per inch"));
        current().dpi = 0.0f;
        return;
    }
    current().dpi = dpi;
}

ScreenInsets Screen::insets() {
    const ScreenState& s = current();
    ScreenInsets i = s.insets;
    return {held(i.left, s.size.x), held(i.right, s.size.x), held(i.top, s.size.y), held(i.bottom, s.size.y)};
}

void Screen::setInsets(ScreenInsets insets) {
    current().insets = insets;
}

}  // namespace tobbin

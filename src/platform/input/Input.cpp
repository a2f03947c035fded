#include "platform/input/Input.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <vector>

#include "platform/core/Runtime.h"

namespace tobbin {
namespace {

struct Switch {
    bool held = false;
    bool down = false;
    bool up = false;
};

struct InputState {
    std::map<std::string, Switch, std::less<>> keys, buttons;
    std::map<std::string, float, std::less<>> axes;
    // Arrivals since the last input step, in order: a press and release between two frames
    // still shows as one frame of "down" and then "up".
    std::vector<std::tuple<bool, std::string, bool>> pending;  // (isKey, name, down)
};

InputState& state() {
    static InputState s;
    return s;
}

const Switch* lookup(const std::map<std::string, Switch, std::less<>>& m, std::string_view name) {
    auto it = m.find(name);
    return it == m.end() ? nullptr : &it->second;
}

// The input step and the end-of-frame clearing, hooked into every frame.
[[maybe_unused]] const bool hooked = [] {
    Runtime::get().addHook(Runtime::Stage::Input, [] { Input::beginFrame(); });
    Runtime::get().addHook(Runtime::Stage::Overlay, [] { Input::endFrame(); });
    return true;
}();

}  // namespace

bool Input::getKey(std::string_view key) {
    auto* s = lookup(state().keys, key);
    return s && s->held;
}
bool Input::getKeyDown(std::string_view key) {
    auto* s = lookup(state().keys, key);
    return s && s->down;
}
bool Input::getKeyUp(std::string_view key) {
    auto* s = lookup(state().keys, key);
    return s && s->up;
}
bool Input::getButton(std::string_view name) {
    auto* s = lookup(state().buttons, name);
    return s && s->held;
}
bool Input::getButtonDown(std::string_view name) {
    auto* s = lookup(state().buttons, name);
    return s && s->down;
}
bool Input::getButtonUp(std::string_view name) {
    auto* s = lookup(state().buttons, name);
    return s && s->up;
}
float Input::getAxis(std::string_view name) {
    auto it = state().axes.find(name);
    return it == state().axes.end() ? 0.0f : it->second;
}

void Input::pressKey(std::string_view key, bool down) {
    state().pending.emplace_back(true, std::string(key), down);
}
void Input::pressButton(std::string_view name, bool down) {
    state().pending.emplace_back(false, std::string(name), down);
}
void Input::setAxis(std::string_view name, float value) {
    if (!std::isfinite(value)) value = 0.0f;
    state().axes[std::string(name)] = value;
}

void Input::beginFrame() {
    auto& s = state();
    for (auto& [isKey, name, down] : s.pending) {
        Switch& sw = (isKey ? s.keys : s.buttons)[name];
        if (down && !sw.held) sw.down = true;
        if (!down && sw.held) sw.up = true;
        sw.held = down;
    }
    s.pending.clear();
}

void Input::endFrame() {
    for (auto* m : {&state().keys, &state().buttons}) {
        for (auto& [name, sw] : *m)
            sw.down = sw.up = false;
    }
}

void Input::reset() {
    auto& s = state();
    s.keys.clear();
    s.buttons.clear();
    s.axes.clear();
    s.pending.clear();
}

}  // namespace tobbin

#include "platform/input/Input.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <tuple>
#include <vector>

#include "platform/core/Assets.h"
#include "platform/core/Log.h"
#include "platform/core/Runtime.h"

namespace tobbin {
namespace {

struct Switch {
    bool held = false;
    bool down = false;
    bool up = false;
};

// An axis driven by keys (digital -1/0/+1) or by mouse motion.
struct AxisBinding {
    std::vector<std::string> positive, negative;
    std::string mouse;      // "x", "y", "wheel" or empty
    float scale = 1.0f;     // for mouse motion: axis units per pixel (or per wheel step)
    std::string whileHeld;  // the mouse motion counts only while this key is held
};

struct Bindings {
    std::map<std::string, std::vector<std::string>, std::less<>> buttons;
    std::map<std::string, AxisBinding, std::less<>> axes;
};

// The table used when the assets folder has no bindings file; the shipped
// assets/input/bindings.json says the same.
Bindings defaultBindings() {
    Bindings b;
    b.buttons = {
        {"Fire", {"Left Ctrl", "Return"}},
        {"Jump", {"Space"}},
        {"Run", {"Left Shift"}},
        {"Crouch", {"Left Alt"}},
        {"Reload", {"R"}},
        {"Melee", {"V"}},
        {"Block", {"B"}},
        {"Zoom", {"Z"}},
        {"Scope", {"X"}},
        {"Climb", {"Space"}},
        {"TakeCover", {"Q"}},
        {"Grenade", {"G"}},
        {"RollForward", {}},
        {"RollBackward", {}},
        {"RollLeft", {}},
        {"RollRight", {}},
        {"Cancel", {"Escape"}},
    };
    b.axes["Horizontal"] = AxisBinding{{"D", "Right"}, {"A", "Left"}, "", 1.0f, ""};
    b.axes["Vertical"] = AxisBinding{{"W", "Up"}, {"S", "Down"}, "", 1.0f, ""};
    b.axes["Mouse X"] = AxisBinding{{}, {}, "x", 0.1f, "Mouse 1"};
    b.axes["Mouse Y"] = AxisBinding{{}, {}, "y", 0.1f, "Mouse 1"};
    b.axes["Mouse ScrollWheel"] = AxisBinding{{}, {}, "wheel", 0.1f, ""};
    return b;
}

struct InputState {
    std::map<std::string, Switch, std::less<>> keys, fedButtons, buttons;
    std::map<std::string, float, std::less<>> fedAxes, axes;
    // Arrivals since the last input step, in order: a press and release between two frames
    // still shows as one frame of "down" and then "up".
    std::vector<std::tuple<bool, std::string, bool>> pending;  // (isKey, name, down)
    std::vector<PointerEvent> pendingPointers;
    std::vector<Pointer> pointers;
    vec2 mousePosition{0.0f};
    vec2 mouseMotion{0.0f}, mouseMotionFrame{0.0f};
    float wheel = 0.0f, wheelFrame = 0.0f;
    std::optional<Bindings> bindings;
    std::filesystem::path bindingsRoot;
    std::vector<std::pair<int, std::function<void(const std::vector<PointerEvent>&)>>> listeners;
    int nextListener = 1;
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
    Runtime::get().addSystem(Slot::Input, [] { Input::beginFrame(); });
    Runtime::get().addSystem(Slot::FrameEnd, [] { Input::endFrame(); });
    World::enroll("input", World::Scope::World, static_cast<int>(Slot::Input), [] { Input::reset(); });
    return true;
}();

std::vector<std::string> keyList(const nlohmann::json& j, const std::string& where) {
    std::vector<std::string> out;
    if (j.is_string()) return {j.get<std::string>()};
    if (!j.is_array()) throw std::invalid_argument(where + ": expected a key name or a list of key names");
    for (auto& k : j) {
        if (!k.is_string()) throw std::invalid_argument(where + ": key names are strings");
        out.push_back(k.get<std::string>());
    }
    return out;
}

Bindings parseBindings(const nlohmann::json& j) {
    Bindings b;
    if (!j.is_object())
        throw std::invalid_argument("the file must hold an object with \"buttons\" and \"axes\"");
    for (auto it = j.begin(); it != j.end(); ++it) {
        if (it.key() != "buttons" && it.key() != "axes")
            throw std::invalid_argument("unknown key '" + it.key() + "'");
    }
    if (auto it = j.find("buttons"); it != j.end()) {
        if (!it->is_object()) throw std::invalid_argument("\"buttons\" must map names to keys");
        for (auto bt = it->begin(); bt != it->end(); ++bt) {
            b.buttons[bt.key()] = keyList(bt.value(), "button '" + bt.key() + "'");
        }
    }
    if (auto it = j.find("axes"); it != j.end()) {
        if (!it->is_object()) throw std::invalid_argument("\"axes\" must map names to bindings");
        for (auto ax = it->begin(); ax != it->end(); ++ax) {
            std::string where = "axis '" + ax.key() + "'";
            const auto& v = ax.value();
            if (!v.is_object()) throw std::invalid_argument(where + ": expected an object");
            AxisBinding a;
            for (auto f = v.begin(); f != v.end(); ++f) {
                const std::string& k = f.key();
                if (k == "positive")
                    a.positive = keyList(f.value(), where + ", positive");
                else if (k == "negative")
                    a.negative = keyList(f.value(), where + ", negative");
                else if (k == "mouse") {
                    a.mouse = f.value().get<std::string>();
                    if (a.mouse != "x" && a.mouse != "y" && a.mouse != "wheel") {
                        throw std::invalid_argument(where + ": mouse must be \"x\", \"y\" or \"wheel\"");
                    }
                } else if (k == "scale")
                    a.scale = f.value().get<float>();
                else if (k == "whileHeld")
                    a.whileHeld = f.value().get<std::string>();
                else
                    throw std::invalid_argument(where + ": unknown key '" + k + "'");
            }
            b.axes[ax.key()] = std::move(a);
        }
    }
    return b;
}

bool keyHeld(std::string_view key) {
    auto* s = lookup(state().keys, key);
    return s && s->held;
}

const Bindings& bindings() {
    auto& s = state();
    auto root = Assets::root();
    if (!s.bindings || s.bindingsRoot != root) {
        s.bindingsRoot = root;
        auto file = root / "input" / "bindings.json";
        if (!std::filesystem::exists(file) || !Input::loadBindings(file)) Input::useDefaultBindings();
        s.bindingsRoot = root;
    }
    return *s.bindings;
}

// Settles the named buttons and axes from the feed, the keys and the mouse.
void combine() {
    auto& s = state();
    const Bindings& b = bindings();
    std::map<std::string, Switch, std::less<>> next;
    auto settle = [&](const std::string& name, const std::vector<std::string>* keys) {
        Switch sw;
        bool held = false, down = false, up = false;
        if (auto* f = lookup(s.fedButtons, name)) held |= f->held, down |= f->down, up |= f->up;
        if (keys) {
            for (auto& k : *keys) {
                if (auto* ks = lookup(s.keys, k)) held |= ks->held, down |= ks->down, up |= ks->up;
            }
        }
        const Switch* before = lookup(s.buttons, name);
        bool wasHeld = before && before->held;
        sw.held = held;
        sw.down = down && !wasHeld;
        sw.up = !held && (wasHeld || (down && up));
        next[name] = sw;
    };
    for (auto& [name, keys] : b.buttons)
        settle(name, &keys);
    for (auto& [name, sw] : s.fedButtons) {
        if (!b.buttons.count(name)) settle(name, nullptr);
    }
    s.buttons = std::move(next);

    s.axes.clear();
    auto consider = [](float& best, float v) {
        if (std::fabs(v) > std::fabs(best)) best = v;
    };
    for (auto& [name, a] : b.axes) {
        float best = 0.0f;
        if (auto it = s.fedAxes.find(name); it != s.fedAxes.end()) best = it->second;
        float keys = 0.0f;
        for (auto& k : a.positive)
            keys += keyHeld(k) ? 1.0f : 0.0f;
        for (auto& k : a.negative)
            keys -= keyHeld(k) ? 1.0f : 0.0f;
        consider(best, std::clamp(keys, -1.0f, 1.0f));
        if (!a.mouse.empty() && (a.whileHeld.empty() || keyHeld(a.whileHeld))) {
            float m = a.mouse == "x"   ? s.mouseMotionFrame.x
                      : a.mouse == "y" ? s.mouseMotionFrame.y
                                       : s.wheelFrame;
            consider(best, m * a.scale);
        }
        s.axes[name] = best;
    }
    for (auto& [name, v] : s.fedAxes) {
        if (!b.axes.count(name)) s.axes[name] = v;
    }
}

}  // namespace

bool Input::getKey(std::string_view key) {
    return keyHeld(key);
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
// A fed axis takes effect at once: the touch controls write it inside the input step, and the
// console's value should be readable by the next command.
void Input::setAxis(std::string_view name, float value) {
    if (!std::isfinite(value)) value = 0.0f;
    auto& s = state();
    s.fedAxes[std::string(name)] = value;
    s.axes[std::string(name)] = value;
}

void Input::pointerDown(int id, vec2 position) {
    state().pendingPointers.push_back({id, PointerPhase::Down, position});
    if (id == 0) pressKey(mouseKeyName(0), true);
}
void Input::pointerMove(int id, vec2 position) {
    state().pendingPointers.push_back({id, PointerPhase::Move, position});
}
void Input::pointerUp(int id, vec2 position) {
    state().pendingPointers.push_back({id, PointerPhase::Up, position});
    if (id == 0) pressKey(mouseKeyName(0), false);
}
void Input::addMouseMotion(vec2 delta) {
    state().mouseMotion += delta;
}
void Input::addMouseWheel(float steps) {
    state().wheel += steps;
}
vec2 Input::mousePosition() {
    return state().mousePosition;
}
std::string Input::mouseKeyName(int button) {
    return "Mouse " + std::to_string(button);
}
const std::vector<Pointer>& Input::pointers() {
    return state().pointers;
}

int Input::addPointerListener(std::function<void(const std::vector<PointerEvent>&)> listener) {
    auto& s = state();
    s.listeners.emplace_back(s.nextListener, std::move(listener));
    return s.nextListener++;
}
void Input::removePointerListener(int id) {
    std::erase_if(state().listeners, [id](auto& l) { return l.first == id; });
}

bool Input::loadBindings(const std::filesystem::path& file) {
    std::ifstream in(file);
    if (!in) {
        Log::error(str(file.string(), ": the input bindings cannot be read"));
        return false;
    }
    try {
        state().bindings = parseBindings(nlohmann::json::parse(in));
        return true;
    } catch (const std::exception& e) {
        Log::error(str(file.string(), ": input bindings refused, the built-in ones are used: ", e.what()));
        return false;
    }
}

void Input::useDefaultBindings() {
    state().bindings = defaultBindings();
}

void Input::beginFrame() {
    auto& s = state();
    // Pointers first: the listeners (the on-screen controls) may press named buttons, and those
    // presses belong to this frame.
    auto events = std::move(s.pendingPointers);
    s.pendingPointers.clear();
    for (auto& p : s.pointers)
        p.delta = vec2(0.0f);
    for (auto& e : events) {
        auto it = std::find_if(s.pointers.begin(), s.pointers.end(),
                               [&](const Pointer& p) { return p.id == e.id; });
        if (e.id == 0) s.mousePosition = e.position;
        switch (e.phase) {
            case PointerPhase::Down:
                if (it == s.pointers.end()) {
                    s.pointers.push_back({e.id, e.position, e.position, vec2(0.0f)});
                } else {
                    it->position = it->pressPosition = e.position;
                }
                break;
            case PointerPhase::Move:
                if (it != s.pointers.end()) {
                    it->delta += e.position - it->position;
                    it->position = e.position;
                }
                break;
            case PointerPhase::Up:
                if (it != s.pointers.end()) s.pointers.erase(it);
                break;
        }
    }
    auto listeners = s.listeners;
    for (auto& [id, fn] : listeners)
        fn(events);

    for (auto& [isKey, name, down] : s.pending) {
        Switch& sw = (isKey ? s.keys : s.fedButtons)[name];
        if (down && !sw.held) sw.down = true;
        if (!down && sw.held) sw.up = true;
        sw.held = down;
    }
    s.pending.clear();
    s.mouseMotionFrame = s.mouseMotion;
    s.wheelFrame = s.wheel;
    s.mouseMotion = vec2(0.0f);
    s.wheel = 0.0f;
    combine();
}

void Input::endFrame() {
    for (auto* m : {&state().keys, &state().fedButtons, &state().buttons}) {
        for (auto& [name, sw] : *m)
            sw.down = sw.up = false;
    }
}

void Input::reset() {
    auto& s = state();
    s.keys.clear();
    s.fedButtons.clear();
    s.buttons.clear();
    s.fedAxes.clear();
    s.axes.clear();
    s.pending.clear();
    s.pendingPointers.clear();
    s.pointers.clear();
    s.mousePosition = s.mouseMotion = s.mouseMotionFrame = vec2(0.0f);
    s.wheel = s.wheelFrame = 0.0f;
    s.bindings.reset();
}

}  // namespace tobbin

#include "platform/input/Input.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <optional>
#include <vector>

#include "platform/core/AssetFile.h"
#include "platform/core/Assets.h"
#include "platform/core/Log.h"
#include "platform/core/Registration.h"
#include "platform/core/Runtime.h"

namespace tobbin {
namespace {

struct Switch {
    bool held = false;
    bool down = false;
    bool up = false;
};

// The keys of a button or of one side of an axis, written as one key name or a list of them.
struct KeyList : std::vector<std::string> {
    using std::vector<std::string>::vector;
};

}  // namespace

template <>
struct FieldCodec<KeyList> {
    static std::string kind() { return "key names"; }
    static Value get(KeyList& v) { return FieldCodec<std::vector<std::string>>::get(v); }
    static void set(KeyList& f, const Value& v) { FieldCodec<std::vector<std::string>>::set(f, v); }
    static void load(KeyList& f, const DataNode& j, LoadContext& ctx) {
        f.clear();
        if (j.isString()) {
            f.push_back(j.asString());
            return;
        }
        if (!j.isList()) ctx.fail("expected a key name or a list of key names, got " + j.kindName());
        for (size_t i = 0; i < j.size(); ++i) {
            if (!j[i].isString()) ctx.fail("key names are strings, got " + j[i].kindName());
            f.push_back(j[i].asString());
        }
    }
};

namespace {

// An axis driven by keys (digital -1/0/+1) or by mouse motion.
struct InputAxisBinding {
    KeyList positive, negative;
    std::string mouse;      // "x", "y", "wheel" or empty
    float scale = 1.0f;     // for mouse motion: axis units per pixel (or per wheel step)
    std::string whileHeld;  // the mouse motion counts only while this key is held
};

// The file input/bindings.json: {"buttons": {NAME: KEYS}, "axes": {NAME: {"positive": KEYS,
// "negative": KEYS, "mouse": "x"|"y"|"wheel", "scale": N, "whileHeld": KEY}}}, read by the
// reflection codecs.
struct InputBindings {
    std::map<std::string, KeyList, std::less<>> buttons;
    std::map<std::string, InputAxisBinding, std::less<>> axes;
};

TOBBIN_REGISTER(InputAxisBinding) {
    t.field("positive", &InputAxisBinding::positive);
    t.field("negative", &InputAxisBinding::negative);
    t.field("mouse", &InputAxisBinding::mouse);
    t.field("scale", &InputAxisBinding::scale);
    t.field("whileHeld", &InputAxisBinding::whileHeld);
}
TOBBIN_REGISTER(InputBindings) {
    t.field("buttons", &InputBindings::buttons);
    t.field("axes", &InputBindings::axes);
}

// The table used when the assets folder has no bindings file; the shipped
// assets/input/bindings.json says the same.
InputBindings defaultBindings() {
    InputBindings b;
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
    b.axes["Horizontal"] = InputAxisBinding{{"D", "Right"}, {"A", "Left"}, "", 1.0f, ""};
    b.axes["Vertical"] = InputAxisBinding{{"W", "Up"}, {"S", "Down"}, "", 1.0f, ""};
    b.axes["Mouse X"] = InputAxisBinding{{}, {}, "x", 0.1f, "Mouse 1"};
    b.axes["Mouse Y"] = InputAxisBinding{{}, {}, "y", 0.1f, "Mouse 1"};
    b.axes["Mouse ScrollWheel"] = InputAxisBinding{{}, {}, "wheel", 0.1f, ""};
    return b;
}

// One arrival between two input steps: a key or fed button going down or up, or mouse motion.
struct Arrival {
    enum class Kind { Key, Button, Motion } kind = Kind::Key;
    std::string name;
    bool down = false;
    vec2 motion{0.0f};
};

struct InputState {
    std::map<std::string, Switch, std::less<>> keys, fedButtons, buttons;
    std::map<std::string, float, std::less<>> fedAxes, axes;
    // Arrivals since the last input step, in order: a press and release between two frames
    // still shows as one frame of "down" and then "up", and mouse motion counts towards a
    // drag only from where its button went down.
    std::vector<Arrival> pending;
    std::vector<PointerEvent> pendingPointers;
    std::vector<Pointer> pointers;
    vec2 mousePosition{0.0f};
    vec2 mouseMotionFrame{0.0f};
    // The last step's motion made while each key was held, for the axes that need a button held.
    std::map<std::string, vec2, std::less<>> motionWhileHeld;
    float wheel = 0.0f, wheelFrame = 0.0f;
    std::optional<InputBindings> bindings;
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

InputBindings readBindings(const std::filesystem::path& file) {
    DataDocument doc = DataDocument::read(file.string());
    LoadContext ctx;
    ctx.file = file.string();
    InputBindings b;
    loadFields(&b, TypeInfo::of<InputBindings>(), doc.root(), ctx);
    // Axis units per pixel: a scale past this turns a flick of the mouse into an infinite turn.
    constexpr float kMaxScale = 100.0f;
    for (auto& [name, axis] : b.axes) {
        if (!axis.mouse.empty() && axis.mouse != "x" && axis.mouse != "y" && axis.mouse != "wheel") {
            ctx.field = "axes." + name + ".mouse";
            ctx.fail("mouse must be \"x\", \"y\" or \"wheel\"");
        }
        if (!(std::abs(axis.scale) <= kMaxScale)) {
            ctx.field = "axes." + name + ".scale";
            ctx.fail(str("expected a number from -", kMaxScale, " to ", kMaxScale));
        }
    }
    return b;
}

bool keyHeld(std::string_view key) {
    auto* s = lookup(state().keys, key);
    return s && s->held;
}

const InputBindings& bindings() {
    auto& s = state();
    auto root = Assets::root();
    if (!s.bindings || s.bindingsRoot != root) {
        s.bindingsRoot = root;
        auto file = root / "input" / "bindings.json";
        if (!assetExists(file) || !Input::loadBindings(file)) Input::useDefaultBindings();
        s.bindingsRoot = root;
    }
    return *s.bindings;
}

// Settles the named buttons and axes from the feed, the keys and the mouse.
void combine() {
    auto& s = state();
    const InputBindings& b = bindings();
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
        if (!a.mouse.empty()) {
            vec2 motion = s.mouseMotionFrame;
            if (!a.whileHeld.empty()) {
                auto held = s.motionWhileHeld.find(a.whileHeld);
                motion = held == s.motionWhileHeld.end() ? vec2(0.0f) : held->second;
            }
            float m = a.mouse == "x" ? motion.x : a.mouse == "y" ? motion.y : s.wheelFrame;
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
    state().pending.push_back({Arrival::Kind::Key, std::string(key), down, vec2(0.0f)});
}
void Input::pressButton(std::string_view name, bool down) {
    state().pending.push_back({Arrival::Kind::Button, std::string(name), down, vec2(0.0f)});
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
    if (!std::isfinite(delta.x) || !std::isfinite(delta.y)) return;
    state().pending.push_back({Arrival::Kind::Motion, {}, false, delta});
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
    try {
        state().bindings = readBindings(file);
        return true;
    } catch (const SceneError& e) {
        Log::error(str(e.what(), "; input bindings refused, the built-in ones are used"));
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

    // In the order they came: motion counts for a held key only once that key is down, so a
    // drag that starts with the pointer already moving swings the view by the drag, not by the
    // travel before it.
    s.mouseMotionFrame = vec2(0.0f);
    s.motionWhileHeld.clear();
    for (Arrival& a : s.pending) {
        if (a.kind == Arrival::Kind::Motion) {
            s.mouseMotionFrame += a.motion;
            for (auto& [name, sw] : s.keys)
                if (sw.held) s.motionWhileHeld[name] += a.motion;
            continue;
        }
        Switch& sw = (a.kind == Arrival::Kind::Key ? s.keys : s.fedButtons)[a.name];
        if (a.down && !sw.held) sw.down = true;
        if (!a.down && sw.held) sw.up = true;
        sw.held = a.down;
    }
    s.pending.clear();
    s.wheelFrame = s.wheel;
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
    s.mousePosition = s.mouseMotionFrame = vec2(0.0f);
    s.motionWhileHeld.clear();
    s.wheel = s.wheelFrame = 0.0f;
    s.bindings.reset();
}

}  // namespace tobbin

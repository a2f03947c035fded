#include "app/Console.h"

#include <poll.h>
#include <unistd.h>

#include <cmath>
#include <istream>
#include <ostream>
#include <stdexcept>

#include "platform/core/Runtime.h"
#include "platform/input/Input.h"
#include "platform/services/Adverts.h"
#include "platform/services/Analytics.h"
#include "platform/services/Platform.h"
#include "platform/store/Store.h"

namespace tobbin {
namespace {

// A console error: the message becomes the "error: ..." line.
struct CommandError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

std::string_view trim(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t' || s.front() == '\r'))
        s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r'))
        s.remove_suffix(1);
    return s;
}

// Splits off the first word; the rest keeps its inner spaces (scene names have them).
std::string_view nextWord(std::string_view& s) {
    s = trim(s);
    size_t space = s.find_first_of(" \t");
    std::string_view word = s.substr(0, space);
    s = space == std::string_view::npos ? std::string_view{} : trim(s.substr(space));
    return word;
}

std::vector<std::string> splitDots(std::string_view path) {
    std::vector<std::string> parts;
    size_t start = 0;
    while (true) {
        size_t dot = path.find('.', start);
        parts.emplace_back(path.substr(start, dot - start));
        if (dot == std::string_view::npos) break;
        start = dot + 1;
    }
    for (auto& p : parts) {
        if (p.empty()) throw CommandError("malformed path '" + std::string(path) + "'");
    }
    return parts;
}

int parseInt(std::string_view s, const char* what) {
    try {
        size_t used = 0;
        int v = std::stoi(std::string(s), &used);
        if (used == s.size()) return v;
    } catch (const std::exception&) {
    }
    throw CommandError(std::string("expected ") + what + ", got '" + std::string(s) + "'");
}

float parseFloat(std::string_view s, const char* what) {
    try {
        size_t used = 0;
        float v = std::stof(std::string(s), &used);
        if (used == s.size() && std::isfinite(v)) return v;
    } catch (const std::exception&) {
    }
    throw CommandError(std::string("expected ") + what + ", got '" + std::string(s) + "'");
}

void runFrames(long frames) {
    for (long i = 0; i < frames; ++i)
        Runtime::get().frame(Console::kFrame);
}

// The component a path starts from: the live one of that type in the scene, else the class-wide
// instance.
Value rootOf(const std::string& typeName) {
    // An object path (it has a '/'; a root object is reached through a reference) starts at that
    // object: `get Levels/lv1/Gangster1.position`.
    if (typeName.find('/') != std::string::npos) {
        GameObject* o = Runtime::get().scene().findByPath(typeName);
        if (!o) throw CommandError("no object at '" + typeName + "'");
        return ObjectValue{o};
    }
    const TypeInfo* type = TypeInfo::find(typeName);
    if (!type || !type->isComponent) throw CommandError("no component type '" + typeName + "'");
    if (Component* c = Runtime::get().scene().findComponent(*type)) return ComponentValue{c};
    if (type->instance) {
        Value v = type->instance();
        if (v.is<ComponentValue>() && v.as<ComponentValue>().component) return v;
    }
    if (Component* c = Runtime::get().scene().findComponent(*type, true)) return ComponentValue{c};
    throw CommandError("no " + typeName + " in the scene");
}

GameObject* objectOf(const Value& v) {
    if (v.is<ObjectValue>()) return v.as<ObjectValue>().object;
    if (v.is<ComponentValue>()) {
        Component* c = v.as<ComponentValue>().component;
        return c && c->isAttached() ? &c->gameObject() : nullptr;
    }
    return nullptr;
}

// The members every object has when a path goes through an object reference.
bool objectMember(GameObject& o, const std::string& name, Value& out) {
    Transform& t = o.transform();
    if (name == "name")
        out = o.name();
    else if (name == "tag")
        out = o.tag();
    else if (name == "layer")
        out = o.layer();
    else if (name == "active")
        out = o.activeInHierarchy();
    else if (name == "activeSelf")
        out = o.activeSelf();
    else if (name == "position")
        out = t.position();
    else if (name == "eulerAngles")
        out = t.eulerAngles();
    else if (name == "localPosition")
        out = t.localPosition();
    else if (name == "localEulerAngles")
        out = t.localEulerAngles();
    else if (name == "localScale")
        out = t.localScale();
    else if (name == "childCount")
        out = static_cast<int>(o.childCount());
    else if (name == "path")
        out = o.path();
    else
        return false;
    return true;
}

bool setObjectMember(GameObject& o, const std::string& name, const Value& v) {
    Transform& t = o.transform();
    vec3 vec{};
    if (name == "name")
        o.setName(v.toStr());
    else if (name == "tag")
        o.setTag(v.toStr());
    else if (name == "layer")
        o.setLayer(v.toInt());
    else if (name == "activeSelf" || name == "active")
        o.setActive(v.toBool());
    else if (name == "position")
        FieldCodec<vec3>::set(vec, v), t.setPosition(vec);
    else if (name == "localPosition")
        FieldCodec<vec3>::set(vec, v), t.setLocalPosition(vec);
    else if (name == "eulerAngles")
        FieldCodec<vec3>::set(vec, v), t.setEulerAngles(vec);
    else if (name == "localEulerAngles")
        FieldCodec<vec3>::set(vec, v), t.setLocalEulerAngles(vec);
    else if (name == "localScale")
        FieldCodec<vec3>::set(vec, v), t.setLocalScale(vec);
    else
        return false;
    return true;
}

// One step along a path: a field of a component or record, a member or component of an object,
// or an item of a list.
Value member(const Value& at, const std::string& name) {
    if (at.is<ComponentValue>()) {
        Component* c = at.as<ComponentValue>().component;
        if (!c) throw CommandError("null has no '" + name + "'");
        if (const FieldInfo* f = c->typeInfo().field(name)) return f->get(c);
        if (const auto& dynamic = c->typeInfo().dynamicMember) {
            if (std::optional<Value> v = dynamic(c, name)) return *v;
        }
        if (!c->isAttached()) throw CommandError(c->typeInfo().name + " has no field '" + name + "'");
    }
    if (at.is<RecordValue>()) {
        const RecordValue& r = at.as<RecordValue>();
        if (const FieldInfo* f = r.type->field(name)) return f->get(r.address);
        throw CommandError(r.type->name + " has no field '" + name + "'");
    }
    if (at.is<std::shared_ptr<ValueList>>()) {
        const auto& list = *at.as<std::shared_ptr<ValueList>>();
        int index = parseInt(name, "a list index");
        if (index < 0 || index >= static_cast<int>(list.size())) {
            throw CommandError("index " + name + " is outside the list of " + std::to_string(list.size()));
        }
        return list[index];
    }
    if (at.is<ObjectValue>() || at.is<ComponentValue>()) {
        GameObject* o = objectOf(at);
        if (!o) throw CommandError("null has no '" + name + "'");
        Value out;
        if (objectMember(*o, name, out)) return out;
        if (const TypeInfo* type = TypeInfo::find(name)) {
            Component* c = o->getComponent(*type);
            if (!c) throw CommandError("'" + o->path() + "' has no " + name);
            return ComponentValue{c};
        }
        throw CommandError("'" + o->path() + "' has no member or component '" + name + "'");
    }
    throw CommandError("a value has no '" + name + "'");
}

Value resolve(const std::vector<std::string>& parts, size_t count) {
    Value at = rootOf(parts[0]);
    for (size_t i = 1; i < count; ++i)
        at = member(at, parts[i]);
    return at;
}

std::string joined(const std::vector<std::string>& items) {
    std::string out;
    for (size_t i = 0; i < items.size(); ++i) {
        if (i) out += " | ";
        out += items[i];
    }
    return out;
}

std::string lastError() {
    const auto& lines = Log::lines();
    for (auto it = lines.rbegin(); it != lines.rend(); ++it) {
        if (it->level == LogLevel::Error) return it->text;
    }
    return "failed";
}

std::string cmdGet(std::string_view args) {
    auto parts = splitDots(trim(args));
    return resolve(parts, parts.size()).format();
}

std::string cmdSet(std::string_view args) {
    std::string_view path = nextWord(args);
    auto parts = splitDots(path);
    if (parts.size() < 2) throw CommandError("set needs Type.field");
    Value holder = resolve(parts, parts.size() - 1);
    const std::string& name = parts.back();
    Value value{std::string(args)};
    try {
        if (holder.is<ComponentValue>()) {
            Component* c = holder.as<ComponentValue>().component;
            if (const FieldInfo* f = c ? c->typeInfo().field(name) : nullptr) {
                f->set(c, value);
                return "ok";
            }
        } else if (holder.is<RecordValue>()) {
            const RecordValue& r = holder.as<RecordValue>();
            if (const FieldInfo* f = r.type->field(name)) {
                f->set(r.address, value);
                return "ok";
            }
        }
        if (GameObject* o = objectOf(holder); o && setObjectMember(*o, name, value)) return "ok";
    } catch (const std::invalid_argument& e) {
        throw CommandError(std::string("cannot set ") + std::string(path) + ": " + e.what());
    } catch (const std::out_of_range& e) {
        throw CommandError(std::string("cannot set ") + std::string(path) + ": out of range");
    }
    throw CommandError("no field '" + name + "' to set");
}

std::string cmdCall(std::string_view args) {
    std::string_view path = nextWord(args);
    auto parts = splitDots(path);
    if (parts.size() < 2) throw CommandError("call needs Type.operation");
    Value holder = resolve(parts, parts.size() - 1);
    if (!holder.is<ComponentValue>() || !holder.as<ComponentValue>().component) {
        throw CommandError("'" + std::string(path) + "' does not name a component's operation");
    }
    Component* c = holder.as<ComponentValue>().component;
    const OpInfo* op = c->typeInfo().op(parts.back());
    if (!op) throw CommandError(c->typeInfo().name + " has no operation '" + parts.back() + "'");
    Value arg;
    if (op->arg != ArgKind::None) {
        if (args.empty()) {
            throw CommandError(op->name + " takes a " + std::string(argKindName(op->arg)) + " argument");
        }
        try {
            switch (op->arg) {
                case ArgKind::Int:
                    arg = parseInt(args, "an integer");
                    break;
                case ArgKind::Float:
                    arg = parseFloat(args, "a number");
                    break;
                case ArgKind::Bool:
                    arg = Value(std::string(args)).toBool();
                    break;
                default:
                    arg = std::string(args);
                    break;
            }
        } catch (const std::invalid_argument& e) {
            throw CommandError(e.what());
        }
    }
    Value result;
    // The operation runs like any callback: a broken reference inside it is an error line.
    try {
        result = op->call(c, arg);
    } catch (const std::exception& e) {
        Runtime::reportFailure(*c, op->name.c_str(), e);
        throw CommandError(e.what());
    }
    return op->returnsValue ? result.format() : "ok";
}

std::string cmdActive(std::string_view args) {
    args = trim(args);
    GameObject* o = Runtime::get().scene().findByPath(args);
    if (!o) {
        auto parts = splitDots(args);
        if (TypeInfo::find(parts[0]))
            o = objectOf(resolve(parts, parts.size()));
        else
            throw CommandError("no object at '" + std::string(args) + "'");
    }
    if (!o) return "false";
    return o->activeInHierarchy() ? "true" : "false";
}

std::string cmdPress(std::string_view args) {
    args = trim(args);
    GameObject* o = Runtime::get().scene().findByPath(args);
    if (!o) throw CommandError("no object at '" + std::string(args) + "'");
    // Buttons come from the UI layer; the console only asks whatever component answers "press".
    for (auto& c : o->components()) {
        if (const OpInfo* op = c->typeInfo().op("press"); op && op->returnsValue) {
            return op->call(c.get(), Value{}).toBool() ? "ok" : "ignored";
        }
    }
    throw CommandError("'" + std::string(args) + "' is not a button");
}

std::string cmdStore(std::string_view args) {
    std::string_view verb = nextWord(args);
    if (verb == "get") {
        return std::to_string(Store::shared().getInt(trim(args)));
    }
    if (verb == "set") {
        std::string_view rest = trim(args);
        size_t space = rest.find_last_of(" \t");
        if (space == std::string_view::npos) throw CommandError("store set KEY VALUE");
        Store::shared().setInt(trim(rest.substr(0, space)), parseInt(trim(rest.substr(space)), "an integer"));
        return "ok";
    }
    throw CommandError("store get KEY | store set KEY VALUE");
}

}  // namespace

std::string Console::execute(std::string_view line) {
    std::string_view args = trim(line);
    std::string cmd(nextWord(args));
    try {
        auto& rt = Runtime::get();
        if (cmd == "load") {
            if (args.empty()) throw CommandError("load NAME");
            return rt.loadScene(args) ? "ok" : "error: " + lastError();
        }
        if (cmd == "loadindex")
            return rt.loadScene(parseInt(args, "a build index")) ? "ok" : "error: " + lastError();
        if (cmd == "scene") return rt.scene().name();
        if (cmd == "step") {
            int n = parseInt(args, "a frame count");
            if (n < 0) throw CommandError("a frame count cannot be negative");
            runFrames(n);
            return "ok";
        }
        if (cmd == "advance") {
            float s = parseFloat(args, "seconds");
            if (s < 0) throw CommandError("seconds cannot be negative");
            runFrames(static_cast<long>(std::ceil(s * 60.0f - 1e-4f)));
            return "ok";
        }
        if (cmd == "call") return cmdCall(args);
        if (cmd == "get") return cmdGet(args);
        if (cmd == "set") return cmdSet(args);
        if (cmd == "active") return cmdActive(args);
        if (cmd == "press") return cmdPress(args);
        if (cmd == "find") {
            std::vector<std::string> paths;
            for (GameObject* o : rt.scene().findAll(args))
                paths.push_back(o->path());
            return joined(paths);
        }
        if (cmd == "store") return cmdStore(args);
        if (cmd == "events") {
            std::vector<std::string> items;
            for (auto& e : Analytics::events()) {
                items.push_back(std::string(progressionStatusName(e.status)) + " " + e.text);
            }
            return joined(items);
        }
        if (cmd == "ads") return joined(Adverts::requests());
        if (cmd == "log") {
            std::string out = joined(Log::takeNew());
            for (char& c : out) {
                if (c == '\n' || c == '\r') c = ' ';
            }
            return out;
        }
        if (cmd == "key" || cmd == "button") {
            std::string_view dir = nextWord(args);
            if ((dir != "down" && dir != "up") || args.empty()) throw CommandError(cmd + " down|up NAME");
            if (cmd == "key")
                Input::pressKey(args, dir == "down");
            else
                Input::pressButton(args, dir == "down");
            return "ok";
        }
        if (cmd == "axis") {
            std::string_view rest = trim(args);
            size_t space = rest.find_last_of(" \t");
            if (space == std::string_view::npos) throw CommandError("axis NAME VALUE");
            Input::setAxis(trim(rest.substr(0, space)), parseFloat(trim(rest.substr(space)), "a number"));
            return "ok";
        }
        if (cmd == "platform") {
            if (args.empty()) return Platform::name();
            Platform::setName(args);
            return "ok";
        }
        if (cmd == "timescale") return formatFloat(Time::timeScale());
        if (cmd == "screenshot") {
            if (args.empty()) throw CommandError("screenshot FILE.png");
            if (!screenshot) throw CommandError("a screenshot needs a window (--console)");
            std::string failure = screenshot(std::string(args));
            return failure.empty() ? "ok" : "error: " + failure;
        }
        if (cmd == "quit") {
            quit_ = true;
            return "bye";
        }
        throw CommandError("unknown command '" + cmd + "'");
    } catch (const CommandError& e) {
        return std::string("error: ") + e.what();
    } catch (const std::exception& e) {
        return std::string("error: ") + e.what();
    }
}

void Console::run(std::istream& in, std::ostream& out) {
    std::string line;
    while (!quit_ && std::getline(in, line)) {
        std::string_view t = trim(line);
        if (t.empty() || t.front() == '#') continue;
        out << execute(t) << '\n';
        out.flush();
    }
}

void Console::pumpAvailable(int fd, std::ostream& out) {
    char buf[4096];
    while (!quit_) {
        pollfd p{fd, POLLIN, 0};
        if (poll(&p, 1, 0) <= 0 || !(p.revents & (POLLIN | POLLHUP))) return;
        ssize_t n = read(fd, buf, sizeof buf);
        if (n <= 0) return;  // the input has ended; the game goes on
        pending_.append(buf, static_cast<size_t>(n));
        size_t newline;
        while (!quit_ && (newline = pending_.find('\n')) != std::string::npos) {
            std::string line = pending_.substr(0, newline);
            pending_.erase(0, newline + 1);
            std::string_view t = trim(line);
            if (t.empty() || t.front() == '#') continue;
            out << execute(t) << '\n';
            out.flush();
        }
    }
}

}  // namespace tobbin

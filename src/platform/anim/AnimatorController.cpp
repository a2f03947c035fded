#include "platform/anim/AnimatorController.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <map>
#include <numeric>
#include <optional>
#include <sstream>

#include "platform/core/Assets.h"
#include "platform/core/Log.h"

namespace tobbin {
namespace {

// Collects the faults of one file; each names the file and the key it is about.
struct Reader {
    std::string file;
    int faults = 0;
    void fault(const std::string& where, const std::string& problem) {
        ++faults;
        Log::error(str(file, ": ", where, ": ", problem));
    }
};

std::optional<AnimatorParameterType> parameterType(const std::string& s) {
    if (s == "float") return AnimatorParameterType::Float;
    if (s == "int") return AnimatorParameterType::Int;
    if (s == "bool") return AnimatorParameterType::Bool;
    if (s == "trigger") return AnimatorParameterType::Trigger;
    return std::nullopt;
}

std::optional<ConditionMode> conditionMode(const std::string& s) {
    if (s == "if") return ConditionMode::If;
    if (s == "ifNot") return ConditionMode::IfNot;
    if (s == "greater") return ConditionMode::Greater;
    if (s == "less") return ConditionMode::Less;
    if (s == "equals") return ConditionMode::Equals;
    if (s == "notEqual") return ConditionMode::NotEqual;
    return std::nullopt;
}

bool isNumeric(AnimatorParameterType t) {
    return t == AnimatorParameterType::Float || t == AnimatorParameterType::Int;
}

void readParameters(AnimatorController& c, const Json& list, Reader& r) {
    if (!list.is_array()) {
        r.fault("parameters", "expected a list");
        return;
    }
    for (size_t i = 0; i < list.size(); ++i) {
        const Json& p = list[i];
        std::string at = "parameters." + std::to_string(i);
        if (!p.is_object() || !p.contains("name") || !p["name"].is_string() ||
            p["name"].get<std::string>().empty()) {
            r.fault(at, "a parameter needs a name");
            continue;
        }
        AnimatorParameter param;
        param.name = p["name"].get<std::string>();
        if (c.parameterIndex(param.name) >= 0) {
            r.fault(at, "a second parameter named '" + param.name + "'");
            continue;
        }
        std::string type = p.contains("type") && p["type"].is_string() ? p["type"].get<std::string>() : "";
        auto t = parameterType(type);
        if (!t) {
            r.fault(at + ".type", "expected float, int, bool or trigger");
            continue;
        }
        param.type = *t;
        if (auto d = p.find("default"); d != p.end()) {
            if (d->is_boolean() && !isNumeric(param.type))
                param.defaultValue = d->get<bool>() ? 1.0f : 0.0f;
            else if (d->is_number() && isNumeric(param.type))
                param.defaultValue =
                    param.type == AnimatorParameterType::Int ? std::round(d->get<float>()) : d->get<float>();
            else
                r.fault(at + ".default", "does not suit a " + type + " parameter");
        }
        c.parameters.push_back(std::move(param));
    }
}

// The motion of one clip; a missing or broken clip still gives the state its timing.
AnimatorMotion readMotion(const Json& j, const std::string& at, Reader& r) {
    AnimatorMotion m;
    if (!j.is_string()) {
        r.fault(at, "expected a clip name");
        return m;
    }
    std::string name = j.get<std::string>();
    if (!AnimationClip::exists(name)) {
        r.fault(at, "no clip named '" + name + "' (clips/" + name + ".json)");
        return m;
    }
    m.clip = AnimationClip::load(name);
    if (!m.clip) r.fault(at, "the clip '" + name + "' cannot be used");
    return m;
}

int blendParameter(const AnimatorController& c, const Json& j, const std::string& at, Reader& r) {
    if (!j.is_string()) {
        r.fault(at, "expected a parameter name");
        return -1;
    }
    int p = c.parameterIndex(j.get<std::string>());
    if (p < 0) {
        r.fault(at, "no parameter named '" + j.get<std::string>() + "'");
        return -1;
    }
    if (!isNumeric(c.parameters[p].type)) {
        r.fault(at, "a blend needs a float or int parameter");
        return -1;
    }
    return p;
}

void readBlend(AnimatorController& c, AnimatorState& s, const Json& b, const std::string& at, Reader& r) {
    if (!b.is_object() || !b.contains("motions") || !b["motions"].is_array() || b["motions"].empty()) {
        r.fault(at, "a blend needs a \"motions\" list");
        return;
    }
    if (b.contains("parameter")) {
        s.blendDimensions = 1;
        s.blendParameters[0] = blendParameter(c, b["parameter"], at + ".parameter", r);
    } else if (b.contains("parameters") && b["parameters"].is_array() && b["parameters"].size() == 2) {
        s.blendDimensions = 2;
        for (int k = 0; k < 2; ++k)
            s.blendParameters[k] =
                blendParameter(c, b["parameters"][k], at + ".parameters." + std::to_string(k), r);
    } else {
        r.fault(at, "a blend names one \"parameter\" or two \"parameters\"");
        return;
    }
    const Json& motions = b["motions"];
    for (size_t i = 0; i < motions.size(); ++i) {
        const Json& m = motions[i];
        std::string mat = at + ".motions." + std::to_string(i);
        if (!m.is_object() || !m.contains("clip")) {
            r.fault(mat, "a motion needs a clip");
            continue;
        }
        AnimatorMotion motion = readMotion(m["clip"], mat + ".clip", r);
        if (s.blendDimensions == 1) {
            if (!m.contains("threshold") || !m["threshold"].is_number()) {
                r.fault(mat + ".threshold", "expected a number");
                continue;
            }
            motion.threshold = m["threshold"].get<float>();
        } else {
            const Json* p = m.contains("position") ? &m["position"] : nullptr;
            if (!p || !p->is_array() || p->size() != 2 || !(*p)[0].is_number() || !(*p)[1].is_number()) {
                r.fault(mat + ".position", "expected [x, y]");
                continue;
            }
            motion.position = vec2((*p)[0].get<float>(), (*p)[1].get<float>());
        }
        s.motions.push_back(std::move(motion));
    }
    if (s.blendDimensions == 1) {
        std::stable_sort(
            s.motions.begin(), s.motions.end(),
            [](const AnimatorMotion& a, const AnimatorMotion& b) { return a.threshold < b.threshold; });
    }
}

void readStates(AnimatorController& c, const Json& list, Reader& r) {
    if (!list.is_array()) {
        r.fault("states", "expected a list");
        return;
    }
    for (size_t i = 0; i < list.size(); ++i) {
        const Json& j = list[i];
        std::string at = "states." + std::to_string(i);
        if (!j.is_object() || !j.contains("name") || !j["name"].is_string() ||
            j["name"].get<std::string>().empty()) {
            r.fault(at, "a state needs a name");
            continue;
        }
        AnimatorState s;
        s.name = j["name"].get<std::string>();
        if (c.stateIndex(s.name) >= 0) {
            r.fault(at, "a second state named '" + s.name + "'");
            continue;
        }
        if (auto it = j.find("speed"); it != j.end()) {
            if (it->is_number())
                s.speed = it->get<float>();
            else
                r.fault(at + ".speed", "expected a number");
        }
        if (auto it = j.find("loop"); it != j.end()) {
            if (it->is_boolean())
                s.loop = it->get<bool>();
            else
                r.fault(at + ".loop", "expected true or false");
        }
        if (j.contains("clip")) {
            s.motions.push_back(readMotion(j["clip"], at + ".clip", r));
        } else if (j.contains("blend")) {
            readBlend(c, s, j["blend"], at + ".blend", r);
        } else {
            r.fault(at, "a state plays a \"clip\" or a \"blend\"");
        }
        // A state whose motions were all refused still runs, on a one-second empty motion.
        if (s.motions.empty()) {
            s.motions.emplace_back();
            s.blendDimensions = 0;
        }
        c.states.push_back(std::move(s));
    }
}

bool readCondition(const AnimatorController& c, const Json& j, const std::string& at, Reader& r,
                   AnimatorCondition& out) {
    if (!j.is_object() || !j.contains("parameter") || !j["parameter"].is_string()) {
        r.fault(at, "a condition names a parameter");
        return false;
    }
    std::string name = j["parameter"].get<std::string>();
    out.parameter = c.parameterIndex(name);
    if (out.parameter < 0) {
        r.fault(at + ".parameter", "no parameter named '" + name + "'");
        return false;
    }
    AnimatorParameterType type = c.parameters[out.parameter].type;
    std::string modeName = j.contains("mode") && j["mode"].is_string() ? j["mode"].get<std::string>()
                                                                       : (isNumeric(type) ? "" : "if");
    auto mode = conditionMode(modeName);
    if (!mode) {
        r.fault(at + ".mode", "expected if, ifNot, greater, less, equals or notEqual");
        return false;
    }
    out.mode = *mode;
    bool numericMode = *mode != ConditionMode::If && *mode != ConditionMode::IfNot;
    if (numericMode != isNumeric(type)) {
        r.fault(at + ".mode", "'" + modeName + "' does not suit the parameter '" + name + "'");
        return false;
    }
    if (type == AnimatorParameterType::Trigger && *mode == ConditionMode::IfNot) {
        r.fault(at + ".mode", "a trigger is tested with \"if\"");
        return false;
    }
    if (numericMode) {
        if (!j.contains("threshold") || !j["threshold"].is_number()) {
            r.fault(at + ".threshold", "expected a number");
            return false;
        }
        out.threshold = j["threshold"].get<float>();
    }
    return true;
}

void readTransitions(AnimatorController& c, const Json& list, Reader& r) {
    if (!list.is_array()) {
        r.fault("transitions", "expected a list");
        return;
    }
    for (size_t i = 0; i < list.size(); ++i) {
        const Json& j = list[i];
        std::string at = "transitions." + std::to_string(i);
        if (!j.is_object()) {
            r.fault(at, "expected an object");
            continue;
        }
        AnimatorTransition t;
        bool ok = true;
        auto stateOf = [&](const char* key, int& out, bool allowAny) {
            if (!j.contains(key) || !j[key].is_string()) {
                r.fault(at + "." + key, "expected a state name");
                return false;
            }
            std::string name = j[key].get<std::string>();
            if (allowAny && name == "any") {
                out = -1;
                return true;
            }
            out = c.stateIndex(name);
            if (out < 0) {
                r.fault(at + "." + key, "no state named '" + name + "'");
                return false;
            }
            return true;
        };
        ok &= stateOf("from", t.from, true);
        ok &= stateOf("to", t.to, false);
        if (auto it = j.find("conditions"); it != j.end()) {
            if (!it->is_array()) {
                r.fault(at + ".conditions", "expected a list");
                ok = false;
            } else {
                for (size_t k = 0; k < it->size(); ++k) {
                    AnimatorCondition cond;
                    if (readCondition(c, (*it)[k], at + ".conditions." + std::to_string(k), r, cond))
                        t.conditions.push_back(cond);
                    else
                        ok = false;
                }
            }
        }
        auto number = [&](const char* key, float& out) {
            if (auto it = j.find(key); it != j.end()) {
                if (!it->is_number() || it->get<float>() < 0) {
                    r.fault(at + "." + key, "expected a number from 0 up");
                    ok = false;
                } else {
                    out = it->get<float>();
                    return true;
                }
            }
            return false;
        };
        t.hasExitTime = number("exitTime", t.exitTime);
        number("duration", t.duration);
        number("offset", t.offset);
        if (auto it = j.find("toSelf"); it != j.end()) t.toSelf = it->is_boolean() && it->get<bool>();
        if (ok && !t.hasExitTime && t.conditions.empty()) {
            r.fault(at, "a transition needs conditions or an exit time");
            ok = false;
        }
        if (!ok) continue;  // a half-understood transition would fire at the wrong moment
        int index = static_cast<int>(c.transitions.size());
        if (t.from < 0)
            c.anyStateTransitions.push_back(index);
        else
            c.states[t.from].transitions.push_back(index);
        c.transitions.push_back(std::move(t));
    }
}

// Maps every clip track onto the controller's list of animated bones.
void collectBones(AnimatorController& c) {
    for (auto& s : c.states) {
        for (auto& m : s.motions) {
            if (!m.clip) continue;
            for (auto& track : m.clip->bones) {
                auto it = std::find(c.bones.begin(), c.bones.end(), track.bone);
                int index = static_cast<int>(it - c.bones.begin());
                if (it == c.bones.end()) c.bones.push_back(track.bone);
                m.trackBones.push_back(index);
            }
        }
    }
}

std::map<std::string, std::shared_ptr<const AnimatorController>, std::less<>>& cache() {
    static std::map<std::string, std::shared_ptr<const AnimatorController>, std::less<>> c;
    return c;
}

std::optional<std::filesystem::path> controllerPath(std::string_view name) {
    return Assets::file("controllers/" + std::string(name) + ".json");
}

}  // namespace

int AnimatorController::parameterIndex(std::string_view parameterName) const {
    for (size_t i = 0; i < parameters.size(); ++i) {
        if (parameters[i].name == parameterName) return static_cast<int>(i);
    }
    return -1;
}

int AnimatorController::stateIndex(std::string_view stateName) const {
    for (size_t i = 0; i < states.size(); ++i) {
        if (states[i].name == stateName) return static_cast<int>(i);
    }
    return -1;
}

void AnimatorController::blendWeights(const AnimatorState& s, const std::vector<float>& values,
                                      std::vector<float>& w) const {
    size_t n = s.motions.size();
    w.assign(n, 0.0f);
    if (n == 1 || s.blendDimensions == 0) {
        w[0] = 1.0f;
        return;
    }
    auto value = [&](int k) { return s.blendParameters[k] >= 0 ? values[s.blendParameters[k]] : 0.0f; };
    if (s.blendDimensions == 1) {
        // Linear between the two neighbouring thresholds, held beyond the ends.
        float v = value(0);
        if (v <= s.motions.front().threshold) {
            w.front() = 1.0f;
            return;
        }
        if (v >= s.motions.back().threshold) {
            w.back() = 1.0f;
            return;
        }
        for (size_t i = 0; i + 1 < n; ++i) {
            float a = s.motions[i].threshold, b = s.motions[i + 1].threshold;
            if (v >= a && v <= b) {
                float f = b > a ? (v - a) / (b - a) : 0.0f;
                w[i] = 1.0f - f;
                w[i + 1] = f;
                return;
            }
        }
        w.back() = 1.0f;
        return;
    }
    // Two parameters: gradient bands. Each motion's influence falls from 1 at its own point to 0
    // at every other point, measured along the line to that point; the smallest of those wins.
    vec2 p(value(0), value(1));
    float total = 0;
    for (size_t i = 0; i < n; ++i) {
        vec2 pi = s.motions[i].position;
        float h = 1.0f;
        for (size_t j = 0; j < n && h > 0; ++j) {
            if (j == i) continue;
            vec2 d = s.motions[j].position - pi;
            float len2 = glm::dot(d, d);
            if (len2 <= 1e-12f) continue;
            h = std::min(h, clamp01(1.0f - glm::dot(p - pi, d) / len2));
        }
        w[i] = h;
        total += h;
    }
    if (total > 0) {
        for (float& x : w)
            x /= total;
        return;
    }
    size_t nearest = 0;
    float best = 1e30f;
    for (size_t i = 0; i < n; ++i) {
        vec2 d = s.motions[i].position - p;
        if (glm::dot(d, d) < best) best = glm::dot(d, d), nearest = i;
    }
    w[nearest] = 1.0f;
}

std::shared_ptr<AnimatorController> AnimatorController::parse(std::string_view name, std::string_view text,
                                                              const std::string& file) {
    Reader r{file};
    Json j;
    try {
        j = Json::parse(text);
    } catch (const Json::parse_error& e) {
        r.fault("syntax", e.what());
        return nullptr;
    }
    if (!j.is_object()) {
        r.fault("controller", "a controller file holds one JSON object");
        return nullptr;
    }
    for (auto it = j.begin(); it != j.end(); ++it) {
        if (it.key() != "parameters" && it.key() != "states" && it.key() != "transitions" &&
            it.key() != "defaultState") {
            r.fault(it.key(), "unknown key");
        }
    }
    auto c = std::make_shared<AnimatorController>();
    c->name = std::string(name);
    if (j.contains("parameters")) readParameters(*c, j["parameters"], r);
    if (j.contains("states")) readStates(*c, j["states"], r);
    if (c->states.empty()) {
        r.fault("states", "a controller needs at least one state");
        return nullptr;
    }
    if (j.contains("transitions")) readTransitions(*c, j["transitions"], r);
    if (auto it = j.find("defaultState"); it != j.end()) {
        int d = it->is_string() ? c->stateIndex(it->get<std::string>()) : -1;
        if (d < 0)
            r.fault("defaultState", "no state named " + it->dump() + "; the first state is the default");
        else
            c->defaultState = d;
    }
    collectBones(*c);
    return c;
}

bool AnimatorController::exists(std::string_view name) {
    auto path = controllerPath(name);
    return path && std::filesystem::is_regular_file(*path);
}

std::shared_ptr<const AnimatorController> AnimatorController::load(std::string_view name) {
    auto path = controllerPath(name);
    if (!path) {
        Log::error(str("'", name, "' is not an animation controller name"));
        return nullptr;
    }
    std::string key = path->string();
    auto& c = cache();
    if (auto it = c.find(key); it != c.end()) return it->second;
    std::shared_ptr<const AnimatorController> controller;
    std::ifstream in(*path);
    if (!in) {
        Log::error(str(key, ": no such animation controller file"));
    } else {
        std::stringstream text;
        text << in.rdbuf();
        controller = parse(name, text.str(), key);
    }
    c.emplace(key, controller);
    return controller;
}

void FieldCodec<ControllerRef>::set(ControllerRef& f, const Value& v) {
    if (v.isNull() || v.toStr().empty()) {
        f.name.clear();
        return;
    }
    if (!AnimatorController::exists(v.toStr()))
        throw std::invalid_argument("no animation controller named '" + v.toStr() + "'");
    f.name = v.toStr();
}

void FieldCodec<ControllerRef>::load(ControllerRef& f, const Json& j, LoadContext& ctx) {
    if (j.is_null()) {
        f.name.clear();
        return;
    }
    if (!j.is_string()) ctx.fail("expected an animation controller name, got " + detail::jsonKind(j));
    std::string name = j.get<std::string>();
    if (!AnimatorController::exists(name)) {
        ctx.fail("no animation controller named '" + name + "' (controllers/" + name + ".json)");
    }
    f.name = std::move(name);
}

}  // namespace tobbin

/*
 * Turns a JSON description of parameters, states and transitions into a controller that refers to
 * its parts by index, and works out how much each motion of a state counts. The text is first read
 * into plain structs by reflection, then checked in a fixed order: parameters, states,
 * transitions, default state, bones. Each step looks up names in what the steps before it
 * produced, so the order cannot change. A faulty entry is logged with its file and key and usually
 * left out while the rest goes on. Loaded controllers, and failed loads too, stay in one cache
 * keyed by path. While playing, blendWeights reads the parameter values by the same indices.
 */
#include "platform/anim/AnimatorController.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <numeric>
#include <optional>

#include "platform/core/AssetFile.h"
#include "platform/core/Assets.h"
#include "platform/core/Log.h"
#include "platform/core/Registration.h"

namespace tobbin {
namespace {

// Collects the faults of one file; each names the file and the key it is about.
struct Reader {
    std::string file;
    int faults = 0;
    // Only reports; the caller decides whether to drop the entry, drop a part of it or carry on
    // with a fallback.
    void fault(const std::string& where, const std::string& problem) {
        ++faults;
        Log::error(str(file, ": ", where, ": ", problem));
    }
};

// The match is exact and case-sensitive, so "Float" is refused.
std::optional<AnimatorParameterType> parameterType(const std::string& s) {
    if (s == "float") return AnimatorParameterType::Float;
    if (s == "int") return AnimatorParameterType::Int;
    if (s == "bool") return AnimatorParameterType::Bool;
    if (s == "trigger") return AnimatorParameterType::Trigger;
    return std::nullopt;
}

// An empty string gives nullopt like an unknown word, and readCondition relies on that to refuse a
// numeric parameter whose mode is left out.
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

// The file as written, read by the reflection codecs. A list entry of the wrong shape (a state
// whose speed is a word) is reported by file and key and left out; the names inside (types,
// states, parameters, modes) are checked below, where an entry that names something missing is
// reported and left out the same way.
struct ControllerParameterData {
    std::string name;
    std::string type;
    // Kept as a plain Value because its right type depends on the parameter's own type, which
    // readParameters compares it with.
    std::optional<Value> defaultValue;
};
struct ControllerMotionData {
    std::string clip;
    // Which of these two is required depends on the blend: a threshold for one parameter, a
    // position for two. That is why both are optional here and checked in readBlend.
    std::optional<float> threshold;
    std::optional<vec2> position;
};
struct ControllerBlendData {
    // If both forms are written, the single parameter wins and the pair is not looked at.
    std::optional<std::string> parameter;
    std::optional<std::vector<std::string>> parameters;
    std::vector<ControllerMotionData> motions;
};
struct ControllerVariantData {
    std::string parameter;
    std::vector<std::string> suffixes;
};
struct ControllerStateData {
    std::string name;
    float speed = 1;
    bool loop = false;
    std::optional<std::string> clip;
    std::optional<ControllerBlendData> blend;
    std::optional<ControllerVariantData> variants;
};
struct ControllerConditionData {
    std::string parameter;
    std::optional<std::string> mode;
    std::optional<float> threshold;
};
struct ControllerTransitionData {
    std::string from, to;
    std::vector<ControllerConditionData> conditions;
    // Optional so that a missing exit time differs from one of 0: the first means the transition
    // has none, the second sets hasExitTime with the value 0.
    std::optional<float> exitTime;
    float duration = 0;
    float offset = 0;
    bool toSelf = false;
};
struct ControllerFileData {
    LenientList<ControllerParameterData> parameters;
    std::optional<std::string> defaultState;
    LenientList<ControllerStateData> states;
    LenientList<ControllerTransitionData> transitions;
};

TOBBIN_REGISTER(ControllerParameterData) {
    t.field("name", &ControllerParameterData::name);
    t.field("type", &ControllerParameterData::type);
    // The key is a C++ keyword, so the member has to carry another name.
    t.field("default", &ControllerParameterData::defaultValue);
}
TOBBIN_REGISTER(ControllerMotionData) {
    t.field("clip", &ControllerMotionData::clip);
    t.field("threshold", &ControllerMotionData::threshold);
    t.field("position", &ControllerMotionData::position);
}
TOBBIN_REGISTER(ControllerBlendData) {
    t.field("parameter", &ControllerBlendData::parameter);
    t.field("parameters", &ControllerBlendData::parameters);
    t.field("motions", &ControllerBlendData::motions);
}
TOBBIN_REGISTER(ControllerVariantData) {
    t.field("parameter", &ControllerVariantData::parameter);
    t.field("suffixes", &ControllerVariantData::suffixes);
}
TOBBIN_REGISTER(ControllerStateData) {
    t.field("name", &ControllerStateData::name);
    t.field("speed", &ControllerStateData::speed, -AnimatorState::kMaxSpeed, AnimatorState::kMaxSpeed);
    t.field("loop", &ControllerStateData::loop);
    t.field("clip", &ControllerStateData::clip);
    t.field("blend", &ControllerStateData::blend);
    t.field("variants", &ControllerStateData::variants);
}
TOBBIN_REGISTER(ControllerConditionData) {
    t.field("parameter", &ControllerConditionData::parameter);
    t.field("mode", &ControllerConditionData::mode);
    t.field("threshold", &ControllerConditionData::threshold);
}
TOBBIN_REGISTER(ControllerTransitionData) {
    t.field("from", &ControllerTransitionData::from);
    t.field("to", &ControllerTransitionData::to);
    t.field("conditions", &ControllerTransitionData::conditions);
    t.field("exitTime", &ControllerTransitionData::exitTime);
    t.field("duration", &ControllerTransitionData::duration);
    t.field("offset", &ControllerTransitionData::offset);
    t.field("toSelf", &ControllerTransitionData::toSelf);
}
TOBBIN_REGISTER(ControllerFileData) {
    t.field("parameters", &ControllerFileData::parameters);
    t.field("defaultState", &ControllerFileData::defaultState);
    t.field("states", &ControllerFileData::states);
    t.field("transitions", &ControllerFileData::transitions);
}

// Blends and conditions store positions in c.parameters, not in the file's list, and the two
// differ once an entry is skipped. The fault texts use the file's position so that the entry can
// be found.
void readParameters(AnimatorController& c, const std::vector<ControllerParameterData>& list, Reader& r) {
    for (size_t i = 0; i < list.size(); ++i) {
        const ControllerParameterData& p = list[i];
        std::string at = "parameters." + std::to_string(i);
        if (p.name.empty()) {
            r.fault(at, "a parameter needs a name");
            continue;
        }
        AnimatorParameter param;
        param.name = p.name;
        // The first of two equal names stays. Names are therefore unique, and parameterIndex has
        // one answer for each.
        if (c.parameterIndex(param.name) >= 0) {
            r.fault(at, "a second parameter named '" + param.name + "'");
            continue;
        }
        auto t = parameterType(p.type);
        if (!t) {
            r.fault(at + ".type", "expected float, int, bool or trigger");
            continue;
        }
        param.type = *t;
        if (p.defaultValue && !p.defaultValue->isNull()) {
            const Value& d = *p.defaultValue;
            bool isNumber = d.is<int>() || d.is<float>();
            // Values are held as floats whatever the type: true becomes 1, and 2.6 for an int
            // parameter becomes 3. A bool for a numeric parameter, or a number for a bool or
            // trigger, is reported, but the parameter is still added with its initial default, so
            // states and transitions that name it keep working.
            if (d.is<bool>() && !isNumeric(param.type))
                param.defaultValue = d.as<bool>() ? 1.0f : 0.0f;
            else if (isNumber && isNumeric(param.type))
                param.defaultValue =
                    param.type == AnimatorParameterType::Int ? std::round(d.toFloat()) : d.toFloat();
            else
                r.fault(at + ".default", "does not suit a " + p.type + " parameter");
        }
        c.parameters.push_back(std::move(param));
    }
}

// The motion of one clip; a missing or broken clip still gives the state its timing.
AnimatorMotion readMotion(const std::string& name, const std::string& at, Reader& r) {
    // There are three outcomes: a missing clip leaves both clip and name empty, a broken one keeps
    // its name without a clip, and a good one has both. readVariants uses the name to build the
    // suffixed clip names, so a base clip that is missing gets no variants, while a broken one
    // still can.
    AnimatorMotion m;
    if (!AnimationClip::exists(name)) {
        r.fault(at, "no clip named '" + name + "' (clips/" + name + ".json)");
        return m;
    }
    m.clip = AnimationClip::load(name);
    m.clipName = name;
    if (!m.clip) r.fault(at, "the clip '" + name + "' cannot be used");
    return m;
}

// Returns -1 after reporting. The callers treat that differently: readVariants leaves the state
// without variants, while readBlend stores the -1 and blendWeights then reads the parameter as 0.
int blendParameter(const AnimatorController& c, const std::string& name, const std::string& at, Reader& r) {
    int p = c.parameterIndex(name);
    if (p < 0) {
        r.fault(at, "no parameter named '" + name + "'");
        return -1;
    }
    if (!isNumeric(c.parameters[p].type)) {
        r.fault(at, "a blend needs a float or int parameter");
        return -1;
    }
    return p;
}

// A state played in variants: every motion once per suffix, its clip named with the suffix added,
// the set chosen by an int parameter. A clip missing for a suffix plays the first set's clip.
void readVariants(AnimatorController& c, AnimatorState& s, const ControllerVariantData& v, const std::string& at,
                  Reader& r) {
    // Both early returns come before s.motions is touched, so the state keeps playing its plain
    // motions.
    if (v.suffixes.empty()) {
        r.fault(at + ".suffixes", "expected a list of clip name endings");
        return;
    }
    int p = blendParameter(c, v.parameter, at + ".parameter", r);
    if (p < 0) return;
    std::vector<AnimatorMotion> base = std::move(s.motions);
    // A moved-from vector has no guaranteed content, so it is cleared before the sets are added.
    s.motions.clear();
    // The suffix loop is the outer one, so each variant's motions lie together. With 3 motions and
    // 2 suffixes the result has 6 entries, and set 1 starts at index 3; blendWeights finds a set
    // by this layout.
    for (size_t k = 0; k < v.suffixes.size(); ++k) {
        for (const AnimatorMotion& m : base) {
            // The copy keeps threshold and position, so every set has the same blend points in the
            // same order as the base.
            AnimatorMotion copy = m;
            copy.variant = static_cast<int>(k);
            // An empty suffix keeps the base clip without a second lookup.
            if (!m.clipName.empty() && !v.suffixes[k].empty()) {
                std::string name = m.clipName + v.suffixes[k];
                AnimatorMotion made = readMotion(name, at + ".suffixes." + std::to_string(k), r);
                if (made.clip) copy.clip = made.clip, copy.clipName = name;
            }
            s.motions.push_back(std::move(copy));
        }
    }
    s.variantParameter = p;
    s.variantCount = static_cast<int>(v.suffixes.size());
}

void readBlend(AnimatorController& c, AnimatorState& s, const ControllerBlendData& b, const std::string& at,
               Reader& r) {
    if (b.motions.empty()) {
        r.fault(at, "a blend needs a \"motions\" list");
        return;
    }
    if (b.parameter) {
        s.blendDimensions = 1;
        // A bad parameter does not stop the blend: its index stays -1 and the motions are still
        // read.
        s.blendParameters[0] = blendParameter(c, *b.parameter, at + ".parameter", r);
    } else if (b.parameters && b.parameters->size() == 2) {
        s.blendDimensions = 2;
        for (int k = 0; k < 2; ++k)
            s.blendParameters[k] =
                blendParameter(c, (*b.parameters)[k], at + ".parameters." + std::to_string(k), r);
    } else {
        r.fault(at, "a blend names one \"parameter\" or two \"parameters\"");
        return;
    }
    for (size_t i = 0; i < b.motions.size(); ++i) {
        const ControllerMotionData& m = b.motions[i];
        std::string mat = at + ".motions." + std::to_string(i);
        if (m.clip.empty()) {
            r.fault(mat, "a motion needs a clip");
            continue;
        }
        // A motion whose clip is missing or broken is still added below, so it keeps its place
        // among the blend points and its neighbours' weights do not shift.
        AnimatorMotion motion = readMotion(m.clip, mat + ".clip", r);
        if (s.blendDimensions == 1) {
            if (!m.threshold) {
                r.fault(mat + ".threshold", "expected a number");
                continue;
            }
            motion.threshold = *m.threshold;
        } else {
            if (!m.position) {
                r.fault(mat + ".position", "expected [x, y]");
                continue;
            }
            motion.position = *m.position;
        }
        s.motions.push_back(std::move(motion));
    }
    // blendWeights searches neighbouring pairs and takes the first and last motions as the ends of
    // the range, so the thresholds must ascend. The stable sort keeps file order among equal ones.
    if (s.blendDimensions == 1) {
        std::stable_sort(
            s.motions.begin(), s.motions.end(),
            [](const AnimatorMotion& a, const AnimatorMotion& b) { return a.threshold < b.threshold; });
    }
}

// Must run after readParameters, because blends and variants look their parameters up, and before
// readTransitions, which looks up the states.
void readStates(AnimatorController& c, const std::vector<ControllerStateData>& list, Reader& r) {
    for (size_t i = 0; i < list.size(); ++i) {
        const ControllerStateData& j = list[i];
        std::string at = "states." + std::to_string(i);
        if (j.name.empty()) {
            r.fault(at, "a state needs a name");
            continue;
        }
        AnimatorState s;
        s.name = j.name;
        if (c.stateIndex(s.name) >= 0) {
            r.fault(at, "a second state named '" + s.name + "'");
            continue;
        }
        s.speed = j.speed;
        s.loop = j.loop;
        // When a state gives both a clip and a blend, the clip is used.
        if (j.clip) {
            s.motions.push_back(readMotion(*j.clip, at + ".clip", r));
        } else if (j.blend) {
            readBlend(c, s, *j.blend, at + ".blend", r);
        } else {
            r.fault(at, "a state plays a \"clip\" or a \"blend\"");
        }
        // Variants come last because they copy the finished motion list, already sorted for a
        // one-parameter blend.
        if (j.variants && !s.motions.empty()) readVariants(c, s, *j.variants, at + ".variants", r);
        // A state whose motions were all refused still runs, on a one-second empty motion.
        if (s.motions.empty()) {
            // blendWeights writes the first weight without checking for an empty list, so each
            // state must leave here with at least one motion.
            s.motions.emplace_back();
            s.blendDimensions = 0;
        }
        c.states.push_back(std::move(s));
    }
}

// On false, out may be partly filled and must be thrown away, as readTransitions does.
bool readCondition(const AnimatorController& c, const ControllerConditionData& j, const std::string& at,
                   Reader& r, AnimatorCondition& out) {
    if (j.parameter.empty()) {
        r.fault(at, "a condition names a parameter");
        return false;
    }
    const std::string& name = j.parameter;
    out.parameter = c.parameterIndex(name);
    if (out.parameter < 0) {
        r.fault(at + ".parameter", "no parameter named '" + name + "'");
        return false;
    }
    AnimatorParameterType type = c.parameters[out.parameter].type;
    // A bool or trigger without a mode is tested with "if". A numeric parameter has no such
    // default: the empty name fails the lookup below.
    std::string modeName = j.mode ? *j.mode : (isNumeric(type) ? "" : "if");
    auto mode = conditionMode(modeName);
    if (!mode) {
        r.fault(at + ".mode", "expected if, ifNot, greater, less, equals or notEqual");
        return false;
    }
    out.mode = *mode;
    bool numericMode = *mode != ConditionMode::If && *mode != ConditionMode::IfNot;
    // Catches both mismatches: "greater" on a bool and "if" on a float.
    if (numericMode != isNumeric(type)) {
        r.fault(at + ".mode", "'" + modeName + "' does not suit the parameter '" + name + "'");
        return false;
    }
    if (type == AnimatorParameterType::Trigger && *mode == ConditionMode::IfNot) {
        r.fault(at + ".mode", "a trigger is tested with \"if\"");
        return false;
    }
    // A threshold written beside "if" or "ifNot" is ignored without a report.
    if (numericMode) {
        if (!j.threshold) {
            r.fault(at + ".threshold", "expected a number");
            return false;
        }
        out.threshold = *j.threshold;
    }
    return true;
}

void readTransitions(AnimatorController& c, const std::vector<ControllerTransitionData>& list, Reader& r) {
    for (size_t i = 0; i < list.size(); ++i) {
        const ControllerTransitionData& j = list[i];
        std::string at = "transitions." + std::to_string(i);
        AnimatorTransition t;
        bool ok = true;
        // The word "any" is special only as a source, where it gives -1. As a target it is looked
        // up as an ordinary state name.
        auto stateOf = [&](const char* key, const std::string& name, int& out, bool allowAny) {
            if (name.empty()) {
                r.fault(at + "." + key, "expected a state name");
                return false;
            }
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
        // The &= form calls stateOf in any case, so a bad source and a bad target are both
        // reported in one load; && would stop at the first.
        ok &= stateOf("from", j.from, t.from, true);
        ok &= stateOf("to", j.to, t.to, false);
        // One bad condition drops the whole transition. Leaving out just the condition would let
        // the transition fire more easily than written.
        for (size_t k = 0; k < j.conditions.size(); ++k) {
            AnimatorCondition cond;
            if (readCondition(c, j.conditions[k], at + ".conditions." + std::to_string(k), r, cond))
                t.conditions.push_back(cond);
            else
                ok = false;
        }
        // Returns whether a usable value was given, which only exitTime needs. A negative number
        // also clears ok, and a missing one leaves out at its initial value.
        auto number = [&](const char* key, std::optional<float> value, float& out) {
            if (!value) return false;
            if (*value < 0) {
                r.fault(at + "." + key, "expected a number from 0 up");
                ok = false;
                return false;
            }
            out = *value;
            return true;
        };
        t.hasExitTime = number("exitTime", j.exitTime, t.exitTime);
        number("duration", j.duration, t.duration);
        number("offset", j.offset, t.offset);
        t.toSelf = j.toSelf;
        // Tested only while ok holds, so a transition already refused is not reported again for
        // lacking conditions.
        if (ok && !t.hasExitTime && t.conditions.empty()) {
            r.fault(at, "a transition needs conditions or an exit time");
            ok = false;
        }
        if (!ok) continue;  // a half-understood transition would fire at the wrong moment
        // The index is the place in c.transitions, where refused entries take no room. It must be
        // taken before the push below. Each state's list, and the any-state list, stays in file
        // order.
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
    // trackBones runs parallel to the clip's tracks. If one clip moves hips and spine and the next
    // spine and head, the controller's list is hips, spine, head and the second clip's trackBones
    // are 1 and 2. A motion without a clip keeps an empty list. Indices are appended, so this may
    // run only once per controller.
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

// The transparent std::less<> allows lookups by other string types without building a std::string.
// The map is created on first use.
std::map<std::string, std::shared_ptr<const AnimatorController>, std::less<>>& cache() {
    static std::map<std::string, std::shared_ptr<const AnimatorController>, std::less<>> c;
    return c;
}

std::optional<std::filesystem::path> controllerPath(std::string_view name) {
    return Assets::file("controllers/" + std::string(name) + ".json");
}

}  // namespace

// A linear search for the exact name, giving -1 when there is none. The index also addresses the
// values passed to blendWeights.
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

// Fills w with one weight per motion of the state, those of variants not chosen staying 0; the
// rest add up to 1. The values must hold one entry per controller parameter, in the same order,
// since indices are not checked here.
void AnimatorController::blendWeights(const AnimatorState& s, const std::vector<float>& values,
                                      std::vector<float>& w) const {
    size_t n = s.motions.size();
    w.assign(n, 0.0f);
    // The motions in play: all of them, or those of the variant the parameter picks.
    size_t first = 0, count = n;
    if (s.variantParameter >= 0 && s.variantCount > 0 && n % s.variantCount == 0) {
        count = n / s.variantCount;
        float v = values[s.variantParameter];
        // Clamped before rounding, so the set always exists. With 3 variants, 1.4 picks set 1, 7
        // picks set 2 and -2 picks set 0; a value that is not finite also picks set 0.
        int k = std::isfinite(v) ? static_cast<int>(std::lround(std::clamp(v, 0.0f, float(s.variantCount - 1)))) : 0;
        first = static_cast<size_t>(k) * count;
    }
    const AnimatorMotion* m = s.motions.data() + first;
    float* out = w.data() + first;
    // A single motion takes the full weight, so its blend parameters are not read.
    if (count == 1 || s.blendDimensions == 0) {
        out[0] = 1.0f;
        return;
    }
    auto value = [&](int k) { return s.blendParameters[k] >= 0 ? values[s.blendParameters[k]] : 0.0f; };
    if (s.blendDimensions == 1) {
        // Linear between the two neighbouring thresholds, held beyond the ends.
        float v = value(0);
        if (v <= m[0].threshold) {
            out[0] = 1.0f;
            return;
        }
        if (v >= m[count - 1].threshold) {
            out[count - 1] = 1.0f;
            return;
        }
        // With thresholds 0, 2 and 6 and a value of 3, the second pair matches, f is 0.25 and the
        // weights are 0, 0.75 and 0.25.
        for (size_t i = 0; i + 1 < count; ++i) {
            float a = m[i].threshold, b = m[i + 1].threshold;
            if (v >= a && v <= b) {
                // The test on b and a avoids a division by zero between equal thresholds.
                float f = b > a ? (v - a) / (b - a) : 0.0f;
                out[i] = 1.0f - f;
                out[i + 1] = f;
                return;
            }
        }
        // Reached when no comparison above holds, as with a NaN value; the last motion then plays
        // alone so that the weights still add up to 1.
        out[count - 1] = 1.0f;
        return;
    }
    // Two parameters: gradient bands. Each motion's influence falls from 1 at its own point to 0
    // at every other point, measured along the line to that point; the smallest of those wins.
    vec2 p(value(0), value(1));
    // For points (0,0), (1,0) and (0,1) and p at (0.25, 0.5), the influences are 0.5, 0.25 and
    // 0.5. Their total of 1.25 scales them to 0.4, 0.2 and 0.4.
    float total = 0;
    for (size_t i = 0; i < count; ++i) {
        vec2 pi = m[i].position;
        float h = 1.0f;
        for (size_t j = 0; j < count && h > 0; ++j) {
            if (j == i) continue;
            vec2 d = m[j].position - pi;
            float len2 = glm::dot(d, d);
            // Points that practically coincide give no direction to measure along and would divide
            // by almost zero. They are skipped, so motions at the same point end up with equal
            // shares.
            if (len2 <= 1e-12f) continue;
            h = std::min(h, clamp01(1.0f - glm::dot(p - pi, d) / len2));
        }
        out[i] = h;
        total += h;
    }
    if (total > 0) {
        for (size_t i = 0; i < count; ++i)
            out[i] /= total;
        return;
    }
    // With no influence anywhere there is nothing to scale, so the nearest point plays alone; on a
    // tie the earlier motion wins.
    size_t nearest = 0;
    float best = 1e30f;
    for (size_t i = 0; i < count; ++i) {
        vec2 d = m[i].position - p;
        if (glm::dot(d, d) < best) best = glm::dot(d, d), nearest = i;
    }
    out[nearest] = 1.0f;
}

// Gives nullptr only when the document cannot be read or no usable state is left. Other faults are
// logged and the controller is returned without the faulty parts. The file argument labels the
// messages; the text is already in memory.
std::shared_ptr<AnimatorController> AnimatorController::parse(std::string_view name, std::string_view text,
                                                              const std::string& file) {
    Reader r{file};
    ControllerFileData data;
    try {
        DataDocument doc = DataDocument::parse(text, file);
        LoadContext ctx;
        ctx.file = file;
        loadFields(&data, TypeInfo::of<ControllerFileData>(), doc.root(), ctx);
    } catch (const SceneError& e) {
        ++r.faults;
        Log::error(e.what());
        return nullptr;
    }
    auto c = std::make_shared<AnimatorController>();
    c->name = std::string(name);
    readParameters(*c, data.parameters.items, r);
    readStates(*c, data.states.items, r);
    // Checked before the transitions, which could find no state to refer to and would only add
    // more faults.
    if (c->states.empty()) {
        r.fault("states", "a controller needs at least one state");
        return nullptr;
    }
    readTransitions(*c, data.transitions.items, r);
    if (data.defaultState) {
        int d = c->stateIndex(*data.defaultState);
        // An unknown name is reported and leaves defaultState at its initial value.
        if (d < 0)
            r.fault("defaultState", "no state named '" + *data.defaultState + "'; the first state is the default");
        else
            c->defaultState = d;
    }
    // Has to follow readStates, where variants copy motions: a copy made after this step would
    // carry the base clip's bone indices along with a different clip.
    collectBones(*c);
    return c;
}

// Tells only that the asset is there. A controller that exists can still fail to load.
bool AnimatorController::exists(std::string_view name) {
    auto path = controllerPath(name);
    return path && assetExists(*path);
}

std::shared_ptr<const AnimatorController> AnimatorController::load(std::string_view name) {
    auto path = controllerPath(name);
    if (!path) {
        Log::error(str("'", name, "' is not an animation controller name"));
        return nullptr;
    }
    std::string key = path->string();
    auto& c = cache();
    // A hit may be a null pointer from an earlier failure, which is handed back without reading
    // the file or logging again.
    if (auto it = c.find(key); it != c.end()) return it->second;
    std::shared_ptr<const AnimatorController> controller;
    std::string error;
    if (std::optional<std::string> text = readAsset(*path, &error); !text) {
        Log::error(error);
    } else {
        controller = parse(name, *text, key);
    }
    // Stored even when reading or parsing failed, so a broken controller is reported once and not
    // read again on every request. Callers of the same path share one instance, which is why it is
    // handed out as const.
    c.emplace(key, controller);
    return controller;
}

void FieldCodec<ControllerRef>::set(ControllerRef& f, const Value& v) {
    if (v.isNull() || v.toStr().empty()) {
        f.name.clear();
        return;
    }
    // Throws before the assignment, so a refused name leaves the field as it was.
    if (!AnimatorController::exists(v.toStr()))
        throw std::invalid_argument("no animation controller named '" + v.toStr() + "'");
    f.name = v.toStr();
}

// Only null clears the field here. An empty string is looked up like any other name, unlike in
// set.
void FieldCodec<ControllerRef>::load(ControllerRef& f, const DataNode& j, LoadContext& ctx) {
    if (j.isNull()) {
        f.name.clear();
        return;
    }
    if (!j.isString()) ctx.fail("expected an animation controller name, got " + j.kindName());
    std::string name = j.asString();
    if (!AnimatorController::exists(name)) {
        ctx.fail("no animation controller named '" + name + "' (controllers/" + name + ".json)");
    }
    f.name = std::move(name);
}

}  // namespace tobbin

#pragma once
// An animation controller: the state machine an animator runs, read from
// assets/controllers/<name>.json. It names the parameters the game writes, the states of the
// base layer (each plays one clip or a blend of clips picked by parameters) and the transitions
// between them.
//
//   {"parameters": [{"name": "Forward", "type": "float"}, {"name": "Dead", "type": "bool"},
//                   {"name": "Shoot", "type": "trigger"}, {"name": "Weapon", "type": "int", "default": 1}],
//    "defaultState": "Grounded",
//    "states": [
//      {"name": "Die", "clip": "die"},
//      {"name": "Grounded", "loop": true, "speed": 1,
//       "blend": {"parameters": ["Turn", "Forward"],
//                 "motions": [{"clip": "idle", "position": [0, 0]}, {"clip": "run", "position": [0, 1]}]}},
//      {"name": "Drive Car", "blend": {"parameter": "CarStatus",
//                 "motions": [{"clip": "car_1", "threshold": 1}, {"clip": "car_2", "threshold": 2}]}}],
//    "transitions": [
//      {"from": "any", "to": "Die", "conditions": [{"parameter": "Dead", "mode": "if"}], "duration": 0.2},
//      {"from": "Shoot", "to": "Grounded", "exitTime": 1, "duration": 0.15,
//       "conditions": [{"parameter": "Forward", "mode": "greater", "threshold": 0.1}]}]}
//
// A state may be played in variants: "variants": {"parameter": "Hold", "suffixes": ["", "_rifle"]}
// plays each of its motions' clips with the ending the parameter's value picks ("walk", "walk_rifle"),
// so one state serves every way of holding a weapon.
//
// Condition modes: "if" and "ifNot" for bools and triggers, "greater", "less", "equals" and
// "notEqual" for floats and ints. A transition fires when all its conditions hold and, if it has
// an exit time, once the state's normalized time has reached it; "duration" is the cross-fade in
// seconds and "offset" the normalized time the next state starts at. Transitions from "any"
// are tested first and never lead back into the current state unless "toSelf" is true.
// Broken parts are reported with the file and the key and left out; the rest still works. The
// file is read by the reflection codecs (see the records in AnimatorController.cpp).

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/anim/AnimationClip.h"
#include "platform/core/Reflection.h"

namespace tobbin {

enum class AnimatorParameterType { Float, Int, Bool, Trigger };

struct AnimatorParameter {
    std::string name;
    AnimatorParameterType type = AnimatorParameterType::Float;
    float defaultValue = 0;  // bools and triggers: 0 or 1
};

enum class ConditionMode { If, IfNot, Greater, Less, Equals, NotEqual };

struct AnimatorCondition {
    int parameter = -1;
    ConditionMode mode = ConditionMode::If;
    float threshold = 0;
};

// One clip of a state, with its place in the state's blend.
struct AnimatorMotion {
    std::shared_ptr<const AnimationClip> clip;  // nullptr when the clip could not be read
    float threshold = 0;                        // one-parameter blends
    vec2 position{0.0f};                        // two-parameter blends
    std::vector<int> trackBones;                // controller bone index of each of the clip's tracks
    std::string clipName;
    int variant = 0;  // the set of a state played in variants

    float length() const { return clip ? clip->length : 1.0f; }
};

struct AnimatorState {
    // Playback rates beyond this (of a state, or of a whole animator) are held at it.
    static constexpr float kMaxSpeed = 100.0f;
    std::string name;
    float speed = 1;
    bool loop = false;
    std::vector<AnimatorMotion> motions;  // one-parameter blends keep them in threshold order
    int blendParameters[2] = {-1, -1};
    int blendDimensions = 0;  // 0: a single clip
    std::vector<int> transitions;
    // A state played in variants keeps its motions set after set, one set per value of this int
    // parameter (held within 0 … variantCount - 1).
    int variantParameter = -1;
    int variantCount = 0;
};

struct AnimatorTransition {
    int from = -1;  // -1: any state
    int to = 0;
    std::vector<AnimatorCondition> conditions;
    bool hasExitTime = false;
    float exitTime = 1;
    float duration = 0;
    float offset = 0;
    bool toSelf = false;
};

class AnimatorController {
public:
    std::string name;
    std::vector<AnimatorParameter> parameters;
    std::vector<AnimatorState> states;
    std::vector<AnimatorTransition> transitions;
    std::vector<int> anyStateTransitions;
    std::vector<std::string> bones;  // every bone a clip of this controller animates ("." is the object)
    int defaultState = 0;

    int parameterIndex(std::string_view parameterName) const;
    int stateIndex(std::string_view stateName) const;

    // The weight of each motion of a state for the given parameter values; they sum to 1.
    void blendWeights(const AnimatorState& state, const std::vector<float>& parameterValues,
                      std::vector<float>& weights) const;

    // The controller controllers/<name>.json, read once and shared. nullptr when the file is
    // missing or unreadable as a whole; smaller faults are logged and the part left out.
    static std::shared_ptr<const AnimatorController> load(std::string_view name);
    static bool exists(std::string_view name);
    // Reads a controller from JSON text; `file` labels the logged faults.
    static std::shared_ptr<AnimatorController> parse(std::string_view name, std::string_view jsonText,
                                                     const std::string& file);
};

// A controller named in scene data by its file name in controllers/ ("hero"). A name with no
// file fails the scene load; a file with faults still loads (they are logged).
struct ControllerRef {
    std::string name;
    bool empty() const { return name.empty(); }
};

template <>
struct FieldCodec<ControllerRef> {
    static std::string kind() { return "animation controller name"; }
    static Value get(ControllerRef& r) { return r.name.empty() ? Value() : Value(r.name); }
    static void set(ControllerRef& f, const Value& v);
    static void load(ControllerRef& f, const DataNode& j, LoadContext& ctx);
};

}  // namespace tobbin

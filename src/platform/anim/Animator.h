#pragma once
// Plays an animation controller on a character (or on any object tree): the hero, pedestrians,
// drivers and UI banners. The game writes parameters and plays states by name; every frame the
// animator advances the base layer's state with scaled time (a paused game stands still), takes
// the transitions whose conditions hold, poses the bones, hands the root's movement on, and
// calls the events its clips pass.
//
// Bones are found by name among the object's descendants (not below another animator), so a rig
// is any tree of plain objects named hips, spine, head, upperArmL … footR: the animator writes
// their local position, rotation and scale as offsets from the pose they had when it first bound
// them. See AnimationClip.h for the clip data and AnimatorController.h for the controller data.

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/anim/AnimatorController.h"
#include "platform/core/Component.h"

namespace tobbin {

class Animator : public Component {
public:
    bool applyRootMotion = false;  // move the object by the root motion when no component takes it
    float speed = 1;               // playback rate of every state

    void awake() override;
    void onEnable() override;
    void lateUpdate() override;

    // The controller by its name in controllers/; false (logged) when it cannot be used, and the
    // animator then plays nothing. Parameters and state start again from the controller's defaults.
    bool setController(std::string_view name);
    void setController(std::shared_ptr<const AnimatorController> controller, std::string name = "");
    const AnimatorController* controller() const { return controller_.get(); }
    const std::string& controllerName() const { return controllerName_.name; }

    // Parameters. A name the controller lacks, or of another type, is reported once and ignored.
    void setFloat(std::string_view name, float value);
    // Moves the value towards `value` like a critically damped spring taking about dampTime.
    void setFloat(std::string_view name, float value, float dampTime, float deltaTime);
    void setInteger(std::string_view name, int value);
    void setBool(std::string_view name, bool value);
    // Set until a transition that tests it fires (which consumes it) or resetTrigger.
    void setTrigger(std::string_view name);
    void resetTrigger(std::string_view name);
    float getFloat(std::string_view name) const;
    int getInteger(std::string_view name) const;
    bool getBool(std::string_view name) const;
    bool hasParameter(std::string_view name) const;
    // The value by the parameter's own type; nullopt when there is no such parameter.
    std::optional<Value> parameter(std::string_view name) const;

    // The base layer. play() switches to a state at once, at the start (or at normalizedTime); a
    // state already playing, or being faded into, keeps its time.
    void play(std::string_view state, std::optional<float> normalizedTime = std::nullopt);
    // The current state: during a cross-fade, the state being left.
    std::string currentStateName() const;
    bool isInState(std::string_view state) const { return currentStateName() == state; }
    // 0 at the start of the current state, 1 at the end of its first pass; the whole part counts
    // the passes made (a state that does not loop holds its last pose from 1 on).
    float normalizedTime() const { return current_.time; }
    // Forces the current state's normalized time (a cross-fade in progress completes first); events
    // from that time on fire again.
    void setNormalizedTime(float normalizedTime);
    // The seconds of one pass of the current state at its current blend and speed.
    float currentStateLength() const;
    bool isInTransition() const { return fading_; }
    std::string nextStateName() const;

    // The root motion of the last update, in world space.
    vec3 deltaPosition() const { return deltaPosition_; }
    quat deltaRotation() const { return deltaRotation_; }
    vec3 rootPosition() const;
    quat rootRotation() const;
    vec3 velocity() const;

    // Finds the bones again (after the rig below the object changed).
    void rebind();
    // The object posed as the named bone, or nullptr.
    Transform* bone(std::string_view name) const;

    // The forms for scene data, buttons and the console (one overload each, no defaults).
    void setFloatCommand(std::string_view name, float value) { setFloat(name, value); }
    void setTriggerCommand(std::string_view name) { setTrigger(name); }
    void resetTriggerCommand(std::string_view name) { resetTrigger(name); }
    void playCommand(std::string_view state) { play(state); }
    bool getBoolCommand(std::string_view name) { return getBool(name); }
    float getFloatCommand(std::string_view name) { return getFloat(name); }
    int getIntegerCommand(std::string_view name) { return getInteger(name); }
    void rebindCommand() { rebind(); }
    void setControllerField(ControllerRef ref);
    ControllerRef controllerField() const { return controllerName_; }

private:
    // The playing of one state: its normalized time now and before this frame's advance, and the
    // weights of its motions, worked out once a frame (the advance, the root motion, the events
    // and the pose all read them).
    struct Playback {
        int state = -1;
        float time = 0;
        float previous = 0;
        bool includeStart = true;  // events exactly at the start time still fire
        std::vector<float> weights;
        bool weightsFresh = false;
    };
    struct Bone {
        Ref<Transform> transform;
        vec3 restPosition{0.0f};
        quat restRotation{1, 0, 0, 0};
        vec3 restScale{1.0f};
    };
    struct PendingEvent {
        std::string function;
        Value argument;
    };

    int parameterSlot(std::string_view name, AnimatorParameterType type, bool forWriting) const;
    void warnOnce(std::string_view name, std::string_view problem) const;
    void resetToDefaults();
    void enter(Playback& p, int state, float normalizedTime);
    // The playback's motion weights, worked out again when its state or the parameters changed.
    const std::vector<float>& weightsOf(Playback& p);
    void advance(Playback& p, float dt);
    void addRootMotion(Playback& p, float weight, vec3& position, quat& rotation);
    void collectEvents(Playback& p, std::vector<PendingEvent>& out);
    void takeTransition();
    bool exitTimeReached(const AnimatorTransition& t) const;
    bool conditionsHold(const AnimatorTransition& t) const;
    void pose();
    void addPose(Playback& p, float weight);
    void moveRoot();
    bool bonesLost() const;
    void restoreRest();
    float fadeWeight() const;

    ControllerRef controllerName_;
    std::shared_ptr<const AnimatorController> controller_;
    std::vector<float> values_;      // one per controller parameter; bools and triggers are 0 or 1
    std::vector<float> velocities_;  // damping state of each float
    Playback current_;
    Playback next_;
    bool fading_ = false;
    float fadeElapsed_ = 0;
    float fadeDuration_ = 0;
    vec3 deltaPosition_{0.0f};
    quat deltaRotation_{1, 0, 0, 0};
    float lastDeltaTime_ = 0;
    std::vector<Bone> bones_;
    bool bound_ = false;
    // Pose accumulation, kept between frames to spare allocations.
    std::vector<vec3> position_, scale_;
    std::vector<quat> rotation_;
    std::vector<float> rotationWeight_, scaleWeight_;
    mutable std::vector<std::string> warned_;
};

}  // namespace tobbin

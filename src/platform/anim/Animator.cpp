/*
 * Plays a controller's states on an object tree: it advances time, blends clips, writes the bones
 * and moves the object. Parameters of every type are held as floats, in the controller's order.
 * current_ is the state being played and next_ the target of a fade, valid only while fading_ is
 * set. lateUpdate drives the rest in a fixed order: advance both playbacks, work out root motion
 * and events over the time just passed, settle a finished fade, take a transition, write the pose,
 * move the root, and last send the events.
 */
#include "platform/anim/Animator.h"

#include <algorithm>
#include <cmath>
#include <deque>

#include "platform/anim/RootMotionReceiver.h"
#include "platform/core/Registration.h"

namespace tobbin {
namespace {

// Limits the whole passes counted by addRootMotion as well, so distance covered in a hitch is
// capped like the events.
constexpr int kMaxPassesPerFrame = 4;  // a long hitch fires a looping clip's events a few times, not hundreds

float fraction(float t) {
    return t - std::floor(t);
}

// Seconds into a clip for a state's normalized time.
float clipSeconds(float normalized, bool loop, float length) {
    // At a whole number a looping state is at the start of its next pass, while a one-shot holds
    // its end. For a 2 second clip, 1.0 gives 0 when looping and 2 when not; 1.25 gives 0.5 and 2.
    if (normalized <= 0) return 0;
    return (loop ? fraction(normalized) : std::min(normalized, 1.0f)) * length;
}

// q and -q are the same rotation. Bringing them to one sign lets weighted sums add up instead of
// cancelling.
quat alignToIdentity(const quat& q) {
    return q.w < 0 ? -q : q;
}

}  // namespace

// ---- Controller and parameters ----

void Animator::awake() {
    // A controller that is already set is left alone, since setting it again would restart
    // playback.
    if (!controllerName_.empty() && !controller_) setController(controllerName_.name);
}

bool Animator::setController(std::string_view name) {
    auto c = AnimatorController::load(name);
    if (!c) {
        Log::error(str(describe(), ": the animation controller '", name, "' cannot be used"));
        // The name is kept though nothing is loaded: parameterSlot then warns about writes, and
        // setControllerField with the same name tries the load again.
        setController(nullptr, std::string(name));
        return false;
    }
    setController(std::move(c), std::string(name));
    return true;
}

void Animator::setController(std::shared_ptr<const AnimatorController> controller, std::string name) {
    // Must come before the bones are dropped. The next rebind records the bones' present
    // transforms as their rest pose, and without this it would record a half-played one.
    restoreRest();
    controller_ = std::move(controller);
    // controller_ already holds the new controller here, so a controller passed without a name
    // supplies its own.
    controllerName_.name = controller_ && name.empty() ? controller_->name : std::move(name);
    bones_.clear();
    bound_ = false;
    warned_.clear();
    resetToDefaults();
}

void Animator::setControllerField(ControllerRef ref) {
    // Writing back the name already in use must not restart the animation. A name whose load
    // failed has no controller_ and passes on to another try.
    if (ref.name == controllerName_.name && controller_) return;
    if (ref.empty())
        setController(std::shared_ptr<const AnimatorController>());
    else
        setController(ref.name);
}

// Leaves values_ and velocities_ with one entry for each parameter, at the parameter's index in
// the controller, and starts the default state at time 0. Without a controller both stay empty.
void Animator::resetToDefaults() {
    values_.clear();
    velocities_.clear();
    fading_ = false;
    current_ = Playback{};
    next_ = Playback{};
    if (!controller_) return;
    for (auto& p : controller_->parameters)
        values_.push_back(p.defaultValue);
    velocities_.assign(values_.size(), 0.0f);
    enter(current_, controller_->defaultState, 0.0f);
}

void Animator::warnOnce(std::string_view name, std::string_view problem) const {
    // One warning for each pair of name and problem, until setController clears the list; callers
    // may ask every frame without flooding the log.
    std::string key = str(name, "|", problem);
    if (std::find(warned_.begin(), warned_.end(), key) != warned_.end()) return;
    warned_.push_back(key);
    Log::warning(str(describe(), ": ", problem, " '", name, "'"));
}

// Returns the index into values_, or -1 when the parameter cannot be used, so each caller must
// test for a negative result. Reads without a controller fail silently; writes warn if a
// controller name was given. For example getBool works on a trigger, but setBool on one changes
// nothing and warns.
int Animator::parameterSlot(std::string_view name, AnimatorParameterType type, bool forWriting) const {
    if (!controller_) {
        if (forWriting && !controllerName_.empty()) warnOnce(name, "no usable controller for the parameter");
        return -1;
    }
    int i = controller_->parameterIndex(name);
    if (i < 0) {
        warnOnce(name, "the controller '" + controller_->name + "' has no parameter");
        return -1;
    }
    AnimatorParameterType actual = controller_->parameters[i].type;
    bool numeric = type == AnimatorParameterType::Float || type == AnimatorParameterType::Int;
    bool actualNumeric = actual == AnimatorParameterType::Float || actual == AnimatorParameterType::Int;
    bool flag = type == AnimatorParameterType::Bool || type == AnimatorParameterType::Trigger;
    bool actualFlag = actual == AnimatorParameterType::Bool || actual == AnimatorParameterType::Trigger;
    // Reading across int and float, or bool and trigger, is harmless; writing keeps to the type.
    bool fits = forWriting ? actual == type : (numeric && actualNumeric) || (flag && actualFlag);
    if (!fits) {
        warnOnce(name, "wrong type for the parameter");
        return -1;
    }
    return i;
}

void Animator::setFloat(std::string_view name, float value) {
    int i = parameterSlot(name, AnimatorParameterType::Float, true);
    if (i < 0) return;
    values_[i] = value;
    // A direct set ends the damped motion, so a later damped call starts from rest and not with an
    // old velocity.
    velocities_[i] = 0;
}

void Animator::setFloat(std::string_view name, float value, float dampTime, float deltaTime) {
    int i = parameterSlot(name, AnimatorParameterType::Float, true);
    if (i < 0) return;
    if (dampTime <= 0) {
        values_[i] = value;
        velocities_[i] = 0;
        return;
    }
    // Moves only part of the way on each call, so it is meant to be called repeatedly; the
    // velocity carried between calls belongs to this parameter's slot.
    values_[i] = smoothDamp(values_[i], value, velocities_[i], dampTime, deltaTime);
}

void Animator::setInteger(std::string_view name, int value) {
    int i = parameterSlot(name, AnimatorParameterType::Int, true);
    // Held as a float, which is exact for integers up to 16,777,216 in size; larger ones may be
    // rounded.
    if (i >= 0) values_[i] = static_cast<float>(value);
}

void Animator::setBool(std::string_view name, bool value) {
    int i = parameterSlot(name, AnimatorParameterType::Bool, true);
    if (i >= 0) values_[i] = value ? 1.0f : 0.0f;
}

void Animator::setTrigger(std::string_view name) {
    int i = parameterSlot(name, AnimatorParameterType::Trigger, true);
    // Stays set until a transition that has it among its conditions is taken, or until
    // resetTrigger.
    if (i >= 0) values_[i] = 1.0f;
}

void Animator::resetTrigger(std::string_view name) {
    int i = parameterSlot(name, AnimatorParameterType::Trigger, true);
    if (i >= 0) values_[i] = 0.0f;
}

float Animator::getFloat(std::string_view name) const {
    int i = parameterSlot(name, AnimatorParameterType::Float, false);
    return i < 0 ? 0.0f : values_[i];
}

int Animator::getInteger(std::string_view name) const {
    int i = parameterSlot(name, AnimatorParameterType::Int, false);
    return i < 0 ? 0 : saturatingInt(std::round(values_[i]));
}

bool Animator::getBool(std::string_view name) const {
    int i = parameterSlot(name, AnimatorParameterType::Bool, false);
    return i >= 0 && values_[i] != 0.0f;
}

bool Animator::hasParameter(std::string_view name) const {
    return controller_ && controller_->parameterIndex(name) >= 0;
}

// Unlike the typed getters this does not warn: an unknown name gives nullopt, which leaves the
// answer to the caller. Bools and triggers both come out as a bool.
std::optional<Value> Animator::parameter(std::string_view name) const {
    if (!controller_) return std::nullopt;
    int i = controller_->parameterIndex(name);
    if (i < 0) return std::nullopt;
    switch (controller_->parameters[i].type) {
        case AnimatorParameterType::Float:
            return Value(values_[i]);
        case AnimatorParameterType::Int:
            return Value(saturatingInt(std::round(values_[i])));
        default:
            return Value(values_[i] != 0.0f);
    }
}

// ---- The base layer ----

void Animator::enter(Playback& p, int state, float normalizedTime) {
    // With previous equal to time, no time has passed yet, so entering a state gives no root
    // motion. includeStart makes collectEvents accept an event lying exactly at the start time,
    // which its window would otherwise leave out.
    p.state = state;
    p.time = std::max(0.0f, normalizedTime);
    p.previous = p.time;
    p.includeStart = true;
    p.weightsFresh = false;
}

void Animator::play(std::string_view stateName, std::optional<float> normalizedTime) {
    if (!controller_) {
        warnOnce(stateName, "no usable controller to play the state");
        return;
    }
    int s = controller_->stateIndex(stateName);
    if (s < 0) {
        warnOnce(stateName, "the controller '" + controller_->name + "' has no state");
        return;
    }
    // Playing the state that is being faded to ends the fade and keeps its time: a target at 0.3
    // goes on from 0.3. Playing the current state only cancels the fade. Another state starts at
    // 0.
    if (fading_ && next_.state == s) {
        current_ = next_;
        fading_ = false;
    } else if (current_.state == s) {
        fading_ = false;
    } else {
        fading_ = false;
        enter(current_, s, 0.0f);
    }
    // An explicit time enters the state anew even when it was already playing.
    if (normalizedTime) enter(current_, s, *normalizedTime);
}

std::string Animator::currentStateName() const {
    if (!controller_ || current_.state < 0) return "";
    return controller_->states[current_.state].name;
}

std::string Animator::nextStateName() const {
    if (!controller_ || !fading_) return "";
    return controller_->states[next_.state].name;
}

void Animator::setNormalizedTime(float t) {
    if (!controller_ || current_.state < 0) return;
    // During a fade the target counts as the state being set, so the fade is settled first.
    if (fading_) {
        current_ = next_;
        fading_ = false;
    }
    enter(current_, current_.state, t);
}

float Animator::currentStateLength() const {
    if (!controller_ || current_.state < 0) return 0;
    const AnimatorState& s = controller_->states[current_.state];
    // Uses its own weights from the present parameters, because a const method cannot refresh the
    // cached ones. Clips of 1 and 2 seconds at equal weights give 1.5 seconds, or 0.75 at a
    // combined speed of 2. A speed of zero gives 0.
    std::vector<float> w;
    controller_->blendWeights(s, values_, w);
    float length = 0;
    for (size_t i = 0; i < w.size(); ++i)
        length += w[i] * s.motions[i].length();
    float rate = std::abs(s.speed * speed);
    return rate > 0 ? length / rate : 0.0f;
}

// The weights are computed once and then shared by events, root motion and pose. Code that changes
// a parameter in the middle of the frame must clear weightsFresh, as takeTransition does.
const std::vector<float>& Animator::weightsOf(Playback& p) {
    if (!p.weightsFresh) {
        controller_->blendWeights(controller_->states[p.state], values_, p.weights);
        p.weightsFresh = true;
    }
    return p.weights;
}

// The first reader of the frame: the parameters may have changed since the last frame.
void Animator::advance(Playback& p, float dt) {
    // previous and time bound the step just taken; events and root motion are both read from that
    // span, so this runs before them.
    p.previous = p.time;
    const AnimatorState& s = controller_->states[p.state];
    p.weightsFresh = false;
    const std::vector<float>& weights = weightsOf(p);
    float length = 0;
    for (size_t i = 0; i < weights.size(); ++i)
        length += weights[i] * s.motions[i].length();
    // Avoids dividing by zero when the motions have no length; time then runs as for a 1 second
    // clip.
    if (length <= 1e-6f) length = 1.0f;
    // One normalized time serves all clips of a blend and keeps them in step. Clips of 1 and 2
    // seconds at equal weights last 1.5 seconds, so 0.03 seconds at speed 1 adds 0.02. The time is
    // not wrapped: 2.3 means the third pass. Played backwards it stops at 0.
    p.time = std::max(0.0f, p.time + dt * s.speed / length);
}

float Animator::fadeWeight() const {
    if (!fading_) return 0.0f;
    return fadeDuration_ > 0 ? clamp01(fadeElapsed_ / fadeDuration_) : 1.0f;
}

bool Animator::exitTimeReached(const AnimatorTransition& t) const {
    if (!t.hasExitTime) return true;
    const Playback& p = current_;
    bool loop = controller_->states[p.state].loop;
    // An exit time of 1 or more counts passes from entry, so 2.5 is two and a half of them. Below
    // 1, the second test catches a step that jumps over the end of a pass: from 0.7 to 1.1 with
    // exit time 0.8 the fraction is only 0.1, but the whole part rose.
    if (!loop || t.exitTime >= 1.0f) return p.time >= t.exitTime;
    // A looping state reaches an exit time below 1 once in every pass.
    return p.time >= t.exitTime &&
           (fraction(p.time) >= t.exitTime || std::floor(p.time) > std::floor(p.previous));
}

bool Animator::conditionsHold(const AnimatorTransition& t) const {
    // Conditions are joined by "and", so a transition without conditions depends on its exit time
    // alone.
    for (const AnimatorCondition& c : t.conditions) {
        float v = values_[c.parameter];
        bool ok = false;
        switch (c.mode) {
            case ConditionMode::If:
                ok = v != 0.0f;
                break;
            case ConditionMode::IfNot:
                ok = v == 0.0f;
                break;
            case ConditionMode::Greater:
                ok = v > c.threshold;
                break;
            case ConditionMode::Less:
                ok = v < c.threshold;
                break;
            case ConditionMode::Equals:
                ok = v == c.threshold;
                break;
            case ConditionMode::NotEqual:
                ok = v != c.threshold;
                break;
        }
        if (!ok) return false;
    }
    return true;
}

void Animator::takeTransition() {
    const AnimatorTransition* chosen = nullptr;
    // Transitions from any state come before the state's own, and in each list the first that fits
    // wins, so their order is their priority.
    for (int index : controller_->anyStateTransitions) {
        const AnimatorTransition& t = controller_->transitions[index];
        // Without this, an any-state transition whose condition stays true would restart its own
        // target again and again.
        if (t.to == current_.state && !t.toSelf) continue;
        if (exitTimeReached(t) && conditionsHold(t)) {
            chosen = &t;
            break;
        }
    }
    if (!chosen) {
        for (int index : controller_->states[current_.state].transitions) {
            const AnimatorTransition& t = controller_->transitions[index];
            if (exitTimeReached(t) && conditionsHold(t)) {
                chosen = &t;
                break;
            }
        }
    }
    if (!chosen) return;
    // Only the triggers of the chosen transition are used up; others stay set for a later frame.
    for (const AnimatorCondition& c : chosen->conditions) {
        if (controller_->parameters[c.parameter].type == AnimatorParameterType::Trigger) {
            values_[c.parameter] = 0;
            // A blend may read any parameter, a trigger too.
            current_.weightsFresh = next_.weightsFresh = false;
        }
    }
    if (chosen->duration <= 0) {
        enter(current_, chosen->to, chosen->offset);
        return;
    }
    // lateUpdate calls this only when no fade is running, so next_ is free to be overwritten. The
    // fade weight is still 0, so this frame's pose is wholly the old state's.
    enter(next_, chosen->to, chosen->offset);
    fading_ = true;
    fadeElapsed_ = 0;
    fadeDuration_ = chosen->duration;
}

void Animator::collectEvents(Playback& p, std::vector<PendingEvent>& out) {
    const AnimatorState& s = controller_->states[p.state];
    // A blend calls the events of its strongest clip only, so a walk-to-run blend steps once.
    const std::vector<float>& weights = weightsOf(p);
    // On equal weights the earlier motion wins.
    size_t strongest = std::max_element(weights.begin(), weights.end()) - weights.begin();
    const AnimationClip* clip = s.motions[strongest].clip.get();
    bool inclusive = p.includeStart;
    // Cleared before the early returns, so the start is included in the first step only, even if
    // that step had no events to look at.
    p.includeStart = false;
    // Time running backwards calls no events.
    if (!clip || clip->events.empty() || p.time < p.previous) return;
    // Times past the int range (a state played for ages, or at an absurd rate) hold at its end.
    int firstPass = saturatingInt(std::floor(p.previous));
    int lastPass = s.loop ? saturatingInt(std::floor(p.time)) : 0;
    // A one-shot has a single pass; once a step begins at its end or later, its events are behind
    // it.
    if (!s.loop && firstPass > 0) return;
    lastPass = std::min(lastPass, saturatingAdd(firstPass, kMaxPassesPerFrame));
    // The counter is wider than int because lastPass may be the largest int, and an int would
    // overflow on the final increment.
    for (long long pass = firstPass; pass <= lastPass; ++pass) {
        for (const AnimationEvent& e : clip->events) {
            float at = static_cast<float>(pass) + e.time;
            // The window leaves out its start and includes its end, so an event on the border of
            // two steps is called once. A looping step from 0.9 to 1.2 calls an event at 0.95 in
            // pass 0 and one at 0.1 in pass 1, where it lies at 1.1.
            bool after = inclusive ? at >= p.previous : at > p.previous;
            if (after && at <= p.time) out.push_back({e.function, e.argument});
        }
    }
}

// ---- Root motion ----

void Animator::addRootMotion(Playback& p, float weight, vec3& position, quat& rotation) {
    if (weight <= 0) return;
    const AnimatorState& s = controller_->states[p.state];
    const std::vector<float>& weights = weightsOf(p);
    for (size_t i = 0; i < weights.size(); ++i) {
        const AnimationClip* clip = s.motions[i].clip.get();
        float w = weights[i] * weight;
        // A clip without root tracks adds nothing but keeps its share of the weight, so blending
        // it half and half with a walk halves the walk's movement.
        if (!clip || w <= 0 || (clip->rootPosition.empty() && clip->rootRotation.empty())) continue;
        float len = clip->length;
        vec3 d;
        quat q;
        float from = std::max(0.0f, p.previous), to = std::max(0.0f, p.time);
        int passes = s.loop ? saturatingInt(std::floor(to) - std::floor(from)) : 0;
        // Within one pass the movement is the difference of two samples. A one-shot past its end
        // has both samples at the end, so it stands still.
        if (!s.loop || passes == 0) {
            float a = clipSeconds(from, s.loop, len), b = clipSeconds(to, s.loop, len);
            if (s.loop && to > from && b < a) b = len;  // landed exactly on the end of the pass
            d = clip->rootPositionAt(b) - clip->rootPositionAt(a);
            q = glm::inverse(clip->rootRotationAt(a)) * clip->rootRotationAt(b);
        } else {
            // Across the end of a pass: the rest of this pass, whole passes, the start of the next.
            passes = std::clamp(passes, -kMaxPassesPerFrame, kMaxPassesPerFrame);
            float a = clipSeconds(from, true, len), b = clipSeconds(to, true, len);
            vec3 full = clip->rootPositionAt(len);
            quat fullTurn = clip->rootRotationAt(len);
            // With a steady 1.4 units a pass, a step from 0.9 to 1.2 gives 0.14 for the rest of
            // the pass, no whole passes, and 0.28 from the next: 0.42 in total.
            d = (full - clip->rootPositionAt(a)) + full * static_cast<float>(passes - 1) +
                clip->rootPositionAt(b);
            q = glm::inverse(clip->rootRotationAt(a)) * fullTurn;
            for (int k = 1; k < passes; ++k)
                q = q * fullTurn;
            q = q * clip->rootRotationAt(b);
        }
        position += d * w;
        // The slerp from no turn scales the rotation by its weight: 90 degrees at weight 0.5 adds
        // 45.
        rotation = glm::normalize(glm::slerp(quat(1, 0, 0, 0), alignToIdentity(q), w) * rotation);
    }
}

void Animator::moveRoot() {
    Transform& t = transform();
    // The delta is in the object's own space, so it takes the object's scale and then its
    // rotation. It is worked out before the receivers run, so one that moves the object does not
    // change what the next one gets.
    vec3 worldDelta = t.rotation() * (deltaPosition_ * t.lossyScale());
    bool handed = false;
    for (Component* c : gameObject().getComponents<Component>()) {
        auto* receiver = dynamic_cast<RootMotionReceiver*>(c);
        // One enabled receiver is enough to take over: the object is then not moved below,
        // whatever applyRootMotion says. Receivers are called even when the delta is zero.
        if (!receiver || !c->enabled()) continue;
        handed = true;
        Runtime::callSafely(*c, "onAnimatorMove",
                            [&] { receiver->onAnimatorMove(worldDelta, deltaRotation_); });
    }
    if (!handed && applyRootMotion && (worldDelta != vec3(0.0f) || deltaRotation_ != quat(1, 0, 0, 0))) {
        t.setPositionAndRotation(t.position() + worldDelta, glm::normalize(t.rotation() * deltaRotation_));
    }
}

// Adds the last step to the transform as it is at the time of the call. In a receiver that has not
// moved yet this is the place the step leads to; once the step is applied, it lies one step
// further.
vec3 Animator::rootPosition() const {
    const Transform& t = transform();
    return t.position() + t.rotation() * (deltaPosition_ * t.lossyScale());
}

quat Animator::rootRotation() const {
    return glm::normalize(transform().rotation() * deltaRotation_);
}

vec3 Animator::velocity() const {
    // The divisor is the frame time without the animator's speed, so the result is the real speed
    // of movement; a frame of no duration gives zero.
    if (lastDeltaTime_ <= 0) return vec3(0.0f);
    const Transform& t = transform();
    return t.rotation() * (deltaPosition_ * t.lossyScale()) / lastDeltaTime_;
}

// ---- Bones and the pose ----

Transform* Animator::bone(std::string_view name) const {
    if (!controller_) return nullptr;
    // bones_ runs parallel to the controller's bone list but is empty until rebind has run, hence
    // the second bound.
    for (size_t i = 0; i < controller_->bones.size() && i < bones_.size(); ++i) {
        if (controller_->bones[i] == name) return bones_[i].transform.tryGet();
    }
    return nullptr;
}

void Animator::rebind() {
    if (!controller_ || !isAttached()) return;
    GameObject& self = gameObject();
    // The old list is set aside because its rest poses are looked up below.
    std::vector<Bone> previous = std::move(bones_);
    bones_.assign(controller_->bones.size(), Bone{});
    for (size_t i = 0; i < controller_->bones.size(); ++i) {
        const std::string& name = controller_->bones[i];
        Transform* found = nullptr;
        if (name == ".") {
            found = &self.transform();
        } else {
            // Breadth first, so the nearest object of that name wins; another working animator's rig
            // is its own, but a figure whose animator is switched off lends its bones to this one.
            std::deque<GameObject*> open;
            for (auto& c : self.children())
                open.push_back(c.get());
            while (!open.empty() && !found) {
                GameObject* o = open.front();
                open.pop_front();
                if (o->name() == name) {
                    found = &o->transform();
                    break;
                }
                // The name was tested first, so the object carrying another animator can itself be
                // bound; only its children are passed over.
                if (auto* other = o->getComponent<Animator>(); other && other->enabled()) continue;
                for (auto& c : o->children())
                    open.push_back(c.get());
            }
        }
        if (!found) {
            // The slot keeps an unset reference, and pose skips it.
            warnOnce(name, "no bone below the object named");
            continue;
        }
        Bone& b = bones_[i];
        b.transform = Ref<Transform>(found);
        // A bone that was bound before keeps the rest pose it had then, not the pose it is in now.
        auto same = std::find_if(previous.begin(), previous.end(),
                                 [&](const Bone& p) { return p.transform.tryGet() == found; });
        if (same != previous.end()) {
            b = *same;
        } else {
            b.restPosition = found->localPosition();
            b.restRotation = found->localRotation();
            b.restScale = found->localScale();
        }
    }
    // Set even if some bones were not found, so that the tree is not searched again every frame.
    bound_ = true;
}

bool Animator::bonesLost() const {
    for (const Bone& b : bones_) {
        // Counts only bones that were found once and have since gone. One that was never found
        // must not count, or every frame would rebind.
        if (b.transform.wasSet() && !b.transform.tryGet()) return true;
    }
    return false;
}

void Animator::restoreRest() {
    for (const Bone& b : bones_) {
        if (Transform* t = b.transform.tryGet()) {
            t->setLocalPosition(b.restPosition);
            t->setLocalRotation(b.restRotation);
            t->setLocalScale(b.restScale);
        }
    }
}

void Animator::addPose(Playback& p, float weight) {
    if (weight <= 0) return;
    const AnimatorState& s = controller_->states[p.state];
    const std::vector<float>& weights = weightsOf(p);
    for (size_t i = 0; i < weights.size(); ++i) {
        const AnimatorMotion& m = s.motions[i];
        float w = weights[i] * weight;
        if (!m.clip || w <= 0) continue;
        float seconds = clipSeconds(p.time, s.loop, m.clip->length);
        for (size_t k = 0; k < m.clip->bones.size(); ++k) {
            const BoneTrack& track = m.clip->bones[k];
            int b = m.trackBones[k];
            // No weight is summed for positions: an offset of zero already is the rest position,
            // so a missing share needs no filling in.
            if (!track.position.empty()) position_[b] += w * track.position.sample(seconds);
            if (!track.rotation.empty()) {
                quat q = alignToIdentity(track.rotation.sample(seconds));
                // Rotations are summed by component and normalized in pose, which allows blending
                // more than two clips. The sum is no valid rotation until then.
                rotation_[b] = quat(rotation_[b].w + w * q.w, rotation_[b].x + w * q.x,
                                    rotation_[b].y + w * q.y, rotation_[b].z + w * q.z);
                rotationWeight_[b] += w;
            }
            if (!track.scale.empty()) {
                scale_[b] += w * track.scale.sample(seconds);
                scaleWeight_[b] += w;
            }
        }
    }
}

void Animator::pose() {
    size_t n = bones_.size();
    // The sums start at zero, the rotation too, and not at identity: pose adds identity only for
    // the weight left over.
    position_.assign(n, vec3(0.0f));
    scale_.assign(n, vec3(0.0f));
    rotation_.assign(n, quat(0, 0, 0, 0));
    rotationWeight_.assign(n, 0.0f);
    scaleWeight_.assign(n, 0.0f);
    float fade = fadeWeight();
    addPose(current_, 1.0f - fade);
    if (fading_) addPose(next_, fade);
    for (size_t b = 0; b < n; ++b) {
        Transform* t = bones_[b].transform.tryGet();
        if (!t) continue;
        // Whatever weight no clip claimed stays at rest.
        float restWeight = std::max(0.0f, 1.0f - rotationWeight_[b]);
        quat r = rotation_[b];
        // Adding to w alone mixes in that much of the identity, which is the rest rotation.
        r.w += restWeight;
        float len = glm::length(r);
        // Opposed rotations can cancel to almost nothing; the bone then rests rather than being
        // divided by zero.
        r = len > 1e-6f ? r / len : quat(1, 0, 0, 0);
        // A scale of 2 at weight 0.5 gives 1.0 + 0.5 = 1.5 times the rest scale.
        vec3 scale = scale_[b] + vec3(std::max(0.0f, 1.0f - scaleWeight_[b]));
        t->setLocalPosition(bones_[b].restPosition + position_[b]);
        t->setLocalRotation(bones_[b].restRotation * r);
        t->setLocalScale(bones_[b].restScale * scale);
    }
}

// ---- The frame ----

void Animator::onEnable() {
    // A figure switched on (spawned, woken) shows its state's pose at once: until its first late
    // update it would otherwise be drawn in its rig's rest pose.
    if (!controller_ || current_.state < 0) return;
    if (!bound_ || bonesLost()) rebind();
    pose();
}

void Animator::lateUpdate() {
    if (!controller_ || current_.state < 0) return;
    if (!bound_ || bonesLost()) rebind();
    float dt = Time::deltaTime() * speed;
    lastDeltaTime_ = Time::deltaTime();

    advance(current_, dt);
    if (fading_) {
        advance(next_, dt);
        // Fades run on the animator's speed but not on the states' own, so a speed of 0 freezes a
        // fade with everything else.
        fadeElapsed_ += dt;
    }
    vec3 rootPosition(0.0f);
    quat rootTurn(1, 0, 0, 0);
    float fade = fadeWeight();
    addRootMotion(current_, 1.0f - fade, rootPosition, rootTurn);
    if (fading_) addRootMotion(next_, fade, rootPosition, rootTurn);
    deltaPosition_ = rootPosition;
    deltaRotation_ = rootTurn;

    std::vector<PendingEvent> events;
    // Collected before a fade is settled or a transition taken, since both replace the playbacks
    // whose step is being read.
    collectEvents(current_, events);
    if (fading_) collectEvents(next_, events);

    if (fading_ && fadeElapsed_ >= fadeDuration_) {
        current_ = next_;
        fading_ = false;
    }
    // No transition is looked for during a fade, so a trigger set meanwhile waits. A fade that
    // ended just above can be followed by a new transition in the same frame.
    if (!fading_) takeTransition();
    pose();
    moveRoot();
    // Events run last: their operations may play states, set parameters or destroy the object.
    for (auto& e : events) {
        // Tested before each event, because the one before may have destroyed or switched off the
        // object; the remaining events are then dropped.
        if (!isAttached() || !isActiveAndEnabled()) break;
        gameObject().sendMessage(e.function, e.argument, true);
    }
}

TOBBIN_REGISTER(Animator) {
    t.property<ControllerRef>(
        "controller", [](Animator& a) { return a.controllerField(); },
        [](Animator& a, ControllerRef r) { a.setControllerField(std::move(r)); });
    t.field("applyRootMotion", &Animator::applyRootMotion);
    t.field("speed", &Animator::speed, -AnimatorState::kMaxSpeed, AnimatorState::kMaxSpeed);
    // Writing the state goes through play, so naming the current state does not restart it,
    // whereas writing normalizedTime enters the state anew at that time.
    t.property<std::string>(
        "state", [](Animator& a) { return a.currentStateName(); },
        [](Animator& a, std::string s) { a.play(s); });
    t.property<float>(
        "normalizedTime", [](Animator& a) { return a.normalizedTime(); },
        [](Animator& a, float v) { a.setNormalizedTime(v); });
    t.op("SetBool", &Animator::setBool);
    t.op("SetFloat", &Animator::setFloatCommand);
    t.op("SetInteger", &Animator::setInteger);
    t.op("SetTrigger", &Animator::setTriggerCommand);
    t.op("ResetTrigger", &Animator::resetTriggerCommand);
    t.op("GetBool", &Animator::getBoolCommand);
    t.op("GetFloat", &Animator::getFloatCommand);
    t.op("GetInteger", &Animator::getIntegerCommand);
    t.op("Play", &Animator::playCommand);
    t.op("Rebind", &Animator::rebindCommand);
    // Makes the controller's parameters readable as members under their own names.
    t.dynamicMember([](Animator& a, std::string_view name) { return a.parameter(name); });
}

}  // namespace tobbin

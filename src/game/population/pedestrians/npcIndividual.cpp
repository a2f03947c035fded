/*
 * Walks a pedestrian between waypoints by keeping two positions in step: the one the navigation
 * agent simulates and the one the animated body stands at. Setup in awake and start finds the
 * animator, the agent and the waypoint parent, then picks the first goal. On a frame, update
 * measures how the agent moved, passes that to the animator, nudges the body towards the agent,
 * runs one step of the state machine and last eases the agent's speed. The states reach the rest
 * through curState, targetSpeed and destination. A fast enough vehicle ends all this in
 * killByVehicle, which works once and removes the component.
 */
#include "game/population/pedestrians/npcIndividual.h"

#include <cmath>
#include <vector>

#include "game/population/pedestrians/AICharacterControl.h"
#include "game/population/pedestrians/CivillianAI.h"
#include "game/population/pedestrians/PedestrianRandom.h"
#include "platform/anim/Animator.h"
#include "platform/core/Registration.h"
#include "platform/core/Scene.h"
#include "platform/core/Time.h"
#include "platform/nav/NavMeshAgent.h"
#include "platform/physics/Collider.h"
#include "platform/physics/Collision.h"
#include "platform/physics/Ragdoll.h"
#include "platform/physics/Rigidbody.h"

namespace tobbin {
namespace {

// The path is never shorter than the straight line from the agent to its goal: while that line is
// longer than the stopping distance and this margin (room for a waypoint that stands a little off
// the mesh), the walker is not there yet and the path need not be measured.
constexpr float kNearMargin = 5.0f;

}  // namespace

TOBBIN_REGISTER(npcIndividual) {
    t.field("waypointParent", &npcIndividual::waypointParent);
    t.field("range", &npcIndividual::range);
    t.field("limitRange", &npcIndividual::limitRange);
    t.field("usualSpeed", &npcIndividual::usualSpeed, 0.0f, 20.0f);
    t.field("moveTheshold", &npcIndividual::moveTheshold);
    t.field("synchThreshold", &npcIndividual::synchThreshold);
    t.field("synchDamping", &npcIndividual::synchDamping, 0.0f, 1.0f);
    t.field("smoothTime", &npcIndividual::smoothTime, 0.001f, 10.0f);
    t.field("agentSpeed", &npcIndividual::agentSpeed);
    t.field("currentSpeed", &npcIndividual::currentSpeed);
    t.field("targetSpeed", &npcIndividual::targetSpeed);
    t.field("vxAgent", &npcIndividual::vxAgent);
    t.field("vyAgent", &npcIndividual::vyAgent);
    t.field("currDeltaForward", &npcIndividual::currDeltaForward);
    t.field("curState", &npcIndividual::curState);
    t.field("destination", &npcIndividual::destination);
    t.field("debugFSM", &npcIndividual::debugFSM);
    t.op("getAWaypoint", &npcIndividual::getAWaypoint);
    t.op("setDestination", &npcIndividual::setDestination);
    // Read-only in effect: the distance is worked out on each read, and the setter drops the value
    // it is given.
    t.property<float>(
        "distanceToDestination", [](npcIndividual& n) { return n.getDistanceToDestination(); },
        [](npcIndividual&, float) {});
    t.op("setSpeed", &npcIndividual::setSpeed);
    t.op("enterNewDestinationState", &npcIndividual::enterNewDestinationState);
    t.op("enterTravelState", &npcIndividual::enterTravelState);
    t.op("enterPausedState", &npcIndividual::enterPausedState);
}

// FSMUpdate finds a state by its name, so each name here must match the text that state's enter
// method writes to curState. The lambdas call virtual methods through this when they run, so a
// subclass's override is the one used.
npcIndividual::npcIndividual() {
    myStates[0] = {"Start", [this] { enterStartState(); }, [this] { updateStartState(); }};
    myStates[1] = {"Travel", [this] { enterTravelState(); }, [this] { updateTravelState(); }};
    myStates[2] = {"Paused", [this] { enterPausedState(); }, [this] { updatePausedState(); }};
    myStates[3] = {"NewDestination", [this] { enterNewDestinationState(); }, [this] { updateNewDestinationState(); }};
}

// One infinite or NaN coordinate is enough to refuse a point. This is how the all-infinite
// invalidVector from getAWaypoint is told from a real place.
bool npcIndividual::isValidPoint(const vec3& p) {
    return std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z);
}

void npcIndividual::awake() {
    anim = Ref<Animator>(getComponent<Animator>());
    if (!anim) Log::error(gameObject().name() + " could not get Animator.");
    // The walkers' own controller; when it cannot be had, the template's controller stays, so a
    // walker still walks with whatever its look came with.
    if (auto controller = AnimatorController::load(kControllerName)) {
        // A look that already carries the walkers' controller keeps it; only a different one is
        // replaced.
        if (Animator* a = anim.tryGet(); a && a->controllerName() != kControllerName)
            a->setController(std::move(controller), kControllerName);
    } else {
        Log::error(std::string("The Animator Controller ") + kControllerName + " could not be loaded.");
    }
    agent = Ref<NavMeshAgent>(getComponent<NavMeshAgent>());
    if (NavMeshAgent* a = agent.tryGet()) {
        // Arrival in updateTravelState means a distance strictly below the stopping distance. With
        // 0 that could never be true and the walker would stay in Travel for good, so 0 is
        // replaced by 0.5.
        if (a->stoppingDistance == 0.0f) a->stoppingDistance = 0.5f;
    } else {
        Log::error(gameObject().name() + " could not get the NavMeshAgent.");
    }
    // A parent set beforehand wins; the search by name is only the fallback. Without either,
    // getAWaypoint has no points to offer and the walker stays where it is.
    if (!waypointParent) {
        Scene* scene = gameObject().scene();
        GameObject* found = scene ? scene->find("Waypoints", true) : nullptr;
        if (found)
            waypointParent = Ref<GameObject>(found);
        else
            Log::error("Need to define some waypoints.");
    }
}

void npcIndividual::onCollisionEnter(const Collision& collision) {
    // The struck_ test comes first, so further contacts of a body already hit are ignored while it
    // waits to be removed.
    if (struck_ || !collision.collider || !collision.collider->gameObject().compareTag("Vehicle")) return;
    const Rigidbody* other = collision.rigidbody ? collision.rigidbody : collision.collider->attachedRigidbody();
    // Written as a negated comparison so that a NaN speed also counts as too slow. A vehicle going
    // at exactly the kill speed does not kill.
    if (!other || !(glm::length(other->velocity()) > AICharacterControl::kKillSpeed)) return;
    killByVehicle(other->velocity());
}

// Takes the walking parts off the object, lets the look fall, then schedules the removal of the
// object. Setting struck_ first makes a second call do nothing, whether it comes from another
// contact or from a direct caller.
void npcIndividual::killByVehicle(const vec3& blow) {
    if (struck_) return;
    struck_ = true;
    GameObject& self = gameObject();
    if (auto* a = self.getComponent<NavMeshAgent>()) destroy(*a);
    // The dead do not wave at the hero.
    if (auto* c = self.getComponent<CivillianAI>()) destroy(*c);
    // The car goes on through where the body stood.
    if (auto* c = self.getComponent<Collider>()) c->setIsTrigger(true);
    Animator* animator = self.getComponent<Animator>();
    if (Ragdoll* ragdoll = self.getComponentInChildren<Ragdoll>(true)) {
        // Animation stops before the ragdoll takes over, so that the walk cycle and the ragdoll do
        // not both drive the pose.
        if (animator) animator->setEnabled(false);
        // A zero blow is allowed: the body then falls without a direction and gets no extra
        // velocity.
        const bool pushed = glm::length(blow) > 0.0f;
        if (pushed) ragdoll->fallTowards(blow);
        ragdoll->DisableRagdoll(true);
        if (pushed) ragdoll->addVelocity(blow * AICharacterControl::kBlowShare);
    } else if (animator && animator->hasParameter("Dead")) {
        // Reached only for a look without a ragdoll. If its controller has no Dead parameter
        // either, the pose is left alone until the object goes.
        animator->setBool("Dead", true);
    }
    // The whole object goes, and with it whatever counted it: once, whoever removes it first.
    destroy(self, AICharacterControl::kRemoveDelay);
    // Only this component goes here; the object itself stays for the delay given above.
    destroy(*this);
}

// Looks once more for whatever awake could not find, then sets up the tracking and picks the first
// destination.
void npcIndividual::start() {
    if (!anim) {
        anim = Ref<Animator>(getComponent<Animator>());
        if (!anim) Log::error("npcIndividual could not get Animator.");
    }
    if (!agent) {
        agent = Ref<NavMeshAgent>(getComponent<NavMeshAgent>());
        if (!agent) Log::error("npcIndividual could not get the NavMeshAgent.");
    }
    // The agent goes on simulating but no longer moves the transform. The body is moved by
    // onAnimatorMove and by the synchronisation step in update; with this left on, the agent would
    // move it as well.
    if (NavMeshAgent* a = agent.tryGet()) a->updatePosition = false;
    agentVelocity = vec2(0.0f);
    resetTracking();
    prevDeltaForward = currDeltaForward = 0.0f;
    // From here on onEnable may act. Before this point there is neither tracking nor a destination
    // to take up again.
    started_ = true;
    enterNewDestinationState();
}

void npcIndividual::onEnable() {
    // Back from a stop (the detector or a reaction switched the walker off): the agent was placed
    // again where the body stands, so last frame's positions would read as one long stride, and
    // it lost its path, which the walker asks for again.
    if (!started_) return;
    resetTracking();
    // A walker that has no destination yet needs nothing here, because updateNewDestinationState
    // asks for one on the next frame.
    if (hasDestination_) setDestination(destination);
}

// Makes the previous and the current sample equal to where the body stands now, so the next update
// measures its step and its turn from there instead of from an old place.
void npcIndividual::resetTracking() {
    Transform& t = transform();
    vec3 p = t.position();
    currentPosition = nextPosition = currAnimPosition = p;
    currentForward = nextForward = t.forward();
}

// The order matters: the agent's step is measured first, the animator is fed from it, the body is
// corrected, and only then may the state machine change the goal. Without an agent nothing runs,
// the state machine included.
void npcIndividual::update() {
    NavMeshAgent* ag = agent.tryGet();
    if (!ag) return;
    Transform& body = transform();
    const float dt = Time::deltaTime();

    currentPosition = nextPosition;
    nextPosition = ag->nextPosition();
    deltaPosition = nextPosition - currentPosition;
    // The agent's step is split along the body's own axes. With dt 0.02, a step of 0.03 straight
    // ahead gives vyAgent 1.5 and vxAgent 0. For an upright body, climbing or descending adds
    // nothing to agentSpeed.
    dxAgent = glm::dot(deltaPosition, body.right());
    dyAgent = glm::dot(deltaPosition, body.forward());
    // A paused frame moves nothing and has no speed.
    vxAgent = dt > 0.0f ? dxAgent / dt : 0.0f;
    vyAgent = dt > 0.0f ? dyAgent / dt : 0.0f;
    agentVelocity = vec2(vxAgent, vyAgent);
    agentSpeed = glm::length(agentVelocity);

    currentForward = nextForward;
    nextForward = body.forward();
    prevDeltaForward = currDeltaForward;
    // angleBetween has no sign, so the cross product supplies it. Turning 3 degrees from +z
    // towards +x keeps turn at 3; the same turn towards -x makes it -3.
    float turn = angleBetween(currentForward, nextForward);
    if (glm::cross(nextForward, currentForward).y > 0.0f) turn = -turn;
    currDeltaForward = smoothDampAngle(prevDeltaForward, turn, currentVelocity, smoothTime, dt);

    if (Animator* a = anim.tryGet()) {
        // Below the threshold only the move flag changes; velx and vely keep their last values.
        // Note that velx carries the smoothed turn of the body, not the sideways speed vxAgent.
        if (agentSpeed > moveTheshold) {
            a->setBool("move", true);
            a->setFloat("velx", currDeltaForward);
            a->setFloat("vely", vyAgent);
        } else {
            a->setBool("move", false);
        }
    }

    currAnimPosition = body.position();
    currAnimPosition2D = vec2(currAnimPosition.x, currAnimPosition.z);
    nextPosition2D = vec2(nextPosition.x, nextPosition.z);
    agentAnimOffset = nextPosition2D - currAnimPosition2D;
    agentAnimOffsetMagnitude = glm::length(agentAnimOffset);
    // Small gaps are left alone and larger ones close by a share each frame. For an agent of
    // radius 0.5 and the default settings the limit is 0.05; a gap of 0.2 moves the body 0.02 and
    // leaves 0.18. Height is not touched, since onAnimatorMove takes it from the agent.
    if (agentAnimOffsetMagnitude > ag->radius * synchThreshold) {
        vec2 to = currAnimPosition2D + agentAnimOffset * synchDamping;
        body.setPosition(vec3(to.x, currAnimPosition.y, to.y));
    }

    // The state machine goes before adjustSpeed, so a targetSpeed it has just set takes effect in
    // the same frame.
    FSMUpdate();
    adjustSpeed();
}

// Root motion decides x and z, while the agent supplies the height so that the feet follow the
// mesh. With no active agent the animation's own height is used. The rotation passed in is
// ignored.
void npcIndividual::onAnimatorMove(const vec3& delta, const quat&) {
    Transform& body = transform();
    vec3 root = body.position() + delta;
    NavMeshAgent* ag = agent.tryGet();
    float y = ag && ag->isActiveAndEnabled() ? ag->nextPosition().y : root.y;
    body.setPosition(vec3(root.x, y, root.z));
}

// Runs the update of one state and returns at once. When that update switches to another state,
// the new state's own update waits for the next frame. An unknown name is reported once, not on
// each frame.
void npcIndividual::FSMUpdate() {
    for (npcState& s : myStates) {
        if (s.stateName == curState) {
            if (s.updateStateFn) s.updateStateFn();
            return;
        }
    }
    if (!warnedState_) {
        warnedState_ = true;
        Log::error("Unrecognized state: " + curState);
    }
}

void npcIndividual::enterLog(const std::string& state) const {
    if (debugFSM) Log::info(state + ": entering");
}

// Logs curState, so the enter methods must call it before they write the new name.
void npcIndividual::leaveState() {
    if (debugFSM) Log::info(curState + ": Leaving ");
}

void npcIndividual::enterStartState() {
    enterLog("Start");
    curState = "Start";
}

void npcIndividual::updateStartState() {
    enterNewDestinationState();
}

// Only sets the speed to aim for; adjustSpeed brings the agent up to it over the following frames.
void npcIndividual::enterTravelState() {
    enterLog("Travel");
    leaveState();
    curState = "Travel";
    targetSpeed = usualSpeed;
}

void npcIndividual::updateTravelState() {
    NavMeshAgent* ag = agent.tryGet();
    if (!ag) return;
    float stop = ag->stoppingDistance;
    // With a stopping distance of 0.5, a straight line longer than 5.5 ends the check here. An
    // agent without a path skips this shortcut and has its distance measured below.
    if (ag->hasPath() && glm::distance(ag->nextPosition(), destination) > stop + kNearMargin) return;
    if (getDistanceToDestination() < stop) enterPausedState();
}

// The pause is short: the next frame picks a new destination and the one after that travels again.
// In between, the speed only begins to ease towards 0.
void npcIndividual::enterPausedState() {
    enterLog("Paused");
    leaveState();
    targetSpeed = 0.0f;
    curState = "Paused";
}

void npcIndividual::updatePausedState() {
    enterNewDestinationState();
}

void npcIndividual::enterNewDestinationState() {
    enterLog("NewDestination");
    leaveState();
    curState = "NewDestination";
    targetSpeed = 0.0f;
    // The present destination is passed as the point to leave out, so the walker does not pick the
    // place it has just reached. The angles 0 to 90 prefer the half in front of the body.
    setDestination(getAWaypoint(destination, 0.0f, 90.0f));
}

void npcIndividual::updateNewDestinationState() {
    // No waypoint could be had yet: stay here and try again next frame rather than walk to nowhere.
    if (!hasDestination_) {
        // hasDestination_ is not cleared again once set, so this retry serves only a walker that
        // has not yet had a first destination.
        setDestination(getAWaypoint(destination, 0.0f, 90.0f));
        if (!hasDestination_) return;
    }
    enterTravelState();
}

// Sorts the children of waypointParent into three lists and draws at random from the first one
// that is not empty. With limits 0 and 90, a waypoint 120 degrees off goes to offAngle and is used
// only if preferred is empty.
vec3 npcIndividual::getAWaypoint(const vec3& omit, float angMin, float angMax) {
    GameObject* parent = waypointParent.tryGet();
    std::vector<vec3> preferred, offAngle, far;
    if (parent) {
        const Transform& body = transform();
        const vec3 p = body.position();
        const vec3 f = body.forward();
        for (const auto& child : parent->children()) {
            vec3 w = child->transform().position();
            // Exact comparison works because destination is an unchanged copy of a waypoint's
            // position. A waypoint moved since then no longer matches.
            if (w == omit) continue;
            if (limitRange && glm::distance(w, p) > range) {
                far.push_back(w);
                continue;
            }
            // A waypoint exactly where the walker stands has no direction: it counts as straight ahead.
            float angle = angleBetween(f, w - p);
            if (angle < angMin || angle > angMax)
                offAngle.push_back(w);
            else
                preferred.push_back(w);
        }
    }
    for (auto* list : {&preferred, &offAngle, &far}) {
        if (!list->empty()) return (*list)[static_cast<size_t>(pedestrians::randomIndex(static_cast<int>(list->size())))];
    }
    // The search is repeated each frame while there is no first destination, so the message is
    // limited to one.
    if (!warnedNoWaypoint_) {
        warnedNoWaypoint_ = true;
        Log::error("Need to have more than one waypoint defined.");
    }
    return invalidVector;
}

// Changes destination only after the agent has accepted the point, so the stored goal and the
// agent's goal stay the same. A refusal at any of the checks leaves both flag and goal as they
// were.
void npcIndividual::setDestination(const vec3& newDest) {
    NavMeshAgent* ag = agent.tryGet();
    if (!ag || !ag->isActiveAndEnabled() || !ag->isOnNavMesh()) return;
    // No point that is not a place (no waypoint found) is ever handed to the agent: the walker
    // keeps the destination it has.
    if (!isValidPoint(newDest)) return;
    if (!ag->setDestination(newDest)) return;
    destination = newDest;
    hasDestination_ = true;
}

// Prefers the length left along the path. If the agent is off, or reports an infinite or negative
// length, the straight line from the body is used, which may be shorter than the way there.
float npcIndividual::getDistanceToDestination() const {
    const NavMeshAgent* ag = agent.tryGet();
    if (ag && ag->isActiveAndEnabled()) {
        float d = ag->remainingDistance();
        if (std::isfinite(d) && d >= 0.0f) return d;
    }
    return glm::distance(transform().position(), destination);
}

// Without force the new speed is only a target that adjustSpeed approaches; with force the agent
// has it at once.
void npcIndividual::setSpeed(float newTargetSpeed, bool force) {
    targetSpeed = newTargetSpeed;
    if (!force) return;
    currentSpeed = newTargetSpeed;
    if (NavMeshAgent* ag = agent.tryGet()) ag->speed = newTargetSpeed;
}

// smoothDampVelocity carries the rate of change from one frame to the next, so nothing else should
// write to it.
void npcIndividual::adjustSpeed() {
    currentSpeed = smoothDamp(currentSpeed, targetSpeed, smoothDampVelocity, smoothTime, Time::deltaTime());
    if (NavMeshAgent* ag = agent.tryGet()) ag->speed = currentSpeed;
}

}  // namespace tobbin

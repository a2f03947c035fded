/*
 * Passes a component's requests on to the shared `NavWorld` and reads its motion back from the
 * Detour crowd. The destination and the stopped flag are kept in the component, while the crowd
 * index and path flag sit in `AgentState`. The getters look up the crowd record afresh on each
 * call, and without one they fall back to zero velocity, the object's own position or false.
 * Enabling and disabling the component tell the world to take the agent in or let it go.
 */
#include "platform/nav/NavMeshAgent.h"

#include <cmath>

#include "platform/core/Registration.h"
#include "platform/nav/internal/NavWorld.h"

namespace tobbin {

NavMeshAgent::NavMeshAgent() : state_(std::make_unique<AgentState>()) {}

NavMeshAgent::~NavMeshAgent() {
    // An index of 0 or more means the agent is still registered, so one destroyed without being
    // disabled is taken out here.
    if (state_->index >= 0) NavWorld::get().agentDisabled(*this);
}

void NavMeshAgent::onEnable() {
    NavWorld::get().agentEnabled(*this);
}

void NavMeshAgent::onDisable() {
    NavWorld::get().agentDisabled(*this);
}

bool NavMeshAgent::setDestination(const vec3& target) {
    if (!std::isfinite(target.x + target.y + target.z)) {
        Log::error(str(describe(), ": setDestination got a point that is not a number"));
        return false;
    }
    // Stored before the world is asked, so destination() returns this point even when the request
    // fails. A non-finite target leaves the old one in place.
    destination_ = target;
    return NavWorld::get().setDestination(*this, target);
}

void NavMeshAgent::resetPath() {
    NavWorld::get().resetPath(*this);
}

void NavMeshAgent::setIsStopped(bool stopped) {
    // Just the flag changes; the destination and the path stay, so the agent need not be given a
    // new target to go on.
    isStopped_ = stopped;
}

bool NavMeshAgent::warp(const vec3& position) {
    return NavWorld::get().warp(*this, position);
}

bool NavMeshAgent::pathPending() const {
    const dtCrowdAgent* ag = NavWorld::get().crowdAgent(*this);
    // The flag is already set while a path is being planned, so the crowd's target state tells
    // planning from walking; hasPath() excludes the pending case for this reason.
    return ag && state_->hasPath &&
           (ag->targetState == DT_CROWDAGENT_TARGET_REQUESTING ||
            ag->targetState == DT_CROWDAGENT_TARGET_WAITING_FOR_QUEUE ||
            ag->targetState == DT_CROWDAGENT_TARGET_WAITING_FOR_PATH);
}

bool NavMeshAgent::hasPath() const {
    return state_->hasPath && !pathPending() && isOnNavMesh();
}

float NavMeshAgent::remainingDistance() const {
    return NavWorld::get().remainingDistance(*this);
}

vec3 NavMeshAgent::velocity() const {
    const dtCrowdAgent* ag = NavWorld::get().crowdAgent(*this);
    return ag ? vec3(ag->vel[0], ag->vel[1], ag->vel[2]) : vec3(0.0f);
}

vec3 NavMeshAgent::desiredVelocity() const {
    const dtCrowdAgent* ag = NavWorld::get().crowdAgent(*this);
    // nvel is the wanted velocity after avoidance of other agents; vel, used by velocity(),
    // follows it within the acceleration limit.
    return ag ? vec3(ag->nvel[0], ag->nvel[1], ag->nvel[2]) : vec3(0.0f);
}

vec3 NavMeshAgent::nextPosition() const {
    const dtCrowdAgent* ag = NavWorld::get().crowdAgent(*this);
    return ag ? vec3(ag->npos[0], ag->npos[1], ag->npos[2]) : transform().position();
}

bool NavMeshAgent::isOnNavMesh() const {
    const dtCrowdAgent* ag = NavWorld::get().crowdAgent(*this);
    return ag && ag->state != DT_CROWDAGENT_STATE_INVALID;
}

TOBBIN_REGISTER(NavMeshAgent) {
    t.field("speed", &NavMeshAgent::speed);
    t.field("angularSpeed", &NavMeshAgent::angularSpeed);
    t.field("acceleration", &NavMeshAgent::acceleration);
    t.field("stoppingDistance", &NavMeshAgent::stoppingDistance);
    t.field("autoBraking", &NavMeshAgent::autoBraking);
    t.field("radius", &NavMeshAgent::radius);
    t.field("height", &NavMeshAgent::height);
    t.field("avoidancePriority", &NavMeshAgent::avoidancePriority);
    t.field("obstacleAvoidanceType", &NavMeshAgent::obstacleAvoidanceType);
    t.field("areaMask", &NavMeshAgent::areaMask);
    t.field("updatePosition", &NavMeshAgent::updatePosition);
    t.field("updateRotation", &NavMeshAgent::updateRotation);
    // Writing this property goes through setDestination, so loading or setting it requests a path,
    // not just a stored value.
    t.property<vec3>(
        "destination", [](NavMeshAgent& a) { return a.destination(); },
        [](NavMeshAgent& a, vec3 v) { a.setDestination(v); });
    t.property<bool>(
        "isStopped", [](NavMeshAgent& a) { return a.isStopped(); },
        [](NavMeshAgent& a, bool v) { a.setIsStopped(v); });
    // The empty setters from here on make these properties read-only: a written value is ignored.
    t.property<float>(
        "remainingDistance", [](NavMeshAgent& a) { return a.remainingDistance(); },
        [](NavMeshAgent&, float) {});
    t.property<bool>(
        "pathPending", [](NavMeshAgent& a) { return a.pathPending(); }, [](NavMeshAgent&, bool) {});
    t.property<bool>(
        "isOnNavMesh", [](NavMeshAgent& a) { return a.isOnNavMesh(); }, [](NavMeshAgent&, bool) {});
    t.property<vec3>(
        "velocity", [](NavMeshAgent& a) { return a.velocity(); }, [](NavMeshAgent&, vec3) {});
    t.property<vec3>(
        "desiredVelocity", [](NavMeshAgent& a) { return a.desiredVelocity(); }, [](NavMeshAgent&, vec3) {});
    t.property<vec3>(
        "nextPosition", [](NavMeshAgent& a) { return a.nextPosition(); }, [](NavMeshAgent&, vec3) {});
    t.op("resetPath", &NavMeshAgent::resetPath);
}

}  // namespace tobbin

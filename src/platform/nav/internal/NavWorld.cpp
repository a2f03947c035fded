/*
 * Keeps the navigation mesh, its query object and the crowd, and carries agents between scene
 * transforms and that crowd. install() builds a new mesh and query aside, swaps them in and places
 * the listed agents again; clear() drops the Detour objects but keeps the list. AgentState holds
 * an agent's crowd index, where -1 means it is off the mesh. A crowd exists only while the mesh
 * and query do, so methods can test crowd_ alone. update() runs in three steps: it sends moved
 * transforms and current limits to the crowd, advances the crowd, then writes positions and
 * headings back.
 */
#include "platform/nav/internal/NavWorld.h"

#include <DetourAlloc.h>
#include <DetourCommon.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

#include "platform/core/Log.h"
#include "platform/core/Runtime.h"

namespace tobbin {
namespace {

constexpr float kMaxAgentRadius = 2.0f;
constexpr int kQueryNodes = 4096;
constexpr float kArrivedWithin = 0.05f;
constexpr float kInfinity = std::numeric_limits<float>::infinity();

void toFloats(const vec3& v, float* out) {
    out[0] = v.x;
    out[1] = v.y;
    out[2] = v.z;
}

vec3 toVec(const float* v) {
    return {v[0], v[1], v[2]};
}

bool pending(const dtCrowdAgent& ag) {
    return ag.targetState == DT_CROWDAGENT_TARGET_REQUESTING ||
           ag.targetState == DT_CROWDAGENT_TARGET_WAITING_FOR_QUEUE ||
           ag.targetState == DT_CROWDAGENT_TARGET_WAITING_FOR_PATH;
}

// The distance along the agent's next corners, when the last of them is the end of its path.
bool cornerDistance(const dtCrowdAgent& ag, float& distance) {
    // The count is tested first, since ncorners - 1 would otherwise index before the array.
    // Without the end flag the corners stop short of the target, and distance is left untouched.
    if (ag.ncorners == 0 || !(ag.cornerFlags[ag.ncorners - 1] & DT_STRAIGHTPATH_END)) return false;
    // Corners 3 away and then 4 further on give 7.
    distance = dtVdist(ag.npos, &ag.cornerVerts[0]);
    for (int i = 1; i < ag.ncorners; ++i)
        distance += dtVdist(&ag.cornerVerts[3 * (i - 1)], &ag.cornerVerts[3 * i]);
    return true;
}

// Callers pass the agent's own lastProblem, so a problem that returns every frame is logged once,
// until the text changes or place() clears it.
void report(const Component& c, std::string& last, const std::string& problem) {
    if (problem == last) return;
    last = problem;
    Log::error(str(c.describe(), ": ", problem));
}

}  // namespace

NavWorld& NavWorld::get() {
    // Never destroyed: agents still on scene objects at program exit leave through it.
    static NavWorld* world = new NavWorld();
    return *world;
}

NavWorld::NavWorld() {
    // Agents move after the frame's physics steps and before its updates, so update() sees
    // where they are this frame.
    Runtime::get().addSystem(Slot::NavCrowd, [this] { update(Time::deltaTime()); });
    World::enroll("navigation", World::Scope::World, static_cast<int>(Slot::NavCrowd), [this] { clear(); });
}

std::string NavWorld::assemble(BuiltNavMesh&& built, MeshPtr& mesh, QueryPtr& query) {
    mesh.reset(dtAllocNavMesh());
    if (!mesh) return "there is no memory for the navigation mesh";
    if (dtStatusFailed(mesh->init(&built.params))) {
        // A mesh whose grid could not be set up may hold a tile table it never filled, which its
        // destructor would walk: it is let go instead (a few bytes, and never seen with a grid
        // that passed its checks).
        (void)mesh.release();
        return "the tile grid could not be set up";
    }
    for (size_t i = 0; i < built.tiles.size(); ++i) {
        std::vector<unsigned char>& tile = built.tiles[i];
        // With DT_TILE_FREE_DATA the mesh later frees the tile through dtFree, so the bytes are
        // copied out of the vector into memory from dtAlloc.
        auto* data = static_cast<unsigned char*>(dtAlloc(static_cast<int>(tile.size()), DT_ALLOC_PERM));
        if (!data) return "there is no memory for the navigation mesh";
        std::memcpy(data, tile.data(), tile.size());
        dtStatus status = mesh->addTile(data, static_cast<int>(tile.size()), DT_TILE_FREE_DATA, 0, nullptr);
        if (dtStatusFailed(status)) {
            // A refused tile stays ours; the ones added before it go with the mesh.
            dtFree(data);
            std::string why = dtStatusDetail(status, DT_ALREADY_OCCUPIED) ? "its place is taken"
                              : dtStatusDetail(status, DT_INVALID_PARAM)  ? "it has too many polygons"
                              : dtStatusDetail(status, DT_OUT_OF_MEMORY)  ? "the grid is full"
                                                                          : "its header is not Detour's";
            mesh.reset();
            return str("tile ", i, " of ", built.tiles.size(), " is refused: ", why);
        }
        // Swapping with an empty vector gives the memory back at once, so only one tile at a time
        // exists twice.
        std::vector<unsigned char>().swap(tile);
    }
    query.reset(dtAllocNavMeshQuery());
    if (!query || dtStatusFailed(query->init(mesh.get(), kQueryNodes))) {
        query.reset();
        mesh.reset();
        return "the query object could not be set up";
    }
    return {};
}

bool NavWorld::install(BuiltNavMesh&& built, std::string& problem) {
    // The new mesh is complete before the old one goes: a mesh that cannot be made leaves the
    // world as it was.
    MeshPtr mesh;
    QueryPtr query;
    problem = assemble(std::move(built), mesh, query);
    if (!problem.empty()) return false;

    // Agents keep their places and destinations across a rebuild.
    std::vector<vec3> places;
    // A placed agent's crowd position is kept, because with updatePosition off its transform may
    // be elsewhere. places runs parallel to agents_, so the list must not change before the second
    // loop has used it.
    for (NavMeshAgent* a : agents_) {
        const dtCrowdAgent* ag = crowdAgent(*a);
        places.push_back(ag ? toVec(ag->npos) : a->transform().position());
        unplace(*a);
    }
    // The crowd and the query hold pointers to the old mesh and must go before it.
    crowd_.reset();
    query_.reset();
    mesh_.reset();
    mesh_ = std::move(mesh);
    query_ = std::move(query);
    growCrowd();
    for (size_t i = 0; i < agents_.size(); ++i) {
        NavMeshAgent& a = *agents_[i];
        AgentState& s = state(a);
        bool hadPath = s.hasPath;
        place(a, places[i]);
        // Polygon references belong to one mesh, so the destination is looked up afresh on the new
        // one.
        if (hadPath && s.index >= 0) setDestination(a, a.destination());
    }
    return true;
}

// Agents stay listed and keep hasPath, so a later install() places them from their transforms and
// asks for their destinations again.
void NavWorld::clear() {
    for (NavMeshAgent* a : agents_)
        unplace(*a);
    crowd_.reset();
    query_.reset();
    mesh_.reset();
}

// (Re)creates the crowd with room for every agent; the agents on it are placed again.
void NavWorld::growCrowd() {
    // Indices die with the old crowd, so positions are saved and every index is reset before the
    // crowd is replaced.
    std::vector<std::pair<NavMeshAgent*, vec3>> placed;
    for (NavMeshAgent* a : agents_) {
        if (const dtCrowdAgent* ag = crowdAgent(*a)) placed.push_back({a, toVec(ag->npos)});
        state(*a).index = -1;
    }
    // With 256 agents listed, 256 < 257 doubles the capacity to 512; it never shrinks.
    while (capacity_ < static_cast<int>(agents_.size()) + 1)
        capacity_ *= 2;
    crowd_.reset(dtAllocCrowd());
    if (!crowd_ || !crowd_->init(capacity_, kMaxAgentRadius, mesh_.get())) {
        Log::error("navigation mesh: the crowd could not be set up");
        crowd_.reset();
        return;
    }
    // Avoidance qualities from low to high: more sampling directions and rings cost more time.
    const int divs[] = {5, 5, 7, 7}, rings[] = {2, 2, 2, 3}, depths[] = {1, 2, 3, 3};
    for (int i = 0; i < 4; ++i) {
        // Slot i serves obstacleAvoidanceType i + 1. Later rounds copy the already changed slot 0,
        // which does not matter because all four changed fields are set again.
        dtObstacleAvoidanceParams params = *crowd_->getObstacleAvoidanceParams(0);
        params.velBias = 0.5f;
        params.adaptiveDivs = static_cast<unsigned char>(divs[i]);
        params.adaptiveRings = static_cast<unsigned char>(rings[i]);
        params.adaptiveDepth = static_cast<unsigned char>(depths[i]);
        crowd_->setObstacleAvoidanceParams(i, &params);
    }
    // A new crowd has fresh filters, so the table starts over. All areas takes slot 0, which
    // filterType() also returns when no slot is left.
    filterCount_ = 0;
    filterType(NavMesh::kAllAreas);
    for (auto& [a, at] : placed) {
        AgentState& s = state(*a);
        bool hadPath = s.hasPath && !s.arrived;
        place(*a, at);
        if (hadPath && s.index >= 0) crowd_->requestMoveTarget(s.index, 0, s.target);
    }
}

// Agents with equal masks share a slot: with all areas in 0, a first mask of 5 takes slot 1, and
// later requests for 5 find it there.
int NavWorld::filterType(int areaMask) {
    for (int i = 0; i < filterCount_; ++i) {
        if (filterMasks_[i] == areaMask) return i;
    }
    if (filterCount_ == DT_CROWD_MAX_QUERY_FILTER_TYPE || !crowd_) return 0;
    int i = filterCount_++;
    filterMasks_[i] = areaMask;
    dtQueryFilter* f = crowd_->getEditableFilter(i);
    f->setIncludeFlags(static_cast<unsigned short>(areaMask & 0xffff));
    f->setExcludeFlags(0);
    return i;
}

// The one queryFilter_ is refilled on each call, so the returned reference holds this mask only
// until the next call.
const dtQueryFilter& NavWorld::filter(int areaMask) {
    queryFilter_.setIncludeFlags(static_cast<unsigned short>(areaMask & 0xffff));
    queryFilter_.setExcludeFlags(0);
    return queryFilter_;
}

dtCrowdAgentParams NavWorld::paramsOf(const NavMeshAgent& a, float speedLimit) {
    AgentState& s = state(a);
    // The comparisons are negated so that NaN, which fails each of them, is reported as well.
    if (!(a.radius > 0.0f) || !(a.height > 0.0f) || !(a.speed >= 0.0f) || !(a.acceleration > 0.0f)) {
        report(a, s.lastProblem,
               str("radius ", a.radius, ", height ", a.height, ", speed ", a.speed, " and acceleration ",
                   a.acceleration, " must be positive numbers; the agent uses safe values instead"));
    }
    dtCrowdAgentParams p{};
    // std::clamp would hand a NaN back, so it is replaced by 0.5 first; a radius of -1 becomes
    // 0.05 and one of 5 becomes 2.
    p.radius = std::clamp(std::isfinite(a.radius) ? a.radius : 0.5f, 0.05f, kMaxAgentRadius);
    p.height = std::isfinite(a.height) && a.height > 0.0f ? a.height : 2.0f;
    p.maxAcceleration = std::isfinite(a.acceleration) && a.acceleration > 0.0f ? a.acceleration : 8.0f;
    p.maxSpeed = std::isfinite(speedLimit) ? std::max(0.0f, speedLimit) : 0.0f;
    p.collisionQueryRange = p.radius * 12.0f;
    p.pathOptimizationRange = p.radius * 30.0f;
    p.updateFlags =
        DT_CROWD_ANTICIPATE_TURNS | DT_CROWD_OPTIMIZE_VIS | DT_CROWD_OPTIMIZE_TOPO | DT_CROWD_SEPARATION;
    if (a.obstacleAvoidanceType > 0) p.updateFlags |= DT_CROWD_OBSTACLE_AVOIDANCE;
    // Type 0 leaves avoidance off above; 1 to 4 become slots 0 to 3 as growCrowd() filled them,
    // and higher types use slot 3.
    p.obstacleAvoidanceType = static_cast<unsigned char>(std::clamp(a.obstacleAvoidanceType - 1, 0, 3));
    // Agents that matter less give way more.
    p.separationWeight = 0.5f + 2.5f * static_cast<float>(std::clamp(a.avoidancePriority, 0, 99)) / 99.0f;
    p.queryFilterType = static_cast<unsigned char>(filterType(a.areaMask));
    return p;
}

void NavWorld::place(NavMeshAgent& a, const vec3& position) {
    AgentState& s = state(a);
    s.index = -1;
    if (!crowd_) return;
    // Half sizes of the search box, with a floor so that small agents still find ground: radius
    // 0.5 and height 2 search 2 units to each side and 4 up and down.
    float center[3], extents[3] = {std::max(2.0f, a.radius * 4.0f), std::max(4.0f, a.height * 2.0f),
                                   std::max(2.0f, a.radius * 4.0f)};
    float nearest[3];
    toFloats(position, center);
    dtPolyRef ref = 0;
    query_->findNearestPoly(center, extents, &filter(a.areaMask), &ref, nearest);
    if (!ref) {
        report(a, s.lastProblem,
               str("it is not close enough to the navigation mesh at (", position.x, ", ", position.y, ", ",
                   position.z, ")"));
        return;
    }
    dtCrowdAgentParams params = paramsOf(a, a.speed);
    s.index = crowd_->addAgent(nearest, &params);
    // A negative index means the crowd has no room; growCrowd() replaces it and places the others
    // again before this agent gets its second try.
    if (s.index < 0) {
        growCrowd();
        if (crowd_) s.index = crowd_->addAgent(nearest, &params);
    }
    if (s.index < 0) return;
    s.lastProblem.clear();
    s.arrived = false;
    if (a.updatePosition) {
        a.transform().setPosition(toVec(nearest));
        // Taken after the write, or update() would mistake this move for one by game code and warp
        // the agent.
        s.stamp = a.transform().worldStamp();
    }
}

// Leaves hasPath alone: install() still needs it, and callers that end a path clear it themselves.
void NavWorld::unplace(NavMeshAgent& a) {
    AgentState& s = state(a);
    if (s.index >= 0 && crowd_) crowd_->removeAgent(s.index);
    s.index = -1;
}

void NavWorld::agentEnabled(NavMeshAgent& a) {
    // The search keeps an agent that is enabled twice from being listed twice. Without a mesh it
    // is still listed and waits for install() to place it.
    if (std::find(agents_.begin(), agents_.end(), &a) == agents_.end()) agents_.push_back(&a);
    state(a).hasPath = false;
    place(a, a.transform().position());
}

void NavWorld::agentDisabled(NavMeshAgent& a) {
    unplace(a);
    state(a).hasPath = false;
    std::erase(agents_, &a);
}

// The pointer leads into the crowd's own storage, so do not keep it across growCrowd(), install()
// or clear().
const dtCrowdAgent* NavWorld::crowdAgent(const NavMeshAgent& a) const {
    int index = state(a).index;
    if (index < 0 || !crowd_) return nullptr;
    const dtCrowdAgent* ag = crowd_->getAgent(index);
    return ag && ag->active ? ag : nullptr;
}

bool NavWorld::setDestination(NavMeshAgent& a, const vec3& target) {
    AgentState& s = state(a);
    if (s.index < 0 || !crowd_) {
        report(a, s.lastProblem, "setDestination needs an agent that is enabled and on the navigation mesh");
        return false;
    }
    float center[3], nearest[3],
        extents[3] = {std::max(2.0f, a.radius * 4.0f), std::max(4.0f, a.height * 2.0f),
                      std::max(2.0f, a.radius * 4.0f)};
    toFloats(target, center);
    dtPolyRef ref = 0;
    query_->findNearestPoly(center, extents, &filter(a.areaMask), &ref, nearest);
    // A target with no polygon near it returns before anything is stored, so a path in progress
    // stays. The stored target is the point on the mesh, not the one asked for.
    if (!ref || !crowd_->requestMoveTarget(s.index, ref, nearest)) return false;
    dtVcopy(s.target, nearest);
    s.hasPath = true;
    s.arrived = false;
    return true;
}

void NavWorld::resetPath(NavMeshAgent& a) {
    AgentState& s = state(a);
    if (s.index >= 0 && crowd_) crowd_->resetMoveTarget(s.index);
    s.hasPath = false;
    s.arrived = false;
}

bool NavWorld::warp(NavMeshAgent& a, const vec3& position) {
    AgentState& s = state(a);
    unplace(a);
    s.hasPath = false;
    place(a, position);
    return s.index >= 0;
}

float NavWorld::remainingDistance(const NavMeshAgent& a) const {
    const AgentState& s = state(a);
    const dtCrowdAgent* ag = crowdAgent(a);
    if (!ag || !s.hasPath) return 0.0f;
    if (pending(*ag)) return kInfinity;
    // This comes before the test for VALID because update() replaces an arrived agent's target by
    // a zero velocity, which changes targetState.
    if (s.arrived) return dtVdist(ag->npos, s.target);
    if (ag->targetState != DT_CROWDAGENT_TARGET_VALID) return kInfinity;
    float distance = 0.0f;
    if (cornerDistance(*ag, distance)) return distance;
    // Further than the corners the crowd keeps: walk the whole corridor.
    constexpr int kMaxCorners = 256;
    float corners[kMaxCorners * 3];
    int count = 0;
    const dtPathCorridor& corridor = ag->corridor;
    // distance is still 0 here. Corners beyond the 256th are not counted.
    query_->findStraightPath(ag->npos, corridor.getTarget(), corridor.getPath(), corridor.getPathCount(),
                             corners, nullptr, nullptr, &count, kMaxCorners);
    const float* from = ag->npos;
    for (int i = 0; i < count; ++i) {
        distance += dtVdist(from, &corners[3 * i]);
        from = &corners[3 * i];
    }
    return distance;
}

void NavWorld::update(float dt) {
    if (!crowd_ || agents_.empty()) return;
    for (size_t i = 0; i < agents_.size(); ++i) {
        NavMeshAgent& a = *agents_[i];
        AgentState& s = state(a);
        if (s.index < 0) continue;
        // Game code moved the object: the agent goes there.
        if (a.updatePosition && a.transform().worldStamp() != s.stamp) {
            // Read before warp(), which clears hasPath.
            vec3 target = a.destination();
            bool hadPath = s.hasPath && !s.arrived;
            warp(a, a.transform().position());
            if (hadPath && s.index >= 0) setDestination(a, target);
            if (s.index < 0) continue;
        }
        const dtCrowdAgent* ag = crowd_->getAgent(s.index);
        float limit = a.isStopped() ? 0.0f : a.speed;
        float left = 0.0f;
        if (a.autoBraking && s.hasPath && !s.arrived && cornerDistance(*ag, left)) {
            // Slow down to arrive at the stopping distance: v² = 2 a d, with a crawl at the end.
            float braking =
                std::sqrt(2.0f * std::max(0.1f, a.acceleration) * std::max(0.0f, left - a.stoppingDistance));
            // With acceleration 8 and 2 units left before the stopping distance, braking is sqrt(2
            // * 8 * 2), about 5.66; at the stopping distance it is 0 and the 0.2 floor takes over.
            // The outer min keeps a stopped agent at 0.
            limit = std::min(limit, std::max(braking, 0.2f));
        }
        dtCrowdAgentParams params = paramsOf(a, limit);
        crowd_->updateAgentParameters(s.index, &params);
    }
    if (dt > 0.0f) crowd_->update(dt, nullptr);
    for (size_t i = 0; i < agents_.size(); ++i) {
        NavMeshAgent& a = *agents_[i];
        AgentState& s = state(a);
        const dtCrowdAgent* ag = crowdAgent(a);
        if (!ag) continue;
        float left = 0.0f;
        // A path still being searched cannot count as arrived, hence the test for VALID. With
        // stoppingDistance 0 the agent arrives within 0.05.
        if (s.hasPath && !s.arrived && ag->targetState == DT_CROWDAGENT_TARGET_VALID &&
            cornerDistance(*ag, left) && left <= std::max(a.stoppingDistance, kArrivedWithin)) {
            const float still[3] = {0, 0, 0};
            // The zero velocity takes the target's place, so the crowd brings the agent to rest;
            // hasPath stays true, and arrived keeps this from repeating.
            crowd_->requestMoveVelocity(s.index, still);
            s.arrived = true;
        }
        if (!a.updatePosition && !a.updateRotation) continue;
        Transform& t = a.transform();
        if (a.updatePosition) t.setPosition(toVec(ag->npos));
        vec3 heading(ag->vel[0], 0.0f, ag->vel[2]);
        // A zero heading has no direction and a tiny one is unsteady, so a nearly still agent
        // keeps its facing.
        if (a.updateRotation && glm::length(heading) > 0.05f && dt > 0.0f) {
            t.setRotation(rotateTowards(t.rotation(), lookRotation(heading, kUp), a.angularSpeed * dt));
        }
        s.stamp = t.worldStamp();
    }
}

}  // namespace tobbin

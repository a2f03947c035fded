#pragma once
// The Detour side of navigation: the mesh, its query object and the crowd that moves the agents.
// Only the nav sources include this.

#include <DetourCrowd.h>
#include <DetourNavMesh.h>
#include <DetourNavMeshQuery.h>

#include <array>
#include <memory>
#include <string>
#include <vector>

#include "platform/nav/NavMeshAgent.h"
#include "platform/nav/internal/NavBuild.h"

namespace tobbin {

struct AgentState {
    int index = -1;  // in the crowd; -1 while off the mesh
    bool hasPath = false;
    bool arrived = false;
    float target[3]{};   // the destination on the mesh
    uint64_t stamp = 0;  // the transform's stamp after our last write
    std::string lastProblem;
};

class NavWorld {
public:
    static NavWorld& get();
    static AgentState& state(const NavMeshAgent& a) { return *a.state_; }

    // Puts the mesh into Detour and makes it the world's. False with `problem` set, and the world
    // as it was, when Detour refuses the grid or a tile.
    bool install(BuiltNavMesh&& built, std::string& problem);
    void clear();
    bool ready() const { return mesh_ != nullptr; }
    const dtNavMesh* mesh() const { return mesh_.get(); }
    dtNavMeshQuery* query() const { return query_.get(); }
    const dtQueryFilter& filter(int areaMask);
    float lastBuildSeconds = 0.0f;

    void agentEnabled(NavMeshAgent& a);
    void agentDisabled(NavMeshAgent& a);
    bool setDestination(NavMeshAgent& a, const vec3& target);
    void resetPath(NavMeshAgent& a);
    bool warp(NavMeshAgent& a, const vec3& position);
    const dtCrowdAgent* crowdAgent(const NavMeshAgent& a) const;
    float remainingDistance(const NavMeshAgent& a) const;

    // The frame's crowd update.
    void update(float dt);

private:
    NavWorld();
    void place(NavMeshAgent& a, const vec3& position);
    void unplace(NavMeshAgent& a);
    dtCrowdAgentParams paramsOf(const NavMeshAgent& a, float speedLimit);
    int filterType(int areaMask);
    void growCrowd();

    struct MeshDeleter {
        void operator()(dtNavMesh* m) const { dtFreeNavMesh(m); }
    };
    struct QueryDeleter {
        void operator()(dtNavMeshQuery* q) const { dtFreeNavMeshQuery(q); }
    };
    struct CrowdDeleter {
        void operator()(dtCrowd* c) const { dtFreeCrowd(c); }
    };
    using MeshPtr = std::unique_ptr<dtNavMesh, MeshDeleter>;
    using QueryPtr = std::unique_ptr<dtNavMeshQuery, QueryDeleter>;
    static std::string assemble(BuiltNavMesh&& built, MeshPtr& mesh, QueryPtr& query);
    MeshPtr mesh_;
    QueryPtr query_;
    std::unique_ptr<dtCrowd, CrowdDeleter> crowd_;
    int capacity_ = 256;
    std::vector<NavMeshAgent*> agents_;
    std::array<int, DT_CROWD_MAX_QUERY_FILTER_TYPE> filterMasks_{};
    int filterCount_ = 0;
    dtQueryFilter queryFilter_;
};

}  // namespace tobbin

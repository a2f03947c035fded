#pragma once
// The navigation mesh of the running scene: where pedestrians may walk. It is built from the
// colliders below NavMeshSurface objects (walkable where they are flat enough) cut by the
// colliders below NavMeshObstacle objects, when a scene with surfaces loads or when build() is
// called. NavMeshAgent components walk on it; the queries here find points on it.
//
// Areas: every polygon has an area number 0 to 15, taken from the NavMeshSurface it came from
// (0 = walkable, the default). An area mask has bit n set for area n; kAllAreas takes every area.

#include <vector>

#include "platform/math/Math.h"

namespace tobbin {

struct NavMeshHit {
    vec3 position{0.0f};
    float distance = 0.0f;
    int area = 0;
    bool hit = false;
};

struct NavMeshTriangulation {
    std::vector<vec3> vertices;
    std::vector<int> indices;  // three per triangle
    std::vector<int> areas;    // one per triangle
};

// How the mesh is made, in metres and degrees. The agent sizes shape it: the mesh keeps
// agentRadius away from walls, leaves out places lower than agentHeight, climbs steps up to
// agentClimb and slopes up to agentSlope.
struct NavMeshBuildSettings {
    float agentRadius = 0.5f;
    float agentHeight = 2.0f;
    float agentClimb = 0.4f;
    float agentSlope = 45.0f;
    float cellSize = 0.25f;
    float cellHeight = 0.2f;
    int tileSize = 128;  // cells along a square tile; tiles are built in parallel
    // Keep the built mesh in a file next to the scene ("<scene>.navmesh") and reuse it while the
    // geometry and these settings stay the same.
    bool cacheToFile = false;
};

class NavMesh {
public:
    static constexpr int kAllAreas = -1;
    static constexpr int kWalkableArea = 0;
    static constexpr int kNotWalkableArea = 1;

    // Builds the mesh from the running scene's surfaces and obstacles, with the settings of the
    // first NavMeshSurface. False (logged) when there is nothing to walk on.
    static bool build();
    static void clear();
    static bool isBuilt();
    // Seconds the last build took (0 when it came from the cache file).
    static float lastBuildSeconds();

    // The point of the mesh nearest to `source` within maxDistance, on the areas of areaMask.
    static bool samplePosition(const vec3& source, NavMeshHit& hit, float maxDistance,
                               int areaMask = kAllAreas);
    // Every triangle of the mesh, with the area it belongs to.
    static NavMeshTriangulation calculateTriangulation();
};

}  // namespace tobbin

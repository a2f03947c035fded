/*
 * Turns the scene's colliders into a navigation mesh held by the shared `NavWorld`, and answers
 * queries against it. `build` collects the enabled surfaces and obstacles, checks the first
 * surface's settings, gathers world-space triangles, and installs either a cached mesh for the
 * same input hash or a newly built one. It also runs when a scene with a surface is loaded.
 * Failures before the geometry is gathered leave the installed mesh alone, while failures to build
 * or install a new one clear it. With no mesh installed, `samplePosition` returns false and
 * `calculateTriangulation` returns empty lists.
 */
#include "platform/nav/NavMesh.h"

#include <DetourCommon.h>

#include <algorithm>
#include <chrono>
#include <cmath>

#include "platform/core/Assets.h"
#include "platform/core/Log.h"
#include "platform/core/Runtime.h"
#include "platform/nav/NavMeshObstacle.h"
#include "platform/nav/NavMeshSurface.h"
#include "platform/nav/internal/NavBuild.h"
#include "platform/nav/internal/NavWorld.h"
#include "platform/physics/Collider.h"

namespace tobbin {
namespace {

template <class T>
T* nearestEnabled(GameObject& o) {
    // The search starts at the object itself, and a disabled component is passed over, so its
    // colliders fall to the next enabled one above.
    for (GameObject* p = &o; p; p = p->parent()) {
        if (T* t = p->getComponent<T>(); t && t->isActiveAndEnabled()) return t;
    }
    return nullptr;
}

// The geometry of the scene's surfaces and obstacles, in world space.
NavGeometry gather(const std::vector<NavMeshSurface*>& surfaces,
                   const std::vector<NavMeshObstacle*>& obstacles) {
    NavGeometry g;
    std::vector<vec3> vertices;
    std::vector<int> indices;
    auto add = [&](Collider& c, unsigned char area) {
        if (!c.isActiveAndEnabled() || c.isTrigger()) return;
        vertices.clear();
        indices.clear();
        c.appendTriangles(vertices, indices);
        // Collider indices count from the collider's own first vertex, so they are shifted by the
        // number of vertices gathered so far, which must be read before the insert. With 12 floats
        // stored, base is 4 and index 2 becomes 6.
        int base = static_cast<int>(g.vertices.size() / 3);
        for (const vec3& v : vertices)
            g.vertices.insert(g.vertices.end(), {v.x, v.y, v.z});
        for (int i : indices)
            g.triangles.push_back(base + i);
        g.areas.insert(g.areas.end(), indices.size() / 3, area);
    };
    for (NavMeshSurface* surface : surfaces) {
        // With nested surfaces the outer one also lists the inner one's colliders; the
        // nearest-surface test lets such a collider in once, with the inner surface's area.
        for (Collider* c : surface->gameObject().getComponentsInChildren<Collider>()) {
            // A collider belongs to the nearest surface above it, and obstacles win.
            if (nearestEnabled<NavMeshSurface>(c->gameObject()) != surface) continue;
            if (nearestEnabled<NavMeshObstacle>(c->gameObject())) continue;
            add(*c, static_cast<unsigned char>(std::clamp(surface->area, 0, 15)));
        }
    }
    for (NavMeshObstacle* obstacle : obstacles) {
        for (Collider* c : obstacle->gameObject().getComponentsInChildren<Collider>()) {
            if (nearestEnabled<NavMeshObstacle>(c->gameObject()) == obstacle) add(*c, NavGeometry::kBlocking);
        }
    }
    return g;
}

std::string checkSettings(const NavMeshBuildSettings& s) {
    auto positive = [](float v) { return std::isfinite(v) && v > 0.0f; };
    if (!positive(s.agentRadius))
        return str("settings.agentRadius ", s.agentRadius, " must be a positive number");
    if (!positive(s.agentHeight))
        return str("settings.agentHeight ", s.agentHeight, " must be a positive number");
    // Written as a negated test so that NaN, for which >= is false, is refused too.
    if (!(s.agentClimb >= 0.0f))
        return str("settings.agentClimb ", s.agentClimb, " must be a number of at least 0");
    if (!(s.agentSlope > 0.0f && s.agentSlope < 90.0f)) {
        return str("settings.agentSlope ", s.agentSlope, " must be between 0 and 90 degrees");
    }
    if (!positive(s.cellSize)) return str("settings.cellSize ", s.cellSize, " must be a positive number");
    if (!positive(s.cellHeight))
        return str("settings.cellHeight ", s.cellHeight, " must be a positive number");
    if (s.tileSize < 16 || s.tileSize > 1024)
        return str("settings.tileSize ", s.tileSize, " must be 16 to 1024 cells");
    return {};
}

// A scene that comes with walkable surfaces gets its mesh as soon as it is installed.
[[maybe_unused]] const int kBuildOnLoad = Runtime::get().addSceneLoaded([] {
    if (Runtime::get().scene().findObjectOfType<NavMeshSurface>()) NavMesh::build();
});

}  // namespace

bool NavMesh::build() {
    auto started = std::chrono::steady_clock::now();
    Scene& scene = Runtime::get().scene();
    std::vector<NavMeshSurface*> surfaces;
    for (NavMeshSurface* s : scene.findObjectsOfType<NavMeshSurface>()) {
        if (s->isActiveAndEnabled()) surfaces.push_back(s);
    }
    if (surfaces.empty()) {
        Log::error("navigation mesh: the scene has no enabled NavMeshSurface to build from");
        return false;
    }
    std::vector<NavMeshObstacle*> obstacles;
    for (NavMeshObstacle* o : scene.findObjectsOfType<NavMeshObstacle>()) {
        if (o->isActiveAndEnabled()) obstacles.push_back(o);
    }
    // The first enabled surface decides for the whole mesh; the others contribute their colliders
    // and area, but their settings are not used.
    const NavMeshBuildSettings& settings = surfaces.front()->settings;
    if (std::string problem = checkSettings(settings); !problem.empty()) {
        Log::error(str(surfaces.front()->describe(), ": ", problem, "; no navigation mesh is built"));
        return false;
    }
    NavGeometry geometry = gather(surfaces, obstacles);
    uint64_t hash = navInputHash(settings, geometry);
    std::filesystem::path cache;
    // An empty cache path stands for no caching in the rest of the function; an unnamed scene has
    // nothing to name a file after.
    if (settings.cacheToFile && !scene.name().empty()) {
        cache = Assets::scenePath(scene.name());
        cache.replace_extension(".navmesh");
    }
    BuiltNavMesh built;
    NavWorld& world = NavWorld::get();
    std::string problem;
    if (!cache.empty()) {
        NavCacheRead read = readNavCache(cache, hash, built, problem);
        // install runs only after a successful read. When neither call states a problem, the mesh
        // is rebuilt without a warning.
        if (read == NavCacheRead::Read && world.install(std::move(built), problem)) {
            world.lastBuildSeconds = 0.0f;
            return true;
        }
        // A damaged file, or one Detour refuses, is said once: the build below writes a good one.
        if (!problem.empty()) {
            Log::warning(str("navigation mesh: the cache file ", cache.string(), ": ", problem,
                             "; the mesh is built again"));
        }
    }
    if (!buildNavMesh(settings, geometry, built, problem)) {
        Log::error(str("navigation mesh of scene '", scene.name(), "': ", problem));
        world.clear();
        return false;
    }
    // Kept only once Detour has taken it, so a file is never written that the next load refuses.
    BuiltNavMesh kept;
    // Copied before the move below hands the data over, and only when there is a file to write.
    if (!cache.empty()) kept = built;
    if (!world.install(std::move(built), problem)) {
        Log::error(str("navigation mesh of scene '", scene.name(), "': ", problem));
        world.clear();
        return false;
    }
    // A failed write is just a warning: the mesh is already installed, so the build still
    // succeeds.
    if (!cache.empty() && !writeNavCache(cache, hash, kept)) {
        Log::warning(str("navigation mesh: could not write the cache file ", cache.string()));
    }
    world.lastBuildSeconds = std::chrono::duration<float>(std::chrono::steady_clock::now() - started).count();
    return true;
}

void NavMesh::clear() {
    NavWorld::get().clear();
}

bool NavMesh::isBuilt() {
    return NavWorld::get().ready();
}

float NavMesh::lastBuildSeconds() {
    return NavWorld::get().lastBuildSeconds;
}

bool NavMesh::samplePosition(const vec3& source, NavMeshHit& hit, float maxDistance, int areaMask) {
    // Reset first, so a false return leaves no result of an earlier query in hit.
    hit = NavMeshHit{};
    NavWorld& world = NavWorld::get();
    // No point of a world lies this far out (Detour would square such distances to infinity, and
    // turn them into tile numbers past an int), and no search reaches farther than kMaxReach: Detour
    // visits every tile of the searched box, and a reach of a million metres is a billion tiles.
    constexpr float kFar = 1e7f, kMaxReach = 1000.0f;
    // A NaN or infinite coordinate makes the sum non-finite, so one test covers all three; the
    // negated comparison refuses a NaN distance.
    if (!world.ready() || !(maxDistance >= 0.0f) || !std::isfinite(source.x + source.y + source.z) ||
        std::abs(source.x) > kFar || std::abs(source.y) > kFar || std::abs(source.z) > kFar)
        return false;
    maxDistance = std::min(maxDistance, kMaxReach);
    float center[3] = {source.x, source.y, source.z};
    float extents[3] = {maxDistance, maxDistance, maxDistance};
    float nearest[3];
    dtPolyRef ref = 0;
    world.query()->findNearestPoly(center, extents, &world.filter(areaMask), &ref, nearest);
    if (!ref) return false;
    float distance = dtVdist(center, nearest);
    // The searched box reaches farther at its corners than along its axes: for maxDistance 1 a
    // corner is 1.73 away. This test cuts the box down to a sphere.
    if (distance > maxDistance) return false;
    const dtMeshTile* tile = nullptr;
    const dtPoly* poly = nullptr;
    world.mesh()->getTileAndPolyByRef(ref, &tile, &poly);
    hit.position = vec3(nearest[0], nearest[1], nearest[2]);
    hit.distance = distance;
    hit.area = poly ? poly->getArea() : 0;
    hit.hit = true;
    return true;
}

NavMeshTriangulation NavMesh::calculateTriangulation() {
    NavMeshTriangulation out;
    const dtNavMesh* mesh = NavWorld::get().mesh();
    if (!mesh) return out;
    for (int t = 0; t < mesh->getMaxTiles(); ++t) {
        const dtMeshTile* tile = mesh->getTile(t);
        if (!tile || !tile->header) continue;
        for (int p = 0; p < tile->header->polyCount; ++p) {
            const dtPoly& poly = tile->polys[p];
            if (poly.getType() == DT_POLYTYPE_OFFMESH_CONNECTION) continue;
            const dtPolyDetail& detail = tile->detailMeshes[p];
            for (int k = 0; k < detail.triCount; ++k) {
                // Each detail triangle takes four bytes: three vertex numbers and one of edge
                // flags.
                const unsigned char* tri = &tile->detailTris[(detail.triBase + k) * 4];
                for (int c = 0; c < 3; ++c) {
                    // Numbers below vertCount are the polygon's own corners; the rest continue
                    // into the tile's detail vertices. With vertCount 5 and vertBase 10, number 6
                    // is detail vertex 11.
                    const float* v =
                        tri[c] < poly.vertCount
                            ? &tile->verts[poly.verts[tri[c]] * 3]
                            : &tile->detailVerts[(detail.vertBase + tri[c] - poly.vertCount) * 3];
                    // Taken before the push, so it is the new vertex's index. Vertices are not
                    // shared: each triangle adds three.
                    out.indices.push_back(static_cast<int>(out.vertices.size()));
                    out.vertices.push_back(vec3(v[0], v[1], v[2]));
                }
                out.areas.push_back(poly.getArea());
            }
        }
    }
    return out;
}

}  // namespace tobbin

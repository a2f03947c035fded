#include "platform/nav/internal/NavBuild.h"

#include <DetourAlloc.h>
#include <DetourNavMeshBuilder.h>
#include <Recast.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <fstream>
#include <memory>
#include <thread>

namespace tobbin {
namespace {

constexpr char kCacheMagic[4] = {'T', 'N', 'A', 'V'};
constexpr uint32_t kCacheVersion = 1;

struct HeightfieldDeleter {
    void operator()(rcHeightfield* p) const { rcFreeHeightField(p); }
};
struct CompactDeleter {
    void operator()(rcCompactHeightfield* p) const { rcFreeCompactHeightfield(p); }
};
struct ContoursDeleter {
    void operator()(rcContourSet* p) const { rcFreeContourSet(p); }
};
struct PolyMeshDeleter {
    void operator()(rcPolyMesh* p) const { rcFreePolyMesh(p); }
};
struct DetailDeleter {
    void operator()(rcPolyMeshDetail* p) const { rcFreePolyMeshDetail(p); }
};

// Which triangles reach into which tile, so a tile only rasterizes its own neighbourhood.
struct TileBuckets {
    int columns = 0, rows = 0;
    std::vector<std::vector<int>> triangles;
};

struct Plan {
    rcConfig config{};
    float origin[3]{}, top[3]{};
    int columns = 0, rows = 0;
    float tileWorld = 0;
    std::vector<unsigned char> recastAreas;  // per triangle: our area + 1, or RC_NULL_AREA
    TileBuckets buckets;
};

// The data of one tile, or empty when nothing walkable falls in it.
std::vector<unsigned char> buildTile(const Plan& plan, const NavGeometry& g, int tx, int ty, int maxPolys) {
    rcContext ctx(false);
    rcConfig cfg = plan.config;
    const float border = cfg.borderSize * cfg.cs;
    cfg.bmin[0] = plan.origin[0] + tx * plan.tileWorld - border;
    cfg.bmin[1] = plan.origin[1];
    cfg.bmin[2] = plan.origin[2] + ty * plan.tileWorld - border;
    cfg.bmax[0] = plan.origin[0] + (tx + 1) * plan.tileWorld + border;
    cfg.bmax[1] = plan.top[1];
    cfg.bmax[2] = plan.origin[2] + (ty + 1) * plan.tileWorld + border;

    const std::vector<int>& mine = plan.buckets.triangles[ty * plan.buckets.columns + tx];
    if (mine.empty()) return {};
    // Surfaces go in as they are; obstacles are split off to be filled solid below.
    std::vector<int> tris, blockers;
    std::vector<unsigned char> areas;
    tris.reserve(mine.size() * 3);
    areas.reserve(mine.size());
    for (int t : mine) {
        std::vector<int>& to = g.areas[t] == NavGeometry::kBlocking ? blockers : tris;
        to.insert(to.end(), {g.triangles[3 * t], g.triangles[3 * t + 1], g.triangles[3 * t + 2]});
        if (&to == &tris) areas.push_back(plan.recastAreas[t]);
    }
    if (areas.empty()) return {};

    std::unique_ptr<rcHeightfield, HeightfieldDeleter> solid(rcAllocHeightfield());
    if (!solid ||
        !rcCreateHeightfield(&ctx, *solid, cfg.width, cfg.height, cfg.bmin, cfg.bmax, cfg.cs, cfg.ch)) {
        return {};
    }
    int vertexCount = static_cast<int>(g.vertices.size() / 3);
    if (!rcRasterizeTriangles(&ctx, g.vertices.data(), vertexCount, tris.data(), areas.data(),
                              static_cast<int>(areas.size()), *solid, cfg.walkableClimb)) {
        return {};
    }
    if (!blockers.empty()) {
        // A building is a shell of triangles; filled from its lowest to its highest surface in
        // every column, it is solid, so the floor it stands on is not walkable inside it.
        std::unique_ptr<rcHeightfield, HeightfieldDeleter> shell(rcAllocHeightfield());
        if (!shell ||
            !rcCreateHeightfield(&ctx, *shell, cfg.width, cfg.height, cfg.bmin, cfg.bmax, cfg.cs, cfg.ch)) {
            return {};
        }
        std::vector<unsigned char> none(blockers.size() / 3, RC_NULL_AREA);
        if (!rcRasterizeTriangles(&ctx, g.vertices.data(), vertexCount, blockers.data(), none.data(),
                                  static_cast<int>(none.size()), *shell, 0)) {
            return {};
        }
        for (int y = 0; y < shell->height; ++y) {
            for (int x = 0; x < shell->width; ++x) {
                const rcSpan* span = shell->spans[x + y * shell->width];
                if (!span) continue;
                unsigned lo = span->smin, hi = span->smax;
                for (; span; span = span->next) {
                    lo = std::min<unsigned>(lo, span->smin);
                    hi = std::max<unsigned>(hi, span->smax);
                }
                rcAddSpan(&ctx, *solid, x, y, static_cast<unsigned short>(lo),
                          static_cast<unsigned short>(hi), RC_NULL_AREA, 0);
            }
        }
    }
    rcFilterLowHangingWalkableObstacles(&ctx, cfg.walkableClimb, *solid);
    rcFilterLedgeSpans(&ctx, cfg.walkableHeight, cfg.walkableClimb, *solid);
    rcFilterWalkableLowHeightSpans(&ctx, cfg.walkableHeight, *solid);

    std::unique_ptr<rcCompactHeightfield, CompactDeleter> compact(rcAllocCompactHeightfield());
    if (!compact ||
        !rcBuildCompactHeightfield(&ctx, cfg.walkableHeight, cfg.walkableClimb, *solid, *compact)) {
        return {};
    }
    solid.reset();
    if (!rcErodeWalkableArea(&ctx, cfg.walkableRadius, *compact)) return {};
    if (!rcBuildDistanceField(&ctx, *compact)) return {};
    if (!rcBuildRegions(&ctx, *compact, cfg.borderSize, cfg.minRegionArea, cfg.mergeRegionArea)) return {};

    std::unique_ptr<rcContourSet, ContoursDeleter> contours(rcAllocContourSet());
    if (!contours ||
        !rcBuildContours(&ctx, *compact, cfg.maxSimplificationError, cfg.maxEdgeLen, *contours)) {
        return {};
    }
    if (contours->nconts == 0) return {};
    std::unique_ptr<rcPolyMesh, PolyMeshDeleter> polys(rcAllocPolyMesh());
    if (!polys || !rcBuildPolyMesh(&ctx, *contours, cfg.maxVertsPerPoly, *polys)) return {};
    std::unique_ptr<rcPolyMeshDetail, DetailDeleter> detail(rcAllocPolyMeshDetail());
    if (!detail || !rcBuildPolyMeshDetail(&ctx, *polys, *compact, cfg.detailSampleDist,
                                          cfg.detailSampleMaxError, *detail)) {
        return {};
    }
    if (polys->npolys == 0 || polys->npolys > maxPolys) return {};

    // Recast's area is ours + 1; Detour keeps ours, and the flag bit of the area for filters.
    std::vector<unsigned short> flags(polys->npolys);
    for (int i = 0; i < polys->npolys; ++i) {
        int area = polys->areas[i] == RC_NULL_AREA ? 0 : polys->areas[i] - 1;
        polys->areas[i] = static_cast<unsigned char>(area);
        flags[i] = static_cast<unsigned short>(1u << area);
    }
    dtNavMeshCreateParams params{};
    params.verts = polys->verts;
    params.vertCount = polys->nverts;
    params.polys = polys->polys;
    params.polyAreas = polys->areas;
    params.polyFlags = flags.data();
    params.polyCount = polys->npolys;
    params.nvp = polys->nvp;
    params.detailMeshes = detail->meshes;
    params.detailVerts = detail->verts;
    params.detailVertsCount = detail->nverts;
    params.detailTris = detail->tris;
    params.detailTriCount = detail->ntris;
    params.walkableHeight = cfg.walkableHeight * cfg.ch;
    params.walkableRadius = cfg.walkableRadius * cfg.cs;
    params.walkableClimb = cfg.walkableClimb * cfg.ch;
    params.tileX = tx;
    params.tileY = ty;
    rcVcopy(params.bmin, polys->bmin);
    rcVcopy(params.bmax, polys->bmax);
    params.cs = cfg.cs;
    params.ch = cfg.ch;
    params.buildBvTree = true;
    unsigned char* data = nullptr;
    int size = 0;
    if (!dtCreateNavMeshData(&params, &data, &size)) return {};
    std::vector<unsigned char> out(data, data + size);
    dtFree(data);
    return out;
}

unsigned nextPow2(unsigned v) {
    unsigned p = 1;
    while (p < v)
        p <<= 1;
    return p;
}

int log2Of(unsigned v) {
    int bits = 0;
    while ((1u << bits) < v)
        ++bits;
    return bits;
}

}  // namespace

bool buildNavMesh(const NavMeshBuildSettings& s, const NavGeometry& g, BuiltNavMesh& out,
                  std::string& problem) {
    size_t triangleCount = g.triangles.size() / 3;
    if (triangleCount == 0) {
        problem = "there is no geometry below the NavMeshSurface objects";
        return false;
    }
    Plan plan;
    rcConfig& cfg = plan.config;
    cfg.cs = s.cellSize;
    cfg.ch = s.cellHeight;
    cfg.walkableSlopeAngle = s.agentSlope;
    cfg.walkableHeight = static_cast<int>(std::ceil(s.agentHeight / s.cellHeight));
    cfg.walkableClimb = static_cast<int>(std::floor(s.agentClimb / s.cellHeight));
    cfg.walkableRadius = static_cast<int>(std::ceil(s.agentRadius / s.cellSize));
    cfg.maxEdgeLen = static_cast<int>(12.0f / s.cellSize);
    cfg.maxSimplificationError = 1.3f;
    cfg.minRegionArea = 8 * 8;
    cfg.mergeRegionArea = 20 * 20;
    cfg.maxVertsPerPoly = 6;
    cfg.detailSampleDist = s.cellSize * 6.0f;
    cfg.detailSampleMaxError = s.cellHeight;
    cfg.borderSize = cfg.walkableRadius + 3;

    rcCalcBounds(g.vertices.data(), static_cast<int>(g.vertices.size() / 3), plan.origin, plan.top);
    plan.top[1] += s.agentHeight;
    int gridWidth = 0, gridHeight = 0;
    rcCalcGridSize(plan.origin, plan.top, cfg.cs, &gridWidth, &gridHeight);
    // Tiles and polygons share a 22-bit reference: widen the tiles until they fit.
    int tileSize = std::max(16, s.tileSize);
    int tileBits = 0, polyBits = 0;
    while (true) {
        plan.columns = (gridWidth + tileSize - 1) / tileSize;
        plan.rows = (gridHeight + tileSize - 1) / tileSize;
        tileBits = log2Of(nextPow2(static_cast<unsigned>(plan.columns * plan.rows)));
        polyBits = 22 - tileBits;
        if (polyBits >= 10) break;
        tileSize *= 2;
    }
    polyBits = std::min(polyBits, 16);
    cfg.tileSize = tileSize;
    cfg.width = cfg.height = tileSize + 2 * cfg.borderSize;
    plan.tileWorld = tileSize * cfg.cs;

    // Areas per triangle: walkable where flat enough, else solid only.
    float flatEnough = std::cos(s.agentSlope * kDeg2Rad);
    plan.recastAreas.resize(triangleCount);
    for (size_t t = 0; t < triangleCount; ++t) {
        const float* a = &g.vertices[3 * g.triangles[3 * t]];
        const float* b = &g.vertices[3 * g.triangles[3 * t + 1]];
        const float* c = &g.vertices[3 * g.triangles[3 * t + 2]];
        vec3 n = glm::cross(vec3(b[0] - a[0], b[1] - a[1], b[2] - a[2]),
                            vec3(c[0] - a[0], c[1] - a[1], c[2] - a[2]));
        float len = glm::length(n);
        bool walkable = g.areas[t] != NavGeometry::kBlocking && len > 0.0f && n.y / len >= flatEnough;
        plan.recastAreas[t] = walkable ? static_cast<unsigned char>(g.areas[t] + 1) : RC_NULL_AREA;
    }
    TileBuckets& buckets = plan.buckets;
    buckets.columns = plan.columns;
    buckets.rows = plan.rows;
    buckets.triangles.assign(static_cast<size_t>(plan.columns * plan.rows), {});
    float reach = cfg.borderSize * cfg.cs;
    for (size_t t = 0; t < triangleCount; ++t) {
        float lo[2] = {1e30f, 1e30f}, hi[2] = {-1e30f, -1e30f};
        for (int k = 0; k < 3; ++k) {
            const float* v = &g.vertices[3 * g.triangles[3 * t + k]];
            lo[0] = std::min(lo[0], v[0]);
            hi[0] = std::max(hi[0], v[0]);
            lo[1] = std::min(lo[1], v[2]);
            hi[1] = std::max(hi[1], v[2]);
        }
        int x0 = std::max(0, static_cast<int>(std::floor((lo[0] - reach - plan.origin[0]) / plan.tileWorld)));
        int x1 = std::min(plan.columns - 1,
                          static_cast<int>(std::floor((hi[0] + reach - plan.origin[0]) / plan.tileWorld)));
        int z0 = std::max(0, static_cast<int>(std::floor((lo[1] - reach - plan.origin[2]) / plan.tileWorld)));
        int z1 = std::min(plan.rows - 1,
                          static_cast<int>(std::floor((hi[1] + reach - plan.origin[2]) / plan.tileWorld)));
        for (int z = z0; z <= z1; ++z) {
            for (int x = x0; x <= x1; ++x)
                buckets.triangles[z * plan.columns + x].push_back(static_cast<int>(t));
        }
    }

    int tiles = plan.columns * plan.rows;
    int maxPolys = 1 << polyBits;
    std::vector<std::vector<unsigned char>> built(static_cast<size_t>(tiles));
    std::atomic<int> next{0};
    auto work = [&] {
        for (int i = next++; i < tiles; i = next++)
            built[i] = buildTile(plan, g, i % plan.columns, i / plan.columns, maxPolys);
    };
    int threads = static_cast<int>(
        std::min<unsigned>(std::max(1u, std::thread::hardware_concurrency()), static_cast<unsigned>(tiles)));
    if (threads <= 1) {
        work();
    } else {
        std::vector<std::thread> pool;
        for (int i = 0; i < threads; ++i)
            pool.emplace_back(work);
        for (auto& t : pool)
            t.join();
    }

    out.params = dtNavMeshParams{};
    rcVcopy(out.params.orig, plan.origin);
    out.params.tileWidth = plan.tileWorld;
    out.params.tileHeight = plan.tileWorld;
    out.params.maxTiles = 1 << tileBits;
    out.params.maxPolys = maxPolys;
    out.tiles.clear();
    for (auto& t : built) {
        if (!t.empty()) out.tiles.push_back(std::move(t));
    }
    if (out.tiles.empty()) {
        problem = "nothing below the NavMeshSurface objects is walkable for the agent size";
        return false;
    }
    return true;
}

uint64_t navInputHash(const NavMeshBuildSettings& s, const NavGeometry& g) {
    // FNV-1a over the settings and every number of the geometry.
    uint64_t h = 1469598103934665603ull;
    auto mix = [&h](const void* data, size_t size) {
        const auto* p = static_cast<const unsigned char*>(data);
        for (size_t i = 0; i < size; ++i)
            h = (h ^ p[i]) * 1099511628211ull;
    };
    float numbers[] = {s.agentRadius, s.agentHeight, s.agentClimb, s.agentSlope, s.cellSize, s.cellHeight};
    mix(numbers, sizeof(numbers));
    mix(&s.tileSize, sizeof(s.tileSize));
    mix(g.vertices.data(), g.vertices.size() * sizeof(float));
    mix(g.triangles.data(), g.triangles.size() * sizeof(int));
    mix(g.areas.data(), g.areas.size());
    mix(&kCacheVersion, sizeof(kCacheVersion));
    return h;
}

bool readNavCache(const std::filesystem::path& file, uint64_t hash, BuiltNavMesh& out) {
    std::ifstream in(file, std::ios::binary);
    if (!in) return false;
    char magic[4];
    uint64_t stored = 0;
    uint32_t count = 0;
    in.read(magic, 4);
    in.read(reinterpret_cast<char*>(&stored), sizeof(stored));
    in.read(reinterpret_cast<char*>(&out.params), sizeof(out.params));
    in.read(reinterpret_cast<char*>(&count), sizeof(count));
    if (!in || std::memcmp(magic, kCacheMagic, 4) != 0 || stored != hash || count > (1u << 22)) return false;
    out.tiles.assign(count, {});
    for (auto& tile : out.tiles) {
        uint32_t size = 0;
        in.read(reinterpret_cast<char*>(&size), sizeof(size));
        if (!in || size > (256u << 20)) return false;
        tile.resize(size);
        in.read(reinterpret_cast<char*>(tile.data()), size);
    }
    return static_cast<bool>(in);
}

bool writeNavCache(const std::filesystem::path& file, uint64_t hash, const BuiltNavMesh& mesh) {
    std::filesystem::path partial = file;
    partial += ".part";
    {
        std::ofstream out(partial, std::ios::binary | std::ios::trunc);
        if (!out) return false;
        uint32_t count = static_cast<uint32_t>(mesh.tiles.size());
        out.write(kCacheMagic, 4);
        out.write(reinterpret_cast<const char*>(&hash), sizeof(hash));
        out.write(reinterpret_cast<const char*>(&mesh.params), sizeof(mesh.params));
        out.write(reinterpret_cast<const char*>(&count), sizeof(count));
        for (const auto& tile : mesh.tiles) {
            uint32_t size = static_cast<uint32_t>(tile.size());
            out.write(reinterpret_cast<const char*>(&size), sizeof(size));
            out.write(reinterpret_cast<const char*>(tile.data()), size);
        }
        if (!out) return false;
    }
    std::error_code ec;
    std::filesystem::rename(partial, file, ec);
    return !ec;
}

}  // namespace tobbin

/*
 * Turns world triangles into navigation-mesh tiles in Detour's format and keeps a finished mesh in
 * a file. buildNavMesh first settles the grid, the area of each triangle and the triangles near
 * each tile in one Plan, which worker threads then only read while buildTile makes the tiles.
 * navInputHash ties a cache to its input: writeNavCache stores that hash beside the tiles, and
 * readNavCache hands tiles back only when the hash still matches and the checksum, checkNavGrid
 * and checkNavTile pass.
 */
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

#include "platform/core/AssetFile.h"
#include "platform/core/Log.h"
#include "platform/nav/internal/NavCacheFile.h"

namespace tobbin {
namespace {

static_assert(sizeof(dtNavMeshParams) == navcache::kParamsBytes, "the cache keeps Detour's grid as it is");

// The largest grid and tile the builder makes (it keeps tile and polygon numbers within 22 bits),
// and the largest file worth reading.
constexpr int kMaxGridTiles = 1 << 12;
constexpr int kMaxTilePolys = 1 << 16;
// 512 << 20 is 536,870,912 bytes; readNavCache passes it to the file reader as the size limit.
constexpr uintmax_t kMaxCacheBytes = 512u << 20;
// No place of a world lies farther out than this, nor is a tile wider: Detour squares distances
// between its points and a query's, and must never square its way to infinity.
constexpr float kMaxWorld = 1e6f;
constexpr float kMaxTileWorld = 1e4f;

// Recast objects must go back through Recast's own free functions. With these deleters every early
// return in buildTile releases what it has made so far.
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
    // Tile (tx, ty) sits at ty * columns + tx. A triangle's index appears in the list of each tile
    // it may reach, so one triangle can be in several lists.
    int columns = 0, rows = 0;
    std::vector<std::vector<int>> triangles;
};

// Everything the tiles have in common. It is complete before the first worker starts and is not
// changed afterwards, which is why buildTile takes it as const and needs no lock.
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
    // Made with false, the context neither logs nor times, and each call has its own, so threads
    // share none.
    rcContext ctx(false);
    rcConfig cfg = plan.config;
    // The field reaches one border beyond the tile on every side, so erosion and regions see the
    // ground past the edge and neighbouring tiles meet. With cells of 0.25, a border of 5 and
    // tiles 16 wide, tile 1 spans 14.75 to 33.25 from the origin, which is the 74 cells of
    // cfg.width.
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
    // One entry for each triangle in tris, in the same order; blockers get no entry here.
    std::vector<unsigned char> areas;
    tris.reserve(mine.size() * 3);
    areas.reserve(mine.size());
    for (int t : mine) {
        std::vector<int>& to = g.areas[t] == NavGeometry::kBlocking ? blockers : tris;
        to.insert(to.end(), {g.triangles[3 * t], g.triangles[3 * t + 1], g.triangles[3 * t + 2]});
        if (&to == &tris) areas.push_back(plan.recastAreas[t]);
    }
    // A tile with blockers alone has no ground to walk on. Surface triangles that are too steep
    // still count here, since they carry RC_NULL_AREA as their entry.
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
        // Blockers are rasterized into a field of their own, because the lowest and highest span
        // of a column must come from blockers only and not from the ground.
        std::vector<unsigned char> none(blockers.size() / 3, RC_NULL_AREA);
        if (!rcRasterizeTriangles(&ctx, g.vertices.data(), vertexCount, blockers.data(), none.data(),
                                  static_cast<int>(none.size()), *shell, 0)) {
            return {};
        }
        for (int y = 0; y < shell->height; ++y) {
            for (int x = 0; x < shell->width; ++x) {
                const rcSpan* span = shell->spans[x + y * shell->width];
                if (!span) continue;
                // Spans at 10 to 11 (a floor) and 40 to 41 (a roof) become one span from 10 to 41.
                // Added to the main field it swallows the ground span at 10 to 11, and as its top
                // is higher, the merged span keeps RC_NULL_AREA.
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
    // The order matters: the first filter makes low steps within the climb height walkable again,
    // and the two after it take away ledges and places without headroom, including any the first
    // one let through.
    rcFilterLowHangingWalkableObstacles(&ctx, cfg.walkableClimb, *solid);
    rcFilterLedgeSpans(&ctx, cfg.walkableHeight, cfg.walkableClimb, *solid);
    rcFilterWalkableLowHeightSpans(&ctx, cfg.walkableHeight, *solid);

    std::unique_ptr<rcCompactHeightfield, CompactDeleter> compact(rcAllocCompactHeightfield());
    if (!compact ||
        !rcBuildCompactHeightfield(&ctx, cfg.walkableHeight, cfg.walkableClimb, *solid, *compact)) {
        return {};
    }
    // The compact field holds its own copy of the spans, so the large heightfield can go before
    // the next stages allocate.
    solid.reset();
    // Shrinks the walkable ground by the agent's radius, so that a path along the edge of the mesh
    // keeps the agent's body clear of walls. Regions are built after this and so cover only the
    // ground that is left.
    if (!rcErodeWalkableArea(&ctx, cfg.walkableRadius, *compact)) return {};
    if (!rcBuildDistanceField(&ctx, *compact)) return {};
    // Cells within borderSize of the field's edge are kept out of the regions, so the padding
    // added above shapes the result without becoming part of the tile.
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
    // maxPolys is what the polygon bits of a reference can number, so a tile with more polygons
    // yields no data, just like one with none.
    if (polys->npolys == 0 || polys->npolys > maxPolys) return {};

    // Recast's area is ours + 1; Detour keeps ours, and the flag bit of the area for filters.
    std::vector<unsigned short> flags(polys->npolys);
    // Area 3 arrives here as 4, is stored as 3 and gets flag 1 << 3 = 8. The flags have 16 bits,
    // so areas 0 to 15 each have a bit of their own.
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
    // Detour wants world units, so the cell counts are turned back. The values are therefore the
    // rounded ones: a height of 1.9 with cells of 0.25 was 8 cells and is stored as 2.0.
    params.walkableHeight = cfg.walkableHeight * cfg.ch;
    params.walkableRadius = cfg.walkableRadius * cfg.cs;
    params.walkableClimb = cfg.walkableClimb * cfg.ch;
    // The tile's place in the grid. The layer stays 0 from the zeroed params, and checkNavTile
    // accepts no other.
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
    // Detour allocated the block, so it is copied into a vector and released with dtFree, not with
    // delete or free.
    std::vector<unsigned char> out(data, data + size);
    dtFree(data);
    return out;
}

// The smallest power of two that is not below v: 5 gives 8, 8 stays 8, and 0 and 1 both give 1.
unsigned nextPow2(unsigned v) {
    unsigned p = 1;
    while (p < v)
        p <<= 1;
    return p;
}

// Rounds up, so 5 and 8 both give 3. Its callers pass powers of two, for which the result is
// exact.
int log2Of(unsigned v) {
    int bits = 0;
    while ((1u << bits) < v)
        ++bits;
    return bits;
}

}  // namespace

// Works in a fixed order: cell sizes, bounds, tile grid, triangle areas, buckets, then the tiles
// in parallel. Without triangles it returns before touching `out`; when no tile has data, `out`
// holds the grid but no tiles.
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
    // Each value is rounded to the careful side: height and radius up, climb down. With cells of
    // 0.25, a height of 1.9 becomes 8 cells, a climb of 0.45 becomes 1 and a radius of 0.4 becomes
    // 2.
    cfg.walkableHeight = static_cast<int>(std::ceil(s.agentHeight / s.cellHeight));
    cfg.walkableClimb = static_cast<int>(std::floor(s.agentClimb / s.cellHeight));
    cfg.walkableRadius = static_cast<int>(std::ceil(s.agentRadius / s.cellSize));
    // Twelve world units expressed in cells, for example 48 with cells of 0.25, so the longest
    // edge keeps its length in the world when the cell size changes.
    cfg.maxEdgeLen = static_cast<int>(12.0f / s.cellSize);
    cfg.maxSimplificationError = 1.3f;
    cfg.minRegionArea = 8 * 8;
    cfg.mergeRegionArea = 20 * 20;
    cfg.maxVertsPerPoly = 6;
    cfg.detailSampleDist = s.cellSize * 6.0f;
    cfg.detailSampleMaxError = s.cellHeight;
    // Erosion looks walkableRadius cells past the tile's edge, so the border must be at least that
    // wide; three more cells are added as padding.
    cfg.borderSize = cfg.walkableRadius + 3;

    rcCalcBounds(g.vertices.data(), static_cast<int>(g.vertices.size() / 3), plan.origin, plan.top);
    // Leaves room for an agent to stand on the highest ground inside the bounds that every tile
    // shares.
    plan.top[1] += s.agentHeight;
    int gridWidth = 0, gridHeight = 0;
    rcCalcGridSize(plan.origin, plan.top, cfg.cs, &gridWidth, &gridHeight);
    // Tiles and polygons share a 22-bit reference: widen the tiles until they fit.
    int tileSize = std::max(16, s.tileSize);
    int tileBits = 0, polyBits = 0;
    // A grid of 1000 by 500 cells with tiles of 64 has 16 columns and 8 rows: 128 tiles take 7
    // bits and leave 15 for polygons. Fewer than 10 polygon bits, meaning more than 4096 tiles,
    // doubles the tile size and tries again, which cuts the tile count to about a quarter.
    while (true) {
        plan.columns = (gridWidth + tileSize - 1) / tileSize;
        plan.rows = (gridHeight + tileSize - 1) / tileSize;
        tileBits = log2Of(nextPow2(static_cast<unsigned>(plan.columns * plan.rows)));
        polyBits = 22 - tileBits;
        if (polyBits >= 10) break;
        tileSize *= 2;
    }
    // A single tile would leave all 22 bits to polygons; the cap of 16 keeps maxPolys within
    // kMaxTilePolys, so checkNavGrid accepts the grid when it is read back.
    polyBits = std::min(polyBits, 16);
    cfg.tileSize = tileSize;
    // The width and height of the field buildTile rasterizes, in cells: a tile of 64 with a border
    // of 5 gives 74.
    cfg.width = cfg.height = tileSize + 2 * cfg.borderSize;
    plan.tileWorld = tileSize * cfg.cs;

    // Areas per triangle: walkable where flat enough, else solid only.
    float flatEnough = std::cos(s.agentSlope * kDeg2Rad);
    plan.recastAreas.resize(triangleCount);
    for (size_t t = 0; t < triangleCount; ++t) {
        const float* a = &g.vertices[3 * g.triangles[3 * t]];
        const float* b = &g.vertices[3 * g.triangles[3 * t + 1]];
        const float* c = &g.vertices[3 * g.triangles[3 * t + 2]];
        // The cross product depends on the winding: a face turned downwards has a negative n.y and
        // is not walkable for slope limits below 90 degrees. At a limit of 45 degrees flatEnough
        // is about 0.707, so a slope of 30 degrees (0.866) passes and one of 60 (0.5) does not.
        vec3 n = glm::cross(vec3(b[0] - a[0], b[1] - a[1], b[2] - a[2]),
                            vec3(c[0] - a[0], c[1] - a[1], c[2] - a[2]));
        float len = glm::length(n);
        // The length is tested before the division, so a triangle without area counts as not
        // walkable and never divides by zero.
        bool walkable = g.areas[t] != NavGeometry::kBlocking && len > 0.0f && n.y / len >= flatEnough;
        // Adding 1 keeps our area 0 apart from RC_NULL_AREA, which is 0 in Recast; buildTile takes
        // the 1 off again.
        plan.recastAreas[t] = walkable ? static_cast<unsigned char>(g.areas[t] + 1) : RC_NULL_AREA;
    }
    TileBuckets& buckets = plan.buckets;
    buckets.columns = plan.columns;
    buckets.rows = plan.rows;
    buckets.triangles.assign(static_cast<size_t>(plan.columns * plan.rows), {});
    // Must match the border buildTile adds around a tile, or triangles in the padding would be
    // missing there and the edges of neighbouring tiles would not fit.
    float reach = cfg.borderSize * cfg.cs;
    for (size_t t = 0; t < triangleCount; ++t) {
        // Bounds on the ground plane: index 0 is x and index 1 is z. Height plays no part in
        // choosing tiles.
        float lo[2] = {1e30f, 1e30f}, hi[2] = {-1e30f, -1e30f};
        for (int k = 0; k < 3; ++k) {
            const float* v = &g.vertices[3 * g.triangles[3 * t + k]];
            lo[0] = std::min(lo[0], v[0]);
            hi[0] = std::max(hi[0], v[0]);
            lo[1] = std::min(lo[1], v[2]);
            hi[1] = std::max(hi[1], v[2]);
        }
        // With tiles 16 wide, a reach of 1.25 and an origin of 0, a triangle from x = 15 to 15.5
        // widens to 13.75 to 16.75 and goes into tiles 0 and 1. The clamps keep the widened box
        // inside the grid.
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
    // Workers draw tile numbers from this counter, so no tile is built twice and a thread with
    // quick tiles simply takes more of them.
    std::atomic<int> next{0};
    auto work = [&] {
        // Each tile has its own slot in a vector that was sized beforehand, so threads never write
        // to the same element and the order of the tiles does not depend on timing. With 16
        // columns, i = 35 is column 3 of row 2.
        for (int i = next++; i < tiles; i = next++)
            built[i] = buildTile(plan, g, i % plan.columns, i / plan.columns, maxPolys);
    };
    // hardware_concurrency may return 0, which counts as 1 here. There are never more threads than
    // tiles.
    int threads = static_cast<int>(
        std::min<unsigned>(std::max(1u, std::thread::hardware_concurrency()), static_cast<unsigned>(tiles)));
    if (threads <= 1) {
        work();
    } else {
        std::vector<std::thread> pool;
        for (int i = 0; i < threads; ++i)
            pool.emplace_back(work);
        // The workers hold references to locals of this function, so all of them must finish
        // before `built` is read or the function returns.
        for (auto& t : pool)
            t.join();
    }

    out.params = dtNavMeshParams{};
    rcVcopy(out.params.orig, plan.origin);
    out.params.tileWidth = plan.tileWorld;
    out.params.tileHeight = plan.tileWorld;
    // The size of the grid rounded up to a power of two, not the number of tiles with data: empty
    // tiles are dropped below, and each remaining one knows its place from its own header.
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

// The numbers are hashed as raw bytes in the order they come, so the same triangles listed in
// another order give another hash. cacheToFile is left out, as buildNavMesh does not use it.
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
    // A change of the format version changes the hash as well.
    mix(&navcache::kVersion, sizeof(navcache::kVersion));
    return h;
}

namespace {

// A power of two has one bit set, which v - 1 clears: 8 & 7 is 0, but 12 & 11 is 8. Zero and
// negative numbers are refused first.
bool powerOfTwo(int v) {
    return v > 0 && (v & (v - 1)) == 0;
}

bool finite(const float* v, size_t n) {
    for (size_t i = 0; i < n; ++i) {
        if (!std::isfinite(v[i])) return false;
    }
    return true;
}

// Rounds up to a multiple of four: 5 gives 8, and 8 stays 8.
size_t align4(size_t n) {
    return (n + 3) & ~size_t{3};
}

// Appends the value's bytes as they lie in memory. readNavCache copies them back the same way, so
// T must be a plain type without pointers.
template <class T>
void put(std::vector<unsigned char>& out, const T& value) {
    const auto* p = reinterpret_cast<const unsigned char*>(&value);
    out.insert(out.end(), p, p + sizeof(T));
}

}  // namespace

// Returns the first thing wrong. Later checks lean on earlier ones: log2Of is exact only once both
// counts are known to be powers of two.
std::string checkNavGrid(const dtNavMeshParams& p) {
    if (!finite(p.orig, 3) || std::abs(p.orig[0]) > kMaxWorld || std::abs(p.orig[1]) > kMaxWorld ||
        std::abs(p.orig[2]) > kMaxWorld)
        return "the grid's origin is not a point of the world";
    if (!(std::isfinite(p.tileWidth) && p.tileWidth > 0 && std::isfinite(p.tileHeight) && p.tileHeight > 0) ||
        p.tileWidth > kMaxTileWorld || p.tileHeight > kMaxTileWorld)
        return str("the grid's tile size ", p.tileWidth, " x ", p.tileHeight, " is not a positive number up to ",
                   kMaxTileWorld);
    if (!powerOfTwo(p.maxTiles) || p.maxTiles > kMaxGridTiles)
        return str("the grid's tile count ", p.maxTiles, " is not a power of two up to ", kMaxGridTiles);
    if (!powerOfTwo(p.maxPolys) || p.maxPolys > kMaxTilePolys)
        return str("the grid's polygons per tile ", p.maxPolys, " is not a power of two up to ",
                   kMaxTilePolys);
    // Each count can pass alone and still be too much together: 4096 tiles need 12 bits and 65536
    // polygons need 16, which makes 28. 128 tiles of 32768 polygons make 7 + 15 = 22 and fit.
    if (log2Of(static_cast<unsigned>(p.maxTiles)) + log2Of(static_cast<unsigned>(p.maxPolys)) > 22)
        return str("the grid's ", p.maxTiles, " tiles of ", p.maxPolys, " polygons do not fit 22 bits");
    return {};
}

// Works from the outside in: header, counts, total size, bounds, then the contents of each array.
// No array is read before the sizes are proven. The text returned has no subject, because
// readNavCache puts "tile N" in front of it.
std::string checkNavTile(const dtNavMeshParams& p, const std::vector<unsigned char>& tile) {
    if (tile.size() < sizeof(dtMeshHeader))
        return str("is ", tile.size(), " bytes, shorter than a tile header");
    dtMeshHeader h;
    std::memcpy(&h, tile.data(), sizeof(h));
    if (h.magic != DT_NAVMESH_MAGIC || h.version != DT_NAVMESH_VERSION) return "has no tile header";
    if (h.layer != 0 || h.x < 0 || h.y < 0 || h.x >= p.maxTiles || h.y >= p.maxTiles)
        return str("sits at ", h.x, ", ", h.y, " (layer ", h.layer, "), outside the grid");
    // Counts first, so that the sizes below cannot overflow.
    if (h.polyCount < 1 || h.polyCount > kMaxTilePolys) return str("has ", h.polyCount, " polygons");
    if (h.vertCount < 0 || h.vertCount > 0xffff) return str("has ", h.vertCount, " vertices");
    // Detour ends its list of free links at index maxLinkCount - 1 when it adds a tile, so there
    // must be at least one.
    if (h.maxLinkCount < 1 || h.maxLinkCount > (1 << 24))
        return str("has room for ", h.maxLinkCount, " links");
    // Ground polygons come first and off-mesh ones last: with 10 polygons and 2 off-mesh links the
    // base is 8. Only the first 8 then have a detail mesh, which the next check demands.
    if (h.offMeshConCount < 0 || h.offMeshConCount > h.polyCount ||
        h.offMeshBase != h.polyCount - h.offMeshConCount)
        return str("has ", h.offMeshConCount, " off-mesh links from polygon ", h.offMeshBase, " of ",
                   h.polyCount);
    if (h.detailMeshCount != h.offMeshBase)
        return str("has ", h.detailMeshCount, " detail meshes for ", h.offMeshBase, " polygons");
    if (h.detailVertCount < 0 || h.detailVertCount > (1 << 24) || h.detailTriCount < 0 ||
        h.detailTriCount > (1 << 24))
        return str("has ", h.detailVertCount, " detail vertices and ", h.detailTriCount, " detail triangles");
    // Detour sets aside two nodes for each polygon when it builds the tree; 0 means the tile has
    // no tree.
    if (h.bvNodeCount < 0 || h.bvNodeCount > 2 * h.polyCount)
        return str("has ", h.bvNodeCount, " bounding-volume nodes for ", h.polyCount, " polygons");
    // Detour lays the parts out one after another, each padded to four bytes.
    const size_t at[] = {
        align4(sizeof(dtMeshHeader)),
        align4(sizeof(float) * 3 * h.vertCount),
        align4(sizeof(dtPoly) * h.polyCount),
        align4(sizeof(dtLink) * h.maxLinkCount),
        align4(sizeof(dtPolyDetail) * h.detailMeshCount),
        align4(sizeof(float) * 3 * h.detailVertCount),
        align4(4 * static_cast<size_t>(h.detailTriCount)),
        align4(sizeof(dtBVNode) * h.bvNodeCount),
        align4(sizeof(dtOffMeshConnection) * h.offMeshConCount),
    };
    size_t expected = 0;
    for (size_t part : at)
        expected += part;
    // Asking for the exact size, not just enough bytes, means the parts below fill the tile with
    // nothing left over.
    if (expected != tile.size()) return str("is ", tile.size(), " bytes where its counts make ", expected);

    if (!finite(h.bmin, 3) || !finite(h.bmax, 3) || h.bmin[0] > h.bmax[0] || h.bmin[1] > h.bmax[1] ||
        h.bmin[2] > h.bmax[2] || h.bmin[1] < -kMaxWorld || h.bmax[1] > kMaxWorld) {
        return "has no finite bounds";
    }
    // The tile covers its own square of the grid, give or take a cell.
    const float slackX = p.tileWidth * 0.05f, slackZ = p.tileHeight * 0.05f;
    if (h.bmin[0] < p.orig[0] + h.x * p.tileWidth - slackX ||
        h.bmax[0] > p.orig[0] + (h.x + 1) * p.tileWidth + slackX ||
        h.bmin[2] < p.orig[2] + h.y * p.tileHeight - slackZ ||
        h.bmax[2] > p.orig[2] + (h.y + 1) * p.tileHeight + slackZ) {
        return str("at ", h.x, ", ", h.y, " has bounds outside its square of the grid");
    }
    const float agent[] = {h.walkableHeight, h.walkableRadius, h.walkableClimb};
    if (!finite(agent, 3) || h.walkableHeight < 0 || h.walkableRadius < 0 || h.walkableClimb < 0 ||
        !(std::isfinite(h.bvQuantFactor) && h.bvQuantFactor > 0)) {
        return "has no valid agent size";
    }

    const unsigned char* base = tile.data();
    size_t offset = at[0];
    // Returns the start of a part and steps past it. The calls must run from 1 to 8 without a gap,
    // which is why the unused links are stepped over too.
    auto next = [&](int part) {
        const unsigned char* here = base + offset;
        offset += at[part];
        return here;
    };
    const auto* verts = reinterpret_cast<const float*>(next(1));
    const auto* polys = reinterpret_cast<const dtPoly*>(next(2));
    next(3);  // links: Detour writes them when it adds the tile
    const auto* details = reinterpret_cast<const dtPolyDetail*>(next(4));
    const auto* detailVerts = reinterpret_cast<const float*>(next(5));
    const auto* detailTris = next(6);
    const auto* nodes = reinterpret_cast<const dtBVNode*>(next(7));
    const auto* offMesh = reinterpret_cast<const dtOffMeshConnection*>(next(8));

    if (!finite(verts, 3 * static_cast<size_t>(h.vertCount)) ||
        !finite(detailVerts, 3 * static_cast<size_t>(h.detailVertCount))) {
        return "has a vertex that is not a finite point";
    }
    // Every point lies in the tile's bounds (give or take a tile), so the distances Detour works out
    // between them stay finite.
    const float margin = std::max({p.tileWidth, p.tileHeight, h.bmax[1] - h.bmin[1]});
    auto inBounds = [&](const float* v, size_t count) {
        for (size_t i = 0; i < count; ++i) {
            for (int a = 0; a < 3; ++a) {
                if (v[3 * i + a] < h.bmin[a] - margin || v[3 * i + a] > h.bmax[a] + margin) return false;
            }
        }
        return true;
    };
    if (!inBounds(verts, static_cast<size_t>(h.vertCount)) ||
        !inBounds(detailVerts, static_cast<size_t>(h.detailVertCount))) {
        return "has a vertex outside its bounds";
    }
    for (int i = 0; i < h.polyCount; ++i) {
        const dtPoly& poly = polys[i];
        bool link = i >= h.offMeshBase;
        if (poly.getType() != (link ? DT_POLYTYPE_OFFMESH_CONNECTION : DT_POLYTYPE_GROUND))
            return str("polygon ", i, " is of the wrong kind");
        // An off-mesh link has two ends and a ground polygon at least three corners. The upper
        // limit is the size of the verts and neis arrays read below.
        if (poly.vertCount < (link ? 2 : 3) || poly.vertCount > DT_VERTS_PER_POLYGON)
            return str("polygon ", i, " has ", int(poly.vertCount), " corners");
        for (int j = 0; j < poly.vertCount; ++j) {
            if (poly.verts[j] >= h.vertCount) return str("polygon ", i, " names vertex ", poly.verts[j]);
            unsigned n = poly.neis[j];
            // An inner neighbour is stored as its index + 1, with 0 for none, so in a tile of 10
            // polygons 10 is still valid and names polygon 9. With DT_EXT_LINK set, the other bits
            // name the side of the tile, 0 to 7.
            bool fine = (n & DT_EXT_LINK) ? (n & ~unsigned{DT_EXT_LINK}) <= 7 : n <= unsigned(h.polyCount);
            if (!fine) return str("polygon ", i, " names neighbour ", n);
        }
        if (link) continue;
        const dtPolyDetail& d = details[i];
        // Added in 64 bits, because a base near the 32-bit limit plus a count would wrap round to
        // a small number and pass.
        if (uint64_t{d.vertBase} + d.vertCount > uint64_t(h.detailVertCount) ||
            uint64_t{d.triBase} + d.triCount > uint64_t(h.detailTriCount)) {
            return str("detail mesh ", i, " reaches past the detail data");
        }
        // The nearest point of a polygon from outside is looked for along the edges of its detail
        // triangles that lie on its outline: a polygon without one leaves Detour nothing to read.
        bool outline = false;
        for (int t = 0; t < d.triCount; ++t) {
            const unsigned char* tri = &detailTris[4 * (size_t{d.triBase} + t)];
            for (int c = 0; c < 3; ++c) {
                // Corners below poly.vertCount name the polygon's own vertices and the rest its
                // detail vertices: with 4 and 2 of them, 0 to 5 are valid.
                if (tri[c] >= poly.vertCount + d.vertCount)
                    return str("detail mesh ", i, " names corner ", int(tri[c]));
                if (dtGetDetailTriEdgeFlags(tri[3], c) & DT_DETAIL_EDGE_BOUNDARY) outline = true;
            }
        }
        if (!outline) return str("detail mesh ", i, " has no edge on its polygon's outline");
    }
    for (int i = 0; i < h.bvNodeCount; ++i) {
        int64_t n = nodes[i].i;
        // A leaf names its polygon; any other node the distance to the node after its subtree.
        bool fine = n >= 0 ? n < h.polyCount : -n <= int64_t{h.bvNodeCount} - i;
        if (!fine) return str("bounding-volume node ", i, " names ", n);
    }
    for (int i = 0; i < h.offMeshConCount; ++i) {
        const dtOffMeshConnection& c = offMesh[i];
        // pos holds both end points, hence six numbers. Writing !(c.rad >= 0) refuses a NaN as
        // well as a negative radius. A side of 0xff means the link ends inside this tile.
        if (c.poly < h.offMeshBase || c.poly >= h.polyCount || !finite(c.pos, 6) || !(c.rad >= 0) ||
            !std::isfinite(c.rad) || (c.side > 7 && c.side != 0xff)) {
            return str("off-mesh link ", i, " is not valid");
        }
    }
    return {};
}

// `out` is written only once the version, checksum and hash agree, so Missing and Stale leave it
// as it was. It holds a usable mesh only after Read.
NavCacheRead readNavCache(const std::filesystem::path& file, uint64_t hash, BuiltNavMesh& out,
                          std::string& problem) {
    problem.clear();
    if (!assetExists(file)) return NavCacheRead::Missing;
    std::vector<unsigned char> bytes;
    if (std::string error; !readAssetBytes(file, bytes, &error, kMaxCacheBytes)) {
        // The reader names the file; the caller names it too.
        const std::string name = file.string() + ": ";
        problem = error.starts_with(name) ? error.substr(name.size()) : error;
        return NavCacheRead::Damaged;
    }
    // Empties `out`, so a file that fails halfway never leaves some of its tiles behind.
    auto damaged = [&](std::string what) {
        problem = std::move(what);
        out = BuiltNavMesh{};
        return NavCacheRead::Damaged;
    };
    // Copies bytes instead of casting, since a value may start at an offset that does not suit its
    // type. The caller must have checked that the bytes are there.
    auto at = [&](size_t offset, auto& value) { std::memcpy(&value, bytes.data() + offset, sizeof(value)); };
    if (bytes.size() < navcache::kHeaderBytes)
        return damaged(str("is ", bytes.size(), " bytes, shorter than its header"));
    if (std::memcmp(bytes.data(), navcache::kMagic, 4) != 0) return damaged("is not a navigation-mesh cache");
    uint32_t version = 0;
    at(navcache::kVersionAt, version);
    // Comes before the checksum, so a file of another format version counts as stale and not as
    // damaged.
    if (version != navcache::kVersion) return NavCacheRead::Stale;
    uint64_t stored = 0;
    at(navcache::kChecksumAt, stored);
    if (stored != navcache::checksum(bytes)) return damaged("fails its checksum");
    uint64_t storedHash = 0;
    at(navcache::kHashAt, storedHash);
    if (storedHash != hash) return NavCacheRead::Stale;

    at(navcache::kParamsAt, out.params);
    if (std::string bad = checkNavGrid(out.params); !bad.empty()) return damaged(bad);
    uint32_t count = 0;
    at(navcache::kTileCountAt, count);
    // maxTiles has passed checkNavGrid by now, so the reserve below is for at most 4096 tiles.
    if (count == 0 || count > static_cast<uint32_t>(out.params.maxTiles))
        return damaged(str("has ", count, " tiles for a grid of ", out.params.maxTiles));
    out.tiles.clear();
    out.tiles.reserve(count);
    size_t offset = navcache::kHeaderBytes;
    for (uint32_t t = 0; t < count; ++t) {
        uint32_t tileSize = 0;
        // offset never passes the end of the bytes, so the subtraction cannot wrap. Comparing what
        // is left, rather than offset + tileSize, holds for any size the file states.
        if (bytes.size() - offset < sizeof(tileSize))
            return damaged(str("ends before tile ", t, " of ", count));
        at(offset, tileSize);
        offset += sizeof(tileSize);
        if (bytes.size() - offset < tileSize)
            return damaged(str("tile ", t, " (", tileSize, " bytes) reaches past the end of the file"));
        std::vector<unsigned char> tile(bytes.begin() + static_cast<std::ptrdiff_t>(offset),
                                        bytes.begin() + static_cast<std::ptrdiff_t>(offset + tileSize));
        offset += tileSize;
        if (std::string bad = checkNavTile(out.params, tile); !bad.empty())
            return damaged(str("tile ", t, " ", bad));
        out.tiles.push_back(std::move(tile));
    }
    if (offset != bytes.size())
        return damaged(str("has ", bytes.size() - offset, " bytes after its last tile"));
    return NavCacheRead::Read;
}

// Puts the whole file together in memory, writes it under a second name and then renames it, so a
// write that stops halfway does not replace the cache already there.
bool writeNavCache(const std::filesystem::path& file, uint64_t hash, const BuiltNavMesh& mesh) {
    std::vector<unsigned char> bytes(navcache::kMagic, navcache::kMagic + 4);
    // The order of these calls is the layout of the header, which readNavCache finds by the fixed
    // offsets in navcache.
    put(bytes, navcache::kVersion);
    put(bytes, hash);
    put(bytes, uint64_t{0});  // the checksum, stamped below
    put(bytes, mesh.params);
    put(bytes, static_cast<uint32_t>(mesh.tiles.size()));
    for (const auto& tile : mesh.tiles) {
        put(bytes, static_cast<uint32_t>(tile.size()));
        bytes.insert(bytes.end(), tile.begin(), tile.end());
    }
    // Must come after the last byte is added, as the reader compares the stored checksum with one
    // taken over the loaded bytes.
    navcache::seal(bytes);
    std::filesystem::path partial = file;
    partial += ".part";
    {
        // The stream lives in a block of its own, so the file is closed before it is renamed.
        std::ofstream out(partial, std::ios::binary | std::ios::trunc);
        if (!out) return false;
        out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        if (!out) return false;
    }
    std::error_code ec;
    // With an error code the rename reports failure through the return value instead of throwing.
    std::filesystem::rename(partial, file, ec);
    return !ec;
}

}  // namespace tobbin

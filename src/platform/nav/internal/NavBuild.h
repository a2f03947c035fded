#pragma once
// Building navigation-mesh tiles with Recast, and the cache file of a built mesh. Only the nav
// sources include this.

#include <DetourNavMesh.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/nav/NavMesh.h"

namespace tobbin {

// World-space triangles with the area each belongs to (kBlocking: solid but never walkable).
struct NavGeometry {
    static constexpr unsigned char kBlocking = 255;
    std::vector<float> vertices;  // x, y, z
    std::vector<int> triangles;   // three vertex indices each
    std::vector<unsigned char> areas;
};

// A built mesh before it goes into Detour: its grid and the data of every non-empty tile.
struct BuiltNavMesh {
    dtNavMeshParams params{};
    std::vector<std::vector<unsigned char>> tiles;
};

// Builds every tile, spread over the machine's cores. False with `problem` set when the input
// cannot make a mesh.
bool buildNavMesh(const NavMeshBuildSettings& settings, const NavGeometry& geometry, BuiltNavMesh& out,
                  std::string& problem);

// A fingerprint of everything a build depends on, for the cache file.
uint64_t navInputHash(const NavMeshBuildSettings& settings, const NavGeometry& geometry);

// What reading the cache file gave. Missing: there is none. Stale: it was made from other input
// or in another version of the format, and is simply built again. Damaged: the file fails its own
// checks (checksum, the grid, the bounds and counts of every tile); `problem` says what is wrong.
enum class NavCacheRead { Read, Missing, Stale, Damaged };
// Nothing of the file reaches Detour before it has passed every check that keeps Detour's own
// reading inside the tile's bytes.
NavCacheRead readNavCache(const std::filesystem::path& file, uint64_t hash, BuiltNavMesh& out,
                          std::string& problem);
bool writeNavCache(const std::filesystem::path& file, uint64_t hash, const BuiltNavMesh& mesh);

// The checks of the tile grid and of one tile's data, each an empty string when they pass.
std::string checkNavGrid(const dtNavMeshParams& params);
std::string checkNavTile(const dtNavMeshParams& params, const std::vector<unsigned char>& tile);

}  // namespace tobbin

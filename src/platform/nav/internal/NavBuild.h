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
bool readNavCache(const std::filesystem::path& file, uint64_t hash, BuiltNavMesh& out);
bool writeNavCache(const std::filesystem::path& file, uint64_t hash, const BuiltNavMesh& mesh);

}  // namespace tobbin

// The navigation-mesh cache file: the input is read as a scene's ".navmesh" file and, when it
// passes the reader's checks, handed to Detour and walked (nearest points and the whole
// triangulation). Most inputs are sealed again first, with the checksum their bytes make and the
// input hash they carry, so that the damage reaches the checks behind the checksum as a file
// damaged on the way (and still matching its scene) would; one in sixteen keeps its bytes as they are.

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>

#include "fuzz/FuzzTarget.h"
#include "platform/core/Runtime.h"
#include "platform/core/World.h"
#include "platform/nav/NavMesh.h"
#include "platform/nav/internal/NavBuild.h"
#include "platform/nav/internal/NavCacheFile.h"
#include "platform/nav/internal/NavWorld.h"

namespace tobbin::fuzz {
namespace {

std::filesystem::path g_file;

void setUp() {
    silenceLog();
    g_file = scratch() / "Fuzzed.navmesh";
}

void tearDown() {
    World::resetProgram();
    Runtime::shutdown();
}

// Small meshes beside the shipped city's, so that most inputs run in a fraction of its time: a
// square of ground with a block on it, in tiles of a few metres.
std::vector<std::vector<uint8_t>> smallMeshes() {
    std::vector<std::vector<uint8_t>> out;
    for (int tileSize : {16, 48}) {
        NavGeometry g;
        const float s = 20.0f;
        g.vertices = {-s, 0, -s, s, 0, -s, s, 0, s, -s, 0, s,
                      // the block: its top, which is too high to climb
                      -2, 3, -2, 2, 3, -2, 2, 3, 2, -2, 3, 2};
        g.triangles = {0, 2, 1, 0, 3, 2, 4, 6, 5, 4, 7, 6};
        g.areas = {0, 0, NavGeometry::kBlocking, NavGeometry::kBlocking};
        NavMeshBuildSettings settings;
        settings.tileSize = tileSize;
        BuiltNavMesh built;
        std::string problem;
        if (!buildNavMesh(settings, g, built, problem)) {
            std::fprintf(stderr, "fuzz navmesh: the small seed mesh does not build: %s\n", problem.c_str());
            std::abort();
        }
        std::filesystem::path file = scratch() / "seed.navmesh";
        writeNavCache(file, navInputHash(settings, g), built);
        std::ifstream in(file, std::ios::binary);
        out.emplace_back(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    return out;
}

std::vector<std::string> noWords() {
    return {};
}

}  // namespace

const Target& target() {
    static const Target t{"navmesh", false, noWords(), setUp, tearDown, smallMeshes};
    return t;
}

}  // namespace tobbin::fuzz

extern "C" int fuzzOne(const uint8_t* data, size_t size) {
    using namespace tobbin;
    Log::clear();
    std::vector<unsigned char> bytes(data, data + size);
    uint64_t storedHash = 0;
    if (bytes.size() >= navcache::kHeaderBytes) {
        std::memcpy(&storedHash, bytes.data() + navcache::kHashAt, sizeof(storedHash));
        uint64_t sum = 1469598103934665603ull;
        for (unsigned char b : bytes)
            sum = (sum ^ b) * 1099511628211ull;
        if ((sum & 15) != 0) navcache::seal(bytes);
    }
    fuzz::writeFile(fuzz::g_file, bytes.data(), bytes.size());
    BuiltNavMesh built;
    std::string problem;
    bool taken = false;
    if (readNavCache(fuzz::g_file, storedHash, built, problem) == NavCacheRead::Read) {
        const float* origin = built.params.orig;
        const vec3 probe(origin[0], origin[1], origin[2]);
        const vec3 step(built.params.tileWidth, 0.0f, built.params.tileHeight);
        NavWorld& world = NavWorld::get();
        taken = world.install(std::move(built), problem);
        if (taken) {
            for (int i = 0; i < 4; ++i) {
                NavMeshHit hit;
                NavMesh::samplePosition(probe + step * (0.5f + static_cast<float>(i)), hit, 50.0f);
            }
            NavMeshTriangulation tri = NavMesh::calculateTriangulation();
            for (int index : tri.indices) {
                if (index < 0 || static_cast<size_t>(index) >= tri.vertices.size()) {
                    std::fprintf(stderr, "fuzz navmesh: the triangulation names vertex %d of %zu\n", index,
                                 tri.vertices.size());
                    std::abort();
                }
            }
        }
        world.clear();
    }
    return taken ? 1 : 0;
}

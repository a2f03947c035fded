/*
 * Builds navigation meshes from small box scenes and checks how agents, sampling, triangulation
 * and the cache file use them. The first fixture lays out its block in code, builds the mesh once
 * the colliders exist and clears it afterwards, because the mesh is reached through static NavMesh
 * calls. The cache tests load a scene from a temporary folder instead, so the load builds or reads
 * the mesh, and lastBuildSeconds tells which: zero means read. The damage tests keep the bytes of
 * one good cache file, put altered copies in its place, reload and expect the good bytes back.
 */
#include "platform/nav/NavMesh.h"

#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <limits>

#include "platform/core/Assets.h"
#include "platform/nav/NavMeshAgent.h"
#include "platform/nav/NavMeshObstacle.h"
#include "platform/nav/NavMeshSurface.h"
#include "platform/nav/internal/NavCacheFile.h"
#include "platform/physics/BoxCollider.h"
#include "support/RuntimeFixture.h"

namespace tobbin::testing {
namespace {

// One city block: a 40 × 40 paved square with a 10 × 10 building in its middle, and a strip of
// grass (area 3) along its north edge.
class NavMeshTest : public RuntimeTest {
protected:
    void SetUp() override {
        RuntimeTest::SetUp();
        // Both slabs have their top at y = 0, since a box 1 high is centred at -0.5. The pavement
        // ends at z = 20 and the lawn starts at 21, so a strip one metre wide lies between them.
        GameObject& block = Runtime::get().createObject("Block");
        block.addComponent<NavMeshSurface>();
        boxOn(block, "Pavement", {0, -0.5f, 0}, {40, 1, 40});
        GameObject& building = boxOn(block, "Building", {0, 4, 0}, {10, 8, 10});
        building.addComponent<NavMeshObstacle>();
        GameObject& grass = Runtime::get().createObject("Grass", &block);
        grass.addComponent<NavMeshSurface>().area = 3;
        boxOn(grass, "Lawn", {0, -0.5f, 26}, {40, 1, 10});
        ASSERT_TRUE(NavMesh::build());
    }
    void TearDown() override {
        NavMesh::clear();
        RuntimeTest::TearDown();
    }
    static GameObject& boxOn(GameObject& parent, const std::string& name, const vec3& position,
                             const vec3& size) {
        GameObject& o = Runtime::get().createObject(name, &parent);
        o.transform().setPosition(position);
        o.addComponent<BoxCollider>().setSize(size);
        return o;
    }
    static NavMeshAgent& walker(const vec3& at) {
        GameObject& o = Runtime::get().createObject("Walker");
        o.transform().setPosition(at);
        // Added after the position is set: tests ask isOnNavMesh right after this call, with no
        // frame in between, so the agent must find the mesh from where its object already stands.
        return o.addComponent<NavMeshAgent>();
    }
    // Tests the footprint alone, half of 10 to each side of the origin, and ignores height. A
    // point exactly on a wall, at x = 5, counts as outside.
    static bool insideBuilding(const vec3& p) { return std::abs(p.x) < 5.0f && std::abs(p.z) < 5.0f; }
};

TEST_F(NavMeshTest, AnAgentWalksRoundTheBuildingAndStopsWithinItsStoppingDistance) {
    // Starts 0.3 above the ground. The height check below allows 0.25, so an object left where it
    // was made would fail it.
    NavMeshAgent& agent = walker({-12, 0.3f, 0});
    agent.stoppingDistance = 1.0f;
    ASSERT_TRUE(agent.isOnNavMesh());
    EXPECT_NEAR(agent.transform().position().y, 0.0f, 0.25f) << "placed on the mesh";
    const vec3 goal(12, 0, 0);
    ASSERT_TRUE(agent.setDestination(goal));
    EXPECT_TRUE(agent.pathPending());
    // setDestination only asks for a path, and a later frame finds it. Until then the distance is
    // infinite, so code waiting for a small distance does not take a new request for an arrival.
    EXPECT_EQ(agent.remainingDistance(), std::numeric_limits<float>::infinity()) << "no path yet";

    frames(1);
    EXPECT_FALSE(agent.pathPending());
    // The straight line is 24 long. The agent's radius pushes the building's corners out to 5.5,
    // so the way round is two legs of about 8.5 and one of 11, close to 28.
    EXPECT_GT(agent.remainingDistance(), 26.0f) << "the way round, not through";
    EXPECT_LT(agent.remainingDistance(), 32.0f);

    float closest = 1e9f;
    bool enteredBuilding = false;
    // Looks at every one of the 1200 frames, because a cut corner or an overshoot would not show
    // in the final position.
    for (int i = 0; i < 60 * 20; ++i) {
        frames(1);
        vec3 p = agent.transform().position();
        enteredBuilding = enteredBuilding || insideBuilding(p);
        closest = std::min(closest, glm::distance(p, goal));
    }
    vec3 end = agent.transform().position();
    EXPECT_FALSE(enteredBuilding);
    EXPECT_LE(glm::distance(end, goal), 1.0f + 0.05f) << "within its stopping distance";
    EXPECT_GT(glm::distance(end, goal), 0.5f) << "and not much further in";
    EXPECT_LT(glm::length(agent.velocity()), 0.01f);
    EXPECT_LE(agent.remainingDistance(), 1.05f);
    // After an overshoot the closest approach would be smaller than the final distance.
    EXPECT_NEAR(closest, glm::distance(end, goal), 0.05f) << "it did not overshoot and come back";
    EXPECT_GT(agent.transform().forward().x, 0.5f) << "it faces the way it walked";
}

TEST_F(NavMeshTest, WithoutUpdatePositionTheObjectStaysAndTheAgentSimulatesItsOwnPosition) {
    NavMeshAgent& agent = walker({-12, 0, -12});
    agent.updatePosition = false;
    vec3 start = agent.transform().position();
    ASSERT_TRUE(agent.setDestination({-12, 0, 12}));
    frames(60);
    EXPECT_TRUE(approximately(agent.transform().position(), start));
    EXPECT_GT(agent.nextPosition().z, -12.0f + 2.0f);
    EXPECT_GT(glm::length(agent.desiredVelocity()), 1.0f);

    // Game code moving an agent that follows its object places the agent there.
    NavMeshAgent& other = walker({12, 0, -12});
    frames(1);
    // This point is on the pavement and clear of the building, so there is mesh under it. The
    // agent must take up the outside move and not pull its object back.
    other.transform().setPosition({12, 0, 12});
    frames(1);
    EXPECT_NEAR(other.nextPosition().z, 12.0f, 0.1f);
}

TEST_F(NavMeshTest, SamplingFindsTheNearestPointWithinReachOnTheAskedAreas) {
    struct Case {
        const char* name;
        vec3 source;
        float reach;
        int mask;
        bool found;
        vec3 expected;
        int area;
    };
    // The reach is a distance from the source, and the mesh stops half a metre inside an edge.
    // From z = 19 the lawn's mesh begins at 21.5, which is 2.5 away and within the reach of 3.
    // From the middle of the building the nearest mesh is 5.5 away, beyond the reach of 2. The
    // mask has one bit per area, so 1 << 3 admits the grass alone.
    const std::vector<Case> cases = {
        {"just above the pavement", {-15, 0.8f, -15}, 2, NavMesh::kAllAreas, true, {-15, 0, -15}, 0},
        {"too far above", {-15, 5, -15}, 2, NavMesh::kAllAreas, false, {}, 0},
        {"on the grass, any area", {0, 0.2f, 26}, 1, NavMesh::kAllAreas, true, {0, 0, 26}, 3},
        {"on the grass, walkable only", {0, 0.2f, 26}, 1, 1 << NavMesh::kWalkableArea, false, {}, 0},
        {"near the grass, grass only", {0, 0.2f, 19}, 3, 1 << 3, true, {0, 0, 21.5f}, 3},
        {"inside the building", {0, 1, 0}, 2, NavMesh::kAllAreas, false, {}, 0},
        {"a negative reach", {-15, 0, -15}, -1, NavMesh::kAllAreas, false, {}, 0},
        // Squared, these distances would be infinite inside Detour.
        {"from beyond the world, with the reach to get here", {3e38f, 0, 0}, 3e38f, NavMesh::kAllAreas, false, {}, 0},
        {"an absurd reach", {-15, 0.8f, -15}, 3e38f, NavMesh::kAllAreas, true, {-15, 0, -15}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        NavMeshHit hit;
        ASSERT_EQ(NavMesh::samplePosition(c.source, hit, c.reach, c.mask), c.found);
        EXPECT_EQ(hit.hit, c.found);
        // On a miss just the flag is checked; position, distance and area are read for finds
        // alone.
        if (!c.found) continue;
        EXPECT_LT(glm::distance(hit.position, c.expected), 0.6f);
        EXPECT_NEAR(hit.distance, glm::distance(c.source, hit.position), 1e-4f);
        EXPECT_EQ(hit.area, c.area);
    }
}

TEST_F(NavMeshTest, TheTriangulationCoversTheWalkableGroundAndNotTheBuilding) {
    NavMeshTriangulation t = NavMesh::calculateTriangulation();
    // Six indices are two triangles, enough for a plain square with no hole in it.
    ASSERT_GT(t.indices.size(), 6u);
    EXPECT_EQ(t.indices.size(), t.areas.size() * 3);
    float area[16] = {};
    for (size_t i = 0; i + 2 < t.indices.size(); i += 3) {
        vec3 a = t.vertices[t.indices[i]], b = t.vertices[t.indices[i + 1]], c = t.vertices[t.indices[i + 2]];
        EXPECT_FALSE(insideBuilding((a + b + c) / 3.0f));
        EXPECT_NEAR(a.y, 0.0f, 0.3f);
        // Half the length of the cross product of two edges is the triangle's area, whichever way
        // round its corners run.
        area[t.areas[i / 3]] += 0.5f * glm::length(glm::cross(b - a, c - a));
    }
    // Paving less the building, both shrunk by the agent's half-metre radius.
    EXPECT_NEAR(area[0], 39 * 39 - 11 * 11, 60.0f);
    EXPECT_NEAR(area[3], 39 * 9, 30.0f);
}

TEST_F(NavMeshTest, BadSettingsAndAnAgentOffTheMeshAreReported) {
    NavMeshAgent& lost = walker({200, 0, 200});
    EXPECT_FALSE(lost.isOnNavMesh());
    EXPECT_TRUE(Log::contains("NavMeshAgent on 'Walker': it is not close enough to the navigation mesh"));
    EXPECT_FALSE(lost.setDestination({0, 0, -15}));
    EXPECT_EQ(lost.remainingDistance(), 0.0f);

    // The same scene built well in SetUp, so the radius is the one reason for the refusal.
    Runtime::get().scene().findByPath("Block")->getComponent<NavMeshSurface>()->settings.agentRadius = -1;
    EXPECT_FALSE(NavMesh::build());
    EXPECT_TRUE(
        Log::contains("NavMeshSurface on 'Block': settings.agentRadius -1 must be a positive number"));
}

// A scene file with surfaces gets its mesh when it loads; with cacheToFile the mesh is kept next
// to the scene and reused until the geometry changes.
TEST(NavMeshCacheTest, TheMeshIsCachedNextToTheSceneAndRebuiltWhenTheGeometryChanges) {
    Runtime::get().reset();
    TempDir dir;
    Assets::setRoot(dir.path());
    // Writes the same scene each time except for the building's width and depth, so a new size
    // changes the geometry and nothing else.
    auto scene = [&](float buildingSize) {
        dir.write("scenes/Block.json", str(R"({"objects": [{"name": "Block", "components": [
            {"type": "NavMeshSurface", "settings": {"cacheToFile": true, "cellSize": 0.3}}],
            "children": [
              {"name": "Pavement", "position": [0, -0.5, 0], "components": [{"type": "BoxCollider", "size": [40, 1, 40]}]},
              {"name": "Building", "position": [0, 4, 0], "components": [{"type": "NavMeshObstacle"},
                {"type": "BoxCollider", "size": [)",
                                           buildingSize, ", 8, ", buildingSize, R"(]}]}]}]})"));
    };
    std::filesystem::path cache = dir.path() / "scenes" / "Block.navmesh";
    NavMeshHit hit;

    scene(10);
    ASSERT_TRUE(Runtime::get().loadScene("Block"));
    ASSERT_TRUE(NavMesh::isBuilt());
    EXPECT_GT(NavMesh::lastBuildSeconds(), 0.0f);
    EXPECT_TRUE(std::filesystem::exists(cache));
    // Half of 10 plus the agent's radius puts the mesh's edge at 5.5, so x = -7 is on the mesh. At
    // size 16 the edge moves to 8.5, out of reach for a search of 0.3.
    EXPECT_TRUE(NavMesh::samplePosition({-7, 0, 0}, hit, 0.3f));

    ASSERT_TRUE(Runtime::get().reloadScene());
    EXPECT_TRUE(NavMesh::isBuilt());
    EXPECT_EQ(NavMesh::lastBuildSeconds(), 0.0f) << "read from the cache";
    EXPECT_TRUE(NavMesh::samplePosition({-7, 0, 0}, hit, 0.3f));

    scene(16);
    ASSERT_TRUE(Runtime::get().reloadScene());
    EXPECT_GT(NavMesh::lastBuildSeconds(), 0.0f) << "the building grew: built again";
    EXPECT_FALSE(NavMesh::samplePosition({-7, 0, 0}, hit, 0.3f)) << "inside the bigger building";

    Runtime::get().reset();
    EXPECT_FALSE(NavMesh::isBuilt()) << "the mesh went with its scene";
    // The asset root outlives the test, so it is put back before dir is destroyed.
    Assets::setRoot(std::nullopt);
}

// A cache file that fails its own checks never reaches Detour: it is said once, naming the file
// and what is wrong, built again and written again, and the next load reads the new file.
class NavCacheDamageTest : public ::testing::Test {
protected:
    using Bytes = std::vector<unsigned char>;
    // Loads the scene once so that a cache file gets written, then keeps its bytes as the source
    // of each damaged copy and as the expected result of a rebuild.
    void SetUp() override {
        Runtime::get().reset();
        Assets::setRoot(dir.path());
        dir.write("scenes/Block.json", R"({"objects": [{"name": "Block", "components": [
            {"type": "NavMeshSurface", "settings": {"cacheToFile": true, "cellSize": 0.3, "tileSize": 32}}],
            "children": [
              {"name": "Pavement", "position": [0, -0.5, 0], "components": [{"type": "BoxCollider", "size": [40, 1, 40]}]},
              {"name": "Building", "position": [0, 4, 0], "components": [{"type": "NavMeshObstacle"},
                {"type": "BoxCollider", "size": [10, 8, 10]}]}]}]})");
        cache = dir.path() / "scenes" / "Block.navmesh";
        ASSERT_TRUE(Runtime::get().loadScene("Block"));
        good = read();
        // One case replaces the second tile with the first, so the mesh has to be split into
        // several.
        ASSERT_GT(tiles(good).size(), 2u);
    }
    void TearDown() override {
        Runtime::get().reset();
        Assets::setRoot(std::nullopt);
    }
    Bytes read() const {
        std::ifstream in(cache, std::ios::binary);
        return Bytes(std::istreambuf_iterator<char>(in), {});
    }
    // Truncating leaves no tail of a longer old file. The stream is a temporary that closes at the
    // end of the statement, so the bytes are written before the reload.
    void write(const Bytes& bytes) const {
        std::ofstream(cache, std::ios::binary | std::ios::trunc)
            .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    }
    // Where each tile's size field starts, and the tile's size.
    static std::vector<std::pair<size_t, uint32_t>> tiles(const Bytes& bytes) {
        // After the header, each tile is a 4-byte size followed by that many bytes: a size of 600
        // at offset 200 puts the next field at 804. The sizes are taken as they stand, so pass
        // bytes whose size fields are intact.
        std::vector<std::pair<size_t, uint32_t>> out;
        for (size_t at = navcache::kHeaderBytes; at + 4 <= bytes.size();) {
            uint32_t size = 0;
            std::memcpy(&size, &bytes[at], 4);
            out.emplace_back(at, size);
            at += 4 + size;
        }
        return out;
    }
    // Overwrites sizeof(T) bytes in place without a bounds check. Callers spell out T because the
    // width written must be that of the field.
    template <class T>
    static void put(Bytes& bytes, size_t at, T value) {
        std::memcpy(&bytes[at], &value, sizeof(T));
    }
    TempDir dir;
    std::filesystem::path cache;
    Bytes good;
};

TEST_F(NavCacheDamageTest, AFileThatFailsItsChecksIsRefusedRebuiltAndWrittenAgain) {
    // In a tile's data: its header's vertex count, and the first corner of its first polygon
    // (after the 100-byte header and the vertices).
    const size_t tile0 = tiles(good)[0].first + 4;
    const size_t vertCountAt = tile0 + 28;
    int vertCount = 0;
    std::memcpy(&vertCount, &good[vertCountAt], 4);
    // A vertex is three floats, 12 bytes, and a polygon has a 4-byte field before its corners.
    // With 10 vertices the first corner would be at tile0 + 224.
    const size_t firstCornerAt = tile0 + 100 + 12 * static_cast<size_t>(vertCount) + 4;
    // Without a new checksum the file would be refused for that alone, and the check a case aims
    // at would not be reached. The inner lambda copies damage because the parameter is gone once
    // sealed returns.
    auto sealed = [](std::function<void(Bytes&)> damage) {
        return [damage](Bytes& b) {
            damage(b);
            navcache::seal(b);
        };
    };
    struct Case {
        const char* name;
        std::function<void(Bytes&)> damage;
        const char* said;
    };
    // The cases without sealed stop at the length, the file's kind or the checksum; the sealed
    // ones get past those to the checks on content. From kParamsAt, the grid's origin is at 0, its
    // tile width at 12 and its tile count at 20. The messages quote the values written: 1 << 30 is
    // 1073741824 and 0xfff0 is 65520.
    const Case cases[] = {
        {"a flipped byte in the header", [](Bytes& b) { b[navcache::kParamsAt + 2] ^= 0x40; },
         "fails its checksum"},
        {"a flipped byte in a tile", [](Bytes& b) { b[b.size() / 2] ^= 0x01; }, "fails its checksum"},
        {"a wrong checksum", [](Bytes& b) { b[navcache::kChecksumAt] ^= 0xff; }, "fails its checksum"},
        {"cut in half", [](Bytes& b) { b.resize(b.size() / 2); }, "fails its checksum"},
        {"cut inside its header", [](Bytes& b) { b.resize(20); }, "is 20 bytes, shorter than its header"},
        {"not a cache at all", [](Bytes& b) { b.assign(4096, 'x'); }, "is not a navigation-mesh cache"},
        {"cut in a tile, checksum made good", sealed([](Bytes& b) { b.erase(b.end() - 100, b.end()); }),
         "bytes) reaches past the end of the file"},
        {"a huge tile count", sealed([](Bytes& b) { put<uint32_t>(b, navcache::kTileCountAt, 1u << 30); }),
         "has 1073741824 tiles for a grid of"},
        {"a huge grid", sealed([](Bytes& b) { put<int>(b, navcache::kParamsAt + 20, 1 << 30); }),
         "the grid's tile count 1073741824 is not a power of two up to"},
        {"a grid of no width", sealed([](Bytes& b) { put<float>(b, navcache::kParamsAt + 12, 0.0f); }),
         "the grid's tile size 0"},
        {"a tile whose counts outgrow its bytes",
         sealed([&](Bytes& b) { put<int>(b, vertCountAt, vertCount + 1000); }),
         "bytes where its counts make"},
        {"a polygon naming a vertex past the tile's",
         sealed([&](Bytes& b) { put<uint16_t>(b, firstCornerAt, 0xfff0); }),
         "tile 0 polygon 0 names vertex 65520"},
        {"a grid far out of the world", sealed([](Bytes& b) { put<float>(b, navcache::kParamsAt, 1e30f); }),
         "the grid's origin is not a point of the world"},
        {"a vertex far outside its tile", sealed([&](Bytes& b) { put<float>(b, tile0 + 100, -3e38f); }),
         "tile 0 has a vertex outside its bounds"},
        {"bytes after the last tile", sealed([](Bytes& b) { b.insert(b.end(), 16, 0); }),
         "16 bytes after its last tile"},
        {"detail triangles with no edge on their polygon's outline", sealed([&](Bytes& b) {
             // Detour looks along those edges for the nearest point from outside a polygon.
             auto count = [&](size_t field) {
                 int n = 0;
                 std::memcpy(&n, &b[tile0 + field], 4);
                 return static_cast<size_t>(n);
             };
             const size_t polys = count(24), verts = count(28), links = count(32), details = count(36),
                          detailVerts = count(40), detailTris = count(44);
             // The arrays lie one after another behind the header, so the triangles start after
             // the sum of the earlier ones, each count times its element's size. One wrong size
             // would send the writes below into other data.
             const size_t trisAt = tile0 + 100 + 12 * verts + 32 * polys + 12 * links + 12 * details + 12 * detailVerts;
             // A detail triangle is four bytes, three corners and then its edge flags. Clearing
             // the fourth keeps the shape and removes just the outline marks.
             for (size_t t = 0; t < detailTris; ++t)
                 b[trisAt + 4 * t + 3] = 0;
         }),
         "tile 0 detail mesh 0 has no edge on its polygon's outline"},
        {"a tile Detour refuses", sealed([&](Bytes& b) {
             // The second tile is the first again: both ask for the same place in the grid.
             auto [at0, size0] = tiles(b)[0];
             auto [at1, size1] = tiles(b)[1];
             // Copied before the erase and together with its size field, so the sizes still lead
             // from tile to tile and the number of tiles still matches the header.
             Bytes first(b.begin() + at0, b.begin() + at0 + 4 + size0);
             b.erase(b.begin() + at1, b.begin() + at1 + 4 + size1);
             b.insert(b.begin() + at1, first.begin(), first.end());
         }),
         "is refused: its place is taken"},
    };
    NavMeshHit hit;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Bytes damaged = good;
        c.damage(damaged);
        write(damaged);
        Log::clear();
        ASSERT_TRUE(Runtime::get().reloadScene());
        EXPECT_TRUE(NavMesh::isBuilt());
        EXPECT_GT(NavMesh::lastBuildSeconds(), 0.0f) << "built again";
        EXPECT_TRUE(NavMesh::samplePosition({-7, 0, 0}, hit, 0.3f));
        // Counts the lines that name the cache file; a second one would mean the same refusal was
        // reported twice.
        int said = 0;
        for (const Log::Line& line : Log::lines()) {
            if (line.text.find(cache.string()) == std::string::npos) continue;
            ++said;
            EXPECT_NE(line.text.find(c.said), std::string::npos) << line.text;
        }
        EXPECT_EQ(said, 1);
        // Comparing whole files relies on the build giving the same bytes for the same input.
        EXPECT_EQ(read(), good) << "written again";

        Log::clear();
        ASSERT_TRUE(Runtime::get().reloadScene());
        EXPECT_EQ(NavMesh::lastBuildSeconds(), 0.0f) << "the new file is read";
        EXPECT_TRUE(Log::lines().empty());
    }
}

// A file of the old format, or of other input, is built again without a word.
TEST_F(NavCacheDamageTest, AnOldOrStaleFileIsRebuiltQuietly) {
    // Spoils one field at a time and seals the file again, so it is intact and simply does not
    // fit. That is no damage, hence no message.
    for (size_t field : {navcache::kVersionAt, navcache::kHashAt}) {
        Bytes old = good;
        old[field] ^= 0x03;
        navcache::seal(old);
        write(old);
        Log::clear();
        ASSERT_TRUE(Runtime::get().reloadScene());
        EXPECT_GT(NavMesh::lastBuildSeconds(), 0.0f);
        EXPECT_FALSE(Log::contains("navigation mesh"));
        EXPECT_EQ(read(), good);
    }
}

}  // namespace
}  // namespace tobbin::testing

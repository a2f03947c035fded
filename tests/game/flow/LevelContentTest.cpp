// The twelve levels in the city of the game scene, entered through the console the way a player
// enters them: each starts where its table says, on open pavement with room to fight ahead,
// switches on its own content group and markers only, and holds enough to count to be won.

#include <gtest/gtest.h>

#include <cmath>
#include <sstream>
#include <string>
#include <vector>

#include "game/combat/Blast2.h"
#include "game/flow/DropZone.h"
#include "game/flow/GameManager.h"
#include "game/flow/WaveSpawner.h"
#include "game/hero/PickUpItems.h"
#include "game/hero/GameHealth.h"
#include "game/population/Node.h"
#include "platform/nav/NavMesh.h"
#include "platform/nav/NavMeshAgent.h"
#include "platform/physics/Collider.h"
#include "platform/physics/Physics.h"
#include "support/GameFixture.h"

namespace tobbin {
namespace {

struct Level {
    vec3 start;
    float facing;
    std::vector<int> markersOn;
};

const Level kLevels[12] = {
    {{-854.5f, 47.18f, -46.4f}, 0, {0, 1}},   {{-851.2917f, 47.17f, 160.93f}, -90, {0, 1}},
    {{-813, 47.17f, 92}, 90, {0, 1}},         {{-876, 47.17f, -130}, 0, {0, 1}},
    {{-876, 47.17f, -130}, 0, {0, 1}},        {{-851.2917f, 47.17f, 160.93f}, -90, {0, 1}},
    {{-1123.4f, 47.17f, 83.1f}, 180, {0, 1}}, {{-1123.4f, 47.17f, 83.1f}, 180, {0, 2, 3}},
    {{-813, 47.17f, 92}, 90, {0, 1}},         {{-851.2917f, 47.17f, 160.93f}, -90, {0, 1}},
    {{-1123.4f, 47.17f, 83.1f}, 180, {0, 1}}, {{-1123.4f, 47.17f, 83.1f}, 180, {0, 1}},
};

class LevelContentTest : public testing::GameConsoleTest {
protected:
    static std::string printed(const vec3& v) {
        std::ostringstream s;
        s << "(" << v.x << ", " << v.y << ", " << v.z << ")";
        return s.str();
    }
    // The city's solid scenery (buildings, trees, walls) a ray or sphere meets: not the ground
    // under everything, not triggers, not characters.
    static bool isScenery(const Collider* c) {
        const Scene& scene = Runtime::get().scene();
        return c && !c->isTrigger() && &c->gameObject() != scene.findByPath("City/Ground/Collider") &&
               c->gameObject().isDescendantOf(*scene.findByPath("City"));
    }
    static bool sceneryAround(const vec3& p, float radius) {
        for (Collider* c : Physics::overlapSphere(p, radius))
            if (isScenery(c)) return true;
        return false;
    }
};

TEST_F(LevelContentTest, EachLevelStartsOnOpenPavementWithItsOwnGroupMarkersAndGangsters) {
    for (int n = 1; n <= 12; ++n) {
        SCOPED_TRACE("level " + std::to_string(n));
        const Level& level = kLevels[n - 1];
        ok("load LevelSelection");
        ok("set LevelSelectionManager.selectedLevelNumber " + std::to_string(n));
        ok("load GamePlay");
        ok("step 1");
        // On the start pose; one physics step may already have settled him a few millimetres.
        vec3 at = Runtime::get().scene().findByPath("Tobbin")->transform().position();
        EXPECT_LT(length(at - level.start), 0.01f) << printed(at) << " against " << printed(level.start);
        for (int k = 1; k <= 12; ++k) {
            EXPECT_EQ(console.execute("active Levels/lv" + std::to_string(k)), k == n ? "true" : "false")
                << "group lv" << k;
        }
        for (int m = 0; m < 4; ++m) {
            bool on = std::find(level.markersOn.begin(), level.markersOn.end(), m) != level.markersOn.end();
            EXPECT_EQ(console.execute("active GameManager.levelObjectives." + std::to_string(m)),
                      on ? "true" : "false")
                << "marker " << m;
        }

        // Open pavement: walkable for pedestrians (so not a road), nothing solid round the hero,
        // and nothing in the way for the first stretch ahead.
        NavMeshHit onPavement;
        EXPECT_TRUE(NavMesh::samplePosition(level.start, onPavement, 0.5f)) << "the start is not on pavement";
        EXPECT_FALSE(sceneryAround(level.start + vec3(0, 1.1f, 0), 0.9f));
        const float a = glm::radians(level.facing);
        const vec3 ahead(std::sin(a), 0, std::cos(a));
        for (float side : {-4.0f, 0.0f, 4.0f}) {
            vec3 from = level.start + vec3(0, 1.2f, 0) + vec3(ahead.z, 0, -ahead.x) * side;
            RaycastHit hit;
            bool blocked = Physics::raycast(from, ahead, hit, 40.0f) && isScenery(hit.collider);
            EXPECT_FALSE(blocked) << "ray " << side << " ahead meets " << hit.collider->gameObject().name();
        }

        // Enough countable events: gangsters whose death counts toward the goal (each standing
        // clear of the scenery), targets, items, the places the level sends the hero to and the
        // fighters its waves will bring.
        GameObject* group = Runtime::get().scene().findByPath("Levels/lv" + std::to_string(n));
        ASSERT_TRUE(group);
        int countable = 0;
        for (auto& child : group->children()) {
            auto* health = child->getComponent<GameHealth>();
            if (!health || health->isPlayer) continue;
            if (health->countsForLevel) ++countable;
            EXPECT_FALSE(sceneryAround(child->transform().position() + vec3(0, 1, 0), 0.6f)) << child->name();
        }
        countable += static_cast<int>(group->getComponentsInChildren<Blast2>().size());
        countable += static_cast<int>(group->getComponentsInChildren<PickUpItems>(true).size());
        for (DropZone* zone : group->getComponentsInChildren<DropZone>(true))
            countable += zone->worth;
        for (WaveSpawner* waves : group->getComponentsInChildren<WaveSpawner>())
            countable += waves->toCome();
        EXPECT_GE(countable, GameManager::goalOf(n));
    }
}

// The places the city's population finds by name: pedestrians walk between waypoints on the
// walkable mesh, cars park and are pulled to points on the roads, the spawner finds road nodes
// round its place, and vehicles that touch the water are told so by its trigger.
TEST_F(LevelContentTest, TheCityGivesPedestriansCarsAndTheSpawnerTheirPlaces) {
    ok("load GamePlay");
    ok("step 1");
    const Scene& scene = Runtime::get().scene();
    auto onPavement = [](const vec3& p) {
        NavMeshHit hit;
        return NavMesh::samplePosition(p, hit, 0.5f);
    };
    GameObject* waypoints = scene.find("Waypoints");
    ASSERT_TRUE(waypoints);
    ASSERT_GT(waypoints->childCount(), 100u);
    for (auto& w : waypoints->children())
        EXPECT_TRUE(onPavement(w->transform().position())) << w->name();
    GameObject* parked = scene.find("ParkedCarPlaces");
    ASSERT_TRUE(parked);
    ASSERT_GT(parked->childCount(), 0u);
    for (auto& p : parked->children())
        EXPECT_FALSE(onPavement(p->transform().position())) << p->name() << " is not on a road";
    GameObject* pull = scene.find("ShouldMovePos");
    ASSERT_TRUE(pull);
    EXPECT_FALSE(onPavement(pull->transform().position())) << "the pull destination is not on a road";
    GameObject* spawner = scene.find("SpawnerPos");
    ASSERT_TRUE(spawner);
    int nodes = 0;
    for (Collider* c : Physics::overlapSphere(spawner->transform().position(), 100.0f, 1 << kRoadNodeLayer))
        nodes += c->gameObject().getComponent<Node>() != nullptr;
    EXPECT_GT(nodes, 10) << "road nodes within the spawner's reach";
    // Pedestrians cross the streets on the crossings: from one block's corner over the junction
    // to the corner of the block diagonally across.
    GameObject* from = scene.findByPath("City/Waypoints/Waypoint_4_4_4");
    GameObject* to = scene.findByPath("City/Waypoints/Waypoint_5_5_0");
    ASSERT_TRUE(from && to);
    GameObject& walker = Runtime::get().createObject("Walker");
    walker.transform().setPosition(from->transform().position());
    auto& agent = walker.addComponent<NavMeshAgent>();
    ASSERT_TRUE(agent.setDestination(to->transform().position()));
    ok("advance 20");
    EXPECT_LT(glm::distance(walker.transform().position(), to->transform().position()), 1.0f);
    bool water = false;
    for (Collider* c : scene.findObjectsOfType<Collider>())
        water |= c->gameObject().tag() == "Water" && c->isTrigger();
    EXPECT_TRUE(water) << "a water trigger tagged Water";
}

}  // namespace
}  // namespace tobbin

// Walks a whole generated road network and proves the chain invariant the traffic cars and the
// spawner rely on: once on the small scene that tools/city/roadnet.py writes, once on the city of
// the game scene (tools/city/city.py), where the network lives under the city's root object.

#include <gtest/gtest.h>

#include <algorithm>
#include <charconv>
#include <filesystem>
#include <map>
#include <ostream>
#include <set>
#include <string>

#include "game/population/AIContoller.h"
#include "game/population/Node.h"
#include "game/population/SortPaths.h"
#include "game/population/SortWays.h"
#include "game/population/TrafficLight.h"
#include "game/population/VehiclePath.h"
#include "game/population/WaysControl.h"
#include "platform/physics/Collider.h"
#include "platform/physics/Physics.h"
#include "support/RuntimeFixture.h"

namespace tobbin {
namespace {

struct Network {
    const char* scene;
    const char* root;  // the object the network's groups sit under, "" for the top level
};

void PrintTo(const Network& n, std::ostream* os) {
    *os << n.scene;
}

class RoadNetworkWalkTest : public testing::RuntimeTest, public ::testing::WithParamInterface<Network> {
protected:
    void SetUp() override {
        RuntimeTest::SetUp();
        AIContoller::manager.reset();
        if (std::string(GetParam().scene) == "GamePlay")
            Assets::setRoot(std::filesystem::path(TOBBIN_SOURCE_ASSETS));
        else
            Assets::setRoot(testData("population"));
        ASSERT_TRUE(Runtime::get().loadScene(GetParam().scene));
        frames(1);
    }
    void TearDown() override {
        AIContoller::manager.reset();
        RuntimeTest::TearDown();
    }
    static GameObject* group(const std::string& name) {
        std::string root = GetParam().root;
        return Runtime::get().scene().findByPath(root.empty() ? name : root + "/" + name);
    }
    static int parseName(const std::string& s) {
        int v = 0;
        auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
        return ec == std::errc() && end == s.data() + s.size() ? v : -1;
    }
};

TEST_P(RoadNetworkWalkTest, EveryChainHoldsTheInvariant) {
    EXPECT_FALSE(Log::contains("is missing on"));
    GameObject* roads = group("Roads");
    ASSERT_TRUE(roads && roads->getComponent<SortPaths>());
    ASSERT_GT(roads->childCount(), 1u);
    std::set<Node*> chainEnds;
    std::map<Transform*, std::vector<Node*>> arriving;  // junction -> the chain ends that lead into it
    for (auto& path : roads->children()) {
        SCOPED_TRACE(path->name());
        ASSERT_TRUE(path->getComponent<VehiclePath>());
        const size_t n = path->childCount();
        ASSERT_GE(n, 2u);
        for (size_t i = 0; i < n; ++i) {
            GameObject& child = *path->child(i);
            Node* node = child.getComponent<Node>();
            ASSERT_TRUE(node) << child.name();
            EXPECT_EQ(parseName(child.name()), static_cast<int>(i + 1));
            ASSERT_TRUE(node->previousNode && node->nextNode) << child.name();
            EXPECT_EQ(node->firistNode, i == 0);
            EXPECT_EQ(node->lastNode, i + 1 == n);
            EXPECT_EQ(node->parentPath, path->name());
            // The spawner finds road nodes by a sphere overlap on their own layer.
            EXPECT_EQ(child.layer(), kRoadNodeLayer);
            auto found = Physics::overlapSphere(child.transform().position(), 0.5f, 1 << kRoadNodeLayer);
            EXPECT_EQ(found.size(), 1u) << child.name();
            if (i > 0) {
                EXPECT_EQ(node->previousNode.tryGet(), &path->child(i - 1)->transform()) << child.name();
            }
            if (i + 1 < n) {
                EXPECT_EQ(node->nextNode.tryGet(), &path->child(i + 1)->transform()) << child.name();
            }
            // The ends lead out of the path: to a junction, or to the end of another chain.
            for (Transform* out : {i == 0 ? node->previousNode.tryGet() : nullptr,
                                   i + 1 == n ? node->nextNode.tryGet() : nullptr}) {
                if (!out) continue;
                Node* other = out->gameObject().getComponent<Node>();
                EXPECT_TRUE(out->gameObject().getComponent<WaysControl>() ||
                            (other && (other->firistNode || other->lastNode) &&
                             out->gameObject().parent() != path.get()))
                    << child.name();
            }
            EXPECT_EQ(node->nodeState, i + 1 == n ? "NextPoint" : "PreviousPoint") << child.name();
            // Every node drives by the mode of its node "1".
            EXPECT_EQ(node->mode, path->child(0)->getComponent<Node>()->mode) << child.name();
        }
        for (Node* end : {path->child(0)->getComponent<Node>(), path->child(n - 1)->getComponent<Node>()}) {
            for (Transform* out : {end->previousNode.tryGet(), end->nextNode.tryGet()}) {
                if (out && out->gameObject().getComponent<WaysControl>()) arriving[out].push_back(end);
            }
        }
        chainEnds.insert(path->child(0)->getComponent<Node>());
        chainEnds.insert(path->child(n - 1)->getComponent<Node>());
    }

    GameObject* junctions = group("Junctions");
    ASSERT_TRUE(junctions && junctions->getComponent<SortWays>());
    for (auto& object : junctions->children()) {
        SCOPED_TRACE(object->name());
        auto* j = object->getComponent<WaysControl>();
        ASSERT_TRUE(j);
        ASSERT_GE(j->ways, 1);
        ASSERT_LE(j->ways, 4);
        std::set<Node*> exits;
        for (int i = 0; i < j->ways; ++i) {
            Node* exit = j->waysConnected[static_cast<size_t>(i)].tryGet();
            ASSERT_TRUE(exit) << "way" << i + 1;
            EXPECT_TRUE(chainEnds.count(exit)) << "way" << i + 1 << " is no chain end";
            exits.insert(exit);
        }
        // A car arriving by any road has another one to leave by.
        if (j->ways >= 2) {
            EXPECT_EQ(exits.size(), static_cast<size_t>(j->ways));
            for (Node* from : arriving[&object->transform()]) {
                EXPECT_TRUE(std::any_of(exits.begin(), exits.end(), [&](Node* e) { return e != from; }))
                    << "no way out for a car from " << from->parentPath;
            }
        }
        // Only a junction that no car can reach may be a dead end.
        if (j->ways == 1) {
            for (Node* from : arriving[&object->transform()])
                EXPECT_NE(from, j->waysConnected[0].tryGet()) << "dead end for " << from->parentPath;
        }
    }

    // Every lamp shows a road node.
    GameObject* lights = group("TrafficLights");
    ASSERT_TRUE(lights);
    for (auto& post : lights->children())
        EXPECT_TRUE(post->getComponent<TrafficLight>()->nodeComponent) << post->name();
}

INSTANTIATE_TEST_SUITE_P(Scenes, RoadNetworkWalkTest,
                         ::testing::Values(Network{"RoadNetwork", ""}, Network{"GamePlay", "City"}),
                         [](const auto& info) { return std::string(info.param.scene); });

using SmallNetworkTest = RoadNetworkWalkTest;

TEST_P(SmallNetworkTest, OneWayStreetsAndTwoWayStreetsCarryTheirModes) {
    // The generator's default plan runs the x streets of row 1 one way.
    auto mode = [](const std::string& p) {
        return Runtime::get().scene().findByPath(p)->getComponent<Node>()->mode;
    };
    EXPECT_EQ(mode("Roads/Road_x0_1/1"), "OnWay");
    EXPECT_EQ(mode("Roads/Road_x0_1/4"), "OnWay");
    EXPECT_EQ(mode("Roads/Road_x0_0/4"), "TwoWay");
    EXPECT_EQ(mode("Roads/Road_z1_0/2"), "TwoWay");
}

INSTANTIATE_TEST_SUITE_P(Scenes, SmallNetworkTest, ::testing::Values(Network{"RoadNetwork", ""}),
                         [](const auto& info) { return std::string(info.param.scene); });

}  // namespace
}  // namespace tobbin

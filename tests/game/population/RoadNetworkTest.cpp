// The road network on small scenes: the link check, the road modes a junction hands its exits
// and their spreading along each chain, the junction light cycle and the lamp posts.

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "game/population/AIContoller.h"
#include "game/population/Node.h"
#include "game/population/TrafficLight.h"
#include "game/population/VehiclePath.h"
#include "game/population/WaysControl.h"
#include "support/RuntimeFixture.h"

namespace tobbin {
namespace {

// A sixteenth of a second is exact in binary, so timers land on 0 and 3 exactly.
constexpr float kStep = 1.0f / 16.0f;

class RoadNetworkTest : public testing::RuntimeTest {
protected:
    void SetUp() override {
        RuntimeTest::SetUp();
        AIContoller::manager.reset();
        Assets::setRoot(dir.path());
        dir.write("scenes/build.json", R"({"scenes": ["Roads"]})");
    }
    void TearDown() override {
        AIContoller::manager.reset();
        RuntimeTest::TearDown();
    }
    // Writes and loads a scene of the given objects plus the hero reference point "Hero" at
    // (heroX, 0, 0) and the registry that points at it.
    void load(const std::string& objects, float heroX = 0.0f) {
        dir.write("scenes/Roads.json", R"({"objects": [
            {"name": "Hero", "position": [)" +
                                           std::to_string(heroX) + R"(, 0, 0]},
            {"name": "Registry", "components": [{"type": "AIContoller", "player": "Hero"}]},
            )" + objects + "]}");
        ASSERT_TRUE(Runtime::get().loadScene("Roads"));
    }
    // A two-node path "name" whose ends lead to the objects `in` and `out`.
    static std::string path(const std::string& name, const std::string& in, const std::string& out,
                            float x = 0.0f) {
        auto node = [&](int k, const std::string& prev, const std::string& next) {
            return R"({"name": ")" + std::to_string(k) + R"(", "layer": 20, "position": [)" +
                   std::to_string(x + static_cast<float>(k)) +
                   R"(, 0, 0], "components": [{"type": "SphereCollider", "isTrigger": true},
                     {"type": "Node", "parentPath": ")" +
                   name + R"(", "previousNode": )" + prev + R"(, "nextNode": )" + next + "}]}";
        };
        return R"({"name": ")" + name + R"(", "components": [{"type": "VehiclePath"}], "children": [)" +
               node(1, in, "\"" + name + "/2\"") + "," + node(2, "\"" + name + "/1\"", out) + "]}";
    }
    static Node& node(const std::string& p) {
        GameObject* o = Runtime::get().scene().findByPath(p);
        if (!o || !o->getComponent<Node>()) throw std::runtime_error("no Node at " + p);
        return *o->getComponent<Node>();
    }
    static GameObject& object(const std::string& p) { return *Runtime::get().scene().findByPath(p); }
    static void step(int n = 1) {
        for (int i = 0; i < n; ++i)
            Runtime::get().frame(kStep);
    }
    testing::TempDir dir;
};

TEST_F(RoadNetworkTest, MissingLinksAreLoggedAndTheNodeStaysInTheNetwork) {
    load(path("Broken", "null", "null") + "," + path("Open", "\"J\"", "\"J\"", 10.0f) +
         R"(,{"name": "J", "components": [{"type": "WaysControl"}]})");
    EXPECT_TRUE(Log::contains("previousNode is missing on : Broken Node 1"));
    EXPECT_TRUE(Log::contains("NextNode is missing on : Broken Node 2"));
    EXPECT_FALSE(Log::contains("NextNode is missing on : Broken Node 1"));
    EXPECT_FALSE(Log::contains("previousNode is missing on : Broken Node 2"));
    EXPECT_FALSE(Log::contains("on : Open"));
    // A node without its next link has no state; the others say where their chain runs to.
    EXPECT_EQ(node("Broken/2").nodeState, "");
    EXPECT_EQ(node("Broken/1").nodeState, "PreviousPoint");
    EXPECT_EQ(node("Open/1").nodeState, "PreviousPoint");
    EXPECT_EQ(node("Open/2").nodeState, "NextPoint");
    step();
    EXPECT_TRUE(object("Broken/2").activeSelf());
}

TEST_F(RoadNetworkTest, JunctionsGiveTheirExitsRoadModesThatSpreadFromNodeOne) {
    // J uses two exits: A two-way, B one-way; C is wired as way3 but not in use. K's only exit
    // is the last node of D, whose node "1" is no exit: D keeps the initial mode throughout.
    load(path("A", "\"J\"", "\"J\"") + "," + path("B", "\"J\"", "\"J\"", 10) + "," +
         path("C", "\"J\"", "\"J\"", 20) + "," + path("D", "\"K\"", "\"K\"", 30) +
         R"(,{"name": "J", "components": [{"type": "WaysControl", "ways": 2, "way1": "A/1", "way1Mode": 1,
               "way2": "B/1", "way2Mode": 0, "way3": "C/1", "way3Mode": 1}]},
             {"name": "K", "components": [{"type": "WaysControl", "ways": 1, "way1": "D/2", "way1Mode": 1}]})");
    // Before the paths run, only the exits themselves carry a junction's mode.
    EXPECT_EQ(node("A/1").mode, "TwoWay");
    EXPECT_EQ(node("A/2").mode, "OneWay");
    EXPECT_EQ(node("B/1").mode, "OnWay");
    EXPECT_EQ(node("D/2").mode, "TwoWay");
    step();
    const std::map<std::string, std::string> expected = {
        {"A", "TwoWay"}, {"B", "OnWay"}, {"C", "OneWay"}, {"D", "OneWay"}};
    for (auto& [chain, mode] : expected) {
        EXPECT_EQ(node(chain + "/1").mode, mode) << chain;
        EXPECT_EQ(node(chain + "/2").mode, mode) << chain;
        EXPECT_EQ(object(chain).getComponent<VehiclePath>()->firstNode.tryGet(),
                  &object(chain + "/1").transform());
    }
    // Every exit is known to its junction whatever `ways` says.
    auto& j = *object("J").getComponent<WaysControl>();
    EXPECT_EQ(j.waysConnected[2].tryGet(), &node("C/1"));
    EXPECT_FALSE(j.waysConnected[3]);
}

TEST_F(RoadNetworkTest, AnExitWithoutANodeIsReportedAndSkipped) {
    load(path("A", "\"J\"", "\"J\"") +
         R"(,{"name": "Post"},
             {"name": "J", "components": [{"type": "WaysControl", "ways": 2, "way1": "Post", "way2": "A/1",
               "TCActive": true, "trafficNumbers": [3, 0, 0], "TrafficTime": 1}]})");
    EXPECT_TRUE(Log::contains("way1 'Post' has no Node"));
    EXPECT_EQ(node("A/1").mode, "OnWay");
    step();
    EXPECT_EQ(node("A/1").trafficMode, TrafficMode::Go);
}

// The light cycle as a table: the junction's fields, then the exits' light modes after so many
// steps of 1/16 s (step 0 is the state once the junction has started, before its first update).
struct CycleCase {
    const char* name;
    const char* junction;
    std::vector<std::pair<int, std::string>>
        expected;  // "G", "W", "S" per exit way1, way2, way3; "-" = untouched
};

std::string letter(const Node& n) {
    if (!n.trafficNode) return "-";
    switch (n.trafficMode) {
        case TrafficMode::Go:
            return "G";
        case TrafficMode::Wait:
            return "W";
        case TrafficMode::Stop:
            return "S";
    }
    return "?";
}

TEST_F(RoadNetworkTest, LightCycle) {
    const std::vector<CycleCase> cases = {
        // Green lasts no time at all: each group has Go for one frame, then 3 s of Wait.
        {"zero green time",
         R"("ways": 2, "TrafficTime": 0, "trafficNumbers": [1, 2, 0])",
         {{0, "GS-"}, {1, "WW-"}, {47, "WW-"}, {48, "SG-"}, {49, "WW-"}, {96, "GS-"}, {97, "WW-"}}},
        // Two groups of one exit each swap after the green time plus the wait, less the one frame in
        // which the green time runs out and the wait already starts.
        {"two groups",
         R"("ways": 2, "TrafficTime": 1, "trafficNumbers": [1, 2, 0])",
         {{0, "GS-"},
          {15, "GS-"},
          {16, "WW-"},
          {62, "WW-"},
          {63, "SG-"},
          {78, "SG-"},
          {79, "WW-"},
          {126, "GS-"}}},
        // An exit in groups 1 and 2 ends with group 2's light.
        {"exit in two groups",
         R"("ways": 2, "TrafficTime": 1, "trafficNumbers": [1, 3, 0])",
         {{0, "SS-"}, {16, "WW-"}, {63, "GG-"}}},
        // An exit beyond `ways` gets no road mode but still its light.
        {"spare exit with a light",
         R"("ways": 2, "TrafficTime": 1, "trafficNumbers": [5, 2, 0])",
         {{0, "GSG"}, {63, "SGS"}}},
        // A third group in the masks takes part once the cycle counts three groups.
        {"three groups",
         R"("ways": 3, "TrafficTime": 1, "TrafficWays": 3, "trafficNumbers": [1, 2, 4])",
         {{0, "GSS"}, {63, "SGS"}, {126, "SSG"}, {189, "GSS"}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Runtime::get().reset();
        AIContoller::manager.reset();
        load(path("A", "\"J\"", "\"J\"") + "," + path("B", "\"J\"", "\"J\"", 10) + "," +
             path("C", "\"J\"", "\"J\"", 20) +
             R"(,{"name": "J", "components": [{"type": "WaysControl", "TCActive": true, "way1": "A/1",
                  "way2": "B/1", "way3": "C/1", )" +
             c.junction + "}]}");
        Runtime::get().frame(0.0f);  // starts everything; a zero step moves no timer
        int at = 0;
        for (auto& [frame, lights] : c.expected) {
            step(frame - at);
            at = frame;
            EXPECT_EQ(letter(node("A/1")) + letter(node("B/1")) + letter(node("C/1")), lights)
                << "after step " << frame;
        }
    }
}

TEST_F(RoadNetworkTest, AnInactiveCycleLeavesItsNodesOnGo) {
    load(path("A", "\"J\"", "\"J\"") +
         R"(,{"name": "J", "components": [{"type": "WaysControl", "way1": "A/1", "trafficNumbers": [0, 1, 0],
               "TrafficTime": 1}]})");
    step(100);
    EXPECT_EQ(node("A/1").trafficMode, TrafficMode::Go);
    EXPECT_FALSE(node("A/1").trafficNode);
}

class LampTest : public RoadNetworkTest {
protected:
    void SetUp() override {
        RoadNetworkTest::SetUp();
        load(
            path("A", "\"J\"", "\"J\"") + "," + path("B", "\"J\"", "\"J\"", 10) +
            R"(,{"name": "J", "components": [{"type": "WaysControl", "ways": 2, "TCActive": true, "way1": "A/1",
                   "way2": "B/1", "TrafficTime": 1, "trafficNumbers": [1, 2, 0]}]},
                 {"name": "Post", "components": [{"type": "TrafficLight", "currentNode": "A/1",
                   "redLight": "Post/Red", "yellowLight": "Post/Yellow", "greenLight": "Post/Green"}],
                  "children": [{"name": "Red"}, {"name": "Yellow"}, {"name": "Green"}]})");
        Runtime::get().frame(0.0f);
    }
    static std::string lamps() {
        std::string s;
        for (const char* l : {"Post/Red", "Post/Yellow", "Post/Green"})
            s += object(l).activeSelf() ? "1" : "0";
        return s;
    }
    static void heroAt(float x) { object("Hero").transform().setPosition({x, 0.0f, 0.0f}); }
    WaysControl& junction() { return *object("J").getComponent<WaysControl>(); }
};

TEST_F(LampTest, LampsShowTheNodesLight) {
    step();
    EXPECT_EQ(lamps(), "001");
    step(16);
    EXPECT_EQ(lamps(), "010");
    step(46);  // group 2's green: way1 stands on red
    EXPECT_EQ(lamps(), "100");
}

TEST_F(LampTest, FarFromTheHeroTimersFreezeAndLampsGoOut) {
    step(8);
    const float timer = junction().TrafficTimer;
    // Node A/1 sits at x = 1: 301 from the junction at the origin is beyond the cycle's reach
    // while the lamp's node is still in sight.
    heroAt(301.0f);
    step(100);
    EXPECT_EQ(junction().TrafficTimer, timer);
    EXPECT_EQ(node("A/1").trafficMode, TrafficMode::Go);
    EXPECT_EQ(lamps(), "001");
    // Exactly 300 away is still within reach.
    heroAt(300.0f);
    step();
    EXPECT_EQ(junction().TrafficTimer, timer - kStep);
    // Exactly 500 from the lamp's node still lights it; a little more turns every lamp off.
    heroAt(501.0f);
    step();
    EXPECT_EQ(lamps(), "001");
    heroAt(501.5f);
    step();
    EXPECT_EQ(lamps(), "000");
    heroAt(0.0f);
    step();
    EXPECT_EQ(lamps(), "001");
}

TEST_F(RoadNetworkTest, WithoutAHeroReferencePointTheLightsStandStillAndSayWhy) {
    dir.write("scenes/Roads.json",
              R"({"objects": [)" + path("A", "\"J\"", "\"J\"") +
                  R"(,{"name": "J", "components": [{"type": "WaysControl", "TCActive": true,
                  "way1": "A/1", "TrafficTime": 1, "trafficNumbers": [1, 0, 0]}]}]})");
    ASSERT_TRUE(Runtime::get().loadScene("Roads"));
    step(10);
    EXPECT_TRUE(Log::contains("no AIContoller player"));
    EXPECT_EQ(object("J").getComponent<WaysControl>()->TrafficTimer, 1.0f);
}

}  // namespace
}  // namespace tobbin

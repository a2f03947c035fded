// The traffic driver, the spawner and the despawner on small scenes built in code: a car without
// a driving model (its speed is set by hand), a chain of nodes, a junction, walls for the sensors.

#include <gtest/gtest.h>

#include "game/population/AIContoller.h"
#include "game/population/AIVehicle.h"
#include "game/population/CreateAI.h"
#include "game/population/Dice.h"
#include "game/population/DistanceDespawner.h"
#include "game/population/Node.h"
#include "game/population/PopulationSlot.h"
#include "game/population/WaysControl.h"
#include "platform/audio/AudioSource.h"
#include "platform/physics/BoxCollider.h"
#include "platform/physics/Physics.h"
#include "platform/physics/SphereCollider.h"
#include "platform/render/Camera.h"
#include "platform/render/MeshFilter.h"
#include "platform/render/MeshRenderer.h"
#include "support/RuntimeFixture.h"

namespace tobbin::testing {
namespace {

// Counts the log lines containing the text, a line with two occurrences once. The log also holds
// what was written earlier, so the tests clear it before the action they measure.
int logged(std::string_view text) {
    int n = 0;
    for (const auto& line : Log::lines())
        n += line.text.find(text) != std::string::npos;
    return n;
}

class TrafficTest : public RuntimeTest {
protected:
    void SetUp() override {
        RuntimeTest::SetUp();
        Assets::setRoot(std::filesystem::path(TOBBIN_SOURCE_ASSETS));
        dice::seed(3);
        GameObject& reg = Runtime::get().createObject("Registry");
        // Inactive while the component is added, so that player is already set when the registry
        // comes alive.
        reg.setActive(false);
        hero = &Runtime::get().createObject("Hero");
        // About 707 from the origin, where the cars stand: far enough that he does not make them
        // brake. Tests that need him near move him themselves.
        hero->transform().setPosition({500, 0, 500});
        registry = &reg.addComponent<AIContoller>();
        registry->player = Ref<Transform>(&hero->transform());
        reg.setActive(true);
        frames(1);
    }
    static GameObject& at(const std::string& name, const vec3& p, GameObject* parent = nullptr) {
        GameObject& o = Runtime::get().createObject(name, parent);
        o.transform().setPosition(p);
        return o;
    }
    // The default is 1 thick, so its near face lies 0.5 before its centre; that is the 0.5 added
    // wherever a test places a wall at a given distance from the sensor.
    static GameObject& wall(const vec3& p, const vec3& size = {6, 4, 1}) {
        GameObject& o = at("Wall", p);
        o.addComponent<BoxCollider>().setSize(size);
        return o;
    }
    // Nodes "1" … "n" along +z from z0, 15 apart.
    static std::vector<Node*> chain(const std::string& name, int n, float z0 = 15.0f, float width = 5.0f) {
        GameObject& path = at(name, {0, 0, 0});
        path.setActive(false);  // linked before the nodes check their links
        std::vector<Node*> nodes;
        for (int k = 1; k <= n; ++k) {
            // The name is the node's number within its path, and RandomWay reads it to choose the
            // driving direction, so the numbering from 1 matters.
            GameObject& o = at(std::to_string(k), {0, 0.5f, z0 + 15.0f * (k - 1)}, &path);
            Node& node = o.addComponent<Node>();
            node.widthDistance = width;
            nodes.push_back(&node);
        }
        for (size_t i = 0; i < nodes.size(); ++i) {
            if (i > 0) nodes[i]->previousNode = Ref<Transform>(&nodes[i - 1]->transform());
            if (i + 1 < nodes.size()) nodes[i]->nextNode = Ref<Transform>(&nodes[i + 1]->transform());
        }
        // The two ends point at the path object, which has no Node, rather than at nothing. A test
        // that needs an open end clears the link itself.
        nodes.front()->previousNode = Ref<Transform>(&path.transform());
        nodes.back()->nextNode = Ref<Transform>(&path.transform());
        path.setActive(true);
        return nodes;
    }
    // A traffic car at the origin facing +z, its sensor point 2 ahead.
    AIVehicle& car(Node* from = nullptr, Node* to = nullptr, const vec3& p = {0, 0.5f, 0}) {
        GameObject& o = at("Car", p);
        // The position is given in world space although the eye is a child of the car, so the
        // car's own offset has to be added here.
        GameObject& eye = at("Eye", p + vec3(0, 0, 2), &o);
        auto& ai = o.addComponent<AIVehicle>();
        ai.vehicleStatus = VehicleStatus::AI;
        // The expected accelerations derive from this 20: 20 / 50 = 0.4 when cruising and 20 /
        // -100 = -0.2 when backing up.
        ai.forwardSpeed = 20.0f;
        ai.raycastPoint = Ref<Transform>(&eye.transform());
        ai.wayMove = WayMove::Right;
        if (from) ai.currentNode = Ref<Transform>(&from->transform());
        if (to) ai.nextNode = Ref<Transform>(&to->transform());
        auto& horn = o.addComponent<AudioSource>();
        // Silent from the start, so that a playing horn can only mean the driver honked.
        horn.playOnAwake = false;
        horn.setClip(AudioClipRef::named("horn"));
        ai.horn = Ref<AudioSource>(&horn);
        return ai;
    }
    // One step is 0.02 s, fifty to the second; the tests turn a time into steps by dividing by
    // 0.02 and add one or two against rounding.
    static void steps(int n) {
        for (int i = 0; i < n; ++i)
            Runtime::get().frame(0.02f);
    }
    GameObject* hero = nullptr;
    AIContoller* registry = nullptr;
};

TEST_F(TrafficTest, OnAClearStraightChainTheCarCruisesAndSteersAtItsLane) {
    auto nodes = chain("Road", 4);
    AIVehicle& ai = car(nodes[0], nodes[1]);
    steps(2);
    EXPECT_FLOAT_EQ(ai.AIAccel, 20.0f / 50.0f);
    EXPECT_FALSE(ai.AIBrake);
    EXPECT_FALSE(ai.RearGear);
    // The next node dead ahead, offset by the lane: the angle is the offset's.
    const float z = ai.transform().inverseTransformPoint(ai.nextNode->position()).z;
    // The factor turns radians into degrees. With the node 30 ahead and a lane offset of 4 the
    // angle is about 7.6 degrees.
    EXPECT_NEAR(ai.targetAngle, std::atan2(ai.widthDistance, z) * 57.29578f, 0.01f);
    EXPECT_GE(ai.widthDistance, 3.0f);
    EXPECT_LE(ai.widthDistance, 5.0f);
}

TEST_F(TrafficTest, TheCentreSensorSwervesAt8AndAt4RunsTheWholeStuckEpisode) {
    auto nodes = chain("Road", 4, 40.0f);
    AIVehicle& ai = car(nodes[0], nodes[1]);
    // The eye is at z = 2 and the wall's centre at 10.5, so the near face is at 10. The road
    // starts at 40, well behind the wall, so no node is reached during the episode.
    GameObject& w = wall({0, 0.5f, 2 + 8 + 0.5f});  // its face 8 ahead of the sensor point
    steps(1);
    EXPECT_GT(ai.raycastSteer, 0.0f) << "L = 5 swerves right";
    EXPECT_FALSE(ai.RearGear) << "at 8 nothing else happens";
    EXPECT_FLOAT_EQ(ai.AIAccel, 20.0f / 50.0f) << "no slowing down";

    w.transform().setPosition({0, 0.5f, 2 + 4 + 0.5f});
    // The wall was moved through its transform; the physics has to take over the new place before
    // the sensor's ray is cast in the next step.
    Physics::syncTransforms();
    steps(1);
    ASSERT_TRUE(ai.RearGear);
    // The wait is drawn between 5 and 10 s, and the step that draws it may already have taken its
    // 0.02 s off, hence the lower bound of 4.98.
    EXPECT_GE(ai.waitingTime, 5.0f - 0.02f);
    EXPECT_LE(ai.waitingTime, 10.0f);
    EXPECT_TRUE(ai.horn->isPlaying()) << "it honks";
    // Stopped by hand, so that a second honk during the wait would show up as a playing horn
    // below.
    ai.horn->stop();
    const float wait = ai.waitingTime;
    // Runs the wait out: 7 s, for instance, take 351 steps. The timer must then rest at 0 and not
    // go below it.
    steps(static_cast<int>(wait / 0.02f) + 1);
    EXPECT_FALSE(ai.horn->isPlaying()) << "once";
    EXPECT_FLOAT_EQ(ai.waitingTime, 0.0f);
    EXPECT_FLOAT_EQ(ai.AIAccel, 0.0f);
    // 100 steps are 2 s of the 3 s of braking; the 60 after them bring it to 3.2 s, past the end
    // of the phase, where stopTimer stays at 3.
    steps(100);  // braking for 3 s while the contact lasts
    EXPECT_TRUE(ai.AIBrake);
    EXPECT_LT(ai.stopTimer, 3.0f);
    steps(60);
    EXPECT_FLOAT_EQ(ai.stopTimer, 3.0f);
    EXPECT_FLOAT_EQ(ai.AIAccel, 20.0f / -100.0f) << "backing up";
    ai.vehicleSpeed = 10.0f;  // moving back, so the back-up phase is not given up
    Runtime::get().destroy(w);
    // 45 steps are 0.9 s, just short of the second without contact. The loop below may then take
    // at most 8 more, 1.06 s in all, and its limit of 20 keeps a car that never leaves reverse
    // from hanging the test.
    steps(45);
    EXPECT_TRUE(ai.RearGear) << "until a whole second without contact";
    int more = 0;
    while (ai.RearGear && more < 20) {
        steps(1);
        ++more;
    }
    EXPECT_FALSE(ai.RearGear);
    EXPECT_LE(more, 8);
    EXPECT_FLOAT_EQ(ai.stopTimer, 0.0f);
}

TEST_F(TrafficTest, BackingUpAgainstSomethingBehindGivesUpAfterAFewStillSeconds) {
    auto nodes = chain("Road", 4, 40.0f);
    AIVehicle& ai = car(nodes[0], nodes[1]);
    wall({0, 0.5f, 2 + 2 + 0.5f});
    ai.vehicleSpeed = 0.0f;  // held where it is
    steps(1);
    ASSERT_TRUE(ai.RearGear);
    // The drawn wait plus the 3 s of braking, with two steps to spare, brings the car to the start
    // of backing up, which a stopTimer of 3 marks.
    steps(static_cast<int>((ai.waitingTime + 3.0f) / 0.02f) + 2);
    ASSERT_FLOAT_EQ(ai.stopTimer, 3.0f);
    // The wall is still there, so the second without contact cannot end the phase; with the speed
    // held at 0 only the give-up time can.
    steps(static_cast<int>(AIVehicle::kBackUpGiveUp / 0.02f) + 2);
    EXPECT_NE(ai.stopTimer, 3.0f) << "the back-up phase ends instead of reversing in place for ever";
}

// A street: the road's top at 0 from z = -3 on, a pavement 6 cm higher behind it.
void street() {
    GameObject& road = Runtime::get().createObject("Road surface");
    // The road reaches from z = -3 to 30 with its top at -0.5 + 0.5 = 0. The pavement reaches from
    // -30 to -3 with its top at -0.47 + 0.53 = 0.06, so the kerb is at z = -3.
    road.transform().setPosition({0, -0.5f, 13.5f});
    road.addComponent<BoxCollider>().setSize({40, 1, 33});
    GameObject& pavement = Runtime::get().createObject("Pavement");
    pavement.transform().setPosition({0, -0.47f, -16.5f});
    pavement.addComponent<BoxCollider>().setSize({40, 1.06f, 27});
}

TEST_F(TrafficTest, OnTheStreetAStuckCarStopsBacksAwayNoFurtherThanTheKerbAndBeyondItWaitsBriefly) {
    street();
    auto nodes = chain("Road", 4, 40.0f);
    AIVehicle& ai = car(nodes[0], nodes[1]);
    ai.streetSense = true;
    ai.gameObject().setLayer(8);  // the cars' own layer, apart from the ground's
    GameObject& w = wall({0, 0.5f, 2 + 2 + 0.5f}, {6, 4, 1});
    ai.vehicleSpeed = 5.0f;  // rolling, so the back-up is not given up as stuck
    Physics::syncTransforms();
    steps(1);
    ASSERT_TRUE(ai.RearGear);
    EXPECT_TRUE(ai.AIBrake) << "it stops while it waits instead of coasting on";
    steps(static_cast<int>((ai.waitingTime + 3.0f) / 0.02f) + 2);
    ASSERT_FLOAT_EQ(ai.stopTimer, 3.0f) << "backing away over the road";
    // Set by hand because the car has no driving model and reversing does not move it. Its centre
    // is still 1.5 before the kerb; only the rear reaches over.
    ai.transform().setPosition({0, 0.5f, -1.5f});  // its tail past the kerb
    steps(1);
    EXPECT_FALSE(ai.RearGear) << "the back-up ends at the kerb";

    // Shoved beyond the kerb, a car waits a moment for what blocks it, not the usual seconds.
    Runtime::get().destroy(w);
    // Ten to the side of the first car, so neither stands in the other's way. The new wall comes
    // only after two steps without contact, so the wait read below belongs to a fresh episode.
    AIVehicle& shoved = car(nodes[0], nodes[1], {10, 0.5f, 0});
    shoved.streetSense = true;
    shoved.gameObject().setLayer(8);
    steps(2);
    ASSERT_FALSE(shoved.RearGear);
    wall({10, 0.5f, 2 + 2 + 0.5f});
    Physics::syncTransforms();
    steps(1);
    ASSERT_TRUE(shoved.RearGear);
    EXPECT_LE(shoved.waitingTime, AIVehicle::kKerbWait);
}

TEST_F(TrafficTest, TurningHardOnTheStreetACarBacksOffOnceWhereAFrontWheelMeetsTheKerb) {
    // The road west of x = 0.5, a pavement 6 cm higher east of it.
    GameObject& road = Runtime::get().createObject("Road surface");
    // The road ends at x = -10 + 10.5 = 0.5 and the pavement begins there, its top at 0.06. Both
    // run along z, so rolling forwards keeps a car's distance from the kerb.
    road.transform().setPosition({-10, -0.5f, 0});
    road.addComponent<BoxCollider>().setSize({21, 1, 60});
    GameObject& pavement = Runtime::get().createObject("Pavement");
    pavement.transform().setPosition({10.5f, -0.47f, 0});
    pavement.addComponent<BoxCollider>().setSize({20, 1.06f, 60});
    // The next node lies 20 to the right and only 3 ahead, about 81 degrees off the heading before
    // the lane offset. Both cars get the same turn, so only their distance from the kerb tells
    // them apart.
    auto turn = [&](float x) {
        auto nodes = chain("Road", 2, 15.0f);
        nodes[0]->transform().setPosition({x, 0.5f, -10});
        nodes[1]->transform().setPosition({x + 20, 0.5f, 3});  // a right turn, hard
        AIVehicle& ai = car(nodes[0], nodes[1], {x, 0.5f, 0});
        ai.streetSense = true;
        ai.gameObject().setLayer(8);
        return &ai;
    };
    AIVehicle* clear = turn(-8.0f);
    // Its centre is 0.5 from the kerb and the other car's 8.5, so the other shows that the hard
    // turn alone does not set off the manoeuvre.
    AIVehicle* atKerb = turn(0.0f);  // its right front wheel over the pavement
    // Rolling forwards at 1 m/s.
    auto roll = [&](int n) {
        // 0.02 a step at 0.02 s a step is 1 m/s. A car in reverse is left where it is, so the car
        // at the kerb does not get away from it by backing off.
        for (int k = 0; k < n; ++k) {
            for (AIVehicle* ai : {clear, atKerb})
                if (!ai->RearGear) ai->transform().setPosition(ai->transform().position() + vec3(0, 0, 0.02f));
            Physics::syncTransforms();
            steps(1);
        }
    };
    roll(3);
    EXPECT_GT(clear->targetAngle, AIVehicle::kKerbFeelAngle);
    EXPECT_FALSE(clear->RearGear);
    ASSERT_TRUE(atKerb->RearGear) << "it backs off to take the turn again";
    // Unlike a blocked car it goes straight to the back-up phase: stopTimer is 3 at once, without
    // the wait and the braking before it.
    EXPECT_FLOAT_EQ(atKerb->stopTimer, 3.0f);
    int back = 0;
    // At most 200 steps, 4 s, so a back-up that does not end fails at the assertion below instead
    // of looping on.
    while (atKerb->RearGear && back < 200) {
        steps(1);
        ++back;
    }
    ASSERT_FALSE(atKerb->RearGear);
    // The front wheel is over the pavement again at once. Through these 0.4 s of rolling the car
    // must not start another back-up.
    roll(20);
    EXPECT_FALSE(atKerb->RearGear) << "once in a while, not at every step it stands there";
}

TEST_F(TrafficTest, TheHeroCloseByBrakesTheCarEveryStepWithoutAStuckEpisode) {
    auto nodes = chain("Road", 4);
    AIVehicle& ai = car(nodes[0], nodes[1]);
    // Three to the side of the sensor point, not in front of it. The result is checked at each
    // step because braking on and off would still look right at the end.
    hero->transform().setPosition({3, 0.5f, 2});
    for (int i = 0; i < 30; ++i) {
        steps(1);
        EXPECT_TRUE(ai.AIBrake);
        EXPECT_FLOAT_EQ(ai.AIAccel, 0.0f);
    }
    // Braking for the hero is not a stuck episode, so there is no wait to sit out: one step after
    // he has gone the brake is off.
    EXPECT_FALSE(ai.RearGear);
    hero->transform().setPosition({500, 0, 500});
    steps(1);
    EXPECT_FALSE(ai.AIBrake);
}

// A junction at (0, 0, 60) with the exits given.
WaysControl& junction(int ways, const std::vector<Transform*>& exits) {
    GameObject& j = Runtime::get().createObject("Junction");
    j.transform().setPosition({0, 0.5f, 60});
    auto& w = j.addComponent<WaysControl>();
    w.ways = ways;
    // The exits fill way1 to way4 in order and the rest stay empty. ways is set apart from them,
    // so a case can claim more exits than it has, as the one with 9 does.
    Ref<Transform>* slots[4] = {&w.way1, &w.way2, &w.way3, &w.way4};
    for (size_t i = 0; i < exits.size() && i < 4; ++i)
        *slots[i] = Ref<Transform>(exits[i]);
    return w;
}

TEST_F(TrafficTest, ExitChoiceAtJunctions) {
    auto road = chain("Road", 3);  // nodes at 15, 30, 45; node 3 leads into the junction
    auto other = chain("Other", 12, 200.0f);
    AIVehicle& ai = car(road[2], road[2]);
    // The node the car came from. RandomWay must not send it back there, so listing road[2] as an
    // exit tests the way back.
    ai.lastNode = Ref<Transform>(&road[2]->transform());
    struct Case {
        const char* what;
        int ways;
        std::vector<Transform*> exits;
        Transform* expected;  // nullptr: the junction itself is kept
        WayMove move;
    };
    GameObject& j0 = Runtime::get().createObject("J");
    const Case cases[] = {
        {"ways 1 keeps the junction", 1, {&other[0]->transform()}, nullptr, WayMove::Right},
        {"an exit named 1 is driven forwards", 2, {&road[2]->transform(), &other[0]->transform()},
         &other[0]->transform(), WayMove::Right},
        {"an exit named 12 is driven backwards", 2, {&road[2]->transform(), &other[11]->transform()},
         &other[11]->transform(), WayMove::Left},
        {"only the way back: as ways 1", 3, {&road[2]->transform()}, nullptr, WayMove::Right},
        {"exits beyond four are never read", 9, {&road[2]->transform()}, nullptr, WayMove::Right},
    };
    (void)j0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        WaysControl& j = junction(c.ways, c.exits);
        ai.currentNode = Ref<Transform>(&j.transform());
        // An earlier case may have left the car driving backwards, so the direction is put back
        // before each one.
        ai.wayMove = WayMove::Right;
        // The exit is drawn at random; twenty draws give a forbidden one ample chance to turn up,
        // which a single draw would not.
        for (int draw = 0; draw < 20; ++draw) {
            Ref<Transform> got = ai.RandomWay(Ref<Transform>(&j.transform()), c.ways);
            EXPECT_EQ(got.tryGet(), c.expected ? c.expected : &j.transform());
            EXPECT_EQ(ai.wayMove, c.move);
        }
        // The junction goes, and a frame passes, before the next case builds its own at the same
        // place.
        Runtime::get().destroy(j.gameObject());
        frames(1);
    }
}

TEST_F(TrafficTest, AnExitNotNamedWithANumberIsDecidedByItsLinksAndLoggedOnce) {
    auto road = chain("Road", 3);
    GameObject& j = Runtime::get().createObject("J");
    GameObject& odd = at("Odd", {0, 0.5f, 80});
    Node& n = odd.addComponent<Node>();
    // From this exit nextNode leads straight back into the junction, so the car has to follow the
    // previousNode links: it drives the path backwards. Below the links are swapped and the answer
    // turns round.
    n.nextNode = Ref<Transform>(&j.transform());
    auto& w = j.addComponent<WaysControl>();
    w.ways = 2;
    w.way1 = Ref<Transform>(&road[2]->transform());
    w.way2 = Ref<Transform>(&odd.transform());
    AIVehicle& ai = car(road[2], road[2]);
    ai.lastNode = Ref<Transform>(&road[2]->transform());
    ai.currentNode = Ref<Transform>(&j.transform());
    Log::clear();
    ai.RandomWay(Ref<Transform>(&j.transform()), 2);
    EXPECT_EQ(ai.wayMove, WayMove::Left) << "its nextNode is the junction";
    ai.RandomWay(Ref<Transform>(&j.transform()), 2);
    // Two choices have met the same odd name by now, and only the first may have written to the
    // log.
    EXPECT_EQ(logged("is not named with a whole number"), 1);
    n.nextNode = Ref<Transform>();
    n.previousNode = Ref<Transform>(&j.transform());
    ai.RandomWay(Ref<Transform>(&j.transform()), 2);
    EXPECT_EQ(ai.wayMove, WayMove::Right) << "its previousNode is the junction";
}

TEST_F(TrafficTest, LaneOffsetsKeepRightOnTwoWayRoadsAndUseTheBandOnOneWayRoads) {
    auto nodes = chain("Road", 2, 15.0f, 5.0f);
    AIVehicle& ai = car();
    // Each pair starts beyond the possible offsets and the wrong way round, so the first draw
    // replaces both ends.
    float lo2 = 99, hi2 = -99, lo1 = 99, hi1 = -99;
    for (int i = 0; i < 400; ++i) {
        ai.oneWay = i % 2 == 1;
        // The refresh draws only when the node's width differs from the one remembered; -1 matches
        // no node, which forces a new draw in each of the 400 rounds.
        ai.maxWidthDistance = -1.0f;  // a new band each time
        ai.widthDistanceRefrash(nodes[0]);
        float& lo = ai.oneWay ? lo1 : lo2;
        float& hi = ai.oneWay ? hi1 : hi2;
        lo = std::min(lo, ai.widthDistance);
        hi = std::max(hi, ai.widthDistance);
    }
    EXPECT_GE(lo2, 3.0f);
    EXPECT_LE(hi2, 5.0f);
    // The ends alone would also fit a constant offset. The spread of 1.5 out of the band's 2 shows
    // that the offset really varies.
    EXPECT_GT(hi2 - lo2, 1.5f);
    EXPECT_GE(lo1, -5.0f);
    EXPECT_LE(hi1, 5.0f);
    EXPECT_LT(lo1, -3.0f);
    EXPECT_GT(hi1, 3.0f);
    // The same band again draws nothing new.
    const float kept = ai.widthDistance;
    ai.widthDistanceRefrash(nodes[0]);
    EXPECT_EQ(ai.widthDistance, kept);
}

TEST_F(TrafficTest, WithoutANextNodeTheCarBrakesAndKeepsItsSteering) {
    auto nodes = chain("Road", 2);
    nodes[1]->nextNode = Ref<Transform>();
    AIVehicle& ai = car(nodes[0], nodes[1]);
    // Node 2 is at z = 30, so the car is 5 away, near enough to count as having reached it. It
    // then moves on to that node's next link, which is empty.
    ai.transform().setPosition({0, 0.5f, 25});  // at node 2
    steps(5);
    EXPECT_FALSE(ai.nextNode);
    const float steer = ai.AISteer;
    steps(20);
    EXPECT_TRUE(ai.AIBrake);
    EXPECT_FLOAT_EQ(ai.AIAccel, 0.0f);
    EXPECT_FLOAT_EQ(ai.AISteer, steer);
}

TEST_F(TrafficTest, ThePullDragsACarAUnitAStepAndLeavesItRunning) {
    // The driver looks its destination up by this name, so the object has to exist before the
    // car's first step.
    GameObject& target = at("ShouldMovePos", {0, 0.5f, 3.5f});
    AIVehicle& ai = car();
    steps(1);
    ASSERT_EQ(ai.ShouldMovePos.tryGet(), &target);
    // The rope hits a collider on the root: that root is pulled.
    ai.gameObject().addComponent<SphereCollider>();
    // Any object of the car can be handed in; the driver found is returned and its pull begins,
    // with move set as the sign.
    ASSERT_EQ(AIVehicle::pullFrom(ai.gameObject()), &ai);
    // The way is 3.5: three steps of one unit leave 0.5, so move is still set, and the fourth
    // lands exactly on the target rather than overshooting.
    steps(3);
    EXPECT_TRUE(ai.move);
    steps(1);
    EXPECT_FALSE(ai.move);
    EXPECT_EQ(ai.vehicleStatus, VehicleStatus::EmptyOn);
    EXPECT_EQ(ai.transform().position(), target.transform().position());
}

TEST_F(TrafficTest, APullWithoutADestinationDoesNotStartAndSaysSoOnce) {
    AIVehicle& ai = car();
    steps(1);
    Log::clear();
    for (int i = 0; i < 3; ++i) {
        // Set afresh each time because the driver clears it when there is nowhere to go. Three
        // tries with one log line show that the message is not repeated.
        ai.move = true;
        steps(1);
        EXPECT_FALSE(ai.move);
    }
    EXPECT_EQ(ai.transform().position(), vec3(0, 0.5f, 0));
    EXPECT_EQ(logged("no \"ShouldMovePos\""), 1);
}

// ---- The spawner and the despawner ----

class SpawnerTest : public TrafficTest {
protected:
    void SetUp() override {
        TrafficTest::SetUp();
        // The base class has pointed the assets at the real ones; from here templates are read
        // from the temporary folder, so the spawned cars hold only what is written below.
        Assets::setRoot(dir.path());
        dir.write("templates/Car.json", R"({"name": "Car", "tag": "Vehicle", "components": [
            {"type": "AIVehicle", "vehicleStatus": "AI"}, {"type": "BoxCollider", "size": [2, 1, 4]}]})");
        dir.write("templates/Walker.json", R"({"name": "Walker", "tag": "Human"})");
        registry->vehicleTemplates = {TemplateRef{"Car"}};
        GameObject& ground = at("Ground", {0, -0.5f, 0});
        // Its top is at y = 0, the height the spawned cars are measured against.
        ground.addComponent<BoxCollider>().setSize({600, 1, 600});
        GameObject& s = at("Spawner", {0, 1, 0});
        spawner = &s.addComponent<CreateAI>();
        // The spawner looks for nodes on this layer only, so ground, cars and walls are not taken
        // for nodes.
        spawner->nodeMask = 1 << kRoadNodeLayer;
        spawner->createHumans = false;
        frames(1);
    }
    Node& roadNode(const vec3& p, const std::string& mode = "OneWay") {
        GameObject& o = at("5", p);
        // Inactive until its links and mode are set, so the Node does not come alive half built.
        // The trigger collider on the node layer is what the spawner's search can find.
        o.setActive(false);
        o.setLayer(kRoadNodeLayer);
        o.addComponent<SphereCollider>().setIsTrigger(true);
        Node& n = o.addComponent<Node>();
        n.mode = mode;
        GameObject& a = at("4", p + vec3(0, 0, -15));
        GameObject& b = at("6", p + vec3(0, 0, 15));
        n.previousNode = Ref<Transform>(&a.transform());
        n.nextNode = Ref<Transform>(&b.transform());
        o.setActive(true);
        return n;
    }
    // Counts the marked roots in the scene itself, independently of the registry, so that a
    // counter that has drifted shows up.
    static int counted() {
        int n = 0;
        for (auto& r : Runtime::get().scene().roots())
            if (!r->isDestroyed() && r->getComponent<PopulationSlot>()) ++n;
        return n;
    }
    TempDir dir;
    CreateAI* spawner = nullptr;
};

TEST_F(SpawnerTest, TheLimitStopsEveryAttemptAndADespawnFreesOnePlace) {
    std::vector<Node*> nodes;
    // Ten nodes on a circle of radius 60, 36 degrees or some 37 units apart: in range of the
    // spawner and not in each other's way. With a limit of 8 there are two more nodes than places.
    for (int i = 0; i < 10; ++i)
        nodes.push_back(&roadNode({60.0f * std::sin(0.628f * i), 1, 60.0f * std::cos(0.628f * i)}));
    registry->maxVehicles = 8;
    spawner->MoveTrafficCars();
    frames(1);
    EXPECT_EQ(registry->currentVehicles, 8);
    EXPECT_EQ(counted(), 8);
    spawner->MoveTrafficCars();
    EXPECT_EQ(registry->currentVehicles, 8) << "every attempt stops at the limit";
    // One car goes (for whatever reason): its place is given back once, and the next pass fills it.
    GameObject* one = spawner->AiVehicleCreated.tryGet();
    ASSERT_TRUE(one);
    Runtime::get().destroy(*one);
    frames(1);
    EXPECT_EQ(registry->currentVehicles, 7);
    spawner->MoveTrafficCars();
    frames(1);
    EXPECT_EQ(registry->currentVehicles, 8);
    EXPECT_EQ(counted(), 8);
}

TEST_F(SpawnerTest, NodesTooNearTooFarOrBesideAVehicleGetNoCar) {
    roadNode({0, 1, 0});    // at the spawner itself
    roadNode({0, 1, 100});  // at 100
    Node& busy = roadNode({60, 1, 0});
    // On the node's link but 15 away from the node itself: a vehicle there is near enough to keep
    // the place from being used.
    GameObject& parked = at("Parked", {60, 1, 15});
    parked.setTag("Vehicle");
    parked.addComponent<BoxCollider>();
    frames(1);
    spawner->MoveTrafficCars();
    EXPECT_EQ(registry->currentVehicles, 0);
    (void)busy;
    // One nearer than the node refused at 100. The three refused nodes are still there, so a count
    // of exactly 1 shows they were turned down again.
    roadNode({0, 1, 99});
    frames(1);
    spawner->MoveTrafficCars();
    EXPECT_EQ(registry->currentVehicles, 1);
}

TEST_F(SpawnerTest, ANodeWithoutItsLinkOrGroundCountsNothingAndCarsFaceTheirWay) {
    Node& linkless = roadNode({0, 1, 30});
    linkless.nextNode = Ref<Transform>();
    Node& above = roadNode({0, 1, 60});
    GameObject* ground = Runtime::get().scene().find("Ground");
    ASSERT_TRUE(ground);
    ground->setActive(false);
    frames(1);
    // Called directly, past the distance and limit checks of a pass. The first node fails for its
    // missing link, the second has both links and fails for want of ground; neither may raise the
    // counter.
    spawner->InstantiateVehicle(&linkless);
    spawner->InstantiateVehicle(&above);
    EXPECT_EQ(registry->currentVehicles, 0);
    EXPECT_FALSE(spawner->AiVehicleCreated);
    ground->setActive(true);
    frames(1);
    // A two-way node: both directions, each at the band's width to the right of its heading.
    Node& twoWay = roadNode({40, 1, 0}, "TwoWay");
    twoWay.widthDistance = 4.0f;
    frames(1);
    int ways[3] = {0, 0, 0};
    for (int i = 0; i < 40; ++i) {
        spawner->InstantiateVehicle(&twoWay);
        GameObject* c = spawner->AiVehicleCreated.tryGet();
        ASSERT_TRUE(c);
        auto* ai = c->getComponent<AIVehicle>();
        const vec3 p = c->transform().position();
        // 1 stands for the way towards previousNode and 2 for the way towards nextNode. With a
        // width of 4 at x = 40 the car stands at 36 when heading -z and at 44 when heading +z.
        if (spawner->randomWay == 1) {
            EXPECT_EQ(ai->wayMove, WayMove::Left);
            EXPECT_NEAR(p.x, 40.0f - 4.0f, 1e-3f) << "heading -z, its right is -x";
        } else {
            EXPECT_EQ(ai->wayMove, WayMove::Right);
            EXPECT_NEAR(p.x, 40.0f + 4.0f, 1e-3f);
        }
        // The node is at y = 1, so the 0.5 comes from the ground found below it and not from the
        // node's own height.
        EXPECT_NEAR(p.y, 0.5f, 1e-3f);
        ways[spawner->randomWay]++;
        // Removed before the next attempt, so that the new car does not find its place taken and
        // the counter has to come back to 0.
        Runtime::get().destroy(*c);
        frames(1);
    }
    EXPECT_GT(ways[1], 5);
    EXPECT_GT(ways[2], 5);
    EXPECT_EQ(registry->currentVehicles, 0) << "every destroyed car gave its place back";

    // The car created last stays where it is when the next attempt finds no ground.
    spawner->InstantiateVehicle(&twoWay);
    GameObject* last = spawner->AiVehicleCreated.tryGet();
    ASSERT_TRUE(last);
    const vec3 where = last->transform().position();
    ground->setActive(false);
    frames(1);
    Node& elsewhere = roadNode({-60, 1, 0});
    frames(1);
    // AiVehicleCreated still names the earlier car. An attempt that fails must not go on to place
    // that one at the new node.
    spawner->InstantiateVehicle(&elsewhere);
    EXPECT_EQ(last->transform().position(), where);
    EXPECT_EQ(spawner->AiVehicleCreated.tryGet(), last);
    EXPECT_EQ(registry->currentVehicles, 1);
}

TEST_F(SpawnerTest, PedestrianAttemptsComeEveryInstantiateTimeAndAnUnsetTemplateCountsNothing) {
    spawner->createHumans = true;
    spawner->createVehicles = false;
    spawner->InstantiateTime = 2.0f;
    registry->humanTemplates = {TemplateRef{""}};
    spawner->MoveTrafficCars();
    // The attempt sets the timer to InstantiateTime even though no pedestrian came of it. The two
    // passes after it only count down, 2 to 1 to 0.
    EXPECT_FLOAT_EQ(spawner->humanTimer, 2.0f);
    EXPECT_EQ(registry->currentHumans, 0) << "an unset template stops before counting";
    spawner->MoveTrafficCars();
    EXPECT_FLOAT_EQ(spawner->humanTimer, 1.0f) << "a pass takes a second off";
    spawner->MoveTrafficCars();
    EXPECT_FLOAT_EQ(spawner->humanTimer, 0.0f);
}

TEST_F(SpawnerTest, TheDespawnerTakesFarUnseenObjectsAndTheirMarksGiveTheCountersBack) {
    // A marked object stands for one the spawner made: it gets the slot, and the counters are
    // raised by hand as spawning would do. An unmarked one has the despawner's flags but no place
    // to give back.
    auto make = [&](const vec3& p, bool human, bool vehicle, bool marked) {
        GameObject& o = at("Thing", p);
        if (marked) {
            auto& slot = o.addComponent<PopulationSlot>();
            slot.human = human;
            slot.vehicle = vehicle;
            slot.registry = Ref<AIContoller>(registry);
            registry->currentHumans += human;
            registry->currentVehicles += vehicle;
        }
        auto& d = o.addComponent<DistanceDespawner>();
        d.myRoot = Ref<GameObject>(&o);
        d.human = human;
        d.vehicle = vehicle;
        return &o;
    };
    hero->transform().setPosition({0, 0, 0});
    GameObject* edge = make({150, 0, 0}, false, true, true);
    // Held in a Ref because it is about to be destroyed, and only a Ref can be asked afterwards.
    // It fills a place in both counters, so its going has to lower each by one.
    Ref<GameObject> both(make({0, 0, 151}, true, true, true));
    GameObject* placed = make({0, 0, -200}, false, true, false);
    ASSERT_EQ(registry->currentVehicles, 2);
    ASSERT_EQ(registry->currentHumans, 1);
    frames(60 * 2 + 2);  // the first check at 2 s
    EXPECT_FALSE(edge->isDestroyed()) << "150 exactly is not far enough";
    EXPECT_EQ(registry->currentVehicles, 1);
    EXPECT_EQ(registry->currentHumans, 0) << "both counters lowered";
    EXPECT_FALSE(both) << "151 away and unseen";
    (void)placed;
    EXPECT_EQ(counted(), 1) << "the scene's own object went without lowering anything";
    // Six more seconds bring further looks by the despawner; a place given back twice would show
    // as a counter below 1.
    frames(60 * 6);
    EXPECT_EQ(registry->currentVehicles, 1) << "each place is given back once";
}

TEST_F(SpawnerTest, AFarObjectStillInViewStays) {
    hero->transform().setPosition({0, 1, 0});
    GameObject& eye = at("Eye", {0, 2, 0});
    eye.addComponent<Camera>();
    auto make = [&](const vec3& p) {
        GameObject& o = at("Seen", p);
        o.addComponent<MeshFilter>().setMesh(Mesh::primitive("Cube"));
        auto& body = o.addComponent<MeshRenderer>();
        auto& d = o.addComponent<DistanceDespawner>();
        d.myRoot = Ref<GameObject>(&o);
        d.myBody = Ref<Renderer>(&body);
        return &o;
    };
    // Both are 200 from the hero, beyond the limit of 150, and differ only in the side of the
    // camera they are on, which looks along +z.
    Ref<GameObject> ahead(make({0, 2, 200}));
    Ref<GameObject> behind(make({0, 2, -200}));
    frames(60 * 2 + 2);
    EXPECT_TRUE(ahead) << "on screen";
    EXPECT_FALSE(behind);
}

// A car its driver cannot get out of a knot goes once unseen (or a speck down the street); a car
// that crawls on, a car the hero took, and one in plain view close by stay.
TEST_F(SpawnerTest, ACarStuckLongEnoughGoesOnceUnseen) {
    hero->transform().setPosition({0, 1, 0});
    GameObject& eye = at("Eye", {0, 2, 0});
    eye.addComponent<Camera>();
    auto make = [&](const char* name, const vec3& p, VehicleStatus status) {
        GameObject& o = at(name, p);
        // The status decides whether a standing car counts as stuck: only one driven by AI may be
        // taken away for it.
        o.addComponent<AIVehicle>().vehicleStatus = status;
        o.addComponent<MeshFilter>().setMesh(Mesh::primitive("Cube"));
        auto& body = o.addComponent<MeshRenderer>();
        auto& d = o.addComponent<DistanceDespawner>();
        d.myRoot = Ref<GameObject>(&o);
        d.myBody = Ref<Renderer>(&body);
        d.vehicle = true;
        d.stuckAfter = 18.0f;
        return Ref<GameObject>(&o);
    };
    Ref<GameObject> knotted = make("Knotted", {0, 2, -30}, VehicleStatus::AI);  // behind the camera
    Ref<GameObject> crawling = make("Crawling", {10, 2, -30}, VehicleStatus::AI);
    Ref<GameObject> taken = make("Taken", {20, 2, -30}, VehicleStatus::Player);
    Ref<GameObject> inView = make("InView", {0, 2, 20}, VehicleStatus::AI);
    // On screen like the car at 20, but three times as far, which is what lets it go while the
    // nearer one stays.
    Ref<GameObject> farDown = make("FarDown", {0, 2, 60}, VehicleStatus::AI);
    // The first look at 2 s, then one every 3 s: the 18 s are up at the look at 23 s.
    Ref<GameObject> rocking = make("Rocking", {-10, 2, -30}, VehicleStatus::AI);
    // 24 s of frames at 60 a second, one second past the look at which the stuck cars are due.
    for (int k = 0; k < 24 * 60; ++k) {
        // Both moving cars may be destroyed during the run, so each Ref is asked before its
        // transform is used.
        if (crawling) crawling->transform().setPosition({10, 2, -37 + k * 0.005f});  // 7 m forwards in 24 s
        // Backing off 7 m and nosing in again every 4 s, as in a knot at a junction, from the
        // front of its swing at the first look.
        const float phase = std::fmod(k / 60.0f + 2.0f, 4.0f);
        // At 2 s phase is 0 and the car is at z = -30; two seconds later it is 7 back at -37, and
        // after two more at -30 again. It covers much ground but never gets ahead of where the
        // first look found it.
        if (rocking) rocking->transform().setPosition({-10, 2, -30 - 7.0f * std::min(phase, 4.0f - phase) / 2.0f});
        frames(1);
    }
    EXPECT_FALSE(rocking) << "to and fro is going nowhere";
    EXPECT_FALSE(knotted);
    EXPECT_FALSE(farDown) << "a speck down the street";
    EXPECT_TRUE(crawling) << "it still moves on";
    EXPECT_TRUE(taken) << "the hero's car stands where he left it";
    EXPECT_TRUE(inView) << "close by and on screen";
}

}  // namespace
}  // namespace tobbin::testing

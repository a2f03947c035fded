// The car pull on a small street: a car ahead of the pull's aim, a wall beside it, the hero with
// his rope line, and the place the pull drags cars to.

#include <algorithm>

#include "game/hero/PullCarScript.h"
#include "game/hero/PullDestination.h"
#include "game/population/Node.h"
#include "game/population/AIVehicle.h"
#include "game/vehicles/CarComponents.h"
#include "platform/core/Log.h"
#include "platform/physics/BoxCollider.h"
#include "platform/physics/Rigidbody.h"
#include "platform/render/LineRenderer.h"
#include "support/RuntimeFixture.h"

namespace tobbin::testing {
namespace {

class PullCarTest : public RuntimeTest {
protected:
    void SetUp() override {
        RuntimeTest::SetUp();
        Log::clear();
        auto& rt = Runtime::get();
        car = &rt.createObject("Car");
        car->transform().setPosition({0, 0, 20});
        car->addComponent<Rigidbody>().setIsKinematic(true);
        vehicle = &car->addComponent<AIVehicle>();
        vehicle->vehicleStatus = VehicleStatus::AI;
        GameObject& body = rt.createObject("Body", car);
        body.setTag("Vehicle");
        body.setLayer(PullCarScript::kVehicleLayer);  // as the city's cars
        body.addComponent<BoxCollider>().setSize({2, 1.5f, 4});
        GameObject& wall = rt.createObject("Wall");
        wall.transform().setPosition({10, 0, 20});
        wall.addComponent<BoxCollider>().setSize({2, 4, 2});
        hero = &rt.createObject("Hero");
        rope = &hero->addComponent<LineRenderer>();
        GameObject& hand = rt.createObject("Hand", hero);
        hand.transform().setLocalPosition({0.3f, 1.3f, 0});
        place = &rt.createObject("ShouldMovePos");
        place->transform().setPosition({0, 0, 16.5f});
        GameObject& aim = rt.createObject("Aim");
        pull = &aim.addComponent<PullCarScript>();
        pull->player = hero;
        pull->pullOrigin = &hand.transform();
        frames(2);
    }
    void aimAt(const vec3& point) {
        Transform& aim = pull->transform();
        aim.setRotation(lookRotation(point - aim.position(), kUp));
    }
    // Seconds of frames; physics steps run inside them.
    static void seconds(float s) { frames(static_cast<int>(s * 60.0f + 0.5f)); }

    GameObject* car = nullptr;
    AIVehicle* vehicle = nullptr;
    GameObject* hero = nullptr;
    LineRenderer* rope = nullptr;
    GameObject* place = nullptr;
    PullCarScript* pull = nullptr;
};

TEST_F(PullCarTest, ARopeShowsAFifthOfASecondAfterThePullForAFifthOfASecondFromTheFirstHitPoint) {
    EXPECT_FALSE(rope->enabled()) << "the rope waits hidden";
    EXPECT_EQ(rope->positionCount(), 2);
    aimAt({0, 0, 20});
    pull->CatchCarAndKillCivilian();
    EXPECT_TRUE(vehicle->move);
    const vec3 struck = pull->hit.point;
    EXPECT_NEAR(struck.z, 18.0f, 1e-3f) << "the car's near face";
    seconds(0.1f);
    EXPECT_FALSE(rope->enabled()) << "not at once";
    seconds(0.15f);
    ASSERT_TRUE(rope->enabled());
    EXPECT_EQ(rope->getPosition(1), struck) << "where the car was hit, not where it is now";
    EXPECT_LT(glm::length(rope->getPosition(0) - (hero->transform().position() + vec3(0.3f, 1.3f, 0))), 1e-4f);
    seconds(0.25f);
    EXPECT_FALSE(rope->enabled()) << "gone again 0.2 s later";

    // A second pull shows the rope once more.
    pull->CatchCarAndKillCivilian();
    seconds(0.3f);
    EXPECT_TRUE(rope->enabled());
}

TEST_F(PullCarTest, ARayJustPastAPassingCarStillCatchesIt) {
    // The car's side is at x = 1: a line 1.2 units past it, as the car has moved on by the throw.
    aimAt({2.2f, 0, 20});
    pull->CatchCarAndKillCivilian();
    EXPECT_TRUE(vehicle->move);
    EXPECT_NEAR(pull->hit.point.x, 1.0f, 0.05f) << "the rope's end on the car, not on the line";
    seconds(0.3f);
    EXPECT_TRUE(rope->enabled());
}

TEST_F(PullCarTest, ARayJustPastABikeLetsItRideOn) {
    // A bike as narrow as the rider, well clear of the car: only the ray itself catches it.
    GameObject& bike = Runtime::get().createObject("Bike");
    bike.transform().setPosition({-12, 0, 20});
    bike.addComponent<Rigidbody>().setIsKinematic(true);
    AIVehicle& rider = bike.addComponent<AIVehicle>();
    rider.vehicleStatus = VehicleStatus::AI;
    bike.addComponent<BikeComponents>();
    GameObject& frame = Runtime::get().createObject("Frame", &bike);
    frame.setTag("Vehicle");
    frame.setLayer(PullCarScript::kVehicleLayer);
    frame.addComponent<BoxCollider>().setSize({0.6f, 1.5f, 2});
    frames(1);
    aimAt({-12 + 0.3f + 1.0f, 0, 20});
    pull->CatchCarAndKillCivilian();
    EXPECT_FALSE(rider.move) << "a yard past the bike";
    aimAt({-12, 0, 20});
    pull->CatchCarAndKillCivilian();
    EXPECT_TRUE(rider.move) << "on the bike";
}

TEST_F(PullCarTest, ACarBehindAWallIsNotCaughtPastTheWall) {
    GameObject& wall = Runtime::get().createObject("Screen");
    wall.transform().setPosition({2.5f, 0, 12});
    wall.addComponent<BoxCollider>().setSize({2, 4, 1});
    aimAt({2.5f, 0, 20});
    pull->CatchCarAndKillCivilian();
    EXPECT_FALSE(vehicle->move);
}

TEST_F(PullCarTest, AMissOrAnUntaggedHitDoesNothing) {
    for (vec3 target : {vec3(0, 40, 20), vec3(10, 0, 20), vec3(4.5f, 0, 20)}) {
        SCOPED_TRACE(target.y > 0 ? "the sky" : target.x > 5 ? "the wall" : "well past the car");
        aimAt(target);
        pull->CatchCarAndKillCivilian();
        seconds(0.5f);
        EXPECT_FALSE(vehicle->move);
        EXPECT_FALSE(rope->enabled());
        EXPECT_EQ(vehicle->vehicleStatus, VehicleStatus::AI);
    }
}

TEST_F(PullCarTest, APulledCarIsDraggedAUnitAStepAndStopsEmptyWithItsEngineOn) {
    vehicle->move = true;
    const float step = Time::fixedDeltaTime();
    int steps = 0;
    while (vehicle->move && steps < 10) {
        Runtime::get().frame(step);
        ++steps;
    }
    EXPECT_EQ(steps, 4) << "3.5 units at 1 a step";
    EXPECT_EQ(car->transform().position(), place->transform().position());
    EXPECT_EQ(vehicle->vehicleStatus, VehicleStatus::EmptyOn);
}

TEST_F(PullCarTest, WithNowhereToPullToThePullDoesNotStartAndSaysSoOnce) {
    Runtime::get().destroy(*place);
    frames(1);
    for (int i = 0; i < 3; ++i) {
        vehicle->move = true;
        frames(3);
        EXPECT_FALSE(vehicle->move);
    }
    EXPECT_EQ(car->transform().position(), vec3(0, 0, 20));
    EXPECT_EQ(std::count_if(Log::lines().begin(), Log::lines().end(),
                            [](const Log::Line& l) { return l.text.find("ShouldMovePos") != std::string::npos; }),
              1);
}

}  // namespace
}  // namespace tobbin::testing

namespace tobbin::testing {
namespace {

// The pull destination follows the hero along the streets: the nearest chain's line, across to
// his side by a lane, and no further than he stands from it.
TEST_F(RuntimeTest, ThePullDestinationLiesInTheLaneOfTheNearestStreetOnTheHerosSide) {
    auto& rt = Runtime::get();
    auto chain = [&](const vec3& a, const vec3& b) {
        GameObject& first = rt.createObject("1");
        first.transform().setPosition(a);
        GameObject& second = rt.createObject("2");
        second.transform().setPosition(b);
        first.addComponent<Node>().nextNode = Ref<Transform>(&second.transform());
        second.addComponent<Node>();
    };
    chain({0, 0.5f, 0}, {0, 0.5f, 100});     // a street along z at x = 0
    chain({50, 0.5f, 0}, {150, 0.5f, 0});    // one along x at z = 0, further on
    GameObject& place = rt.createObject("ShouldMovePos");
    auto& destination = place.addComponent<PullDestination>();
    frames(1);
    struct Case {
        vec3 hero, expected;
    } cases[] = {
        {{10, 1.7f, 40}, {3.4f, 0.5f, 40}},     // on the pavement east of the first street
        {{-2, 1.7f, 60}, {-2, 0.5f, 60}},       // standing in the road: where he stands
        {{90, 1.7f, -12}, {90, 0.5f, -3.4f}},   // south of the second
        {{0, 1.7f, 130}, {0, 0.5f, 100}},       // beyond the first street's end
    };
    for (const Case& c : cases) {
        vec3 at(0.0f);
        ASSERT_TRUE(destination.placeFor(c.hero, at));
        EXPECT_NEAR(glm::distance(at, c.expected), 0.0f, 1e-3f)
            << c.hero.x << "," << c.hero.z << " -> " << at.x << "," << at.y << "," << at.z;
    }
}

TEST_F(RuntimeTest, WithoutRoadsThePullDestinationHasNoPlace) {
    GameObject& place = Runtime::get().createObject("ShouldMovePos");
    auto& destination = place.addComponent<PullDestination>();
    frames(1);
    vec3 at(7.0f);
    EXPECT_FALSE(destination.placeFor({1, 1, 1}, at));
}

}  // namespace
}  // namespace tobbin::testing

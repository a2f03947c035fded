// A ride as a player takes one, through the console and the touch controls: the parked bike by
// the first level's start boarded at its handle, ridden 300 m down the street among the traffic,
// a wheelie on the boost, a stop and the walk off.

#include <cmath>
#include <functional>

#include "game/flow/GameManager.h"
#include "game/population/AIContoller.h"
#include "game/population/AIVehicle.h"
#include "game/vehicles/BikeControl.h"
#include "game/vehicles/CarComponents.h"
#include "game/vehicles/DriveVehicle.h"
#include "game/vehicles/GameControl.h"
#include "platform/physics/Rigidbody.h"
#include "platform/shooter/BodyMotor.h"
#include "support/GameFixture.h"

namespace tobbin::testing {
namespace {

class BikeRideTest : public GameConsoleTest {
protected:
    static constexpr float kLaneOffset = 11.3f;  // from the pavement to the westbound lane
    static constexpr float kPassOffset = 3.5f;   // from the lane to the line a rider passes on
    void SetUp() override {
        GameConsoleTest::SetUp();
        ok("load GamePlay");
        ok("step 2");
        ok("press Canvas/LandingPanel/Panel/Ok");
        ok("step 1");
        Scene& scene = Runtime::get().scene();
        hero = scene.findByPath("Tobbin");
        bike = scene.findByPath("ParkedBikes/ParkedBike1");
        ASSERT_NE(hero, nullptr);
        ASSERT_NE(bike, nullptr);
        drive = hero->getComponent<DriveVehicle>();
        model = bike->getComponent<BikeControl>();
        ASSERT_NE(drive, nullptr);
        ASSERT_NE(model, nullptr);
        handle = &scene.findByPath("ParkedBikes/ParkedBike1/DriverHandle")->transform();
    }
    bool shown(const char* path) {
        GameObject* o = Runtime::get().scene().findByPath(path);
        return o && o->activeInHierarchy();
    }
    GameObject* player() { return GameManager::instance->tobbin.tryGet(); }
    // The panel's steering, holding the bike on the line it started on, heading along it.
    void keepToTheLine(const vec3& start, const vec3& along) {
        const vec3 side = glm::normalize(glm::cross(kUp, along));
        const float off = glm::dot(bike->transform().position() - start, side);
        const vec3 facing = normalizedOrZero(projectOnPlane(bike->transform().forward(), kUp));
        const float turn = glm::dot(glm::cross(along, facing), kUp);
        const float steer = std::clamp(-(off * 0.15f + turn * 2.0f), -1.0f, 1.0f);  // right is positive
        ASSERT_EQ(c(str("call GameControl.GameControl.VehicleSteer ", steer)), "ok");
    }

    // A traffic car within `reach` ahead along the lane, in the bike's way.
    bool carAhead(const vec3& at, const vec3& along, float reach) const {
        for (auto& r : Runtime::get().scene().roots()) {
            if (r.get() == bike || r->isDestroyed() || !r->getComponent<AIVehicle>()) continue;
            const vec3 to = r->transform().position() - at;
            const float ahead = glm::dot(to, along);
            const float across = glm::length(to - along * ahead);
            if (ahead > 0.0f && ahead < reach && across < 2.5f) return true;
        }
        return false;
    }

    GameObject* hero = nullptr;
    GameObject* bike = nullptr;
    DriveVehicle* drive = nullptr;
    BikeControl* model = nullptr;
    Transform* handle = nullptr;
};

TEST_F(BikeRideTest, AParkedBikeIsBoardedRiddenThreeHundredMetresThroughTrafficWithAWheelieAndLeft) {
    // Turned to face the long way down its street (the short way ends at the harbour's water).
    bike->getComponent<Rigidbody>()->setRotation(eulerToQuat(vec3(0, 270, 0)));
    frames(30);
    // At the handle, by the bike's left side.
    vec3 at = handle->position() - bike->transform().right() * 0.6f;
    hero->transform().setPosition(vec3(at.x, handle->position().y, at.z));
    frames(20);
    ASSERT_TRUE(shown("Canvas/HUD/GetIn"));
    ok("press Canvas/HUD/GetIn");
    frames(2);
    EXPECT_TRUE(drive->gettingOnBike);
    EXPECT_FALSE(drive->gettingOnCar);
    EXPECT_EQ(drive->m_BikeControl.tryGet(), model);
    ASSERT_TRUE(until([&] { return drive->playerBikeStatus == PlayerBikeStatus::Sit; }, 8.0f))
        << "on the seat";
    ASSERT_TRUE(until([&] { return player() == bike; }, 3.0f)) << "the bike stands for the player";
    frames(2);
    EXPECT_EQ(bike->getComponent<AIVehicle>()->vehicleStatus, VehicleStatus::Player);
    EXPECT_TRUE(AIContoller::manager->vehicleCamera->enabled());
    EXPECT_TRUE(shown("Canvas/HUD/Driving/GetOut")) << "the get-out button shows on a bike";
    EXPECT_TRUE(shown("Canvas/HUD/Tachometer"));
    EXPECT_EQ(hero->transform().parent(), bike->getComponent<BikeComponents>()->sitPoint.tryGet())
        << "he rides on the seat, leaning with the bike";

    // Down the street with the throttle open; the traffic comes round him as he goes.
    // Off the pavement, across the parking lane, onto the road's westbound lane.
    const vec3 start = bike->transform().position();
    const vec3 along = normalizedOrZero(projectOnPlane(bike->transform().forward(), kUp));
    const vec3 lane = start + glm::normalize(glm::cross(kUp, along)) * kLaneOffset;
    ok("call GameControl.GameControl.VehicleAccelForward 1");
    bool wheelie = false;
    int mostTraffic = 0;
    float ridden = 0.0f;
    bool braking = false;
    const vec3 side = glm::normalize(glm::cross(kUp, along));
    for (int i = 0; i < 60 * 40 && ridden < 300.0f; ++i) {
        // As a rider does, round a car standing or slower in the lane ahead, towards the middle
        // of the road and off the throttle, and back into the lane once past it; on the brake
        // only while it is close and the way round is blocked too.
        const vec3 here = bike->transform().position();
        const bool blocked = carAhead(here, along, 14.0f);
        const bool passing = blocked && !carAhead(here + side * kPassOffset, along, 14.0f);
        keepToTheLine(passing ? lane + side * kPassOffset : lane, along);
        const bool brake = blocked && !passing && carAhead(here, along, 8.0f);
        if (brake != braking) {
            ok(brake ? "call GameControl.GameControl.VehicleAccelForward 0"
                     : "call GameControl.GameControl.VehicleAccelForward 1");
            ok(brake ? "call GameControl.GameControl.VehicleAccelBack -1"
                     : "call GameControl.GameControl.VehicleAccelBack 0");
            braking = brake;
        }
        frames(1);
        ridden = glm::dot(bike->transform().position() - start, along);
        mostTraffic = std::max(mostTraffic, AIContoller::manager->currentVehicles);
        // Once in a high enough gear and fast enough, the boost lifts the front wheel.
        if (!wheelie && model->currentGear >= 2 && model->speed > 60.0f && model->powerShift > 90.0f) {
            ok("call GameControl.GameControl.VehicleShift true");
            frames(45);
            EXPECT_TRUE(model->shifting);
            EXPECT_GT(model->Wheelie, 10.0f) << "the front wheel is up";
            float pitch = model->bikeSetting.MainBody->localEulerAngles().x;
            EXPECT_GT(360.0f - pitch, 10.0f) << "the visible bike rears";
            ok("call GameControl.GameControl.VehicleShift false");
            wheelie = true;
        }
    }
    EXPECT_GE(ridden, 300.0f);
    EXPECT_TRUE(wheelie);
    EXPECT_GT(mostTraffic, 0) << "traffic about";
    vec3 up = bike->transform().up();
    EXPECT_GT(up.y, 0.95f) << "still upright";
    frames(60);
    EXPECT_FLOAT_EQ(model->Wheelie, 0.0f) << "back down on both wheels";

    // Stop and get off.
    ok("call GameControl.GameControl.VehicleAccelForward 0");
    ok("call GameControl.GameControl.VehicleSteer 0");
    ok("call GameControl.GameControl.VehicleAccelBack -1");
    ASSERT_TRUE(until([&] { return model->speed < 2.0f; }, 15.0f)) << "it brakes to a stop";
    ok("call GameControl.GameControl.VehicleAccelBack 0");
    ok("press Canvas/HUD/Driving/GetOut");
    ASSERT_TRUE(until([&] { return !drive->inVehicle(); }, 8.0f)) << "off the bike on his feet";
    frames(2);
    EXPECT_EQ(hero->transform().parent(), nullptr);
    EXPECT_EQ(player(), hero);
    EXPECT_TRUE(hero->getComponent<BodyMotor>()->enabled());
    EXPECT_EQ(bike->getComponent<AIVehicle>()->vehicleStatus, VehicleStatus::EmptyOn);
    vec3 gap = hero->transform().position() - handle->position();
    EXPECT_LT(glm::length(vec3(gap.x, 0, gap.z)), 0.3f) << "by the bike's side";
    EXPECT_TRUE(AIContoller::manager->playerCamera->enabled());
    EXPECT_FALSE(shown("Canvas/HUD/Driving"));
}

TEST_F(BikeRideTest, ATrafficBikesRiderFallsOffLimpWhenTheHeroTakesIt) {
    GameObject* traffic = Runtime::get().instantiate(
        "TrafficScooter", bike->transform().position() + vec3(0, 0, 6), bike->transform().rotation());
    ASSERT_NE(traffic, nullptr);
    auto* seat = traffic->getComponent<BikeComponents>();
    ASSERT_NE(seat, nullptr);
    Transform* rider = seat->driver.tryGet();
    ASSERT_NE(rider, nullptr);
    // Stopped for the hero (as the rope or a red light would stop it).
    traffic->getComponent<AIVehicle>()->vehicleStatus = VehicleStatus::EmptyOn;
    frames(30);
    EXPECT_LT(glm::length(rider->position() - seat->sitPoint->position()), 1e-3f) << "astride, on the seat";
    Transform* grip = seat->handleTrigger.tryGet();
    ASSERT_NE(grip, nullptr);
    hero->transform().setPosition(grip->position() - traffic->transform().right() * 0.6f);
    frames(20);
    ok("press Canvas/HUD/GetIn");
    ASSERT_TRUE(until([&] { return drive->playerBikeStatus == PlayerBikeStatus::GettingOn; }, 6.0f));
    frames(2);
    EXPECT_FALSE(seat->driver) << "the rider left the bike";
    EXPECT_EQ(rider->parent(), nullptr) << "thrown off, no longer part of it";
    Ref<GameObject> thrown(&rider->gameObject());
    frames(300);
    EXPECT_FALSE(thrown) << "gone a few seconds later";
}

}  // namespace
}  // namespace tobbin::testing

// Taking over a parked car of the game scene as a player does: at the driver's door handle, the
// get-in button, the walk in and the drive, the get-out button and the walk out; and the rules
// round it (the lockout, the reach of a handle, F held on a keyboard, a car destroyed under the
// hero, the computer driver leaving).

#include <cmath>
#include <cstdio>
#include <functional>

#include "game/flow/GameManager.h"
#include "game/population/AIContoller.h"
#include "game/population/AIVehicle.h"
#include "game/vehicles/CarComponents.h"
#include "game/vehicles/DriveVehicle.h"
#include "game/vehicles/GameControl.h"
#include "platform/input/Input.h"
#include "platform/physics/BoxCollider.h"
#include "platform/shooter/BodyMotor.h"
#include "platform/shooter/FollowCamera.h"
#include "support/GameFixture.h"

namespace tobbin::testing {
namespace {

class BoardingTest : public GameConsoleTest {
protected:
    static constexpr const char* kCar = "ParkedCars/Parked1";

    void SetUp() override {
        GameConsoleTest::SetUp();
        ok("load GamePlay");
        ok("step 2");
        ok("press Canvas/LandingPanel/Panel/Ok");
        ok("step 1");
        Scene& scene = Runtime::get().scene();
        hero = scene.findByPath("Tobbin");
        car = scene.findByPath(kCar);
        ASSERT_NE(hero, nullptr);
        ASSERT_NE(car, nullptr);
        drive = hero->getComponent<DriveVehicle>();
        ASSERT_NE(drive, nullptr);
        handle = &scene.findByPath(std::string(kCar) + "/DriverHandle")->transform();
    }
    // The hero on his feet by the car's door, `out` units from the handle along the car's side.
    void standAtHandle(float out = 0.7f) {
        vec3 at = handle->position() - car->transform().right() * out;
        hero->transform().setPosition(vec3(at.x, handle->position().y, at.z));
        frames(20);
    }
    bool shown(const char* path) {
        GameObject* o = Runtime::get().scene().findByPath(path);
        return o && o->activeInHierarchy();
    }
    AIVehicle& vehicle() { return *car->getComponent<AIVehicle>(); }
    // Frames until `done`, for at most `seconds`.
    static bool until(const std::function<bool()>& done, float seconds) {
        for (int i = 0; i < static_cast<int>(seconds * 60.0f); ++i) {
            if (done()) return true;
            frames(1);
        }
        return done();
    }
    bool seated() { return drive->playerCarStatus == PlayerCarStatus::Sit; }
    GameObject* player() { return GameManager::instance->tobbin.tryGet(); }

    GameObject* hero = nullptr;
    GameObject* car = nullptr;
    DriveVehicle* drive = nullptr;
    Transform* handle = nullptr;
};

TEST_F(BoardingTest, ATouchPlayerGetsInDrivesAndGetsOutAndTheLevelGoesOn) {
    EXPECT_FALSE(shown("Canvas/HUD/GetIn")) << "no button away from a car";
    standAtHandle();
    ASSERT_TRUE(shown("Canvas/HUD/GetIn")) << "the get-in button at the handle";
    ok("press Canvas/HUD/GetIn");
    EXPECT_TRUE(GameControl::driving);
    EXPECT_FALSE(shown("Canvas/HUD/PullCrossHair"));
    frames(2);
    EXPECT_TRUE(drive->gettingOnCar);
    EXPECT_FALSE(shown("Canvas/HUD/GetIn"));
    EXPECT_FALSE(hero->getComponent<BodyMotor>()->enabled()) << "his character rests in the car";

    ASSERT_TRUE(until([&] { return seated(); }, 8.0f)) << "the walk in ends in the seat";
    frames(2);
    EXPECT_EQ(vehicle().vehicleStatus, VehicleStatus::Player);
    EXPECT_TRUE(AIContoller::manager->vehicleCamera->enabled());
    EXPECT_FALSE(AIContoller::manager->playerCamera->enabled());
    EXPECT_TRUE(shown("Canvas/HUD/Driving")) << "the driving panel";
    EXPECT_TRUE(shown("Canvas/HUD/Driving/GetOut"));
    EXPECT_TRUE(shown("Canvas/HUD/Tachometer"));
    EXPECT_FALSE(shown("Canvas/HUD/Controls"));
    ASSERT_TRUE(until([&] { return player() == car; }, 3.0f)) << "two seconds on, the car stands for the player";

    // A short drive with the panel's throttle held.
    vec3 from = car->transform().position();
    ok("call GameControl.GameControl.VehicleAccelForward 1");
    frames(120);
    ok("call GameControl.GameControl.VehicleAccelForward 0");
    EXPECT_GT(glm::length(car->transform().position() - from), 5.0f);
    ok("call GameControl.GameControl.VehicleHandBrake true");
    frames(240);
    ok("call GameControl.GameControl.VehicleHandBrake false");

    ok("press Canvas/HUD/Driving/GetOut");
    EXPECT_FALSE(GameControl::driving);
    ASSERT_TRUE(until([&] { return !drive->inVehicle(); }, 8.0f)) << "the walk out ends on his feet";
    frames(2);
    EXPECT_EQ(hero->transform().parent(), nullptr);
    vec3 gap = hero->transform().position() - handle->position();
    EXPECT_LT(glm::length(vec3(gap.x, 0, gap.z)), 0.2f) << "by the door " << gap.x << " " << gap.y << " " << gap.z;
    EXPECT_NEAR(hero->transform().eulerAngles().x, 0.0f, 0.01f) << "upright";
    EXPECT_TRUE(hero->getComponent<BodyMotor>()->enabled());
    EXPECT_EQ(player(), hero);
    EXPECT_EQ(vehicle().vehicleStatus, VehicleStatus::EmptyOn) << "left with its engine running";
    EXPECT_TRUE(AIContoller::manager->playerCamera->enabled());
    EXPECT_FALSE(AIContoller::manager->vehicleCamera->enabled());
    EXPECT_TRUE(shown("Canvas/HUD/Controls"));
    EXPECT_FALSE(shown("Canvas/HUD/Driving"));
    EXPECT_TRUE(shown("Canvas/HUD/PullCrossHair"));
}

TEST_F(BoardingTest, AGetOutInsideTheLockoutIsIgnoredAndASecondGetInDoesNotClearDriving) {
    standAtHandle();
    ok("press Canvas/HUD/GetIn");
    ok("call GameControl.GameControl.GetOutVehicle");
    EXPECT_TRUE(GameControl::driving) << "within 3 s of the granted get-in";
    ok("call GameControl.GameControl.GetInVehicle");
    EXPECT_TRUE(GameControl::driving);
    ASSERT_TRUE(until([&] { return seated(); }, 8.0f));
    frames(60);
    EXPECT_TRUE(seated()) << "the early get-out was dropped, not kept for later";
    ok("call GameControl.GameControl.GetOutVehicle");
    EXPECT_FALSE(GameControl::driving) << "after the lockout it is granted";
}

TEST_F(BoardingTest, AHandleCountsWithinAboutTwoAndAHalfUnits) {
    // A wide volume, so that only the distance rule decides.
    handle->gameObject().getComponent<BoxCollider>()->setSize({9, 3, 9});
    struct Case {
        float distance;
        bool accepted;
    };
    // Out of reach first: once shown, the button stays while he is inside the volume.
    for (Case c : {Case{2.7f, false}, Case{2.6f, true}}) {
        SCOPED_TRACE(c.distance);
        standAtHandle(3.5f);
        ASSERT_FALSE(shown("Canvas/HUD/GetIn"));
        vec3 out = -car->transform().right();
        hero->transform().setPosition(handle->position() + out * c.distance);
        frames(3);
        EXPECT_EQ(shown("Canvas/HUD/GetIn"), c.accepted);
    }
}

TEST_F(BoardingTest, FHeldInSimpleModeBoardsAndStillHeldOnceSeatedLeavesAtOnce) {
    ok("set GameControl.GameControl.controlMode simple");
    standAtHandle();
    ok("key down F");
    frames(5);
    EXPECT_TRUE(drive->gettingOnCar);
    ASSERT_TRUE(until([&] { return seated(); }, 8.0f));
    ASSERT_TRUE(until([&] { return drive->playerCarStatus == PlayerCarStatus::OutCar; }, 4.0f))
        << "F still held when the sitting clip has played";
    ok("key up F");
    ASSERT_TRUE(until([&] { return !drive->inVehicle(); }, 8.0f));
    EXPECT_EQ(player(), hero);
}

TEST_F(BoardingTest, TheComputerDriverLeavesWhenTheHeroClimbsIn) {
    GameObject& figure = Runtime::get().createObject("Driver", car);
    car->getComponent<CarComponents>()->driver = Ref<Transform>(&figure.transform());
    frames(2);
    Transform* seat = car->getComponent<CarComponents>()->sitPoint.tryGet();
    EXPECT_LT(glm::length(figure.transform().position() - seat->position()), 1e-3f) << "pinned to the seat";
    standAtHandle();
    ok("press Canvas/HUD/GetIn");
    ASSERT_TRUE(until([&] { return drive->playerCarStatus == PlayerCarStatus::inCar; }, 8.0f));
    frames(2);
    EXPECT_FALSE(car->getComponent<CarComponents>()->driver) << "the figure left the car";
    EXPECT_EQ(figure.transform().parent(), nullptr) << "thrown out, no longer part of the car";
}

TEST_F(BoardingTest, ACarDestroyedUnderTheHeroPutsHimOnHisFeetBesideIt) {
    standAtHandle();
    ok("press Canvas/HUD/GetIn");
    ASSERT_TRUE(until([&] { return seated() && player() == car; }, 8.0f));
    Runtime::get().destroy(*car);
    frames(2);
    ASSERT_TRUE(hero->alive()) << "he rode on its seat and must not go with it";
    EXPECT_EQ(hero->transform().parent(), nullptr);
    EXPECT_FALSE(drive->inVehicle());
    EXPECT_EQ(drive->playerCarStatus, PlayerCarStatus::Idle);
    EXPECT_TRUE(hero->getComponent<BodyMotor>()->enabled());
    EXPECT_EQ(player(), hero);
    EXPECT_FALSE(GameControl::driving);
    EXPECT_TRUE(AIContoller::manager->playerCamera->enabled());
    EXPECT_FALSE(AIContoller::manager->vehicleCamera->enabled());
    EXPECT_TRUE(shown("Canvas/HUD/Controls"));
}

}  // namespace
}  // namespace tobbin::testing

// The driving panel of the game scene and a parked car of the city, driven as a player would:
// a finger on the panel's controls, the car handed over through the console.

#include <cstdio>
#include <functional>

#include "game/vehicles/GameControl.h"
#include "platform/input/Input.h"
#include "platform/ui/RectTransform.h"
#include "support/GameFixture.h"

namespace tobbin::testing {
namespace {

class DrivingPanelTest : public GameConsoleTest {
protected:
    static vec2 centreOf(const std::string& path) {
        GameObject* o = Runtime::get().scene().findByPath(path);
        if (!o || !o->getComponent<RectTransform>()) return vec2(-1.0f);
        auto corners = o->getComponent<RectTransform>()->getWorldCorners();
        return vec2(corners[0] + corners[2]) * 0.5f;
    }
    void openLevel() {
        ok("load GamePlay");
        ok("step 2");
        ok("press Canvas/LandingPanel/Panel/Ok");
        ok("step 1");
    }
};

TEST_F(DrivingPanelTest, EachControlHoldsItsValueWhileTouchedAndLetsGoOnReleaseOrWhenThePanelHides) {
    openLevel();
    GameObject* panel = Runtime::get().scene().findByPath("Canvas/HUD/Driving");
    ASSERT_NE(panel, nullptr);
    EXPECT_FALSE(panel->activeSelf()) << "the panel waits for the hero to get in";
    // Seated, boarding hands the car to the chase camera; the driving display follows it.
    ok("set VehicleCamera.VehicleCamera.enabled true");
    ok("step 1");
    ASSERT_TRUE(panel->activeSelf());
    EXPECT_FALSE(Runtime::get().scene().findByPath("Canvas/HUD/Controls")->activeSelf()) << "the on-foot panel goes";

    struct Control {
        const char* name;
        std::function<float()> read;
        float held;
    };
    const Control controls[] = {
        {"Throttle", [] { return GameControl::accelFwd; }, 1.0f},
        {"BrakeReverse", [] { return GameControl::accelBack; }, -1.0f},
        {"SteerLeft", [] { return GameControl::steerAmount; }, -1.0f},
        {"SteerRight", [] { return GameControl::steerAmount; }, 1.0f},
        {"HandBrake", [] { return GameControl::brake ? 1.0f : 0.0f; }, 1.0f},
        {"Boost", [] { return GameControl::shift ? 1.0f : 0.0f; }, 1.0f},
    };
    for (const Control& control : controls) {
        const std::string path = std::string("Canvas/HUD/Driving/") + control.name;
        SCOPED_TRACE(path);
        const vec2 at = centreOf(path);
        ASSERT_GE(at.x, 0.0f);
        Input::pointerDown(3, at);
        ok("step 1");
        EXPECT_FLOAT_EQ(control.read(), control.held);
        Input::pointerUp(3, at);
        ok("step 1");
        EXPECT_FLOAT_EQ(control.read(), 0.0f);
    }

    // A pedal held while the panel goes away (the hero gets out) is let go.
    const vec2 gas = centreOf("Canvas/HUD/Driving/Throttle");
    Input::pointerDown(4, gas);
    ok("step 1");
    EXPECT_FLOAT_EQ(GameControl::accelFwd, 1.0f);
    ok("set VehicleCamera.VehicleCamera.enabled false");
    ok("step 1");
    EXPECT_FALSE(panel->activeSelf());
    EXPECT_FLOAT_EQ(GameControl::accelFwd, 0.0f);
    Input::pointerUp(4, gas);
    ok("step 1");
}

TEST_F(DrivingPanelTest, AParkedCarGivenToThePlayerDrivesOffWithTheKeys) {
    openLevel();
    const std::string cars = c("find type:VehicleControl");
    ASSERT_EQ(cars.rfind("error", 0), std::string::npos) << cars;
    const std::string car = cars.substr(0, cars.find(" | "));
    EXPECT_EQ(c("get " + car + ".AIVehicle.vehicleStatus"), "EmptyOff");
    ok("set " + car + ".AIVehicle.vehicleStatus Player");
    ok("advance 1");
    const std::string before = c("get " + car + ".position");
    ok("key down W");
    ok("advance 3");
    ok("key up W");
    EXPECT_NE(c("get " + car + ".position"), before);
    EXPECT_GT(std::stof(c("get " + car + ".VehicleControl.speed")), 20.0f) << "three seconds of throttle";
    EXPECT_EQ(c("get AIContoller.vehicleCamera"), "VehicleCamera") << "boarding finds the chase camera here";
    EXPECT_EQ(c("get VehicleCamera.Switch"), "0");
    ok("call VehicleCamera.CameraSwitch");
    EXPECT_EQ(c("get VehicleCamera.Switch"), "0") << "no fixed views until a car hands them over";
}

}  // namespace
}  // namespace tobbin::testing

namespace tobbin::testing {
namespace {

// A parked hatchback of level 1's street driven through the console as a player would: from rest
// to speed 100, braking for the next junction, a right turn into the cross street, a stop, and a
// hand-brake turn that leaves tyre marks. The street runs along +z at x = -895 (the car is parked
// on its right-hand side); the next junctions are at z = 23 and z = 123, and the cross streets run
// along x. Roads are 5.5 either side of their centre line.
class CityStreetDriveTest : public GameConsoleTest {
protected:
    static constexpr const char* kCar = "ParkedCars/Parked1";
    static constexpr float kStreetX = -895.0f;
    static constexpr float kCrossZ = 123.0f;
    static constexpr float kHalfRoad = 5.5f;

    vec3 read(const std::string& what) {
        vec3 v(0.0f);
        std::sscanf(c(what).c_str(), "(%f, %f, %f)", &v.x, &v.y, &v.z);
        return v;
    }
    vec3 position() { return read(std::string("get ") + kCar + ".position"); }
    float yaw() { return read(std::string("get ") + kCar + ".eulerAngles").y; }
    float speed() { return std::stof(c(std::string("get ") + kCar + ".VehicleControl.speed")); }
    // Steers as a player does, tapping A or D to hold a heading, until `done` holds.
    bool holdHeading(float heading, const std::function<bool()>& done, float seconds) {
        std::string held;
        auto hold = [&](const std::string& key) {
            if (key == held) return;
            if (!held.empty()) c("key up " + held);
            if (!key.empty()) c("key down " + key);
            held = key;
        };
        bool reached = false;
        for (int i = 0; i < static_cast<int>(seconds * 6.0f) && !(reached = done()); ++i) {
            float off = deltaAngle(heading, yaw());
            hold(off > 4.0f ? "A" : off < -4.0f ? "D" : "");
            c("step 10");
        }
        hold("");
        return reached || done();
    }
    // Steps until `done` holds, `frames` at a time, for at most `seconds`.
    bool until(const std::function<bool()>& done, float seconds, int frames = 10) {
        for (int i = 0; i < static_cast<int>(seconds * 60.0f / frames); ++i) {
            if (done()) return true;
            c("step " + std::to_string(frames));
        }
        return done();
    }
};

TEST_F(CityStreetDriveTest, FromRestToSpeed100ThenARightTurnAtTheJunctionAStopAndAHandBrakeTurnWithTyreMarks) {
    ok("load GamePlay");
    ok("step 2");
    ok("press Canvas/LandingPanel/Panel/Ok");
    ok(std::string("set ") + kCar + ".AIVehicle.vehicleStatus Player");
    ok("advance 1");
    const vec3 start = position();
    ASSERT_NEAR(start.x, kStreetX + 5.7f, 1.0f) << "the car is where the street test expects it";

    // From rest to 100 along the street.
    ok("key down W");
    ASSERT_TRUE(until([&] { return speed() >= 100.0f; }, 15.0f)) << "speed " << speed();
    const float run = glm::length(position() - start);
    EXPECT_LT(run, 150.0f) << "a real hatchback reaches 100 km/h within about 150 m";
    EXPECT_NEAR(position().x, start.x, 1.5f) << "straight along the street";

    // Brake for the junction, then turn right into the cross street at a walking pace of throttle.
    ok("key up W");
    ok("key down S");
    ASSERT_TRUE(until([&] { return speed() < 25.0f; }, 6.0f));
    ok("key up S");
    ASSERT_LT(position().z, kCrossZ - 4.0f) << "stopped short of the junction's far side";
    ok("key down W");
    ASSERT_TRUE(until([&] { return position().z > kCrossZ - 14.0f; }, 10.0f));
    ok("key up W");
    ok("key down D");
    ASSERT_TRUE(until([&] { return std::abs(deltaAngle(yaw(), 90.0f)) < 12.0f; }, 8.0f)) << "yaw " << yaw();
    ok("key up D");
    ok("key down W");
    ASSERT_TRUE(holdHeading(90.0f, [&] { return position().x > kStreetX + 25.0f; }, 8.0f));
    const vec3 turned = position();
    EXPECT_LT(std::abs(turned.z - kCrossZ), kHalfRoad) << "the car is on the cross street, not beside it";
    EXPECT_NEAR(turned.y, start.y, 0.5f) << "on the road surface";

    // A stop.
    // The pedal brakes; near a standstill it would shift into reverse and back away, so it is let
    // go there, and with no throttle the brakes hold the car.
    ok("key up W");
    ok("key down S");
    ASSERT_TRUE(until([&] { return speed() < 6.0f; }, 8.0f, 1));
    ok("key up S");
    ASSERT_TRUE(until([&] { return speed() < 0.5f; }, 4.0f, 1));
    EXPECT_LT(std::abs(position().z - kCrossZ), kHalfRoad + 1.0f)
        << "stopped on the cross street";

    // A hand-brake turn along the cross street leaves marks.
    const int marksBefore = std::stoi(c("get Skidmarks.Skidmarks.numMarks"));
    ok("key down W");
    ok("advance 2");
    ok("key down Space");
    ok("key down D");
    ok("advance 0.8");
    ok("key up D");
    ok("key up Space");
    ok("key up W");
    EXPECT_GT(std::stoi(c("get Skidmarks.Skidmarks.numMarks")), marksBefore + 10) << "tyre marks in the slide";
}

}  // namespace
}  // namespace tobbin::testing

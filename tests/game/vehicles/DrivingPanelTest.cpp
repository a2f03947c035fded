// The driving panel of the game scene and a parked car of the city, driven as a player would:
// a finger on the panel's controls, the car handed over through the console.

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
    panel->setActive(true);
    ok("step 1");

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
    panel->setActive(false);
    ok("step 1");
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

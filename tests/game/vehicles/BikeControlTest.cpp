// The motorbike's driving model on the city's own bikes: the rider's lean into a turn, the
// wheelie while boosting, the body held upright (or on its back), reverse only from rest, the
// back tyre's grip under the hand brake, and bike data that cannot drive refused by name.

#include "game/vehicles/BikeControl.h"

#include "game/vehicles/GameControl.h"
#include "platform/input/Input.h"
#include "platform/physics/PhysicsScene.h"
#include "platform/physics/WheelCollider.h"

namespace tobbin::testing {
namespace {

class BikeControlTest : public PhysicsScene {
protected:
    void SetUp() override {
        PhysicsScene::SetUp();
        GameControl::clearSharedInputs();
        Input::reset();
        meshGround(40, 1200);
    }
    void TearDown() override {
        Input::reset();
        GameControl::clearSharedInputs();
        PhysicsScene::TearDown();
    }

    // A bike of the city ridden by the player with the keyboard.
    BikeControl& makeBike(const char* kind = "SportBike", vec3 at = {0, 1.0f, 0}, bool settle = true) {
        root = Runtime::get().instantiate(kind, at, quat(1, 0, 0, 0));
        EXPECT_NE(root, nullptr) << kind;
        body = root->getComponent<Rigidbody>();
        auto* bike = root->getComponent<BikeControl>();
        EXPECT_TRUE(bike && bike->ready()) << kind;
        root->getComponent<AIVehicle>()->vehicleStatus = VehicleStatus::Player;
        if (settle) run(1);  // on its wheels
        return *bike;
    }
    // Steps with the body carried straight ahead at `speed` (display unit), whatever the tyres do.
    void holdSpeed(float speed, int n) {
        for (int i = 0; i < n; ++i) {
            vec3 ahead = normalizedOrZero(projectOnPlane(root->transform().forward(), kUp));
            body->setVelocity(ahead * (speed / driving::kSpeedUnit));
            step();
        }
    }
    static void steps(int n) {
        for (int i = 0; i < n; ++i)
            step();
    }
    // The visible body's roll, −180 … 180 (positive: its right side up).
    float shownRoll(const BikeControl& bike) const {
        float r = bike.bikeSetting.MainBody->eulerAngles().z;
        return r > 180.0f ? r - 360.0f : r;
    }

    GameObject* root = nullptr;
    Rigidbody* body = nullptr;
};

TEST_F(BikeControlTest, FullLockLeansTheRiderByTheLockTimesTheTurnFromSpeedHundredAndHalfAtFifty) {
    struct Case {
        float speed;
        float lean;
    };
    for (Case c : {Case{100, -45}, Case{140, -45}, Case{50, -22.5f}}) {
        SCOPED_TRACE(c.speed);
        Runtime::get().reset();
        Input::reset();
        meshGround(40, 1200);
        BikeControl& bike = makeBike();
        Input::setAxis("btn_Scissor", 1);  // full lock to the right
        holdSpeed(c.speed, 150);
        EXPECT_NEAR(bike.MotorRotation, c.lean, 0.3f);
        EXPECT_NEAR(shownRoll(bike), c.lean, 1.0f) << "the visible body leans into the turn";
        float roll = root->transform().eulerAngles().z;
        EXPECT_NEAR(std::min(roll, 360.0f - roll), 0.0f, 0.5f) << "the physical body stays upright";
    }
}

TEST_F(BikeControlTest, BoostingRearsTheBikeUpFasterAtLowSpeedAndReleasingLowersItAt78APerSecond) {
    for (float speed : {52.0f, 100.0f}) {
        SCOPED_TRACE(speed);
        Runtime::get().reset();
        Input::reset();
        meshGround(40, 1200);
        BikeControl& bike = makeBike();
        bike.bikeSetting.automaticGear = false;
        bike.currentGear = 2;
        bike.NeutralGear = false;
        Input::pressKey("Left Shift", true);
        holdSpeed(speed, 3);  // the key lands, the boost arms and starts
        ASSERT_TRUE(bike.shifting);
        const float from = bike.Wheelie;
        holdSpeed(speed, 25);  // half a second
        const float rate = 30.0f * 50.0f / speed;
        EXPECT_NEAR((bike.Wheelie - from) / 0.5f, rate, 0.05f * rate);

        // The front wheel touches the road but counts as off it: its axle hangs at full droop.
        const BikeWheelComponent& front = bike.wheels[0];
        EXPECT_TRUE(front.collider->isGrounded());
        EXPECT_FLOAT_EQ(front.axle->localPosition().y, front.startPos.y - bike.bikeWheels.setting.Distance);
        EXPECT_GT(bike.wheels[1].axle->localPosition().y, bike.wheels[1].startPos.y - bike.bikeWheels.setting.Distance)
            << "the back wheel stays on its suspension";

        holdSpeed(speed, 150);
        EXPECT_FLOAT_EQ(bike.Wheelie, bike.bikeSetting.maxWheelie) << "it rises to its limit and stays there";
        float pitch = bike.bikeSetting.MainBody->localEulerAngles().x;
        EXPECT_NEAR(360.0f - pitch, 40.0f, 0.5f) << "the visible body rears up";

        Input::pressKey("Left Shift", false);
        holdSpeed(speed, 2);
        ASSERT_FALSE(bike.shifting);
        const float top = bike.Wheelie;
        holdSpeed(speed, 10);  // 0.2 s
        EXPECT_NEAR(top - bike.Wheelie, 78.0f * 0.2f, 0.2f);
    }
}

TEST_F(BikeControlTest, ABikeRolledPastNinetyIsHeldOnItsBackAndOneShortOfItIsRighted) {
    struct Case {
        float roll;
        float held;
    };
    for (Case c : {Case{60, 0}, Case{-70, 0}, Case{120, 180}, Case{250, 180}}) {
        SCOPED_TRACE(c.roll);
        Runtime::get().reset();
        Input::reset();
        // High in the air, where nothing but the model turns it.
        BikeControl& bike = makeBike("Scooter", {0, 60.0f, 0}, false);
        body->setRotation(eulerToQuat(vec3(0, 30, c.roll)));
        steps(3);
        EXPECT_NEAR(bike.flipRotate, c.held, 1e-3f);
        EXPECT_NEAR(std::abs(deltaAngle(root->transform().eulerAngles().z, c.held)), 0.0f, 0.5f);
        EXPECT_NEAR(root->transform().eulerAngles().y, 30.0f, 0.5f) << "its heading is kept";
    }
}

TEST_F(BikeControlTest, PullingBackShiftsToReverseOnlyBelowSpeedOneAndThenRidesBackwards) {
    BikeControl& bike = makeBike();
    Input::setAxis("Vertical", 1);
    run(1);
    ASSERT_GE(bike.currentGear, 1);
    ASSERT_GT(bike.speed, 5.0f);
    Input::setAxis("Vertical", -1);
    float speedAtShift = -1.0f;
    bool firstBelowFive = false;  // where a car would already have shifted
    for (int i = 0; i < 400 && speedAtShift < 0.0f; ++i) {
        step();
        if (bike.currentGear == 0) speedAtShift = bike.speed;
        if (bike.currentGear == 1 && bike.speed < 5.0f && bike.speed >= 1.0f) firstBelowFive = true;
    }
    ASSERT_GE(speedAtShift, 0.0f) << "it came to rest and shifted";
    EXPECT_LT(speedAtShift, 1.0f);
    EXPECT_TRUE(firstBelowFive) << "it braked on in first below speed 5";
    run(3);
    EXPECT_TRUE(bike.Backward);
    EXPECT_LT(glm::dot(body->velocity(), root->transform().forward()), -1.0f) << "the pulled-back throttle rides backwards";
}

// The back tyre's stiffness divides by the slip: it must stay finite and positive whatever the
// controls, and the slip heads for slipBrake only with the hand brake and forward throttle.
TEST_F(BikeControlTest, TheHandBrakeLoosensTheBackTyreOnlyWithThrottleAndNeverLeavesItWithoutGrip) {
    struct Case {
        const char* what;
        float throttle;
        bool riding;  // in first gear at speed when the hand brake goes on, else from the first step
        bool loosens;
    };
    for (Case c : {Case{"held from the first step", 0, false, false}, Case{"pulled back", -1, true, false},
                   Case{"with throttle", 1, true, true}}) {
        SCOPED_TRACE(c.what);
        Runtime::get().reset();
        Input::reset();
        meshGround(40, 1200);
        BikeControl& bike = makeBike("SportBike", {0, 1.0f, 0}, c.riding);
        if (c.riding) {
            Input::setAxis("Vertical", 1);
            run(2);
            ASSERT_GT(bike.speed, 10.0f);
        }
        Input::pressButton("Jump", true);
        Input::setAxis("Vertical", c.throttle);
        float most = 0.0f;
        for (int i = 0; i < 150; ++i) {
            step();
            const WheelCollider& back = *bike.wheels[1].collider;
            ASSERT_TRUE(std::isfinite(back.forwardFriction.stiffness)) << "step " << i;
            ASSERT_GT(back.forwardFriction.stiffness, 0.0f) << "step " << i;
            ASSERT_LE(back.forwardFriction.stiffness, bike.bikeSetting.stiffness / BikeControl::kMinGripDivisor);
            EXPECT_FLOAT_EQ(back.sidewaysFriction.stiffness, back.forwardFriction.stiffness);
            // At rest in reverse the pulled-back throttle drives: only the braking counts.
            if (c.riding && bike.currentGear > 0) most = std::max(most, bike.slip);
        }
        EXPECT_EQ(bike.wheels[0].collider->forwardFriction.stiffness, bike.bikeSetting.stiffness) << "the front tyre keeps its grip";
        if (c.loosens) {
            EXPECT_GT(most, 1.3f) << "the slip heads for slipBrake";
        } else if (c.riding) {
            EXPECT_LE(most, 1.0f) << "pulling back brakes; it never heads for slipBrake";
        }
        EXPECT_TRUE(std::isfinite(root->transform().position().y));
        Input::reset();
    }
}

TEST_F(BikeControlTest, BikeDataThatCannotDriveIsRefusedByNameAndTheBikeStaysParked) {
    struct Case {
        const char* what;
        std::function<void(BikeControl&)> edit;
        const char* message;
    } cases[] = {
        {"no front wheel", [](BikeControl& b) { b.bikeWheels.wheels.wheelFront.reset(); }, "bikeWheels.wheels.wheelFront is not set"},
        {"one gear", [](BikeControl& b) { b.bikeSetting.gears = {-10}; }, "bikeSetting.gears needs"},
        {"no steering lock", [](BikeControl& b) { b.bikeSetting.maxSteerAngle = 0; }, "bikeSetting.maxSteerAngle must be above 0"},
        {"no torque curve", [](BikeControl& b) { b.efficiencyTable.clear(); }, "efficiencyTable is empty"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Runtime::get().reset();
        Log::clear();
        meshGround(40, 1200);
        // Broken while the bike is inactive, before it builds its wheels.
        GameObject& holder = object("Lot", {0, 0, 0});
        holder.setActive(false);
        GameObject* bikeRoot = Runtime::get().instantiate("Scooter", {0, 1.0f, 0}, quat(1, 0, 0, 0), &holder);
        ASSERT_NE(bikeRoot, nullptr);
        auto& bike = *bikeRoot->getComponent<BikeControl>();
        c.edit(bike);
        holder.setActive(true);
        EXPECT_TRUE(Log::contains(c.message)) << c.what;
        EXPECT_FALSE(bike.ready());
        EXPECT_TRUE(bike.wheels.empty());
        bikeRoot->getComponent<AIVehicle>()->vehicleStatus = VehicleStatus::Player;
        Input::setAxis("Vertical", 1);
        run(0.5f);  // the frame goes on
        Input::setAxis("Vertical", 0);
    }
}

}  // namespace
}  // namespace tobbin::testing

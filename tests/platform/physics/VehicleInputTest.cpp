/*
 * Checks the chain from a car's driver to its wheels: a driver writes VehicleDriverInput, the
 * model receives those controls in drive() and sets torque, brake and steering on the wheels, and
 * the physics step then turns them. TestDriver and TestModel stand at the two ends and both write
 * to callLog(), so a test can check the order within one step. A cart is built on the ground with
 * four wheels, with or without the input component, and has to be built again after each SetUp().
 */
#include "platform/core/Registration.h"
#include "platform/physics/PhysicsScene.h"
#include "platform/physics/VehicleModel.h"
#include "platform/physics/WheelCollider.h"

namespace tobbin::testing {

// Every call of the fixed step, in order, across the test's components.
std::vector<std::string>& callLog() {
    static std::vector<std::string> log;
    return log;
}

// A driver that writes its controls in fixedUpdate, as the traffic driver will.
class TestDriver : public Component {
public:
    VehicleInput wanted;
    // Copies the wanted controls at every fixed step. The object must have a VehicleDriverInput,
    // as the result is used unchecked.
    void fixedUpdate() override {
        callLog().push_back("driver");
        gameObject().getComponent<VehicleDriverInput>()->input = wanted;
    }
};

// The smallest driving model: throttle to torque on every wheel, steer to the front angle.
class TestModel : public VehicleModel {
public:
    // Filled by cart() with the front pair first, which the steering in drive() relies on.
    std::vector<WheelCollider*> wheels;
    // The controls as they reached the model, after clamping, from the latest call.
    VehicleInput seen;
    int drives = 0;
    void drive(const VehicleInput& input, float) override {
        callLog().push_back("model");
        seen = input;
        drives++;
        for (size_t i = 0; i < wheels.size(); ++i) {
            // Torque follows the sign of the throttle: 1 gives 1500, and -0.25 gives -375, which
            // drives backwards.
            wheels[i]->motorTorque = 1500.0f * input.throttle;
            wheels[i]->brakeTorque = 8000.0f * input.brake;
            wheels[i]->steerAngle = i < 2 ? 25.0f * input.steer : 0.0f;
        }
    }
};

TOBBIN_REGISTER(TestDriver) {}
TOBBIN_REGISTER(TestModel) {}

namespace {

class VehicleInputTest : public PhysicsScene {
protected:
    struct Cart {
        GameObject* root;
        TestModel* model;
        std::vector<WheelCollider*> wheels;
    };
    Cart cart(bool withInput = true) {
        ground();
        Cart c;
        c.root = &box("Cart", {0, 1.0f, 0}, {1.6f, 0.4f, 3.0f});
        body(*c.root, 800);
        // The front wheels, at z = 1.2, come first because TestModel steers the wheels with index
        // 0 and 1.
        for (vec3 p : {vec3(0.7f, -0.3f, 1.2f), vec3(-0.7f, -0.3f, 1.2f), vec3(0.7f, -0.3f, -1.2f),
                       vec3(-0.7f, -0.3f, -1.2f)}) {
            // p is relative to the cart, while object() takes a world position, so the cart's
            // height of 1 is added: -0.3 becomes 0.7.
            auto& w = object("WheelCollider", p + vec3(0, 1.0f, 0), c.root).addComponent<WheelCollider>();
            w.radius = 0.35f;
            w.suspensionDistance = 0.2f;
            c.wheels.push_back(&w);
        }
        if (withInput) c.root->addComponent<VehicleDriverInput>();
        c.model = &c.root->addComponent<TestModel>();
        c.model->wheels = c.wheels;
        return c;
    }
};

TEST_F(VehicleInputTest, DriverThenModelThenPhysicsInOneFixedStep) {
    Cart c = cart();
    run(1);  // settle
    // Added after the model and yet expected to run before it, so the order cannot come from the
    // order of adding.
    auto& driver = c.root->addComponent<TestDriver>();
    driver.wanted.throttle = 1;
    // Drops the model's entries from the second of settling, so that index 0 is the first call of
    // the next step.
    callLog().clear();
    step();
    ASSERT_GE(callLog().size(), 2u);
    EXPECT_EQ(callLog()[0], "driver");
    EXPECT_EQ(callLog()[1], "model") << "the model reads what the driver wrote in the same step";
    EXPECT_EQ(c.wheels[0]->motorTorque, 1500.0f);
    EXPECT_GT(c.wheels[0]->rpm(), 0.0f) << "the physics step of that same step turned the wheel";
    run(3);
    EXPECT_GT(c.root->transform().position().z, 3.0f) << "the cart drove forwards";
}

TEST_F(VehicleInputTest, ModelsReadTheControlsClampedAndZeroWithoutADriver) {
    struct Case {
        const char* name;
        VehicleInput written;
        float steer, throttle, brake;
    };
    // Steer and throttle run from -1 to 1, brake from 0 to 1, so a brake of -2 becomes 0. NaN
    // counts as 0, while infinity is clamped to the end of the range, 1.
    const std::vector<Case> cases = {
        {"in range", {0.5f, -0.25f, 0.75f, true, true}, 0.5f, -0.25f, 0.75f},
        {"past the ends", {-3, 7, -2, false, false}, -1, 1, 0},
        {"not numbers", {NAN, INFINITY, NAN, false, false}, 0, 1, 0},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        SetUp();
        Cart c = cart();
        // Written raw: the limits are applied on the way to the model.
        c.root->getComponent<VehicleDriverInput>()->input = k.written;
        step();
        EXPECT_EQ(c.model->seen.steer, k.steer);
        EXPECT_EQ(c.model->seen.throttle, k.throttle);
        EXPECT_EQ(c.model->seen.brake, k.brake);
        EXPECT_EQ(c.model->seen.handBrake, k.written.handBrake);
        EXPECT_EQ(c.model->seen.boost, k.written.boost);
    }
    SetUp();
    // No input component at all; the model must still be called, with zero controls.
    Cart parked = cart(false);
    step();
    EXPECT_EQ(parked.model->drives, 1) << "a car nobody drives still runs its model";
    EXPECT_EQ(parked.model->seen.throttle, 0.0f);
}

TEST_F(VehicleInputTest, TheControlsAreFieldsTheConsoleCanSet) {
    Cart c = cart();
    const TypeInfo* type = TypeInfo::find("VehicleDriverInput");
    ASSERT_NE(type, nullptr);
    auto* driver = c.root->getComponent<VehicleDriverInput>();
    type->field("throttle")->set(driver, Value(0.5));
    type->field("handBrake")->set(driver, Value(true));
    step();
    EXPECT_EQ(c.model->seen.throttle, 0.5f);
    EXPECT_TRUE(c.model->seen.handBrake);
    // A model switched off is not driven.
    c.model->setEnabled(false);
    step();
    // Still 1 from the step before the switch: a disabled model gets no call.
    EXPECT_EQ(c.model->drives, 1);
}

}  // namespace
}  // namespace tobbin::testing

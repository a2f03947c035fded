/*
 * Drives whole cars, built in code or loaded from templates, by holding input axes and buttons
 * while physics steps run, and then reads gear, speed, wheel torque, grip and skid marks from the
 * driving model. A car is put together while inactive and woken once its data is in place, because
 * waking is when the model accepts the data or parks the car. Keyboard input reaches the model
 * directly, while touch control goes through GameControl's shared values. Input and those values
 * are static and outlive a scene, so the tests clear them around their runs.
 */
#include "game/vehicles/VehicleControl.h"

#include "game/vehicles/GameControl.h"
#include "game/vehicles/Skidmarks.h"
#include "platform/core/Assets.h"
#include "platform/render/Mesh.h"
#include "platform/render/MeshFilter.h"
#include "platform/input/Input.h"
#include "platform/physics/PhysicsScene.h"
#include "platform/physics/WheelCollider.h"

namespace tobbin::testing {
namespace {

// A hatchback-sized car with the driving model's default tuning on a large flat ground.
class VehicleControlTest : public PhysicsScene {
public:
    void SetUp() override {
        PhysicsScene::SetUp();
        // A throttle or button left over from an earlier test would otherwise drive this test's
        // car.
        GameControl::clearSharedInputs();
        Input::reset();
    }
    void TearDown() override {
        // Runs even when a fatal assertion ends a test early, so a key still held at that point
        // does not reach the next test.
        Input::reset();
        GameControl::clearSharedInputs();
        PhysicsScene::TearDown();
    }

    struct Car {
        GameObject* root = nullptr;
        Rigidbody* body = nullptr;
        AIVehicle* ai = nullptr;
        VehicleControl* model = nullptr;
        // Follows the order of the model's wheel list, in which the tests take 2 and 3 as the back
        // pair. A parked car has an empty list, and at() then throws instead of reading past it.
        WheelCollider& wheel(size_t i) const { return *model->wheels.at(i).collider; }
        // Signed, so reversing reads as negative. It is in the body's velocity units, not those of
        // the model's speed, which is larger by kSpeedUnit.
        float forwardSpeed() const { return glm::dot(body->velocity(), root->transform().forward()); }
    };

    // `edit` runs before the car wakes, so it can change or break the car's data.
    Car makeCar(const vec3& at = {0, 1.2f, 0}, VehicleStatus status = VehicleStatus::Player,
                const std::function<void(Car&)>& edit = {}, bool withGround = true) {
        // Tests that place several cars or lay their own ground pass false, so that the ground is
        // not laid twice.
        if (withGround) meshGround(40, 1200);
        Car car;
        car.root = &object("Car", at);
        car.root->setActive(false);
        car.root->addComponent<BoxCollider>().setSize({1.8f, 0.5f, 4.0f});
        car.body = &body(*car.root, 1200);
        car.ai = &car.root->addComponent<AIVehicle>();
        car.ai->vehicleStatus = status;
        car.model = &car.root->addComponent<VehicleControl>();
        const char* names[4] = {"WheelFR", "WheelFL", "WheelBR", "WheelBL"};
        const vec3 places[4] = {{0.8f, -0.3f, 1.4f}, {-0.8f, -0.3f, 1.4f}, {0.8f, -0.3f, -1.4f}, {-0.8f, -0.3f, -1.4f}};
        // The names, places and slots share one index, so the three arrays must stay in the same
        // order. The car faces +z: the front wheels lie at z 1.4 and the right ones at x 0.8.
        Ref<Transform>* slots[4] = {&car.model->carWheels.wheels.frontRight, &car.model->carWheels.wheels.frontLeft,
                                    &car.model->carWheels.wheels.backRight, &car.model->carWheels.wheels.backLeft};
        for (int i = 0; i < 4; ++i) {
            GameObject& w = object(names[i], at + places[i], car.root);
            *slots[i] = Ref<Transform>(&w.transform());
        }
        // Comes after the wheel slots are filled; any earlier, a slot cleared by the edit would be
        // filled again.
        if (edit) edit(car);
        car.root->setActive(true);
        return car;
    }
    static void steps(int n) {
        for (int i = 0; i < n; ++i)
            step();
    }
    // Holds the keyboard throttle (axis "Vertical") at `v` through the input feed.
    static void throttle(float v) { Input::setAxis("Vertical", v); }
};

TEST_F(VehicleControlTest, TheFirstThrottleShiftsIntoFirstAndPullingBackAtRestShiftsToReverse) {
    Car car = makeCar();
    steps(100);  // settle; more than the first shift delay
    // Gear 0 is reverse, so a fresh car already sits in it and the first forward throttle has to
    // shift up.
    EXPECT_EQ(car.model->currentGear, 0);
    EXPECT_FALSE(car.model->NeutralGear) << "an automatic gearbox starts out of neutral";
    throttle(1);
    step();
    EXPECT_EQ(car.model->currentGear, 1);
    // Three steps are well inside the shift delay, so the pull back that follows must be ignored.
    // The 60 steps after it outlast the delay, and the held axis then gets its shift without a new
    // press.
    steps(3);
    throttle(-1);
    step();
    EXPECT_EQ(car.model->currentGear, 1) << "a change inside the shift delay does nothing";
    steps(60);
    EXPECT_EQ(car.model->currentGear, 0) << "pulling back below speed 5 shifts into reverse";
}

TEST_F(VehicleControlTest, ReverseAtRestDrivesBackwardsAndTheReverseLimitHolds) {
    Car car = makeCar();
    steps(60);
    throttle(-1);
    // Fifty steps make a second, so this is twelve seconds, long enough for the car to settle at
    // its reverse limit.
    steps(600);
    EXPECT_EQ(car.model->currentGear, 0);
    EXPECT_TRUE(car.model->Backward);
    EXPECT_LT(car.forwardSpeed(), -5.0f) << "the inverted throttle drives backwards";
    EXPECT_LT(car.model->speed, car.model->carSetting.LimitBackwardSpeed + 5.0f)
        << "reverse tops out at its limit, below the Backward threshold of 100";
}

TEST_F(VehicleControlTest, BrakesHoldAtRestLimitSpeedAndTheHandBrakeLocksOnlyTheBackWheels) {
    Car car = makeCar();
    steps(60);
    for (size_t i = 0; i < 4; ++i)
        EXPECT_FLOAT_EQ(car.wheel(i).brakeTorque, VehicleControl::kHoldBrake) << "no throttle holds the car, wheel " << i;

    throttle(1);
    steps(200);
    // The car has to be rolling fast here, or the difference between locked back wheels and
    // rolling front ones would show nothing.
    ASSERT_GT(car.model->speed, 30.0f);
    Input::pressButton("Jump", true);
    steps(2);  // the press lands in the frame's input step, after that frame's physics steps
    EXPECT_FLOAT_EQ(car.wheel(2).brakeTorque, car.model->carSetting.brakePower);
    EXPECT_FLOAT_EQ(car.wheel(3).brakeTorque, car.model->carSetting.brakePower);
    EXPECT_LT(car.wheel(0).brakeTorque, car.model->carSetting.brakePower) << "the front wheels roll on";
    EXPECT_LT(car.wheel(1).brakeTorque, car.model->carSetting.brakePower);
    EXPECT_TRUE(std::isfinite(car.wheel(2).forwardFriction.stiffness));
    Input::pressButton("Jump", false);

    // Held above the top speed: the drive wheels get no torque and the over-speed brake.
    for (int i = 0; i < 20; ++i) {
        // The velocity is forced before each step because the over-speed brake would pull the car
        // back under its limit. The value 230 is in the model's units and is divided into the
        // body's, about 85 m/s. The throttle is still held at 1, so the missing torque comes from
        // the speed and not from a released pedal.
        car.body->setVelocity(car.root->transform().forward() * (230.0f / VehicleControl::kSpeedUnit));
        step();
    }
    for (size_t i = 0; i < 4; ++i) {
        EXPECT_FLOAT_EQ(car.wheel(i).motorTorque, 0.0f) << "wheel " << i;
        EXPECT_FLOAT_EQ(car.wheel(i).brakeTorque, VehicleControl::kOverSpeedBrake) << "wheel " << i;
    }
}

TEST_F(VehicleControlTest, TheRevLimiterDropsTheEngineTo5200) {
    Car car = makeCar();
    steps(10);
    // Written straight into the model, so the limiter is tested without revving the engine up; a
    // single step must bring it down.
    car.model->motorRPM = 5800;
    step();
    EXPECT_FLOAT_EQ(car.model->motorRPM, VehicleControl::kRevLimited);
}

TEST_F(VehicleControlTest, AHandBrakeOnTheFirstStepGivesFiniteGrip) {
    // The button goes down inside the edit, before the car wakes, so the brake is on from the
    // start instead of after the car has settled.
    Car car = makeCar({0, 1.2f, 0}, VehicleStatus::Player, [](Car&) { Input::pressButton("Jump", true); });
    step();
    for (size_t i = 0; i < 4; ++i) {
        EXPECT_TRUE(std::isfinite(car.wheel(i).forwardFriction.stiffness)) << i;
        EXPECT_TRUE(std::isfinite(car.wheel(i).sidewaysFriction.stiffness)) << i;
    }
    // A NaN in the grip would spread through the tyre forces into the body's position, so a second
    // of further steps would show it there.
    steps(50);
    EXPECT_TRUE(std::isfinite(car.root->transform().position().y));
}

TEST_F(VehicleControlTest, ACarThatHitsAnotherLoosensItsTyresAndTheGripComesBackOverAHundredSteps) {
    meshGround(40, 1200);
    // The centres are 7 m apart and each car is 4 m long, which leaves a gap of 3 m. At 15 m/s and
    // 0.02 s a step that closes in about ten steps, well within the hundred allowed.
    Car standing = makeCar({0, 1.2f, 7}, VehicleStatus::EmptyOn, {}, false);
    Car moving = makeCar({0, 1.2f, 0}, VehicleStatus::EmptyOn, {}, false);
    steps(60);
    int contact = -1;
    for (int i = 0; i < 100 && contact < 0; ++i) {
        moving.body->setVelocity({0, 0, 15});  // driven at it at 15, whatever the tyres do
        step();
        if (standing.model->slip2 > 5.0f) contact = i;
    }
    ASSERT_GE(contact, 0) << "the cars met";
    // The looseness falls from 10 to 0 in a hundred steps, about 0.1 a step. The tolerance covers
    // one such step before the reading, and the 101 steps further down leave one to spare.
    EXPECT_NEAR(standing.model->slip2, 10.0f, 0.15f) << "a meeting at 15 is clamped to 10";
    // The cars may stay in touch (which holds it at 2); part them and let it decay.
    moving.root->transform().setPosition({30, 1.2f, 0});
    moving.body->setVelocity(vec3(0));
    steps(101);
    EXPECT_FLOAT_EQ(standing.model->slip2, 0.0f);
}

TEST_F(VehicleControlTest, WaterRestartsTheLevelOnlyForTheCarTheHeroDrives) {
    meshGround(40, 1200);
    // Like the city's, the water is a trigger volume the car falls into.
    GameObject& water = box("Pond", {0, -1, 0}, {40, 4, 40});
    water.getComponent<BoxCollider>()->setIsTrigger(true);
    water.setTag("Water");
    // The pond is centred at y -1 and is 4 high, so its surface lies at y 1, and a car dropped
    // from y 3 falls into it.
    makeCar({0, 3, 0}, VehicleStatus::AI, {}, false);
    run(4);
    EXPECT_FALSE(Log::contains("reload")) << "a traffic car in the water must not restart the run";
    EXPECT_EQ(Runtime::get().scene().findByPath("Car"), nullptr) << "it sank and went";

    makeCar({5, 3, 0}, VehicleStatus::Player, {}, false);
    run(1);
    // This world was built in code and has no scene file to load again, so the request shows up as
    // this log line instead of wiping the test's objects.
    EXPECT_TRUE(Log::contains("reload: no scene file is loaded")) << "the driven car restarts the level";
}

struct BadCar {
    const char* what;
    std::function<void(VehicleControlTest::Car&)> edit;
    const char* message;
    bool parked;  // the driving model refuses the car (else the part refuses the value)
};

TEST_F(VehicleControlTest, BadCarDataIsRefusedNamingTheFieldAndTheGameGoesOn) {
    const BadCar cases[] = {
        {"no wheel models", [](auto& c) { c.model->carWheels.wheels = {}; }, "carWheels.wheels.frontRight is not set", true},
        {"three wheels", [](auto& c) { c.model->carWheels.wheels.backLeft.reset(); }, "carWheels.wheels.backLeft is not set", true},
        {"no torque curve", [](auto& c) { c.model->efficiencyTable.clear(); }, "efficiencyTable is empty", true},
        {"no gears", [](auto& c) { c.model->carSetting.gears = {-10}; }, "carSetting.gears needs", true},
        {"zero mass", [](auto& c) { c.body->setMass(0); }, "Rigidbody on 'Car': mass 0 must be a positive number", false},
    };
    for (const BadCar& bad : cases) {
        // A new world and an empty log for each case, so the message found can come from this car
        // alone.
        Runtime::get().reset();
        Log::clear();
        Car car = makeCar({0, 1.2f, 0}, VehicleStatus::Player, bad.edit);
        EXPECT_TRUE(Log::contains(bad.message)) << bad.what;
        // The zero mass is the one case that stays ready: the Rigidbody turns the value down
        // itself, and the driving model still accepts the car.
        EXPECT_EQ(!car.model->ready(), bad.parked) << bad.what;
        EXPECT_EQ(car.model->wheels.empty(), bad.parked) << bad.what;
        throttle(1);
        steps(20);  // a refused car stands still and the frame goes on
        throttle(0);
    }
}

// A car template as the city's are laid out, small enough to break one field at a time.
std::string carTemplate(const std::string& name, const std::string& body, const std::string& wheels,
                        const std::string& control = "") {
    std::string slots, children;
    for (const char* w : {"frontRight", "frontLeft", "backRight", "backLeft"}) {
        // A wheel missing from the list gets neither a slot nor a child object, which is how the
        // three-wheeled car is made.
        if (wheels.find(w) == std::string::npos) continue;
        // The path starts with the template's own name, for example "CarGood/frontRight", although
        // the scene places the car under another name.
        slots += str(slots.empty() ? "" : ", ", "\"", w, "\": \"", name, "/", w, "\"");
        // The position is read off the wheel's name: frontLeft has no "Right" and starts with f,
        // so it lands at -0.8, -0.3, 1.4.
        const std::string side(w);
        children += str(", {\"name\": \"", w, "\", \"position\": [", side.find("Right") != std::string::npos ? "0.8" : "-0.8",
                        ", -0.3, ", side[0] == 'f' ? "1.4" : "-1.4", "]}");
    }
    // The body and control texts are pasted in as raw JSON, so control must bring its own leading
    // comma. The last part uses the delimiter j because "Collision (1)" contains a bracket
    // followed by a quote, which would end a plain raw string.
    return str(R"({"name": ")", name, R"(", "components": [)", R"({"type": "Rigidbody", )", body, "}, ",
               R"({"type": "AIVehicle", "vehicleStatus": "Player"}, )",
               R"({"type": "VehicleControl", "carWheels": {"wheels": {)", slots, "}}", control, "}], ",
               R"j("children": [{"name": "Collision (1)", "components": [{"type": "BoxCollider", "size": [1.8, 0.5, 4]}]})j",
               children, "]}");
}

// Broken car data in the templates a scene places (and renames): each is refused as it loads
// with a line naming the template and the field, that car stays parked, and the rest of the
// scene (a good car) drives on.
TEST_F(VehicleControlTest, BadCarTemplatesAreRefusedNamingTheTemplateAndTheFieldAndTheSceneGoesOn) {
    TempDir dir;
    Assets::setRoot(dir.path());
    const std::string all = "frontRight frontLeft backRight backLeft";
    // A mass of 0 leaves two lines here: the body refuses it and stands at 1, and the model then
    // finds 1 too light. So this car is parked, unlike the one built in code, whose body was given
    // 1200 first.
    struct Case {
        const char* name;
        std::string json;
        std::vector<std::string> said;
    } cases[] = {
        {"CarNoWheels", carTemplate("CarNoWheels", R"("mass": 1200)", ""),
         {"(template CarNoWheels): carWheels.wheels.frontRight is not set"}},
        {"CarThreeWheels", carTemplate("CarThreeWheels", R"("mass": 1200)", "frontRight frontLeft backRight"),
         {"(template CarThreeWheels): carWheels.wheels.backLeft is not set"}},
        {"CarNoTorqueCurve", carTemplate("CarNoTorqueCurve", R"("mass": 1200)", all, R"(, "efficiencyTable": [])"),
         {"(template CarNoTorqueCurve): efficiencyTable is empty"}},
        {"CarZeroMass", carTemplate("CarZeroMass", R"("mass": 0)", all),
         {"Rigidbody on 'CarZeroMass': mass 0 must be a positive number",
          "(template CarZeroMass): Rigidbody.mass 1 is too light for a car"}},
        {"CarWheelList", carTemplate("CarWheelList", R"("mass": 1200)", all, R"(, "wheels": [{}, {}, {}])"),
         {"(template CarWheelList): wheels holds 3 entries"}},
        {"CarGood", carTemplate("CarGood", R"("mass": 1200)", all), {}},
    };
    std::string objects = R"({"name": "Ground", "position": [0, -0.5, 0], "components": [{"type": "BoxCollider", "size": [400, 1, 400]}]})";
    int i = 0;
    for (const Case& c : cases) {
        dir.write(str("templates/", c.name, ".json"), c.json);
        // The cars stand 8 m apart and are 1.8 m wide, so the one that drives off does not touch
        // its parked neighbours.
        objects += str(R"(, {"name": "Parked)", i, R"(", "template": ")", c.name, R"(", "position": [)", 8 * i, ", 1.2, 0]}");
        ++i;
    }
    dir.write("scenes/Lot.json", str(R"({"objects": [)", objects, "]}"));
    Log::clear();
    ASSERT_TRUE(Runtime::get().loadScene("Lot"));
    for (const Case& c : cases)
        for (const std::string& line : c.said)
            EXPECT_TRUE(Log::contains(line)) << c.name << ": " << line;

    // Every template has the Player status, so this one axis reaches all the cars, and a broken
    // one stands still because it was refused, not because nobody drives it.
    throttle(1);
    run(3);
    throttle(0);
    Scene& scene = Runtime::get().scene();
    for (int k = 0; k < i; ++k) {
        GameObject* car = scene.findByPath(str("Parked", k));
        ASSERT_NE(car, nullptr);
        auto* model = car->getComponent<VehicleControl>();
        // Relies on the good car being the last entry in the cases; a new broken car has to go in
        // before it.
        const bool good = k == i - 1;
        EXPECT_EQ(model->ready(), good) << cases[k].name;
        // Comparing with good checks both directions: the good car must pass speed 20 and the
        // others must not.
        EXPECT_EQ(model->speed > 20.0f, good) << cases[k].name << " at speed " << model->speed;
    }
    // Drops the override before the temporary directory goes out of scope, so later tests find the
    // normal assets again.
    Assets::setRoot(std::nullopt);
}

TEST_F(VehicleControlTest, TouchControlsDriveThroughTheSharedValues) {
    Car car = makeCar();
    GameObject& bridge = object("GameControl", {0, 0, 0});
    auto& control = bridge.addComponent<GameControl>();
    control.controlMode = ControlMode::touch;
    steps(60);
    Input::pressKey("W", true);
    Input::pressKey("S", true);
    step();
    EXPECT_FLOAT_EQ(GameControl::accelFwd, 1.0f);
    EXPECT_FLOAT_EQ(GameControl::accelBack, -1.0f);
    steps(150);
    EXPECT_GT(car.forwardSpeed(), 3.0f) << "W and S together: the forward throttle wins";

    Input::pressKey("D", true);
    // D gets a step of its own before A, so the two presses arrive in a known order and the later
    // one decides the steering.
    step();
    Input::pressKey("A", true);
    step();
    EXPECT_FLOAT_EQ(GameControl::steerAmount, -1.0f);
    Input::pressKey("A", false);
    step();
    EXPECT_FLOAT_EQ(GameControl::steerAmount, 0.0f) << "releasing A with D held leaves the steering at 0";
    EXPECT_LE(std::abs(car.model->steer), 1.0f);
}

TEST_F(VehicleControlTest, TheSharedDrivingInputsAreClearedWhenTheLevelStarts) {
    // Values as a previous level could leave them. The checks follow addComponent with no step
    // between, so the clearing has to happen as the component wakes, not in its first frame.
    GameControl::accelFwd = 1;
    GameControl::steerAmount = -1;
    GameControl::brake = true;
    GameControl::driving = true;
    object("GameControl", {0, 0, 0}).addComponent<GameControl>();
    EXPECT_FLOAT_EQ(GameControl::accelFwd, 0.0f);
    EXPECT_FLOAT_EQ(GameControl::steerAmount, 0.0f);
    EXPECT_FALSE(GameControl::brake);
    EXPECT_FALSE(GameControl::driving);
}

TEST_F(VehicleControlTest, FromRestTheCarReachesSpeed100LikeARealHatchbackAndBrakesToAStop) {
    Car car = makeCar();
    steps(60);
    const float startZ = car.root->transform().position().z;
    throttle(1);
    // Stays at -1 if the speed is not reached, which both keeps the loop running and fails the
    // assertion after it.
    int stepsTo100 = -1;
    for (int i = 0; i < 3000 && stepsTo100 < 0; ++i) {
        step();
        if (car.model->speed >= 100.0f) stepsTo100 = i;
    }
    ASSERT_GE(stepsTo100, 0) << "speed 100 reached within a minute";
    const float distance = car.root->transform().position().z - startZ;
    // Speed 100 is 37 m/s (133 km/h): a small hatchback gets there within some 400 m.
    EXPECT_LT(distance, 400.0f);
    // An up vector with y 0.98 is a tilt of about 11 degrees, so this allows some body roll but no
    // car on its side.
    EXPECT_GT(car.root->transform().up().y, 0.98f) << "stays on its wheels";
    EXPECT_NEAR(car.root->transform().position().x, 0.0f, 2.0f) << "runs straight";

    // Pulling back brakes the car to a stop (held on, it would then reverse).
    throttle(-1);
    // The lowest speed is tracked because the held axis goes on into reverse after the stop, so
    // the speed at the end of the loop would say nothing about the braking.
    float slowest = car.model->speed;
    for (int i = 0; i < 300; ++i) {
        step();
        slowest = std::min(slowest, car.model->speed);
    }
    EXPECT_LT(slowest, 1.0f);
}

TEST_F(VehicleControlTest, AHandBrakeTurnAtSpeedLeavesSkidMarksAsStrongAsTheSlide) {
    Car car = makeCar();
    GameObject& marksObject = object("Skidmarks", {0, 0, 0});
    marksObject.setActive(false);
    marksObject.addComponent<MeshFilter>();
    auto& marks = marksObject.addComponent<Skidmarks>();
    marksObject.setActive(true);
    frames(1);  // the first rebuild gives every wheel its emitter
    for (const WheelComponent& w : car.model->wheels)
        ASSERT_NE(w.collider->gameObject().getComponent<WheelSkidmarks>(), nullptr);
    // A car that arrives later (traffic spawned on the way) is given its emitters as it builds.
    Car late = makeCar({-40, 1.2f, 0}, VehicleStatus::EmptyOff, {}, false);
    for (const WheelComponent& w : late.model->wheels) {
        auto* emitter = w.collider->gameObject().getComponent<WheelSkidmarks>();
        ASSERT_NE(emitter, nullptr) << "a wheel built after the first rebuild";
        EXPECT_EQ(emitter->skidmarks.tryGet(), &marks);
    }

    throttle(1);
    steps(150);
    ASSERT_GT(car.model->speed, 60.0f);
    EXPECT_EQ(marks.numMarks, 0) << "a straight run leaves no marks";
    // The throttle stays on while this axis and the hand brake are held for 60 steps, a little
    // over a second, so the back wheels slide while the car keeps moving.
    Input::setAxis("btn_Scissor", 1);
    Input::pressButton("Jump", true);
    steps(60);
    Input::pressButton("Jump", false);
    Input::setAxis("btn_Scissor", 0);
    throttle(0);
    frames(1);
    ASSERT_GT(marks.numMarks, 10) << "the sliding back wheels mark the road";
    float strongest = 0;
    // The scan is bounded by the ring's size as well, so that it stays inside the array if the
    // count of marks has gone past it.
    for (int i = 0; i < std::min(marks.numMarks, marks.maxMarks); ++i)
        strongest = std::max(strongest, marks.skidmarks[static_cast<size_t>(i)].intensity);
    EXPECT_GT(strongest, 0.2f);
    EXPECT_LE(strongest, 1.0f);
    EXPECT_GT(marks.mesh()->vertices().size(), 0u);
    EXPECT_GT(car.root->transform().up().y, 0.9f) << "still on its wheels";
}

}  // namespace
}  // namespace tobbin::testing

namespace tobbin::testing {
namespace {

// This fixture adds nothing to the base, so the test resets Input itself, at the start of each
// kind and once at the end.
class CarTemplatesTest : public PhysicsScene {};

// Every car of the city loads without a complaint, stands on its four wheels, drives and stops,
// and the kinds differ in how they go.
TEST_F(CarTemplatesTest, EachKindLoadsDrivesAndBrakesInItsOwnWay) {
    const char* kinds[] = {"CarHatchback", "CarSaloon", "CarTaxi", "CarVan"};
    std::vector<float> speeds;
    for (const char* kind : kinds) {
        // Each kind starts in a new world, so the previous car is neither in the way nor still
        // reading the throttle.
        Runtime::get().reset();
        Log::clear();
        Input::reset();
        meshGround(40, 1200);
        GameObject* car = Runtime::get().instantiate(kind, {0, 1.5f, 0}, quat(1, 0, 0, 0));
        ASSERT_NE(car, nullptr) << kind;
        // The log was cleared just before, so an error line found here comes from laying the
        // ground or loading this kind.
        for (const Log::Line& line : Log::lines())
            EXPECT_NE(line.level, LogLevel::Error) << kind << ": " << line.text;
        auto* model = car->getComponent<VehicleControl>();
        ASSERT_NE(model, nullptr) << kind;
        EXPECT_TRUE(model->ready()) << kind;
        ASSERT_EQ(model->wheels.size(), 4u) << kind;
        run(2);
        for (const WheelComponent& w : model->wheels)
            EXPECT_TRUE(w.collider->isGrounded()) << kind << " stands on " << w.collider->gameObject().name();
        // The car is handed to the player after its two seconds of settling, so the keyboard axis
        // set next is what it answers to.
        car->getComponent<AIVehicle>()->vehicleStatus = VehicleStatus::Player;
        Input::setAxis("Vertical", 1);
        run(4);
        speeds.push_back(model->speed);
        EXPECT_GT(model->speed, 40.0f) << kind;
        EXPECT_GT(car->transform().up().y, 0.97f) << kind << " stays upright";
        Input::setAxis("Vertical", -1);
        float slowest = model->speed;
        for (int i = 0; i < 300; ++i) {
            step();
            slowest = std::min(slowest, model->speed);
        }
        // Near rest the gearbox drops into reverse while the body still rocks on its springs.
        EXPECT_LT(slowest, 2.0f) << kind << " brakes to a stop";
        Input::setAxis("Vertical", 0);
    }
    std::sort(speeds.begin(), speeds.end());
    // After sorting, the ends are the slowest and the fastest kind. The list cannot be empty here,
    // since every pass adds a speed or ends the test.
    EXPECT_GT(speeds.back() - speeds.front(), 10.0f) << "the kinds differ in pace";
    Input::reset();
}

}  // namespace
}  // namespace tobbin::testing

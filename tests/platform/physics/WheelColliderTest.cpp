/*
 * Drives simulated vehicles over a mesh ground and checks what their wheels report: spring load,
 * slip, spin and the motion of the body they carry. makeCar builds a four-wheel car and lets it
 * settle, drive sets torque, brake and steering, and step or steps moves the physics on before
 * pose, speed and ground hits are read. Inputs have to be set before stepping, and the expected
 * heights and forces count on the car having come to rest first. Tests that build one car after
 * another call SetUp themselves before each.
 */
#include "platform/physics/WheelCollider.h"

#include "platform/physics/PhysicsScene.h"

namespace tobbin::testing {
namespace {

// A four-wheel car with the car driving model's default tuning: wheels of radius 0.4 and mass
// 1000 on springs of 25000 with dampers of 1500 and 0.2 of travel, and the model's tyre curves.
struct Car {
    GameObject* root = nullptr;
    Rigidbody* body = nullptr;
    std::array<WheelCollider*, 4> wheels{};  // front right, front left, back right, back left

    // Wheels 0 and 1 are the front pair, so only they steer. Torque and brake are given per wheel:
    // a torque of 1500 makes 6000 for the car.
    void drive(float torque, float brake, float steer) {
        for (size_t i = 0; i < wheels.size(); ++i) {
            wheels[i]->motorTorque = torque;
            wheels[i]->brakeTorque = brake;
            wheels[i]->steerAngle = i < 2 ? steer : 0.0f;
        }
    }
    float forwardSpeed() const { return glm::dot(body->velocity(), root->transform().forward()); }
    // Degrees from +z towards +x: facing +z gives 0 and facing +x gives 90. The result jumps from
    // 180 to -180 when the car faces -z, so a total over several turns has to be added up from
    // small differences.
    float heading() const {
        vec3 f = root->transform().forward();
        return std::atan2(f.x, f.z) * kRad2Deg;
    }
};

class WheelColliderTest : public PhysicsScene {
protected:
    Car makeCar() {
        meshGround(20, 400);
        Car car;
        car.root = &box("Car", {0, 1.2f, 0}, {1.8f, 0.5f, 4.0f});
        car.body = &body(*car.root, 1200);
        // At rest the root is 0.8 above the ground, so this puts the centre of mass at ground
        // level, where sideways tyre forces have almost no lever to roll the car.
        car.body->setCenterOfMass({0, -0.8f, 0});
        const vec3 places[4] = {
            {0.8f, -0.3f, 1.4f}, {-0.8f, -0.3f, 1.4f}, {0.8f, -0.3f, -1.4f}, {-0.8f, -0.3f, -1.4f}};
        for (int i = 0; i < 4; ++i) {
            GameObject& w = object(str("Wheel", i, "WheelCollider"), places[i] + vec3(0, 1.2f, 0), car.root);
            auto& wheel = w.addComponent<WheelCollider>();
            wheel.radius = 0.4f;
            wheel.mass = 1000;
            wheel.suspensionDistance = 0.2f;
            wheel.suspensionSpring.spring = 25000;
            wheel.suspensionSpring.damper = 1500;
            wheel.forwardFriction.asymptoteValue = 5000;
            wheel.forwardFriction.extremumSlip = 2;
            wheel.forwardFriction.asymptoteSlip = 20;
            wheel.forwardFriction.stiffness = 2;
            wheel.sidewaysFriction.asymptoteValue = 7500;
            wheel.sidewaysFriction.asymptoteSlip = 2;
            wheel.sidewaysFriction.stiffness = 2;
            car.wheels[i] = &wheel;
        }
        run(3);  // settle on the springs
        return car;
    }
    static void steps(int n) {
        for (int i = 0; i < n; ++i)
            step();
    }
};

TEST_F(WheelColliderTest, TheFrictionCurveRisesToItsExtremumEasesToItsAsymptoteAndStaysFlat) {
    WheelFrictionCurve curve{2, 1, 20, 5000, 2};
    EXPECT_EQ(curve.evaluate(0), 0.0f);
    // The value at the extremum is 1 although the stiffness is 2, so evaluate leaves the stiffness
    // out.
    EXPECT_FLOAT_EQ(curve.evaluate(2), 1.0f);
    EXPECT_FLOAT_EQ(curve.evaluate(20), 5000.0f);
    EXPECT_FLOAT_EQ(curve.evaluate(60), 5000.0f);
    EXPECT_FLOAT_EQ(curve.evaluate(-2), 1.0f) << "slip in either direction";
    // A straight line from 0 to the extremum would give 0.1 / 2 = 0.05 here, so the curve has to
    // rise faster than that at the start.
    EXPECT_GT(curve.evaluate(0.1f), 0.05f) << "grip starts at once, not after a flat start";
    WheelFrictionCurve falling{0.4f, 1, 0.8f, 0.5f, 1};
    float last = 0;
    for (float s = 0.01f; s < 2.0f; s += 0.01f) {
        float v = falling.evaluate(s);
        if (s <= 0.4f) {
            EXPECT_GE(v, last) << s;
        } else {
            EXPECT_LE(v, last + 1e-6f) << s;
        }
        EXPECT_LT(std::abs(v - last), 0.05f) << "no jumps, at " << s;
        last = v;
    }
}

TEST_F(WheelColliderTest, ACarSettlesOnItsSpringsAtTheTargetPosition) {
    Car car = makeCar();
    // Wheels hang 0.1 below their places (target 0.5 of 0.2 travel): ground 0.8 below the body.
    EXPECT_NEAR(car.root->transform().position().y, 0.8f, 0.01f);
    EXPECT_LT(glm::length(car.body->velocity()), 0.01f);
    for (WheelCollider* w : car.wheels) {
        WheelHit hit;
        ASSERT_TRUE(w->getGroundHit(hit));
        // A quarter of the weight, 1200 * 9.81 / 4 = 2943. On a spring of 25000 that load alone
        // would mean a sag of 0.118, far over the 0.01 allowed for the height above, so the target
        // position has to hold under load.
        EXPECT_NEAR(hit.force, 1200 * 9.81f / 4, 30.0f);
        EXPECT_NEAR(w->sprungMass(), 300.0f, 1e-3f);
        EXPECT_NEAR(hit.normal.y, 1.0f, 1e-4f);
        EXPECT_EQ(hit.collider->gameObject().name(), "MeshGround");
    }
}

TEST_F(WheelColliderTest, MotorTorqueAcceleratesSmoothlyAndBrakesStopTheCar) {
    Car car = makeCar();
    car.drive(1500, 0, 0);
    float last = car.forwardSpeed();
    for (int i = 0; i < 150; ++i) {
        step();
        float speed = car.forwardSpeed();
        EXPECT_GE(speed, last - 1e-3f) << "step " << i;
        // Four wheels with 1500 each at a radius of 0.4 push with 15000 at most, which accelerates
        // a mass of 1200 by 12.5, or 0.25 in a step of 0.02 s. A larger gain could not come from
        // the motors.
        EXPECT_LT(speed - last, 0.25f) << "no jolts, step " << i;
        last = speed;
    }
    EXPECT_GT(last, 8.0f);
    EXPECT_GT(car.root->transform().position().z, 10.0f);
    EXPECT_NEAR(car.root->transform().position().x, 0.0f, 0.05f);
    // Rolling without slip means speed / (2 * pi * 0.4) turns a second, times 60 for rpm. At a
    // speed of 8 that is about 191, and a tenth less is let through.
    EXPECT_GT(car.wheels[0]->rpm(), 0.9f * last / (2 * kPi * 0.4f) * 60.0f)
        << "the wheels roll with the ground";

    car.drive(0, 8000, 0);
    steps(150);
    EXPECT_LT(std::abs(car.forwardSpeed()), 0.05f);
    EXPECT_LT(std::abs(car.wheels[2]->rpm()), 1.0f);
    float stoppedAt = car.root->transform().position().z;
    steps(100);
    EXPECT_NEAR(car.root->transform().position().z, stoppedAt, 0.02f) << "held by the brakes";
    EXPECT_GT(car.root->transform().up().y, 0.99f);
}

TEST_F(WheelColliderTest, SteeringTurnsTheSideTheAngleSays) {
    for (float angle : {20.0f, -20.0f}) {
        SCOPED_TRACE(angle);
        // gtest runs SetUp only once for the whole test, so the loop runs it before each car;
        // otherwise the second car would be built on the spot where the first one started.
        SetUp();
        Car car = makeCar();
        car.drive(400, 0, angle);
        steps(150);
        float sign = angle > 0 ? 1.0f : -1.0f;
        EXPECT_GT(car.heading() * sign, 20.0f) << "positive turns right (clockwise from above)";
        EXPECT_GT(car.root->transform().position().x * sign, 1.0f);
        EXPECT_GT(car.forwardSpeed(), 2.0f);
    }
}

TEST_F(WheelColliderTest, ACarDrivenInCirclesForAMinuteStaysOnItsWheels) {
    Car car = makeCar();
    float turned = 0;
    float lastHeading = car.heading();
    float lowest = 1e9f, highest = -1e9f, leastUp = 1;
    for (int i = 0; i < 3000; ++i) {
        // The motor is cut at 12 and comes back below it, so the speed levels off while the
        // steering stays at 15 degrees.
        car.drive(car.forwardSpeed() < 12 ? 600.0f : 0.0f, 0, 15);
        step();
        float h = car.heading();
        // Adding up the change of each step carries the count past the jump at 180: going from 179
        // to -179 has to count as 2, not as -358.
        turned += deltaAngle(lastHeading, h);
        lastHeading = h;
        float y = car.root->transform().position().y;
        lowest = std::min(lowest, y);
        highest = std::max(highest, y);
        leastUp = std::min(leastUp, car.root->transform().up().y);
    }
    EXPECT_GT(turned, 5 * 360.0f) << "it went round and round, to the right";
    EXPECT_GT(leastUp, 0.95f) << "it never tipped";
    // With the car level, wheels pushed fully up put the root at 0.4 + 0.3 = 0.7, and wheels
    // hanging the full 0.2 put it at 0.9, so the two limits hold the springs to about their
    // travel.
    EXPECT_GT(lowest, 0.65f) << "it never sank onto its body";
    EXPECT_LT(highest, 0.9f) << "nor jumped";
    EXPECT_GT(car.forwardSpeed(), 10.0f);
}

TEST_F(WheelColliderTest, SidewaysSlipRisesWhenTheCarIsPushedSideways) {
    Car car = makeCar();
    float previous = -1;
    for (float push : {0.0f, 3000.0f, 12000.0f}) {
        SCOPED_TRACE(push);
        for (int i = 0; i < 20; ++i) {
            // The push is added anew for each of the 20 steps, and the car is not put back between
            // pushes. The strongest is a little more than the car's own weight of 11772.
            car.body->addForce({push, 0, 0});
            step();
        }
        WheelHit hit;
        ASSERT_TRUE(car.wheels[1]->getGroundHit(hit));
        EXPECT_GE(hit.sidewaysSlip, 0.0f) << "the patch slides to the car's right";
        EXPECT_GT(hit.sidewaysSlip, previous + 0.01f);
        previous = hit.sidewaysSlip;
    }
}

TEST_F(WheelColliderTest, AWheelWithoutABodyIsReported) {
    GameObject& lone = object("Lone", {0, 1, 0});
    auto& wheel = lone.addComponent<WheelCollider>();
    EXPECT_TRUE(Log::contains("WheelCollider on 'Lone': there is no Rigidbody on its object or above it"));
    run(0.1f);
    EXPECT_FALSE(wheel.isGrounded());
}

// A car that goes away (blown up, switched off by the pool) takes its wheels along: for the
// moment between the body's leaving and the wheels' own, they are not wheels without a body.
TEST_F(WheelColliderTest, WheelsLeavingWithTheirCarAreNotReportedAlone) {
    for (bool destroyed : {true, false}) {
        SCOPED_TRACE(destroyed ? "destroyed" : "switched off");
        SetUp();
        Car car = makeCar();
        if (destroyed) {
            destroy(*car.root);
        } else {
            car.root->setActive(false);
        }
        run(0.1f);
        EXPECT_FALSE(Log::contains("there is no Rigidbody"));
    }
}

}  // namespace
}  // namespace tobbin::testing

namespace tobbin::testing {
namespace {

// Tuning a model computes (a stiffness divided by a grip that reached zero) or scene data gets
// wrong: the car neither flies off nor turns into numbers that are not numbers.
TEST_F(WheelColliderTest, NonsenseFrictionNeverBreaksTheCar) {
    struct Case {
        const char* name;
        void (*spoil)(WheelCollider&);
        bool drives;  // still pulls away
    };
    const std::vector<Case> cases = {
        {"stiffness 0", [](WheelCollider& w) { w.forwardFriction.stiffness = 0; }, false},
        {"stiffness below 0", [](WheelCollider& w) { w.forwardFriction.stiffness = -2; }, false},
        {"stiffness not a number", [](WheelCollider& w) { w.forwardFriction.stiffness = NAN; }, false},
        {"stiffness infinite", [](WheelCollider& w) { w.forwardFriction.stiffness = INFINITY; }, true},
        {"extremum at 0", [](WheelCollider& w) { w.sidewaysFriction.extremumSlip = 0; }, true},
        {"extremum at the asymptote",
         [](WheelCollider& w) { w.forwardFriction.asymptoteSlip = w.forwardFriction.extremumSlip; }, true},
        {"motor torque not a number", [](WheelCollider& w) { w.motorTorque = NAN; }, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        Car car = makeCar();
        car.drive(1500, 0, 10);
        // drive writes motorTorque on every wheel, so the spoiling has to follow it, or the NAN
        // torque would be overwritten by 1500.
        for (WheelCollider* w : car.wheels)
            c.spoil(*w);
        steps(100);
        vec3 p = car.root->transform().position();
        ASSERT_TRUE(std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z));
        EXPECT_GT(car.root->transform().up().y, 0.95f);
        EXPECT_NEAR(p.y, 0.8f, 0.1f) << "still on its springs";
        for (WheelCollider* w : car.wheels) {
            EXPECT_TRUE(std::isfinite(w->rpm()));
            WheelHit hit;
            if (w->getGroundHit(hit)) {
                EXPECT_TRUE(std::isfinite(hit.forwardSlip) && std::isfinite(hit.sidewaysSlip));
            }
        }
        EXPECT_EQ(car.forwardSpeed() > 2.0f, c.drives) << "speed " << car.forwardSpeed();
    }
    EXPECT_TRUE(Log::contains("is not a number; it counts as 0"));
}

// A long vehicle (a bus, a train of carts) may carry any number of wheels.
TEST_F(WheelColliderTest, EveryWheelOfAManyWheeledBodyCarriesItsShare) {
    meshGround(4, 100);
    GameObject& root = box("Centipede", {0, 1.0f, 0}, {1.0f, 0.4f, 12.0f});
    Rigidbody& rb = body(root, 2400);
    std::vector<WheelCollider*> wheels;
    for (int i = 0; i < 24; ++i) {
        // Two wheels to a row: i / 2 drops the remainder, so i = 5 is row 2 on the right at z =
        // -5.5 + 2 = -3.5, and the 12 rows end at z = 5.5.
        vec3 place((i % 2) ? 0.5f : -0.5f, 0.7f, -5.5f + (i / 2) * 1.0f);
        auto& w = object("WheelCollider", place, &root).addComponent<WheelCollider>();
        w.radius = 0.3f;
        w.suspensionDistance = 0.2f;
        wheels.push_back(&w);
    }
    run(3);
    for (size_t i = 0; i < wheels.size(); ++i) {
        WheelHit hit;
        ASSERT_TRUE(wheels[i]->getGroundHit(hit)) << "wheel " << i;
        EXPECT_NEAR(hit.force, 2400 * 9.81f / 24, 30.0f) << "wheel " << i;
    }
    EXPECT_GT(rb.transform().up().y, 0.999f) << "level: no wheel left out";
}

}  // namespace
}  // namespace tobbin::testing

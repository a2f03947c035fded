/*
 * Drops, pushes, carries and rebuilds bodies in a stepped physics world and checks where they end
 * up against values worked out by hand. A test builds objects through the fixture, adds colliders
 * first and then the body, and advances time with step() for one fixed step of 0.02 s or run() for
 * a span of seconds. Changes flow both ways: a step writes the simulated pose into the transform,
 * and a transform set by hand is taken over by the simulation. Tests that loop over a table call
 * SetUp() again for each row, because the rows reuse the same place in the world. The later tests
 * reach the same components through logged errors, the console's type information and scene data.
 */
#include "platform/physics/Rigidbody.h"

#include "platform/core/Assets.h"
#include "platform/physics/WheelCollider.h"

#include "platform/physics/PhysicsScene.h"

namespace tobbin::testing {
namespace {

using RigidbodyTest = PhysicsScene;

// Each shape dropped from a height settles on the ground with its lowest point at y = 0.
struct DropCase {
    const char* name;
    // True drops the shape on a triangle mesh, false on the fixture's plain ground.
    bool meshGround;
    // Gives the bare object its collider; it runs before the Rigidbody is added, so the body has a
    // shape from its first step.
    std::function<void(GameObject&)> addShape;
    float restHeight;  // of the object's origin
};

// The object's origin is the centre of its shape here, so the rest height is the half extent along
// y: a box 0.5 high rests at 0.25, a ball of radius 0.3 at 0.3.
TEST_F(RigidbodyTest, DroppedShapesComeToRestOnTheGround) {
    const std::vector<DropCase> cases = {
        {"box on a box", false,
         [](GameObject& o) {
             o.addComponent<BoxCollider>().setSize({1, 0.5f, 2});
         },
         0.25f},
        {"ball on a triangle mesh", true,
         [](GameObject& o) { o.addComponent<SphereCollider>().setRadius(0.3f); }, 0.3f},
        {"capsule on a box", false,
         [](GameObject& o) {
             auto& c = o.addComponent<CapsuleCollider>();
             c.setRadius(0.3f);
             // The height includes the round ends, so the capsule stands on its tip with its
             // centre at 1.8 / 2 = 0.9. Toppled over it would lie at its radius, 0.3, and fail the
             // check.
             c.setHeight(1.8f);
         },
         0.9f},
        {"convex hull on a triangle mesh", true,
         [](GameObject& o) {
             auto& m = o.addComponent<MeshCollider>();
             m.setConvex(true);
             std::vector<vec3> cube;
             // The three low bits of i choose the sign on x, y and z, which gives the eight
             // corners: i = 5 (binary 101) becomes (0.4, -0.4, 0.4).
             for (int i = 0; i < 8; ++i)
                 cube.push_back(vec3(i & 1 ? 0.4f : -0.4f, i & 2 ? 0.4f : -0.4f, i & 4 ? 0.4f : -0.4f));
             // Points alone are enough for a convex hull, so the second list stays empty.
             m.setMesh(cube, {});
         },
         0.4f},
    };
    for (const DropCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Each shape falls at the origin; one left over from the row before would be landed on
        // instead of the ground.
        SetUp();
        if (c.meshGround) {
            meshGround(8, 40);
        } else {
            ground();
        }
        GameObject& falling = object("Falling", {0, 3, 0});
        c.addShape(falling);
        Rigidbody& rb = body(falling, 2);
        // The fall of under 3 m takes about 0.75 s; the rest of the time is for the bounce and
        // sway to die out.
        run(4);
        EXPECT_NEAR(falling.transform().position().y, c.restHeight, 0.03f);
        EXPECT_LT(glm::length(rb.velocity()), 0.05f);
        // No sideways drift: contact with the ground, triangle edges included, must not push the
        // shape along or set the ball rolling.
        EXPECT_NEAR(falling.transform().position().x, 0.0f, 0.01f);
    }
}

// One step at a time, so that each expected value follows from a single step of 0.02 s.
TEST_F(RigidbodyTest, GravityDragAndForcesMoveTheBodyAsTheirFormulasSay) {
    GameObject& o = box("Puck", {0, 10, 0}, {1, 1, 1});
    Rigidbody& rb = body(o, 2);
    // Without gravity the height stays at 10 and the drag is the only thing that changes the
    // velocity.
    rb.setUseGravity(false);
    rb.setVelocity({10, 0, 0});
    rb.setDrag(1);
    step();
    // One step of drag: v / (1 + dt * drag).
    EXPECT_NEAR(rb.velocity().x, 10.0f / 1.02f, 1e-3f);
    EXPECT_NEAR(o.transform().position().y, 10.0f, 1e-5f);

    // Drag left on would scale the next result by 1 / 1.02 as well.
    rb.setDrag(0);
    rb.setVelocity({0, 0, 0});
    rb.addForce({0, 0, 4});  // 2 m/s² on 2 kg over 0.02 s
    // VelocityChange ignores the mass and the step length. The force adds 4 / 2 * 0.02 = 0.04 and
    // this adds 1 whole, together 1.04.
    rb.addForce({0, 0, 1}, ForceMode::VelocityChange);
    step();
    EXPECT_NEAR(rb.velocity().z, 1.04f, 1e-4f);

    rb.setUseGravity(true);
    // Clears the 1.04 m/s so that the step starts from rest and gravity alone gives 9.81 * 0.02 =
    // 0.196 m/s downwards.
    rb.setVelocity({0, 0, 0});
    step();
    EXPECT_NEAR(rb.velocity().y, -9.81f * 0.02f, 1e-4f);
}

TEST_F(RigidbodyTest, FrozenRotationAndPositionAxesHoldUnderAnOffCentreBlow) {
    GameObject& o = box("Crate", {0, 5, 0}, {1, 1, 1});
    Rigidbody& rb = body(o);
    rb.setUseGravity(false);
    rb.setConstraints(RigidbodyConstraints::FreezeRotation);
    // The point lies 0.5 to the side of the centre and 0.5 above it, so a free body would start to
    // spin as well as move along z.
    rb.addForceAtPosition({0, 0, 50}, {0.5f, 5.5f, 0}, ForceMode::Impulse);
    run(0.5f);
    EXPECT_TRUE(approximately(o.transform().rotation(), quat(1, 0, 0, 0)));
    EXPECT_GT(o.transform().position().z, 1.0f);

    // Only the body's own z axis frozen: it may still turn about x and y.
    o.transform().setEulerAngles({0, 90, 0});
    // Starts the second part from rest, so that a turn seen below comes from the new torque.
    rb.setAngularVelocity({0, 0, 0});
    // The two constraints are combined as integer bits and cast back to the enum, so both hold at
    // once.
    rb.setConstraints(
        static_cast<RigidbodyConstraints>(static_cast<int>(RigidbodyConstraints::FreezeRotationZ) |
                                          static_cast<int>(RigidbodyConstraints::FreezePositionY)));
    rb.setVelocity({0, 0, 0});
    rb.addTorque({0, 0, 5}, ForceMode::Impulse);  // the world z axis is the body's x axis now
    // Pushes against the frozen y position; the height must still be 5 afterwards.
    rb.addForce({0, 30, 0}, ForceMode::Impulse);
    run(0.2f);
    // A turn about the body's own z would leave its forward direction as it was, so a forward that
    // leaves the horizontal shows a turn about x.
    vec3 forward = o.transform().forward();
    EXPECT_GT(std::abs(forward.y), 0.1f) << "it pitched about its own x";
    EXPECT_NEAR(o.transform().position().y, 5.0f, 1e-4f);

    // Stops the turn left from the first torque, which would otherwise go on and be taken for a
    // slip of the frozen axis.
    rb.setAngularVelocity({0, 0, 0});
    quat before = o.transform().rotation();
    rb.addRelativeTorque({0, 0, 5}, ForceMode::Impulse);  // about its own z: frozen
    run(0.2f);
    EXPECT_LT(angleBetween(before, o.transform().rotation()), 0.5f);
}

TEST_F(RigidbodyTest, KinematicBodiesFollowTheirTransformAndPushDynamicOnes) {
    ground();
    GameObject& pusher = box("Pusher", {-3, 1, 0}, {1, 2, 1});
    Rigidbody& kinematic = body(pusher);
    kinematic.setIsKinematic(true);
    GameObject& crate = box("Crate", {0, 0.5f, 0}, {1, 1, 1});
    body(crate, 5);
    run(0.5f);
    EXPECT_NEAR(pusher.transform().position().y, 1.0f, 1e-6f) << "gravity does not move it";
    // 100 steps of 0.05 m carry the pusher 5 m, from x = -3 to 2, and into the crate on the way.
    for (int i = 0; i < 100; ++i) {
        pusher.transform().translate({0.05f, 0, 0}, true);  // 2.5 m/s
        step();
    }
    EXPECT_NEAR(pusher.transform().position().x, 2.0f, 1e-4f);
    // Nobody set this velocity: it comes from the distance the transform moved in a step, 0.05 /
    // 0.02 = 2.5 m/s.
    EXPECT_NEAR(kinematic.velocity().x, 2.5f, 0.01f);
    // The pusher's front face ends at x = 2.5, so a crate touching it has its centre near 3; the
    // bound leaves some slack.
    EXPECT_GT(crate.transform().position().x, 2.4f) << "pushed ahead of the pusher";

    // movePosition and moveRotation carry it there over the next step, with the velocity of it.
    kinematic.movePosition({2, 1, 1});
    kinematic.moveRotation(eulerToQuat({0, 90, 0}));
    EXPECT_NEAR(pusher.transform().position().z, 0.0f, 1e-6f) << "not before the step";
    step();
    EXPECT_NEAR(pusher.transform().position().z, 1.0f, 1e-5f);
    // One metre in one step of 0.02 s is 50 m/s.
    EXPECT_NEAR(kinematic.velocity().z, 50.0f, 0.1f);
    EXPECT_NEAR(pusher.transform().eulerAngles().y, 90.0f, 0.01f);
    // A quarter turn is 1.571 rad, and over 0.02 s that is about 78.5 rad/s.
    EXPECT_GT(kinematic.angularVelocity().y, 70.0f) << "a quarter turn in a fiftieth of a second";

    // On a dynamic body moveRotation turns it at once and keeps its motion.
    Rigidbody& dynamic = *crate.getComponent<Rigidbody>();
    dynamic.setVelocity({0, 0, 2});
    dynamic.moveRotation(eulerToQuat({0, 45, 0}));
    EXPECT_NEAR(crate.transform().eulerAngles().y, 45.0f, 0.01f);
    EXPECT_NEAR(dynamic.velocity().z, 2.0f, 1e-4f);
}

TEST_F(RigidbodyTest, ABodyMadeDynamicAfterBeingCarriedAsKinematicStartsAtRest) {
    GameObject& hero = box("Hero", {0, 5, 0}, {1, 2, 1});
    Rigidbody& rb = body(hero, 70);
    rb.setIsKinematic(true);
    // While it is kinematic this motion gives the body a velocity, as in the test above. If that
    // outlived the switch, the hero would be flung up and ahead when let go.
    for (int i = 0; i < 25; ++i) {
        hero.transform().translate({0, 0.16f, 0.32f});  // 8 up and 16 ahead per second
        step();
    }
    rb.setIsKinematic(false);
    // Read before any step, so the switch itself must have cleared the velocity.
    EXPECT_EQ(rb.velocity(), vec3(0.0f));
    step();
    // Only z is checked, because gravity has already added to y in this step.
    EXPECT_NEAR(rb.velocity().z, 0.0f, 1e-5f) << "it falls where it was let go";
}

TEST_F(RigidbodyTest, SettingTheTransformOfADynamicBodyPlacesItAndKeepsItsVelocity) {
    GameObject& o = box("Car", {0, 5, 0}, {1, 1, 1});
    Rigidbody& rb = body(o);
    rb.setUseGravity(false);
    rb.setVelocity({0, 0, 3});
    step();
    // Unlike the kinematic case, the jump must not be read as motion: 100 m in one step would be
    // 5000 m/s.
    o.transform().setPosition({100, 5, 0});
    step();
    EXPECT_NEAR(o.transform().position().x, 100.0f, 1e-4f);
    // The first step had already moved it to z = 0.06, but setPosition put z back to 0, so this is
    // the second step alone: 3 * 0.02.
    EXPECT_NEAR(o.transform().position().z, 0.06f, 1e-3f);
    EXPECT_NEAR(rb.velocity().z, 3.0f, 1e-4f);
}

TEST_F(RigidbodyTest, CentreOfMassFollowsTheCollidersUntilSet) {
    GameObject& o = object("Lopsided", {0, 5, 0});
    o.addComponent<BoxCollider>().setSize({1, 1, 1});
    // A child of equal size, 2 m to the side. The two boxes weigh the same, so the centre of mass
    // lies halfway, at x = 1.
    box("Weight", {2, 5, 0}, {1, 1, 1}, &o);
    Rigidbody& rb = body(o);
    EXPECT_NEAR(rb.centerOfMass().x, 1.0f, 1e-4f);
    // Given in the object's own space and used instead of the centre found from the colliders: 5 -
    // 0.8 = 4.2 in the world.
    rb.setCenterOfMass({0, -0.8f, 0});
    EXPECT_NEAR(rb.worldCenterOfMass().y, 4.2f, 1e-4f);
    // A push through the centre of mass does not turn the body.
    rb.setUseGravity(false);
    rb.addForceAtPosition({0, 0, 10}, rb.worldCenterOfMass(), ForceMode::Impulse);
    run(0.5f);
    EXPECT_LT(glm::length(rb.angularVelocity()), 1e-4f);
    // The push is along z and gravity is off, so y must stay at 5. An offset lost between centre
    // of mass and origin would show here as a shift of up to 0.8.
    EXPECT_NEAR(o.transform().position().y, 5.0f, 1e-4f) << "the object's origin keeps its place";
}

// A body asleep on a static collider wakes and falls when that collider goes or moves away.
TEST_F(RigidbodyTest, ASleepingBodyFallsWhenItsSupportGoes) {
    // A sleeping body is not simulated, so the removal has to wake it. Each row takes the support
    // away by another route: the collider, the whole object, or its transform.
    const std::vector<std::pair<const char*, std::function<void(GameObject&)>>> cases = {
        {"disabled", [](GameObject& shelf) { shelf.getComponent<BoxCollider>()->setEnabled(false); }},
        {"destroyed", [](GameObject& shelf) { destroy(shelf); }},
        {"moved away",
         [](GameObject& shelf) {
             shelf.transform().translate({20, 0, 0}, true);
         }},
    };
    for (const auto& [name, remove] : cases) {
        SCOPED_TRACE(name);
        SetUp();
        // There is no ground in this scene, so the crate can fall below zero. The shelf's top is
        // at 2 + 0.1 = 2.1, exactly where the crate's underside starts.
        GameObject& shelf = box("Shelf", {0, 2, 0}, {3, 0.2f, 3});
        GameObject& crate = box("Crate", {0, 2.6f, 0}, {1, 1, 1});
        Rigidbody& rb = body(crate);
        run(4);
        // Asserted, because a crate still awake would fall anyway and the check below would prove
        // nothing.
        ASSERT_TRUE(rb.isSleeping());
        remove(shelf);
        run(1);
        // One second of free fall is about 4.9 m, which takes the crate from 2.6 to well below
        // zero.
        EXPECT_LT(crate.transform().position().y, 0.0f);
    }
}

TEST_F(RigidbodyTest, ChildCollidersJoinAndLeaveTheirBody) {
    ground();
    GameObject& car = box("Car", {0, 3, 0}, {2, 1, 4});
    // The bumper spans z = 2 to 3, just past the car's end at z = 2, so a ray at z = 2.5 can meet
    // it without meeting the car.
    GameObject& bumper = box("Bumper", {0, 3, 2.5f}, {2, 0.5f, 1}, &car);
    auto* bumperCollider = bumper.getComponent<BoxCollider>();
    EXPECT_EQ(bumperCollider->attachedRigidbody(), nullptr) << "static until a body is added";
    Rigidbody& rb = body(car, 1000);
    EXPECT_EQ(bumperCollider->attachedRigidbody(), &rb);
    run(3);
    // The car rests at half its height, 0.5, and the bumper's centre is level with the car's. Its
    // own underside is at 0.25, so it is the car that holds it up.
    EXPECT_NEAR(bumper.transform().position().y, 0.5f, 0.05f) << "fell with the car";

    // The body goes away (a destroyed car): its colliders stay as static ones.
    destroy(rb);
    run(0.1f);
    EXPECT_EQ(bumperCollider->attachedRigidbody(), nullptr);
    EXPECT_TRUE(bumperCollider->isInWorld());
    RaycastHit hit;
    // Cast straight down past the car's end. Meeting the bumper before the ground shows that the
    // collider stayed in the world where it had fallen to.
    EXPECT_TRUE(Physics::raycast({0, 5, 2.5f}, {0, -1, 0}, hit));
    EXPECT_EQ(hit.collider, bumperCollider);
}

TEST_F(RigidbodyTest, InterpolationShowsAPoseBetweenTheLastTwoSteps) {
    GameObject& o = box("Ball", {0, 0, 0}, {1, 1, 1});
    Rigidbody& rb = body(o);
    rb.setUseGravity(false);
    rb.setInterpolation(RigidbodyInterpolation::Interpolate);
    rb.setVelocity({6, 0, 0});
    GameObject& mark = object("Mark", {0, 1, 0}, &o);  // a part drawn with the body
    // Frames of 1/60 s against steps of 1/50 s: the shown pose trails the simulated one by less
    // than a step and never jumps back. It is shown on the render side; game logic reads the
    // simulated pose.
    float last = -1.0f;
    for (int i = 0; i < 30; ++i) {
        // Six frames last as long as five steps, so some frames run no step at all; the shown pose
        // must still move on in those.
        Runtime::get().frame(1.0f / 60.0f);
        // Column 3 of the matrix holds the translation.
        float shown = o.transform().renderMatrix()[3].x;
        EXPECT_GT(shown, last);
        EXPECT_LE(shown, rb.position().x + 1e-5f);
        // One step of travel is 6 * 0.02 = 0.12 m, the furthest the shown pose may lag behind.
        EXPECT_GT(shown, rb.position().x - 6.0f * 0.02f - 1e-4f);
        EXPECT_FLOAT_EQ(o.transform().position().x, rb.position().x)
            << "the transform holds the simulated pose";
        EXPECT_NEAR(mark.transform().renderMatrix()[3].x, shown, 1e-4f) << "its parts are drawn with it";
        last = shown;
    }
    EXPECT_NEAR(rb.velocity().x, 6.0f, 1e-4f) << "blending the shown pose is not a teleport";
    // Moving the object ends the blend at once: it is drawn where it was put.
    o.transform().setPosition({20, 0, 0});
    // Read with no frame or step in between, so setting the position must itself drop the blend.
    EXPECT_FLOAT_EQ(o.transform().renderMatrix()[3].x, 20.0f);
}

TEST_F(RigidbodyTest, BadNumbersAreReportedByObjectAndFieldAndTheWorldGoesOn) {
    ground();
    GameObject& bad = object("BadBall", {0, 2, 0});
    bad.addComponent<SphereCollider>().setRadius(-1);
    EXPECT_TRUE(Log::contains("SphereCollider on 'BadBall': radius -1 must be a positive number"));
    // A collider with a refused size is kept on the object but left out of the world.
    EXPECT_FALSE(bad.getComponent<SphereCollider>()->isInWorld());

    GameObject& flat = box("FlatBox", {3, 2, 0}, {1, 0, 1});
    EXPECT_TRUE(Log::contains("BoxCollider on 'FlatBox': size (1, 0, 1) must be positive on every axis"));
    flat.getComponent<BoxCollider>()->setSize({1, 1, 1});
    EXPECT_TRUE(flat.getComponent<BoxCollider>()->isInWorld()) << "mended by a good value";

    GameObject& lost = box("Lost", {6, 2, 0}, {1, 1, 1});
    Rigidbody& rb = body(lost);
    rb.setMass(-5);
    EXPECT_TRUE(Log::contains("Rigidbody on 'Lost': mass -5 must be a positive number"));
    // The refused value does not reach the body, whose mass reads 1.
    EXPECT_EQ(rb.mass(), 1.0f);
    step();
    // The bad position is written without complaint and is found by the next step, which reports
    // it and leaves the transform with finite numbers again.
    lost.transform().setPosition({NAN, 0, 0});
    step();
    EXPECT_TRUE(Log::contains(
        "Rigidbody on 'Lost': its object was given a position or rotation that is not a number"));
    EXPECT_TRUE(std::isfinite(lost.transform().position().x));

    // Here the position is bad before the collider exists, so the report comes when the collider
    // is added and not from a step.
    GameObject& nowhere = object("Nowhere", {NAN, 1, 0});
    auto& static_ = nowhere.addComponent<BoxCollider>();
    EXPECT_TRUE(Log::contains("BoxCollider on 'Nowhere': its object's position or rotation is not a number"));
    EXPECT_FALSE(static_.isInWorld());
    nowhere.transform().setPosition({9, 1, 0});
    step();
    EXPECT_TRUE(static_.isInWorld()) << "taken in once its transform is mended";

    // An infinite force let through would make the velocity and then the position infinite, and
    // the body could not come to rest below.
    rb.addForce({INFINITY, 0, 0});
    EXPECT_TRUE(Log::contains("Rigidbody on 'Lost': addForce is not a number"));
    run(1);
    // Half the height of a box 1 m high: after the bad mass, position and force it still falls and
    // lands normally.
    EXPECT_NEAR(lost.transform().position().y, 0.5f, 0.05f) << "the body still simulates";
}

TEST_F(RigidbodyTest, TheConsoleReadsAndWritesBodyAndColliderMembers) {
    GameObject& o = box("Crate", {0, 5, 0}, {1, 1, 1});
    Rigidbody& rb = body(o);
    const TypeInfo& type = TypeInfo::of<Rigidbody>();
    // Written by field name and read back as text; the checks on rb and collider below show that
    // such a write reaches the component itself.
    type.field("velocity")->set(static_cast<Component*>(&rb), Value(vec3(1, 2, 3)));
    EXPECT_EQ(type.field("velocity")->get(static_cast<Component*>(&rb)).format(), "(1, 2, 3)");
    type.field("isKinematic")->set(static_cast<Component*>(&rb), Value(true));
    EXPECT_TRUE(rb.isKinematic());
    auto* collider = o.getComponent<BoxCollider>();
    const TypeInfo& boxType = TypeInfo::of<BoxCollider>();
    boxType.field("isTrigger")->set(static_cast<Component*>(collider), Value(true));
    EXPECT_TRUE(collider->isTrigger());
    EXPECT_EQ(boxType.field("enabled")->get(static_cast<Component*>(collider)).format(), "true");
}

TEST_F(RigidbodyTest, SceneDataSetsUpBodiesCollidersAndWheels) {
    TempDir dir;
    Assets::setRoot(dir.path());
    // The ground's top is at y = 0, as it is 1 thick and centred at -0.5. The cart's capsule has
    // direction 2, so it lies along z, and its wheel is disabled. Constraints and interpolation
    // are given by the names of their values.
    dir.write("scenes/Yard.json", R"({"objects": [
        {"name": "Ground", "position": [0, -0.5, 0], "components": [{"type": "BoxCollider", "size": [50, 1, 50]}]},
        {"name": "Zone", "layer": 8, "components": [{"type": "SphereCollider", "radius": 2, "isTrigger": true,
                                                      "center": [0, 1, 0]}]},
        {"name": "Cart", "position": [5, 1, 0], "components": [
            {"type": "Rigidbody", "mass": 300, "constraints": "FreezeRotationZ", "interpolation": "Interpolate",
             "centerOfMass": [0, -0.5, 0]},
            {"type": "CapsuleCollider", "radius": 0.4, "height": 2, "direction": 2}],
         "children": [{"name": "Wheel", "position": [0, -0.3, 0.8], "components": [
            {"type": "WheelCollider", "radius": 0.35, "suspensionDistance": 0.25,
             "suspensionSpring": {"spring": 20000, "damper": 1200, "targetPosition": 0.4},
             "sidewaysFriction": {"stiffness": 1.5}, "enabled": false}]}]}]})");
    ASSERT_TRUE(Runtime::get().loadScene("Yard"));
    Scene& scene = Runtime::get().scene();
    auto* zone = scene.findByPath("Zone")->getComponent<SphereCollider>();
    EXPECT_TRUE(zone->isTrigger());
    EXPECT_TRUE(zone->isInWorld());
    auto* cart = scene.findByPath("Cart")->getComponent<Rigidbody>();
    EXPECT_EQ(cart->mass(), 300.0f);
    EXPECT_EQ(cart->constraints(), RigidbodyConstraints::FreezeRotationZ);
    EXPECT_EQ(cart->interpolation(), RigidbodyInterpolation::Interpolate);
    // Checked before any step: the cart stands at y = 1 and its centre of mass is set 0.5 below
    // that.
    EXPECT_NEAR(cart->worldCenterOfMass().y, 0.5f, 1e-5f);
    EXPECT_EQ(scene.findByPath("Cart")->getComponent<CapsuleCollider>()->attachedRigidbody(), cart);
    auto* wheel = scene.findByPath("Cart/Wheel")->getComponent<WheelCollider>();
    EXPECT_FALSE(wheel->enabled());
    EXPECT_EQ(wheel->suspensionSpring.targetPosition, 0.4f);
    EXPECT_EQ(wheel->sidewaysFriction.stiffness, 1.5f);
    EXPECT_EQ(wheel->sidewaysFriction.extremumSlip, 0.2f) << "the rest of the curve as a new wheel has it";
    EXPECT_EQ(TypeInfo::of<Rigidbody>().field("constraints")->get(static_cast<Component*>(cart)).format(),
              "FreezeRotationZ");
    run(1);
    // A capsule lying on its side rests at its radius, 0.4. The disabled wheel does not hold the
    // cart up.
    EXPECT_NEAR(scene.findByPath("Cart")->transform().position().y, 0.4f, 0.05f)
        << "the capsule lies on the ground";
    // The root is shared state that outlives this test, while the folder was made for it alone.
    Assets::setRoot(std::nullopt);
}

}  // namespace
}  // namespace tobbin::testing

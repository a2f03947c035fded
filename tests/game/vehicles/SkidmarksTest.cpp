/*
 * Checks how skid sections turn into strips of quads in a bounded ring, how sliding wheels write
 * them, and how the vehicle camera picks a view and stays clear of walls. The mark tests call
 * AddSkidMark directly, pass the returned index into the next call, and run a frame before reading
 * the mesh. The wheel tests go the whole way: a velocity is forced on the body, the wheel slips,
 * and its emitter holds the index of its latest mark. The camera tests press the switch key or set
 * Switch directly, then let frames run.
 */
#include "game/vehicles/Skidmarks.h"

#include "game/vehicles/camera/VehicleCamera.h"
#include "platform/input/Input.h"
#include "platform/physics/PhysicsScene.h"
#include "platform/physics/WheelCollider.h"
#include "platform/render/Mesh.h"
#include "platform/render/MeshFilter.h"

namespace tobbin::testing {
namespace {

class SkidmarksTest : public PhysicsScene {
protected:
    static void steps(int n) {
        for (int i = 0; i < n; ++i)
            step();
    }
    Skidmarks& marks(int maxMarks = 1024) {
        // The object starts off the origin so that the world-space check, which expects position
        // zero, proves something. It stays inactive until maxMarks is set, so the component wakes
        // with the test's ring size.
        GameObject& o = object("Skidmarks", {3, 0, 3});
        o.setActive(false);
        o.addComponent<MeshFilter>();
        auto& m = o.addComponent<Skidmarks>();
        m.maxMarks = maxMarks;
        o.setActive(true);
        return m;
    }
    // One straight strip along +z, a section every 0.5 m.
    static int strip(Skidmarks& m, int sections, float intensity = 0.5f, int last = -1) {
        // Passing the returned index back in is what joins the sections; the default of -1 starts
        // a new strip.
        for (int i = 0; i < sections; ++i)
            last = m.AddSkidMark(vec3(0, 0, 0.5f * i), kUp, intensity, last);
        return last;
    }
};

TEST_F(SkidmarksTest, AStripStartsWithAZeroWidthQuadAndBuildsOneQuadPerSectionAfterTheFirst) {
    Skidmarks& m = marks();
    strip(m, 3);
    frames(1);
    const Mesh& mesh = *m.mesh();
    // Four vertices and six indices go to a quad, so two quads give 8 and 12. Vertices 4 to 7
    // belong to the second one.
    ASSERT_EQ(mesh.vertices().size(), 8u) << "two quads for three sections";
    EXPECT_EQ(mesh.triangles().size(), 12u);
    // The first quad's start edge lies on the second section: no area.
    EXPECT_TRUE(approximately(mesh.vertices()[0], mesh.vertices()[2]));
    EXPECT_TRUE(approximately(mesh.vertices()[1], mesh.vertices()[3]));
    // The second quad spans 0.5 m and is markWidth across, lifted by groundOffset.
    EXPECT_NEAR(glm::distance(mesh.vertices()[6], mesh.vertices()[7]), m.markWidth, 1e-5f);
    EXPECT_NEAR(mesh.vertices()[6].y, m.groundOffset, 1e-6f);
    EXPECT_FLOAT_EQ(mesh.colors()[0].w, 0.5f);
    EXPECT_TRUE(approximately(m.transform().position(), vec3(0))) << "marks are in world space";
}

TEST_F(SkidmarksTest, IntensityIsCappedAndANegativeOneWritesNothing) {
    Skidmarks& m = marks();
    EXPECT_EQ(m.AddSkidMark(vec3(0), kUp, -0.1f, -1), -1);
    EXPECT_EQ(m.numMarks, 0);
    EXPECT_EQ(m.AddSkidMark(vec3(0), kUp, 1.5f, -1), 0);
    EXPECT_FLOAT_EQ(m.skidmarks[0].intensity, 1.0f);
}

TEST_F(SkidmarksTest, ASectionOnTopOfTheLastMakesNoNaN) {
    Skidmarks& m = marks();
    int a = m.AddSkidMark(vec3(0, 0, 0), kUp, 0.5f, -1);
    int b = m.AddSkidMark(vec3(0, 0, 1), kUp, 0.5f, a);
    // This section repeats the position of b, so the direction between the two has zero length and
    // normalising it would give NaN. The tangent has to come from b instead.
    int c = m.AddSkidMark(vec3(0, 0, 1), kUp, 0.5f, b);
    const markSection& s = m.skidmarks[static_cast<size_t>(c)];
    for (const vec3& p : {s.posl, s.posr})
        EXPECT_TRUE(std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z));
    EXPECT_TRUE(approximately(vec3(s.tangent), vec3(m.skidmarks[static_cast<size_t>(b)].tangent)))
        << "it keeps the strip's direction";
}

TEST_F(SkidmarksTest, AfterExactlyMaxMarksSectionsTheOldestQuadIsDropped) {
    Skidmarks& m = marks(8);
    // Below maxMarks a strip has one quad less than its sections: 7 give 6. The eighth section
    // would make 7 quads, but it fills the ring of 8 and costs the oldest, so the count stays at
    // 6.
    int last = strip(m, 7);
    frames(1);
    EXPECT_EQ(m.mesh()->vertices().size(), 4u * 6u) << "seven sections, six quads";
    m.AddSkidMark(vec3(0, 0, 3.5f), kUp, 0.5f, last);  // the eighth fills the ring
    frames(1);
    EXPECT_EQ(m.mesh()->vertices().size(), 4u * 6u) << "one quad more, and the oldest dropped";
}

// A cart on four wheels without sideways grip, slid sideways at a set speed: the sideways slip
// of each wheel is that speed, and its marks are half as strong, capped at 1.
TEST_F(SkidmarksTest, AWheelSlidingSidewaysMarksWithHalfItsSlipCappedAtOne) {
    meshGround(20, 400);
    Skidmarks& m = marks();
    GameObject& cart = box("Cart", {0, 1.0f, 0}, {1.6f, 0.4f, 3.6f});
    Rigidbody& rb = body(cart, 1000);
    std::vector<WheelCollider*> wheels;
    for (vec3 at : {vec3(0.8f, -0.2f, 1.4f), vec3(-0.8f, -0.2f, 1.4f), vec3(0.8f, -0.2f, -1.4f), vec3(-0.8f, -0.2f, -1.4f)}) {
        auto& w = object("Wheel", cart.transform().position() + at, &cart).addComponent<WheelCollider>();
        w.radius = 0.35f;
        w.suspensionSpring.spring = 30000;
        w.suspensionSpring.damper = 3000;
        w.sidewaysFriction.stiffness = 0;
        wheels.push_back(&w);
    }
    run(2);  // settled, and every wheel given its emitter by the first rebuild
    auto* emitter = wheels[0]->gameObject().getComponent<WheelSkidmarks>();
    ASSERT_NE(emitter, nullptr);
    // An intensity of -1 means no mark is expected. A slide of 0.5 gives 0.25, while 3.0 gives 1.5
    // and is cut to 1. The slide that must leave no mark comes first, while lastSkidmark is still
    // -1.
    struct Case {
        float slide, intensity;
    } cases[] = {{0.3f, -1}, {0.5f, 0.25f}, {3.0f, 1.0f}};
    for (const Case& c : cases) {
        for (int i = 0; i < 5; ++i) {
            // The velocity is set again before every step so that the slip read at the end is
            // still the speed of the case.
            rb.setVelocity({c.slide, 0, 0});
            rb.setAngularVelocity(vec3(0));
            step();
        }
        if (c.intensity < 0) {
            EXPECT_EQ(emitter->lastSkidmark, -1) << "slip " << c.slide << " is below the start value";
            continue;
        }
        ASSERT_GE(emitter->lastSkidmark, 0) << c.slide;
        EXPECT_NEAR(m.skidmarks[static_cast<size_t>(emitter->lastSkidmark)].intensity, c.intensity, 0.01f) << c.slide;
    }
}

TEST_F(SkidmarksTest, AWheelInASceneWithoutMarksSaysSoOnceAndDrawsNothing) {
    meshGround(20, 200);
    GameObject& car = box("Car", {0, 1.2f, 0}, {1.8f, 0.5f, 4.0f});
    body(car, 1200);
    GameObject& w = object("WheelCollider", {0.8f, 0.9f, 1.4f}, &car);
    w.addComponent<WheelCollider>();
    // Cleared before the emitter is added, so the count below covers its messages alone.
    Log::clear();
    auto& emitter = w.addComponent<WheelSkidmarks>();
    EXPECT_EQ(emitter.skidCaller.tryGet(), &car) << "the wheel's root object is the vehicle";
    car.getComponent<Rigidbody>()->setVelocity({8, 0, 0});
    run(0.5f);
    int said = 0;
    for (const Log::Line& line : Log::lines())
        said += line.text.find(WheelSkidmarks::kNoSkidmarks) != std::string::npos;
    EXPECT_EQ(said, 1) << "logged once, not every step";
    EXPECT_EQ(emitter.lastSkidmark, -1);
}

class VehicleCameraTest : public PhysicsScene {
protected:
    VehicleCamera& camera(int views) {
        GameObject& car = object("Car", {0, 0, 0});
        GameObject& o = object("VehicleCamera", {0, 5, -10});
        auto& cam = o.addComponent<VehicleCamera>();
        cam.target = Ref<Transform>(&car.transform());
        for (int i = 0; i < views; ++i)
            cam.cameraSwitchView.push_back(Ref<Transform>(&object(str("View", i), {0, 2, float(i)}, &car).transform()));
        return cam;
    }
    static void pressC() {
        // The release makes the next call a fresh press, and the frames after each change let the
        // camera see it.
        Input::pressKey("C", true);
        frames(2);
        Input::pressKey("C", false);
        frames(2);
    }
};

TEST_F(VehicleCameraTest, TheSwitchKeyCyclesThroughTheViewsAndBackToTheChase) {
    // Two views make three stops, with 0 as the chase: 1, 2, back to 0, then 1. Without views the
    // switch has nowhere to go and stays at 0.
    struct Case {
        int views;
        std::vector<int> expected;
    } cases[] = {{0, {0, 0}}, {2, {1, 2, 0, 1}}};
    for (const Case& c : cases) {
        Runtime::get().reset();
        Input::reset();
        VehicleCamera& cam = camera(c.views);
        for (int want : c.expected) {
            pressC();
            EXPECT_EQ(cam.Switch, want) << c.views << " views";
        }
    }
    Input::reset();
}

TEST_F(VehicleCameraTest, ViewsHandedOverClampTheSwitchAndAWallPullsTheCameraIn) {
    VehicleCamera& cam = camera(2);
    cam.Switch = 2;
    cam.setSwitchViews({});
    EXPECT_EQ(cam.Switch, 0) << "a vehicle with fewer views";
    cam.Switch = 5;
    frames(3);
    EXPECT_EQ(cam.Switch, 0) << "a Switch past the views is never used as an index";

    cam.lineOfSightMask = ~0;
    box("Wall", {0, 1, -2.5f}, {10, 10, 0.2f});
    frames(60);
    const vec3 pivot(0, cam.height, 0);
    const vec3 direction = cam.transform().rotation() * vec3(0, 0, -1);
    // Asks again with the settled camera's own pivot and backward direction, so the distance
    // returned can be compared with where the camera really stands.
    float d = cam.AdjustLineOfSight(pivot, direction);
    EXPECT_LT(d, cam.distance);
    EXPECT_NEAR(glm::distance(cam.transform().position(), pivot), d, 0.05f) << "the camera sits at the hit";
}

TEST_F(VehicleCameraTest, RearLookAtKeepsItsRotationWhenItHasNoDirection) {
    GameObject& o = object("Mirror", {1, 1, 1});
    GameObject& t = object("Target", {1, 1, 1});
    auto& look = o.addComponent<RearLookAt>();
    look.target = Ref<Transform>(&t.transform());
    o.transform().setLocalRotation(angleAxis(30, kUp));
    frames(2);
    EXPECT_TRUE(approximately(o.transform().localRotation(), angleAxis(30, kUp)));
    // The offset gives the look a direction again, although the two objects still share one place.
    look.position = {0, 0, -1};
    frames(1);
    EXPECT_TRUE(approximately(o.transform().forward(), vec3(0, 0, -1)));
}

}  // namespace
}  // namespace tobbin::testing

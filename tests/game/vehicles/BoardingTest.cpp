// Taking over a parked car of the game scene as a player does: at the driver's door handle, the
// get-in button, the walk in and the drive, the get-out button and the walk out; and the rules
// round it (the lockout, the reach of a handle, F held on a keyboard, a car destroyed under the
// hero, the computer driver leaving).

#include <cmath>
#include <cstdio>
#include <functional>
#include <vector>

#include "game/flow/GameManager.h"
#include "game/population/AIContoller.h"
#include "game/population/AIVehicle.h"
#include "game/population/Node.h"
#include "game/population/PopulationSlot.h"
#include "game/vehicles/CarComponents.h"
#include "game/vehicles/DriveVehicle.h"
#include "game/vehicles/GameControl.h"
#include "platform/input/Input.h"
#include "platform/physics/BoxCollider.h"
#include "platform/physics/Physics.h"
#include "platform/physics/Ragdoll.h"
#include "platform/physics/Rigidbody.h"
#include "platform/shooter/BodyMotor.h"
#include "platform/shooter/FollowCamera.h"
#include "platform/ui/RectTransform.h"
#include "support/ConsoleLook.h"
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
    ASSERT_TRUE(until([&] { return player() == car; }, 3.0f))
        << "two seconds on, the car stands for the player";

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
    EXPECT_LT(glm::length(vec3(gap.x, 0, gap.z)), 0.2f)
        << "by the door " << gap.x << " " << gap.y << " " << gap.z;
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
    // A get-in pressed on the way out is refused and changes nothing, then or later.
    ok("call GameControl.GameControl.GetInVehicle");
    EXPECT_FALSE(GameControl::driving);
    EXPECT_TRUE(shown("Canvas/HUD/PullCrossHair"));
    ASSERT_TRUE(until([&] { return !drive->inVehicle(); }, 8.0f));
    frames(150);
    EXPECT_EQ(player(), hero) << "no take-over of the car he left";
    EXPECT_TRUE(shown("Canvas/HUD/PullCrossHair"));
    EXPECT_FALSE(drive->m_AIVehicle) << "the car he left is no longer held";
}

TEST_F(BoardingTest, TheOnFootCameraLooksAtTheDoorSideOnTheWayInAndOut) {
    // Left where the player had turned it, it may look at the car from its far side: through the
    // body at a hero who vanishes into it, or, after the walk out, from inside the body.
    FollowCamera* cam = AIContoller::manager->playerCamera.tryGet();
    ASSERT_NE(cam, nullptr);
    standAtHandle();
    const float doorSide =
        DriveVehicle::doorSideYaw(car->transform().position(), handle->position(), car->transform().right());
    const vec3 look = glm::normalize(car->transform().position() - handle->position());
    cam->yaw = std::fmod(doorSide + 180.0f, 360.0f);
    frames(2);
    ok("press Canvas/HUD/GetIn");
    ASSERT_TRUE(until([&] { return drive->playerCarStatus == PlayerCarStatus::OpenDoor; }, 4.0f));
    frames(40);
    EXPECT_NEAR(std::remainder(cam->yaw - doorSide, 360.0f), 0.0f, 1.0f) << "turned to the door side";
    EXPECT_GT(glm::dot(cam->flatForward(), glm::normalize(vec3(look.x, 0, look.z))), 0.99f)
        << "facing the car";

    ASSERT_TRUE(until([&] { return seated(); }, 8.0f));
    frames(90);
    cam->yaw = std::fmod(doorSide + 180.0f, 360.0f);  // as it may be after a drive
    ok("press Canvas/HUD/Driving/GetOut");
    ASSERT_TRUE(until([&] { return !drive->inVehicle(); }, 8.0f));
    EXPECT_NEAR(std::remainder(cam->yaw - doorSide, 360.0f), 0.0f, 1.0f)
        << "the walk out seen from the door side";
}

TEST_F(BoardingTest, WhileHeDrivesTheCitysReferencePointGoesWithTheCar) {
    // The on-foot camera rests while he drives; left where he got in, the traffic and the
    // pedestrians came and went round that spot.
    standAtHandle();
    ok("press Canvas/HUD/GetIn");
    ASSERT_TRUE(until([&] { return seated(); }, 8.0f));
    frames(10);
    Transform* reference = AIContoller::manager->player.tryGet();
    ASSERT_NE(reference, nullptr);
    const vec3 far = car->transform().position() + car->transform().forward() * 150.0f;
    if (auto* body = car->getComponent<Rigidbody>()) body->setVelocity(vec3(0.0f));
    car->transform().setPosition(far);
    frames(30);
    EXPECT_LT(glm::distance(reference->position(), car->transform().position()), 20.0f);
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

TEST_F(BoardingTest, TheComputerDriverLeavesWhenTheHeroClimbsInAndFallsOutLimp) {
    GameObject* figure =
        Runtime::get().instantiate("Humanoid", car->transform().position(), quat(1, 0, 0, 0));
    ASSERT_NE(figure, nullptr);
    figure->transform().setParent(&car->transform(), true);
    car->getComponent<CarComponents>()->driver = Ref<Transform>(&figure->transform());
    frames(2);
    Transform* seat = car->getComponent<CarComponents>()->sitPoint.tryGet();
    EXPECT_LT(glm::length(figure->transform().position() - seat->position()), 1e-3f) << "pinned to the seat";
    auto* limp = figure->getComponentInChildren<Ragdoll>();
    ASSERT_NE(limp, nullptr);
    EXPECT_FALSE(limp->isLimp());
    standAtHandle();
    ok("press Canvas/HUD/GetIn");
    ASSERT_TRUE(until([&] { return drive->playerCarStatus == PlayerCarStatus::inCar; }, 8.0f));
    frames(2);
    EXPECT_FALSE(car->getComponent<CarComponents>()->driver) << "the figure left the car";
    EXPECT_EQ(figure->transform().parent(), nullptr) << "thrown out, no longer part of the car";
    EXPECT_TRUE(limp->isLimp()) << "he falls as a body";
    EXPECT_LT(glm::length(figure->transform().position() - handle->position()), 1.5f) << "out by the door";
    Ref<GameObject> thrown(figure);
    frames(300);
    EXPECT_FALSE(thrown) << "gone a few seconds later";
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

namespace tobbin::testing {
namespace {

// The whole take-over as a player on a phone plays it, with fingers on the screen's buttons and
// the look axes only: the rope pulls a passing traffic car to a stop, the stick walks the hero
// to its driver's door, GET IN, the pedals and the steering buttons drive it 200 metres down
// the street, GET OUT.
class TouchTakeOverTest : public GameConsoleTest {
protected:
    void SetUp() override {
        GameConsoleTest::SetUp();
        Input::reset();
        // Level 6, on a long street: the first level's tutorial slows time while it teaches.
        ok("load LevelSelection");
        ok("set LevelSelectionManager.selectedLevelNumber 6");
        ok("load GamePlay");
        ok("step 2");
        ok("press Canvas/LandingPanel/Panel/Ok");
        ok("step 1");
        hero = Runtime::get().scene().findByPath("Tobbin");
        ASSERT_NE(hero, nullptr);
        drive = hero->getComponent<DriveVehicle>();
        ASSERT_NE(drive, nullptr);
    }
    void TearDown() override {
        Input::reset();
        GameConsoleTest::TearDown();
    }
    static vec2 centreOf(const std::string& path) {
        GameObject* o = Runtime::get().scene().findByPath(path);
        if (!o || !o->activeInHierarchy()) return vec2(-1.0f);
        auto* rect = o->getComponent<RectTransform>();
        if (!rect) return vec2(-1.0f);
        auto corners = rect->getWorldCorners();
        return vec2(corners[0] + corners[2]) * 0.5f;
    }
    // A finger on a button of the screen, and off it again a frame later.
    static bool tap(const std::string& path, int finger = 3) {
        const vec2 at = centreOf(path);
        if (at.x < 0.0f) return false;
        Input::pointerDown(finger, at);
        frames(1);
        Input::pointerUp(finger, at);
        frames(1);
        return true;
    }
    static void hold(const std::string& path, int finger, bool down) {
        const vec2 at = centreOf(path);
        if (down && at.x >= 0.0f) Input::pointerDown(finger, at);
        if (!down) Input::pointerUp(finger, at.x >= 0.0f ? at : vec2(0.0f));
    }
    bool shown(const char* path) {
        GameObject* o = Runtime::get().scene().findByPath(path);
        return o && o->activeInHierarchy();
    }
    // A traffic car on its way, 10 to 30 units off and in the camera's clear sight.
    GameObject* passingCar() {
        FollowCamera* cam = FollowCamera::main();
        if (!cam) return nullptr;
        const vec3 eye = cam->transform().position();
        for (auto& root : Runtime::get().scene().roots()) {
            if (root->isDestroyed() || !root->getComponent<PopulationSlot>()) continue;
            AIVehicle* ai = root->getComponent<AIVehicle>();
            if (!ai || ai->vehicleStatus != VehicleStatus::AI) continue;
            if (!root->getComponent<CarComponents>()) continue;  // a car, not one of the traffic bikes
            const vec3 body = root->transform().position();      // the middle of the car body
            const float d = glm::distance(body, hero->transform().position());
            if (d < 10.0f || d > 30.0f) continue;
            // From where the pull's aim starts, a few units before the camera, past the hero.
            const vec3 ray = glm::normalize(body - eye);
            RaycastHit hit;
            if (!Physics::raycast(eye + ray * 5.0f, ray, hit, 60.0f, ~0u, QueryTriggers::Ignore)) continue;
            GameObject* top = &hit.collider->gameObject();
            while (top->parent())
                top = top->parent();
            if (top == root.get()) return root.get();
        }
        return nullptr;
    }
    GameObject* hero = nullptr;
    DriveVehicle* drive = nullptr;
};

TEST_F(TouchTakeOverTest, ThePullStopsAPassingCarAndTheHeroTakesItFor200Metres) {
    ASSERT_TRUE(shown("Canvas/HUD/Controls/Pull"));
    // The level starts inside its block: first the stick to the kerb of the nearest street.
    {
        GameObject* roads = Runtime::get().scene().findByPath("City/Roads");
        ASSERT_NE(roads, nullptr);
        vec3 nearest(0.0f);
        float best = 1e9f;
        for (auto& chain : roads->children())
            for (auto& n : chain->children()) {
                const float d = glm::distance(n->transform().position(), hero->transform().position());
                if (d < best) {
                    best = d;
                    nearest = n->transform().position();
                }
            }
        for (int f = 0; f < 60 * 30 && glm::distance(vec2(nearest.x, nearest.z),
                                                     vec2(hero->transform().position().x,
                                                          hero->transform().position().z)) > 10.0f;
             f += 6) {
            lookAt(console, vec3(nearest.x, hero->transform().position().y + 1.0f, nearest.z));
            ok("axis Vertical 1");
            frames(6);
        }
        ok("axis Vertical 0");
        ASSERT_LT(glm::distance(vec2(nearest.x, nearest.z),
                                vec2(hero->transform().position().x, hero->transform().position().z)),
                  10.5f)
            << "at the kerb";
    }
    // Wait for a car to come by, then aim at it and pull.
    GameObject* car = nullptr;
    for (int tries = 0; tries < 60 * 90 && !car; tries += 10) {
        frames(10);
        GameObject* passing = passingCar();
        if (!passing) continue;
        lookAt(console, passing->transform().position());
        if (passing != passingCar()) continue;
        lookAt(console, passing->transform().position());
        // The rope takes the car it meets: the aimed one, or another the throw's aim margin
        // caught beside the line as the aimed one drove on. Whichever stops is the one to take.
        std::vector<Ref<GameObject>> driving;
        for (auto& root : Runtime::get().scene().roots())
            if (AIVehicle* ai = root->getComponent<AIVehicle>();
                ai && ai->vehicleStatus == VehicleStatus::AI && root->getComponent<CarComponents>())
                driving.emplace_back(root.get());
        ASSERT_TRUE(tap("Canvas/HUD/Controls/Pull"));
        // The rope flies at the throw in the hero's swing, a moment after the press: as a player
        // does, keep the crosshair on the car until then.
        for (int f = 0; f < 60 * 4 && !car; ++f) {
            if (f < 30 && f % 3 == 0 && passing) lookAt(console, passing->transform().position());
            frames(1);
            for (auto& ref : driving) {
                GameObject* o = ref.tryGet();
                AIVehicle* ai = o ? o->getComponent<AIVehicle>() : nullptr;
                if (ai && ai->vehicleStatus == VehicleStatus::EmptyOn) car = o;
            }
        }
    }
    ASSERT_NE(car, nullptr) << "a passing car pulled to a stop";
    Ref<GameObject> taken(car);
    frames(60);

    // The stick towards the driver's door until the get-in button shows.
    Transform* handle = nullptr;
    if (GameObject* h = car->find("DriverHandle")) handle = &h->transform();  // traffic cars share one name
    ASSERT_NE(handle, nullptr);
    for (int f = 0; f < 60 * 20 && !shown("Canvas/HUD/GetIn"); f += 6) {
        lookAt(console, handle->position() + vec3(0, 0.5f, 0));
        ok("axis Vertical 1");
        frames(6);
    }
    ok("axis Vertical 0");
    ASSERT_TRUE(shown("Canvas/HUD/GetIn"))
        << "at the door " << glm::distance(hero->transform().position(), handle->position());
    ASSERT_TRUE(tap("Canvas/HUD/GetIn"));
    for (int f = 0; f < 60 * 10 && drive->playerCarStatus != PlayerCarStatus::Sit; ++f)
        frames(1);
    ASSERT_EQ(drive->playerCarStatus, PlayerCarStatus::Sit);
    frames(150);
    ASSERT_TRUE(shown("Canvas/HUD/Driving/GetOut"));

    // Down the street it stands on, which ever way is open for 200 units: the steering buttons
    // keep it on its side of the road, the gas pedal held, the brake for whatever stands ahead.
    const vec3 start = car->transform().position();
    vec3 forward = car->transform().forward();
    const bool alongX = std::abs(forward.x) > std::abs(forward.z);
    vec3 dir = alongX ? vec3(forward.x > 0 ? 1.0f : -1.0f, 0, 0) : vec3(0, 0, forward.z > 0 ? 1.0f : -1.0f);
    // The lane: the street's nearest road nodes give its line.
    float line = alongX ? start.z : start.x;
    {
        float best = 1e9f;
        GameObject* roads = Runtime::get().scene().findByPath("City/Roads");
        ASSERT_NE(roads, nullptr);
        for (auto& chain : roads->children())
            for (auto& n : chain->children()) {
                const vec3 p = n->transform().position();
                // Only the chains that run the way the car will drive.
                Node* node = n->getComponent<Node>();
                Transform* next = node ? node->nextNode.tryGet() : nullptr;
                if (!next) continue;
                const vec3 run = next->position() - p;
                if ((alongX ? std::abs(run.x) : std::abs(run.z)) <
                    (alongX ? std::abs(run.z) : std::abs(run.x)))
                    continue;
                const float across = alongX ? std::abs(p.z - start.z) : std::abs(p.x - start.x);
                const float along = glm::distance(vec2(p.x, p.z), vec2(start.x, start.z));
                if (along < 40.0f && across < best) {
                    best = across;
                    line = alongX ? p.z : p.x;
                }
            }
    }
    // Which way the street goes on for 200 units: its nodes on this line reach that far (a
    // street that ends at a junction into a block is the wrong way).
    {
        float ahead = 0.0f, behind = 0.0f;
        GameObject* roads = Runtime::get().scene().findByPath("City/Roads");
        for (auto& chain : roads->children())
            for (auto& n : chain->children()) {
                const vec3 p = n->transform().position();
                if (std::abs((alongX ? p.z : p.x) - line) > 1.0f) continue;
                const float along = glm::dot(p - start, dir);
                ahead = std::max(ahead, along);
                behind = std::max(behind, -along);
            }
        if (ahead < 210.0f && behind > ahead) dir = -dir;
        ASSERT_GE(std::max(ahead, behind), 210.0f) << "a street 200 units long from the car";
    }
    const vec3 right(dir.z, 0, -dir.x);
    // Two units right of the line: in the right-hand lane of a two-way street, inside a one-way one.
    const float laneAt = line + (alongX ? right.z : right.x) * 2.0f;
    float travelled = 0.0f;
    vec3 last = start;
    hold("Canvas/HUD/Driving/Throttle", 5, true);
    int steering = 0;
    for (int f = 0; f < 60 * 60 && travelled < 200.0f; f += 3) {
        const vec3 p = car->transform().position();
        // Aim 12 units on down the lane.
        const vec3 target =
            alongX ? vec3(p.x + dir.x * 12.0f, p.y, laneAt) : vec3(laneAt, p.y, p.z + dir.z * 12.0f);
        const vec3 local = car->transform().inverseTransformPoint(target);
        const float angle = std::atan2(local.x, local.z) * kRad2Deg;
        const int want = angle > 4.0f ? 1 : angle < -4.0f ? -1 : 0;
        if (want != steering) {
            if (steering == 1) hold("Canvas/HUD/Driving/SteerRight", 6, false);
            if (steering == -1) hold("Canvas/HUD/Driving/SteerLeft", 6, false);
            if (want == 1) hold("Canvas/HUD/Driving/SteerRight", 6, true);
            if (want == -1) hold("Canvas/HUD/Driving/SteerLeft", 6, true);
            steering = want;
        }
        frames(3);
        last = car->transform().position();
        travelled = glm::dot(last - start, dir);  // down the street, not round and about
    }
    hold("Canvas/HUD/Driving/Throttle", 5, false);
    if (steering != 0)
        hold(steering > 0 ? "Canvas/HUD/Driving/SteerRight" : "Canvas/HUD/Driving/SteerLeft", 6, false);
    std::printf("[ take-over ] drove %.0f units from (%.0f, %.0f) to (%.0f, %.0f)\n", travelled, start.x,
                start.z, last.x, last.z);
    EXPECT_GE(travelled, 200.0f);
    hold("Canvas/HUD/Driving/HandBrake", 7, true);
    frames(60 * 4);
    hold("Canvas/HUD/Driving/HandBrake", 7, false);

    ASSERT_TRUE(tap("Canvas/HUD/Driving/GetOut"));
    for (int f = 0; f < 60 * 10 && drive->inVehicle(); ++f)
        frames(1);
    EXPECT_FALSE(drive->inVehicle()) << "on his feet again";
    EXPECT_EQ(hero->transform().parent(), nullptr);
    EXPECT_TRUE(shown("Canvas/HUD/Controls"));
    EXPECT_TRUE(taken) << "the car is still there";
}

}  // namespace
}  // namespace tobbin::testing

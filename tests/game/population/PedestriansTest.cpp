// Walkers, wanderers, their motor and the factory, on a small paved square of their own: a 60 by
// 60 slab with the navigation mesh built on it, the real animation controllers and clips.

#include <cmath>
#include <filesystem>
#include <set>

#include "game/population/pedestrians/AICharacterControl.h"
#include "game/population/pedestrians/CivillianAI.h"
#include "game/population/pedestrians/PedestrianRandom.h"
#include "game/population/pedestrians/ThirdPersonCharacter.h"
#include "game/population/pedestrians/npcFactory.h"
#include "game/population/pedestrians/npcIndividual.h"
#include "platform/anim/Animator.h"
#include "platform/audio/AudioSource.h"
#include "platform/core/Assets.h"
#include "platform/core/Registration.h"
#include "platform/core/Time.h"
#include "platform/nav/NavMesh.h"
#include "platform/nav/NavMeshAgent.h"
#include "platform/nav/NavMeshSurface.h"
#include "platform/physics/BoxCollider.h"
#include "platform/physics/CapsuleCollider.h"
#include "platform/physics/Collision.h"
#include "platform/physics/Physics.h"
#include "platform/physics/Rigidbody.h"
#include "support/RuntimeFixture.h"

namespace tobbin {

// Stands for the spawner's mark on a counted pedestrian: it gives its slot back when it goes.
class SlotProbe : public Component {
public:
    // Shared by all probes and not reset between tests, so a test sets it to 0 before it counts.
    static inline int released = 0;
    void onDestroy() override { ++released; }
};
TOBBIN_REGISTER(SlotProbe) {}

namespace testing {
namespace {

bool finite(const vec3& v) {
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

// Counts the log lines that contain the text; a line holding it twice counts once.
int linesWith(const std::string& text) {
    int n = 0;
    for (const auto& line : Log::lines())
        n += line.text.find(text) != std::string::npos ? 1 : 0;
    return n;
}

// Builds the square and its navigation mesh before any character exists, then offers makers for
// waypoints, walkers and wanderers. The slab is 1 thick with its centre at -0.5, so the floor lies
// at y = 0 and reaches 30 units each way from the origin; positions in the tests rely on both.
class PedestriansTest : public RuntimeTest {
protected:
    void SetUp() override {
        RuntimeTest::SetUp();
        Assets::setRoot(std::filesystem::path(TOBBIN_SOURCE_ASSETS));
        // A fixed seed makes the random draws of a test the same on each run.
        pedestrians::seedRandom(5);
        ground = &Runtime::get().createObject("Square");
        ground->addComponent<NavMeshSurface>();
        GameObject& slab = Runtime::get().createObject("Slab", ground);
        slab.transform().setPosition({0, -0.5f, 0});
        slab.addComponent<BoxCollider>().setSize({60, 1, 60});
        ASSERT_TRUE(NavMesh::build());
        waypoints = &Runtime::get().createObject("Waypoints");
    }
    void TearDown() override {
        // The mesh is reached through static calls and does not belong to the scene, so it is
        // cleared here to keep it from the next test.
        NavMesh::clear();
        RuntimeTest::TearDown();
    }
    GameObject& waypoint(const vec3& at, GameObject* parent = nullptr) {
        // Points go under the fixture's shared parent unless another is given; a test with its own
        // set points the walker at it through `waypointParent`.
        GameObject& w = Runtime::get().createObject("Waypoint", parent ? parent : waypoints);
        w.transform().setPosition(at);
        return w;
    }
    // A walker at `at` facing +z (or turned by yaw degrees).
    npcIndividual& walker(const vec3& at, float yaw = 0.0f) {
        GameObject& o = Runtime::get().createObject("Walker");
        o.transform().setPositionAndRotation(at, angleAxis(yaw, kUp));
        o.addComponent<Animator>().setController("pedestrian");
        NavMeshAgent& agent = o.addComponent<NavMeshAgent>();
        agent.radius = 0.35f;
        // Added last because it sets itself up as soon as it is added and needs the animator and
        // the agent to be there by then.
        return o.addComponent<npcIndividual>();
    }
    AICharacterControl& wanderer(const vec3& at) {
        GameObject& o = Runtime::get().createObject("Wanderer");
        o.setLayer(19);
        o.transform().setPosition(at);
        o.addComponent<Rigidbody>().setMass(65);
        auto& capsule = o.addComponent<CapsuleCollider>();
        capsule.setRadius(0.3f);
        capsule.setHeight(1.8f);
        // Half the height, so the capsule's foot sits at the object's origin. The crouching test's
        // numbers follow from this 1.8 and 0.9.
        capsule.setCenter({0, 0.9f, 0});
        NavMeshAgent& agent = o.addComponent<NavMeshAgent>();
        agent.speed = 1.1f;
        // The agent plans and moves ahead on the mesh without carrying the object along; the body
        // is moved by the motor, which is why the two can drift apart.
        agent.updatePosition = false;
        o.addComponent<Animator>().setController("grounded");
        o.addComponent<AudioSource>().playOnAwake = false;
        auto& motor = o.addComponent<ThirdPersonCharacter>();
        motor.m_GroundCheckDistance = 0.3f;
        motor.m_MoveSpeedMultiplier = 0.75f;
        auto& w = o.addComponent<AICharacterControl>();
        w.deathSoundClips = {AudioClipRef::named("cry_1"), AudioClipRef::named("cry_2")};
        return w;
    }

    GameObject* ground = nullptr;
    GameObject* waypoints = nullptr;
};

// ---- Walkers ----

TEST_F(PedestriansTest, AWalkerPrefersAWaypointAheadThenAnyOtherThenAFarOneButNeverTheOneItHas) {
    struct Case {
        const char* name;
        std::vector<vec3> points;
        bool limitRange;
        float range;
        vec3 omit;
        std::set<int> allowed;  // indices into points
    };
    // A place where no waypoint stands, so that nothing is left out of the draw.
    const vec3 none(1e6f);
    // The walker is at the origin facing +z. Range outranks direction: with a range of 15, the
    // point 8 behind wins over the one 25 ahead. When both lie beyond the range, at 25 and 20,
    // direction no longer decides and either may come.
    const std::vector<Case> cases = {
        {"ahead before behind", {{0, 0, 10}, {0, 0, -10}}, false, 0, none, {0}},
        {"only behind: still one of them", {{0, 0, -10}, {6, 0, -10}}, false, 0, none, {0, 1}},
        {"never the destination it has", {{0, 0, 10}, {0, 0, -10}}, false, 0, {0, 0, 10}, {1}},
        {"within range before beyond", {{0, 0, 25}, {0, 0, -8}}, true, 15, none, {1}},
        {"all beyond range: the far ones", {{0, 0, 25}, {0, 0, -20}}, true, 15, none, {0, 1}},
        {"one where the walker stands counts as ahead", {{0, 0, 0}, {0, 0, -10}}, false, 0, none, {0}},
    };
    npcIndividual& w = walker({0, 0, 0});
    // Held where it stands: the draws alone are under test.
    w.setEnabled(false);
    w.agent->setEnabled(false);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        GameObject& set = Runtime::get().createObject("Set");
        for (const vec3& p : c.points)
            waypoint(p, &set);
        w.waypointParent = Ref<GameObject>(&set);
        w.limitRange = c.limitRange;
        w.range = c.range;
        std::set<int> seen;
        // The set of points drawn must equal the allowed set, so the draws have to be many enough
        // for each allowed point to turn up as well as to show that no other does.
        for (int draw = 0; draw < 40; ++draw) {
            vec3 p = w.getAWaypoint(c.omit, 0, 90);
            auto it = std::find(c.points.begin(), c.points.end(), p);
            ASSERT_NE(it, c.points.end()) << "a waypoint of the set";
            seen.insert(static_cast<int>(it - c.points.begin()));
        }
        EXPECT_EQ(seen, c.allowed);
        destroy(set);
        // The destroyed set needs a frame to go before the next case builds its own.
        frames(1);
    }
}

TEST_F(PedestriansTest, WithNoWaypointTheWalkerKeepsItsDestinationAndTriesAgain) {
    npcIndividual& w = walker({0, 0, 0});
    frames(5);
    EXPECT_EQ(w.curState, "NewDestination");
    EXPECT_EQ(w.destination, vec3(0.0f));
    EXPECT_FALSE(w.agent->hasPath() || w.agent->pathPending()) << "no point that is no place was given";
    EXPECT_TRUE(npcIndividual::isValidPoint(w.agent->destination()));
    EXPECT_EQ(linesWith("Need to have more than one waypoint defined."), 1) << "said once, not every frame";
    // Finding nothing is reported as a point that fails `isValidPoint`, so a caller has to test
    // the result before it uses it as a destination.
    EXPECT_FALSE(npcIndividual::isValidPoint(w.getAWaypoint(w.destination, 0, 90)));

    // The walker has stayed in `NewDestination` and keeps asking, so a waypoint added later is
    // picked up with no other call.
    waypoint({0, 0, 12});
    frames(2);
    EXPECT_EQ(w.curState, "Travel");
    EXPECT_EQ(w.destination, vec3(0, 0, 12));
}

TEST_F(PedestriansTest, BeforeItsPathIsPlannedTheWalkerMeasuresTheStraightLine) {
    npcIndividual& w = walker({0, 0, 0});
    waypoint({0, 0, 15});
    frames(1);
    w.setDestination({9, 0, 12});
    // Until the path is planned the agent's remaining distance is infinite, so the walker falls
    // back on the straight line: 9 and 12 along the axes give sqrt(81 + 144) = 15.
    ASSERT_TRUE(w.agent->pathPending());
    ASSERT_TRUE(std::isinf(w.agent->remainingDistance()));
    EXPECT_NEAR(w.getDistanceToDestination(), 15.0f, 0.01f);
    EXPECT_EQ(w.curState, "Travel") << "and does not take itself for arrived";
}

TEST_F(PedestriansTest, TwoWaypointsMakeTheWalkerGoBackAndForthWithItsBodyByItsAgent) {
    waypoint({12, 0, 0});
    waypoint({-12, 0, 0});
    npcIndividual& w = walker({-9, 0, 0}, 90.0f);  // facing +x: the east waypoint is ahead
    bool east = false, westAfter = false;
    float widest = 0.0f;
    // At most 75 seconds of frames; the loop ends as soon as the walker has been to both ends.
    for (int i = 0; i < 60 * 75 && !westAfter; ++i) {
        frames(1);
        vec3 p = w.transform().position();
        ASSERT_TRUE(finite(p));
        east = east || glm::distance(p, vec3(12, 0, 0)) < 1.5f;
        // Counts only once the east point has been reached. The walker starts 3 units from the
        // west point, so being near it early on must not pass for the return trip.
        westAfter = east && glm::distance(p, vec3(-12, 0, 0)) < 1.5f;
        vec3 gap = w.agent->nextPosition() - p;
        // Only the gap on the ground is measured; a difference in height between agent and body
        // does not count as straying.
        widest = std::max(widest, glm::length(vec2(gap.x, gap.z)));
    }
    EXPECT_TRUE(east) << "it walked to the waypoint ahead";
    EXPECT_TRUE(westAfter) << "and then back to the other one";
    EXPECT_LT(widest, 1.0f) << "the body never strays from its agent";
    EXPECT_TRUE(w.anim->getBool("move") || w.curState != "Travel");
}

TEST_F(PedestriansTest, APausedFrameGivesTheWalkerNoSpeedRatherThanNaN) {
    waypoint({0, 0, 20});
    npcIndividual& w = walker({0, 0, 0});
    frames(60);
    ASSERT_GT(w.vyAgent, 0.1f) << "walking";
    // A frame of no length. Speed is distance over time, so dividing by it would give 0/0, and the
    // NaN would spread into the animator's parameters and the position.
    Runtime::get().frame(0.0f);
    EXPECT_EQ(w.vxAgent, 0.0f);
    EXPECT_EQ(w.vyAgent, 0.0f);
    EXPECT_TRUE(std::isfinite(w.currDeltaForward));
    EXPECT_TRUE(std::isfinite(w.currentSpeed));
    EXPECT_TRUE(std::isfinite(w.anim->getFloat("vely")));
    frames(10);
    EXPECT_TRUE(finite(w.transform().position()));
}

TEST_F(PedestriansTest, AWalkerWhoseControllerCannotBeLoadedKeepsTheOneItCameWith) {
    TempDir assets;
    std::filesystem::copy(std::filesystem::path(TOBBIN_SOURCE_ASSETS) / "clips", assets.path() / "clips");
    std::filesystem::create_directories(assets.path() / "controllers");
    // Only `grounded` is copied, so the walker's own `pedestrian` controller does not exist under
    // this root. The clips come along because the controller that is kept still needs them.
    std::filesystem::copy(std::filesystem::path(TOBBIN_SOURCE_ASSETS) / "controllers" / "grounded.json",
                          assets.path() / "controllers" / "grounded.json");
    Assets::setRoot(assets.path());
    GameObject& o = Runtime::get().createObject("Walker");
    o.addComponent<Animator>().setController("grounded");
    o.addComponent<NavMeshAgent>();
    npcIndividual& w = o.addComponent<npcIndividual>();
    // No frame has run yet: the failed load is reported while the component is being added.
    EXPECT_EQ(linesWith("The Animator Controller pedestrian could not be loaded."), 1);
    ASSERT_TRUE(w.anim);
    EXPECT_EQ(w.anim->controllerName(), "grounded");
    ASSERT_NE(w.anim->controller(), nullptr);
    EXPECT_EQ(w.agent->stoppingDistance, 0.5f) << "an agent with no stopping distance is given one";
}

// ---- The factory ----

TEST_F(PedestriansTest, WithNoMeshNearAnyPointTheFactoryMakesItsWalkerAtTheOriginAfterMaxDepthPlusOneDraws) {
    // With the mesh gone, each sampled point misses, which forces the search through all its tries
    // to the fallback at the origin.
    NavMesh::clear();
    TempDir assets;
    assets.write("templates/Bare.json", R"({"name": "Bare"})");
    Assets::setRoot(assets.path());
    GameObject& o = Runtime::get().createObject("Factory");
    npcFactory& f = o.addComponent<npcFactory>();
    f.maxDepth = 3;
    f.NPCModels = {TemplateRef{"Bare"}};
    EXPECT_EQ(f.seekRange, 50.0f);

    pedestrians::seedRandom(11);
    EXPECT_EQ(f.randomPointOnNavMesh(0), vec3(0.0f));
    // Takes the next number of the sequence as a fingerprint of how many were used. With
    // `maxDepth` 3 there are 4 draws of 2 numbers, so after the same seed and 8 numbers thrown
    // away the ninth must equal this one. One draw more or less would shift the sequence.
    float next = pedestrians::randomRange(0, 1);
    pedestrians::seedRandom(11);
    for (int draw = 0; draw < 2 * (f.maxDepth + 1); ++draw)
        pedestrians::randomRange(0, 1);
    EXPECT_EQ(pedestrians::randomRange(0, 1), next) << "two numbers a draw, maxDepth + 1 draws";

    GameObject* npc = f.CreateNPC();
    ASSERT_NE(npc, nullptr);
    EXPECT_EQ(npc->transform().position(), vec3(0.0f));
    // The bare template has no walker of its own, so the factory adds one. The missing agent is
    // only logged, and the walker has to get through its frames without it.
    EXPECT_NE(npc->getComponent<npcIndividual>(), nullptr);
    EXPECT_EQ(linesWith("New NPC does not have a NavMeshAgent."), 1);
    frames(3);
    EXPECT_TRUE(finite(npc->transform().position()));
}

TEST_F(PedestriansTest, TheFactoryMakesWalkersOnTheMeshWithTheirOwnSpeedAndPriority) {
    GameObject& o = Runtime::get().createObject("Factory");
    npcFactory& f = o.addComponent<npcFactory>();
    f.envRange = 25;
    // `awake` already ran when the component was added, with the default range, so it is called
    // again by hand after the new range is set.
    f.awake();
    f.NPCModels = {TemplateRef{"Walker0"}, TemplateRef{"Walker3"}};
    for (int i = 0; i < 6; ++i) {
        GameObject* npc = f.CreateNPC();
        ASSERT_NE(npc, nullptr);
        vec3 p = npc->transform().position();
        EXPECT_LE(std::abs(p.x), 30.0f);
        EXPECT_LE(std::abs(p.z), 30.0f);
        auto walkers = npc->getComponents<npcIndividual>();
        ASSERT_EQ(walkers.size(), 1u) << "the template's walker, not a second one";
        // The variation is only ever taken off: a walker's speed lies between the usual speed less
        // the variation and the usual speed itself.
        EXPECT_GE(walkers[0]->usualSpeed, f.usualSpeed - f.usualSpeedVariation);
        EXPECT_LE(walkers[0]->usualSpeed, f.usualSpeed);
        int priority = npc->getComponent<NavMeshAgent>()->avoidancePriority;
        EXPECT_GE(priority, 0);
        EXPECT_LE(priority, 98);
    }
    // The index is past the end of a list of two, so the list stays as it is and the call is
    // logged.
    f.RemoveNPCtemplate(5);
    EXPECT_EQ(f.NPCModels.size(), 2u);
    EXPECT_EQ(linesWith("RemoveNPCtemplate(5)"), 1);
}

// ---- Wanderers ----

TEST_F(PedestriansTest, AWandererWalksTheMeshOnItsMotorWithItsAgentAhead) {
    AICharacterControl& w = wanderer({0, 0.05f, 0});
    const vec3 start = w.transform().position();
    float farthestLead = 0.0f, farthest = 0.0f;
    for (int i = 0; i < 60 * 12; ++i) {
        frames(1);
        vec3 p = w.transform().position();
        ASSERT_TRUE(finite(p));
        // The largest distance over the whole run is kept, since a wanderer may well be back near
        // its start at the end.
        farthest = std::max(farthest, glm::distance(p, start));
        if (NavMeshAgent* a = w.agent.tryGet()) {
            vec3 gap = a->nextPosition() - p;
            farthestLead = std::max(farthestLead, glm::length(vec2(gap.x, gap.z)));
        }
    }
    ThirdPersonCharacter& m = *w.character;
    EXPECT_GT(farthest, 4.0f) << "it went somewhere";
    EXPECT_TRUE(m.m_IsGrounded);
    EXPECT_NEAR(w.transform().position().y, 0.0f, 0.15f);
    // The agent may run ahead only by the lead distance; the extra 0.6 leaves room for the body
    // lagging on its motor.
    EXPECT_LT(farthestLead, AICharacterControl::kLeadDistance + 0.6f);
    EXPECT_GT(w.boundsSize, 60.0f) << "the mesh's bounds, worked out once";
}

// Put to sleep mid-stride (the hero went out of range, or came close and it stopped to look), a
// wanderer stands: its motor is no longer driven, so its last stride must not carry it on. One
// that glided on at walking pace left the mesh and could not be put back on it when woken.
TEST_F(PedestriansTest, AWandererPutToSleepMidStrideStandsAndWakesOnTheMesh) {
    AICharacterControl& w = wanderer({0, 0.05f, 0});
    frames(60 * 3);
    ASSERT_GT(glm::length(w.character->body()->velocity()), 0.5f) << "it walks";
    setPedestrianWalking(w.gameObject(), false);
    // A third of a second to come to rest before the position is taken; the three seconds after it
    // would then show any gliding.
    frames(20);
    const vec3 stopped = w.transform().position();
    frames(60 * 3);
    EXPECT_LT(glm::distance(w.transform().position(), stopped), 0.2f) << "it stands";
    setPedestrianWalking(w.gameObject(), true);
    frames(2);
    EXPECT_TRUE(w.agent->isOnNavMesh());
}

TEST_F(PedestriansTest, AnEmptyMeshGivesAWandererNoPlaceToGo) {
    NavMesh::clear();
    AICharacterControl& w = wanderer({0, 0.05f, 0});
    // Starts out true so that the false checked below must have been written by the call.
    bool found = true;
    w.GetRandomTargetPoint(found);
    EXPECT_FALSE(found);
    // A negative size means that there are no bounds.
    EXPECT_LT(w.boundsSize, 0.0f) << "infinite corners are no bounds";
    frames(10);
    EXPECT_TRUE(finite(w.transform().position()));
}

TEST_F(PedestriansTest, OnlyAVehicleFasterThanTenKillsAWandererWhichGoesTenSecondsLaterOnce) {
    AICharacterControl& w = wanderer({0, 0.05f, 0});
    // The object is held by itself because the kill removes the `AICharacterControl`, after which
    // `w` refers to nothing. Later checks go through `self` until the object goes too.
    GameObject& self = w.gameObject();
    self.addComponent<SlotProbe>();
    SlotProbe::released = 0;
    frames(2);
    GameObject& car = Runtime::get().createObject("Car");
    car.setTag("Vehicle");
    car.transform().setPosition({20, 5, 20});
    Rigidbody& body = car.addComponent<Rigidbody>();
    // Neither vehicle falls, and both hang well away from the wanderer, so the only collisions it
    // gets are those handed to it by `strike`.
    body.setUseGravity(false);
    BoxCollider& box = car.addComponent<BoxCollider>();
    GameObject& cart = Runtime::get().createObject("Cart");
    cart.transform().setPosition({-20, 5, 20});
    Rigidbody& cartBody = cart.addComponent<Rigidbody>();
    cartBody.setUseGravity(false);
    BoxCollider& cartBox = cart.addComponent<BoxCollider>();
    // Sets the body's speed and calls the handler directly with a hand-filled collision, so the
    // limit can be tested at exact speeds without a real impact.
    auto strike = [&](BoxCollider& c, Rigidbody& rb, float speed) {
        rb.setVelocity({speed, 0, 0});
        Collision hit;
        hit.collider = &c;
        hit.rigidbody = &rb;
        hit.gameObject = &c.gameObject();
        w.onCollisionEnter(hit);
    };
    strike(cartBox, cartBody, 30.0f);
    // The cart was fast but untagged; this one is tagged but at exactly 10. The limit is strict,
    // so neither kills, while 10.5 from the tagged car does.
    strike(box, body, 10.0f);
    frames(1);
    ASSERT_NE(self.getComponent<AICharacterControl>(), nullptr) << "an untagged body or exactly 10 does not kill";

    strike(box, body, 10.5f);
    frames(1);
    EXPECT_EQ(self.getComponent<AICharacterControl>(), nullptr);
    EXPECT_EQ(self.getComponent<NavMeshAgent>(), nullptr) << "a killed wanderer has lost its agent";
    EXPECT_FALSE(self.getComponent<ThirdPersonCharacter>()->enabled());
    EXPECT_TRUE(self.getComponent<Rigidbody>()->isKinematic());
    EXPECT_TRUE(self.getComponent<CapsuleCollider>()->isTrigger());
    EXPECT_TRUE(self.getComponent<Animator>()->getBool("Dead")) << "no ragdoll yet: the characters' death plays";
    AudioSource& voice = *self.getComponent<AudioSource>();
    EXPECT_TRUE(voice.isPlaying());
    EXPECT_TRUE(voice.clip().name == "cry_1" || voice.clip().name == "cry_2");

    // The token outlives the object, so it can still be asked after the removal, when `self` may
    // no longer be touched.
    const auto token = self.lifeToken();
    const double killed = Time::time();
    while (Time::time() < killed + 9.9)
        frames(1);
    EXPECT_TRUE(token->alive) << "still there at 9.9 s";
    EXPECT_EQ(SlotProbe::released, 0);
    // Ten frames carry the time from 9.9 to about 10.07 seconds, just past the moment of removal.
    frames(10);
    EXPECT_FALSE(token->alive) << "gone after 10 s";
    EXPECT_EQ(SlotProbe::released, 1) << "its slot given back once";
    // Longer than a whole further delay, so a second removal, had one been scheduled, would show
    // in the count.
    frames(60 * 12);
    EXPECT_EQ(SlotProbe::released, 1);
}

// ---- The motor ----

TEST_F(PedestriansTest, TheMotorIsGroundedOnTheFloorAndAirborneAboveIt) {
    AICharacterControl& w = wanderer({0, 0.02f, 0});
    ThirdPersonCharacter& m = *w.gameObject().getComponent<ThirdPersonCharacter>();
    // Takes away the control that would drive the motor each frame, leaving the test's own `Move`
    // calls as its input. The motor is fetched beforehand because `w` cannot be used afterwards.
    destroy(w);
    frames(3);
    m.Move(vec3(0, 0, 0.5f), false, false);
    EXPECT_TRUE(m.m_IsGrounded);
    EXPECT_TRUE(m.gameObject().getComponent<Animator>()->getBool("OnGround"));
    EXPECT_NEAR(m.m_ForwardAmount, 0.5f, 1e-4f);

    m.body()->setPosition({0, 4, 0});
    // The body was moved without a frame in between, so the colliders are brought up to date here;
    // the ground check in `Move` would otherwise work from the old place.
    Physics::syncTransforms();
    m.Move(vec3(0, 0, 0.5f), false, false);
    EXPECT_FALSE(m.m_IsGrounded);
    EXPECT_EQ(m.m_GroundNormal, kUp);
    EXPECT_FALSE(m.gameObject().getComponent<Animator>()->getBool("OnGround"));
}

TEST_F(PedestriansTest, CrouchingHalvesTheCapsuleAndALowCeilingKeepsItHalved) {
    AICharacterControl& w = wanderer({0, 0.02f, 0});
    ThirdPersonCharacter& m = *w.gameObject().getComponent<ThirdPersonCharacter>();
    CapsuleCollider& capsule = *w.gameObject().getComponent<CapsuleCollider>();
    destroy(w);
    frames(3);
    m.Move(vec3(0.0f), true, false);
    EXPECT_TRUE(m.m_Crouching);
    EXPECT_FLOAT_EQ(capsule.height(), 0.9f);
    // The centre is halved with the height, from 0.9 to 0.45, which keeps the foot of the capsule
    // on the floor.
    EXPECT_EQ(capsule.center(), vec3(0, 0.45f, 0));

    GameObject& ceiling = Runtime::get().createObject("Ceiling");
    // The box is 0.2 thick, so its underside is at 1.4: above the crouched capsule's 0.9 and below
    // the 1.8 needed to stand.
    ceiling.transform().setPosition({0, 1.5f, 0});
    ceiling.addComponent<BoxCollider>().setSize({4, 0.2f, 4});
    frames(2);
    m.Move(vec3(0.0f), false, false);
    EXPECT_TRUE(m.m_Crouching) << "no headroom to stand up";
    EXPECT_FLOAT_EQ(capsule.height(), 0.9f);

    destroy(ceiling);
    frames(2);
    m.Move(vec3(0.0f), false, false);
    EXPECT_FALSE(m.m_Crouching);
    EXPECT_FLOAT_EQ(capsule.height(), 1.8f);
    EXPECT_EQ(capsule.center(), vec3(0, 0.9f, 0));
}

TEST_F(PedestriansTest, FootstepsComeFromTheClipsThereAreNeverTheSameTwiceInARow) {
    for (int clips : {0, 1, 4}) {
        SCOPED_TRACE(str(clips, " clips"));
        AICharacterControl& w = wanderer({0, 0.02f, 0});
        ThirdPersonCharacter& m = *w.gameObject().getComponent<ThirdPersonCharacter>();
        AudioSource& source = *w.gameObject().getComponent<AudioSource>();
        destroy(w);
        frames(2);
        m.m_FootstepSounds.clear();
        for (int k = 1; k <= clips; ++k)
            m.m_FootstepSounds.push_back(AudioClipRef::named(str("footstep_", k)));
        // One call on the floor makes the motor grounded, the state in which the steps below are
        // played.
        m.Move(vec3(0.0f), false, false);
        ASSERT_TRUE(m.m_IsGrounded);
        std::string last;
        for (int step = 0; step < 20; ++step) {
            m.PlayFootStepAudio();
            if (clips == 0) continue;
            ASSERT_FALSE(m.m_FootstepSounds.empty());
            // The clip just played is expected at the front of the list, so reading element 0
            // after each step gives the order in which they sounded.
            std::string now = m.m_FootstepSounds[0].name;
            // With a single clip a repeat cannot be avoided, so the rule is checked from two clips
            // up; with none, the calls only have to pass silently.
            if (clips > 1) {
                EXPECT_NE(now, last) << "step " << step;
            }
            last = now;
        }
        EXPECT_EQ(source.voiceCount() > 0, clips > 0);
        destroy(m.gameObject());
        frames(1);
    }
}

}  // namespace
}  // namespace testing
}  // namespace tobbin

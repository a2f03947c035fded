/*
 * Builds still scenes, sends rays, sphere casts, sphere overlaps and closest-point queries through
 * them, and compares the answers with distances worked out from the shapes' sizes. No test here
 * runs a frame: the queries are expected to see a collider once it is added to an object already
 * in place. Where a test moves or turns an object after its collider was made, it calls
 * Physics::syncTransforms() before asking. Several tests hold a table of cases, with nullptr or
 * false for an expected miss, and one loop that runs them.
 */
#include <algorithm>
#include <cmath>
#include <random>
#include <set>

#include "platform/physics/PhysicsScene.h"

namespace tobbin::testing {
namespace {

using QueryTest = PhysicsScene;

TEST_F(QueryTest, ARayFindsTheNearestHitOnItsLayersWithinItsLength) {
    // Along +x the near faces stand at 1 (Sign), 2.5 (Near), 5.5 (Middle) and 8.5 (Far); Hidden
    // lies the other way, its face at -2.5. The rays start at 0, so these are the expected
    // distances.
    GameObject& sign = box("Sign", {1.5f, 0, 0}, {1, 1, 1});
    sign.getComponent<BoxCollider>()->setIsTrigger(true);
    GameObject& near = box("Near", {3, 0, 0}, {1, 1, 1});
    GameObject& middle = box("Middle", {6, 0, 0}, {1, 1, 1});
    middle.setLayer(8);
    box("Far", {9, 0, 0}, {1, 1, 1});
    GameObject& hidden = box("Hidden", {-3, 0, 0}, {1, 1, 1});
    hidden.setLayer(Physics::kIgnoreRaycastLayer);
    const vec3 origin(0, 0, 0), right(1, 0, 0);

    struct Case {
        const char* name;
        vec3 direction;
        float length;
        int mask;
        QueryTriggers triggers;
        const char* expected;  // nullptr: no hit
        float distance;
    };
    // A mask has one bit per layer, so 1 << 8 lets Middle through and drops Near, which lies
    // closer. The length of 2.4 stops just short of Near's face at 2.5.
    const std::vector<Case> cases = {
        {"nearest, triggers included", right, Physics::kInfinity, Physics::kAllLayers, QueryTriggers::Collide,
         "Sign", 1.0f},
        {"nearest solid", right, Physics::kInfinity, Physics::kAllLayers, QueryTriggers::Ignore, "Near",
         2.5f},
        {"past layers outside the mask", right, 100, 1 << 8, QueryTriggers::Ignore, "Middle", 5.5f},
        {"too short to reach", right, 2.4f, Physics::kAllLayers, QueryTriggers::Ignore, nullptr, 0},
        {"a negative length", right, -10, Physics::kAllLayers, QueryTriggers::Collide, nullptr, 0},
        {"the default mask skips the ignore-raycast layer", -right, 100, Physics::kDefaultRaycastLayers,
         QueryTriggers::Collide, nullptr, 0},
        {"all layers", -right, 100, Physics::kAllLayers, QueryTriggers::Collide, "Hidden", 2.5f},
        {"a zero direction", vec3(0), 100, Physics::kAllLayers, QueryTriggers::Collide, nullptr, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RaycastHit hit;
        bool found = Physics::raycast(origin, c.direction, hit, c.length, c.mask, c.triggers);
        ASSERT_EQ(found, c.expected != nullptr);
        EXPECT_EQ(Physics::raycast(origin, c.direction, c.length, c.mask, c.triggers), found);
        if (!found) {
            // hit is made anew for each case, so a null collider shows that a miss filled in none.
            EXPECT_EQ(hit.collider, nullptr);
            continue;
        }
        EXPECT_EQ(hit.collider->gameObject().name(), c.expected);
        EXPECT_NEAR(hit.distance, c.distance, 1e-3f);
        EXPECT_TRUE(approximately(hit.point, origin + c.direction * c.distance) ||
                    glm::distance(hit.point, origin + c.direction * c.distance) < 1e-3f);
        EXPECT_NEAR(glm::dot(hit.normal, -c.direction), 1.0f, 1e-3f);
    }
    // A ray that starts inside a box goes out through it.
    RaycastHit hit;
    ASSERT_TRUE(Physics::raycast({3, 0, 0}, right, hit, 100, Physics::kAllLayers, QueryTriggers::Ignore));
    EXPECT_EQ(hit.collider, middle.getComponent<Collider>());
    EXPECT_EQ(near.getComponent<Collider>()->attachedRigidbody(), nullptr);
}

// A ray along a row of twenty boxes, made in a shuffled order so that the broadphase meets them
// in no particular order: it reports the nearest one it may hit, never one behind it.
TEST_F(QueryTest, ARayThroughARowOfBodiesFindsTheNearestWhateverOrderItMeetsThem) {
    std::vector<int> order(20);
    for (int i = 0; i < 20; ++i)
        order[i] = i + 1;
    // The fixed seed keeps the order the same from run to run, so a failure can be repeated.
    std::shuffle(order.begin(), order.end(), std::mt19937(7));
    for (int k : order) {
        GameObject& o = box("Box" + std::to_string(k), {3.0f * k, 0, 0}, {1, 1, 1});
        if (k <= 4) o.getComponent<BoxCollider>()->setIsTrigger(true);
        if (k == 5) o.setLayer(Physics::kIgnoreRaycastLayer);
    }
    struct Case {
        const char* name;
        vec3 origin, direction;
        QueryTriggers triggers;
        const char* expected;
        float distance;
    };
    // Ignoring triggers drops boxes 1 to 4 and the default mask drops box 5, so Box6 comes first,
    // at 18 - 0.5 = 17.5. From 18, the middle of Box6, the next face is Box7's at 20.5, 2.5 away.
    // From 70 backwards, Box20's far face at 60.5 is 9.5 away.
    const std::vector<Case> cases = {
        {"the first trigger", {0, 0, 0}, {1, 0, 0}, QueryTriggers::Collide, "Box1", 2.5f},
        {"past the triggers and the ignored layer", {0, 0, 0}, {1, 0, 0}, QueryTriggers::Ignore, "Box6", 17.5f},
        {"out of the box it starts in", {18, 0, 0}, {1, 0, 0}, QueryTriggers::Ignore, "Box7", 2.5f},
        {"from the far end back", {70, 0, 0}, {-1, 0, 0}, QueryTriggers::Ignore, "Box20", 9.5f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RaycastHit hit;
        bool found = Physics::raycast(c.origin, c.direction, hit, 100, Physics::kDefaultRaycastLayers, c.triggers);
        ASSERT_TRUE(found);
        EXPECT_EQ(hit.collider->gameObject().name(), c.expected);
        EXPECT_NEAR(hit.distance, c.distance, 1e-3f);
    }
}

// Rounded shapes, alone and as the parts of a body, met by rays just inside and just outside
// their radius: a ray that passes close by is still tested, one that touches hits where it should.
TEST_F(QueryTest, ARayPassingCapsulesAndSpheresHitsOnlyWhereItTouchesThem) {
    GameObject& post = object("Post", {0, 0, 0});
    auto& postShape = post.addComponent<CapsuleCollider>();
    postShape.setRadius(0.5f);
    // The height counts both round caps: the straight part runs from y = -0.5 to 0.5 and the top
    // is at 1.
    postShape.setHeight(2.0f);
    GameObject& ball = object("Ball", {5, 0, 0});
    // The scale doubles the radius of 0.25, so the ball reaches 0.5 from its centre.
    ball.transform().setLocalScale(vec3(2.0f));
    ball.addComponent<SphereCollider>().setRadius(0.25f);
    GameObject& walker = object("Walker", {10, 0, 0});
    auto& trunk = walker.addComponent<CapsuleCollider>();
    trunk.setRadius(0.4f);
    trunk.setHeight(1.8f);
    trunk.setCenter({0, 0.9f, 0});
    // The head overlaps the trunk's top, but the ray at x = 10.2, y = 1.75 misses the trunk: its
    // upper cap is centred at y = 1.4, and 0.2² + 0.35² = 0.1625 is more than 0.4² = 0.16.
    GameObject& head = object("Head", {10, 1.75f, 0}, &walker);
    head.addComponent<SphereCollider>().setRadius(0.22f);
    body(walker).setIsKinematic(true);
    const vec3 ahead(0, 0, 1);

    struct Case {
        const char* name;
        vec3 origin, direction;
        const char* expected;  // nullptr: no hit
        float distance;
    };
    // A ray passing a round shape at offset d meets it sqrt(r² - d²) before the centre. For the
    // capsule's side, r = 0.5 and d = 0.4 give 0.3, so 5 - 0.3 = 4.7. For its cap, d = 0.3 gives
    // 0.4 above the cap's centre at y = 0.5, so 5 - 0.9 = 4.1.
    const std::vector<Case> cases = {
        {"the side of a capsule", {0.4f, 0, -5}, ahead, "Post", 4.7f},
        {"just past a capsule", {0.51f, 0, -5}, ahead, nullptr, 0},
        {"clear of a capsule", {0.6f, 0, -5}, ahead, nullptr, 0},
        {"the cap of a capsule", {0.3f, 5, 0}, {0, -1, 0}, "Post", 4.1f},
        {"a scaled sphere", {5.45f, 0, -5}, ahead, "Ball", 5.0f - std::sqrt(0.25f - 0.45f * 0.45f)},
        {"just past a scaled sphere", {5.51f, 0, -5}, ahead, nullptr, 0},
        {"a body's head", {10.2f, 1.75f, -5}, ahead, "Head", 5.0f - std::sqrt(0.22f * 0.22f - 0.04f)},
        {"a body's trunk", {10.3f, 1, -5}, ahead, "Walker", 5.0f - std::sqrt(0.16f - 0.09f)},
        {"past a body", {10.45f, 1, -5}, ahead, nullptr, 0},
        {"out of the capsule it starts in", {0, 0, 0}, {-1, 0, 0}, nullptr, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RaycastHit hit;
        bool found = Physics::raycast(c.origin, c.direction, hit, 20, Physics::kAllLayers, QueryTriggers::Ignore);
        ASSERT_EQ(found, c.expected != nullptr);
        if (!found) continue;
        EXPECT_EQ(hit.collider->gameObject().name(), c.expected);
        EXPECT_NEAR(hit.distance, c.distance, 2e-3f);
    }
}

TEST_F(QueryTest, ARayMeetsATurnedBoxOnTheFaceItEntersAndNotFromInside) {
    GameObject& crate = object("Crate", {0, 0, 0});
    // Turned before the collider is added; the tests that turn a box afterwards call
    // Physics::syncTransforms() before they ask.
    crate.transform().setEulerAngles({0, 45, 0});
    crate.addComponent<BoxCollider>().setSize({2, 2, 2});
    struct Case {
        const char* name;
        vec3 origin, direction;
        bool hits;
        float distance;
        vec3 normal;
    };
    const float diagonal = std::sqrt(2.0f);  // the turned box's corner lies this far out on x and z
    const std::vector<Case> cases = {
        {"onto its corner edge", {0, 0, -5}, {0, 0, 1}, true, 5.0f - diagonal, {}},
        {"onto its top", {0.2f, 5, 0.1f}, {0, -1, 0}, true, 4.0f, {0, 1, 0}},
        {"along a face's normal", {-5, 0, -5}, glm::normalize(vec3(1, 0, 1)), true, std::sqrt(50.0f) - 1.0f,
         glm::normalize(vec3(-1, 0, -1))},
        {"past it", {1.6f, 0, -5}, {0, 0, 1}, false, 0, {}},
        {"out of it from inside", {0, 0, 0}, {1, 0, 0}, false, 0, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RaycastHit hit;
        ASSERT_EQ(Physics::raycast(c.origin, c.direction, hit, 20), c.hits);
        if (!c.hits) continue;
        EXPECT_NEAR(hit.distance, c.distance, 2e-2f);
        // A zero normal in the table means it is not checked: two faces meet at the corner edge,
        // and either could answer.
        if (c.normal != vec3(0.0f)) {
            EXPECT_GT(glm::dot(hit.normal, c.normal), 0.999f);
        }
    }
}

TEST_F(QueryTest, ARayTellsWhichColliderOfABodyItHit) {
    GameObject& car = box("Car", {0, 0, 0}, {2, 1, 4});
    car.setLayer(8);
    GameObject& roof = box("Roof", {0, 1, 0}, {1, 1, 1}, &car);
    Rigidbody& rb = body(car);
    rb.setIsKinematic(true);
    RaycastHit hit;
    ASSERT_TRUE(Physics::raycast({0, 10, 0}, {0, -1, 0}, hit));
    EXPECT_EQ(hit.collider, roof.getComponent<Collider>());
    EXPECT_EQ(hit.rigidbody(), &rb);
    EXPECT_NEAR(hit.distance, 8.5f, 1e-3f);
    ASSERT_TRUE(Physics::raycast({0, 10, 0}, {0, -1, 0}, hit, 100, 1 << 8));
    EXPECT_EQ(hit.collider, car.getComponent<Collider>()) << "the roof is on layer 0";
    // At z = 1.5 the ray is clear of the roof, which ends at 0.5, but still over the car, which
    // ends at 2.
    ASSERT_TRUE(Physics::raycast({0, 10, 1.5f}, {0, -1, 0}, hit));
    EXPECT_EQ(hit.collider, car.getComponent<Collider>());
}

TEST_F(QueryTest, ASphereOverlapFillsTheCallersBufferAndStopsThere) {
    GameObject& crowd = object("Crowd", {0, 0, 0});
    // The centres lie at most about 4.3 from the origin (4 across, 1.5 up or down), so a sphere of
    // 10 holds the 300 balls whole, while the box outside begins at 19.5.
    for (int i = 0; i < 300; ++i) {
        vec3 p(std::cos(i * 0.7f) * (i % 9) * 0.5f, (i % 7) * 0.5f - 1.5f,
               std::sin(i * 0.7f) * (i % 9) * 0.5f);
        object(str("Ball", i), p, &crowd).addComponent<SphereCollider>().setRadius(0.2f);
    }
    box("Outside", {20, 0, 0}, {1, 1, 1});
    std::vector<Collider*> buffer(256, nullptr);
    int filled = Physics::overlapSphere({0, 0, 0}, 10, buffer);
    EXPECT_EQ(filled, 256);
    // A set drops repeats, so 256 entries show that no collider was written twice.
    std::set<Collider*> distinct(buffer.begin(), buffer.end());
    EXPECT_EQ(distinct.size(), 256u);
    EXPECT_EQ(distinct.count(nullptr), 0u);

    std::vector<Collider*> roomy(400, nullptr);
    EXPECT_EQ(Physics::overlapSphere({0, 0, 0}, 10, roomy), 300);
    EXPECT_EQ(roomy[300], nullptr) << "nothing written past the count";
    EXPECT_EQ(Physics::overlapSphere({0, 0, 0}, 10).size(), 300u);
    // A span of length 0: with no room for a hit the count is 0, though 300 colliders are in
    // reach.
    std::array<Collider*, 4> none{};
    EXPECT_EQ(Physics::overlapSphere({0, 0, 0}, 10, std::span<Collider*>(none.data(), 0)), 0);
}

TEST_F(QueryTest, ASphereOverlapTestsTheShapesExactly) {
    GameObject& turned = box("Turned", {0, 0, 0}, {2, 2, 2});
    // Turned by 45 degrees, the box has its corners about 1.41 out on x and z and its side faces 1
    // from the centre. The point (1.2, 0, 1.2) is within those bounds but 1.7 out along a face's
    // normal, so 0.7 from the box and beyond a radius of 0.2.
    turned.transform().setEulerAngles({0, 45, 0});
    meshGround(4, 20).transform().setPosition({0, -5, 0});
    GameObject& zone = box("Zone", {0, 5, 0}, {2, 2, 2});
    zone.getComponent<BoxCollider>()->setIsTrigger(true);
    zone.setLayer(8);
    // Objects moved after their colliders were made reach the physics world at the next step.
    Physics::syncTransforms();
    auto names = [](const std::vector<Collider*>& found) {
        std::set<std::string> out;
        for (Collider* c : found)
            out.insert(c->gameObject().name());
        return out;
    };
    // Inside the turned box's bounds but outside the box itself (its corner is turned away).
    EXPECT_TRUE(Physics::overlapSphere({1.2f, 0, 1.2f}, 0.2f).empty());
    EXPECT_EQ(names(Physics::overlapSphere({1.5f, 0, 0}, 0.2f)), std::set<std::string>{"Turned"})
        << "near its corner";
    // The mesh lies at y = -5, so a centre at -4.5 is 0.5 above it: a radius of 0.6 reaches it and
    // 0.4 does not.
    EXPECT_EQ(names(Physics::overlapSphere({3, -4.5f, 2}, 0.6f)), std::set<std::string>{"MeshGround"});
    EXPECT_TRUE(Physics::overlapSphere({3, -4.5f, 2}, 0.4f).empty());
    EXPECT_EQ(names(Physics::overlapSphere({0, 5, 0}, 0.1f)), std::set<std::string>{"Zone"});
    EXPECT_TRUE(Physics::overlapSphere({0, 5, 0}, 0.1f, Physics::kAllLayers, QueryTriggers::Ignore).empty());
    EXPECT_TRUE(Physics::overlapSphere({0, 5, 0}, 0.1f, 1 << 0).empty());
}

TEST_F(QueryTest, ASphereCastFindsWhereTheSphereFirstTouches) {
    box("Wall", {5, 0, 0}, {1, 4, 4});
    box("Start", {0, 0, 0}, {0.5f, 0.5f, 0.5f});
    RaycastHit hit;
    // The wall's face is at 4.5 and the sphere touches it once its centre has gone 4.5 - 0.5 = 4.
    // The distance is the centre's travel and the point is the contact, which is why a length of
    // 3.9 finds nothing.
    ASSERT_TRUE(Physics::sphereCast({0, 0, 0}, 0.5f, {1, 0, 0}, hit));
    EXPECT_EQ(hit.collider->gameObject().name(), "Wall") << "the box it starts in is not in its way";
    EXPECT_NEAR(hit.distance, 4.0f, 0.02f);
    EXPECT_NEAR(hit.point.x, 4.5f, 0.02f);
    EXPECT_NEAR(hit.normal.x, -1.0f, 1e-3f);
    EXPECT_FALSE(Physics::sphereCast({0, 0, 0}, 0.5f, {1, 0, 0}, hit, 3.9f));
    EXPECT_FALSE(Physics::sphereCast({0, 3, 0}, 0.5f, {1, 0, 0}, hit)) << "passes over the wall";
}

TEST_F(QueryTest, ClosestPointsLieOnTheConvexShapes) {
    GameObject& turned = box("Turned", {0, 0, 0}, {2, 2, 2});
    turned.transform().setEulerAngles({0, 45, 0});
    GameObject& ball = object("Ball", {10, 0, 0});
    ball.addComponent<SphereCollider>().setRadius(1);
    GameObject& pill = object("Pill", {20, 0, 0});
    auto& capsule = pill.addComponent<CapsuleCollider>();
    capsule.setHeight(4);
    // Direction 2 lays the capsule along z. Its height of 4 includes the caps, so its ends are at
    // z = -2 and 2.
    capsule.setDirection(2);
    GameObject& hull = object("Hull", {30, 0, 0});
    auto& mesh = hull.addComponent<MeshCollider>();
    mesh.setConvex(true);
    mesh.setMesh({{0, 0, 0}, {2, 0, 0}, {0, 2, 0}, {0, 0, 2}}, {});
    GameObject& ground = meshGround(2, 4);
    ground.transform().setPosition({0, -10, 0});
    // The box was turned and the mesh lowered after their colliders were made, so the changes must
    // be handed over before the points are asked for.
    Physics::syncTransforms();

    struct Case {
        const char* name;
        Collider* collider;
        vec3 point, expected;
    };
    const float d = std::sqrt(2.0f);
    const std::vector<Case> cases = {
        {"box, towards its turned corner", turned.getComponent<Collider>(), {5, 0, 0}, {d, 0, 0}},
        {"box, inside", turned.getComponent<Collider>(), {0.2f, 0.3f, 0}, {0.2f, 0.3f, 0}},
        {"ball", ball.getComponent<Collider>(), {10, 5, 0}, {10, 1, 0}},
        {"capsule, beside its straight part", &capsule, {22, 0, 1}, {20.5f, 0, 1}},
        {"capsule, past its end", &capsule, {20, 0, 9}, {20, 0, 2}},
        {"convex hull, above a face", &mesh, {30.5f, -3, 0.5f}, {30.5f, 0, 0.5f}},
        {"triangle mesh: no inside, the point itself",
         ground.getComponent<Collider>(),
         {1, -5, 1},
         {1, -5, 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        vec3 got = c.collider->closestPoint(c.point);
        EXPECT_LT(glm::distance(got, c.expected), 0.02f) << got.x << ", " << got.y << ", " << got.z;
    }
}

}  // namespace
}  // namespace tobbin::testing

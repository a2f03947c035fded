/*
 * Steps small physics scenes and checks which enter, stay and exit callbacks reach the objects on
 * both sides of a contact. The tests attach a ContactProbe to the objects they watch; its
 * callbacks go through record, which counts and logs them, and the tests read the totals once step
 * or run has returned. The fixture turns gravity off so that bodies move just as they are driven,
 * and a test that needs weight sets it again after SetUp. Gravity and the layer matrix are static
 * settings of Physics, so whoever changes them puts them back.
 */
#include "platform/core/Registration.h"
#include "platform/physics/Collision.h"
#include "platform/physics/PhysicsScene.h"
#include "platform/physics/HingeJoint.h"
#include "platform/physics/WheelCollider.h"

#include <algorithm>

namespace tobbin::testing {

// Counts the contact callbacks its object receives.
class ContactProbe : public Component {
public:
    void onTriggerEnter(Collider& other) override { record(triggerEnters, "triggerEnter", other); }
    void onTriggerStay(Collider& other) override { record(triggerStays, "triggerStay", other); }
    void onTriggerExit(Collider& other) override { record(triggerExits, "triggerExit", other); }
    void onCollisionEnter(const Collision& c) override {
        record(collisionEnters, "collisionEnter", *c.collider);
        // Copied so that a test can read it after the run. A later enter replaces it.
        lastEnter = c;
    }
    void onCollisionStay(const Collision& c) override {
        record(collisionStays, "collisionStay", *c.collider);
    }
    void onCollisionExit(const Collision& c) override {
        record(collisionExits, "collisionExit", *c.collider);
    }

    int triggerEnters = 0, triggerStays = 0, triggerExits = 0;
    int collisionEnters = 0, collisionStays = 0, collisionExits = 0;
    Collision lastEnter;
    std::vector<std::string> log;

private:
    // The counter comes by reference, so one function serves all six callbacks. It reads the other
    // object's name, so that object must still be there even when an exit follows its destruction.
    void record(int& counter, const char* what, Collider& other) {
        ++counter;
        log.push_back(str(what, " ", other.gameObject().name()));
    }
};

TOBBIN_REGISTER(ContactProbe) {}

namespace {

class ContactTest : public PhysicsScene {
protected:
    void SetUp() override {
        PhysicsScene::SetUp();
        Physics::setGravity({0, 0, 0});
    }
    void TearDown() override {
        // Restored before the base fixture ends, or later tests would run without weight.
        Physics::setGravity({0, -9.81f, 0});
        PhysicsScene::TearDown();
    }
};

// A kinematic body walks into a trigger, waits inside and then the contact ends in one of these
// ways. Both sides hear one enter, a stay every step inside and one exit.
enum class Ending { MoverLeaves, MoverColliderDisabled, MoverSwitchedOff, MoverDestroyed, TriggerDisabled };

TEST_F(ContactTest, AKinematicBodyInATriggerEntersOnceStaysAndExitsOnce) {
    const std::vector<std::pair<const char*, Ending>> cases = {
        {"the mover leaves", Ending::MoverLeaves},
        {"the mover's collider is disabled", Ending::MoverColliderDisabled},
        {"the mover's object is switched off", Ending::MoverSwitchedOff},
        {"the mover's object is destroyed", Ending::MoverDestroyed},
        {"the trigger is disabled", Ending::TriggerDisabled},
    };
    for (auto [name, ending] : cases) {
        SCOPED_TRACE(name);
        // Runs again for each case, after the framework's own call, so that a case does not build
        // on the objects of the last one.
        SetUp();
        GameObject& zone = box("Zone", {0, 0, 0}, {2, 2, 2});
        auto* zoneCollider = zone.getComponent<BoxCollider>();
        zoneCollider->setIsTrigger(true);
        auto& zoneProbe = zone.addComponent<ContactProbe>();
        GameObject& mover = box("Mover", {-4, 0, 0}, {0.5f, 0.5f, 0.5f});
        body(mover).setIsKinematic(true);
        auto& moverProbe = mover.addComponent<ContactProbe>();

        int stepsInside = 0;
        // Forty steps of 0.1 take the mover from x = -4 to 0. Its front face is 0.25 ahead of its
        // centre and the zone starts at -1, so the enter comes at about the 28th step and the
        // remaining steps give stays.
        for (int i = 0; i < 40; ++i) {
            mover.transform().translate({0.1f, 0, 0}, true);
            step();
            // Counts the step of the enter too, which is why the stays are compared with one less.
            if (zoneProbe.triggerEnters > 0) stepsInside++;
        }
        ASSERT_EQ(zoneProbe.triggerEnters, 1);
        EXPECT_EQ(moverProbe.triggerEnters, 1);
        EXPECT_EQ(moverProbe.collisionEnters, 0);
        EXPECT_EQ(zoneProbe.triggerStays, stepsInside - 1) << "a stay on every step after the enter";
        EXPECT_EQ(zoneProbe.triggerExits, 0);

        switch (ending) {
            case Ending::MoverLeaves:
                // Carries the mover on from 0 to 4. Its back face clears the zone once its centre
                // passes 1.25, so many steps remain in which a second exit would show.
                for (int i = 0; i < 40; ++i) {
                    mover.transform().translate({0.1f, 0, 0}, true);
                    step();
                }
                break;
            case Ending::MoverColliderDisabled:
                mover.getComponent<BoxCollider>()->setEnabled(false);
                break;
            case Ending::MoverSwitchedOff:
                mover.setActive(false);
                break;
            case Ending::MoverDestroyed:
                // moverProbe refers to a component of this object, so nothing after this may read
                // it in this case.
                destroy(mover);
                break;
            case Ending::TriggerDisabled:
                zoneCollider->setEnabled(false);
                break;
        }
        int staysBefore = zoneProbe.triggerStays;
        // Where the contact was ended by a switch or by destruction, no step has been taken since.
        // This run gives the exit time to arrive and a stray callback time to show.
        run(0.5f);
        EXPECT_EQ(zoneProbe.triggerExits, 1);
        EXPECT_EQ(zoneProbe.triggerEnters, 1);
        if (ending != Ending::MoverLeaves) {
            EXPECT_EQ(zoneProbe.triggerStays, staysBefore) << "no stay after the end";
        }
        // The mover's own probe hears the exit while it still runs.
        if (ending == Ending::MoverLeaves || ending == Ending::MoverColliderDisabled ||
            ending == Ending::TriggerDisabled) {
            EXPECT_EQ(moverProbe.triggerExits, 1);
        }
        EXPECT_EQ(zoneProbe.collisionEnters, 0) << "a trigger never collides";
    }
}

TEST_F(ContactTest, TriggerContactsNeedABodyOnOneSide) {
    GameObject& zone = box("Zone", {0, 0, 0}, {2, 2, 2});
    zone.getComponent<BoxCollider>()->setIsTrigger(true);
    auto& probe = zone.addComponent<ContactProbe>();
    GameObject& wall = box("Wall", {0, 0, 0}, {1, 1, 1});
    run(0.2f);
    EXPECT_EQ(probe.triggerEnters, 0) << "two static colliders";
    // The boxes have overlapped from the start, so gaining a body is enough for the enter, without
    // a new approach.
    body(wall).setIsKinematic(true);
    run(0.2f);
    EXPECT_EQ(probe.triggerEnters, 1);
}

// Collisions report the speed at which the two met, before the step pushed them apart.
TEST_F(ContactTest, ACollisionReportsItsRelativeSpeed) {
    struct Case {
        const char* name;
        float speed;
        bool headOn;  // two moving balls instead of one ball and a wall
    };
    const std::vector<Case> cases = {
        {"slow ball into a wall", 3.0f, false},
        {"fast ball into a wall", 25.0f, false},
        {"two balls head on", 14.0f, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        // The ball's front is at -0.5 and the wall's face at 1.5. At 3 per second the gap of 2
        // takes about 0.67 s, and the two balls close their gap of 3 at 14 in about 0.21 s, so
        // each case meets within the one-second run.
        GameObject& ball = object("Ball", {-1, 0, 0});
        ball.addComponent<SphereCollider>().setRadius(0.5f);
        auto& ballProbe = ball.addComponent<ContactProbe>();
        Rigidbody& rb = body(ball);
        GameObject* other = nullptr;
        if (c.headOn) {
            other = &object("Other", {3, 0, 0});
            other->addComponent<SphereCollider>().setRadius(0.5f);
            body(*other).setVelocity({-c.speed / 2, 0, 0});
            rb.setVelocity({c.speed / 2, 0, 0});
        } else {
            other = &box("Wall", {2, 0, 0}, {1, 4, 4});
            rb.setVelocity({c.speed, 0, 0});
        }
        auto& otherProbe = other->addComponent<ContactProbe>();
        run(1.0f);
        ASSERT_EQ(ballProbe.collisionEnters, 1);
        ASSERT_EQ(otherProbe.collisionEnters, 1);
        const Collision& hit = ballProbe.lastEnter;
        EXPECT_NEAR(glm::length(hit.relativeVelocity), c.speed, c.speed * 0.05f);
        // The velocity is the other side's less the ball's own: 0 - 3 gives -3 against the wall,
        // and -7 - 7 gives -14 head on.
        EXPECT_LT(hit.relativeVelocity.x, 0.0f) << "the other side comes at the ball";
        EXPECT_NEAR(glm::length(otherProbe.lastEnter.relativeVelocity), c.speed, c.speed * 0.05f);
        ASSERT_GT(hit.contactCount, 0u);
        EXPECT_LT(hit.contact(0).normal.x, -0.9f) << "the normal points at the ball";
        EXPECT_GT(otherProbe.lastEnter.contact(0).normal.x, 0.9f);
        EXPECT_EQ(hit.collider, other->getComponent<Collider>());
    }
}

TEST_F(ContactTest, CollisionsReachTheBodyObjectAndTheChildColliderObjectOnBothSides) {
    GameObject& car = box("Car", {0, 0, 0}, {2, 1, 4});
    GameObject& bumper = box("Collision (1)", {0, 0, 2.5f}, {2, 1, 1}, &car);
    Rigidbody& rb = body(car, 1000);
    auto& carProbe = car.addComponent<ContactProbe>();
    auto& bumperProbe = bumper.addComponent<ContactProbe>();
    GameObject& wall = box("Wall", {0, 0, 6}, {10, 4, 1});
    auto& wallProbe = wall.addComponent<ContactProbe>();
    // The bumper has no body of its own and moves with the car's. Its front is at z = 3 and the
    // wall's face at 5.5, so at this speed they meet after about half a second.
    rb.setVelocity({0, 0, 5});
    run(1);
    EXPECT_EQ(carProbe.collisionEnters, 1);
    EXPECT_EQ(bumperProbe.collisionEnters, 1);
    ASSERT_EQ(wallProbe.collisionEnters, 1);
    // The wall is told which part touched it and which body that part belongs to, so collider and
    // rigidbody may sit on different objects.
    EXPECT_EQ(wallProbe.lastEnter.collider, bumper.getComponent<Collider>());
    EXPECT_EQ(wallProbe.lastEnter.rigidbody, &rb);
    EXPECT_EQ(wallProbe.lastEnter.gameObject, &bumper);
    EXPECT_GT(wallProbe.collisionStays, 0) << "pressed against the wall while awake";

    rb.setVelocity({0, 0, -5});
    run(0.5f);
    EXPECT_EQ(wallProbe.collisionExits, 1);
    EXPECT_EQ(carProbe.collisionExits, 1);
    EXPECT_EQ(carProbe.log.front(), "collisionEnter Wall");
}

// A busy object (a character with many parts' scripts) hears every callback on each of them.
TEST_F(ContactTest, EveryComponentOfACrowdedObjectHearsTheContact) {
    GameObject& zone = box("Zone", {0, 0, 0}, {2, 2, 2});
    zone.getComponent<BoxCollider>()->setIsTrigger(true);
    std::vector<ContactProbe*> probes;
    // The pointers are kept while more components are added, which relies on a component staying
    // in place as its object gains others.
    for (int i = 0; i < 40; ++i)
        probes.push_back(&zone.addComponent<ContactProbe>());
    GameObject& mover = box("Mover", {0, 0, 0}, {0.5f, 0.5f, 0.5f});
    body(mover).setIsKinematic(true);
    step();
    for (size_t i = 0; i < probes.size(); ++i)
        EXPECT_EQ(probes[i]->triggerEnters, 1) << "probe " << i;
}

// Components destroyed without being switched off first, in whatever order their objects go,
// as at program exit with a scene loaded: the world forgets them and carries on.
TEST_F(ContactTest, PartsDestroyedWithoutSwitchingOffLeaveTheWorldWhole) {
    for (bool reversed : {false, true}) {
        SCOPED_TRACE(reversed);
        SetUp();
        // SetUp has just turned gravity off, and the car should stand on its wheels.
        Physics::setGravity({0, -9.81f, 0});
        ground();
        GameObject& car = box("Car", {0, 1.2f, 0}, {1.8f, 0.5f, 4.0f});
        body(car, 1200);
        // The index picks the corner: odd wheels go to x = 0.8 and even ones to -0.8, the first
        // two to z = 1.4 and the others to -1.4. Wheel 2 is therefore at -0.8, -1.4.
        for (int i = 0; i < 4; ++i) {
            auto& w = object("WheelCollider", {i % 2 ? 0.8f : -0.8f, 0.9f, i < 2 ? 1.4f : -1.4f}, &car)
                          .addComponent<WheelCollider>();
            w.radius = 0.4f;
        }
        box("Bumper", {0, 1.2f, 2.5f}, {2, 0.5f, 1}, &car).getComponent<BoxCollider>()->setIsTrigger(true);
        GameObject& crate = box("Crate", {4, 3, 0}, {1, 1, 1});
        body(crate);
        // A trailer hitch: the joint's own object goes first one way round, its connected body's
        // the other.
        auto& hitch = crate.addComponent<HingeJoint>();
        hitch.connectedBody = car.getComponent<Rigidbody>();
        hitch.axis = {0, 1, 0};
        run(0.5f);
        ASSERT_TRUE(hitch.isHolding());
        // Take the roots away as the runtime's end does: no onDisable, objects and their
        // children freed in order.
        auto& roots = const_cast<std::vector<std::unique_ptr<GameObject>>&>(Runtime::get().scene().roots());
        if (reversed) std::reverse(roots.begin(), roots.end());
        // Erasing the front one at a time fixes the order of destruction, which clear would leave
        // to the library.
        while (!roots.empty())
            roots.erase(roots.begin());

        GameObject& ball = object("Ball", {0, 2, 0});
        ball.addComponent<SphereCollider>().setRadius(0.5f);
        body(ball);
        // The first ground went with the roots, so a new one is needed. The ball falls 1.5 in
        // about 0.55 s and has the rest of the run to settle at its radius.
        ground();
        run(1.5f);
        EXPECT_NEAR(ball.transform().position().y, 0.5f, 0.05f) << "the world still simulates";
    }
}

TEST_F(ContactTest, TheLayerMatrixLetsIgnoredLayersPassThrough) {
    Physics::setGravity({0, -9.81f, 0});
    GameObject& floor = ground();
    floor.setLayer(9);
    GameObject& ghost = box("Ghost", {0, 2, 0}, {1, 1, 1});
    ghost.setLayer(8);
    body(ghost);
    GameObject& solid = box("Solid", {3, 2, 0}, {1, 1, 1});
    body(solid);
    Physics::ignoreLayerCollision(8, 9);
    // Asks with the layers swapped, since one call has to cover both orders.
    EXPECT_TRUE(Physics::getIgnoreLayerCollision(9, 8));
    EXPECT_EQ(Physics::collisionMask(8) & (1 << 9), 0);
    run(1.5f);
    // Free fall for 1.5 s covers about 11 metres, so a ghost that met no floor is far below -2.
    EXPECT_LT(ghost.transform().position().y, -2.0f) << "fell through the floor";
    EXPECT_NEAR(solid.transform().position().y, 0.5f, 0.05f);

    // Moving the solid box onto the ignored layer at run time lets it drop too.
    solid.setLayer(8);
    run(1.0f);
    EXPECT_LT(solid.transform().position().y, -0.5f);
    // TearDown restores gravity but not the layer matrix, so this test undoes its own change. The
    // checks above are EXPECTs, which do not return early and skip it.
    Physics::ignoreLayerCollision(8, 9, false);
}

}  // namespace
}  // namespace tobbin::testing

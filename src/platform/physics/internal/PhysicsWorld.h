#pragma once
// The Bullet world behind the physics components. Only the physics sources include this.
//
// Every collider, body and joint keeps its Bullet side in a state record. A static collider (no
// Rigidbody above it) is its own collision object. A Rigidbody's solid colliders are the
// children of one compound shape (or its one shape, when that needs no offset); its trigger and
// triangle-mesh colliders are objects of their own that follow the body each step ("followers"),
// because a trigger must not push and Bullet only simulates convex shapes well. A joint is a
// Bullet constraint between two bodies' Bullet objects (or one body and the world); it is taken
// down whenever either body's Bullet side is and put up again at the next step.
//
// The member functions live in one file per concern:
//   PhysicsWorld.cpp    set-up, the frame slots, the layer matrix, gravity, component notices
//   BodyAssembly.cpp    which colliders a body carries and how its Bullet body is built
//   ShapeBuilder.cpp    a collider's Bullet shape from its numbers and scale
//   TransformSync.cpp   transforms moved by game code in, simulated poses out, render poses
//   WheelStep.cpp       the wheels' suspension, spin and tyre forces before each step
//   JointStep.cpp       joints put up, kept and taken down
//   ContactDelivery.cpp Bullet's manifolds to pair records, and the callbacks of the events
//   Queries.cpp         ray casts, overlaps, sphere casts, closest points
// The fixed step (step()): vehicle models turn their drivers' controls into wheel settings,
// then transforms moved by game code come in, joints are put up, the wheels push, drag acts,
// Bullet steps once and the moved bodies are written back; then contact delivery compares the
// touching pairs with the last step's (ContactTracker) and calls enter/stay/exit. Nothing is
// created or destroyed inside the Bullet step; callbacks run after it.

#include <btBulletCollisionCommon.h>
#include <btBulletDynamicsCommon.h>

#include <array>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "platform/physics/Collider.h"
#include "platform/physics/Collision.h"
#include "platform/physics/Joint.h"
#include "platform/physics/Physics.h"
#include "platform/physics/Rigidbody.h"
#include "platform/physics/VehicleModel.h"
#include "platform/physics/WheelCollider.h"
#include "platform/physics/internal/ContactTracker.h"

namespace tobbin {

// The user pointer of every collision object we add: who it belongs to, for filtering and for
// mapping contacts and hits back to colliders.
struct ObjectTag {
    enum class Kind { Static, Body, Follower };
    Kind kind = Kind::Static;
    Rigidbody* body = nullptr;     // the owner of a body or follower
    Collider* collider = nullptr;  // the one collider of the object; nullptr for a compound body
    uint32_t layers = 0;           // one bit per layer of the colliders in the object
    bool trigger = false;
    bool dynamic = false;  // a body that the simulation moves (not kinematic)
};

enum class ColliderRole { None, Static, Solid, Follower, Wheel };

struct ColliderState {
    bool live = false;  // enabled and active: wants to be in the world
    ColliderRole role = ColliderRole::None;
    Rigidbody* owner = nullptr;
    int childIndex = -1;  // in the owner's compound

    std::unique_ptr<btCollisionShape> shape;
    std::unique_ptr<btStridingMeshInterface> mesh;
    std::vector<btScalar> meshVertices;
    std::vector<int> meshIndices;
    vec3 builtScale{0.0f};
    bool shapeDirty = true;

    std::unique_ptr<btCollisionObject> object;  // static or follower
    ObjectTag tag;
    bool inList = false;  // in the world's list of statics or waiting colliders
    size_t listIndex = 0;
    uint64_t stamp = 0;  // world stamp (static) or stamp below the owner (body part) at the last sync
    int layer = 0;
    btTransform relative = btTransform::getIdentity();  // to the owner's object, unscaled
    std::string lastProblem;
};

struct BodyState {
    bool live = false;
    bool inWorld = false;
    std::unique_ptr<btRigidBody> body;
    std::unique_ptr<btCompoundShape> compound;
    std::vector<Collider*> solids;
    std::vector<Collider*> followers;
    // Wheels, held as colliders: a collider is forgotten from its destructor, when it may no
    // longer be a wheel, and must be found here without a downcast.
    std::vector<Collider*> wheels;
    std::vector<Joint*> joints;  // joints whose constraint holds this body now
    ObjectTag tag;
    size_t listIndex = 0;
    uint64_t stamp = 0;
    vec3 builtScale{1.0f};
    vec3 com{0.0f};  // centre of mass in the object's unscaled frame
    int depth = 0;

    // Kept while the body is out of the world, and across rebuilds.
    vec3 velocity{0.0f};
    vec3 angularVelocity{0.0f};
    bool hasMoveTarget = false;
    vec3 movePosition{0.0f};
    quat moveRotation{1.0f, 0.0f, 0.0f, 0.0f};

    // Step bookkeeping.
    btVector3 preLinear{0, 0, 0};
    btVector3 preAngular{0, 0, 0};
    btTransform previous = btTransform::getIdentity();
    btTransform current = btTransform::getIdentity();
    bool partsMoved = false;  // in the last syncBodyParts
    bool showsRenderPose = false;
    std::string lastProblem;
};

struct JointState {
    bool live = false;
    std::unique_ptr<btTypedConstraint> constraint;
    // The bodies the constraint holds (second: nullptr for the world). Cleared by the bodies
    // when their Bullet side goes, so they never dangle.
    Rigidbody* bodyA = nullptr;
    Rigidbody* bodyB = nullptr;
    bool connectedToWorld = false;
    // The joint's frame on each side, in the objects' unscaled space (the second in the world
    // when there is no connected body). Taken when the joint is first put up and kept while its
    // anchor, axes and bodies stay, so a body rebuilt later keeps the joint's zero pose.
    bool framed = false;
    Ref<Rigidbody> framedA;  // references: a body destroyed since must not match a new one
    Ref<Rigidbody> framedB;
    btTransform frameA = btTransform::getIdentity();
    btTransform frameB = btTransform::getIdentity();
    Joint::Settings frameSettings{};
    Joint::Settings limitSettings{};
    bool broken = false;
    std::string lastProblem;
};

class PhysicsWorld {
public:
    static PhysicsWorld& get();
    static ColliderState& state(const Collider& c) { return *c.state_; }
    static BodyState& state(const Rigidbody& b) { return *b.state_; }
    static JointState& state(const Joint& j) { return *j.state_; }

    // Structure changes, called by the components.
    void colliderEnabled(Collider& c);
    void colliderDisabled(Collider& c);
    void colliderChanged(Collider& c);
    void bodyEnabled(Rigidbody& b);
    void bodyDisabled(Rigidbody& b);
    void bodyChanged(Rigidbody& b);
    void jointEnabled(Joint& j);
    void jointDisabled(Joint& j);
    void modelEnabled(VehicleModel& m);
    void modelDisabled(VehicleModel& m);
    // Destructors of components still in the world: take the Bullet objects out without
    // calling anyone.
    void forget(Collider& c);
    void forget(Rigidbody& b);
    void forget(Joint& j);

    // The slots of the fixed step, in their order, and the frame's render poses.
    void runVehicleModels(float dt);
    void step(float dt);
    void deliverContacts();
    void showRenderPoses();
    void syncTransforms();
    void syncBody(Rigidbody& b);

    // Queries.
    bool raycast(const vec3& origin, const vec3& direction, float maxDistance, int layerMask,
                 QueryTriggers triggers, RaycastHit& hit, const Rigidbody* ignore = nullptr) const;
    int overlapSphere(const vec3& center, float radius, int layerMask, QueryTriggers triggers,
                      std::vector<Collider*>* all, std::span<Collider*> buffer) const;
    bool sphereCast(const vec3& origin, float radius, const vec3& direction, float maxDistance, int layerMask,
                    QueryTriggers triggers, RaycastHit& hit) const;
    vec3 closestPoint(const Collider& c, const vec3& point) const;
    // The world pose of a collider's Bullet shape; false when it is not in the world.
    bool shapeTransform(const Collider& c, btTransform& out) const;
    float hingeAngle(const Joint& j) const;
    // A cone-twist joint's swing about its swing axis and about the axis across both, and its
    // twist, degrees; zeros while it does not hold.
    vec3 coneTwistAngles(const Joint& j) const;

    // The pose of a body's object from its Bullet (centre of mass) pose, and back.
    static void objectPose(const BodyState& s, const btTransform& t, vec3& position, quat& rotation);
    static btTransform comPose(const BodyState& s, const vec3& position, const quat& rotation);

    bool layersCollide(int a, int b) const { return (masks_[a] >> b) & 1u; }
    void setLayersCollide(int a, int b, bool collide);
    uint32_t collisionMask(int layer) const { return masks_[layer]; }
    bool pairAllowed(const ObjectTag& a, const ObjectTag& b) const;
    void setGravity(const vec3& g);
    vec3 gravity() const { return gravity_; }

    // Logs a problem with a component once (again only when it changes).
    static void report(const Component& c, std::string& last, const std::string& problem);

private:
    PhysicsWorld();
    // Where the world's work goes in the runtime's frame; the one place that names the slots.
    void joinFrame();

    // Body assembly (BodyAssembly.cpp).
    Rigidbody* findOwner(const Collider& c) const;
    void assign(Collider& c);
    void release(Collider& c);
    void rebuildBody(Rigidbody& b);
    void gatherParts(Rigidbody& b, std::vector<Rigidbody*>& losers);
    void handOnDropped(Rigidbody& b, const std::vector<Collider*>& old, std::vector<Collider*>& handOn);
    void buildBody(Rigidbody& b);
    btCollisionShape* buildBodyShape(Rigidbody& b);
    void createRigidBody(Rigidbody& b, btCollisionShape* shape);
    void addFollowers(Rigidbody& b);
    void removeBody(Rigidbody& b);
    void makeStatic(Collider& c);
    void removeObject(Collider& c);
    void addFollower(Rigidbody& b, Collider& c);
    void wait(Collider& c);
    void unwait(Collider& c);
    void addToList(std::vector<Collider*>& list, Collider& c);
    void removeFromList(std::vector<Collider*>& list, Collider& c);

    // Shapes (ShapeBuilder.cpp).
    bool buildShape(Collider& c, const vec3& scale);

    // Transform sync (TransformSync.cpp).
    void syncStatic(Collider& c);
    bool syncBodyParts(Rigidbody& b);
    void refreshLayers(Collider& c);
    void placeFollowers(Rigidbody& b);
    void applyDrag(Rigidbody& b, float dt);
    void writeBack(Rigidbody& b);
    void clearRenderPose(Rigidbody& b);

    // Wheels (WheelStep.cpp).
    struct WheelContact {
        WheelCollider* wheel = nullptr;
        bool grounded = false;
        RaycastHit hit;
        vec3 anchor{0.0f};
    };
    // The body's pose as the wheels of one step see it.
    struct WheelFrame {
        vec3 bodyPosition{0.0f};  // simulated
        quat bodyRotation{1.0f, 0.0f, 0.0f, 0.0f};
        vec3 up{0.0f};
        vec3 centre{0.0f};         // of mass
        vec3 framePosition{0.0f};  // the transform's, which places the wheels on the body
        quat frameInverse{1.0f, 0.0f, 0.0f, 0.0f};
        float weight = 0.0f;  // gravity along the body's up axis
        float sprung = 0.0f;  // each working wheel's share of the body's mass
    };
    void updateWheels(Rigidbody& b, float dt);
    bool findWheelGround(Rigidbody& b, const WheelFrame& frame, WheelContact& contact);
    void driveWheel(Rigidbody& b, const WheelFrame& frame, WheelContact& contact, int grounded, float dt);

    // Joints (JointStep.cpp).
    void syncJoints();
    void syncJoint(Joint& j);
    bool frameJoint(Joint& j, Rigidbody& a, Rigidbody* b);
    bool jointFramesNow(const Joint& j, btTransform& onA, btTransform& onB) const;
    void dropConstraint(Joint& j);
    void dropJointsOf(Rigidbody& b);
    void checkBrokenJoints();

    // Contacts (ContactDelivery.cpp).
    struct HeldExit {
        std::shared_ptr<Component> a, b;
        bool trigger = false;
    };
    void collectContacts();
    void endContacts(Collider& c);
    void wakeTouching(Collider& c);
    void deliver(ContactEventType type, const ContactPair& t);
    void deliverSide(ContactEventType type, const ContactPair& t, bool sideA);
    vec3 velocityAt(const ObjectTag& tag, const btVector3& point) const;

    std::unique_ptr<btDefaultCollisionConfiguration> config_;
    std::unique_ptr<btCollisionDispatcher> dispatcher_;
    std::unique_ptr<btBroadphaseInterface> broadphase_;
    std::unique_ptr<btSequentialImpulseConstraintSolver> solver_;
    std::unique_ptr<btDiscreteDynamicsWorld> dynamics_;
    std::unique_ptr<btOverlapFilterCallback> filter_;

    std::vector<Rigidbody*> bodies_;
    bool bodiesSorted_ = true;
    std::vector<Collider*> statics_;
    std::vector<Collider*> waiting_;  // live, but left out (bad pose or scale) until their transform changes
    std::vector<Joint*> joints_;
    std::vector<VehicleModel*> models_;
    std::vector<WheelContact> wheelContacts_;  // scratch of updateWheels
    ContactTracker contacts_;
    std::vector<ContactEvent> delivering_;  // the events of the step being delivered
    std::vector<HeldExit> heldExits_;
    std::array<uint32_t, 32> masks_;
    vec3 gravity_{0.0f, -9.81f, 0.0f};
};

}  // namespace tobbin

#pragma once
// The Bullet world behind the physics components. Only the physics sources include this.
//
// Every collider and body keeps its Bullet side in a state record. A static collider (no
// Rigidbody above it) is its own collision object. A Rigidbody's solid colliders are the
// children of one compound shape (or its one shape, when that needs no offset); its trigger and
// triangle-mesh colliders are objects of their own that follow the body each step ("followers"),
// because a trigger must not push and Bullet only simulates convex shapes well.
//
// One fixed step: bring in what game code moved through transforms, run the wheels, apply drag,
// step Bullet once, write the moved bodies back to their transforms, then compare the touching
// collider pairs with the last step's and deliver enter/stay/exit callbacks. Nothing is created
// or destroyed inside the Bullet step; callbacks run after it.

#include <btBulletCollisionCommon.h>
#include <btBulletDynamicsCommon.h>

#include <array>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "platform/physics/Collider.h"
#include "platform/physics/Collision.h"
#include "platform/physics/Physics.h"
#include "platform/physics/Rigidbody.h"
#include "platform/physics/WheelCollider.h"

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
    std::vector<WheelCollider*> wheels;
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
    std::string lastProblem;
};

class PhysicsWorld {
public:
    static PhysicsWorld& get();
    static ColliderState& state(const Collider& c) { return *c.state_; }
    static BodyState& state(const Rigidbody& b) { return *b.state_; }

    // Structure changes, called by the components.
    void colliderEnabled(Collider& c);
    void colliderDisabled(Collider& c);
    void colliderChanged(Collider& c);
    void bodyEnabled(Rigidbody& b);
    void bodyDisabled(Rigidbody& b);
    void bodyChanged(Rigidbody& b);
    void forget(Collider& c);
    void forget(Rigidbody& b);

    // The fixed step and the frame's pose blending.
    void syncTransforms();
    void syncBody(Rigidbody& b);
    void step(float dt);
    void interpolate();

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

    btDiscreteDynamicsWorld& dynamics() { return *dynamics_; }

private:
    PhysicsWorld();

    // Ownership of colliders by bodies.
    Rigidbody* findOwner(const Collider& c) const;
    void assign(Collider& c);
    void release(Collider& c);
    void rebuildBody(Rigidbody& b);
    void removeBody(Rigidbody& b);
    void makeStatic(Collider& c);
    void removeObject(Collider& c);
    bool buildShape(Collider& c, const vec3& scale);
    void addFollower(Rigidbody& b, Collider& c);
    void placeFollowers(Rigidbody& b);
    void wait(Collider& c);
    void unwait(Collider& c);
    void addToList(std::vector<Collider*>& list, Collider& c);
    void removeFromList(std::vector<Collider*>& list, Collider& c);
    void refreshLayers(Collider& c);

    // Step parts.
    void syncStatic(Collider& c);
    void updateWheels(Rigidbody& b, float dt);
    void writeBack(Rigidbody& b);
    void collectContacts();
    void deliverEvents();

    // Contacts.
    struct Touch {
        Collider* a = nullptr;  // a < b
        Collider* b = nullptr;
        bool trigger = false;
        bool awake = false;
        vec3 relativeVelocity{0.0f};                                 // b's velocity relative to a's
        vec3 impulse{0.0f};                                          // on a
        std::array<ContactPoint, Collision::kMaxContacts> points{};  // normals towards a
        size_t count = 0;
    };
    enum class EventType { Enter, Stay, Exit };
    struct Event {
        EventType type;
        Touch touch;
    };
    struct HeldExit {
        std::shared_ptr<Component> a, b;
        bool trigger = false;
    };
    void endContacts(Collider& c);
    void wakeTouching(Collider& c);
    void deliver(EventType type, const Touch& t);
    void deliverSide(EventType type, const Touch& t, bool sideA);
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
    std::vector<Touch> touching_;
    std::vector<Touch> found_;
    std::vector<Event> events_;
    std::vector<HeldExit> heldExits_;
    std::array<uint32_t, 32> masks_;
    vec3 gravity_{0.0f, -9.81f, 0.0f};
    bool stepping_ = false;
};

}  // namespace tobbin

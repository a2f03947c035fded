#include "platform/physics/internal/PhysicsWorld.h"

#include <BulletCollision/CollisionDispatch/btCompoundCollisionAlgorithm.h>
#include <BulletCollision/CollisionDispatch/btCompoundCompoundCollisionAlgorithm.h>

#include <algorithm>
#include <bit>

#include "platform/core/Log.h"
#include "platform/core/Runtime.h"
#include "platform/core/World.h"
#include "platform/physics/internal/Convert.h"
#include "platform/physics/internal/ObjectTags.h"

namespace tobbin {
namespace {

// The broadphase test: the collision matrix and who may touch whom.
struct PairFilter : btOverlapFilterCallback {
    const PhysicsWorld* world;
    explicit PairFilter(const PhysicsWorld* w) : world(w) {}
    bool needBroadphaseCollision(btBroadphaseProxy* p0, btBroadphaseProxy* p1) const override {
        const ObjectTag* a = tagOf(static_cast<const btCollisionObject*>(p0->m_clientObject));
        const ObjectTag* b = tagOf(static_cast<const btCollisionObject*>(p1->m_clientObject));
        return a && b && world->pairAllowed(*a, *b);
    }
};

// The same matrix between the children of compound bodies.
bool childPairAllowed(const btCollisionShape* s0, const btCollisionShape* s1) {
    auto* a = static_cast<const Collider*>(s0->getUserPointer());
    auto* b = static_cast<const Collider*>(s1->getUserPointer());
    if (!a || !b) return true;
    return PhysicsWorld::get().layersCollide(PhysicsWorld::state(*a).layer, PhysicsWorld::state(*b).layer);
}

}  // namespace

// ---- Set-up ----

PhysicsWorld& PhysicsWorld::get() {
    // Never destroyed: components still on scene objects at program exit release their Bullet
    // objects into it.
    static PhysicsWorld* world = new PhysicsWorld();
    return *world;
}

PhysicsWorld::PhysicsWorld() {
    config_ = std::make_unique<btDefaultCollisionConfiguration>();
    dispatcher_ = std::make_unique<btCollisionDispatcher>(config_.get());
    broadphase_ = std::make_unique<btDbvtBroadphase>();
    solver_ = std::make_unique<btSequentialImpulseConstraintSolver>();
    dynamics_ = std::make_unique<btDiscreteDynamicsWorld>(dispatcher_.get(), broadphase_.get(), solver_.get(),
                                                          config_.get());
    dynamics_->setGravity(toBt(gravity_));
    // Static objects only get new bounds when we move them (updateSingleAabb).
    dynamics_->setForceUpdateAllAabbs(false);
    filter_ = std::make_unique<PairFilter>(this);
    dynamics_->getPairCache()->setOverlapFilterCallback(filter_.get());
    gCompoundChildShapePairCallback = &childPairAllowed;
    gCompoundCompoundChildShapePairCallback = &childPairAllowed;
    masks_.fill(0xffffffffu);
    joinFrame();
}

// Each fixed step, after every fixedUpdate and the drivers (who write their controls): the
// vehicle models, the physics step, then the contact callbacks. After the frame's fixed steps
// and before its updates: the render poses of interpolated bodies. A world reset brings back
// the default gravity and collision matrix.
void PhysicsWorld::joinFrame() {
    Runtime& rt = Runtime::get();
    rt.addSystem(Slot::VehicleModels, [this] { runVehicleModels(Time::fixedDeltaTime()); });
    rt.addSystem(Slot::PhysicsStep, [this] { step(Time::fixedDeltaTime()); });
    rt.addSystem(Slot::ContactDelivery, [this] { deliverContacts(); });
    rt.addSystem(Slot::BodyPoses, [this] { showRenderPoses(); });
    World::enroll("physics", World::Scope::World, static_cast<int>(Slot::PhysicsStep), [this] {
        setGravity({0.0f, -9.81f, 0.0f});
        masks_.fill(0xffffffffu);
    });
}

void PhysicsWorld::report(const Component& c, std::string& last, const std::string& problem) {
    if (problem == last) return;
    last = problem;
    Log::error(str(c.describe(), ": ", problem));
}

bool PhysicsWorld::pairAllowed(const ObjectTag& a, const ObjectTag& b) const {
    if (a.body && a.body == b.body) return false;
    if (!a.body && !b.body) return false;
    // Solid against solid needs something the simulation moves; triggers only need a body.
    if (!a.trigger && !b.trigger && !a.dynamic && !b.dynamic) return false;
    for (uint32_t bits = a.layers; bits; bits &= bits - 1) {
        int layer = std::countr_zero(bits);
        if (masks_[layer] & b.layers) return true;
    }
    return false;
}

void PhysicsWorld::setLayersCollide(int a, int b, bool collide) {
    uint32_t before = masks_[a];
    if (collide) {
        masks_[a] |= 1u << b;
        masks_[b] |= 1u << a;
    } else {
        masks_[a] &= ~(1u << b);
        masks_[b] &= ~(1u << a);
    }
    if (before == masks_[a]) return;
    // Existing pairs were admitted under the old matrix: let the broadphase ask again.
    auto& objects = dynamics_->getCollisionObjectArray();
    for (int i = 0; i < objects.size(); ++i)
        dynamics_->refreshBroadphaseProxy(objects[i]);
}

void PhysicsWorld::setGravity(const vec3& g) {
    gravity_ = g;
    dynamics_->setGravity(toBt(g));
    for (Rigidbody* b : bodies_) {
        BodyState& s = state(*b);
        if (s.inWorld && !b->useGravity()) s.body->setGravity(btVector3(0, 0, 0));
        if (s.inWorld) s.body->activate(true);
    }
}

void PhysicsWorld::objectPose(const BodyState& s, const btTransform& t, vec3& position, quat& rotation) {
    rotation = toQuat(t.getRotation());
    position = toVec(t.getOrigin()) - rotation * s.com;
}

btTransform PhysicsWorld::comPose(const BodyState& s, const vec3& position, const quat& rotation) {
    return toBt(position + rotation * s.com, rotation);
}

// ---- The fixed step ----

void PhysicsWorld::runVehicleModels(float dt) {
    if (models_.empty() || dt <= 0.0f) return;
    // A model may switch another off (or itself): walk a copy and ask each again.
    std::vector<VehicleModel*> models = models_;
    for (VehicleModel* m : models) {
        if (!m->listed_ || !m->isActiveAndEnabled()) continue;
        VehicleInput input;
        for (GameObject* o = &m->gameObject(); o; o = o->parent()) {
            if (auto* driver = o->getComponent<VehicleDriverInput>()) {
                if (driver->isActiveAndEnabled()) input = driver->input.clamped();
                break;
            }
        }
        Runtime::callSafely(*m, "drive", [&] { m->drive(input, dt); });
    }
}

void PhysicsWorld::step(float dt) {
    if (dt <= 0.0f) return;
    syncTransforms();
    syncJoints();
    if (!bodiesSorted_) {
        std::stable_sort(bodies_.begin(), bodies_.end(),
                         [](Rigidbody* a, Rigidbody* b) { return state(*a).depth < state(*b).depth; });
        bodiesSorted_ = true;
    }
    for (Rigidbody* b : bodies_) {
        BodyState& s = state(*b);
        if (s.inWorld && !s.wheels.empty() && !b->isKinematic()) updateWheels(*b, dt);
    }
    for (Rigidbody* b : bodies_)
        applyDrag(*b, dt);

    dynamics_->stepSimulation(dt, 0, dt);

    for (Rigidbody* b : bodies_) {
        BodyState& s = state(*b);
        if (!s.inWorld) continue;
        if (b->isKinematic()) {
            s.preLinear = s.body->getLinearVelocity();
            s.preAngular = s.body->getAngularVelocity();
        }
        writeBack(*b);
    }
    dynamics_->updateAabbs();
    checkBrokenJoints();
    collectContacts();
}

// ---- Component notices ----

void PhysicsWorld::colliderEnabled(Collider& c) {
    ColliderState& s = state(c);
    s.live = true;
    s.layer = layerOf(c);
    assign(c);
}

void PhysicsWorld::colliderDisabled(Collider& c) {
    ColliderState& s = state(c);
    if (!s.live) return;
    s.live = false;
    endContacts(c);
    release(c);
}

void PhysicsWorld::colliderChanged(Collider& c) {
    ColliderState& s = state(c);
    s.shapeDirty = true;
    if (!s.live) return;
    if (Rigidbody* owner = s.owner) {
        rebuildBody(*owner);
    } else {
        release(c);
        assign(c);
    }
}

void PhysicsWorld::bodyEnabled(Rigidbody& b) {
    BodyState& s = state(b);
    if (s.live) return;
    s.live = true;
    bodies_.push_back(&b);
    bodiesSorted_ = false;
    rebuildBody(b);
}

void PhysicsWorld::bodyDisabled(Rigidbody& b) {
    BodyState& s = state(b);
    if (!s.live) return;
    s.live = false;
    rebuildBody(b);  // not live: hands every collider on to a body above or makes it static
    std::erase(bodies_, &b);
    s.velocity = vec3(0.0f);
    s.angularVelocity = vec3(0.0f);
    clearRenderPose(b);
}

void PhysicsWorld::bodyChanged(Rigidbody& b) {
    if (state(b).live) rebuildBody(b);
}

void PhysicsWorld::jointEnabled(Joint& j) {
    JointState& s = state(j);
    if (s.live) return;
    s.live = true;
    s.broken = false;
    s.framed = false;
    joints_.push_back(&j);
}

void PhysicsWorld::jointDisabled(Joint& j) {
    JointState& s = state(j);
    if (!s.live) return;
    s.live = false;
    dropConstraint(j);
    std::erase(joints_, &j);
}

void PhysicsWorld::modelEnabled(VehicleModel& m) {
    if (m.listed_) return;
    m.listed_ = true;
    models_.push_back(&m);
}

void PhysicsWorld::modelDisabled(VehicleModel& m) {
    if (!m.listed_) return;
    m.listed_ = false;
    std::erase(models_, &m);
}

// Destructors of components still in the world (at program exit, or a scene torn down in an
// order nobody chose): take the Bullet objects out without calling anyone. Nothing here may
// look at the component as more than a Collider: its own class is gone already.
void PhysicsWorld::forget(Collider& c) {
    ColliderState& s = state(c);
    contacts_.remove(&c);
    if (s.object) dynamics_->removeCollisionObject(s.object.get());
    s.object.reset();
    if (s.role == ColliderRole::Static) removeFromList(statics_, c);
    if (s.inList) removeFromList(waiting_, c);
    if (Rigidbody* owner = s.owner) {
        BodyState& b = state(*owner);
        if (s.role == ColliderRole::Solid) removeBody(*owner);
        std::erase(b.solids, &c);
        std::erase(b.followers, &c);
        std::erase(b.wheels, &c);
    }
    s.owner = nullptr;
    s.role = ColliderRole::None;
    s.live = false;
}

void PhysicsWorld::forget(Rigidbody& b) {
    BodyState& s = state(b);
    removeBody(b);
    for (std::vector<Collider*>* list : {&s.solids, &s.followers, &s.wheels}) {
        for (Collider* c : *list) {
            state(*c).owner = nullptr;
            state(*c).role = ColliderRole::None;
        }
    }
    s.solids.clear();
    s.followers.clear();
    s.wheels.clear();
    std::erase(bodies_, &b);
    s.live = false;
}

void PhysicsWorld::forget(Joint& j) {
    dropConstraint(j);
    std::erase(joints_, &j);
    state(j).live = false;
}

}  // namespace tobbin

// Which colliders a body carries, and how its Bullet body is built from them. A body takes the
// live colliders on its object and below it, down to the next live Rigidbody; a collider no body
// takes is static. Every change of that structure rebuilds the body from scratch.

#include <algorithm>

#include "platform/core/Log.h"
#include "platform/core/Runtime.h"
#include "platform/physics/internal/Convert.h"
#include "platform/physics/internal/ObjectTags.h"
#include "platform/physics/internal/PhysicsWorld.h"

namespace tobbin {
namespace {

// Bullet puts a body to sleep once it moves slower than these for a while (metres and radians
// per second).
constexpr float kLinearSleepSpeed = 0.2f;
constexpr float kAngularSleepSpeed = 0.25f;
// A body of one shape at its own origin uses the shape itself, without a compound around it;
// within these it counts as at the origin and unturned.
constexpr float kCentredDistance2 = 1e-12f;
constexpr float kUnturnedW = 1.0f - 1e-7f;
// The smallest volume a shape counts with when the centre of mass is found from volumes.
constexpr float kSmallestVolume = 1e-6f;

bool wantsFollower(const Collider& c, Collider::Shape::Kind kind) {
    return c.isTrigger() || kind == Collider::Shape::Kind::TriangleMesh;
}

Collider::Shape::Kind kindOf(const Collider& c) {
    std::string ignored;
    return c.shape(ignored).kind;
}

bool hasLiveBody(const GameObject& o) {
    for (const auto& component : o.components()) {
        auto* body = dynamic_cast<Rigidbody*>(component.get());
        if (body && PhysicsWorld::state(*body).live) return true;
    }
    return false;
}

// Shape volume, for the automatic centre of mass.
float volumeOf(const btCollisionShape& shape) {
    btVector3 lo, hi;
    shape.getAabb(btTransform::getIdentity(), lo, hi);
    btVector3 d = hi - lo;
    return std::max(d.x() * d.y() * d.z(), kSmallestVolume);
}

// A collider whose own onDisable is coming in this same cascade: its object (or one above it)
// is being destroyed, or was just switched off. A destroyed object's children are marked only
// as their turn comes, so the walk goes up to the object actually destroyed.
bool onItsWayOut(const Collider& c) {
    if (!c.gameObject().activeInHierarchy()) return true;
    for (const GameObject* o = &c.gameObject(); o; o = o->parent()) {
        if (o->isDestroyed()) return true;
    }
    return false;
}

bool contains(const std::vector<Collider*>& list, const Collider* c) {
    return std::find(list.begin(), list.end(), c) != list.end();
}

}  // namespace

// ---- Lists ----

void PhysicsWorld::addToList(std::vector<Collider*>& list, Collider& c) {
    ColliderState& s = state(c);
    if (s.inList) return;
    s.inList = true;
    s.listIndex = list.size();
    list.push_back(&c);
}

void PhysicsWorld::removeFromList(std::vector<Collider*>& list, Collider& c) {
    ColliderState& s = state(c);
    if (!s.inList) return;
    s.inList = false;
    size_t i = s.listIndex;
    if (i < list.size() && list[i] == &c) {
        list[i] = list.back();
        state(*list[i]).listIndex = i;
        list.pop_back();
    }
}

void PhysicsWorld::wait(Collider& c) {
    state(c).stamp = c.transform().worldStamp();
    addToList(waiting_, c);
}

void PhysicsWorld::unwait(Collider& c) {
    if (state(c).role == ColliderRole::None) removeFromList(waiting_, c);
}

// ---- Ownership ----

Rigidbody* PhysicsWorld::findOwner(const Collider& c) const {
    for (GameObject* o = &c.gameObject(); o; o = o->parent()) {
        for (const auto& component : o->components()) {
            auto* body = dynamic_cast<Rigidbody*>(component.get());
            if (body && state(*body).live) return body;
        }
    }
    return nullptr;
}

void PhysicsWorld::assign(Collider& c) {
    if (Rigidbody* owner = findOwner(c)) {
        rebuildBody(*owner);
    } else {
        makeStatic(c);
    }
}

void PhysicsWorld::removeObject(Collider& c) {
    ColliderState& s = state(c);
    if (s.object) {
        dynamics_->removeCollisionObject(s.object.get());
        s.object.reset();
    }
    if (s.role == ColliderRole::Static) removeFromList(statics_, c);
}

// Takes a collider out of whatever it was part of; it has no role afterwards.
void PhysicsWorld::release(Collider& c) {
    ColliderState& s = state(c);
    removeObject(c);
    if (s.inList) removeFromList(waiting_, c);
    Rigidbody* owner = s.owner;
    ColliderRole role = s.role;
    s.role = ColliderRole::None;
    s.owner = nullptr;
    s.childIndex = -1;
    if (!owner) return;
    BodyState& b = state(*owner);
    if (role == ColliderRole::Solid) {
        rebuildBody(*owner);
    } else if (role == ColliderRole::Follower) {
        std::erase(b.followers, &c);
    } else if (role == ColliderRole::Wheel) {
        std::erase(b.wheels, &c);
    }
}

void PhysicsWorld::makeStatic(Collider& c) {
    ColliderState& s = state(c);
    s.role = ColliderRole::None;
    s.owner = nullptr;
    s.layer = layerOf(c);
    if (dynamic_cast<WheelCollider*>(&c)) {
        report(c, s.lastProblem, "there is no Rigidbody on its object or above it; the wheel does nothing");
        return;
    }
    Transform& t = c.transform();
    vec3 position = t.transformPoint(c.center());
    quat rotation = t.rotation();
    if (!isFinite(position) || !isFinite(rotation)) {
        report(c, s.lastProblem,
               "its object's position or rotation is not a number; it is left out until they are");
        wait(c);
        return;
    }
    if (!buildShape(c, t.lossyScale())) {
        // A scale problem mends with the transform; a shape problem with the collider's numbers.
        wait(c);
        return;
    }
    s.object = std::make_unique<btCollisionObject>();
    s.object->setCollisionShape(s.shape.get());
    s.object->setWorldTransform(toBt(position, rotation));
    s.object->setFriction(kFriction);
    int flags = btCollisionObject::CF_STATIC_OBJECT;
    if (c.isTrigger()) flags |= btCollisionObject::CF_NO_CONTACT_RESPONSE;
    s.object->setCollisionFlags(flags);
    // Asleep, like Bullet's own static bodies: a pair of it and a sleeping body is left alone.
    s.object->setActivationState(ISLAND_SLEEPING);
    s.tag = ObjectTag{ObjectTag::Kind::Static, nullptr, &c, 1u << s.layer, c.isTrigger(), false};
    s.object->setUserPointer(&s.tag);
    dynamics_->addCollisionObject(s.object.get(), btBroadphaseProxy::StaticFilter,
                                  btBroadphaseProxy::AllFilter);
    s.role = ColliderRole::Static;
    s.stamp = t.worldStamp();
    addToList(statics_, c);
}

void PhysicsWorld::removeBody(Rigidbody& b) {
    BodyState& s = state(b);
    // Joints hold the Bullet body by reference: they go first.
    dropJointsOf(b);
    if (s.inWorld) {
        // A body that was kinematic brings no velocity along: it was only following its transform.
        if (!s.body->isKinematicObject()) {
            s.velocity = toVec(s.body->getLinearVelocity());
            s.angularVelocity = toVec(s.body->getAngularVelocity());
        }
        dynamics_->removeRigidBody(s.body.get());
        for (Collider* f : s.followers) {
            ColliderState& fs = state(*f);
            if (fs.object) dynamics_->removeCollisionObject(fs.object.get());
            fs.object.reset();
        }
        s.inWorld = false;
    }
    s.body.reset();
    s.compound.reset();
}

void PhysicsWorld::addFollower(Rigidbody& b, Collider& c) {
    ColliderState& s = state(c);
    s.object = std::make_unique<btCollisionObject>();
    s.object->setCollisionShape(s.shape.get());
    s.object->setFriction(kFriction);
    int flags = btCollisionObject::CF_KINEMATIC_OBJECT;
    if (c.isTrigger()) flags |= btCollisionObject::CF_NO_CONTACT_RESPONSE;
    s.object->setCollisionFlags(flags);
    s.object->setActivationState(DISABLE_DEACTIVATION);
    s.tag = ObjectTag{ObjectTag::Kind::Follower, &b, &c, 1u << s.layer, c.isTrigger(), false};
    s.object->setUserPointer(&s.tag);
    dynamics_->addCollisionObject(s.object.get(), btBroadphaseProxy::KinematicFilter,
                                  btBroadphaseProxy::AllFilter);
}

// ---- Building a body ----

// Builds a body's Bullet side from scratch: take the body out, gather what it carries now, hand
// on what it no longer carries, build it again, then let the bodies it took colliders from and
// the colliders it dropped find their places.
void PhysicsWorld::rebuildBody(Rigidbody& b) {
    BodyState& s = state(b);
    removeBody(b);

    std::vector<Collider*> old = s.solids;
    old.insert(old.end(), s.followers.begin(), s.followers.end());
    old.insert(old.end(), s.wheels.begin(), s.wheels.end());
    s.solids.clear();
    s.followers.clear();
    s.wheels.clear();

    std::vector<Rigidbody*> losers;
    if (s.live) gatherParts(b, losers);
    std::vector<Collider*> handOn;
    handOnDropped(b, old, handOn);
    if (s.live) buildBody(b);

    std::sort(losers.begin(), losers.end());
    losers.erase(std::unique(losers.begin(), losers.end()), losers.end());
    for (Rigidbody* other : losers)
        rebuildBody(*other);
    for (Collider* c : handOn) {
        if (state(*c).live && state(*c).role == ColliderRole::None) assign(*c);
    }
}

// The live colliders on the body's object and below it, down to the next live body. Colliders
// it takes from a static role or from another body are taken out of those first; the bodies
// that lose one are listed, to be rebuilt.
void PhysicsWorld::gatherParts(Rigidbody& b, std::vector<Rigidbody*>& losers) {
    BodyState& s = state(b);
    // Depth first by hand: a scene's tree may be deep, and the walk must end on any of them.
    std::vector<GameObject*> pending{&b.gameObject()};
    while (!pending.empty()) {
        GameObject& o = *pending.back();
        pending.pop_back();
        for (const auto& component : o.components()) {
            auto* c = dynamic_cast<Collider*>(component.get());
            if (!c || !state(*c).live) continue;
            ColliderState& cs = state(*c);
            if (cs.role == ColliderRole::Static) {
                removeObject(*c);
            } else if (cs.owner && cs.owner != &b) {
                losers.push_back(cs.owner);
                if (cs.role == ColliderRole::Follower) removeObject(*c);
            }
            if (cs.inList) removeFromList(waiting_, *c);
            cs.owner = &b;
            cs.layer = layerOf(*c);
            cs.childIndex = -1;
            if (dynamic_cast<WheelCollider*>(c)) {
                cs.role = ColliderRole::Wheel;
                s.wheels.push_back(c);
            } else if (wantsFollower(*c, kindOf(*c))) {
                cs.role = ColliderRole::Follower;
                s.followers.push_back(c);
            } else {
                cs.role = ColliderRole::Solid;
                s.solids.push_back(c);
            }
        }
        // Children in reverse, so they are visited in their order.
        const auto& children = o.children();
        for (auto it = children.rbegin(); it != children.rend(); ++it) {
            if (!hasLiveBody(**it)) pending.push_back(it->get());
        }
    }
}

// Colliders the body carried before and does not carry now lose their place; those still live
// (and not on their way out) are handed on afterwards.
void PhysicsWorld::handOnDropped(Rigidbody& b, const std::vector<Collider*>& old,
                                 std::vector<Collider*>& handOn) {
    BodyState& s = state(b);
    for (Collider* c : old) {
        ColliderState& cs = state(*c);
        if (cs.owner != &b) continue;
        if (contains(s.solids, c) || contains(s.followers, c) || contains(s.wheels, c)) continue;
        if (cs.object) {
            dynamics_->removeCollisionObject(cs.object.get());
            cs.object.reset();
        }
        cs.role = ColliderRole::None;
        cs.owner = nullptr;
        // Colliders on their way out (a scene unloading, an object destroyed or switched off with
        // the body) are not handed on: their own onDisable follows at once.
        if (cs.live && !Runtime::get().unloadingScene() && !onItsWayOut(*c)) handOn.push_back(c);
    }
}

void PhysicsWorld::buildBody(Rigidbody& b) {
    BodyState& s = state(b);
    Transform& t = b.transform();
    s.stamp = t.worldStamp();
    s.depth = 0;
    for (GameObject* p = b.gameObject().parent(); p; p = p->parent())
        s.depth++;
    bodiesSorted_ = false;
    if (!isFinite(t.position()) || !isFinite(t.rotation()) || !isFinite(t.lossyScale())) {
        report(b, s.lastProblem,
               "its object's position or rotation is not a number; it is left out until they are");
        return;
    }
    s.builtScale = t.lossyScale();
    btCollisionShape* shape = buildBodyShape(b);
    createRigidBody(b, shape);
    addFollowers(b);
    placeFollowers(b);
}

// A collider's pose relative to the body's object, unscaled; and the stamp it was taken at.
static btTransform relativePose(Rigidbody& b, Collider& c) {
    Transform& t = b.transform();
    Transform& ct = c.transform();
    quat inverse = glm::inverse(t.rotation());
    vec3 p = inverse * (ct.transformPoint(c.center()) - t.position());
    quat r = inverse * ct.rotation();
    PhysicsWorld::state(c).stamp = &c.gameObject() == &b.gameObject() ? 0 : ct.stampBelow(t);
    return toBt(p, r);
}

// The solid shapes, their poses, the centre of mass (set, or the centre of their volumes) and
// the body's one shape: a solid's own shape when it sits at the centre, else a compound.
btCollisionShape* PhysicsWorld::buildBodyShape(Rigidbody& b) {
    BodyState& s = state(b);
    std::vector<Collider*> solids;
    vec3 weighted(0.0f);
    float volume = 0.0f;
    for (Collider* c : s.solids) {
        ColliderState& cs = state(*c);
        if (!buildShape(*c, c->transform().lossyScale())) {
            cs.role = ColliderRole::None;
            cs.owner = nullptr;
            continue;
        }
        cs.relative = relativePose(b, *c);
        float v = volumeOf(*cs.shape);
        weighted += toVec(cs.relative.getOrigin()) * v;
        volume += v;
        solids.push_back(c);
    }
    s.solids = solids;
    if (b.centerOfMassSet_) {
        s.com = b.centerOfMass_ * s.builtScale;
    } else {
        s.com = volume > 0.0f ? weighted / volume : vec3(0.0f);
    }

    bool direct = s.solids.size() == 1 && glm::length(s.com) < kPoseTolerance &&
                  state(*s.solids[0]).relative.getOrigin().length2() < kCentredDistance2 &&
                  std::abs(state(*s.solids[0]).relative.getRotation().getW()) > kUnturnedW;
    if (direct) {
        state(*s.solids[0]).childIndex = 0;
        return state(*s.solids[0]).shape.get();
    }
    s.compound = std::make_unique<btCompoundShape>(true, static_cast<int>(s.solids.size()));
    btTransform shift(btQuaternion::getIdentity(), -toBt(s.com));
    for (size_t i = 0; i < s.solids.size(); ++i) {
        ColliderState& cs = state(*s.solids[i]);
        s.compound->addChildShape(shift * cs.relative, cs.shape.get());
        cs.childIndex = static_cast<int>(i);
    }
    return s.compound.get();
}

void PhysicsWorld::createRigidBody(Rigidbody& b, btCollisionShape* shape) {
    BodyState& s = state(b);
    Transform& t = b.transform();
    bool kinematic = b.isKinematic();
    float mass = kinematic ? 0.0f : b.mass();
    btVector3 inertia(0, 0, 0);
    if (!kinematic) {
        if (s.solids.empty()) {
            // No shape to take it from: a unit cube's.
            inertia = btVector3(1, 1, 1) * (mass / 6.0f);
        } else {
            shape->calculateLocalInertia(mass, inertia);
        }
    }
    btRigidBody::btRigidBodyConstructionInfo info(mass, nullptr, shape, inertia);
    info.m_friction = kFriction;
    info.m_rollingFriction = b.rollingFriction();
    info.m_spinningFriction = b.rollingFriction();
    info.m_startWorldTransform = comPose(s, t.position(), t.rotation());
    info.m_linearSleepingThreshold = kLinearSleepSpeed;
    info.m_angularSleepingThreshold = kAngularSleepSpeed;
    s.body = std::make_unique<btRigidBody>(info);
    btRigidBody& rb = *s.body;
    RigidbodyConstraints k = b.constraints();
    if (kinematic) {
        rb.setCollisionFlags(rb.getCollisionFlags() | btCollisionObject::CF_KINEMATIC_OBJECT);
        rb.setActivationState(DISABLE_DEACTIVATION);
    } else {
        // Rotation freezes: no turning about those body axes, whatever pushes.
        btVector3 inv = rb.getInvInertiaDiagLocal();
        if (hasConstraint(k, RigidbodyConstraints::FreezeRotationX)) inv.setX(0);
        if (hasConstraint(k, RigidbodyConstraints::FreezeRotationY)) inv.setY(0);
        if (hasConstraint(k, RigidbodyConstraints::FreezeRotationZ)) inv.setZ(0);
        rb.setInvInertiaDiagLocal(inv);
        rb.updateInertiaTensor();
        rb.setLinearFactor(btVector3(hasConstraint(k, RigidbodyConstraints::FreezePositionX) ? 0 : 1,
                                     hasConstraint(k, RigidbodyConstraints::FreezePositionY) ? 0 : 1,
                                     hasConstraint(k, RigidbodyConstraints::FreezePositionZ) ? 0 : 1));
    }
    if (!b.useGravity()) rb.setFlags(rb.getFlags() | BT_DISABLE_WORLD_GRAVITY);
    uint32_t layers = 0;
    for (Collider* c : s.solids)
        layers |= 1u << state(*c).layer;
    bool direct = !s.compound && !s.solids.empty();
    s.tag = ObjectTag{ObjectTag::Kind::Body, &b, direct ? s.solids[0] : nullptr, layers, false, !kinematic};
    rb.setUserPointer(&s.tag);
    dynamics_->addRigidBody(&rb,
                            kinematic ? btBroadphaseProxy::KinematicFilter : btBroadphaseProxy::DefaultFilter,
                            btBroadphaseProxy::AllFilter);
    if (!b.useGravity()) rb.setGravity(btVector3(0, 0, 0));
    if (!kinematic) {
        rb.setLinearVelocity(toBt(s.velocity));
        rb.setAngularVelocity(toBt(s.angularVelocity));
    }
    s.previous = s.current = rb.getWorldTransform();
    s.inWorld = true;
    s.lastProblem.clear();
}

void PhysicsWorld::addFollowers(Rigidbody& b) {
    BodyState& s = state(b);
    std::vector<Collider*> followers;
    for (Collider* f : s.followers) {
        ColliderState& fs = state(*f);
        if (!buildShape(*f, f->transform().lossyScale())) {
            fs.role = ColliderRole::None;
            fs.owner = nullptr;
            continue;
        }
        fs.relative = relativePose(b, *f);
        addFollower(b, *f);
        followers.push_back(f);
    }
    s.followers = followers;
}

}  // namespace tobbin

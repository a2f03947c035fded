/*
 * Runs the physics simulation on Bullet: it mirrors colliders and bodies as Bullet objects, steps
 * them, writes the poses back and reports contacts. A collider is either a static object of its
 * own or carried by the nearest live Rigidbody on or above it, as part of its solid shape, as a
 * follower or as a wheel. Each step first takes over transform changes, then applies wheels and
 * drag, lets Bullet solve, writes poses back and collects contacts, which a later system compares
 * with the last delivered set. World stamps tell outside moves from the world's own writes, so
 * every write to a transform records its new stamp.
 */
#include "platform/physics/internal/PhysicsWorld.h"

#include <BulletCollision/CollisionDispatch/btCompoundCollisionAlgorithm.h>
#include <BulletCollision/CollisionDispatch/btCompoundCompoundCollisionAlgorithm.h>

#include <algorithm>
#include <bit>
#include <cmath>

#include "platform/core/Log.h"
#include "platform/core/Runtime.h"
#include "platform/physics/internal/Convert.h"
#include "platform/physics/internal/ShapeQueries.h"

namespace tobbin {
namespace {

constexpr float kFriction = 0.6f;
// Bullet's margin round convex hulls: small, so hulls rest where their vertices say.
constexpr float kHullMargin = 0.01f;
// Rays longer than this are cut: Bullet's bounds arithmetic does not like astronomic lengths.
constexpr float kLongestRay = 1e6f;

const ObjectTag* tagOf(const btCollisionObject* o) {
    return o ? static_cast<const ObjectTag*>(o->getUserPointer()) : nullptr;
}

int layerOf(const Collider& c) {
    return c.gameObject().layer();
}

// Triggers and triangle meshes cannot join a body's solid shape: a trigger must not push, and
// Bullet's triangle meshes do not work as moving dynamic shapes. Such colliders get a kinematic
// object of their own that is carried along with the body.
bool wantsFollower(const Collider& c, Collider::Shape::Kind kind) {
    return c.isTrigger() || kind == Collider::Shape::Kind::TriangleMesh;
}

// Builds the shape description only to read its kind, so a problem with the numbers is dropped
// here. buildShape meets the same problem later and reports it.
Collider::Shape::Kind kindOf(const Collider& c) {
    std::string ignored;
    return c.shape(ignored).kind;
}

bool nearlyEqual(const vec3& a, const vec3& b) {
    return glm::all(glm::lessThan(glm::abs(a - b), vec3(1e-6f)));
}

std::string formatVec(const vec3& v) {
    return str("(", v.x, ", ", v.y, ", ", v.z, ")");
}

// The broadphase test: the collision matrix and who may touch whom.
struct PairFilter : btOverlapFilterCallback {
    // The callback reads the collision matrix through this pointer at the time Bullet asks. Pairs
    // already admitted do not notice a changed matrix until their proxies are refreshed.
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
    // buildShape stores the collider in each shape's user pointer. A shape without one, such as
    // the compound itself, cannot be judged by layer and is let through. The broadphase admits a
    // compound when any of its layers may touch the other side, so this test has to sort out the
    // single children.
    auto* a = static_cast<const Collider*>(s0->getUserPointer());
    auto* b = static_cast<const Collider*>(s1->getUserPointer());
    if (!a || !b) return true;
    return PhysicsWorld::get().layersCollide(PhysicsWorld::state(*a).layer, PhysicsWorld::state(*b).layer);
}

// Whether a query with this mask and trigger rule may report the collider. The layer is read
// from the object itself: a layer changed since the last step counts at once.
bool queryAccepts(const Collider* c, int layerMask, QueryTriggers triggers, const Rigidbody* ignore) {
    if (!c) return false;
    const ColliderState& s = PhysicsWorld::state(*c);
    // The mask becomes unsigned before the shift so that bit 31 behaves like the others. With mask
    // 0b1010, a collider on layer 3 gives 0b1 after the shift and passes, while one on layer 2
    // gives 0b10 and fails.
    if (!((static_cast<uint32_t>(layerMask) >> c->gameObject().layer()) & 1u)) return false;
    if (triggers == QueryTriggers::Ignore && c->isTrigger()) return false;
    if (ignore && s.owner == ignore) return false;
    return true;
}

// A tag names its collider directly when the object stands for just one. Otherwise the object is a
// compound body and the child index selects from its solids, which rebuildBody keeps in the same
// order as the compound's children. An index outside the list gives null, which callers must
// expect.
Collider* colliderOf(const ObjectTag& tag, int childIndex) {
    if (tag.collider) return tag.collider;
    if (!tag.body) return nullptr;
    const auto& solids = PhysicsWorld::state(*tag.body).solids;
    return childIndex >= 0 && childIndex < static_cast<int>(solids.size()) ? solids[childIndex] : nullptr;
}

// A coarse test per Bullet object, before any shape is looked at. The layer mask is left to
// queryAccepts, because the children of one compound body can be on different layers.
bool objectMayMatch(const ObjectTag* tag, int, QueryTriggers triggers, const Rigidbody* ignore) {
    if (!tag) return false;
    if (triggers == QueryTriggers::Ignore && tag->trigger) return false;
    if (ignore && tag->body == ignore) return false;
    return true;
}

// The collider a query result names: the object's own, or a compound body's child.
Collider* hitCollider(const btCollisionObject* object, const btCollisionWorld::LocalShapeInfo* shapeInfo) {
    const ObjectTag* tag = tagOf(object);
    // For a compound shape Bullet puts the child's index in m_triangleIndex; for a triangle mesh
    // the same field holds a triangle. The second case does no harm, since a mesh object's tag
    // names its collider and colliderOf then ignores the index.
    int child = shapeInfo ? shapeInfo->m_triangleIndex : -1;
    return tag ? colliderOf(*tag, child) : nullptr;
}

// Bullet hands over some normals in the object's own axes and says so with the flag. Those only
// need the rotation, as a direction has no position.
btVector3 worldNormal(const btCollisionObject* object, const btVector3& normal, bool normalInWorldSpace) {
    return normalInWorldSpace ? normal : object->getWorldTransform().getBasis() * normal;
}

// Keeps the nearest accepted hit of a ray. Bullet shortens the ray to whatever fraction
// addSingleResult returns, so returning the old fraction for a refused collider lets the search go
// on behind it as if it were not there.
struct NearestRay : btCollisionWorld::RayResultCallback {
    int layerMask;
    QueryTriggers triggers;
    const Rigidbody* ignore;
    Collider* collider = nullptr;
    btVector3 normal;

    NearestRay(int mask, QueryTriggers t, const Rigidbody* i) : layerMask(mask), triggers(t), ignore(i) {}
    bool needsCollision(btBroadphaseProxy* proxy) const override {
        return objectMayMatch(tagOf(static_cast<const btCollisionObject*>(proxy->m_clientObject)), layerMask,
                              triggers, ignore);
    }
    btScalar addSingleResult(btCollisionWorld::LocalRayResult& r, bool normalInWorldSpace) override {
        Collider* c = hitCollider(r.m_collisionObject, r.m_localShapeInfo);
        // A ray that starts inside a shape does not hit it.
        if (!queryAccepts(c, layerMask, triggers, ignore) || r.m_hitFraction <= 0)
            return m_closestHitFraction;
        // Bullet only offers hits nearer than the current fraction, so the last accepted one is
        // the nearest. The collider is resolved here because the child index in r is gone once the
        // call returns.
        m_closestHitFraction = r.m_hitFraction;
        m_collisionObject = r.m_collisionObject;
        collider = c;
        normal = worldNormal(r.m_collisionObject, r.m_hitNormalLocal, normalInWorldSpace);
        return r.m_hitFraction;
    }
};

// The same scheme as NearestRay for a swept convex shape, with the contact point kept as well. It
// has no body to ignore and therefore passes null to both filters.
struct NearestSweep : btCollisionWorld::ConvexResultCallback {
    int layerMask;
    QueryTriggers triggers;
    Collider* collider = nullptr;
    btVector3 point, normal;

    NearestSweep(int mask, QueryTriggers t) : layerMask(mask), triggers(t) {}
    bool needsCollision(btBroadphaseProxy* proxy) const override {
        return objectMayMatch(tagOf(static_cast<const btCollisionObject*>(proxy->m_clientObject)), layerMask,
                              triggers, nullptr);
    }
    btScalar addSingleResult(btCollisionWorld::LocalConvexResult& r, bool normalInWorldSpace) override {
        Collider* c = hitCollider(r.m_hitCollisionObject, r.m_localShapeInfo);
        // Shapes the sphere already touches where it starts are not in its way.
        if (!queryAccepts(c, layerMask, triggers, nullptr) || r.m_hitFraction <= 0)
            return m_closestHitFraction;
        m_closestHitFraction = r.m_hitFraction;
        collider = c;
        point = r.m_hitPointLocal;  // Bullet reports the world point here
        normal = worldNormal(r.m_hitCollisionObject, r.m_hitNormalLocal, normalInWorldSpace);
        return r.m_hitFraction;
    }
};

// Collects the objects whose broadphase bounds overlap a box. Returning true keeps the walk going;
// bounds are only approximate, so the caller still has to test the shapes.
struct Candidates : btBroadphaseAabbCallback {
    std::vector<const btCollisionObject*>* out;
    bool process(const btBroadphaseProxy* proxy) override {
        out->push_back(static_cast<const btCollisionObject*>(proxy->m_clientObject));
        return true;
    }
};

// Shape volume, for the automatic centre of mass.
float volumeOf(const btCollisionShape& shape) {
    // The volume is that of the shape's bounding box in its own axes, a weight rather than an
    // exact figure: a sphere of radius 1 counts as 2 * 2 * 2 = 8. The lower limit keeps the sum of
    // weights above zero when a shape is flat or tiny.
    btVector3 lo, hi;
    shape.getAabb(btTransform::getIdentity(), lo, hi);
    btVector3 d = hi - lo;
    return std::max(d.x() * d.y() * d.z(), 1e-6f);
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
    // The dispatcher uses the configuration, and the world uses all four parts, so they are
    // created in this order and must outlive dynamics_.
    config_ = std::make_unique<btDefaultCollisionConfiguration>();
    dispatcher_ = std::make_unique<btCollisionDispatcher>(config_.get());
    broadphase_ = std::make_unique<btDbvtBroadphase>();
    solver_ = std::make_unique<btSequentialImpulseConstraintSolver>();
    dynamics_ = std::make_unique<btDiscreteDynamicsWorld>(dispatcher_.get(), broadphase_.get(), solver_.get(),
                                                          config_.get());
    dynamics_->setGravity(toBt(gravity_));
    // Static objects only get new bounds when we move them (updateSingleAabb).
    dynamics_->setForceUpdateAllAabbs(false);
    // Once this callback is set, Bullet asks it instead of comparing the group and mask given when
    // an object is added. The filter values passed on adding therefore do not decide which pairs
    // may touch.
    filter_ = std::make_unique<PairFilter>(this);
    dynamics_->getPairCache()->setOverlapFilterCallback(filter_.get());
    // These two hooks are global function pointers without a context argument, which is why
    // childPairAllowed reaches the matrix through get().
    gCompoundChildShapePairCallback = &childPairAllowed;
    gCompoundCompoundChildShapePairCallback = &childPairAllowed;
    masks_.fill(0xffffffffu);

    // The three systems split a frame's work: step gathers contacts without calling any component,
    // deliverEvents makes the callbacks, and interpolate only changes what the transforms show.
    Runtime::get().addSystem(Slot::PhysicsStep, [this] { step(Time::fixedDeltaTime()); });
    // The step's contacts reach the components once the whole world has moved.
    Runtime::get().addSystem(Slot::ContactDelivery, [this] { deliverEvents(); });
    // After the frame's fixed steps and before its updates: blended poses for what the frame shows.
    Runtime::get().addSystem(Slot::BodyPoses, [this] { interpolate(); });
    World::enroll("physics", World::Scope::World, static_cast<int>(Slot::PhysicsStep), [this] {
        setGravity({0.0f, -9.81f, 0.0f});
        masks_.fill(0xffffffffu);
    });
}

// Logs a problem once and then stays quiet while the same text comes back, since many callers run
// every step. The caller's string is the memory: clearing it after a success lets the same problem
// be reported again if it returns.
void PhysicsWorld::report(const Component& c, std::string& last, const std::string& problem) {
    if (problem == last) return;
    last = problem;
    Log::error(str(c.describe(), ": ", problem));
}

// Decides whether two Bullet objects may become a pair. Parts of one body never touch each other,
// and two objects without a body are both static, so neither can start a contact by itself.
bool PhysicsWorld::pairAllowed(const ObjectTag& a, const ObjectTag& b) const {
    if (a.body && a.body == b.body) return false;
    if (!a.body && !b.body) return false;
    // Solid against solid needs something the simulation moves; triggers only need a body.
    if (!a.trigger && !b.trigger && !a.dynamic && !b.dynamic) return false;
    // Each turn handles the lowest set bit and then clears it. For layers 0b0101 it looks at
    // masks_[0], then at masks_[2], and stops. One direction is enough because setLayersCollide
    // keeps the matrix symmetric.
    for (uint32_t bits = a.layers; bits; bits &= bits - 1) {
        int layer = std::countr_zero(bits);
        if (masks_[layer] & b.layers) return true;
    }
    return false;
}

// Both layers must be from 0 to 31. Both rows are written so the matrix stays symmetric: switching
// layers 3 and 5 changes bit 5 of masks_[3] and bit 3 of masks_[5]. For the same reason, an
// unchanged row a means that nothing changed at all.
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

// Bullet places a body by its centre of mass, the transform by the object's origin. s.com is the
// offset between them in the body's axes with scale already applied. With com (0, 1, 0) and no
// rotation, a Bullet origin at height 3 means an object at height 2. comPose is the exact inverse.
void PhysicsWorld::objectPose(const BodyState& s, const btTransform& t, vec3& position, quat& rotation) {
    rotation = toQuat(t.getRotation());
    position = toVec(t.getOrigin()) - rotation * s.com;
}

btTransform PhysicsWorld::comPose(const BodyState& s, const vec3& position, const quat& rotation) {
    return toBt(position + rotation * s.com, rotation);
}

// ---- Lists ----

void PhysicsWorld::addToList(std::vector<Collider*>& list, Collider& c) {
    // One index and one flag serve both statics_ and waiting_, so a collider may be in only one of
    // the two lists at a time. It must leave one before it can enter the other.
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
        // The last entry moves into the gap, so removal takes constant time but does not keep the
        // order. The moved collider's index has to follow, or its own removal would fail later.
        // When c is itself the last entry, it is copied onto itself and popped.
        list[i] = list.back();
        state(*list[i]).listIndex = i;
        list.pop_back();
    }
}

void PhysicsWorld::wait(Collider& c) {
    // The stamp of the failed attempt is kept so that syncTransforms tries again only after the
    // transform has changed, not on every step.
    state(c).stamp = c.transform().worldStamp();
    addToList(waiting_, c);
}

void PhysicsWorld::unwait(Collider& c) {
    if (state(c).role == ColliderRole::None) removeFromList(waiting_, c);
}

// ---- Ownership ----

Rigidbody* PhysicsWorld::findOwner(const Collider& c) const {
    // Walks from the collider's own object towards the root and takes the first live body. A
    // Rigidbody that is switched off is passed over, which is how its colliders fall to a body
    // further up.
    for (GameObject* o = &c.gameObject(); o; o = o->parent()) {
        for (const auto& component : o->components()) {
            auto* body = dynamic_cast<Rigidbody*>(component.get());
            if (body && state(*body).live) return body;
        }
    }
    return nullptr;
}

// The one place that decides between body and static. The body case rebuilds the whole body,
// because its mass centre and child indices depend on all of its colliders.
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
        // The object has to leave the Bullet world before it is destroyed, since the world holds a
        // plain pointer to it. The role is left as it is; callers set the new one.
        dynamics_->removeCollisionObject(s.object.get());
        s.object.reset();
    }
    if (s.role == ColliderRole::Static) removeFromList(statics_, c);
}

// Takes a collider out of whatever it was part of; it has no role afterwards.
void PhysicsWorld::release(Collider& c) {
    ColliderState& s = state(c);
    removeObject(c);
    // removeObject has already taken a static collider off statics_, so if it is still listed
    // here, it must be on the waiting list. Swapping these two steps would search the wrong list.
    if (s.inList) removeFromList(waiting_, c);
    Rigidbody* owner = s.owner;
    ColliderRole role = s.role;
    // Role and owner are cleared before the owner is rebuilt. The rebuild still finds this
    // collider among its old solids and skips it because the owner no longer matches. A collider
    // being switched off must already have live cleared, or the rebuild would collect it again.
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
        std::erase(b.wheels, static_cast<WheelCollider*>(&c));
    }
}

bool PhysicsWorld::buildShape(Collider& c, const vec3& scale) {
    ColliderState& s = state(c);
    // The built shape is kept until the numbers or the scale change, so a rebuilt body usually
    // reuses its shapes. When a new one is made, it replaces the old shape at once; no Bullet
    // object in the world may still be using the old one by then.
    if (s.shape && !s.shapeDirty && s.builtScale == scale) return true;
    std::string problem;
    Collider::Shape shape = c.shape(problem);
    if (shape.kind == Collider::Shape::Kind::None) {
        if (!problem.empty()) report(c, s.lastProblem, problem + "; it is left out of the physics world");
        return false;
    }
    // A scale of zero on any axis would give a shape with no thickness. Negative scales pass:
    // boxes, spheres and capsules use the absolute value, and mesh vertices are mirrored.
    if (!isFinite(scale) || glm::any(glm::lessThan(glm::abs(scale), vec3(1e-9f)))) {
        report(c, s.lastProblem,
               str("the object's scale ", formatVec(scale),
                   " flattens it; it is left out of the physics world"));
        return false;
    }
    vec3 a = glm::abs(scale);
    std::unique_ptr<btCollisionShape> out;
    switch (shape.kind) {
        case Collider::Shape::Kind::Box: {
            vec3 half = shape.size * 0.5f * a;
            auto box = std::make_unique<btBoxShape>(toBt(half));
            // Bullet's box margin lies inside the given size. It is 0.04 at most and a fifth of
            // the smallest half extent on thin boxes: a half extent of 0.5 gives 0.04, one of 0.1
            // gives 0.02.
            box->setMargin(std::min(0.04f, 0.2f * std::min({half.x, half.y, half.z})));
            out = std::move(box);
            break;
        }
        case Collider::Shape::Kind::Sphere:
            out = std::make_unique<btSphereShape>(shape.radius * std::max({a.x, a.y, a.z}));
            break;
        case Collider::Shape::Kind::Capsule: {
            int axis = shape.direction;
            // The two axes across the capsule share one radius, so the larger scale wins. Bullet
            // wants the length of the straight part without the caps. Radius 0.5, height 2 and
            // direction 1 under scale (1, 2, 3) give r = 1.5 and a straight part of 2 * 2 - 3 = 1.
            // A capsule shorter than its caps becomes a sphere.
            float across = std::max(a[(axis + 1) % 3], a[(axis + 2) % 3]);
            float r = shape.radius * across;
            float cylinder = std::max(0.0f, shape.height * a[axis] - 2.0f * r);
            if (axis == 0) {
                out = std::make_unique<btCapsuleShapeX>(r, cylinder);
            } else if (axis == 2) {
                out = std::make_unique<btCapsuleShapeZ>(r, cylinder);
            } else {
                out = std::make_unique<btCapsuleShape>(r, cylinder);
            }
            break;
        }
        case Collider::Shape::Kind::ConvexMesh: {
            auto hull = std::make_unique<btConvexHullShape>();
            for (const vec3& v : *shape.vertices)
                hull->addPoint(toBt(v * scale), false);
            // The points were added without updating the bounds each time, so the bounds must be
            // computed once here before the hull is used.
            hull->recalcLocalAabb();
            hull->optimizeConvexHull();
            hull->setMargin(kHullMargin);
            out = std::move(hull);
            break;
        }
        case Collider::Shape::Kind::TriangleMesh: {
            // The old shape refers to the old mesh, which refers to the vertex and index arrays,
            // so they are taken down in that order before the arrays are refilled.
            s.shape.reset();
            s.mesh.reset();
            s.meshVertices.clear();
            s.meshVertices.reserve(shape.vertices->size() * 3);
            for (const vec3& v : *shape.vertices) {
                vec3 w = v * scale;
                s.meshVertices.insert(s.meshVertices.end(), {w.x, w.y, w.z});
            }
            s.meshIndices = *shape.triangles;
            // Bullet keeps pointers into meshVertices and meshIndices instead of copying them.
            // Neither array may grow or be reassigned while the shape exists. The vertex count is
            // in vertices, the index count in triangles.
            s.mesh = std::make_unique<btTriangleIndexVertexArray>(
                static_cast<int>(s.meshIndices.size() / 3), s.meshIndices.data(), 3 * sizeof(int),
                static_cast<int>(shape.vertices->size()), s.meshVertices.data(), 3 * sizeof(btScalar));
            out = std::make_unique<btBvhTriangleMeshShape>(s.mesh.get(), true, true);
            break;
        }
        case Collider::Shape::Kind::None:
            return false;
    }
    out->setUserPointer(&c);
    s.shape = std::move(out);
    s.builtScale = scale;
    s.shapeDirty = false;
    s.lastProblem.clear();
    return true;
}

void PhysicsWorld::makeStatic(Collider& c) {
    ColliderState& s = state(c);
    // The collider has no role until its object is really in the world, so each early return
    // leaves it in the state that unwait and the retry loop recognise.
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
    // A trigger still gets contact points from Bullet, which collectContacts needs, but the solver
    // does not push anything with them.
    if (c.isTrigger()) flags |= btCollisionObject::CF_NO_CONTACT_RESPONSE;
    s.object->setCollisionFlags(flags);
    // Asleep, like Bullet's own static bodies: a pair of it and a sleeping body is left alone.
    s.object->setActivationState(ISLAND_SLEEPING);
    // Bullet keeps a plain pointer to the tag, so the tag lives in the collider's state beside the
    // object. With neither a body nor the dynamic flag set, pairAllowed refuses any pair of two
    // statics.
    s.tag = ObjectTag{ObjectTag::Kind::Static, nullptr, &c, 1u << s.layer, c.isTrigger(), false};
    s.object->setUserPointer(&s.tag);
    dynamics_->addCollisionObject(s.object.get(), btBroadphaseProxy::StaticFilter,
                                  btBroadphaseProxy::AllFilter);
    s.role = ColliderRole::Static;
    s.stamp = t.worldStamp();
    addToList(statics_, c);
}

// Takes the body and its followers' objects out of Bullet but keeps the lists of colliders.
// Velocities are saved first, so a rebuild in mid-flight carries on at the same speed.
void PhysicsWorld::removeBody(Rigidbody& b) {
    BodyState& s = state(b);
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
    // The body points at the compound, so the body goes first. Both calls do nothing when the body
    // was never built.
    s.body.reset();
    s.compound.reset();
}

void PhysicsWorld::addFollower(Rigidbody& b, Collider& c) {
    // The shape must be built already. The object starts without a useful pose, and placeFollowers
    // has to run afterwards to put it on the body.
    ColliderState& s = state(c);
    s.object = std::make_unique<btCollisionObject>();
    s.object->setCollisionShape(s.shape.get());
    s.object->setFriction(kFriction);
    int flags = btCollisionObject::CF_KINEMATIC_OBJECT;
    if (c.isTrigger()) flags |= btCollisionObject::CF_NO_CONTACT_RESPONSE;
    s.object->setCollisionFlags(flags);
    // Without this, Bullet would let the object fall asleep, and a pair in which both sides sleep
    // is no longer tested.
    s.object->setActivationState(DISABLE_DEACTIVATION);
    s.tag = ObjectTag{ObjectTag::Kind::Follower, &b, &c, 1u << s.layer, c.isTrigger(), false};
    s.object->setUserPointer(&s.tag);
    dynamics_->addCollisionObject(s.object.get(), btBroadphaseProxy::KinematicFilter,
                                  btBroadphaseProxy::AllFilter);
}

void PhysicsWorld::placeFollowers(Rigidbody& b) {
    BodyState& s = state(b);
    if (s.followers.empty() || !s.inWorld) return;
    vec3 position;
    quat rotation;
    // Followers hang on the object's pose, not on the centre of mass, because their relative poses
    // are measured from the object. The bounds are updated at once so that queries find them at
    // the new place before the next step.
    objectPose(s, s.body->getWorldTransform(), position, rotation);
    btTransform pose = toBt(position, rotation);
    for (Collider* f : s.followers) {
        ColliderState& fs = state(*f);
        if (!fs.object) continue;
        fs.object->setWorldTransform(pose * fs.relative);
        dynamics_->updateSingleAabb(fs.object.get());
    }
}

// Gathers the colliders a body carries and builds its Bullet side from scratch. Colliders it
// takes from a static role or from a body above it are taken out of those first; colliders it
// no longer carries are handed on.
void PhysicsWorld::rebuildBody(Rigidbody& b) {
    BodyState& s = state(b);
    // The body leaves Bullet before the shapes are touched, since buildShape below may replace
    // shapes that it was using. This also saves the velocity that the new body starts with.
    removeBody(b);

    std::vector<Collider*> old = s.solids;
    old.insert(old.end(), s.followers.begin(), s.followers.end());
    old.insert(old.end(), s.wheels.begin(), s.wheels.end());
    s.solids.clear();
    s.followers.clear();
    s.wheels.clear();

    std::vector<Rigidbody*> losers;
    if (s.live) {
        // Walks the object and its children and takes each live collider it meets. It runs only
        // for a live body, so for one being switched off the lists stay empty and all its former
        // colliders are handed on below.
        auto collect = [&](auto& self, GameObject& o) -> void {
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
                if (auto* wheel = dynamic_cast<WheelCollider*>(c)) {
                    cs.role = ColliderRole::Wheel;
                    s.wheels.push_back(wheel);
                } else if (wantsFollower(*c, kindOf(*c))) {
                    cs.role = ColliderRole::Follower;
                    s.followers.push_back(c);
                } else {
                    cs.role = ColliderRole::Solid;
                    s.solids.push_back(c);
                }
            }
            for (const auto& child : o.children()) {
                // A child with a live body of its own is skipped together with everything under
                // it, because those colliders belong to that nearer body.
                bool ownBody = false;
                for (const auto& component : child->components()) {
                    auto* other = dynamic_cast<Rigidbody*>(component.get());
                    ownBody = ownBody || (other && state(*other).live);
                }
                if (!ownBody) self(self, *child);
            }
        };
        collect(collect, b.gameObject());
    }

    std::vector<Collider*> handOn;
    for (Collider* c : old) {
        ColliderState& cs = state(*c);
        // A collider that changed owner since it was listed belongs to another body now and must
        // not be reset from here.
        if (cs.owner != &b) continue;
        bool kept = std::find(s.solids.begin(), s.solids.end(), c) != s.solids.end() ||
                    std::find(s.followers.begin(), s.followers.end(), c) != s.followers.end() ||
                    std::find(s.wheels.begin(), s.wheels.end(), c) != s.wheels.end();
        if (kept) continue;
        if (cs.object) {
            dynamics_->removeCollisionObject(cs.object.get());
            cs.object.reset();
        }
        cs.role = ColliderRole::None;
        cs.owner = nullptr;
        // Colliders on their way out (a scene unloading, an object destroyed) are not handed on:
        // their own onDisable follows at once.
        if (cs.live && !Runtime::get().unloadingScene() && !c->gameObject().isDestroyed())
            handOn.push_back(c);
    }

    if (s.live) {
        Transform& t = b.transform();
        vec3 position = t.position();
        quat rotation = t.rotation();
        vec3 scale = t.lossyScale();
        s.stamp = t.worldStamp();
        // The depth counts the objects above this one. step sorts by it so that a parent body
        // writes its transform before a child body does; the other way round, the parent's write
        // would carry the child away from its simulated pose.
        s.depth = 0;
        for (GameObject* p = b.gameObject().parent(); p; p = p->parent())
            s.depth++;
        bodiesSorted_ = false;
        // The body stays out of the world but keeps its stamp, and syncBody tries the rebuild
        // again once the transform changes.
        if (!isFinite(position) || !isFinite(rotation) || !isFinite(scale)) {
            report(b, s.lastProblem,
                   "its object's position or rotation is not a number; it is left out until they are");
        } else {
            s.builtScale = scale;
            quat inverse = glm::inverse(rotation);
            // Gives a collider's pose in the body's axes, in world units because the scale is
            // already in the shape. It also records the stamp that syncBody compares to see
            // whether the part moved on the body. Colliders on the body's own object cannot move
            // against it, so their stamp is not used.
            auto relativeOf = [&](Collider& c) {
                Transform& ct = c.transform();
                vec3 p = inverse * (ct.transformPoint(c.center()) - position);
                quat r = inverse * ct.rotation();
                state(c).stamp = &c.gameObject() == &b.gameObject() ? 0 : ct.stampBelow(t);
                return toBt(p, r);
            };
            // Solid shapes, their poses and the centre of their volumes.
            std::vector<Collider*> solids;
            vec3 weighted(0.0f);
            float volume = 0.0f;
            for (Collider* c : s.solids) {
                ColliderState& cs = state(*c);
                // A collider whose shape cannot be built loses its role and is left out, while the
                // body goes on with the others. s.solids is replaced afterwards so that it holds
                // just the colliders that became shapes.
                if (!buildShape(*c, c->transform().lossyScale())) {
                    cs.role = ColliderRole::None;
                    cs.owner = nullptr;
                    continue;
                }
                cs.relative = relativeOf(*c);
                float v = volumeOf(*cs.shape);
                weighted += toVec(cs.relative.getOrigin()) * v;
                volume += v;
                solids.push_back(c);
            }
            s.solids = solids;
            if (b.centerOfMassSet_) {
                s.com = b.centerOfMass_ * scale;
            } else {
                // The centre is the average of the shape centres weighted by volume. A volume of 1
                // at x = 0 and one of 2 at x = 3 give (0 * 1 + 3 * 2) / 3 = 2. Without solids the
                // centre is the object's origin.
                s.com = volume > 0.0f ? weighted / volume : vec3(0.0f);
            }

            btCollisionShape* shape = nullptr;
            // A single shape that sits unturned at the origin, with the mass centre there too, can
            // be the body's shape without a compound. The absolute value of w is used because a
            // quaternion and its negative are the same rotation.
            bool direct = s.solids.size() == 1 && glm::length(s.com) < 1e-6f &&
                          state(*s.solids[0]).relative.getOrigin().length2() < 1e-12f &&
                          std::abs(state(*s.solids[0]).relative.getRotation().getW()) > 1.0f - 1e-7f;
            if (direct) {
                shape = state(*s.solids[0]).shape.get();
                state(*s.solids[0]).childIndex = 0;
            } else {
                s.compound = std::make_unique<btCompoundShape>(true, static_cast<int>(s.solids.size()));
                // Child poses are moved by minus the centre of mass because Bullet takes the
                // compound's origin as that centre. The child index equals the position in
                // s.solids, which colliderOf and shapeTransform rely on. With no solids, this
                // makes an empty compound.
                btTransform shift(btQuaternion::getIdentity(), -toBt(s.com));
                for (size_t i = 0; i < s.solids.size(); ++i) {
                    ColliderState& cs = state(*s.solids[i]);
                    s.compound->addChildShape(shift * cs.relative, cs.shape.get());
                    cs.childIndex = static_cast<int>(i);
                }
                shape = s.compound.get();
            }

            bool kinematic = b.isKinematic();
            // Bullet treats a mass of zero as something it must not push, which is what a
            // kinematic body needs.
            float mass = kinematic ? 0.0f : b.mass();
            btVector3 inertia(0, 0, 0);
            if (!kinematic) {
                if (s.solids.empty()) {
                    // An empty shape has no inertia to calculate, so the body turns like a solid
                    // cube with sides of 1: mass / 6 about each axis, for example 0.5 for a mass
                    // of 3. An inertia of zero would stop it from turning at all.
                    inertia = btVector3(1, 1, 1) * (mass / 6.0f);
                } else {
                    shape->calculateLocalInertia(mass, inertia);
                }
            }
            btRigidBody::btRigidBodyConstructionInfo info(mass, nullptr, shape, inertia);
            info.m_friction = kFriction;
            info.m_startWorldTransform = comPose(s, position, rotation);
            info.m_linearSleepingThreshold = 0.2f;
            info.m_angularSleepingThreshold = 0.25f;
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
                // The inverse inertia in world axes is derived from this local one, so it must be
                // recomputed right after the change. A zero entry only stops new spin about that
                // axis; step removes spin that is already there.
                rb.setInvInertiaDiagLocal(inv);
                rb.updateInertiaTensor();
                rb.setLinearFactor(
                    btVector3(hasConstraint(k, RigidbodyConstraints::FreezePositionX) ? 0 : 1,
                              hasConstraint(k, RigidbodyConstraints::FreezePositionY) ? 0 : 1,
                              hasConstraint(k, RigidbodyConstraints::FreezePositionZ) ? 0 : 1));
            }
            // Set before the body is added, because Bullet gives its own gravity to a body on
            // adding unless this flag is present.
            if (!b.useGravity()) rb.setFlags(rb.getFlags() | BT_DISABLE_WORLD_GRAVITY);
            uint32_t layers = 0;
            for (Collider* c : s.solids)
                layers |= 1u << state(*c).layer;
            // The layers of all solids are combined into one set for the broadphase. The tag names
            // a collider only when the shape is used directly; for a compound it is null, and
            // lookups then go by child index.
            s.tag = ObjectTag{
                ObjectTag::Kind::Body, &b, direct ? s.solids[0] : nullptr, layers, false, !kinematic};
            rb.setUserPointer(&s.tag);
            dynamics_->addRigidBody(
                &rb, kinematic ? btBroadphaseProxy::KinematicFilter : btBroadphaseProxy::DefaultFilter,
                btBroadphaseProxy::AllFilter);
            if (!b.useGravity()) rb.setGravity(btVector3(0, 0, 0));
            if (!kinematic) {
                rb.setLinearVelocity(toBt(s.velocity));
                rb.setAngularVelocity(toBt(s.angularVelocity));
            }
            // Both poses start equal, so interpolation does not blend from the place of an earlier
            // body.
            s.previous = s.current = rb.getWorldTransform();
            s.inWorld = true;
            s.lastProblem.clear();

            std::vector<Collider*> followers;
            // Followers come last because their objects are placed from the new body's pose, and
            // placeFollowers does nothing until inWorld is set.
            for (Collider* f : s.followers) {
                ColliderState& fs = state(*f);
                if (!buildShape(*f, f->transform().lossyScale())) {
                    fs.role = ColliderRole::None;
                    fs.owner = nullptr;
                    continue;
                }
                fs.relative = relativeOf(*f);
                addFollower(b, *f);
                followers.push_back(f);
            }
            s.followers = followers;
            placeFollowers(b);
        }
    }

    std::sort(losers.begin(), losers.end());
    // Several colliders may have come from the same body, so duplicates are dropped and each such
    // body is rebuilt once.
    losers.erase(std::unique(losers.begin(), losers.end()), losers.end());
    for (Rigidbody* other : losers)
        rebuildBody(*other);
    for (Collider* c : handOn) {
        // Handing on one collider may rebuild a body above that gathers the others as well. The
        // check skips those, so they are not assigned a second time.
        if (state(*c).live && state(*c).role == ColliderRole::None) assign(*c);
    }
}

// ---- Component notifications ----

void PhysicsWorld::colliderEnabled(Collider& c) {
    ColliderState& s = state(c);
    s.live = true;
    s.layer = layerOf(c);
    assign(c);
}

void PhysicsWorld::colliderDisabled(Collider& c) {
    ColliderState& s = state(c);
    if (!s.live) return;
    // Cleared first so that a rebuild does not collect the collider again. The contacts must end
    // before release, because waking neighbours and telling the body's components both need the
    // owner that release clears.
    s.live = false;
    endContacts(c);
    release(c);
}

void PhysicsWorld::colliderChanged(Collider& c) {
    ColliderState& s = state(c);
    // Marked even while the collider is switched off, so the shape is built anew when it comes
    // back.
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
    // Cleared after the rebuild, since taking the body out has just saved its velocity. The order
    // makes a body that is switched on again start at rest.
    s.velocity = vec3(0.0f);
    s.angularVelocity = vec3(0.0f);
}

void PhysicsWorld::bodyChanged(Rigidbody& b) {
    if (state(b).live) rebuildBody(b);
}

// Destructors of components still in the world (only at program exit, when no scene was
// unloaded): take the Bullet objects out without calling anyone.
void PhysicsWorld::forget(Collider& c) {
    ColliderState& s = state(c);
    std::erase_if(touching_, [&](const Touch& t) { return t.a == &c || t.b == &c; });
    if (s.object) dynamics_->removeCollisionObject(s.object.get());
    s.object.reset();
    if (s.role == ColliderRole::Static) removeFromList(statics_, c);
    if (s.inList) removeFromList(waiting_, c);
    if (Rigidbody* owner = s.owner) {
        BodyState& b = state(*owner);
        // The owner's Bullet body uses this collider's shape, so the whole body leaves the world.
        // No rebuild follows, as that would walk objects that are themselves being destroyed.
        if (s.role == ColliderRole::Solid) removeBody(*owner);
        std::erase(b.solids, &c);
        std::erase(b.followers, &c);
        std::erase(b.wheels, static_cast<WheelCollider*>(&c));
    }
    s.owner = nullptr;
    s.role = ColliderRole::None;
    s.live = false;
}

void PhysicsWorld::forget(Rigidbody& b) {
    BodyState& s = state(b);
    removeBody(b);
    for (std::vector<Collider*>* list : {&s.solids, &s.followers}) {
        for (Collider* c : *list) {
            state(*c).owner = nullptr;
            state(*c).role = ColliderRole::None;
        }
    }
    for (WheelCollider* w : s.wheels) {
        state(*w).owner = nullptr;
        state(*w).role = ColliderRole::None;
    }
    s.solids.clear();
    s.followers.clear();
    s.wheels.clear();
    std::erase(bodies_, &b);
    s.live = false;
}

// ---- Following transforms ----

void PhysicsWorld::refreshLayers(Collider& c) {
    // Updates the layer bits in the tag first and only then refreshes the proxy, because the
    // refresh makes the broadphase ask pairAllowed again. For a solid the bits of all the body's
    // solids are combined again, since another solid may still need the old layer.
    ColliderState& s = state(c);
    s.layer = layerOf(c);
    if (s.role == ColliderRole::Static || s.role == ColliderRole::Follower) {
        s.tag.layers = 1u << s.layer;
        if (s.object) dynamics_->refreshBroadphaseProxy(s.object.get());
    } else if (s.role == ColliderRole::Solid && s.owner) {
        BodyState& b = state(*s.owner);
        uint32_t layers = 0;
        for (Collider* solid : b.solids)
            layers |= 1u << state(*solid).layer;
        b.tag.layers = layers;
        if (b.inWorld) dynamics_->refreshBroadphaseProxy(b.body.get());
    }
}

void PhysicsWorld::syncBody(Rigidbody& b) {
    BodyState& s = state(b);
    Transform& t = b.transform();
    uint64_t stamp = t.worldStamp();
    if (!s.inWorld) {
        // A body that was left out for a bad pose gets another attempt when its transform has
        // changed.
        if (stamp != s.stamp) rebuildBody(b);
        return;
    }
    btRigidBody& rb = *s.body;
    bool moved = false;
    // The stamp differs only when something other than the physics world moved the object. A move
    // target takes the place of the transform's pose; the transform itself follows in writeBack.
    if (stamp != s.stamp || s.hasMoveTarget) {
        vec3 position = s.hasMoveTarget ? s.movePosition : t.position();
        quat rotation = s.hasMoveTarget ? s.moveRotation : t.rotation();
        if (!isFinite(position) || !isFinite(rotation)) {
            report(b, s.lastProblem,
                   "its object was given a position or rotation that is not a number; the body stays where "
                   "it was");
            vec3 p;
            quat r;
            objectPose(s, rb.getWorldTransform(), p, r);
            // The last pose Bullet holds is written back to the transform, and its stamp is
            // recorded. Without the stamp, the next step would take this repair for another move
            // from outside.
            t.setPositionAndRotation(p, r);
            s.stamp = t.worldStamp();
            s.hasMoveTarget = false;
            return;
        }
        if (!nearlyEqual(t.lossyScale(), s.builtScale)) {
            rebuildBody(b);
            return;
        }
        btTransform pose = comPose(s, position, rotation);
        rb.setWorldTransform(pose);
        // A kinematic body skips this block: Bullet derives its velocity from the difference
        // between the old interpolation pose and the new world pose, and needs the old one left in
        // place.
        if (!s.body->isKinematicObject()) {
            // A teleport: no swept motion, the velocity stays.
            rb.setInterpolationWorldTransform(pose);
            s.previous = s.current = pose;
            rb.activate(true);
        }
        // With a move target, the transform has not been written yet, so its stamp is taken in
        // writeBack instead.
        if (!s.hasMoveTarget) s.stamp = stamp;
        moved = true;
    }
    bool partsMoved = false;
    for (std::vector<Collider*>* list : {&s.solids, &s.followers}) {
        for (Collider* c : *list) {
            ColliderState& cs = state(*c);
            if (c->gameObject().layer() != cs.layer) refreshLayers(*c);
            if (&c->gameObject() == &b.gameObject()) continue;
            uint64_t below = c->transform().stampBelow(t);
            if (below == cs.stamp) continue;
            // A part moved on the body: a new scale or a direct shape that now needs an offset
            // means a rebuild; otherwise its child pose changes.
            if (!nearlyEqual(c->transform().lossyScale(), cs.builtScale) ||
                (cs.role == ColliderRole::Solid && !s.compound)) {
                // The rebuild refills the lists that these loops walk, so the method has to return
                // at once.
                rebuildBody(b);
                return;
            }
            quat inverse = glm::inverse(t.rotation());
            cs.relative = toBt(inverse * (c->transform().transformPoint(c->center()) - t.position()),
                               inverse * c->transform().rotation());
            cs.stamp = below;
            if (cs.role == ColliderRole::Solid) {
                s.compound->updateChildTransform(
                    cs.childIndex, btTransform(btQuaternion::getIdentity(), -toBt(s.com)) * cs.relative);
                rb.activate(true);
            }
            partsMoved = true;
        }
    }
    if (moved || partsMoved) {
        placeFollowers(b);
        dynamics_->updateSingleAabb(&rb);
    }
}

void PhysicsWorld::syncStatic(Collider& c) {
    ColliderState& s = state(c);
    if (c.gameObject().layer() != s.layer) refreshLayers(c);
    Transform& t = c.transform();
    uint64_t stamp = t.worldStamp();
    if (stamp == s.stamp) return;
    // The stamp is recorded before the pose is checked, so a bad pose is handled once and not on
    // every step until the transform changes again.
    s.stamp = stamp;
    vec3 position = t.transformPoint(c.center());
    quat rotation = t.rotation();
    if (!isFinite(position) || !isFinite(rotation)) {
        report(c, s.lastProblem,
               "its object was given a position or rotation that is not a number; it stays where it was");
        return;
    }
    if (!nearlyEqual(t.lossyScale(), s.builtScale)) {
        release(c);
        assign(c);
        return;
    }
    s.object->setWorldTransform(toBt(position, rotation));
    dynamics_->updateSingleAabb(s.object.get());
    // A sleeping body does not notice by itself that its support has moved. Waking the bodies that
    // touched this collider lets them fall or be pushed.
    wakeTouching(c);
}

void PhysicsWorld::syncTransforms() {
    // Bodies come before statics, and the loops go by index because a static with a new scale is
    // taken off its list and may be added again at the end.
    for (size_t i = 0; i < bodies_.size(); ++i)
        syncBody(*bodies_[i]);
    for (size_t i = 0; i < statics_.size(); ++i)
        syncStatic(*statics_[i]);
    // Colliders left out for a bad pose or scale try again once their transform changes.
    for (size_t i = 0; i < waiting_.size();) {
        Collider& c = *waiting_[i];
        if (c.transform().worldStamp() == state(c).stamp) {
            ++i;
            continue;
        }
        removeFromList(waiting_, c);
        assign(c);
        if (state(c).role == ColliderRole::None) ++i;
    }
}

// ---- The step ----

void PhysicsWorld::step(float dt) {
    if (dt <= 0.0f) return;
    syncTransforms();
    if (!bodiesSorted_) {
        // Stable, so bodies at the same depth keep the order in which they were enabled, and
        // results do not depend on the sort.
        std::stable_sort(bodies_.begin(), bodies_.end(),
                         [](Rigidbody* a, Rigidbody* b) { return state(*a).depth < state(*b).depth; });
        bodiesSorted_ = true;
    }
    for (Rigidbody* b : bodies_) {
        BodyState& s = state(*b);
        // Wheels come before drag and the solver: their forces are added to the body and used up
        // by this step, and a driven wheel may wake a body that the next loop would otherwise
        // skip.
        if (s.inWorld && !s.wheels.empty() && !b->isKinematic()) updateWheels(*b, dt);
    }
    for (Rigidbody* b : bodies_) {
        BodyState& s = state(*b);
        if (!s.inWorld || b->isKinematic()) continue;
        btRigidBody& rb = *s.body;
        if (!rb.isActive()) {
            s.preLinear = s.preAngular = btVector3(0, 0, 0);
            continue;
        }
        // Drag divides the velocity instead of subtracting from it, so with a drag of zero or more
        // it never turns the motion round. A drag of 2 at dt 0.02 leaves 1 / 1.04 of the speed.
        btVector3 v = rb.getLinearVelocity() / (1.0f + dt * b->drag());
        btVector3 w = rb.getAngularVelocity() / (1.0f + dt * b->angularDrag());
        RigidbodyConstraints k = b->constraints();
        if (hasConstraint(k, RigidbodyConstraints::FreezeRotation)) {
            // The frozen axes are the body's own, so the spin is turned into those axes, cleared
            // there and turned back. The transpose of a rotation matrix is its inverse.
            const btMatrix3x3& basis = rb.getWorldTransform().getBasis();
            btVector3 local = basis.transpose() * w;
            if (hasConstraint(k, RigidbodyConstraints::FreezeRotationX)) local.setX(0);
            if (hasConstraint(k, RigidbodyConstraints::FreezeRotationY)) local.setY(0);
            if (hasConstraint(k, RigidbodyConstraints::FreezeRotationZ)) local.setZ(0);
            w = basis * local;
        }
        rb.setLinearVelocity(v);
        rb.setAngularVelocity(w);
        // Kept from before the solver, which takes away the approach speed of a hit.
        // collectContacts reports the relative velocity from these values.
        s.preLinear = v;
        s.preAngular = w;
    }

    stepping_ = true;
    // With zero as the number of substeps, Bullet makes one step of exactly dt and keeps no
    // leftover time of its own.
    dynamics_->stepSimulation(dt, 0, dt);
    stepping_ = false;

    for (Rigidbody* b : bodies_) {
        BodyState& s = state(*b);
        if (!s.inWorld) continue;
        if (b->isKinematic()) {
            // Bullet works out a kinematic body's velocity during the step from the distance it
            // was moved, so it can be read only now.
            s.preLinear = s.body->getLinearVelocity();
            s.preAngular = s.body->getAngularVelocity();
        }
        writeBack(*b);
    }
    // The step computed the bounds before it moved the bodies. Computing them again lets queries
    // made until the next step find the bodies where they now are.
    dynamics_->updateAabbs();
    collectContacts();
}

void PhysicsWorld::writeBack(Rigidbody& b) {
    BodyState& s = state(b);
    Transform& t = b.transform();
    if (b.isKinematic()) {
        // A kinematic body takes its move target into the transform only after the step, so the
        // object arrives together with the bodies the step moved.
        if (s.hasMoveTarget) {
            s.hasMoveTarget = false;
            t.setPositionAndRotation(s.movePosition, s.moveRotation);
            s.stamp = t.worldStamp();
        }
        return;
    }
    btRigidBody& rb = *s.body;
    if (!rb.isActive()) return;
    btTransform pose = rb.getWorldTransform();
    // One value that is not a number would spread to the transform and to touching bodies. The
    // last good pose, still in s.current, is put back with zero velocity, and the normal path
    // below continues with it.
    if (!isFinite(pose.getOrigin()) || !isFinite(pose.getRotation().getAxis()) ||
        !std::isfinite(pose.getRotation().getW()) || !isFinite(rb.getLinearVelocity())) {
        report(b, s.lastProblem,
               "the simulation gave it a pose that is not a number (forces far too large?); it is put back "
               "and stopped");
        pose = s.current;
        rb.setWorldTransform(pose);
        rb.setInterpolationWorldTransform(pose);
        rb.setLinearVelocity(btVector3(0, 0, 0));
        rb.setAngularVelocity(btVector3(0, 0, 0));
    }
    s.previous = s.current;
    s.current = pose;
    vec3 position;
    quat rotation;
    objectPose(s, pose, position, rotation);
    t.setPositionAndRotation(position, rotation);
    // Recording the stamp marks this write as the world's own. Without it, syncBody would treat
    // each simulated move as a teleport.
    s.stamp = t.worldStamp();
    placeFollowers(b);
}

void PhysicsWorld::interpolate() {
    float dt = Time::fixedDeltaTime();
    // The share of a step that has passed since the last fixed one: with dt 0.02, time 1.013 and
    // fixed time 1.0 it is 0.65. The clamp keeps a late frame from going beyond the next step.
    float alpha = std::clamp(static_cast<float>(Time::time() - Time::fixedTime()) / dt, 0.0f, 1.0f);
    for (Rigidbody* b : bodies_) {
        BodyState& s = state(*b);
        if (!s.inWorld || b->isKinematic() || b->interpolation() == RigidbodyInterpolation::None) continue;
        if (!s.body->isActive()) continue;
        btTransform pose = s.current;
        // Interpolate shows a pose between the last two steps and so lags by up to one step. The
        // other mode goes on from the current pose at the present velocity, without guessing the
        // rotation. Bullet's own pose is not touched in either case.
        if (b->interpolation() == RigidbodyInterpolation::Interpolate) {
            pose.setOrigin(s.previous.getOrigin().lerp(s.current.getOrigin(), alpha));
            pose.setRotation(s.previous.getRotation().slerp(s.current.getRotation(), alpha));
        } else {
            pose.setOrigin(s.current.getOrigin() + s.body->getLinearVelocity() * (alpha * dt));
        }
        vec3 position;
        quat rotation;
        objectPose(s, pose, position, rotation);
        Transform& t = b->transform();
        t.setPositionAndRotation(position, rotation);
        s.stamp = t.worldStamp();
    }
}

// ---- Wheels ----

void PhysicsWorld::updateWheels(Rigidbody& b, float dt) {
    // Each wheel is a ray cast down from the body, with spring and tyre forces applied where it
    // hits. The rays for all wheels are cast first, because sharing the grip needs the number of
    // wheels on the ground before the first force is worked out.
    BodyState& s = state(b);
    btRigidBody& rb = *s.body;
    bool turning = false;
    for (WheelCollider* w : s.wheels) {
        turning = turning || (w->isActiveAndEnabled() &&
                              (w->motorTorque != 0.0f || std::abs(w->angularVelocity_) > 1e-3f));
    }
    // A sleeping vehicle is left alone unless a wheel has motor torque or still spins; only then
    // is it woken.
    if (!rb.isActive()) {
        if (!turning) return;
        rb.activate(true);
    }
    const btTransform& pose = rb.getWorldTransform();
    const btMatrix3x3& basis = pose.getBasis();
    vec3 bodyPosition;
    quat bodyRotation;
    objectPose(s, pose, bodyPosition, bodyRotation);
    vec3 up = toVec(basis.getColumn(1));
    vec3 centre = toVec(pose.getOrigin());
    Transform& t = b.transform();
    vec3 framePosition = t.position();
    quat frameInverse = glm::inverse(t.rotation());
    // The part of gravity that pulls along the body's down axis. It is zero when the vehicle lies
    // on its side or roof, so the springs then carry no weight.
    float weight = std::max(0.0f, glm::dot(up, -gravity_));

    // What the first loop learns about a wheel for the second one. The array holds sixteen, so
    // wheels beyond that number take no part.
    struct Contact {
        WheelCollider* wheel;
        bool grounded;
        RaycastHit hit;
        vec3 anchor;
    };
    std::array<Contact, 16> contacts;
    size_t count = 0;
    int enabled = 0;
    int grounded = 0;
    for (WheelCollider* w : s.wheels) {
        if (count == contacts.size()) break;
        w->grounded_ = false;
        w->hit_ = WheelHit{};
        if (!w->isActiveAndEnabled()) continue;
        ColliderState& ws = state(*w);
        // The comparisons are written as negations so that a value that is not a number fails them
        // too. Radius and mass must be above zero because the spin is divided by an inertia made
        // from them.
        if (!(w->radius > 0.0f) || !(w->suspensionDistance >= 0.0f) || !(w->mass > 0.0f) ||
            !std::isfinite(w->radius) || !std::isfinite(w->suspensionDistance) || !std::isfinite(w->mass)) {
            report(*w, ws.lastProblem,
                   str("radius ", w->radius, ", mass ", w->mass, " and suspensionDistance ",
                       w->suspensionDistance, " must be positive numbers; the wheel does nothing"));
            continue;
        }
        enabled++;
        Contact& c = contacts[count++];
        c.wheel = w;
        // The wheel's place on the body, put on the body's simulated pose (the transform may show
        // a blended one).
        vec3 local = frameInverse * (w->transform().transformPoint(w->center()) - framePosition);
        c.anchor = bodyPosition + bodyRotation * local;
        // The ray starts one radius above the anchor and reaches one radius below the fully
        // extended wheel, so ground level with the anchor is still found. The body itself is
        // ignored, or the ray could hit its own shell.
        float reach = w->suspensionDistance + 2.0f * w->radius;
        c.grounded = raycast(c.anchor + up * w->radius, -up, reach,
                             static_cast<int>(collisionMask(w->gameObject().layer())), QueryTriggers::Ignore,
                             c.hit, &b);
        if (c.grounded) grounded++;
    }
    if (enabled == 0) return;
    // The mass is shared equally over the enabled wheels, on the ground or not: 1200 on four
    // wheels gives 300 each.
    float sprung = b.mass() / static_cast<float>(enabled);
    float invMass = rb.getInvMass();
    const btMatrix3x3& invInertia = rb.getInvInertiaTensorWorld();
    // The mass that a push along dir at this arm seems to move, counting both the shift and the
    // turn of the body. It becomes smaller the further the line of the push passes from the centre
    // of mass. Zero means that nothing can be moved.
    auto effectiveMass = [&](const vec3& arm, const vec3& dir) {
        btVector3 a = toBt(glm::cross(arm, dir));
        float k = invMass + a.dot(invInertia * a);
        return k > 0.0f ? 1.0f / k : 0.0f;
    };

    for (size_t i = 0; i < count; ++i) {
        Contact& c = contacts[i];
        WheelCollider& w = *c.wheel;
        w.sprungMass_ = sprung;
        float r = w.radius;
        float inertia = 0.5f * w.mass * r * r;
        // Motor torque and the wheel's own damping turn the spin first.
        float damping = std::min(std::abs(w.angularVelocity_),
                                 w.wheelDampingRate * std::abs(w.angularVelocity_) * dt / inertia);
        w.angularVelocity_ += w.motorTorque / inertia * dt - std::copysign(damping, w.angularVelocity_);
        if (c.grounded) {
            vec3 point = c.hit.point;
            vec3 normal = c.hit.normal;
            vec3 arm = point - centre;
            vec3 ground(0.0f);
            Rigidbody* groundBody = c.hit.collider ? state(*c.hit.collider).owner : nullptr;
            // Only ground that the simulation moves has its velocity taken off and gets the
            // opposite force. Static and kinematic ground counts as still, marked by a null
            // groundBody.
            if (groundBody && state(*groundBody).inWorld && !groundBody->isKinematic()) {
                ground = toVec(state(*groundBody)
                                   .body->getVelocityInLocalPoint(
                                       toBt(point) - state(*groundBody).body->getCenterOfMassPosition()));
            } else {
                groundBody = nullptr;
            }
            vec3 velocity = toVec(rb.getVelocityInLocalPoint(toBt(arm))) - ground;

            // Suspension: the wheel hangs `offset` below its anchor.
            float offset = c.hit.distance - 2.0f * r;
            float compression = w.suspensionDistance - offset;
            float compressing = glm::dot(velocity, -up);
            const JointSpring& spring = w.suspensionSpring;
            // The wheel's share of the weight is carried directly, and the spring adds only what
            // differs from its target compression. With suspension 0.3 and target 0.5, it adds
            // nothing at a compression of 0.15.
            float load = sprung * weight +
                         spring.spring * (compression - spring.targetPosition * w.suspensionDistance) +
                         spring.damper * compressing;
            // The ground can push the wheel up but not hold it down, so a fast rebound ends at
            // zero.
            load = std::max(0.0f, load);

            // Tyre directions on the ground.
            vec3 heading = bodyRotation * (angleAxis(w.steerAngle, kUp) * kForward);
            // The heading is flattened onto the ground so that grip acts along the surface. If it
            // points straight along the normal, both directions become zero and so do the tyre
            // forces.
            vec3 forward = normalizedOrZero(heading - normal * glm::dot(heading, normal));
            vec3 sideways = normalizedOrZero(glm::cross(normal, forward));
            float along = glm::dot(velocity, forward);
            float across = glm::dot(velocity, sideways);
            float share = 1.0f / static_cast<float>(grounded);

            // Forward grip works against the patch's slide, shared between body and wheel spin;
            // never more than stops the slide in this step.
            float forwardSlip = along - w.angularVelocity_ * r;
            // The share divides the effective mass among the wheels on the ground. Each wheel
            // alone could stop the slide, and without it four wheels together would push the body
            // back the other way.
            float forwardMass = effectiveMass(arm, forward) * share;
            // A force F changes the body's speed at the patch by F * dt / forwardMass and the
            // rim's speed by F * dt * r * r / inertia. The cap is the force at which the two
            // together just remove the slip.
            float forwardCap = forwardMass > 0.0f
                                   ? std::abs(forwardSlip) / (dt * (1.0f / forwardMass + r * r / inertia))
                                   : 0.0f;
            float forwardGrip =
                w.forwardFriction.evaluate(std::abs(forwardSlip)) * w.forwardFriction.stiffness * load;
            float forwardForce = -std::copysign(std::min(forwardGrip, forwardCap), forwardSlip);
            // The opposite torque on the wheel. When the body moves faster than the rim, the force
            // is negative, so it slows the body and spins the wheel up.
            w.angularVelocity_ -= forwardForce * r * dt / inertia;

            float sidewaysSlip = across;
            float sideMass = effectiveMass(arm, sideways) * share;
            float sideCap = std::abs(sidewaysSlip) * sideMass / dt;
            float sideGrip =
                w.sidewaysFriction.evaluate(std::abs(sidewaysSlip)) * w.sidewaysFriction.stiffness * load;
            float sideForce = -std::copysign(std::min(sideGrip, sideCap), sidewaysSlip);

            vec3 force = up * load + forward * forwardForce + sideways * sideForce;
            if (isFinite(force)) {
                rb.applyForce(toBt(force), toBt(arm));
                if (groundBody) {
                    btRigidBody& other = *state(*groundBody).body;
                    other.applyForce(toBt(-force), toBt(point) - other.getCenterOfMassPosition());
                    other.activate(true);
                }
            }
            // Report the slips at which the curves give the forces applied (see WheelCollider.h).
            auto effectiveSlip = [&](const WheelFrictionCurve& curve, float slip, float force) {
                float grip = curve.stiffness * load;
                if (!(grip > 0.0f)) return slip;
                return std::copysign(std::min(std::abs(slip), curve.slipFor(std::abs(force) / grip)), slip);
            };
            w.grounded_ = true;
            w.hit_ = WheelHit{point,
                              normal,
                              forward,
                              sideways,
                              load,
                              effectiveSlip(w.forwardFriction, forwardSlip, forwardForce),
                              effectiveSlip(w.sidewaysFriction, sidewaysSlip, sideForce),
                              c.hit.collider};
        }
        // Brakes hold the spin towards zero, never past it.
        float brake = std::max(0.0f, w.brakeTorque) / inertia * dt;
        w.angularVelocity_ = std::abs(w.angularVelocity_) <= brake
                                 ? 0.0f
                                 : w.angularVelocity_ - std::copysign(brake, w.angularVelocity_);
        if (!std::isfinite(w.angularVelocity_)) w.angularVelocity_ = 0.0f;
    }
}

// ---- Contacts ----

vec3 PhysicsWorld::velocityAt(const ObjectTag& tag, const btVector3& point) const {
    if (!tag.body) return vec3(0.0f);
    const BodyState& s = state(*tag.body);
    if (!s.inWorld) return vec3(0.0f);
    btVector3 arm = point - s.body->getCenterOfMassPosition();
    return toVec(s.preLinear + s.preAngular.cross(arm));
}

void PhysicsWorld::collectContacts() {
    found_.clear();
    int manifolds = dispatcher_->getNumManifolds();
    for (int i = 0; i < manifolds; ++i) {
        btPersistentManifold* m = dispatcher_->getManifoldByIndexInternal(i);
        int n = m->getNumContacts();
        // Bullet keeps a manifold while the bounds of two objects overlap, even when the shapes do
        // not touch. Only those with points are contacts.
        if (n == 0) continue;
        const ObjectTag* t0 = tagOf(m->getBody0());
        const ObjectTag* t1 = tagOf(m->getBody1());
        if (!t0 || !t1) continue;
        const btManifoldPoint& first = m->getContactPoint(0);
        Collider* c0 = colliderOf(*t0, first.m_index0);
        Collider* c1 = colliderOf(*t1, first.m_index1);
        if (!c0 || !c1 || c0 == c1) continue;
        // Each pair is stored with the lower address first, so the same two colliders have the
        // same key in every step, whichever way round Bullet holds them. std::less gives a
        // reliable order for unrelated pointers.
        bool swap = std::less<Collider*>()(c1, c0);
        Touch t;
        t.a = swap ? c1 : c0;
        t.b = swap ? c0 : c1;
        const ObjectTag& ta = swap ? *t1 : *t0;
        const ObjectTag& tb = swap ? *t0 : *t1;
        t.trigger = t0->trigger || t1->trigger;
        auto awake = [](const ObjectTag& tag) {
            return tag.body && state(*tag.body).inWorld && state(*tag.body).body->isActive();
        };
        t.awake = awake(*t0) || awake(*t1);
        // Bullet's normal points from body1 to body0; ours point towards a.
        float towardsA = swap ? -1.0f : 1.0f;
        btVector3 mid = (first.getPositionWorldOnA() + first.getPositionWorldOnB()) * 0.5f;
        t.relativeVelocity = velocityAt(tb, mid) - velocityAt(ta, mid);
        for (int j = 0; j < n && t.count < Collision::kMaxContacts; ++j) {
            const btManifoldPoint& p = m->getContactPoint(j);
            vec3 normal = toVec(p.m_normalWorldOnB) * towardsA;
            t.points[t.count++] =
                ContactPoint{toVec((p.getPositionWorldOnA() + p.getPositionWorldOnB()) * 0.5f), normal,
                             p.getDistance(), t.a, t.b};
            // The normal points towards a, so this sum is the impulse that a received. deliverSide
            // turns it round for b.
            t.impulse += normal * p.getAppliedImpulse();
        }
        found_.push_back(t);
    }
    auto key = [](const Touch& t) { return std::make_pair(t.a, t.b); };
    std::sort(found_.begin(), found_.end(), [&](const Touch& x, const Touch& y) { return key(x) < key(y); });
    // One record per collider pair.
    size_t out = 0;
    // Merges neighbours with equal keys in place; the write position never passes the read
    // position. The velocity and trigger flag of the first record stay, while points are added
    // only up to the limit.
    for (size_t i = 0; i < found_.size(); ++i) {
        if (out > 0 && key(found_[out - 1]) == key(found_[i])) {
            Touch& into = found_[out - 1];
            into.awake = into.awake || found_[i].awake;
            into.impulse += found_[i].impulse;
            for (size_t j = 0; j < found_[i].count && into.count < Collision::kMaxContacts; ++j) {
                into.points[into.count++] = found_[i].points[j];
            }
        } else {
            found_[out++] = found_[i];
        }
    }
    found_.resize(out);
}

void PhysicsWorld::deliverEvents() {
    // Walks two lists sorted by the same key side by side. With P and R found and Q and R touching
    // before, in the order P, Q, R, it gives enter P, exit Q and, if R is awake, stay R. Both
    // lists must stay sorted; endContacts erases without changing the order.
    events_.clear();
    auto key = [](const Touch& t) { return std::make_pair(t.a, t.b); };
    size_t i = 0, j = 0;
    while (i < found_.size() || j < touching_.size()) {
        if (j == touching_.size() || (i < found_.size() && key(found_[i]) < key(touching_[j]))) {
            events_.push_back({EventType::Enter, found_[i++]});
        } else if (i == found_.size() || key(touching_[j]) < key(found_[i])) {
            Touch gone = touching_[j++];
            gone.count = 0;
            gone.relativeVelocity = gone.impulse = vec3(0.0f);
            events_.push_back({EventType::Exit, gone});
        } else {
            if (found_[i].trigger != touching_[j].trigger) {
                // A collider turned into a trigger (or back): the old kind of contact ends.
                Touch gone = touching_[j];
                gone.count = 0;
                events_.push_back({EventType::Exit, gone});
                events_.push_back({EventType::Enter, found_[i]});
            } else if (found_[i].awake) {
                events_.push_back({EventType::Stay, found_[i]});
            }
            ++i;
            ++j;
        }
    }
    // Swapped before any callback runs, so a collider switched off inside one is taken out of the
    // new set and its exit is recorded.
    touching_.swap(found_);

    // Exits of colliders switched off since the last step come first.
    std::vector<HeldExit> held;
    // Emptied into a local list first, because a callback may add more held exits while this loop
    // runs. Those wait for the next delivery.
    held.swap(heldExits_);
    for (const HeldExit& h : held) {
        Touch t;
        t.a = static_cast<Collider*>(h.a.get());
        t.b = static_cast<Collider*>(h.b.get());
        t.trigger = h.trigger;
        deliver(EventType::Exit, t);
    }
    // A callback may switch colliders off (which edits touching_), never free them: destruction
    // waits for the end of the frame.
    for (size_t k = 0; k < events_.size(); ++k) {
        Event e = events_[k];
        deliver(e.type, e.touch);
    }
    events_.clear();
}

void PhysicsWorld::wakeTouching(Collider& c) {
    // Looks at the other side of each touching pair and wakes its body, if it has one in the
    // world. Static neighbours have nothing to wake.
    for (const Touch& t : touching_) {
        if (t.a != &c && t.b != &c) continue;
        Rigidbody* other = state(t.a == &c ? *t.b : *t.a).owner;
        if (other && state(*other).inWorld) state(*other).body->activate(true);
    }
}

void PhysicsWorld::endContacts(Collider& c) {
    // Whatever rested on it must notice it is gone.
    wakeTouching(c);
    std::vector<Touch> ended;
    std::erase_if(touching_, [&](const Touch& t) {
        if (t.a != &c && t.b != &c) return false;
        ended.push_back(t);
        return true;
    });
    // While a scene unloads, the pairs are dropped without any callbacks, as both sides are about
    // to go.
    if (ended.empty() || Runtime::get().unloadingScene()) return;
    bool leaving = c.isAttached() && c.gameObject().isDestroyed();
    for (Touch& t : ended) {
        t.count = 0;
        t.relativeVelocity = t.impulse = vec3(0.0f);
        if (leaving) {
            // The object goes away at the end of this frame: tell the other side while it is
            // still whole.
            deliver(EventType::Exit, t);
        } else {
            // The held exit shares ownership of both colliders, so they still exist when it is
            // delivered, and callbacks are not run from inside the code that switched the collider
            // off.
            heldExits_.push_back({t.a->shared_from_this(), t.b->shared_from_this(), t.trigger});
        }
    }
}

void PhysicsWorld::deliver(EventType type, const Touch& t) {
    deliverSide(type, t, true);
    deliverSide(type, t, false);
}

void PhysicsWorld::deliverSide(EventType type, const Touch& t, bool sideA) {
    Collider& self = sideA ? *t.a : *t.b;
    Collider& other = sideA ? *t.b : *t.a;
    if (!self.isAttached() || !other.isAttached()) return;
    GameObject& object = self.gameObject();
    if (object.isDestroyed()) return;
    // The receivers are copied before the first call, so a callback that adds components does not
    // disturb the walk over the list. The array holds 32; components beyond that are not called.
    std::array<Component*, 32> receivers;
    size_t count = 0;
    auto gather = [&](GameObject& o) {
        for (const auto& c : o.components()) {
            if (count < receivers.size()) receivers[count++] = c.get();
        }
    };
    gather(object);
    Rigidbody* body = state(self).owner;
    // The body's object hears the event too, as when a child's collider touches something. If the
    // collider sits on the body's own object, it is not gathered twice.
    if (body && body->isAttached() && &body->gameObject() != &object) gather(body->gameObject());

    // Each enabled receiver hears the event under its callback's name; a throw ends only its own.
    auto each = [&](const char* const(&names)[3], auto&& call) {
        // The event type is the index, so each names array has to follow the order enter, stay,
        // exit.
        const char* name = names[static_cast<int>(type)];
        for (size_t i = 0; i < count; ++i) {
            Component* c = receivers[i];
            if (c->isActiveAndEnabled()) Runtime::callSafely(*c, name, [&] { call(*c); });
        }
    };
    if (t.trigger) {
        static constexpr const char* names[] = {"onTriggerEnter", "onTriggerStay", "onTriggerExit"};
        each(names, [&](Component& c) {
            if (type == EventType::Enter) {
                c.onTriggerEnter(other);
            } else if (type == EventType::Stay) {
                c.onTriggerStay(other);
            } else {
                c.onTriggerExit(other);
            }
        });
        return;
    }
    Collision collision;
    collision.collider = &other;
    collision.rigidbody = state(other).owner;
    collision.gameObject = &other.gameObject();
    collision.transform = &other.transform();
    // The record is kept from a's point of view. Turning the signs gives b its own: the normal
    // points towards the receiver, the impulse is what it received, and the velocity is that of
    // the other side relative to it.
    float sign = sideA ? 1.0f : -1.0f;
    collision.relativeVelocity = t.relativeVelocity * sign;
    collision.impulse = t.impulse * sign;
    collision.contactCount = t.count;
    for (size_t i = 0; i < t.count; ++i) {
        ContactPoint p = t.points[i];
        p.normal *= sign;
        p.thisCollider = &self;
        p.otherCollider = &other;
        collision.contacts[i] = p;
    }
    static constexpr const char* names[] = {"onCollisionEnter", "onCollisionStay", "onCollisionExit"};
    each(names, [&](Component& c) {
        if (type == EventType::Enter) {
            c.onCollisionEnter(collision);
        } else if (type == EventType::Stay) {
            c.onCollisionStay(collision);
        } else {
            c.onCollisionExit(collision);
        }
    });
}

// ---- Queries ----

bool PhysicsWorld::raycast(const vec3& origin, const vec3& direction, float maxDistance, int layerMask,
                           QueryTriggers triggers, RaycastHit& hit, const Rigidbody* ignore) const {
    hit = RaycastHit{};
    // Written as a negation so that a distance that is not a number is refused as well. An
    // infinite distance passes and is cut to kLongestRay below.
    if (!(maxDistance >= 0.0f) || !isFinite(origin) || !isFinite(direction)) return false;
    vec3 dir = normalizedOrZero(direction);
    if (dir == vec3(0.0f)) return false;
    float length = std::min(maxDistance, kLongestRay);
    btVector3 from = toBt(origin), to = toBt(origin + dir * length);
    NearestRay ray(layerMask, triggers, ignore);
    dynamics_->rayTest(from, to, ray);
    if (!ray.collider) return false;
    hit.collider = ray.collider;
    // The fraction refers to the shortened ray, so it is multiplied by length and not by
    // maxDistance: 0.25 of a ray of 20 is a distance of 5.
    hit.distance = ray.m_closestHitFraction * length;
    hit.point = origin + dir * hit.distance;
    hit.normal = normalizedOrZero(toVec(ray.normal));
    return true;
}

// Finds colliders in two stages: the broadphase gives the objects near the sphere's bounding box,
// then each shape is measured exactly. With all set, the hits are appended there; otherwise they
// fill buffer, and the search stops when it is full.
int PhysicsWorld::overlapSphere(const vec3& center, float radius, int layerMask, QueryTriggers triggers,
                                std::vector<Collider*>* all, std::span<Collider*> buffer) const {
    if (!(radius >= 0.0f) || !isFinite(center)) return 0;
    std::vector<const btCollisionObject*> candidates;
    Candidates gather;
    gather.out = &candidates;
    btVector3 c = toBt(center), extent(radius, radius, radius);
    broadphase_->aabbTest(c - extent, c + extent, gather);
    int filled = 0;
    auto accept = [&](Collider* collider) {
        if (all) {
            all->push_back(collider);
        } else if (static_cast<size_t>(filled) < buffer.size()) {
            buffer[filled] = collider;
        }
        filled++;
    };
    auto touches = [&](const btCollisionShape& shape, const btTransform& pose) {
        // A triangle mesh is not convex and has no single closest point routine here, so it is
        // tested by whether any part of it lies within the radius.
        if (!shape.isConvex()) return meshWithin(shape, pose, c, radius);
        btVector3 closest;
        btScalar distance;
        return closestOnConvex(shape, pose, c, closest, distance) && distance <= radius;
    };
    for (const btCollisionObject* o : candidates) {
        if (!all && static_cast<size_t>(filled) >= buffer.size()) break;
        const ObjectTag* tag = tagOf(o);
        if (!objectMayMatch(tag, layerMask, triggers, nullptr)) continue;
        const btTransform& pose = o->getWorldTransform();
        if (tag->collider) {
            if (queryAccepts(tag->collider, layerMask, triggers, nullptr) &&
                touches(*o->getCollisionShape(), pose)) {
                accept(tag->collider);
            }
            continue;
        }
        // A tag without a collider belongs to a body built with a compound, so the cast holds.
        // Each child is tested and reported by itself, with its pose derived from the body's.
        const auto* compound = static_cast<const btCompoundShape*>(o->getCollisionShape());
        for (int i = 0; i < compound->getNumChildShapes(); ++i) {
            if (!all && static_cast<size_t>(filled) >= buffer.size()) break;
            Collider* child = colliderOf(*tag, i);
            if (!queryAccepts(child, layerMask, triggers, nullptr)) continue;
            if (touches(*compound->getChildShape(i), pose * compound->getChildTransform(i))) accept(child);
        }
    }
    // With a vector, the result is its whole size, including anything it held before the call.
    return all ? static_cast<int>(all->size()) : std::min(filled, static_cast<int>(buffer.size()));
}

bool PhysicsWorld::sphereCast(const vec3& origin, float radius, const vec3& direction, float maxDistance,
                              int layerMask, QueryTriggers triggers, RaycastHit& hit) const {
    hit = RaycastHit{};
    if (!(maxDistance >= 0.0f) || !(radius > 0.0f) || !isFinite(origin) || !isFinite(direction)) return false;
    vec3 dir = normalizedOrZero(direction);
    if (dir == vec3(0.0f)) return false;
    float length = std::min(maxDistance, kLongestRay);
    btSphereShape sphere(radius);
    NearestSweep sweep(layerMask, triggers);
    btTransform from(btQuaternion::getIdentity(), toBt(origin));
    btTransform to(btQuaternion::getIdentity(), toBt(origin + dir * length));
    dynamics_->convexSweepTest(&sphere, from, to, sweep);
    if (!sweep.collider) return false;
    hit.collider = sweep.collider;
    // This is how far the sphere's centre travels before it touches, not the distance to the
    // contact point: a sphere of radius 1 cast at a wall 5 away reports about 4.
    hit.distance = sweep.m_closestHitFraction * length;
    hit.point = toVec(sweep.point);
    hit.normal = normalizedOrZero(toVec(sweep.normal));
    return true;
}

// Gives the pose at which Bullet holds the collider's shape, which can differ from a blended
// transform. It returns false for a collider that is not in the world and for wheels.
bool PhysicsWorld::shapeTransform(const Collider& c, btTransform& out) const {
    const ColliderState& s = state(c);
    if (!s.shape) return false;
    if (s.role == ColliderRole::Static || s.role == ColliderRole::Follower) {
        if (!s.object) return false;
        out = s.object->getWorldTransform();
        return true;
    }
    if (s.role == ColliderRole::Solid && s.owner && state(*s.owner).inWorld) {
        const BodyState& b = state(*s.owner);
        out = b.body->getWorldTransform();
        // Without a compound, the shape is used directly and sits exactly on the body's pose.
        if (b.compound) out = out * b.compound->getChildTransform(s.childIndex);
        return true;
    }
    return false;
}

vec3 PhysicsWorld::closestPoint(const Collider& c, const vec3& point) const {
    btTransform pose;
    // The given point itself is the answer whenever no closest point can be worked out, so callers
    // cannot tell that case from a point that is already on the collider.
    if (!isFinite(point) || !shapeTransform(c, pose)) return point;
    btVector3 closest;
    btScalar distance;
    if (!closestOnConvex(*state(c).shape, pose, toBt(point), closest, distance)) return point;
    return toVec(closest);
}

}  // namespace tobbin

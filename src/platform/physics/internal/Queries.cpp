// The questions game code asks the world: ray casts, sphere overlaps and casts, closest points.
// They see the world as the last step left it, plus colliders switched on or off since.

#include <algorithm>
#include <cmath>

#include <BulletCollision/BroadphaseCollision/btDbvtBroadphase.h>

#include "platform/physics/internal/Convert.h"
#include "platform/physics/internal/ObjectTags.h"
#include "platform/physics/internal/PhysicsWorld.h"
#include "platform/physics/internal/ShapeQueries.h"

namespace tobbin {
namespace {

// Rays longer than this are cut: Bullet's bounds arithmetic does not like astronomic lengths.
constexpr float kLongestRay = 1e6f;

// Whether a query with this mask and trigger rule may report the collider. The layer is read
// from the object itself: a layer changed since the last step counts at once.
bool queryAccepts(const Collider* c, int layerMask, QueryTriggers triggers, const Rigidbody* ignore) {
    if (!c) return false;
    const ColliderState& s = PhysicsWorld::state(*c);
    if (!((static_cast<uint32_t>(layerMask) >> c->gameObject().layer()) & 1u)) return false;
    if (triggers == QueryTriggers::Ignore && c->isTrigger()) return false;
    if (ignore && s.owner == ignore) return false;
    return true;
}

bool objectMayMatch(const ObjectTag* tag, QueryTriggers triggers, const Rigidbody* ignore) {
    if (!tag) return false;
    if (triggers == QueryTriggers::Ignore && tag->trigger) return false;
    if (ignore && tag->body == ignore) return false;
    return true;
}

// The collider a query result names: the object's own, or a compound body's child.
Collider* hitCollider(const btCollisionObject* object, const btCollisionWorld::LocalShapeInfo* shapeInfo) {
    const ObjectTag* tag = tagOf(object);
    int child = shapeInfo ? shapeInfo->m_triangleIndex : -1;
    return tag ? colliderOf(*tag, child) : nullptr;
}

btVector3 worldNormal(const btCollisionObject* object, const btVector3& normal, bool normalInWorldSpace) {
    return normalInWorldSpace ? normal : object->getWorldTransform().getBasis() * normal;
}

struct NearestRay : btCollisionWorld::RayResultCallback {
    int layerMask;
    QueryTriggers triggers;
    const Rigidbody* ignore;
    Collider* collider = nullptr;
    btVector3 normal;

    btVector3 from;
    btVector3 inverse;  // 1 / (to - from) on each axis, 0 on an axis the ray does not move along

    NearestRay(int mask, QueryTriggers t, const Rigidbody* i, const btVector3& rayFrom, const btVector3& rayTo)
        : layerMask(mask), triggers(t), ignore(i), from(rayFrom) {
        for (int a = 0; a < 3; ++a) {
            btScalar d = rayTo[a] - rayFrom[a];
            inverse[a] = std::abs(d) < btScalar(1e-12) ? btScalar(0) : btScalar(1) / d;
        }
    }
    bool needsCollision(btBroadphaseProxy* proxy) const override {
        // An object whose box the ray enters only beyond the nearest hit so far cannot be nearer:
        // its shape is not tested. In a crowd a ray crosses many boxes and the nearest is found
        // early, so this keeps a ray's cost from growing with the crowd behind the first body.
        if (m_closestHitFraction < 1 && boxEntry(proxy->m_aabbMin, proxy->m_aabbMax) >= m_closestHitFraction)
            return false;
        return objectMayMatch(tagOf(static_cast<const btCollisionObject*>(proxy->m_clientObject)), triggers,
                              ignore);
    }
    // Where along the ray (0 at `from`, 1 at `to`) it enters the box, 0 when it starts inside: the
    // latest of its entries into the three slabs, taken a little early against rounding. The
    // broadphase has found that the ray crosses the box.
    btScalar boxEntry(const btVector3& lo, const btVector3& hi) const {
        btScalar enter = 0;
        for (int a = 0; a < 3; ++a) {
            if (inverse[a] == 0) continue;
            enter = std::max(enter, std::min((lo[a] - from[a]) * inverse[a], (hi[a] - from[a]) * inverse[a]));
        }
        return std::max(btScalar(0), enter - btScalar(1e-4));
    }
    btScalar addSingleResult(btCollisionWorld::LocalRayResult& r, bool normalInWorldSpace) override {
        Collider* c = hitCollider(r.m_collisionObject, r.m_localShapeInfo);
        // A ray that starts inside a shape does not hit it.
        if (!queryAccepts(c, layerMask, triggers, ignore) || r.m_hitFraction <= 0)
            return m_closestHitFraction;
        m_closestHitFraction = r.m_hitFraction;
        m_collisionObject = r.m_collisionObject;
        collider = c;
        normal = worldNormal(r.m_collisionObject, r.m_hitNormalLocal, normalInWorldSpace);
        return r.m_hitFraction;
    }
};

// Walks the broadphase trees along a ray nearest box first and hands each object whose box the
// ray crosses to rayTestSingle, skipping every branch the ray enters only beyond the nearest hit
// found so far. Bullet's own walk visits every box the ray crosses, in tree order: through a crowd
// that is a box per body, so a ray cost as much as the crowd was big, and all the crowd's rays
// together its square. Nearest first, a ray stops once it has hit the first body in its way.
class RayWalk {
public:
    RayWalk(const btVector3& from, const btVector3& to, NearestRay& ray)
        : from_(from), ray_(ray), fromPose_(btQuaternion::getIdentity(), from),
          toPose_(btQuaternion::getIdentity(), to) {
        stack_.reserve(64);
        for (int a = 0; a < 3; ++a) {
            btScalar d = to[a] - from[a];
            parallel_[a] = std::abs(d) < btScalar(1e-12);
            inverse_[a] = parallel_[a] ? btScalar(0) : btScalar(1) / d;
        }
    }

    void walk(const btDbvtNode* root) {
        btScalar enter;
        if (!root || !entry(root->volume, enter)) return;
        stack_.clear();
        stack_.push_back({root, enter});
        while (!stack_.empty()) {
            Pending p = stack_.back();
            stack_.pop_back();
            // The nearest hit may have come closer since this branch was put aside.
            if (p.enter >= ray_.m_closestHitFraction) continue;
            if (p.node->isleaf()) {
                visit(static_cast<btBroadphaseProxy*>(p.node->data));
                if (ray_.m_closestHitFraction <= 0) return;
                continue;
            }
            const btDbvtNode* a = p.node->childs[0];
            const btDbvtNode* b = p.node->childs[1];
            btScalar ea = 0, eb = 0;
            bool hitA = entry(a->volume, ea), hitB = entry(b->volume, eb);
            // The nearer child goes on top, so it is walked first.
            if (hitA && hitB && ea < eb) std::swap(a, b), std::swap(ea, eb);
            if (hitA && hitB) {
                stack_.push_back({a, ea});
                stack_.push_back({b, eb});
            } else if (hitA) {
                stack_.push_back({a, ea});
            } else if (hitB) {
                stack_.push_back({b, eb});
            }
        }
    }

private:
    struct Pending {
        const btDbvtNode* node;
        btScalar enter;
    };

    // Where along the ray (0 to 1) it enters the box, taken a little early against rounding;
    // false when it misses the box or enters it only beyond the nearest hit so far.
    bool entry(const btDbvtVolume& box, btScalar& enter) const {
        btScalar lo = 0, hi = ray_.m_closestHitFraction;
        const btVector3& mins = box.Mins();
        const btVector3& maxs = box.Maxs();
        for (int a = 0; a < 3; ++a) {
            if (parallel_[a]) {
                if (from_[a] < mins[a] || from_[a] > maxs[a]) return false;
                continue;
            }
            btScalar t1 = (mins[a] - from_[a]) * inverse_[a], t2 = (maxs[a] - from_[a]) * inverse_[a];
            if (t1 > t2) std::swap(t1, t2);
            lo = std::max(lo, t1);
            hi = std::min(hi, t2);
        }
        const btScalar slack = btScalar(1e-4);
        if (lo > hi + slack) return false;
        enter = std::max(btScalar(0), lo - slack);
        return true;
    }

    void visit(btBroadphaseProxy* proxy) {
        auto* object = static_cast<btCollisionObject*>(proxy->m_clientObject);
        if (!object || !ray_.needsCollision(object->getBroadphaseHandle())) return;
        const btCollisionShape& shape = *object->getCollisionShape();
        const btTransform& pose = object->getWorldTransform();
        if (clearlyMisses(shape, pose)) return;
        // Characters are capsules and spheres, the city and its cars boxes: their hits are worked
        // out exactly here, the rest (meshes, hulls) goes to Bullet's own test.
        if (!exactShape(shape)) {
            btCollisionWorld::rayTestSingle(fromPose_, toPose_, object, &shape, pose, ray_);
            return;
        }
        // Each child of a compound is offered on its own, as Bullet does: the callback may take
        // one and refuse another (a child on a layer the ray does not look at).
        if (shape.getShapeType() == COMPOUND_SHAPE_PROXYTYPE) {
            const auto& compound = static_cast<const btCompoundShape&>(shape);
            for (int i = 0; i < compound.getNumChildShapes(); ++i)
                offer(object, *compound.getChildShape(i), pose * compound.getChildTransform(i), i);
        } else {
            offer(object, shape, pose, -1);
        }
    }

    void offer(const btCollisionObject* object, const btCollisionShape& shape, const btTransform& pose, int child) {
        RoundHit hit;
        roundHit(shape, pose, child, hit);
        if (!hit.found || hit.fraction >= ray_.m_closestHitFraction) return;
        btCollisionWorld::LocalShapeInfo info;
        info.m_shapePart = -1;
        info.m_triangleIndex = child;
        btCollisionWorld::LocalRayResult result(object, child >= 0 ? &info : nullptr, hit.normal, hit.fraction);
        ray_.addSingleResult(result, true);
    }

    static bool exactKind(int kind) {
        return kind == SPHERE_SHAPE_PROXYTYPE || kind == CAPSULE_SHAPE_PROXYTYPE || kind == BOX_SHAPE_PROXYTYPE;
    }
    // Shapes whose ray hits are worked out here: spheres, capsules, boxes and compounds of them.
    static bool exactShape(const btCollisionShape& shape) {
        if (exactKind(shape.getShapeType())) return true;
        if (shape.getShapeType() != COMPOUND_SHAPE_PROXYTYPE) return false;
        const auto& compound = static_cast<const btCompoundShape&>(shape);
        for (int i = 0; i < compound.getNumChildShapes(); ++i)
            if (!exactKind(compound.getChildShape(i)->getShapeType())) return false;
        return true;
    }

    struct RoundHit {
        bool found = false;
        btScalar fraction = 1;
        btVector3 normal{0, 0, 0};
        int child = -1;
    };

    // The ray's first entry into a sphere, a capsule or a box; false when the shape is of
    // another kind. A ray that starts inside a shape does not hit it, as with Bullet's test.
    bool roundHit(const btCollisionShape& shape, const btTransform& pose, int child, RoundHit& best) const {
        switch (shape.getShapeType()) {
            case SPHERE_SHAPE_PROXYTYPE: {
                btScalar r = static_cast<const btSphereShape&>(shape).getRadius();
                enterCapsule(pose.getOrigin(), pose.getOrigin(), r, child, best);
                return true;
            }
            case CAPSULE_SHAPE_PROXYTYPE: {
                const auto& capsule = static_cast<const btCapsuleShape&>(shape);
                btVector3 half(0, 0, 0);
                half[capsule.getUpAxis()] = capsule.getHalfHeight();
                enterCapsule(pose * -half, pose * half, capsule.getRadius(), child, best);
                return true;
            }
            case BOX_SHAPE_PROXYTYPE: {
                enterBox(static_cast<const btBoxShape&>(shape).getHalfExtentsWithMargin(), pose, child, best);
                return true;
            }
            default:
                return false;
        }
    }

    // Enters the box of these half extents at `pose`: the slab test in the box's own frame, the
    // normal that of the face entered.
    void enterBox(const btVector3& half, const btTransform& pose, int child, RoundHit& best) const {
        const btMatrix3x3& basis = pose.getBasis();
        const btVector3 p = (fromPose_.getOrigin() - pose.getOrigin()) * basis;
        const btVector3 d = (toPose_.getOrigin() - fromPose_.getOrigin()) * basis;
        btScalar lo = -BT_LARGE_FLOAT, hi = BT_LARGE_FLOAT;
        int axis = -1;
        btScalar side = 0;
        for (int a = 0; a < 3; ++a) {
            if (std::abs(d[a]) < btScalar(1e-12)) {
                if (p[a] < -half[a] || p[a] > half[a]) return;
                continue;
            }
            btScalar t1 = (-half[a] - p[a]) / d[a], t2 = (half[a] - p[a]) / d[a];
            btScalar s1 = -1;
            if (t1 > t2) std::swap(t1, t2), s1 = 1;
            if (t1 > lo) lo = t1, axis = a, side = s1;
            hi = std::min(hi, t2);
        }
        // Starting inside (or touching) is no hit, as with Bullet's test.
        if (axis < 0 || lo > hi || lo <= 0 || lo > 1 || (best.found && lo >= best.fraction)) return;
        btVector3 n(0, 0, 0);
        n[axis] = side;
        best = {true, lo, basis * n, child};
    }

    // Enters the capsule round the segment a-b (a sphere when a = b): the first of the ray's
    // entries into its cylinder and its two end spheres, kept when nearer than `best`.
    void enterCapsule(const btVector3& a, const btVector3& b, btScalar r, int child, RoundHit& best) const {
        const btVector3& p = fromPose_.getOrigin();
        const btVector3 d = toPose_.getOrigin() - p;
        if (segmentDistance2(p, p, a, b) <= r * r) return;  // starts inside
        const btScalar dd = d.dot(d);
        if (dd <= btScalar(1e-12)) return;
        auto keep = [&](btScalar t, const btVector3& centre) {
            if (t < 0 || t > 1 || (best.found && t >= best.fraction)) return;
            btVector3 n = p + d * t - centre;
            btScalar len = n.length();
            best = {true, t, len > btScalar(1e-9) ? n / len : -d / std::sqrt(dd), child};
        };
        auto sphere = [&](const btVector3& c) {
            btVector3 m = p - c;
            btScalar bq = m.dot(d), cq = m.dot(m) - r * r, disc = bq * bq - dd * cq;
            if (disc < 0) return;
            keep((-bq - std::sqrt(disc)) / dd, c);
        };
        sphere(a);
        const btVector3 axis = b - a;
        const btScalar aa = axis.dot(axis);
        if (aa <= btScalar(1e-12)) return;
        sphere(b);
        // The side: points whose distance from the axis line is r, between the two ends.
        const btVector3 ao = p - a;
        const btScalar ad = axis.dot(d), aao = axis.dot(ao);
        const btScalar qa = aa * dd - ad * ad;
        if (qa <= btScalar(1e-12)) return;  // along the axis: only the end spheres can be met
        const btScalar qb = aa * ao.dot(d) - aao * ad;
        const btScalar qc = aa * ao.dot(ao) - aao * aao - r * r * aa;
        const btScalar disc = qb * qb - qa * qc;
        if (disc < 0) return;
        const btScalar t = (-qb - std::sqrt(disc)) / qa;
        const btScalar along = aao + t * ad;  // position along the axis, times |axis|²
        if (along < 0 || along > aa) return;
        keep(t, a + axis * (along / aa));
    }

    // True when the ray passes a capsule or a sphere (or a compound of them) by more than its
    // radius and a margin of rounding: Bullet's own test, a convex cast, is costly, and most of
    // the bodies a ray crosses the box of in a crowd it passes by. Anything else, or a ray near
    // the surface, goes to Bullet, so the answer is Bullet's.
    bool clearlyMisses(const btCollisionShape& shape, const btTransform& pose) const {
        switch (shape.getShapeType()) {
            case SPHERE_SHAPE_PROXYTYPE: {
                btScalar r = static_cast<const btSphereShape&>(shape).getRadius();
                return passesBy(pose.getOrigin(), pose.getOrigin(), r);
            }
            case CAPSULE_SHAPE_PROXYTYPE: {
                const auto& capsule = static_cast<const btCapsuleShape&>(shape);
                btVector3 half(0, 0, 0);
                half[capsule.getUpAxis()] = capsule.getHalfHeight();
                return passesBy(pose * half, pose * -half, capsule.getRadius());
            }
            case COMPOUND_SHAPE_PROXYTYPE: {
                const auto& compound = static_cast<const btCompoundShape&>(shape);
                for (int i = 0; i < compound.getNumChildShapes(); ++i) {
                    if (!clearlyMisses(*compound.getChildShape(i), pose * compound.getChildTransform(i)))
                        return false;
                }
                return true;
            }
            default:
                return false;
        }
    }

    // Whether the ray keeps further than `radius` (and the margin) from the segment a to b.
    bool passesBy(const btVector3& a, const btVector3& b, btScalar radius) const {
        btScalar reach = radius * btScalar(1.01) + btScalar(0.01);
        return segmentDistance2(fromPose_.getOrigin(), toPose_.getOrigin(), a, b) > reach * reach;
    }

    // The squared distance between the segments p1-q1 and p2-q2.
    static btScalar segmentDistance2(const btVector3& p1, const btVector3& q1, const btVector3& p2,
                                     const btVector3& q2) {
        const btScalar tiny = btScalar(1e-12);
        btVector3 d1 = q1 - p1, d2 = q2 - p2, r = p1 - p2;
        btScalar a = d1.length2(), e = d2.length2(), f = d2.dot(r);
        btScalar s = 0, t = 0;
        if (a <= tiny && e <= tiny) return r.length2();
        if (a <= tiny) {
            t = btClamped(f / e, btScalar(0), btScalar(1));
        } else {
            btScalar c = d1.dot(r);
            if (e <= tiny) {
                s = btClamped(-c / a, btScalar(0), btScalar(1));
            } else {
                btScalar b = d1.dot(d2), denom = a * e - b * b;
                s = denom > tiny ? btClamped((b * f - c * e) / denom, btScalar(0), btScalar(1)) : btScalar(0);
                t = (b * s + f) / e;
                if (t < 0) {
                    t = 0;
                    s = btClamped(-c / a, btScalar(0), btScalar(1));
                } else if (t > 1) {
                    t = 1;
                    s = btClamped((b - c) / a, btScalar(0), btScalar(1));
                }
            }
        }
        return ((p1 + d1 * s) - (p2 + d2 * t)).length2();
    }

    btVector3 from_, inverse_;
    bool parallel_[3];
    NearestRay& ray_;
    btTransform fromPose_, toPose_;
    std::vector<Pending> stack_;
};

struct NearestSweep : btCollisionWorld::ConvexResultCallback {
    int layerMask;
    QueryTriggers triggers;
    Collider* collider = nullptr;
    btVector3 point, normal;

    NearestSweep(int mask, QueryTriggers t) : layerMask(mask), triggers(t) {}
    bool needsCollision(btBroadphaseProxy* proxy) const override {
        return objectMayMatch(tagOf(static_cast<const btCollisionObject*>(proxy->m_clientObject)), triggers,
                              nullptr);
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

struct Candidates : btBroadphaseAabbCallback {
    std::vector<const btCollisionObject*>* out;
    bool process(const btBroadphaseProxy* proxy) override {
        out->push_back(static_cast<const btCollisionObject*>(proxy->m_clientObject));
        return true;
    }
};

}  // namespace

bool PhysicsWorld::raycast(const vec3& origin, const vec3& direction, float maxDistance, int layerMask,
                           QueryTriggers triggers, RaycastHit& hit, const Rigidbody* ignore) const {
    hit = RaycastHit{};
    if (!(maxDistance >= 0.0f) || !isFinite(origin) || !isFinite(direction)) return false;
    vec3 dir = normalizedOrZero(direction);
    if (dir == vec3(0.0f)) return false;
    float length = std::min(maxDistance, kLongestRay);
    btVector3 from = toBt(origin), to = toBt(origin + dir * length);
    NearestRay ray(layerMask, triggers, ignore, from, to);
    // The world is built on a tree broadphase (see the constructor).
    auto& tree = static_cast<btDbvtBroadphase&>(*broadphase_);
    RayWalk walk(from, to, ray);
    walk.walk(tree.m_sets[1].m_root);  // the static set first: level walls end many rays early
    walk.walk(tree.m_sets[0].m_root);
    if (!ray.collider) return false;
    hit.collider = ray.collider;
    hit.distance = ray.m_closestHitFraction * length;
    hit.point = origin + dir * hit.distance;
    hit.normal = normalizedOrZero(toVec(ray.normal));
    return true;
}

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
        if (!shape.isConvex()) return meshWithin(shape, pose, c, radius);
        btVector3 closest;
        btScalar distance;
        return closestOnConvex(shape, pose, c, closest, distance) && distance <= radius;
    };
    for (const btCollisionObject* o : candidates) {
        if (!all && static_cast<size_t>(filled) >= buffer.size()) break;
        const ObjectTag* tag = tagOf(o);
        if (!objectMayMatch(tag, triggers, nullptr)) continue;
        const btTransform& pose = o->getWorldTransform();
        if (tag->collider) {
            if (queryAccepts(tag->collider, layerMask, triggers, nullptr) &&
                touches(*o->getCollisionShape(), pose)) {
                accept(tag->collider);
            }
            continue;
        }
        const auto* compound = static_cast<const btCompoundShape*>(o->getCollisionShape());
        for (int i = 0; i < compound->getNumChildShapes(); ++i) {
            if (!all && static_cast<size_t>(filled) >= buffer.size()) break;
            Collider* child = colliderOf(*tag, i);
            if (!queryAccepts(child, layerMask, triggers, nullptr)) continue;
            if (touches(*compound->getChildShape(i), pose * compound->getChildTransform(i))) accept(child);
        }
    }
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
    hit.distance = sweep.m_closestHitFraction * length;
    hit.point = toVec(sweep.point);
    hit.normal = normalizedOrZero(toVec(sweep.normal));
    return true;
}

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
        if (b.compound) out = out * b.compound->getChildTransform(s.childIndex);
        return true;
    }
    return false;
}

vec3 PhysicsWorld::closestPoint(const Collider& c, const vec3& point) const {
    btTransform pose;
    if (!isFinite(point) || !shapeTransform(c, pose)) return point;
    btVector3 closest;
    btScalar distance;
    if (!closestOnConvex(*state(c).shape, pose, toBt(point), closest, distance)) return point;
    return toVec(closest);
}

}  // namespace tobbin

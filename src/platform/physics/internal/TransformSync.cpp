// Transforms and the physics world: poses game code set through transforms come in before a
// step, simulated poses go out to the transforms after it, and interpolated bodies get a render
// pose between steps (what the frame shows; game logic keeps reading the simulated pose).

#include <algorithm>
#include <cmath>

#include "platform/core/Time.h"
#include "platform/physics/internal/Convert.h"
#include "platform/physics/internal/ObjectTags.h"
#include "platform/physics/internal/PhysicsWorld.h"

namespace tobbin {

// Solids share the body's one collision object, so its mask is the union of their layers: solids
// on layers 0 and 3 give 1 | 8 = 9. Static and follower colliders have an object of their own and
// a single bit.
void PhysicsWorld::refreshLayers(Collider& c) {
    ColliderState& s = state(c);
    s.layer = layerOf(c);
    if (s.role == ColliderRole::Static || s.role == ColliderRole::Follower) {
        s.tag.layers = 1u << s.layer;
        // Bullet keeps the pairs it has already found; refreshing the proxy has them filtered
        // again under the new layers.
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

// Followers are separate collision objects, so Bullet does not carry them along with the body.
// Each AABB must follow its new pose, or the broadphase would look for the follower at the old
// place.
void PhysicsWorld::placeFollowers(Rigidbody& b) {
    BodyState& s = state(b);
    if (s.followers.empty() || !s.inWorld) return;
    vec3 position;
    quat rotation;
    objectPose(s, s.body->getWorldTransform(), position, rotation);
    btTransform pose = toBt(position, rotation);
    for (Collider* f : s.followers) {
        ColliderState& fs = state(*f);
        if (!fs.object) continue;
        fs.object->setWorldTransform(pose * fs.relative);
        dynamics_->updateSingleAabb(fs.object.get());
    }
}

// A stamp that differs from the stored one means the transform was changed from outside, as
// writeBack stores the stamp after its own writes. A pending move target takes precedence over the
// transform.
void PhysicsWorld::syncBody(Rigidbody& b) {
    BodyState& s = state(b);
    Transform& t = b.transform();
    uint64_t stamp = t.worldStamp();
    if (!s.inWorld) {
        if (stamp != s.stamp) rebuildBody(b);
        return;
    }
    btRigidBody& rb = *s.body;
    bool moved = false;
    if (stamp != s.stamp || s.hasMoveTarget) {
        vec3 position = s.hasMoveTarget ? s.movePosition : t.position();
        quat rotation = s.hasMoveTarget ? s.moveRotation : t.rotation();
        if (!isFinite(position) || !isFinite(rotation)) {
            report(b, s.lastProblem,
                   "its object was given a position or rotation that is not a number; the body stays where "
                   "it was");
            // The transform is overwritten from Bullet's pose to drop the bad numbers, and its new
            // stamp is stored so that this write does not count as a move on the next sync.
            vec3 p;
            quat r;
            objectPose(s, rb.getWorldTransform(), p, r);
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
        // A kinematic body gets only this world pose: Bullet works out its velocity in the step
        // from the gap to the interpolation pose left behind.
        rb.setWorldTransform(pose);
        if (!s.body->isKinematicObject()) {
            // A teleport: no swept motion, the velocity stays.
            rb.setInterpolationWorldTransform(pose);
            // Both ends of the blend move, so showRenderPoses does not slide the body across the
            // jump.
            s.previous = s.current = pose;
            rb.activate(true);
        }
        // With a move target the transform does not hold the target yet; writeBack puts it there
        // after the step and takes the stamp then.
        if (!s.hasMoveTarget) s.stamp = stamp;
        moved = true;
    }
    if (!syncBodyParts(b)) return;  // rebuilt
    if (moved || s.partsMoved) {
        placeFollowers(b);
        dynamics_->updateSingleAabb(&rb);
    }
}

// Colliders below the body that game code moved on it (a turned turret, a raised door) or put
// on another layer. False when that needed a rebuild.
bool PhysicsWorld::syncBodyParts(Rigidbody& b) {
    BodyState& s = state(b);
    Transform& t = b.transform();
    s.partsMoved = false;
    for (std::vector<Collider*>* list : {&s.solids, &s.followers}) {
        for (Collider* c : *list) {
            ColliderState& cs = state(*c);
            // Checked before the skips below, because a layer can change without any movement.
            if (c->gameObject().layer() != cs.layer) refreshLayers(*c);
            if (&c->gameObject() == &b.gameObject()) continue;
            uint64_t below = c->transform().stampBelow(t);
            if (below == cs.stamp) continue;
            // A new scale, or a direct shape that now needs an offset, means a rebuild;
            // otherwise its child pose changes.
            if (!nearlyEqual(c->transform().lossyScale(), cs.builtScale) ||
                (cs.role == ColliderRole::Solid && !s.compound)) {
                rebuildBody(b);
                return false;
            }
            // The collider's pose in the body's frame, without the body's scale. With the body at
            // (10, 0, 0), unturned, and the collider's centre at (10, 2, 0), the offset is (0, 2,
            // 0).
            quat inverse = glm::inverse(t.rotation());
            cs.relative = toBt(inverse * (c->transform().transformPoint(c->center()) - t.position()),
                               inverse * c->transform().rotation());
            cs.stamp = below;
            if (cs.role == ColliderRole::Solid) {
                // Compound children are placed from the centre of mass, not the object's origin:
                // with `com` at (0, 0.5, 0), an offset of (0, 2, 0) becomes (0, 1.5, 0).
                s.compound->updateChildTransform(
                    cs.childIndex, btTransform(btQuaternion::getIdentity(), -toBt(s.com)) * cs.relative);
                s.body->activate(true);
            }
            s.partsMoved = true;
        }
    }
    return true;
}

void PhysicsWorld::syncStatic(Collider& c) {
    ColliderState& s = state(c);
    if (c.gameObject().layer() != s.layer) refreshLayers(c);
    Transform& t = c.transform();
    uint64_t stamp = t.worldStamp();
    if (stamp == s.stamp) return;
    // Stored before the checks, so a bad pose is not looked at again until the transform changes.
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
    wakeTouching(c);
}

void PhysicsWorld::syncTransforms() {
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

// Drag, and the rotation freezes held against what the solver may add.
void PhysicsWorld::applyDrag(Rigidbody& b, float dt) {
    BodyState& s = state(b);
    if (!s.inWorld || b.isKinematic()) return;
    btRigidBody& rb = *s.body;
    if (!rb.isActive()) {
        s.preLinear = s.preAngular = btVector3(0, 0, 0);
        return;
    }
    // Dividing keeps the direction even under a huge drag, where subtracting a share could reverse
    // it: a speed of 10 at drag 0.5 and dt 0.02 becomes 10 / 1.01, about 9.9.
    btVector3 v = rb.getLinearVelocity() / (1.0f + dt * b.drag());
    btVector3 w = rb.getAngularVelocity() / (1.0f + dt * b.angularDrag());
    RigidbodyConstraints k = b.constraints();
    if (hasConstraint(k, RigidbodyConstraints::FreezeRotation)) {
        const btMatrix3x3& basis = rb.getWorldTransform().getBasis();
        // Freezes apply to the body's own axes, so the spin is turned into its frame and back; the
        // transpose of a rotation matrix is its inverse.
        btVector3 local = basis.transpose() * w;
        if (hasConstraint(k, RigidbodyConstraints::FreezeRotationX)) local.setX(0);
        if (hasConstraint(k, RigidbodyConstraints::FreezeRotationY)) local.setY(0);
        if (hasConstraint(k, RigidbodyConstraints::FreezeRotationZ)) local.setZ(0);
        w = basis * local;
    }
    rb.setLinearVelocity(v);
    rb.setAngularVelocity(w);
    s.preLinear = v;
    s.preAngular = w;
}

void PhysicsWorld::writeBack(Rigidbody& b) {
    BodyState& s = state(b);
    Transform& t = b.transform();
    if (b.isKinematic()) {
        // The transform reaches the move target only here, after the step. Taking the stamp keeps
        // the next syncBody from seeing a new move.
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
    if (!isFinite(pose.getOrigin()) || !isFinite(pose.getRotation().getAxis()) ||
        !std::isfinite(pose.getRotation().getW()) || !isFinite(rb.getLinearVelocity())) {
        report(b, s.lastProblem,
               "the simulation gave it a pose that is not a number (forces far too large?); it is put back "
               "and stopped");
        // `s.current` still holds the pose from before this step. It goes into both `s.previous`
        // and `s.current` below, so the render pose has nothing to blend across.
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
    s.stamp = t.worldStamp();
    placeFollowers(b);
}

// The pose each interpolated body shows between steps: a blend of its last two steps, or its
// last one carried on by its velocity. It goes on the render side of the transform; a body that
// sleeps, stops interpolating or leaves shows its simulated pose again.
void PhysicsWorld::showRenderPoses() {
    float dt = Time::fixedDeltaTime();
    // How far the frame lies past the last step, as a share of a step: at time 1.015, with the
    // last step at 1.0 and a step of 0.02, it is 0.75.
    float alpha = std::clamp(static_cast<float>(Time::time() - Time::fixedTime()) / dt, 0.0f, 1.0f);
    for (Rigidbody* b : bodies_) {
        BodyState& s = state(*b);
        if (!s.inWorld || b->isKinematic() || b->interpolation() == RigidbodyInterpolation::None ||
            !s.body->isActive()) {
            clearRenderPose(*b);
            continue;
        }
        btTransform pose = s.current;
        if (b->interpolation() == RigidbodyInterpolation::Interpolate) {
            // Interpolation shows the body up to one step late: between x = 2 and x = 4 at alpha
            // 0.75 it is at 3.5. The blend moves the centre of mass; objectPose derives the
            // object's pose from it afterwards.
            pose.setOrigin(s.previous.getOrigin().lerp(s.current.getOrigin(), alpha));
            pose.setRotation(s.previous.getRotation().slerp(s.current.getRotation(), alpha));
        } else {
            // Only the position is carried on; the rotation stays that of the last step. At speed
            // 3, alpha 0.75 and dt 0.02 the body shows 0.045 further on.
            pose.setOrigin(s.current.getOrigin() + s.body->getLinearVelocity() * (alpha * dt));
        }
        vec3 position;
        quat rotation;
        objectPose(s, pose, position, rotation);
        b->transform().setRenderPose(position, rotation);
        s.showsRenderPose = true;
    }
}

// The flag makes repeated calls return at once. It is cleared for a detached body too, whose
// transform is then left alone.
void PhysicsWorld::clearRenderPose(Rigidbody& b) {
    BodyState& s = state(b);
    if (!s.showsRenderPose) return;
    s.showsRenderPose = false;
    if (b.isAttached()) b.transform().clearRenderPose();
}

}  // namespace tobbin

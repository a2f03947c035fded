// Joints before each step: a joint whose two bodies are in the world holds them with a Bullet
// constraint; one whose body went out (a rebuild, a switch-off, a destruction) was taken down
// with it and is put up again here, with the frames it had, so its zero pose stays. After the
// step, constraints that broke are taken down for good.

#include <algorithm>
#include <cmath>
#include <cstring>

#include "platform/core/Time.h"
#include "platform/physics/ConeTwistJoint.h"
#include "platform/physics/HingeJoint.h"
#include "platform/physics/internal/Convert.h"
#include "platform/physics/internal/ObjectTags.h"
#include "platform/physics/internal/PhysicsWorld.h"

namespace tobbin {
namespace {

// The joint's numbers that place its frame: anchor, main axis, second axis, the given zero pose.
Joint::Settings frameSettingsOf(const Joint& j) {
    Joint::Settings out{};
    vec3 second = j.secondaryAxis();
    vec3 zeroPosition = j.useZeroPose ? j.zeroPosition : vec3(0.0f);
    vec3 zeroRotation = j.useZeroPose ? j.zeroRotation : vec3(0.0f);
    const vec3* parts[] = {&j.anchor, &j.axis, &second, &zeroPosition, &zeroRotation};
    for (int i = 0; i < 5; ++i) {
        for (int k = 0; k < 3; ++k)
            out[i * 3 + k] = (*parts[i])[k];
    }
    out[15] = static_cast<float>(j.kind());
    out[16] = j.useZeroPose ? 1.0f : 0.0f;
    return out;
}

// Its other numbers: break force, collision between the bodies, and the kind's limits.
Joint::Settings limitSettingsOf(const Joint& j) {
    Joint::Settings kinds{};
    j.limitSettings(kinds);
    Joint::Settings out{};
    out[0] = j.breakForce;
    out[1] = j.enableCollision ? 1.0f : 0.0f;
    for (size_t i = 2; i < out.size(); ++i)
        out[i] = kinds[i - 2];
    return out;
}

// Settings compare as bits: a NaN that stays a NaN is no change.
bool same(const Joint::Settings& a, const Joint::Settings& b) {
    return std::memcmp(a.data(), b.data(), sizeof(float) * a.size()) == 0;
}

float radians(float degrees) {
    return std::isfinite(degrees) ? degrees * kDeg2Rad : 0.0f;
}

}  // namespace

void PhysicsWorld::syncJoints() {
    for (size_t i = 0; i < joints_.size(); ++i)
        syncJoint(*joints_[i]);
}

void PhysicsWorld::syncJoint(Joint& j) {
    JointState& s = state(j);
    if (s.broken) return;
    Rigidbody* b = j.connectedBody.tryGet();
    bool toWorld = !j.connectedBody.wasSet();
    Joint::Settings frameKey = frameSettingsOf(j);
    Joint::Settings limitKey = limitSettingsOf(j);
    if (s.constraint && s.bodyB == b && s.connectedToWorld == toWorld && same(frameKey, s.frameSettings) &&
        same(limitKey, s.limitSettings)) {
        return;
    }
    dropConstraint(j);

    Rigidbody* a = j.gameObject().getComponent<Rigidbody>();
    if (!a) {
        report(j, s.lastProblem, "there is no Rigidbody on its object; the joint holds nothing");
        return;
    }
    if (!toWorld && !b) return;  // its connected body is gone: the joint lets go
    if (b == a) {
        report(j, s.lastProblem, "connectedBody is the joint's own body; the joint holds nothing");
        return;
    }
    // Either body out of the world (switched off, or waiting for a good pose): wait with it.
    if (!state(*a).inWorld || (b && !state(*b).inWorld)) return;

    if (!s.framed || s.framedA.tryGet() != a || s.framedB.tryGet() != b || !same(frameKey, s.frameSettings)) {
        if (!frameJoint(j, *a, b)) return;
        s.framed = true;
        s.framedA = Ref<Rigidbody>(a);
        s.framedB = Ref<Rigidbody>(b);
        s.frameSettings = frameKey;
    }
    s.limitSettings = limitKey;

    // Bullet's frames are on the bodies' centres of mass.
    BodyState& as = state(*a);
    btRigidBody& ra = *as.body;
    btTransform inA = btTransform(btQuaternion::getIdentity(), -toBt(as.com)) * s.frameA;
    btRigidBody& rb = b ? *state(*b).body : btTypedConstraint::getFixedBody();
    btTransform inB =
        b ? btTransform(btQuaternion::getIdentity(), -toBt(state(*b).com)) * s.frameB : s.frameB;

    std::unique_ptr<btTypedConstraint> constraint;
    switch (j.kind()) {
        case Joint::Kind::Hinge: {
            auto& hinge = static_cast<HingeJoint&>(j);
            auto c = std::make_unique<btHingeConstraint>(ra, rb, inA, inB);
            if (hinge.useLimits) {
                float lo = radians(hinge.limits.min), hi = radians(hinge.limits.max);
                if (lo > hi) {
                    report(j, s.lastProblem,
                           str("limits.min ", hinge.limits.min, " is above limits.max ", hinge.limits.max,
                               "; they are swapped"));
                    std::swap(lo, hi);
                }
                c->setLimit(lo, hi);
            }
            constraint = std::move(c);
            break;
        }
        case Joint::Kind::ConeTwist: {
            auto& cone = static_cast<ConeTwistJoint&>(j);
            auto c = std::make_unique<btConeTwistConstraint>(ra, rb, inA, inB);
            // Bullet's first swing span is about the frame's third axis, its second about the
            // swing axis.
            c->setLimit(std::abs(radians(cone.swingLimit2)), std::abs(radians(cone.swingLimit1)),
                        std::abs(radians(cone.twistLimit)));
            constraint = std::move(c);
            break;
        }
        case Joint::Kind::Fixed:
            constraint = std::make_unique<btFixedConstraint>(ra, rb, inA, inB);
            break;
    }
    if (j.breakForce < Physics::kInfinity) {
        if (j.breakForce >= 0.0f) {
            constraint->setBreakingImpulseThreshold(j.breakForce * Time::fixedDeltaTime());
        } else {
            report(j, s.lastProblem,
                   str("breakForce ", j.breakForce, " must be at least 0; the joint never breaks"));
        }
    }
    dynamics_->addConstraint(constraint.get(), !j.enableCollision);
    s.constraint = std::move(constraint);
    s.bodyA = a;
    s.bodyB = b;
    s.connectedToWorld = toWorld;
    as.joints.push_back(&j);
    ra.activate(true);
    if (b) {
        state(*b).joints.push_back(&j);
        rb.activate(true);
    }
}

// The joint's frame in the world now, expressed on each body's object (unscaled) or in the
// world. The frame's columns follow Bullet's constraints: a hinge turns about its third axis,
// a cone-twist joint twists about its first.
bool PhysicsWorld::frameJoint(Joint& j, Rigidbody& a, Rigidbody* b) {
    JointState& s = state(j);
    Transform& t = j.transform();
    vec3 main = normalizedOrZero(t.rotation() * j.axis);
    if (main == vec3(0.0f) || !isFinite(main)) {
        report(j, s.lastProblem,
               str("axis ", formatVec(j.axis), " has no direction; the joint holds nothing"));
        return false;
    }
    vec3 anchor = t.transformPoint(j.anchor);
    if (!isFinite(anchor)) {
        report(j, s.lastProblem, "anchor is not a number; the joint holds nothing");
        return false;
    }
    vec3 second = t.rotation() * j.secondaryAxis();
    second = normalizedOrZero(second - main * glm::dot(second, main));
    if (second == vec3(0.0f) || !isFinite(second)) {
        // A second axis along the main one (or none): any axis across it.
        vec3 any = std::abs(main.y) < 0.9f ? kUp : kRight;
        second = glm::normalize(any - main * glm::dot(any, main));
    }
    vec3 third = glm::cross(main, second);
    btMatrix3x3 basis;
    if (j.kind() == Joint::Kind::Hinge) {
        vec3 y = glm::cross(main, second);
        basis.setValue(second.x, y.x, main.x, second.y, y.y, main.y, second.z, y.z, main.z);
    } else {
        basis.setValue(main.x, second.x, third.x, main.y, second.y, third.y, main.z, second.z, third.z);
    }
    btTransform world(basis, toBt(anchor));
    auto objectOf = [](Rigidbody& body) {
        const BodyState& bs = state(body);
        vec3 p;
        quat r;
        objectPose(bs, bs.body->getWorldTransform(), p, r);
        return toBt(p, r);
    };
    s.frameA = objectOf(a).inverse() * world;
    if (j.useZeroPose) {
        // At zero this object stands at the given pose on the other side, with the frame on it.
        if (!isFinite(j.zeroPosition) || !isFinite(j.zeroRotation)) {
            report(j, s.lastProblem, "zeroPosition or zeroRotation is not a number; the joint holds nothing");
            return false;
        }
        s.frameB = toBt(j.zeroPosition, eulerToQuat(j.zeroRotation)) * s.frameA;
    } else {
        s.frameB = b ? objectOf(*b).inverse() * world : world;
    }
    return true;
}

void PhysicsWorld::dropConstraint(Joint& j) {
    JointState& s = state(j);
    if (!s.constraint) return;
    dynamics_->removeConstraint(s.constraint.get());
    for (Rigidbody* body : {s.bodyA, s.bodyB}) {
        if (!body) continue;
        BodyState& bs = state(*body);
        std::erase(bs.joints, &j);
        // What hung on the joint must notice it is gone.
        if (bs.inWorld) bs.body->activate(true);
    }
    s.constraint.reset();
    s.bodyA = s.bodyB = nullptr;
}

void PhysicsWorld::dropJointsOf(Rigidbody& b) {
    std::vector<Joint*> held = state(b).joints;
    for (Joint* j : held)
        dropConstraint(*j);
}

void PhysicsWorld::checkBrokenJoints() {
    for (Joint* j : joints_) {
        JointState& s = state(*j);
        if (!s.constraint || s.constraint->isEnabled()) continue;
        dropConstraint(*j);
        s.broken = true;
    }
}

// The joint's frame on each side in the world now; false while it does not hold.
bool PhysicsWorld::jointFramesNow(const Joint& j, btTransform& onA, btTransform& onB) const {
    const JointState& s = state(j);
    if (!s.constraint || !s.bodyA) return false;
    auto objectOf = [](const Rigidbody& body) {
        const BodyState& bs = state(body);
        vec3 p;
        quat r;
        objectPose(bs, bs.body->getWorldTransform(), p, r);
        return toBt(p, r);
    };
    onA = objectOf(*s.bodyA) * s.frameA;
    onB = s.bodyB ? objectOf(*s.bodyB) * s.frameB : s.frameB;
    return true;
}

vec3 PhysicsWorld::coneTwistAngles(const Joint& j) const {
    btTransform onA, onB;
    if (j.kind() != Joint::Kind::ConeTwist || !jointFramesNow(j, onA, onB)) return vec3(0.0f);
    // The body's frame seen from the other side's: a twist about the main (first) axis, then a
    // swing about an axis across it.
    btQuaternion r = (onB.inverse() * onA).getRotation();
    quat q = glm::normalize(quat(r.getW(), r.getX(), r.getY(), r.getZ()));
    if (q.w < 0.0f) q = -q;
    float twistLength = std::sqrt(q.w * q.w + q.x * q.x);
    quat twist = twistLength > 1e-6f ? quat(q.w / twistLength, q.x / twistLength, 0, 0) : quat(1, 0, 0, 0);
    quat swing = q * glm::inverse(twist);
    if (swing.w < 0.0f) swing = -swing;
    float swingAngle = 2.0f * std::acos(std::clamp(swing.w, -1.0f, 1.0f));
    float sinHalf = std::sqrt(std::max(0.0f, 1.0f - swing.w * swing.w));
    vec3 out(0.0f);
    if (sinHalf > 1e-6f) {
        out.x = swingAngle * swing.y / sinHalf * kRad2Deg;
        out.y = swingAngle * swing.z / sinHalf * kRad2Deg;
    }
    out.z = 2.0f * std::atan2(twist.x, twist.w) * kRad2Deg;
    return out;
}

float PhysicsWorld::hingeAngle(const Joint& j) const {
    const JointState& s = state(j);
    if (!s.constraint || j.kind() != Joint::Kind::Hinge) return 0.0f;
    return static_cast<btHingeConstraint*>(s.constraint.get())->getHingeAngle() * kRad2Deg;
}

}  // namespace tobbin

// The wheels of a body, before each physics step: each casts its ray to the ground, and a
// grounded wheel pushes the body up with its suspension and along the ground with its tyre;
// every wheel's spin follows its motor, brake and grip.

#include <algorithm>
#include <cmath>

#include "platform/physics/internal/Convert.h"
#include "platform/physics/internal/ObjectTags.h"
#include "platform/physics/internal/PhysicsWorld.h"

namespace tobbin {
namespace {

// Below this spin (radians per second) an unpowered wheel on a sleeping body lets it sleep.
constexpr float kWheelSpinAtRest = 1e-3f;

// A tyre's grip: the curve at the slip, times its stiffness, times the load. A curve or a
// stiffness that makes no sense (a model that divided by zero) grips not at all rather than
// push the wrong way or not a number; an infinite one grips as far as the step allows.
float gripOf(const WheelFrictionCurve& curve, float slip, float load) {
    float grip = curve.evaluate(std::abs(slip)) * curve.stiffness * load;
    return grip > 0.0f ? grip : 0.0f;
}

// The slip at which the curve gives the force the tyre applied (see WheelCollider.h).
float effectiveSlip(const WheelFrictionCurve& curve, float slip, float force, float load) {
    float grip = curve.stiffness * load;
    if (!(grip > 0.0f) || !std::isfinite(grip)) return slip;
    return std::copysign(std::min(std::abs(slip), curve.slipFor(std::abs(force) / grip)), slip);
}

bool usable(const WheelCollider& w) {
    return w.radius > 0.0f && w.suspensionDistance >= 0.0f && w.mass > 0.0f && std::isfinite(w.radius) &&
           std::isfinite(w.suspensionDistance) && std::isfinite(w.mass);
}

float finiteOrZero(float v) {
    return std::isfinite(v) ? v : 0.0f;
}

}  // namespace

void PhysicsWorld::updateWheels(Rigidbody& b, float dt) {
    BodyState& s = state(b);
    btRigidBody& rb = *s.body;
    bool turning = false;
    const bool asleep = !rb.isActive();
    for (Collider* c : s.wheels) {
        auto& w = static_cast<WheelCollider&>(*c);
        if (!w.isActiveAndEnabled()) continue;
        // A braked, unpowered wheel on a body that has gone to sleep stops: the creep it had
        // while the body settled must not wake the body again (a parked car would never sleep).
        if (asleep && w.motorTorque == 0.0f && w.brakeTorque > 0.0f) w.angularVelocity_ = 0.0f;
        turning = turning || w.motorTorque != 0.0f || std::abs(w.angularVelocity_) > kWheelSpinAtRest;
    }
    if (!rb.isActive()) {
        if (!turning) return;
        rb.activate(true);
    }
    WheelFrame frame;
    const btTransform& pose = rb.getWorldTransform();
    objectPose(s, pose, frame.bodyPosition, frame.bodyRotation);
    frame.up = toVec(pose.getBasis().getColumn(1));
    frame.centre = toVec(pose.getOrigin());
    Transform& t = b.transform();
    frame.framePosition = t.position();
    frame.frameInverse = glm::inverse(t.rotation());
    frame.weight = std::max(0.0f, glm::dot(frame.up, -gravity_));

    wheelContacts_.clear();
    int grounded = 0;
    for (Collider* c : s.wheels) {
        auto& w = static_cast<WheelCollider&>(*c);
        w.grounded_ = false;
        w.hit_ = WheelHit{};
        if (!w.isActiveAndEnabled()) continue;
        if (!usable(w)) {
            report(w, state(w).lastProblem,
                   str("radius ", w.radius, ", mass ", w.mass, " and suspensionDistance ",
                       w.suspensionDistance, " must be positive numbers; the wheel does nothing"));
            continue;
        }
        WheelContact& contact = wheelContacts_.emplace_back();
        contact.wheel = &w;
        if (findWheelGround(b, frame, contact)) grounded++;
    }
    if (wheelContacts_.empty()) return;
    frame.sprung = b.mass() / static_cast<float>(wheelContacts_.size());
    for (WheelContact& contact : wheelContacts_)
        driveWheel(b, frame, contact, grounded, dt);
}

// The suspension ray: from the top of the wheel at its place on the body, down the body's up
// axis, as far as the wheel can hang.
bool PhysicsWorld::findWheelGround(Rigidbody& b, const WheelFrame& frame, WheelContact& contact) {
    WheelCollider& w = *contact.wheel;
    // The wheel's place on the body, put on the body's simulated pose.
    vec3 local = frame.frameInverse * (w.transform().transformPoint(w.center()) - frame.framePosition);
    contact.anchor = frame.bodyPosition + frame.bodyRotation * local;
    float reach = w.suspensionDistance + 2.0f * w.radius;
    contact.grounded = raycast(contact.anchor + frame.up * w.radius, -frame.up, reach,
                               static_cast<int>(collisionMask(w.gameObject().layer())), QueryTriggers::Ignore,
                               contact.hit, &b);
    return contact.grounded;
}

void PhysicsWorld::driveWheel(Rigidbody& b, const WheelFrame& frame, WheelContact& contact, int grounded,
                              float dt) {
    BodyState& s = state(b);
    btRigidBody& rb = *s.body;
    WheelCollider& w = *contact.wheel;
    const vec3& up = frame.up;
    w.sprungMass_ = frame.sprung;
    float r = w.radius;
    float inertia = 0.5f * w.mass * r * r;
    // A driver's number that is not one counts as nothing, said once.
    if (!std::isfinite(w.motorTorque) || !std::isfinite(w.brakeTorque) || !std::isfinite(w.steerAngle)) {
        report(w, state(w).lastProblem,
               str("motorTorque ", w.motorTorque, ", brakeTorque ", w.brakeTorque, " or steerAngle ",
                   w.steerAngle, " is not a number; it counts as 0"));
    }
    float motorTorque = finiteOrZero(w.motorTorque);
    float brakeTorque = finiteOrZero(w.brakeTorque);
    float steerAngle = finiteOrZero(w.steerAngle);

    // Motor torque and the wheel's own damping turn the spin first.
    float damping = std::min(std::abs(w.angularVelocity_), std::max(0.0f, finiteOrZero(w.wheelDampingRate)) *
                                                               std::abs(w.angularVelocity_) * dt / inertia);
    w.angularVelocity_ += motorTorque / inertia * dt - std::copysign(damping, w.angularVelocity_);
    if (contact.grounded) {
        const RaycastHit& hit = contact.hit;
        vec3 point = hit.point;
        vec3 normal = hit.normal;
        vec3 arm = point - frame.centre;
        vec3 ground(0.0f);
        Rigidbody* groundBody = hit.collider ? state(*hit.collider).owner : nullptr;
        if (groundBody && state(*groundBody).inWorld && !groundBody->isKinematic()) {
            btRigidBody& other = *state(*groundBody).body;
            ground = toVec(other.getVelocityInLocalPoint(toBt(point) - other.getCenterOfMassPosition()));
        } else {
            groundBody = nullptr;
        }
        vec3 velocity = toVec(rb.getVelocityInLocalPoint(toBt(arm))) - ground;

        // Suspension: the wheel hangs `offset` below its anchor.
        float offset = hit.distance - 2.0f * r;
        float compression = w.suspensionDistance - offset;
        float compressing = glm::dot(velocity, -up);
        const JointSpring& spring = w.suspensionSpring;
        float load = frame.sprung * frame.weight +
                     spring.spring * (compression - spring.targetPosition * w.suspensionDistance) +
                     spring.damper * compressing;
        load = load > 0.0f ? load : 0.0f;

        // Tyre directions on the ground.
        vec3 heading = frame.bodyRotation * (angleAxis(steerAngle, kUp) * kForward);
        vec3 forward = normalizedOrZero(heading - normal * glm::dot(heading, normal));
        vec3 sideways = normalizedOrZero(glm::cross(normal, forward));
        float along = glm::dot(velocity, forward);
        float across = glm::dot(velocity, sideways);
        float share = 1.0f / static_cast<float>(std::max(grounded, 1));

        float invMass = rb.getInvMass();
        const btMatrix3x3& invInertia = rb.getInvInertiaTensorWorld();
        auto effectiveMass = [&](const vec3& dir) {
            btVector3 a = toBt(glm::cross(arm, dir));
            float k = invMass + a.dot(invInertia * a);
            return k > 0.0f ? 1.0f / k : 0.0f;
        };

        // Forward grip works against the patch's slide, shared between body and wheel spin;
        // never more than stops the slide in this step.
        float forwardSlip = along - w.angularVelocity_ * r;
        float forwardMass = effectiveMass(forward) * share;
        float forwardCap =
            forwardMass > 0.0f ? std::abs(forwardSlip) / (dt * (1.0f / forwardMass + r * r / inertia)) : 0.0f;
        float forwardGrip = gripOf(w.forwardFriction, forwardSlip, load);
        float forwardForce = -std::copysign(std::min(forwardGrip, forwardCap), forwardSlip);
        w.angularVelocity_ -= forwardForce * r * dt / inertia;

        float sidewaysSlip = across;
        float sideCap = std::abs(sidewaysSlip) * effectiveMass(sideways) * share / dt;
        float sideGrip = gripOf(w.sidewaysFriction, sidewaysSlip, load);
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
        w.grounded_ = true;
        w.hit_ = WheelHit{point,
                          normal,
                          forward,
                          sideways,
                          load,
                          effectiveSlip(w.forwardFriction, forwardSlip, forwardForce, load),
                          effectiveSlip(w.sidewaysFriction, sidewaysSlip, sideForce, load),
                          hit.collider};
    }
    // Brakes hold the spin towards zero, never past it.
    float brake = std::max(0.0f, brakeTorque) / inertia * dt;
    w.angularVelocity_ = std::abs(w.angularVelocity_) <= brake
                             ? 0.0f
                             : w.angularVelocity_ - std::copysign(brake, w.angularVelocity_);
    if (!std::isfinite(w.angularVelocity_)) w.angularVelocity_ = 0.0f;
}

}  // namespace tobbin

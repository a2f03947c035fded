/*
 * Routes each read and write of a body to one of two places: the live Bullet body while it is in
 * the physics world, or the values kept in BodyState, the members and the object's transform while
 * it is not. Float and vector setters refuse numbers that are not finite, log an error and keep
 * the old value. Mass, kinematic state, constraints and centre of mass are stored first and then
 * announced with bodyChanged, while velocities, gravity and rolling friction go straight to
 * Bullet. Forces pass through forceTarget, which decides whether the body can take them.
 */
#include "platform/physics/Rigidbody.h"

#include <cmath>

#include "platform/core/Registration.h"
#include "platform/physics/internal/Convert.h"
#include "platform/physics/internal/PhysicsWorld.h"

namespace tobbin {
namespace {

// Gives the Bullet body only while it is in the world, so one null test tells callers to fall back
// on stored values, even if a body object exists outside the world.
btRigidBody* simulated(const BodyState& s) {
    return s.inWorld ? s.body.get() : nullptr;
}

}  // namespace

// The state is allocated here, so the methods below use state_ without a null check.
Rigidbody::Rigidbody() : state_(std::make_unique<BodyState>()) {}

// Runs while state_ still exists, since members are destroyed only after this body, so the world
// can still read the state in forget. With neither live nor body set, PhysicsWorld is not touched
// at all.
Rigidbody::~Rigidbody() {
    if (state_->live || state_->body) PhysicsWorld::get().forget(*this);
}

void Rigidbody::onEnable() {
    PhysicsWorld::get().bodyEnabled(*this);
}

void Rigidbody::onDisable() {
    PhysicsWorld::get().bodyDisabled(*this);
}

void Rigidbody::setMass(float mass) {
    if (mass == mass_) return;
    // Written as a negated comparison so that NaN fails it too; infinity passes the first half and
    // is caught by isfinite. So 0, -2, NaN and infinity all leave the old mass in place.
    if (!(mass > 0.0f) || !std::isfinite(mass)) {
        Log::error(str(describe(), ": mass ", mass, " must be a positive number; it stays ", mass_));
        return;
    }
    mass_ = mass;
    // The member must be set before this call, which passes only the body: the world has to find
    // the new mass in it.
    PhysicsWorld::get().bodyChanged(*this);
}

void Rigidbody::setDrag(float drag) {
    // Unlike mass, 0 is a valid value here and means that no speed is lost.
    if (!(drag >= 0.0f) || !std::isfinite(drag)) {
        Log::error(str(describe(), ": drag ", drag, " must be a number of at least 0; it stays ", drag_));
        return;
    }
    drag_ = drag;
}

void Rigidbody::setRollingFriction(float friction) {
    if (!(friction >= 0.0f) || !std::isfinite(friction)) {
        Log::error(str(describe(), ": rollingFriction ", friction, " must be a number of at least 0; it stays ",
                       rollingFriction_));
        return;
    }
    rollingFriction_ = friction;
    // One value serves both Bullet settings: rolling over the ground and spinning about the
    // contact normal. Outside the world only the member keeps it.
    if (btRigidBody* rb = simulated(*state_)) {
        rb->setRollingFriction(friction);
        rb->setSpinningFriction(friction);
    }
}

void Rigidbody::setAngularDrag(float drag) {
    if (!(drag >= 0.0f) || !std::isfinite(drag)) {
        Log::error(str(describe(), ": angularDrag ", drag, " must be a number of at least 0; it stays ",
                       angularDrag_));
        return;
    }
    angularDrag_ = drag;
}

void Rigidbody::setUseGravity(bool use) {
    if (use == useGravity_) return;
    useGravity_ = use;
    if (btRigidBody* rb = simulated(*state_)) {
        if (use) {
            // Both steps are needed: the flag decides whether a later gravity change of the Bullet
            // world reaches this body, and the body's own gravity vector is what pulls it in the
            // step.
            rb->setFlags(rb->getFlags() & ~BT_DISABLE_WORLD_GRAVITY);
            rb->setGravity(toBt(PhysicsWorld::get().gravity()));
        } else {
            rb->setFlags(rb->getFlags() | BT_DISABLE_WORLD_GRAVITY);
            rb->setGravity(btVector3(0, 0, 0));
        }
        // Bullet does not move a sleeping body, so without waking it a resting body would hang in
        // place after gravity changed.
        rb->activate(true);
    }
}

void Rigidbody::setIsKinematic(bool kinematic) {
    if (kinematic == isKinematic_) return;
    isKinematic_ = kinematic;
    if (kinematic) {
        // Cleared before bodyChanged, so the world finds no leftover speed in the state when it
        // handles the switch to kinematic.
        state_->velocity = state_->angularVelocity = vec3(0.0f);
    }
    PhysicsWorld::get().bodyChanged(*this);
}

void Rigidbody::setConstraints(RigidbodyConstraints constraints) {
    if (constraints == constraints_) return;
    constraints_ = constraints;
    PhysicsWorld::get().bodyChanged(*this);
}

// In the world the centre is stored with the object's scale applied, so it is divided out again: a
// com of 3 at a built scale of 2 gives 1.5. The scale is taken without its sign, and the floor of
// 1e-9 keeps an axis scaled to 0 from dividing by zero.
vec3 Rigidbody::centerOfMass() const {
    if (state_->inWorld) return state_->com / glm::max(glm::abs(state_->builtScale), vec3(1e-9f));
    return centerOfMass_;
}

void Rigidbody::setCenterOfMass(const vec3& local) {
    // The flag is part of the test because centerOfMass_ starts at zero: a first call with (0, 0,
    // 0) must still count as setting it, which pins the centre to the origin instead of following
    // the colliders.
    if (centerOfMassSet_ && local == centerOfMass_) return;
    if (!isFinite(local)) {
        Log::error(str(describe(), ": centerOfMass is not a number; it stays where it was"));
        return;
    }
    centerOfMass_ = local;
    centerOfMassSet_ = true;
    PhysicsWorld::get().bodyChanged(*this);
}

void Rigidbody::resetCenterOfMass() {
    // With no centre set the body already follows its colliders, so the world is spared a needless
    // bodyChanged.
    if (!centerOfMassSet_) return;
    centerOfMassSet_ = false;
    PhysicsWorld::get().bodyChanged(*this);
}

vec3 Rigidbody::worldCenterOfMass() const {
    if (btRigidBody* rb = simulated(*state_)) return toVec(rb->getCenterOfMassPosition());
    return transform().transformPoint(centerOfMass_);
}

vec3 Rigidbody::velocity() const {
    if (btRigidBody* rb = simulated(*state_)) return toVec(rb->getLinearVelocity());
    return state_->velocity;
}

void Rigidbody::setVelocity(const vec3& velocity) {
    if (!isFinite(velocity)) {
        Log::error(str(describe(), ": velocity is not a number; it stays as it was"));
        return;
    }
    // Stored in every case, so the value can be read back while the body is outside the world. For
    // a kinematic body in the world it goes no further, and velocity() there still reads Bullet's
    // own figure.
    state_->velocity = velocity;
    if (btRigidBody* rb = simulated(*state_); rb && !isKinematic_) {
        rb->setLinearVelocity(toBt(velocity));
        rb->activate(true);
    }
}

vec3 Rigidbody::angularVelocity() const {
    if (btRigidBody* rb = simulated(*state_)) return toVec(rb->getAngularVelocity());
    return state_->angularVelocity;
}

void Rigidbody::setAngularVelocity(const vec3& velocity) {
    if (!isFinite(velocity)) {
        Log::error(str(describe(), ": angularVelocity is not a number; it stays as it was"));
        return;
    }
    state_->angularVelocity = velocity;
    if (btRigidBody* rb = simulated(*state_); rb && !isKinematic_) {
        rb->setAngularVelocity(toBt(velocity));
        rb->activate(true);
    }
}

vec3 Rigidbody::getPointVelocity(const vec3& worldPoint) const {
    if (btRigidBody* rb = simulated(*state_)) {
        // Despite its name the Bullet call takes an offset from the centre of mass along world
        // axes and returns v + ω × offset. With v (1, 0, 0), ω (0, 2, 0) and offset (0, 0, 3) the
        // result is (7, 0, 0).
        return toVec(rb->getVelocityInLocalPoint(toBt(worldPoint) - rb->getCenterOfMassPosition()));
    }
    return state_->velocity;
}

vec3 Rigidbody::position() const {
    if (btRigidBody* rb = simulated(*state_)) {
        vec3 p;
        quat r;
        // Bullet's transform sits at the centre of mass, not at the object's origin, so objectPose
        // has to convert it.
        PhysicsWorld::objectPose(*state_, rb->getWorldTransform(), p, r);
        return p;
    }
    return transform().position();
}

quat Rigidbody::rotation() const {
    if (btRigidBody* rb = simulated(*state_)) return toQuat(rb->getWorldTransform().getRotation());
    return transform().rotation();
}

void Rigidbody::setPosition(const vec3& position) {
    if (!isFinite(position)) {
        Log::error(str(describe(), ": position is not a number; the body stays where it was"));
        return;
    }
    // The transform is written first, because syncBody gets only the body and takes no pose of its
    // own.
    transform().setPosition(position);
    PhysicsWorld::get().syncBody(*this);
}

void Rigidbody::setRotation(const quat& rotation) {
    if (!isFinite(rotation)) {
        Log::error(str(describe(), ": rotation is not a number; the body stays as it was"));
        return;
    }
    transform().setRotation(rotation);
    PhysicsWorld::get().syncBody(*this);
}

void Rigidbody::movePosition(const vec3& position) {
    if (!isKinematic_ || !state_->inWorld) {
        setPosition(position);
        return;
    }
    if (!isFinite(position)) {
        Log::error(str(describe(), ": movePosition got a position that is not a number; the body stays"));
        return;
    }
    // One flag covers both halves of the target, so the first call fills the other half with the
    // current pose. A moveRotation that follows while the flag is set finds it and keeps the
    // position given here.
    if (!state_->hasMoveTarget) state_->moveRotation = rotation();
    state_->movePosition = position;
    state_->hasMoveTarget = true;
}

void Rigidbody::moveRotation(const quat& rotation) {
    if (!isKinematic_ || !state_->inWorld) {
        setRotation(rotation);
        return;
    }
    if (!isFinite(rotation)) {
        Log::error(str(describe(), ": moveRotation got a rotation that is not a number; the body stays"));
        return;
    }
    if (!state_->hasMoveTarget) state_->movePosition = position();
    // Only a quaternion of unit length is a pure rotation, so a scaled one is brought back to
    // length 1.
    state_->moveRotation = glm::normalize(rotation);
    state_->hasMoveTarget = true;
}

namespace {

// The body a force may act on now, or nullptr (and a logged error for a bad force).
btRigidBody* forceTarget(Rigidbody& b, BodyState& s, const vec3& v, const char* what) {
    if (!isFinite(v)) {
        Log::error(str(b.describe(), ": ", what, " is not a number; it is ignored"));
        return nullptr;
    }
    // Pushing a kinematic body is not an error, so the force is dropped without a log entry.
    if (b.isKinematic()) return nullptr;
    btRigidBody* rb = simulated(s);
    // Woken before the force is applied, since a sleeping body would not move in the step.
    if (rb) rb->activate(true);
    return rb;
}

}  // namespace

void Rigidbody::addForce(const vec3& force, ForceMode mode) {
    btRigidBody* rb = forceTarget(*this, *state_, force, "addForce");
    if (!rb) return;
    switch (mode) {
        case ForceMode::Force:
            rb->applyCentralForce(toBt(force));
            break;
        case ForceMode::Acceleration:
            // Bullet divides by the mass, so multiplying by it first cancels it out. For
            // VelocityChange with mass 4 and a value of 3, the impulse is 12 and the speed changes
            // by 12 / 4 = 3.
            rb->applyCentralForce(toBt(force * mass_));
            break;
        case ForceMode::Impulse:
            rb->applyCentralImpulse(toBt(force));
            break;
        case ForceMode::VelocityChange:
            rb->applyCentralImpulse(toBt(force * mass_));
            break;
    }
}

void Rigidbody::addRelativeForce(const vec3& force, ForceMode mode) {
    // Turns the vector from the body's axes to world axes, which is what addForce expects.
    addForce(rotation() * force, mode);
}

void Rigidbody::addTorque(const vec3& torque, ForceMode mode) {
    btRigidBody* rb = forceTarget(*this, *state_, torque, "addTorque");
    if (!rb) return;
    switch (mode) {
        case ForceMode::Force:
            rb->applyTorque(toBt(torque));
            break;
        case ForceMode::Impulse:
            rb->applyTorqueImpulse(toBt(torque));
            break;
        // These ignore the inertia: they change the spin directly.
        case ForceMode::Acceleration:
            // Applied at once as the share of one fixed step: 10 rad/s² at a step of 0.02 s adds
            // 0.2 rad/s. setAngularVelocity does not apply the angular factor itself, so it is
            // multiplied in here to keep frozen axes still.
            rb->setAngularVelocity(rb->getAngularVelocity() +
                                   toBt(torque) * Time::fixedDeltaTime() * rb->getAngularFactor());
            break;
        case ForceMode::VelocityChange:
            rb->setAngularVelocity(rb->getAngularVelocity() + toBt(torque) * rb->getAngularFactor());
            break;
    }
}

void Rigidbody::addRelativeTorque(const vec3& torque, ForceMode mode) {
    addTorque(rotation() * torque, mode);
}

void Rigidbody::addForceAtPosition(const vec3& force, const vec3& worldPoint, ForceMode mode) {
    btRigidBody* rb = forceTarget(*this, *state_, force, "addForceAtPosition");
    if (!rb || !isFinite(worldPoint)) return;
    // Bullet wants the lever from the centre of mass, not the world point. A force (0, 10, 0) at
    // an arm of (2, 0, 0) also gives a torque of (0, 0, 20).
    btVector3 arm = toBt(worldPoint) - rb->getCenterOfMassPosition();
    switch (mode) {
        case ForceMode::Force:
            rb->applyForce(toBt(force), arm);
            break;
        case ForceMode::Acceleration:
            // The mass cancels out for the straight push only; the turning still depends on the
            // inertia.
            rb->applyForce(toBt(force * mass_), arm);
            break;
        case ForceMode::Impulse:
            rb->applyImpulse(toBt(force), arm);
            break;
        case ForceMode::VelocityChange:
            rb->applyImpulse(toBt(force * mass_), arm);
            break;
    }
}

bool Rigidbody::isSleeping() const {
    btRigidBody* rb = simulated(*state_);
    // A body outside the world counts as not sleeping.
    return rb && !rb->isActive();
}

void Rigidbody::sleep() {
    if (btRigidBody* rb = simulated(*state_); rb && !isKinematic_) {
        // Speeds are cleared first, so the body does not carry on with its old motion when
        // something wakes it.
        rb->setLinearVelocity(btVector3(0, 0, 0));
        rb->setAngularVelocity(btVector3(0, 0, 0));
        rb->setActivationState(ISLAND_SLEEPING);
    }
}

void Rigidbody::wakeUp() {
    if (btRigidBody* rb = simulated(*state_)) rb->activate(true);
}

// The numbers repeat those of the enum in the header and must change together with them. The
// combined names are sums of bits: 14 = 2 + 4 + 8, 112 = 16 + 32 + 64 and 126 = 14 + 112.
TOBBIN_REGISTER_ENUM(RigidbodyConstraints, {{"None", 0},
                                            {"FreezePositionX", 2},
                                            {"FreezePositionY", 4},
                                            {"FreezePositionZ", 8},
                                            {"FreezeRotationX", 16},
                                            {"FreezeRotationY", 32},
                                            {"FreezeRotationZ", 64},
                                            {"FreezePosition", 14},
                                            {"FreezeRotation", 112},
                                            {"FreezeAll", 126}});
TOBBIN_REGISTER_ENUM(RigidbodyInterpolation, {{"None", 0}, {"Interpolate", 1}, {"Extrapolate", 2}});

// Writes go through the public setters, so values set by name get the same checks and reach the
// world the same way as calls from code.
TOBBIN_REGISTER(Rigidbody) {
    t.property<float>(
        "mass", [](Rigidbody& b) { return b.mass(); }, [](Rigidbody& b, float v) { b.setMass(v); });
    t.property<float>(
        "drag", [](Rigidbody& b) { return b.drag(); }, [](Rigidbody& b, float v) { b.setDrag(v); });
    t.property<float>(
        "angularDrag", [](Rigidbody& b) { return b.angularDrag(); },
        [](Rigidbody& b, float v) { b.setAngularDrag(v); });
    t.property<float>(
        "rollingFriction", [](Rigidbody& b) { return b.rollingFriction(); },
        [](Rigidbody& b, float v) { b.setRollingFriction(v); });
    t.property<bool>(
        "useGravity", [](Rigidbody& b) { return b.useGravity(); },
        [](Rigidbody& b, bool v) { b.setUseGravity(v); });
    t.property<bool>(
        "isKinematic", [](Rigidbody& b) { return b.isKinematic(); },
        [](Rigidbody& b, bool v) { b.setIsKinematic(v); });
    t.property<RigidbodyConstraints>(
        "constraints", [](Rigidbody& b) { return b.constraints(); },
        [](Rigidbody& b, RigidbodyConstraints v) { b.setConstraints(v); });
    t.property<RigidbodyInterpolation>(
        "interpolation", [](Rigidbody& b) { return b.interpolation(); },
        [](Rigidbody& b, RigidbodyInterpolation v) { b.setInterpolation(v); });
    // Writing this, even with the value just read, marks the centre as set, so it stops following
    // the colliders.
    t.property<vec3>(
        "centerOfMass", [](Rigidbody& b) { return b.centerOfMass(); },
        [](Rigidbody& b, vec3 v) { b.setCenterOfMass(v); });
    t.property<vec3>(
        "velocity", [](Rigidbody& b) { return b.velocity(); },
        [](Rigidbody& b, vec3 v) { b.setVelocity(v); });
    t.property<vec3>(
        "angularVelocity", [](Rigidbody& b) { return b.angularVelocity(); },
        [](Rigidbody& b, vec3 v) { b.setAngularVelocity(v); });
    t.op("wakeUp", &Rigidbody::wakeUp);
    t.op("sleep", &Rigidbody::sleep);
}

}  // namespace tobbin

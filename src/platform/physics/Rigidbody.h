#pragma once
// A body that the physics world moves: it falls, is pushed by forces and contacts, and carries
// the colliders on its object and below it (down to the next Rigidbody). A kinematic body is
// moved by its transform instead (or by movePosition/moveRotation) and pushes dynamic bodies
// out of its way. Setting the transform of a dynamic body places it there (a teleport); its
// velocity is kept.
//
// Angular velocities are in radians per second, like the torques and inertia they go with.

#include <memory>

#include "platform/core/Component.h"
#include "platform/math/Math.h"

namespace tobbin {

class PhysicsWorld;
struct BodyState;

// Bits of Rigidbody::constraints. Position freezes are along world axes, rotation freezes about
// the body's own axes (a motorbike frozen about its roll axis cannot fall over sideways).
enum class RigidbodyConstraints : int {
    None = 0,
    FreezePositionX = 2,
    FreezePositionY = 4,
    FreezePositionZ = 8,
    FreezeRotationX = 16,
    FreezeRotationY = 32,
    FreezeRotationZ = 64,
    FreezePosition = 14,
    FreezeRotation = 112,
    FreezeAll = 126,
};
inline bool hasConstraint(RigidbodyConstraints set, RigidbodyConstraints bit) {
    return (static_cast<int>(set) & static_cast<int>(bit)) != 0;
}

// How a dynamic body is drawn between physics steps: at the pose of the last step, a blend
// between the last two, or the last one carried on by the velocity. The blend is the
// transform's render pose (Transform::renderMatrix); game logic always reads the pose of the
// last step.
enum class RigidbodyInterpolation { None, Interpolate, Extrapolate };

// Force: newtons over the step; Acceleration: ignores mass; Impulse: at once, newton seconds;
// VelocityChange: at once, ignores mass.
enum class ForceMode { Force, Acceleration, Impulse, VelocityChange };

class Rigidbody : public Component {
public:
    Rigidbody();
    ~Rigidbody() override;

    float mass() const { return mass_; }
    void setMass(float mass);
    // Velocity lost per second: each step multiplies the velocity by 1 / (1 + dt × drag).
    float drag() const { return drag_; }
    void setDrag(float drag);
    float angularDrag() const { return angularDrag_; }
    void setAngularDrag(float drag);
    // Resistance to rolling on what it lies on (metres: the lever of the contact force against
    // the roll): a limb's round capsule would otherwise roll on for ever.
    float rollingFriction() const { return rollingFriction_; }
    void setRollingFriction(float friction);
    bool useGravity() const { return useGravity_; }
    void setUseGravity(bool use);
    bool isKinematic() const { return isKinematic_; }
    void setIsKinematic(bool kinematic);
    RigidbodyConstraints constraints() const { return constraints_; }
    void setConstraints(RigidbodyConstraints constraints);
    RigidbodyInterpolation interpolation() const { return interpolation_; }
    void setInterpolation(RigidbodyInterpolation interpolation) { interpolation_ = interpolation; }

    // In the object's local space. Until it is set it follows the colliders (the centre of
    // their volumes); resetCenterOfMass goes back to that.
    vec3 centerOfMass() const;
    void setCenterOfMass(const vec3& local);
    void resetCenterOfMass();
    vec3 worldCenterOfMass() const;

    vec3 velocity() const;
    void setVelocity(const vec3& velocity);
    vec3 angularVelocity() const;
    void setAngularVelocity(const vec3& velocity);
    // The velocity of the body at a world point (its spin included).
    vec3 getPointVelocity(const vec3& worldPoint) const;

    // The pose of the body in the physics world (the object's origin and rotation).
    vec3 position() const;
    quat rotation() const;
    // Places the body now, like setting its transform.
    void setPosition(const vec3& position);
    void setRotation(const quat& rotation);
    // Moves a kinematic body there over the next step, so it pushes what is in its way; a
    // dynamic body is placed there at once.
    void movePosition(const vec3& position);
    void moveRotation(const quat& rotation);

    void addForce(const vec3& force, ForceMode mode = ForceMode::Force);
    void addRelativeForce(const vec3& force, ForceMode mode = ForceMode::Force);
    void addTorque(const vec3& torque, ForceMode mode = ForceMode::Force);
    void addRelativeTorque(const vec3& torque, ForceMode mode = ForceMode::Force);
    void addForceAtPosition(const vec3& force, const vec3& worldPoint, ForceMode mode = ForceMode::Force);

    bool isSleeping() const;
    void sleep();
    void wakeUp();

    void onEnable() override;
    void onDisable() override;

private:
    friend class PhysicsWorld;

    std::unique_ptr<BodyState> state_;
    float mass_ = 1.0f;
    float drag_ = 0.0f;
    float angularDrag_ = 0.05f;
    float rollingFriction_ = 0.0f;
    bool useGravity_ = true;
    bool isKinematic_ = false;
    RigidbodyConstraints constraints_ = RigidbodyConstraints::None;
    RigidbodyInterpolation interpolation_ = RigidbodyInterpolation::None;
    vec3 centerOfMass_{0.0f};
    bool centerOfMassSet_ = false;
};

}  // namespace tobbin

#pragma once
// One wheel of a car or motorbike, on a child object of the vehicle's Rigidbody. Each physics
// step it casts a ray from its object along the body's down axis, pushes the body up with its
// suspension spring and damper, and drives, brakes and steers it with the tyre friction at the
// contact point. Its own spin (rpm) follows from the motor and brake torques and the grip.
//
// The wheel's object marks the wheel centre with the suspension fully compressed; the wheel
// hangs down to suspensionDistance below it. The spring supports the wheel's share of the
// body's weight at targetPosition (0 = fully extended, 1 = fully compressed) and pushes back by
// `spring` newtons per metre from there.
//
// Slip is the speed (metres per second) at which the tyre's contact patch slides over the
// ground: forward slip is positive when the wheel turns slower than the ground passes (braking)
// and negative when it spins faster (accelerating); sideways slip is positive when the patch
// slides to the wheel's right. The friction curves turn slip into a force factor of the load
// on the wheel; the tyre never pushes harder than it takes to stop the slide within one step,
// so steep curves give firm grip instead of shaking. The slips in WheelHit are the ones at
// which the curves give the force the tyre actually applied: a tyre that holds reports the
// small slip of its grip, a sliding one the speed of its slide.

#include "platform/physics/Collider.h"

namespace tobbin {

// Tyre grip against slip: rises smoothly from 0 to (extremumSlip, extremumValue), eases to
// (asymptoteSlip, asymptoteValue) and stays flat after it. The result is scaled by stiffness.
struct WheelFrictionCurve {
    float extremumSlip = 0.4f;
    float extremumValue = 1.0f;
    float asymptoteSlip = 0.8f;
    float asymptoteValue = 0.5f;
    float stiffness = 1.0f;

    float evaluate(float slip) const;
    // The smallest slip at which the curve gives `value` (its largest slip when it never does).
    float slipFor(float value) const;
};

struct JointSpring {
    float spring = 35000.0f;
    float damper = 4500.0f;
    float targetPosition = 0.5f;
};

// Where a wheel touches the ground.
struct WheelHit {
    vec3 point{0.0f};
    vec3 normal{0.0f};
    vec3 forwardDir{0.0f};
    vec3 sidewaysDir{0.0f};
    float force = 0.0f;  // suspension force, newtons
    float forwardSlip = 0.0f;
    float sidewaysSlip = 0.0f;
    Collider* collider = nullptr;
};

class WheelCollider : public Collider {
public:
    WheelCollider();

    // Revolutions per minute, positive when rolling forwards.
    float rpm() const;
    bool isGrounded() const { return grounded_; }
    // The contact of the last step; false (and an empty record) when the wheel was in the air.
    bool getGroundHit(WheelHit& hit) const;
    // The part of the body's mass this wheel carries.
    float sprungMass() const { return sprungMass_; }

    Shape shape(std::string& problem) const override;

    void onEnable() override;

    // Tuning (scene data) and what the vehicle's model sets from its driver's controls
    // (VehicleDriverInput), read every physics step. Numbers that are not numbers count as 0.
    float radius = 0.5f;
    float mass = 20.0f;  // of the wheel: its spin inertia is mass × radius² / 2
    float suspensionDistance = 0.3f;
    JointSpring suspensionSpring;
    WheelFrictionCurve forwardFriction;
    WheelFrictionCurve sidewaysFriction;
    float wheelDampingRate = 0.25f;  // newton metres per radian per second against the spin
    float motorTorque = 0.0f;
    float brakeTorque = 0.0f;
    float steerAngle = 0.0f;  // degrees about the body's up axis; positive turns right

private:
    friend class PhysicsWorld;

    float angularVelocity_ = 0.0f;  // radians per second
    float sprungMass_ = 0.0f;
    bool grounded_ = false;
    WheelHit hit_;
};

}  // namespace tobbin

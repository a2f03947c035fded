/*
 * Holds the tyre friction curve in both directions, slip to force factor and back, and the
 * readable side of a wheel: its spin and last contact. The step results come from PhysicsWorld, a
 * friend that can write the private fields; nothing here computes them. Scene data and the console
 * reach the tuning fields directly, while the results can only be read.
 */
#include "platform/physics/WheelCollider.h"

#include <algorithm>
#include <cmath>

#include "platform/core/Registration.h"

namespace tobbin {

// From 0 to the extremum the curve eases out (it starts steep and arrives flat); from the
// extremum to the asymptote a smooth step joins the two flat ends; after that it stays flat.
float WheelFrictionCurve::evaluate(float slip) const {
    slip = std::abs(slip);
    // Without a rising part there is nothing to divide by, so the curve is flat; NaN lands here
    // too.
    if (!(extremumSlip > 0.0f)) return asymptoteValue;
    if (slip <= extremumSlip) {
        // With the default curve a slip of 0.2 gives t = 0.5 and a result of 1 - 0.25 = 0.75.
        float t = 1.0f - slip / extremumSlip;
        return extremumValue * (1.0f - t * t);
    }
    if (slip >= asymptoteSlip) return asymptoteValue;
    // The two returns above leave only slips strictly between the points, so the divisor is above
    // 0. By default a slip of 0.6 gives t = 0.5 and a value of 0.75.
    float t = (slip - extremumSlip) / (asymptoteSlip - extremumSlip);
    return extremumValue + (asymptoteValue - extremumValue) * t * t * (3.0f - 2.0f * t);
}

float WheelFrictionCurve::slipFor(float value) const {
    value = std::max(0.0f, value);
    if (!(extremumSlip > 0.0f)) return 0.0f;
    if (value <= extremumValue) {
        // Inverse of the eased rise: v = e (1 - (1 - x)²).
        float x = 1.0f - std::sqrt(std::max(0.0f, 1.0f - value / extremumValue));
        return x * extremumSlip;
    }
    // The curve never gets above its higher end, so such a value gets the largest slip: 1.2 on the
    // default curve returns 0.8.
    if (asymptoteValue <= extremumValue || value >= asymptoteValue)
        return std::max(extremumSlip, asymptoteSlip);
    // The smooth step between the two points rises steadily: halve the interval.
    float lo = extremumSlip, hi = asymptoteSlip;
    // Each round halves the interval, and 24 of them shrink it about 17 million times, close to
    // the precision of a float.
    for (int i = 0; i < 24; ++i) {
        float mid = 0.5f * (lo + hi);
        (evaluate(mid) < value ? lo : hi) = mid;
    }
    return 0.5f * (lo + hi);
}

WheelCollider::WheelCollider() {
    sidewaysFriction.extremumSlip = 0.2f;
    sidewaysFriction.asymptoteSlip = 0.5f;
    sidewaysFriction.asymptoteValue = 0.75f;
}

float WheelCollider::rpm() const {
    // Radians per second to turns per minute: 10 rad/s is about 95.5 rpm.
    return angularVelocity_ * 60.0f / (2.0f * kPi);
}

bool WheelCollider::getGroundHit(WheelHit& hit) const {
    // hit_ may still hold an older contact, so in the air the caller gets an empty record with a
    // null collider.
    hit = grounded_ ? hit_ : WheelHit{};
    return grounded_;
}

Collider::Shape WheelCollider::shape(std::string&) const {
    // A wheel works by its ray, so it gives an empty shape and leaves the problem text alone.
    return {};
}

void WheelCollider::onEnable() {
    // Cleared first, so a contact from before the wheel was disabled is not reported as current.
    grounded_ = false;
    Collider::onEnable();
}

namespace {
WheelHit hitOf(const WheelCollider& w) {
    WheelHit hit;
    w.getGroundHit(hit);
    return hit;
}
}  // namespace

TOBBIN_REGISTER(WheelFrictionCurve) {
    t.field("extremumSlip", &WheelFrictionCurve::extremumSlip);
    t.field("extremumValue", &WheelFrictionCurve::extremumValue);
    t.field("asymptoteSlip", &WheelFrictionCurve::asymptoteSlip);
    t.field("asymptoteValue", &WheelFrictionCurve::asymptoteValue);
    t.field("stiffness", &WheelFrictionCurve::stiffness);
}

TOBBIN_REGISTER(JointSpring) {
    t.field("spring", &JointSpring::spring);
    t.field("damper", &JointSpring::damper);
    t.field("targetPosition", &JointSpring::targetPosition);
}

TOBBIN_REGISTER(WheelCollider) {
    t.base<Collider>();
    t.field("radius", &WheelCollider::radius);
    t.field("mass", &WheelCollider::mass);
    t.field("suspensionDistance", &WheelCollider::suspensionDistance);
    t.field("suspensionSpring", &WheelCollider::suspensionSpring);
    t.field("forwardFriction", &WheelCollider::forwardFriction);
    t.field("sidewaysFriction", &WheelCollider::sidewaysFriction);
    t.field("wheelDampingRate", &WheelCollider::wheelDampingRate);
    t.field("motorTorque", &WheelCollider::motorTorque);
    t.field("brakeTorque", &WheelCollider::brakeTorque);
    t.field("steerAngle", &WheelCollider::steerAngle);
    // The empty setters make this and the properties below read-only: a write is ignored.
    t.property<float>(
        "rpm", [](WheelCollider& w) { return w.rpm(); }, [](WheelCollider&, float) {});
    t.property<bool>(
        "isGrounded", [](WheelCollider& w) { return w.isGrounded(); }, [](WheelCollider&, bool) {});
    // The last step's contact, for the console to read (all 0 in the air).
    t.property<float>(
        "sprungMass", [](WheelCollider& w) { return w.sprungMass(); }, [](WheelCollider&, float) {});
    t.property<float>(
        "hitForce", [](WheelCollider& w) { return hitOf(w).force; }, [](WheelCollider&, float) {});
    t.property<float>(
        "forwardSlip", [](WheelCollider& w) { return hitOf(w).forwardSlip; }, [](WheelCollider&, float) {});
    t.property<float>(
        "sidewaysSlip", [](WheelCollider& w) { return hitOf(w).sidewaysSlip; }, [](WheelCollider&, float) {});
}

}  // namespace tobbin

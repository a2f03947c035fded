/*
 * Brings a driver's raw controls into range and exposes them by name. Writers may store any number
 * in the record; the limits apply only to the copy that clamped() returns.
 */
#include "platform/physics/VehicleDriverInput.h"

#include <algorithm>
#include <cmath>

#include "platform/core/Registration.h"

namespace tobbin {
namespace {

float within(float v, float lo, float hi) {
    // NaN is tested first because std::clamp would pass it through. For steer, 1.7 becomes 1,
    // minus infinity becomes -1 and NaN becomes 0.
    return std::isnan(v) ? 0.0f : std::clamp(v, lo, hi);
}

}  // namespace

VehicleInput VehicleInput::clamped() const {
    // Starting from a full copy carries handBrake and boost over unchanged.
    VehicleInput out = *this;
    out.steer = within(steer, -1.0f, 1.0f);
    out.throttle = within(throttle, -1.0f, 1.0f);
    out.brake = within(brake, 0.0f, 1.0f);
    return out;
}

// The console sets the controls by name: "set Car.VehicleDriverInput.throttle 1".
TOBBIN_REGISTER(VehicleDriverInput) {
    // Stored as given, so reading it back shows the unclamped number.
    t.property<float>(
        "steer", [](VehicleDriverInput& d) { return d.input.steer; },
        [](VehicleDriverInput& d, float v) { d.input.steer = v; });
    t.property<float>(
        "throttle", [](VehicleDriverInput& d) { return d.input.throttle; },
        [](VehicleDriverInput& d, float v) { d.input.throttle = v; });
    t.property<float>(
        "brake", [](VehicleDriverInput& d) { return d.input.brake; },
        [](VehicleDriverInput& d, float v) { d.input.brake = v; });
    t.property<bool>(
        "handBrake", [](VehicleDriverInput& d) { return d.input.handBrake; },
        [](VehicleDriverInput& d, bool v) { d.input.handBrake = v; });
    t.property<bool>(
        "boost", [](VehicleDriverInput& d) { return d.input.boost; },
        [](VehicleDriverInput& d, bool v) { d.input.boost = v; });
    t.op("release", &VehicleDriverInput::release);
}

}  // namespace tobbin

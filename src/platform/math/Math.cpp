/*
 * Scalar, vector and quaternion helpers built on a few shared primitives: `repeat` feeds
 * `deltaAngle`, and the angle versions of lerp, move and damp use that to take the short way
 * round. Degenerate vectors are mostly caught by `normalizedOrZero` or a check on `sqrMagnitude`.
 * Nothing is stored between calls; the damping functions keep their state in the caller's
 * `velocity`, which must be passed back on the next step. Angles that are moved or blended are not
 * wrapped again, so 350 can grow to 370.
 */
#include "platform/math/Math.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include <glm/gtx/quaternion.hpp>

namespace tobbin {

float clamp01(float v) {
    return std::clamp(v, 0.0f, 1.0f);
}
int saturatingInt(double v) {
    // NaN fails both comparisons below and would reach the cast, so it is caught first.
    if (std::isnan(v)) return 0;
    if (v >= 2147483647.0) return std::numeric_limits<int>::max();
    if (v <= -2147483648.0) return std::numeric_limits<int>::min();
    return static_cast<int>(v);
}

int saturatingAdd(int a, int b) {
    long long sum = static_cast<long long>(a) + b;
    return static_cast<int>(
        std::clamp<long long>(sum, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
}

float lerpClamped(float a, float b, float t) {
    return a + (b - a) * clamp01(t);
}
vec3 lerpClamped(const vec3& a, const vec3& b, float t) {
    return a + (b - a) * clamp01(t);
}

float inverseLerp(float a, float b, float v) {
    if (a == b) return 0.0f;
    return clamp01((v - a) / (b - a));
}

float repeat(float t, float length) {
    // Using floor rather than truncation makes negative input wrap upwards: t = -90 with length
    // 360 gives -90 + 360 = 270.
    return std::clamp(t - std::floor(t / length) * length, 0.0f, length);
}

float deltaAngle(float from, float to) {
    float d = repeat(to - from, 360.0f);
    // From 350 to 10, repeat turns -340 into 20; from 10 to 350 it gives 340, which becomes -20
    // here.
    if (d > 180.0f) d -= 360.0f;
    return d;
}

float lerpAngle(float a, float b, float t) {
    return a + deltaAngle(a, b) * clamp01(t);
}

float moveTowards(float current, float target, float maxDelta) {
    if (std::fabs(target - current) <= maxDelta) return target;
    return current + (target > current ? maxDelta : -maxDelta);
}

vec3 moveTowards(const vec3& current, const vec3& target, float maxDelta) {
    vec3 d = target - current;
    float len = glm::length(d);
    // The zero test matters for a negative maxDelta, where the first test fails and d / len would
    // divide by zero.
    if (len <= maxDelta || len == 0.0f) return target;
    return current + d / len * maxDelta;
}

float moveTowardsAngle(float current, float target, float maxDelta) {
    float d = deltaAngle(current, target);
    if (-maxDelta < d && d < maxDelta) return target;
    // Aiming at current + d keeps to the short way round: 350 towards 10 by 5 gives 355.
    return moveTowards(current, current + d, maxDelta);
}

float smoothStep(float from, float to, float t) {
    t = clamp01(t);
    t = -2.0f * t * t * t + 3.0f * t * t;
    return to * t + from * (1.0f - t);
}

float smoothDamp(float current, float target, float& velocity, float smoothTime, float deltaTime,
                 float maxSpeed) {
    smoothTime = std::max(0.0001f, smoothTime);
    float omega = 2.0f / smoothTime;
    float x = omega * deltaTime;
    float decay = 1.0f / (1.0f + x + 0.48f * x * x + 0.235f * x * x * x);
    float change = current - target;
    float originalTarget = target;
    float maxChange = maxSpeed * smoothTime;
    // Limiting the distance limits the speed: with maxSpeed 10 and smoothTime 0.5, a target 100
    // away is treated as one 5 away.
    change = std::clamp(change, -maxChange, maxChange);
    target = current - change;
    float temp = (velocity + omega * change) * deltaTime;
    velocity = (velocity - omega * temp) * decay;
    float result = target + (change + temp) * decay;
    // The overshoot guard: once past the target, stop on it.
    if ((originalTarget - current > 0.0f) == (result > originalTarget)) {
        result = originalTarget;
        velocity = deltaTime > 0.0f ? (result - originalTarget) / deltaTime : 0.0f;
    }
    return result;
}

vec3 smoothDamp(const vec3& current, const vec3& target, vec3& velocity, float smoothTime, float deltaTime,
                float maxSpeed) {
    smoothTime = std::max(0.0001f, smoothTime);
    float omega = 2.0f / smoothTime;
    float x = omega * deltaTime;
    float decay = 1.0f / (1.0f + x + 0.48f * x * x + 0.235f * x * x * x);
    vec3 change = clampMagnitude(current - target, maxSpeed * smoothTime);
    vec3 clampedTarget = current - change;
    vec3 temp = (velocity + omega * change) * deltaTime;
    velocity = (velocity - omega * temp) * decay;
    vec3 result = clampedTarget + (change + temp) * decay;
    // A positive dot product means the result lies beyond the target as seen from current; all
    // three axes then stop together.
    if (glm::dot(target - current, result - target) > 0.0f) {
        result = target;
        velocity = vec3(0.0f);
    }
    return result;
}

float smoothDampAngle(float current, float target, float& velocity, float smoothTime, float deltaTime,
                      float maxSpeed) {
    // Moves the target to within half a turn of current, 10 becoming 370 for a current of 350, so
    // the spring takes the short way.
    target = current + deltaAngle(current, target);
    return smoothDamp(current, target, velocity, smoothTime, deltaTime, maxSpeed);
}

bool approximately(float a, float b) {
    return std::fabs(b - a) < std::max(1e-6f * std::max(std::fabs(a), std::fabs(b)), 1e-6f);
}
bool approximately(const vec3& a, const vec3& b) {
    return sqrMagnitude(a - b) < 1e-10f;
}
bool approximately(const quat& a, const quat& b) {
    // q and -q are the same rotation, hence the absolute value. For unit quaternions the threshold
    // is an angle of about 0.16 degrees.
    return std::fabs(glm::dot(a, b)) > 1.0f - 1e-6f;
}

float angleBetween(const vec3& a, const vec3& b) {
    float denom = std::sqrt(sqrMagnitude(a) * sqrMagnitude(b));
    if (denom < 1e-15f) return 0.0f;
    return std::acos(std::clamp(glm::dot(a, b) / denom, -1.0f, 1.0f)) * kRad2Deg;
}

float signedAngle(const vec3& a, const vec3& b, const vec3& axis) {
    float angle = angleBetween(a, b);
    return glm::dot(axis, glm::cross(a, b)) < 0.0f ? -angle : angle;
}

quat angleAxis(float degrees, const vec3& axis) {
    return glm::angleAxis(degrees * kDeg2Rad, glm::normalize(axis));
}

quat eulerToQuat(const vec3& e) {
    return angleAxis(e.y, kUp) * angleAxis(e.x, kRight) * angleAxis(e.z, kForward);
}

vec3 quatToEuler(const quat& qIn) {
    quat q = glm::normalize(qIn);
    // Rotation matrix of yaw·pitch·roll; pitch comes from the forward axis' height.
    glm::mat3 m = glm::mat3_cast(q);
    // m[col][row]: column 2 is the rotated forward axis, column 1 the rotated up axis.
    float sinPitch = -m[2][1];
    sinPitch = std::clamp(sinPitch, -1.0f, 1.0f);
    float pitch = std::asin(sinPitch);
    float yaw, roll;
    // Within about a quarter degree of vertical, cos(pitch) nears zero and takes both arguments of
    // each atan2 with it.
    if (std::fabs(sinPitch) < 0.99999f) {
        yaw = std::atan2(m[2][0], m[2][2]);
        roll = std::atan2(m[0][1], m[1][1]);
    } else {
        // Looking straight up or down: fold roll into yaw.
        yaw = std::atan2(-m[0][2], m[0][0]);
        roll = 0.0f;
    }
    auto wrap = [](float rad) {
        float d = rad * kRad2Deg;
        d = repeat(d, 360.0f);
        // A tiny negative angle can round to exactly 360 when wrapped, which would leave the range
        // [0, 360).
        return d >= 360.0f ? 0.0f : d;
    };
    return {wrap(pitch), wrap(yaw), wrap(roll)};
}

quat lookRotation(const vec3& forward, const vec3& up) {
    vec3 f = normalizedOrZero(forward);
    if (sqrMagnitude(f) == 0.0f) return glm::identity<quat>();
    vec3 r = glm::cross(up, f);
    if (sqrMagnitude(r) < 1e-12f) {
        // Forward parallel to up: pick any right axis.
        r = glm::cross(std::fabs(f.y) < 0.99f ? kUp : kForward, f);
    }
    r = glm::normalize(r);
    vec3 u = glm::cross(f, r);
    glm::mat3 m(r, u, f);
    return glm::normalize(glm::quat_cast(m));
}

float angleBetween(const quat& a, const quat& b) {
    float d = std::min(std::fabs(glm::dot(a, b)), 1.0f);
    // The dot product of unit quaternions is the cosine of half the angle, hence the doubling.
    // Near-equal rotations give exactly 0, which rotateTowards tests before dividing.
    return approximately(a, b) ? 0.0f : std::acos(d) * 2.0f * kRad2Deg;
}

quat rotateTowards(const quat& from, const quat& to, float maxDegrees) {
    float angle = angleBetween(from, to);
    if (angle == 0.0f) return to;
    return glm::slerp(from, to, std::min(1.0f, maxDegrees / angle));
}

quat fromToRotation(const vec3& from, const vec3& to) {
    return glm::rotation(normalizedOrZero(from), normalizedOrZero(to));
}

vec3 normalizedOrZero(const vec3& v) {
    float len = glm::length(v);
    return len > 1e-5f ? v / len : vec3(0.0f);
}
float magnitude(const vec3& v) {
    return glm::length(v);
}
float sqrMagnitude(const vec3& v) {
    return glm::dot(v, v);
}
vec3 clampMagnitude(const vec3& v, float maxLength) {
    float sq = sqrMagnitude(v);
    // The square root cannot be zero here, as sq exceeds a square. With smoothDamp's default
    // maxSpeed the squared limit is infinite, so its vector passes unchanged.
    if (sq > maxLength * maxLength) return v / std::sqrt(sq) * maxLength;
    return v;
}
vec3 projectOnPlane(const vec3& v, const vec3& normal) {
    float sq = sqrMagnitude(normal);
    if (sq < 1e-15f) return v;
    // Dividing by the squared length allows a normal that is not unit length: v = (3, 4, 0) and
    // normal (0, 2, 0) give (3, 0, 0).
    return v - normal * glm::dot(v, normal) / sq;
}

}  // namespace tobbin

#pragma once
// The game's maths conventions on top of GLM. The world is left-handed with y up, +z forward and
// +x right; angles are degrees at every interface; Euler angles apply roll (z), then pitch (x),
// then yaw (y), and a positive yaw turns right seen from above. GLM's rotation formulas already
// give these results with these axes, so only the Euler order and the degree units live here.

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

namespace tobbin {

using glm::quat;
using glm::vec2;
using glm::vec3;
using glm::vec4;

inline constexpr float kPi = 3.14159265358979323846f;
inline constexpr float kDeg2Rad = kPi / 180.0f;
inline constexpr float kRad2Deg = 180.0f / kPi;

inline constexpr vec3 kForward{0, 0, 1};
inline constexpr vec3 kUp{0, 1, 0};
inline constexpr vec3 kRight{1, 0, 0};

float clamp01(float v);
// A number as an int, truncated towards zero as a cast would be, but held at the int range's ends
// where a cast would be undefined (3e38, infinity); NaN gives 0.
int saturatingInt(double v);
// a + b, held at the int range's ends instead of overflowing: a counter the console set to the
// largest int stays there.
int saturatingAdd(int a, int b);
float lerpClamped(float a, float b, float t);
vec3 lerpClamped(const vec3& a, const vec3& b, float t);
float inverseLerp(float a, float b, float v);
// Wraps t into [0, length).
float repeat(float t, float length);
// The shortest signed difference from one angle to another, in (-180, 180].
float deltaAngle(float from, float to);
float lerpAngle(float a, float b, float t);
float moveTowards(float current, float target, float maxDelta);
vec3 moveTowards(const vec3& current, const vec3& target, float maxDelta);
float moveTowardsAngle(float current, float target, float maxDelta);
// Hermite interpolation from `from` to `to` as t goes 0 to 1 (clamped).
float smoothStep(float from, float to, float t);

// A critically damped spring towards the target: ω = 2/smoothTime, x = ω·dt,
// decay = 1/(1 + x + 0.48x² + 0.235x³). The result never overshoots the target.
float smoothDamp(float current, float target, float& velocity, float smoothTime, float deltaTime,
                 float maxSpeed = 1e30f);
vec3 smoothDamp(const vec3& current, const vec3& target, vec3& velocity, float smoothTime, float deltaTime,
                float maxSpeed = 1e30f);
float smoothDampAngle(float current, float target, float& velocity, float smoothTime, float deltaTime,
                      float maxSpeed = 1e30f);

bool approximately(float a, float b);
// Vectors: squared distance below 1e-10. Rotations: |dot| above 1 − 1e-6.
bool approximately(const vec3& a, const vec3& b);
bool approximately(const quat& a, const quat& b);

// The unsigned angle in degrees between two vectors (0 when either is zero).
float angleBetween(const vec3& a, const vec3& b);
// The signed angle from a to b around the axis, in degrees.
float signedAngle(const vec3& a, const vec3& b, const vec3& axis);

quat eulerToQuat(const vec3& eulerDegrees);
// Euler angles in degrees, each in [0, 360).
vec3 quatToEuler(const quat& q);
quat angleAxis(float degrees, const vec3& axis);
// The rotation whose +z looks along `forward` with +y as close to `up` as possible.
quat lookRotation(const vec3& forward, const vec3& up = kUp);
// Rotates from `from` towards `to` by at most maxDegrees.
quat rotateTowards(const quat& from, const quat& to, float maxDegrees);
float angleBetween(const quat& a, const quat& b);
quat fromToRotation(const vec3& from, const vec3& to);

vec3 normalizedOrZero(const vec3& v);
float magnitude(const vec3& v);
float sqrMagnitude(const vec3& v);
vec3 clampMagnitude(const vec3& v, float maxLength);
vec3 projectOnPlane(const vec3& v, const vec3& normal);

}  // namespace tobbin

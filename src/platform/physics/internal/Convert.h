#pragma once
// Moving numbers between our maths types and Bullet's. Bullet's formulas do not depend on the
// handedness of the axes, so x, y, z and the quaternion parts are copied as they are.

#include <cmath>

#include <LinearMath/btQuaternion.h>
#include <LinearMath/btTransform.h>
#include <LinearMath/btVector3.h>

#include "platform/math/Math.h"

namespace tobbin {

inline btVector3 toBt(const vec3& v) {
    return {v.x, v.y, v.z};
}
inline vec3 toVec(const btVector3& v) {
    return {v.x(), v.y(), v.z()};
}
inline btQuaternion toBt(const quat& q) {
    return {q.x, q.y, q.z, q.w};
}
inline quat toQuat(const btQuaternion& q) {
    return quat(q.w(), q.x(), q.y(), q.z());
}
inline btTransform toBt(const vec3& p, const quat& r) {
    return btTransform(toBt(r), toBt(p));
}

inline bool isFinite(const vec3& v) {
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}
inline bool isFinite(const quat& q) {
    return std::isfinite(q.x) && std::isfinite(q.y) && std::isfinite(q.z) && std::isfinite(q.w);
}
inline bool isFinite(const btVector3& v) {
    return std::isfinite(v.x()) && std::isfinite(v.y()) && std::isfinite(v.z());
}

}  // namespace tobbin

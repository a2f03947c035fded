#pragma once
// Small helpers shared by the world's files: from Bullet objects back to our colliders, and the
// tolerances the world compares poses and scales with.

#include <btBulletCollisionCommon.h>

#include "platform/core/Log.h"
#include "platform/physics/internal/PhysicsWorld.h"

namespace tobbin {

// Bullet's friction for every object we add.
inline constexpr float kFriction = 0.6f;
// Poses and scales closer than this count as unchanged.
inline constexpr float kPoseTolerance = 1e-6f;

inline const ObjectTag* tagOf(const btCollisionObject* o) {
    return o ? static_cast<const ObjectTag*>(o->getUserPointer()) : nullptr;
}

// The collider an object stands for: its own, or a compound body's child by index.
inline Collider* colliderOf(const ObjectTag& tag, int childIndex) {
    if (tag.collider) return tag.collider;
    if (!tag.body) return nullptr;
    const auto& solids = PhysicsWorld::state(*tag.body).solids;
    return childIndex >= 0 && childIndex < static_cast<int>(solids.size()) ? solids[childIndex] : nullptr;
}

inline int layerOf(const Collider& c) {
    return c.gameObject().layer();
}

inline bool nearlyEqual(const vec3& a, const vec3& b) {
    return glm::all(glm::lessThan(glm::abs(a - b), vec3(kPoseTolerance)));
}

inline std::string formatVec(const vec3& v) {
    return str("(", v.x, ", ", v.y, ", ", v.z, ")");
}

}  // namespace tobbin

#pragma once
// Distances from a point to the Bullet shapes our colliders build: the exact test behind sphere
// overlaps and Collider::closestPoint.

#include <btBulletCollisionCommon.h>

namespace tobbin {

// The point of the shape (posed by `pose`) nearest to `point`, and the distance to it (0 when
// the point is inside). False for shapes without an inside (triangle meshes); use
// meshWithin for those.
bool closestOnConvex(const btCollisionShape& shape, const btTransform& pose, const btVector3& point,
                     btVector3& closest, btScalar& distance);

// True when some triangle of a triangle-mesh shape comes within `radius` of `point`.
bool meshWithin(const btCollisionShape& shape, const btTransform& pose, const btVector3& point,
                btScalar radius);

}  // namespace tobbin

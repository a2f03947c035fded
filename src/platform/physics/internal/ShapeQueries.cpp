/*
 * Measures how a world-space point lies to one posed Bullet shape: the nearest point and distance
 * for convex shapes, a yes or no within a radius for triangle meshes. Boxes, spheres, capsules and
 * meshes are worked out in the shape's own space, while other convex shapes go to Bullet's GJK
 * solver in world space. A mesh is searched through its own tree where its layout allows,
 * otherwise through Bullet's triangle callback, and both ways end in the same triangle distance
 * test.
 */
#include "platform/physics/internal/ShapeQueries.h"

#include <BulletCollision/CollisionShapes/btTriangleCallback.h>
#include <BulletCollision/NarrowPhaseCollision/btGjkEpa2.h>

#include <algorithm>

namespace tobbin {
namespace {

btVector3 closestOnSegment(const btVector3& a, const btVector3& b, const btVector3& p) {
    btVector3 ab = b - a;
    btScalar len2 = ab.length2();
    // A capsule with no straight part gives a segment of no length, which would divide by zero
    // below.
    if (len2 <= SIMD_EPSILON) return a;
    btScalar t = btClamped((p - a).dot(ab) / len2, btScalar(0), btScalar(1));
    return a + ab * t;
}

// The nearest point of triangle abc to p (the region test of Ericson's Real-Time Collision
// Detection, 5.1.5).
btVector3 closestOnTriangle(const btVector3& p, const btVector3& a, const btVector3& b, const btVector3& c) {
    btVector3 ab = b - a, ac = c - a, ap = p - a;
    btScalar d1 = ab.dot(ap), d2 = ac.dot(ap);
    if (d1 <= 0 && d2 <= 0) return a;
    btVector3 bp = p - b;
    btScalar d3 = ab.dot(bp), d4 = ac.dot(bp);
    if (d3 >= 0 && d4 <= d3) return b;
    btScalar vc = d1 * d4 - d3 * d2;
    // vc is c's unscaled weight; at or below zero, p lies beyond edge ab. With a (0,0,0), b
    // (4,0,0), c (0,4,0) and p (1,-2,0), d1 is 4 and d3 is -12, so the answer is a quarter along:
    // (1,0,0).
    if (vc <= 0 && d1 >= 0 && d3 <= 0) return a + ab * (d1 / (d1 - d3));
    btVector3 cp = p - c;
    btScalar d5 = ab.dot(cp), d6 = ac.dot(cp);
    if (d6 >= 0 && d5 <= d6) return c;
    btScalar vb = d5 * d2 - d1 * d6;
    if (vb <= 0 && d2 >= 0 && d6 <= 0) return a + ac * (d2 / (d2 - d6));
    btScalar va = d3 * d6 - d5 * d4;
    if (va <= 0 && (d4 - d3) >= 0 && (d5 - d6) >= 0)
        return b + (c - b) * ((d4 - d3) / ((d4 - d3) + (d5 - d6)));
    // Here p projects inside the face. Dividing by the sum makes the three weights add up to one,
    // and a's share is what the other two leave.
    btScalar denom = 1 / (va + vb + vc);
    return a + ab * (vb * denom) + ac * (vc * denom);
}

struct WithinCallback : btTriangleCallback {
    btVector3 point;
    btScalar radius2 = 0;
    bool found = false;
    void processTriangle(btVector3* t, int, int) override {
        // Bullet's callback has no way to stop the walk, so triangles after a hit are merely
        // skipped.
        if (found) return;
        found = (closestOnTriangle(point, t[0], t[1], t[2]) - point).length2() <= radius2;
    }
};

}  // namespace

// The pose must be a rigid transform, so that lengths in shape space hold in the world. A point
// inside the shape comes back as its own nearest point, at distance 0. On false, for shapes that
// aren't convex, closest and distance are left untouched.
bool closestOnConvex(const btCollisionShape& shape, const btTransform& pose, const btVector3& point,
                     btVector3& closest, btScalar& distance) {
    btVector3 local = pose.invXform(point);
    switch (shape.getShapeType()) {
        case BOX_SHAPE_PROXYTYPE: {
            btVector3 half = static_cast<const btBoxShape&>(shape).getHalfExtentsWithMargin();
            // Half-sizes of 1 and a local point (3, 0.5, 0) clamp to (1, 0.5, 0), at distance 2.
            btVector3 clamped(btClamped(local.x(), -half.x(), half.x()),
                              btClamped(local.y(), -half.y(), half.y()),
                              btClamped(local.z(), -half.z(), half.z()));
            closest = pose(clamped);
            distance = (local - clamped).length();
            return true;
        }
        case SPHERE_SHAPE_PROXYTYPE: {
            btScalar r = static_cast<const btSphereShape&>(shape).getRadius();
            btScalar len = local.length();
            // This branch also catches a point at the very centre, where r / len would divide by
            // zero.
            if (len <= r) {
                closest = point;
                distance = 0;
            } else {
                closest = pose(local * (r / len));
                distance = len - r;
            }
            return true;
        }
        case CAPSULE_SHAPE_PROXYTYPE: {
            const auto& capsule = static_cast<const btCapsuleShape&>(shape);
            btVector3 tip(0, 0, 0);
            // The tip is the centre of an end ball, not the capsule's outermost point. With
            // half-height 1, radius 0.5 and a point 3 up the axis, the segment ends at 1 and the
            // distance is 2 - 0.5 = 1.5.
            tip[capsule.getUpAxis()] = capsule.getHalfHeight();
            btVector3 onAxis = closestOnSegment(-tip, tip, local);
            btVector3 out = local - onAxis;
            btScalar len = out.length();
            btScalar r = capsule.getRadius();
            if (len <= r) {
                closest = point;
                distance = 0;
            } else {
                closest = pose(onAxis + out * (r / len));
                distance = len - r;
            }
            return true;
        }
        default:
            break;
    }
    if (!shape.isConvex()) return false;
    // Convex hulls: the distance between the hull and a point (a ball of no size).
    btSphereShape dot(0);
    btGjkEpaSolver2::sResults result;
    btTransform at(btQuaternion::getIdentity(), point);
    if (btGjkEpaSolver2::Distance(static_cast<const btConvexShape*>(&shape), pose, &dot, at,
                                  btVector3(1, 0, 0), result)) {
        // Witness 0 belongs to the first shape passed, so the hull must stay first in the call.
        closest = result.witnesses[0];
        distance = result.distance;
    } else {
        // No separation found is taken as the point being inside.
        closest = point;
        distance = 0;
    }
    return true;
}

namespace {

// Walks the mesh's own bounding-volume tree and stops at the first triangle within reach, so a
// large sphere over a large ground costs a few triangles instead of all under its bounds.
bool treeWithin(const btBvhTriangleMeshShape& mesh, const btVector3& point, btScalar radius, bool& answered) {
    // Tells "nothing within reach" apart from "this mesh can't be read here"; in the second case
    // the caller must search another way.
    answered = false;
    btOptimizedBvh* bvh = const_cast<btBvhTriangleMeshShape&>(mesh).getOptimizedBvh();
    if (!bvh || !bvh->isQuantized()) return false;
    const auto& nodes = bvh->getQuantizedNodeArray();
    if (nodes.size() == 0) return false;
    const btStridingMeshInterface* interface = mesh.getMeshInterface();
    if (interface->getNumSubParts() != 1) return false;
    const unsigned char* vertexBase;
    const unsigned char* indexBase;
    int vertexCount, vertexStride, indexStride, faceCount;
    PHY_ScalarType vertexType, indexType;
    interface->getLockedReadOnlyVertexIndexBase(&vertexBase, vertexCount, vertexType, vertexStride,
                                                &indexBase, indexStride, faceCount, indexType, 0);
    // The code below reads raw memory as floats and ints, so other layouts are refused. The lock
    // taken above must be released on this way out too.
    if (vertexType != PHY_FLOAT || indexType != PHY_INTEGER) {
        interface->unLockReadOnlyVertexBase(0);
        return false;
    }
    answered = true;
    btVector3 extent(radius, radius, radius);
    unsigned short lo[3], hi[3];
    // Lower corners round down and upper ones up, so the integer box never loses a triangle the
    // real one touches. Extra leaves it lets in are sorted out by the exact distance test.
    bvh->quantizeWithClamp(lo, point - extent, 0);
    bvh->quantizeWithClamp(hi, point + extent, 1);
    auto corner = [&](int index) {
        const float* v = reinterpret_cast<const float*>(vertexBase + index * vertexStride);
        return btVector3(v[0], v[1], v[2]);
    };
    btScalar radius2 = radius * radius;
    const btQuantizedBvhNode& root = nodes[0];
    // A leaf stores its triangle in the field where an inner node keeps its escape index, so a
    // lone leaf root needs its own count.
    int end = root.isLeafNode() ? 1 : root.getEscapeIndex();
    bool found = false;
    for (int i = 0; i < end && !found;) {
        const btQuantizedBvhNode& node = nodes[i];
        bool overlaps =
            testQuantizedAabbAgainstQuantizedAabb(lo, hi, node.m_quantizedAabbMin, node.m_quantizedAabbMax);
        bool leaf = node.isLeafNode();
        if (leaf && overlaps) {
            const int* tri = reinterpret_cast<const int*>(indexBase + node.getTriangleIndex() * indexStride);
            btVector3 a = corner(tri[0]), b = corner(tri[1]), c = corner(tri[2]);
            found = (closestOnTriangle(point, a, b, c) - point).length2() <= radius2;
        }
        // Nodes lie in depth-first order: one step enters a subtree or passes a leaf, and the
        // escape index jumps a whole subtree. A missed inner node at 4 with escape index 5 leads
        // to 9.
        i += (overlaps || leaf) ? 1 : node.getEscapeIndex();
    }
    interface->unLockReadOnlyVertexBase(0);
    return found;
}

}  // namespace

// Only the surface counts: a point deep inside a closed mesh, farther than the radius from its
// triangles, gives false. A distance of exactly the radius is within.
bool meshWithin(const btCollisionShape& shape, const btTransform& pose, const btVector3& point,
                btScalar radius) {
    if (shape.getShapeType() != TRIANGLE_MESH_SHAPE_PROXYTYPE) return false;
    const auto& mesh = static_cast<const btBvhTriangleMeshShape&>(shape);
    bool answered = false;
    // treeWithin reads vertices without the shape's scaling, so a scaled mesh skips it, leaves
    // answered false and takes the callback route.
    bool found = mesh.getLocalScaling() == btVector3(1, 1, 1) &&
                 treeWithin(mesh, pose.invXform(point), radius, answered);
    if (answered) return found;
    WithinCallback within;
    within.point = pose.invXform(point);
    within.radius2 = radius * radius;
    btVector3 extent(radius, radius, radius);
    // The box reaches past the sphere at its corners, 1.73 away for radius 1, so the callback
    // still measures each triangle it is handed until one is found.
    static_cast<const btConcaveShape&>(shape).processAllTriangles(&within, within.point - extent,
                                                                  within.point + extent);
    return within.found;
}

}  // namespace tobbin

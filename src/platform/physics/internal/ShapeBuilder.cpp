// A collider's Bullet shape, from its numbers and its object's scale. Shapes are kept until the
// numbers or the scale change.

#include <algorithm>

#include "platform/physics/internal/Convert.h"
#include "platform/physics/internal/ObjectTags.h"
#include "platform/physics/internal/PhysicsWorld.h"

namespace tobbin {
namespace {

// Bullet's margin round convex hulls: small, so hulls rest where their vertices say.
constexpr float kHullMargin = 0.01f;
// A box's margin: Bullet's usual 4 cm, but never more than a fifth of its thinnest half-size,
// so a thin board keeps its shape.
constexpr float kBoxMargin = 0.04f;
constexpr float kBoxMarginShare = 0.2f;
// A scale smaller than this on any axis flattens a shape to nothing.
constexpr float kSmallestScale = 1e-9f;

}  // namespace

// On false, the state's shape, built scale and dirty flag stay as they were, so an older shape may
// still be there and callers must go by the result.
bool PhysicsWorld::buildShape(Collider& c, const vec3& scale) {
    ColliderState& s = state(c);
    if (s.shape && !s.shapeDirty && s.builtScale == scale) return true;
    std::string problem;
    Collider::Shape shape = c.shape(problem);
    if (shape.kind == Collider::Shape::Kind::None) {
        if (!problem.empty()) report(c, s.lastProblem, problem + "; it is left out of the physics world");
        return false;
    }
    // NaN compares false with every number and would slip past lessThan, hence the finite test
    // first. Absolute values let mirrored, negative scales through.
    if (!isFinite(scale) || glm::any(glm::lessThan(glm::abs(scale), vec3(kSmallestScale)))) {
        report(c, s.lastProblem,
               str("the object's scale ", formatVec(scale),
                   " flattens it; it is left out of the physics world"));
        return false;
    }
    // Boxes, spheres and capsules look the same mirrored, so they drop the sign; the mesh cases
    // use the signed scale.
    vec3 a = glm::abs(scale);
    std::unique_ptr<btCollisionShape> out;
    switch (shape.kind) {
        case Collider::Shape::Kind::Box: {
            vec3 half = shape.size * 0.5f * a;
            auto box = std::make_unique<btBoxShape>(toBt(half));
            // Half-sizes 0.5, 0.5 and 0.05 give min(0.04, 0.2 * 0.05) = 0.01.
            box->setMargin(std::min(kBoxMargin, kBoxMarginShare * std::min({half.x, half.y, half.z})));
            out = std::move(box);
            break;
        }
        case Collider::Shape::Kind::Sphere:
            // A sphere can't stretch unevenly, so the largest axis wins: radius 0.5 at scale (1,
            // 2, 1) becomes 1.
            out = std::make_unique<btSphereShape>(shape.radius * std::max({a.x, a.y, a.z}));
            break;
        case Collider::Shape::Kind::Capsule: {
            int axis = shape.direction;
            float across = std::max(a[(axis + 1) % 3], a[(axis + 2) % 3]);
            float r = shape.radius * across;
            // The height includes both round ends, but Bullet wants only the straight part: height
            // 2 and radius 0.5 leave 1. Height 1 with radius 1 would give -1, so it stops at 0, a
            // ball.
            float cylinder = std::max(0.0f, shape.height * a[axis] - 2.0f * r);
            if (axis == 0) {
                out = std::make_unique<btCapsuleShapeX>(r, cylinder);
            } else if (axis == 2) {
                out = std::make_unique<btCapsuleShapeZ>(r, cylinder);
            } else {
                out = std::make_unique<btCapsuleShape>(r, cylinder);
            }
            break;
        }
        case Collider::Shape::Kind::ConvexMesh: {
            auto hull = std::make_unique<btConvexHullShape>();
            for (const vec3& v : *shape.vertices)
                hull->addPoint(toBt(v * scale), false);
            hull->recalcLocalAabb();
            hull->optimizeConvexHull();
            hull->setMargin(kHullMargin);
            out = std::move(hull);
            break;
        }
        case Collider::Shape::Kind::TriangleMesh: {
            // The old shape points to the old mesh, which points into the arrays below, so both go
            // before the arrays change.
            s.shape.reset();
            s.mesh.reset();
            s.meshVertices.clear();
            s.meshVertices.reserve(shape.vertices->size() * 3);
            for (const vec3& v : *shape.vertices) {
                vec3 w = v * scale;
                s.meshVertices.insert(s.meshVertices.end(), {w.x, w.y, w.z});
            }
            s.meshIndices = *shape.triangles;
            // Bullet keeps these pointers and copies nothing, so both arrays must stay unmoved
            // while the shape lives.
            s.mesh = std::make_unique<btTriangleIndexVertexArray>(
                static_cast<int>(s.meshIndices.size() / 3), s.meshIndices.data(), 3 * sizeof(int),
                static_cast<int>(shape.vertices->size()), s.meshVertices.data(), 3 * sizeof(btScalar));
            // The flags ask for a quantized tree, built now, which is the form treeWithin reads.
            // With the scale already in the vertices, the shape's own scaling stays 1.
            out = std::make_unique<btBvhTriangleMeshShape>(s.mesh.get(), true, true);
            break;
        }
        case Collider::Shape::Kind::None:
            return false;
    }
    out->setUserPointer(&c);
    s.shape = std::move(out);
    s.builtScale = scale;
    s.shapeDirty = false;
    s.lastProblem.clear();
    return true;
}

}  // namespace tobbin

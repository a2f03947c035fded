/*
 * Keeps a mesh collider's geometry and checks it whenever its shape is asked for. The setters only
 * store and call shapeChanged(), so bad data is accepted at first and reported later through
 * shape()'s problem text.
 */
#include "platform/physics/MeshCollider.h"

#include "platform/core/Registration.h"
#include "platform/physics/internal/Convert.h"

namespace tobbin {

void MeshCollider::setConvex(bool convex) {
    if (convex == convex_) return;
    convex_ = convex;
    shapeChanged();
}

void MeshCollider::setMesh(std::vector<vec3> vertices, std::vector<int> triangles) {
    vertices_ = std::move(vertices);
    triangles_ = std::move(triangles);
    shapeChanged();
}

Collider::Shape MeshCollider::shape(std::string& problem) const {
    for (size_t i = 0; i < vertices_.size(); ++i) {
        if (!isFinite(vertices_[i])) {
            problem = str("vertices.", i, " is not a number");
            return {};
        }
    }
    Shape s;
    // The shape points at the collider's own vectors, so it must not outlive the collider, and a
    // later setMesh changes what it sees.
    s.vertices = &vertices_;
    s.triangles = &triangles_;
    // No geometry yet is not a fault: the collider simply has nothing to touch.
    if (vertices_.empty()) return {};
    // A hull is built round the vertices alone, so the triangle list is not checked on this path.
    if (convex_) {
        if (vertices_.size() < 3) {
            problem = str("a convex mesh needs at least 3 vertices, it has ", vertices_.size());
            return {};
        }
        s.kind = Shape::Kind::ConvexMesh;
        return s;
    }
    if (triangles_.empty() || triangles_.size() % 3 != 0) {
        problem =
            str("triangles has ", triangles_.size(), " entries; a triangle mesh needs three per triangle");
        return {};
    }
    // With 4 vertices the valid indices are 0 to 3; the first entry outside them ends the check.
    for (size_t i = 0; i < triangles_.size(); ++i) {
        if (triangles_[i] < 0 || static_cast<size_t>(triangles_[i]) >= vertices_.size()) {
            problem = str("triangles.", i, " is ", triangles_[i], ", not one of the ", vertices_.size(),
                          " vertices");
            return {};
        }
    }
    s.kind = Shape::Kind::TriangleMesh;
    return s;
}

TOBBIN_REGISTER(MeshCollider) {
    t.base<Collider>();
    t.property<bool>(
        "convex", [](MeshCollider& c) { return c.convex(); },
        [](MeshCollider& c, bool v) { c.setConvex(v); });
    // Each of these two properties replaces one half of the mesh and passes the other back by
    // copy. Between the two writes the indices may not fit the vertices.
    t.property<std::vector<vec3>>(
        "vertices", [](MeshCollider& c) { return c.vertices(); },
        [](MeshCollider& c, std::vector<vec3> v) { c.setMesh(std::move(v), c.triangles()); });
    t.property<std::vector<int>>(
        "triangles", [](MeshCollider& c) { return c.triangles(); },
        [](MeshCollider& c, std::vector<int> v) { c.setMesh(c.vertices(), std::move(v)); });
}

}  // namespace tobbin

#pragma once
// A collider made from triangles: the city's ground and buildings (a triangle mesh, static or
// on a kinematic body) or a convex hull round the vertices (which a moving body may use).
// The geometry is given in the object's local space: in scene data as `vertices` and
// `triangles` (three vertex indices per triangle), or from code through setMesh.

#include <vector>

#include "platform/physics/Collider.h"

namespace tobbin {

class MeshCollider : public Collider {
public:
    bool convex() const { return convex_; }
    void setConvex(bool convex);
    const std::vector<vec3>& vertices() const { return vertices_; }
    const std::vector<int>& triangles() const { return triangles_; }
    void setMesh(std::vector<vec3> vertices, std::vector<int> triangles);

    Shape shape(std::string& problem) const override;

private:
    bool convex_ = false;
    std::vector<vec3> vertices_;
    std::vector<int> triangles_;
};

}  // namespace tobbin

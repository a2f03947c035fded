#pragma once
// Triangle meshes: the generated primitives (box, sphere, cylinder, capsule, plane, quad), meshes
// read from meshes/NAME.json, and dynamic meshes that game code fills each frame (skid marks).
// Triangles wind clockwise seen from the front, like every left-handed mesh of the game.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/Reflection.h"
#include "platform/math/Math.h"

namespace tobbin {

// An axis-aligned box.
struct Bounds {
    vec3 min{0.0f};
    vec3 max{0.0f};

    vec3 center() const { return (min + max) * 0.5f; }
    vec3 extents() const { return (max - min) * 0.5f; }
    bool empty() const { return max.x < min.x; }
    void encapsulate(const vec3& p);
    // The box around this one after a transformation.
    Bounds transformed(const glm::mat4& m) const;
    static Bounds none() { return Bounds{vec3(1e30f), vec3(-1e30f)}; }
};

// A number that no other mesh shares, not even a copy: the GPU keeps its buffers under it.
struct MeshUid {
    uint64_t value;
    MeshUid() : value(next()) {}
    MeshUid(const MeshUid&) : value(next()) {}
    MeshUid& operator=(const MeshUid&) { return *this; }
    static uint64_t next() {
        static uint64_t counter = 0;
        return ++counter;
    }
};

class Mesh {
public:
    Mesh() = default;
    explicit Mesh(std::string name) : name_(std::move(name)) {}

    const std::string& name() const { return name_; }

    // Setting the vertices keeps the other arrays; arrays shorter than the vertices read as
    // defaults (normal up, white, uv 0). Triangles index the vertices.
    void setVertices(std::vector<vec3> v);
    void setNormals(std::vector<vec3> n);
    void setTangents(std::vector<vec4> t);
    void setColors(std::vector<vec4> c);
    void setUv(std::vector<vec2> uv);
    void setTriangles(std::vector<uint32_t> t);
    void clear();
    void recalculateNormals();

    const std::vector<vec3>& vertices() const { return vertices_; }
    const std::vector<vec3>& normals() const { return normals_; }
    const std::vector<vec4>& tangents() const { return tangents_; }
    const std::vector<vec4>& colors() const { return colors_; }
    const std::vector<vec2>& uv() const { return uv_; }
    const std::vector<uint32_t>& triangles() const { return triangles_; }
    Bounds bounds() const;
    uint64_t version() const { return version_; }
    uint64_t uid() const { return uid_.value; }
    // False when a triangle index is out of range (reported once by the renderer).
    bool valid() const;

    // The shared generated primitives: "Cube" (also "Box"), "Sphere", "Cylinder", "Capsule",
    // "Plane", "Quad"; nullptr for other names.
    static std::shared_ptr<Mesh> primitive(std::string_view name);
    // A primitive, or meshes/NAME.json ({"vertices": [x,y,z,...], "triangles": [...], optional
    // "normals", "uv", "colors"}); nullptr (with the error logged) when it cannot be read.
    static std::shared_ptr<Mesh> load(std::string_view name);

private:
    void touch() { ++version_, boundsDirty_ = true; }

    MeshUid uid_;
    std::string name_;
    std::vector<vec3> vertices_, normals_;
    std::vector<vec4> tangents_, colors_;
    std::vector<vec2> uv_;
    std::vector<uint32_t> triangles_;
    uint64_t version_ = 1;
    mutable Bounds bounds_;
    mutable bool boundsDirty_ = true;
};

// A mesh field in scene data: a primitive or data mesh by name.
struct MeshRef {
    std::string name;
    std::shared_ptr<Mesh> mesh;
};

template <>
struct FieldCodec<MeshRef> {
    static std::string kind() { return "mesh name"; }
    static Value get(MeshRef& r) { return r.name.empty() ? Value() : Value(r.name); }
    static void set(MeshRef& f, const Value& v);
    static void load(MeshRef& f, const DataNode& j, LoadContext& ctx);
};

}  // namespace tobbin

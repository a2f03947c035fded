#include "platform/render/Mesh.h"

#include <fstream>
#include <map>

#include "platform/core/Assets.h"
#include "platform/core/Log.h"

namespace tobbin {

void Bounds::encapsulate(const vec3& p) {
    min = glm::min(min, p);
    max = glm::max(max, p);
}

Bounds Bounds::transformed(const glm::mat4& m) const {
    if (empty()) return *this;
    // The box of a transformed box: centre moves, extents spread by the absolute matrix.
    vec3 c = vec3(m * vec4(center(), 1.0f));
    vec3 e = extents();
    vec3 r(0.0f);
    for (int i = 0; i < 3; ++i) {
        for (int k = 0; k < 3; ++k)
            r[i] += std::abs(m[k][i]) * e[k];
    }
    return Bounds{c - r, c + r};
}

void Mesh::setVertices(std::vector<vec3> v) {
    vertices_ = std::move(v);
    touch();
}
void Mesh::setNormals(std::vector<vec3> n) {
    normals_ = std::move(n);
    touch();
}
void Mesh::setTangents(std::vector<vec4> t) {
    tangents_ = std::move(t);
    touch();
}
void Mesh::setColors(std::vector<vec4> c) {
    colors_ = std::move(c);
    touch();
}
void Mesh::setUv(std::vector<vec2> uv) {
    uv_ = std::move(uv);
    touch();
}
void Mesh::setTriangles(std::vector<uint32_t> t) {
    triangles_ = std::move(t);
    touch();
}
void Mesh::clear() {
    vertices_.clear();
    normals_.clear();
    tangents_.clear();
    colors_.clear();
    uv_.clear();
    triangles_.clear();
    touch();
}

void Mesh::recalculateNormals() {
    std::vector<vec3> n(vertices_.size(), vec3(0.0f));
    for (size_t i = 0; i + 2 < triangles_.size(); i += 3) {
        uint32_t a = triangles_[i], b = triangles_[i + 1], c = triangles_[i + 2];
        if (a >= n.size() || b >= n.size() || c >= n.size()) continue;
        // Clockwise front faces in a left-handed world: (b - a) x (c - a) points out.
        vec3 f = glm::cross(vertices_[b] - vertices_[a], vertices_[c] - vertices_[a]);
        n[a] += f, n[b] += f, n[c] += f;
    }
    for (auto& v : n)
        v = glm::length(v) > 0 ? glm::normalize(v) : vec3(0, 1, 0);
    setNormals(std::move(n));
}

Bounds Mesh::bounds() const {
    if (boundsDirty_) {
        bounds_ = Bounds::none();
        for (auto& v : vertices_)
            bounds_.encapsulate(v);
        boundsDirty_ = false;
    }
    return bounds_;
}

bool Mesh::valid() const {
    for (uint32_t i : triangles_) {
        if (i >= vertices_.size()) return false;
    }
    return triangles_.size() % 3 == 0;
}

namespace {

struct Builder {
    std::vector<vec3> v, n;
    std::vector<vec2> uv;
    std::vector<uint32_t> t;

    uint32_t add(vec3 p, vec3 normal, vec2 texcoord) {
        v.push_back(p), n.push_back(normal), uv.push_back(texcoord);
        return static_cast<uint32_t>(v.size() - 1);
    }
    // A quad a b c d, clockwise seen from the side its normal faces.
    void quad(uint32_t a, uint32_t b, uint32_t c, uint32_t d) { t.insert(t.end(), {a, b, c, a, c, d}); }
    std::shared_ptr<Mesh> finish(std::string name) {
        auto m = std::make_shared<Mesh>(std::move(name));
        m->setVertices(std::move(v));
        m->setNormals(std::move(n));
        m->setUv(std::move(uv));
        m->setTriangles(std::move(t));
        return m;
    }
};

std::shared_ptr<Mesh> makeCube() {
    Builder b;
    // Each face: normal, and two in-plane axes chosen so that (u, v, n) winds clockwise from outside.
    const vec3 normals[6] = {{1, 0, 0}, {-1, 0, 0}, {0, 1, 0}, {0, -1, 0}, {0, 0, 1}, {0, 0, -1}};
    for (const vec3& n : normals) {
        vec3 up = std::abs(n.y) > 0.5f ? vec3(0, 0, 1) : vec3(0, 1, 0);
        vec3 right = glm::cross(n, up);  // seen from outside, to the right (left-handed)
        vec3 c = n * 0.5f;
        uint32_t a = b.add(c - right * 0.5f - up * 0.5f, n, {0, 0});
        uint32_t bb = b.add(c - right * 0.5f + up * 0.5f, n, {0, 1});
        uint32_t cc = b.add(c + right * 0.5f + up * 0.5f, n, {1, 1});
        uint32_t d = b.add(c + right * 0.5f - up * 0.5f, n, {1, 0});
        b.quad(a, bb, cc, d);
    }
    return b.finish("Cube");
}

// A surface of revolution around y from a profile of (radius, height) points with normals.
void lathe(Builder& b, const std::vector<std::pair<vec2, vec2>>& profile, int segments, float v0, float v1) {
    uint32_t base = static_cast<uint32_t>(b.v.size());
    for (size_t i = 0; i < profile.size(); ++i) {
        auto [p, pn] = profile[i];
        float v = v0 + (v1 - v0) * static_cast<float>(i) / static_cast<float>(profile.size() - 1);
        for (int s = 0; s <= segments; ++s) {
            float a = 2.0f * kPi * static_cast<float>(s) / static_cast<float>(segments);
            vec3 dir(std::sin(a), 0, std::cos(a));
            b.add(vec3(dir.x * p.x, p.y, dir.z * p.x), glm::normalize(vec3(dir.x * pn.x, pn.y, dir.z * pn.x)),
                  {static_cast<float>(s) / static_cast<float>(segments), v});
        }
    }
    uint32_t row = static_cast<uint32_t>(segments + 1);
    for (size_t i = 0; i + 1 < profile.size(); ++i) {
        for (int s = 0; s < segments; ++s) {
            uint32_t a = base + static_cast<uint32_t>(i) * row + s;
            // Around, then up the profile: clockwise seen from outside.
            b.quad(a, a + 1, a + row + 1, a + row);
        }
    }
}

void disc(Builder& b, float y, float r, bool up, int segments) {
    vec3 n(0, up ? 1.0f : -1.0f, 0);
    uint32_t c = b.add({0, y, 0}, n, {0.5f, 0.5f});
    uint32_t first = static_cast<uint32_t>(b.v.size());
    for (int s = 0; s <= segments; ++s) {
        float a = 2.0f * kPi * static_cast<float>(s) / static_cast<float>(segments);
        b.add({std::sin(a) * r, y, std::cos(a) * r}, n,
              {0.5f + 0.5f * std::sin(a), 0.5f + 0.5f * std::cos(a)});
    }
    for (int s = 0; s < segments; ++s) {
        uint32_t p = first + s, q = first + s + 1;
        if (up)
            b.t.insert(b.t.end(), {c, p, q});
        else
            b.t.insert(b.t.end(), {c, q, p});
    }
}

std::shared_ptr<Mesh> makeSphere() {
    Builder b;
    std::vector<std::pair<vec2, vec2>> profile;
    const int rings = 16;
    for (int i = 0; i <= rings; ++i) {
        float a = -kPi / 2 + kPi * static_cast<float>(i) / rings;
        vec2 n(std::cos(a), std::sin(a));
        profile.push_back({n * 0.5f, n});
    }
    lathe(b, profile, 24, 0, 1);
    return b.finish("Sphere");
}

std::shared_ptr<Mesh> makeCylinder() {
    Builder b;
    lathe(b, {{{0.5f, -1.0f}, {1, 0}}, {{0.5f, 1.0f}, {1, 0}}}, 24, 0, 1);
    disc(b, 1.0f, 0.5f, true, 24);
    disc(b, -1.0f, 0.5f, false, 24);
    return b.finish("Cylinder");
}

std::shared_ptr<Mesh> makeCapsule() {
    Builder b;
    std::vector<std::pair<vec2, vec2>> profile;
    const int half = 8;
    for (int i = 0; i <= half; ++i) {
        float a = -kPi / 2 + kPi / 2 * static_cast<float>(i) / half;
        vec2 n(std::cos(a), std::sin(a));
        profile.push_back({n * 0.5f + vec2(0, -0.5f), n});
    }
    for (int i = 0; i <= half; ++i) {
        float a = kPi / 2 * static_cast<float>(i) / half;
        vec2 n(std::cos(a), std::sin(a));
        profile.push_back({n * 0.5f + vec2(0, 0.5f), n});
    }
    lathe(b, profile, 24, 0, 1);
    return b.finish("Capsule");
}

std::shared_ptr<Mesh> makePlane() {
    Builder b;
    const int cells = 10;
    for (int z = 0; z <= cells; ++z) {
        for (int x = 0; x <= cells; ++x) {
            b.add({-5.0f + x, 0, -5.0f + z}, {0, 1, 0}, {x / 10.0f, z / 10.0f});
        }
    }
    for (int z = 0; z < cells; ++z) {
        for (int x = 0; x < cells; ++x) {
            uint32_t a = z * (cells + 1) + x;
            b.quad(a, a + cells + 1, a + cells + 2, a + 1);
        }
    }
    return b.finish("Plane");
}

std::shared_ptr<Mesh> makeQuad() {
    Builder b;
    // Faces -z, towards a camera that looks along +z at it.
    vec3 n(0, 0, -1);
    uint32_t a = b.add({-0.5f, -0.5f, 0}, n, {0, 0});
    uint32_t c = b.add({-0.5f, 0.5f, 0}, n, {0, 1});
    uint32_t d = b.add({0.5f, 0.5f, 0}, n, {1, 1});
    uint32_t e = b.add({0.5f, -0.5f, 0}, n, {1, 0});
    b.quad(a, c, d, e);
    return b.finish("Quad");
}

}  // namespace

std::shared_ptr<Mesh> Mesh::primitive(std::string_view name) {
    static std::map<std::string, std::shared_ptr<Mesh>, std::less<>> made;
    if (auto it = made.find(name); it != made.end()) return it->second;
    std::shared_ptr<Mesh> m;
    if (name == "Cube" || name == "Box")
        m = makeCube();
    else if (name == "Sphere")
        m = makeSphere();
    else if (name == "Cylinder")
        m = makeCylinder();
    else if (name == "Capsule")
        m = makeCapsule();
    else if (name == "Plane")
        m = makePlane();
    else if (name == "Quad")
        m = makeQuad();
    else
        return nullptr;
    made.emplace(std::string(name), m);
    return m;
}

std::shared_ptr<Mesh> Mesh::load(std::string_view name) {
    if (auto p = primitive(name)) return p;
    static std::map<std::string, std::weak_ptr<Mesh>, std::less<>> cache;
    std::string key = Assets::root().string() + "|" + std::string(name);
    if (auto it = cache.find(key); it != cache.end()) {
        if (auto m = it->second.lock()) return m;
    }
    if (!Assets::isSafeName(name)) return nullptr;
    auto file = Assets::root() / "meshes" / (std::string(name) + ".json");
    std::ifstream in(file);
    if (!in) return nullptr;
    try {
        DataDocument doc = DataDocument::read(file.string());
        DataNode j = doc.root();
        auto floats = [&](const char* key, size_t per) {
            std::vector<float> f;
            DataNode list = j[key];
            if (list.exists() && !list.isList())
                throw std::invalid_argument(std::string("\"") + key + "\" is not a list of numbers");
            for (size_t i = 0; i < list.size(); ++i)
                f.push_back(static_cast<float>(list[i].asNumber()));
            if (f.size() % per)
                throw std::invalid_argument(std::string("\"") + key + "\" is not a whole number of items");
            return f;
        };
        auto v = floats("vertices", 3), n = floats("normals", 3), uv = floats("uv", 2),
             c = floats("colors", 4);
        auto m = std::make_shared<Mesh>(std::string(name));
        std::vector<vec3> vv, nn;
        std::vector<vec2> uu;
        std::vector<vec4> cc;
        for (size_t i = 0; i < v.size(); i += 3)
            vv.emplace_back(v[i], v[i + 1], v[i + 2]);
        for (size_t i = 0; i < n.size(); i += 3)
            nn.emplace_back(n[i], n[i + 1], n[i + 2]);
        for (size_t i = 0; i < uv.size(); i += 2)
            uu.emplace_back(uv[i], uv[i + 1]);
        for (size_t i = 0; i < c.size(); i += 4)
            cc.emplace_back(c[i], c[i + 1], c[i + 2], c[i + 3]);
        m->setVertices(std::move(vv));
        m->setUv(std::move(uu));
        m->setColors(std::move(cc));
        DataNode triangles = j["triangles"];
        if (!triangles.isList()) throw std::invalid_argument("\"triangles\" is not a list of vertex numbers");
        std::vector<uint32_t> tt;
        tt.reserve(triangles.size());
        for (size_t i = 0; i < triangles.size(); ++i) {
            long long index = triangles[i].asInteger();
            if (index < 0 || index > UINT32_MAX) throw std::invalid_argument("a triangle names a vertex that does not exist");
            tt.push_back(static_cast<uint32_t>(index));
        }
        m->setTriangles(std::move(tt));
        if (!m->valid()) throw std::invalid_argument("a triangle names a vertex that does not exist");
        if (nn.empty())
            m->recalculateNormals();
        else
            m->setNormals(std::move(nn));
        cache[key] = m;
        return m;
    } catch (const std::exception& e) {
        Log::error(str(file.string(), ": the mesh cannot be read: ", e.what()));
        return nullptr;
    }
}

void FieldCodec<MeshRef>::set(MeshRef& f, const Value& v) {
    if (v.isNull() || v.toStr().empty() || v.toStr() == "null") {
        f = MeshRef();
        return;
    }
    auto m = Mesh::load(v.toStr());
    if (!m) throw std::invalid_argument("no mesh named '" + v.toStr() + "'");
    f = MeshRef{v.toStr(), m};
}

void FieldCodec<MeshRef>::load(MeshRef& f, const DataNode& j, LoadContext& ctx) {
    if (j.isNull()) {
        f = MeshRef();
        return;
    }
    if (!j.isString()) ctx.fail("expected a mesh name, got " + j.kindName());
    std::string name = j.asString();
    f = MeshRef{name, Mesh::load(name)};
    if (!f.mesh) {
        Log::error(str(ctx.where(), ": no mesh '", name, "' (not a primitive, no meshes/", name,
                       ".json); nothing is drawn"));
    }
}

}  // namespace tobbin

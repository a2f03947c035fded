/*
 * Holds mesh data, generates the built-in shapes and loads meshes from JSON. Mesh::load tries a
 * primitive first, then a cache of meshes still in use, then the file. File text goes through a
 * fast reader for the plain shape and, when that declines, through the general JSON reader; both
 * fill the same flat number lists, which are then grouped into vectors, checked and moved into a
 * Mesh. Front faces wind clockwise in a left-handed world, and the shape builders and computed
 * normals all depend on that.
 */
#include "platform/render/Mesh.h"

#include <charconv>
#include <cmath>
#include <iterator>
#include <map>
#include <optional>

#include "platform/core/AssetFile.h"
#include "platform/core/Assets.h"
#include "platform/core/Log.h"

namespace tobbin {

// Grows the box one point at a time; callers start from Bounds::none().
void Bounds::encapsulate(const vec3& p) {
    min = glm::min(min, p);
    max = glm::max(max, p);
}

Bounds Bounds::transformed(const glm::mat4& m) const {
    if (empty()) return *this;
    // The box of a transformed box: centre moves, extents spread by the absolute matrix.
    vec3 c = vec3(m * vec4(center(), 1.0f));
    vec3 e = extents();
    // Each world axis adds up what every local extent contributes to it, signs dropped so that
    // nothing cancels. Extents (1, 2, 3) turned 90 degrees about y become (3, 2, 1). At other
    // angles the result encloses the turned box and can be larger than the shape needs.
    vec3 r(0.0f);
    for (int i = 0; i < 3; ++i) {
        for (int k = 0; k < 3; ++k)
            r[i] += std::abs(m[k][i]) * e[k];
    }
    return Bounds{c - r, c + r};
}

// The list is taken by value and moved in, so a caller that hands over a temporary pays for no
// copy. The setters do not compare the lists with each other; valid() checks the triangles once
// everything is set.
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

// Gives each vertex the blended direction of the triangles that use it. Triangles that share a
// vertex are shaded smoothly across it, so a hard edge needs separate vertices at the same place.
void Mesh::recalculateNormals() {
    std::vector<vec3> n(vertices_.size(), vec3(0.0f));
    // Written as i + 2 so that an empty list or one or two leftover indices are passed over.
    for (size_t i = 0; i + 2 < triangles_.size(); i += 3) {
        uint32_t a = triangles_[i], b = triangles_[i + 1], c = triangles_[i + 2];
        if (a >= n.size() || b >= n.size() || c >= n.size()) continue;
        // Clockwise front faces in a left-handed world: (b - a) x (c - a) points out.
        vec3 f = glm::cross(vertices_[b] - vertices_[a], vertices_[c] - vertices_[a]);
        // The cross product is left at its full length, twice the triangle's area, so a triangle
        // of area 3 pulls a shared normal three times as hard as one of area 1.
        n[a] += f, n[b] += f, n[c] += f;
    }
    // A vertex without a usable triangle has a zero sum, which cannot be normalised, so it points
    // up.
    for (auto& v : n)
        v = glm::length(v) > 0 ? glm::normalize(v) : vec3(0, 1, 0);
    setNormals(std::move(n));
}

// Walks the vertices only while boundsDirty_ is set and otherwise returns the stored box. Vertices
// that no triangle uses count too.
Bounds Mesh::bounds() const {
    if (boundsDirty_) {
        bounds_ = Bounds::none();
        for (auto& v : vertices_)
            bounds_.encapsulate(v);
        boundsDirty_ = false;
    }
    return bounds_;
}

// Every index must name a vertex and the indices must come in threes; a mesh without triangles
// passes.
bool Mesh::valid() const {
    for (uint32_t i : triangles_) {
        if (i >= vertices_.size()) return false;
    }
    return triangles_.size() % 3 == 0;
}

namespace {

// Collects a shape's vertices and triangles before they become a Mesh. The three vertex lists grow
// together in add, so one index fits them all.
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
    // Moves the lists out, so a Builder is good for one mesh.
    std::shared_ptr<Mesh> finish(std::string name) {
        auto m = std::make_shared<Mesh>(std::move(name));
        m->setVertices(std::move(v));
        m->setNormals(std::move(n));
        m->setUv(std::move(uv));
        m->setTriangles(std::move(t));
        return m;
    }
};

// Corners are not shared between faces, since each face needs its own normal: 6 faces of 4 give 24
// vertices.
std::shared_ptr<Mesh> makeCube() {
    Builder b;
    // Each face: normal, and two in-plane axes chosen so that (u, v, n) winds clockwise from outside.
    const vec3 normals[6] = {{1, 0, 0}, {-1, 0, 0}, {0, 1, 0}, {0, -1, 0}, {0, 0, 1}, {0, 0, -1}};
    for (const vec3& n : normals) {
        // The top and bottom faces are parallel to y, where the cross product below would be zero,
        // so they take z as their up axis.
        vec3 up = std::abs(n.y) > 0.5f ? vec3(0, 0, 1) : vec3(0, 1, 0);
        // For the face (0, 0, -1) with up (0, 1, 0) this gives (1, 0, 0), so its first corner is
        // (-0.5, -0.5, -0.5).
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
    // Indices start after what the builder already holds, so several parts can go into one mesh.
    uint32_t base = static_cast<uint32_t>(b.v.size());
    for (size_t i = 0; i < profile.size(); ++i) {
        auto [p, pn] = profile[i];
        // Needs at least two profile points, or this divides by zero. They must run from bottom to
        // top, or the faces would wind inwards.
        float v = v0 + (v1 - v0) * static_cast<float>(i) / static_cast<float>(profile.size() - 1);
        // The last column repeats the first position so that u can reach 1 there; sharing one
        // vertex would squeeze the whole texture backwards into the last segment.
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
            // With 24 segments a row has 25 vertices, so i = 1, s = 2 gives the quad 27, 28, 53,
            // 52 counted from base.
            uint32_t a = base + static_cast<uint32_t>(i) * row + s;
            // Around, then up the profile: clockwise seen from outside.
            b.quad(a, a + 1, a + row + 1, a + row);
        }
    }
}

// A fan around a centre vertex. It has its own rim vertices, since a cap's normals differ from
// those of the side it closes.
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
        // Growing angles run from +z to +x, clockwise seen from above; the underside swaps two
        // corners to face down.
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
        // From -90 to 90 degrees in 17 rows. The unit vector is the normal and, halved, the
        // position: row 8 has angle 0, radius 0.5 and height 0.
        float a = -kPi / 2 + kPi * static_cast<float>(i) / rings;
        vec2 n(std::cos(a), std::sin(a));
        profile.push_back({n * 0.5f, n});
    }
    lathe(b, profile, 24, 0, 1);
    return b.finish("Sphere");
}

std::shared_ptr<Mesh> makeCylinder() {
    Builder b;
    // Two rows make the wall, with level normals, radius 0.5 and height 2.
    lathe(b, {{{0.5f, -1.0f}, {1, 0}}, {{0.5f, 1.0f}, {1, 0}}}, 24, 0, 1);
    disc(b, 1.0f, 0.5f, true, 24);
    disc(b, -1.0f, 0.5f, false, 24);
    return b.finish("Cylinder");
}

// Two half spheres of radius 0.5 moved 0.5 down and up, 2 high in all. The equator appears in
// both, at heights -0.5 and 0.5, and the quads between those two rows form the straight wall.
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

// A flat 10 by 10 square of one-unit cells: 121 vertices and 200 triangles, with the texture laid
// once over the whole.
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
            // A row holds 11 vertices, so the first cell is the quad 0, 11, 12, 1, which faces up.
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

// Each name is built on first use and kept until the program ends. Everyone who asks gets the same
// Mesh, so changing it changes it for all of them.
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
    // Stored under the name asked for, so Cube and Box are two meshes of the same shape.
    made.emplace(std::string(name), m);
    return m;
}

namespace {

// A mesh file's lists of numbers, by key.
struct MeshArrays {
    std::vector<float> vertices, normals, uv, colors;
    std::vector<long long> triangles;
    bool hasTriangles = false;
};

// Mesh files are one object of lists of plain numbers, the city's road markings alone about a
// megabyte of them: this reads exactly that shape with from_chars, without building a document.
// Anything else (another kind of value, a key twice, exotic numbers, a syntax error) gives
// nothing, and the file goes through the general reader, which explains what is wrong.
class MeshArrayReader {
public:
    // Keeps pointers into the text, which must outlive the reader.
    explicit MeshArrayReader(std::string_view text) : p_(text.data()), end_(text.data() + text.size()) {}

    std::optional<MeshArrays> read() {
        MeshArrays out;
        bool seen[5] = {};
        if (!take('{')) return std::nullopt;
        // An empty object is accepted here without triangles; Mesh::load then hands it to the
        // general reader.
        if (peek() == '}') return finish(out);
        for (;;) {
            std::string_view key;
            if (!readKey(key) || !take(':')) return std::nullopt;
            int slot = key == "vertices" ? 0 : key == "normals" ? 1 : key == "uv" ? 2 : key == "colors" ? 3
                     : key == "triangles" ? 4 : -1;
            // An unknown key makes the whole fast read give up, even when the rest is plain.
            if (slot < 0 || seen[slot]) return std::nullopt;
            seen[slot] = true;
            bool ok = slot == 4 ? readIntegers(out.triangles)
                                : readFloats(slot == 0 ? out.vertices : slot == 1 ? out.normals
                                                     : slot == 2 ? out.uv : out.colors);
            if (!ok) return std::nullopt;
            if (slot == 4) out.hasTriangles = true;
            // After a comma the loop demands another key, so a trailing comma is declined.
            if (take(',')) continue;
            if (take('}')) return finish(out);
            return std::nullopt;
        }
    }

private:
    std::optional<MeshArrays> finish(MeshArrays& out) {
        skipSpace();
        // Only white space may follow the closing brace.
        if (p_ != end_) return std::nullopt;
        return std::move(out);
    }
    void skipSpace() {
        while (p_ != end_ && (*p_ == ' ' || *p_ == '\n' || *p_ == '\r' || *p_ == '\t'))
            ++p_;
    }
    char peek() {
        skipSpace();
        // The end of the text reads as a zero character, which matches none of the marks that take
        // is asked for.
        return p_ != end_ ? *p_ : '\0';
    }
    bool take(char c) {
        if (peek() != c) return false;
        ++p_;
        return true;
    }
    bool readKey(std::string_view& key) {
        if (!take('"')) return false;
        const char* begin = p_;
        while (p_ != end_ && *p_ != '"') {
            if (*p_ == '\\') return false;  // escapes: the general reader
            ++p_;
        }
        if (p_ == end_) return false;
        // A view into the text, not a copy.
        key = std::string_view(begin, static_cast<size_t>(p_ - begin));
        ++p_;
        return true;
    }
    // A JSON number's characters: from_chars alone would also take "inf", "nan" or hex.
    bool numberStart() const {
        return p_ != end_ && (*p_ == '-' || (*p_ >= '0' && *p_ <= '9'));
    }
    // Reads a bracketed list, with parse taking one value at p_ and moving p_ past it. An empty
    // list is fine, but a comma must be followed by a number, so [1,] is declined.
    template <class T, class Parse>
    bool readList(std::vector<T>& out, Parse parse) {
        if (!take('[')) return false;
        if (take(']')) return true;
        for (;;) {
            skipSpace();
            if (!numberStart()) return false;
            T value{};
            if (!parse(value)) return false;
            out.push_back(value);
            if (take(',')) continue;
            return take(']');
        }
    }
    bool readFloats(std::vector<float>& out) {
        return readList(out, [this](float& v) {
            auto [next, ec] = std::from_chars(p_, end_, v);
            // The start check lets "-inf" through to from_chars; it is turned away here, as is a
            // number too large for a float.
            if (ec != std::errc() || !std::isfinite(v)) return false;
            p_ = next;
            return true;
        });
    }
    bool readIntegers(std::vector<long long>& out) {
        return readList(out, [this](long long& v) {
            auto [next, ec] = std::from_chars(p_, end_, v);
            if (ec != std::errc()) return false;
            // For 3.5 the integer parse stops at the point, and the check after this declines the
            // file.
            p_ = next;
            // "3.0" or "3e1" are numbers the general reader judges.
            return p_ == end_ || (*p_ != '.' && *p_ != 'e' && *p_ != 'E');
        });
    }

    const char* p_;
    const char* end_;
};

// The general reader: any JSON, with its errors explained.
MeshArrays readMeshDocument(const std::string& path, std::string_view text) {
    DataDocument doc = DataDocument::parse(text, path);
    DataNode j = doc.root();
    MeshArrays out;
    // Only a value that is present and not a list is refused; these four keys may be left out,
    // while triangles may not.
    auto floats = [&](const char* key, std::vector<float>& f) {
        DataNode list = j[key];
        if (list.exists() && !list.isList())
            throw std::invalid_argument(std::string("\"") + key + "\" is not a list of numbers");
        size_t count = list.size();
        f.reserve(count);
        for (size_t i = 0; i < count; ++i)
            f.push_back(static_cast<float>(list[i].asNumber()));
    };
    floats("vertices", out.vertices);
    floats("normals", out.normals);
    floats("uv", out.uv);
    floats("colors", out.colors);
    DataNode triangles = j["triangles"];
    if (!triangles.isList()) throw std::invalid_argument("\"triangles\" is not a list of vertex numbers");
    size_t count = triangles.size();
    out.triangles.reserve(count);
    for (size_t i = 0; i < count; ++i)
        out.triangles.push_back(triangles[i].asInteger());
    out.hasTriangles = true;
    return out;
}

template <class V>
std::vector<V> grouped(const std::vector<float>& f, const char* key) {
    // A vec3 takes 3 floats, so 6 numbers make 2 items and 7 throw.
    constexpr size_t per = sizeof(V) / sizeof(float);
    if (f.size() % per)
        throw std::invalid_argument(std::string("\"") + key + "\" is not a whole number of items");
    std::vector<V> out(f.size() / per);
    for (size_t i = 0; i < out.size(); ++i)
        for (size_t k = 0; k < per; ++k)
            out[i][static_cast<int>(k)] = f[i * per + k];
    return out;
}

}  // namespace

// A primitive's name wins over a mesh file of the same name.
std::shared_ptr<Mesh> Mesh::load(std::string_view name) {
    if (auto p = primitive(name)) return p;
    // Weak pointers let a mesh go once its last user drops it; the next load then reads the file
    // again.
    static std::map<std::string, std::weak_ptr<Mesh>, std::less<>> cache;
    std::string key = Assets::root().string() + "|" + std::string(name);
    if (auto it = cache.find(key); it != cache.end()) {
        if (auto m = it->second.lock()) return m;
    }
    if (!Assets::isSafeName(name)) return nullptr;
    auto file = Assets::root() / "meshes" / (std::string(name) + ".json");
    std::optional<std::string> read = readAsset(file);
    if (!read) return nullptr;
    try {
        std::string& text = *read;
        std::optional<MeshArrays> fast = MeshArrayReader(text).read();
        if (fast && !fast->hasTriangles) fast.reset();  // the general reader says what is missing
        MeshArrays a = fast ? std::move(*fast) : readMeshDocument(file.string(), text);
        auto m = std::make_shared<Mesh>(std::string(name));
        // Grouped first but set last, because missing normals can only be worked out once the
        // vertices and triangles are in place.
        auto nn = grouped<vec3>(a.normals, "normals");
        m->setVertices(grouped<vec3>(a.vertices, "vertices"));
        m->setUv(grouped<vec2>(a.uv, "uv"));
        m->setColors(grouped<vec4>(a.colors, "colors"));
        std::vector<uint32_t> tt;
        tt.reserve(a.triangles.size());
        for (long long index : a.triangles) {
            // Checked before the narrowing: 4294967296 would wrap to 0 and then pass as a real
            // vertex.
            if (index < 0 || index > UINT32_MAX) throw std::invalid_argument("a triangle names a vertex that does not exist");
            tt.push_back(static_cast<uint32_t>(index));
        }
        m->setTriangles(std::move(tt));
        if (!m->valid()) throw std::invalid_argument("a triangle names a vertex that does not exist");
        if (nn.empty())
            m->recalculateNormals();
        else
            m->setNormals(std::move(nn));
        // Reached only when every check has passed, so a failed file is not remembered and is
        // tried again on the next load.
        cache[key] = m;
        return m;
    } catch (const std::exception& e) {
        Log::error(str(file.string(), ": the mesh cannot be read: ", e.what()));
        return nullptr;
    }
}

// Null or an empty name clears the reference. An unknown name throws before f is changed.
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
    // The name is kept even when no mesh is found, and loading goes on after the logged error,
    // where set would throw.
    f = MeshRef{name, Mesh::load(name)};
    if (!f.mesh) {
        Log::error(str(ctx.where(), ": no mesh '", name, "' (not a primitive, no meshes/", name,
                       ".json); nothing is drawn"));
    }
}

}  // namespace tobbin

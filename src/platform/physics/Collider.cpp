/*
 * Passes a collider's changes on to PhysicsWorld and turns the shape a subclass describes into
 * world-space triangles. Enabling, disabling and the setters report to the world, while
 * isInWorld() and attachedRigidbody() only read the record in state_. appendTriangles() needs no
 * physics object: it asks shape() for the numbers, builds a local mesh and moves it through the
 * object's transform.
 */
#include "platform/physics/Collider.h"

#include <cmath>

#include "platform/core/Registration.h"
#include "platform/physics/Rigidbody.h"
#include "platform/physics/internal/Convert.h"
#include "platform/physics/internal/PhysicsWorld.h"

namespace tobbin {
namespace {

// Box corners and the faces between them, wound so that (b - a) × (c - a) points outwards.
constexpr int kBoxFaces[12][3] = {{0, 2, 1}, {1, 2, 3}, {4, 5, 6}, {5, 7, 6}, {0, 1, 4}, {1, 5, 4},
                                  {2, 6, 3}, {3, 6, 7}, {0, 4, 2}, {2, 4, 6}, {1, 3, 5}, {3, 7, 5}};

// A ball or a capsule as a latitude-longitude mesh: `half` pulls the two hemispheres apart along
// the axis.
void appendRound(std::vector<vec3>& out, std::vector<int>& tris, float radius, float half, int axis) {
    // Eight rows of ten points make 80 vertices, and the seven bands between them 140 triangles.
    constexpr int kRings = 6, kSegments = 10;
    int base = static_cast<int>(out.size());
    auto point = [&](float up, float around, float r) {
        // The returns below turn the coordinates in a cycle instead of swapping two of them, which
        // would mirror the mesh and turn its faces inwards.
        vec3 p(std::cos(around) * r, up, std::sin(around) * r);
        // Lay the y-axis shape along the wanted axis.
        if (axis == 0) return vec3(p.y, p.z, p.x);
        if (axis == 2) return vec3(p.z, p.x, p.y);
        return p;
    };
    // Rows of points from pole to pole; the equator appears twice, once per hemisphere, so the
    // band between them is the capsule's straight part.
    constexpr int kRows = kRings + 2;
    for (int i = 0; i < kRows; ++i) {
        bool lower = i <= kRings / 2;
        // Rows 0 to 3 run from -90 to 0 degrees and rows 4 to 7 from 0 to 90. With half 0.5, rows
        // 3 and 4 are both equators, at y -0.5 and 0.5.
        float lat = kPi * (static_cast<float>(lower ? i : i - 1) / kRings - 0.5f);
        float y = std::sin(lat) * radius + (lower ? -half : half);
        float r = std::cos(lat) * radius;
        for (int j = 0; j < kSegments; ++j)
            out.push_back(point(y, 2.0f * kPi * j / kSegments, r));
    }
    for (int i = 0; i + 1 < kRows; ++i) {
        for (int j = 0; j < kSegments; ++j) {
            // The remainder closes the ring: after segment 9 comes segment 0 of the same row.
            int a = base + i * kSegments + j, b = base + i * kSegments + (j + 1) % kSegments;
            int c = a + kSegments, d = b + kSegments;
            tris.insert(tris.end(), {a, c, b, b, c, d});
        }
    }
}

}  // namespace

Collider::Collider() : state_(std::make_unique<ColliderState>()) {}

Collider::~Collider() {
    // The call is skipped when the state shows nothing that the world would have to let go.
    if (state_->live || state_->object || state_->owner) PhysicsWorld::get().forget(*this);
}

void Collider::setIsTrigger(bool trigger) {
    if (isTrigger_ == trigger) return;
    isTrigger_ = trigger;
    PhysicsWorld::get().colliderChanged(*this);
}

void Collider::setCenter(const vec3& center) {
    if (center_ == center) return;
    // A NaN center never equals the old one, so it gets past the comparison above and is caught
    // here.
    if (!isFinite(center)) {
        Log::error(str(describe(), ": center is not a number; it stays where it was"));
        return;
    }
    center_ = center;
    PhysicsWorld::get().colliderChanged(*this);
}

void Collider::shapeChanged() {
    PhysicsWorld::get().colliderChanged(*this);
}

Rigidbody* Collider::attachedRigidbody() const {
    return state_->owner;
}

bool Collider::isInWorld() const {
    const ColliderState& s = *state_;
    switch (s.role) {
        case ColliderRole::Static:
        case ColliderRole::Follower:
            return s.object != nullptr;
        // These two roles are judged by their body: they are in the world exactly when it is.
        case ColliderRole::Solid:
        case ColliderRole::Wheel:
            return s.owner && PhysicsWorld::state(*s.owner).inWorld;
        case ColliderRole::None:
            return false;
    }
    return false;
}

vec3 Collider::closestPoint(const vec3& point) const {
    return PhysicsWorld::get().closestPoint(*this, point);
}

void Collider::onEnable() {
    PhysicsWorld::get().colliderEnabled(*this);
}

void Collider::onDisable() {
    PhysicsWorld::get().colliderDisabled(*this);
}

void Collider::appendTriangles(std::vector<vec3>& vertices, std::vector<int>& indices) const {
    std::string problem;
    // The problem text is dropped here; a shape that cannot be built just adds no triangles.
    Shape s = shape(problem);
    std::vector<vec3> local;
    std::vector<int> tris;
    switch (s.kind) {
        case Shape::Kind::None:
            return;
        case Shape::Kind::Box: {
            vec3 h = s.size * 0.5f;
            // The bits of i pick the signs, in the numbering kBoxFaces relies on: corner 5 is +x,
            // -y, +z.
            for (int i = 0; i < 8; ++i) {
                local.push_back(vec3(i & 1 ? h.x : -h.x, i & 2 ? h.y : -h.y, i & 4 ? h.z : -h.z));
            }
            for (const auto& f : kBoxFaces)
                tris.insert(tris.end(), {f[0], f[1], f[2]});
            break;
        }
        case Shape::Kind::Sphere:
            appendRound(local, tris, s.radius, 0.0f, 1);
            break;
        case Shape::Kind::Capsule:
            // Half the straight part: height 2 and radius 0.5 give 0.5, while height 0.6 would
            // give -0.2 and is held at 0, a ball.
            appendRound(local, tris, s.radius, std::max(0.0f, s.height * 0.5f - s.radius), s.direction);
            break;
        case Shape::Kind::ConvexMesh:
        case Shape::Kind::TriangleMesh:
            local = *s.vertices;
            tris = *s.triangles;
            break;
    }
    const Transform& t = transform();
    glm::mat4 toWorld = t.localToWorldMatrix();
    // A mirroring scale turns the winding over; swap two corners to keep faces outwards.
    bool mirrored = glm::determinant(glm::mat3(toWorld)) < 0.0f;
    // The lists may already hold other colliders' triangles, so the new indices start after the
    // vertices present now.
    int base = static_cast<int>(vertices.size());
    // The center is added before the matrix, so the object's scale and rotation act on the offset
    // too.
    for (const vec3& v : local)
        vertices.push_back(vec3(toWorld * vec4(v + center_, 1.0f)));
    for (size_t i = 0; i + 2 < tris.size(); i += 3) {
        if (mirrored) {
            indices.insert(indices.end(), {base + tris[i], base + tris[i + 2], base + tris[i + 1]});
        } else {
            indices.insert(indices.end(), {base + tris[i], base + tris[i + 1], base + tris[i + 2]});
        }
    }
}

TOBBIN_REGISTER(Collider) {
    // Both properties go through the setters, so a value set by name is checked and reported like
    // one set in code.
    t.property<bool>(
        "isTrigger", [](Collider& c) { return c.isTrigger(); },
        [](Collider& c, bool v) { c.setIsTrigger(v); });
    t.property<vec3>(
        "center", [](Collider& c) { return c.center(); }, [](Collider& c, vec3 v) { c.setCenter(v); });
}

}  // namespace tobbin

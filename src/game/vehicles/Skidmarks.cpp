#include "game/vehicles/Skidmarks.h"

#include <algorithm>
#include <limits>

#include "platform/core/Log.h"
#include "platform/core/Runtime.h"
#include "platform/core/Time.h"
#include "platform/physics/Rigidbody.h"
#include "platform/physics/WheelCollider.h"
#include "platform/render/Mesh.h"
#include "platform/render/MeshFilter.h"

namespace tobbin {

TOBBIN_REGISTER(markSection) {
    t.field("pos", &markSection::pos);
    t.field("normal", &markSection::normal);
    t.field("tangent", &markSection::tangent);
    t.field("posl", &markSection::posl);
    t.field("posr", &markSection::posr);
    t.field("intensity", &markSection::intensity);
    t.field("lastIndex", &markSection::lastIndex);
}

namespace {
// Set while Skidmarks hands its wheels their WheelSkidmarks.
Skidmarks* attaching = nullptr;
}  // namespace

TOBBIN_REGISTER(Skidmarks) {
    t.instance(&Skidmarks::current);
    t.field("maxMarks", &Skidmarks::maxMarks);
    t.field("markWidth", &Skidmarks::markWidth);
    t.field("groundOffset", &Skidmarks::groundOffset);
    t.field("minDistance", &Skidmarks::minDistance);
    t.field("indexShift", &Skidmarks::indexShift);
    t.field("numMarks", &Skidmarks::numMarks);
    t.field("updated", &Skidmarks::updated);
    t.field("skidmake", &Skidmarks::skidmake);
}

TOBBIN_REGISTER(WheelSkidmarks) {
    t.field("skidCaller", &WheelSkidmarks::skidCaller);
    t.field("startSlipValue", &WheelSkidmarks::startSlipValue);
    t.field("skidmarks", &WheelSkidmarks::skidmarks);
    t.field("lastSkidmark", &WheelSkidmarks::lastSkidmark);
    t.field("wheel_col", &WheelSkidmarks::wheel_col);
}

namespace {
// The ring's size is scene data; a ring of no slots could hold nothing and would divide by zero.
constexpr int kMinMarks = 1;
constexpr int kMaxMarks = 1 << 16;
}  // namespace

void Skidmarks::awake() {
    current.set(this);
    if (maxMarks < kMinMarks || maxMarks > kMaxMarks) {
        int kept = std::clamp(maxMarks, kMinMarks, kMaxMarks);
        Log::error(str(describe(), ": maxMarks ", maxMarks, " is out of range; using ", kept));
        maxMarks = kept;
    }
    skidmarks.assign(static_cast<size_t>(maxMarks), markSection{});
    if (MeshFilter* filter = gameObject().getComponent<MeshFilter>()) {
        if (!filter->mesh()) filter->setMesh(std::make_shared<Mesh>("Skidmarks"));
    } else {
        Log::error(describe() + ": no MeshFilter to build the marks into; marks are kept but not shown");
    }
}

void Skidmarks::onDestroy() {
    if (current.get() == this) current.reset();
}

void Skidmarks::markWheel(WheelCollider& wheel) {
    Skidmarks* marks = current.get();
    if (!marks || !marks->skidmake || wheel.gameObject().getComponent<WheelSkidmarks>()) return;
    attaching = marks;
    wheel.gameObject().addComponent<WheelSkidmarks>();
    attaching = nullptr;
}

void Skidmarks::start() {
    transform().setPositionAndRotation(vec3(0.0f), quat(1, 0, 0, 0));
    transform().setLocalScale(vec3(1.0f));
}

Mesh* Skidmarks::mesh() const {
    MeshFilter* filter = gameObject().getComponent<MeshFilter>();
    return filter ? filter->mesh() : nullptr;
}

int Skidmarks::AddSkidMark(const vec3& pos, const vec3& normal, float intensity, int lastIndex) {
    intensity = std::min(intensity, 1.0f);
    if (intensity < 0.0f || skidmarks.empty()) return -1;
    // The console may set the count anywhere: below 0 it names no slot, and at the largest int the
    // next mark could not be counted. The ring starts again; the old marks fade from view.
    if (numMarks < 0 || numMarks == std::numeric_limits<int>::max()) {
        numMarks = 0;
        lastIndex = -1;
    }
    // Only −1 starts a strip; any other number below 0 could never name a section.
    if (lastIndex < -1 || lastIndex >= numMarks) lastIndex = -1;
    markSection& curr = slot(numMarks);
    curr.pos = pos + normal * groundOffset;
    curr.normal = normal;
    curr.intensity = intensity;
    curr.lastIndex = lastIndex;
    if (lastIndex != -1) {
        markSection& last = slot(lastIndex);
        vec3 across = glm::cross(curr.pos - last.pos, normal);
        if (sqrMagnitude(across) > 1e-12f) {
            across = glm::normalize(across);
        } else {
            // A section on top of the last one has no direction of its own: it goes on the way the
            // strip was going (or flat along x when the strip has none yet).
            across = sqrMagnitude(vec3(last.tangent)) > 1e-12f ? vec3(last.tangent) : vec3(1, 0, 0);
        }
        curr.posl = curr.pos + across * markWidth * 0.5f;
        curr.posr = curr.pos - across * markWidth * 0.5f;
        curr.tangent = vec4(across, 1.0f);
        if (last.lastIndex == -1) {
            // The strip's first quad starts with no width: both its start points are curr's.
            last.tangent = curr.tangent;
            last.posl = curr.posl;
            last.posr = curr.posr;
        }
    }
    updated = true;
    return numMarks++;
}

void Skidmarks::lateUpdate() {
    if (!skidmake) {
        skidmake = true;
        // The marks being handed out: each new wheel finds them here instead of searching the
        // whole scene (a city's worth of parked cars would search it once per wheel).
        attaching = this;
        for (WheelCollider* wheel : Runtime::get().scene().findObjectsOfType<WheelCollider>(true)) {
            if (!wheel->gameObject().getComponent<WheelSkidmarks>()) wheel->gameObject().addComponent<WheelSkidmarks>();
        }
        attaching = nullptr;
    }
    if (!updated) return;
    updated = false;
    rebuild();
}

void Skidmarks::rebuild() {
    Mesh* m = mesh();
    if (!m) return;
    m->clear();
    const int written = std::min(numMarks, maxMarks);
    std::vector<int> quads;
    for (int j = 0; j < written; ++j) {
        const markSection& s = skidmarks[static_cast<size_t>(j)];
        if (s.lastIndex != -1 && s.lastIndex > numMarks - maxMarks) quads.push_back(j);
    }
    const size_t n = quads.size();
    std::vector<vec3> vertices(4 * n), normals(4 * n);
    std::vector<vec4> tangents(4 * n), colors(4 * n);
    std::vector<vec2> uv(4 * n);
    std::vector<uint32_t> triangles(6 * n);
    for (size_t k = 0; k < n; ++k) {
        const markSection& curr = skidmarks[static_cast<size_t>(quads[k])];
        const markSection& last = slot(curr.lastIndex);
        const size_t b = 4 * k;
        vertices[b] = last.posl;
        vertices[b + 1] = last.posr;
        vertices[b + 2] = curr.posl;
        vertices[b + 3] = curr.posr;
        normals[b] = normals[b + 1] = last.normal;
        normals[b + 2] = normals[b + 3] = curr.normal;
        tangents[b] = tangents[b + 1] = last.tangent;
        tangents[b + 2] = tangents[b + 3] = curr.tangent;
        colors[b] = colors[b + 1] = vec4(0, 0, 0, last.intensity);
        colors[b + 2] = colors[b + 3] = vec4(0, 0, 0, curr.intensity);
        uv[b] = {0, 0};
        uv[b + 1] = {1, 0};
        uv[b + 2] = {0, 1};
        uv[b + 3] = {1, 1};
        const auto base = static_cast<uint32_t>(b);
        const uint32_t tri[6] = {base, base + 2, base + 1, base + 2, base + 3, base + 1};
        std::copy(tri, tri + 6, triangles.begin() + static_cast<std::ptrdiff_t>(6 * k));
    }
    m->setVertices(std::move(vertices));
    m->setNormals(std::move(normals));
    m->setTangents(std::move(tangents));
    m->setTriangles(std::move(triangles));
    m->setColors(std::move(colors));
    m->setUv(std::move(uv));
}

void WheelSkidmarks::awake() {
    // The vehicle is the nearest object up the tree with a body, however deep the wheel sits
    // (a car may itself sit in a group of the scene).
    Transform* root = &transform();
    for (int guard = 0; root->parent() && guard < 64 && !root->gameObject().getComponent<Rigidbody>(); ++guard)
        root = root->parent();
    skidCaller = Ref<GameObject>(&root->gameObject());
    wheel_col = Ref<WheelCollider>(gameObject().getComponent<WheelCollider>());
    Skidmarks* marks = attaching ? attaching : Skidmarks::current.get();
    if (!marks) marks = Runtime::get().scene().findObjectOfType<Skidmarks>();
    if (marks) {
        skidmarks = Ref<Skidmarks>(marks);
    } else {
        Log::info(kNoSkidmarks);
    }
}

void WheelSkidmarks::fixedUpdate() {
    Skidmarks* marks = skidmarks.tryGet();
    WheelCollider* wheel = wheel_col.tryGet();
    if (!marks || !wheel) return;
    WheelHit hit;
    wheel->getGroundHit(hit);  // an empty record (slip 0) when the wheel touches nothing
    const float slip = std::abs(hit.sidewaysSlip);
    if (slip <= startSlipValue) {
        lastSkidmark = -1;
        return;
    }
    vec3 velocity(0.0f);
    if (GameObject* root = skidCaller.tryGet())
        if (Rigidbody* body = root->getComponent<Rigidbody>()) velocity = body->velocity();
    const vec3 point = hit.point + velocity * 2.0f * Time::fixedDeltaTime();
    lastSkidmark = marks->AddSkidMark(point, hit.normal, slip * 0.5f, lastSkidmark);
}

}  // namespace tobbin

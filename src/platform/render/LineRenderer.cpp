/*
 * Builds a flat ribbon through a list of points, shaped anew for each camera that asks. Every
 * point becomes two vertices, pushed apart at right angles to both the line and the direction to
 * the eye, with width and colour blended from start to end. All calls refill the same mesh, so a
 * pointer returned for one camera shows the next camera's ribbon after the following call.
 */
#include "platform/render/LineRenderer.h"

#include <algorithm>

#include "platform/core/Registration.h"
#include "platform/render/Camera.h"
#include "platform/render/FieldCheck.h"

namespace tobbin {

TOBBIN_REGISTER(LineRenderer) {
    t.base<Renderer>();
    t.field("positions", &LineRenderer::positions);
    t.property<int>(
        "positionCount", [](LineRenderer& l) { return l.positionCount(); },
        [](LineRenderer& l, int n) { l.setPositionCount(n); });
    t.field("startWidth", &LineRenderer::startWidth);
    t.field("endWidth", &LineRenderer::endWidth);
    t.field("startColor", &LineRenderer::startColor);
    t.field("endColor", &LineRenderer::endColor);
    t.field("useWorldSpace", &LineRenderer::useWorldSpace);
}

// The colours travel in the vertices, so the material must have vertexColors on, and it blends so
// that their alpha can show. Each line gets a material of its own.
LineRenderer::LineRenderer() {
    auto m = std::make_shared<Material>();
    m->name = "line";
    m->lit = false;
    m->vertexColors = true;
    m->blend = BlendMode::Transparent;
    materialSlot.shared = m;
    castShadows = false;
}

void LineRenderer::awake() {
    for (auto [value, field] : {std::pair{&startWidth, "startWidth"}, std::pair{&endWidth, "endWidth"}}) {
        if (*value < 0.0f) {
            reportBadField(*this, field, str(*value, " is below 0; the line is drawn 0 wide there"));
            *value = 0.0f;
        }
    }
}

void LineRenderer::setPositionCount(int count) {
    count = std::max(0, count);
    // Copied out before the resize: points 1, 2 grown to four become 1, 2, 2, 2.
    vec3 fill = positions.empty() ? vec3(0.0f) : positions.back();
    positions.resize(static_cast<size_t>(count), fill);
}

void LineRenderer::setPosition(int index, const vec3& position) {
    // An index out of range is ignored here, and getPosition answers zero for one.
    if (index >= 0 && index < positionCount()) positions[static_cast<size_t>(index)] = position;
}

vec3 LineRenderer::getPosition(int index) const {
    return index >= 0 && index < positionCount() ? positions[static_cast<size_t>(index)] : vec3(0.0f);
}

// Does not check the index; callers pass 0 to positionCount() - 1.
vec3 LineRenderer::worldPoint(int index) const {
    vec3 p = positions[static_cast<size_t>(index)];
    return useWorldSpace ? p : transform().transformPoint(p);
}

Bounds LineRenderer::worldBounds() const {
    Bounds b = Bounds::none();
    for (int i = 0; i < positionCount(); ++i)
        b.encapsulate(worldPoint(i));
    if (!b.empty()) {
        // The ribbon turns with the camera, so half the wider end is added on every axis.
        vec3 pad(std::max(startWidth, endWidth) * 0.5f);
        b.min -= pad, b.max += pad;
    }
    return b;
}

const Mesh* LineRenderer::meshForCamera(const Camera& camera, bool& worldSpace) {
    worldSpace = true;
    int n = positionCount();
    // This also keeps n - 1 below from being zero.
    if (n < 2) return nullptr;
    std::vector<vec3> v;
    std::vector<vec4> c;
    std::vector<vec2> uv;
    std::vector<uint32_t> t;
    v.reserve(static_cast<size_t>(n) * 2);
    vec3 eye = camera.transform().position();
    for (int i = 0; i < n; ++i) {
        // Runs by point number, not by distance: of three points the middle one gets 0.5 wherever
        // it lies.
        float f = static_cast<float>(i) / static_cast<float>(n - 1);
        vec3 p = worldPoint(i);
        // From the previous point to the next, which evens out corners; the ends use their one
        // neighbour.
        vec3 dir = worldPoint(std::min(i + 1, n - 1)) - worldPoint(std::max(i - 1, 0));
        vec3 side = glm::cross(dir, eye - p);
        float len = glm::length(side);
        // The cross product vanishes where the line points straight at the eye or its neighbours
        // coincide; a fixed axis avoids dividing by zero.
        side = len > 1e-6f ? side / len : vec3(1, 0, 0);
        float w = glm::mix(startWidth, endWidth, f) * 0.5f;
        vec4 col = glm::mix(startColor, endColor, f);
        v.push_back(p - side * w), v.push_back(p + side * w);
        c.push_back(col), c.push_back(col);
        uv.emplace_back(f, 0.0f), uv.emplace_back(f, 1.0f);
        if (i > 0) {
            uint32_t a = static_cast<uint32_t>(i * 2 - 2);
            // For i = 1, a is 0 and the triangles are 0 2 1 and 1 2 3, joining the pair of point 0
            // to that of point 1.
            t.insert(t.end(), {a, a + 2, a + 1, a + 1, a + 2, a + 3});
        }
    }
    ribbon_.setVertices(std::move(v));
    ribbon_.setColors(std::move(c));
    ribbon_.setUv(std::move(uv));
    ribbon_.setNormals({});
    ribbon_.setTriangles(std::move(t));
    return &ribbon_;
}

}  // namespace tobbin

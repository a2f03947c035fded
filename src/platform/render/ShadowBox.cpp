/*
 * Fits an orthographic box around the part of the view that shadows reach, and tests casters
 * against it. fitShadowBox() finds the view's corners, puts a sphere around them and snaps its
 * centre in light space; mayCast() then uses the resulting view matrix and limits.
 */
#include "platform/render/ShadowBox.h"

#include <algorithm>
#include <cmath>
#include <glm/gtc/matrix_transform.hpp>

namespace tobbin::detail {

// Only x and y are compared, so depth along the light never rules a caster out.
bool ShadowBox::mayCast(const Bounds& worldBounds) const {
    Bounds b = worldBounds.transformed(lightView);
    return !(b.max.x < boxMin.x || b.min.x > boxMax.x || b.max.y < boxMin.y || b.min.y > boxMax.y);
}

ShadowBox fitShadowBox(const glm::mat4& invViewProj, const vec3& eye, float reach, vec3 sunDirection,
                       int mapSize) {
    vec3 corners[8];
    int k = 0;
    // z is the outer loop, so corners 0 to 3 are near and 4 to 7 far; the loop below counts on
    // that.
    for (float z : {-1.0f, 1.0f}) {
        for (float y : {-1.0f, 1.0f}) {
            for (float x : {-1.0f, 1.0f}) {
                vec4 p = invViewProj * vec4(x, y, z, 1.0f);
                corners[k++] = vec3(p) / p.w;
            }
        }
    }
    // The far corners pulled in to the shadows' reach.
    reach = std::max(reach, 0.01f);
    for (int i = 4; i < 8; ++i) {
        vec3 d = corners[i] - eye;
        float len = glm::length(d);
        if (len > reach) corners[i] = eye + d * (reach / len);
    }
    vec3 center(0.0f);
    for (auto& c : corners)
        center += c;
    center /= 8.0f;
    float radius = 0.0f;
    for (auto& c : corners)
        radius = std::max(radius, glm::length(c - center));
    // A whole number of metres, so the texel grid stays the same from frame to frame.
    radius = std::max(1.0f, std::ceil(radius));

    float len = glm::length(sunDirection);
    vec3 dir = len > 1e-6f ? sunDirection / len : vec3(0.0f, -1.0f, 0.0f);
    // lookAt() needs an up vector that is not parallel to the view direction, so a steep sun uses
    // z.
    vec3 up = std::abs(dir.y) > 0.99f ? vec3(0, 0, 1) : vec3(0, 1, 0);

    ShadowBox box;
    box.radius = radius;
    box.lightView = glm::lookAt(vec3(0.0f), dir, up);
    vec3 ls = vec3(box.lightView * vec4(center, 1.0f));
    // With radius 50 and a 2048 map a texel is 100 / 2048, about 0.049 units, and the centre moves
    // in steps of that.
    float texel = 2.0f * radius / static_cast<float>(std::max(1, mapSize));
    ls.x = std::floor(ls.x / texel) * texel;
    ls.y = std::floor(ls.y / texel) * texel;
    // The light looks down negative z, so distances are negated z values; the near plane is moved
    // back towards the light by kShadowBackReach.
    glm::mat4 proj = glm::ortho(ls.x - radius, ls.x + radius, ls.y - radius, ls.y + radius,
                                -ls.z - radius - kShadowBackReach, -ls.z + radius);
    box.lightViewProj = proj * box.lightView;
    // Scales and shifts -1..1 to 0..1; glm takes the numbers column by column, so the last four
    // are the shift.
    const glm::mat4 bias(0.5f, 0, 0, 0, 0, 0.5f, 0, 0, 0, 0, 0.5f, 0, 0.5f, 0.5f, 0.5f, 1.0f);
    box.shadowMatrix = bias * box.lightViewProj;
    box.boxMin = vec3(ls.x - radius, ls.y - radius, -1e9f);
    box.boxMax = vec3(ls.x + radius, ls.y + radius, ls.z + radius + kShadowBackReach);
    return box;
}

}  // namespace tobbin::detail

#pragma once
// Where the sun's shadow map lies: a box in the light's space around the part of the camera's
// view that shadows reach, snapped to whole shadow-map texels so that shadow edges do not crawl
// as the camera moves. Plain maths, so it is tested without GL.

#include "platform/math/Math.h"
#include "platform/render/Mesh.h"

namespace tobbin::detail {

struct ShadowBox {
    glm::mat4 lightView{1.0f};
    glm::mat4 lightViewProj{1.0f};
    // World to shadow-map texture coordinates and depth (0..1), for the lit shader.
    glm::mat4 shadowMatrix{1.0f};
    // The box in light-view space: casters whose light-space bounds miss it cast nothing seen.
    vec3 boxMin{0.0f}, boxMax{0.0f};
    float radius = 0.0f;

    bool mayCast(const Bounds& worldBounds) const;
};

// How far behind the view casters still throw shadows into it (a tall tower behind the camera).
constexpr float kShadowBackReach = 150.0f;

// `invViewProj` is the inverse of the camera's view-projection; `reach` how far from the eye
// shadows are drawn; `sunDirection` the way the light travels (need not be normalised; a zero
// vector falls back to straight down).
ShadowBox fitShadowBox(const glm::mat4& invViewProj, const vec3& eye, float reach, vec3 sunDirection,
                       int mapSize);

}  // namespace tobbin::detail

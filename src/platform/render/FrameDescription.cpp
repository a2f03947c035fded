/*
 * Turns the live scene into the plain data one frame is drawn from. describeFrame() clamps the
 * size, copies the current settings and the sun, then gives each camera its viewport, matrices,
 * point lights and draw list, and builds the UI last. Since the output is reused from frame to
 * frame, each field of a camera has to be written again here, or last frame's value would stay.
 */
#include "platform/render/FrameDescription.h"

#include <algorithm>
#include <cmath>

#include "platform/render/Light.h"
#include "platform/render/RenderSettings.h"
#include "platform/render/Renderer.h"

namespace tobbin::detail {
namespace {

vec3 rgb(const vec4& c) {
    return vec3(c);
}

void nearestPointLights(const vec3& eye, std::vector<FramePointLight>& out) {
    std::vector<std::pair<float, const Light*>> points;
    for (const Light* l : Graphics::lights()) {
        if (l->type != LightType::Point || l->intensity <= 0.0f || l->range <= 0.0f || !l->isActiveAndEnabled())
            continue;
        // Sorted by distance to the edge of the light's reach, not to its centre: a light 20 away
        // with range 15 scores 5 and comes before one 8 away with range 2, which scores 6.
        points.emplace_back(glm::length(l->transform().position() - eye) - l->range, l);
    }
    // A stable sort keeps equally near lights in their listed order, so the choice among them does
    // not jump between frames.
    std::stable_sort(points.begin(), points.end(), [](auto& a, auto& b) { return a.first < b.first; });
    out.clear();
    for (size_t i = 0; i < points.size() && i < static_cast<size_t>(kMaxPointLights); ++i) {
        const Light* l = points[i].second;
        out.push_back({l->transform().position(), l->range, rgb(l->color) * l->intensity});
    }
}

}  // namespace

glm::ivec4 pixelViewport(const vec4& rect, int width, int height) {
    float w = static_cast<float>(std::max(1, width)), h = static_cast<float>(std::max(1, height));
    // A camera's rect is data: one of 3e38 or infinity still lands on the screen's edge.
    auto pixel = [](float v) { return saturatingInt(std::round(static_cast<double>(v))); };
    // Edges are rounded, not sizes, so neighbours meet without a gap: on 101 pixels, two halves
    // become 0 to 51 and 51 to 101.
    int x0 = pixel(rect.x * w), y0 = pixel(rect.y * h);
    int x1 = pixel((rect.x + rect.z) * w);
    int y1 = pixel((rect.y + rect.w) * h);
    // The start stops one pixel short of the far edge, leaving room for the minimum size of one.
    x0 = std::clamp(x0, 0, std::max(1, width) - 1);
    y0 = std::clamp(y0, 0, std::max(1, height) - 1);
    return {x0, y0, std::max(1, std::min(x1, std::max(1, width)) - x0),
            std::max(1, std::min(y1, std::max(1, height)) - y0)};
}

void describeFrame(int width, int height, FrameDescription& out) {
    out.width = std::max(1, width);
    out.height = std::max(1, height);

    const RenderSettings& env = RenderSettings::current();
    out.environment = {rgb(env.skyTop),     rgb(env.skyHorizon),    rgb(env.skyGround), rgb(env.ambientSky),
                       rgb(env.ambientGround), env.fogColor, env.fogStart,     env.fogEnd};

    out.sun.reset();
    if (const Light* sun = Light::sun()) {
        FrameSun s;
        vec3 forward = sun->transform().forward();
        float len = glm::length(forward);
        // A direction too short to normalise falls back to straight down instead of dividing by
        // nearly zero.
        s.direction = len > 1e-6f ? forward / len : vec3(0.0f, -1.0f, 0.0f);
        s.color = rgb(sun->color) * sun->intensity;
        s.shadowStrength = std::clamp(sun->shadowStrength, 0.0f, 1.0f);
        s.castsShadows = sun->shadows && s.shadowStrength > 0.0f;
        s.shadowDistance = sun->shadowDistance;
        out.sun = s;
    }

    auto cams = Camera::allCameras();
    const Camera* mainCamera = Camera::main();
    // Resized, not cleared: each camera's lists keep their storage from the last frame.
    out.cameras.resize(cams.size());
    for (size_t i = 0; i < cams.size(); ++i) {
        Camera& cam = *cams[i];
        FrameCamera& fc = out.cameras[i];
        fc.camera = &cam;
        fc.viewport = pixelViewport(cam.viewportRect(), out.width, out.height);
        // Taken from the rounded viewport, whose height is at least 1, so it matches the pixels
        // really drawn and never divides by zero.
        float aspect = static_cast<float>(fc.viewport.z) / static_cast<float>(fc.viewport.w);
        fc.projection = cam.projectionMatrix(aspect);
        fc.viewProj = fc.projection * cam.viewMatrix();
        fc.position = cam.transform().position();
        fc.eye = fc.position + cam.shakeOffset();
        fc.farClip = cam.farClipPlane;
        fc.clear = cam.clearFlags;
        fc.background = cam.backgroundColor;
        fc.drawsShadows = i == 0 || &cam == mainCamera;
        nearestPointLights(fc.eye, fc.pointLights);
        Graphics::buildDrawList(cam, fc.list);
    }

    Graphics::buildUi(out.ui);
}

}  // namespace tobbin::detail

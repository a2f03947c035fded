#pragma once
// A line strip through a list of points, drawn as a ribbon that faces the camera, its width and
// colour running from the start values to the end values (the hero's rope is one).

#include <vector>

#include "platform/render/Renderer.h"

namespace tobbin {

class LineRenderer : public Renderer {
public:
    LineRenderer();

    int positionCount() const { return static_cast<int>(positions.size()); }
    // Growing keeps the old points and adds copies of the last one (or zeros).
    void setPositionCount(int count);
    void setPosition(int index, const vec3& position);
    vec3 getPosition(int index) const;
    void setWidth(float start, float end) { startWidth = start, endWidth = end; }

    void awake() override;
    Bounds worldBounds() const override;
    const Mesh* meshForCamera(const Camera& camera, bool& worldSpace) override;

    std::vector<vec3> positions;
    float startWidth = 0.1f;
    float endWidth = 0.1f;
    vec4 startColor{1.0f};
    vec4 endColor{1.0f};
    // Points are world positions; otherwise they are in this object's space.
    bool useWorldSpace = true;

private:
    vec3 worldPoint(int index) const;
    Mesh ribbon_{"line strip"};
};

}  // namespace tobbin

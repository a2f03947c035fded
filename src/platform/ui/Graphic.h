#pragma once
// Base of the UI elements that draw: images and text. A graphic has a colour, takes part in
// pointer hit tests when raycastTarget is set (a panel blocks presses to what lies under it),
// and is tinted by its button while hovered or pressed.

#include "platform/core/Component.h"
#include "platform/render/UiDrawList.h"
#include "platform/ui/RectTransform.h"

namespace tobbin {

class Canvas;

// What a graphic needs to know while it adds its triangles.
struct UiDrawContext {
    UiDrawList* list = nullptr;
    const Camera* camera = nullptr;  // camera-mode canvas
    float planeDistance = 0.0f;
    float time = 0.0f;
};

class Graphic : public Component {
public:
    RectTransform* rectTransform() const;
    // The tint a button lays over the colour (white: none).
    void setTint(const vec4& tint) { tint_ = tint; }
    vec4 drawColor() const { return color * tint_; }
    virtual void populate(UiDrawContext& ctx) = 0;
    // On screen and taking presses at this screen point.
    virtual bool hitTest(vec2 screen) const;

    void awake() override;

    vec4 color{1.0f};
    bool raycastTarget = true;

protected:
    // Local point to a UI vertex in screen pixels.
    static UiVertex vertex(const glm::mat4& m, vec2 local, vec2 uv, const vec4& color);

private:
    vec4 tint_{1.0f};
};

}  // namespace tobbin

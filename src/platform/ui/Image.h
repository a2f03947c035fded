#pragma once
// A UI picture: a flat colour, or a sprite stretched, nine-sliced (rounded panels keep their
// corners at any size) or filled part-way, as a bar (horizontal or vertical) or radially, by
// fillAmount from 0 to 1 (loading bars, health bars, cooldown rings).

#include "platform/render/Texture.h"
#include "platform/ui/Graphic.h"

namespace tobbin {

enum class ImageType { Simple, Sliced, Filled };
enum class FillMethod { Horizontal, Vertical, Radial360 };

class Image : public Graphic {
public:
    void populate(UiDrawContext& ctx) override;
    void awake() override;

    TextureRef sprite;
    // Sliced draws a borderless sprite like Simple, so it is the useful default.
    ImageType type = ImageType::Sliced;
    FillMethod fillMethod = FillMethod::Horizontal;
    // Horizontal: 0 left, 1 right. Vertical: 0 bottom, 1 top. Radial: 0 bottom, 1 right, 2 top, 3 left.
    int fillOrigin = 0;
    float fillAmount = 1.0f;
    bool fillClockwise = true;
    bool preserveAspect = false;
    // Nine-slice borders are drawn at their pixel size divided by this.
    float pixelsPerUnitMultiplier = 1.0f;

private:
    void drawSliced(UiDrawContext& ctx, const glm::mat4& m, UiRect r, const vec4& col);
    void drawFilled(UiDrawContext& ctx, const glm::mat4& m, UiRect r, const vec4& col);
};

}  // namespace tobbin

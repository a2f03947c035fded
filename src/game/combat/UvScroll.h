#pragma once
// Scrolls the main texture of an object's own material (water, neon signs, conveyor belts). The
// offset is worked out from the game clock each frame, so it never drifts and stands still in pause.

#include "platform/core/Component.h"

namespace tobbin {

class Renderer;

class UvScroll : public Component {
public:
    void start() override;
    void update() override;

    float scrollSpeed_u = 0.5f;  // texture widths per second
    float scrollSpeed_v = 0.5f;  // texture heights per second
    Ref<Renderer> rend;          // unset: the renderer on this object
};

}  // namespace tobbin

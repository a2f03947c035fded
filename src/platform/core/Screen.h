#pragma once
// The size of the surface the game draws on. The window reports it, and the camera and the UI
// read it; it sits in core so that neither has to depend on the platform services to know it.

#include <glm/vec2.hpp>

namespace tobbin {

class Screen {
public:
    // In pixels; 1280x720 until the window reports its size. Sizes below 1 pixel are ignored, so a
    // minimised window never hands the UI a zero to divide by.
    static glm::ivec2 size();
    static void setSize(int width, int height);
};

}  // namespace tobbin

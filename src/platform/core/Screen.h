#pragma once
// The size of the surface the game draws on. The window reports it, and the camera and the UI
// read it; it sits in core so that neither has to depend on the platform services to know it.
// With it: how dense the screen's pixels are, when the system says, and the safe area: the
// margins along each edge that a notch, a camera hole or rounded corners may hide, which the
// UI keeps its controls out of.

#include <glm/vec2.hpp>

namespace tobbin {

// Pixels hidden along each edge of the screen.
struct ScreenInsets {
    float left = 0.0f, right = 0.0f, top = 0.0f, bottom = 0.0f;
    bool operator==(const ScreenInsets&) const = default;
};

class Screen {
public:
    // In pixels; 1280x720 until the window reports its size. Sizes below 1 pixel are ignored, so a
    // minimised window never hands the UI a zero to divide by.
    static glm::ivec2 size();
    static void setSize(int width, int height);

    // Pixels per inch; 0 while unknown (a desktop window: monitors rarely say the truth).
    static float dpi();
    // Values outside 20 to 2000 are ignored (logged) and leave it unknown.
    static void setDpi(float dpi);

    // The safe area's margins; each is held to [0, a third of the screen's side] when read, so a
    // wrong inset never leaves the controls no room.
    static ScreenInsets insets();
    static void setInsets(ScreenInsets insets);
};

}  // namespace tobbin

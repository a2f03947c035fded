#pragma once
// Keys, named buttons and named axes, as the game reads them each frame. Presses and releases
// arrive between frames (from the window, the touch controls or the console) and take effect in
// the frame's input step, so "down this frame" holds for exactly one frame.

#include <string>
#include <string_view>

namespace tobbin {

class Input {
public:
    // Keys by the names the window system gives them ("W", "Left Shift", "Page Up").
    static bool getKey(std::string_view key);
    static bool getKeyDown(std::string_view key);
    static bool getKeyUp(std::string_view key);

    // Named buttons ("Fire", "Jump") and axes ("Horizontal", "Mouse X").
    static bool getButton(std::string_view name);
    static bool getButtonDown(std::string_view name);
    static bool getButtonUp(std::string_view name);
    static float getAxis(std::string_view name);

    // Feeding: the window, the touch-control layer and the console call these.
    static void pressKey(std::string_view key, bool down);
    static void pressButton(std::string_view name, bool down);
    static void setAxis(std::string_view name, float value);

    // The frame's input step applies what arrived; the end of the frame clears the edges.
    static void beginFrame();
    static void endFrame();
    static void reset();
};

}  // namespace tobbin

#pragma once
// Keys, named buttons and named axes, as the game reads them each frame, and the pointers
// (mouse and touches) that the on-screen controls listen to. Presses and releases arrive between
// frames (from the window, the touch controls or the console) and take effect in the frame's input
// step, so "down this frame" holds for exactly one frame.
//
// Named buttons and axes have three kinds of source, read together:
//   - the feed (pressButton / setAxis): the touch-control layer and the console's commands;
//   - keys and mouse buttons bound to the name in assets/input/bindings.json;
//   - mouse motion bound to an axis ("Mouse X" while the right button is held, on desktops).
// A button is held while any source holds it; an axis reads the source with the largest magnitude.

#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/math/Math.h"

namespace tobbin {

enum class PointerPhase { Down, Move, Up };

// One pointer event. Positions are window pixels from the bottom-left corner, y up (the UI's
// screen space). Pointer 0 is the mouse; touches have ids from 1.
struct PointerEvent {
    int id = 0;
    PointerPhase phase = PointerPhase::Down;
    vec2 position{0.0f};
};

// A pointer that is pressed right now.
struct Pointer {
    int id = 0;
    vec2 position{0.0f};
    vec2 pressPosition{0.0f};
    vec2 delta{0.0f};  // movement during the last input step
};

class Input {
public:
    // Keys by the names the window system gives them ("W", "Left Shift", "Page Up"). Mouse buttons
    // read as the keys "Mouse 0" (left), "Mouse 1" (right) and "Mouse 2" (middle).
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

    // Pointers, fed by the window (mouse as pointer 0, fingers from 1) and by tests.
    static void pointerDown(int id, vec2 position);
    static void pointerMove(int id, vec2 position);
    static void pointerUp(int id, vec2 position);
    static void addMouseMotion(vec2 delta);  // raw relative motion, for the mouse-bound axes
    static void addMouseWheel(float steps);
    static vec2 mousePosition();
    static bool getMouseButton(int button) { return getKey(mouseKeyName(button)); }
    static std::string mouseKeyName(int button);
    // The pointers pressed after the last input step.
    static const std::vector<Pointer>& pointers();
    static int touchCount() { return static_cast<int>(pointers().size()); }

    // The UI's event system listens here: it receives the pointer events of each input step
    // (possibly none) before the step settles the named buttons and axes, so a touch control that
    // presses "Jump" makes the button down in that very frame.
    static int addPointerListener(std::function<void(const std::vector<PointerEvent>&)> listener);
    static void removePointerListener(int id);

    // Bindings of named buttons and axes to keys and the mouse. Read from input/bindings.json in
    // the assets folder when first needed; a file with errors is reported and the built-in table used.
    static bool loadBindings(const std::filesystem::path& file);
    static void useDefaultBindings();

    // The frame's input step applies what arrived; the end of the frame clears the edges.
    static void beginFrame();
    static void endFrame();
    // Forgets every key, button, axis, pointer and the loaded bindings (listeners stay).
    static void reset();
};

}  // namespace tobbin

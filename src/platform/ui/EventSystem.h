#pragma once
// The UI's event system: it lays out the canvases when they changed, hit-tests pointer presses
// against the graphics from the topmost down, hands each pointer to the handler it pressed until
// it is released, and tracks the mouse for hover. It runs inside the frame's input step, so a
// control's press counts in that same frame. A frame without pointer events and without a change
// to the UI costs it a comparison of the layout's inputs, no hit test.

#include <functional>
#include <vector>

#include "platform/math/Math.h"

namespace tobbin {

class Component;
class Graphic;
class Canvas;
class PointerHandler;

struct GraphicEntry {
    Graphic* graphic;
    Canvas* canvas;
};

class EventSystem {
public:
    // Every graphic that draws this frame, in drawing order (bottom first).
    static void collect(std::vector<GraphicEntry>& out);
    // The topmost raycast graphic at a screen point, or nullptr.
    static Graphic* graphicAt(vec2 screen);
    // The handler that a press at this point would reach, or nullptr (nothing there, or a
    // graphic without a handler blocks it).
    static Component* handlerAt(vec2 screen);
    // Forgets every pointer (tests, scene changes).
    static void reset();
};

}  // namespace tobbin

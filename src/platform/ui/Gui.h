#pragma once
// The immediate-mode overlay: plain text labels that a component asks for in its onGui, drawn over
// every canvas. Rectangles are in screen pixels from the top-left corner, y down, as a debug
// overlay is laid out. What the overlay pass of one frame asks for is shown in the next frame's
// picture (rendering comes before that pass) and until the overlay pass after it; a component
// that stops asking is gone from the screen a frame later.

#include <string>
#include <string_view>
#include <vector>

#include "platform/math/Math.h"
#include "platform/ui/RectTransform.h"

namespace tobbin {

struct UiDrawList;

struct GuiLabel {
    UiRect rect;  // top-left origin, y down, pixels
    std::string text;
    vec4 color{1.0f};
};

class Gui {
public:
    // The colour of the labels that follow, in this overlay pass; each pass starts white.
    static void setColor(const vec4& color);
    static void label(const UiRect& rect, std::string_view text);

    // The labels on screen now: those of the last overlay pass.
    static const std::vector<GuiLabel>& shown();
    // Ends an overlay pass: what it asked for becomes what is shown.
    static void publish();
    static void clear();
    // Adds the shown labels' glyphs to the UI's triangles, over everything drawn before.
    static void draw(UiDrawList& list);

    static constexpr int kFontSize = 14;
};

}  // namespace tobbin

/*
 * Collects text labels during one overlay pass and draws them until the next pass ends. label
 * appends to the asked list with the current colour, publish makes that list the shown one, and
 * draw lays the shown labels out glyph by glyph. Drawing leaves the list untouched, so it can be
 * repeated between passes.
 */
#include "platform/ui/Gui.h"

#include <cmath>

#include "platform/core/Runtime.h"
#include "platform/render/Font.h"
#include "platform/render/UiDrawList.h"
#include "platform/core/Screen.h"

namespace tobbin {
namespace {

struct GuiState {
    std::vector<GuiLabel> asked;
    std::vector<GuiLabel> shown;
    vec4 color{1.0f};
};

GuiState& state() {
    static GuiState s;
    return s;
}

// After every onGui of the frame: the pass is over.
[[maybe_unused]] const bool hooked = [] {
    Runtime::get().addSystem(Slot::UiPass, [] { Gui::publish(); });
    return true;
}();

}  // namespace

void Gui::setColor(const vec4& color) {
    state().color = color;
}

void Gui::label(const UiRect& rect, std::string_view text) {
    if (text.empty()) return;
    state().asked.push_back({rect, std::string(text), state().color});
}

const std::vector<GuiLabel>& Gui::shown() {
    return state().shown;
}

void Gui::publish() {
    GuiState& s = state();
    // Swapping reuses the memory of both lists. The clear then removes the labels that were shown
    // before, which now sit in asked.
    s.shown.swap(s.asked);
    s.asked.clear();
    s.color = vec4(1.0f);
}

void Gui::clear() {
    state().asked.clear();
    state().shown.clear();
    state().color = vec4(1.0f);
}

void Gui::draw(UiDrawList& list) {
    const auto& labels = state().shown;
    if (labels.empty()) return;
    Font* font = Font::get("DejaVuSans", kFontSize);
    if (!font) return;
    // Needed to flip y: on a 720-pixel screen, a label 10 pixels from the top with an ascent of 13
    // has its baseline at 720 - 10 - 13 = 697.
    float screenHeight = static_cast<float>(Screen::size().y);
    list.use(font->atlas());
    for (const GuiLabel& l : labels) {
        // One line from the rectangle's top-left; the draw list counts y up from the bottom.
        // Whole pixels keep the small text crisp.
        vec2 pen(std::round(l.rect.min.x), std::round(screenHeight - l.rect.min.y - font->ascent()));
        std::u32string chars = decodeUtf8(l.text);
        for (size_t i = 0; i < chars.size(); ++i) {
            const Glyph& g = font->glyph(chars[i]);
            // A glyph without width, such as a space, adds no quad but still moves the pen.
            if (g.size.x > 0.0f) {
                vec2 tl = pen + g.offset;
                vec2 br = tl + vec2(g.size.x, -g.size.y);
                list.addQuad({{tl.x, br.y}, {g.uvMin.x, g.uvMax.y}, l.color}, {tl, g.uvMin, l.color},
                             {{br.x, tl.y}, {g.uvMax.x, g.uvMin.y}, l.color}, {br, g.uvMax, l.color});
            }
            pen.x += g.advance;
            if (i + 1 < chars.size()) pen.x += font->kerning(chars[i], chars[i + 1]);
        }
    }
}

}  // namespace tobbin

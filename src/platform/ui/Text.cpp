/*
 * Lays a string out inside the element's rectangle and emits it as textured glyph quads.
 * populate() chooses a pixel size, breaks the text into lines with breakLines(), finds the top of
 * the block from the alignment, then draws the shadow and the text with the same routine. Two
 * units are in play: font pixels for glyph metrics and line widths, and the element's own units
 * for the rectangle, with k converting from the first to the second.
 */
#include "platform/ui/Text.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "platform/core/Registration.h"
#include "platform/render/FieldCheck.h"
#include "platform/render/Font.h"

namespace tobbin {

TOBBIN_REGISTER_ENUM(TextAnchor, {{"UpperLeft", 0},
                                  {"UpperCenter", 1},
                                  {"UpperRight", 2},
                                  {"MiddleLeft", 3},
                                  {"MiddleCenter", 4},
                                  {"MiddleRight", 5},
                                  {"LowerLeft", 6},
                                  {"LowerCenter", 7},
                                  {"LowerRight", 8}});
TOBBIN_REGISTER_ENUM(FontStyle, {{"Normal", 0}, {"Bold", 1}});

TOBBIN_REGISTER(Text) {
    t.base<Graphic>();
    t.field("text", &Text::text);
    t.field("font", &Text::font);
    t.field("fontSize", &Text::fontSize);
    t.field("fontStyle", &Text::fontStyle);
    t.field("alignment", &Text::alignment);
    t.field("lineSpacing", &Text::lineSpacing);
    t.field("wrap", &Text::wrap);
    t.field("bestFit", &Text::bestFit);
    t.field("shadowColor", &Text::shadowColor);
    t.field("shadowOffset", &Text::shadowOffset);
}

namespace {

constexpr int kMinFontSize = 1;
constexpr int kMaxFontSize = 500;

struct Line {
    std::u32string chars;
    float width = 0.0f;  // font pixels
};

// Sums the advances plus the kerning between neighbours, the same steps the pen takes in
// populate(); the two must agree or centred and right-aligned lines shift.
float measure(Font& f, const std::u32string& s) {
    float w = 0.0f;
    for (size_t i = 0; i < s.size(); ++i) {
        w += f.glyph(s[i]).advance;
        if (i + 1 < s.size()) w += f.kerning(s[i], s[i + 1]);
    }
    return w;
}

// Breaks the text into lines no wider than maxWidth (font pixels), at spaces where it can.
std::vector<Line> breakLines(Font& f, const std::u32string& text, float maxWidth, bool wrap) {
    std::vector<Line> lines;
    std::u32string para;
    auto flush = [&](const std::u32string& p) {
        if (!wrap) {
            lines.push_back({p, measure(f, p)});
            return;
        }
        std::u32string line;
        size_t i = 0;
        // The bound includes p.size() so that the empty word after a trailing space is still taken
        // and the space is kept.
        while (i <= p.size()) {
            size_t end = p.find(U' ', i);
            if (end == std::u32string::npos) end = p.size();
            std::u32string word = p.substr(i, end - i);
            std::u32string candidate = line.empty() ? word : line + U' ' + word;
            // A word too wide by itself stays whole on its own line, as an empty line accepts
            // whatever comes first.
            if (!line.empty() && measure(f, candidate) > maxWidth) {
                lines.push_back({line, measure(f, line)});
                line = word;
            } else {
                line = candidate;
            }
            i = end + 1;
        }
        // Runs for an empty paragraph too, so a blank line in the text keeps its height.
        lines.push_back({line, measure(f, line)});
    };
    for (char32_t c : text) {
        if (c == U'\n') {
            flush(para);
            para.clear();
        } else if (c != U'\r') {
            para.push_back(c);
        }
    }
    // Flushed even when empty, so there is at least one line and lines.size() - 1 in populate()
    // cannot wrap around.
    flush(para);
    return lines;
}

}  // namespace

Text::Text() {
    raycastTarget = false;
}

int Text::effectiveFontSize() const {
    return fontSize >= kMinFontSize && fontSize <= kMaxFontSize ? fontSize : 14;
}

void Text::awake() {
    Graphic::awake();
    // The two differ only when fontSize is out of range; the field itself is left unchanged.
    if (effectiveFontSize() != fontSize) {
        reportBadField(
            *this, "fontSize",
            str(fontSize, " is not a font size (", kMinFontSize, " to ", kMaxFontSize, "); 14 is used"));
    }
}

void Text::populate(UiDrawContext& ctx) {
    RectTransform* rt = rectTransform();
    vec4 col = drawColor();
    if (!rt || text.empty() || col.w <= 0.0f) return;
    UiRect r = rt->rect();
    glm::mat4 m = transform().localToWorldMatrix();
    // The length of the matrix's y axis: screen scale is taken from the vertical direction alone.
    float worldScale = glm::length(vec3(m[1]));
    if (worldScale <= 1e-6f) return;
    std::string family = font;
    if (fontStyle == FontStyle::Bold && family.find("Bold") == std::string::npos) family += "-Bold";
    std::u32string chars = decodeUtf8(text);

    int size = effectiveFontSize();
    Font* f = nullptr;
    std::vector<Line> lines;
    float k = 1.0f, lineStep = 0.0f;
    // Rasterise at the size the text covers on screen, so it stays sharp at every window size.
    for (;;) {
        int px = std::max(1, static_cast<int>(std::lround(static_cast<float>(size) * worldScale)));
        f = Font::get(family, px);
        if (!f) return;
        // Uses the rounded pixel size, so rounding does not alter the laid-out size: 14 at scale
        // 1.25 gives 17.5, rasterised at 18, and k = 14 / 18 brings it back to 14.
        k = static_cast<float>(size) / static_cast<float>(px);
        lines = breakLines(*f, chars, r.size.x / k, wrap);
        lineStep = f->lineHeight() * lineSpacing;
        float height = (static_cast<float>(lines.size() - 1) * lineStep + f->ascent() + f->descent()) * k;
        float widest = 0.0f;
        for (auto& l : lines)
            widest = std::max(widest, l.width * k);
        // The half unit of slack keeps rounding from shrinking text that just fits. A size already
        // at 6 or below is used as it is.
        if (!bestFit || size <= 6 || (height <= r.size.y + 0.5f && widest <= r.size.x + 0.5f)) break;
        // Steps down by a tenth, at least 1, so the loop ends: 40, 36, 33, 30 and so on to 6.
        size = std::max(6, size - std::max(1, size / 10));
    }

    int a = static_cast<int>(alignment);
    // Relies on the enum running row by row, three to a row: MiddleRight is 5, so column 2 and row
    // 1.
    int column = a % 3, row = a / 3;
    float total = (static_cast<float>(lines.size() - 1) * lineStep + f->ascent() + f->descent()) * k;
    float top = row == 0 ? r.max().y : row == 1 ? r.center().y + total * 0.5f : r.min.y + total;
    // Snapping each line's start to whole screen pixels keeps unrotated text crisp.
    bool snap = std::abs(m[0][1]) < 1e-5f && std::abs(m[1][0]) < 1e-5f;

    ctx.list->use(f->atlas(), ctx.camera, ctx.planeDistance);
    auto draw = [&](vec2 offset, const vec4& c) {
        for (size_t li = 0; li < lines.size(); ++li) {
            const Line& line = lines[li];
            float w = line.width * k;
            float x = column == 0 ? r.min.x : column == 1 ? r.center().x - w * 0.5f : r.max().x - w;
            // y grows upwards, so each further line lowers the baseline by one step.
            float baseline = top - (f->ascent() + static_cast<float>(li) * lineStep) * k;
            vec2 origin = vec2(x, baseline) + offset;
            if (snap) {
                // The shift is found in screen pixels and divided back into element units: at
                // scale 1.5, a start at 10.3 moves by -0.3 pixels, or -0.2 units.
                vec2 world = vec2(m * vec4(origin, 0.0f, 1.0f));
                origin += (glm::round(world) - world) / worldScale;
            }
            float pen = 0.0f;
            for (size_t i = 0; i < line.chars.size(); ++i) {
                const Glyph& g = f->glyph(line.chars[i]);
                // A glyph without width adds no quad but still moves the pen.
                if (g.size.x > 0.0f) {
                    vec2 tl = origin + vec2(pen + g.offset.x, g.offset.y) * k;
                    vec2 br = tl + vec2(g.size.x, -g.size.y) * k;
                    ctx.list->addQuad(
                        vertex(m, {tl.x, br.y}, {g.uvMin.x, g.uvMax.y}, c), vertex(m, tl, g.uvMin, c),
                        vertex(m, {br.x, tl.y}, {g.uvMax.x, g.uvMin.y}, c), vertex(m, br, g.uvMax, c));
                }
                pen += g.advance;
                if (i + 1 < line.chars.size()) pen += f->kerning(line.chars[i], line.chars[i + 1]);
            }
        }
    };
    // Drawn first so that it lies under the text, and its alpha is multiplied by the text's so
    // both fade together.
    if (shadowColor.w > 0.0f) draw(shadowOffset, vec4(vec3(shadowColor), shadowColor.w * col.w));
    draw(vec2(0.0f), col);
}

}  // namespace tobbin

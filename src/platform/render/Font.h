#pragma once
// Fonts for UI text, rasterised by SDL2_ttf into a glyph atlas per family, style and pixel size.
// Families are looked for as fonts/NAME.ttf in the assets folder, then among the system's DejaVu
// fonts ("DejaVuSans", "DejaVuSans-Bold" ...). Nothing here opens a window.

#include <map>
#include <memory>
#include <string>
#include <string_view>

#include "platform/math/Math.h"
#include "platform/render/Texture.h"

namespace tobbin {

struct Glyph {
    vec2 offset{0.0f};  // top-left of the picture from the pen position on the baseline, y up
    vec2 size{0.0f};    // in pixels
    vec2 uvMin{0.0f}, uvMax{0.0f};
    float advance = 0.0f;
};

class Font {
public:
    // Nullptr (logged once per family) when the font cannot be opened.
    static Font* get(std::string_view family, int pixelSize);
    static void shutdown();

    const Glyph& glyph(char32_t c);
    float kerning(char32_t left, char32_t right);
    float ascent() const { return ascent_; }
    float descent() const { return descent_; }
    float lineHeight() const { return lineHeight_; }
    int pixelSize() const { return pixelSize_; }
    const std::shared_ptr<Texture>& atlas() const { return atlas_; }
    ~Font();

private:
    Font() = default;
    bool addGlyph(char32_t c, Glyph& out);

    void* ttf_ = nullptr;  // the SDL2_ttf font
    int pixelSize_ = 0;
    float ascent_ = 0, descent_ = 0, lineHeight_ = 0;
    std::map<char32_t, Glyph> glyphs_;
    std::shared_ptr<Texture> atlas_;
    std::vector<uint8_t> atlasPixels_;
    int atlasSize_ = 512;
    int penX_ = 1, penY_ = 1, rowHeight_ = 0;
    bool atlasDirty_ = false;
};

// Decodes UTF-8 text into code points (bad bytes become U+FFFD).
std::u32string decodeUtf8(std::string_view text);

}  // namespace tobbin

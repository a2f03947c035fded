/*
 * Keeps one font per family and pixel size until shutdown() and fills its atlas one glyph at a
 * time, as text asks for them. Font::get opens the font and makes an empty atlas; glyph() looks a
 * code point up and, on a miss, has addGlyph() rasterise it into a CPU copy of the atlas, which
 * then goes to the texture whole. The fonts, the library's started flag and the families already
 * reported live in one shared state that no lock guards.
 */
#include "platform/render/Font.h"

#include <SDL2/SDL_ttf.h>

#include <filesystem>
#include <set>

#include "platform/core/AssetFile.h"
#include "platform/core/Assets.h"
#include "platform/core/Log.h"
#include "platform/core/World.h"

namespace tobbin {
namespace {

struct FontState {
    bool ttfReady = false;
    std::map<std::pair<std::string, int>, std::unique_ptr<Font>> fonts;
    std::set<std::string> reported;
};

// Built on first use, so code running during static initialisation, such as the enrolment below,
// can reach it in whatever order that happens.
FontState& state() {
    static FontState s;
    return s;
}

// Loaded fonts are file data and stay; what was reported once may be reported again.
[[maybe_unused]] const bool kEnrolled =
    World::enroll("fonts", World::Scope::Program, -1, [] { state().reported.clear(); });

// An asset wins over a system font of the same name. An unsafe name or a family found nowhere
// gives an empty path, which get() treats as a font that cannot be opened.
std::filesystem::path fontFile(std::string_view family) {
    if (Assets::isSafeName(family)) {
        auto own = Assets::root() / "fonts" / (std::string(family) + ".ttf");
        if (assetExists(own)) return own;
        for (const char* dir : {"/usr/share/fonts/truetype/dejavu", "/usr/share/fonts/TTF"}) {
            auto sys = std::filesystem::path(dir) / (std::string(family) + ".ttf");
            if (std::filesystem::exists(sys)) return sys;
        }
    }
    return {};
}

}  // namespace

std::u32string decodeUtf8(std::string_view s) {
    std::u32string out;
    for (size_t i = 0; i < s.size();) {
        unsigned char c = static_cast<unsigned char>(s[i]);
        // The lead byte's top bits give the number of bytes that follow: 0xC3 >> 5 is 6, so one. A
        // stray continuation byte matches nothing and gives -1.
        int extra = c < 0x80 ? 0 : (c >> 5) == 6 ? 1 : (c >> 4) == 14 ? 2 : (c >> 3) == 30 ? 3 : -1;
        if (extra < 0 || i + extra >= s.size()) {
            out.push_back(0xfffd);
            ++i;
            continue;
        }
        // The mask keeps the lead byte's payload bits: 0x1f, 0x0f or 0x07 for 1, 2 or 3 extra
        // bytes. C3 A9 gives 3, then (3 << 6) | 0x29 = 0xE9.
        char32_t cp = extra == 0 ? c : c & (0x3f >> extra);
        bool bad = false;
        for (int k = 1; k <= extra; ++k) {
            unsigned char cc = static_cast<unsigned char>(s[i + k]);
            if ((cc >> 6) != 2) bad = true;
            cp = (cp << 6) | (cc & 0x3f);
        }
        out.push_back(bad ? 0xfffd : cp);
        // After a broken sequence only the lead byte is skipped, so a good character right behind
        // it is still decoded.
        i += bad ? 1 : extra + 1;
    }
    return out;
}

Font* Font::get(std::string_view family, int pixelSize) {
    auto& s = state();
    auto key = std::make_pair(std::string(family), pixelSize);
    if (auto it = s.fonts.find(key); it != s.fonts.end()) return it->second.get();
    if (!s.ttfReady) {
        if (TTF_Init() != 0) {
            if (s.reported.insert("").second)
                Log::error(str("the font library cannot start: ", TTF_GetError()));
            return nullptr;
        }
        s.ttfReady = true;
    }
    auto file = fontFile(family);
    // SDL_ttf opens the file through SDL's file layer, as every other data file is read.
    TTF_Font* f = file.empty() ? nullptr : TTF_OpenFont(file.c_str(), pixelSize);
    // A failure is not cached, so each later call tries the file again; only the message is held
    // back, by family and not by size.
    if (!f) {
        if (s.reported.insert(std::string(family)).second) {
            Log::error(str("font '", family, "' cannot be opened (no fonts/", family,
                           ".ttf and no system DejaVu font of that name); its text is not drawn"));
        }
        return nullptr;
    }
    TTF_SetFontHinting(f, TTF_HINTING_LIGHT);
    std::unique_ptr<Font> font(new Font());
    font->ttf_ = f;
    font->pixelSize_ = pixelSize;
    font->ascent_ = static_cast<float>(TTF_FontAscent(f));
    // SDL_ttf gives the descent as a negative number; it is kept here as a positive distance below
    // the baseline.
    font->descent_ = static_cast<float>(-TTF_FontDescent(f));
    font->lineHeight_ = static_cast<float>(TTF_FontLineSkip(f));
    font->atlasSize_ = pixelSize > 48 ? 1024 : 512;
    font->atlasPixels_.assign(static_cast<size_t>(font->atlasSize_) * font->atlasSize_ * 4, 0);
    // Every texel is white with zero alpha. Glyphs later write alpha alone, so filtering at their
    // edges never mixes in a dark colour.
    for (size_t i = 0; i < font->atlasPixels_.size(); i += 4) {
        font->atlasPixels_[i] = font->atlasPixels_[i + 1] = font->atlasPixels_[i + 2] = 255;
    }
    font->atlas_ = Texture::create(str("font ", family, " ", pixelSize), font->atlasSize_, font->atlasSize_,
                                   font->atlasPixels_);
    font->atlas_->setRepeat(false);
    // The map owns the font; callers hold a bare pointer that is good until shutdown().
    Font* raw = font.get();
    s.fonts.emplace(key, std::move(font));
    return raw;
}

void Font::shutdown() {
    auto& s = state();
    // Fonts must be closed while the library still runs, so the map is emptied before TTF_Quit.
    s.fonts.clear();
    if (s.ttfReady) TTF_Quit();
    s.ttfReady = false;
}

Font::~Font() {
    if (ttf_) TTF_CloseFont(static_cast<TTF_Font*>(ttf_));
}

const Glyph& Font::glyph(char32_t c) {
    auto it = glyphs_.find(c);
    if (it != glyphs_.end()) {
        if (atlasDirty_) {
            atlas_->replacePixels(atlasSize_, atlasSize_, atlasPixels_);
            atlasDirty_ = false;
        }
        return it->second;
    }
    Glyph g;
    // A code point that cannot be drawn gets a copy of the '?' glyph under its own key, so the
    // next lookup is a hit. The test for '?' stops endless recursion when that glyph fails too.
    if (!addGlyph(c, g) && c != U'?') g = glyph(U'?');
    // Stored only after addGlyph() returns, because a full atlas makes it empty this map.
    auto& stored = glyphs_[c] = g;
    if (atlasDirty_) {
        atlas_->replacePixels(atlasSize_, atlasSize_, atlasPixels_);
        atlasDirty_ = false;
    }
    return stored;
}

bool Font::addGlyph(char32_t c, Glyph& out) {
    auto* f = static_cast<TTF_Font*>(ttf_);
    if (c > 0xffff || !TTF_GlyphIsProvided32(f, static_cast<Uint32>(c))) return false;
    int minx, maxx, miny, maxy, advance;
    if (TTF_GlyphMetrics32(f, static_cast<Uint32>(c), &minx, &maxx, &miny, &maxy, &advance) != 0)
        return false;
    out.advance = static_cast<float>(advance);
    // Blank glyphs succeed with an advance but no size, and take no atlas room.
    if (c == U' ' || maxx <= minx) return true;
    SDL_Surface* rendered =
        TTF_RenderGlyph32_Blended(f, static_cast<Uint32>(c), SDL_Color{255, 255, 255, 255});
    if (!rendered) return false;
    // RGBA32 fixes the byte order in memory, so byte 3 of each pixel is alpha on any machine.
    SDL_Surface* surf = SDL_ConvertSurfaceFormat(rendered, SDL_PIXELFORMAT_RGBA32, 0);
    SDL_FreeSurface(rendered);
    if (!surf) return false;
    int w = surf->w, h = surf->h;
    // Glyphs are packed in rows with a one-texel gap. In a 512 atlas, a 20 wide glyph at pen 500
    // would need 521, so it opens a new row below the tallest glyph of this one.
    if (penX_ + w + 1 > atlasSize_) penX_ = 1, penY_ += rowHeight_ + 1, rowHeight_ = 0;
    if (penY_ + h + 1 > atlasSize_) {
        // The atlas is full: start over (text keeps drawing; old glyphs are re-rasterised on use).
        glyphs_.clear();
        std::fill(atlasPixels_.begin(), atlasPixels_.end(), 0);
        for (size_t i = 0; i < atlasPixels_.size(); i += 4)
            atlasPixels_[i] = atlasPixels_[i + 1] = atlasPixels_[i + 2] = 255;
        penX_ = penY_ = 1;
        rowHeight_ = 0;
    }
    SDL_LockSurface(surf);
    for (int y = 0; y < h; ++y) {
        const uint8_t* src = static_cast<const uint8_t*>(surf->pixels) + y * surf->pitch;
        for (int x = 0; x < w; ++x) {
            atlasPixels_[(static_cast<size_t>(penY_ + y) * atlasSize_ + penX_ + x) * 4 + 3] = src[x * 4 + 3];
        }
    }
    SDL_UnlockSurface(surf);
    SDL_FreeSurface(surf);
    // The rendered glyph is a full line high, its top at the font's ascent.
    out.offset = vec2(0.0f, ascent_);
    out.size = vec2(static_cast<float>(w), static_cast<float>(h));
    float inv = 1.0f / static_cast<float>(atlasSize_);
    out.uvMin = vec2(static_cast<float>(penX_), static_cast<float>(penY_)) * inv;
    out.uvMax = vec2(static_cast<float>(penX_ + w), static_cast<float>(penY_ + h)) * inv;
    penX_ += w + 1;
    rowHeight_ = std::max(rowHeight_, h);
    atlasDirty_ = true;
    return true;
}

float Font::kerning(char32_t left, char32_t right) {
    if (left > 0xffff || right > 0xffff) return 0.0f;
    return static_cast<float>(TTF_GetFontKerningSizeGlyphs32(
        static_cast<TTF_Font*>(ttf_), static_cast<Uint32>(left), static_cast<Uint32>(right)));
}

}  // namespace tobbin

#pragma once
// Pictures for materials and UI sprites. A texture is found by name: a file textures/NAME.png,
// textures/NAME.tga or textures/NAME.ppm in the assets folder, or one of the pictures the game draws itself ("White",
// "RoundedRect", "Circle", "SoftCircle", "Ring", "Arrow", "Checker", "Knob"). Pixels are read on
// first use, so a headless run that never draws never decodes a file. A sprite is a texture with
// its nine-slice border (in pixels: left, bottom, right, top).

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/Reflection.h"
#include "platform/math/Math.h"

namespace tobbin {

class Texture {
public:
    // Nullptr when there is no such texture (nothing is logged: callers name the field).
    static std::shared_ptr<Texture> find(std::string_view name);
    // A texture made in code from RGBA pixels, top row first.
    static std::shared_ptr<Texture> create(std::string name, int width, int height,
                                           std::vector<uint8_t> rgba);

    const std::string& name() const { return name_; }
    int width();
    int height();
    // RGBA, 8 bits each, top row first.
    const std::vector<uint8_t>& pixels();
    // Nine-slice border in pixels: left, bottom, right, top.
    vec4 border() const { return border_; }
    void setBorder(vec4 border) { border_ = border; }
    // Rises whenever the pixels change, so the GPU copy knows to refresh.
    uint64_t version() const { return version_; }
    uint64_t uid() const { return uid_; }
    void replacePixels(int width, int height, std::vector<uint8_t> rgba);
    bool smooth() const { return smooth_; }
    void setSmooth(bool smooth) { smooth_ = smooth; }
    // Tiles when the coordinates leave 0..1 (materials), and is drawn with its mipmaps (made
    // when the GPU copy is made) so that a far-off ground does not shimmer; UI pictures clamp to
    // their edges and have none.
    bool repeat() const { return repeat_; }
    void setRepeat(bool repeat) { repeat_ = repeat; }

    std::function<void(Texture&)> loader;  // fills the pixels on first use

private:
    void ensureLoaded();

    uint64_t uid_ = nextUid();
    static uint64_t nextUid() {
        static uint64_t counter = 0;
        return ++counter;
    }
    std::string name_;
    int width_ = 0, height_ = 0;
    std::vector<uint8_t> pixels_;
    vec4 border_{0.0f};
    uint64_t version_ = 1;
    bool loaded_ = false;
    bool smooth_ = true;
    bool repeat_ = true;
};

// A texture field in scene data: its name. A name that finds no texture is logged with the file,
// object and field, and the field stays empty (the renderer draws plain colour).
struct TextureRef {
    std::string name;
    std::shared_ptr<Texture> texture;

    TextureRef() = default;
    explicit TextureRef(std::shared_ptr<Texture> t) : name(t ? t->name() : ""), texture(std::move(t)) {}
    explicit operator bool() const { return texture != nullptr; }
    Texture* get() const { return texture.get(); }
    friend bool operator==(const TextureRef& a, const TextureRef& b) { return a.texture == b.texture; }
};

template <>
struct FieldCodec<TextureRef> {
    static std::string kind() { return "texture name"; }
    static Value get(TextureRef& r) { return r.name.empty() ? Value() : Value(r.name); }
    static void set(TextureRef& f, const Value& v);
    static void load(TextureRef& f, const DataNode& j, LoadContext& ctx);
};

}  // namespace tobbin

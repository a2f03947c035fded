/*
 * Finds textures by name, as files or as pictures drawn in code, and puts off making their pixels
 * until they are asked for. Texture::find() sets up a loader and keeps a weak pointer in the
 * cache; the size and pixel getters run the loader through ensureLoaded(). PNG, TGA and PPM data
 * and the built-in painters all end in replacePixels(), which checks the size against the data.
 * The codecs at the end turn field values and saved names into texture references.
 */
#include "platform/render/Texture.h"

#include <algorithm>
#include <cmath>
#include <map>

#include "platform/core/AssetFile.h"
#include "platform/core/Assets.h"
#include "platform/core/Log.h"
#include "platform/render/Png.h"

namespace tobbin {
namespace {

using Pixels = std::vector<uint8_t>;

// Turns a distance from an edge into alpha with a ramp one pixel wide: 0 on the edge gives 0.5,
// half a pixel inside gives 1, half a pixel outside gives 0.
float coverage(float distanceInside) {
    return std::clamp(distanceInside + 0.5f, 0.0f, 1.0f);
}

// Draws a picture from a function of the pixel centre giving (grey, alpha) in 0..1.
template <class F>
void paint(Texture& t, int w, int h, F f) {
    Pixels px(static_cast<size_t>(w) * h * 4);
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            // Adding 0.5 samples the pixel's centre, which keeps shapes symmetric about the middle
            // of the picture.
            vec2 c = f(vec2(x + 0.5f, y + 0.5f));
            uint8_t* p = &px[(static_cast<size_t>(y) * w + x) * 4];
            p[0] = p[1] = p[2] = static_cast<uint8_t>(std::lround(std::clamp(c.x, 0.0f, 1.0f) * 255));
            p[3] = static_cast<uint8_t>(std::lround(std::clamp(c.y, 0.0f, 1.0f) * 255));
        }
    }
    t.replacePixels(w, h, std::move(px));
}

// Signed distance to the outline, negative inside. For half (32, 32) and r 22, the centre gives q
// = (-10, -10) and 0 - 10 - 22 = -32; the corner (32, 32) gives q = (22, 22) and about 31.1 - 22 =
// 9.1, so it is cut away.
float roundedBoxDistance(vec2 p, vec2 half, float r) {
    vec2 q = glm::abs(p) - half + vec2(r);
    return glm::length(glm::max(q, vec2(0.0f))) + std::min(std::max(q.x, q.y), 0.0f) - r;
}

using Builder = void (*)(Texture&);

// Each entry pairs a painter with the border that find() gives the texture. The table is built on
// first use, and std::less<> lets a string_view be looked up without making a string.
const std::map<std::string, std::pair<Builder, vec4>, std::less<>>& builtins() {
    static const std::map<std::string, std::pair<Builder, vec4>, std::less<>> table = {
        {"White", {[](Texture& t) { paint(t, 4, 4, [](vec2) { return vec2(1, 1); }); }, vec4(0)}},
        {"RoundedRect",
         {[](Texture& t) {
              paint(t, 64, 64, [](vec2 p) {
                  return vec2(1, coverage(-roundedBoxDistance(p - vec2(32), vec2(32), 22.0f)));
              });
          },
          vec4(26)}},
        {"Circle",
         {[](Texture& t) {
              paint(t, 128, 128, [](vec2 p) { return vec2(1, coverage(63.0f - glm::length(p - vec2(64)))); });
          },
          vec4(0)}},
        {"Knob",
         {[](Texture& t) {
              paint(t, 128, 128, [](vec2 p) {
                  float d = glm::length(p - vec2(64));
                  // The grey is brightest at (50, 44), up and to the left of the middle, and falls
                  // to 0.82 at 80 pixels from there.
                  float shade = 1.0f - 0.18f * std::clamp(glm::length(p - vec2(50, 44)) / 80.0f, 0.0f, 1.0f);
                  return vec2(shade, coverage(63.0f - d));
              });
          },
          vec4(0)}},
        {"SoftCircle",
         {[](Texture& t) {
              paint(t, 64, 64, [](vec2 p) {
                  float d = std::clamp(glm::length(p - vec2(32)) / 32.0f, 0.0f, 1.0f);
                  float a = 1.0f - d;
                  // A smoothstep, flat at both ends so that neither the centre nor the rim shows a
                  // crease: a = 0.5 gives 0.5, a = 0.25 gives about 0.16.
                  return vec2(1, a * a * (3 - 2 * a));
              });
          },
          vec4(0)}},
        {"Ring",
         {[](Texture& t) {
              paint(t, 128, 128, [](vec2 p) {
                  float d = glm::length(p - vec2(64));
                  // The nearer of the two rims decides: at d = 58 both are 5 pixels away and the
                  // ring is opaque, at d = 53 the inner rim gives 0.5.
                  return vec2(1, coverage(std::min(63.0f - d, d - 53.0f)));
              });
          },
          vec4(0)}},
        {"Arrow",
         {[](Texture& t) {
              // A triangle pointing up (y grows downwards in the pixel rows, so the tip is row 4).
              paint(t, 64, 64, [](vec2 p) {
                  vec2 a(32, 4), b(60, 58), c(4, 58);
                  // Signed distance to the line through p0 and p1. With the corners in the order
                  // a, b, c the normal points out of the triangle, so inner points come out
                  // negative.
                  auto edge = [](vec2 p0, vec2 p1, vec2 q) {
                      vec2 e = p1 - p0, n = glm::normalize(vec2(e.y, -e.x));
                      return glm::dot(q - p0, n);
                  };
                  // Negated, the smallest of the three is the distance to the nearest side, and it
                  // drops below zero once p is outside one of them.
                  float inside = std::min({-edge(a, b, p), -edge(b, c, p), -edge(c, a, p)});
                  return vec2(1, coverage(inside));
              });
          },
          vec4(0)}},
        {"Checker",
         {[](Texture& t) {
              paint(t, 64, 64, [](vec2 p) {
                  // Squares are 32 pixels wide: (40, 10) gives 1 + 0, which is odd and so grey,
                  // while (40, 40) gives 2 and is white.
                  bool odd = (static_cast<int>(p.x) / 32 + static_cast<int>(p.y) / 32) % 2;
                  return vec2(odd ? 0.88f : 1.0f, 1);
              });
          },
          vec4(0)}},
    };
    return table;
}


// Uncompressed and run-length true-colour or grey TGA, 8/24/32 bits.
bool decodeTga(const std::vector<uint8_t>& d, int& w, int& h, Pixels& px, std::string& error) {
    // The comma in these returns stores the message and then yields false.
    if (d.size() < 18) return error = "too short for a TGA header", false;
    int idLength = d[0], colorMapType = d[1], type = d[2];
    // Sizes are stored low byte first: the bytes 0x00 and 0x02 make 512.
    w = d[12] | (d[13] << 8);
    h = d[14] | (d[15] << 8);
    int bpp = d[16], desc = d[17];
    if (colorMapType != 0 || (type != 2 && type != 3 && type != 10 && type != 11)) {
        return error = "only true-colour and grey TGA files are read", false;
    }
    int bytes = bpp / 8;
    if ((bytes != 1 && bytes != 3 && bytes != 4) || w <= 0 || h <= 0 || w > 8192 || h > 8192) {
        return error = "unsupported TGA size or depth", false;
    }
    // The pixels follow the 18-byte header and an identification field of idLength bytes.
    size_t pos = 18 + idLength;
    size_t count = static_cast<size_t>(w) * h;
    Pixels raw(count * 4);
    // Reads one pixel as RGBA and moves on, or returns false when the data is too short. Colours
    // are stored blue first, so they are swapped; grey is copied to all three channels, and alpha
    // is 255 where the file has none.
    auto readPixel = [&](uint8_t* o) {
        if (pos + bytes > d.size()) return false;
        if (bytes == 1)
            o[0] = o[1] = o[2] = d[pos], o[3] = 255;
        else
            o[0] = d[pos + 2], o[1] = d[pos + 1], o[2] = d[pos], o[3] = bytes == 4 ? d[pos + 3] : 255;
        pos += bytes;
        return true;
    };
    bool rle = type >= 9;
    for (size_t i = 0; i < count;) {
        if (!rle) {
            if (!readPixel(&raw[i * 4])) return error = "the file ends early", false;
            ++i;
            continue;
        }
        if (pos >= d.size()) return error = "the file ends early", false;
        uint8_t head = d[pos++];
        // The low seven bits hold the count less one, and the top bit tells a repeated pixel from
        // literal ones: 0x85 repeats one pixel 6 times, 0x05 is followed by 6 pixels.
        size_t n = (head & 0x7f) + 1;
        // Checked before the run is written, because both branches below fill n pixels of raw
        // without looking at its size.
        if (i + n > count) return error = "a run passes the end of the picture", false;
        if (head & 0x80) {
            uint8_t p[4];
            if (!readPixel(p)) return error = "the file ends early", false;
            for (size_t k = 0; k < n; ++k)
                std::copy(p, p + 4, &raw[(i + k) * 4]);
        } else {
            for (size_t k = 0; k < n; ++k) {
                if (!readPixel(&raw[(i + k) * 4])) return error = "the file ends early", false;
            }
        }
        i += n;
    }
    // Without this bit the file starts with the bottom row, so rows are turned over: with h = 4,
    // row 0 comes from stored row 3.
    bool topFirst = desc & 0x20;
    px.resize(raw.size());
    for (int y = 0; y < h; ++y) {
        int src = topFirst ? y : h - 1 - y;
        std::copy_n(&raw[static_cast<size_t>(src) * w * 4], static_cast<size_t>(w) * 4,
                    &px[static_cast<size_t>(y) * w * 4]);
    }
    return true;
}

// Binary (P6) or text (P3) PPM with a maximum of 255.
bool decodePpm(const std::vector<uint8_t>& d, int& w, int& h, Pixels& px, std::string& error) {
    size_t pos = 0;
    // Returns the next word, passing over white space and # comments, or an empty string at the
    // end of the data. It leaves the white space after the word unread.
    auto token = [&]() -> std::string {
        std::string t;
        while (pos < d.size()) {
            char c = static_cast<char>(d[pos]);
            if (c == '#') {
                while (pos < d.size() && d[pos] != '\n')
                    ++pos;
            } else if (std::isspace(static_cast<unsigned char>(c))) {
                if (!t.empty()) break;
                ++pos;
            } else {
                t += c;
                ++pos;
            }
        }
        return t;
    };
    std::string magic = token();
    if (magic != "P6" && magic != "P3") return error = "not a P3 or P6 PPM file", false;
    // stoi() throws when a word is missing, is no number or is too large, and all of these become
    // one message.
    try {
        w = std::stoi(token());
        h = std::stoi(token());
        int maxval = std::stoi(token());
        if (maxval != 255 || w <= 0 || h <= 0 || w > 8192 || h > 8192)
            return error = "unsupported PPM size or depth", false;
    } catch (const std::exception&) {
        return error = "a bad PPM header", false;
    }
    size_t count = static_cast<size_t>(w) * h;
    // Alpha is filled in here; the loops below write the three colours and leave it at 255.
    px.assign(count * 4, 255);
    if (magic == "P6") {
        // One white-space byte separates the header from the binary pixels. Calling token() again
        // would swallow pixel bytes that look like spaces.
        ++pos;
        if (pos + count * 3 > d.size()) return error = "the file ends early", false;
        for (size_t i = 0; i < count; ++i)
            std::copy_n(&d[pos + i * 3], 3, &px[i * 4]);
    } else {
        for (size_t i = 0; i < count * 3; ++i) {
            std::string t = token();
            if (t.empty()) return error = "the file ends early", false;
            // Spreads three values over four bytes: i = 7 is pixel 2, channel 1, which is byte 9.
            px[(i / 3) * 4 + i % 3] = static_cast<uint8_t>(std::clamp(std::atoi(t.c_str()), 0, 255));
        }
    }
    return true;
}

// The pointers are weak, so the cache does not keep a texture alive after its last user lets go.
std::map<std::string, std::weak_ptr<Texture>, std::less<>>& cache() {
    static std::map<std::string, std::weak_ptr<Texture>, std::less<>> c;
    return c;
}

}  // namespace

// The pixels are set at once, which marks the texture loaded, so no loader is needed.
std::shared_ptr<Texture> Texture::create(std::string name, int width, int height, std::vector<uint8_t> rgba) {
    auto t = std::make_shared<Texture>();
    t->name_ = std::move(name);
    t->replacePixels(width, height, std::move(rgba));
    return t;
}

std::shared_ptr<Texture> Texture::find(std::string_view name) {
    if (name.empty()) return nullptr;
    // The asset root is part of the key, so the same name under another root is a different
    // texture.
    std::string key = Assets::root().string() + "|" + std::string(name);
    if (auto it = cache().find(key); it != cache().end()) {
        // An expired entry falls through and is replaced by the new texture below.
        if (auto t = it->second.lock()) return t;
    }
    auto t = std::make_shared<Texture>();
    t->name_ = std::string(name);
    std::filesystem::path file;
    // A name that isSafeName() refuses is never made into a path, but it can still match a
    // built-in picture.
    if (Assets::isSafeName(name)) {
        for (const char* ext : {".png", ".tga", ".ppm"}) {
            auto candidate = Assets::root() / "textures" / (std::string(name) + ext);
            if (assetExists(candidate)) {
                file = candidate;
                break;
            }
        }
    }
    // A file wins over a built-in of the same name. The loader takes a copy of the path, and the
    // file is not read until the texture is first used.
    if (!file.empty()) {
        t->loader = [file](Texture& tex) {
            std::vector<uint8_t> data;
            int w = 0, h = 0;
            Pixels px;
            std::string error;  // names the file
            bool ok = readAssetBytes(file, data, &error);
            if (ok && file.extension() == ".png") {
                auto image = decodePng(data);
                ok = image.has_value();
                if (ok) w = image->width, h = image->height, px = std::move(image->pixels);
                else error = file.string() + ": not an 8-bit RGBA PNG without interlacing, or a damaged one";
            } else if (ok) {
                ok = file.extension() == ".tga" ? decodeTga(data, w, h, px, error) : decodePpm(data, w, h, px, error);
                if (!ok) error = file.string() + ": " + error;
            }
            // A file that cannot be read becomes one white pixel. The texture then counts as
            // loaded, so the error is not logged again at each use.
            if (!ok) {
                Log::error(str(error, "; drawn white"));
                w = h = 1;
                px = {255, 255, 255, 255};
            }
            tex.replacePixels(w, h, std::move(px));
        };
    } else if (auto it = builtins().find(name); it != builtins().end()) {
        t->loader = it->second.first;
        t->border_ = it->second.second;
        t->repeat_ = t->name_ == "Checker" || t->name_ == "White";
    } else {
        // A miss is not cached, so a file added later is found at the next call.
        return nullptr;
    }
    cache()[key] = t;
    return t;
}

void Texture::ensureLoaded() {
    if (loaded_) return;
    // Set before the loader runs, so a loader that asks for the size or pixels does not start
    // itself again.
    loaded_ = true;
    if (loader) loader(*this);
    if (pixels_.empty()) replacePixels(1, 1, {255, 255, 255, 255});
}

int Texture::width() {
    ensureLoaded();
    return width_;
}
int Texture::height() {
    ensureLoaded();
    return height_;
}
const std::vector<uint8_t>& Texture::pixels() {
    ensureLoaded();
    return pixels_;
}

// Data whose size does not match gives one white pixel, so the stored size and pixels agree.
// Setting loaded_ also keeps a pending loader from overwriting pixels given by hand.
void Texture::replacePixels(int width, int height, std::vector<uint8_t> rgba) {
    loaded_ = true;
    if (width <= 0 || height <= 0 || rgba.size() != static_cast<size_t>(width) * height * 4) {
        Log::error(
            str("texture '", name_, "': ", width, "x", height, " pixels do not match the data; drawn white"));
        width = height = 1;
        rgba = {255, 255, 255, 255};
    }
    width_ = width;
    height_ = height;
    pixels_ = std::move(rgba);
    // Goes up with each replacement, including the white fallback, so a copy made from earlier
    // pixels can be recognised.
    ++version_;
}

// Null, an empty string and the word "null" clear the reference. An unknown name throws before f
// is assigned, so the field keeps its former texture.
void FieldCodec<TextureRef>::set(TextureRef& f, const Value& v) {
    if (v.isNull() || v.toStr().empty() || v.toStr() == "null") {
        f = TextureRef();
        return;
    }
    auto t = Texture::find(v.toStr());
    if (!t) throw std::invalid_argument("no texture named '" + v.toStr() + "'");
    f = TextureRef(t);
}

void FieldCodec<TextureRef>::load(TextureRef& f, const DataNode& j, LoadContext& ctx) {
    if (j.isNull()) {
        f = TextureRef();
        return;
    }
    if (!j.isString()) ctx.fail("expected a texture name, got " + j.kindName());
    std::string name = j.asString();
    f.name = name;
    // Unlike set(), an unknown name is logged rather than thrown, and f keeps the name beside a
    // null texture.
    f.texture = Texture::find(name);
    if (!f.texture) {
        Log::error(str(ctx.where(), ": no texture '", name, "' (looked for textures/", name,
                       ".png, .tga and .ppm in ", Assets::root().string(), "); drawn without it"));
    }
}

}  // namespace tobbin

#pragma once
// How a surface looks: colour, main texture with its offset and scale, lit or unlit, and how it
// blends. Materials are shared assets (materials/NAME.json) or written inline on a renderer; every
// renderer gets its own instance the first time game code changes its material, so scrolling
// the texture of one car never scrolls its neighbour's.

#include <memory>
#include <string>
#include <string_view>

#include "platform/core/Reflection.h"
#include "platform/math/Math.h"
#include "platform/render/Texture.h"

namespace tobbin {

enum class BlendMode { Opaque, Transparent, Additive };

struct Material {
    std::string name;
    vec4 color{1.0f};
    TextureRef mainTexture;
    vec2 mainTextureOffset{0.0f};
    vec2 mainTextureScale{1.0f};
    BlendMode blend = BlendMode::Opaque;
    bool lit = true;
    // Multiplies the colour by the mesh's vertex colours (skid marks use their alpha as opacity).
    bool vertexColors = false;
    // Texture coordinates from the world position instead of the mesh, in metres: x and z on
    // faces that look up or down, z and y on those that face along x, x and y on the others,
    // times mainTextureScale (so 1/6 lays one copy per 6 m). Ground boxes of any size then share
    // one material, and neighbouring boxes meet without a seam in their pattern.
    bool worldUv = false;
    float smoothness = 0.25f;
    vec4 emission{0.0f, 0.0f, 0.0f, 1.0f};

    // Texture offsets by property name; "_MainTex" (and "mainTexture") is the main texture.
    void setTextureOffset(std::string_view property, vec2 offset);
    vec2 getTextureOffset(std::string_view property) const;

    // The shared material asset materials/NAME.json; nullptr (logged) when it cannot be read.
    static std::shared_ptr<Material> load(std::string_view name);
    static void clearCache();
};

// A renderer's material: the shared one from the data and, once asked for, its own copy.
struct MaterialSlot {
    std::shared_ptr<Material> shared = std::make_shared<Material>();
    std::shared_ptr<Material> instance;

    Material& own() {
        if (!instance) instance = std::make_shared<Material>(*shared);
        return *instance;
    }
    const Material& current() const { return instance ? *instance : *shared; }
};

template <>
struct FieldCodec<MaterialSlot> {
    static std::string kind() { return "material name or object"; }
    static Value get(MaterialSlot& s) { return RecordValue{&s.own(), &TypeInfo::of<Material>()}; }
    static void set(MaterialSlot& f, const Value& v);
    static void load(MaterialSlot& f, const DataNode& j, LoadContext& ctx);
};

}  // namespace tobbin

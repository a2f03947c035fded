/*
 * Loads materials from JSON, shares them by name and connects them to renderer fields.
 * Material::load answers from a cache or reads the file through the registered fields, and the
 * MaterialSlot codec puts the result in the slot's shared pointer. Both ways of filling a slot
 * drop its private instance, because an instance, once made, hides the shared material.
 */
#include "platform/render/Material.h"

#include <map>

#include "platform/core/AssetFile.h"
#include "platform/core/Assets.h"
#include "platform/core/Log.h"
#include "platform/core/Registration.h"
#include "platform/core/World.h"

namespace tobbin {

TOBBIN_REGISTER_ENUM(BlendMode, {{"Opaque", 0}, {"Transparent", 1}, {"Additive", 2}});

TOBBIN_REGISTER(Material) {
    t.field("name", &Material::name);
    t.field("color", &Material::color);
    t.field("mainTexture", &Material::mainTexture);
    t.field("mainTextureOffset", &Material::mainTextureOffset);
    t.field("mainTextureScale", &Material::mainTextureScale);
    t.field("blend", &Material::blend);
    t.field("lit", &Material::lit);
    t.field("vertexColors", &Material::vertexColors);
    t.field("worldUv", &Material::worldUv);
    t.field("smoothness", &Material::smoothness);
    t.field("emission", &Material::emission);
}

namespace {

bool isMainTexture(std::string_view property) {
    return property == "_MainTex" || property == "mainTexture";
}

std::map<std::string, std::shared_ptr<Material>, std::less<>>& cache() {
    static std::map<std::string, std::shared_ptr<Material>, std::less<>> c;
    return c;
}

}  // namespace

void Material::setTextureOffset(std::string_view property, vec2 offset) {
    if (isMainTexture(property)) {
        mainTextureOffset = offset;
    } else {
        Log::warning(str("material '", name, "' has no texture property '", property, "'"));
    }
}

// An unknown name gives a zero offset without the warning that the setter logs.
vec2 Material::getTextureOffset(std::string_view property) const {
    return isMainTexture(property) ? mainTextureOffset : vec2(0.0f);
}

std::shared_ptr<Material> Material::load(std::string_view name) {
    // The asset root is part of the key, so the same name under another root is another material.
    std::string key = Assets::root().string() + "|" + std::string(name);
    if (auto it = cache().find(key); it != cache().end()) return it->second;
    // The name becomes part of a file path, so it is checked before the path is built.
    if (!Assets::isSafeName(name)) return nullptr;
    auto file = Assets::root() / "materials" / (std::string(name) + ".json");
    if (!assetExists(file)) return nullptr;
    auto m = std::make_shared<Material>();
    m->name = std::string(name);
    try {
        LoadContext ctx;
        ctx.file = file.string();
        DataDocument doc = DataDocument::read(file.string());
        loadFields(m.get(), TypeInfo::of<Material>(), doc.root(), ctx);
    } catch (const std::exception& e) {
        Log::error(str(file.string(), ": the material cannot be read: ", e.what()));
        return nullptr;
    }
    // Only a material that was read completely is kept; after a failure the next call tries the
    // file again.
    cache()[key] = m;
    return m;
}

[[maybe_unused]] const bool kEnrolled =
    World::enroll("materials", World::Scope::Program, -1, [] { Material::clearCache(); });

// Slots that hold a material keep it alive; a later load of the same name reads the file again and
// makes a new object.
void Material::clearCache() {
    cache().clear();
}

void FieldCodec<MaterialSlot>::set(MaterialSlot& f, const Value& v) {
    // Loaded before the slot is touched, so an unknown name throws and leaves the old material in
    // place.
    auto m = Material::load(v.toStr());
    if (!m) throw std::invalid_argument("no material named '" + v.toStr() + "'");
    f.shared = m;
    f.instance.reset();
}

// Unlike set, a name that cannot be loaded does not stop the load: it is logged and a default
// material stands in.
void FieldCodec<MaterialSlot>::load(MaterialSlot& f, const DataNode& j, LoadContext& ctx) {
    f.instance.reset();
    if (j.isString()) {
        std::string name = j.asString();
        if (auto m = Material::load(name)) {
            f.shared = m;
        } else {
            Log::error(str(ctx.where(), ": no material '", name, "' (materials/", name,
                           ".json is missing or unreadable); a plain white one is used"));
            f.shared = std::make_shared<Material>();
        }
        return;
    }
    if (!j.isObject()) ctx.fail("expected a material name or an object of material fields");
    // Fields that the object leaves out keep the defaults of Material, and the result is not
    // cached, so each inline material is separate.
    auto m = std::make_shared<Material>();
    loadFields(m.get(), TypeInfo::of<Material>(), j, ctx);
    f.shared = m;
}

}  // namespace tobbin

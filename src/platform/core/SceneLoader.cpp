#include "platform/core/SceneLoader.h"

#include <fstream>
#include <map>
#include <set>

#include "platform/core/Assets.h"
#include "platform/core/Component.h"

namespace tobbin {
namespace {

constexpr int kMaxTemplateDepth = 16;

Json readJson(const std::filesystem::path& file) {
    std::ifstream in(file);
    if (!in) throw SceneError(file.string() + ": the file cannot be opened");
    try {
        return Json::parse(in);
    } catch (const Json::parse_error& e) {
        throw SceneError(file.string() + ": syntax error: " + e.what());
    }
}

std::map<std::string, Json, std::less<>>& templateCache() {
    static std::map<std::string, Json, std::less<>> cache;
    return cache;
}

const Json& templateJson(std::string_view name) {
    auto& cache = templateCache();
    if (auto it = cache.find(name); it != cache.end()) return it->second;
    if (!Assets::isSafeName(name)) throw SceneError("'" + std::string(name) + "' is not a template name");
    Json j = readJson(Assets::templatePath(name));
    return cache.emplace(std::string(name), std::move(j)).first->second;
}

const std::set<std::string, std::less<>> kObjectKeys = {
    "name", "tag", "layer", "active", "position", "rotation", "scale", "components", "children", "template"};

}  // namespace

struct SceneLoader::Build {
    LoadContext ctx;
    int depth = 0;
    // The roots of the file being built, for resolving paths within it.
    std::vector<GameObject*> roots;

    explicit Build(std::string file, int depthIn) : depth(depthIn) {
        ctx.file = std::move(file);
        ctx.pathResolver = [this](std::string_view path) { return resolve(path); };
        ctx.templateExists = [](std::string_view name) { return SceneLoader::templateExists(name); };
    }

    GameObject* resolve(std::string_view path) const {
        auto parts = splitPath(path);
        if (parts.empty()) return nullptr;
        for (GameObject* root : roots) {
            if (root->name() != parts[0]) continue;
            GameObject* at = root;
            for (size_t i = 1; at && i < parts.size(); ++i)
                at = at->find(parts[i]);
            if (at) return at;
        }
        return nullptr;
    }

    void applyCommon(GameObject& o, const Json& j) {
        if (auto it = j.find("tag"); it != j.end()) {
            if (!it->is_string()) fieldError("tag", "expected a string");
            o.setTag(it->get<std::string>());
        }
        if (auto it = j.find("layer"); it != j.end()) {
            if (!it->is_number_integer() || it->get<int>() < 0 || it->get<int>() > 31) {
                fieldError("layer", "expected an integer from 0 to 31");
            }
            o.layer_ = it->get<int>();
        }
        if (auto it = j.find("active"); it != j.end()) {
            if (!it->is_boolean()) fieldError("active", "expected true or false");
            o.activeSelf_ = it->get<bool>();
        }
        vec3 v{};
        if (auto it = j.find("position"); it != j.end()) {
            ctx.field = "position";
            FieldCodec<vec3>::load(v, *it, ctx);
            o.transform().setLocalPosition(v);
        }
        if (auto it = j.find("rotation"); it != j.end()) {
            ctx.field = "rotation";
            FieldCodec<vec3>::load(v, *it, ctx);
            o.transform().setLocalEulerAngles(v);
        }
        if (auto it = j.find("scale"); it != j.end()) {
            ctx.field = "scale";
            FieldCodec<vec3>::load(v, *it, ctx);
            o.transform().setLocalScale(v);
        }
        ctx.field.clear();
    }

    [[noreturn]] void fieldError(const char* field, const char* problem) {
        ctx.field = field;
        ctx.fail(problem);
    }

    void addComponents(GameObject& o, const Json& list, bool mergeIntoExisting) {
        if (!list.is_array()) fieldError("components", "expected a list");
        for (size_t i = 0; i < list.size(); ++i) {
            const Json& entry = list[i];
            ctx.component.clear();
            if (!entry.is_object() || !entry.contains("type") || !entry["type"].is_string()) {
                ctx.field = "components." + std::to_string(i);
                ctx.fail("a component needs a \"type\" name");
            }
            std::string typeName = entry["type"].get<std::string>();
            ctx.component = typeName;
            const TypeInfo* type = TypeInfo::find(typeName);
            if (!type) ctx.fail("unknown component type '" + typeName + "'");
            if (!type->isComponent || !type->create)
                ctx.fail("'" + typeName + "' cannot be placed on an object");
            Component* target = mergeIntoExisting ? o.getComponent(*type) : nullptr;
            if (!target) {
                auto c = type->create();
                c->type_ = type;
                target = &o.attach(std::move(c));
            }
            loadFields(target, *type, entry, ctx, "type");
            ctx.component.clear();
        }
    }

    std::unique_ptr<GameObject> object(const Json& j, const std::string& parentPath) {
        if (!j.is_object()) {
            ctx.objectPath = parentPath;
            ctx.fail("an object entry must be a JSON object");
        }
        std::string name = j.contains("name") && j["name"].is_string() ? j["name"].get<std::string>() : "";
        std::unique_ptr<GameObject> o;
        bool fromTemplate = j.contains("template");
        if (fromTemplate) {
            ctx.objectPath = parentPath.empty() ? name : parentPath + "/" + name;
            if (!j["template"].is_string()) fieldError("template", "expected a template name");
            std::string templateName = j["template"].get<std::string>();
            if (depth >= kMaxTemplateDepth)
                fieldError("template", "templates nest too deeply (one contains itself?)");
            try {
                o = buildTemplateAt(templateName, depth + 1);
            } catch (const SceneError& e) {
                ctx.field = "template";
                ctx.fail(std::string("template '") + templateName + "' cannot be used: " + e.what());
            }
            if (name.empty()) name = o->name();
        } else {
            if (name.empty()) name = "GameObject";
            o = std::make_unique<GameObject>(name);
        }
        o->setName(name);
        std::string path = parentPath.empty() ? name : parentPath + "/" + name;
        ctx.objectPath = path;
        for (auto it = j.begin(); it != j.end(); ++it) {
            if (!kObjectKeys.count(it.key())) {
                ctx.field = it.key();
                ctx.fail("unknown object key");
            }
        }
        applyCommon(*o, j);
        if (auto it = j.find("components"); it != j.end()) addComponents(*o, *it, fromTemplate);
        if (auto it = j.find("children"); it != j.end()) {
            if (!it->is_array()) fieldError("children", "expected a list");
            for (auto& childJson : *it) {
                auto child = object(childJson, path);
                child->parent_ = o.get();
                o->children_.push_back(std::move(child));
                ctx.objectPath = path;
            }
        }
        return o;
    }

    static std::unique_ptr<GameObject> buildTemplateAt(std::string_view name, int depth) {
        const Json& j = templateJson(name);
        Build b(Assets::templatePath(name).string(), depth);
        auto root = b.object(j, "");
        b.roots = {root.get()};
        b.ctx.runDeferred();
        root->refreshActiveInHierarchy(true);
        return root;
    }
};

std::unique_ptr<Scene> SceneLoader::loadScene(const std::filesystem::path& file, std::string name,
                                              int buildIndex) {
    Json j = readJson(file);
    Build b(file.string(), 0);
    if (!j.is_object() || !j.contains("objects") || !j["objects"].is_array()) {
        b.ctx.fail("a scene file needs an \"objects\" list");
    }
    for (auto it = j.begin(); it != j.end(); ++it) {
        if (it.key() != "objects" && it.key() != "name") {
            b.ctx.field = it.key();
            b.ctx.fail("unknown scene key");
        }
    }
    auto scene = std::make_unique<Scene>(std::move(name), buildIndex);
    for (auto& objectJson : j["objects"]) {
        scene->roots_.push_back(b.object(objectJson, ""));
        b.roots.push_back(scene->roots_.back().get());
    }
    b.ctx.runDeferred();
    for (auto& root : scene->roots_) {
        root->setSceneRecursive(scene.get());
        root->refreshActiveInHierarchy(true);
    }
    return scene;
}

std::unique_ptr<GameObject> SceneLoader::buildTemplate(std::string_view templateName) {
    return Build::buildTemplateAt(templateName, 0);
}

bool SceneLoader::templateExists(std::string_view templateName) {
    if (templateCache().count(templateName)) return true;
    return Assets::isSafeName(templateName) && std::filesystem::exists(Assets::templatePath(templateName));
}

void SceneLoader::clearCache() {
    templateCache().clear();
}

}  // namespace tobbin

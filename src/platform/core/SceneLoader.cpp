/*
 * Builds trees of objects from scene and template files. A Build carries the state for one file:
 * its error context, its template depth and its roots. Build::object makes an object with its
 * components and calls itself for the children; a "template" key starts a second Build for that
 * template's file. Deferred work runs once a file's whole tree stands, and only then is the active
 * state worked out. Errors leave as exceptions, and the unique_ptr owners free whatever was built
 * so far.
 */
#include "platform/core/SceneLoader.h"

#include <algorithm>
#include <map>
#include <optional>
#include <set>

#include "platform/core/AssetFile.h"
#include "platform/core/Assets.h"
#include "platform/core/Component.h"

namespace tobbin {
namespace {

// A scene file builds at depth 0 and its templates at 1, so templates can nest 16 deep in a scene
// and the next one is refused.
constexpr int kMaxTemplateDepth = 16;

// Parsed template files by name, kept until clearCache. std::less<> allows lookups by string_view
// without making a string.
std::map<std::string, DataDocument, std::less<>>& templateCache() {
    static std::map<std::string, DataDocument, std::less<>> cache;
    return cache;
}

// Reads a template's file on first use only, so a later change on disk goes unnoticed until
// clearCache. A name is checked before it is turned into a path; a cached name has already passed.
DataNode templateData(std::string_view name) {
    auto& cache = templateCache();
    if (auto it = cache.find(name); it != cache.end()) return it->second.root();
    if (!Assets::isSafeName(name)) throw SceneError("'" + std::string(name) + "' is not a template name");
    DataDocument doc = DataDocument::read(Assets::templatePath(name).string());
    // The root is taken from the stored document, since doc has been moved from. Adding to a map
    // leaves its other entries in place, so nested templates can be cached while an outer one is
    // being built.
    return cache.emplace(std::string(name), std::move(doc)).first->second.root();
}

// The templates being instanced right now, outermost first. InstancingGuard adds and removes the
// names; the list is shared by all builds and has no lock.
std::vector<std::string>& instancingChain() {
    static std::vector<std::string> chain;
    return chain;
}

// A key outside this set fails the load, so a misspelt one is not silently ignored. A new object
// key must be added here as well as to the code that reads it.
const std::set<std::string, std::less<>> kObjectKeys = {
    "name", "tag", "layer", "active", "position", "rotation", "scale", "components", "children", "template"};

}  // namespace

struct SceneLoader::Build {
    LoadContext ctx;
    // 0 for a scene file or an outermost template, one more for each template inside.
    int depth = 0;
    // The roots of the file being built, for resolving paths within it.
    std::vector<GameObject*> roots;

    // The resolver captures this, so a Build must stay where it was constructed for as long as its
    // ctx is used.
    explicit Build(std::string file, int depthIn) : depth(depthIn) {
        ctx.file = std::move(file);
        ctx.pathResolver = [this](std::string_view path) { return resolve(path); };
        ctx.templateExists = [](std::string_view name) { return SceneLoader::templateExists(name); };
    }

    // Works like Scene::findByPath, but on the roots of this build, because a template's objects
    // belong to no scene yet. Until roots is filled it finds nothing.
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

    // A missing key leaves the object's value alone, so an instance of a template changes only
    // what its entry names.
    void applyCommon(GameObject& o, const DataNode& j) {
        if (DataNode tag = j["tag"]; tag.exists()) {
            if (!tag.isString()) fieldError("tag", "expected a string");
            o.setTag(tag.asString());
        }
        if (DataNode layer = j["layer"]; layer.exists()) {
            // The range is tested before the cast to int, so a huge number cannot be cut down to
            // one that looks valid.
            if (!layer.isInteger() || layer.asInteger() < 0 || layer.asInteger() > 31) {
                fieldError("layer", "expected an integer from 0 to 31");
            }
            o.layer_ = static_cast<int>(layer.asInteger());
        }
        if (DataNode active = j["active"]; active.exists()) {
            if (!active.isBool()) fieldError("active", "expected true or false");
            o.activeSelf_ = active.asBool();
        }
        vec3 v{};
        if (DataNode position = j["position"]; position.exists()) {
            ctx.field = "position";
            FieldCodec<vec3>::load(v, position, ctx);
            o.transform().setLocalPosition(v);
        }
        // The file gives rotation as three Euler angles, not as a quaternion.
        if (DataNode rotation = j["rotation"]; rotation.exists()) {
            ctx.field = "rotation";
            FieldCodec<vec3>::load(v, rotation, ctx);
            o.transform().setLocalEulerAngles(v);
        }
        if (DataNode scale = j["scale"]; scale.exists()) {
            ctx.field = "scale";
            FieldCodec<vec3>::load(v, scale, ctx);
            o.transform().setLocalScale(v);
        }
        // Otherwise a later error on this object would still name the last field read here.
        ctx.field.clear();
    }

    [[noreturn]] void fieldError(const char* field, const char* problem) {
        ctx.field = field;
        ctx.fail(problem);
    }

    // With mergeIntoExisting, set for template instances, an entry changes the component of that
    // type already on the object and adds one only if there is none. Without it each entry adds
    // its own component, so a type may occur twice.
    void addComponents(GameObject& o, const DataNode& list, bool mergeIntoExisting) {
        if (!list.isList()) fieldError("components", "expected a list");
        for (size_t i = 0; i < list.size(); ++i) {
            DataNode entry = list[i];
            ctx.component.clear();
            if (!entry["type"].isString()) {
                ctx.field = "components." + std::to_string(i);
                ctx.fail("a component needs a \"type\" name");
            }
            std::string typeName = entry["type"].asString();
            ctx.component = typeName;
            const TypeInfo* type = TypeInfo::find(typeName);
            if (!type) ctx.fail("unknown component type '" + typeName + "'");
            // A registered type need not be a component, and one without a create function cannot
            // be built from a file.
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

    // Builds one entry and everything below it. parentPath serves only to name objects in errors.
    // The result has no scene and no final active state yet; the caller sees to those after the
    // deferred work.
    std::unique_ptr<GameObject> object(const DataNode& j, const std::string& parentPath) {
        if (!j.isObject()) {
            ctx.objectPath = parentPath;
            ctx.fail("an object entry must be a JSON object");
        }
        std::string name = j["name"].isString() ? j["name"].asString() : "";
        std::unique_ptr<GameObject> o;
        bool fromTemplate = j.has("template");
        if (fromTemplate) {
            ctx.objectPath = parentPath.empty() ? name : parentPath + "/" + name;
            if (!j["template"].isString()) fieldError("template", "expected a template name");
            std::string templateName = j["template"].asString();
            if (depth >= kMaxTemplateDepth)
                fieldError("template", "templates nest too deeply (one contains itself?)");
            try {
                // The template's root comes back with its deferred work done under its own name.
                // Paths inside the template therefore start with that name, even when the instance
                // is renamed below.
                o = buildTemplateAt(templateName, depth + 1);
            } catch (const SceneError& e) {
                ctx.field = "template";
                // The inner error text is kept and wrapped at each level, so the message leads
                // from this file down to the template that failed.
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
        for (size_t i = 0; i < j.size(); ++i) {
            if (!kObjectKeys.count(j.keyAt(i))) {
                ctx.field = std::string(j.keyAt(i));
                ctx.fail("unknown object key");
            }
        }
        applyCommon(*o, j);
        if (DataNode components = j["components"]; components.exists()) addComponents(*o, components, fromTemplate);
        if (DataNode children = j["children"]; children.exists()) {
            if (!children.isList()) fieldError("children", "expected a list");
            for (size_t i = 0; i < children.size(); ++i) {
                auto child = object(children[i], path);
                // The raw parent pointer stays valid when o is returned, because only the
                // unique_ptr moves, not the object. Children listed for an instance come after the
                // template's own.
                child->parent_ = o.get();
                o->children_.push_back(std::move(child));
                // Building the child left its own path in ctx, so this object's path is put back
                // for later errors.
                ctx.objectPath = path;
            }
        }
        return o;
    }

    static std::unique_ptr<GameObject> buildTemplateAt(std::string_view name, int depth) {
        // The outermost template is guarded by whoever instances it (and through its wake).
        std::optional<InstancingGuard> guard;
        // The guard lasts until this function returns and so covers all nested templates. If A
        // contains A, the caller's guard holds "A", and the inner build at depth 1 throws here.
        if (depth > 0) guard.emplace(name);
        DataNode j = templateData(name);
        Build b(Assets::templatePath(name).string(), depth);
        auto root = b.object(j, "");
        root->templateName_ = std::string(name);
        // The roots must be set before runDeferred, or path lookups would find nothing.
        b.roots = {root.get()};
        b.ctx.runDeferred();
        root->refreshActiveInHierarchy(true);
        return root;
    }
};

// Throws before adding the name, so a refused template leaves the chain unchanged. With A and B in
// progress, asking for A again reports "A -> B -> A".
SceneLoader::InstancingGuard::InstancingGuard(std::string_view templateName) {
    auto& chain = instancingChain();
    if (std::find(chain.begin(), chain.end(), templateName) != chain.end()) {
        std::string names;
        for (auto& name : chain)
            names += name + " -> ";
        throw SceneError("templates instance each other in a cycle: " + names + std::string(templateName));
    }
    chain.emplace_back(templateName);
}

// Removes the last name, whichever it is, so guards must end in the reverse order of their
// creation, as nested scopes do.
SceneLoader::InstancingGuard::~InstancingGuard() {
    instancingChain().pop_back();
}

// The scene's name comes from the argument, not from the file. The objects are returned without
// being woken.
std::unique_ptr<Scene> SceneLoader::loadScene(const std::filesystem::path& file, std::string name,
                                              int buildIndex) {
    DataDocument doc = DataDocument::read(file.string());
    DataNode j = doc.root();
    Build b(file.string(), 0);
    if (!j["objects"].isList()) b.ctx.fail("a scene file needs an \"objects\" list");
    for (size_t i = 0; i < j.size(); ++i) {
        if (j.keyAt(i) != "objects" && j.keyAt(i) != "name") {
            b.ctx.field = std::string(j.keyAt(i));
            b.ctx.fail("unknown scene key");
        }
    }
    auto scene = std::make_unique<Scene>(std::move(name), buildIndex);
    DataNode objects = j["objects"];
    for (size_t i = 0; i < objects.size(); ++i) {
        scene->roots_.push_back(b.object(objects[i], ""));
        b.roots.push_back(scene->roots_.back().get());
    }
    // Waits until every root is in b.roots, so an object in the first tree can refer to one in the
    // last.
    b.ctx.runDeferred();
    for (auto& root : scene->roots_) {
        root->setSceneRecursive(scene.get());
        root->refreshActiveInHierarchy(true);
    }
    return scene;
}

// Depth 0 takes no guard of its own, so the caller must hold an InstancingGuard for this name to
// have cycles caught at the first repeat.
std::unique_ptr<GameObject> SceneLoader::buildTemplate(std::string_view templateName) {
    return Build::buildTemplateAt(templateName, 0);
}

// Does not parse the file, so true does not promise that the template will build.
bool SceneLoader::templateExists(std::string_view templateName) {
    if (templateCache().count(templateName)) return true;
    return Assets::isSafeName(templateName) && assetExists(Assets::templatePath(templateName));
}

void SceneLoader::clearCache() {
    templateCache().clear();
}

}  // namespace tobbin

/*
 * Searches the tree of objects that a scene owns through roots_. The searches by name, tag and
 * component type pass a lambda to forEachObject, so they share its order, parents before children,
 * and they visit the whole scene even after a match. Searching by path instead goes down from each
 * root whose name fits. Results are plain pointers to objects the scene still owns, and null or an
 * empty list means no match.
 */
#include "platform/core/Scene.h"

#include "platform/core/Component.h"

namespace tobbin {

Scene::~Scene() = default;

// Empty pieces are dropped, so "/a//b/" gives "a" and "b", and "" gives no parts. The parts are
// views into the caller's text, which must outlive them.
std::vector<std::string_view> splitPath(std::string_view path) {
    std::vector<std::string_view> parts;
    size_t start = 0;
    while (start <= path.size()) {
        size_t slash = path.find('/', start);
        // After the last name the end of the path stands in for a slash; start then becomes size +
        // 1, which ends the loop.
        if (slash == std::string_view::npos) slash = path.size();
        if (slash > start) parts.push_back(path.substr(start, slash - start));
        start = slash + 1;
    }
    return parts;
}

namespace {
void visit(GameObject& o, const std::function<void(GameObject&)>& fn) {
    fn(o);
    // Indexing, not iterators: fn may add children.
    for (size_t i = 0; i < o.childCount(); ++i)
        visit(*o.child(i), fn);
}
}  // namespace

void Scene::forEachObject(const std::function<void(GameObject&)>& fn) const {
    for (size_t i = 0; i < roots_.size(); ++i)
        visit(*roots_[i], fn);
}

size_t Scene::objectCount() const {
    size_t n = 0;
    forEachObject([&](GameObject&) { ++n; });
    return n;
}

GameObject* Scene::find(std::string_view name, bool includeInactive) const {
    GameObject* found = nullptr;
    forEachObject([&](GameObject& o) {
        // The walk cannot stop early, so the !found test is what keeps the first match from being
        // replaced by a later one.
        if (!found && o.name() == name && !o.isDestroyed() && (includeInactive || o.activeInHierarchy()))
            found = &o;
    });
    return found;
}

std::vector<GameObject*> Scene::findAll(std::string_view name) const {
    std::vector<GameObject*> out;
    forEachObject([&](GameObject& o) {
        if (o.name() == name && !o.isDestroyed()) out.push_back(&o);
    });
    return out;
}

GameObject* Scene::findByPath(std::string_view path) const {
    auto parts = splitPath(path);
    if (parts.empty()) return nullptr;
    for (auto& root : roots_) {
        // Roots may share a name: for "A/B" with two roots called "A", a first one without "B" is
        // passed over and the second is tried.
        if (root->name() != parts[0]) continue;
        GameObject* at = root.get();
        for (size_t i = 1; at && i < parts.size(); ++i)
            at = at->find(parts[i]);
        if (at) return at;
    }
    return nullptr;
}

std::vector<GameObject*> Scene::findWithTag(std::string_view tag) const {
    std::vector<GameObject*> out;
    forEachObject([&](GameObject& o) {
        if (o.compareTag(tag) && o.activeInHierarchy() && !o.isDestroyed()) out.push_back(&o);
    });
    return out;
}

Component* Scene::findComponent(const TypeInfo& type, bool includeInactive) const {
    Component* found = nullptr;
    forEachObject([&](GameObject& o) {
        // Only the object's activity is tested here, not whether the component is enabled, unlike
        // findComponents.
        if (found || (!includeInactive && !o.activeInHierarchy())) return;
        found = o.getComponent(type);
    });
    return found;
}

std::vector<Component*> Scene::findComponents(const TypeInfo& type, bool includeInactive) const {
    std::vector<Component*> out;
    forEachObject([&](GameObject& o) {
        if (!includeInactive && !o.activeInHierarchy()) return;
        for (auto& c : o.components()) {
            // includeInactive covers both cases: inactive objects and disabled components on
            // active ones.
            if (c->enabled() || includeInactive) {
                if (c->typeInfo().isA(type)) out.push_back(c.get());
            }
        }
    });
    return out;
}

}  // namespace tobbin

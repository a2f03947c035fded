#pragma once
// The objects of one loaded scene file, with the searches that game code uses to find objects
// by name, path, tag or component type.

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/GameObject.h"

namespace tobbin {

class Scene {
public:
    explicit Scene(std::string name = "", int buildIndex = -1)
        : name_(std::move(name)), buildIndex_(buildIndex) {}
    ~Scene();

    const std::string& name() const { return name_; }
    int buildIndex() const { return buildIndex_; }
    const std::vector<std::unique_ptr<GameObject>>& roots() const { return roots_; }

    // The first object of that name, in file order; inactive ones only when asked for.
    GameObject* find(std::string_view name, bool includeInactive = false) const;
    std::vector<GameObject*> findAll(std::string_view name) const;
    GameObject* findByPath(std::string_view path) const;
    std::vector<GameObject*> findWithTag(std::string_view tag) const;
    Component* findComponent(const TypeInfo& type, bool includeInactive = false) const;
    std::vector<Component*> findComponents(const TypeInfo& type, bool includeInactive = false) const;
    template <class T>
    T* findObjectOfType(bool includeInactive = false) const {
        T* found = nullptr;
        forEachObject([&](GameObject& o) {
            if (found || (!includeInactive && !o.activeInHierarchy())) return;
            found = o.getComponent<T>();
        });
        return found;
    }
    template <class T>
    std::vector<T*> findObjectsOfType(bool includeInactive = false) const {
        std::vector<T*> out;
        forEachObject([&](GameObject& o) {
            if (!includeInactive && !o.activeInHierarchy()) return;
            for (T* t : o.getComponents<T>())
                out.push_back(t);
        });
        return out;
    }
    // Every object, parents before children, in file order.
    void forEachObject(const std::function<void(GameObject&)>& fn) const;
    size_t objectCount() const;

private:
    friend class Runtime;
    friend class SceneLoader;
    friend class GameObject;

    std::string name_;
    int buildIndex_;
    std::vector<std::unique_ptr<GameObject>> roots_;
};

// Splits "a/b/c" into its names.
std::vector<std::string_view> splitPath(std::string_view path);

}  // namespace tobbin

#pragma once
// A scene object: name, tag, layer, an own active flag, ordered children, a transform and its
// components. Active in the hierarchy means its own flag and every parent's flag are set.

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/Handle.h"
#include "platform/core/Transform.h"
#include "platform/core/Value.h"

namespace tobbin {

class Component;
class Scene;
class TypeInfo;

class GameObject : public Object {
public:
    explicit GameObject(std::string name = "GameObject");
    ~GameObject() override;

    const std::string& name() const { return name_; }
    void setName(std::string name) { name_ = std::move(name); }
    const std::string& tag() const { return tag_; }
    void setTag(std::string tag) { tag_ = std::move(tag); }
    bool compareTag(std::string_view tag) const { return tag_ == tag; }
    int layer() const { return layer_; }
    void setLayer(int layer);

    bool activeSelf() const { return activeSelf_; }
    bool activeInHierarchy() const { return activeInHierarchy_; }
    void setActive(bool active);

    Transform& transform() { return transform_; }
    const Transform& transform() const { return transform_; }
    GameObject* parent() const { return parent_; }
    const std::vector<std::unique_ptr<GameObject>>& children() const { return children_; }
    size_t childCount() const { return children_.size(); }
    GameObject* child(size_t index) const {
        return index < children_.size() ? children_[index].get() : nullptr;
    }
    // A descendant by a path of names relative to this object ("Body/Head").
    GameObject* find(std::string_view relativePath) const;
    GameObject* findInChildren(std::string_view name, bool includeInactive = true) const;
    // The names from the scene root joined by '/'.
    std::string path() const;
    Scene* scene() const { return scene_; }
    bool isDestroyed() const { return destroyRequested_ || !alive(); }

    // Re-parents this object (nullptr: to the scene root). Keeps the world pose by default.
    void setParent(GameObject* newParent, bool worldPositionStays = true);
    bool isDescendantOf(const GameObject& other) const;

    const std::vector<std::shared_ptr<Component>>& components() const { return components_; }
    Component* getComponent(const TypeInfo& type) const;
    Component* getComponent(std::string_view typeName) const;
    template <class T>
    T* getComponent() const {
        for (auto& c : components_) {
            if (auto* t = dynamic_cast<T*>(c.get()); t && !isComponentDestroyed(*c)) return t;
        }
        return nullptr;
    }
    // The first live component of type T for which `accept` says yes; nothing is allocated, for
    // lookups made many times a frame.
    template <class T, class Accept>
    T* findComponent(Accept&& accept) const {
        for (auto& c : components_) {
            if (auto* t = dynamic_cast<T*>(c.get()); t && !isComponentDestroyed(*c) && accept(*t)) return t;
        }
        return nullptr;
    }
    template <class T>
    std::vector<T*> getComponents() const {
        std::vector<T*> out;
        for (auto& c : components_) {
            if (auto* t = dynamic_cast<T*>(c.get()); t && !isComponentDestroyed(*c)) out.push_back(t);
        }
        return out;
    }
    template <class T>
    T* getComponentInChildren(bool includeInactive = false) const {
        if (!includeInactive && !activeInHierarchy_) return nullptr;
        if (T* t = getComponent<T>()) return t;
        for (auto& c : children_) {
            if (T* t = c->getComponentInChildren<T>(includeInactive)) return t;
        }
        return nullptr;
    }
    template <class T>
    std::vector<T*> getComponentsInChildren(bool includeInactive = false) const {
        std::vector<T*> out;
        collectInChildren<T>(out, includeInactive);
        return out;
    }
    template <class T>
    T* getComponentInParent() const {
        for (const GameObject* o = this; o; o = o->parent_) {
            if (T* t = o->getComponent<T>()) return t;
        }
        return nullptr;
    }

    // Adds a component at run time; on a live active object it wakes at once.
    Component& addComponent(const TypeInfo& type);
    template <class T>
    T& addComponent();

    // Calls the named operation on every component that has it. With requireReceiver, finding
    // none is logged as an error.
    void sendMessage(std::string_view op, const Value& arg = {}, bool requireReceiver = false);

private:
    friend class Runtime;
    friend class Scene;
    friend class SceneLoader;
    friend class Component;

    static bool isComponentDestroyed(const Component& c);
    template <class T>
    void collectInChildren(std::vector<T*>& out, bool includeInactive) const {
        if (!includeInactive && !activeInHierarchy_) return;
        for (auto* t : getComponents<T>())
            out.push_back(t);
        for (auto& c : children_)
            c->collectInChildren<T>(out, includeInactive);
    }
    // Attaches a built component to this object (no lifecycle calls).
    Component& attach(std::shared_ptr<Component> component);
    void setSceneRecursive(Scene* scene);
    void refreshActiveInHierarchy(bool parentActive);

    std::string name_;
    std::string tag_ = "Untagged";
    int layer_ = 0;
    bool activeSelf_ = true;
    bool activeInHierarchy_ = true;
    bool destroyRequested_ = false;
    bool live_ = false;  // part of the running scene: lifecycle hooks run
    Transform transform_;
    GameObject* parent_ = nullptr;
    Scene* scene_ = nullptr;
    std::vector<std::unique_ptr<GameObject>> children_;
    std::vector<std::shared_ptr<Component>> components_;
};

}  // namespace tobbin

/*
 * Keeps the object tree consistent: who owns whom, which scene an object is in, whether it is
 * effectively active, and which components it carries. A parent, or the scene for a root, owns its
 * children through unique_ptr, while parent_ and scene_ are plain back pointers that must change
 * together with those lists. The effective active flag is cached in each object and refreshed down
 * the subtree when a flag or a parent changes. The runtime is told of activation changes and new
 * components only for live objects.
 */
#include "platform/core/GameObject.h"

#include <algorithm>

#include "platform/core/Component.h"
#include "platform/core/Log.h"
#include "platform/core/Runtime.h"
#include "platform/core/Scene.h"

namespace tobbin {

GameObject::GameObject(std::string name) : name_(std::move(name)), transform_(*this) {}

GameObject::~GameObject() {
    // Marked before anything is torn down, so references already read this object as gone while
    // its children are being destroyed. The base destructor would do it only after the members are
    // gone.
    markDead();
    children_.clear();
    // A class-wide instance may outlive its object; it must see it is no longer attached.
    for (auto& c : components_)
        c->gameObject_ = nullptr;
}

void GameObject::setLayer(int layer) {
    if (layer < 0 || layer > 31) {
        Log::error(str("layer ", layer, " of '", path(), "' is outside 0 to 31; kept ", layer_));
        return;
    }
    layer_ = layer;
}

void GameObject::setActive(bool active) {
    if (activeSelf_ == active) return;
    activeSelf_ = active;
    bool parentActive = parent_ ? parent_->activeInHierarchy_ : true;
    bool now = parentActive && active;
    // Under an inactive parent only the own flag changes: the effective state stays false, so
    // neither the subtree nor the runtime has anything to do.
    if (now == activeInHierarchy_) return;
    refreshActiveInHierarchy(parentActive);
    // Called after the refresh, so the runtime finds the new flags in the whole subtree.
    if (live_) Runtime::get().onActivationChanged(*this, now);
}

void GameObject::refreshActiveInHierarchy(bool parentActive) {
    activeInHierarchy_ = parentActive && activeSelf_;
    for (auto& c : children_)
        c->refreshActiveInHierarchy(activeInHierarchy_);
}

GameObject* GameObject::find(std::string_view relativePath) const {
    const GameObject* at = this;
    // Takes the first child with a matching name and never backtracks: with two children "Arm", of
    // which only the second has a "Hand", "Arm/Hand" finds nothing.
    for (std::string_view part : splitPath(relativePath)) {
        const GameObject* next = nullptr;
        for (auto& c : at->children_) {
            if (c->name_ == part) {
                next = c.get();
                break;
            }
        }
        if (!next) return nullptr;
        at = next;
    }
    return const_cast<GameObject*>(at);
}

GameObject* GameObject::findInChildren(std::string_view name, bool includeInactive) const {
    for (auto& c : children_) {
        // An inactive child hides its whole subtree, since nothing below it can be active.
        if (!includeInactive && !c->activeInHierarchy_) continue;
        if (c->name_ == name) return c.get();
        // Depth first: everything below one child is searched before the next sibling is looked
        // at.
        if (GameObject* found = c->findInChildren(name, includeInactive)) return found;
    }
    return nullptr;
}

std::string GameObject::path() const {
    std::string out = name_;
    for (const GameObject* p = parent_; p; p = p->parent_)
        out = p->name_ + "/" + out;
    return out;
}

bool GameObject::isDescendantOf(const GameObject& other) const {
    for (const GameObject* p = parent_; p; p = p->parent_) {
        if (p == &other) return true;
    }
    return false;
}

void GameObject::setParent(GameObject* newParent, bool worldPositionStays) {
    if (newParent == parent_) return;
    // isDescendantOf does not count the object itself, hence the separate test. A cycle would
    // leave the objects owning each other, cut off from the scene.
    if (newParent == this || (newParent && newParent->isDescendantOf(*this))) {
        Log::error(str("'", path(), "' cannot become a child of its own descendant"));
        return;
    }
    // The world pose must be read now, while the old parent still determines it.
    vec3 worldPos = transform_.position();
    quat worldRot = transform_.rotation();
    vec3 worldScale = transform_.lossyScale();

    auto& from = parent_ ? parent_->children_ : scene_->roots_;
    auto it = std::find_if(from.begin(), from.end(), [&](auto& p) { return p.get() == this; });
    // Ownership is taken out before the erase; erasing the entry first would destroy this object
    // in the middle of its own method.
    std::unique_ptr<GameObject> self = std::move(*it);
    from.erase(it);

    parent_ = newParent;
    transform_.touch();
    Scene* targetScene = newParent ? newParent->scene_ : scene_;
    auto& to = newParent ? newParent->children_ : targetScene->roots_;
    to.push_back(std::move(self));
    // Each descendant stores its own scene pointer, so the whole subtree must follow.
    setSceneRecursive(targetScene);

    if (worldPositionStays) {
        transform_.setPosition(worldPos);
        transform_.setRotation(worldRot);
        vec3 parentScale = newParent ? newParent->transform_.lossyScale() : vec3(1.0f);
        // The local scale is the world scale divided by the parent's on each axis: 2 under a
        // parent of 4 becomes 0.5. The lower bound keeps a parent scale of 0 from dividing by
        // zero.
        transform_.setLocalScale(worldScale / glm::max(parentScale, vec3(1e-6f)));
    }

    bool was = activeInHierarchy_;
    refreshActiveInHierarchy(newParent ? newParent->activeInHierarchy_ : true);
    if (live_ && was != activeInHierarchy_) Runtime::get().onActivationChanged(*this, activeInHierarchy_);
}

void GameObject::setSceneRecursive(Scene* scene) {
    scene_ = scene;
    for (auto& c : children_)
        c->setSceneRecursive(scene);
}

// Defined here because the header's templates see Component only as a forward declaration.
bool GameObject::isComponentDestroyed(const Component& c) {
    return c.destroyed_;
}

Component* GameObject::getComponent(const TypeInfo& type) const {
    for (auto& c : components_) {
        if (!c->destroyed_ && c->type_->isA(type)) return c.get();
    }
    return nullptr;
}

Component* GameObject::getComponent(std::string_view typeName) const {
    const TypeInfo* type = TypeInfo::find(typeName);
    return type ? getComponent(*type) : nullptr;
}

Component& GameObject::attach(std::shared_ptr<Component> component) {
    component->gameObject_ = this;
    components_.push_back(std::move(component));
    // The reference stays valid when the vector grows, because the component itself lives on the
    // heap.
    return *components_.back();
}

Component& GameObject::addComponent(const TypeInfo& type) {
    if (!type.create) throw std::logic_error("cannot create a component of type " + type.name);
    auto c = type.create();
    // Must be set before the component is attached, as lookups and messages read type_ without a
    // null check.
    c->type_ = &type;
    Component& ref = attach(std::move(c));
    if (live_) Runtime::get().onComponentAdded(ref);
    return ref;
}

void GameObject::sendMessage(std::string_view op, const Value& arg, bool requireReceiver) {
    bool received = false;
    if (activeInHierarchy_ && !isDestroyed()) {
        // The receivers may add or remove components; walk a copy.
        auto receivers = components_;
        // The copy also shares ownership, so a component removed by an earlier receiver stays in
        // memory until the loop ends. The check below then skips it if it is marked destroyed, and
        // components added meanwhile do not get this message.
        for (auto& c : receivers) {
            if (c->destroyed_) continue;
            const OpInfo* info = c->type_->op(op);
            if (!info) continue;
            // Set before the call, so a receiver counts even if its operation fails.
            received = true;
            Runtime::callSafely(*c, info->name.c_str(), [&] { info->call(c.get(), arg); });
        }
    }
    if (!received && requireReceiver) {
        Log::error(str("sendMessage '", op, "' to '", path(), "' had no receiver"));
    }
}

}  // namespace tobbin

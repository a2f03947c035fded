#pragma once
// Base of every behaviour: attached to one scene object, switched by its enabled flag, called by
// the runtime through the lifecycle hooks in the fixed order of one frame:
//   awake → onEnable → start (before its first update) → fixedUpdate / physics callbacks →
//   update → delayed calls and sequences → lateUpdate → onGui; onDisable and onDestroy on the way out.
// Every hook is optional; a class only pays for the hooks it overrides.

#include <memory>
#include <string>
#include <string_view>

#include "platform/core/GameObject.h"
#include "platform/core/Handle.h"
#include "platform/core/Reflection.h"
#include "platform/core/Sequence.h"
#include "platform/core/Value.h"
#include "platform/core/World.h"

namespace tobbin {

class Collider;
struct Collision;

class Component : public Object, public std::enable_shared_from_this<Component> {
public:
    Component() = default;
    ~Component() override;

    virtual void awake() {}
    virtual void onEnable() {}
    virtual void start() {}
    virtual void fixedUpdate() {}
    virtual void update() {}
    virtual void lateUpdate() {}
    virtual void onGui() {}
    virtual void onDisable() {}
    virtual void onDestroy() {}
    virtual void onTriggerEnter(Collider&) {}
    virtual void onTriggerStay(Collider&) {}
    virtual void onTriggerExit(Collider&) {}
    virtual void onCollisionEnter(const Collision&) {}
    virtual void onCollisionStay(const Collision&) {}
    virtual void onCollisionExit(const Collision&) {}

    bool enabled() const { return enabled_; }
    void setEnabled(bool enabled);
    bool isActiveAndEnabled() const;
    // The object this component is on. Throws MissingReference once the component has been
    // detached (its scene unloaded while a class-wide instance still holds it).
    GameObject& gameObject() const;
    Transform& transform() const { return gameObject().transform(); }
    bool isAttached() const { return gameObject_ != nullptr; }
    const TypeInfo& typeInfo() const { return *type_; }
    std::string describe() const;  // "Type on 'path'" for log lines

    template <class T>
    T* getComponent() const {
        return gameObject().getComponent<T>();
    }

    // Calls one of this component's operations by name after `delay` seconds of scaled time.
    void invoke(std::string_view op, float delay);
    // Calls it after `first` seconds, then every `period` seconds.
    void invokeRepeating(std::string_view op, float first, float period);
    void cancelInvoke();
    void cancelInvoke(std::string_view op);
    bool isInvoking(std::string_view op) const;
    // Starts a sequence owned by this component; it runs at once up to its first wait.
    uint64_t startSequence(Sequence sequence);
    void stopSequence(uint64_t id);
    void stopAllSequences();

    void sendMessage(std::string_view op, const Value& arg = {}, bool requireReceiver = false) {
        gameObject().sendMessage(op, arg, requireReceiver);
    }
    // Calls an operation of this component by name; false when it has none of that name.
    bool callOperation(std::string_view op, const Value& arg = {});

    // Which hooks T overrides, computed from the member pointers' class.
    template <class T>
    static constexpr uint32_t hookMask() {
        uint32_t mask = 0;
        if constexpr (!std::is_same_v<decltype(&T::fixedUpdate), void (Component::*)()>)
            mask |= kHookFixedUpdate;
        if constexpr (!std::is_same_v<decltype(&T::update), void (Component::*)()>) mask |= kHookUpdate;
        if constexpr (!std::is_same_v<decltype(&T::lateUpdate), void (Component::*)()>)
            mask |= kHookLateUpdate;
        if constexpr (!std::is_same_v<decltype(&T::onGui), void (Component::*)()>) mask |= kHookGui;
        return mask;
    }

private:
    friend class GameObject;
    // Started, and onEnable ran without onDisable since: the frame's per-hook lists check only
    // this, without reaching into the object.
    bool runnable() const { return enabledCalled_ & started_ & !destroyed_; }

    friend class Runtime;
    friend class SceneLoader;

    GameObject* gameObject_ = nullptr;
    const TypeInfo* type_ = nullptr;
    bool enabled_ = true;
    bool awoken_ = false;
    bool started_ = false;
    bool destroyed_ = false;
    bool enabledCalled_ = false;  // onEnable ran and onDisable has not yet
};

// Destroys an object (with its children) or one component at the end of this frame, or after
// a delay of scaled time.
void destroy(GameObject& object, float delay = 0.0f);
void destroy(Component& component, float delay = 0.0f);

template <class T>
T& GameObject::addComponent() {
    return static_cast<T&>(addComponent(TypeInfo::of<T>()));
}

// A class-wide reference to the instance created last. It keeps that component readable after
// its scene has been unloaded, because menu screens hand values to the level that way. Every
// holder enrolls with the world owner: a world reset forgets them all, and a scene switch forgets
// those that belong to the scene (all but the ones declared to carry a value across scenes).
enum class InstanceScope { Scene, AcrossScenes };

template <class T>
class Instance {
public:
    // Declared inside T itself, where T is not yet complete: nothing here may need T's layout.
    Instance() : Instance(InstanceScope::Scene) {}
    explicit Instance(InstanceScope scope)
        : id_(World::enrollInstance(
              scope == InstanceScope::Scene ? World::Scope::Scene : World::Scope::World, [this] { reset(); },
              [this] { return held_; })) {}
    ~Instance() { World::withdrawInstance(id_); }
    Instance(const Instance&) = delete;
    Instance& operator=(const Instance&) = delete;

    void set(T* component) {
        holder_ = component ? std::static_pointer_cast<T>(component->shared_from_this()) : nullptr;
        held_ = component;
    }
    T* get() const { return holder_.get(); }
    T* operator->() const {
        if (!holder_) throw MissingReference(std::string("no instance of ") + typeid(T).name() + " yet");
        return holder_.get();
    }
    explicit operator bool() const { return holder_ != nullptr; }
    void reset() {
        held_ = nullptr;
        holder_.reset();
    }

private:
    int id_;
    const Component* held_ = nullptr;
    std::shared_ptr<T> holder_;
};

}  // namespace tobbin

#pragma once
// What a component's registration block needs: the reflection builder and the codecs for
// references to objects, components and templates.
//
//   TOBBIN_REGISTER(GameManager) {
//       t.field("tobbin", &GameManager::tobbin);          // Ref<GameObject>: a path in the file
//       t.field("levelStatsRef", &GameManager::levelStatsRef);  // Ref<LevelStats>
//       t.op("killingGangstarCount", &GameManager::killingGangstarCount);
//   }

#include "platform/core/Component.h"
#include "platform/core/Reflection.h"
#include "platform/core/Runtime.h"

namespace tobbin {

namespace detail {
template <class T>
std::string refTypeName() {
    if constexpr (std::is_same_v<T, GameObject>) {
        return "object";
    } else if constexpr (std::is_same_v<T, Transform>) {
        return "transform";
    } else {
        const TypeInfo* info = TypeInfo::find(std::type_index(typeid(T)));
        return info ? info->name : typeid(T).name();
    }
}

template <class T>
T* refTargetOn(GameObject& o) {
    if constexpr (std::is_same_v<T, GameObject>) {
        return &o;
    } else if constexpr (std::is_same_v<T, Transform>) {
        return &o.transform();
    } else {
        return o.getComponent<T>();
    }
}
}  // namespace detail

// A reference is written in scene data as the path of the target object within the same file
// ("Canvas/PausePanel"), or null; a component reference takes that object's component of the type.
template <class T>
struct FieldCodec<Ref<T>> {
    static std::string kind() { return "reference to " + detail::refTypeName<T>(); }
    static Value get(Ref<T>& r) {
        T* t = r.tryGet();
        if constexpr (std::is_same_v<T, GameObject>) {
            return ObjectValue{t};
        } else if constexpr (std::is_same_v<T, Transform>) {
            return ObjectValue{t ? &t->gameObject() : nullptr};
        } else {
            return ComponentValue{t};
        }
    }
    static void set(Ref<T>& f, const Value& v) {
        GameObject* o = nullptr;
        if (v.isNull()) {
            f.reset();
            return;
        }
        if (v.is<ObjectValue>()) {
            o = v.as<ObjectValue>().object;
        } else if (v.is<ComponentValue>()) {
            Component* c = v.as<ComponentValue>().component;
            if constexpr (std::is_base_of_v<Component, T>) {
                if (auto* t = dynamic_cast<T*>(c)) {
                    f = Ref<T>(t);
                    return;
                }
            }
            o = c && c->isAttached() ? &c->gameObject() : nullptr;
        } else {
            const std::string& path = v.toStr();
            if (path == "null" || path.empty()) {
                f.reset();
                return;
            }
            o = Runtime::get().scene().findByPath(path);
            if (!o) throw std::invalid_argument("no object at '" + path + "'");
        }
        T* t = o ? detail::refTargetOn<T>(*o) : nullptr;
        if (o && !t) throw std::invalid_argument("'" + o->path() + "' has no " + detail::refTypeName<T>());
        f = Ref<T>(t);
    }
    static void load(Ref<T>& f, const DataNode& j, LoadContext& ctx) {
        if (j.isNull()) {
            f.reset();
            return;
        }
        if (!j.isString()) ctx.fail("expected an object path or null, got " + j.kindName());
        std::string path = j.asString();
        Ref<T>* field = &f;
        ctx.later([field, path](LoadContext& c) {
            GameObject* o = c.findByPath(path);
            if (!o) c.fail("no object at '" + path + "' in this file");
            T* t = detail::refTargetOn<T>(*o);
            if (!t) c.fail("'" + path + "' has no " + detail::refTypeName<T>());
            *field = Ref<T>(t);
        });
    }
};

// A template named by its file name in templates/ ("TrafficCar").
struct TemplateRef {
    std::string name;
    bool empty() const { return name.empty(); }
};

template <>
struct FieldCodec<TemplateRef> {
    static std::string kind() { return "template name"; }
    static Value get(TemplateRef& r) { return r.name.empty() ? Value() : Value(r.name); }
    static void set(TemplateRef& f, const Value& v);
    static void load(TemplateRef& f, const DataNode& j, LoadContext& ctx);
};

}  // namespace tobbin

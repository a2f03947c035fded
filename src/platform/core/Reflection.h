#pragma once
// Reflection: every component class (and every plain settings record) registers once, next to
// its class, its type name, its fields and its public operations. Scene data, buttons, delayed
// calls, animation events and the console all go through this one table, so a misspelt name
// fails when the scene loads instead of when a button is pressed. Fields are read from data
// through DataNode (the JSON library stays in the .cpp files); operations take typed parameters
// (ints, floats, bools, strings, vectors, objects, components, or any Value), and arguments of
// any kind are converted to them, or refused, before the call.

#include <algorithm>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <type_traits>
#include <typeindex>
#include <vector>

#include "platform/core/ComponentPool.h"
#include "platform/core/DataNode.h"
#include "platform/core/Value.h"

namespace tobbin {

class Component;
class GameObject;

// Where a field is being read from while a file loads, and the references still to resolve once
// every object of the file exists.
class LoadContext {
public:
    std::string file;
    std::string objectPath;
    std::string component;
    std::string field;

    std::string where() const;
    [[noreturn]] void fail(std::string_view problem) const;

    // Runs fn after every object of the file exists, with this context's location restored.
    void later(std::function<void(LoadContext&)> fn);
    // An object of the file being loaded, by its path from the file's root objects.
    GameObject* findByPath(std::string_view path) const;

    // Filled in by the loader.
    std::function<GameObject*(std::string_view)> pathResolver;
    std::function<bool(std::string_view)> templateExists;
    void runDeferred();

private:
    struct Deferred {
        std::string objectPath, component, field;
        std::function<void(LoadContext&)> fn;
    };
    std::vector<Deferred> deferred_;
};

// What an operation's parameter takes. Arguments arrive as values of any kind (the console's words,
// a button's argument in scene data, a sent message) and are converted to the parameter's kind
// before the call, or refused with a message saying what was expected.
enum class ArgKind { Int, Float, Bool, String, Vector2, Vector3, Vector4, Object, Component, Any };

struct ParamInfo {
    ArgKind kind = ArgKind::Any;
    std::type_index component = typeid(void);  // the component class, for ArgKind::Component
    std::string kindName() const;             // "int", "vector3", "reference to Health" ...
};

// Converts one argument to what the parameter takes; std::invalid_argument when it cannot.
// Strings are read as the parameter's kind ("2.5", "(1, 2, 3)", "true", an object path, "null").
Value convertArgument(const Value& arg, const ParamInfo& param);

struct FieldInfo {
    std::string name;
    std::string kind;  // for error messages: "int", "float", "reference to Health" ...
    std::function<Value(void* self)> get;
    std::function<void(void* self, const Value&)> set;
    std::function<void(void* self, const DataNode&, LoadContext&)> load;
};

class OpInfo {
public:
    std::string name;
    std::vector<ParamInfo> params;
    bool returnsValue = false;
    // Calls with arguments already converted, one per parameter.
    std::function<Value(void* self, const Value* args)> invokeConverted;

    // Converts the arguments and calls; std::invalid_argument names the operation and what it takes
    // when their number or kinds do not fit.
    Value call(void* self, std::span<const Value> args) const;
    // A message's call: a null value is no argument, and an operation without parameters ignores
    // the value it is sent (an animation event may carry one its receiver does not read).
    Value call(void* self, const Value& arg) const;
    // "SetFloat(string, float)".
    std::string signature() const;
};

// Which lifecycle hooks a class overrides; the runtime keeps per-hook lists so a frame only
// visits the components that have work in it.
enum Hook : uint32_t {
    kHookFixedUpdate = 1u << 0,
    kHookUpdate = 1u << 1,
    kHookLateUpdate = 1u << 2,
    kHookGui = 1u << 3,
};

class TypeInfo {
public:
    std::string name;
    std::type_index type = typeid(void);
    const TypeInfo* base = nullptr;
    bool isComponent = false;
    uint32_t hooks = 0;
    std::function<std::shared_ptr<Component>()> create;  // empty for records and abstract classes
    std::vector<FieldInfo> fields;                       // inherited ones first
    std::vector<OpInfo> ops;
    std::function<Value()> instance;  // the class-wide instance, when the class keeps one
    // Members that are not fixed per class (an animator's parameters, named by its controller),
    // looked up when no field has the name; nullopt when this object has none of that name.
    std::function<std::optional<Value>(void* self, std::string_view name)> dynamicMember;

    const FieldInfo* field(std::string_view fieldName) const;
    const OpInfo* op(std::string_view opName) const;
    bool isA(const TypeInfo& other) const;

    template <class T>
    static const TypeInfo& of();
    static const TypeInfo* find(std::string_view typeName);
    static const TypeInfo* find(std::type_index type);
    static std::vector<const TypeInfo*> all();
};

// Named values of an enumeration, for scene data and the console.
struct EnumInfo {
    std::vector<std::pair<std::string, int>> values;
    const std::string* nameOf(int value) const;
    const int* valueOf(std::string_view name) const;
};
void registerEnum(std::type_index type, EnumInfo info);
const EnumInfo* findEnum(std::type_index type);

// Reads the fields of one object (a component or a record) from a JSON object.
void loadFields(void* self, const TypeInfo& type, const DataNode& fields, LoadContext& ctx,
                std::string_view skipKey = {});

namespace detail {
// "<where>: 3e+38 is outside -100 to 100; 100 is used", as a warning.
void reportOutOfRange(const std::string& where, double given, double lo, double hi);
struct PendingType {
    std::string name;
    std::type_index type;
    std::function<void(TypeInfo&)> build;
};
void addPendingType(PendingType pending);
TypeInfo& buildType(std::type_index type);  // builds on first use (bases before derived classes)
}  // namespace detail

template <class T>
const TypeInfo& TypeInfo::of() {
    const TypeInfo* info = find(std::type_index(typeid(T)));
    if (!info) throw std::logic_error(std::string("type not registered: ") + typeid(T).name());
    return *info;
}

// ---- Field codecs: how one field type moves between C++, scene data and Value. ----

// Anything without its own codec is a registered record (a plain nested struct).
template <class T>
struct FieldCodec {
    static_assert(std::is_class_v<T>, "no codec for this field type");
    static std::string kind() { return "record"; }
    static Value get(T& v) { return RecordValue{&v, &TypeInfo::of<T>()}; }
    static void set(T&, const Value&) { throw std::invalid_argument("set the record's fields one by one"); }
    static void load(T& v, const DataNode& j, LoadContext& ctx) {
        if (!j.isObject()) ctx.fail("expected an object, got " + j.kindName());
        loadFields(&v, TypeInfo::of<T>(), j, ctx);
    }
};

template <>
struct FieldCodec<bool> {
    static std::string kind() { return "bool"; }
    static Value get(bool& v) { return v; }
    static void set(bool& f, const Value& v) { f = v.toBool(); }
    static void load(bool& f, const DataNode& j, LoadContext& ctx);
};
template <>
struct FieldCodec<int> {
    static std::string kind() { return "int"; }
    static Value get(int& v) { return v; }
    static void set(int& f, const Value& v) { f = v.toInt(); }
    static void load(int& f, const DataNode& j, LoadContext& ctx);
};
template <>
struct FieldCodec<float> {
    static std::string kind() { return "float"; }
    static Value get(float& v) { return v; }
    static void set(float& f, const Value& v) { f = v.toFloat(); }
    static void load(float& f, const DataNode& j, LoadContext& ctx);
};
template <>
struct FieldCodec<std::string> {
    static std::string kind() { return "string"; }
    static Value get(std::string& v) { return v; }
    static void set(std::string& f, const Value& v) { f = v.toStr(); }
    static void load(std::string& f, const DataNode& j, LoadContext& ctx);
};
template <>
struct FieldCodec<vec2> {
    static std::string kind() { return "vector2"; }
    static Value get(vec2& v) { return v; }
    static void set(vec2& f, const Value& v);
    static void load(vec2& f, const DataNode& j, LoadContext& ctx);
};
template <>
struct FieldCodec<vec3> {
    static std::string kind() { return "vector3"; }
    static Value get(vec3& v) { return v; }
    static void set(vec3& f, const Value& v);
    static void load(vec3& f, const DataNode& j, LoadContext& ctx);
};
template <>
struct FieldCodec<vec4> {
    static std::string kind() { return "vector4"; }
    static Value get(vec4& v) { return v; }
    static void set(vec4& f, const Value& v);
    static void load(vec4& f, const DataNode& j, LoadContext& ctx);
};
// Rotations are written as Euler angles in degrees.
template <>
struct FieldCodec<quat> {
    static std::string kind() { return "rotation"; }
    static Value get(quat& v) { return quatToEuler(v); }
    static void set(quat& f, const Value& v);
    static void load(quat& f, const DataNode& j, LoadContext& ctx);
};

template <class T>
requires std::is_enum_v<T>
struct FieldCodec<T> {
    static std::string kind() { return "enumeration"; }
    static const EnumInfo& info() {
        const EnumInfo* e = findEnum(typeid(T));
        if (!e) throw std::logic_error(std::string("enumeration not registered: ") + typeid(T).name());
        return *e;
    }
    static Value get(T& v) {
        int n = static_cast<int>(v);
        const std::string* name = info().nameOf(n);
        return EnumValue{n, name ? *name : std::to_string(n)};
    }
    static void set(T& f, const Value& v) {
        if (v.is<std::string>()) {
            const int* n = info().valueOf(v.as<std::string>());
            if (!n) throw std::invalid_argument("no such value: " + v.as<std::string>());
            f = static_cast<T>(*n);
        } else if (v.is<EnumValue>()) {
            f = static_cast<T>(v.as<EnumValue>().value);
        } else {
            f = static_cast<T>(v.toInt());
        }
    }
    static void load(T& f, const DataNode& j, LoadContext& ctx) {
        if (j.isString()) {
            const int* n = info().valueOf(j.asString());
            if (!n) ctx.fail("no value named '" + j.asString() + "'");
            f = static_cast<T>(*n);
        } else if (j.isInteger()) {
            long long n = j.asInteger();
            if (n < INT32_MIN || n > INT32_MAX) ctx.fail("the integer is out of range");
            f = static_cast<T>(n);
        } else {
            ctx.fail("expected a name or a number, got " + j.kindName());
        }
    }
};

template <class T>
struct FieldCodec<std::vector<T>> {
    static std::string kind() { return "list of " + FieldCodec<T>::kind(); }
    static Value get(std::vector<T>& v) {
        ValueList out;
        out.reserve(v.size());
        for (auto& item : v)
            out.push_back(FieldCodec<T>::get(item));
        return out;
    }
    static void set(std::vector<T>& f, const Value& v) {
        if (!v.is<std::shared_ptr<ValueList>>()) throw std::invalid_argument("expected a list");
        const auto& list = *v.as<std::shared_ptr<ValueList>>();
        std::vector<T> out(list.size());
        for (size_t i = 0; i < list.size(); ++i)
            FieldCodec<T>::set(out[i], list[i]);
        f = std::move(out);
    }
    static void load(std::vector<T>& f, const DataNode& j, LoadContext& ctx) {
        if (!j.isList()) ctx.fail("expected a list, got " + j.kindName());
        // Items are filled in place: references resolve later into these very elements, so
        // the vector must not grow after this point.
        f.clear();
        f.resize(j.size());
        std::string field = ctx.field;
        for (size_t i = 0; i < j.size(); ++i) {
            ctx.field = field + "." + std::to_string(i);
            FieldCodec<T>::load(f[i], j[i], ctx);
        }
        ctx.field = field;
    }
};

// A field that may be left out of the data: empty until the data writes it (null clears it).
template <class T>
struct FieldCodec<std::optional<T>> {
    static std::string kind() { return FieldCodec<T>::kind() + " or nothing"; }
    static Value get(std::optional<T>& v) { return v ? FieldCodec<T>::get(*v) : Value(); }
    static void set(std::optional<T>& f, const Value& v) {
        if (v.isNull()) {
            f.reset();
            return;
        }
        T item = f.value_or(T{});
        FieldCodec<T>::set(item, v);
        f = std::move(item);
    }
    static void load(std::optional<T>& f, const DataNode& j, LoadContext& ctx) {
        if (j.isNull()) {
            f.reset();
            return;
        }
        f.emplace();
        FieldCodec<T>::load(*f, j, ctx);
    }
};

// A table by name, written as an object: {"Fire": ..., "Jump": ...}. Entries keep their
// addresses, so references inside them resolve like any other field's.
template <class T, class C>
struct FieldCodec<std::map<std::string, T, C>> {
    static std::string kind() { return "table of " + FieldCodec<T>::kind(); }
    static Value get(std::map<std::string, T, C>& m) {
        ValueList out;
        for (auto& [key, item] : m)
            out.push_back(key + ": " + FieldCodec<T>::get(item).format());
        return out;
    }
    static void set(std::map<std::string, T, C>&, const Value&) {
        throw std::invalid_argument("a table is written in its data file");
    }
    static void load(std::map<std::string, T, C>& f, const DataNode& j, LoadContext& ctx) {
        if (!j.isObject()) ctx.fail("expected an object of named entries, got " + j.kindName());
        f.clear();
        std::string field = ctx.field;
        for (size_t i = 0; i < j.size(); ++i) {
            std::string key(j.keyAt(i));
            ctx.field = field.empty() ? key : field + "." + key;
            FieldCodec<T>::load(f[key], j[i], ctx);
        }
        ctx.field = field;
    }
};

// A value of any scalar kind (null, a bool, a number or a string), for a field whose kind depends
// on another field (a parameter's default suits its type).
template <>
struct FieldCodec<Value> {
    static std::string kind() { return "value"; }
    static Value get(Value& v) { return v; }
    static void set(Value& f, const Value& v) { f = v; }
    static void load(Value& f, const DataNode& j, LoadContext& ctx);
};

namespace detail {
void reportLoadFault(const SceneError& e);  // logged as an error line
}

// A list whose broken items are logged and left out while the rest is kept: for data where one
// bad entry should not cost the whole file (an animation controller's states and transitions).
// Its items are copied into place, so they must not hold references to resolve later.
template <class T>
struct LenientList {
    std::vector<T> items;
};

template <class T>
struct FieldCodec<LenientList<T>> {
    static std::string kind() { return "list of " + FieldCodec<T>::kind(); }
    static Value get(LenientList<T>& v) { return FieldCodec<std::vector<T>>::get(v.items); }
    static void set(LenientList<T>& f, const Value& v) { FieldCodec<std::vector<T>>::set(f.items, v); }
    static void load(LenientList<T>& f, const DataNode& j, LoadContext& ctx) {
        if (!j.isList()) ctx.fail("expected a list, got " + j.kindName());
        f.items.clear();
        std::string field = ctx.field;
        for (size_t i = 0; i < j.size(); ++i) {
            ctx.field = field + "." + std::to_string(i);
            T item{};
            try {
                FieldCodec<T>::load(item, j[i], ctx);
                f.items.push_back(std::move(item));
            } catch (const SceneError& e) {
                detail::reportLoadFault(e);
            }
        }
        ctx.field = field;
    }
};

// ---- Registration ----

namespace detail {
template <class A>
ParamInfo paramOf() {
    using D = std::remove_cvref_t<A>;
    if constexpr (std::is_same_v<D, int>)
        return {ArgKind::Int};
    else if constexpr (std::is_same_v<D, float>)
        return {ArgKind::Float};
    else if constexpr (std::is_same_v<D, bool>)
        return {ArgKind::Bool};
    else if constexpr (std::is_same_v<D, std::string> || std::is_same_v<D, std::string_view>)
        return {ArgKind::String};
    else if constexpr (std::is_same_v<D, vec2>)
        return {ArgKind::Vector2};
    else if constexpr (std::is_same_v<D, vec3>)
        return {ArgKind::Vector3};
    else if constexpr (std::is_same_v<D, vec4>)
        return {ArgKind::Vector4};
    else if constexpr (std::is_same_v<D, Value>)
        return {ArgKind::Any};
    else if constexpr (std::is_same_v<D, GameObject*>)
        return {ArgKind::Object};
    else if constexpr (std::is_pointer_v<D> && std::is_base_of_v<Component, std::remove_pointer_t<D>>)
        return {ArgKind::Component, typeid(std::remove_cv_t<std::remove_pointer_t<D>>)};
    else
        static_assert(sizeof(A) == 0,
                      "operations take ints, floats, bools, strings, vectors, object or component "
                      "pointers, or a Value");
}
// From a value already converted by convertArgument for this parameter.
template <class A>
decltype(auto) argFrom(const Value& v) {
    using D = std::remove_cvref_t<A>;
    if constexpr (std::is_same_v<D, std::string_view>)
        return std::string_view(v.as<std::string>());
    else if constexpr (std::is_same_v<D, Value>)
        return (v);
    else if constexpr (std::is_same_v<D, GameObject*>)
        return v.as<ObjectValue>().object;
    else if constexpr (std::is_pointer_v<D>)
        return static_cast<D>(v.as<ComponentValue>().component);
    else
        return (v.as<D>());
}
template <class R>
Value resultOf(R&& r) {
    using D = std::remove_cvref_t<R>;
    if constexpr (std::is_enum_v<D>) {
        D copy = r;
        return FieldCodec<D>::get(copy);
    } else {
        return Value(std::forward<R>(r));
    }
}
}  // namespace detail

template <class T>
class TypeBuilder {
public:
    explicit TypeBuilder(TypeInfo& info) : info_(info) {}

    // Inherit the base class's fields and operations (the base registers itself as usual).
    template <class B>
    TypeBuilder& base() {
        static_assert(std::is_base_of_v<B, T>);
        TypeInfo& b = detail::buildType(typeid(B));
        info_.base = &b;
        info_.fields.insert(info_.fields.begin(), b.fields.begin(), b.fields.end());
        info_.ops.insert(info_.ops.begin(), b.ops.begin(), b.ops.end());
        info_.hooks |= b.hooks;
        if (!info_.dynamicMember) info_.dynamicMember = b.dynamicMember;
        return *this;
    }

    template <class F>
    TypeBuilder& field(std::string name, F T::*member) {
        FieldInfo f;
        f.name = std::move(name);
        f.kind = FieldCodec<F>::kind();
        f.get = [member](void* self) { return FieldCodec<F>::get(cast(self)->*member); };
        f.set = [member](void* self, const Value& v) { FieldCodec<F>::set(cast(self)->*member, v); };
        f.load = [member](void* self, const DataNode& j, LoadContext& ctx) {
            FieldCodec<F>::load(cast(self)->*member, j, ctx);
        };
        add(std::move(f));
        return *this;
    }

    // A number that means something only within [lo, hi] (a rate, a count, a speed): a value from
    // data or the console beyond it is brought to the nearer end, with a warning naming the file
    // or object and the field, so one absurd number cannot stall or overflow what reads it.
    template <class F>
    TypeBuilder& field(std::string name, F T::*member, std::type_identity_t<F> lo,
                       std::type_identity_t<F> hi) {
        static_assert(std::is_arithmetic_v<F>, "a range is for numbers");
        field(name, member);
        FieldInfo& f = *std::find_if(info_.fields.begin(), info_.fields.end(),
                                     [&](const FieldInfo& x) { return x.name == name; });
        // Returns the value given when it was outside, after putting the nearer end in its place.
        auto clampIn = [member, lo, hi](void* self) -> std::optional<double> {
            F& v = cast(self)->*member;
            if (v >= lo && v <= hi) return std::nullopt;
            double given = static_cast<double>(v);
            v = v > hi ? hi : lo;
            return given;
        };
        f.set = [set = f.set, clampIn, name, lo, hi](void* self, const Value& v) {
            set(self, v);
            if (auto given = clampIn(self)) {
                std::string who;
                if constexpr (std::is_base_of_v<Component, T>) who = cast(self)->describe();
                detail::reportOutOfRange(who + ", field '" + name + "'", *given, lo, hi);
            }
        };
        f.load = [load = f.load, clampIn, lo, hi](void* self, const DataNode& j, LoadContext& ctx) {
            load(self, j, ctx);
            if (auto given = clampIn(self)) detail::reportOutOfRange(ctx.where(), *given, lo, hi);
        };
        return *this;
    }

    // A field read and written through accessors (the enabled flag, an object's text ...).
    template <class F>
    TypeBuilder& property(std::string name, std::function<F(T&)> getter, std::function<void(T&, F)> setter) {
        FieldInfo f;
        f.name = std::move(name);
        f.kind = FieldCodec<F>::kind();
        f.get = [getter](void* self) {
            F value = getter(*cast(self));
            return FieldCodec<F>::get(value);
        };
        f.set = [getter, setter](void* self, const Value& v) {
            F value = getter(*cast(self));
            FieldCodec<F>::set(value, v);
            setter(*cast(self), std::move(value));
        };
        f.load = [getter, setter](void* self, const DataNode& j, LoadContext& ctx) {
            F value = getter(*cast(self));
            FieldCodec<F>::load(value, j, ctx);
            setter(*cast(self), std::move(value));
        };
        add(std::move(f));
        return *this;
    }

    // An operation, named for buttons, delayed calls, messages and the console.
    template <class R, class... A>
    TypeBuilder& op(std::string name, R (T::*fn)(A...)) {
        OpInfo o;
        o.name = std::move(name);
        o.params = {detail::paramOf<A>()...};
        o.returnsValue = !std::is_void_v<R>;
        o.invokeConverted = [fn](void* self, const Value* args) -> Value {
            return invokeWith(cast(self), fn, args, std::index_sequence_for<A...>{});
        };
        addOp(std::move(o));
        return *this;
    }

    // Members named at run time rather than in the class; see TypeInfo::dynamicMember.
    TypeBuilder& dynamicMember(std::function<std::optional<Value>(T&, std::string_view)> lookup) {
        info_.dynamicMember = [lookup](void* self, std::string_view name) {
            return lookup(*cast(self), name);
        };
        return *this;
    }

    // The class-wide instance (the one created last), read by the console when no live one exists.
    template <class P>
    TypeBuilder& instance(P* holder) {
        info_.instance = [holder]() -> Value { return ComponentValue{holder->get()}; };
        return *this;
    }

    static T* cast(void* self) {
        if constexpr (std::is_base_of_v<Component, T>) {
            return static_cast<T*>(static_cast<Component*>(self));
        } else {
            return static_cast<T*>(self);
        }
    }

private:
    // The parameters and their converted arguments expand side by side.
    template <class R, class... A, size_t... I>
    static Value invokeWith(T* self, R (T::*fn)(A...), [[maybe_unused]] const Value* args,
                            std::index_sequence<I...>) {
        if constexpr (std::is_void_v<R>) {
            (self->*fn)(detail::argFrom<A>(args[I])...);
            return {};
        } else {
            return detail::resultOf((self->*fn)(detail::argFrom<A>(args[I])...));
        }
    }
    void add(FieldInfo f) {
        // A derived class may redeclare an inherited field: the newest declaration wins.
        for (auto& existing : info_.fields) {
            if (existing.name == f.name) {
                existing = std::move(f);
                return;
            }
        }
        info_.fields.push_back(std::move(f));
    }
    void addOp(OpInfo o) {
        for (auto& existing : info_.ops) {
            if (existing.name == o.name) {
                existing = std::move(o);
                return;
            }
        }
        info_.ops.push_back(std::move(o));
    }
    TypeInfo& info_;
};

void finishComponentType(TypeInfo& info);  // adds what every component has (the enabled flag)

template <class T>
struct Registrar {
    Registrar(const char* name, void (*fn)(TypeBuilder<T>&)) {
        detail::addPendingType(
            {name, typeid(T), [fn, name](TypeInfo& info) {
                 info.name = name;
                 info.type = typeid(T);
                 info.isComponent = std::is_base_of_v<Component, T>;
                 if constexpr (std::is_base_of_v<Component, T>) {
                     if constexpr (!std::is_abstract_v<T> && std::is_default_constructible_v<T>) {
                         info.create = [] { return std::shared_ptr<Component>(makePooled<T>()); };
                     }
                     info.hooks |= T::template hookMask<T>();
                     finishComponentType(info);
                 }
                 TypeBuilder<T> builder(info);
                 fn(builder);
             }});
    }
};

}  // namespace tobbin

// Registers a component or record class. Follow it with the registration body:
//   TOBBIN_REGISTER(GameManager) { t.field("tobbin", &GameManager::tobbin); t.op(...); }
#define TOBBIN_REGISTER(Type)                                                                               \
    static void tobbinRegister_##Type(::tobbin::TypeBuilder<Type>& t);                                      \
    [[maybe_unused]] static const ::tobbin::Registrar<Type> tobbinRegistrar_##Type(#Type,                   \
                                                                                   &tobbinRegister_##Type); \
    static void tobbinRegister_##Type([[maybe_unused]] ::tobbin::TypeBuilder<Type>& t)

// Registers the names of an enumeration: TOBBIN_REGISTER_ENUM(VehicleStatus, {{"EmptyOff", 0}, ...});
#define TOBBIN_REGISTER_ENUM(Type, ...)                                        \
    [[maybe_unused]] static const bool tobbinEnum_##Type = [] {                \
        ::tobbin::registerEnum(typeid(Type), ::tobbin::EnumInfo{__VA_ARGS__}); \
        return true;                                                           \
    }()

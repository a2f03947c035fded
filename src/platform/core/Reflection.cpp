#include "platform/core/Reflection.h"

#include <cmath>
#include <map>
#include <sstream>
#include <unordered_map>

#include "platform/core/Component.h"

namespace tobbin {

// ---- LoadContext ----

std::string LoadContext::where() const {
    std::string out = file;
    if (!objectPath.empty()) out += ": object '" + objectPath + "'";
    if (!component.empty()) out += ", component '" + component + "'";
    if (!field.empty()) out += ", field '" + field + "'";
    return out;
}

void LoadContext::fail(std::string_view problem) const {
    throw SceneError(where() + ": " + std::string(problem));
}

void LoadContext::later(std::function<void(LoadContext&)> fn) {
    deferred_.push_back({objectPath, component, field, std::move(fn)});
}

GameObject* LoadContext::findByPath(std::string_view path) const {
    return pathResolver ? pathResolver(path) : nullptr;
}

void LoadContext::runDeferred() {
    auto pending = std::move(deferred_);
    deferred_.clear();
    for (auto& d : pending) {
        objectPath = d.objectPath;
        component = d.component;
        field = d.field;
        d.fn(*this);
    }
    objectPath.clear();
    component.clear();
    field.clear();
}

std::string_view argKindName(ArgKind kind) {
    switch (kind) {
        case ArgKind::None:
            return "none";
        case ArgKind::Int:
            return "int";
        case ArgKind::Float:
            return "float";
        case ArgKind::Bool:
            return "bool";
        case ArgKind::String:
            return "string";
    }
    return "none";
}

// ---- The type registry ----

namespace {

struct Registry {
    std::vector<detail::PendingType> pending;
    std::unordered_map<std::type_index, std::unique_ptr<TypeInfo>> built;
    std::map<std::string, TypeInfo*, std::less<>> byName;
    std::unordered_map<std::type_index, EnumInfo> enums;
    std::unordered_map<std::type_index, bool> building;
    bool complete = false;
};

Registry& registry() {
    static Registry r;
    return r;
}

void buildAll() {
    auto& r = registry();
    if (r.complete) return;
    r.complete = true;
    for (size_t i = 0; i < r.pending.size(); ++i)
        detail::buildType(r.pending[i].type);
}

}  // namespace

namespace detail {

void addPendingType(PendingType pending) {
    auto& r = registry();
    r.pending.push_back(std::move(pending));
    r.complete = false;
}

TypeInfo& buildType(std::type_index type) {
    auto& r = registry();
    if (auto it = r.built.find(type); it != r.built.end()) return *it->second;
    for (auto& p : r.pending) {
        if (p.type != type) continue;
        if (r.building[type]) throw std::logic_error("type registered as its own base: " + p.name);
        r.building[type] = true;
        auto info = std::make_unique<TypeInfo>();
        p.build(*info);
        TypeInfo& ref = *info;
        if (r.byName.count(ref.name)) throw std::logic_error("two types registered as " + ref.name);
        r.byName[ref.name] = &ref;
        r.built[type] = std::move(info);
        r.building[type] = false;
        return ref;
    }
    throw std::logic_error(std::string("base type not registered: ") + type.name());
}

std::string jsonKind(const Json& j) {
    switch (j.type()) {
        case Json::value_t::null:
            return "null";
        case Json::value_t::boolean:
            return "a boolean";
        case Json::value_t::number_integer:
        case Json::value_t::number_unsigned:
            return "an integer";
        case Json::value_t::number_float:
            return "a number";
        case Json::value_t::string:
            return "a string";
        case Json::value_t::array:
            return "a list";
        case Json::value_t::object:
            return "an object";
        default:
            return "something else";
    }
}

}  // namespace detail

const TypeInfo* TypeInfo::find(std::string_view typeName) {
    buildAll();
    auto& r = registry();
    auto it = r.byName.find(typeName);
    return it == r.byName.end() ? nullptr : it->second;
}

const TypeInfo* TypeInfo::find(std::type_index type) {
    buildAll();
    auto& r = registry();
    auto it = r.built.find(type);
    return it == r.built.end() ? nullptr : it->second.get();
}

std::vector<const TypeInfo*> TypeInfo::all() {
    buildAll();
    std::vector<const TypeInfo*> out;
    for (auto& [name, info] : registry().byName)
        out.push_back(info);
    return out;
}

const FieldInfo* TypeInfo::field(std::string_view fieldName) const {
    for (auto& f : fields) {
        if (f.name == fieldName) return &f;
    }
    return nullptr;
}

const OpInfo* TypeInfo::op(std::string_view opName) const {
    for (auto& o : ops) {
        if (o.name == opName) return &o;
    }
    return nullptr;
}

bool TypeInfo::isA(const TypeInfo& other) const {
    for (const TypeInfo* t = this; t; t = t->base) {
        if (t == &other) return true;
    }
    return false;
}

const std::string* EnumInfo::nameOf(int value) const {
    for (auto& [name, v] : values) {
        if (v == value) return &name;
    }
    return nullptr;
}

const int* EnumInfo::valueOf(std::string_view name) const {
    for (auto& [n, v] : values) {
        if (n == name) return &v;
    }
    return nullptr;
}

void registerEnum(std::type_index type, EnumInfo info) {
    registry().enums[type] = std::move(info);
}

const EnumInfo* findEnum(std::type_index type) {
    auto& e = registry().enums;
    auto it = e.find(type);
    return it == e.end() ? nullptr : &it->second;
}

void finishComponentType(TypeInfo& info) {
    if (info.field("enabled")) return;
    FieldInfo f;
    f.name = "enabled";
    f.kind = "bool";
    f.get = [](void* self) -> Value { return static_cast<Component*>(self)->enabled(); };
    f.set = [](void* self, const Value& v) { static_cast<Component*>(self)->setEnabled(v.toBool()); };
    f.load = [](void* self, const Json& j, LoadContext& ctx) {
        if (!j.is_boolean()) ctx.fail("expected true or false, got " + detail::jsonKind(j));
        static_cast<Component*>(self)->setEnabled(j.get<bool>());
    };
    info.fields.insert(info.fields.begin(), std::move(f));
}

void loadFields(void* self, const TypeInfo& type, const Json& fields, LoadContext& ctx,
                std::string_view skipKey) {
    std::string outer = ctx.field;
    for (auto it = fields.begin(); it != fields.end(); ++it) {
        if (!skipKey.empty() && it.key() == skipKey) continue;
        ctx.field = outer.empty() ? it.key() : outer + "." + it.key();
        const FieldInfo* f = type.field(it.key());
        if (!f) ctx.fail("unknown field (" + type.name + " has no field of that name)");
        try {
            f->load(self, it.value(), ctx);
        } catch (const Json::exception& e) {
            ctx.fail(std::string("expected ") + f->kind + ": " + e.what());
        } catch (const std::invalid_argument& e) {
            ctx.fail(e.what());
        }
    }
    ctx.field = outer;
}

// ---- Scalar codecs ----

namespace {
float number(const Json& j, LoadContext& ctx) {
    if (!j.is_number()) ctx.fail("expected a number, got " + detail::jsonKind(j));
    float v = j.get<float>();
    if (!std::isfinite(v)) ctx.fail("the number is not finite");
    return v;
}
template <int N>
void floats(float* out, const Json& j, LoadContext& ctx) {
    if (!j.is_array() || j.size() != N) ctx.fail("expected a list of " + std::to_string(N) + " numbers");
    for (int i = 0; i < N; ++i)
        out[i] = number(j[i], ctx);
}
// From another value of the same kind, or from the console: "(1, 2, 3)", "1 2 3" or "1,2,3".
template <class V>
void vectorFromValue(V& out, const Value& v) {
    if (v.is<V>()) {
        out = v.as<V>();
        return;
    }
    std::string s = v.toStr();
    for (char& c : s) {
        if (c == '(' || c == ')' || c == ',') c = ' ';
    }
    std::istringstream in(s);
    V parsed{};
    for (int i = 0; i < V::length(); ++i) {
        if (!(in >> parsed[i]))
            throw std::invalid_argument("expected " + std::to_string(V::length()) + " numbers");
    }
    std::string rest;
    if (in >> rest) throw std::invalid_argument("expected " + std::to_string(V::length()) + " numbers");
    out = parsed;
}
}  // namespace

void FieldCodec<bool>::load(bool& f, const Json& j, LoadContext& ctx) {
    if (!j.is_boolean()) ctx.fail("expected true or false, got " + detail::jsonKind(j));
    f = j.get<bool>();
}
void FieldCodec<int>::load(int& f, const Json& j, LoadContext& ctx) {
    if (!j.is_number_integer()) ctx.fail("expected an integer, got " + detail::jsonKind(j));
    auto v = j.get<long long>();
    if (v < INT32_MIN || v > INT32_MAX) ctx.fail("the integer is out of range");
    f = static_cast<int>(v);
}
void FieldCodec<float>::load(float& f, const Json& j, LoadContext& ctx) {
    f = number(j, ctx);
}
void FieldCodec<std::string>::load(std::string& f, const Json& j, LoadContext& ctx) {
    if (!j.is_string()) ctx.fail("expected a string, got " + detail::jsonKind(j));
    f = j.get<std::string>();
}
void FieldCodec<vec2>::set(vec2& f, const Value& v) {
    vectorFromValue(f, v);
}
void FieldCodec<vec2>::load(vec2& f, const Json& j, LoadContext& ctx) {
    floats<2>(&f.x, j, ctx);
}
void FieldCodec<vec3>::set(vec3& f, const Value& v) {
    vectorFromValue(f, v);
}
void FieldCodec<vec3>::load(vec3& f, const Json& j, LoadContext& ctx) {
    floats<3>(&f.x, j, ctx);
}
void FieldCodec<vec4>::set(vec4& f, const Value& v) {
    vectorFromValue(f, v);
}
void FieldCodec<vec4>::load(vec4& f, const Json& j, LoadContext& ctx) {
    floats<4>(&f.x, j, ctx);
}
void FieldCodec<quat>::set(quat& f, const Value& v) {
    vec3 e{};
    vectorFromValue(e, v);
    f = eulerToQuat(e);
}
void FieldCodec<quat>::load(quat& f, const Json& j, LoadContext& ctx) {
    vec3 e{};
    floats<3>(&e.x, j, ctx);
    f = eulerToQuat(e);
}

}  // namespace tobbin

/*
 * Turns loosely typed input into typed fields and operation arguments, and holds the registry that
 * says which types, fields and operations exist. Registrations queue a build callback, and the
 * first lookup runs the queue, bases before derived types. Scene data then goes through loadFields
 * to each field's codec, which reports a bad value with the location kept in LoadContext;
 * references that need other objects wait for runDeferred. Operation calls go through
 * OpInfo::call, which converts each argument before invoking the method.
 */
#include "platform/core/Reflection.h"

#include <cmath>
#include <limits>
#include <map>
#include <sstream>
#include <unordered_map>

#include "platform/core/Component.h"
#include "platform/core/Log.h"
#include "platform/core/Runtime.h"

namespace tobbin {

// ---- LoadContext ----

void detail::reportOutOfRange(const std::string& where, double given, double lo, double hi) {
    // Picks the same end as the clamp in TypeBuilder::field, so the message matches the stored
    // value: 3e38 against -100 to 100 gives 100. NaN fails the comparison and gives lo.
    double used = given > hi ? hi : lo;
    Log::warning(str(where, ": ", given, " is outside ", lo, " to ", hi, "; ", used, " is used"));
}

// Appends only the parts that are set, for example "a.json: object 'Root/Door', component
// 'Health', field 'max'".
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
    // The location is copied now because the loader will have moved on to other fields by the time
    // fn runs.
    deferred_.push_back({objectPath, component, field, std::move(fn)});
}

GameObject* LoadContext::findByPath(std::string_view path) const {
    return pathResolver ? pathResolver(path) : nullptr;
}

void LoadContext::runDeferred() {
    // The list is moved out first, so a callback that calls later() adds to deferred_ without
    // disturbing this loop. What it adds waits for another runDeferred call. If a callback throws,
    // the callbacks after it are dropped.
    auto pending = std::move(deferred_);
    deferred_.clear();
    for (auto& d : pending) {
        objectPath = d.objectPath;
        component = d.component;
        field = d.field;
        d.fn(*this);
    }
    // Without this, a later failure would be reported against the last deferred field.
    objectPath.clear();
    component.clear();
    field.clear();
}

// ---- Operations and their arguments ----

std::string ParamInfo::kindName() const {
    switch (kind) {
        case ArgKind::Int:
            return "int";
        case ArgKind::Float:
            return "float";
        case ArgKind::Bool:
            return "bool";
        case ArgKind::String:
            return "string";
        case ArgKind::Vector2:
            return "vector2";
        case ArgKind::Vector3:
            return "vector3";
        case ArgKind::Vector4:
            return "vector4";
        case ArgKind::Object:
            return "object";
        case ArgKind::Component: {
            const TypeInfo* t = TypeInfo::find(component);
            return "reference to " + (t ? t->name : std::string("a component"));
        }
        case ArgKind::Any:
            return "value";
    }
    return "value";
}

namespace {

// From another value of the same kind, a list of numbers, or text: "(1, 2, 3)", "1 2 3" or "1,2,3".
template <class V>
void vectorFromValue(V& out, const Value& v) {
    if (v.is<V>()) {
        out = v.as<V>();
        return;
    }
    const std::string expected = "expected " + std::to_string(V::length()) + " numbers";
    if (v.is<std::shared_ptr<ValueList>>()) {
        const auto& list = *v.as<std::shared_ptr<ValueList>>();
        if (list.size() != static_cast<size_t>(V::length())) throw std::invalid_argument(expected);
        V parsed{};
        for (int i = 0; i < V::length(); ++i)
            parsed[i] = list[static_cast<size_t>(i)].toFloat();
        out = parsed;
        return;
    }
    if (!v.is<std::string>()) throw std::invalid_argument(expected);
    std::string s = v.toStr();
    for (char& c : s) {
        // Punctuation becomes blanks, so "(1, 2, 3)" and "1,2,3" both read as three numbers
        // separated by spaces.
        if (c == '(' || c == ')' || c == ',') c = ' ';
    }
    std::istringstream in(s);
    V parsed{};
    for (int i = 0; i < V::length(); ++i) {
        if (!(in >> parsed[i]) || !std::isfinite(parsed[i])) throw std::invalid_argument(expected);
    }
    // Anything left over is an error: "1 2 3 4" is refused for a vec3 rather than cut short.
    std::string rest;
    if (in >> rest) throw std::invalid_argument(expected);
    out = parsed;
}

bool isNullText(const Value& v) {
    return v.isNull() || (v.is<std::string>() && v.as<std::string>() == "null");
}

// A null, the text "null" and a component that is not attached all give nullptr, which callers
// take as a valid "no object". Text that names no object in the running scene throws instead, so a
// misspelt path is not mistaken for null.
GameObject* objectArgument(const Value& v) {
    if (isNullText(v)) return nullptr;
    if (v.is<ObjectValue>()) return v.as<ObjectValue>().object;
    if (v.is<ComponentValue>()) {
        Component* c = v.as<ComponentValue>().component;
        return c && c->isAttached() ? &c->gameObject() : nullptr;
    }
    if (v.is<std::string>()) {
        const std::string& path = v.as<std::string>();
        GameObject* o = Runtime::get().scene().findByPath(path);
        if (!o) throw std::invalid_argument("no object at '" + path + "'");
        return o;
    }
    throw std::invalid_argument("expected an object path or null");
}

std::string describeArgument(const Value& v) {
    return v.is<std::string>() ? "'" + v.as<std::string>() + "'" : v.format();
}

}  // namespace

Value convertArgument(const Value& arg, const ParamInfo& param) {
    switch (param.kind) {
        case ArgKind::Any:
            return arg;
        case ArgKind::Int: {
            if (arg.is<float>()) {
                float f = arg.as<float>();
                // Only whole numbers pass: 3.0 gives 3 and 2.5 is refused. The magnitude test
                // keeps the cast within int, since floats near 2^31 lie 128 apart, and it also
                // stops infinity, which equals its own floor.
                if (f != std::floor(f) || !(std::fabs(f) < 2147483520.0f))
                    throw std::invalid_argument("expected an integer, got " + describeArgument(arg));
                return static_cast<int>(f);
            }
            if (!arg.is<int>() && !arg.is<std::string>() && !arg.is<EnumValue>())
                throw std::invalid_argument("expected an integer, got " + describeArgument(arg));
            try {
                return arg.toInt();
            } catch (const std::exception&) {
                // Whatever the conversion throws becomes an invalid_argument, the one type
                // OpInfo::call catches to add the operation and the argument's position.
                throw std::invalid_argument("expected an integer, got " + describeArgument(arg));
            }
        }
        case ArgKind::Float:
            if (!arg.is<int>() && !arg.is<float>() && !arg.is<std::string>())
                throw std::invalid_argument("expected a number, got " + describeArgument(arg));
            try {
                return arg.toFloat();
            } catch (const std::exception&) {
                throw std::invalid_argument("expected a number, got " + describeArgument(arg));
            }
        case ArgKind::Bool:
            try {
                // Other kinds, and values toBool throws on, both end at the single error below.
                if (arg.is<bool>() || arg.is<std::string>() || arg.is<int>()) return arg.toBool();
            } catch (const std::exception&) {
            }
            throw std::invalid_argument("expected true or false, got " + describeArgument(arg));
        case ArgKind::String:
            if (arg.is<std::string>()) return arg;
            if (arg.is<EnumValue>()) return arg.as<EnumValue>().name;
            if (arg.is<int>() || arg.is<float>() || arg.is<bool>()) return arg.format();
            throw std::invalid_argument("expected a string, got " + describeArgument(arg));
        case ArgKind::Vector2: {
            vec2 v{};
            vectorFromValue(v, arg);
            return v;
        }
        case ArgKind::Vector3: {
            vec3 v{};
            vectorFromValue(v, arg);
            return v;
        }
        case ArgKind::Vector4: {
            vec4 v{};
            vectorFromValue(v, arg);
            return v;
        }
        case ArgKind::Object:
            return ObjectValue{objectArgument(arg)};
        case ArgKind::Component: {
            const TypeInfo* wanted = TypeInfo::find(param.component);
            // A logic_error passes through the handler in OpInfo::call, because the fault lies in
            // the registration and not in the argument given.
            if (!wanted) throw std::logic_error("an operation takes a component type that is not registered");
            if (arg.is<ComponentValue>()) {
                Component* c = arg.as<ComponentValue>().component;
                // A null component is accepted as it is. One of another type is not refused here:
                // the search below goes on to its object, so passing an object's collider can
                // still find the Health beside it.
                if (!c || c->typeInfo().isA(*wanted)) return ComponentValue{c};
            }
            GameObject* o = objectArgument(arg);
            if (!o) return ComponentValue{nullptr};
            Component* c = o->getComponent(*wanted);
            if (!c) throw std::invalid_argument("'" + o->path() + "' has no " + wanted->name);
            return ComponentValue{c};
        }
    }
    return arg;
}

std::string OpInfo::signature() const {
    std::string out = name + "(";
    for (size_t i = 0; i < params.size(); ++i) {
        if (i) out += ", ";
        out += params[i].kindName();
    }
    return out + ")";
}

// The count is checked before any conversion, and all arguments are converted before the call, so
// a refused argument means the operation has not run at all.
Value OpInfo::call(void* self, std::span<const Value> args) const {
    if (args.size() != params.size()) {
        throw std::invalid_argument(signature() + " takes " + std::to_string(params.size()) +
                                    (params.size() == 1 ? " argument, " : " arguments, ") +
                                    std::to_string(args.size()) + " given");
    }
    // This vector must live until the call returns: argFrom hands the method references and
    // string_views that point into its elements.
    std::vector<Value> converted;
    converted.reserve(args.size());
    for (size_t i = 0; i < args.size(); ++i) {
        try {
            converted.push_back(convertArgument(args[i], params[i]));
        } catch (const std::invalid_argument& e) {
            // Positions count from 1 in the message.
            throw std::invalid_argument(signature() + ", argument " + std::to_string(i + 1) + ": " + e.what());
        }
    }
    return invokeConverted(self, converted.data());
}

// The order of the tests matters. An operation without parameters drops the value; a lone Any
// parameter receives a null as a real value; for other parameters a null means no argument, so the
// span overload reports the wrong count.
Value OpInfo::call(void* self, const Value& arg) const {
    if (params.empty()) return invokeConverted(self, nullptr);
    if (arg.isNull() && params.size() == 1 && params[0].kind == ArgKind::Any) return invokeConverted(self, &arg);
    if (arg.isNull()) return call(self, std::span<const Value>());
    return call(self, std::span<const Value>(&arg, 1));
}

// ---- The type registry ----

namespace {

// built owns the TypeInfo objects, and byName points into them. Because each sits behind a
// unique_ptr, its address stays the same when the tables grow, which lets base pointers and lookup
// results be kept.
struct Registry {
    std::vector<detail::PendingType> pending;
    std::unordered_map<std::type_index, std::unique_ptr<TypeInfo>> built;
    std::map<std::string, TypeInfo*, std::less<>> byName;
    std::unordered_map<std::type_index, EnumInfo> enums;
    std::unordered_map<std::type_index, bool> building;
    bool complete = false;
};

Registry& registry() {
    // Registrars run as static initialisers in many files, in no fixed order between them, so the
    // registry is created by whichever asks first.
    static Registry r;
    return r;
}

void buildAll() {
    auto& r = registry();
    if (r.complete) return;
    // Set before the loop so that a build callback which looks up a type returns here at once
    // instead of starting the whole build again.
    r.complete = true;
    for (size_t i = 0; i < r.pending.size(); ++i)
        detail::buildType(r.pending[i].type);
}

}  // namespace

namespace detail {

void addPendingType(PendingType pending) {
    auto& r = registry();
    r.pending.push_back(std::move(pending));
    // A type added after a lookup reopens the queue; types already built are returned from the
    // table and not built twice.
    r.complete = false;
}

// Building a derived type comes back here through TypeBuilder::base, so a base is complete before
// its fields are copied, whatever order the two were registered in.
TypeInfo& buildType(std::type_index type) {
    auto& r = registry();
    if (auto it = r.built.find(type); it != r.built.end()) return *it->second;
    for (auto& p : r.pending) {
        if (p.type != type) continue;
        // The flag is still set only if this type's own callback led back to it, directly or
        // through its bases. Without the check that recursion would not end.
        if (r.building[type]) throw std::logic_error("type registered as its own base: " + p.name);
        r.building[type] = true;
        auto info = std::make_unique<TypeInfo>();
        p.build(*info);
        TypeInfo& ref = *info;
        if (r.byName.count(ref.name)) throw std::logic_error("two types registered as " + ref.name);
        r.byName[ref.name] = &ref;
        // Moving the unique_ptr leaves the TypeInfo where it is, so ref and the pointer in byName
        // stay valid.
        r.built[type] = std::move(info);
        r.building[type] = false;
        return ref;
    }
    // The type is not in the queue, which happens when a registration names a base that has no
    // registration itself.
    throw std::logic_error(std::string("base type not registered: ") + type.name());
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

// The result is sorted by type name, since byName is an ordered map.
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

// Comparing addresses is enough because the registry holds one TypeInfo per type. A type counts as
// its own kind.
bool TypeInfo::isA(const TypeInfo& other) const {
    for (const TypeInfo* t = this; t; t = t->base) {
        if (t == &other) return true;
    }
    return false;
}

// When two names share a value, the one listed first is returned.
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
    // Registering the same enumeration again replaces its names.
    registry().enums[type] = std::move(info);
}

// Needs no buildAll, since enumerations are stored complete when they are registered.
const EnumInfo* findEnum(std::type_index type) {
    auto& e = registry().enums;
    auto it = e.find(type);
    return it == e.end() ? nullptr : &it->second;
}

// Registrar calls this before the registration body, so a body that declares its own "enabled"
// replaces this entry through TypeBuilder::add.
void finishComponentType(TypeInfo& info) {
    if (info.field("enabled")) return;
    FieldInfo f;
    f.name = "enabled";
    f.kind = "bool";
    // self has to have been a Component pointer before it became void*, as TypeBuilder::cast also
    // assumes; a derived pointer may hold a different address.
    f.get = [](void* self) -> Value { return static_cast<Component*>(self)->enabled(); };
    f.set = [](void* self, const Value& v) { static_cast<Component*>(self)->setEnabled(v.toBool()); };
    f.load = [](void* self, const DataNode& j, LoadContext& ctx) {
        if (!j.isBool()) ctx.fail("expected true or false, got " + j.kindName());
        static_cast<Component*>(self)->setEnabled(j.asBool());
    };
    info.fields.insert(info.fields.begin(), std::move(f));
}

// Walks the keys in the data, not the type's fields, so a field the data leaves out keeps its
// present value and an unknown key stops the load. skipKey lets one key stand among the fields
// without being one.
void loadFields(void* self, const TypeInfo& type, const DataNode& fields, LoadContext& ctx,
                std::string_view skipKey) {
    if (!fields.isObject()) ctx.fail("expected an object of " + type.name + " fields, got " + fields.kindName());
    // A nested record extends the path of the field that holds it: inside "motor", the key "speed"
    // is reported as "motor.speed". The outer path is put back at the end for the caller's next
    // field.
    std::string outer = ctx.field;
    for (size_t i = 0; i < fields.size(); ++i) {
        std::string_view key = fields.keyAt(i);
        if (!skipKey.empty() && key == skipKey) continue;
        ctx.field = outer.empty() ? std::string(key) : outer + "." + std::string(key);
        const FieldInfo* f = type.field(key);
        if (!f) ctx.fail("unknown field (" + type.name + " has no field of that name)");
        try {
            f->load(self, fields[i], ctx);
        } catch (const std::invalid_argument& e) {
            // Conversion errors know nothing of the file, so they are raised again through ctx to
            // gain the location.
            ctx.fail(std::string("expected ") + f->kind + ": " + e.what());
        }
    }
    ctx.field = outer;
}

// ---- Scalar codecs ----

namespace {
float number(const DataNode& j, LoadContext& ctx) {
    if (!j.isNumber()) ctx.fail("expected a number, got " + j.kindName());
    double d = j.asNumber();
    // Checked as a double, because narrowing a value beyond float's range is undefined: 1e39 is
    // refused here.
    if (!std::isfinite(d) || std::fabs(d) > static_cast<double>(std::numeric_limits<float>::max())) ctx.fail("the number is not finite");
    return static_cast<float>(d);
}
template <int N>
void floats(float* out, const DataNode& j, LoadContext& ctx) {
    if (!j.isList() || j.size() != N) ctx.fail("expected a list of " + std::to_string(N) + " numbers");
    for (int i = 0; i < N; ++i)
        out[i] = number(j[static_cast<size_t>(i)], ctx);
}
}  // namespace

void FieldCodec<Value>::load(Value& f, const DataNode& j, LoadContext& ctx) {
    switch (j.kind()) {
        case DataNode::Kind::Null:
            f = Value();
            break;
        case DataNode::Kind::Bool:
            f = j.asBool();
            break;
        // Integers and other numbers stay distinct, so 3 is held as an int and 2.5 as a float. The
        // range is tested in 64 bits, before the cast could change the value.
        case DataNode::Kind::Integer: {
            long long v = j.asInteger();
            if (v < INT32_MIN || v > INT32_MAX) ctx.fail("the integer is out of range");
            f = static_cast<int>(v);
            break;
        }
        case DataNode::Kind::Number:
            f = number(j, ctx);
            break;
        case DataNode::Kind::String:
            f = j.asString();
            break;
        default:
            ctx.fail("expected a number, a bool, a string or null, got " + j.kindName());
    }
}

namespace detail {
// LenientList's codec calls this for each item it leaves out, then carries on with the next.
void reportLoadFault(const SceneError& e) {
    Log::error(e.what());
}
}  // namespace detail

void FieldCodec<bool>::load(bool& f, const DataNode& j, LoadContext& ctx) {
    if (!j.isBool()) ctx.fail("expected true or false, got " + j.kindName());
    f = j.asBool();
}
void FieldCodec<int>::load(int& f, const DataNode& j, LoadContext& ctx) {
    if (!j.isInteger()) ctx.fail("expected an integer, got " + j.kindName());
    long long v = j.asInteger();
    if (v < INT32_MIN || v > INT32_MAX) ctx.fail("the integer is out of range");
    f = static_cast<int>(v);
}
void FieldCodec<float>::load(float& f, const DataNode& j, LoadContext& ctx) {
    f = number(j, ctx);
}
void FieldCodec<std::string>::load(std::string& f, const DataNode& j, LoadContext& ctx) {
    if (!j.isString()) ctx.fail("expected a string, got " + j.kindName());
    f = j.asString();
}
// Setting a vector also accepts text such as "1 2", while loading one from data takes only a list
// of numbers.
void FieldCodec<vec2>::set(vec2& f, const Value& v) {
    vectorFromValue(f, v);
}
void FieldCodec<vec2>::load(vec2& f, const DataNode& j, LoadContext& ctx) {
    floats<2>(&f.x, j, ctx);
}
void FieldCodec<vec3>::set(vec3& f, const Value& v) {
    vectorFromValue(f, v);
}
void FieldCodec<vec3>::load(vec3& f, const DataNode& j, LoadContext& ctx) {
    floats<3>(&f.x, j, ctx);
}
void FieldCodec<vec4>::set(vec4& f, const Value& v) {
    vectorFromValue(f, v);
}
void FieldCodec<vec4>::load(vec4& f, const DataNode& j, LoadContext& ctx) {
    floats<4>(&f.x, j, ctx);
}
// Takes three Euler angles, the form get returns, so a rotation that was read can be set again.
// They are parsed into a local first, and bad input leaves the rotation unchanged.
void FieldCodec<quat>::set(quat& f, const Value& v) {
    vec3 e{};
    vectorFromValue(e, v);
    f = eulerToQuat(e);
}
void FieldCodec<quat>::load(quat& f, const DataNode& j, LoadContext& ctx) {
    // The angles go through a temporary because the list has three numbers while the field is a
    // quaternion.
    vec3 e{};
    floats<3>(&e.x, j, ctx);
    f = eulerToQuat(e);
}

}  // namespace tobbin

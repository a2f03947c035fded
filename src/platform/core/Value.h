#pragma once
// A dynamically typed value: what reflection reads from a field, what an operation takes and
// returns, and what the console prints. Object and component values are plain pointers meant for
// the moment of one read; they are never stored.

#include <memory>
#include <string>
#include <variant>
#include <vector>

#include "platform/math/Math.h"

namespace tobbin {

class GameObject;
class Component;
class TypeInfo;
class Value;

struct EnumValue {
    int value = 0;
    std::string name;
};

// A nested plain record inside a component (a settings group), walked by the console.
struct RecordValue {
    void* address = nullptr;
    const TypeInfo* type = nullptr;
};

struct ObjectValue {
    GameObject* object = nullptr;
};

struct ComponentValue {
    Component* component = nullptr;
};

using ValueList = std::vector<Value>;

class Value {
public:
    using Data =
        std::variant<std::monostate, bool, int, float, std::string, vec2, vec3, vec4, quat, EnumValue,
                     ObjectValue, ComponentValue, std::shared_ptr<ValueList>, RecordValue>;

    Value() = default;
    Value(bool v) : data_(v) {}
    Value(int v) : data_(v) {}
    Value(float v) : data_(v) {}
    Value(double v) : data_(static_cast<float>(v)) {}
    Value(const char* v) : data_(std::string(v)) {}
    Value(std::string v) : data_(std::move(v)) {}
    Value(const vec2& v) : data_(v) {}
    Value(const vec3& v) : data_(v) {}
    Value(const vec4& v) : data_(v) {}
    Value(const quat& v) : data_(v) {}
    Value(EnumValue v) : data_(std::move(v)) {}
    Value(ObjectValue v) : data_(v) {}
    Value(ComponentValue v) : data_(v) {}
    Value(ValueList v) : data_(std::make_shared<ValueList>(std::move(v))) {}
    Value(RecordValue v) : data_(v) {}

    bool isNull() const { return std::holds_alternative<std::monostate>(data_); }
    template <class T>
    bool is() const {
        return std::holds_alternative<T>(data_);
    }
    template <class T>
    const T& as() const {
        return std::get<T>(data_);
    }
    const Data& data() const { return data_; }

    // Numeric and boolean reads that accept any numeric kind; throw std::invalid_argument otherwise.
    int toInt() const;
    float toFloat() const;
    bool toBool() const;
    const std::string& toStr() const;

    // The console's printing rules: floats with up to 6 significant digits, vectors "(x, y, z)",
    // lists "[a, b]", objects and components as the object's path or "null", enums by name.
    std::string format() const;

private:
    Data data_;
};

std::string formatFloat(float v);

}  // namespace tobbin

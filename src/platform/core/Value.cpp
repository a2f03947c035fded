/*
 * Reads a dynamically typed value as a plain int, float, bool or string, and prints it as text for
 * the console. Each reader tests the kind held in data_ and throws std::invalid_argument when that
 * kind has no reading it accepts. Printing goes through one visitor over the same variant, which
 * calls itself again for list items and record fields, so nested values follow the same rules at
 * every depth.
 */
#include "platform/core/Value.h"

#include <cmath>
#include <cstdio>
#include <stdexcept>

#include "platform/core/Component.h"
#include "platform/core/GameObject.h"

namespace tobbin {

int Value::toInt() const {
    if (auto* i = std::get_if<int>(&data_)) return *i;
    if (auto* f = std::get_if<float>(&data_)) {
        // NaN compares false with both ends of the int range, so it is refused before the clamp.
        if (std::isnan(*f)) throw std::invalid_argument("not a number");
        return saturatingInt(*f);  // 3e38 as an int is the largest int, not undefined
    }
    if (auto* b = std::get_if<bool>(&data_)) return *b ? 1 : 0;
    if (auto* e = std::get_if<EnumValue>(&data_)) return e->value;
    if (auto* s = std::get_if<std::string>(&data_)) {
        size_t used = 0;
        int v = std::stoi(*s, &used);
        // stoi stops at the first character it can't use, so "12abc" gives 12 with used at 2 of 5
        // and is refused here, as is "3.5".
        if (used != s->size()) throw std::invalid_argument("not an integer: " + *s);
        return v;
    }
    throw std::invalid_argument("not a number");
}

float Value::toFloat() const {
    if (auto* f = std::get_if<float>(&data_)) return *f;
    // Ints beyond 2^24 may round: 16777217 reads as 16777216.
    if (auto* i = std::get_if<int>(&data_)) return static_cast<float>(*i);
    if (auto* b = std::get_if<bool>(&data_)) return *b ? 1.0f : 0.0f;
    if (auto* s = std::get_if<std::string>(&data_)) {
        size_t used = 0;
        float v = std::stof(*s, &used);
        // stof also accepts "inf" and "nan", so the finite check keeps typed text from yielding
        // either; a float already held is returned unchecked.
        if (used != s->size() || !std::isfinite(v)) throw std::invalid_argument("not a number: " + *s);
        return v;
    }
    throw std::invalid_argument("not a number");
}

bool Value::toBool() const {
    if (auto* b = std::get_if<bool>(&data_)) return *b;
    if (auto* i = std::get_if<int>(&data_)) return *i != 0;
    if (auto* s = std::get_if<std::string>(&data_)) {
        // The match is exact and case-sensitive: "True" or "1 " throws.
        if (*s == "true" || *s == "1") return true;
        if (*s == "false" || *s == "0") return false;
        throw std::invalid_argument("not true or false: " + *s);
    }
    throw std::invalid_argument("not true or false");
}

// Converts nothing, and the reference points into this value, so it lasts only until the value is
// changed or destroyed.
const std::string& Value::toStr() const {
    if (auto* s = std::get_if<std::string>(&data_)) return *s;
    throw std::invalid_argument("not a string");
}

std::string formatFloat(float v) {
    if (v == 0.0f) return "0";  // also turns -0 into 0
    char buf[32];
    // Six significant digits hide float noise: 0.1f prints as 0.1, while 1234567 prints as
    // 1.23457e+06.
    std::snprintf(buf, sizeof buf, "%.6g", static_cast<double>(v));
    return buf;
}

namespace {
// Reads n floats in a row from v, so callers pass the address of x and the vector's own component
// count.
std::string formatVec(const float* v, int n) {
    std::string out = "(";
    for (int i = 0; i < n; ++i) {
        if (i) out += ", ";
        out += formatFloat(v[i]);
    }
    return out + ")";
}
}  // namespace

std::string Value::format() const {
    struct Visitor {
        std::string operator()(std::monostate) const { return "null"; }
        std::string operator()(bool b) const { return b ? "true" : "false"; }
        std::string operator()(int i) const { return std::to_string(i); }
        std::string operator()(float f) const { return formatFloat(f); }
        std::string operator()(const std::string& s) const { return s; }
        std::string operator()(const vec2& v) const { return formatVec(&v.x, 2); }
        std::string operator()(const vec3& v) const { return formatVec(&v.x, 3); }
        std::string operator()(const vec4& v) const { return formatVec(&v.x, 4); }
        std::string operator()(const quat& q) const {
            // A rotation prints as three Euler angles, not its four components.
            vec3 e = quatToEuler(q);
            return formatVec(&e.x, 3);
        }
        std::string operator()(const EnumValue& e) const { return e.name; }
        std::string operator()(const ObjectValue& o) const { return o.object ? o.object->path() : "null"; }
        std::string operator()(const ComponentValue& c) const {
            // Attachment is tested before gameObject() is called, so a detached component prints
            // as null.
            return c.component && c.component->isAttached() ? c.component->gameObject().path() : "null";
        }
        std::string operator()(const std::shared_ptr<ValueList>& list) const {
            std::string out = "[";
            for (size_t i = 0; i < list->size(); ++i) {
                if (i) out += ", ";
                out += (*list)[i].format();
            }
            return out + "]";
        }
        std::string operator()(const RecordValue& r) const {
            std::string out = "{";
            for (size_t i = 0; i < r.type->fields.size(); ++i) {
                if (i) out += ", ";
                // Fields are read from the record's address during printing, so the record must
                // still be alive.
                out += r.type->fields[i].name + ": " + r.type->fields[i].get(r.address).format();
            }
            return out + "}";
        }
    };
    return std::visit(Visitor{}, data_);
}

}  // namespace tobbin

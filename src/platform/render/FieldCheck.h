#pragma once
// Reports a field whose value cannot be used (a negative size, an unknown font size) the way the
// scene loader reports a broken file: file, object, component and field. The game goes on with
// a usable value; the caller says which.

#include <string_view>

namespace tobbin {

class Component;

void reportBadField(const Component& component, std::string_view field, std::string_view problem);

}  // namespace tobbin

/*
 * Builds the error for a broken reference, with a readable type name and wording that tells a
 * destroyed target from one never set.
 */
#include "platform/core/Handle.h"

#include <cxxabi.h>

#include <cstdlib>

namespace tobbin {

namespace {
// "tobbin::Health" from the compiler's mangled name, without the namespace.
std::string readableName(const char* mangled) {
    int status = 0;
    char* demangled = abi::__cxa_demangle(mangled, nullptr, nullptr, &status);
    // Falls back to the mangled name on failure, and copies the text before its buffer is freed.
    std::string name = status == 0 && demangled ? demangled : mangled;
    std::free(demangled);
    if (name.starts_with("tobbin::")) name = name.substr(8);
    return name;
}
}  // namespace

void throwMissingReference(bool wasSet, const char* typeName) {
    std::string name = readableName(typeName);
    throw MissingReference(wasSet ? "the referenced " + name + " has been destroyed"
                                  : "unset reference to " + name);
}

}  // namespace tobbin

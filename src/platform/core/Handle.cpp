#include "platform/core/Handle.h"

namespace tobbin {

void throwMissingReference(bool wasSet, const char* typeName) {
    throw MissingReference(std::string(wasSet ? "the referenced " : "unset reference to ") + typeName +
                           (wasSet ? " has been destroyed" : ""));
}

}  // namespace tobbin

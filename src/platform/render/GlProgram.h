#pragma once
// A linked GL program and its uniform locations, and the instance buffer every instanced draw
// reads its model matrices and colours from. Private to the GL back end.

#include "platform/render/GlApi.h"

#include <map>
#include <vector>

namespace tobbin::detail {

struct Program {
    GLuint id = 0;
    // Keyed by the name's address: every name is a string literal, and a draw call asks a dozen
    // times, so no string is built per lookup.
    std::map<const char*, GLint> locations;
    GLint at(const char* name) {
        auto it = locations.find(name);
        if (it != locations.end()) return it->second;
        GLint l = glGetUniformLocation(id, name);
        locations[name] = l;
        return l;
    }
};

// Compiles and links `vs` and `fs` behind the dialect's #version line; false (logged, naming
// `what`) when they do not compile or link.
bool linkProgram(Program& p, bool gles, const char* vs, const char* fs, const char* what);

}  // namespace tobbin::detail

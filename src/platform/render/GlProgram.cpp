/*
 * Builds a GL program from two GLSL bodies that carry no #version line. Each stage is compiled
 * with its dialect's line in front; when both succeed they are linked into the caller's Program. A
 * stage that does not compile, or a pair that does not link, is logged with the driver's message
 * and returned as false.
 */
#include "platform/render/GlProgram.h"

#include <string>

#include "platform/core/Log.h"

namespace tobbin::detail {

namespace {

GLuint compileShader(GLenum type, bool gles, const char* body, const char* what) {
    std::string source = gles ? "#version 300 es\n" : "#version 330 core\n";
    source += body;
    GLuint s = glCreateShader(type);
    const char* src = source.c_str();
    glShaderSource(s, 1, &src, nullptr);
    glCompileShader(s);
    GLint ok = 0;
    glGetShaderiv(s, GL_COMPILE_STATUS, &ok);
    if (!ok) {
        char log[2048];
        glGetShaderInfoLog(s, sizeof log, nullptr, log);
        Log::error(str("the ", what, type == GL_VERTEX_SHADER ? " vertex" : " fragment",
                       " shader does not compile: ", log));
        glDeleteShader(s);
        return 0;
    }
    return s;
}

}  // namespace

bool linkProgram(Program& p, bool gles, const char* vs, const char* fs, const char* what) {
    // Both stages are compiled before either is checked, so one run logs the errors of both.
    GLuint v = compileShader(GL_VERTEX_SHADER, gles, vs, what), f = compileShader(GL_FRAGMENT_SHADER, gles, fs, what);
    if (!v || !f) {
        if (v) glDeleteShader(v);
        if (f) glDeleteShader(f);
        return false;
    }
    p.id = glCreateProgram();
    glAttachShader(p.id, v);
    glAttachShader(p.id, f);
    glLinkProgram(p.id);
    // An attached shader is only marked for deletion here; GL frees it when the program goes.
    glDeleteShader(v);
    glDeleteShader(f);
    GLint ok = 0;
    glGetProgramiv(p.id, GL_LINK_STATUS, &ok);
    if (!ok) {
        char log[2048];
        glGetProgramInfoLog(p.id, sizeof log, nullptr, log);
        Log::error(str("the ", what, " shaders do not link: ", log));
        return false;
    }
    return true;
}

}  // namespace tobbin::detail

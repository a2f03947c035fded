// The GL 3.3 core / GLES 3.0 renderer. One lit shader does every 3D surface (sun with a shadow
// map, hemisphere ambient, up to eight point lights, fog); a sky shader paints the gradient; a
// UI shader draws the canvas triangles. Shaders are written once: only the #version line differs
// between desktop GL and phones.

#include <epoxy/gl.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/type_ptr.hpp>
#include <map>
#include <set>
#include <string>

#include "platform/core/Log.h"
#include "platform/core/Time.h"
#include "platform/render/Camera.h"
#include "platform/render/GlDevice.h"
#include "platform/render/Light.h"
#include "platform/render/Material.h"
#include "platform/render/Mesh.h"
#include "platform/render/RenderSettings.h"
#include "platform/render/Renderer.h"

namespace tobbin::detail {
namespace {

constexpr int kMaxPointLights = 8;
constexpr int kShadowSize = 2048;

const char* kLitVertex = R"(
layout(location = 0) in vec3 aPosition;
layout(location = 1) in vec3 aNormal;
layout(location = 2) in vec2 aUv;
layout(location = 3) in vec4 aColor;
layout(location = 4) in mat4 aModel;
layout(location = 8) in vec4 aTint;
uniform mat4 uViewProj;
uniform mat4 uShadowMatrix;
uniform vec4 uTexST;
out vec3 vWorld;
out vec3 vNormal;
out vec2 vUv;
out vec4 vColor;
out vec4 vShadow;
out vec4 vTint;
void main() {
    vec4 world = aModel * vec4(aPosition, 1.0);
    vWorld = world.xyz;
    vNormal = transpose(inverse(mat3(aModel))) * aNormal;
    vTint = aTint;
    vUv = aUv * uTexST.xy + uTexST.zw;
    vColor = aColor;
    vShadow = uShadowMatrix * world;
    gl_Position = uViewProj * world;
}
)";

const char* kLitFragment = R"(
precision highp float;
precision highp sampler2DShadow;
in vec3 vWorld;
in vec3 vNormal;
in vec2 vUv;
in vec4 vColor;
in vec4 vShadow;
in vec4 vTint;
uniform sampler2D uTexture;
uniform sampler2DShadow uShadowMap;
uniform vec3 uEmission;
uniform int uFlags;
uniform float uSmoothness;
uniform vec3 uCameraPos;
uniform vec3 uSunDir;
uniform vec3 uSunColor;
uniform float uShadowStrength;
uniform vec3 uAmbientSky;
uniform vec3 uAmbientGround;
uniform vec4 uFogColor;
uniform vec2 uFogRange;
uniform int uPointCount;
uniform vec4 uPointPos[8];
uniform vec3 uPointColor[8];
out vec4 fragColor;

float sunShadow(vec3 n) {
    vec3 p = vShadow.xyz / vShadow.w;
    if (p.z >= 1.0 || p.x <= 0.0 || p.x >= 1.0 || p.y <= 0.0 || p.y >= 1.0) return 1.0;
    float texel = 1.0 / float(textureSize(uShadowMap, 0).x);
    // Slope-scaled: a surface the sun grazes needs a larger offset, or it shadows itself in
    // speckles. The tangent of the sun's angle to the surface grows exactly as that need does.
    float cosSun = clamp(abs(dot(n, uSunDir)), 0.05, 1.0);
    float bias = texel * (1.0 + min(4.0, sqrt(1.0 - cosSun * cosSun) / cosSun));
    float lit = 0.0;
    lit += texture(uShadowMap, vec3(p.xy + vec2(-0.5, -0.5) * texel, p.z - bias));
    lit += texture(uShadowMap, vec3(p.xy + vec2(0.5, -0.5) * texel, p.z - bias));
    lit += texture(uShadowMap, vec3(p.xy + vec2(-0.5, 0.5) * texel, p.z - bias));
    lit += texture(uShadowMap, vec3(p.xy + vec2(0.5, 0.5) * texel, p.z - bias));
    return lit * 0.25;
}

void main() {
    vec4 base = vTint;
    if ((uFlags & 1) != 0) base *= texture(uTexture, vec2(vUv.x, 1.0 - vUv.y));
    if ((uFlags & 4) != 0) base *= vColor;
    vec3 color = base.rgb;
    if ((uFlags & 2) != 0) {
        vec3 n = normalize(vNormal);
        if (!gl_FrontFacing) n = -n;
        vec3 toLight = -uSunDir;
        vec3 toEye = normalize(uCameraPos - vWorld);
        float shade = (uFlags & 8) != 0 ? mix(1.0, sunShadow(n), uShadowStrength) : 1.0;
        float diffuse = max(dot(n, toLight), 0.0);
        vec3 ambient = mix(uAmbientGround, uAmbientSky, n.y * 0.5 + 0.5);
        float shine = pow(max(dot(n, normalize(toLight + toEye)), 0.0), 8.0 + 120.0 * uSmoothness) * uSmoothness;
        vec3 lightSum = ambient + uSunColor * diffuse * shade;
        vec3 shineSum = uSunColor * shine * shade * step(0.0, diffuse);
        for (int i = 0; i < uPointCount; ++i) {
            vec3 d = uPointPos[i].xyz - vWorld;
            float dist = length(d);
            float fade = clamp(1.0 - dist / uPointPos[i].w, 0.0, 1.0);
            vec3 l = d / max(dist, 0.0001);
            lightSum += uPointColor[i] * max(dot(n, l), 0.0) * fade * fade;
        }
        color = base.rgb * lightSum + shineSum;
    }
    color += uEmission;
    if (uFogRange.y > uFogRange.x) {
        float f = clamp((length(uCameraPos - vWorld) - uFogRange.x) / (uFogRange.y - uFogRange.x), 0.0, 1.0);
        color = mix(color, uFogColor.rgb, f * uFogColor.a);
    }
    fragColor = vec4(color, base.a);
}
)";

const char* kShadowVertex = R"(
layout(location = 0) in vec3 aPosition;
layout(location = 4) in mat4 aModel;
uniform mat4 uViewProj;
void main() { gl_Position = uViewProj * (aModel * vec4(aPosition, 1.0)); }
)";

const char* kShadowFragment = R"(
precision highp float;
void main() {}
)";

const char* kSkyVertex = R"(
out vec2 vNdc;
void main() {
    vec2 p = vec2(float((gl_VertexID << 1) & 2), float(gl_VertexID & 2)) * 2.0 - 1.0;
    vNdc = p;
    gl_Position = vec4(p, 1.0, 1.0);
}
)";

const char* kSkyFragment = R"(
precision highp float;
in vec2 vNdc;
uniform mat4 uInvViewProj;
uniform vec3 uTop;
uniform vec3 uHorizon;
uniform vec3 uGround;
uniform vec3 uSunDir;
uniform vec3 uSunColor;
out vec4 fragColor;
void main() {
    vec4 a = uInvViewProj * vec4(vNdc, -1.0, 1.0);
    vec4 b = uInvViewProj * vec4(vNdc, 1.0, 1.0);
    vec3 dir = normalize(b.xyz / b.w - a.xyz / a.w);
    vec3 c;
    if (dir.y >= 0.0) c = mix(uHorizon, uTop, pow(dir.y, 0.6));
    else c = mix(uHorizon, uGround, pow(-dir.y, 0.35));
    float sun = max(dot(dir, -uSunDir), 0.0);
    c += uSunColor * (pow(sun, 900.0) * 2.0 + pow(sun, 12.0) * 0.12);
    fragColor = vec4(c, 1.0);
}
)";

const char* kUiVertex = R"(
layout(location = 0) in vec2 aPosition;
layout(location = 1) in vec2 aUv;
layout(location = 2) in vec4 aColor;
uniform vec2 uScreen;
uniform float uDepth;
out vec2 vUv;
out vec4 vColor;
void main() {
    vUv = aUv;
    vColor = aColor;
    gl_Position = vec4(aPosition / uScreen * 2.0 - 1.0, uDepth, 1.0);
}
)";

const char* kUiFragment = R"(
precision highp float;
in vec2 vUv;
in vec4 vColor;
uniform sampler2D uTexture;
out vec4 fragColor;
void main() { fragColor = vColor * texture(uTexture, vUv); }
)";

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

struct GpuMesh {
    GLuint vao = 0, vbo = 0, ibo = 0;
    uint64_t version = 0;
    GLsizei indexCount = 0;
    size_t vboBytes = 0, iboBytes = 0;
    uint64_t lastFrame = 0;
    bool bad = false;
};

struct GpuTexture {
    GLuint id = 0;
    uint64_t version = 0;
    uint64_t lastFrame = 0;
};

vec3 rgb(const vec4& c) {
    return vec3(c);
}

class Device final : public GlDevice {
public:
    explicit Device(bool gles) : gles_(gles) {}
    ~Device() override;
    bool init();
    void setSize(int width, int height) override {
        width_ = std::max(1, width);
        height_ = std::max(1, height);
    }
    void render() override;
    RgbaImage readPixels() override;
    uint32_t readPixel(int x, int y) override {
        uint8_t px[4] = {0, 0, 0, 0};
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        glReadPixels(x, y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, px);
        return uint32_t(px[0]) | uint32_t(px[1]) << 8 | uint32_t(px[2]) << 16 | uint32_t(px[3]) << 24;
    }
    RenderStats stats() const override { return stats_; }

private:
    GLuint compile(GLenum type, const char* body, const char* what);
    bool link(Program& p, const char* vs, const char* fs, const char* what);
    GpuMesh* upload(const Mesh& mesh);
    GLuint textureFor(Texture* t);
    void ensureTargets();
    void renderShadows(const Camera& cam, const DrawList& list, Light* sun);
    void renderCamera(Camera& cam, const DrawList& list, Light* sun, bool first);
    void drawItems(const std::vector<DrawItem>& items, bool transparent);
    void drawUi(const UiDrawList& ui, const Camera* onlyCamera, bool cameraBatches);
    void addInstance(const glm::mat4& model, const vec4& tint);
    void uploadInstances();
    void drawInstanced(GpuMesh& g, size_t firstInstance, int count);
    void collect();

    bool gles_;
    int width_ = 1280, height_ = 720;
    int samples_ = 4;
    Program lit_, shadow_, sky_, ui_;
    GLuint emptyVao_ = 0, uiVao_ = 0, uiVbo_ = 0, uiIbo_ = 0;
    // Per-instance model matrix and colour: objects sharing a mesh and a look draw in one call.
    GLuint instanceVbo_ = 0;
    std::vector<float> instances_;
    GLuint whiteTex_ = 0;
    GLuint shadowFbo_ = 0, shadowTex_ = 0;
    GLuint sceneFbo_ = 0, sceneColor_ = 0, sceneDepth_ = 0;
    // GLES only resolves multisampling into a buffer of the very same format, which the window's
    // own buffer need not be: the picture goes through this one first.
    GLuint resolveFbo_ = 0, resolveColor_ = 0;
    int targetW_ = 0, targetH_ = 0;
    std::map<uint64_t, GpuMesh> meshes_;
    std::map<uint64_t, GpuTexture> textures_;
    std::set<uint64_t> reportedBadMeshes_;
    glm::mat4 shadowMatrix_{1.0f};
    bool shadowsOn_ = false;
    uint64_t frame_ = 0;
    RenderStats stats_;
    UiDrawList ui_list_;
};

Device::~Device() {
    for (auto& [id, m] : meshes_) {
        glDeleteVertexArrays(1, &m.vao);
        glDeleteBuffers(1, &m.vbo);
        glDeleteBuffers(1, &m.ibo);
    }
    for (auto& [id, t] : textures_)
        glDeleteTextures(1, &t.id);
    for (Program* p : {&lit_, &shadow_, &sky_, &ui_}) {
        if (p->id) glDeleteProgram(p->id);
    }
    glDeleteVertexArrays(1, &emptyVao_);
    glDeleteVertexArrays(1, &uiVao_);
    glDeleteBuffers(1, &uiVbo_);
    glDeleteBuffers(1, &uiIbo_);
    glDeleteBuffers(1, &instanceVbo_);
    glDeleteTextures(1, &whiteTex_);
    glDeleteTextures(1, &shadowTex_);
    glDeleteFramebuffers(1, &shadowFbo_);
    if (sceneFbo_) {
        glDeleteFramebuffers(1, &sceneFbo_);
        glDeleteRenderbuffers(1, &sceneColor_);
        glDeleteRenderbuffers(1, &sceneDepth_);
    }
    if (resolveFbo_) {
        glDeleteFramebuffers(1, &resolveFbo_);
        glDeleteRenderbuffers(1, &resolveColor_);
    }
}

GLuint Device::compile(GLenum type, const char* body, const char* what) {
    std::string source = gles_ ? "#version 300 es\n" : "#version 330 core\n";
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

bool Device::link(Program& p, const char* vs, const char* fs, const char* what) {
    GLuint v = compile(GL_VERTEX_SHADER, vs, what), f = compile(GL_FRAGMENT_SHADER, fs, what);
    if (!v || !f) return false;
    p.id = glCreateProgram();
    glAttachShader(p.id, v);
    glAttachShader(p.id, f);
    glLinkProgram(p.id);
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

bool Device::init() {
    if (!gles_ && epoxy_gl_version() < 33) {
        Log::error(
            str("the GL context offers version ", epoxy_gl_version() / 10.0, "; the renderer needs 3.3"));
        return false;
    }
    if (!link(lit_, kLitVertex, kLitFragment, "lit") ||
        !link(shadow_, kShadowVertex, kShadowFragment, "shadow") ||
        !link(sky_, kSkyVertex, kSkyFragment, "sky") || !link(ui_, kUiVertex, kUiFragment, "UI")) {
        return false;
    }
    if (const char* env = std::getenv("TOBBIN_MSAA")) samples_ = std::clamp(std::atoi(env), 0, 8);
    GLint maxSamples = 0;
    glGetIntegerv(GL_MAX_SAMPLES, &maxSamples);
    samples_ = std::min(samples_, static_cast<int>(maxSamples));

    glGenBuffers(1, &instanceVbo_);
    glGenVertexArrays(1, &emptyVao_);
    glGenVertexArrays(1, &uiVao_);
    glGenBuffers(1, &uiVbo_);
    glGenBuffers(1, &uiIbo_);
    glBindVertexArray(uiVao_);
    glBindBuffer(GL_ARRAY_BUFFER, uiVbo_);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, uiIbo_);
    glEnableVertexAttribArray(0);
    glEnableVertexAttribArray(1);
    glEnableVertexAttribArray(2);
    glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, sizeof(UiVertex),
                          reinterpret_cast<void*>(offsetof(UiVertex, position)));
    glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, sizeof(UiVertex),
                          reinterpret_cast<void*>(offsetof(UiVertex, uv)));
    glVertexAttribPointer(2, 4, GL_FLOAT, GL_FALSE, sizeof(UiVertex),
                          reinterpret_cast<void*>(offsetof(UiVertex, color)));
    glBindVertexArray(0);

    const uint8_t white[4] = {255, 255, 255, 255};
    glGenTextures(1, &whiteTex_);
    glBindTexture(GL_TEXTURE_2D, whiteTex_);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, white);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);

    glGenTextures(1, &shadowTex_);
    glBindTexture(GL_TEXTURE_2D, shadowTex_);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_DEPTH_COMPONENT24, kShadowSize, kShadowSize, 0, GL_DEPTH_COMPONENT,
                 GL_UNSIGNED_INT, nullptr);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_MODE, GL_COMPARE_REF_TO_TEXTURE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_FUNC, GL_LEQUAL);
    glGenFramebuffers(1, &shadowFbo_);
    glBindFramebuffer(GL_FRAMEBUFFER, shadowFbo_);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_TEXTURE_2D, shadowTex_, 0);
    GLenum none = GL_NONE;
    glDrawBuffers(1, &none);
    glReadBuffer(GL_NONE);
    bool complete = glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    if (!complete) {
        Log::error("the shadow map cannot be made on this GL context");
        return false;
    }
    Log::info(str("renderer started: ", reinterpret_cast<const char*>(glGetString(GL_RENDERER)), ", ",
                  reinterpret_cast<const char*>(glGetString(GL_VERSION)), ", ", samples_, "x multisampling"));
    return true;
}

void Device::ensureTargets() {
    if (samples_ <= 1) return;
    if (sceneFbo_ && targetW_ == width_ && targetH_ == height_) return;
    if (!sceneFbo_) {
        glGenFramebuffers(1, &sceneFbo_);
        glGenRenderbuffers(1, &sceneColor_);
        glGenRenderbuffers(1, &sceneDepth_);
    }
    glBindRenderbuffer(GL_RENDERBUFFER, sceneColor_);
    glRenderbufferStorageMultisample(GL_RENDERBUFFER, samples_, GL_RGBA8, width_, height_);
    glBindRenderbuffer(GL_RENDERBUFFER, sceneDepth_);
    glRenderbufferStorageMultisample(GL_RENDERBUFFER, samples_, GL_DEPTH24_STENCIL8, width_, height_);
    glBindFramebuffer(GL_FRAMEBUFFER, sceneFbo_);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, sceneColor_);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER, sceneDepth_);
    if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) {
        Log::warning("multisampling is not available here; drawing without it");
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        glDeleteFramebuffers(1, &sceneFbo_);
        glDeleteRenderbuffers(1, &sceneColor_);
        glDeleteRenderbuffers(1, &sceneDepth_);
        sceneFbo_ = 0;
        samples_ = 0;
        return;
    }
    if (gles_) {
        if (!resolveFbo_) {
            glGenFramebuffers(1, &resolveFbo_);
            glGenRenderbuffers(1, &resolveColor_);
        }
        glBindRenderbuffer(GL_RENDERBUFFER, resolveColor_);
        glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, width_, height_);
        glBindFramebuffer(GL_FRAMEBUFFER, resolveFbo_);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, resolveColor_);
    }
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    targetW_ = width_;
    targetH_ = height_;
}

GpuMesh* Device::upload(const Mesh& mesh) {
    GpuMesh& g = meshes_[mesh.uid()];
    g.lastFrame = frame_;
    if (g.version == mesh.version()) return g.bad ? nullptr : &g;
    g.version = mesh.version();
    g.bad = !mesh.valid();
    if (g.bad) {
        if (reportedBadMeshes_.insert(mesh.uid()).second) {
            Log::error(
                str("mesh '", mesh.name(), "' has a triangle that names a missing vertex; it is not drawn"));
        }
        return nullptr;
    }
    const auto& v = mesh.vertices();
    const auto& n = mesh.normals();
    const auto& uv = mesh.uv();
    const auto& c = mesh.colors();
    std::vector<float> data;
    data.reserve(v.size() * 12);
    for (size_t i = 0; i < v.size(); ++i) {
        vec3 nn = i < n.size() ? n[i] : vec3(0, 1, 0);
        vec2 tt = i < uv.size() ? uv[i] : vec2(0.0f);
        vec4 cc = i < c.size() ? c[i] : vec4(1.0f);
        data.insert(data.end(),
                    {v[i].x, v[i].y, v[i].z, nn.x, nn.y, nn.z, tt.x, tt.y, cc.x, cc.y, cc.z, cc.w});
    }
    if (!g.vao) {
        glGenVertexArrays(1, &g.vao);
        glGenBuffers(1, &g.vbo);
        glGenBuffers(1, &g.ibo);
        glBindVertexArray(g.vao);
        glBindBuffer(GL_ARRAY_BUFFER, g.vbo);
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, g.ibo);
        const GLsizei stride = 12 * sizeof(float);
        glEnableVertexAttribArray(0);
        glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, stride, nullptr);
        glEnableVertexAttribArray(1);
        glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(3 * sizeof(float)));
        glEnableVertexAttribArray(2);
        glVertexAttribPointer(2, 2, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(6 * sizeof(float)));
        glEnableVertexAttribArray(3);
        glVertexAttribPointer(3, 4, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(8 * sizeof(float)));
    } else {
        glBindVertexArray(g.vao);
        glBindBuffer(GL_ARRAY_BUFFER, g.vbo);
    }
    size_t vbytes = data.size() * sizeof(float), ibytes = mesh.triangles().size() * sizeof(uint32_t);
    // Meshes rebuilt every frame (lines, particles, skid marks) reuse their buffers.
    if (vbytes > g.vboBytes) {
        glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(vbytes), data.data(), GL_DYNAMIC_DRAW);
        g.vboBytes = vbytes;
    } else if (vbytes) {
        glBufferSubData(GL_ARRAY_BUFFER, 0, static_cast<GLsizeiptr>(vbytes), data.data());
    }
    if (ibytes > g.iboBytes) {
        glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(ibytes), mesh.triangles().data(),
                     GL_DYNAMIC_DRAW);
        g.iboBytes = ibytes;
    } else if (ibytes) {
        glBufferSubData(GL_ELEMENT_ARRAY_BUFFER, 0, static_cast<GLsizeiptr>(ibytes), mesh.triangles().data());
    }
    g.indexCount = static_cast<GLsizei>(mesh.triangles().size());
    glBindVertexArray(0);
    return &g;
}

GLuint Device::textureFor(Texture* t) {
    if (!t) return whiteTex_;
    GpuTexture& g = textures_[t->uid()];
    g.lastFrame = frame_;
    const auto& px = t->pixels();
    if (g.id && g.version == t->version()) return g.id;
    if (!g.id) glGenTextures(1, &g.id);
    glBindTexture(GL_TEXTURE_2D, g.id);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, t->width(), t->height(), 0, GL_RGBA, GL_UNSIGNED_BYTE,
                 px.data());
    GLint wrap = t->repeat() ? GL_REPEAT : GL_CLAMP_TO_EDGE;
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, wrap);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, wrap);
    if (t->repeat()) {
        glGenerateMipmap(GL_TEXTURE_2D);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER,
                        t->smooth() ? GL_LINEAR_MIPMAP_LINEAR : GL_NEAREST_MIPMAP_NEAREST);
    } else {
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, t->smooth() ? GL_LINEAR : GL_NEAREST);
    }
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, t->smooth() ? GL_LINEAR : GL_NEAREST);
    g.version = t->version();
    return g.id;
}

void Device::collect() {
    // GPU copies of meshes and textures nobody drew for a few seconds go away.
    if (frame_ % 120 != 0) return;
    for (auto it = meshes_.begin(); it != meshes_.end();) {
        if (frame_ - it->second.lastFrame > 240) {
            glDeleteVertexArrays(1, &it->second.vao);
            glDeleteBuffers(1, &it->second.vbo);
            glDeleteBuffers(1, &it->second.ibo);
            it = meshes_.erase(it);
        } else {
            ++it;
        }
    }
    for (auto it = textures_.begin(); it != textures_.end();) {
        if (frame_ - it->second.lastFrame > 240) {
            glDeleteTextures(1, &it->second.id);
            it = textures_.erase(it);
        } else {
            ++it;
        }
    }
}

void Device::renderShadows(const Camera& cam, const DrawList& list, Light* sun) {
    shadowsOn_ = false;
    if (!sun || !sun->shadows || sun->shadowStrength <= 0.0f || list.shadowCasters.empty()) return;
    // A light-space box around the part of the camera's view that shadows reach, snapped to
    // whole shadow-map texels so the edges do not crawl as the camera moves.
    float reach = std::min(sun->shadowDistance, cam.farClipPlane);
    float aspect = static_cast<float>(width_) / static_cast<float>(height_);
    glm::mat4 invVp = glm::inverse(cam.projectionMatrix(aspect) * cam.viewMatrix());
    vec3 corners[8];
    int k = 0;
    for (float z : {-1.0f, 1.0f}) {
        for (float y : {-1.0f, 1.0f}) {
            for (float x : {-1.0f, 1.0f}) {
                vec4 p = invVp * vec4(x, y, z, 1.0f);
                corners[k++] = vec3(p) / p.w;
            }
        }
    }
    vec3 eye = cam.transform().position();
    for (int i = 4; i < 8; ++i) {
        vec3 d = corners[i] - eye;
        float len = glm::length(d);
        if (len > reach) corners[i] = eye + d * (reach / len);
    }
    vec3 center(0.0f);
    for (auto& c : corners)
        center += c;
    center /= 8.0f;
    float radius = 0.0f;
    for (auto& c : corners)
        radius = std::max(radius, glm::length(c - center));
    radius = std::ceil(radius);
    vec3 dir = glm::normalize(sun->transform().forward());
    vec3 up = std::abs(dir.y) > 0.99f ? vec3(0, 0, 1) : vec3(0, 1, 0);
    glm::mat4 lightView = glm::lookAt(vec3(0.0f), dir, up);
    vec3 ls = vec3(lightView * vec4(center, 1.0f));
    float texel = 2.0f * radius / kShadowSize;
    ls.x = std::floor(ls.x / texel) * texel;
    ls.y = std::floor(ls.y / texel) * texel;
    float backReach = 150.0f;
    glm::mat4 proj = glm::ortho(ls.x - radius, ls.x + radius, ls.y - radius, ls.y + radius,
                                -ls.z - radius - backReach, -ls.z + radius);
    glm::mat4 lightVp = proj * lightView;
    const glm::mat4 bias(0.5f, 0, 0, 0, 0, 0.5f, 0, 0, 0, 0, 0.5f, 0, 0.5f, 0.5f, 0.5f, 1.0f);
    shadowMatrix_ = bias * lightVp;

    glBindFramebuffer(GL_FRAMEBUFFER, shadowFbo_);
    glViewport(0, 0, kShadowSize, kShadowSize);
    glDepthMask(GL_TRUE);
    glClear(GL_DEPTH_BUFFER_BIT);
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LESS);
    glDisable(GL_BLEND);
    glDisable(GL_CULL_FACE);
    glEnable(GL_POLYGON_OFFSET_FILL);
    glPolygonOffset(1.5f, 3.0f);
    glUseProgram(shadow_.id);
    glUniformMatrix4fv(shadow_.at("uViewProj"), 1, GL_FALSE, glm::value_ptr(lightVp));
    vec3 boxMin(ls.x - radius, ls.y - radius, -1e9f),
        boxMax(ls.x + radius, ls.y + radius, ls.z + radius + backReach);
    // Casters in the light's box, grouped by mesh: one instanced draw per mesh.
    std::vector<std::pair<GpuMesh*, const DrawItem*>> casters;
    for (const DrawItem& item : list.shadowCasters) {
        Bounds b = item.bounds.transformed(lightView);
        if (b.max.x < boxMin.x || b.min.x > boxMax.x || b.max.y < boxMin.y || b.min.y > boxMax.y) continue;
        if (GpuMesh* g = upload(*item.mesh)) casters.emplace_back(g, &item);
    }
    std::stable_sort(casters.begin(), casters.end(), [](auto& a, auto& b) { return a.first < b.first; });
    instances_.clear();
    for (auto& [g, item] : casters)
        addInstance(item->model, vec4(1.0f));
    uploadInstances();
    for (size_t i = 0; i < casters.size();) {
        size_t j = i;
        while (j < casters.size() && casters[j].first == casters[i].first)
            ++j;
        drawInstanced(*casters[i].first, i, static_cast<int>(j - i));
        i = j;
    }
    glDisable(GL_POLYGON_OFFSET_FILL);
    shadowsOn_ = true;
}

namespace {
// Whether two materials draw the same apart from their colour, which goes with each instance.
bool sameLook(const Material& a, const Material& b) {
    return &a == &b ||
           (a.mainTexture.texture == b.mainTexture.texture && a.mainTextureScale == b.mainTextureScale &&
            a.mainTextureOffset == b.mainTextureOffset && a.blend == b.blend && a.lit == b.lit &&
            a.vertexColors == b.vertexColors && a.smoothness == b.smoothness && a.emission == b.emission);
}
}  // namespace

void Device::addInstance(const glm::mat4& model, const vec4& tint) {
    const float* m = glm::value_ptr(model);
    instances_.insert(instances_.end(), m, m + 16);
    instances_.insert(instances_.end(), {tint.x, tint.y, tint.z, tint.w});
}

void Device::uploadInstances() {
    glBindBuffer(GL_ARRAY_BUFFER, instanceVbo_);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(instances_.size() * sizeof(float)),
                 instances_.data(), GL_STREAM_DRAW);
}

void Device::drawInstanced(GpuMesh& g, size_t firstInstance, int count) {
    glBindVertexArray(g.vao);
    glBindBuffer(GL_ARRAY_BUFFER, instanceVbo_);
    const GLsizei stride = 20 * sizeof(float);
    size_t base = firstInstance * stride;
    for (int i = 0; i < 5; ++i) {
        GLuint loc = static_cast<GLuint>(4 + i);
        glEnableVertexAttribArray(loc);
        glVertexAttribPointer(loc, 4, GL_FLOAT, GL_FALSE, stride,
                              reinterpret_cast<void*>(base + i * 4 * sizeof(float)));
        glVertexAttribDivisor(loc, 1);
    }
    glDrawElementsInstanced(GL_TRIANGLES, g.indexCount, GL_UNSIGNED_INT, nullptr, count);
    stats_.drawCalls++;
    stats_.triangles += g.indexCount / 3 * count;
}

void Device::drawItems(const std::vector<DrawItem>& items, bool transparent) {
    // Runs of items with the same mesh, look, culling and shadow flag share one draw; transparent
    // items keep their back-to-front order, one by one.
    struct Run {
        GpuMesh* mesh;
        const DrawItem* first;
        size_t firstInstance;
        int count;
        int cull;
    };
    std::vector<Run> runs;
    instances_.clear();
    for (const DrawItem& item : items) {
        GpuMesh* g = upload(*item.mesh);
        if (!g) continue;
        const Material& m = *item.material;
        // Mirrored objects turn their triangles round; lines and particles are two-sided.
        bool twoSided = item.model == glm::mat4(1.0f) && !m.lit;
        bool mirrored = glm::determinant(glm::mat3(item.model)) < 0.0f;
        int cull = twoSided ? 0 : mirrored ? 2 : 1;
        size_t index = instances_.size() / 20;
        addInstance(item.model, m.color);
        if (!transparent && !runs.empty()) {
            Run& r = runs.back();
            if (r.mesh == g && r.cull == cull && r.first->receiveShadows == item.receiveShadows &&
                sameLook(*r.first->material, m)) {
                ++r.count;
                continue;
            }
        }
        runs.push_back({g, &item, index, 1, cull});
    }
    uploadInstances();
    BlendMode current = BlendMode::Opaque;
    int cullState = -1;
    for (const Run& r : runs) {
        const Material& m = *r.first->material;
        if (transparent && m.blend != current) {
            current = m.blend;
            glBlendFunc(GL_SRC_ALPHA, current == BlendMode::Additive ? GL_ONE : GL_ONE_MINUS_SRC_ALPHA);
        }
        if (r.cull != cullState) {
            cullState = r.cull;
            if (r.cull == 0)
                glDisable(GL_CULL_FACE);
            else
                glEnable(GL_CULL_FACE), glFrontFace(r.cull == 1 ? GL_CW : GL_CCW);
        }
        glUniform3fv(lit_.at("uEmission"), 1, glm::value_ptr(vec3(m.emission)));
        glUniform4f(lit_.at("uTexST"), m.mainTextureScale.x, m.mainTextureScale.y, m.mainTextureOffset.x,
                    m.mainTextureOffset.y);
        glUniform1f(lit_.at("uSmoothness"), std::clamp(m.smoothness, 0.0f, 1.0f));
        int flags = (m.mainTexture ? 1 : 0) | (m.lit ? 2 : 0) | (m.vertexColors ? 4 : 0) |
                    (r.first->receiveShadows && shadowsOn_ ? 8 : 0);
        glUniform1i(lit_.at("uFlags"), flags);
        glActiveTexture(GL_TEXTURE0);
        glBindTexture(GL_TEXTURE_2D, textureFor(m.mainTexture.get()));
        drawInstanced(*r.mesh, r.firstInstance, r.count);
    }
}

void Device::renderCamera(Camera& cam, const DrawList& list, Light* sun, bool first) {
    GLuint target = sceneFbo_ ? sceneFbo_ : 0;
    glBindFramebuffer(GL_FRAMEBUFFER, target);
    glViewport(0, 0, width_, height_);
    float aspect = static_cast<float>(width_) / static_cast<float>(height_);
    glm::mat4 vp = cam.projectionMatrix(aspect) * cam.viewMatrix();
    const RenderSettings& env = RenderSettings::current();
    vec3 sunDir = sun ? glm::normalize(sun->transform().forward()) : glm::normalize(vec3(0.3f, -1.0f, 0.4f));
    vec3 sunColor = sun ? rgb(sun->color) * sun->intensity : vec3(0.0f);

    glDepthMask(GL_TRUE);
    glDisable(GL_SCISSOR_TEST);
    switch (cam.clearFlags) {
        case CameraClear::Skybox:
        case CameraClear::SolidColor:
            glClearColor(cam.backgroundColor.x, cam.backgroundColor.y, cam.backgroundColor.z, 1.0f);
            glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
            break;
        case CameraClear::DepthOnly:
            if (first) glClearColor(0, 0, 0, 1), glClear(GL_COLOR_BUFFER_BIT);
            glClear(GL_DEPTH_BUFFER_BIT);
            break;
        case CameraClear::Nothing:
            if (first) glClearColor(0, 0, 0, 1), glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
            break;
    }
    if (cam.clearFlags == CameraClear::Skybox) {
        glDisable(GL_DEPTH_TEST);
        glDisable(GL_BLEND);
        glDisable(GL_CULL_FACE);
        glDepthMask(GL_FALSE);
        glUseProgram(sky_.id);
        glUniformMatrix4fv(sky_.at("uInvViewProj"), 1, GL_FALSE, glm::value_ptr(glm::inverse(vp)));
        glUniform3fv(sky_.at("uTop"), 1, glm::value_ptr(rgb(env.skyTop)));
        glUniform3fv(sky_.at("uHorizon"), 1, glm::value_ptr(rgb(env.skyHorizon)));
        glUniform3fv(sky_.at("uGround"), 1, glm::value_ptr(rgb(env.skyGround)));
        glUniform3fv(sky_.at("uSunDir"), 1, glm::value_ptr(sunDir));
        glUniform3fv(sky_.at("uSunColor"), 1, glm::value_ptr(sunColor));
        glBindVertexArray(emptyVao_);
        glDrawArrays(GL_TRIANGLES, 0, 3);
        stats_.drawCalls++;
        glDepthMask(GL_TRUE);
    }

    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LEQUAL);
    glUseProgram(lit_.id);
    glUniform1i(lit_.at("uTexture"), 0);
    glUniform1i(lit_.at("uShadowMap"), 1);
    glActiveTexture(GL_TEXTURE1);
    glBindTexture(GL_TEXTURE_2D, shadowTex_);
    glUniformMatrix4fv(lit_.at("uViewProj"), 1, GL_FALSE, glm::value_ptr(vp));
    glUniformMatrix4fv(lit_.at("uShadowMatrix"), 1, GL_FALSE, glm::value_ptr(shadowMatrix_));
    vec3 eye = cam.transform().position() + cam.shakeOffset();
    glUniform3fv(lit_.at("uCameraPos"), 1, glm::value_ptr(eye));
    glUniform3fv(lit_.at("uSunDir"), 1, glm::value_ptr(sunDir));
    glUniform3fv(lit_.at("uSunColor"), 1, glm::value_ptr(sunColor));
    glUniform1f(lit_.at("uShadowStrength"), sun ? std::clamp(sun->shadowStrength, 0.0f, 1.0f) : 0.0f);
    glUniform3fv(lit_.at("uAmbientSky"), 1, glm::value_ptr(rgb(env.ambientSky)));
    glUniform3fv(lit_.at("uAmbientGround"), 1, glm::value_ptr(rgb(env.ambientGround)));
    glUniform4fv(lit_.at("uFogColor"), 1, glm::value_ptr(env.fogColor));
    glUniform2f(lit_.at("uFogRange"), env.fogStart, std::min(env.fogEnd, cam.farClipPlane * 1.5f));

    // The point lights nearest the camera, brightest first when they tie.
    std::vector<std::pair<float, Light*>> points;
    for (Light* l : Graphics::lights()) {
        if (l->type != LightType::Point || l->intensity <= 0.0f || l->range <= 0.0f ||
            !l->isActiveAndEnabled())
            continue;
        float d = glm::length(l->transform().position() - eye) - l->range;
        points.emplace_back(d, l);
    }
    std::sort(points.begin(), points.end(), [](auto& a, auto& b) { return a.first < b.first; });
    int count = std::min<int>(kMaxPointLights, static_cast<int>(points.size()));
    vec4 pos[kMaxPointLights];
    vec3 col[kMaxPointLights];
    for (int i = 0; i < count; ++i) {
        Light* l = points[static_cast<size_t>(i)].second;
        pos[i] = vec4(l->transform().position(), l->range);
        col[i] = rgb(l->color) * l->intensity;
    }
    glUniform1i(lit_.at("uPointCount"), count);
    if (count) {
        glUniform4fv(lit_.at("uPointPos[0]"), count, glm::value_ptr(pos[0]));
        glUniform3fv(lit_.at("uPointColor[0]"), count, glm::value_ptr(col[0]));
    }

    glDisable(GL_BLEND);
    drawItems(list.opaque, false);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glDepthMask(GL_FALSE);
    drawItems(list.transparent, true);
    glDepthMask(GL_TRUE);
    glDisable(GL_CULL_FACE);
}

void Device::drawUi(const UiDrawList& ui, const Camera* onlyCamera, bool cameraBatches) {
    if (ui.indices.empty()) return;
    glUseProgram(ui_.id);
    glUniform2f(ui_.at("uScreen"), static_cast<float>(width_), static_cast<float>(height_));
    glUniform1i(ui_.at("uTexture"), 0);
    glBindVertexArray(uiVao_);
    glEnable(GL_BLEND);
    glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    glDisable(GL_CULL_FACE);
    glDepthMask(GL_FALSE);
    float aspect = static_cast<float>(width_) / static_cast<float>(height_);
    for (const UiBatch& b : ui.batches) {
        if (!b.indexCount) continue;
        if (cameraBatches != (b.camera != nullptr)) continue;
        if (cameraBatches && b.camera != onlyCamera) continue;
        float depth = 0.0f;
        if (b.camera) {
            // The depth of the canvas plane in the camera's projection: nearer 3D objects cover it.
            vec4 clip = b.camera->projectionMatrix(aspect) * vec4(0.0f, 0.0f, b.planeDistance, 1.0f);
            depth = std::clamp(clip.z / clip.w, -1.0f, 1.0f);
            glEnable(GL_DEPTH_TEST);
            glDepthFunc(GL_LEQUAL);
        } else {
            glDisable(GL_DEPTH_TEST);
        }
        glUniform1f(ui_.at("uDepth"), depth);
        glActiveTexture(GL_TEXTURE0);
        glBindTexture(GL_TEXTURE_2D, textureFor(b.texture.get()));
        glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(b.indexCount), GL_UNSIGNED_INT,
                       reinterpret_cast<void*>(static_cast<uintptr_t>(b.firstIndex) * sizeof(uint32_t)));
        stats_.drawCalls++;
    }
    glDepthMask(GL_TRUE);
}

void Device::render() {
    ++frame_;
    stats_ = RenderStats{};
    ensureTargets();
    Graphics::buildUi(ui_list_);
    if (!ui_list_.vertices.empty()) {
        glBindVertexArray(uiVao_);
        glBindBuffer(GL_ARRAY_BUFFER, uiVbo_);
        glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(ui_list_.vertices.size() * sizeof(UiVertex)),
                     ui_list_.vertices.data(), GL_STREAM_DRAW);
        glBufferData(GL_ELEMENT_ARRAY_BUFFER,
                     static_cast<GLsizeiptr>(ui_list_.indices.size() * sizeof(uint32_t)),
                     ui_list_.indices.data(), GL_STREAM_DRAW);
        glBindVertexArray(0);
    }
    auto cams = Camera::allCameras();
    Light* sun = Light::sun();
    if (cams.empty()) {
        glBindFramebuffer(GL_FRAMEBUFFER, sceneFbo_);
        glViewport(0, 0, width_, height_);
        glClearColor(0.08f, 0.09f, 0.11f, 1.0f);
        glDepthMask(GL_TRUE);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    }
    bool first = true;
    for (Camera* cam : cams) {
        const DrawList& list = Graphics::drawList(*cam);
        for (auto& item : list.opaque)
            stats_.visibleRenderers += item.renderer ? 1 : 0;
        for (auto& item : list.transparent)
            stats_.visibleRenderers += item.renderer ? 1 : 0;
        if (first || cam == Camera::main()) renderShadows(*cam, list, sun);
        renderCamera(*cam, list, sun, first);
        drawUi(ui_list_, cam, true);
        first = false;
    }
    glBindFramebuffer(GL_FRAMEBUFFER, sceneFbo_);
    glViewport(0, 0, width_, height_);
    drawUi(ui_list_, nullptr, false);
    if (sceneFbo_) {
        glBindFramebuffer(GL_READ_FRAMEBUFFER, sceneFbo_);
        glBindFramebuffer(GL_DRAW_FRAMEBUFFER, resolveFbo_);
        glBlitFramebuffer(0, 0, width_, height_, 0, 0, width_, height_, GL_COLOR_BUFFER_BIT, GL_NEAREST);
        if (resolveFbo_) {
            glBindFramebuffer(GL_READ_FRAMEBUFFER, resolveFbo_);
            glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
            glBlitFramebuffer(0, 0, width_, height_, 0, 0, width_, height_, GL_COLOR_BUFFER_BIT, GL_NEAREST);
        }
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
    }
    collect();
    GLenum err = glGetError();
    if (err != GL_NO_ERROR) {
        static int reported = 0;
        if (reported++ < 5) Log::error(str("GL error ", err, " while drawing frame ", frame_));
    }
}

RgbaImage Device::readPixels() {
    RgbaImage img;
    img.width = width_;
    img.height = height_;
    img.pixels.resize(static_cast<size_t>(width_) * height_ * 4);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, width_, height_, GL_RGBA, GL_UNSIGNED_BYTE, img.pixels.data());
    // GL reads bottom row first; pictures are stored top row first. Alpha is opaque on screen.
    size_t row = static_cast<size_t>(width_) * 4;
    for (int y = 0; y < height_ / 2; ++y) {
        std::swap_ranges(img.pixels.begin() + y * row, img.pixels.begin() + (y + 1) * row,
                         img.pixels.begin() + (height_ - 1 - y) * row);
    }
    for (size_t i = 3; i < img.pixels.size(); i += 4)
        img.pixels[i] = 255;
    return img;
}

}  // namespace

std::unique_ptr<GlDevice> GlDevice::create(bool gles) {
    auto d = std::make_unique<Device>(gles);
    if (!d->init()) return nullptr;
    return d;
}

}  // namespace tobbin::detail

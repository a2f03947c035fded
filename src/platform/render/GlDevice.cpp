// The GL 3.3 core / GLES 3.0 frame: for each camera of the frame description, the shadow map
// (first and main camera), the sky, opaque then transparent draw items in instanced runs, and
// the UI of its camera-mode canvases, each inside the camera's viewport; then the overlay UI and
// the multisample resolve. Shaders are written once: only the #version line differs between
// desktop GL and phones. A GLES-only build (GlApi.h) compiles this same file against GLES 3.0.

#include "platform/render/GlApi.h"

#include <algorithm>
#include <cmath>
#include <glm/gtc/type_ptr.hpp>

#include "platform/core/Log.h"
#include "platform/render/FrameDescription.h"
#include "platform/render/GlDevice.h"
#include "platform/render/GlProgram.h"
#include "platform/render/GlShaders.h"
#include "platform/render/GpuCache.h"
#include "platform/render/InstanceBatch.h"
#include "platform/render/Material.h"
#include "platform/render/Mesh.h"
#include "platform/render/ShadowPass.h"

namespace tobbin::detail {

namespace {

// Owns the renderer's GL objects and draws frames with them. Callers get one only through
// create(), after init() has succeeded. Its GL context must be current for each call that touches
// GL, the destructor included. Between frames it keeps the programs, buffers and GPU copies;
// render() does the work of a frame and leaves the finished picture in the window's buffer, where
// the two read functions look for it.
class Device final : public GlDevice {
public:
    explicit Device(bool gles) : gles_(gles) {}
    ~Device() override;
    bool init();
    // Only notes the size; ensureTargets() rebuilds the multisampled buffers on the next frame.
    // The minimum of 1 keeps their storage from being empty.
    void setSize(int width, int height) override {
        width_ = std::max(1, width);
        height_ = std::max(1, height);
    }
    glm::ivec2 size() const override { return {width_, height_}; }
    void render(const FrameDescription& frame) override;
    RgbaImage readPixels() override;
    uint32_t readPixel(int x, int y) override {
        uint8_t px[4] = {0, 0, 0, 0};
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        glReadPixels(x, y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, px);
        // Red lands in the lowest byte: opaque red reads as 0xff0000ff.
        return uint32_t(px[0]) | uint32_t(px[1]) << 8 | uint32_t(px[2]) << 16 | uint32_t(px[3]) << 24;
    }
    RenderStats stats() const override { return stats_; }
    const RenderQuality& quality() const override { return quality_; }
    void setQualityLevel(QualityLevel level) override;
    std::string dropCaches() override {
        GpuCache::Dropped d = cache_.dropUnused();
        // Assigning a fresh object gives the lists' storage back, which clearing them would not.
        // The size below is rounded up: 1500 bytes are reported as 2 KB.
        batches_ = Batches{};
        return str(d.meshes, " meshes and ", d.textures, " textures (", (d.bytes + 1023) / 1024,
                   " KB) of GPU copies");
    }

private:
    void ensureTargets();
    void renderCamera(const FrameDescription& frame, const FrameCamera& cam, bool first);
    void drawItems(const std::vector<DrawItem>& items, bool transparent);
    void uploadUi(const UiDrawList& ui);
    void drawUi(const UiDrawList& ui, const FrameCamera* onlyCamera);

    bool gles_;
    int width_ = 1280, height_ = 720;
    // What frames are drawn with now. It can be lower than the level asked for, when the driver's
    // sample limit or a failed buffer cuts it down.
    RenderQuality quality_;
    RenderQuality automatic_;  // the machine's own choice, what Auto draws with
    // The driver's limit, read once in init(); later quality choices are cut to it.
    int maxSamples_ = 0;
    Program lit_, sky_, ui_;
    // A core profile draws nothing without a vertex array bound, even when no attributes are read;
    // emptyVao_ serves the sky that way.
    GLuint emptyVao_ = 0, uiVao_ = 0, uiVbo_ = 0, uiIbo_ = 0;
    GpuCache cache_;
    InstanceDrawer drawer_;
    ShadowPass shadows_;
    Batches batches_;
    // Zero when multisampling is off. Framebuffer 0 is the window's own, so binding sceneFbo_ is
    // right in both cases.
    GLuint sceneFbo_ = 0, sceneColor_ = 0, sceneDepth_ = 0;
    // GLES only resolves multisampling into a buffer of the very same format, which the window's
    // own buffer need not be: the picture goes through this one first.
    GLuint resolveFbo_ = 0, resolveColor_ = 0;
    // The size the multisampled buffers were last built for, compared with the current size on
    // each frame.
    int targetW_ = 0, targetH_ = 0;
    uint64_t frame_ = 0;
    RenderStats stats_;
};

// GL ignores the name 0 when deleting, so this also works on a device whose init() stopped
// halfway.
Device::~Device() {
    for (Program* p : {&lit_, &sky_, &ui_}) {
        if (p->id) glDeleteProgram(p->id);
    }
    glDeleteVertexArrays(1, &emptyVao_);
    glDeleteVertexArrays(1, &uiVao_);
    glDeleteBuffers(1, &uiVbo_);
    glDeleteBuffers(1, &uiIbo_);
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

bool Device::init() {
#if TOBBIN_GLES_ONLY
    if (!gles_) {
        Log::error("this build draws with GLES 3.0 only; the window must make a GLES 3.0 context");
        return false;
    }
#else
    // epoxy counts versions as ten times the major number plus the minor: 3.3 is 33, and 21 is
    // printed as 2.1.
    if (!gles_ && epoxy_gl_version() < 33) {
        Log::error(
            str("the GL context offers version ", epoxy_gl_version() / 10.0, "; the renderer needs 3.3"));
        return false;
    }
#endif
    const char* renderer = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
    const char* version = reinterpret_cast<const char*>(glGetString(GL_VERSION));
    // glGetString returns null when it fails, so there is a fallback here and in the log line
    // below.
    quality_ = chooseRenderQuality(renderer ? renderer : "");
    GLint maxSamples = 0;
    glGetIntegerv(GL_MAX_SAMPLES, &maxSamples);
    maxSamples_ = static_cast<int>(maxSamples);
    quality_.samples = std::min(quality_.samples, maxSamples_);
    // Copied after the sample count was cut to the driver's limit. setQualityLevel() starts from
    // this copy each time.
    automatic_ = quality_;

    // The first failure ends the chain and init(); create() then destroys the device.
    if (!linkProgram(lit_, gles_, shaders::litVertex, shaders::litFragment, "lit") ||
        !linkProgram(sky_, gles_, shaders::skyVertex, shaders::skyFragment, "sky") ||
        !linkProgram(ui_, gles_, shaders::uiVertex, shaders::uiFragment, "UI") ||
        !shadows_.init(gles_, quality_.shadowMapSize)) {
        return false;
    }
    cache_.init();
    drawer_.init();
    glGenVertexArrays(1, &emptyVao_);
    glGenVertexArrays(1, &uiVao_);
    glGenBuffers(1, &uiVbo_);
    glGenBuffers(1, &uiIbo_);
    // The vertex array records the attribute layout and the index buffer binding, so the index
    // buffer has to be bound while it is current. Each attribute pointer takes the array buffer
    // bound at the time of its call.
    glBindVertexArray(uiVao_);
    glBindBuffer(GL_ARRAY_BUFFER, uiVbo_);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, uiIbo_);
    glEnableVertexAttribArray(0);
    glEnableVertexAttribArray(1);
    glEnableVertexAttribArray(2);
    glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, sizeof(UiVertex),
                          reinterpret_cast<void*>(offsetof(UiVertex, position)));
    glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, sizeof(UiVertex), reinterpret_cast<void*>(offsetof(UiVertex, uv)));
    glVertexAttribPointer(2, 4, GL_FLOAT, GL_FALSE, sizeof(UiVertex),
                          reinterpret_cast<void*>(offsetof(UiVertex, color)));
    // Unbound here so that a later index buffer binding does not replace the one recorded for the
    // UI.
    glBindVertexArray(0);
    Log::info(str("renderer started: ", renderer ? renderer : "?", ", ", version ? version : "?"));
    Log::info(str("render quality: ", quality_.describe()));
    return true;
}

void Device::setQualityLevel(QualityLevel level) {
    // Worked out from the machine's own choice, not from the current settings, so going through
    // several levels and back does not add up changes.
    RenderQuality next = withQualityLevel(automatic_, level);
    next.samples = std::min(next.samples, maxSamples_);
    // The map is resized only when its size differs. If that fails, the settings record a size of
    // 0, and the log line below describes what is really in use.
    if (next.shadowMapSize != quality_.shadowMapSize && !shadows_.resize(gles_, next.shadowMapSize)) {
        next.shadowMapSize = 0;
    }
    // ensureTargets() compares sizes but not sample counts, so the old buffers have to go for the
    // new count to take effect. The resolve buffer has no samples of its own and can stay.
    if (next.samples != quality_.samples && sceneFbo_) {
        // The multisampled target is made again at the new count on the next frame (or not at all).
        glDeleteFramebuffers(1, &sceneFbo_);
        glDeleteRenderbuffers(1, &sceneColor_);
        glDeleteRenderbuffers(1, &sceneDepth_);
        sceneFbo_ = sceneColor_ = sceneDepth_ = 0;
        targetW_ = targetH_ = 0;
    }
    quality_ = next;
    Log::info(str("render quality ", qualityLevelName(level), ": ", quality_.describe()));
}

// Makes or resizes the multisampled buffers before a frame is drawn. With one sample or fewer it
// leaves sceneFbo_ at 0 and the frame goes straight to the window's buffer.
void Device::ensureTargets() {
    if (quality_.samples <= 1) return;
    if (sceneFbo_ && targetW_ == width_ && targetH_ == height_) return;
    // Names are made once; a new size only gives the same renderbuffers new storage.
    if (!sceneFbo_) {
        glGenFramebuffers(1, &sceneFbo_);
        glGenRenderbuffers(1, &sceneColor_);
        glGenRenderbuffers(1, &sceneDepth_);
    }
    glBindRenderbuffer(GL_RENDERBUFFER, sceneColor_);
    glRenderbufferStorageMultisample(GL_RENDERBUFFER, quality_.samples, GL_RGBA8, width_, height_);
    glBindRenderbuffer(GL_RENDERBUFFER, sceneDepth_);
    glRenderbufferStorageMultisample(GL_RENDERBUFFER, quality_.samples, GL_DEPTH24_STENCIL8, width_, height_);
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
        // Makes later frames return at the first test, so the attempt and its warning are not
        // repeated on each of them. Choosing a quality level can bring the samples back and with
        // them a new try.
        quality_.samples = 0;
        return;
    }
    // On desktop GL resolveFbo_ stays 0, which render() then uses as the window's buffer.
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

// Groups the items into runs that share a mesh and material, uploads all their instances at once,
// then draws each run from its own first instance. The caller must have made the lit program
// current and set its per-camera uniforms, blending and depth writing, since only per-run state is
// set here.
void Device::drawItems(const std::vector<DrawItem>& items, bool transparent) {
    // Items whose mesh has no GPU copy are to be left out of the batches; the null test in the
    // loop covers the same case again.
    batchItems(items, transparent, [&](const Mesh& m) { return cache_.mesh(m) != nullptr; }, batches_);
    drawer_.upload(batches_.instances);
    BlendMode current = BlendMode::Opaque;
    // Stands for "not set yet", so the first run sets culling whatever the pass before left
    // behind.
    int cullState = -1;
    for (const BatchRun& r : batches_.runs) {
        GpuMesh* g = cache_.mesh(*r.first->mesh);
        if (!g) continue;
        const Material& m = *r.first->material;
        // The blend function is touched only when the mode changes. Additive adds the colour,
        // scaled by its alpha, to what is there; the other modes also dim what is behind.
        if (transparent && m.blend != current) {
            current = m.blend;
            glBlendFunc(GL_SRC_ALPHA, current == BlendMode::Additive ? GL_ONE : GL_ONE_MINUS_SRC_ALPHA);
        }
        // Which side is dropped is chosen by swapping the winding that counts as front, not with
        // glCullFace: Cull::Back takes clockwise triangles as front.
        if (static_cast<int>(r.cull) != cullState) {
            cullState = static_cast<int>(r.cull);
            if (r.cull == Cull::None)
                glDisable(GL_CULL_FACE);
            else
                glEnable(GL_CULL_FACE), glFrontFace(r.cull == Cull::Back ? GL_CW : GL_CCW);
        }
        glUniform3fv(lit_.at("uEmission"), 1, glm::value_ptr(vec3(m.emission)));
        glUniform4f(lit_.at("uTexST"), m.mainTextureScale.x, m.mainTextureScale.y, m.mainTextureOffset.x,
                    m.mainTextureOffset.y);
        glUniform1i(lit_.at("uWorldUv"), m.worldUv ? 1 : 0);
        glUniform1f(lit_.at("uSmoothness"), std::clamp(m.smoothness, 0.0f, 1.0f));
        // One bit per feature, to be read the same way by the lit shader: a textured, lit item
        // that receives shadows has 1 + 2 + 8 = 11.
        int flags = (m.mainTexture ? 1 : 0) | (m.lit ? 2 : 0) | (m.vertexColors ? 4 : 0) |
                    (r.first->receiveShadows && shadows_.on() ? 8 : 0);
        glUniform1i(lit_.at("uFlags"), flags);
        glActiveTexture(GL_TEXTURE0);
        glBindTexture(GL_TEXTURE_2D, cache_.texture(m.mainTexture.get()));
        drawer_.draw(*g, r.firstInstance, r.count);
    }
}

// Draws one camera into the scene buffer: clear, sky, opaque items, transparent items. The shadow
// map must have been drawn before, as its texture and matrix are read here.
void Device::renderCamera(const FrameDescription& frame, const FrameCamera& cam, bool first) {
    glBindFramebuffer(GL_FRAMEBUFFER, sceneFbo_);
    const glm::ivec4& vp = cam.viewport;
    bool wholeScreen = vp == glm::ivec4(0, 0, width_, height_);
    bool clearsColor = cam.clear == CameraClear::Skybox || cam.clear == CameraClear::SolidColor;
    // glClear obeys the depth mask and the scissor, so both are put right before clearing.
    glDepthMask(GL_TRUE);
    glDisable(GL_SCISSOR_TEST);
    // What the first camera leaves uncovered is black, not last frame's picture.
    if (first && !(wholeScreen && clearsColor)) {
        glClearColor(0, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    }
    glViewport(vp.x, vp.y, vp.z, vp.w);
    // The viewport does not limit glClear; the scissor does. Without it, a camera with a small
    // viewport would wipe the pictures of the cameras before it.
    glScissor(vp.x, vp.y, vp.z, vp.w);
    glEnable(GL_SCISSOR_TEST);
    if (clearsColor) {
        glClearColor(cam.background.x, cam.background.y, cam.background.z, 1.0f);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    } else if (cam.clear == CameraClear::DepthOnly) {
        glClear(GL_DEPTH_BUFFER_BIT);
    }

    const FrameEnvironment& env = frame.environment;
    const FrameSun* sun = frame.sun ? &*frame.sun : nullptr;
    // Without a sun the shaders still get a direction of length one, but its black colour adds no
    // light.
    vec3 sunDir = sun ? sun->direction : glm::normalize(vec3(0.3f, -1.0f, 0.4f));
    vec3 sunColor = sun ? sun->color : vec3(0.0f);
    if (cam.clear == CameraClear::Skybox) {
        // The sky neither tests nor writes depth, so whatever is drawn after it covers it.
        glDisable(GL_DEPTH_TEST);
        glDisable(GL_BLEND);
        glDisable(GL_CULL_FACE);
        glDepthMask(GL_FALSE);
        glUseProgram(sky_.id);
        glUniformMatrix4fv(sky_.at("uInvViewProj"), 1, GL_FALSE, glm::value_ptr(glm::inverse(cam.viewProj)));
        glUniform3fv(sky_.at("uTop"), 1, glm::value_ptr(env.skyTop));
        glUniform3fv(sky_.at("uHorizon"), 1, glm::value_ptr(env.skyHorizon));
        glUniform3fv(sky_.at("uGround"), 1, glm::value_ptr(env.skyGround));
        glUniform3fv(sky_.at("uSunDir"), 1, glm::value_ptr(sunDir));
        glUniform3fv(sky_.at("uSunColor"), 1, glm::value_ptr(sunColor));
        glBindVertexArray(emptyVao_);
        // Three vertices with no buffer behind them; the vertex shader has to work their positions
        // out by itself.
        glDrawArrays(GL_TRIANGLES, 0, 3);
        stats_.drawCalls++;
        glDepthMask(GL_TRUE);
    }

    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LEQUAL);
    glUseProgram(lit_.id);
    // Texture unit 0 holds the material's texture, bound anew for each run, and unit 1 the shadow
    // map, bound once per camera.
    glUniform1i(lit_.at("uTexture"), 0);
    glUniform1i(lit_.at("uShadowMap"), 1);
    glActiveTexture(GL_TEXTURE1);
    glBindTexture(GL_TEXTURE_2D, shadows_.texture());
    glUniformMatrix4fv(lit_.at("uViewProj"), 1, GL_FALSE, glm::value_ptr(cam.viewProj));
    glUniformMatrix4fv(lit_.at("uShadowMatrix"), 1, GL_FALSE, glm::value_ptr(shadows_.shadowMatrix()));
    glUniform3fv(lit_.at("uCameraPos"), 1, glm::value_ptr(cam.eye));
    glUniform3fv(lit_.at("uSunDir"), 1, glm::value_ptr(sunDir));
    glUniform3fv(lit_.at("uSunColor"), 1, glm::value_ptr(sunColor));
    glUniform1f(lit_.at("uShadowStrength"), sun ? sun->shadowStrength : 0.0f);
    glUniform3fv(lit_.at("uAmbientSky"), 1, glm::value_ptr(env.ambientSky));
    glUniform3fv(lit_.at("uAmbientGround"), 1, glm::value_ptr(env.ambientGround));
    glUniform4fv(lit_.at("uFogColor"), 1, glm::value_ptr(env.fogColor));
    // Fog is complete by one and a half times the far clip distance at the latest: with a far clip
    // of 100, a fog end of 500 becomes 150.
    glUniform2f(lit_.at("uFogRange"), env.fogStart, std::min(env.fogEnd, cam.farClip * 1.5f));

    // Limited again here because the arrays below have room for just this many.
    int count = static_cast<int>(std::min<size_t>(kMaxPointLights, cam.pointLights.size()));
    vec4 pos[kMaxPointLights];
    vec3 col[kMaxPointLights];
    for (int i = 0; i < count; ++i) {
        const FramePointLight& l = cam.pointLights[static_cast<size_t>(i)];
        pos[i] = vec4(l.position, l.range);
        col[i] = l.color;
    }
    glUniform1i(lit_.at("uPointCount"), count);
    if (count) {
        glUniform4fv(lit_.at("uPointPos[0]"), count, glm::value_ptr(pos[0]));
        glUniform3fv(lit_.at("uPointColor[0]"), count, glm::value_ptr(col[0]));
    }

    // Opaque items go first and write depth. Transparent ones are then tested against that depth
    // but do not write it, so they vanish behind solid objects without cutting holes in each
    // other.
    glDisable(GL_BLEND);
    drawItems(cam.list.opaque, false);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glDepthMask(GL_FALSE);
    drawItems(cam.list.transparent, true);
    glDepthMask(GL_TRUE);
    glDisable(GL_CULL_FACE);
}

// Runs once per frame, before the cameras, because all drawUi() calls of the frame read different
// ranges of these same buffers.
void Device::uploadUi(const UiDrawList& ui) {
    if (ui.vertices.empty()) return;
    // The index buffer belongs to the vertex array's state, so binding the array is what makes the
    // second upload land in uiIbo_.
    glBindVertexArray(uiVao_);
    glBindBuffer(GL_ARRAY_BUFFER, uiVbo_);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(ui.vertices.size() * sizeof(UiVertex)), ui.vertices.data(),
                 GL_STREAM_DRAW);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(ui.indices.size() * sizeof(uint32_t)),
                 ui.indices.data(), GL_STREAM_DRAW);
    glBindVertexArray(0);
}

// The batches of one camera's camera-mode canvases, or (onlyCamera null) the overlay canvases.
void Device::drawUi(const UiDrawList& ui, const FrameCamera* onlyCamera) {
    if (ui.indices.empty()) return;
    glUseProgram(ui_.id);
    // UI vertices are screen pixels: the whole drawable, whatever the camera's viewport.
    glViewport(0, 0, width_, height_);
    glUniform2f(ui_.at("uScreen"), static_cast<float>(width_), static_cast<float>(height_));
    glUniform1i(ui_.at("uTexture"), 0);
    glBindVertexArray(uiVao_);
    glEnable(GL_BLEND);
    // Alpha has its own factors so an opaque picture stays opaque: half-transparent UI over alpha
    // 1 gives 0.5 + 0.5 = 1, where the colour factors would give 0.25 + 0.5 = 0.75.
    glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    glDisable(GL_CULL_FACE);
    glDepthMask(GL_FALSE);
    for (const UiBatch& b : ui.batches) {
        if (!b.indexCount) continue;
        // Overlay batches carry no camera; the others are drawn only in the pass of the camera
        // they name.
        if (onlyCamera ? b.camera != onlyCamera->camera : b.camera != nullptr) continue;
        float depth = 0.0f;
        if (onlyCamera) {
            // The depth of the canvas plane in the camera's projection: nearer 3D objects cover it.
            vec4 clip = onlyCamera->projection * vec4(0.0f, 0.0f, b.planeDistance, 1.0f);
            // Clamped to the clip range, so a canvas plane beyond the far plane is still drawn, at
            // the farthest depth, instead of being clipped away.
            depth = std::clamp(clip.z / clip.w, -1.0f, 1.0f);
            glEnable(GL_DEPTH_TEST);
            glDepthFunc(GL_LEQUAL);
        } else {
            glDisable(GL_DEPTH_TEST);
        }
        glUniform1f(ui_.at("uDepth"), depth);
        glActiveTexture(GL_TEXTURE0);
        glBindTexture(GL_TEXTURE_2D, cache_.texture(b.texture.get()));
        // With an index buffer bound, the last argument is a byte offset and not an address: first
        // index 300 means byte 1200.
        glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(b.indexCount), GL_UNSIGNED_INT,
                       reinterpret_cast<void*>(static_cast<uintptr_t>(b.firstIndex) * sizeof(uint32_t)));
        stats_.drawCalls++;
    }
    glDepthMask(GL_TRUE);
}

// Runs a whole frame: targets and UI buffers first, then for each camera its shadow map, scene and
// UI, then the overlay UI, the resolve and the clean-up.
void Device::render(const FrameDescription& frame) {
    ++frame_;
    stats_ = RenderStats{};
    // The drawer counts for the whole frame, over all cameras; its totals are added to the
    // statistics at the end.
    drawer_.drawCalls = drawer_.triangles = 0;
    cache_.beginFrame(frame_);
    ensureTargets();
    uploadUi(frame.ui);
    const FrameSun* sun = frame.sun ? &*frame.sun : nullptr;
    // No camera would clear the buffer, so it is done here; otherwise the overlay UI would be
    // drawn over an old picture.
    if (frame.cameras.empty()) {
        glBindFramebuffer(GL_FRAMEBUFFER, sceneFbo_);
        glDisable(GL_SCISSOR_TEST);
        glViewport(0, 0, width_, height_);
        glClearColor(0.08f, 0.09f, 0.11f, 1.0f);
        glDepthMask(GL_TRUE);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    }
    bool first = true;
    // An item counts as visible once per camera that lists it, so one renderer seen by two cameras
    // adds 2.
    for (const FrameCamera& cam : frame.cameras) {
        for (auto& item : cam.list.opaque)
            stats_.visibleRenderers += item.renderer ? 1 : 0;
        for (auto& item : cam.list.transparent)
            stats_.visibleRenderers += item.renderer ? 1 : 0;
        // Must come before renderCamera(), which samples the map. A camera that draws no shadows
        // of its own uses the map and matrix left by an earlier one.
        if (cam.drawsShadows) shadows_.render(cam, sun, cache_, drawer_);
        renderCamera(frame, cam, first);
        // renderCamera() leaves the scissor on the camera's rectangle, which would cut off UI that
        // is laid out over the whole drawable.
        glDisable(GL_SCISSOR_TEST);
        drawUi(frame.ui, &cam);
        first = false;
    }
    glBindFramebuffer(GL_FRAMEBUFFER, sceneFbo_);
    glDisable(GL_SCISSOR_TEST);
    drawUi(frame.ui, nullptr);
    if (sceneFbo_) {
        glBindFramebuffer(GL_READ_FRAMEBUFFER, sceneFbo_);
        // On desktop this resolves straight into the window's buffer. On GLES it resolves into the
        // buffer of equal format, and the second blit copies that to the window. The scissor has
        // to be off, as it also limits blits.
        glBindFramebuffer(GL_DRAW_FRAMEBUFFER, resolveFbo_);
        glBlitFramebuffer(0, 0, width_, height_, 0, 0, width_, height_, GL_COLOR_BUFFER_BIT, GL_NEAREST);
        if (resolveFbo_) {
            glBindFramebuffer(GL_READ_FRAMEBUFFER, resolveFbo_);
            glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
            glBlitFramebuffer(0, 0, width_, height_, 0, 0, width_, height_, GL_COLOR_BUFFER_BIT, GL_NEAREST);
        }
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
    }
    cache_.collect();
    stats_.drawCalls += drawer_.drawCalls;
    stats_.triangles += drawer_.triangles;
    GLenum err = glGetError();
    if (err != GL_NO_ERROR) {
        static int reported = 0;
        // An error that comes back on each frame is logged five times at most, so it cannot flood
        // the log.
        if (reported++ < 5) Log::error(str("GL error ", err, " while drawing frame ", frame_));
    }
}

// Reads the window's buffer, so it has to run after render() and before the window swaps its
// buffers, which leaves their content undefined.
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
    // Each row trades places with its mirror, so half the height is enough: with 5 rows, 0 and 4
    // swap, then 1 and 3, and the middle one stays.
    for (int y = 0; y < height_ / 2; ++y) {
        std::swap_ranges(img.pixels.begin() + y * row, img.pixels.begin() + (y + 1) * row,
                         img.pixels.begin() + (height_ - 1 - y) * row);
    }
    for (size_t i = 3; i < img.pixels.size(); i += 4)
        img.pixels[i] = 255;
    return img;
}

}  // namespace

// The context must already be current and of the kind `gles` says. Gives null when init() fails,
// after it has logged or the GL objects made so far have been deleted.
std::unique_ptr<GlDevice> GlDevice::create(bool gles) {
    auto d = std::make_unique<Device>(gles);
    if (!d->init()) return nullptr;
    return d;
}

}  // namespace tobbin::detail

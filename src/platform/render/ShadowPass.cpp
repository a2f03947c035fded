/*
 * Draws scene depth from the sun into a texture and issues the instanced draws for it. init()
 * makes the GL objects, resize() changes the map's size, and render() fits the box, gathers
 * casters, batches them by mesh and passes them to InstanceDrawer. The drawer needs its own init()
 * first, then an upload() before the draws that read from it.
 */
#include "platform/render/ShadowPass.h"

#include <algorithm>
#include <glm/gtc/type_ptr.hpp>

#include "platform/core/Log.h"
#include "platform/render/GlShaders.h"
#include "platform/render/GpuCache.h"
#include "platform/render/Renderer.h"

namespace tobbin::detail {

// The GL context must still be current here, as for the drawer's destructor.
ShadowPass::~ShadowPass() {
    if (program_.id) glDeleteProgram(program_.id);
    if (texture_) glDeleteTextures(1, &texture_);
    if (fbo_) glDeleteFramebuffers(1, &fbo_);
}

bool ShadowPass::init(bool gles, int mapSize) {
    size_ = std::max(0, mapSize);
    // Size 0 makes no GL objects; resize() sees the missing texture and comes back here when
    // shadows are wanted.
    if (size_ == 0) return true;
    if (!linkProgram(program_, gles, shaders::shadowVertex, shaders::shadowFragment, "shadow")) return false;
    glGenTextures(1, &texture_);
    glBindTexture(GL_TEXTURE_2D, texture_);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_DEPTH_COMPONENT24, size_, size_, 0, GL_DEPTH_COMPONENT, GL_UNSIGNED_INT,
                 nullptr);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    // With comparison on, a shadow sampler returns the result of the depth test instead of the
    // stored depth.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_MODE, GL_COMPARE_REF_TO_TEXTURE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_FUNC, GL_LEQUAL);
    glGenFramebuffers(1, &fbo_);
    glBindFramebuffer(GL_FRAMEBUFFER, fbo_);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_TEXTURE_2D, texture_, 0);
    GLenum none = GL_NONE;
    // There is no colour attachment, so drawing and reading colour are both turned off for this
    // framebuffer.
    glDrawBuffers(1, &none);
    glReadBuffer(GL_NONE);
    bool complete = glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    if (!complete) {
        Log::error("the shadow map cannot be made on this GL context");
        return false;
    }
    return true;
}

bool ShadowPass::resize(bool gles, int mapSize) {
    mapSize = std::max(0, mapSize);
    if (mapSize == size_) return true;
    // New storage has no defined contents, so the map is off until render() has drawn it again.
    on_ = false;
    if (!texture_) return init(gles, mapSize);
    size_ = mapSize;
    if (size_ == 0) return true;  // the texture stays for a later size
    glBindTexture(GL_TEXTURE_2D, texture_);
    // The texture keeps its name, so it stays attached to the framebuffer and keeps its filter and
    // comparison settings.
    glTexImage2D(GL_TEXTURE_2D, 0, GL_DEPTH_COMPONENT24, size_, size_, 0, GL_DEPTH_COMPONENT, GL_UNSIGNED_INT,
                 nullptr);
    glBindTexture(GL_TEXTURE_2D, 0);
    return true;
}

void ShadowPass::render(const FrameCamera& camera, const FrameSun* sun, GpuCache& cache, InstanceDrawer& drawer) {
    // on_ turns true only at the end, so an early return leaves the lit pass without a map.
    on_ = false;
    if (size_ == 0 || !sun || !sun->castsShadows || camera.list.shadowCasters.empty()) return;
    float reach = std::min(sun->shadowDistance, camera.farClip);
    box_ = fitShadowBox(glm::inverse(camera.viewProj), camera.position, reach, sun->direction, size_);

    glBindFramebuffer(GL_FRAMEBUFFER, fbo_);
    glViewport(0, 0, size_, size_);
    // glClear() obeys both the scissor and the depth mask, so both are set before it.
    glDisable(GL_SCISSOR_TEST);
    glDepthMask(GL_TRUE);
    glClear(GL_DEPTH_BUFFER_BIT);
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LESS);
    glDisable(GL_BLEND);
    glDisable(GL_CULL_FACE);
    // Pushes the stored depth slightly away from the light, so that lit surfaces do not shadow
    // themselves in stripes.
    glEnable(GL_POLYGON_OFFSET_FILL);
    glPolygonOffset(1.5f, 3.0f);
    glUseProgram(program_.id);
    glUniformMatrix4fv(program_.at("uViewProj"), 1, GL_FALSE, glm::value_ptr(box_.lightViewProj));
    casters_.clear();
    for (const DrawItem& item : camera.list.shadowCasters) {
        // These pointers lead into the camera's list, which must stay unchanged until the batches
        // are drawn.
        if (item.renderer && box_.mayCast(item.bounds)) casters_.push_back(&item);
    }
    batchCasters(casters_, [&](const Mesh& m) { return cache.mesh(m) != nullptr; }, batches_);
    // All instances go up once; each run then picks its part by firstInstance.
    drawer.upload(batches_.instances);
    for (const BatchRun& r : batches_.runs) {
        if (GpuMesh* g = cache.mesh(*r.first->mesh)) drawer.draw(*g, r.firstInstance, r.count);
    }
    glDisable(GL_POLYGON_OFFSET_FILL);
    on_ = true;
}

InstanceDrawer::~InstanceDrawer() {
    if (buffer_) glDeleteBuffers(1, &buffer_);
}

void InstanceDrawer::init() {
    glGenBuffers(1, &buffer_);
}

void InstanceDrawer::upload(const std::vector<float>& instances) {
    // This replaces the buffer's whole contents, so runs from an earlier upload can no longer be
    // drawn.
    glBindBuffer(GL_ARRAY_BUFFER, buffer_);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(instances.size() * sizeof(float)), instances.data(),
                 GL_STREAM_DRAW);
}

void InstanceDrawer::draw(const GpuMesh& g, size_t firstInstance, int count) {
    glBindVertexArray(g.vao);
    glBindBuffer(GL_ARRAY_BUFFER, buffer_);
    const GLsizei stride = kInstanceFloats * sizeof(float);
    // The run's start goes into the attribute pointers as a byte offset, which is why they are set
    // again for each draw.
    size_t base = firstInstance * stride;
    // Attributes 4..7 are the model matrix's columns, 8 the tint.
    for (int i = 0; i < 5; ++i) {
        GLuint loc = static_cast<GLuint>(4 + i);
        glEnableVertexAttribArray(loc);
        glVertexAttribPointer(loc, 4, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(base + i * 4 * sizeof(float)));
        // Divisor 1 moves to the next matrix and tint once per instance rather than once per
        // vertex.
        glVertexAttribDivisor(loc, 1);
    }
    glDrawElementsInstanced(GL_TRIANGLES, g.indexCount, GL_UNSIGNED_INT, nullptr, count);
    drawCalls++;
    // A mesh of 36 indices drawn 10 times adds 120 triangles.
    triangles += g.indexCount / 3 * count;
}

}  // namespace tobbin::detail

#pragma once
// The sun's shadow map: a depth texture drawn from the light over the box fitShadowBox() gives,
// with the casters in that box drawn instanced, one call per mesh. Private to the GL back end.

#include "platform/render/GlApi.h"

#include <vector>

#include "platform/render/FrameDescription.h"
#include "platform/render/GlProgram.h"
#include "platform/render/InstanceBatch.h"
#include "platform/render/ShadowBox.h"

namespace tobbin::detail {

class GpuCache;
class InstanceDrawer;

class ShadowPass {
public:
    ShadowPass() = default;
    ShadowPass(const ShadowPass&) = delete;
    ShadowPass& operator=(const ShadowPass&) = delete;
    ~ShadowPass();

    // `mapSize` 0 draws no shadows. False (logged) when the map cannot be made here.
    bool init(bool gles, int mapSize);
    // Another map size from the next frame (0: none); false (logged) when it cannot be made.
    bool resize(bool gles, int mapSize);
    // Draws the map for this camera's view; afterwards on() says whether the lit pass may sample it.
    void render(const FrameCamera& camera, const FrameSun* sun, GpuCache& cache, InstanceDrawer& drawer);
    void skip() { on_ = false; }
    bool on() const { return on_; }
    GLuint texture() const { return texture_; }
    const glm::mat4& shadowMatrix() const { return box_.shadowMatrix; }
    int mapSize() const { return size_; }

private:
    Program program_;
    GLuint fbo_ = 0, texture_ = 0;
    int size_ = 0;
    bool on_ = false;
    ShadowBox box_;
    std::vector<const DrawItem*> casters_;
    Batches batches_;
};

// Uploads a frame's instance data and issues instanced draws of GPU meshes with it, counting
// the draw calls and triangles.
class InstanceDrawer {
public:
    InstanceDrawer() = default;
    InstanceDrawer(const InstanceDrawer&) = delete;
    InstanceDrawer& operator=(const InstanceDrawer&) = delete;
    ~InstanceDrawer();
    void init();
    void upload(const std::vector<float>& instances);
    void draw(const struct GpuMesh& mesh, size_t firstInstance, int count);
    int drawCalls = 0;
    int triangles = 0;

private:
    GLuint buffer_ = 0;
};

}  // namespace tobbin::detail

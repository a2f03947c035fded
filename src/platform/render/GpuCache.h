#pragma once
// The GPU's copies of meshes and textures, keyed by their ids and brought up to date when their
// version changes. Copies nobody drew for a few seconds are let go. Private to the GL back end.

#include "platform/render/GlApi.h"

#include <cstddef>
#include <cstdint>
#include <map>
#include <set>
#include <vector>

namespace tobbin {
class Mesh;
class Texture;
}  // namespace tobbin

namespace tobbin::detail {

struct GpuMesh {
    GLuint vao = 0, vbo = 0, ibo = 0;
    uint64_t version = 0;
    GLsizei indexCount = 0;
    size_t vboBytes = 0, iboBytes = 0;
    uint64_t lastFrame = 0;
    bool bad = false;
};

class GpuCache {
public:
    GpuCache() = default;
    GpuCache(const GpuCache&) = delete;
    GpuCache& operator=(const GpuCache&) = delete;
    ~GpuCache();

    // Makes the 1x1 white texture that untextured surfaces sample.
    void init();
    void beginFrame(uint64_t frame) { frame_ = frame; }
    // The mesh on the GPU, uploaded or updated as needed; nullptr for a mesh that cannot be
    // drawn (reported once).
    GpuMesh* mesh(const Mesh& mesh);
    // The texture's GL name; the white texture for none.
    GLuint texture(Texture* texture);
    // Lets go of what has not been drawn for a while; called once a frame.
    void collect();
    struct Dropped {
        int meshes = 0, textures = 0;
        size_t bytes = 0;
    };
    // Lets go now of every copy the last frame did not draw (the system is short of memory): each
    // comes back from its mesh or texture the next time it is drawn.
    Dropped dropUnused();

private:
    struct GpuTexture {
        GLuint id = 0;
        uint64_t version = 0;
        uint64_t lastFrame = 0;
        size_t bytes = 0;
    };
    Dropped letGo(uint64_t unusedFrames);
    uint64_t frame_ = 0;
    GLuint white_ = 0;
    std::map<uint64_t, GpuMesh> meshes_;
    std::map<uint64_t, GpuTexture> textures_;
    std::set<uint64_t> reportedBadMeshes_;
    std::vector<float> staging_;
};

}  // namespace tobbin::detail

/*
 * Keeps GPU copies in step with meshes and textures on demand. A draw asks for a copy by object;
 * the lookup stamps it with the current frame and uploads again only when the version differs.
 * Those stamps decide what letGo deletes, so beginFrame has to run before a frame's lookups. The
 * calls that make or delete copies, the destructor included, need the GL context current.
 */
#include "platform/render/GpuCache.h"

#include "platform/core/Log.h"
#include "platform/render/Mesh.h"
#include "platform/render/Texture.h"

namespace tobbin::detail {
namespace {

// Frames a copy may go undrawn before it is let go, and how often that is looked at.
constexpr uint64_t kUnusedFrames = 240;
// The two together mean a copy goes 241 to 360 frames after its last use: one last drawn in frame
// 100 is 140 frames old at the check in frame 240 and stays, and 260 old in frame 360 and goes.
constexpr uint64_t kCollectEvery = 120;

}  // namespace

// A bad mesh may still have names of 0 here, which GL's delete calls ignore.
GpuCache::~GpuCache() {
    for (auto& [id, m] : meshes_) {
        glDeleteVertexArrays(1, &m.vao);
        glDeleteBuffers(1, &m.vbo);
        glDeleteBuffers(1, &m.ibo);
    }
    for (auto& [id, t] : textures_)
        glDeleteTextures(1, &t.id);
    if (white_) glDeleteTextures(1, &white_);
}

void GpuCache::init() {
    const uint8_t white[4] = {255, 255, 255, 255};
    glGenTextures(1, &white_);
    glBindTexture(GL_TEXTURE_2D, white_);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, white);
    // GL's default minifying filter expects mipmaps; without this the single-level texture would
    // be incomplete and not sample as white.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
}

GpuMesh* GpuCache::mesh(const Mesh& mesh) {
    // A new id gets an empty entry here. Map nodes do not move, so the returned pointer holds
    // until letGo erases the entry.
    GpuMesh& g = meshes_[mesh.uid()];
    g.lastFrame = frame_;
    if (g.version == mesh.version()) return g.bad ? nullptr : &g;
    g.version = mesh.version();
    g.bad = !mesh.valid();
    if (g.bad) {
        // The set outlives the cache entry, so a bad mesh that is dropped and comes back is not
        // logged again.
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
    // One buffer shared by all uploads, so its room is reused from mesh to mesh.
    std::vector<float>& data = staging_;
    data.clear();
    data.reserve(v.size() * 12);
    for (size_t i = 0; i < v.size(); ++i) {
        // Missing or short attribute lists are filled per vertex: normal up, UV zero, colour
        // white.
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
        // Twelve floats a vertex: position at 0, normal at 3, UV at 6, colour at 8.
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
        // The vertex array remembers its index buffer but not the GL_ARRAY_BUFFER binding, so that
        // one is bound again for the upload.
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
    // A mesh that shrank leaves old data at the end of its buffers; this count keeps draws off it.
    g.indexCount = static_cast<GLsizei>(mesh.triangles().size());
    // Unbound so that a later index buffer binding does not change this vertex array.
    glBindVertexArray(0);
    return &g;
}

GLuint GpuCache::texture(Texture* t) {
    if (!t) return white_;
    GpuTexture& g = textures_[t->uid()];
    g.lastFrame = frame_;
    const auto& px = t->pixels();
    // An up-to-date texture is returned without being bound, so callers must bind it themselves.
    if (g.id && g.version == t->version()) return g.id;
    if (!g.id) glGenTextures(1, &g.id);
    glBindTexture(GL_TEXTURE_2D, g.id);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, t->width(), t->height(), 0, GL_RGBA, GL_UNSIGNED_BYTE,
                 px.data());
    GLint wrap = t->repeat() ? GL_REPEAT : GL_CLAMP_TO_EDGE;
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, wrap);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, wrap);
    // Only repeating textures get mipmaps; the others must use a filter that does not read them.
    if (t->repeat()) {
        glGenerateMipmap(GL_TEXTURE_2D);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER,
                        t->smooth() ? GL_LINEAR_MIPMAP_LINEAR : GL_NEAREST_MIPMAP_NEAREST);
    } else {
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, t->smooth() ? GL_LINEAR : GL_NEAREST);
    }
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, t->smooth() ? GL_LINEAR : GL_NEAREST);
    g.version = t->version();
    g.bytes = px.size();
    return g.id;
}

void GpuCache::collect() {
    if (frame_ % kCollectEvery != 0) return;
    letGo(kUnusedFrames);
}

GpuCache::Dropped GpuCache::dropUnused() {
    Dropped d = letGo(0);
    // Swapping with an empty vector gives the memory back, where clear would keep the capacity.
    std::vector<float>().swap(staging_);
    return d;
}

GpuCache::Dropped GpuCache::letGo(uint64_t unusedFrames) {
    Dropped d;
    for (auto it = meshes_.begin(); it != meshes_.end();) {
        // With 0 this keeps just what was stamped in the current frame. The white texture is not
        // in these maps, so it stays.
        if (frame_ - it->second.lastFrame > unusedFrames) {
            glDeleteVertexArrays(1, &it->second.vao);
            glDeleteBuffers(1, &it->second.vbo);
            glDeleteBuffers(1, &it->second.ibo);
            d.bytes += it->second.vboBytes + it->second.iboBytes;
            ++d.meshes;
            it = meshes_.erase(it);
        } else {
            ++it;
        }
    }
    for (auto it = textures_.begin(); it != textures_.end();) {
        if (frame_ - it->second.lastFrame > unusedFrames) {
            glDeleteTextures(1, &it->second.id);
            d.bytes += it->second.bytes;
            ++d.textures;
            it = textures_.erase(it);
        } else {
            ++it;
        }
    }
    return d;
}

}  // namespace tobbin::detail

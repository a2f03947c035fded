#pragma once
// Instanced batching, worked out on the CPU: consecutive draw items that share a mesh, a look
// (everything of the material but its colour), a culling mode and whether they take shadows
// become one run, drawn in one instanced call; each item gives its model matrix and colour to
// the instance buffer. Transparent items keep their back-to-front order one by one.

#include <functional>
#include <vector>

#include "platform/render/Graphics.h"

namespace tobbin::detail {

// Which faces to cull: none (lines and particles), back faces of clockwise triangles, or of
// mirrored ones (a negative scale turns the winding round).
enum class Cull { None, Back, BackMirrored };

struct BatchRun {
    const DrawItem* first = nullptr;
    size_t firstInstance = 0;
    int count = 0;
    Cull cull = Cull::Back;
};

// Floats per instance: a 4x4 model matrix and an RGBA tint.
constexpr size_t kInstanceFloats = 20;

struct Batches {
    std::vector<BatchRun> runs;
    std::vector<float> instances;
    void clear() { runs.clear(), instances.clear(); }
};

// Whether two materials draw the same apart from their colour, which goes with each instance.
bool sameLook(const Material& a, const Material& b);
Cull cullFor(const DrawItem& item);

// Says whether a mesh can be drawn (the GPU has it); items whose mesh cannot are left out.
using MeshCheck = std::function<bool(const Mesh&)>;

void batchItems(const std::vector<DrawItem>& items, bool transparent, const MeshCheck& drawable, Batches& out);

// Shadow casters: only the mesh matters, so they are grouped by mesh (in order of first
// appearance), one run per mesh, in white.
void batchCasters(const std::vector<const DrawItem*>& casters, const MeshCheck& drawable, Batches& out);

}  // namespace tobbin::detail

/*
 * Finds the mesh to draw through the MeshFilter on the same object and keeps its world box, both
 * in mutable caches that const methods fill on demand.
 */
#include "platform/render/MeshRenderer.h"

#include "platform/core/Registration.h"
#include "platform/render/MeshFilter.h"

namespace tobbin {

TOBBIN_REGISTER(MeshRenderer) {
    t.base<Renderer>();
}

MeshFilter* MeshRenderer::filter() const {
    if (MeshFilter* f = filter_.tryGet()) return f;
    MeshFilter* f = getComponent<MeshFilter>();
    if (f) filter_ = Ref<MeshFilter>(f);
    return f;
}

Bounds MeshRenderer::worldBounds() const {
    MeshFilter* f = filter();
    const Mesh* mesh = f ? f->mesh() : nullptr;
    if (!mesh) return Bounds::none();
    uint64_t stamp = transform().worldStamp();
    // The uid catches a swapped mesh, the version an edit to the same mesh, and the stamp a moved
    // object; any one of them outdates the box.
    if (stamp != boundsStamp_ || mesh->uid() != boundsMesh_ || mesh->version() != boundsMeshVersion_) {
        bounds_ = mesh->bounds().transformed(transform().localToWorldMatrix());
        boundsStamp_ = stamp;
        boundsMesh_ = mesh->uid();
        boundsMeshVersion_ = mesh->version();
    }
    return bounds_;
}

const Mesh* MeshRenderer::meshForCamera(const Camera&, bool& worldSpace) {
    worldSpace = false;
    MeshFilter* f = filter();
    return f ? f->mesh() : nullptr;
}

}  // namespace tobbin

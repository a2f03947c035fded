#include "platform/render/MeshRenderer.h"

#include "platform/core/Registration.h"
#include "platform/render/MeshFilter.h"

namespace tobbin {

TOBBIN_REGISTER(MeshRenderer) {
    t.base<Renderer>();
}

Bounds MeshRenderer::worldBounds() const {
    auto* filter = getComponent<MeshFilter>();
    if (!filter || !filter->mesh()) return Bounds::none();
    return filter->mesh()->bounds().transformed(transform().localToWorldMatrix());
}

const Mesh* MeshRenderer::meshForCamera(const Camera&, bool& worldSpace) {
    worldSpace = false;
    auto* filter = getComponent<MeshFilter>();
    return filter ? filter->mesh() : nullptr;
}

}  // namespace tobbin

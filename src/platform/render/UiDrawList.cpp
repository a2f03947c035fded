/*
 * Gathers UI triangles into shared vertex and index arrays, where use() chooses the batch and
 * addPolygon() extends the last one by the indices it appends.
 */
#include "platform/render/UiDrawList.h"

namespace tobbin {

void UiDrawList::use(const std::shared_ptr<Texture>& texture, const Camera* camera, float planeDistance) {
    if (!batches.empty()) {
        UiBatch& last = batches.back();
        if (last.texture == texture && last.camera == camera && last.planeDistance == planeDistance) return;
        // An empty last batch is retargeted in place, so two switches with nothing drawn between
        // them leave no zero-length batch.
        if (last.indexCount == 0) {
            last.texture = texture, last.camera = camera, last.planeDistance = planeDistance;
            return;
        }
    }
    UiBatch b;
    b.texture = texture;
    b.camera = camera;
    b.planeDistance = planeDistance;
    b.firstIndex = static_cast<uint32_t>(indices.size());
    batches.push_back(b);
}

void UiDrawList::addPolygon(const UiVertex* v, size_t count) {
    if (count < 3) return;
    if (batches.empty()) use(nullptr);
    uint32_t base = static_cast<uint32_t>(vertices.size());
    vertices.insert(vertices.end(), v, v + count);
    // The fan reuses corner 0 in each triangle: four corners give 0,1,2 and 0,2,3, which is (4 -
    // 2) * 3 = 6 indices.
    for (size_t i = 1; i + 1 < count; ++i) {
        indices.push_back(base);
        indices.push_back(base + static_cast<uint32_t>(i));
        indices.push_back(base + static_cast<uint32_t>(i + 1));
    }
    batches.back().indexCount += static_cast<uint32_t>((count - 2) * 3);
}

void UiDrawList::addQuad(const UiVertex& a, const UiVertex& b, const UiVertex& c, const UiVertex& d) {
    UiVertex q[4] = {a, b, c, d};
    addPolygon(q, 4);
}

}  // namespace tobbin

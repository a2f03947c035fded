/*
 * Turns sorted draw items into runs that can each be drawn with one instanced call. Both batching
 * functions clear the output, then append one 20-float record for each drawable item to a single
 * instances array; a run names its slice of that array by first instance and count. Runs also
 * point back at the caller's DrawItems, so that list must stay alive and unmoved while the Batches
 * is in use.
 */
#include "platform/render/InstanceBatch.h"

#include <glm/gtc/type_ptr.hpp>
#include <unordered_map>

#include "platform/render/Material.h"
#include "platform/render/Mesh.h"

namespace tobbin::detail {

// A material field that changes the drawing must be compared here, or items that differ in it
// would merge and take the first one's value.
bool sameLook(const Material& a, const Material& b) {
    return &a == &b ||
           (a.mainTexture.texture == b.mainTexture.texture && a.mainTextureScale == b.mainTextureScale &&
            a.mainTextureOffset == b.mainTextureOffset && a.blend == b.blend && a.lit == b.lit &&
            a.vertexColors == b.vertexColors && a.worldUv == b.worldUv && a.smoothness == b.smoothness && a.emission == b.emission);
}

Cull cullFor(const DrawItem& item) {
    // Lines and particles are built in world space and unlit: they are two-sided.
    if (item.model == glm::mat4(1.0f) && !item.material->lit) return Cull::None;
    // A scale of (-1, 1, 1) gives determinant -1 and flips the winding; (-1, -1, 1) gives 1 and
    // does not.
    return glm::determinant(glm::mat3(item.model)) < 0.0f ? Cull::BackMirrored : Cull::Back;
}

void addInstance(std::vector<float>& instances, const glm::mat4& model, const vec4& tint) {
    const float* m = glm::value_ptr(model);
    instances.insert(instances.end(), m, m + 16);
    instances.insert(instances.end(), {tint.x, tint.y, tint.z, tint.w});
}

void batchItems(const std::vector<DrawItem>& items, bool transparent, const MeshCheck& drawable, Batches& out) {
    out.clear();
    for (const DrawItem& item : items) {
        if (!item.mesh || !item.material || !drawable(*item.mesh)) continue;
        Cull cull = cullFor(item);
        // Taken before the append: 40 floats already stored make this item instance 2.
        size_t index = out.instances.size() / kInstanceFloats;
        addInstance(out.instances, item.model, item.material->color);
        // Only the latest run is compared, so the looks A A B A give three runs and the sorted
        // order holds.
        if (!transparent && !out.runs.empty()) {
            BatchRun& r = out.runs.back();
            if (r.first->mesh == item.mesh && r.cull == cull && r.first->receiveShadows == item.receiveShadows &&
                sameLook(*r.first->material, *item.material)) {
                ++r.count;
                continue;
            }
        }
        out.runs.push_back({&item, index, 1, cull});
    }
}

void batchCasters(const std::vector<const DrawItem*>& casters, const MeshCheck& drawable, Batches& out) {
    out.clear();
    // The map only finds a mesh's slot; the runs follow members, because the map's own order is
    // unspecified.
    std::unordered_map<const Mesh*, size_t> group;  // mesh -> its run
    std::vector<std::vector<const DrawItem*>> members;
    for (const DrawItem* item : casters) {
        if (!item || !item->mesh || !drawable(*item->mesh)) continue;
        auto [it, added] = group.try_emplace(item->mesh, members.size());
        if (added) members.emplace_back();
        members[it->second].push_back(item);
    }
    for (const auto& run : members) {
        out.runs.push_back({run.front(), out.instances.size() / kInstanceFloats, static_cast<int>(run.size()),
                            Cull::None});
        for (const DrawItem* item : run)
            addInstance(out.instances, item->model, vec4(1.0f));
    }
}

}  // namespace tobbin::detail

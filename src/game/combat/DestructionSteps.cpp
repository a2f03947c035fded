#include "game/combat/DestructionSteps.h"

#include <vector>

#include "game/flow/GameManager.h"
#include "platform/core/Log.h"
#include "platform/core/Registration.h"

namespace tobbin::destruction {

namespace {
void collect(GameObject& o, const TypeInfo& type, std::vector<Component*>& out) {
    for (auto& c : o.components())
        if (c->typeInfo().isA(type)) out.push_back(c.get());
    for (auto& child : o.children())
        collect(*child, type, out);
}
}  // namespace

Component* carried(const GameObject& o, std::string_view kind) {
    const TypeInfo* type = TypeInfo::find(kind);
    if (!type) return nullptr;
    for (auto& c : o.components())
        if (c->typeInfo().isA(*type)) return c.get();
    return nullptr;
}

void removeNearest(GameObject& from, std::string_view kind) {
    const TypeInfo* type = TypeInfo::find(kind);
    if (!type) return;
    for (GameObject* o = &from; o; o = o->parent()) {
        if (Component* c = o->getComponent(*type)) {
            destroy(*c);
            return;
        }
    }
}

void freePopulationSlot(GameObject& root) {
    // The wreck is no population: its despawners go. The counted slot itself is given back by
    // the spawner's mark on the root when the root goes, once, as for any way out of the scene.
    const TypeInfo* despawner = TypeInfo::find("DistanceDespawner");
    if (!despawner) return;
    std::vector<Component*> found;
    collect(root, *despawner, found);
    for (Component* d : found)
        destroy(*d);
}

bool countForLevel() {
    GameManager* gm = GameManager::instance.get();
    if (!gm || !gm->isAttached()) return false;
    gm->killingGangstarCount();
    return true;
}

}  // namespace tobbin::destruction

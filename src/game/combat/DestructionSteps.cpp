#include "game/combat/DestructionSteps.h"

#include <vector>

#include "game/flow/GameManager.h"
#include "platform/core/Log.h"
#include "platform/core/Registration.h"

namespace tobbin::destruction {

namespace {
// The registry's counter for a despawner's flag, lowered by one and never below zero.
void lowerCounter(const char* counter) {
    const TypeInfo* registry = TypeInfo::find("AIContoller");
    if (!registry) return;
    // Its class-wide manager when it offers one, else the one live in the scene.
    Component* manager = nullptr;
    if (registry->instance) {
        Value held = registry->instance();
        if (held.is<ComponentValue>()) manager = held.as<ComponentValue>().component;
    }
    if (!manager) manager = Runtime::get().scene().findComponent(*registry);
    const FieldInfo* field = registry->field(counter);
    if (!manager || !manager->isAttached() || !field) return;
    int now = field->get(manager).toInt();
    if (now > 0) field->set(manager, Value(now - 1));
}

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
    const TypeInfo* despawner = TypeInfo::find("DistanceDespawner");
    if (!despawner) return;
    std::vector<Component*> found;
    collect(root, *despawner, found);
    for (Component* d : found) {
        for (const char* flag : {"human", "vehicle"}) {
            const FieldInfo* f = despawner->field(flag);
            if (!f || !f->get(d).toBool()) continue;
            // Counted once: the flag goes with the slot, so nothing that reads it later lowers
            // the counter again.
            f->set(d, Value(false));
            lowerCounter(*flag == 'h' ? "currentHumans" : "currentVehicles");
        }
        destroy(*d);
    }
}

bool countForLevel() {
    GameManager* gm = GameManager::instance.get();
    if (!gm || !gm->isAttached()) return false;
    gm->killingGangstarCount();
    return true;
}

}  // namespace tobbin::destruction

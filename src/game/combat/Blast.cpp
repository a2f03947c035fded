#include "game/combat/Blast.h"

#include <cmath>

#include "game/combat/DestructionSteps.h"
#include "platform/core/Log.h"
#include "platform/physics/Rigidbody.h"

namespace tobbin {

TOBBIN_REGISTER(Blast) {
    t.field("explosion", &Blast::explosion);
    t.field("health", &Blast::health);
    t.op("GetDamage", &Blast::GetDamage);
    t.op("blast", &Blast::blast);
}

GameObject& Blast::vehicleRoot(GameObject& hit) {
    for (const char* kind : {"AIVehicle", "Rigidbody"}) {
        for (GameObject* o = &hit; o; o = o->parent())
            if (destruction::carried(*o, kind)) return *o;
    }
    GameObject* top = &hit;
    while (top->parent())
        top = top->parent();
    return *top;
}

void Blast::GetDamage(float damageAmt, GameObject* hit) {
    if (!hit) {
        if (!warned_) Log::error(describe() + ": damage with no struck object is ignored");
        warned_ = true;
        return;
    }
    // A wreck takes no more: a second blow must not destroy, or count, the vehicle twice.
    if (isDestroyed() || !std::isfinite(damageAmt)) return;
    health -= damageAmt;
    if (health > 0.0f) return;
    GameObject& root = vehicleRoot(*hit);
    bool bike = destruction::carried(root, "BikeComponents") != nullptr;
    // It stops driving and simulating at once, and a spawned one gives its place back.
    destruction::removeNearest(*hit, "VehicleControl");
    destruction::removeNearest(*hit, "BikeControl");
    destruction::removeNearest(*hit, "AIVehicle");
    destruction::removeNearest(*hit, "Rigidbody");
    destruction::freePopulationSlot(root);
    // A bike's rider sits in the open: the blast throws him clear before the bike goes with him.
    if (bike) root.sendMessage("throwRiderClear", Value(transform().position()));
    blast(hit);
    // A bike counts whichever of its colliders was struck: the bike is its root.
    if (bike && !destruction::countForLevel() && !warned_) {
        Log::error(describe() + ": a destroyed bike with no level controller to count it");
        warned_ = true;
    }
}

void Blast::blast(GameObject* hit) {
    if (!explosion.empty())
        Runtime::get().instantiate(explosion.name, transform().position(), transform().rotation());
    destroy(gameObject());
    if (hit) destroy(vehicleRoot(*hit));
}

}  // namespace tobbin

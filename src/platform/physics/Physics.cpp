/*
 * Forwards the game's queries and settings to the shared PhysicsWorld. Layer numbers and gravity
 * are checked here first, and a bad value is logged and goes no further. Query arguments pass
 * through as given, only in another order.
 */
#include "platform/physics/Physics.h"

#include "platform/core/Log.h"
#include "platform/physics/Collider.h"
#include "platform/physics/internal/Convert.h"
#include "platform/physics/internal/PhysicsWorld.h"

namespace tobbin {
namespace {

// Layers are bits of a 32-bit mask, so a number outside 0 to 31 has no bit. `what` names the
// caller in the log.
bool validLayer(int layer, const char* what) {
    if (layer >= 0 && layer <= 31) return true;
    Log::error(str(what, ": layer ", layer, " is outside 0 to 31"));
    return false;
}

}  // namespace

Rigidbody* RaycastHit::rigidbody() const {
    return collider ? collider->attachedRigidbody() : nullptr;
}

Transform* RaycastHit::transform() const {
    // The transform is asked for only while the collider is attached to an object.
    return collider && collider->isAttached() ? &collider->transform() : nullptr;
}

bool Physics::raycast(const vec3& origin, const vec3& direction, RaycastHit& hit, float maxDistance,
                      int layerMask, QueryTriggers triggers) {
    return PhysicsWorld::get().raycast(origin, direction, maxDistance, layerMask, triggers, hit);
}

bool Physics::raycast(const vec3& origin, const vec3& direction, float maxDistance, int layerMask,
                      QueryTriggers triggers) {
    // The world always fills in a hit; this form drops it and keeps the yes or no.
    RaycastHit hit;
    return PhysicsWorld::get().raycast(origin, direction, maxDistance, layerMask, triggers, hit);
}

int Physics::overlapSphere(const vec3& center, float radius, std::span<Collider*> buffer, int layerMask,
                           QueryTriggers triggers) {
    // One world function serves both forms: here it gets no list and fills the buffer, below it
    // gets a list and an empty buffer.
    return PhysicsWorld::get().overlapSphere(center, radius, layerMask, triggers, nullptr, buffer);
}

std::vector<Collider*> Physics::overlapSphere(const vec3& center, float radius, int layerMask,
                                              QueryTriggers triggers) {
    std::vector<Collider*> all;
    PhysicsWorld::get().overlapSphere(center, radius, layerMask, triggers, &all, {});
    return all;
}

bool Physics::sphereCast(const vec3& origin, float radius, const vec3& direction, RaycastHit& hit,
                         float maxDistance, int layerMask, QueryTriggers triggers) {
    return PhysicsWorld::get().sphereCast(origin, radius, direction, maxDistance, layerMask, triggers, hit);
}

void Physics::ignoreLayerCollision(int layer1, int layer2, bool ignore) {
    if (!validLayer(layer1, "ignoreLayerCollision") || !validLayer(layer2, "ignoreLayerCollision")) return;
    // The world stores whether layers collide, the opposite of `ignore`, hence the negation here
    // and in the getter.
    PhysicsWorld::get().setLayersCollide(layer1, layer2, !ignore);
}

bool Physics::getIgnoreLayerCollision(int layer1, int layer2) {
    // A bad layer reads as not ignored.
    if (!validLayer(layer1, "getIgnoreLayerCollision") || !validLayer(layer2, "getIgnoreLayerCollision"))
        return false;
    return !PhysicsWorld::get().layersCollide(layer1, layer2);
}

int Physics::collisionMask(int layer) {
    if (!validLayer(layer, "collisionMask")) return 0;
    // A mask with all 32 bits set comes out as -1, the same as kAllLayers.
    return static_cast<int>(PhysicsWorld::get().collisionMask(layer));
}

vec3 Physics::gravity() {
    return PhysicsWorld::get().gravity();
}

void Physics::setGravity(const vec3& gravity) {
    // One bad component rejects the whole vector, so the old gravity stays intact.
    if (!isFinite(gravity)) {
        Log::error("setGravity: gravity is not a number; it stays as it was");
        return;
    }
    PhysicsWorld::get().setGravity(gravity);
}

void Physics::syncTransforms() {
    PhysicsWorld::get().syncTransforms();
}

}  // namespace tobbin

#include "game/population/DistanceDespawner.h"

#include "game/population/AIContoller.h"
#include "game/population/AIVehicle.h"
#include "platform/core/Registration.h"
#include "platform/core/Runtime.h"
#include "platform/render/Renderer.h"

namespace tobbin {

TOBBIN_REGISTER(DistanceDespawner) {
    t.field("clearDistance", &DistanceDespawner::clearDistance, 0.0f, 1e6f);
    t.field("myRoot", &DistanceDespawner::myRoot);
    t.field("myBody", &DistanceDespawner::myBody);
    t.field("human", &DistanceDespawner::human);
    t.field("vehicle", &DistanceDespawner::vehicle);
    t.field("unseenBeyond", &DistanceDespawner::unseenBeyond, 0.0f, 1e6f);
    t.field("stuckAfter", &DistanceDespawner::stuckAfter, 0.0f, 1e6f);
    t.op("CheckDestroy", &DistanceDespawner::CheckDestroy);
}

void DistanceDespawner::start() { invokeRepeating("CheckDestroy", kFirstCheck, kCheckPeriod); }

void DistanceDespawner::CheckDestroy() {
    AIContoller* registry = AIContoller::manager.get();
    Transform* hero = registry && registry->isAttached() ? registry->player.tryGet() : nullptr;
    if (!hero) return;
    GameObject* root = myRoot.tryGet();
    if (!root) {
        // Without its root the whole object is this component's own top object.
        root = &gameObject();
        while (root->parent())
            root = root->parent();
    }
    Renderer* body = myBody.tryGet();
    if (!body && !warned_) {
        warned_ = true;
        Log::warning(describe() + ": myBody is not set; the object counts as unseen");
    }
    const bool seen = body && body->isVisible();
    const vec3 at = transform().position();
    const float away = glm::distance(at, hero->position());
    if (away > clearDistance) {
        const bool farAway = unseenBeyond > 0.0f && away > unseenBeyond;
        if (!seen || farAway) {
            Runtime::get().destroy(*root);
            return;
        }
    }
    if (stuckAfter > 0.0f && vehicle) {
        // Only a car its own driver drives: one the hero took or left stands where he wants it.
        const AIVehicle* driver = root->getComponent<AIVehicle>();
        const double now = Time::timeSinceLevelLoad();
        // Progress is made forwards: a car in a knot rocks to and fro as it backs off and noses in
        // again, a few metres each way, and gets nowhere.
        vec3 moved = at - stuckAnchor_;
        moved.y = 0.0f;
        if (!driver || driver->vehicleStatus != VehicleStatus::AI || stuckSince_ < 0.0 ||
            glm::dot(moved, root->transform().forward()) > kStuckMove) {
            stuckAnchor_ = at;
            stuckSince_ = now;
        } else if (now - stuckSince_ >= stuckAfter && (!seen || away > kStuckSeenBeyond)) {
            Runtime::get().destroy(*root);
        }
    }
}

}  // namespace tobbin

#include "game/population/DistanceDespawner.h"

#include "game/population/AIContoller.h"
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
    t.op("CheckDestroy", &DistanceDespawner::CheckDestroy);
}

void DistanceDespawner::start() { invokeRepeating("CheckDestroy", kFirstCheck, kCheckPeriod); }

void DistanceDespawner::CheckDestroy() {
    AIContoller* registry = AIContoller::manager.get();
    Transform* hero = registry && registry->isAttached() ? registry->player.tryGet() : nullptr;
    if (!hero) return;
    const float away = glm::distance(transform().position(), hero->position());
    if (!(away > clearDistance)) return;
    Renderer* body = myBody.tryGet();
    if (!body && !warned_) {
        warned_ = true;
        Log::warning(describe() + ": myBody is not set; the object counts as unseen");
    }
    const bool farAway = unseenBeyond > 0.0f && away > unseenBeyond;
    if (body && !farAway && body->isVisible()) return;
    GameObject* root = myRoot.tryGet();
    if (!root) {
        // Without its root the whole object is this component's own top object.
        root = &gameObject();
        while (root->parent())
            root = root->parent();
    }
    Runtime::get().destroy(*root);
}

}  // namespace tobbin

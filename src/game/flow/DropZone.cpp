#include "game/flow/DropZone.h"

#include <algorithm>
#include <cmath>

#include "game/flow/GameManager.h"
#include "platform/core/Registration.h"
#include "platform/render/FieldCheck.h"
#include "platform/shooter/Health.h"

namespace tobbin {

TOBBIN_REGISTER(DropZone) {
    t.field("radius", &DropZone::radius);
    t.field("needsVehicle", &DropZone::needsVehicle);
    t.field("worth", &DropZone::worth);
    t.field("hideOnArrival", &DropZone::hideOnArrival);
    t.field("reached", &DropZone::reached);
}

void DropZone::awake() {
    if (!(radius > 0.0f) || !std::isfinite(radius)) {
        reportBadField(*this, "radius", "must be a positive number of metres; 8 is used");
        radius = 8.0f;
    }
    if (worth < 0) {
        reportBadField(*this, "worth", "must not be negative; the arrival counts nothing");
        worth = 0;
    }
}

bool DropZone::playerInside() const {
    GameManager* gm = GameManager::instance.get();
    if (!gm || !gm->isAttached()) return false;
    GameObject* player = gm->tobbin.tryGet();
    if (!player) return false;
    // The hero on foot carries the player's health; a vehicle he drives does not.
    if (needsVehicle) {
        const Health* h = Health::of(*player);
        if (h && h->isPlayer) return false;
    }
    vec3 d = player->transform().position() - transform().position();
    return std::hypot(d.x, d.z) <= radius;
}

void DropZone::update() {
    if (reached || !playerInside()) return;
    reached = true;
    if (GameManager* gm = GameManager::instance.get()) {
        // One at a time: the level checks its goal after each, as it does for kills.
        for (int k = 0; k < std::min(worth, 1000) && !gm->levelDecided; ++k)
            gm->killingGangstarCount();
    }
    if (hideOnArrival) gameObject().setActive(false);
}

}  // namespace tobbin

#include "game/combat/BossArmour.h"

#include <algorithm>
#include <cmath>

#include "platform/core/Log.h"
#include "platform/core/Registration.h"
#include "platform/render/FieldCheck.h"
#include "platform/shooter/Health.h"
#include "platform/shooter/HitRecord.h"

namespace tobbin {

TOBBIN_REGISTER(BossArmour) {
    t.field("armour", &BossArmour::armour);
    t.field("absorbed", &BossArmour::absorbed);
}

namespace {
// Armour that stopped everything would make its wearer a level nobody can win.
constexpr float kMaxArmour = 0.95f;
}  // namespace

void BossArmour::start() {
    if (!(armour >= 0.0f && armour <= kMaxArmour)) {
        reportBadField(*this, "armour", "must lie between 0 and 0.95; clamped");
        armour = std::isfinite(armour) ? std::clamp(armour, 0.0f, kMaxArmour) : 0.0f;
    }
    if (listening_) return;
    Health* health = Health::of(gameObject());
    if (!health) {
        Log::error(describe() + ": no Health to protect");
        return;
    }
    listening_ = true;
    // The hit has been taken off when the listeners hear of it, and death is judged after them:
    // giving back the stopped share here is the same as the hit landing lighter.
    Ref<BossArmour> self(this);
    health->addHitListener([self](Health& h, const HitRecord& hit) {
        if (BossArmour* armour = self.tryGet()) armour->onHit(h, hit);
    });
}

void BossArmour::onHit(Health& health, const HitRecord& hit) {
    if (!enabled()) return;
    float stopped = hit.damage * armour;
    health.health = std::min(health.health + stopped, std::max(health.maxHealth, health.health));
    absorbed += stopped;
}

}  // namespace tobbin

#pragma once
// A character's life: health and its maximum, the dead flag and the one death event. It takes
// the "OnHit" message, loses the hit's damage and shows a hit reaction (sound, effect, a flinch).
//
// Places left for the game: `onDeathNotification()` runs after the framework's own death handling
// on every death notification (the level counts kills and losses there), and `onHitTaken()` after
// each hit that landed.

#include <functional>
#include <vector>

#include "platform/core/Component.h"
#include "platform/shooter/HitRecord.h"

namespace tobbin {

class Health : public Component {
public:
    using DeathListener = std::function<void(Health&)>;
    using HitListener = std::function<void(Health&, const HitRecord&)>;

    void onEnable() override;
    void onDisable() override;
    void onDestroy() override;

    // The "OnHit" receiver: subtracts the damage and plays the hit reaction; a dead body takes none.
    void OnHit(const Value& message);
    void takeHit(const HitRecord& hit);
    // Subtracts damage with no hit record (scripts, falls); reaching 0 is a death notification.
    void applyDamage(float damage);
    // The death notification: health 0, dead flag, the death event once; then the game's hook.
    void die();
    // Back to full health and alive (a respawn).
    void revive();

    // The character's Health: the enabled one when the object carries more than one.
    static Health* of(const GameObject& object);

    bool isAlive() const { return !dead; }
    float fraction() const { return maxHealth > 0.0f ? clamp01(health / maxHealth) : 0.0f; }
    const HitRecord& lastHit() const { return lastHit_; }

    // The death event: raised once per life. Listeners are kept until the component goes.
    void addDeathListener(DeathListener fn) { deathListeners_.push_back(std::move(fn)); }
    void addHitListener(HitListener fn) { hitListeners_.push_back(std::move(fn)); }

    float health = 100.0f;
    float maxHealth = 100.0f;
    bool dead = false;
    int deathCount = 0;     // death events raised so far (the console reads it)
    bool isPlayer = false;  // this health belongs to the hero

protected:
    // The game's place for what a death means to the level. Runs on every death notification.
    virtual void onDeathNotification() {}
    // The game's place for what a landed hit means beyond the lost health.
    virtual void onHitTaken(const HitRecord&) {}

private:
    void hitReaction(const HitRecord& hit);

    std::vector<DeathListener> deathListeners_;
    std::vector<HitListener> hitListeners_;
    HitRecord lastHit_;
};

}  // namespace tobbin

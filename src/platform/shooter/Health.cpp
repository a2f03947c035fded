/*
 * Turns damage into lost health and, once nothing is left, into a death. Message hits and scripted
 * damage both end in takeHit, which subtracts, shows the reaction, tells the listeners and calls
 * die at zero or below. The dead flag refuses further damage and holds back a second death event
 * until revive clears it. Enabling, disabling, dying and reviving also update the CharacterRoster.
 */
#include "platform/shooter/Health.h"

#include "platform/core/Registration.h"
#include "platform/shooter/BodyMotor.h"
#include "platform/shooter/CharacterEffects.h"
#include "platform/shooter/CharacterRoster.h"
#include "platform/shooter/CharacterSounds.h"

namespace tobbin {

Health* Health::of(const GameObject& object) {
    // The first enabled one, else the first: asked many times a frame for every character.
    Health* first = nullptr;
    Health* enabled = object.findComponent<Health>([&first](Health& h) {
        if (!first) first = &h;
        return h.enabled();
    });
    return enabled ? enabled : first;
}

void Health::onEnable() {
    // A character that is already dead when enabled stays off the roster until revive adds it.
    if (isAlive()) CharacterRoster::add(*this);
}

void Health::onDisable() {
    CharacterRoster::remove(*this);
}

void Health::onDestroy() {
    CharacterRoster::remove(*this);
}

void Health::OnHit(const Value& message) {
    const HitRecord* hit = HitRecord::from(message);
    if (!hit) {
        Log::error(str(describe(), ": OnHit needs a hit record"));
        return;
    }
    takeHit(*hit);
}

void Health::takeHit(const HitRecord& hit) {
    // The negated comparison refuses a NaN damage along with zero and negative ones.
    if (dead || !(hit.damage > 0.0f)) return;
    lastHit_ = hit;
    health -= hit.damage;
    hitReaction(hit);
    // Loops over a copy, so a listener may add another during the call; the new one first hears
    // the next hit.
    for (auto& fn : std::vector<HitListener>(hitListeners_))
        fn(*this, hit);
    onHitTaken(hit);
    // Health 30 hit for 50 stands at -20 for the listeners above; die then sets it to 0.
    if (health <= 0.0f) die();
}

void Health::applyDamage(float damage) {
    HitRecord hit;
    hit.damage = damage;
    hit.target = &gameObject();
    hit.position = transform().position();
    takeHit(hit);
}

void Health::die() {
    health = 0.0f;
    if (!dead) {
        dead = true;
        deathCount = saturatingAdd(deathCount, 1);
        CharacterRoster::remove(*this);
        for (auto& fn : std::vector<DeathListener>(deathListeners_))
            fn(*this);
    }
    onDeathNotification();
}

void Health::revive() {
    health = maxHealth;
    dead = false;
    // A disabled character is left out here; onEnable adds it later.
    if (isActiveAndEnabled()) CharacterRoster::add(*this);
}

void Health::hitReaction(const HitRecord& hit) {
    if (auto* sounds = getComponent<CharacterSounds>()) sounds->playHit();
    if (auto* effects = getComponent<CharacterEffects>()) effects->showHit(hit.position, hit.normal);
    if (auto* motor = getComponent<BodyMotor>()) motor->flinch(hit.reactionDelay);
}

TOBBIN_REGISTER(Health) {
    t.field("health", &Health::health);
    t.field("maxHealth", &Health::maxHealth);
    t.field("dead", &Health::dead);
    t.field("deathCount", &Health::deathCount);
    t.field("isPlayer", &Health::isPlayer);
    t.op("OnHit", &Health::OnHit);
    t.op("applyDamage", &Health::applyDamage);
    t.op("die", &Health::die);
    t.op("revive", &Health::revive);
}

}  // namespace tobbin

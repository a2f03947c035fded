/*
 * Keeps a text label in step with the weapon the hero holds, looked up afresh each frame through
 * his motor. With no hero, motor or gun, or with a melee weapon or a magazine of 0, the label is
 * emptied.
 */
#include "game/hero/AmmoCounter.h"

#include <string>

#include "platform/core/Registration.h"
#include "platform/shooter/BodyMotor.h"
#include "platform/shooter/Firearm.h"
#include "platform/ui/Text.h"

namespace tobbin {

TOBBIN_REGISTER(AmmoCounter) {
    t.field("hero", &AmmoCounter::hero);
    t.field("label", &AmmoCounter::label);
}

void AmmoCounter::lateUpdate() {
    Text* text = label.tryGet();
    if (!text) text = getComponent<Text>();
    if (!text) return;
    GameObject* h = hero.tryGet();
    BodyMotor* motor = h ? h->getComponent<BodyMotor>() : nullptr;
    Firearm* gun = motor ? motor->currentWeapon() : nullptr;
    std::string shown;
    if (gun && !gun->isMelee && gun->magazine > 0) {
        shown = gun->isReloading() ? "RELOADING"
                                   : std::to_string(gun->ammo) + " / " + std::to_string(gun->magazine);
    }
    // Written only on a change, so an unchanged label is left alone.
    if (text->text != shown) text->text = shown;
}

}  // namespace tobbin

/*
 * Gives the shared ShopScreen its weapon data: the item table and the rules that refer to it. The
 * keys of the four priced weapons are the ones GameManager looks up to enable their buttons, so a
 * key must change in both places.
 */
#include "game/flow/GunSelection.h"

#include "platform/core/Registration.h"

namespace tobbin {

namespace {
// The prices here are the fallback: the shop charges what assets/data/shop_prices.json says.
constexpr ShopItem kWeaponItems[] = {
    {"STICK", "", 0, "Free"},
    {"PISTOL", "", 0, "Free"},
    {"RIFLE 1", "kestrelbay.riffle1", 500, "Purchased "},
    {"RIFLE 2", "kestrelbay.riffle2", 1000, "Purchased "},
    {"GETLINE", "kestrelbay.getlin", 1500, "Purchased "},
    {"BAZOOKA", "kestrelbay.bazooka", 2000, "Purchased "},
};
}  // namespace

TOBBIN_REGISTER(GunSelection) {
    t.base<ShopScreen>();
    t.instance(&GunSelection::instance);
}

void GunSelection::awake() {
    instance.set(this);
}

const ShopScreen::Rules& GunSelection::rules() const {
    // Static, so the returned reference stays valid after the call.
    static const Rules rules{"GunSelection", kWeaponItems, true, true, "Character Selection", "LevelSelection"};
    return rules;
}

}  // namespace tobbin

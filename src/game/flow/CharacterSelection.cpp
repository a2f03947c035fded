#include "game/flow/CharacterSelection.h"

#include "platform/core/Registration.h"

namespace tobbin {

namespace {
// The prices here are the fallback: the shop charges what assets/data/shop_prices.json says.
// The second character's price line reads "Free" once bought, like the first one's.
constexpr ShopItem kCharacterItems[] = {
    {"TOBBIN 1", "", 0, "Free"},
    {"TOBBIN 2", "kestrelbay.tobbin2", 5000, "Free"},
    {"TOBBIN 3", "kestrelbay.tobbin3", 10000, "purchased"},
    {"TOBBIN 4", "kestrelbay.tobbin4", 15000, "purchased"},
    {"TOBBIN 5", "kestrelbay.tobbin5", 20000, "purchased"},
};
}  // namespace

TOBBIN_REGISTER(CharacterSelection) {
    t.base<ShopScreen>();
    t.instance(&CharacterSelection::instance);
}

int CharacterSelection::characterToWear() {
    CharacterSelection* shop = instance.get();
    return shop ? shop->GunCounter : 0;
}

void CharacterSelection::awake() {
    instance.set(this);
}

const ShopScreen::Rules& CharacterSelection::rules() const {
    static const Rules rules{"CharacterSelection", kCharacterItems, false, false, "Menu", "Gun Selection"};
    return rules;
}

}  // namespace tobbin

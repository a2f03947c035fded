#pragma once
// The character shop: five dressed heroes to browse and buy. The one on show when the player goes
// forward is the hero's look in every level, so forward is only offered on an owned character.

#include "game/flow/ShopScreen.h"

namespace tobbin {

class CharacterSelection : public ShopScreen {
public:
    static inline Instance<CharacterSelection> instance{InstanceScope::AcrossScenes};
    static constexpr int kCharacters = 5;

    // The character the hero wears: the one shown when the player last left this shop forward,
    // or character 0 when the game scene was started without the shop.
    static int characterToWear();

    void awake() override;

protected:
    const Rules& rules() const override;
};

}  // namespace tobbin

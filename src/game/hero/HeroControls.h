#pragma once
// The hero's player input with the game's weapon buttons: one switcher per weapon slot of the
// hero's inventory (pistol 1, rifle 2, second rifle 3, rocket launcher 4, bat 5, melee weapon 6,
// gatling gun 7), unarmed, a melee toggle and a grenade toggle. The weapon switchers click and
// close the in-level weapon panel; going unarmed is silent because the game calls it on its own
// (getting into a car, the end of the tutorial).
//
// The number keys and the wheel pick only what the in-level weapon panel would: a weapon whose
// button there is interactable (bought, and allowed by the level), the fists of their own button,
// or empty hands.

#include <string_view>

#include "platform/shooter/PlayerControls.h"

namespace tobbin {

class HeroControls : public PlayerControls {
public:
    static constexpr int kPistolSlot = 1;
    static constexpr int kRiffleSlot = 2;
    static constexpr int kRiffle1Slot = 3;
    static constexpr int kBazookaSlot = 4;
    static constexpr int kBatSlot = 5;
    static constexpr int kMeleeSlot = 6;
    static constexpr int kMinigunSlot = 7;

    void withOutWeapon();
    void pistolSwitcher() { switchTo(kPistolSlot); }
    void RiffleSwitcher() { switchTo(kRiffleSlot); }
    void Riffle1Switcher() { switchTo(kRiffle1Slot); }
    void BazookaSwitcher() { switchTo(kBazookaSlot); }
    void batSwitcher() { switchTo(kBatSlot); }
    void MinigunSwitcher() { switchTo(kMinigunSlot); }
    void meleeSwitcher();
    void GrendateToggle();

    void update() override;

    // The slot a weapon switcher selects, by the switcher's name; 0 when the name is none of them.
    static int switcherSlot(std::string_view op);

protected:
    // The "Grenade" button toggles the same way as the on-screen grenade button.
    void grenadeToggle() override { GrendateToggle(); }
    bool slotAllowed(int slot) const override;

private:
    void switchTo(int slot);
    void click();
    void cancelGrenade();
    // A grenade taken out with the toggle has left the hand since: the toggle's record is stale.
    bool thrownSinceTakeOut() const;

    int grenadesAtTakeOut_ = 0;
};

}  // namespace tobbin

#pragma once
// A character's weapons in a fixed order: the hero's order is his slot table (slot n is the n-th
// weapon). Weapons are objects under the character (or templates made at wake-up, hung on the
// hand's weapon point); only the equipped one is active.

#include <vector>

#include "platform/core/Registration.h"

namespace tobbin {

class Firearm;

class Loadout : public Component {
public:
    void awake() override;

    int count() const { return static_cast<int>(weapons_.size()); }
    // Equips the weapon at a position of the list (0 is the first); false when there is none.
    bool equip(int index);
    void unequip();
    Firearm* current() const;
    Firearm* at(int index) const;

    std::vector<Ref<Firearm>> items;           // weapons already under the character, first
    std::vector<TemplateRef> weaponKinds;      // then weapons made from these templates
    std::string weaponPoint = "weaponPointR";  // the object the made weapons hang on
    int currentIndex = -1;                     // -1: unarmed

private:
    std::vector<Ref<Firearm>> weapons_;
    bool built_ = false;
};

}  // namespace tobbin

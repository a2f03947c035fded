/*
 * Builds the character's weapon list once and then switches weapons by position. awake takes the
 * existing items first, then makes one weapon per template, turns them all off and equips the
 * starting position. equip and unequip change the active object and currentIndex together.
 * Positions count the built list, so a skipped entry moves the later weapons up by one.
 */
#include "platform/shooter/Loadout.h"

#include "platform/shooter/Firearm.h"

namespace tobbin {

void Loadout::awake() {
    // equip may have built the list already, before the engine's own awake call; a second pass
    // would add every weapon twice.
    if (built_) return;
    built_ = true;
    for (size_t i = 0; i < items.size(); ++i) {
        if (Firearm* f = items[i].tryGet()) {
            weapons_.push_back(f);
        } else {
            Log::error(str(describe(), ": field 'items.", i, "' names no Firearm; the slot is skipped"));
        }
    }
    GameObject* hand = gameObject().findInChildren(weaponPoint);
    for (auto& kind : weaponKinds) {
        GameObject* parent = hand ? hand : &gameObject();
        // Without a weapon point, the weapon hangs on the character itself at a fixed offset in
        // its local space.
        vec3 at = hand ? hand->transform().position() : transform().transformPoint(vec3(0.3f, 1.3f, 0.4f));
        // Held the way the weapon point holds it: a gun's forward lies along the hand's pointing
        // axis whatever pose the arm is in when the weapons are made.
        quat facing = hand ? hand->transform().rotation() : transform().rotation();
        GameObject* made = Runtime::get().instantiate(kind.name, at, facing, parent);
        Firearm* f = made ? made->getComponentInChildren<Firearm>(true) : nullptr;
        if (!f) {
            Log::error(
                str(describe(), ": weapon template '", kind.name, "' has no Firearm; the slot is skipped"));
            if (made) destroy(*made);
            continue;
        }
        weapons_.push_back(f);
    }
    for (auto& w : weapons_)
        w->gameObject().setActive(false);
    // Cleared first, so a starting position that does not exist leaves the character unarmed at -1
    // instead of naming a missing weapon.
    int wanted = currentIndex;
    currentIndex = -1;
    if (wanted >= 0) equip(wanted);
}

Firearm* Loadout::at(int index) const {
    return index >= 0 && index < count() ? weapons_[index].tryGet() : nullptr;
}

Firearm* Loadout::current() const {
    return at(currentIndex);
}

bool Loadout::equip(int index) {
    if (!built_) awake();
    Firearm* next = at(index);
    if (!next) return false;
    // Equipping the weapon already in hand skips this, so it is not turned off and on again.
    if (Firearm* now = current(); now && now != next) now->gameObject().setActive(false);
    next->gameObject().setActive(true);
    currentIndex = index;
    return true;
}

void Loadout::unequip() {
    if (Firearm* now = current()) now->gameObject().setActive(false);
    currentIndex = -1;
}

TOBBIN_REGISTER(Loadout) {
    t.field("items", &Loadout::items);
    t.field("weaponKinds", &Loadout::weaponKinds);
    t.field("weaponPoint", &Loadout::weaponPoint);
    t.field("currentIndex", &Loadout::currentIndex);
    t.property<int>(
        "count", [](Loadout& l) { return l.count(); }, [](Loadout&, int) {});
    t.op("equip", &Loadout::equip);
    t.op("unequip", &Loadout::unequip);
}

}  // namespace tobbin

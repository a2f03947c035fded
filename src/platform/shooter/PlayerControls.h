#pragma once
// The player's hands on the hero: reads the touch-control layer's named buttons and axes (which
// the keyboard feeds too), the number keys and the scroll wheel, and turns them into requests to
// the hero's BodyMotor and camera. Weapons are chosen by slot: slot 0 is unarmed, slot n the n-th
// weapon of the hero's Loadout.
//
// While the game is paused (time scale 0) it reads nothing: a frozen world takes no commands, and
// the pause screen's buttons and Escape belong to the UI, not to the hero.
//
// Places left for the game: `grenadeToggle()` is what the "Grenade" button does; the game's
// on-screen weapon buttons call `selectSlot`; `slotAllowed()` says which slots the number keys
// and the wheel may pick. `isMelee` and `_grendateCheck` are the game's record of its melee and
// grenade toggles.

#include "platform/core/Component.h"

namespace tobbin {

class BodyMotor;
class Firearm;
class FollowCamera;
class Loadout;

class PlayerControls : public Component {
public:
    void awake() override;
    void update() override;

    // 0 or less, or past the end of the Loadout: unequip; otherwise equip Loadout position slot.
    // With a slot above 0 and no Loadout, nothing happens.
    void selectSlot(int slot);

    Ref<FollowCamera> camera;  // unset: the scene's follow camera
    int currentSlot = 0;
    float aimReach = 200.0f;  // how far the middle of the screen is looked for a point to aim at
    // Holding "Fire" keeps every weapon firing at its own rate, as on a phone's fire button;
    // otherwise only automatic weapons repeat and the others fire once per press.
    bool holdToFire = false;
    bool isMelee = false;         // the melee slot was chosen with the melee toggle
    bool _grendateCheck = false;  // a grenade was taken out with the grenade toggle

protected:
    virtual void grenadeToggle();
    // Whether the number keys and the wheel may pick this slot (1 and up; 0, unarmed, always may).
    virtual bool slotAllowed(int) const { return true; }
    BodyMotor* motor() const { return motor_; }

private:
    void aim(FollowCamera& cam);
    void fireInput(Firearm* gun);
    void slotKeys();

    BodyMotor* motor_ = nullptr;
    Loadout* loadout_ = nullptr;
    // The press that threw a grenade does not go on to fire the gun: firing waits for a release.
    bool fireSpent_ = false;
};

}  // namespace tobbin

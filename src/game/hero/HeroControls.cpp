#include "game/hero/HeroControls.h"

#include "game/flow/GameManager.h"
#include "game/flow/UIManager.h"
#include "platform/core/Log.h"
#include "platform/core/Registration.h"
#include "platform/shooter/BodyMotor.h"

namespace tobbin {

TOBBIN_REGISTER(HeroControls) {
    t.base<PlayerControls>();
    t.op("withOutWeapon", &HeroControls::withOutWeapon);
    t.op("pistolSwitcher", &HeroControls::pistolSwitcher);
    t.op("RiffleSwitcher", &HeroControls::RiffleSwitcher);
    t.op("Riffle1Switcher", &HeroControls::Riffle1Switcher);
    t.op("BazookaSwitcher", &HeroControls::BazookaSwitcher);
    t.op("batSwitcher", &HeroControls::batSwitcher);
    t.op("MinigunSwitcher", &HeroControls::MinigunSwitcher);
    t.op("meleeSwitcher", &HeroControls::meleeSwitcher);
    t.op("GrendateToggle", &HeroControls::GrendateToggle);
}

namespace {

// The in-level UI through the level controller; a scene without them is logged, and the weapon
// still changes.
UIManager* levelUi(const Component& who) {
    GameManager* gm = GameManager::instance.get();
    UIManager* ui = gm && gm->isAttached() ? gm->uiManRef.tryGet() : nullptr;
    if (!ui)
        Log::error(who.describe() + ": no level controller with an in-level UI to click and close panels");
    return ui;
}

}  // namespace

void HeroControls::click() {
    if (UIManager* ui = levelUi(*this)) ui->GenericClickSoundMethod();
}

void HeroControls::cancelGrenade() {
    if (BodyMotor* m = motor()) m->cancelGrenade();
}

void HeroControls::withOutWeapon() {
    selectSlot(0);
    cancelGrenade();
}

void HeroControls::switchTo(int slot) {
    if (UIManager* ui = levelUi(*this)) {
        ui->GenericClickSoundMethod();
        if (GameObject* panel = ui->weaponsSelectionPanel.tryGet()) panel->setActive(false);
    }
    selectSlot(slot);
    cancelGrenade();
}

void HeroControls::meleeSwitcher() {
    click();
    if (!isMelee) {
        selectSlot(kMeleeSlot);
        cancelGrenade();
        isMelee = true;
    } else {
        selectSlot(0);
        isMelee = false;
    }
}

void HeroControls::GrendateToggle() {
    BodyMotor* m = motor();
    if (!_grendateCheck) {
        if (m) m->takeOutGrenade();
        _grendateCheck = true;
    } else {
        if (m) m->cancelGrenade();
        _grendateCheck = false;
    }
}

}  // namespace tobbin

#include "game/hero/HeroControls.h"

#include "game/flow/GameManager.h"
#include "game/flow/UIManager.h"
#include "platform/core/Log.h"
#include "platform/core/Registration.h"
#include "platform/shooter/BodyMotor.h"
#include "platform/ui/Button.h"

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

struct Switcher {
    std::string_view op;
    int slot;
};
constexpr Switcher kSwitchers[] = {
    {"pistolSwitcher", HeroControls::kPistolSlot},   {"RiffleSwitcher", HeroControls::kRiffleSlot},
    {"Riffle1Switcher", HeroControls::kRiffle1Slot}, {"BazookaSwitcher", HeroControls::kBazookaSlot},
    {"batSwitcher", HeroControls::kBatSlot},         {"MinigunSwitcher", HeroControls::kMinigunSlot},
};

}  // namespace

int HeroControls::switcherSlot(std::string_view op) {
    for (const Switcher& s : kSwitchers)
        if (s.op == op) return s.slot;
    return 0;
}

bool HeroControls::slotAllowed(int slot) const {
    if (slot == kMeleeSlot) return true;  // the fists have their own button, always at hand
    GameManager* gm = GameManager::instance.get();
    UIManager* ui = gm && gm->isAttached() ? gm->uiManRef.tryGet() : nullptr;
    GameObject* panel = ui ? ui->weaponsSelectionPanel.tryGet() : nullptr;
    // Outside a level there is no panel to ask, and every weapon of the hero may be picked.
    if (!panel) return true;
    // The panel's buttons say it: the weapon of a button that is switched on and interactable.
    for (Button* button : panel->getComponentsInChildren<Button>(true)) {
        if (!button->enabled() || !button->interactable) continue;
        for (const ButtonCall& call : button->onClick)
            if (switcherSlot(call.op) == slot) return true;
    }
    return false;
}

void HeroControls::update() {
    PlayerControls::update();
    if (_grendateCheck && thrownSinceTakeOut()) _grendateCheck = false;
}

bool HeroControls::thrownSinceTakeOut() const {
    BodyMotor* m = motor();
    return m && !m->grenadeOut && m->grenades < grenadesAtTakeOut_;
}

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
    // After a throw the toggle starts over: the next press takes out the next grenade.
    if (_grendateCheck && thrownSinceTakeOut()) _grendateCheck = false;
    if (!_grendateCheck) {
        if (m) {
            m->takeOutGrenade();
            grenadesAtTakeOut_ = m->grenades;
        }
        _grendateCheck = true;
    } else {
        if (m) m->cancelGrenade();
        _grendateCheck = false;
    }
}

}  // namespace tobbin

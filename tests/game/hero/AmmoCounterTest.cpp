// The ammunition shown beside the fire button follows the gun in the hero's hands.

#include <gtest/gtest.h>

#include "game/hero/AmmoCounter.h"
#include "platform/core/Assets.h"
#include "platform/physics/CapsuleCollider.h"
#include "platform/physics/Rigidbody.h"
#include "platform/shooter/BodyMotor.h"
#include "platform/shooter/Firearm.h"
#include "platform/shooter/Health.h"
#include "platform/shooter/Loadout.h"
#include "platform/ui/Text.h"
#include "support/RuntimeFixture.h"

namespace tobbin {
namespace {

// Runs the counter through one hero's states in order: unarmed, pistol full, reloading, reloaded,
// and bat in hand. A frame passes after each change because the text is compared only once the
// counter has had its update.
class AmmoCounterTest : public testing::RuntimeTest {};

TEST_F(AmmoCounterTest, ShowsTheRoundsLeftReloadingOrNothing) {
    Assets::setRoot(std::filesystem::path(TOBBIN_SOURCE_ASSETS));
    auto& hero = Runtime::get().createObject("Hero");
    // The hero is kept inactive until the weapon kinds are listed, so his loadout is complete when
    // he starts; the index given to equipWeapon counts in that list.
    hero.setActive(false);
    hero.addComponent<Rigidbody>();
    hero.addComponent<CapsuleCollider>();
    hero.addComponent<Health>();
    hero.addComponent<Loadout>().weaponKinds = {TemplateRef{"TobbinPistol"}, TemplateRef{"TobbinBat"}};
    auto& motor = hero.addComponent<BodyMotor>();
    hero.setActive(true);
    auto& box = Runtime::get().createObject("Ammo").addComponent<Text>();
    box.gameObject().addComponent<AmmoCounter>().hero = &hero;
    frames(1);
    EXPECT_EQ(box.text, "") << "unarmed";

    motor.equipWeapon(0);
    frames(1);
    EXPECT_EQ(box.text, "12 / 12");
    Firearm* pistol = motor.currentWeapon();
    pistol->ammo = 0;
    pistol->reload();
    frames(1);
    EXPECT_EQ(box.text, "RELOADING");
    // Two seconds are enough for the pistol's reload to finish and fill it up again.
    frames(2 * 60);
    EXPECT_EQ(box.text, "12 / 12") << "reloaded";

    motor.equipWeapon(1);
    frames(1);
    EXPECT_EQ(box.text, "") << "a bat never runs out";
}

}  // namespace
}  // namespace tobbin
